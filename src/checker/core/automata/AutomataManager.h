// AutomataManager: the options of the automata package's operations and
// the encodings they build labels with, borrowed from the environment; it
// also builds alphabets. AutomataAlgoChooser: for one operation or one of
// its steps, decides whether the transitions of several locations are
// combined by enumerating the letters of their support or by intersecting
// their labels.
#ifndef TELD_CHECKER_CORE_AUTOMATA_AUTOMATAMANAGER_H
#define TELD_CHECKER_CORE_AUTOMATA_AUTOMATAMANAGER_H

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/set/set.h"

typedef struct BoolEnc_TAG* BoolEnc_ptr;
typedef struct BddEnc_TAG* BddEnc_ptr;

// Default options; the encodings are the environment's at this moment
// ("+9_bool_enc" and "+:_bdd_enc", null when absent).
AutomataManager_ptr AutomataManager_create(MarvoEnv_ptr env);
void AutomataManager_destroy(AutomataManager_ptr self);

BoolEnc_ptr AutomataManager_get_bool_enc(AutomataManager_ptr self);
BddEnc_ptr AutomataManager_get_bdd_enc(AutomataManager_ptr self);

// AutomataAlgoType (default 1, intersect labels).
int AutomataManager_get_algorithm_type(AutomataManager_ptr self);
void AutomataManager_set_algorithm_type(AutomataManager_ptr self, int type);
// AutomataLabelType of the automata it creates (default 0, BDD labels).
int AutomataManager_get_label_type(AutomataManager_ptr self);
void AutomataManager_set_label_type(AutomataManager_ptr self, int type);
// NFA reduction: 0 by simulation relation (default), 1 by minimisation.
int AutomataManager_get_reduction_algo_type(AutomataManager_ptr self);
void AutomataManager_set_reduction_algo_type(AutomataManager_ptr self, int type);
bool AutomataManager_is_keep_automaton_type(AutomataManager_ptr self);
void AutomataManager_set_keep_automaton_type(AutomataManager_ptr self, bool value);
bool AutomataManager_is_keep_complete(AutomataManager_ptr self);
void AutomataManager_set_keep_complete(AutomataManager_ptr self, bool value);
bool AutomataManager_is_keep_support_set_in_location(AutomataManager_ptr self);
void AutomataManager_set_keep_support_set_in_location(AutomataManager_ptr self, bool value);
bool AutomataManager_is_use_length_abstraction(AutomataManager_ptr self);
void AutomataManager_set_use_length_abstraction(AutomataManager_ptr self, bool value);
bool AutomataManager_is_minimize_automaton(AutomataManager_ptr self);
void AutomataManager_set_minimize_automaton(AutomataManager_ptr self, bool value);
bool AutomataManager_is_use_sim_reduction(AutomataManager_ptr self);
void AutomataManager_set_use_sim_reduction(AutomataManager_ptr self, bool value);

// A new set of the minterms over the support s1 ... sk (set order): {TRUE}
// for the empty support; otherwise the minterms over s2 ... sk, each
// conjoined with s1 and then with NOT s1. A support of more than
// AUTOMATA_MAX_ALPHABET_SUPPORT variables is refused (the operation fails).
Set_t AutomataManager_get_alphabet(AutomataManager_ptr self, Set_t support);

// ---- Algorithm chooser -----------------------------------------------------------
struct AutomataAlgoChooser_TAG {
  bool has_permanent_location;
  int permanent_transitions_count;
  Set_t permanent_support;  // a copy of the permanent location's, owned
  Set_t last_support;       // computed by the last choice, owned
};

AutomataAlgoChooser_ptr AutomataAlgoChooser_create();
void AutomataAlgoChooser_destroy(AutomataAlgoChooser_ptr self);
// A location that takes part in every step (its transitions and support are
// added to each choice); recorded only when the manager's algorithm type is
// 0 or 2.
void AutomataAlgoChooser_set_permanent_location(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                AutomataLoc_ptr location);
// Each answers 0 (enumerate the letters of the last support) or 1
// (intersect labels). With algorithm type 2, 1 when the 2^|support| letters
// outnumber the n*n label products of the n transitions involved, or when
// the support is too large to enumerate.
int AutomataAlgoChooser_choose_from_location_couple(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                    AutomataLoc_ptr first, AutomataLoc_ptr second);
int AutomataAlgoChooser_choose_from_trans(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                          AutomataTransition_ptr transition);
int AutomataAlgoChooser_choose_from_location_set(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                 AutomataLocSet_ptr locations);
// The support computed by the last choice (owned by the chooser).
Set_t AutomataAlgoChooser_get_last_support(AutomataAlgoChooser_ptr self);

#endif
