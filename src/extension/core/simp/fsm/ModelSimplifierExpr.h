// The model simplifier: constant and equivalence propagation over a flat
// model. Variables that INIT (frozen ones only), INVAR, assumptions or
// proven invariants fix to a value or an expression are learned and come
// back as DEFINEs of a new symbol table; the simplified flat hierarchy is
// the old one rewritten with the expression inliners.
#ifndef TELD_EXTENSION_CORE_SIMP_FSM_MODELSIMPLIFIEREXPR_H
#define TELD_EXTENSION_CORE_SIMP_FSM_MODELSIMPLIFIEREXPR_H

#include <cstdio>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/assoc.h"

typedef struct ModelSimplifierExpr_TAG* ModelSimplifierExpr_ptr;

ModelSimplifierExpr_ptr ModelSimplifierExpr_create(SexpFsm_ptr fsm);
// The simplified symbol table survives: it belongs to whoever uses the
// simplified model.
void ModelSimplifierExpr_destroy(ModelSimplifierExpr_ptr self);

void ModelSimplifierExpr_prepare(ModelSimplifierExpr_ptr self);
// Learns from the invariant properties of the database proved true first.
void ModelSimplifierExpr_prepare_with_invarspec(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_add_assumption(ModelSimplifierExpr_ptr self, node_ptr expr);
void ModelSimplifierExpr_add_property(ModelSimplifierExpr_ptr self, Prop_ptr prop);

void ModelSimplifierExpr_disable_defines(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_enable_defines(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_disable_defines_inlining(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_enable_defines_inlining(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_disable_property_rewriting(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_enable_property_rewriting(ModelSimplifierExpr_ptr self);

void ModelSimplifierExpr_simplify_model(ModelSimplifierExpr_ptr self);
// expr (a CONTEXT node or a body) flattened, normalised and inlined with
// what was learned; *changed tells whether inlining changed it.
node_ptr ModelSimplifierExpr_simplify_expression(ModelSimplifierExpr_ptr self, node_ptr expr, bool* changed);
void ModelSimplifierExpr_clean(ModelSimplifierExpr_ptr self);
int ModelSimplifierExpr_write_simplified_model(ModelSimplifierExpr_ptr self, std::FILE* file);
SexpFsm_ptr ModelSimplifierExpr_build_simplified_fsm(ModelSimplifierExpr_ptr self);

FlatHierarchy_ptr ModelSimplifierExpr_get_simplified_hierarchy(ModelSimplifierExpr_ptr self);
SymbTable_ptr ModelSimplifierExpr_get_simplified_symb_table(ModelSimplifierExpr_ptr self);
// A learned variable to the equality (variable . value) learned for it.
hash_ptr ModelSimplifierExpr_get_invariants(ModelSimplifierExpr_ptr self);
// The specification made in the simplified model for an added property.
node_ptr ModelSimplifierExpr_get_simplified_spec(ModelSimplifierExpr_ptr self, Prop_ptr prop);

// The whole round: a new FSM over a new symbol table, both the caller's.
// A fatal report on the way leaves nothing of the simplifier behind.
SexpFsm_ptr ModelSimplifierExpr_SimplifyModel(SexpFsm_ptr fsm);

#endif
