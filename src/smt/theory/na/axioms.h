#ifndef ZOLT_NA_AXIOMS_H
#define ZOLT_NA_AXIOMS_H

// The machinery every lemma maker of the non-linear and transcendental
// solvers builds on: lemma clauses over linear atoms built literal by
// literal, the test of whether a lemma can matter in the current model, the
// proof nodes that name each lemma's rule, the veto and listener hooks, and
// the lemma maker of products.

#include "smt/dpll/theorysolver.h"
#include "smt/itp/proof.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/numbers.h"
#include "smt/theory/na/approximators.h"
#include "smt/theory/na/linutils.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class TermManager;

namespace na {

// A lemma is a clause; makers append whole clauses to their caller's list.
using Clause = std::vector<TheoryLit>;
using LemmaList = std::vector<Clause>;

// A lemma's proof: a copy of the clause as it was kept, and the rule that
// exported proofs name it by.
class NaProof : public proof::Proof {
 public:
  explicit NaProof(const Clause& c) : clause(c) {}
  ~NaProof() override;
  virtual const char* get_external_name() const = 0;

  Clause clause;
};

// The proof list of a caller: one node per kept clause, in clause order.
// The list's owner holds a reference on every node it receives.
using ProofList = std::vector<NaProof*>;

#define ZOLT_NA_PROOF_CLASS(Name, rule)                             \
  class Name : public NaProof {                                     \
   public:                                                          \
    using NaProof::NaProof;                                         \
    const char* get_external_name() const override { return rule; } \
  }

ZOLT_NA_PROOF_CLASS(MulSignLemma, "na-mul-sign");
ZOLT_NA_PROOF_CLASS(MulZeroLemma, "na-mul-zero");
ZOLT_NA_PROOF_CLASS(MulNeutralLemma, "na-mul-neutral");
ZOLT_NA_PROOF_CLASS(MulProportionalityLemma, "na-mul-proportionality");
ZOLT_NA_PROOF_CLASS(MulBoundLemma, "na-mul-bound");
ZOLT_NA_PROOF_CLASS(MulTangentLemma, "na-mul-tangent");
ZOLT_NA_PROOF_CLASS(MulMonotonicityLemma, "na-mul-monotonicity");
ZOLT_NA_PROOF_CLASS(ExpLemma, "na-exp");
ZOLT_NA_PROOF_CLASS(SinLemma, "na-sin");
ZOLT_NA_PROOF_CLASS(PiBoundsLemma, "na-pi-bound");

#undef ZOLT_NA_PROOF_CLASS

// May veto groups of lemmas, by the terms they are about. The base vetoes
// nothing.
class AxiomsFilter {
 public:
  virtual ~AxiomsFilter();
  // An exp or sin application, or pi.
  virtual bool operator()(const Term_* t);
  // A pair (monotonicity, shift invariance).
  virtual bool operator()(const Term_* a, const Term_* b);
  // Three terms (a product and its factors).
  virtual bool operator()(const Term_* a, const Term_* b, const Term_* c);
  // A symbol to use for the period shift of sin; null for the solver's own.
  virtual const Symbol* get_sin_shift_symbol();
};

// Told of every lemma clause handed to the SAT engine. The base does nothing.
class AxiomsListener {
 public:
  virtual ~AxiomsListener();
  virtual void operator()(const Clause& clause);
};

class AxiomsProvider {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  AxiomsProvider(TermManager* mgr, ModelEvaluator* eval);
  AxiomsProvider(const AxiomsProvider&) = delete;
  AxiomsProvider& operator=(const AxiomsProvider&) = delete;

  // Null removes the filter.
  void set_axioms_filter(AxiomsFilter* f) { filter_ = f; }
  AxiomsFilter* get_axioms_filter() const { return filter_; }

  // a·b built as written: the term manager's simplification is off for the
  // call and back as it was on every way out.
  const Term_* make_mul(const Term_* a, const Term_* b);
  // -t, pushed through sums and into a numeral first factor.
  const Term_* make_neg(const Term_* t);
  // The literal a rel b over <= and = atoms; tlit_Undef for not-equal,
  // which has no literal.
  TheoryLit make_op(Relation rel, const Term_* a, const Term_* b);

  // Opens a new (empty) clause at the end of lemmas.
  void begin_lemma(LemmaList& lemmas);
  // Adds lit to the open lemma: a constant-false literal is dropped, a
  // constant-true one discards the whole lemma. Does nothing when no lemma
  // is open; tlit_Undef is refused.
  void lemma_add_lit(TheoryLit lit);
  // Closes the open lemma: counts it and, when proofs is given, appends a T
  // over a copy of it. A lemma left without literals would refute the whole
  // problem: it is removed and reported as an internal error.
  template <class T>
  void end_lemma(uint64_t& counter, ProofList* proofs);

