// The shape table of the node kinds: one row per kind, read into arrays
// indexed by kind when the program is compiled.
#include "checker/core/node/NodeShape.h"

#include <array>

#include "checker/core/node/kinds.h"

namespace {

using S = NodeShape;

// One line of the source table. Lookups never search these rows: slots_of spreads them over arrays
// indexed by kind, so the order of the rows does not matter to a lookup.
struct ShapeRow {
  int kind;
  NodeShape shape;
};

// Every kind of the core range, the extension's right after it and the
// mathematical functions, in the order of kinds.h.
constexpr ShapeRow kShapeRows[] = {
    {TRANS, S::Unary},
    {INIT, S::Unary},
    {INVAR, S::Unary},
    {ASSIGN, S::None},
    {FAIRNESS, S::None},
    {JUSTICE, S::None},
    {COMPASSION, S::None},
    {SPEC, S::None},
    {LTLSPEC, S::None},
    {PSLSPEC, S::None},
    {INVARSPEC, S::None},
    {COMPUTE, S::None},
    {DEFINE, S::None},
    {ISA, S::None},
    {GOTO, S::None},
    {CONSTRAINT, S::None},
    {MODULE, S::None},
    {PROCESS, S::None},
    {MODTYPE, S::None},
    {LAMBDA, S::None},
    {CONSTANTS, S::None},
    {URGENT, S::None},
    {PRED, S::Unary},
    {ATTIME, S::None},
    {PREDS_LIST, S::Unary},
    {MIRROR, S::Unary},
    {PSYNTH_PROB, S::Binary},
    {KLTL_PROB, S::Binary},
    {DEFINE_PROPERTY, S::Binary},
    {SYNTAX_ERROR, S::None},
    {FAILURE, S::Leaf},
    {CONTEXT, S::Context},
    {EU, S::Binary},
    {AU, S::Binary},
    {EBU, S::Unary},
    {ABU, S::Unary},
    {MINU, S::Binary},
    {MAXU, S::Binary},
    {VAR, S::None},
    {FROZENVAR, S::None},
    {IVAR, S::None},
    {BOOLEAN, S::None},
    {CLOCK, S::Leaf},
    {NONCONTINUOUS, S::None},
    {ARRAY, S::Leaf},
    {SCALAR, S::None},
    {CONS, S::List},
    {BDD, S::None},
    {SEMI, S::None},
    {EQDEF, S::Binary},
    {TWODOTS, S::Leaf},
    {FALSE, S::Leaf},
    {TRUE, S::Leaf},
    {SELF, S::Leaf},
    {CASE, S::Binary},
    {COLON, S::Binary},
    {IFTHENELSE, S::Binary},
    {SIMPWFF, S::None},
    {NEXTWFF, S::None},
    {LTLWFF, S::None},
    {CTLWFF, S::None},
    {COMPWFF, S::None},
    {ATOM, S::Leaf},
    {NUMBER, S::Leaf},
    {COMMA, S::None},
    {IMPLIES, S::Binary},
    {IFF, S::Binary},
    {OR, S::Binary},
    {XOR, S::Binary},
    {XNOR, S::Binary},
    {AND, S::Binary},
    {NOT, S::Unary},
    {EX, S::Unary},
    {AX, S::Unary},
    {EF, S::Unary},
    {AF, S::Unary},
    {EG, S::Unary},
    {AG, S::Unary},
    {SINCE, S::Binary},
    {BOUNDED_S, S::Unary},
    {UNTIL, S::Binary},
    {BOUNDED_U, S::Unary},
    {TRIGGERED, S::Binary},
    {RELEASES, S::Binary},
    {EBF, S::Unary},
    {EBG, S::Unary},
    {ABF, S::Unary},
    {ABG, S::Unary},
    {OP_NEXT, S::Unary},
    {OP_GLOBAL, S::Unary},
    {OP_FUTURE, S::Unary},
    {OP_PREC, S::Unary},
    {OP_NOTPRECNOT, S::Unary},
    {OP_HISTORICAL, S::Unary},
    {OP_ONCE, S::Unary},
    {EQUAL, S::Binary},
    {NOTEQUAL, S::Binary},
    {LT, S::Binary},
    {GT, S::Binary},
    {LE, S::Binary},
    {GE, S::Binary},
    {UNION, S::Binary},
    {SETIN, S::Binary},
    {MOD, S::Binary},
    {PLUS, S::Binary},
    {MINUS, S::Binary},
    {TIMES, S::Binary},
    {DIVIDE, S::Binary},
    {UMINUS, S::Unary},
    {NEXT, S::Unary},
    {SMALLINIT, S::None},
    {DOT, S::Leaf},
    {BIT, S::Leaf},
    {RANGE, S::None},
    {UNSIGNED_WORD, S::None},
    {SIGNED_WORD, S::None},
    {INT, S::None},
    {REAL, S::None},
    {CONTINUOUS, S::None},
    {NUMBER_UNSIGNED_WORD, S::Leaf},
    {NUMBER_SIGNED_WORD, S::Leaf},
    {NUMBER_FRAC, S::Leaf},
    {NUMBER_REAL, S::Leaf},
    {NUMBER_EXP, S::Leaf},
    {LSHIFT, S::Binary},
    {RSHIFT, S::Binary},
    {LROTATE, S::Binary},
    {RROTATE, S::Binary},
    {BIT_SELECTION, S::Leaf},
    {CONCATENATION, S::Binary},
    {CAST_BOOL, S::Unary},
    {CAST_WORD1, S::Unary},
    {CAST_SIGNED, S::Unary},
    {CAST_UNSIGNED, S::Unary},
    {EXTEND, S::Binary},
    {WORDARRAY, S::None},
    {WAREAD, S::Binary},
    {WAWRITE, S::Binary},
    {UWCONST, S::Leaf},
    {SWCONST, S::Leaf},
    {WRESIZE, S::Binary},
    {WSIZEOF, S::Unary},
    {CAST_TOINT, S::Unary},
    {COMPID, S::None},
    {ARRAY_TYPE, S::None},
    {ARRAY_DEF, S::None},
    {NFUNCTION, S::Binary},
    {NFUNCTION_TYPE, S::None},
    {FUN, S::None},
    {COUNT, S::Leaf},
    {FLOOR, S::Unary},
    {ITYPE, S::Leaf},
    {WORDARRAY_TYPE, S::None},
    {INTERNAL_ARRAY_STRUCT, S::None},
    {CONST_ARRAY, S::Binary},
    {INTARRAY, S::None},
    {INTARRAY_TYPE, S::None},
    {TYPEOF, S::Unary},
    {CAST_TO_UNSIGNED_WORD, S::Binary},
    {TIME, S::Leaf},
    {TIME_UNTIL, S::Unary},
    {TIME_SINCE, S::Unary},
    {X_TILDE, S::Unary},
    {Y_TILDE, S::Unary},
    {AT_NEXT, S::Binary},
    {AT_LAST, S::Binary},
    {PLUS_INFINITY, S::Leaf},
    {MATH_SIN, S::Unary},
    {MATH_COS, S::Unary},
    {MATH_TAN, S::Unary},
    {MATH_LN, S::Unary},
    {MATH_EXP, S::Unary},
    {MATH_POW, S::Binary},
    {MATH_ASIN, S::Unary},
    {MATH_ACOS, S::Unary},
    {MATH_ATAN, S::Unary},
    {MATH_SQRT, S::Unary},
    {MATH_PI, S::Leaf},
};

// The kinds whose term arguments are not what their shape says.
constexpr struct {
  // Node_kind_args searches these rows before it looks at the shape, so a row here wins. CASE is
  // Binary by shape but gives Ite, three arguments; ATTIME has the shape None and still gives
  // Binary, two arguments.
  int kind;
  NodeArgs args;
} kArgsRows[] = {
    {CASE, NodeArgs::Ite},      {IFTHENELSE, NodeArgs::Ite},  {BIT_SELECTION, NodeArgs::Selection},
    {ATTIME, NodeArgs::Binary}, {SMALLINIT, NodeArgs::Unary},
};

// The two ranges the rows cover, as arrays indexed from their first kind;
// a slot without a row stays unset (no shape, no row).
constexpr int kCoreFirst = NODE_CORE_KIND_FIRST;
// Both bounds are inclusive. A row whose kind lies outside the two ranges is dropped without an
// error, so a kind added past either end needs its bound moved as well as a row.
constexpr int kCoreLast = PLUS_INFINITY;
// The functions get a range and an array of their own, so the kinds between the two ranges take up
// no slots.
constexpr int kMathFirst = MATH_SIN;
constexpr int kMathLast = MATH_PI;

// The flag separates two cases that the shape alone cannot: ASSIGN has a row that says None, while
// a number in a range without a row also reads as None but keeps has_row false.
struct Slot {
  bool has_row = false;
  NodeShape shape = NodeShape::None;
};

// Builds the array for the kinds First to Last by a single pass over the rows, putting each at its
// kind's offset. If two rows name the same kind the later one silently replaces the earlier.
template <int First, int Last>
constexpr std::array<Slot, Last - First + 1> slots_of() {
  // The extra one is there because Last is included: a range from 10 to 12 needs three slots, with
  // kind 12 at index 2. The braces start every slot as unset.
  std::array<Slot, Last - First + 1> out{};
  for (const ShapeRow& r : kShapeRows) {
    // Both calls read the whole table, so each has to pass over the other range's rows; without
    // the test the index would leave the array.
    if (r.kind >= First && r.kind <= Last) out[r.kind - First] = Slot{true, r.shape};
  }
  return out;
}

// Being constexpr, the arrays are complete before any code runs, so even an initialiser of a
// static object elsewhere can ask for a shape.
constexpr auto kCoreSlots = slots_of<kCoreFirst, kCoreLast>();
constexpr auto kMathSlots = slots_of<kMathFirst, kMathLast>();

// Maps a kind to its slot in constant time, or to null outside both ranges. The bounds are tested
// before the subtraction, so any int may be passed, negative ones included. The slot is static and
// must not be freed.
const Slot* slot_of(int kind) {
  if (kind >= kCoreFirst && kind <= kCoreLast) return &kCoreSlots[kind - kCoreFirst];
  if (kind >= kMathFirst && kind <= kMathLast) return &kMathSlots[kind - kMathFirst];
  return nullptr;
}

}  // namespace

