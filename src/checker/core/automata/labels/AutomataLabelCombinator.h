// AutomataLabelCombinator: splits the labels of several transitions into
// disjoint pieces, one for every way the letters can satisfy them, each with
// the set of targets whose labels its letters satisfy; the determinisation
// of automata builds on it. AutomataBddLabelCombinator is the one of BDD
// labels.
//
// Input and output are Sets of fresh (not hash-consed) CONS nodes: in the
// input (label, AutomataLoc_ptr), in the output (label, AutomataLocSet_ptr).
// The caller owns the output's labels, location sets and cons nodes.
#ifndef TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATALABELCOMBINATOR_H
#define TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATALABELCOMBINATOR_H

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/set/set.h"

AutomataLabelCombinator_ptr AutomataLabelCombinator_create(MarvoEnv_ptr env);
AutomataBddLabelCombinator_ptr AutomataBddLabelCombinator_create(MarvoEnv_ptr env);
void AutomataLabelCombinator_destroy(AutomataLabelCombinator_ptr self);
void AutomataBddLabelCombinator_destroy(AutomataBddLabelCombinator_ptr self);

// For pairs p1 ... pk (set order): the empty set for none; for pk = (L, l)
// alone (copy of L, {l}) and (complement of L, {}); otherwise, for each
// piece (M, S) of the combination of p(i+1) ... pk in order, (M and L,
// S with l) and then (M and not L, S), each only when satisfiable. The input
// is left as it was.
Set_t AutomataLabelCombinator_combine(AutomataLabelCombinator_ptr self, Set_t pairs);

#endif
