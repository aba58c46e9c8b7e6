// Flattening framework and core rules: the define cache and its markers,
// names and parameters, casts, word constants, properties, dispatch errors.
#include <gtest/gtest.h>

#include <cstdint>

#include "flatten_fixture.h"
#include "checker/core/utils/WordNumber.h"

namespace {

// Exercises flattening from name lookup to dispatch, comparing results as node pointers and errors
// by fragments of the reported text. Names are resolved in a context, and DEFINE bodies are
// flattened through a cache that the first tests inspect directly. Later tests cover rewriting of
// casts and counts, word constants, line numbers in reports and properties. The last ones flatten
// results a second time and send a node to walkers that cannot flatten it. Some tests depend on
// the order of their steps, because the cache, the current line and the registered walkers keep
// state between calls.
class FlattenCoreTest : public FlattenTest {};

TEST_F(FlattenCoreTest, CircularDefinesAreReportedOnlyWhenCircular) {
  define(top("a"), Nil, atom("b"));
  define(top("b"), Nil, atom("a"));
  // Expanding a needs b, whose body needs a again while a is still in progress, and that is what
  // gets reported.
  std::string text = failure_of([&] { Compile_FlattenSexpExpandDefine(st, atom("a"), Nil); });
  EXPECT_NE(text.find("recursively defined: a"), std::string::npos) << text;

  // A report that leaves an expansion must not leave the in-progress marker
  // behind: asked again, the define is undefined-bodied, not recursive.
  define(top("d"), Nil, op(AND, atom("ghost"), atom("ghost")));
  // The second round would say "recursively defined" if the first had left its marker in the
  // cache. The lookup at the end of each round checks the same thing directly.
  for (int round = 0; round < 2; ++round) {
    text = failure_of([&] { Compile_FlattenSexpExpandDefine(st, atom("d"), Nil); });
    EXPECT_NE(text.find("\"ghost\" undefined"), std::string::npos) << round << ": " << text;
    EXPECT_EQ(text.find("recursively defined"), std::string::npos) << round << ": " << text;
    EXPECT_EQ(find_assoc(MasterCompileFlattener_get_define_cache(st), top("d")), nullptr);
  }
  // the definition stack is empty again after each report
  EXPECT_TRUE(ErrorMgr_io_atom_is_empty(errmgr));
}

TEST_F(FlattenCoreTest, DefineNamesKeptInModeZeroWithBodyCachedUntilRemoved) {
  node_ptr x = state("x", integer());
  node_ptr d = define(top("d"), Nil, op(PLUS, atom("x"), num(1)));
  node_ptr body = op(PLUS, x, num(1));
  hash_ptr cache = MasterCompileFlattener_get_define_cache(st);

  // Mode 0 returns the name d unchanged but still flattens the body and caches it, as the next
  // check shows. Only expand puts the body in place of the name.
  EXPECT_EQ(flat(atom("d")), d);
  EXPECT_EQ(normal((node_ptr)find_assoc(cache, d)), body);
  EXPECT_EQ(expand(op(NOT, atom("d"))), op(NOT, body));

  Flatten_remove_symbol_info(env, d);
  EXPECT_EQ(find_assoc(cache, d), nullptr);
  // Asking for the definition computes the body again and refills the cache. Without this entry
  // the check for an empty cache further down would hold trivially.
  EXPECT_EQ(normal(Flatten_GetDefinition(st, d, 1)), body);
  EXPECT_NE(find_assoc(cache, d), nullptr);

  // removing any symbol empties the whole cache
  SymbLayer_declare_state_var(layer, top("spare"), integer());
  SymbLayer_remove_var(layer, top("spare"));
  EXPECT_EQ(st_count(cache), 0);

  // An empty expression is valid input and gives an empty result.
  EXPECT_EQ(Compile_FlattenSexp(st, Nil, Nil), Nil);
  EXPECT_NE(failure_of([&] { Flatten_GetDefinition(st, top("nothing"), 0); }).find("\"nothing\" undefined"),
            std::string::npos);
}

TEST_F(FlattenCoreTest, NamesConstantsAndParametersInContexts) {
  node_ptr m = top("m");
  node_ptr b = state("b", boolean());
  node_ptr c = state("c", boolean());
  SymbLayer_declare_state_var(layer, in(m, "v"), boolean());
  SymbLayer_declare_constant(layer, atom("k"));
  // m.p is bound to the caller's expression b & c
  SymbLayer_declare_parameter(layer, in(m, "p"), Nil, op(AND, atom("b"), atom("c")));

  // From context m, v becomes m.v, while p is replaced by the caller's expression.
  EXPECT_EQ(flat(op(OR, atom("v"), atom("p")), m), op(OR, in(m, "v"), op(AND, b, c)));
  EXPECT_EQ(flat(op(CONTEXT, m, atom("v"))), in(m, "v"));
  // A declared constant is not qualified with the context.
  EXPECT_EQ(flat(atom("k"), m), atom("k"));
  // A dotted path built from raw atoms ends up as the same node as the qualified name.
  EXPECT_EQ(flat(op(DOT, op(DOT, Nil, atom("m")), atom("v"))), in(m, "v"));
  // The report shows the name after qualification, m.w, not the w that was asked for.
  EXPECT_NE(failure_of([&] { Compile_FlattenSexp(st, atom("w"), m); }).find("\"m.w\" undefined"), std::string::npos);
}

TEST_F(FlattenCoreTest, CastsAndCount) {
  node_ptr b = state("b", boolean());
  node_ptr a = state("a", boolean());
  node_ptr i = state("i", integer());
  node_ptr w = state("w", uword(3));
  node_ptr w1 = state("w1", uword(1));
  // The expected integer form of a boolean x is "x ? 1 : 0".
  auto toint = [&](node_ptr x) { return op(IFTHENELSE, op(COLON, x, num(1)), num(0)); };

  // Casts that change nothing disappear, as for a boolean cast to boolean or an integer to
  // integer, while a word cast to integer keeps its node. An integer becomes FALSE when equal to 0
  // and TRUE otherwise. The count adds its operands in reverse, so count(a, b) gives b's term plus
  // a's. The amount of extend stays 1 + 1, unfolded.
  struct Case {
    node_ptr input, expected;
  } cases[] = {
      {op(CAST_BOOL, atom("b")), b},
      {op(CAST_BOOL, atom("i")), op(CASE, op(COLON, op(EQUAL, i, num(0)), F()), T())},
      {op(CAST_BOOL, atom("w1")), op(CASE, op(COLON, op(EQUAL, w1, uw(0, 1)), F()), T())},
      {op(CAST_TOINT, atom("b")), toint(b)},
      {op(CAST_TOINT, atom("i")), i},
      {op(CAST_TOINT, atom("w")), op(CAST_TOINT, w)},
      {op(COUNT, op(CONS, atom("a"), op(CONS, atom("b")))), op(PLUS, toint(b), toint(a))},
      {op(FLOOR, atom("i")), i},
      {op(WSIZEOF, atom("w")), num(3)},
      {op(EXTEND, atom("w"), op(PLUS, num(1), num(1))), op(EXTEND, w, op(PLUS, num(1), num(1)))},
  };
  for (const Case& c : cases) EXPECT_EQ(flat(c.input), c.expected) << show(wff(), c.input);

  // The bounded operator fails because its range 3..1 has the low end above the high end.
  struct Bad {
    node_ptr input;
    const char* message;
  } bad[] = {
      {op(CAST_BOOL, atom("w")), "Invalid boolean cast (Expected word1, boolean or integer expression): "},
      {op(COUNT, op(CONS, atom("i"))), "Expected boolean expressions in count operator: "},
      {op(WSIZEOF, atom("b")), "sizeof operator applied to a non-word operand: "},
      {op(EXTEND, atom("w"), atom("i")), "extend expression with non constant size specifier: "},
      {op(WRESIZE, atom("w"), atom("i")), "resize expression with non constant size specifier: "},
      {op(EBF, atom("b"), op(TWODOTS, num(3), num(1))), "Invalid subrange: "},
      {op(SMALLINIT, atom("b")), "flattener_core_flatten: unhandled node "},
      {fresh(SELF, Nil), "flattener_core_flatten: invalid usage of identifier \"self\"\n"},
  };
  for (const Bad& c : bad) {
    const std::string text = failure_of([&] { Compile_FlattenSexp(st, c.input, Nil); });
    EXPECT_NE(text.find(c.message), std::string::npos) << c.message << " in: " << text;
  }
}

TEST_F(FlattenCoreTest, WordConstantsAgreeWithWordArithmetic) {
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  for (int width = 1; width <= 8; ++width) {
    const int64_t span = (int64_t)1 << width;
    // The values reach beyond both signed and unsigned limits; for width 3 they run from -9 to 8.
    for (int64_t v = -span - 1; v <= span; ++v) {
      for (int kind : {UWCONST, SWCONST}) {
        // Both kinds accept negative values down to half the span, and they differ only at the
        // top. For width 3, uwconst takes -4..7 and swconst takes -4..3.
        const bool representable = kind == UWCONST ? (v >= -span / 2 && v < span) : (v >= -span / 2 && v < span / 2);
        node_ptr result = Nil;
        const bool failed = reports([&] { result = Compile_FlattenSexp(st, op(kind, num((int)v), num(width)), Nil); });
        ASSERT_EQ(failed, !representable) << (kind == UWCONST ? "uwconst(" : "swconst(") << v << ", " << width << ")";
        if (failed) continue;
        ASSERT_EQ(node_get_type(result), kind == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD);
        WordNumber_ptr got = WORD_NUMBER(car(result));
        EXPECT_EQ(WordNumber_get_width(got), width);
        // The mask gives the two's complement bits: -3 in three bits is -3 & 7 = 5.
        EXPECT_EQ(WordNumber_get_unsigned_value(got), (uint64_t)(v & (span - 1)));
        // the same word as the word manager's, node for node
        WordNumber_ptr expected = v < 0 ? WordNumberMgr_signed_integer_to_word_number(words, v, width)
                                        : WordNumberMgr_integer_to_word_number(words, (uint64_t)v, width);
        EXPECT_EQ(got, expected);
      }
    }
  }
  // wide words hold every 32-bit value; widths come from word constants too
  EXPECT_EQ(flat(op(UWCONST, num(5), num(40))), uw(5, 40));
  // The width operand is itself a word constant, 4 in three bits, which gives a signed word of
  // width 4.
  EXPECT_EQ(flat(op(SWCONST, num(-3), uw(4, 3))), sw(-3, 4));

  // The text depends on the widest word supported, so it is built at run time, and Bad holds
  // strings here.
  const std::string range = "width specifier is out of range [0, " + std::to_string(WordNumber_max_width()) + "]";
  struct Bad {
    node_ptr input;
    std::string message;
  } bad[] = {
      {op(UWCONST, num(1), num(0)), range},
      {op(UWCONST, num(1), num(WordNumber_max_width() + 1)), range},
      {op(UWCONST, num(1), atom("k")), "\"k\" undefined"},
      {op(UWCONST, T(), num(3)), "value specifier of swconst/uwconst operator is not an integer constant"},
  };
  for (const Bad& c : bad) {
    const std::string text = failure_of([&] { Compile_FlattenSexp(st, c.input, Nil); });
    EXPECT_NE(text.find(c.message), std::string::npos) << c.message << " in: " << text;
  }
  // Once declared, i resolves, so the report is that the width is not constant. The undeclared k
  // above fails earlier, as an undefined name.
  state("i", integer());
  EXPECT_NE(failure_of([&] {
              Compile_FlattenSexp(st, op(UWCONST, num(1), atom("i")), Nil);
            }).find("width specifier of swconst/uwconst operator is not a constant"),
            std::string::npos);
}

TEST_F(FlattenCoreTest, ReportsNameTheLineOfTheNodeAndTheLineIsRestored) {
  state("b", boolean());
  // An arbitrary line, different from those of the nodes, shows whether flattening puts the old
  // value back.
  marvo_yylineno = 77;
  node_ptr bad =
      NodeMgr_new_lined_node(nodes, AND, atom("b"), NodeMgr_new_lined_node(nodes, ATOM, car(atom("zz")), Nil, 12), 11);
  const std::string text = failure_of([&] { Compile_FlattenSexp(st, bad, Nil); });
  EXPECT_NE(text.find("line 12: \"zz\" undefined"), std::string::npos) << text;
  // The line is restored both when flattening is left through an error and, below, when it
  // succeeds.
  EXPECT_EQ(marvo_yylineno, 77);
  Compile_FlattenSexp(st, op(NOT, atom("b")), Nil);
  EXPECT_EQ(marvo_yylineno, 77);
  // The line is global state, so it is reset for whatever runs next.
  marvo_yylineno = 0;
}

TEST_F(FlattenCoreTest, PropertiesAndProblems) {
  node_ptr m = top("m");
  SymbLayer_declare_state_var(layer, in(m, "v"), boolean());
  node_ptr name = in(m, "prop");
  // INVARSPEC reduces the property name m.prop to prop, whereas DEFINE_PROPERTY keeps it
  // qualified.
  EXPECT_EQ(flat(op(INVARSPEC, op(CONTEXT, m, atom("v")), name)), op(INVARSPEC, in(m, "v"), atom("prop")));
  EXPECT_EQ(flat(op(DEFINE_PROPERTY, op(CONTEXT, m, atom("v")), name)), op(DEFINE_PROPERTY, in(m, "v"), name));
  // the given context is not used for a property without one
  EXPECT_NE(failure_of([&] { Compile_FlattenSexp(st, op(SPEC, atom("v")), m); }).find("undefined"), std::string::npos);
  // The names are already resolved in the result, so its context is Nil and m is not applied
  // twice.
  EXPECT_EQ(flat(op(PSYNTH_PROB, op(CONTEXT, atom("m"), atom("v")))), op(PSYNTH_PROB, op(CONTEXT, Nil, in(m, "v"))));
  // The pair "goal : v" comes back as an EQDEF. Its left side is qualified at the top level and
  // only its right side in m.
  EXPECT_EQ(flat(op(KLTL_PROB, op(CONTEXT, atom("m"), op(COLON, atom("goal"), atom("v"))))),
            op(KLTL_PROB, op(CONTEXT, Nil, op(EQDEF, top("goal"), in(m, "v")))));
}

TEST_F(FlattenCoreTest, FlatteningIsIdempotent) {
  node_ptr m = top("m");
  state("b", boolean());
  state("i", integer());
  SymbLayer_declare_state_var(layer, in(m, "v"), boolean());
  // This body is written relative to m, so a result that still needed m to be understood would
  // fail when flattened again without a context.
  define(in(m, "d"), m, op(AND, atom("v"), op(NOT, op(NEXT, atom("v")))));
  const node_ptr inputs[] = {
      op(CONTEXT, m, op(IMPLIES, atom("d"), op(NEXT, atom("v")))),
      op(CAST_BOOL, op(PLUS, atom("i"), num(1))),
      op(COUNT, op(CONS, atom("b"), op(CONS, op(NOT, atom("b"))))),
      op(CASE, op(COLON, atom("b"), num(1)), op(CASE, op(COLON, T(), atom("i")), Nil)),
  };
  for (node_ptr e : inputs) {
    for (int mode : {0, 1}) {
      node_ptr once = Nil, twice = Nil;
      // Both passes run inside one call, so an error in either one stops the test with its text.
      ASSERT_FALSE(reports([&] {
        once = mode == 0 ? flat(e) : expand(e);
        twice = mode == 0 ? flat(once) : expand(once);
      })) << error_text();
      // Equal pointers mean the second pass rebuilt exactly the same nodes.
      EXPECT_EQ(twice, once) << show(wff(), e);
    }
  }
}

TEST_F(FlattenCoreTest, DispatchNeedsAWalkerForTheKind) {
  // a PSL node: no walker of the master covers it
  std::string text = failure_of([&] { Compile_FlattenSexp(st, op(1001, atom("b")), Nil); });
  EXPECT_NE(text.find("Error: no compatible flattener found for expression:\n"), std::string::npos);

  // a walker that does not set its flatten operation
  auto master = MASTER_COMPILE_FLATTENER(MarvoEnv_get_value(env, ENV_FLATTENER));
  // The new walker covers node types from 1000 on, so the same expression is now dispatched to it.
  // It fails in the base class's flatten instead of in the search for a walker.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master), NODE_WALKER(FlattenerBase_create(env, "psl", 1000, 62)));
  text = failure_of([&] { Compile_FlattenSexp(st, op(1001, atom("b")), Nil); });
  EXPECT_NE(text.find("FlattenerBase: Pure virtual method flatten not implemented"), std::string::npos);
}

}  // namespace
