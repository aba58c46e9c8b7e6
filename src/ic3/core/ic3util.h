#ifndef ZOLT_IC3_IC3UTIL_H
#define ZOLT_IC3_IC3UTIL_H

// What the engine's provers share: debugging lines of the "IC3" log
// section (written at level 5, built only when the logger shows that
// level) and a CPU timer for the time spent in a scope.

#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/rusage.h"

// A line tagged with the operation and the source line that wrote it.
#define IC3_LOG_DEBUG(logger_ptr, msg)                                                                      \
  do {                                                                                                      \
    if ((logger_ptr)->get_verbosity() >= 5) {                                                               \
      (*(logger_ptr))("IC3") << loglevel(5) << "[" << __func__ << ":" << __LINE__ << "] " << msg << endlog; \
    }                                                                                                       \
  } while (0)

// A line whose text carries a tag of its own.
#define IC3_LOG_DEBUG_TEXT(logger_ptr, msg)                   \
  do {                                                        \
    if ((logger_ptr)->get_verbosity() >= 5) {                 \
      (*(logger_ptr))("IC3") << loglevel(5) << msg << endlog; \
    }                                                         \
  } while (0)

namespace zolt::ic3 {

// Adds the CPU time since construction to a timer on every way out.
class CpuTimer {
 public:
  explicit CpuTimer(double& sink) : sink_(sink), start_(get_cpu_time_sec()) {}
  ~CpuTimer() { sink_ += get_cpu_time_sec() - start_; }
  CpuTimer(const CpuTimer&) = delete;
  CpuTimer& operator=(const CpuTimer&) = delete;

 private:
  double& sink_;
  double start_;
};

}  // namespace zolt::ic3

#endif
