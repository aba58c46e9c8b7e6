// Object: the base of the object types of the structure-based layers. Every
// object has three operation slots (an optional destruction veto, finalize
// and copy); a derived type embeds its parent first and overrides the slots
// in its init function. Derived types include object_private.h.
#ifndef TELD_CHECKER_CORE_UTILS_OBJECT_H
#define TELD_CHECKER_CORE_UTILS_OBJECT_H

typedef struct Object_TAG* Object_ptr;

#define OBJECT(x) (reinterpret_cast<Object_ptr>(x))

// Calls the destruction veto (when set) and, unless it refuses, finalize.
// arg is passed through to both.
void Object_destroy(Object_ptr self, void* arg);

// The new object made by the copy slot.
Object_ptr Object_copy(const Object_ptr self);

#endif
