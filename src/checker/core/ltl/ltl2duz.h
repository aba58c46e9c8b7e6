// The LTL tableau: an LTL formula (future and past operators) turned into a
// model-language module whose runs are the runs on which the formula
// holds, observed through fresh boolean variables; and the instantiation
// of that module into a symbol layer and a flat hierarchy, where the
// engines compose it with a model.
#ifndef TELD_CHECKER_CORE_LTL_LTL2DUZ_H
#define TELD_CHECKER_CORE_LTL_LTL2DUZ_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"

// How tableau names are made; a null field (or a null record) takes its
// default: variable prefix "LTL_", suffix "_SPECF_", module prefix
// "ltl_spec_".
struct TableauNamePrefixes {
  const char* var_prefix;
  const char* var_suffix;
  const char* module_prefix;
};

// Copies of the future and past tableau variable lists; the caller owns
// both.
struct TableauVarLists {
  NodeList_ptr future_vars;
  NodeList_ptr past_vars;
};

// Flags of ltl2duz_core_extended.
enum {
  LTL2DUZ_SHARED_REBUILD = 0x01,
  LTL2DUZ_VAR_LISTS = 0x02,
  LTL2DUZ_POSITIVE_JUSTICE_ONLY = 0x04,
  LTL2DUZ_SINGLE_JUSTICE = 0x08,
  LTL2DUZ_NO_PAST_INIT = 0x10,
  LTL2DUZ_IMPLICATIONS = 0x20,
  LTL2DUZ_SAFETY = 0x40,
};

typedef node_ptr (*Ltl2duzTranslator)(SymbTable_ptr st, unsigned n, node_ptr formula);
typedef node_ptr (*Ltl2duzSafetyTranslator)(SymbTable_ptr st, unsigned n, node_ptr formula, node_ptr* invariant);

// Each returns the MODULE node of the tableau of formula, numbered n. A
// formula the tableau cannot handle fails through the error manager.
node_ptr ltl2duz(SymbTable_ptr st, unsigned n, node_ptr formula);
node_ptr ltl2duz_single_justice(SymbTable_ptr st, unsigned n, node_ptr formula);
node_ptr safetyltl2duz(SymbTable_ptr st, unsigned n, node_ptr formula, node_ptr* invariant);
node_ptr ltl2duz_core(SymbTable_ptr st, unsigned n, node_ptr formula, bool single_justice, bool safety,
                      const TableauNamePrefixes* names, node_ptr* invariant);
// names, lists and invariant may be null.
node_ptr ltl2duz_core_extended(SymbTable_ptr st, unsigned n, node_ptr formula, const TableauNamePrefixes* names,
                               int flags, TableauVarLists* lists, node_ptr* invariant);

// Tableau of formula (nothing for TRUE), module "ltl_spec_" and a counter
// kept in the environment, flattened in context (null: the main module)
// into layer, its constraints merged into hierarchy, whose symbol table
// the translation uses.
void Ltl_spec_to_hierarchy(MarvoEnv_ptr env, node_ptr formula, node_ptr context, Ltl2duzTranslator translator,
                           SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy);
void Ltl_spec_to_hierarchy_safety(MarvoEnv_ptr env, node_ptr formula, node_ptr context,
                                  Ltl2duzSafetyTranslator translator, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                  node_ptr* invariant);

#endif
