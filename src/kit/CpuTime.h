// The processor time of the process, for the work a check measures and
// limits by its own cost.
#ifndef TELD_KIT_CPUTIME_H
#define TELD_KIT_CPUTIME_H

#include <ctime>

namespace teld {

// The processor time of the process so far (all its threads), in seconds.
inline double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace teld

#endif
