// BaseEnc: the abstract base of every encoding. An encoding follows the
// symbol table layer by layer: a layer is committed to it, which encodes
// the layer's symbols, and later removed from it.
#ifndef TELD_CHECKER_CORE_ENC_BASEENC_H
#define TELD_CHECKER_CORE_ENC_BASEENC_H

#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/NodeList.h"

typedef struct BaseEnc_TAG* BaseEnc_ptr;
#define BASE_ENC(x) (reinterpret_cast<BaseEnc_ptr>(x))

// The name must be that of a layer of the symbol table.
void BaseEnc_commit_layer(BaseEnc_ptr self, const char* layer_name);
void BaseEnc_remove_layer(BaseEnc_ptr self, const char* layer_name);
// Each name not committed yet, in order; the number committed.
int BaseEnc_commit_layers(BaseEnc_ptr self, const std::vector<std::string>& layer_names);
// The same for a list of layers.
int BaseEnc_commit_layers_list(BaseEnc_ptr self, NodeList_ptr layers);
// Each committed name, in order; the number removed.
int BaseEnc_remove_layers(BaseEnc_ptr self, const std::vector<std::string>& layer_names);

bool BaseEnc_layer_occurs(BaseEnc_ptr self, const char* layer_name);
// The committed layers in their insertion-policy order (owned by the
// encoding).
NodeList_ptr BaseEnc_get_committed_layers(BaseEnc_ptr self);
// The names of the committed layers in the same order, made on first
// request and kept until the next commit or removal (owned by the encoding).
const std::vector<std::string>* BaseEnc_get_committed_layer_names(BaseEnc_ptr self);

SymbTable_ptr BaseEnc_get_symb_table(BaseEnc_ptr self);
TypeChecker_ptr BaseEnc_get_type_checker(BaseEnc_ptr self);

void BaseEnc_destroy(BaseEnc_ptr self);

#endif
