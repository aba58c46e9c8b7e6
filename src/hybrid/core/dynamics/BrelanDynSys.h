// BrelanDynSys: the continuous dynamics of one mode of a hybrid automaton.
// It holds the ODEs der(x) = e, the explicit solutions (where a variable is
// after an elapse of the independent variable) and the other flow
// constraints (relations), classifies them, builds the matrix form
// x' = A x + b of the ODEs, solves nilpotent systems in closed polynomial
// form and bounds the rate of a variable. Everything is exact: numbers are
// rational constants and expressions are hash-consed nodes.
#ifndef TELD_HYBRID_CORE_DYNAMICS_BRELANDYNSYS_H
#define TELD_HYBRID_CORE_DYNAMICS_BRELANDYNSYS_H

#include <cstdio>
#include <cstddef>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

typedef struct BrelanDynSys_TAG* BrelanDynSys_ptr;
#define BRELAN_DYN_SYS(x) (reinterpret_cast<BrelanDynSys_ptr>(x))

// The encoder and the invariant are borrowed, the set of continuous
// variables is copied.
BrelanDynSys_ptr BrelanDynSys_create(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr invariant, Set_t continuous_vars,
                                     node_ptr independent_var);
void BrelanDynSys_destroy(BrelanDynSys_ptr self);

// The process the mode belongs to, named in the errors of the system
// (Nil: none).
void BrelanDynSys_set_process(BrelanDynSys_ptr self, node_ptr process);

// One flow constraint (is_explicit: of the explicit flow): an ODE, a
// solution, or a relation. A second ODE or solution for one variable is
// an error of the model.
void BrelanDynSys_add_dynamic(BrelanDynSys_ptr self, node_ptr pred, bool is_explicit);

// Whether pred would give a variable that already has an ODE (or, when
// is_explicit, a solution) here a second one.
bool BrelanDynSys_would_repeat(BrelanDynSys_ptr self, node_ptr pred, bool is_explicit);

bool BrelanDynSys_has_var(BrelanDynSys_ptr self, node_ptr var);
node_ptr BrelanDynSys_get_invariant(BrelanDynSys_ptr self);
Set_t BrelanDynSys_get_cont_vars(BrelanDynSys_ptr self);
node_ptr BrelanDynSys_get_ind_var(BrelanDynSys_ptr self);

// Linear hybrid automaton: constant rates, linear solutions, relations
// over derivatives only.
bool BrelanDynSys_is_lha(BrelanDynSys_ptr self);
// Linear ODEs with constant coefficients over variables that have ODEs.
bool BrelanDynSys_is_lhs_with_const(BrelanDynSys_ptr self);
// Every continuous variable has an ODE or a solution and the ODEs can be
// solved in closed form (rebuilds the matrix).
bool BrelanDynSys_is_polynomial(BrelanDynSys_ptr self);

// True when every ODE has a closed-form polynomial solution (no cycle in
// the dependencies of the ODE variables); with store the solutions
// replace the ODEs.
bool BrelanDynSys_solve_odes(BrelanDynSys_ptr self, bool store);
// A variable of the ODEs whose rate is a number other than 0, the first in
// the order of the ODEs, with that rate in *rate: a clock of the mode,
// from which the time elapsed can be read. Nil when there is none. Call it
// before the ODEs are solved and stored (it reads their matrix).
node_ptr BrelanDynSys_get_clock(BrelanDynSys_ptr self, node_ptr* rate);
// expr with every solved variable replaced by its solution.
node_ptr BrelanDynSys_replace_var_with_sol(BrelanDynSys_ptr self, node_ptr expr);
// A bound of der(var) from above (upper) or below, or Nil.
node_ptr BrelanDynSys_get_rate(BrelanDynSys_ptr self, node_ptr var, bool upper);

void BrelanDynSys_print(BrelanDynSys_ptr self, MasterPrinter_ptr printer, std::FILE* file);

// ---- Matrix form x' = A x + b of the ODEs -------------------------------------------
bool BrelanDynSys_has_matrix_repr(BrelanDynSys_ptr self);
// Builds the matrix when there is none.
void BrelanDynSys_build_matrix_repr(BrelanDynSys_ptr self);
node_ptr* BrelanDynSys_get_x_vector(BrelanDynSys_ptr self);
node_ptr** BrelanDynSys_get_A_matrix(BrelanDynSys_ptr self);
node_ptr* BrelanDynSys_get_b_vector(BrelanDynSys_ptr self);
// n, or -1 without a matrix.
int BrelanDynSys_get_vect_length(BrelanDynSys_ptr self);
// Every entry normalised by the encoder.
void BrelanDynSys_simplify_matrix(BrelanDynSys_ptr self);
// Simplifies, then moves the all-zero rows (with their columns) to the end.
void BrelanDynSys_order_matrix(BrelanDynSys_ptr self);

// ---- Iterators, in the order the entries were added ------------------------------------
struct BrelanDynSysTableIter {
  BrelanDynSys_ptr sys;
  std::size_t index;
  bool solutions;
};
typedef BrelanDynSysTableIter BrelanDynSysODEIter;
typedef BrelanDynSysTableIter BrelanDynSysSolIter;
BrelanDynSysODEIter BrelanDynSysODEIter_get_first(BrelanDynSys_ptr self);
void BrelanDynSysODEIter_get_next(BrelanDynSysODEIter* iter);
bool BrelanDynSysODEIter_is_end(BrelanDynSysODEIter iter);
node_ptr BrelanDynSysODEIter_get_var(BrelanDynSysODEIter iter);
node_ptr BrelanDynSysODEIter_get_ode(BrelanDynSysODEIter iter);
// Nothing to release: kept for callers that stop early.
void BrelanDynSysODEIter_clear(BrelanDynSysODEIter* iter);
BrelanDynSysSolIter BrelanDynSysSolIter_get_first(BrelanDynSys_ptr self);
void BrelanDynSysSolIter_get_next(BrelanDynSysSolIter* iter);
bool BrelanDynSysSolIter_is_end(BrelanDynSysSolIter iter);
node_ptr BrelanDynSysSolIter_get_var(BrelanDynSysSolIter iter);
node_ptr BrelanDynSysSolIter_get_sol(BrelanDynSysSolIter iter);
void BrelanDynSysSolIter_clear(BrelanDynSysSolIter* iter);
Oiter BrelanDynSysRelIter_get_first(BrelanDynSys_ptr self);
Oiter BrelanDynSysRelIter_get_next(Oiter iter);
bool BrelanDynSysRelIter_is_end(Oiter iter);
node_ptr BrelanDynSysRelIter_get_rel(Oiter iter);

#endif
