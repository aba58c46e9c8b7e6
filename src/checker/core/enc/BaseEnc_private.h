// Record and helpers of BaseEnc for the derived encodings.
#ifndef TELD_CHECKER_CORE_ENC_BASEENC_PRIVATE_H
#define TELD_CHECKER_CORE_ENC_BASEENC_PRIVATE_H

#include "checker/core/enc/BaseEnc.h"
#include "checker/core/utils/EnvObject_private.h"

typedef void (*BaseEnc_layer_fn)(BaseEnc_ptr self, const char* layer_name);

struct BaseEnc_TAG {
  EnvObject_TAG parent;
  SymbTable_ptr symb_table;               // not owned
  NodeList_ptr committed_layers;          // of SymbLayer_ptr
  std::vector<std::string>* layer_names;  // cache of the names, or null
  BaseEnc_layer_fn commit_layer;
  BaseEnc_layer_fn remove_layer;
};

void base_enc_init(BaseEnc_ptr self, SymbTable_ptr symb_table);
// Every committed layer is told it left this encoding.
void base_enc_deinit(BaseEnc_ptr self);

// The base behaviour of the two slots, for derived types to chain to.
void base_enc_commit_layer(BaseEnc_ptr self, const char* layer_name);
void base_enc_remove_layer(BaseEnc_ptr self, const char* layer_name);

#endif
