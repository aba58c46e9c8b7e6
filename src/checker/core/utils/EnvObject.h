// EnvObject: an Object that knows the environment it belongs to; the base
// of every manager. Derived types include EnvObject_private.h.
#ifndef TELD_CHECKER_CORE_UTILS_ENVOBJECT_H
#define TELD_CHECKER_CORE_UTILS_ENVOBJECT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/object.h"

typedef struct EnvObject_TAG* EnvObject_ptr;

#define ENV_OBJECT(x) (reinterpret_cast<EnvObject_ptr>(x))
// The environment of any environment-bound object.
#define ENV_OBJ_GET_ENV(x) EnvObject_get_environment(ENV_OBJECT(x))

// A plain EnvObject bound to env.
EnvObject_ptr EnvObject_create(MarvoEnv_ptr env);
void EnvObject_destroy(EnvObject_ptr self);
MarvoEnv_ptr EnvObject_get_environment(const EnvObject_ptr self);

#endif
