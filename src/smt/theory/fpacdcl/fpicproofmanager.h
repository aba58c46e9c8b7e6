#ifndef ZOLT_FPACDCL_FPICPROOFMANAGER_H
#define ZOLT_FPACDCL_FPICPROOFMANAGER_H

// What the domain's redundancy removal tells the proof manager of the
// interval search; the manager that builds the search's proofs implements it.

namespace zolt::fp {

struct FpBoundElement;

class FpIntervalProofManager {
 public:
  virtual ~FpIntervalProofManager();

  // p, implied by q on the same term and direction, leaves the clause being
  // learned. Either element may be a temporary that dies with the call: copy
  // what is kept, never the pointer.
  virtual void notify_redundant(FpBoundElement const* const& p, FpBoundElement const* const& q) = 0;
};

}  // namespace zolt::fp

#endif
