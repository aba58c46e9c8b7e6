// The native-format writer: the layout of an unrolled model, timed names
// and their escapes, booleanisation of finite predicates, the constructs
// the format refuses (reported, never the end of the process), and its
// formula lines read back by the native reader and proved equal by z3 to
// the encoder's terms.
#include <string>
#include <vector>

#include "extension/core/zoltrix/enc/zoltReader.h"
#include "extension/core/zoltrix/zoltrixWrite.h"
#include "zolt_enc_fixture.h"

namespace {

class ZoltWriteTest : public ZoltEncTest {
 protected:
  std::string hierarchy(int k, int first_trans = 0, node_ptr predicates = Nil) {
    const char* names[] = {"model", nullptr};
    std::string report;
    std::string text = teld_written_text([&](std::FILE* f) {
      if (!ErrorMgr_protect(errmgr, [&] {
            Zoltrix_write_hierarchy(f, f, zenc, nullptr, names, nullptr, predicates, flat(), first_trans, k);
          })) {
        report = err_text();
      }
    });
    EXPECT_EQ(report, "");
    return text;
  }
  // The formula lines of e at step, or the report that stopped them.
  std::string lines(node_ptr e, int step, std::string* report = nullptr) {
    std::string why;
    std::string text = teld_written_text([&](std::FILE* f) {
      if (!ErrorMgr_protect(errmgr, [&] { Zoltrix_booleanize_write_flatten_expr(f, zenc, nullptr, e, step); })) {
        why = err_text();
      }
    });
    if (report != nullptr)
      *report = why;
    else
      EXPECT_EQ(why, "");
    return text;
  }
  // The formula lines of e at step as the printer writes it, without
  // normalising or booleanising.
  std::string plain(node_ptr e, int step) {
    return teld_written_text([&](std::FILE* f) {
      EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
        Zoltrix_write_flatten_expr(f, SymbTable_get_type_checker(st), e, step);
      })) << err_text();
    });
  }
  std::string name_of(node_ptr v, int step) {
    char* s = Zoltrix_sprint_var_at_time(env, v, step);
    std::string out = s;
    MMfree(s);
    return out;
  }
};

TEST_F(ZoltWriteTest, TwoStepsDeclareStatesAtEveryStepAndInputsWhereTransitionsStart) {
  setup(
      "MODULE main\nVAR x : boolean;\nIVAR i : integer;\n"
      "INIT x\nINVAR TRUE\nTRANS next(x) = (i > 0)\n");
  const std::string text = hierarchy(2);
  EXPECT_EQ(text.substr(0, text.find("# INVARIANT")),
            "# VARs at step 0\nVAR x__AT0 : boolean\n# VARs at step 1\nVAR x__AT1 : boolean\n\n"
            "# VARs at step 0\nVAR i__AT0 : integer\n\n\n\n\n"
            "\n# INITIAL CONDITION\nFORMULA x__AT0\n\n\n");
  EXPECT_TRUE(has(text, "\n# INVARIANT at step 0\n\n# INVARIANT at step 1\n")) << text;
  EXPECT_TRUE(has(text, "\n# TRANS at step 0-1\nFORMULA (x__AT1 <-> i__AT0 > 0)\n")) << text;
  EXPECT_FALSE(has(text, "i__AT1")) << text;

  // One step: no input and no transition; none: empty lines and the
  // initial section only.
  const std::string one = hierarchy(1);
  EXPECT_FALSE(has(one, "i__AT0")) << one;
  EXPECT_FALSE(has(one, "TRANS")) << one;
  EXPECT_EQ(hierarchy(0), "\n\n\n\n# INITIAL CONDITION\nFORMULA x__AT0\n\n");
  // The transitions start where the caller says.
  EXPECT_FALSE(has(hierarchy(3, 1), "TRANS at step 0-1")) << hierarchy(3, 1);
  EXPECT_TRUE(has(hierarchy(3, 1), "TRANS at step 1-2")) << hierarchy(3, 1);
}

