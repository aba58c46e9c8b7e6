// Formulas of the selected assignments of a trace step.
#include "checker/core/trace/exec/TraceUtils.h"

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

MarvoEnv_ptr trace_env(Trace_ptr trace) { return SymbTable_get_environment(Trace_get_symb_table(trace)); }

// Shared walk behind the four builders below: f is called once per fetched pair, in iterator
// order. If the selection matches nothing, f never runs and the builder returns its initial value
// unchanged.
template <typename F>
void each_assignment(Trace_ptr trace, TraceIter step, unsigned int selection, F f) {
  TraceStepIter it;
  node_ptr symbol = nullptr;
  node_ptr value = nullptr;
  Trace_step_iter(&it, trace, step, selection);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) f(symbol, value);
}

}  // namespace

// Starts from true and narrows it in place, so assignments x = 1 and y = 2 give true & (x = 1) &
// (y = 2), and an empty selection gives true.
bdd_handle TraceUtils_fetch_as_bdd(Trace_ptr trace, TraceIter step, unsigned int selection, BddEnc_ptr bdd_enc) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(trace_env(trace));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  bdd_handle result = bdd_true(dd);
  each_assignment(trace, step, selection, [&](node_ptr symbol, node_ptr value) {
    bdd_handle eq = BddEnc_expr_to_bdd(bdd_enc, ExprMgr_equal(exprs, symbol, value, st), nullptr);
    bdd_and_accumulate(dd, &result, eq);
    // The accumulated result holds its own reference; without this release, one BDD reference
    // would leak per assignment.
    bdd_free(dd, eq);
  });
  return result;
}

be_ptr TraceUtils_fetch_as_be(Trace_ptr trace, TraceIter step, unsigned int selection, BeEnc_ptr be_enc,
                              BddEnc_ptr bdd_enc) {
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(trace_env(trace));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  be_ptr result = Be_Truth(be);
  each_assignment(trace, step, selection, [&](node_ptr symbol, node_ptr value) {
    // The equality may compare non-boolean values, so it is first rewritten over boolean
    // variables, the form the BE conversion takes. This is the only use of bdd_enc here.
    node_ptr eq = Compile_detexpr2bexpr(bdd_enc, ExprMgr_equal(exprs, symbol, value, st));
    result = Be_And(be, result, Bmc_Conv_Bexp2Be(be_enc, eq));
  });
  return result;
}

node_ptr TraceUtils_fetch_as_sexp(Trace_ptr trace, TraceIter step, unsigned int selection) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(trace_env(trace));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  node_ptr result = ExprMgr_true(exprs);
  each_assignment(trace, step, selection, [&](node_ptr symbol, node_ptr value) {
    // Built through the expression manager, which may simplify, so the result need not hold one
    // equality per assignment.
    result = ExprMgr_and(exprs, ExprMgr_equal(exprs, symbol, value, st), result);
  });
  return result;
}

// Unlike the simplified form above, this keeps an equality node for every assignment.
node_ptr TraceUtils_fetch_as_big_and(Trace_ptr trace, TraceIter step, unsigned int selection) {
  auto nodes = MarvoEnv_get_node_mgr(trace_env(trace));
  node_ptr result = nullptr;
  each_assignment(trace, step, selection, [&](node_ptr symbol, node_ptr value) {
    node_ptr eq = NodeMgr_new_node(nodes, EQUAL, symbol, value);
    // The first equality stands alone, with no TRUE in the chain, and later ones go in front: a,
    // b, c become AND(c, AND(b, a)).
    result = result == nullptr ? eq : NodeMgr_new_node(nodes, AND, eq, result);
  });
  return result;
}
