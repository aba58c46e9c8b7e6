#ifndef ZOLT_EUF_EUFPROOF_H
#define ZOLT_EUF_EUFPROOF_H

// Equality proofs of the congruence closure: reference-counted trees of
// hypotheses, transitivity chains and congruences, with the nodes that
// package them into conflicts of disequalities, values and predicates.

#include "smt/itp/proof.h"
#include "smt/terms/term.h"

#include <deque>
#include <vector>

namespace zolt::euf {

class Solver;

class EqProof : public proof::Proof {
 public:
  virtual const Term_* get_left() const { return nullptr; }
  virtual const Term_* get_right() const { return nullptr; }
};

// left = right by the atom (for a Boolean atom: atom = true).
class EqHyp : public EqProof {
 public:
  EqHyp(const Term_* l, const Term_* r, const Term_* a) : left(l), right(r), atom(a) {}
  const Term_* get_left() const override { return left; }
  const Term_* get_right() const override { return right; }

  const Term_* left;
  const Term_* right;
  const Term_* atom;
};

// left = right by the chain of steps; each step proves two neighbours of
// the chain equal, in either orientation.
class EqTrans : public EqProof {
 public:
  EqTrans(const Term_* l, const Term_* r) : left(l), right(r) {}
  ~EqTrans() override;
  const Term_* get_left() const override { return left; }
  const Term_* get_right() const override { return right; }

  const Term_* left;
  const Term_* right;
  std::deque<EqProof*> steps;
};

// left = right by congruence: one proof per argument position, null where
// the two arguments are the same term.
class EqCongr : public EqProof {
 public:
  EqCongr(const Term_* l, const Term_* r) : left(l), right(r) {}
  ~EqCongr() override;
  const Term_* get_left() const override { return left; }
  const Term_* get_right() const override { return right; }

  const Term_* left;
  const Term_* right;
  std::vector<EqProof*> args;
};

// The proof of an equality packaged with the atom whose literal it refutes.
class EqNeq : public EqProof {
 public:
  EqNeq(const Term_* a, EqProof* p, const Term_* r) : atom(a), proof(p), right(r) {}
  ~EqNeq() override;
  const Term_* get_left() const override;
  const Term_* get_right() const override;

  const Term_* atom;
  EqProof* proof;
  const Term_* right;
};

// Two distinct values proved equal.
class EqNumericNeq : public EqProof {
 public:
  EqNumericNeq(const Term_* l, const Term_* r, EqProof* p) : left(l), right(r), proof(p) {}
  ~EqNumericNeq() override;
  const Term_* get_left() const override { return left; }
  const Term_* get_right() const override { return right; }

  const Term_* left;
  const Term_* right;
  EqProof* proof;
};

// A negated a <= b whose sides hold the values left and right; proof_a
// proves a = left, proof_b b = right (null when a side is the value).
class EqNumericRel : public EqProof {
 public:
  EqNumericRel(const Term_* l, const Term_* r, const Term_* a, EqProof* pa, EqProof* pb)
      : left(l), right(r), atom(a), proof_a(pa), proof_b(pb) {}
  ~EqNumericRel() override;
  const Term_* get_left() const override { return left; }
  const Term_* get_right() const override { return right; }

  const Term_* left;
  const Term_* right;
  const Term_* atom;
  EqProof* proof_a;
  EqProof* proof_b;
};

// A deferred proof: the conflicting literals, proved on request.
class EqConflict : public EqProof {
 public:
  // lits must not be empty; the first and last literal change places, so
  // that the literal listed first is asserted last.
  EqConflict(Solver* s, const std::vector<const Term_*>& lits);
  // lits followed by the negation of lit.
  EqConflict(Solver* s, const Term_* lit, const std::vector<const Term_*>& lits);

  // The proof of the literals' inconsistency (one reference to the caller).
  EqProof* compute();

  Solver* solver;
  std::vector<const Term_*> literals;
};

}  // namespace zolt::euf

#endif
