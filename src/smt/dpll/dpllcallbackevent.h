#ifndef ZOLT_DPLL_DPLLCALLBACKEVENT_H
#define ZOLT_DPLL_DPLLCALLBACKEVENT_H

// The boundary to an outside SAT engine: what the engine must offer
// (ExternalDpllInterface) and the events through which it calls the solver
// back during its search (DpllCallbackEvents). Variables are numbered from
// 1, literals are signed integers, and integer lists end with a 0.

#include <vector>

namespace zolt {

class ExternalDpllEngineHook;

namespace dpll {

class DpllCallbackEvents;

class ExternalDpllInterface {
 public:
  virtual ~ExternalDpllInterface() = default;
  // False when the engine rejects the clause.
  virtual bool add_clause(const std::vector<int>& clause, bool tell_ghost_filter, bool in_callback) = 0;
  // True for satisfiable; on an unsatisfiable answer, conflict receives
  // the negations of the assumptions responsible, as a clause.
  virtual bool solve(const std::vector<int>& assumptions, std::vector<int>& conflict) = 0;
  // 1 true, -1 false, anything else undefined.
  virtual int model_value(int var) = 0;
  virtual void set_decision_var(int var, bool yes) = 0;
  virtual void set_frozen(int var, bool yes) = 0;
  virtual int new_var(bool polarity, bool decision) = 0;
  virtual void enqueue_assignment(int lit) = 0;
  virtual void remove_clauses_containing(int var) = 0;
  virtual void reset_interface() = 0;
  // Called when a clause added during a callback may leave the engine's
  // state stale; what the engine does then is its own choice.
  virtual void fiver_reset() {}
  virtual void set_callback_sink(DpllCallbackEvents* events) = 0;
};

class DpllCallbackEvents {
 public:
  explicit DpllCallbackEvents(ExternalDpllEngineHook* h) : hook(h) {}

  void inform_hook_of_new_level();
  void inform_hook_of_backtrack(int level);
  void inform_hook_of_assignment(int lit);
  // 0 conflict (the clause in out), 1 new information, 2 nothing new.
  int no_conflict_ater_bcp(std::vector<int>& out);
  // 0 conflict (the clause in out), 1 the search goes on, 2 accepted.
  int model_found(std::vector<int>& out);
  void ask_hook_for_theory_reason(int lit, std::vector<int>& out);

  ExternalDpllEngineHook* hook;
};

}  // namespace dpll
}  // namespace zolt

#endif
