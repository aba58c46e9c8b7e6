#ifndef ZOLT_UTILS_VERSION_H
#define ZOLT_UTILS_VERSION_H

#include <string>

namespace zolt {

std::string program_name();
// "Zoltrix5 version R (D T, gmp X.Y.Z, C A.B.P, 64-bit)"
std::string program_version();
std::string program_authors();
std::string program_license();

}  // namespace zolt

#endif
