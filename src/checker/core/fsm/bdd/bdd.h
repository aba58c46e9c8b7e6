// The BDD package's choices for the engines: the justice-emptiness
// algorithm and the options forward Emerson-Lei checking needs, with their
// saving and restoring around a check.
#ifndef TELD_CHECKER_CORE_FSM_BDD_BDD_H
#define TELD_CHECKER_CORE_FSM_BDD_BDD_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"

enum BddOregJusticeEmptinessBddAlgorithmType {
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD = 0,
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD = 1,
};

// "EL_bwd", "EL_fwd", "Unknown" for any other value.
const char* Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int value);
// Exactly "EL_bwd" or "EL_fwd"; -1 for anything else.
int Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(const char* name);
void Bdd_print_available_BddOregJusticeEmptinessBddAlgorithms(std::FILE* file);

// The conditions of forward Emerson-Lei, one bit each.
enum {
  BDD_ELFWD_OPT_FORWARD_SEARCH = 1,              // "forward_search" on
  BDD_ELFWD_OPT_LTL_TABLEAU_FORWARD_SEARCH = 2,  // "ltl_tableau_forward_search" on
  BDD_ELFWD_OPT_USE_REACHABLE_STATES = 4,        // "use_reachable_states" on
  BDD_ELFWD_OPT_COUNTER_EXAMPLES = 8,            // "counter_examples" off
  BDD_ELFWD_OPT_ALL = 15,
};

// The values the options had before a save.
struct Bdd_elfwd_opt_values_TAG {
  bool forward_search;
  bool ltl_tableau_forward_search;
  bool use_reachable_states;
  bool counter_examples;
};
typedef Bdd_elfwd_opt_values_TAG* Bdd_elfwd_opt_values_ptr;

// Whether every selected condition holds; each failing one is reported on
// the error stream when print_warnings is set.
bool Bdd_elfwd_check_options(MarvoEnv_ptr env, unsigned int which_options, bool print_warnings);
// Saves the selected options and sets them as required; the record is the
// caller's until restored.
Bdd_elfwd_opt_values_ptr Bdd_elfwd_check_set_and_save_options(MarvoEnv_ptr env, unsigned int which_options);
// Gives the selected options their saved values and frees the record.
void Bdd_elfwd_restore_options(MarvoEnv_ptr env, unsigned int which_options, Bdd_elfwd_opt_values_ptr saved);

#endif
