// What the values of a component's variables of finite domain (booleans,
// ranges, enumerations) tell of its expressions as written: whether the
// conditions of a case leave a gap, whether a division is taken only where
// its divisor is not 0 (a shift where its amount fits the word, an array
// access where its index is an element's). All are decided by trying every assignment of the
// variables read, when they are few.
#ifndef TELD_TOOL_CORE_COMPILE_TELDFINITEVALUES_H
#define TELD_TOOL_CORE_COMPILE_TELDFINITEVALUES_H

#include "checker/core/node/node.h"
#include "tool/core/model/TeldComponent.h"

// The most assignments tried; beyond, nothing is shown.
constexpr long long TeldFiniteValues_kMostAssignments = 1LL << 16;

// Whether some values of the variables that the conditions of the case
// expression n read (through DEFINEs, next() included) take no branch: true
// only when shown, every condition being false there whatever the values of
// the other variables.
bool TeldFiniteValues_case_has_gap(TeldComponent_ptr comp, node_ptr n);

// Whether the divisor of the division or remainder op, written in formula
// (a formula or a term of comp), is not 0 wherever formula's value depends
// on op's: at each place op stands, where the conditions of the cases it is
// a branch of and the operands of the connectives around it (up to the
// nearest temporal operator) leave the value open. False when op is not in
// formula or this cannot be shown.
bool TeldFiniteValues_division_kept(TeldComponent_ptr comp, node_ptr formula, node_ptr op);

// The same for the right operand of op (a shift amount, an array index),
// kept within low..high.
bool TeldFiniteValues_operand_kept(TeldComponent_ptr comp, node_ptr formula, node_ptr op, long long low,
                                   long long high);

#endif