  // Whether a lemma "not all of atom_i have polarity p_i" is violated in
  // the model (every value matches its polarity) or forces its one atom
  // without a value; false when some value contradicts its polarity or two
  // or more are undefined. Values first, then polarities in the same order.
  static bool may_conflict(lbool v1, lbool v2, bool p1, bool p2);
  static bool may_conflict(lbool v1, lbool v2, lbool v3, bool p1, bool p2, bool p3);
  static bool may_conflict(lbool v1, lbool v2, lbool v3, lbool v4, bool p1, bool p2, bool p3, bool p4);
  // The same rule over n values and polarities.
  static bool may_conflict(const lbool* values, const bool* polarities, std::size_t n);
  // v is the definite truth value named by p.
  static bool check_pos(lbool v, bool p) { return p ? v == l_True : v == l_False; }

  TermManager* get_term_manager() const { return mgr_; }
  ModelEvaluator* get_model_evaluator() const { return eval_; }

  // The internal errors of lemma building: a lemma of the rule that kept no
  // literal, and an undefined literal given for a lemma.
  [[noreturn]] static void refuse_empty_lemma(const char* rule);
  [[noreturn]] static void refuse_undefined_literal();

  // Appends a new T over a copy of c to proofs, when given.
  template <class T>
  static void append_proof(ProofList* proofs, const Clause& c);

 protected:
  TermManager* mgr_;
  ModelEvaluator* eval_;
  LemmaList* open_ = nullptr;
  AxiomsFilter* filter_ = nullptr;
};

template <class T>
void AxiomsProvider::append_proof(ProofList* proofs, const Clause& c) {
  if (!proofs) {
    return;
  }
  std::unique_ptr<T> p(new T(c));
  proofs->push_back(p.get());
  p.release();
}

template <class T>
void AxiomsProvider::end_lemma(uint64_t& counter, ProofList* proofs) {
  LemmaList* lemmas = open_;
  open_ = nullptr;
  if (!lemmas) {
    return;
  }
  if (lemmas->back().empty()) {
    lemmas->pop_back();
    refuse_empty_lemma(T(Clause()).get_external_name());
  }
  ++counter;
  append_proof<T>(proofs, lemmas->back());
}

// The lemmas about products x·y (x and y may be one term): sign, zero,
// neutral element, proportionality, tangent planes, bounds and
// monotonicity. Each maker appends the clauses that the current model
// violates or that force their one undecided atom, and returns how many.
class MultAxioms : public AxiomsProvider {
 public:
  using Stats = TheorySolver::Stats;

  MultAxioms(TermManager* mgr, ModelEvaluator* eval);

  // Sign, zero, neutral and proportionality lemmas of m, stopping after the
  // first family that gave one unless all is set.
  unsigned make_initial_axioms(bool all, const Term_* m, LemmaList& lemmas, ProofList* proofs);
  unsigned make_sign_lemma(const Term_* m, LemmaList& lemmas, ProofList* proofs);
  unsigned make_zero_lemma(const Term_* m, LemmaList& lemmas, ProofList* proofs);
  unsigned make_neutral_lemma(const Term_* m, LemmaList& lemmas, ProofList* proofs);
  // x and y are the factors of m in either order.
  unsigned make_proportionality_lemma(const Term_* m, const Term_* x, const Term_* y, LemmaList& lemmas,
                                      ProofList* proofs);
  // b·x + a·y - a·b, the plane touching x·y at (a, b).
  const Term_* make_tangent_plane(const Term_* m, const QNumber& a, const QNumber& b);
  // With check false every tangent lemma at (a, b) is built, whatever the
  // model says.
  unsigned make_tangent_lemma(const Term_* m, const QNumber& a, const QNumber& b, bool check, LemmaList& lemmas,
                              ProofList* proofs);
  // lit holds and states t rel k; lhs and rhs are c·t and c·k. Relates lit
  // to lhs rel' rhs, rel' being rel flipped for a negative c.
  unsigned make_bound_lemma(const Term_* c, const Term_* t, const Term_* k, TheoryLit lit, Relation rel,
                            const Term_* lhs, const Term_* rhs, LemmaList& lemmas, ProofList* proofs);
  // Orders |m1| and |m2| by the order of their factors' absolute values.
  unsigned make_monotonicity_lemma(const Term_* m1, const Term_* m2, LemmaList& lemmas, ProofList* proofs);

  Stats get_stats() const;

 private:
  uint64_t num_zero_ = 0;
  uint64_t num_sign_ = 0;
  uint64_t num_neutral_ = 0;
  uint64_t num_proportionality_ = 0;
  uint64_t num_tangent_ = 0;
  uint64_t num_monotonicity_ = 0;
  uint64_t num_bound_ = 0;
};

// The lemmas of exp(x): positivity and the values at 0, x + 1 as a lower
// line, tangents below and secants above the convex curve, monotonicity.
// Bounds come in as the power-series approximator gives them; a depth not 0
// shortens the lines' coefficients to convergents of that depth, always on
// the side that keeps the lemma valid.
class ExpAxioms : public AxiomsProvider {
 public:
  using Stats = TheorySolver::Stats;
  using Bounds = PowerSeriesApproximator::Bounds;

