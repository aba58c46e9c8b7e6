// The parameter assignments that satisfy a constraint: every solution of
// the constraint over the environment's SMT encoding, as lists of
// EQDEF(parameter, value), with the parameters declared for the time of
// one evaluation in a layer of their own and the count capped by a bound.
#ifndef TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDASSIGNMENTSGETTER_H
#define TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDASSIGNMENTSGETTER_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "tool/core/model/TeldComponent.h"

typedef struct TeldAssignmentsGetter_TAG* TeldAssignmentsGetter_ptr;

enum TeldAssignmentsState : int {
  TELD_ASSIGN_SAT = 0,
  TELD_ASSIGN_UNSAT = 1,
  TELD_ASSIGN_ERROR = 2,
  TELD_ASSIGN_NOT_EVALUATED = 3,
};

// Adds the SMT solver and the encoders to env; destroy removes them.
TeldAssignmentsGetter_ptr TeldAssignmentsGetter_create(MarvoEnv_ptr env);
void TeldAssignmentsGetter_destroy(TeldAssignmentsGetter_ptr self);

// Declares, in a new layer committed to the encodings, the parameters of
// component whose names (without context) are in names.
void TeldAssignmentsGetter_set_layer_from_component(TeldAssignmentsGetter_ptr self, TeldComponent_ptr component,
                                                    Set_t names);
void TeldAssignmentsGetter_clear_symb_layer(TeldAssignmentsGetter_ptr self);

// Enumerates the assignments of the declared parameters that satisfy
// constraint, at most the bound of them (a warning when reached). An error
// (a parameter of infinite type left free, a solver failure) is reported
// and leaves the error state.
void TeldAssignmentsGetter_evaluate_expr(TeldAssignmentsGetter_ptr self, node_ptr constraint);
// The set of the last evaluation (none unless satisfiable), the caller's
// once taken: clear_assignments forgets it.
Set_t TeldAssignmentsGetter_get_assignments(TeldAssignmentsGetter_ptr self);
node_ptr TeldAssignmentsGetter_get_evaluated_expr(TeldAssignmentsGetter_ptr self);
bool TeldAssignmentsGetter_is_expression_sat(TeldAssignmentsGetter_ptr self);
bool TeldAssignmentsGetter_is_expression_unsat(TeldAssignmentsGetter_ptr self);
bool TeldAssignmentsGetter_is_expression_error(TeldAssignmentsGetter_ptr self);
bool TeldAssignmentsGetter_is_expression_calculated(TeldAssignmentsGetter_ptr self);
void TeldAssignmentsGetter_clear_assignments(TeldAssignmentsGetter_ptr self);

int TeldAssignmentsGetter_get_bound(TeldAssignmentsGetter_ptr self);
void TeldAssignmentsGetter_set_bound(TeldAssignmentsGetter_ptr self, int bound);
// Whether an evaluation that reaches the bound warns (it does by default).
void TeldAssignmentsGetter_set_bound_warning(TeldAssignmentsGetter_ptr self, bool warn);
SymbLayer_ptr TeldAssignmentsGetter_get_actual_symb_layer(TeldAssignmentsGetter_ptr self);
SymbTable_ptr TeldAssignmentsGetter_get_symb_table(TeldAssignmentsGetter_ptr self);
MarvoEnv_ptr teld_assignments_getter_get_env(TeldAssignmentsGetter_ptr self);

#endif
