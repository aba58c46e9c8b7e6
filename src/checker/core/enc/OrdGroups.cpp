// Ordering groups: a name -> group map and the group lists.
#include "checker/core/enc/OrdGroups.h"

#include <cstdint>
#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"

// Keeps a list of names for each group and a map from each name to the group recorded for it last.
// Groups are numbered from 0 in order of creation and stay until the whole object is destroyed.
// Adding a variable writes both sides; lookups by name read the map, lookups by group the list.
// The object owns the array, the lists and the map, so a copy duplicates all three.
struct OrdGroups_TAG {
  hash_ptr name_to_group;  // name -> group number + 1
  NodeList_ptr* groups;
  std::int32_t size;
  std::int32_t capacity;
};

namespace {

// Valid group numbers run from 0 to size - 1.
void check_group(const OrdGroups_ptr self, int group) {
  if (group < 0 || group >= self->size) error_unreachable_code();
}

}  // namespace

OrdGroups_ptr OrdGroups_create() {
  auto self = static_cast<OrdGroups_ptr>(MMalloc(sizeof(OrdGroups_TAG)));
  self->name_to_group = new_assoc();
  self->capacity = 2;
  self->size = 0;
  self->groups = static_cast<NodeList_ptr*>(MMalloc(sizeof(NodeList_ptr) * self->capacity));
  return self;
}

void OrdGroups_destroy(OrdGroups_ptr self) {
  for (int i = 0; i < self->size; ++i) NodeList_destroy(self->groups[i]);
  std::free(self->groups);
  free_assoc(self->name_to_group);
  std::free(self);
}

OrdGroups_ptr OrdGroups_copy(const OrdGroups_ptr self) {
  auto copy = static_cast<OrdGroups_ptr>(MMalloc(sizeof(OrdGroups_TAG)));
  copy->name_to_group = copy_assoc(self->name_to_group);
  copy->size = self->size;
  copy->capacity = self->capacity;
  copy->groups = static_cast<NodeList_ptr*>(MMalloc(sizeof(NodeList_ptr) * copy->capacity));
  for (int i = 0; i < self->size; ++i) copy->groups[i] = NodeList_copy(self->groups[i]);
  return copy;
}

int OrdGroups_create_group(OrdGroups_ptr self) {
  if (self->size == self->capacity) {
    // Doubling keeps many additions cheap: the capacity goes 2, 4, 8. The array may move, the
    // lists it points to do not.
    self->capacity *= 2;
    self->groups =
        static_cast<NodeList_ptr*>(MMrealloc(self->groups, sizeof(NodeList_ptr) * static_cast<size_t>(self->capacity)));
  }
  self->groups[self->size] = NodeList_create();
  return self->size++;
}

void OrdGroups_add_variable(OrdGroups_ptr self, node_ptr name, int group) {
  check_group(self, group);
  // An unknown name is found as null, so group 0 is stored as 1. The getter takes 1 off again,
  // which turns null into -1.
  insert_assoc(self->name_to_group, name, PTR_FROM_INT(void*, group + 1));
  if (!NodeList_belongs_to(self->groups[group], name)) NodeList_append(self->groups[group], name);
}

void OrdGroups_add_variables(OrdGroups_ptr self, NodeList_ptr names, int group) {
  ListIter it;
  NODE_LIST_FOREACH(names, it) {
    OrdGroups_add_variable(self, static_cast<node_ptr>(NodeList_get_elem_at(names, it)), group);
  }
}

NodeList_ptr OrdGroups_get_vars_in_group(const OrdGroups_ptr self, int group) {
  check_group(self, group);
  return self->groups[group];
}

int OrdGroups_get_var_group(const OrdGroups_ptr self, node_ptr name) {
  return PTR_TO_INT(find_assoc(self->name_to_group, name)) - 1;
}

int OrdGroups_get_size(const OrdGroups_ptr self) { return self->size; }