  ExpAxioms(TermManager* mgr, ModelEvaluator* eval, RationalApproximator* ra) : AxiomsProvider(mgr, eval), ra_(ra) {}

  unsigned make_initial_lemma(const Term_* t, LemmaList& lemmas, ProofList* proofs);
  unsigned make_tangent_lemma(const Term_* t, const QNumber& c, const Bounds& value_bounds, const Bounds& slope_bounds,
                              int depth, LemmaList& lemmas, ProofList* proofs);
  unsigned make_secant_lemma(const Term_* t, const QNumber& a, const Bounds& bounds_a, const QNumber& b,
                             const Bounds& bounds_b, int depth, LemmaList& lemmas, ProofList* proofs);
  unsigned make_monotonicity_lemma(const Term_* t1, const Term_* t2, LemmaList& lemmas, ProofList* proofs);
  // Whether the line m·x + b is known to stay below e^x.
  bool no_exp_intersection(const QNumber& m, const QNumber& b);
  Stats get_stats() const;

 private:
  void lemma(LemmaList& lemmas, ProofList* proofs, uint64_t& counter, std::initializer_list<TheoryLit> lits);

  RationalApproximator* ra_;
  uint64_t num_initial_ = 0;
  uint64_t num_tangent_ = 0;
  uint64_t num_secant_ = 0;
  uint64_t num_monotonicity_ = 0;
};

// The lemmas of sin: its range, its oddness, sin(x) = sin(s) for the shift
// s of x into [-pi, pi) and the period that relates them, the shape of sine
// on [-pi, pi) (signs, special values, monotone pieces), tangents and
// secants on the side of 0 where the curve is concave or convex.
class SinAxioms : public AxiomsProvider {
 public:
  using Stats = TheorySolver::Stats;
  using Bounds = PowerSeriesApproximator::Bounds;

  SinAxioms(TermManager* mgr, ModelEvaluator* eval, RationalApproximator* ra, const Symbol* shift, const Symbol* pi)
      : AxiomsProvider(mgr, eval), ra_(ra), shift_(shift), pi_(pi) {}

  unsigned make_initial_lemma(const Term_* t, LemmaList& lemmas, ProofList* proofs);
  unsigned make_shift_initial_lemma(const Term_* t, LemmaList& lemmas, ProofList* proofs);
  unsigned make_shift_invariant_lemma(const Term_* t, const Term_* t2, LemmaList& lemmas, ProofList* proofs);
  unsigned make_shift_lemma(const Term_* t, const Term_* t2, const QNumber& k, LemmaList& lemmas, ProofList* proofs);
  unsigned make_monotonicity_lemma(const Term_* t1, const Term_* t2, LemmaList& lemmas, ProofList* proofs);
  unsigned make_tangent_lemma(const Term_* t, const QNumber& c, const Bounds& value_bounds, const Bounds& slope_bounds,
                              int depth, LemmaList& lemmas, ProofList* proofs);
  unsigned make_secant_lemma(const Term_* t, const QNumber& a, const Bounds& bounds_a, const QNumber& b,
                             const Bounds& bounds_b, int depth, LemmaList& lemmas, ProofList* proofs);
  Stats get_stats() const;
  void set_shift_symbol(const Symbol* s) { shift_ = s; }

 private:
  void lemma(LemmaList& lemmas, ProofList* proofs, uint64_t& counter, std::initializer_list<TheoryLit> lits);
  const Term_* pi() const;

  RationalApproximator* ra_;
  const Symbol* shift_;
  const Symbol* pi_;
  uint64_t num_initial_ = 0;
  uint64_t num_shift_initial_ = 0;
  uint64_t num_shift_invariant_ = 0;
  uint64_t num_shift_ = 0;
  uint64_t num_monotonicity_ = 0;
  uint64_t num_tangent_ = 0;
  uint64_t num_secant_ = 0;
};

// Rational bounds of pi.
class PiAxioms : public AxiomsProvider {
 public:
  using Stats = TheorySolver::Stats;
  using Bounds = PowerSeriesApproximator::Bounds;

  PiAxioms(TermManager* mgr, ModelEvaluator* eval) : AxiomsProvider(mgr, eval) {}
  unsigned make_bounds(const Term_* t, const Bounds& bounds, LemmaList& lemmas, ProofList* proofs);
  Stats get_stats() const;

 private:
  uint64_t num_bounds_ = 0;
};

}  // namespace na
}  // namespace zolt

#endif
