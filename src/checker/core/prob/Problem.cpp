// The problem base: an owner count that vetoes destruction.
#include "checker/core/prob/Problem_private.h"

#include "bdd/util.h"

namespace {

bool problem_may_destroy(Object_ptr self, void*) { return PROBLEM(self)->owner_count == 0; }

void problem_finalize(Object_ptr self, void*) {
  problem_deinit(PROBLEM(self));
  MMfree(self);
}

}  // namespace

void problem_init(Problem_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->owner_count = 0;
  OBJECT(self)->destroy_check = problem_may_destroy;
  OBJECT(self)->finalize = problem_finalize;
}

void problem_deinit(Problem_ptr self) { env_object_deinit(ENV_OBJECT(self)); }
void problem_owner_inc(Problem_ptr self) { ++self->owner_count; }
void problem_owner_dec(Problem_ptr self) { --self->owner_count; }

Problem_ptr Problem_create(MarvoEnv_ptr env) {
  auto* self = static_cast<Problem_ptr>(MMalloc(sizeof(Problem_TAG)));
  problem_init(self, env);
  return self;
}

void Problem_destroy(Problem_ptr self) { Object_destroy(OBJECT(self), nullptr); }
int Problem_get_owner_count(Problem_ptr self) { return self->owner_count; }
