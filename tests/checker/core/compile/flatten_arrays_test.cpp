// Flattening of arrays: constant and variable indices, READ and WRITE,
// constant arrays, comparisons and assignments of whole arrays. Variable
// indices are checked against constant ones: substituting each index value
// into the case chain and simplifying gives the constant access.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "flatten_fixture.h"

namespace {

// Checks array flattening by comparing node pointers: expressions built by hand go through flat or
// expand, and the result must be the very node expected. SetUp declares two arrays with equal
// bounds and two integer indices, which the tests share. For variable indices the tests flatten
// once to get a case chain, put numbers in with substitute, reduce it with simplify, and compare
// with flattening the constant access directly. Faulty input goes through failure_of, and its
// report is searched for a fragment of the expected message.
class FlattenArraysTest : public FlattenTest {
 protected:
  void SetUp() override {
    FlattenTest::SetUp();
    // Equal bounds 0..2 let a and b be compared and assigned element by element. The indices are
    // plain integers, so they can also take values outside those bounds.
    a = bool_array(top("a"), 0, 2);
    b = bool_array(top("b"), 0, 2);
    i = state("i", integer());
    j = state("j", integer());
  }
  node_ptr read(node_ptr array, node_ptr index) { return op(WAREAD, array, index); }
  node_ptr write(node_ptr array, node_ptr index, node_ptr value) {
    // A node has two children, so index and value share a second WAWRITE node on the right.
    return op(WAWRITE, array, op(WAWRITE, index, value));
  }
  // e with every occurrence of the names in values replaced, rebuilt as found
  // nodes.
  node_ptr substitute(node_ptr e, const std::map<node_ptr, node_ptr>& values) {
    if (e == Nil) return Nil;
    // The lookup comes before the leaf test because the names to replace can themselves be ATOM or
    // DOT nodes, which are returned whole below.
    auto it = values.find(e);
    if (it != values.end()) return it->second;
    // Names are not taken apart, and an array struct is returned as it is, so an occurrence inside
    // a struct is not replaced.
    if (node_is_leaf(e) || node_get_type(e) == ATOM || node_get_type(e) == DOT ||
        node_get_type(e) == INTERNAL_ARRAY_STRUCT) {
      return e;
    }
    return op(node_get_type(e), substitute(car(e), values), substitute(cdr(e), values));
  }
  node_ptr simplify(node_ptr e) { return normal(ExprMgr_simplify(em, st, e)); }

  node_ptr a = Nil, b = Nil, i = Nil, j = Nil;
};

TEST_F(FlattenArraysTest, ConstantIndicesAndTheirErrors) {
  EXPECT_EQ(flat(op(ARRAY, atom("a"), num(1))), elem(a, 1));
  // The index is evaluated before the bounds check: 1 + 1 selects element 2.
  EXPECT_EQ(flat(op(ARRAY, atom("a"), op(PLUS, num(1), num(1)))), elem(a, 2));
  // The next operator moves from the array to the selected element, so next(a)[0] becomes
  // next(a[0]).
  EXPECT_EQ(flat(op(ARRAY, op(NEXT, atom("a")), num(0))), op(NEXT, elem(a, 0)));
  // A subscript looks through the DEFINE: d[2] is a's element, not an access that still names d.
  define(top("d"), Nil, atom("a"));
  EXPECT_EQ(flat(op(ARRAY, atom("d"), num(2))), elem(a, 2));

  struct Bad {
    node_ptr input;
    const char* message;
  } bad[] = {
      {op(ARRAY, atom("a"), num(5)), "array index has value 5 which is outside of allowed range [0, 2]"},
      {op(ARRAY, atom("a"), op(UMINUS, num(1))), "array index has value -1 which is outside of allowed range [0, 2]"},
      {op(ARRAY, op(NEXT, op(NEXT, atom("a"))), num(0)), "Nested next operator.\n"},
      {op(ARRAY, atom("i"), num(0)), "left hand side of index sub-scripting is not an array"},
  };
  for (const Bad& c : bad) {
    const std::string text = failure_of([&] { Compile_FlattenSexp(st, c.input, Nil); });
    EXPECT_NE(text.find(c.message), std::string::npos) << c.message << " in: " << text;
  }
}

TEST_F(FlattenArraysTest, VariableIndexBuildsACaseChain) {
  node_ptr chain = flat(op(ARRAY, atom("a"), atom("i")));
  node_ptr expected = ErrorMgr_failure_make(errmgr, "array access out of bounds", FAILURE_ARRAY_OUT_OF_BOUNDS, 0);
  // Built from the last index backwards so that index 0 is tested first: i = 0 gives a[0], else i
  // = 1 gives a[1], else i = 2 gives a[2], else the failure.
  for (int k = 2; k >= 0; --k) expected = ite(ExprMgr_equal(em, i, num(k), st), elem(a, k), expected);
  // the failure's line is the line being flattened: compare around it
  ASSERT_EQ(node_get_type(chain), node_get_type(expected));
  // In each step car is the condition with its value and cdr is the rest of the chain. After three
  // steps only the failure node is left, and it is compared by type and kind alone.
  node_ptr tail = chain;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(car(tail), normal(car(expected))) << k;
    tail = cdr(tail);
    expected = cdr(expected);
  }
  EXPECT_EQ(node_get_type(tail), FAILURE);
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, tail), FAILURE_ARRAY_OUT_OF_BOUNDS);

  // a one-bit index can only reach the first two elements of 0..3
  node_ptr c = bool_array(top("c"), 0, 3);
  node_ptr u = state("u", uword(1));
  node_ptr mux = flat(op(ARRAY, atom("c"), atom("u")));
  EXPECT_EQ(car(mux), normal(op(COLON, op(EQUAL, u, uw(0, 1)), elem(c, 0))));
  EXPECT_EQ(car(cdr(mux)), normal(op(COLON, op(EQUAL, u, uw(1, 1)), elem(c, 1))));
  // The failure stays as the last branch even though 0 and 1 are all the values a one-bit word
  // has.
  EXPECT_EQ(node_get_type(cdr(cdr(mux))), FAILURE);
}

