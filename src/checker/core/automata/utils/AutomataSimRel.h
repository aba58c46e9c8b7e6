// AutomataSimRel: a simulation relation between the locations of an
// automaton, by identifier (1 to the count it was made with): which
// locations each one simulates, and for each location the representative of
// its class of mutually simulating locations, the one of smallest
// identifier entered so far. An identifier outside that range is an
// internal error.
#ifndef TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATASIMREL_H
#define TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATASIMREL_H

#include <cstdio>

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Slist.h"

typedef struct AutomataSimRel_TAG* AutomataSimRel_ptr;

// For the locations of identifiers 1 to count; env reports the errors.
AutomataSimRel_ptr AutomataSimRel_create(MarvoEnv_ptr env, int count);
void AutomataSimRel_destroy(AutomataSimRel_ptr self);
// p simulates q. A location entered with itself stands for itself until it
// is found to simulate, and be simulated by, another: then both take the
// representative of smaller identifier of the two.
void AutomataSimRel_insert(AutomataSimRel_ptr self, AutomataLoc_ptr p, AutomataLoc_ptr q);
// Whether p simulates q.
bool AutomataSimRel_has_key(AutomataSimRel_ptr self, AutomataLoc_ptr p, AutomataLoc_ptr q);
// Null for a location without one.
AutomataLoc_ptr AutomataSimRel_get_representative(AutomataSimRel_ptr self, AutomataLoc_ptr location);
// A new set of the representatives of identifiers 1 to count, in that
// order, each once.
Set_t AutomataSimRel_get_all_rep(AutomataSimRel_ptr self);
// Every location of the list (of AutomataLoc_ptr) gets the representative,
// and every ordered couple of them (each with itself too) is entered.
void AutomataSimRel_insert_bisimilar_list(AutomataSimRel_ptr self, Slist_ptr locations, AutomataLoc_ptr representative);
// Visits the representatives present; returns the count.
int AutomataSimRel_check_consistency(AutomataSimRel_ptr self);
// "Simulation relation:", a newline, then the pairs "(p, q)" for p from 1 to
// the count and the q it simulates by increasing identifier, separated by
// ", ", and a newline.
void AutomataSimRel_print(AutomataSimRel_ptr self, std::FILE* file);

#endif
