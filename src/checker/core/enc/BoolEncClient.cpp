// The client base of encodings over a boolean encoding.
#include "checker/core/enc/BoolEncClient_private.h"

#include <cstdlib>

namespace {

// Sets up the client level of an encoding record and ties it into the object machinery. The init
// runs the base init and then overwrites the finalize, commit_layer and remove_layer slots, so a
// derived encoding has to set its own slots after it. Destruction goes through finalize, which
// deinitialises the record and frees it; bool_enc is left alone.
void bool_enc_client_finalize(Object_ptr object, void*) {
  auto self = BOOL_ENC_CLIENT(object);
  bool_enc_client_deinit(self);
  std::free(self);
}

}  // namespace

void bool_enc_client_init(BoolEncClient_ptr self, SymbTable_ptr symb_table, BoolEnc_ptr bool_enc) {
  base_enc_init(BASE_ENC(self), symb_table);
  self->bool_enc = bool_enc;
  OBJECT(self)->finalize = bool_enc_client_finalize;
  BASE_ENC(self)->commit_layer = bool_enc_client_commit_layer;
  BASE_ENC(self)->remove_layer = bool_enc_client_remove_layer;
}

void bool_enc_client_deinit(BoolEncClient_ptr self) { base_enc_deinit(BASE_ENC(self)); }

void bool_enc_client_commit_layer(BaseEnc_ptr self, const char* layer_name) { base_enc_commit_layer(self, layer_name); }

void bool_enc_client_remove_layer(BaseEnc_ptr self, const char* layer_name) { base_enc_remove_layer(self, layer_name); }

BoolEnc_ptr BoolEncClient_get_bool_enc(const BoolEncClient_ptr self) { return self->bool_enc; }

void BoolEncClient_destroy(BoolEncClient_ptr self) { Object_destroy(OBJECT(self), nullptr); }
