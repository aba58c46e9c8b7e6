// Atoms of a discrete-time formula that read the next step only (next(p),
// next(x) = 3): the same formula as X over the atom read at its own step,
// which the tableaux of the engines take as one more step, where an atom
// over next values costs them one more variable for each copy the bounded
// operators around it make.
#ifndef TELD_TOOL_CORE_CHECKS_TELDNEXTATOMS_H
#define TELD_TOOL_CORE_CHECKS_TELDNEXTATOMS_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"

// formula (flattened in st) with each atom whose variables are all read at
// the next step written X atom, the atom read at its own step; formula
// itself when it has none. Atoms that read both steps stay as they are.
node_ptr TeldNextAtoms_as_next_steps(SymbTable_ptr st, node_ptr formula);

#endif
