// Helpers the machines and the builder share.
#ifndef TELD_CHECKER_CORE_FSM_FSM_PRIVATE_H
#define TELD_CHECKER_CORE_FSM_FSM_PRIVATE_H

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"

// The parser's line as it was when the guard was made, restored on every
// way out.
struct FsmLineGuard {
  int saved = marvo_yylineno;
  FsmLineGuard() = default;
  FsmLineGuard(const FsmLineGuard&) = delete;
  FsmLineGuard& operator=(const FsmLineGuard&) = delete;
  ~FsmLineGuard() { marvo_yylineno = saved; }
};

// A finite type that is neither a word array nor an integer-indexed array.
bool fsm_var_type_is_finite(SymbTable_ptr st, node_ptr var);
// "Impossible to build a <kind> FSM with infinite precision variables" for
// a variable of vars that fails the test above, then "... with
// uninterpreted functions" when the table declares functions (both fatal).
void fsm_check_finite_vars(SymbTable_ptr st, Set_t vars, const char* kind);
// A copy of the hierarchy with its per-variable constraints computed and
// INIT, INVAR, TRANS and input emptied, so that a machine made from it
// has only the recorded constraints; owned by the caller.
FlatHierarchy_ptr fsm_builder_hierarchy_without_sections(FlatHierarchy_ptr hierarchy);
// Commits to enc every layer that declares a variable of the machine.
void fsm_builder_commit_layers(BddEnc_ptr enc, SexpFsm_ptr sexp_fsm);

#endif
