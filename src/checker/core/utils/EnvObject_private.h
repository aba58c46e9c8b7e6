// Record and helpers of EnvObject for derived types (see object_private.h
// for the convention).
#ifndef TELD_CHECKER_CORE_UTILS_ENVOBJECT_PRIVATE_H
#define TELD_CHECKER_CORE_UTILS_ENVOBJECT_PRIVATE_H

#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/object_private.h"

struct EnvObject_TAG {
  Object_TAG parent;         // derived types embed their parent first, by convention named "parent"
  MarvoEnv_ptr environment;  // not owned
};

// object_init, the environment link, finalize = env_object_finalize and
// copy = env_object_copy.
void env_object_init(EnvObject_ptr self, MarvoEnv_ptr env);
// object_deinit; the environment link is left as it is.
void env_object_deinit(EnvObject_ptr self);
// object_copy_aux and the environment link.
void env_object_copy_aux(const EnvObject_ptr self, EnvObject_ptr copy);

void env_object_finalize(Object_ptr self, void* arg);
Object_ptr env_object_copy(const Object_ptr self);

#endif
