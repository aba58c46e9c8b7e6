#ifndef ZOLT_ITP_PROOFSIMPLIFIER_H
#define ZOLT_ITP_PROOFSIMPLIFIER_H

// The simplifier of resolution proofs. Until proofs are compressed it hands
// back the proof it is given, with one new reference for the caller.

#include "smt/itp/proof.h"

namespace zolt::proof {

class ProofSimplifier {
public:
    ProofSimplifier() = default;
    Proof* simplify(Proof* p) { return incref(p); }
};

} // namespace zolt::proof

#endif
