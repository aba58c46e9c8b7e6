/*
 * Tests the object layer with a hand-built derived type whose constructor fills the finalize and
 * copy slots, which Object_copy and Object_destroy then reach. A shared counter goes up on each
 * finalisation, so a refused destruction can be told from a completed one. Two further tests cover
 * a plain environment object and the process exit taken when a bare object's slots are called.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/EnvObject_private.h"

namespace {

// A derived type following the object convention, counting finalisations.
struct Counter_TAG {
  // Must stay the first member: the casts between Counter_ptr and Object_ptr need both to have the
  // same address.
  EnvObject_TAG parent;
  int value;
};
typedef Counter_TAG* Counter_ptr;

int g_finalized = 0;

void counter_finalize(Object_ptr self, void*) {
  ++g_finalized;
  // The base part is torn down while its memory still exists, so the free comes last.
  env_object_deinit(ENV_OBJECT(self));
  std::free(self);
}

void counter_copy_aux(const Counter_ptr self, Counter_ptr copy) {
  // The copy starts as raw memory and is never initialised, so this call has to fill its whole
  // base part, environment and slots included.
  env_object_copy_aux(ENV_OBJECT(self), ENV_OBJECT(copy));
  copy->value = self->value;
}

Object_ptr counter_copy(const Object_ptr self) {
  auto copy = static_cast<Counter_ptr>(MMalloc(sizeof(Counter_TAG)));
  counter_copy_aux(reinterpret_cast<Counter_ptr>(self), copy);
  return OBJECT(copy);
}

Counter_ptr Counter_create(MarvoEnv_ptr env, int value) {
  auto self = static_cast<Counter_ptr>(MMalloc(sizeof(Counter_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  self->value = value;
  OBJECT(self)->finalize = counter_finalize;
  OBJECT(self)->copy = counter_copy;
  return self;
}

// True lets the destruction go on.
bool refuse(Object_ptr, void* arg) { return arg != nullptr; }

TEST(Object, DerivedTypeCopiesAndFinalizesThroughItsSlots) {
  MarvoEnv_ptr env = MarvoEnv_create();
  g_finalized = 0;
  Counter_ptr c = Counter_create(env, 7);
  auto d = reinterpret_cast<Counter_ptr>(Object_copy(OBJECT(c)));
  EXPECT_NE(d, c);
  EXPECT_EQ(d->value, 7);
  EXPECT_EQ(ENV_OBJ_GET_ENV(d), env);
  EXPECT_EQ(OBJECT(d)->finalize, counter_finalize);

  // The veto refuses destruction for a null argument only.
  OBJECT(d)->destroy_check = refuse;
  Object_destroy(OBJECT(d), nullptr);
  EXPECT_EQ(g_finalized, 0);
  // Just the address is used, as some non-null argument.
  int token;
  Object_destroy(OBJECT(d), &token);
  EXPECT_EQ(g_finalized, 1);
  // The check was installed on the copy alone, so a null argument destroys the original.
  Object_destroy(OBJECT(c), nullptr);
  EXPECT_EQ(g_finalized, 2);
  MarvoEnv_destroy(env);
}

TEST(EnvObject, PlainObjectKnowsItsEnvironmentAndCopies) {
  MarvoEnv_ptr env = MarvoEnv_create();
  EnvObject_ptr o = EnvObject_create(env);
  EXPECT_EQ(EnvObject_get_environment(o), env);
  auto copy = ENV_OBJECT(Object_copy(OBJECT(o)));
  EXPECT_NE(copy, o);
  EXPECT_EQ(EnvObject_get_environment(copy), env);
  EnvObject_destroy(copy);
  EnvObject_destroy(o);
  MarvoEnv_destroy(env);
}

TEST(ObjectDeathTest, AbstractSlotsAreUnreachableCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Object_TAG plain;
  object_init(&plain);
  // The exit happens in the child process, so the stack object is not destroyed in the test
  // itself.
  EXPECT_EXIT(Object_destroy(&plain, nullptr), testing::ExitedWithCode(4),
              "object.cpp:[0-9]+:object_finalize: reached invalid code\n");
  EXPECT_EXIT(Object_copy(&plain), testing::ExitedWithCode(4), ":object_copy: reached invalid code\n");
}

}  // namespace
