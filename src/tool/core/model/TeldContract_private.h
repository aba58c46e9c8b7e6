// The record of a contract, for the types that derive from it (the
// parametric contract): they embed it first and reuse its init, deinit,
// copy and normalise steps.
#ifndef TELD_TOOL_CORE_MODEL_TELDCONTRACT_PRIVATE_H
#define TELD_TOOL_CORE_MODEL_TELDCONTRACT_PRIVATE_H

#include "checker/core/utils/EnvObject_private.h"
#include "tool/core/model/TeldContract.h"

typedef void (*TeldContract_normalize_fun)(TeldContract_ptr self);

struct TeldContract_TAG {
  EnvObject_TAG parent;
  node_ptr id;
  node_ptr assumption_assertion;
  node_ptr guarantee_assertion;
  node_ptr assumption;
  node_ptr guarantee;
  bool assumption_is_assertion;
  bool guarantee_is_assertion;
  TeldContract_normalize_fun normalize;  // virtual
};

void teld_contract_init(TeldContract_ptr self, MarvoEnv_ptr env);
void teld_contract_deinit(TeldContract_ptr self);
// The fields of self into the new record copy.
void teld_contract_copy_aux(TeldContract_ptr self, TeldContract_ptr copy);
// The base's normalise operation: id, assumption and guarantee.
void teld_contract_normalize(TeldContract_ptr self);

#endif
