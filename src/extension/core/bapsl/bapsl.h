// The package that checks PSL properties by boolean abstraction: its start
// and stop, its log (time stamps at verbosity 3, entry and exit lines of
// its functions), the options of one check and the check's entry.
#ifndef TELD_EXTENSION_CORE_BAPSL_BAPSL_H
#define TELD_EXTENSION_CORE_BAPSL_BAPSL_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"

#define ENV_FLAG_BA_PSL_INITIALIZED "ba_psl_initialized"

// Sets the flag "ba_psl_initialized".
void BaPsl_Init(MarvoEnv_ptr env);
// The flag stays set.
void BaPsl_Quit(MarvoEnv_ptr env);
void BaPsl_Reset(MarvoEnv_ptr env);

// Prints on the logger when verbose_level >= level; at verbose_level 3 and
// above the local time comes first. A message is cut at 1001 characters.
void BaPsl_Log(MarvoEnv_ptr env, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
// "entering"/"exiting", "public"/"private" function name, at level 3.
void BaPsl_Log_entryexit(MarvoEnv_ptr env, const char* function, int exiting, int is_private);

struct BaPslCheckPslSpecBaOpts {
  int construction_timeout;  // CPU seconds for building each automaton; 0: none
  int search_timeout;        // CPU seconds for each search; 0: none
  bool universal;            // the property for all paths (its negation is searched)
  bool no_abstraction;       // the whole property at once
  bool use_bdd;              // BDD LTL checking instead of incremental SAT
  bool implication_pis;      // implicants as atom -> subformula, SAT under assumptions
  bool date_translation;     // the SONF layout for the tableau module
  bool reserved;             // read by no operation
  bool ltl_in_sonf;          // the normalised layout writes the LTL part itself
  bool automata_addon;       // premises by the core automata package
  bool monolithic;           // one automaton for the whole formula
};

void BaPslCheckPslSpecBaOpts_init(BaPslCheckPslSpecBaOpts* options);

// Checks a PSL property and prints the verdict; the property's status is
// not changed. 0.
int BaPsl_check_pslspec_ba(MarvoEnv_ptr env, Prop_ptr property, const BaPslCheckPslSpecBaOpts* options);

#endif
