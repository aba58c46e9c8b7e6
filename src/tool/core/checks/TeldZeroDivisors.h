// Divisions by a divisor that may be 0 in the formula of a check: the two
// readings of the formula that decide it without a value for them.
#ifndef TELD_TOOL_CORE_CHECKS_TELDZERODIVISORS_H
#define TELD_TOOL_CORE_CHECKS_TELDZERODIVISORS_H

#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"

// A formula read where a division or remainder by a divisor over a range
// that holds 0 has no value. surely holds on a run when the formula holds
// there whatever values such divisions take, possibly when it holds for
// some of them: a check is decided without those values when possibly is
// unsatisfiable (nothing satisfies the formula) or surely satisfiable (a
// run satisfies it anyway). division is the first such division met.
struct TeldZeroDivisors {
  node_ptr surely = Nil;
  node_ptr possibly = Nil;
  node_ptr division = Nil;
};

// The readings of formula, flattened in st; false (and nothing written)
// when no division of formula, or of the definitions it reads, has a
// divisor that may be 0.
bool TeldZeroDivisors_readings(SymbTable_ptr st, node_ptr formula, TeldZeroDivisors* out);

// What a check reads, for naming the divisions its verdict may depend on.
struct TeldZeroDivisorsSource {
  // The formulas as written (contracts' assumptions and guarantees,
  // assertions) that the check reads; empty when not told, and then every
  // one of the components may be.
  std::vector<node_ptr> formulas;
  // An implementation's model and the check's formula flattened in it: the
  // divisions of the definitions the formula reads are named at their line
  // in the implementation's file.
  SymbTable_ptr model = nullptr;
  node_ptr formula = Nil;
};

// A check of component whose answer depends on the value of a division
// where its divisor is 0 says so and ends: at the line of each division by
// no constant of the component and of its sub-components' types (of every
// component with whole) that the check reads and whose divisor may be 0
// where it is evaluated, and of those of the model that source names; or,
// when none is known, naming division as the check reads it.
[[noreturn]] void TeldZeroDivisors_refuse(TeldSpec_ptr spec, TeldComponent_ptr component, bool whole, node_ptr division,
                                          const TeldZeroDivisorsSource& source = {});

#endif
