// Term-level operations over the arithmetic of hybrid flows: the kinds of
// dynamics a flow describes, a predicate brought to a sum compared with 0,
// the addends of that sum separated by a test, a term split into one
// variable factor and a coefficient, and flow equalities turned into ODEs
// (der(x), right-hand side) and explicit-flow equalities into solutions
// (next(x), value).
#ifndef TELD_HYBRID_CORE_DYNAMICS_BRELAN_DYN_UTILS_H
#define TELD_HYBRID_CORE_DYNAMICS_BRELAN_DYN_UTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/wff/ExprMgr.h"

// The kinds of dynamics of one flow or explicit-flow predicate (5 and 6
// are not used).
enum BrelanDynKind {
  // No flow, TRUE or FALSE, a linear comparison over derivatives and
  // constants only.
  BRELAN_DYN_CONSTANT_RATE = 1,
  // A linear explicit solution.
  BRELAN_DYN_LINEAR_SOLUTION = 2,
  // A linear ODE whose plain variables include continuous ones, none real.
  BRELAN_DYN_LINEAR_ODE = 3,
  // A linear ODE over parameters or discrete variables, or over continuous
  // variables together with real ones.
  BRELAN_DYN_LINEAR_SYMBOLIC = 4,
  // A non-linear explicit solution.
  BRELAN_DYN_POLYNOMIAL_SOLUTION = 7,
  // An explicit solution with transcendental functions.
  BRELAN_DYN_TRANSCENDENTAL_SOLUTION = 8,
  // A non-linear flow, or a linear inequality with plain variables.
  BRELAN_DYN_NON_LINEAR = 9,
};

// A test of a term, passed to the separation and the split.
typedef bool (*BrelanDynTermTest)(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr term);

// The set of kinds (BrelanDynKind values as elements) of a flow (is_explicit
// false) or explicit flow; *accurate is cleared where the kind is an
// over-approximation. The caller releases the set.
Set_t brelan_dyn_utils_guess_expr_dynamics(MarvoEnv_ptr env, ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr expr,
                                           bool is_explicit, bool* accurate);

// (der(x), right-hand side) of a flow equality, (next(x), value) of an
// explicit-flow one; null when the predicate has no single such term. The
// caller destroys the pair.
Pair_ptr brelan_dyn_utils_build_ode(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr pred);
Pair_ptr brelan_dyn_utils_build_sol(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr pred);

// (P, Q) with P op Q equivalent to pred: P the sum of the addends of its
// normal form that pass the test, Q the negated sum of the others.
Pair_ptr brelan_dyn_utils_separate(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr pred, BrelanDynTermTest test);
// L op R as (n(L) d(R) - n(R) d(L)) op 0, n and d as below.
node_ptr brelan_dyn_utils_normalize_pred(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr pred);
// (numerator as a sum of products, denominator) of an arithmetic term.
Pair_ptr brelan_dyn_utils_distribute_sum(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr expr);
// (the one variable factor every addend has, the sum of the coefficients),
// the factors being the leaves that pass the test; null otherwise.
Pair_ptr brelan_dyn_utils_split_constants(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr expr, BrelanDynTermTest test);

// A product or quotient of constants and derivatives of continuous
// variables (derivatives in numerators only).
bool brelan_dyn_utils_term_is_der(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr term);
// The term depends on a continuous variable.
bool brelan_dyn_utils_term_is_cont_var(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr term);
// The term depends on the next value of a continuous variable.
bool brelan_dyn_utils_term_is_cont_var_next(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr term);

#endif
