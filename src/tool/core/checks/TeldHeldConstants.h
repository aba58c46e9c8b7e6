// Variables a check's runs hold at one constant in every state (a model's
// variable assigned a constant and itself at each step, an input a premise
// of the formula keeps equal to a constant): the formula is read with
// those constants in their places, which is the same formula on every run
// the check reads, and a term over them is a constant where its diagram
// over every value of its variables is large (w1 * w3 over 16-bit words).
#ifndef TELD_TOOL_CORE_CHECKS_TELDHELDCONSTANTS_H
#define TELD_TOOL_CORE_CHECKS_TELDHELDCONSTANTS_H

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"

// formula (flattened in st, the table of the environment's model) with
// the model's variables held at a constant read as that constant, its
// definitions expanded where that changes it; formula itself when it
// reads none.
node_ptr TeldHeldConstants_read_in_model(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula);

// formula (flattened in st), whose satisfiability a check asks, with each
// variable that one of its conjuncts G (x = c & ...) keeps at a constant
// read as that constant in its other conjuncts; formula itself when it has
// no such conjunct.
node_ptr TeldHeldConstants_read_premises(SymbTable_ptr st, node_ptr formula);

#endif
