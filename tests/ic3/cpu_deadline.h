// A termination test that stops a prover once the process has used a given
// amount of CPU time, for the harnesses and benchmarks of the IC3 engines.
#ifndef TELD_TESTS_IC3_CPU_DEADLINE_H
#define TELD_TESTS_IC3_CPU_DEADLINE_H

#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/termination.h"

namespace ic3_test {

class CpuDeadline : public zolt::TerminationTest {
 public:
  explicit CpuDeadline(double seconds) : end_(zolt::get_cpu_time_sec() + seconds) {}
  bool operator()() const override {
    if (zolt::get_cpu_time_sec() > end_) throw terminated{};
    return false;
  }

 private:
  double end_;
};

}  // namespace ic3_test

#endif
