// Flow translators: from the dynamics of one mode of a hybrid process to a
// discrete relation between the continuous variables before (x) and after
// (next(x)) a timed step of duration delta. The linear hybrid automaton
// and polynomial translators are exact, the relational abstraction over-approximates linear
// systems with constants from the eigen system of their matrix.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANTRANSLATEFLOW_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANTRANSLATEFLOW_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/node/node.h"
#include "hybrid/core/dynamics/BrelanDynSys.h"

typedef struct BrelanTranslateFlowBase_TAG* BrelanTranslateFlowBase_ptr;
typedef struct BrelanTranslateLHAFlow_TAG* BrelanTranslateLHAFlow_ptr;
typedef struct BrelanTranslatePolyFlow_TAG* BrelanTranslatePolyFlow_ptr;
typedef struct BrelanRelAbs_TAG* BrelanRelAbs_ptr;

#define BRELAN_TRANSLATE_FLOW_BASE(x) (reinterpret_cast<BrelanTranslateFlowBase_ptr>(x))
#define BRELAN_TRANSLATE_LHA_FLOW(x) (reinterpret_cast<BrelanTranslateLHAFlow_ptr>(x))
#define BRELAN_TRANSLATE_POLY_FLOW(x) (reinterpret_cast<BrelanTranslatePolyFlow_ptr>(x))
#define BRELAN_REL_ABS(x) (reinterpret_cast<BrelanRelAbs_ptr>(x))

// The base translator: its expression and ODE operations are abstract (an
// internal error), its system operation discretises the system's invariant
// expression. delta is the destination node of the process's delta.
BrelanTranslateFlowBase_ptr BrelanTranslateFlowBase_create(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, node_ptr delta);
void BrelanTranslateFlowBase_destroy(BrelanTranslateFlowBase_ptr self);
// The discrete form of a flow expression of the source environment, built
// in the destination.
node_ptr BrelanTranslateFlowBase_discretize_expr(BrelanTranslateFlowBase_ptr self, node_ptr expr);
// The discrete form of der(var) = rhs.
node_ptr BrelanTranslateFlowBase_discretize_ode(BrelanTranslateFlowBase_ptr self, node_ptr var, node_ptr rhs);
// The discrete form of every flow constraint of the system, ending with the
// zero-flow rule.
node_ptr BrelanTranslateFlowBase_discretize_sys(BrelanTranslateFlowBase_ptr self, BrelanDynSys_ptr sys);

// (delta = 0) implies next(x) - x = 0 for every continuous variable of the
// system, ported to the destination.
node_ptr brelan_translate_flow_zero_flow(BrelanTranslateFlowBase_ptr self, BrelanDynSys_ptr sys);

// Linear hybrid automata and explicit solutions: der(x) becomes
// next(x) - x and the other side of a relation is scaled by delta.
BrelanTranslateLHAFlow_ptr BrelanTranslateLHAFlow_create(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, node_ptr delta);
void BrelanTranslateLHAFlow_destroy(BrelanTranslateLHAFlow_ptr self);

// Systems whose ODEs have solutions polynomial in the independent variable
// (the process's delta): the states are related exactly by the solutions and
// every invariant relation is encoded to hold along the whole step.
// parameter is handed to the polynomial invariant encoding (non-zero: with
// its monotonicity lemmas).
BrelanTranslatePolyFlow_ptr BrelanTranslatePolyFlow_create(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, node_ptr delta,
                                                           int parameter);
void BrelanTranslatePolyFlow_destroy(BrelanTranslatePolyFlow_ptr self);

// The relational abstraction of x' = A x + b, with the defines it
// introduces declared in layer; l, m and n set the precision of the
// logarithm and phase bounds.
BrelanRelAbs_ptr BrelanRelAbs_create(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, SymbLayer_ptr layer, node_ptr delta,
                                     int l, int m, int n, bool numerically_sound);
void BrelanRelAbs_destroy(BrelanRelAbs_ptr self);

#endif
