// The problem base: an owner count that vetoes destruction, and the
// abstract print operation.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/prob/Problem_private.h"

#include "bdd/util.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// Runs a problem's life cycle through function pointers that problem_init stores in the object and
// the public functions dispatch through. The destroy check accepts only an owner count of zero, so
// an owner has to call problem_owner_dec before Problem_destroy can take effect. Derived types
// chain to the init, deinit and copy_aux helpers and may replace the pointers.
bool problem_may_destroy(Object_ptr self, void*) { return PROBLEM(self)->owner_count == 0; }

void problem_finalize(Object_ptr self, void*) {
  problem_deinit(PROBLEM(self));
  MMfree(self);
}

Object_ptr problem_copy(const Object_ptr self) {
  auto* copy = static_cast<Problem_ptr>(MMalloc(sizeof(Problem_TAG)));
  problem_copy_aux(PROBLEM(self), copy);
  return OBJECT(copy);
}

void problem_print(const Problem_ptr self, OStream_ptr) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)),
                          "Virtual Method Problem_print had to be implemented in derived class");
}

}  // namespace

void problem_init(Problem_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->owner_count = 0;
  OBJECT(self)->destroy_check = problem_may_destroy;
  OBJECT(self)->finalize = problem_finalize;
  OBJECT(self)->copy = problem_copy;
  self->print = problem_print;
}

void problem_deinit(Problem_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

void problem_copy_aux(const Problem_ptr self, Problem_ptr copy) {
  env_object_copy_aux(ENV_OBJECT(self), ENV_OBJECT(copy));
  copy->print = self->print;
  // The copy starts unowned whatever the source has: a source with count 2 gives a copy with count
  // 0, which can be destroyed at once.
  copy->owner_count = 0;
}

// Neither function checks bounds, so a decrement must pair with an earlier increment; a count of
// -1 would veto destruction just as 1 does.
void problem_owner_inc(Problem_ptr self) { ++self->owner_count; }
void problem_owner_dec(Problem_ptr self) { --self->owner_count; }

Problem_ptr Problem_create(MarvoEnv_ptr env) {
  auto* self = static_cast<Problem_ptr>(MMalloc(sizeof(Problem_TAG)));
  problem_init(self, env);
  return self;
}

void Problem_destroy(Problem_ptr self) { Object_destroy(OBJECT(self), nullptr); }
Problem_ptr Problem_copy(const Problem_ptr self) { return PROBLEM(Object_copy(OBJECT(self))); }
int Problem_get_owner_count(Problem_ptr self) { return self->owner_count; }
void Problem_print(const Problem_ptr self, OStream_ptr stream) { self->print(self, stream); }
