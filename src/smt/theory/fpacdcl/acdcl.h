#ifndef ZOLT_FPACDCL_ACDCL_H
#define ZOLT_FPACDCL_ACDCL_H

// The abstract conflict-driven learning engine of the interval search: a
// trail of bound elements with their reasons and decision levels,
// propagation through the deduction manager, and conflict analysis that
// explains each implied element by abduction back to a first unique
// implication point, with an internal proof DAG of the constraints used.

#include "smt/dpll/theorysolver.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"
#include "smt/theory/fpacdcl/fpicabduction.h"
#include "smt/theory/fpacdcl/fpicdeduction.h"
#include "smt/theory/fpacdcl/fpicdepmanager.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpicheuristics.h"
#include "smt/theory/fpacdcl/fpicproofmanager.h"
#include "smt/theory/fpacdcl/fpictrail.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zolt {

class TermManager;

namespace acdcl {

class Acdcl {
 public:
  using Element = fp::FpBoundElement const*;
  using Constraint = fp::FpConstraint;

  // A reference-counted node: a leaf names a hypothesis constraint, an inner
  // node owns references to its children.
  class InternalProof {
   public:
    static InternalProof* leaf(const Constraint* c);
    static InternalProof* inner();
    void ref() { ++count_; }
    // Frees the node (and releases its children) at the last reference.
    void unref();
    void add_child(InternalProof* p);
    bool is_leaf() const { return leaf_; }
    uint64_t count() const { return count_; }
    const Constraint* hypothesis() const { return hyp_; }
    const std::vector<InternalProof*>& children() const { return children_; }

   private:
    InternalProof() = default;
    bool leaf_ = false;
    uint64_t count_ = 1;
    const Constraint* hyp_ = nullptr;
    std::vector<InternalProof*> children_;
  };

  struct Counters {
    uint64_t propagations = 0;
    uint64_t conflicts = 0;
    uint64_t decisions = 0;
    uint64_t learnt = 0;
    uint64_t restarts = 0;
  };

  Acdcl(Logger* logger, fp::FpIntervalDomain& domain, fp::FpIntervalDeductionManager& deduction,
        fp::FpBoundsTrail& trail, fp::FpIntervalConstraintDepManager& deps, fp::FpIntervalDecisionHeuristic& decide,
        fp::FpIntervalAbductionManager& abduction, fp::FpIntervalChoiceHeuristic& choice,
        fp::FpIntervalProofManager* proofs);
  ~Acdcl();
  Acdcl(const Acdcl&) = delete;
  Acdcl& operator=(const Acdcl&) = delete;

  void enqueue(Element const& e, const Constraint* reason);
  bool propagate(const Constraint* c);
  void backtrack(unsigned long level);
  void pop_trail();
  // Takes c over; p (may be null) is its proof.
  void do_add_constraint(Constraint* c, InternalProof* p, std::vector<Constraint*>& constraints);
  // The backjump level, or -1 when the conflict holds at level 0.
  int analyze(std::vector<Element>& learnt, InternalProof** proof);
  InternalProof* build_unsat_proof();
  void generalize(unsigned long position, Element const& e, const Constraint* reason, bool flag,
                  std::vector<Element>& out);
  void update_marking(std::vector<Element>& elements, int& count, unsigned long& level);

  unsigned long decision_level() const { return level_starts.size(); }
  void new_level() { level_starts.push_back(static_cast<unsigned>(trail.size())); }

  Logger* logger;
  fp::FpIntervalDomain& domain;
  fp::FpIntervalDeductionManager& deduction;
  fp::FpBoundsTrail& trail;
  fp::FpIntervalConstraintDepManager& dep_manager;
  fp::FpIntervalDecisionHeuristic& decision_heuristic;
  fp::FpIntervalAbductionManager& abduction;
  fp::FpIntervalChoiceHeuristic& choice_heuristic;
  fp::FpIntervalProofManager* proof_manager;

  std::vector<Constraint*> constraints;
  std::size_t processed;
  const Constraint* conflict;
  std::vector<const Constraint*> reasons;
  std::vector<unsigned> level_starts;
  hsh::HashMap<const Constraint*, InternalProof*> proofs;
  InternalProof* unsat_proof;
  bool no_generalization;
  hsh::HashMap<unsigned long, Element> marking;
  std::vector<Element> scratch;
  std::vector<Element> explanation;
  std::vector<std::pair<unsigned long, Element>> marked;
  Counters* stats_target;
  Counters counters;
  // Polled at each resolution step: one analysis can resolve thousands of
  // trail elements, each explained by a search of its own.
  const TerminationTest* termination = nullptr;

  Logger& log(int level);

 private:
  InternalProof* proof_of(const Constraint* c);

  Logger quiet_;  // the sink of the log lines when there is no logger
};

// Orders the initial literals: equalities first, then classifications,
// comparisons, the rest; ties by assumption position.
class AcdclConstr_lt {
 public:
  explicit AcdclConstr_lt(TermManager* m) : mgr(m) {}
  int get_score(TheoryLit l) const;
  bool check(const std::pair<TheoryLit, std::size_t>& a, const std::pair<TheoryLit, std::size_t>& b) const;
  bool operator()(const std::pair<TheoryLit, std::size_t>& a, const std::pair<TheoryLit, std::size_t>& b) const {
    return check(a, b);
  }

 private:
  TermManager* mgr;
};

// Learnt elements by descending trail position, then element address.
bool pos_lt(const std::pair<unsigned long, Acdcl::Element>& a, const std::pair<unsigned long, Acdcl::Element>& b);

}  // namespace acdcl
}  // namespace zolt

#endif
