// Localisation of a module hierarchy to a set of symbols: a new hierarchy
// of the same module structure in which every module instance keeps only
// what the symbols need (their declarations and those of what they read,
// the assignments that define them, the constraints, fairness conditions
// and properties that mention them, the parameters they go through), and
// a check that runs it over the subsets of a model's variables.
#ifndef TELD_EXTENSION_CORE_COMPILE_TAVOXHRCLOCALIZE_H
#define TELD_EXTENSION_CORE_COMPILE_TAVOXHRCLOCALIZE_H

#include <cstdio>

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/set/set.h"

// The power-set check builds one machine per subset: above this many
// variables it refuses.
#define HRC_LOCALIZE_POWERSET_MAX_VARS 10

// symbols: flattened names of variables, defines, arrays (an element
// stands for its whole array) or module instances (all their symbols and
// those of their sub-instances). With close_cone, the variables the
// symbols depend on are localised too (their assignments and constraints
// come along); without, they are only declared. The new hierarchy, over
// the symbol table of hierarchy, is the caller's (HrcNode_destroy_recur);
// null for an empty set. A symbol the table does not know is reported
// ("HrcLocalization: Undefined symbol") and ends the operation through the
// error manager with status 1.
HrcNode_ptr hrc_localize_localize_hierarchy(HrcNode_ptr hierarchy, Set_t symbols, bool close_cone);
// The same on the names a variable-ordering file lists.
HrcNode_ptr Hrc_localize_hierarchy_with_vars_file(MarvoEnv_ptr env, HrcNode_ptr hierarchy, std::FILE* file,
                                                  bool close_cone);

// On the environment's hierarchy, messages on the error stream. With
// on_powerset, localises on every non-empty subset of the model's
// variables and builds the scalar machine of each result; otherwise builds
// the flat hierarchy, the scalar machine and the symbols of the hierarchy
// itself and writes its flat model to file_name (the error stream when
// null). 0 when every step went through; 1 when the power set is refused
// for its size (or file_name cannot be opened).
int Hrc_Localize_test_hrc_localization(MarvoEnv_ptr env, bool on_powerset, const char* file_name);

#endif
