// Predecessor lists of the locations of an automaton.
#include "checker/core/automata/utils/AutomataPredecessorsList.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/automata.h"
#include "checker/core/cinit/MarvoEnvAccess.h"

// Holds one list of predecessors for each location, in an array indexed by identifier. Reads and
// insertions both go through one accessor, which checks the identifier and makes the list when it
// is first wanted. The array's size is fixed at creation, so locations must already be numbered
// within that range.
struct AutomataPredecessorsList_TAG {
  MarvoEnv_ptr env;
  int count;
  Slist_ptr* lists;  // index id - 1, null until first access
};

namespace {

// Identifiers start at 1 and slots at 0: with a count of 3, identifiers 1 to 3 map to slots 0 to
// 2, while 0 and 4 are reported as errors.
int predecessors_list_index_of(AutomataPredecessorsList_ptr self, AutomataLoc_ptr location) {
  const int id = AutomataLoc_get_id(location);
  if (id < 1 || id > self->count) {
    automata_error_location_out_of_range(MarvoEnv_get_error_mgr(self->env), "AutomataPredecessorsList", id,
                                         self->count);
  }
  return id - 1;
}

}  // namespace

AutomataPredecessorsList_ptr AutomataPredecessorsList_create(MarvoEnv_ptr env, int count) {
  if (count < 0)
    automata_error_location_out_of_range(MarvoEnv_get_error_mgr(env), "AutomataPredecessorsList", count, 0);
  auto self = static_cast<AutomataPredecessorsList_ptr>(MMalloc(sizeof(AutomataPredecessorsList_TAG)));
  self->env = env;
  self->count = count;
  self->lists = static_cast<Slist_ptr*>(MMalloc(sizeof(Slist_ptr) * static_cast<size_t>(count)));
  // The allocation is not cleared, and null is what marks a list as not yet made.
  for (int i = 0; i < count; ++i) self->lists[i] = nullptr;
  return self;
}

void AutomataPredecessorsList_destroy(AutomataPredecessorsList_ptr self) {
  for (int i = 0; i < self->count; ++i) {
    // Slots that were never accessed are still null.
    if (self->lists[i] != nullptr) Slist_destroy(self->lists[i]);
  }
  std::free(self->lists);
  std::free(self);
}

Slist_ptr AutomataPredecessorsList_get_predecessor(AutomataPredecessorsList_ptr self, AutomataLoc_ptr location) {
  // Bound by reference, so that a newly made list is stored in the array. The list stays owned by
  // this record, and callers must not destroy it.
  Slist_ptr& list = self->lists[predecessors_list_index_of(self, location)];
  if (list == nullptr) list = Slist_create();
  return list;
}

void AutomataPredecessorsList_insert(AutomataPredecessorsList_ptr self, AutomataLoc_ptr location,
                                     AutomataLoc_ptr predecessor) {
  Slist_push(AutomataPredecessorsList_get_predecessor(self, location), predecessor);
}

void AutomataPredecessorsList_add_pred_to_list(AutomataPredecessorsList_ptr self, AutomataLoc_ptr location,
                                               Slist_ptr list) {
  Slist_ptr preds = AutomataPredecessorsList_get_predecessor(self, location);
  for (Siter i = Slist_first(preds); !Siter_is_end(i); i = Siter_next(i)) {
    // Only self-loops are dropped, and repeats are kept: for location 4 with predecessors 2, 4, 2,
    // the value 2 is pushed twice.
    if (Siter_element(i) != location) Slist_push(list, Siter_element(i));
  }
}
