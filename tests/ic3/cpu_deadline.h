// A termination test that stops a prover once the process has used a given
// amount of CPU time, for the harnesses and benchmarks of the IC3 engines.
#ifndef TELD_TESTS_IC3_CPU_DEADLINE_H
#define TELD_TESTS_IC3_CPU_DEADLINE_H

#include <chrono>

#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/termination.h"

namespace ic3_test {

class CpuDeadline : public zolt::TerminationTest {
 public:
  explicit CpuDeadline(double seconds) : end_(zolt::get_cpu_time_sec() + seconds) {}
  bool operator()() const override {
    // The engines poll at every theory check, and the process clock is a
    // system call that takes locks (a quarter to a half of a benchmark's
    // time once): it is read at most once a millisecond of wall time,
    // which one thread's processor time cannot outrun.
    const auto now = std::chrono::steady_clock::now();
    if (now < next_read_) return false;
    next_read_ = now + std::chrono::milliseconds(1);
    if (zolt::get_cpu_time_sec() > end_) throw terminated{};
    return false;
  }

 private:
  double end_;
  mutable std::chrono::steady_clock::time_point next_read_{};
};

}  // namespace ic3_test

#endif
