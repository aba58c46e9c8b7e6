#ifndef ZOLT_DPLL_GHOSTFILTER_H
#define ZOLT_DPLL_GHOSTFILTER_H

// The ghost filter: per-literal occurrence lists of the clauses told to it,
// and the test whether a variable or literal is needed by any of them under
// the engine's current assignment.

#include "smt/dpll/dpllclause.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <vector>

namespace zolt {

class DpllSolver;
class TheoryManager;

namespace dpll {

class GhostFilter {
 public:
  // One undo record: 1 marks a backtrack point, a clause address with bit
  // 0 set a clause told under the point, an even value 2v a never-ghost
  // mark of variable v made under the point.
  typedef uint64_t UndoInfo;

  GhostFilter(DpllSolver* solver, bool all_vars);
  ~GhostFilter();
  GhostFilter(const GhostFilter&) = delete;
  GhostFilter& operator=(const GhostFilter&) = delete;

  void set_theory_manager(TheoryManager* tm) { theory_manager = tm; }
  void tell_clause(Clause* c);
  void retract_lemma(Clause* c);
  void push_backtrack_point();
  void pop_backtrack_point();
  void set_never_ghost(int var);
  bool is_ghost(int var) const;
  bool is_ghost(Lit lit, bool check_never_ghost) const;
  // Null when the literal lies beyond the table.
  const std::vector<Clause*>* get_clauses_of(Lit lit) const;

  // Read access for tests.
  bool is_never_ghost(int var) const { return never_ghost_vars.count(var) != 0; }
  std::size_t num_retracted() const { return retracted_clauses.size(); }

 private:
  bool eligible(int var) const;
  // Whether some literal of c is true under the engine's assignment.
  bool satisfied(const Clause* c) const;

  DpllSolver* solver;
  TheoryManager* theory_manager = nullptr;
  bool all_vars;
  std::vector<std::vector<Clause*>> occurrences;
  hsh::HashSet<int> never_ghost_vars;
  hsh::HashSet<Clause*> retracted_clauses;
  hsh::HashSet<Clause*> clauses_to_drop;
  std::vector<UndoInfo> trail;
  // The clauses up to this length are read whole at each test; a longer
  // one (over every clock of a model, say) is read from its witness.
  static constexpr uint32_t kShortClause = 16;
  // For each long clause tested, the position of the literal last found
  // true in it: a test of each variable of a clause over thousands of
  // variables read every literal before that one, each time.
  mutable hsh::HashMap<const Clause*, uint32_t> witnesses;
};

}  // namespace dpll
}  // namespace zolt

#endif