TEST_F(FlattenArraysTest, SubstitutedIndicesGiveTheConstantAccess) {
  // one and two dimensions, the array also under next
  node_ptr g = top("g");
  // Each level is declared separately: g itself, then g[0] and g[1] as arrays, then their six
  // boolean elements.
  SymbLayer_declare_variable_array(layer, g, SymbType_create_array(SymbType_create_array(boolean(), 0, 2), 0, 1));
  for (int r = 0; r <= 1; ++r) {
    SymbLayer_declare_variable_array(layer, elem(g, r), SymbType_create_array(boolean(), 0, 2));
    for (int k = 0; k <= 2; ++k) SymbLayer_declare_state_var(layer, elem(elem(g, r), k), boolean());
  }
  struct Shape {
    std::function<node_ptr(node_ptr, node_ptr)> access;  // (first index, second index)
    bool two_indices;
  } shapes[] = {
      {[&](node_ptr x, node_ptr) { return op(ARRAY, atom("a"), x); }, false},
      {[&](node_ptr x, node_ptr) { return op(ARRAY, op(NEXT, atom("b")), x); }, false},
      {[&](node_ptr x, node_ptr y) { return op(ARRAY, op(ARRAY, atom("g"), x), y); }, true},
  };
  for (const Shape& shape : shapes) {
    // Mode 0 keeps DEFINE names and mode 1 expands them; array accesses must agree in both.
    for (int mode : {0, 1}) {
      node_ptr variable = shape.access(atom("i"), atom("j"));
      node_ptr chain = mode == 0 ? flat(variable) : expand(variable);
      // The values run past both ends of the bounds. For g, whose first index is 0..1, both 2 and
      // 3 are outside. Shapes with one index hold vj at 0, giving 5 accesses, against 25 for g.
      for (int vi = -1; vi <= 3; ++vi) {
        for (int vj = shape.two_indices ? -1 : 0; vj <= (shape.two_indices ? 3 : 0); ++vj) {
          // With i = 1, for example, the tests for 0 and 2 become false and the chain reduces to
          // element 1.
          node_ptr got = simplify(substitute(chain, {{i, num(vi)}, {j, num(vj)}}));
          node_ptr constant = shape.access(num(vi), num(vj));
          node_ptr direct = Nil;
          const bool failed = reports([&] { direct = flat(constant); });
          // A constant index out of range is reported as an error, while the substituted chain
          // reduces to its FAILURE node, so the two outcomes are matched here rather than compared
          // as nodes.
          if (failed) {
            EXPECT_EQ(node_get_type(got), FAILURE) << show(wff(), constant);
          } else {
            EXPECT_EQ(got, direct) << show(wff(), constant);
          }
        }
      }
    }
  }
}

