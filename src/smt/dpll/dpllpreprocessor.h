#ifndef ZOLT_DPLL_DPLLPREPROCESSOR_H
#define ZOLT_DPLL_DPLLPREPROCESSOR_H

// The SAT-level preprocessor of the CDCL engine: bounded variable
// elimination, backward subsumption and self-subsuming strengthening on the
// engine's live clause database, kept consistent under backtrack points,
// with re-elimination of variables that reappear and model extension.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllclause.h"
#include "smt/dpll/heap.h"
#include "smt/dpll/reallocvector.h"

#include <cstdint>
#include <vector>

namespace zolt {

class DpllSolver;

namespace dpll {

// Clause states kept in the preprocessor word of a clause.
enum PrepState : uint32_t {
  PREP_ACTIVE = 0,
  PREP_INACTIVE = 1,
  PREP_IGNORED = 2,
  PREP_LOCKED = 3,
  PREP_DROPPED = 4,
};

class DpllPreprocessorBase;

// An entry is deleted when its clause carries preprocessor words and is no
// longer active.
struct OccursDeleted {
  const void* owner;
  bool operator()(const Clause* c) const { return c->has_extra() && c->prep_state() != PREP_ACTIVE; }
};

// One occurrence list per literal index, with lazy cleaning of dirty lists.
class OccLists {
 public:
  explicit OccLists(OccursDeleted d) : deleted_(d) {}
  void init(Lit l) {
    if (static_cast<std::size_t>(l) >= lists_.size()) {
      lists_.resize(static_cast<std::size_t>(l) + 1);
      dirty_.resize(static_cast<std::size_t>(l) + 1, 0);
    }
  }
  ReallocVector<Clause*>& operator[](Lit l) { return lists_[static_cast<std::size_t>(l)]; }
  ReallocVector<Clause*>& lookup(Lit l) {
    if (dirty_[static_cast<std::size_t>(l)]) {
      clean(l);
    }
    return lists_[static_cast<std::size_t>(l)];
  }
  void smudge(Lit l) {
    if (!dirty_[static_cast<std::size_t>(l)]) {
      dirty_[static_cast<std::size_t>(l)] = 1;
      dirties_.push_back(l);
    }
  }
  bool dirty(Lit l) const { return dirty_[static_cast<std::size_t>(l)] != 0; }
  void clean(Lit l);
  void clean_all();
  void clear_dirty();
  // Drops the lists of the last variable (literals 2v and 2v+1).
  void shrink_to(std::size_t n);
  std::size_t size() const { return lists_.size(); }

 private:
  std::vector<ReallocVector<Clause*>> lists_;
  std::vector<uint8_t> dirty_;
  std::vector<Lit> dirties_;
  OccursDeleted deleted_;
};

}  // namespace dpll

class DpllPreprocessor {
 public:
  typedef dpll::Lit Lit;
  typedef dpll::Clause Clause;

  // A model-reconstruction step.
  class RewriteStep {
   public:
    virtual ~RewriteStep() {}
    virtual int type() const = 0;
    virtual void extend_model_based_on_this_rewrite() = 0;
    bool active = true;
  };

  class VariableEliminationStep : public RewriteStep {
   public:
    VariableEliminationStep(DpllPreprocessor* p, int v) : owner(p), var(v) {}
    ~VariableEliminationStep() override;
    int type() const override { return 2; }
    void extend_model_based_on_this_rewrite() override;
    bool resolvants_satisfied() const;
    bool saved_clause_satisfied() const;

    DpllPreprocessor* owner;
    int var;
    std::vector<Clause*> resolvents;
  };

  // Elimination order: smaller product of the two occurrence counts first.
  // The product is taken in 64 bits: counts above 46340 each would
  // overflow a 32-bit product and turn the order upside down.
  struct ElimLt {
    const std::vector<int>& n_occ;
    explicit ElimLt(const std::vector<int>& n) : n_occ(n) {}
    int64_t cost(int v) const {
      const std::size_t p = static_cast<std::size_t>(2 * v);
      if (p + 1 >= n_occ.size()) {
        return 0;
      }
      return static_cast<int64_t>(n_occ[p]) * static_cast<int64_t>(n_occ[p + 1]);
    }
    bool operator()(int x, int y) const { return cost(x) < cost(y); }
  };

  struct Stats {
    uint64_t reeliminated = 0, not_reeliminated = 0, did_not_reappear = 0;
    uint64_t eliminated_vars = 0, elimination_calls = 0, reelimination_calls = 0;
    uint64_t clauses_removed = 0, clauses_added = 0, strengthened = 0, subsumptions = 0;
    uint64_t full_subsumption_calls = 0, half_subsumption_calls = 0;
  };

  DpllPreprocessor(Configuration::Dpll::Preprocessor* config, DpllSolver& solver);
  ~DpllPreprocessor();
  DpllPreprocessor(const DpllPreprocessor&) = delete;
  DpllPreprocessor& operator=(const DpllPreprocessor&) = delete;

  // Variables.
  void new_var();
  void pop_var();
  void set_frozen(int v, bool b) { frozen[static_cast<std::size_t>(v)] = b; }
  bool is_frozen(int v) const { return frozen[static_cast<std::size_t>(v)]; }
  bool has_been_eliminated(int v) const {
    return static_cast<std::size_t>(v) < elim_index.size() && elim_index[static_cast<std::size_t>(v)] != -1;
  }
  bool is_blocked(int v) const { return blocked[static_cast<std::size_t>(v)]; }
  int get_number_of_active_occurences(int v) const { return n_occ[2 * v] + n_occ[2 * v + 1]; }

  // Clauses.
  void tell_clause(Clause* c);
  void retract_clause(Clause* c);

