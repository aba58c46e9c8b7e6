#ifndef ZOLT_DPLL_EXTERNALDPLLENGINEHOOK_H
#define ZOLT_DPLL_EXTERNALDPLLENGINEHOOK_H

// The engine that leaves the Boolean search to an outside SAT engine: it
// keeps the variables, the theory side and the backtrack points, mirrors
// the outside engine's assignment from its notifications, and sends
// variables, clauses, solve calls and model queries across.

#include "smt/dpll/dpllcallbackevent.h"
#include "smt/dpll/dpllsolver.h"

#include <cstdint>
#include <vector>

namespace zolt {

class ExternalDpllEngineHook : public DpllSolver {
 public:
  // The order of add_clause_inplace: unassigned literals, then false,
  // then true ones; within a class the later on the trail first, then the
  // smaller code.
  struct ClauseLitLess {
    const ExternalDpllEngineHook& h;
    bool operator()(Lit a, Lit b) const;
  };

  ExternalDpllEngineHook(Configuration::Dpll* config, TermManager* mgr);
  ~ExternalDpllEngineHook() override;

  void set_dpll_engine_interface(dpll::ExternalDpllInterface* engine);

  bool make_proxy(const Term_* term, int* var) override;
  Clause* add_clause_inplace(std::vector<Lit>& lits, bool theory_lemma = false, bool tell_ghost_filter = true) override;
  using DpllSolver::solve;
  bool solve() override;
  bool solve(const std::vector<Lit>& assumps) override;
  int push_backtrack_point() override;
  void pop_backtrack_point() override;
  void build_model() override;
  void set_frozen(int var, bool frozen) override;
  int new_var() override;
  int pop_var() override;
  bool enqueue_theory_implications() override;
  lbool add_theory_lemmas() override;
  void cancel_until(uint64_t level) override;
  void remove_clauses_containing(int x) override;

  // The callback bracket: a backtrack requested inside it waits until it
  // closes.
  void set_incallback();
  void unset_incallback();
  void call_back_safe_cancel_until(uint64_t level);

  // The events' work.
  void notify_new_level();
  void notify_backtrack(int level);
  void notify_assignment(int a);
  int no_conflict_ater_bcp(std::vector<int>& out);
  int model_found(std::vector<int>& out);
  void ask_hook_for_theory_reason(int a, std::vector<int>& out);

  // Read access for callers and tests.
  const std::vector<int32_t>& get_engine_conflict() const { return engine_conflict; }
  bool is_in_callback() const { return in_callback; }
  int32_t get_pending_cancel_level() const { return pending_cancel_level; }
  const std::vector<std::vector<int>>& get_rejected_clauses() const { return rejected_clauses; }
  dpll::DpllCallbackEvents* get_events() const { return events; }

  // The integer of a literal, and the literal of an integer from the
  // outside engine (zolt::Exception for one outside the variables).
  static int to_int(Lit l) { return dpll::sign(l) ? -(dpll::var(l) + 1) : dpll::var(l) + 1; }
  Lit from_int(int a) const;

 private:
  void append_ints(const Clause* c, std::vector<int>& out) const;
  void assign_mirror(Lit l);
  int answer_conflict(std::vector<int>& out, bool log_it);
  bool send_clause(std::vector<int>& ints, bool tell_ghost_filter);
  bool call_solve(std::vector<int>& assumptions);

  std::vector<Lit> deferred_assignments;
  int32_t pending_cancel_level = -1;
  dpll::ExternalDpllInterface* dpll_engine = nullptr;
  dpll::DpllCallbackEvents* events = nullptr;
  std::vector<int32_t> engine_conflict;
  std::vector<bool> frozen;
  bool in_callback = false;
  bool var_added_in_callback = false;
  // Clauses the outside engine refused, offered again before each solve.
  std::vector<std::vector<int>> rejected_clauses;
};

}  // namespace zolt

#endif
