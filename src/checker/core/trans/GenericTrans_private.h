// Record and helpers of GenericTrans for derived relations.
#ifndef TELD_CHECKER_CORE_TRANS_GENERICTRANS_PRIVATE_H
#define TELD_CHECKER_CORE_TRANS_GENERICTRANS_PRIVATE_H

#include "checker/core/trans/GenericTrans.h"
#include "checker/core/utils/EnvObject_private.h"

// Adds the partition kind to an environment object; the parent stays first so that pointers can be
// cast between the record and its base.
struct GenericTrans_TAG {
  EnvObject_TAG parent;
  TransType type;
};

void generic_trans_init(GenericTrans_ptr self, MarvoEnv_ptr env, TransType type);
void generic_trans_deinit(GenericTrans_ptr self);
void generic_trans_copy_aux(const GenericTrans_ptr self, GenericTrans_ptr copy);

#endif