TEST_F(ZoltWriteTest, SectionsSplitConjunctionsAndKeepAssignmentsFrozenAndDefines) {
  setup(
      "MODULE main\nVAR x : boolean; n : integer; c : {red, green, blue};\nFROZENVAR f : integer;\n"
      "DEFINE d := n + f;\n"
      "ASSIGN init(n) := 0;\nINVAR x & n >= f\nTRANS next(n) = d\n");
  const std::string text = hierarchy(2, 0, NodeMgr_cons(nodes, expr("c = green"), Nil));
  // The frozen variable has its copy at step 0, used at every step.
  EXPECT_TRUE(has(text, "VAR f__AT0 : integer\n")) << text;
  EXPECT_FALSE(has(text, "f__AT1")) << text;
  EXPECT_TRUE(has(text, "\n# INVARIANT at step 1\nFORMULA x__AT1\nFORMULA n__AT1 >= f__AT0\n")) << text;
  EXPECT_TRUE(has(text, "DEFINE d__AT1 : integer := ((n__AT1 + f__AT0))\n")) << text;
  // The assignment is part of the initial condition.
  EXPECT_TRUE(has(text, "# INITIAL CONDITION\nFORMULA (n__AT0 = 0)\n")) << text;
  EXPECT_TRUE(has(text, "FORMULA (n__AT1 = (n__AT0 + f__AT0))")) << text;
  // The enumeration is declared through its bits, under a header of its own,
  // and its predicate becomes a formula over them.
  const std::size_t c0 = text.find("# VARs at step 0\nVAR c.");
  EXPECT_NE(c0, std::string::npos) << text;
  EXPECT_FALSE(has(text, "VAR c__AT")) << text;
  EXPECT_TRUE(has(text, "\n# PREDICATES and MIRRORS BEHAVIOUR at step 1\nFORMULA ")) << text;
  EXPECT_FALSE(has(text, "green")) << text;
}

TEST_F(ZoltWriteTest, TimedNamesQuoteEscapeAndStayDistinct) {
  setup("MODULE main\nVAR x : array 0..3 of boolean; a : boolean; b : {p, q};\n");
  node_ptr x2 = node(ARRAY, name("x"), number(2));
  EXPECT_EQ(name_of(x2, 0), "\"x[2]__AT0\"");
  EXPECT_EQ(name_of(name("a"), 3), "a__AT3");
  EXPECT_EQ(name_of(name("a"), ZOLTRIX_UNTIMED_CURRENT), "a");
  EXPECT_EQ(name_of(name("a"), ZOLTRIX_UNTIMED_NEXT), "next(a)");
  EXPECT_EQ(name_of(atom_named("a__AT7"), ZOLTRIX_UNTIMED_CURRENT), "a");
  EXPECT_EQ(name_of(x2, ZOLTRIX_UNTIMED_NEXT), "next(\"x[2]\")");
  // Names that differ only in quotes or escapes keep their difference.
  std::vector<std::string> seen;
  for (const char* text : {"ab", "a\"b", "a\\qb", "a\\b", "a\\\\b"}) {
    seen.push_back(name_of(atom_named(text), 0));
    for (std::size_t j = 0; j + 1 < seen.size(); ++j) EXPECT_NE(seen[j], seen.back()) << text;
  }
  EXPECT_EQ(seen[1], "\"a\\qb__AT0\"");

  // Instantiation rewrites the names at the step, next one step later;
  // bits keep their index.
  node_ptr e = Zoltrix_instantiate_expr_at_time(st, expr("a & next(a)"), 4);
  EXPECT_EQ(text_of(e), "(a__AT4 & a__AT5)");
  node_ptr bit = node(BIT, name("a"), NODE_FROM_INT(1));
  EXPECT_EQ(cdr(Zoltrix_instantiate_expr_at_time(st, bit, 0)), NODE_FROM_INT(1));
  EXPECT_EQ(Zoltrix_instantiate_expr_at_time(st, Nil, 0), Nil);
}

TEST_F(ZoltWriteTest, PrinterFormsOfTheFormat) {
  setup("MODULE main\nVAR x : boolean; y : boolean; n : integer; m : integer; r : real; w : unsigned word[1];\n");
  struct Case {
    const char* text;
    int step;
    const char* expected;
  };
  for (const Case& c : {
           Case{"x -> y", 0, "FORMULA (x__AT0 implies y__AT0)\n"},
           Case{"x <-> y", 0, "FORMULA (x__AT0 iff y__AT0)\n"},
           Case{"x xor y", 1, "FORMULA (x__AT1 xor y__AT1)\n"},
           Case{"!(x | y)", 0, "FORMULA !((x__AT0 | y__AT0))\n"},
           Case{"x != y", 0, "FORMULA (x__AT0 xor y__AT0)\n"},
           Case{"n != m", 0, "FORMULA (n__AT0 != m__AT0)\n"},
           Case{"n * m < -n + 2", 0, "FORMULA n__AT0 * m__AT0 < (( -n__AT0) + 2)\n"},
           Case{"next(n) = n - 1", 2, "FORMULA (n__AT3 = (n__AT2 - 1))\n"},
           Case{"r >= 2", 0, "FORMULA r__AT0 >= 2\n"},
           Case{"x & y & n > 0", 0, "FORMULA x__AT0\nFORMULA y__AT0\nFORMULA n__AT0 > 0\n"},
           Case{"TRUE", 0, ""},
           Case{"(case x : n; TRUE : m; esac) = 1", 0, "FORMULA (\nite(x__AT0, n__AT0, m__AT0) = 1)\n"},
           Case{"(case x : n; esac) = 1", 0, "FORMULA (n__AT0 = 1)\n"},
           Case{"x", ZOLTRIX_UNTIMED_CURRENT, "FORMULA x\n"},
           Case{"next(x)", ZOLTRIX_UNTIMED_CURRENT, "FORMULA next(x)\n"},
       }) {
    EXPECT_EQ(plain(expr(c.text), c.step), c.expected) << c.text;
  }
  // A word[1] beside a boolean is cast.
  node_ptr w = name("w"), x = name("x");
  EXPECT_EQ(plain(node(EQUAL, w, x), 0), "FORMULA (bool(w__AT0) <-> x__AT0)\n");
  EXPECT_EQ(plain(node(NOTEQUAL, x, w), 0), "FORMULA (x__AT0 xor bool(w__AT0))\n");
  EXPECT_EQ(plain(node(EQUAL, node(CAST_BOOL, w), x), 0), "FORMULA ((w__AT0 = 0b1_1) <-> x__AT0)\n");
  EXPECT_EQ(plain(node(CAST_WORD1, x), 0), "FORMULA ite(x__AT0, 0b1_1, 0b1_0)\n");
  // Booleanising writes the normal form: an enumerative case over integers
  // is kept as one formula.
  EXPECT_EQ(lines(expr("(case x : n; TRUE : m; esac) = 1"), 0), "FORMULA \nite(x__AT0, (n__AT0 = 1), (m__AT0 = 1))\n");
}

