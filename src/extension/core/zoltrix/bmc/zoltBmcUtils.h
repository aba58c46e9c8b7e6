// Services shared by the SMT bounded model checkers, the SMT trace
// executors and the SMT simulation: expressions placed at time steps,
// negation normal form over normalised predicates, the pure-future test,
// traces read from the solver's model and the printing of theory lemmas.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCUTILS_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCUTILS_H

#include <unordered_map>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// ---- Time steps ----
// e[t].
node_ptr ZoltBmc_untimed_expr_to_time(ExprMgr_ptr em, node_ptr e, int t);
// next(e).
node_ptr ZoltBmc_shift_curr_to_next(ExprMgr_ptr em, node_ptr e);
// e[from] & ... & e[to], nested to the left; TRUE when to < from.
node_ptr ZoltBmc_untimed_to_timed_and_interval(ExprMgr_ptr em, node_ptr e, int from, int to);
// e[from] | ... | e[to], nested to the right; FALSE when to < from.
node_ptr ZoltBmc_untimed_to_timed_or_interval(ExprMgr_ptr em, node_ptr e, int from, int to);

// ---- Formulas ----
// The memo of the pure-future walk: 1 not pure future, 2 pure future.
typedef std::unordered_map<node_ptr, int> ZoltBmcPureFutureMemo;
bool zolt_bmc_isPureFuture_aux(node_ptr f, ZoltBmcPureFutureMemo* memo);
// True when f has no past operator.
bool Zolt_Bmc_Utils_is_pure_future(node_ptr f);
// True when f depends on an input variable of the encoder's symbol table.
bool zolt_bmc_expr_has_input_vars(ZoltEnc_ptr enc, node_ptr f);
// f with its predicates normalised, then in negation normal form.
node_ptr zolt_bmc_make_nnf(SymbTable_ptr st, node_ptr f);
// The rewritten property of the rewriter (env and flag are not read).
Prop_ptr zolt_bmc_rewrite_ltl_prop(MarvoEnv_ptr env, Prop_Rewriter_ptr rewriter, bool flag);

// ---- Traces and lemmas ----
// A trace of steps 0..k over the FSM's symbols from the solver's current
// model, registered with the trace manager: its index, or -1 when no trace
// could be read.
int Zolt_Bmc_Utils_extract_register_trace(SexpFsm_ptr fsm, ZoltEnc_ptr enc, TraceType type, const char* description,
                                          int k);

// One theory lemma while lemmas are printed.
struct ZoltBmcTheoryLemma {
  int index;
  node_ptr lemma;
  long long timespan;    // largest minus smallest step of its timed variables
  long long first_time;  // the smallest step
};
// Ascending by timespan, first time, then index: negative, zero or positive.
int cmp_theory_lemmas(const ZoltBmcTheoryLemma* a, const ZoltBmcTheoryLemma* b);
// Prints the lemmas of the cons list grouped by timespan on the output
// stream; the groups spanning more than max_span are only counted.
void zolt_bmc_print_theory_lemmas(SymbTable_ptr st, node_ptr lemmas, int max_span);

#endif
