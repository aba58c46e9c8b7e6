// The encoding base: the list of committed layers and the dispatch of
// commit and removal to the derived encodings.
#include "checker/core/enc/BaseEnc_private.h"

#include <cstdlib>
#include <cstring>

#include "checker/core/compile/symb_table/SymbLayer.h"

namespace {

// Default finalizer, put in the object's slot by base_enc_init. The contents are released before
// the record, because base_enc_deinit still reads the layer list and the name cache from it.
void base_enc_finalize(Object_ptr object, void*) {
  BaseEnc_ptr self = BASE_ENC(object);
  base_enc_deinit(self);
  std::free(self);
}

// Null means that no names are cached; the next BaseEnc_get_committed_layer_names builds them
// again. Calling this with nothing cached does no harm.
void drop_names(BaseEnc_ptr self) {
  delete self->layer_names;
  self->layer_names = nullptr;
}

// Finds the layer by its pointer, not by its name; the end iterator means it is not committed.
ListIter find_layer(BaseEnc_ptr self, SymbLayer_ptr layer) {
  return NodeList_search(self->committed_layers, nullptr, layer);
}

}  // namespace

void base_enc_init(BaseEnc_ptr self, SymbTable_ptr symb_table) {
  env_object_init(ENV_OBJECT(self), SymbTable_get_environment(symb_table));
  self->symb_table = symb_table;
  self->committed_layers = NodeList_create();
  self->layer_names = nullptr;
  OBJECT(self)->finalize = base_enc_finalize;
  // The slots start with the base behaviour. A derived encoding must set its own after this call,
  // or they would be overwritten.
  self->commit_layer = base_enc_commit_layer;
  self->remove_layer = base_enc_remove_layer;
}

void base_enc_deinit(BaseEnc_ptr self) {
  ListIter it;
  // The layers are told before the list is destroyed, since the list is the only record here of
  // which ones were committed.
  NODE_LIST_FOREACH(self->committed_layers, it) {
    SymbLayer_removed_from_enc(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(self->committed_layers, it)));
  }
  NodeList_destroy(self->committed_layers);
  self->committed_layers = nullptr;
  drop_names(self);
  // The parent part goes last, in the reverse order of base_enc_init.
  env_object_deinit(ENV_OBJECT(self));
}

// Does not test whether the layer is already committed, and a second commit would list it twice;
// BaseEnc_commit_layers and BaseEnc_commit_layers_list filter with BaseEnc_layer_occurs first.
void base_enc_commit_layer(BaseEnc_ptr self, const char* layer_name) {
  SymbLayer_ptr layer = SymbTable_get_layer(self->symb_table, layer_name);
  SymbLayer_committed_to_enc(layer);
  // Layers keep the order of their insertion policies, as in the table.
  ListIter it;
  NODE_LIST_FOREACH(self->committed_layers, it) {
    auto* other = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(self->committed_layers, it));
    if (SymbLayer_must_insert_before(layer, other)) break;
  }
  // Here the iterator stands on the first layer that must come after the new one, or at the end
  // when there is none.
  NodeList_insert_before(self->committed_layers, it, layer);
  drop_names(self);
}

void base_enc_remove_layer(BaseEnc_ptr self, const char* layer_name) {
  SymbLayer_ptr layer = SymbTable_get_layer(self->symb_table, layer_name);
  ListIter it = layer != nullptr ? find_layer(self, layer) : ListIter_get_end();
  // An unknown or uncommitted layer is passed over without notice, so a layer is told it was
  // removed only if it was in the list.
  if (!ListIter_is_end(it)) {
    NodeList_remove_elem_at(self->committed_layers, it);
    SymbLayer_removed_from_enc(layer);
  }
  drop_names(self);
}

// Goes through the slot, so a derived encoding's own version runs; the group functions below rely
// on this too.
void BaseEnc_commit_layer(BaseEnc_ptr self, const char* layer_name) { self->commit_layer(self, layer_name); }

void BaseEnc_remove_layer(BaseEnc_ptr self, const char* layer_name) { self->remove_layer(self, layer_name); }

int BaseEnc_commit_layers(BaseEnc_ptr self, const std::vector<std::string>& layer_names) {
  int count = 0;
  for (const std::string& name : layer_names) {
    // Tested afresh for each name, so a name given twice is committed and counted once: {"a", "b",
    // "a"} on an empty encoding returns 2.
    if (BaseEnc_layer_occurs(self, name.c_str())) continue;
    BaseEnc_commit_layer(self, name.c_str());
    ++count;
  }
  return count;
}

int BaseEnc_commit_layers_list(BaseEnc_ptr self, NodeList_ptr layers) {
  int count = 0;
  ListIter it;
  NODE_LIST_FOREACH(layers, it) {
    const char* name = SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it)));
    if (BaseEnc_layer_occurs(self, name)) continue;
    BaseEnc_commit_layer(self, name);
    ++count;
  }
  return count;
}

// layer_names must not be the vector returned by BaseEnc_get_committed_layer_names of this same
// encoding: the base removal deletes that cache while the loop would still be walking it. Pass a
// copy instead.
int BaseEnc_remove_layers(BaseEnc_ptr self, const std::vector<std::string>& layer_names) {
  int count = 0;
  for (const std::string& name : layer_names) {
    if (!BaseEnc_layer_occurs(self, name.c_str())) continue;
    BaseEnc_remove_layer(self, name.c_str());
    ++count;
  }
  return count;
}

bool BaseEnc_layer_occurs(BaseEnc_ptr self, const char* layer_name) {
  ListIter it;
  NODE_LIST_FOREACH(self->committed_layers, it) {
    const char* name = SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(self->committed_layers, it)));
    // A layer without a name matches nothing.
    if (name != nullptr && std::strcmp(name, layer_name) == 0) return true;
  }
  return false;
}

NodeList_ptr BaseEnc_get_committed_layers(BaseEnc_ptr self) { return self->committed_layers; }

const std::vector<std::string>* BaseEnc_get_committed_layer_names(BaseEnc_ptr self) {
  if (self->layer_names == nullptr) {
    self->layer_names = new std::vector<std::string>();
    ListIter it;
    NODE_LIST_FOREACH(self->committed_layers, it) {
      const char* name =
          SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(self->committed_layers, it)));
      // A nameless layer is entered as an empty string, so that the positions stay in step with
      // the layer list.
      self->layer_names->push_back(name != nullptr ? name : "");
    }
  }
  return self->layer_names;
}

SymbTable_ptr BaseEnc_get_symb_table(BaseEnc_ptr self) { return self->symb_table; }

TypeChecker_ptr BaseEnc_get_type_checker(BaseEnc_ptr self) { return SymbTable_get_type_checker(self->symb_table); }

void BaseEnc_destroy(BaseEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }
