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

// How the children of a kind hold the arguments of the term it stands for,
// for the walkers that take a term apart into its arguments: as its shape
// says, except that the if-then-else kinds and the bit selection hold
// three, and two kinds a shape walk reports (ATTIME, SMALLINIT) hold
// arguments all the same.
enum class NodeArgs : unsigned char {
  None,       // no term of arguments
  Leaf,       // no argument
  Unary,      // the left child
  Binary,     // the left child, then the right one
  List,       // CONS: the elements of the list
  Ite,        // CASE, IFTHENELSE: ((condition . then) . else)
  Selection,  // BIT_SELECTION: (word . (high . low))
};

// The shape of kind: the core kinds, the extension's (AT_NEXT, AT_LAST,
// PLUS_INFINITY) and the mathematical functions; None for any other.
NodeShape Node_kind_shape(int kind);

// The arguments of kind's terms; None where Node_kind_shape is None (but
// for the two kinds above) or Context.
NodeArgs Node_kind_args(int kind);
// Their number: 0 to 3, -1 for a list, -2 for no term of arguments.
int Node_args_count(NodeArgs args);

// Whether kind has a row of its own in the table (every kind of the
// ranges above does).
bool Node_kind_has_shape_row(int kind);

#endif
