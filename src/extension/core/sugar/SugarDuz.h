// Sugar automata as symbolic transition systems over boolean variables: the
// (L,R) breakpoint encoding kept in a Sugar_Automaton_DUZ record, printed
// as model-language text (with the (L,R) relation, or as a Büchi module
// over one enumerated state variable) or built as a module node tree, and
// the helpers the memoised automata lists share.
//
// Every state q has an L variable (the run must satisfy q now) and every
// non-accepting state an R variable (q still owes a visit to an accepting
// state since the last breakpoint); the breakpoint is "R is empty", a
// defined name that must hold infinitely often.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARDUZ_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARDUZ_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/list.h"
#include "extension/core/sugar/SugarAutomaton.h"

struct Sugar_Automaton_DUZ {
  NodeList_ptr symbols;     // the model variables of the edge labels; owned
  node_ptr L;               // cons list: the L variable of every state
  node_ptr R;               // cons list: the R variable of every non-accepting state
  node_ptr LR;              // cons list: every L and R variable
  node_ptr I;               // the initial condition
  node_ptr F;               // cons list: the L variables of the accepting states
  node_ptr Rempty;          // R is empty
  node_ptr Rempty_symbol;   // the name defined as Rempty
  node_ptr counter_symbol;  // set by the variant encodings only
  node_ptr T;               // the relation of the L variables alone
  node_ptr TLR;             // the whole (L,R) relation
  // Set by the choice-variable encoding, whose F is a formula and whose R
  // lists the choice variables' declarations.
  bool choice_encoding;
};
typedef Sugar_Automaton_DUZ* Sugar_Automaton_DUZ_ptr;

Sugar_Automaton_DUZ_ptr Sugar_Automaton_DUZCreate(MarvoEnv_ptr env);
// Frees the record, its symbols list and the cons cells of its lists; the
// formulas stay with the node manager. Null is accepted.
void Sugar_Automaton_DUZFree(MarvoEnv_ptr env, Sugar_Automaton_DUZ_ptr self);

NodeList_ptr Sugar_Automaton_DUZ_GetSymbols(Sugar_Automaton_DUZ_ptr self);
node_ptr Sugar_Automaton_DUZ_GetL(Sugar_Automaton_DUZ_ptr self);
node_ptr Sugar_Automaton_DUZ_GetR(Sugar_Automaton_DUZ_ptr self);
node_ptr Sugar_Automaton_DUZ_GetI(Sugar_Automaton_DUZ_ptr self);
node_ptr Sugar_Automaton_DUZ_GetF(Sugar_Automaton_DUZ_ptr self);
node_ptr Sugar_Automaton_DUZ_GetRempty(Sugar_Automaton_DUZ_ptr self);
node_ptr Sugar_Automaton_DUZ_GetRempty_symbol(Sugar_Automaton_DUZ_ptr self);
node_ptr Sugar_Automaton_DUZ_GetT(Sugar_Automaton_DUZ_ptr self);
node_ptr Sugar_Automaton_DUZ_GetTLR(Sugar_Automaton_DUZ_ptr self);

// The encoding of automaton, numbered by the process-wide encoding counter
// (null for null, the counter untouched). Mode 1 guards every R clause by
// the negated Rempty name; another mode guards the whole R relation once.
// The generated names (qL_k_n, qR_k_n, __Rempty__k) avoid every name the
// symbol table holds: an encoding number whose names clash is skipped.
Sugar_Automaton_DUZ_ptr Sugar_AutomatonGetDUZ(SymbTable_ptr st, SugarAutomaton* automaton, int mode);
// The same encoding consulting the automaton's strongly connected components:
// the counter symbol __counter__k is set; a non-accepting one-state
// component without a self-loop gets no R variable and counts as accepting
// in the breakpoint relation (a branch passes it at most once); for every
// non-accepting one-state component with a self-loop the counter name c_n_
// is listed on the error stream ("COUNTER RANGE: "). Those self-loop
// states keep their R variables, as in the plain encoding: without them a
// run staying in one forever (never a, for eventually! a) would be
// accepted. So the two encodings accept the same runs.
Sugar_Automaton_DUZ_ptr Sugar_AutomatonGetDUZ_opt(SymbTable_ptr st, SugarAutomaton* automaton, int mode);
// The last encoding number given out.
unsigned Sugar_AutomatonDUZ_last_number();
// The next free encoding number for the states of automaton (the counter
// advanced past numbers whose names clash with the symbol table's).
unsigned sugar_duz_next_number(SymbTable_ptr st, SugarAutomaton* automaton);

