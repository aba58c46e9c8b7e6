// The atoms of a formula over one frozen integer variable alone (k < n,
// k = n - 1), read through thresholds of the variable: frozen booleans
// "n >= c", which a BDD order can put each by the part of the model its
// atoms are read with.
#ifndef TELD_TOOL_CORE_CHECKS_TELDTHRESHOLDS_H
#define TELD_TOOL_CORE_CHECKS_TELDTHRESHOLDS_H

#include <utility>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/trace/Trace.h"

// The thresholds a rewriting made, by the variable they are taken of.
struct TeldThresholdsMade {
  struct Of {
    node_ptr var;                                   // the rewritten variable
    node_ptr least;                                 // its least value, a NUMBER
    std::vector<std::pair<node_ptr, node_ptr>> at;  // increasing: the value c (a NUMBER), the boolean "var >= c"
  };
  std::vector<Of> variables;  // one entry per variable some threshold was made of
};

// The flat formula with each atom over a single frozen integer variable
// (of at most a few thousand values; an atom holds no temporal operator
// and no division) replaced by its values written over thresholds, as far
// as a bound on the evaluations of atoms at values goes. The thresholds
// are declared as frozen booleans in a layer of st's default class, added
// to fh's variables, and ordered in fh's INVAR (n >= c' -> n >= c for
// c < c'); each is listed in companions with the model variables its
// atoms are read with. A variable read anywhere else (by another atom, a
// define, the model's constraints) keeps all its atoms: a rewritten one is
// read by nothing but its thresholds, and stays in the model free of
// them. A run that satisfies formula then satisfies the result with the
// thresholds at the values of its variables, and a run of the result is
// one of formula with each rewritten variable at the value its thresholds
// tell. formula itself, and fh and st as they were, when no atom is
// rewritten. made (when not null) gets the thresholds of each variable.
// with_variable declares the thresholds in their variable's layer (a
// model untimed before its check keeps the symbols of that layer alone).
node_ptr TeldThresholds_rewrite(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr formula,
                                LtlPlacedCompanions* companions, TeldThresholdsMade* made = nullptr,
                                bool with_variable = false);

// A new unregistered copy of trace, a run of a rewritten formula, in the
// language of trace less the thresholds of made: each rewritten variable
// stands at the greatest value whose threshold holds there (its least when
// none does), a value at which the run is one of the formula. Its steps,
// loopbacks and rigid-function values are trace's; a timed trace gives a
// timed one, with its time, delta and iota at each step and its diverging
// symbols.
Trace_ptr TeldThresholds_trace(const TeldThresholdsMade& made, Trace_ptr trace);

#endif  // TELD_TOOL_CORE_CHECKS_TELDTHRESHOLDS_H
