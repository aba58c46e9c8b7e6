// The discrete-step reading of a discretised HRELTL problem without
// continuous variables: next() and X hold only across a discrete step,
// time keeps progressing, and the state keeps its value while no step is
// taken; with the subset of a problem whose next() can be read as X.
#ifndef TELD_HYBRID_CORE_HRELTL_HRELTLPRELTL_H
#define TELD_HYBRID_CORE_HRELTL_HRELTLPRELTL_H

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"

// The name of the boolean variable that marks a discrete step.
#define HRELTL_STEP_VAR_NAME "step"

// expr with X f as (X f) & step, Y f as Y (step & f), next() and the
// relations over next() or input variables conjoined with step (inside a
// relation next() stays as it is, in_predicate), and the STEP atom as
// the variable "step".
node_ptr hreltl_add_step_to_next_pred(HrcNode_ptr problem, node_ptr expr, bool in_predicate);
// Rewrites the defines and LTL properties of problem in place, adds the
// progress constraint G F !step, a frame condition G (!step -> v =
// next(v)) per state variable (a boolean one through an input variable
// named after the equality) and the state variable "step"; returns
// problem. A state variable of array type is a user error naming it.
HrcNode_ptr hreltl_preltl_add_progress_constraint(HrcNode_ptr problem);
// Whether every next() in expr applies to a boolean expression (defines
// looked through), typed by problem's symbol table.
bool hreltl_utils_can_rewrite_next_to_X(HrcNode_ptr problem, node_ptr expr);
// A new node on problem's symbol table with the variables and defines of
// problem and those of its LTL properties and INIT, INVAR, TRANS (none
// with drop_trans) and JUSTICE expressions whose next() can be read as X;
// problem is destroyed.
HrcNode_ptr hreltl_get_smtltl_subset(HrcNode_ptr problem, bool drop_trans);

#endif
