#ifndef ZOLT_LA_LAPROOF_H
#define ZOLT_LA_LAPROOF_H

// Proof nodes of linear-arithmetic conflicts and implied bounds: hypotheses,
// linear combinations of two proofs, implied constraints, refuted
// disequalities, the interpolator's fake hypotheses and two lemma kinds.
// Nodes are reference counted (created with one reference, which the
// constructors of parent nodes take over) and told apart by run-time type.

#include "smt/itp/proof.h"
#include "smt/theory/la/laequation.h"
#include "smt/terms/utils/numbers.h"

#include <cstdint>

namespace zolt {
class Term_;
}

namespace zolt::la {

class LaProof : public proof::Proof {};

class LaHyp : public LaProof {
 public:
  LaHyp(int32_t constraint, int32_t eq_side) : constraint(constraint), eq_side(eq_side) {}

  int32_t constraint;
  // 0 for a bound; for an equality or disequality, +1 when it is used as
  // its lower half (>=), -1 as its upper half (<=).
  int32_t eq_side;
};

// coeff1 * premise1 + coeff2 * premise2; a null coefficient stands for 1.
class LaComb : public LaProof {
 public:
  // Takes over the coefficients and one reference on each premise.
  LaComb(QNumber* coeff1, proof::Proof* premise1, QNumber* coeff2, proof::Proof* premise2, int32_t side, int32_t sign,
         int32_t cmp);
  ~LaComb() override;

  QNumber* coeff1;
  QNumber* coeff2;
  proof::Proof* premise1;
  proof::Proof* premise2;
  // Filled by the simplex's conflict explanation only: the violated bound
  // of the row's basic variable (1 lower, 2 upper), the sign of the row
  // coefficient and the sign of the variable's value.
  int32_t side;
  int32_t sign;
  int32_t cmp;
};

class LaCombImp : public LaProof {
 public:
  LaCombImp(int32_t constraint, int32_t eq_side, proof::Proof* premise);
  ~LaCombImp() override;

  int32_t constraint;
  int32_t eq_side;
  proof::Proof* premise;
};

// A disequality t != k refuted by the conflicts of t <= k and of t >= k.
class LaNeq : public LaProof {
 public:
  ~LaNeq() override;

  int32_t constraint = 0;
  proof::Proof* upper_conflict = nullptr;
  proof::Proof* lower_conflict = nullptr;
};

class LaFakeHyp : public LaProof {
 public:
  ~LaFakeHyp() override { delete equation; }

  int32_t constraint = 0;
  int32_t eq_side = 0;
  Equation* equation = nullptr;
};

// (a = b) | !(a <= b) | !(b <= a); the terms are not owned.
class LaEqSplitLemma : public LaProof {
 public:
  const Term_* eq = nullptr;
  const Term_* leq1 = nullptr;
  const Term_* leq2 = nullptr;
};

class LaUnitLemma : public LaProof {
 public:
  // The theory literal of the lemma (a dpll::TheoryLit), not owned.
  uintptr_t lit = 0;
};

}  // namespace zolt::la

#endif
