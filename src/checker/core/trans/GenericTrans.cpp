// GenericTrans: partition kinds and the base record of transition relations.
#include <cstring>

#include "bdd/util.h"
#include "checker/core/trans/GenericTrans_private.h"

namespace {

// Translates partition kinds to names and back, and builds, copies and frees the base record of a
// relation. The init function sets the kind and installs the base finalize and copy handlers,
// which a derived relation replaces after calling it. The table follows the order of the
// TRANS_TYPE values, which serve as its indexes.
const char* const kTransTypeNames[] = {"Monolithic", "Threshold", "Iwls95CP"};

void generic_trans_finalize(Object_ptr object, void*) {
  GenericTrans_ptr self = GENERIC_TRANS(object);
  generic_trans_deinit(self);
  MMfree(self);
}

Object_ptr generic_trans_copy(const Object_ptr object) {
  // Allocates the base size only, so a larger derived record needs a copy handler of its own.
  GenericTrans_ptr copy = static_cast<GenericTrans_ptr>(MMalloc(sizeof(GenericTrans_TAG)));
  generic_trans_copy_aux(GENERIC_TRANS(object), copy);
  return OBJECT(copy);
}

}  // namespace

TransType TransType_from_string(const char* name) {
  if (name == nullptr) return TRANS_TYPE_INVALID;
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(name, kTransTypeNames[i]) == 0) return i;
  }
  return TRANS_TYPE_INVALID;
}

const char* TransType_to_string(TransType type) { return type >= 0 && type < 3 ? kTransTypeNames[type] : "Unknown"; }

void generic_trans_init(GenericTrans_ptr self, MarvoEnv_ptr env, TransType type) {
  env_object_init(ENV_OBJECT(self), env);
  self->type = type;
  // Set after the environment part is initialised, so that these handlers are the ones that stay.
  OBJECT(self)->finalize = generic_trans_finalize;
  OBJECT(self)->copy = generic_trans_copy;
}

void generic_trans_deinit(GenericTrans_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

// Fills a record that is already allocated, so a derived copy can run it on the first part of its
// own block.
void generic_trans_copy_aux(const GenericTrans_ptr self, GenericTrans_ptr copy) {
  env_object_copy_aux(ENV_OBJECT(self), ENV_OBJECT(copy));
  copy->type = self->type;
}

GenericTrans_ptr GenericTrans_create(MarvoEnv_ptr env, TransType type) {
  GenericTrans_ptr self = static_cast<GenericTrans_ptr>(MMalloc(sizeof(GenericTrans_TAG)));
  generic_trans_init(self, env, type);
  return self;
}

TransType GenericTrans_get_type(const GenericTrans_ptr self) { return self->type; }
