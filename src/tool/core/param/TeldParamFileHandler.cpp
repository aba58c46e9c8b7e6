// The handler of a parameter-assignment text.
#include "tool/core/param/TeldParamFileHandler.h"

struct TeldParamFileHandler_TAG {
  MarvoEnv_ptr env;
  Olist_ptr assignments;
};

TeldParamFileHandler_ptr TeldParamFileHandler_create(MarvoEnv_ptr env, Olist_ptr assignments) {
  return new TeldParamFileHandler_TAG{env, assignments};
}

void TeldParamFileHandler_destroy(TeldParamFileHandler_ptr self) {
  if (self == nullptr) return;
  if (self->assignments != nullptr) Olist_destroy(self->assignments);
  delete self;
}

Olist_ptr TeldParamFileHandler_get_assignments(TeldParamFileHandler_ptr self) { return self->assignments; }
