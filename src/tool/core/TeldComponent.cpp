// The component record: name and symbol table.
#include "tool/core/TeldComponent.h"

#include "bdd/util.h"

// Keeps a component as one flat record: creation fills each field after MMalloc, which leaves
// memory unset, and the getters hand back the stored pointers themselves.
struct TeldComponent_TAG {
  MarvoEnv_ptr env;
  node_ptr name;
  SymbTable_ptr table;
};

TeldComponent_ptr TeldComponent_create(MarvoEnv_ptr env, node_ptr name, SymbTable_ptr table) {
  auto* self = static_cast<TeldComponent_ptr>(MMalloc(sizeof(TeldComponent_TAG)));
  self->env = env;
  self->name = name;
  self->table = table;
  return self;
}

// Frees the record alone and leaves name and table untouched.
void TeldComponent_destroy(TeldComponent_ptr self) { MMfree(self); }

node_ptr TeldComponent_get_name(const TeldComponent_ptr self) { return self->name; }

SymbTable_ptr TeldComponent_get_symb_table(const TeldComponent_ptr self) { return self->table; }
