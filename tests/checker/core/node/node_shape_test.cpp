// The node-kind shape table: every kind of the ranges it covers has a row,
// the shapes the walkers rely on, and the term arguments of each kind.
#include <gtest/gtest.h>

#include "checker/core/node/NodeShape.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"

namespace {

// Numbers for which node_kind_name gives null are skipped, so gaps in the range need no row, while
// a kind that has a name but no row fails here under that name.
TEST(NodeShapeTable, EveryKindHasARow) {
  for (int kind = NODE_CORE_KIND_FIRST; kind <= NODE_CORE_KIND_LAST; ++kind) {
    if (node_kind_name(kind) == nullptr) continue;
    EXPECT_TRUE(Node_kind_has_shape_row(kind)) << node_kind_name(kind);
  }
  // The casts give the braced list one element type, which a range-for over it needs.
  for (int kind : {static_cast<int>(AT_NEXT), static_cast<int>(AT_LAST), static_cast<int>(PLUS_INFINITY)}) {
    EXPECT_TRUE(Node_kind_has_shape_row(kind)) << kind;
  }
  for (int kind = MATH_SIN; kind <= MATH_PI; ++kind) EXPECT_TRUE(Node_kind_has_shape_row(kind)) << kind;
}

// CASE is Binary here, by its two child words, though the next test gives it three term arguments.
TEST(NodeShapeTable, ShapesOfTheKindsWalkersTellApart) {
  const struct {
    int kind;
    NodeShape shape;
  } cases[] = {
      {ATOM, NodeShape::Leaf},    {DOT, NodeShape::Leaf},        {NUMBER, NodeShape::Leaf},
      {TWODOTS, NodeShape::Leaf}, {MATH_PI, NodeShape::Leaf},    {NOT, NodeShape::Unary},
      {NEXT, NodeShape::Unary},   {MATH_SIN, NodeShape::Unary},  {AND, NodeShape::Binary},
      {CASE, NodeShape::Binary},  {MATH_POW, NodeShape::Binary}, {AT_NEXT, NodeShape::Binary},
      {CONS, NodeShape::List},    {CONTEXT, NodeShape::Context}, {MODULE, NodeShape::None},
      {ASSIGN, NodeShape::None},
  };
  for (const auto& c : cases) EXPECT_EQ(Node_kind_shape(c.kind), c.shape) << c.kind;
  // Outside the table: no row, no expression.
  for (int kind : {0, static_cast<int>(NODE_CORE_KIND_FIRST), 131, 5000, static_cast<int>(TELD_KIND_LAST)}) {
    // The shape alone cannot show that a row is absent, since MODULE and ASSIGN are expected to be
    // None as well.
    EXPECT_FALSE(Node_kind_has_shape_row(kind)) << kind;
    EXPECT_EQ(Node_kind_shape(kind), NodeShape::None) << kind;
  }
}

TEST(NodeShapeTable, TermArgumentsFollowTheShapeButForFiveKinds) {
  const struct {
    int kind;
    NodeArgs args;
    int count;
  } cases[] = {
      {ATOM, NodeArgs::Leaf, 0},
      {NOT, NodeArgs::Unary, 1},
      {AND, NodeArgs::Binary, 2},
      {CONS, NodeArgs::List, -1},
      {CASE, NodeArgs::Ite, 3},
      {IFTHENELSE, NodeArgs::Ite, 3},
      {BIT_SELECTION, NodeArgs::Selection, 3},
      {ATTIME, NodeArgs::Binary, 2},
      {SMALLINIT, NodeArgs::Unary, 1},
      {CONTEXT, NodeArgs::None, -2},
      {MODULE, NodeArgs::None, -2},
      {5000, NodeArgs::None, -2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Node_kind_args(c.kind), c.args) << c.kind;
    // A negative count is a mark, not a number of arguments: -1 for a list, whose length the kind
    // does not fix, and -2 for a kind without term arguments. CASE gives 3 because its left child
    // is a COLON: in (c : a) : b the terms are c, a and b.
    EXPECT_EQ(Node_args_count(Node_kind_args(c.kind)), c.count) << c.kind;
  }
}

}  // namespace
