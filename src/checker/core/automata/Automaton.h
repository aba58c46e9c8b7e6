// Automaton: the concrete automaton of the automata package, an abstract
// automaton with one initial location, its final locations and a
// completeness flag; its elementary constructors, the translation of SEREs,
// and the regular operations (products, concatenations, stars, fusion,
// reversal, determinisation, complement, reductions and checks).
//
// Every operation takes the manager first, leaves its operands untouched
// and returns a new automaton owned by the caller. Labels are made in the
// manager's BDD encoding, so expressions are over its variables.
#ifndef TELD_CHECKER_CORE_AUTOMATA_AUTOMATON_H
#define TELD_CHECKER_CORE_AUTOMATA_AUTOMATON_H

#include <cstdio>

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/assoc.h"

typedef struct Automaton_TAG* Automaton_ptr;
typedef struct AutomataPredecessorsList_TAG* AutomataPredecessorsList_ptr;
#define AUTOMATON(x) (reinterpret_cast<Automaton_ptr>(x))

// ---- Constructors --------------------------------------------------------------------
// An automaton without locations.
Automaton_ptr Automaton_create();
// Destroys every location, transition and label with it.
void Automaton_destroy(Automaton_ptr self);
// The empty language: one initial, non-final location and no transition.
Automaton_ptr Automaton_create_empty(AutomataManager_ptr manager);
// Completeness from the manager's keep-complete option, type 0 when the
// manager keeps types and 2 otherwise.
void automaton_init_type_complete(Automaton_ptr self, AutomataManager_ptr manager);
// The one-letter words satisfying expr.
Automaton_ptr Automaton_create_from_expr(AutomataManager_ptr manager, node_ptr expr);
// The empty word alone.
Automaton_ptr Automaton_create_empty_word(AutomataManager_ptr manager);
// Every word of letters satisfying expr, the empty word included.
Automaton_ptr automaton_propositional_kleene_star(AutomataManager_ptr manager, node_ptr expr);
// The automaton of a SERE over [*], [+], [*0], ;, :, &&, & and |. Counted
// stars, [= and [-> and any other kind are reported as "Unknown operator
// in sere" with their kind, and no automaton is made.
Automaton_ptr Automaton_create_from_sere(AutomataManager_ptr manager, node_ptr sere);

// ---- Access ---------------------------------------------------------------------------
// The initial location, null when there is none.
AutomataLoc_ptr Automaton_get_unique_init_loc(Automaton_ptr self);
// The automaton's own list of final locations.
Slist_ptr Automaton_get_final_locations(Automaton_ptr self);
bool Automaton_is_complete(Automaton_ptr self);
// Adds a transition labelled expr between the locations of the two
// identifiers, which must exist.
void Automaton_new_transition(AutomataManager_ptr manager, Automaton_ptr self, int source, int target, node_ptr expr);
// For every transition, its source as a predecessor of its target; env
// reports identifiers outside 1 to the location count.
AutomataPredecessorsList_ptr Automaton_build_predecessors_list(Automaton_ptr self, MarvoEnv_ptr env);
// Enters every transition in table with its source location as value.
void Automaton_compute_all_trans_source_location(Automaton_ptr self, hash_ptr table);

// ---- Operations -------------------------------------------------------------------------
Automaton_ptr Automaton_union(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_intersection(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
// The SERE &: words of a with a prefix in b, or of b with a prefix in a.
Automaton_ptr Automaton_and(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_concatenation(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
// a followed by n further copies of a; a itself for n of 0 or less.
Automaton_ptr Automaton_concatenation_n_times(AutomataManager_ptr manager, Automaton_ptr a, int n);
Automaton_ptr Automaton_kleene_star(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_kleene_plus(AutomataManager_ptr manager, Automaton_ptr a);
// A word of a and one of b overlapping in one letter.
Automaton_ptr Automaton_fusion(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_reverse(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_complement(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_difference(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
// Every word of a is a word of b.
bool Automaton_containment(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
// A deterministic and complete automaton of the same language.
Automaton_ptr Automaton_determinize(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_minimize(AutomataManager_ptr manager, Automaton_ptr a);
// By the manager's reduction type: 0 merges simulation-equivalent
// locations, 1 minimises; any other is reported.
Automaton_ptr Automaton_nfa_reduction(AutomataManager_ptr manager, Automaton_ptr a);
bool Automaton_equals(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool Automaton_emptyness_check(AutomataManager_ptr manager, Automaton_ptr a);
// The part reachable from the initial location.
Automaton_ptr Automaton_prune(AutomataManager_ptr manager, Automaton_ptr a);
// The reachable locations from which a final location can be reached.
Automaton_ptr Automaton_prune_non_accepting_paths(AutomataManager_ptr manager, Automaton_ptr a);
// No conversion to a SERE or to model text exists: both stop as
// unreachable code.
node_ptr Automaton_automa2sere(AutomataManager_ptr manager, Automaton_ptr a);
node_ptr Automaton_automaton2duz(AutomataManager_ptr manager, Automaton_ptr a);

// ---- Output ---------------------------------------------------------------------------
// The XMI 2.1 document of a UML state machine; flavour 1 the Enterprise
// Architect one, any other the Eclipse UML2 one. The locations must be
// AutomataNamedLocs.
void Automaton_print_xmi(Automaton_ptr self, MarvoEnv_ptr env, std::FILE* file, int flavour);
// One location of the text listing and of the DOT graph.
void AutomataLoc_print(AutomataLoc_ptr self, MarvoEnv_ptr env, std::FILE* file);
void AutomataLoc_print_dot(AutomataLoc_ptr self, MarvoEnv_ptr env, std::FILE* file);
// An XML start tag on a line of its own, indented two blanks per level,
// with count name and value pairs (values escaped); returns the level of
// its content (level itself for an empty element).
int automaton_start_tag(std::FILE* file, const char* name, bool empty, int level, int count, ...);
// The end tag, indented like its start tag; returns level - 1.
int automaton_end_tag(std::FILE* file, const char* name, int level);

#endif
