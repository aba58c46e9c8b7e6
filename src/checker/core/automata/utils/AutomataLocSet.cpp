// Location sets of the automata package.
#include "checker/core/automata/utils/AutomataLocSet.h"

#include <algorithm>
#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/EnvObject_private.h"

// Records one membership in two forms: a Set of location pointers for iteration, and a list of
// shared identifier nodes for lookup by number, with the highest identifier beside them. Adding
// and uniting update all three together, and copying duplicates both containers. No operation here
// removes a member, so the highest identifier can only grow and never needs recomputing.
struct AutomataLocSet_TAG {
  EnvObject_TAG parent;
  Set_t set;             // of AutomataLoc_ptr, in order of addition
  NodeList_ptr id_list;  // NUMBER nodes of the members' identifiers
  int max_id;            // highest member identifier
};

namespace {

void automata_loc_set_finalize(Object_ptr object, void*) {
  AutomataLocSet_ptr self = AUTOMATA_LOC_SET(object);
  Set_ReleaseSet(self->set);
  NodeList_destroy(self->id_list);
  env_object_deinit(ENV_OBJECT(self));
  std::free(self);
}

// The node is hash-consed, so asking again for the same identifier gives the very node stored in
// id_list, which is what makes the lookup work.
node_ptr id_node(AutomataLocSet_ptr self, int id) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)), NUMBER, NODE_FROM_INT(id), Nil);
}

// Takes over both containers, which the finalizer later releases; callers therefore pass fresh
// ones or copies, never those of another set.
AutomataLocSet_ptr make(MarvoEnv_ptr env, Set_t set, NodeList_ptr ids, int max_id) {
  auto self = static_cast<AutomataLocSet_ptr>(MMalloc(sizeof(AutomataLocSet_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  self->set = set;
  self->id_list = ids;
  self->max_id = max_id;
  OBJECT(self)->finalize = automata_loc_set_finalize;
  return self;
}

}  // namespace

AutomataLocSet_ptr AutomataLocSet_create(MarvoEnv_ptr env) { return make(env, Set_MakeEmpty(), NodeList_create(), 0); }

void AutomataLocSet_destroy(AutomataLocSet_ptr self) { Object_destroy(OBJECT(self), nullptr); }

AutomataLocSet_ptr AutomataLocSet_copy(AutomataLocSet_ptr self) {
  return make(ENV_OBJ_GET_ENV(self), Set_Copy(self->set), NodeList_copy(self->id_list), self->max_id);
}

void AutomataLocSet_add_element(AutomataLocSet_ptr self, AutomataLoc_ptr location) {
  const int id = AutomataLoc_get_id(location);
  node_ptr n = id_node(self, id);
  // Tested before anything changes, so a repeated identifier leaves all fields as they were:
  // adding 3, 7 and 3 gives the list 3, 7 and max_id 7.
  if (NodeList_belongs_to(self->id_list, n)) return;
  NodeList_append(self->id_list, n);
  self->set = Set_AddMember(self->set, location);
  self->max_id = std::max(self->max_id, id);
}

// Uniting identifiers {2, 5} with {5, 9} leaves 2, 5, 9 in the list and max_id 9; the shared 5 is
// not entered twice.
void AutomataLocSet_union(AutomataLocSet_ptr self, AutomataLocSet_ptr other) {
  self->set = Set_Union(self->set, other->set);
  NodeList_concat_unique(self->id_list, other->id_list);
  self->max_id = std::max(self->max_id, other->max_id);
}

bool AutomataLocSet_is_empty(AutomataLocSet_ptr self) { return Set_IsEmpty(self->set); }
// This is the set's own container. Changing it directly would leave id_list and max_id behind, and
// a later addition or union may replace it.
Set_t AutomataLocSet_get_set(AutomataLocSet_ptr self) { return self->set; }
Set_Iterator_t AutomataLocSet_get_first_iter(AutomataLocSet_ptr self) { return Set_GetFirstIter(self->set); }
AutomataLoc_ptr AutomataLocSet_get_member(AutomataLocSet_ptr self, Set_Iterator_t iter) {
  return static_cast<AutomataLoc_ptr>(Set_GetMember(self->set, iter));
}
NodeList_ptr AutomataLocSet_get_id_list(AutomataLocSet_ptr self) { return self->id_list; }
// Expects the hash-consed node of the identifier, as id_node makes it.
bool AutomataLocSet_is_member_from_id_node(AutomataLocSet_ptr self, node_ptr id_node) {
  return NodeList_belongs_to(self->id_list, id_node);
}
bool AutomataLocSet_is_member_from_id(AutomataLocSet_ptr self, int id) {
  return NodeList_belongs_to(self->id_list, id_node(self, id));
}
bool AutomataLocSet_is_memeber(AutomataLocSet_ptr self, AutomataLoc_ptr location) {
  return Set_IsMember(self->set, location);
}
int AutomataLocSet_get_max_id(AutomataLocSet_ptr self) { return self->max_id; }
