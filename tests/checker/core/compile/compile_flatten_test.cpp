// Contexts, constant numbers, define chains, ranges and the integer casts
// of words (checked by evaluating them on every word value).
#include <gtest/gtest.h>

#include <cstdint>

#include "flatten_fixture.h"
#include "checker/core/utils/WordNumber.h"

namespace {

class CompileFlattenTest : public FlattenTest {};

// EXPECT_EQ compares node pointers here, so the functions must return the very nodes that in(),
// elem() and top() give, not merely nodes of equal shape.
TEST_F(CompileFlattenTest, ContextsAreJoinedAndPopped) {
  node_ptr ab = in(top("a"), "b");
  EXPECT_EQ(CompileFlatten_concat_contexts(env, ab, atom("c")), in(ab, "c"));
  // The context goes below the index: joining a.b with x[1] gives a.b.x[1], the array node staying
  // outermost.
  EXPECT_EQ(CompileFlatten_concat_contexts(env, ab, fresh(ARRAY, atom("x"), num(1))), elem(in(ab, "x"), 1));
  EXPECT_EQ(CompileFlatten_concat_contexts(env, ab, Nil), ab);
  EXPECT_EQ(CompileFlatten_concat_contexts(env, Nil, fresh(DOT, Nil, atom("y"))), top("y"));
  // The Nil at the root of the second name is where the context goes, so a joined with b.c is
  // a.b.c.
  EXPECT_EQ(CompileFlatten_concat_contexts(env, top("a"), fresh(DOT, fresh(DOT, Nil, atom("b")), atom("c"))),
            in(ab, "c"));
  // One pop drops the index together with the name it belongs to: a.b[3] becomes a, the same as
  // for a.b.
  EXPECT_EQ(CompileFlatten_pop_context(env, elem(ab, 3)), top("a"));
  EXPECT_EQ(CompileFlatten_pop_context(env, ab), top("a"));
  EXPECT_EQ(CompileFlatten_pop_context(env, top("a")), Nil);
  EXPECT_EQ(CompileFlatten_pop_context(env, Nil), Nil);
}

TEST_F(CompileFlattenTest, NumbersRangesAndDefineChains) {
  node_ptr m = top("m");
  node_ptr v = state("v", boolean());
  node_ptr c = state("c", integer());
  define(top("d"), Nil, op(PLUS, num(2), num(3)));
  define(in(m, "f"), m, op(MINUS, num(7), num(2)));
  // f is written without a context and must be found in m: m.f is 7 - 2 = 5, so m.e is 5 * 2 = 10.
  define(in(m, "e"), m, op(TIMES, atom("f"), num(2)));
  EXPECT_EQ(CompileFlatten_resolve_number(st, atom("d"), Nil), num(5));
  EXPECT_EQ(CompileFlatten_resolve_number(st, op(CONTEXT, m, atom("e")), Nil), num(10));
  EXPECT_EQ(CompileFlatten_resolve_number(st, uw(3, 4), Nil), uw(3, 4));
  // A variable has no constant value, and the answer is Nil instead of a report.
  EXPECT_EQ(CompileFlatten_resolve_number(st, atom("v"), Nil), Nil);
  EXPECT_EQ(CompileFlatten_resolve_number(st, Nil, Nil), Nil);

  // A range whose lower end is above the upper one is empty, not an error.
  EXPECT_EQ(CompileFlatten_expand_range(env, 3, 1), Nil);
  EXPECT_EQ(CompileFlatten_expand_range(env, 1, 3), op(CONS, num(1), op(CONS, num(2), op(CONS, num(3), Nil))));

  // The chain a, b, c ends at c because c is a variable; under NEXT the operator is kept around
  // the resolved name.
  define(top("a"), Nil, atom("b"));
  define(top("b"), Nil, atom("c"));
  EXPECT_EQ(CompileFlatten_resolve_define_chains(st, atom("a"), Nil), c);
  EXPECT_EQ(CompileFlatten_resolve_define_chains(st, op(NEXT, atom("a")), Nil), op(NEXT, c));
  EXPECT_EQ(CompileFlatten_resolve_define_chains(st, atom("v"), Nil), v);

  node_ptr values = NodeMgr_new_lined_node(nodes, CONS, fresh(PLUS, num(1), num(2)),
                                           NodeMgr_new_lined_node(nodes, CONS, atom("k"), Nil, 8), 7);
  node_ptr normalised = CompileFlatten_normalise_value_list(env, values);
  EXPECT_EQ(car(normalised), atom("k"));
  EXPECT_EQ(node_get_lineno(normalised), 8);
  EXPECT_EQ(car(cdr(normalised)), op(PLUS, num(1), num(2)));
  EXPECT_EQ(node_get_lineno(cdr(normalised)), 7);
}

TEST_F(CompileFlattenTest, IntegerCastOfWordsEvaluatesToTheWordsValue) {
  WordNumberMgr_ptr wm = WORD_NUMBER_MGR(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  node_ptr w = top("w");
  for (bool is_signed : {false, true}) {
    for (int width = 1; width <= 5; ++width) {
      SymbType_ptr type =
          is_signed ? SymbTablePkg_signed_word_type(env, width) : SymbTablePkg_unsigned_word_type(env, width);
      // The cast depends on the type alone, so it is built once per width, and the loop below puts
      // each value in place of w.
      node_ptr cast = compile_flatten_rewrite_word_toint_cast(env, w, type);
      for (uint64_t bits = 0; bits < ((uint64_t)1 << width); ++bits) {
        WordNumber_ptr value = WordNumberMgr_integer_to_word_number(wm, bits, width);
        node_ptr constant = op(is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, (node_ptr)value);
        // every bit selection of w reads the constant's bit
        std::function<node_ptr(node_ptr)> put = [&](node_ptr e) -> node_ptr {
          if (e == Nil) return Nil;
          // The unsigned constant serves signed words too, since the bits are the same and the
          // sign is the business of the cast. This test must come before the general descent,
          // which would take w apart.
          if (e == w) return op(NUMBER_UNSIGNED_WORD, (node_ptr)value);
          // Leaves are returned before car and cdr are used, because what a leaf such as a number
          // holds is not a node.
          if (node_is_leaf(e)) return e;
          return op(node_get_type(e), put(car(e)), put(cdr(e)));
        };
        // For width 3 and bits 5 (binary 101) the unsigned value is 5 and the signed one 5 - 8 =
        // -3.
        const int64_t expected = is_signed ? WordNumber_get_signed_value(value) : (int64_t)bits;
        EXPECT_EQ(normal(ExprMgr_simplify(em, st, put(cast))), num((int)expected))
            << (is_signed ? "signed " : "unsigned ") << width << " bits " << bits << " " << show(wff(), constant);
      }
    }
  }
  EXPECT_EQ(compile_flatten_rewrite_word_toint_cast(env, w, SymbTablePkg_boolean_type(env)), Nil);
  // These are the first widths past the limits named in the message: 32 against 31 for unsigned
  // words, 33 against 32 for signed ones.
  for (SymbType_ptr wide : {SymbTablePkg_unsigned_word_type(env, 32), SymbTablePkg_signed_word_type(env, 33)}) {
    EXPECT_NE(failure_of([&] {
                compile_flatten_rewrite_word_toint_cast(env, w, wide);
              }).find("Invalid word to int cast. (Max word width is 32 for signed words, 31 for unsigned words): "),
              std::string::npos);
  }
}

TEST_F(CompileFlattenTest, AssignmentToABitSelectionIsRefused) {
  node_ptr sel = NodeMgr_new_lined_node(nodes, BIT_SELECTION, top("w"), op(COLON, num(1), num(0)), 9);
  const std::string text = failure_of([&] { error_bit_selection_assignment_not_supported(env, sel); });
  EXPECT_NE(text.find("line 9: Bit selection '"), std::string::npos) << text;
  EXPECT_NE(text.find("':\nError: Current version does not support assignment of bit selections.\n"), std::string::npos)
      << text;
  // The line number is global and outlives the test, so it is set to 0 for whatever runs next in
  // the same process.
  marvo_yylineno = 0;
}

}  // namespace
