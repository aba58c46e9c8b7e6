// Location maps and triples of the automata package.
#include "checker/core/automata/utils/AutomataLocHash.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/assoc.h"

// Keeps lookup tables from one location, or from an ordered couple of locations, to a result, and
// builds plain records of three locations. The first table uses the location pointer itself as
// key; the second turns the two identifiers into one shared node, and its insert and lookups all
// build that node through the same helper so that they meet at the same entry. Only the couple
// table is an environment object, because building its keys needs the environment's node manager.
// The other two are bare allocations that their destroy functions free directly.
struct AutomataLocHash_TAG {
  hash_ptr table;  // location -> location
};

struct AutomataLocCoupleHash_TAG {
  EnvObject_TAG parent;
  hash_ptr table;  // CONS(NUMBER, NUMBER) -> value
};

// ---- By location -------------------------------------------------------------------

AutomataLocHash_ptr AutomataLocHash_create() {
  auto self = static_cast<AutomataLocHash_ptr>(MMalloc(sizeof(AutomataLocHash_TAG)));
  self->table = new_assoc();
  return self;
}

void AutomataLocHash_destroy(AutomataLocHash_ptr self) {
  free_assoc(self->table);
  std::free(self);
}

void AutomataLocHash_insert(AutomataLocHash_ptr self, AutomataLoc_ptr key, AutomataLoc_ptr value) {
  insert_assoc(self->table, key, value);
}

AutomataLoc_ptr AutomataLocHash_find(AutomataLocHash_ptr self, AutomataLoc_ptr key) {
  return static_cast<AutomataLoc_ptr>(find_assoc(self->table, key));
}

// Presence is judged by the value found, so a key stored with a null value reads as absent.
bool AutomataLocHash_has_key(AutomataLocHash_ptr self, AutomataLoc_ptr key) {
  return find_assoc(self->table, key) != nullptr;
}

// ---- By couple of locations ----------------------------------------------------------

namespace {

// Reached through Object_destroy by way of the finalize slot. The record is freed last, because
// both the table pointer and the base part live inside it.
void automata_loc_couple_hash_finalize(Object_ptr object, void*) {
  auto self = reinterpret_cast<AutomataLocCoupleHash_ptr>(object);
  free_assoc(self->table);
  env_object_deinit(ENV_OBJECT(self));
  std::free(self);
}

// Hash-consing returns the same node for the same two identifiers, so the table can compare keys
// by pointer. Order counts: identifiers 2 and 5 give CONS(2, 5), a different key from CONS(5, 2).
// A location must have its final identifier before it is used here, or a later lookup builds
// another key.
node_ptr couple_key(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr first, AutomataLoc_ptr second) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self));
  return NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(AutomataLoc_get_id(first)), Nil),
                           NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(AutomataLoc_get_id(second)), Nil));
}

}  // namespace

AutomataLocCoupleHash_ptr AutomataLocCoupleHash_create(MarvoEnv_ptr env) {
  auto self = static_cast<AutomataLocCoupleHash_ptr>(MMalloc(sizeof(AutomataLocCoupleHash_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  self->table = new_assoc();
  // Object_destroy knows only the base type; this slot is what leads it to the table.
  OBJECT(self)->finalize = automata_loc_couple_hash_finalize;
  return self;
}

void AutomataLocCoupleHash_destroy(AutomataLocCoupleHash_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The value is kept as an untyped pointer, so whoever reads it back must cast it to the type that
// was inserted.
void AutomataLocCoupleHash_insert(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr first, AutomataLoc_ptr second,
                                  void* value) {
  insert_assoc(self->table, couple_key(self, first, second), value);
}

void* AutomataLocCoupleHash_find(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr first, AutomataLoc_ptr second) {
  return find_assoc(self->table, couple_key(self, first, second));
}

bool AutomataLocCoupleHash_has_key(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr first, AutomataLoc_ptr second) {
  return AutomataLocCoupleHash_find(self, first, second) != nullptr;
}

// The list holds the key nodes, not locations: car and cdr of each give the two NUMBER nodes, from
// which the identifiers are read.
node_ptr AutomataLocCoupleHash_get_keys(AutomataLocCoupleHash_ptr self) {
  return assoc_get_keys(self->table, MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)), false);
}

// ---- Triples ------------------------------------------------------------------------------

AutomataLocTriple_ptr AutomataLocTriple_create() {
  // All three fields start null and are meant to be filled through the setters.
  return AutomataLocTriple_create_from_locations(nullptr, nullptr, nullptr);
}

AutomataLocTriple_ptr AutomataLocTriple_create_from_locations(AutomataLoc_ptr first, AutomataLoc_ptr second,
                                                              AutomataLoc_ptr third) {
  auto self = static_cast<AutomataLocTriple_ptr>(MMalloc(sizeof(AutomataLocTriple_TAG)));
  self->first = first;
  self->second = second;
  self->third = third;
  return self;
}

// Frees the record alone; the three locations stay with their owner.
void AutomataLocTriple_destroy(AutomataLocTriple_ptr self) { std::free(self); }
AutomataLoc_ptr AutomataLocTriple_get_first(AutomataLocTriple_ptr self) { return self->first; }
void AutomataLocTriple_set_first(AutomataLocTriple_ptr self, AutomataLoc_ptr location) { self->first = location; }
AutomataLoc_ptr AutomataLocTriple_get_second(AutomataLocTriple_ptr self) { return self->second; }
void AutomataLocTriple_set_second(AutomataLocTriple_ptr self, AutomataLoc_ptr location) { self->second = location; }
AutomataLoc_ptr AutomataLocTriple_get_third(AutomataLocTriple_ptr self) { return self->third; }
void AutomataLocTriple_set_third(AutomataLocTriple_ptr self, AutomataLoc_ptr location) { self->third = location; }