  bool boolean_preprocessing();
  bool boolean_preprocessing_loop();
  bool eliminate(int v);
  bool backward_subsumption_check();
  bool strenghten_clause(Clause* c, Lit l);
  bool add_pending_shortend_clauses();
  // Backtracks to level 0, asserts the pending units and re-assumes the
  // backtrack points, propagating after each; false on a conflict.
  bool repropagate_base();
  void gather_touched_clauses();
  void reset_elimination_stats();
  void print_stats(double elapsed, bool unsat);
  void mark_satisfied_clauses_as_dropped();
  void clean_solver_database();
  void clean_occurrences() { occurs.clean_all(); }

  // Classification of a clause under the current assignment: 0 active,
  // 2 ignored at `level`, 3 locked, 4 dropped.
  int check_satsified(Clause* c, int& level, Lit& unit);

  // Incrementality.
  void push_backtrack_point();
  void pop_backtrack_point();
  void flush_model_reconstruction_stack();
  bool perform_reelimination();
  bool reeliminate(VariableEliminationStep* step, bool force, bool& conflict);
  bool return_saved_clauses(int v);
  void refine_formula_on_conflict(Clause* c);
  void clean_learnt_clauses(std::vector<Clause*>& learnts);
  bool should_drop_learnt_clause(const Clause* c) const;
  void extend_model();
  // Freezes the variables of the assumption literals and restores those
  // that were eliminated; false when a restored clause is false.
  bool keep_assumption_vars(const std::vector<Lit>& assumps);
  void extend_model_with_assignment(Lit l);

  // Consistency checks.
  bool watches_correct();
  bool no_outstanding_units();
  bool is_unit(const Clause* c) const;

  // Read access for the engine and tests.
  const Stats& stats() const { return st; }
  int get_first_touched_eliminated() const { return first_touched_eliminated; }
  // Units a run found false or conflicting are kept until a run succeeds.
  bool has_pending_units() const { return !pending_units.empty(); }
  int get_elim_index(int v) const { return elim_index[static_cast<std::size_t>(v)]; }
  const ReallocVector<Clause*>& get_saved(int v, bool positive) const {
    return positive ? saved_pos[static_cast<std::size_t>(v)] : saved_neg[static_cast<std::size_t>(v)];
  }
  const std::vector<std::vector<Clause*>>& get_level_clauses() const { return level_clauses; }
  const std::vector<VariableEliminationStep*>& get_elim_queue() const { return elim_queue; }
  int get_n_occ(Lit l) const { return n_occ[static_cast<std::size_t>(l)]; }
  const Heap<ElimLt>& get_elim_heap() const { return elim_heap; }
  int get_vars_at_last_preprocessing() const { return vars_at_last_preprocessing; }

 private:
  friend class VariableEliminationStep;
  // White-box access for the unit tests of single state transitions.
  friend struct DpllPreprocessorProbe;

  void add_to_occurence_and_update_following_clause_addition(Clause* c);
  void updates_occurence_stats_following_clause_removal(Clause* c);
  void update_elim_heap(int v);
  void add_to_subsumption_queue(Clause* c);
  void add_clause_to_problem(Clause* c);
  bool is_pending(Clause* c) const;
  bool is_pending_unit_clause(int v) const;
  bool is_bt_point(int v) const;
  void make_active_clause_inactive(Clause* c, bool release);
  void make_active_clause_dropped(Clause* c, bool release);
  void make_active_clause_ignored(Clause* c, int level, bool release);
  void make_active_clause_locked(Clause* c, int level, bool release);
  bool make_inactive_clause_active(Clause* c);
  void make_inactive_clause_ignored(Clause* c, int level);
  void make_inactive_clause_dropped(Clause* c);
  void make_ignored_clause_active(Clause* c);
  void make_ignored_clause_dropped(Clause* c);
  void make_locked_clause_active(Clause* c);
  void file_at_level(Clause* c, int level);
  int merge(Clause* c1, Clause* c2, int v, std::vector<Lit>& out);
  bool test_merge(Clause* c1, Clause* c2, int v, int& size);
  Clause* create_resolvent(const std::vector<Lit>& lits, int state, Clause* p1, Clause* p2);
  void add_resolvant(Clause* r);
  void restore(VariableEliminationStep* step, bool& conflict);
  void update_ignored_clauses_following_a_pop(int b);
  void flush_elimination_queue();
  bool all_false(const Clause* c) const;

  Configuration::Dpll::Preprocessor* config;
  DpllSolver& solver;
  dpll::OccLists occurs;
  Stats st;
  uint64_t trail_done = 0;
  int first_touched_eliminated = -1;
  int last_touched_eliminated = -1;
  int vars_at_last_preprocessing = -1;
  // The step re-elimination is at (-1 outside it), and the earliest step
  // touched behind it.
  int walk_position = -1;
  int missed_step = -1;
  std::vector<int> n_occ;
  Heap<ElimLt> elim_heap;
  std::vector<VariableEliminationStep*> elim_queue;
  std::vector<ReallocVector<Clause*>> saved_pos;
  std::vector<ReallocVector<Clause*>> saved_neg;
  std::vector<std::vector<Clause*>> level_clauses;
  std::vector<int> elim_index;
  std::vector<Clause*> pending_units;
  std::vector<Clause*> pending_shortened;
  std::vector<Clause*> subsumption_queue;
  std::vector<RewriteStep*> rewrite_stack;
  std::vector<bool> frozen, blocked, touched;
  int64_t grow_limit;
  int64_t clause_size_limit;
  int64_t subsumption_size_limit;
  std::vector<Lit> merge_buffer;
};

}  // namespace zolt

#endif
