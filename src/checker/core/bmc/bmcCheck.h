// Checks of formula lists for bounded model checking: the walk that finds
// the formulas a check refuses, and the filter that keeps the propositional
// formulas of a fairness list.
#ifndef TELD_CHECKER_CORE_BMC_BMCCHECK_H
#define TELD_CHECKER_CORE_BMC_BMCCHECK_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// A check answers whether the formula at index passes; an answer is told
// of each formula that does not.
typedef bool (*Bmc_WffCheck)(MarvoEnv_ptr env, node_ptr wff, int index, void* arg);
typedef void (*Bmc_WffAnswer)(MarvoEnv_ptr env, node_ptr wff, int index, void* arg);

// Walks the cons list of formulas; an element matches when check answers
// false. Each match stores its 0-based index in indexes_out (when given,
// with room for max_matches + 1 entries; -1 follows the last) and is told
// to answer (when given). The walk stops after max_matches matches (-1:
// 2047). Returns the number of matches; 0 for an empty list, or for
// max_matches 0 or below -1.
int Bmc_WffListMatchProperty(MarvoEnv_ptr env, node_ptr list, Bmc_WffCheck check, void* check_arg, int max_matches,
                             int* indexes_out, Bmc_WffAnswer answer, void* answer_arg);

// A new cons list (the caller owns its cells) of the propositional
// formulas of a fairness list, in their order. The others are left out,
// and named by index in a warning at verbose level above 0.
node_ptr Bmc_CheckFairnessListForPropositionalFormulae(MarvoEnv_ptr env, node_ptr list);

#endif