// The L relation alone, nondeterministic choices among a state's edges
// resolved by a fresh choice variable per state with two edges or more
// (_psldet_psl_N, values n down to 1 over the edges grouped by equal
// labels). L lists the state variables qL<n>, R the choice variables'
// declarations (VAR v : 1..n), F is the conjunction of the accepting
// states' variables, Rempty the conjunction of their negations, T the
// relation of the accepting states and TLR the whole relation. A state
// variable the symbol table holds is reported.
Sugar_Automaton_DUZ_ptr Sugar_AutomatonGetSMVD(MarvoEnv_ptr env, SugarAutomaton* automaton);
// 0 when the labels are equal literal by literal (names as text and
// negations; nameless constants by their negation), else non-zero.
int compareLabels(array_t* a, array_t* b);

// A MODULE norm_psl_spec_N (the process-wide module counter) declaring the
// L and R variables, defining the Rempty name, with the relation, the
// initial conditions and, unless no_justice, JUSTICE of the Rempty name.
node_ptr Sugar_Automaton_DUZGetLTLModule(MarvoEnv_ptr env, Sugar_Automaton_DUZ_ptr self, int no_justice);

void Sugar_Automaton_DUZPrint(std::FILE* file, MasterPrinter_ptr printer, Sugar_Automaton_DUZ_ptr self);
// The (L,R) encoding as model text; with_main 1 opens MODULE main with the
// symbols; ltlspec 1 asks LTLSPEC ! G F Rempty, else FAIRNESS Rempty with
// LTLSPEC F FALSE (false exactly when the automaton accepts some path).
void Sugar_Automaton_DUZPrintModule(std::FILE* file, MasterPrinter_ptr printer, Sugar_Automaton_DUZ_ptr self,
                                    int ltlspec, int with_main);
// The L relation alone over one enumerated state variable: the automaton
// read as a nondeterministic Büchi automaton.
void Sugar_Automaton_DUZPrintModuleBuchi(std::FILE* file, MasterPrinter_ptr printer, Sugar_Automaton_DUZ_ptr self,
                                         int ltlspec);

// Whether the symbol table holds the name (as itself or at the top level).
bool sugar_name_is_declared(SymbTable_ptr st, node_ptr atom);
// The ATOM prefix followed by the decimal number (any length).
node_ptr build_statevariable(MarvoEnv_ptr env, int number, const char* prefix);
// The left-nested AND of the variables prefix_k_n of the listed states; null
// for an empty list.
node_ptr listofstates_makeAND(MarvoEnv_ptr env, lsList states, const char* prefix, unsigned k);
// The left-nested AND of next(qL_k_n) for accepting states and next(qR_k_n)
// for the others; TRUE for an empty list.
node_ptr listofstates_makeAND_R(MarvoEnv_ptr env, lsList states, lsList accepting, unsigned k);
// 1 when element (a pointer) is in list.
int lsElementOf(lsList list, void* element);
// The variables formula depends on; the caller releases the set.
Set_t extract_atoms(SymbTable_ptr st, node_ptr formula);
// The PSL parse tree of text (";" appended); null when it does not parse
// (the parser's errors on the error stream).
node_ptr psl_get_formula_from_string(MarvoEnv_ptr env, const char* text);
// The conjunction of the label's literals as a core formula; null for an
// empty label. A name whose parse does not print back as the name itself
// is reported through the error manager.
node_ptr get_formula_from_label(MarvoEnv_ptr env, array_t* label);
// The power set of set: a set whose members are new sets (the empty set is
// the null member); release it with Set_ReleaseSetOfSet.
Set_t make_powerset(Set_t set);

#endif
