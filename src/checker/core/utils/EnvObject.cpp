/*
 * Builds, copies and frees the plain environment-bound object, and supplies the init, deinit and
 * copy steps that derived types chain into their own. Each step handles the Object part through
 * the matching object_ helper and adds the environment link, which is borrowed and not freed.
 */
#include "checker/core/utils/EnvObject.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/utils/EnvObject_private.h"

EnvObject_ptr EnvObject_create(MarvoEnv_ptr env) {
  auto self = static_cast<EnvObject_ptr>(MMalloc(sizeof(EnvObject_TAG)));
  env_object_init(self, env);
  return self;
}

void EnvObject_destroy(EnvObject_ptr self) { Object_destroy(OBJECT(self), nullptr); }

MarvoEnv_ptr EnvObject_get_environment(const EnvObject_ptr self) { return self->environment; }

void env_object_init(EnvObject_ptr self, MarvoEnv_ptr env) {
  object_init(OBJECT(self));
  self->environment = env;
  // A derived init sets its own finalize after calling this, as error_mgr_init does; set earlier,
  // it would be overwritten here.
  OBJECT(self)->finalize = env_object_finalize;
  OBJECT(self)->copy = env_object_copy;
}

void env_object_deinit(EnvObject_ptr self) { object_deinit(OBJECT(self)); }

void env_object_copy_aux(const EnvObject_ptr self, EnvObject_ptr copy) {
  object_copy_aux(OBJECT(self), OBJECT(copy));
  copy->environment = self->environment;
}

void env_object_finalize(Object_ptr object, void*) {
  EnvObject_ptr self = ENV_OBJECT(object);
  env_object_deinit(self);
  std::free(self);
}

Object_ptr env_object_copy(const Object_ptr object) {
  auto copy = static_cast<EnvObject_ptr>(MMalloc(sizeof(EnvObject_TAG)));
  env_object_copy_aux(ENV_OBJECT(object), copy);
  return OBJECT(copy);
}
