#ifndef ZOLT_UTILS_TERMINAL_H
#define ZOLT_UTILS_TERMINAL_H

#include <istream>
#include <ostream>

namespace zolt {

// True only for a stream whose buffer is a file buffer over a descriptor
// that is a terminal. The standard streams in their default set-up are not.
bool is_terminal(const std::ostream& out);
bool is_terminal(const std::istream& in);

}  // namespace zolt

#endif
