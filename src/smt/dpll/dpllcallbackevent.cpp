// The events of an outside SAT engine, handed on to the engine hook.
#include "smt/dpll/dpllcallbackevent.h"

#include "smt/dpll/externaldpllenginehook.h"

namespace zolt::dpll {

void DpllCallbackEvents::inform_hook_of_new_level() { hook->notify_new_level(); }

void DpllCallbackEvents::inform_hook_of_backtrack(int level) { hook->notify_backtrack(level); }

void DpllCallbackEvents::inform_hook_of_assignment(int lit) { hook->notify_assignment(lit); }

int DpllCallbackEvents::no_conflict_ater_bcp(std::vector<int>& out) { return hook->no_conflict_ater_bcp(out); }

int DpllCallbackEvents::model_found(std::vector<int>& out) { return hook->model_found(out); }

void DpllCallbackEvents::ask_hook_for_theory_reason(int lit, std::vector<int>& out) {
  hook->ask_hook_for_theory_reason(lit, out);
}

}  // namespace zolt::dpll
