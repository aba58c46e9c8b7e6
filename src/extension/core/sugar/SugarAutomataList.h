// The suffix properties always(v -> {r} op c) of a normalised PSL property
// as symbolic transition systems: one Sugar_Automaton_DUZ record per
// property, the premise's automaton carrying the consequence at its match
// ends, universally for |-> and |=>, existentially with a breakpoint for
// <>->. Automata and records are memoised in the environment, which owns
// them until the PSL package's quit.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARAUTOMATALIST_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARAUTOMATALIST_H

#include "checker/core/automata/Automaton.h"
#include "checker/core/automata/AutomataManager.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/list.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarDuz.h"

// A new list of records (shared with the memo), one per property of list
// (PSL nodes), in order. Mode 1 encodes the automaton of each property
// itself (Sugar_AutomatonGetDUZ); another mode the suffix encodings. The
// same property in the same mode gives the same record.
lsList psl_automata_list_fmcad(SymbTable_ptr st, lsList list, int mode);
// The same over the automata of the core package for the premises, with
// the symbol table of encoding.
lsList psl_automata_list_fmcad_automata_addon(BaseEnc_ptr encoding, lsList list, int mode);
// The core automaton of a SERE, memoised (the memo owns it).
Automaton_ptr Sugar_MarvoAutomatonAddonGenerateMemoizing(MarvoEnv_ptr env, AutomataManager_ptr manager, node_ptr sere);
// The automaton of formula, memoised (the memo owns it).
SugarAutomaton* Sugar_MarvoAutomatonGenerateMemoizing(MarvoEnv_ptr env, PslNode_ptr formula);
// The last encoding number of the suffix encodings (1000 before the first).
int psl_automata_list_last_number();

#endif
