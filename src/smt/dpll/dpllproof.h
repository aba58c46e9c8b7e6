#ifndef ZOLT_DPLL_DPLLPROOF_H
#define ZOLT_DPLL_DPLLPROOF_H

// The CDCL engine's proof nodes: hypotheses (input clauses, assumption and
// point units, All-SAT clauses), theory lemmas with the theory's own proof,
// and resolution chains. Each node holds one reference to every clause and
// proof it names and releases them when it goes.

#include "smt/dpll/dpllclause.h"
#include "smt/itp/proof.h"

#include <utility>
#include <vector>

namespace zolt {

class TheorySolver;

namespace dpll::proof {

class ClauseHyp : public zolt::proof::Proof {
 public:
  // Takes over one clause reference of the caller.
  explicit ClauseHyp(Clause* clause) : clause_(clause) {}
  ~ClauseHyp() override { Clause_release(clause_); }
  Clause* clause() const { return clause_; }

 private:
  Clause* clause_;
};

// The unit clause of an assumption or backtrack-point literal.
class AssumptionHyp : public ClauseHyp {
 public:
  using ClauseHyp::ClauseHyp;
};

// A theory's justification of a lemma; theory solvers derive their own
// nodes from it. The solver is null for the cardinality checker.
class TheoryProof : public zolt::proof::Proof {
 public:
  // Takes over one reference of p (which may be null).
  TheoryProof(TheorySolver* solver, zolt::proof::Proof* p) : solver_(solver), proof_(p) {}
  ~TheoryProof() override { zolt::proof::release(proof_); }
  TheorySolver* solver() const { return solver_; }
  zolt::proof::Proof* proof() const { return proof_; }

 private:
  TheorySolver* solver_;
  zolt::proof::Proof* proof_;
};

class TheoryLemma : public zolt::proof::Proof {
 public:
  // Takes over one reference of each.
  TheoryLemma(Clause* clause, TheoryProof* tp) : clause_(clause), theory_proof_(tp) {}
  ~TheoryLemma() override {
    Clause_release(clause_);
    zolt::proof::release(theory_proof_);
  }
  Clause* clause() const { return clause_; }
  TheoryProof* theory_proof() const { return theory_proof_; }

 private:
  Clause* clause_;
  TheoryProof* theory_proof_;
};

// The start resolved in turn with each antecedent; a pivot is the literal
// as it occurs in its antecedent, its negation in the clause so far.
class BooleanResolutionChain : public zolt::proof::Proof {
 public:
  // Takes over one reference of start.
  explicit BooleanResolutionChain(zolt::proof::Proof* start) : start_(start) {}
  ~BooleanResolutionChain() override {
    zolt::proof::release(start_);
    for (auto& s : steps_) {
      zolt::proof::release(s.second);
    }
  }
  // Takes over one reference of the antecedent.
  void add_to_chain(Lit pivot, zolt::proof::Proof* antecedent) {
    try {
      steps_.push_back(std::make_pair(pivot, antecedent));
    } catch (...) {
      zolt::proof::release(antecedent);
      throw;
    }
  }
  zolt::proof::Proof* start() const { return start_; }
  const std::vector<std::pair<Lit, zolt::proof::Proof*>>& steps() const { return steps_; }

 private:
  zolt::proof::Proof* start_;
  std::vector<std::pair<Lit, zolt::proof::Proof*>> steps_;
};

}  // namespace dpll::proof

namespace proof {

// A clause handed to the engine by the All-SAT callback.
class AllSatNewClause : public dpll::proof::ClauseHyp {
 public:
  using ClauseHyp::ClauseHyp;
};

}  // namespace proof
}  // namespace zolt

#endif
