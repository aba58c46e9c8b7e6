// The shape of every expression node kind: which children an expression
// walk visits, written once for the walkers that go by shape rather than
// by kind. A kind that is no expression (a declaration, a section, a
// command) has the shape None, which a walk reports.
#ifndef TELD_CHECKER_CORE_NODE_NODESHAPE_H
#define TELD_CHECKER_CORE_NODE_NODESHAPE_H

enum class NodeShape : unsigned char {
  None,     // no expression: a walk reports it
  Leaf,     // visited whole: names, constants, types, ranges
  Unary,    // the left child (car) only
  Binary,   // the left child, then the right one (cdr)
  List,     // CONS: the element, then the rest when there is one
  Context,  // CONTEXT: the context when there is one, then the body
};

// The shape of kind: the core kinds, the extension's (AT_NEXT, AT_LAST,
// PLUS_INFINITY) and the mathematical functions; None for any other.
NodeShape Node_kind_shape(int kind);

// Whether kind has a row of its own in the table (every kind of the
// ranges above does).
bool Node_kind_has_shape_row(int kind);

#endif
