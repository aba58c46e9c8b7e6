#ifndef ZOLT_OPT_LEMLIFTENGINE_H
#define ZOLT_OPT_LEMLIFTENGINE_H

// Lemma lifting for an objective over a sum of soft formulas: an outside
// MaxSAT solver sees every clause the CNF conversion gives the CDCL
// engine, and one soft clause per soft formula. The engine alternates a
// check of the CDCL engine with every soft formula assumed as the MaxSAT
// solver last chose it (true before its first call) and, while that check
// fails, a MaxSAT call after the theory lemmas learnt meanwhile have been
// lifted into it. The first check that succeeds ends the search.

#include "smt/dpll/dpllclausesink.h"
#include "smt/dpll/maxsatinterface.h"
#include "smt/opt/objective.h"
#include "smt/opt/optengine.h"
#include "smt/terms/utils/numbers.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace zolt {

// The clause sink that also hands every clause to the MaxSAT solver.
class MaxSATDpllClauseSink : public DpllClauseSink {
 public:
  MaxSATDpllClauseSink(TermManager* mgr, DpllSolver* dpll, PolarityChecker* polarity, dpll::MaxSatInterface* maxsat,
                       bool* passed);
  dpll::Clause* end_clause() override;

  // The clause in the exchange format, zero-terminated.
  static void to_exchange(const dpll::Lit* begin, const dpll::Lit* end, std::vector<int32_t>& out);

 private:
  dpll::MaxSatInterface* maxsat_interface;
  // Set once anything reached the solver.
  bool* passed;
  std::vector<int32_t> buffer;
};

namespace opt {

class LemLiftEngine : public Engine {
 public:
  explicit LemLiftEngine(OptEnvironment* env) : Engine(env) {}

  void reset() override { lifted_lemmas = 0; }
  bool should_handle(OptSearchIterator it) override;
  int check(OptSearchIterator first, OptSearchIterator last) override;
  using Engine::check;
  // Called at every initialisation of the instance.
  virtual void init();

  void set_maxsat_interface(dpll::MaxSatInterface* maxsat);
  // The instance's clause sink while an interface is set, else null.
  DpllClauseSink* make_clause_sink(TermManager* mgr, DpllSolver* dpll, PolarityChecker* polarity);

  int do_lemma_lifting_search(OptSearchIterator it);
  int do_check_with_external_maxsat_solver(const Term_* t, int64_t& weight);
  // 1: a check succeeded; 0: the MaxSAT solver found no optimum; -1: a
  // failed check gave the MaxSAT solver nothing new to work on.
  int do_check_with_external_maxsat_solver_search(const Term_* t, int64_t& weight);
  const QNumber& get_offset() const { return offset; }

 private:
  dpll::MaxSatInterface* maxsat_interface = nullptr;
  uint64_t lifted_lemmas = 0;
  QNumber offset;
  enum Objective::goal goal = Objective::GOAL_MINIMIZE;
  // Anything passed to the solver since the interface was set; the
  // solver then holds clauses of the engine the next initialisation
  // replaces, over the same variable numbers.
  bool passed = false;
  bool stale = false;
  // The soft clauses the solver holds: how many of each literal (in the
  // exchange numbering) and weight.
  std::map<std::pair<int32_t, int64_t>, int64_t> given;
  // Of the last check: each soft formula's literal, its weight, and the
  // literal assumed for it (the soft literal or its negation).
  std::vector<dpll::Lit> soft_lits;
  std::vector<int64_t> soft_weights;
  std::vector<dpll::Lit> assumptions;
};

}  // namespace opt
}  // namespace zolt

#endif
