// Operations without a value on part of their operands in the formula of a
// check (divisions by 0, shifts by more than the width, array indexes out
// of bounds): the two readings of the formula that decide it without a
// value for them.
#ifndef TELD_TOOL_CORE_CHECKS_TELDPARTIALOPS_H
#define TELD_TOOL_CORE_CHECKS_TELDPARTIALOPS_H

#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"

// A formula read where an operation whose operand's type allows a value
// it has none for (a divisor that may be 0, a shift amount that may pass
// the width, an index that may leave the array) has no value. surely
// holds on a run when the formula holds there whatever values such
// operations take, possibly when it holds for some of them: a check is
// decided without those values when possibly is unsatisfiable (nothing
// satisfies the formula) or surely satisfiable (a run satisfies it
// anyway). operation is the first such operation met.
struct TeldPartialReadings {
  node_ptr surely = Nil;
  node_ptr possibly = Nil;
  node_ptr operation = Nil;
};

// The readings of formula, flattened in st; false (and nothing written)
// when no operation of formula, or of the definitions it reads, may lack
// a value.
bool TeldPartialOps_readings(SymbTable_ptr st, node_ptr formula, TeldPartialReadings* out);

// What the operation op (as written, or flattened in st) lacks a value
// for, after its message: "Division by zero", "its divisor may be 0";
// empty when op is no operation of the kinds above.
struct TeldPartialOpText {
  std::string message;  // the encodings' message for the missing value
  std::string why;      // which operand values have none
};
TeldPartialOpText TeldPartialOps_describe(SymbTable_ptr st, node_ptr op, node_ptr context);

// Whether op is a division, remainder, shift or rotation, or an access
// to an array by an index that is no constant: an operation of a formula
// that the syntax check notes, since a check may depend on its lack of a
// value.
bool TeldPartialOps_is_noted_kind(node_ptr op);

// What a check reads, for naming the operations its verdict may depend on.
struct TeldPartialOpsSource {
  // The formulas as written (contracts' assumptions and guarantees,
  // assertions) that the check reads; empty when not told, and then every
  // one of the components may be.
  std::vector<node_ptr> formulas;
  // An implementation's model and the check's formula flattened in it: the
  // operations of the definitions the formula reads are named at their
  // line in the implementation's file.
  SymbTable_ptr model = nullptr;
  node_ptr formula = Nil;
};

// A check of component whose answer depends on the value of an operation
// where it has none says so and ends: at the line of each such operation
// of the component and of its sub-components' types (of every component
// with whole) that the check reads and that may lack a value where it is
// evaluated, and of those of the model that source names; or, when none
// is known, naming operation as the check reads it.
[[noreturn]] void TeldPartialOps_refuse(TeldSpec_ptr spec, TeldComponent_ptr component, bool whole, node_ptr operation,
                                        const TeldPartialOpsSource& source = {});

#endif
