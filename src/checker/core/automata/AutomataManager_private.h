// Record and slots of AutomataManager for derived managers (see
// object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_AUTOMATA_AUTOMATAMANAGER_PRIVATE_H
#define TELD_CHECKER_CORE_AUTOMATA_AUTOMATAMANAGER_PRIVATE_H

#include "checker/core/automata/AutomataManager.h"
#include "checker/core/utils/EnvObject_private.h"

// Lays out the manager as a record of option fields followed by a table of function pointers, one
// getter and one setter per option plus the alphabet builder. Public calls read the pointers, and
// the base functions behind them read the fields. A derived manager embeds the record, runs the
// base init and then replaces the pointers it wants to change.
typedef int (*AutomataManager_get_int_fn)(AutomataManager_ptr self);
typedef void (*AutomataManager_set_int_fn)(AutomataManager_ptr self, int value);
typedef bool (*AutomataManager_get_bool_fn)(AutomataManager_ptr self);
typedef void (*AutomataManager_set_bool_fn)(AutomataManager_ptr self, bool value);
typedef Set_t (*AutomataManager_get_alphabet_fn)(AutomataManager_ptr self, Set_t support);

struct AutomataManager_TAG {
  // Kept as the first member, so that a pointer to the manager and one to its parent object can be
  // converted into each other.
  EnvObject_TAG parent;
  BoolEnc_ptr bool_enc;  // borrowed
  BddEnc_ptr bdd_enc;    // borrowed
  int algorithm_type;
  int label_type;
  int reduction_algo_type;
  bool keep_automaton_type;
  bool keep_complete;
  bool keep_support_set_in_location;
  bool minimize_automaton;
  bool use_sim_reduction;       // recorded only
  bool use_length_abstraction;  // recorded only

  // Replacing a getter alone leaves the field unchanged, so code that reads the field directly
  // would still see the stored value.
  AutomataManager_get_int_fn get_algorithm_type;
  AutomataManager_set_int_fn set_algorithm_type;
  AutomataManager_get_int_fn get_label_type;
  AutomataManager_set_int_fn set_label_type;
  AutomataManager_get_int_fn get_reduction_algo_type;
  AutomataManager_set_int_fn set_reduction_algo_type;
  AutomataManager_get_bool_fn is_keep_automaton_type;
  AutomataManager_set_bool_fn set_keep_automaton_type;
  AutomataManager_get_bool_fn is_keep_complete;
  AutomataManager_set_bool_fn set_keep_complete;
  AutomataManager_get_bool_fn is_keep_support_set_in_location;
  AutomataManager_set_bool_fn set_keep_support_set_in_location;
  AutomataManager_get_bool_fn is_use_length_abstraction;
  AutomataManager_set_bool_fn set_use_length_abstraction;
  AutomataManager_get_bool_fn is_minimize_automaton;
  AutomataManager_set_bool_fn set_minimize_automaton;
  AutomataManager_get_bool_fn is_use_sim_reduction;
  AutomataManager_set_bool_fn set_use_sim_reduction;
  AutomataManager_get_alphabet_fn get_alphabet;
};

void automata_manager_init(AutomataManager_ptr self, MarvoEnv_ptr env);
// Releases what the record holds but not its memory, so a derived finalize calls it and then frees
// the record itself.
void automata_manager_deinit(AutomataManager_ptr self);

Set_t automata_manager_get_alphabet(AutomataManager_ptr self, Set_t support);

#endif
