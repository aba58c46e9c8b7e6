// The SB00/EH00 rewriting of core LTL formulas: the rule sets of Somenzi
// and Bloem and of Etessami and Holzmann, with the boolean and
// equality-based simplifications, memoised in the environment of the
// symbol table.
#ifndef TELD_EXTENSION_CORE_SUGAR_LTLREWRITE_H
#define TELD_EXTENSION_CORE_SUGAR_LTLREWRITE_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"

// One bottom-up pass: clears *changed, then sets it when a rule fired.
node_ptr LTL_rewrite_SB00_EH00_aux(SymbTable_ptr st, node_ptr f, bool* changed);
// Passes until none fires; the formula is memoised to the result.
node_ptr LTL_rewrite_SB00_EH00(SymbTable_ptr st, node_ptr f);

#endif