TEST_F(ZoltWriteTest, ConstructsWithoutAFormAreReportedNotFatal) {
  setup("MODULE main\nVAR n : integer; m : integer; r : real; s : signed word[4]; x : boolean; y : boolean;\n");
  struct Case {
    node_ptr e;
    const char* message;
  };
  for (const Case& c : {
           Case{expr("n / m = 1"), "DIVIDE AND MOD NOT ALLOWED"},
           Case{expr("n mod m = 1"), "DIVIDE AND MOD NOT ALLOWED"},
           Case{node(EQUAL, node(FLOOR, name("r")), number(1)), "FLOOR NOT ALLOWED"},
           Case{expr("s = -0sd4_1"), "Signed words are not supported by zoltrix"},
           Case{node(XNOR, name("x"), name("y")), "Unknown expression"},
       }) {
    std::string report;
    lines(c.e, 0, &report);
    EXPECT_TRUE(has(report, c.message)) << c.message << ": " << report;
  }
  // A signed-word variable is refused where it is declared.
  std::string report;
  const char* names[] = {"model", nullptr};
  teld_written_text([&](std::FILE* f) {
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Zoltrix_write_all_vars_in_layers(f, zenc, names, 0); }));
  });
  EXPECT_TRUE(has(err_text(), "Signed words are not supported by zoltrix"));
  // The writer is usable afterwards.
  EXPECT_EQ(lines(expr("x"), 0), "FORMULA x__AT0\n");
}

TEST_F(ZoltWriteTest, FormulaLinesReadBackEqualTheEncodersTermsByZ3) {
  setup(
      "MODULE main\nVAR x : boolean; y : boolean; n : integer; m : integer; r : real;\n"
      "FROZENVAR k : integer;\n");
  ZoltEnc_allocates_vars_upto_time(zenc, 2);
  int checked = 0;
  for (const char* text : {
           "x & (n + 2 * m >= 3) | !y",
           "next(n) = n - 1 | (x <-> !y)",
           "(x -> y) xor (n * 3 < m - k)",
           "r * 2 <= r + 1 & !(n != m)",
           "next(x) != y & next(r) > -r",
           "k = n & (x = y)",
           "- n - -2 = m * (n - m)",
       }) {
    node_ptr e = expr(text);
    for (int step : {0, 1}) {
      const std::string written = lines(e, step);
      zolt_env ze = zenv();
      zolt_term read = zolt_make_true(ze);
      std::size_t at = 0;
      while ((at = written.find("FORMULA ", at)) != std::string::npos) {
        const std::size_t end = written.find('\n', at);
        const std::string line = written.substr(at + 8, end - at - 8);
        std::string why;
        zolt_term t = zolt_from_zolt_string_ext(ze, line.c_str(), &why);
        ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << text << ": " << line << ": " << why;
        read = zolt_make_and(ze, read, t);
        at = end;
      }
      zolt_term encoded = term(ZoltEnc_expr_to_timed_expr(zenc, e, step));
      ASSERT_FALSE(ZOLT_ERROR_TERM(encoded)) << text;
      EXPECT_EQ(z3_on(zolt_make_not(ze, zolt_make_iff(ze, read, encoded))), "unsat") << text << " at " << step;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 14);
}

}  // namespace
