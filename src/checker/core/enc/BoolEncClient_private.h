// Record and helpers of BoolEncClient for the derived encodings.
#ifndef TELD_CHECKER_CORE_ENC_BOOLENCCLIENT_PRIVATE_H
#define TELD_CHECKER_CORE_ENC_BOOLENCCLIENT_PRIVATE_H

#include "checker/core/enc/BaseEnc_private.h"
#include "checker/core/enc/BoolEncClient.h"

struct BoolEncClient_TAG {
  BaseEnc_TAG parent;
  BoolEnc_ptr bool_enc;  // not owned
};

void bool_enc_client_init(BoolEncClient_ptr self, SymbTable_ptr symb_table, BoolEnc_ptr bool_enc);
void bool_enc_client_deinit(BoolEncClient_ptr self);

// The slots of the client level: they forward to the base behaviour, and
// the derived encodings chain up to them.
void bool_enc_client_commit_layer(BaseEnc_ptr self, const char* layer_name);
void bool_enc_client_remove_layer(BaseEnc_ptr self, const char* layer_name);

#endif
