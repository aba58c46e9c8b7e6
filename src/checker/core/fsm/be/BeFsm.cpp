// The BE machine: its record, its construction from a boolean machine and
// the synchronous product.
#include "checker/core/fsm/be/BeFsm.h"

#include "checker/core/bmc/bmcCheck.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/EnvObject.h"

// Turns the sections of a boolean machine into BEs and keeps them as a plain record of borrowed
// pointers. Construction filters the justice list, converts each section through the encoding and
// passes the results to BeFsm_create, which stores them. The product overwrites only the pointers
// of its own record, so a copy made earlier keeps describing the old machine.
struct BeFsm_TAG {
  BeEnc_ptr be_enc;
  be_ptr init;
  be_ptr invar;
  be_ptr trans;
  node_ptr fairness_list;
};

BeFsm_ptr BeFsm_create(BeEnc_ptr be_enc, be_ptr init, be_ptr invar, be_ptr trans, node_ptr list_of_be_fairness) {
  return new BeFsm_TAG{be_enc, init, invar, trans, list_of_be_fairness};
}

BeFsm_ptr BeFsm_create_from_sexp_fsm(BeEnc_ptr be_enc, BoolSexpFsm_ptr bfsm) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(be_enc);
  SexpFsm_ptr fsm = SEXP_FSM(bfsm);
  node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  // The filtered list's cells are freed on every way out, a report that
  // ends a conversion included.
  struct FreeList {
    NodeMgr_ptr nodes;
    node_ptr list;
    ~FreeList() { free_list(nodes, list); }
  } guard{MarvoEnv_get_node_mgr(env), justice};
  // The converted list lives on inside the machine, while guard frees the cells of justice on
  // return, so the two lists must not share cells.
  node_ptr fairness = Bmc_Conv_BexpList2BeList(be_enc, justice);
  be_ptr trans = Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_trans(fsm));
  be_ptr invar = Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_invar(fsm));
  be_ptr init = Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_init(fsm));
  return BeFsm_create(be_enc, init, invar, trans, fairness);
}

BeFsm_ptr BeFsm_copy(BeFsm_ptr self) { return new BeFsm_TAG(*self); }

void BeFsm_destroy(BeFsm_ptr self) { delete self; }

BeEnc_ptr BeFsm_get_be_encoding(const BeFsm_ptr self) { return self->be_enc; }
be_ptr BeFsm_get_init(const BeFsm_ptr self) { return self->init; }
be_ptr BeFsm_get_invar(const BeFsm_ptr self) { return self->invar; }
be_ptr BeFsm_get_trans(const BeFsm_ptr self) { return self->trans; }
node_ptr BeFsm_get_fairness_list(const BeFsm_ptr self) { return self->fairness_list; }

void BeFsm_apply_synchronous_product(BeFsm_ptr self, const BeFsm_ptr other) {
  Be_Manager_ptr be = BeEnc_get_be_manager(self->be_enc);
  auto nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self->be_enc));
  // Each cell goes in front, which reverses other's order: (x, y) joined to (a) gives (y, x, a).
  // The walk follows the old cells, so it ends even when self and other are the same machine.
  for (node_ptr l = other->fairness_list; l != Nil; l = cdr(l)) {
    self->fairness_list = NodeMgr_cons(nodes, car(l), self->fairness_list);
  }
  // Both machines' BEs are combined in self's manager, so other's must belong to it too.
  self->init = Be_And(be, self->init, other->init);
  self->trans = Be_And(be, self->trans, other->trans);
  self->invar = Be_And(be, self->invar, other->invar);
}