TEST_F(FlattenArraysTest, WriteAndConstantArraysBuildStructs) {
  // After writing TRUE at 1, reading 1 gives the new value and reading 2 still gives a's own
  // element.
  EXPECT_EQ(flat(op(ARRAY, write(atom("a"), num(1), T()), num(1))), T());
  EXPECT_EQ(flat(read(write(atom("a"), num(1), T()), num(2))), elem(a, 2));
  EXPECT_NE(failure_of([&] {
              Compile_FlattenSexp(st, write(atom("a"), num(3), T()), Nil);
            }).find("array index has value 3 which is outside of allowed range [0, 2]"),
            std::string::npos);

  node_ptr s = Compile_FlattenSexp(st, write(atom("a"), atom("j"), T()), Nil);
  ASSERT_EQ(node_get_type(s), INTERNAL_ARRAY_STRUCT);
  EXPECT_EQ(Compile_get_internal_array_lower_bound(s), 0);
  EXPECT_EQ(Compile_get_internal_array_upper_bound(s), 2);
  // A variable write makes each element conditional: element 1 keeps a[1] while j != 1 and is TRUE
  // otherwise. Position 1 is element 1 only because the lower bound is 0.
  EXPECT_EQ(normal(Compile_get_internal_array_local_array(s)[1]),
            normal(ite(ExprMgr_notequal(em, j, num(1), st), elem(a, 1), T())));
  // the same write again is the same struct
  EXPECT_EQ(Compile_FlattenSexp(st, write(atom("a"), atom("j"), T()), Nil), s);

  bool_array(top("c"), 1, 3);
  node_ptr k = Compile_FlattenSexp(st, op(CONST_ARRAY, op(TYPEOF, atom("c")), F()), Nil);
  ASSERT_EQ(node_get_type(k), INTERNAL_ARRAY_STRUCT);
  EXPECT_EQ(Compile_get_internal_array_lower_bound(k), 1);
  EXPECT_EQ(Compile_get_internal_array_upper_bound(k), 3);
  ASSERT_EQ(Compile_get_internal_array_local_array_size(k), 3);
  // Positions in the local array count from zero whatever the bounds are, so 0..2 hold the
  // elements 1..3.
  for (int e = 0; e < 3; ++e) EXPECT_EQ(Compile_get_internal_array_local_array(k)[e], F());
  // (the expression manager may fold the out-of-range tail of a chain of
  // constants away, so only values in range are checked)
  node_ptr chain = flat(op(ARRAY, op(CONST_ARRAY, op(TYPEOF, atom("c")), F()), atom("j")));
  for (int v = 1; v <= 3; ++v) EXPECT_EQ(simplify(substitute(chain, {{j, num(v)}})), F()) << v;

  // a DEFINE whose body is a struct is the struct even in mode 0
  define(top("w"), Nil, write(atom("a"), num(0), F()));
  EXPECT_EQ(node_get_type(flat(atom("w"))), INTERNAL_ARRAY_STRUCT);
  EXPECT_EQ(flat(op(ARRAY, atom("w"), num(0))), F());
}

TEST_F(FlattenArraysTest, WholeArrayComparisonsAndAssignments) {
  auto eq = [&](int k) { return op(EQUAL, elem(a, k), elem(b, k)); };
  // The conjunction nests to the right, e0 & (e1 & e2). Inequality has the same shape with OR,
  // since one differing element is enough.
  EXPECT_EQ(flat(op(EQUAL, atom("a"), atom("b"))), op(AND, eq(0), op(AND, eq(1), eq(2))));
  auto ne = [&](int k) { return op(NOTEQUAL, elem(a, k), elem(b, k)); };
  EXPECT_EQ(flat(op(NOTEQUAL, atom("a"), atom("b"))), op(OR, ne(0), op(OR, ne(1), ne(2))));

  // As with reading, next ends up on each element of the left side.
  auto assign = [&](int k) { return op(EQDEF, op(NEXT, elem(a, k)), elem(b, k)); };
  EXPECT_EQ(flat(op(EQDEF, op(NEXT, atom("a")), atom("b"))), op(AND, assign(0), op(AND, assign(1), assign(2))));
  // A scalar assignment keeps its form, and only the name inside init is resolved.
  EXPECT_EQ(flat(op(EQDEF, op(SMALLINIT, atom("i")), num(3))), op(EQDEF, op(SMALLINIT, i), num(3)));

  // A DEFINE is rejected on the left even when its body is just a variable.
  define(top("d"), Nil, atom("i"));
  state("w", uword(4));
  struct Bad {
    node_ptr input;
    const char* message;
  } bad[] = {
      {op(EQDEF, atom("d"), num(1)), "A variable is expected in left-hand-side of assignment:"},
      {op(EQDEF, op(ARRAY, atom("a"), atom("i")), T()),
       "Expressions not allowed in array subscripts on left hand side of assignments"},
      {op(EQDEF, op(BIT_SELECTION, atom("w"), op(COLON, num(1), num(0))), uw(0, 2)),
       "Error: Current version does not support assignment of bit selections.\n"},
  };
  for (const Bad& c : bad) {
    const std::string text = failure_of([&] { Compile_FlattenSexp(st, c.input, Nil); });
    EXPECT_NE(text.find(c.message), std::string::npos) << c.message << " in: " << text;
  }
}

TEST_F(FlattenArraysTest, WordArraysThatAreNotExpandedStayWhole) {
  // Only the array as a whole is declared, with no element variables. READ and WRITE therefore
  // keep their nodes and only the names and index inside are resolved.
  SymbType_ptr t = SymbType_create(env, TAG_WORDARRAY, op(CONS, num(2), (node_ptr)SymbTablePkg_boolean_type(env)));
  SymbLayer_declare_variable_array(layer, top("wa"), t);
  node_ptr index = state("x", uword(2));
  EXPECT_EQ(flat(read(atom("wa"), atom("x"))), op(WAREAD, top("wa"), index));
  EXPECT_EQ(flat(write(atom("wa"), atom("x"), T())), op(WAWRITE, top("wa"), op(WAWRITE, index, T())));
}

}  // namespace
