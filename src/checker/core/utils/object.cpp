/*
 * Destroys and copies objects through function slots stored in each one, so callers need not know
 * the concrete type. The defaults from object_init end the process when reached, so a derived type
 * must install its own after that call. Once object_deinit has cleared the slots, neither entry
 * point may be used.
 */
#include "checker/core/utils/object.h"

#include <cstdio>
#include <cstdlib>

#include "checker/core/utils/object_private.h"
#include "checker/core/utils/fatal.h"

void Object_destroy(Object_ptr self, void* arg) {
  // A veto returns before finalize, so the object stays intact.
  if (self->destroy_check != nullptr && !self->destroy_check(self, arg)) return;
  self->finalize(self, arg);
}

Object_ptr Object_copy(const Object_ptr self) { return self->copy(self); }

void object_init(Object_ptr self) {
  self->destroy_check = nullptr;
  self->finalize = object_finalize;
  self->copy = object_copy;
}

void object_deinit(Object_ptr self) {
  self->destroy_check = nullptr;
  self->finalize = nullptr;
  self->copy = nullptr;
}

void object_copy_aux(const Object_ptr self, Object_ptr copy) {
  copy->destroy_check = self->destroy_check;
  copy->finalize = self->finalize;
  copy->copy = self->copy;
}

void object_finalize(Object_ptr self, void*) {
  object_deinit(self);
  error_unreachable_code();
}

Object_ptr object_copy(const Object_ptr) { error_unreachable_code(); }
