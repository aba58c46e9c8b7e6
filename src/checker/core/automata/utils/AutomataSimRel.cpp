// The simulation relation between the locations of an automaton, with the
// representatives of the classes of mutually simulating locations.
#include "checker/core/automata/utils/AutomataSimRel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bdd/util.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/automata.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/assoc.h"

struct AutomataSimRel_TAG {
  MarvoEnv_ptr env;
  hash_ptr* simulated;               // index id - 1: the locations it simulates
  AutomataLoc_ptr* representatives;  // index id - 1, null until given
  int count;
};

namespace {

void* const kSimulates = reinterpret_cast<void*>(1);

int index_of(AutomataSimRel_ptr self, AutomataLoc_ptr location) {
  const int id = AutomataLoc_get_id(location);
  if (id < 1 || id > self->count) {
    automata_error_location_out_of_range(MarvoEnv_get_error_mgr(self->env), "AutomataSimRel", id, self->count);
  }
  return id - 1;
}

// A location without representative stands for itself.
AutomataLoc_ptr standing_for(AutomataSimRel_ptr self, AutomataLoc_ptr location, int index) {
  AutomataLoc_ptr rep = self->representatives[index];
  return rep != nullptr ? rep : location;
}

}  // namespace

AutomataSimRel_ptr AutomataSimRel_create(MarvoEnv_ptr env, int count) {
  if (count < 0) automata_error_location_out_of_range(MarvoEnv_get_error_mgr(env), "AutomataSimRel", count, 0);
  auto self = static_cast<AutomataSimRel_ptr>(MMalloc(sizeof(AutomataSimRel_TAG)));
  self->env = env;
  self->count = count;
  self->simulated = static_cast<hash_ptr*>(MMalloc(sizeof(hash_ptr) * static_cast<size_t>(count)));
  self->representatives = static_cast<AutomataLoc_ptr*>(MMalloc(sizeof(AutomataLoc_ptr) * static_cast<size_t>(count)));
  for (int i = 0; i < count; ++i) {
    self->simulated[i] = new_assoc();
    self->representatives[i] = nullptr;
  }
  return self;
}

void AutomataSimRel_destroy(AutomataSimRel_ptr self) {
  for (int i = 0; i < self->count; ++i) free_assoc(self->simulated[i]);
  std::free(self->simulated);
  std::free(self->representatives);
  std::free(self);
}

void AutomataSimRel_insert(AutomataSimRel_ptr self, AutomataLoc_ptr p, AutomataLoc_ptr q) {
  const int ip = index_of(self, p);
  const int iq = index_of(self, q);
  insert_assoc(self->simulated[ip], q, kSimulates);
  if (p == q) {
    // Only a location not yet merged with another stands for itself: the
    // pair (p, p) may come after p and q were found to simulate each other.
    if (self->representatives[ip] == nullptr) self->representatives[ip] = p;
    return;
  }
  if (find_assoc(self->simulated[iq], p) == nullptr) return;
  // p and q simulate each other: both take the representative of smaller
  // identifier (p's on a tie). Representatives only decrease, so once every
  // couple of a class is in, all its members have the class's smallest.
  AutomataLoc_ptr rp = standing_for(self, p, ip);
  AutomataLoc_ptr rq = standing_for(self, q, iq);
  AutomataLoc_ptr rep = AutomataLoc_get_id(rq) < AutomataLoc_get_id(rp) ? rq : rp;
  self->representatives[ip] = rep;
  self->representatives[iq] = rep;
}

bool AutomataSimRel_has_key(AutomataSimRel_ptr self, AutomataLoc_ptr p, AutomataLoc_ptr q) {
  const int ip = index_of(self, p);
  index_of(self, q);
  return find_assoc(self->simulated[ip], q) != nullptr;
}

AutomataLoc_ptr AutomataSimRel_get_representative(AutomataSimRel_ptr self, AutomataLoc_ptr location) {
  return self->representatives[index_of(self, location)];
}

Set_t AutomataSimRel_get_all_rep(AutomataSimRel_ptr self) {
  Set_t reps = Set_MakeEmpty();
  for (int i = 0; i < self->count; ++i) {
    if (self->representatives[i] != nullptr) reps = Set_AddMember(reps, self->representatives[i]);
  }
  return reps;
}

void AutomataSimRel_insert_bisimilar_list(AutomataSimRel_ptr self, Slist_ptr locations,
                                          AutomataLoc_ptr representative) {
  // Entered directly, not through AutomataSimRel_insert, so that the given
  // representative stays.
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
    auto p = static_cast<AutomataLoc_ptr>(Siter_element(i));
    const int ip = index_of(self, p);
    self->representatives[ip] = representative;
    for (Siter j = Slist_first(locations); !Siter_is_end(j); j = Siter_next(j)) {
      auto q = static_cast<AutomataLoc_ptr>(Siter_element(j));
      insert_assoc(self->simulated[ip], q, kSimulates);
      insert_assoc(self->simulated[index_of(self, q)], p, kSimulates);
    }
  }
}

int AutomataSimRel_check_consistency(AutomataSimRel_ptr self) {
  for (int i = 0; i < self->count; ++i) {
    if (self->representatives[i] != nullptr) AutomataLoc_get_id(self->representatives[i]);
  }
  return self->count;
}

void AutomataSimRel_print(AutomataSimRel_ptr self, std::FILE* file) {
  std::fprintf(file, "Simulation relation:\n");
  const char* sep = "";
  for (int i = 0; i < self->count; ++i) {
    // By identifier: the table's own order follows addresses, which differ
    // from run to run.
    std::vector<int> ids;
    for (const auto& entry : assoc_entries<AutomataLoc_ptr, void*>(self->simulated[i])) {
      ids.push_back(AutomataLoc_get_id(entry.first));
    }
    std::sort(ids.begin(), ids.end());
    for (int q : ids) {
      std::fprintf(file, "%s(%d, %d)", sep, i + 1, q);
      sep = ", ";
    }
  }
  std::fprintf(file, "\n");
}
