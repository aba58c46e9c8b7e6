// BoolSexpFsm: the scalar machine rewritten over the bits of a boolean
// encoding: its sections booleanised conjunct by conjunct, the masks of the
// state (and frozen) variables added to INVAR and those of the input
// variables to TRANS. Its per-variable triples stay scalar. Every
// operation of SexpFsm applies to it.
#ifndef TELD_CHECKER_CORE_FSM_BOOLSEXPFSM_H
#define TELD_CHECKER_CORE_FSM_BOOLSEXPFSM_H

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/SexpFsm.h"

typedef struct BoolSexpFsm_TAG* BoolSexpFsm_ptr;
#define BOOL_SEXP_FSM(x) (reinterpret_cast<BoolSexpFsm_ptr>(x))

// A new machine over private copies of the hierarchy and the set. enc (not
// owned) booleanises; det_layer (not owned, may be null) receives the
// fresh variables that resolve non-deterministic expressions.
// Infinite-precision or array variables and declared functions are fatal.
BoolSexpFsm_ptr BoolSexpFsm_create(FlatHierarchy_ptr hierarchy, Set_t vars, BddEnc_ptr enc, SymbLayer_ptr det_layer);
// A copy of a machine that is boolean already; otherwise a new machine
// from its hierarchy and variables.
BoolSexpFsm_ptr BoolSexpFsm_create_from_scalar_fsm(SexpFsm_ptr fsm, BddEnc_ptr enc, SymbLayer_ptr det_layer);
BoolSexpFsm_ptr BoolSexpFsm_copy(const BoolSexpFsm_ptr self);
void BoolSexpFsm_destroy(BoolSexpFsm_ptr self);
BoolEnc_ptr BoolSexpFsm_get_bool_enc(const BoolSexpFsm_ptr self);

#endif