// None is the answer for a kind out of range, for a gap in a range and for a row that says None.
// Callers that must tell these apart use Node_kind_has_shape_row.
NodeShape Node_kind_shape(int kind) {
  const Slot* s = slot_of(kind);
  return s != nullptr ? s->shape : NodeShape::None;
}

// Needs both tests: a null slot means out of range, a slot with has_row false means a gap inside a
// range.
bool Node_kind_has_shape_row(int kind) {
  const Slot* s = slot_of(kind);
  return s != nullptr && s->has_row;
}

// Exceptions first, then the shape. BIT_SELECTION shows why the order matters: its shape is Leaf,
// which would give no arguments, but its row gives Selection.
NodeArgs Node_kind_args(int kind) {
  for (const auto& r : kArgsRows) {
    if (r.kind == kind) return r.args;
  }
  // There is no default label, so a compiler that warns about incomplete switches points here when
  // a shape is added.
  switch (Node_kind_shape(kind)) {
    case NodeShape::Leaf:
      return NodeArgs::Leaf;
    case NodeShape::Unary:
      return NodeArgs::Unary;
    case NodeShape::Binary:
      return NodeArgs::Binary;
    case NodeShape::List:
      return NodeArgs::List;
    case NodeShape::None:
    // A context node has children but is not a term with arguments, so it ends up with None just
    // like a kind that is no expression.
    case NodeShape::Context:
      break;
  }
  return NodeArgs::None;
}

// The two negative results are markers, so a caller has to test the sign before using the result
// as a size or loop bound.
int Node_args_count(NodeArgs args) {
  switch (args) {
    case NodeArgs::Leaf:
      return 0;
    case NodeArgs::Unary:
      return 1;
    case NodeArgs::Binary:
      return 2;
    case NodeArgs::Ite:
    case NodeArgs::Selection:
      return 3;
    case NodeArgs::List:
      // The length of a list depends on the node, not on its kind, so no number can be given here.
      return -1;
    case NodeArgs::None:
      break;
  }
  return -2;
}
