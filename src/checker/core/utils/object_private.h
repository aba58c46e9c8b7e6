// Record and helpers of Object for derived types.
//
// The convention every derived type Foo follows:
//   Foo_create():  p = MMalloc(sizeof(Foo)); foo_init(p, ...);
//   foo_init():    parent init first, own fields, then the slots it
//                  implements (finalize always, copy when copied).
//   foo_deinit():  undoes foo_init, ends with the parent's deinit.
//   foo_finalize(self, arg): foo_deinit(self); free(self).
//   Foo_destroy(): Object_destroy(OBJECT(self), nullptr).
//   foo_copy(self): allocate a Foo and call foo_copy_aux(self, copy), which
//                  begins with the parent's copy helper.
#ifndef TELD_CHECKER_CORE_UTILS_OBJECT_PRIVATE_H
#define TELD_CHECKER_CORE_UTILS_OBJECT_PRIVATE_H

#include "checker/core/utils/object.h"

typedef bool (*Object_destroy_check_fun)(Object_ptr self, void* arg);
typedef void (*Object_finalize_fun)(Object_ptr self, void* arg);
typedef Object_ptr (*Object_copy_fun)(const Object_ptr self);

struct Object_TAG {
  Object_destroy_check_fun destroy_check;  // optional veto; null when unused
  Object_finalize_fun finalize;
  Object_copy_fun copy;
};

// Sets the veto to null and finalize/copy to the abstract defaults.
void object_init(Object_ptr self);
// Clears the three slots.
void object_deinit(Object_ptr self);
// Copies the three slots into copy.
void object_copy_aux(const Object_ptr self, Object_ptr copy);

// Abstract defaults: both end the process with the unreachable-code report.
void object_finalize(Object_ptr self, void* arg);
Object_ptr object_copy(const Object_ptr self);

#endif
