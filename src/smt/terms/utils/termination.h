#ifndef ZOLT_UTILS_TERMINATION_H
#define ZOLT_UTILS_TERMINATION_H

// The termination test polled by long computations of the solver. A test
// that wants the computation to stop throws `terminated` from operator();
// the base test never stops anything.

namespace zolt {

class TerminationTest {
 public:
  // Thrown by a test to abort the computation polling it.
  struct terminated {};

  virtual ~TerminationTest() = default;
  // The return value is not used by the callers.
  virtual bool operator()() const { return false; }
};

}  // namespace zolt

#endif
