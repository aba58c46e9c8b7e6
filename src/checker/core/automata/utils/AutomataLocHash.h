// The maps of the automata package's operations from locations of their
// operands to locations of their result: AutomataLocHash by location,
// AutomataLocCoupleHash by a couple of locations (their identifiers), and
// AutomataLocTriple, the work item of two operand locations and the result
// location that stands for them. None owns the locations.
#ifndef TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATALOCHASH_H
#define TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATALOCHASH_H

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef struct AutomataLocHash_TAG* AutomataLocHash_ptr;
typedef struct AutomataLocCoupleHash_TAG* AutomataLocCoupleHash_ptr;
typedef struct AutomataLocTriple_TAG* AutomataLocTriple_ptr;

// ---- By location -------------------------------------------------------------------
AutomataLocHash_ptr AutomataLocHash_create();
void AutomataLocHash_destroy(AutomataLocHash_ptr self);
// Replaces a previous value.
void AutomataLocHash_insert(AutomataLocHash_ptr self, AutomataLoc_ptr key, AutomataLoc_ptr value);
// The value, or null.
AutomataLoc_ptr AutomataLocHash_find(AutomataLocHash_ptr self, AutomataLoc_ptr key);
bool AutomataLocHash_has_key(AutomataLocHash_ptr self, AutomataLoc_ptr key);

// ---- By couple of locations ----------------------------------------------------------
// Keys are the hash-consed CONS(NUMBER(first id), NUMBER(second id)); values
// are locations or, for some operations, transitions.
AutomataLocCoupleHash_ptr AutomataLocCoupleHash_create(MarvoEnv_ptr env);
void AutomataLocCoupleHash_destroy(AutomataLocCoupleHash_ptr self);
void AutomataLocCoupleHash_insert(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr first, AutomataLoc_ptr second,
                                  void* value);
void* AutomataLocCoupleHash_find(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr first, AutomataLoc_ptr second);
bool AutomataLocCoupleHash_has_key(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr first, AutomataLoc_ptr second);
// A new cons list of the key nodes (free_list it).
node_ptr AutomataLocCoupleHash_get_keys(AutomataLocCoupleHash_ptr self);

// ---- Triples ------------------------------------------------------------------------------
struct AutomataLocTriple_TAG {
  AutomataLoc_ptr first;
  AutomataLoc_ptr second;
  AutomataLoc_ptr third;
};

AutomataLocTriple_ptr AutomataLocTriple_create();
AutomataLocTriple_ptr AutomataLocTriple_create_from_locations(AutomataLoc_ptr first, AutomataLoc_ptr second,
                                                              AutomataLoc_ptr third);
void AutomataLocTriple_destroy(AutomataLocTriple_ptr self);
AutomataLoc_ptr AutomataLocTriple_get_first(AutomataLocTriple_ptr self);
void AutomataLocTriple_set_first(AutomataLocTriple_ptr self, AutomataLoc_ptr location);
AutomataLoc_ptr AutomataLocTriple_get_second(AutomataLocTriple_ptr self);
void AutomataLocTriple_set_second(AutomataLocTriple_ptr self, AutomataLoc_ptr location);
AutomataLoc_ptr AutomataLocTriple_get_third(AutomataLocTriple_ptr self);
void AutomataLocTriple_set_third(AutomataLocTriple_ptr self, AutomataLoc_ptr location);

#endif
