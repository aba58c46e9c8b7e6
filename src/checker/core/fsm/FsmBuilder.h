// FsmBuilder: makes the machines of a flat hierarchy: the scalar machine,
// the boolean machine and the BDD machine (layers committed to the
// encoding, the relation's conjuncts ordered and split into one cluster
// per distinct BDD, the partition asked for, the fairness lists). It keeps
// no machine: everything it makes belongs to the caller.
#ifndef TELD_CHECKER_CORE_FSM_FSMBUILDER_H
#define TELD_CHECKER_CORE_FSM_FSMBUILDER_H

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/trans/GenericTrans.h"
#include "checker/core/trans/bdd/ClusterList.h"

typedef struct FsmBuilder_TAG* FsmBuilder_ptr;
#define FSM_BUILDER(x) (reinterpret_cast<FsmBuilder_ptr>(x))

FsmBuilder_ptr FsmBuilder_create(MarvoEnv_ptr env);
void FsmBuilder_destroy(FsmBuilder_ptr self);

// The per-variable constraints of the hierarchy are computed first; the
// machine's sections are rebuilt from them alone (its input section is
// empty).
SexpFsm_ptr FsmBuilder_create_scalar_sexp_fsm(const FsmBuilder_ptr self, FlatHierarchy_ptr hierarchy, const Set_t vars);

// The same rebuilt sections, booleanised through enc (det_layer as for
// BoolSexpFsm_create).
BoolSexpFsm_ptr FsmBuilder_create_boolean_sexp_fsm(const FsmBuilder_ptr self, FlatHierarchy_ptr hierarchy,
                                                   const Set_t vars, BddEnc_ptr enc, SymbLayer_ptr det_layer);

// Over every state, input and next-state variable of the encoding.
BddFsm_ptr FsmBuilder_create_bdd_fsm(const FsmBuilder_ptr self, BddEnc_ptr enc, SexpFsm_ptr sexp_fsm,
                                     const TransType trans_type);
// The relation quantifies the given cubes (the caller keeps them).
BddFsm_ptr FsmBuilder_create_bdd_fsm_of_vars(const FsmBuilder_ptr self, SexpFsm_ptr sexp_fsm,
                                             const TransType trans_type, BddEnc_ptr enc, bdd_handle state_vars_cube,
                                             bdd_handle input_vars_cube, bdd_handle next_state_vars_cube);

// One cluster per distinct conjunct BDD of expr, in the order of the
// conjuncts; a TRUE cluster when nothing else is left.
ClusterList_ptr FsmBuilder_clusterize_expr(FsmBuilder_ptr self, BddEnc_ptr enc, node_ptr expr);

#endif
