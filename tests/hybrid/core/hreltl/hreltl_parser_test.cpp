// The HRELTL text reader: trees of formulas and sections, precedence, line
// directives, errors with their line and token, clean state between reads,
// and the printed tree read back to the same tree.
#include <map>
#include <string>
#include <vector>

#include "checker/core/prob/prop/PropDb.h"
#include "hybrid/core/hreltl/hreltl_fixture.h"

namespace {

// Feeds HRELTL text to the package's parser and compares the node trees it builds with
// S-expressions written in the tests. A read returns only a status; the list of sections is
// fetched by a second call and is replaced by the next read, so each helper fetches it at once.
// One helper gives the whole list as text and another takes the formula out of a single
// constraint. Writing the trees out with all their brackets shows the grouping directly, without
// leaning on the parentheses that the printer under test chooses.
class HreltlParserTest : public HreltlTest {
 protected:
  // The tree as an S-expression: kinds by name, leaves by their text.
  std::string tree(node_ptr n) {
    static const std::map<int, std::string> names = {{IMPLIES, "->"},
                                                     {IFF, "<->"},
                                                     {OR, "|"},
                                                     {AND, "&"},
                                                     {NOT, "!"},
                                                     {UNTIL, "U"},
                                                     {SINCE, "S"},
                                                     {OP_NEXT, "X"},
                                                     {OP_GLOBAL, "G"},
                                                     {OP_FUTURE, "F"},
                                                     {OP_PREC, "Y"},
                                                     {OP_HISTORICAL, "H"},
                                                     {OP_ONCE, "O"},
                                                     {EQUAL, "="},
                                                     {NOTEQUAL, "!="},
                                                     {LT, "<"},
                                                     {GT, ">"},
                                                     {LE, "<="},
                                                     {GE, ">="},
                                                     {PLUS, "+"},
                                                     {MINUS, "-"},
                                                     {TIMES, "*"},
                                                     {DIVIDE, "/"},
                                                     {MOD, "mod"},
                                                     {UMINUS, "neg"},
                                                     {IFTHENELSE, "ite"},
                                                     {COLON, ":"},
                                                     {CASE, "case"},
                                                     {NEXT, "next"},
                                                     {HRELTL_DER, "der"},
                                                     {HRELTL_TIME_UNTIL, "time_until"},
                                                     {HRELTL_TIME_SINCE, "time_since"},
                                                     {HRELTL_STEP, "STEP"},
                                                     {DOT, "."},
                                                     {ARRAY, "[]"},
                                                     {BIT_SELECTION, "bits"},
                                                     {CONCATENATION, "::"},
                                                     {LSHIFT, "<<"},
                                                     {RSHIFT, ">>"},
                                                     {CAST_BOOL, "bool"},
                                                     {CAST_WORD1, "word1"},
                                                     {CAST_SIGNED, "signed"},
                                                     {CAST_UNSIGNED, "unsigned"},
                                                     {WAREAD, "READ"},
                                                     {WAWRITE, "WRITE"},
                                                     {TRUE, "TRUE"},
                                                     {FALSE, "FALSE"},
                                                     {VAR, "VAR"},
                                                     {FROZENVAR, "FROZENVAR"},
                                                     {IVAR, "IVAR"},
                                                     {DEFINE, "DEFINE"},
                                                     {HRELTL_CONSTRAINT, "CONSTRAINT"},
                                                     {CONS, "list"},
                                                     {EQDEF, ":="},
                                                     {TWODOTS, ".."},
                                                     {BOOLEAN, "boolean"},
                                                     {INT, "integer"},
                                                     {REAL, "real"},
                                                     {CONTINUOUS, "continuous"},
                                                     {HRELTL_EVENT_TYPE, "event"},
                                                     {SCALAR, "enum"},
                                                     {ARRAY_TYPE, "array"},
                                                     {WORDARRAY_TYPE, "warray"},
                                                     {UNSIGNED_WORD, "uword"},
                                                     {SIGNED_WORD, "sword"},
                                                     {SETIN, "in"},
                                                     {UNION, "union"}};
    if (n == Nil) return "nil";
    const int kind = node_get_type(n);
    switch (kind) {
      // For these kinds car is not a node but a string, and for NUMBER it is the integer itself.
      // The general code below descends into car as a node, so a kind with any other payload needs
      // its own case here.
      case ATOM:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
      case NUMBER:
        return std::to_string(NODE_TO_INT(car(n)));
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
        // Word constants are left to the printer, and the prefix keeps them apart from plain
        // numbers.
        return "word:" + show(n);
      case FAILURE:
        return std::string("failure:").append(ErrorMgr_failure_get_msg(errmgr, n));
      default:
        break;
    }
    // A kind without a name is written as its number, so an unexpected node shows up in the
    // mismatch instead of stopping the walk.
    auto it = names.find(kind);
    const std::string name = it != names.end() ? it->second : std::to_string(kind);
    // A node without children is its bare name, so an empty section gives VAR. A missing right
    // child is left out, as in (G a), while a missing left child beside a right one is written as
    // nil, so that the two sides can't be confused.
    if (car(n) == Nil && cdr(n) == Nil) return name;
    std::string out = "(" + name + " " + tree(car(n));
    if (cdr(n) != Nil) out += " " + tree(cdr(n));
    return out + ")";
  }

  // Reads text; the tree of the section list, or "failed".
  std::string read(const std::string& text) {
    // A failed read must also leave no tree behind, which is checked here for every bad text that
    // goes through this helper. The word "failed" can't be taken for a good result, since a
    // section list gives "nil" or starts with "(list".
    if (Hreltl_parser_read_from_string(env, text.c_str()) != 0) {
      EXPECT_EQ(Hreltl_parser_get_parsed(), Nil) << text;
      return "failed";
    }
    return tree(Hreltl_parser_get_parsed());
  }

  // The formula of a text holding one constraint.
  node_ptr constraint(const std::string& formula) {
    const std::string text = "CONSTRAINT " + formula;
    EXPECT_EQ(Hreltl_parser_read_from_string(env, text.c_str()), 0) << text << errors();
    node_ptr sections = Hreltl_parser_get_parsed();
    // Nil is tested first because the other two tests look inside the list. The first car is then
    // the section and the second its formula.
    if (sections == Nil || cdr(sections) != Nil || node_get_type(car(sections)) != HRELTL_CONSTRAINT) {
      ADD_FAILURE() << "no single constraint in " << text;
      return Nil;
    }
    return car(car(sections));
  }
};

struct FormulaCase {
  const char* text;
  const char* tree;
};

// Implication groups to the right and U to the left. The operator ! binds more tightly than =, so
// ! a = b compares !a with b, whereas X a = b puts X over the whole equation. A conditional takes
// a preceding a -> b as its condition, but its last branch ends before a following ->.
TEST_F(HreltlParserTest, FormulasGroupByPrecedence) {
  // W, V, T, abs, min and max have no node of their own: the reader writes them out with other
  // operators, so a W b holds a twice and abs(x) holds x three times. A case becomes a chain of
  // conditionals closed by a failure node. Real and fractional literals stay text and are not
  // evaluated; only the F of F'1/2 becomes a small letter.
  const std::vector<FormulaCase> cases = {
      {"a -> b -> c", "(-> a (-> b c))"},
      {"a | b & c", "(| a (& b c))"},
      {"a U b U c", "(U (U a b) c)"},
      {"a <-> b | c", "(<-> a (| b c))"},
      {"X a = b", "(X (= a b))"},
      {"! a = b", "(= (! a) b)"},
      {"G a U b", "(U (G a) b)"},
      {"a + b * c - d", "(- (+ a (* b c)) d)"},
      {"a << 1 + 2", "(<< a (+ 1 2))"},
      {"- a * b", "(* (neg a) b)"},
      {"a -> b ? c : d", "(ite (: (-> a b) c) d)"},
      {"a ? b : c -> d", "(-> (ite (: a b) c) d)"},
      {"a ? b : c | d", "(ite (: a b) (| c d))"},
      {"(a -> b) & c", "(& (-> a b) c)"},
      {"a W b", "(| (U a b) (G a))"},
      {"a V b", "(! (U (! a) (! b)))"},
      {"a T b", "(! (S (! a) (! b)))"},
      {"Y a S O b & H c", "(& (S (Y a) (O b)) (H c))"},
      {"F STEP", "(F STEP)"},
      {"abs(x) > 1", "(> (ite (: (>= x 0) x) (neg x)) 1)"},
      {"min(a, b) = max(a, b)", "(= (ite (: (< a b) a) b) (ite (: (< a b) b) a))"},
      {"time_until(e) <= 3 & p", "(& (<= (time_until e) 3) p)"},
      {"time_since(e) != 2", "(!= (time_since e) 2)"},
      {"der(x) > 0", "(> (der x) 0)"},
      {"next(x) = x + 1", "(= (next x) (+ x 1))"},
      {"x = F'1/2 + 2.5 + 1e3 + 1.5E-2", "(= x (+ (+ (+ f'1/2 2.5) 1e3) 1.5E-2))"},
      {"m.c[1].d = 0", "(= (. ([] (. m c) 1) d) 0)"},
      {"w[3 : 1] = bool(b)", "(= (bits w (: 3 1)) (bool b))"},
      {"READ(m, i) = WRITE(m, i, v)", "(= (READ m i) (WRITE m (WRITE i v)))"},
      {"case a : 1; b = 2 : 2; esac = x",
       "(= (case (: a 1) (case (: (= b 2) 2) failure:case conditions are not exhaustive)) x)"},
      {"\"quoted name\" & TRUE", "(& \"quoted name\" TRUE)"},
  };
  // A text that no longer parses makes constraint() report a failure and return Nil, which is
  // compared as "nil", so the remaining cases still run.
  for (const auto& c : cases) {
    EXPECT_EQ(tree(constraint(c.text)), c.tree) << c.text;
  }
}

TEST_F(HreltlParserTest, PrintedFormulasReadBackToTheSameTree) {
  // Several of these depend on the parentheses that are printed: (a -> b) -> c without them would
  // read back as a -> (b -> c).
  const std::vector<const char*> texts = {"a -> b -> c",
                                          "(a -> b) -> c",
                                          "a | b & c",
                                          "a U b U c",
                                          "X a = b",
                                          "! a = b",
                                          "G (a -> F b)",
                                          "der(x) > 0 & next(x) = x + 1",
                                          "time_until(e) <= 3",
                                          "x * (y + z) < 2",
                                          "Y a S O b",
                                          "m.c[1].d = 0",
                                          "a <-> !b"};
  for (const char* text : texts) {
    node_ptr first = constraint(text);
    const std::string printed = show(first);
    node_ptr again = constraint(printed);
    // Trees are compared and not texts, because the printed form may differ from the input in
    // blanks and parentheses. The first formula is walked after a second read, so nodes have to
    // outlive the read that made them.
    EXPECT_EQ(tree(again), tree(first)) << text << " printed as " << printed;
  }
}

TEST_F(HreltlParserTest, SectionsAndDeclarations) {
  // A text without sections is a successful read whose result is Nil; the status, not the list,
  // tells it from a failure.
  EXPECT_EQ(read(""), "nil");
  // A comment runs from -- to the end of the line, or from /-- to --/ across several lines.
  EXPECT_EQ(read("-- only a comment\n/-- and\n another --/"), "nil");
  // Declarations inside a section are also put at the front as they are read, so y precedes x.
  EXPECT_EQ(read("VAR x : boolean; y : 0..3;"), "(list (VAR (list (: y (.. 0 3)) (list (: x boolean)))))");
  // Sections come last first.
  EXPECT_EQ(read("VAR x : continuous;\nCONSTRAINT der(x) > 0"),
            "(list (CONSTRAINT (> (der x) 0)) (list (VAR (list (: x continuous)))))");
  // A keyword alone is a complete section without children, even CONSTRAINT without a formula.
  EXPECT_EQ(read("VAR CONSTRAINT IVAR"), "(list IVAR (list CONSTRAINT (list VAR)))");
  EXPECT_EQ(read("FROZENVAR e : event; w : signed word[4];"),
            "(list (FROZENVAR (list (: w (sword 4)) (list (: e event)))))");
  // The enumeration values are reversed like the declarations. Here -1 is a single number, while a
  // minus before a name in a formula makes a neg node.
  EXPECT_EQ(read("IVAR i : integer; r : real; u : unsigned word[8]; s : {a, -1, TRUE};"),
            "(list (IVAR (list (: s (enum (list TRUE (list -1 (list a))))) (list (: u (uword 8)) "
            "(list (: r real) (list (: i integer)))))))");
  // An array indexed by word[2] gets a kind of its own that holds just the two widths, 2 and 4. An
  // array over a range holds the range and the element type, which may itself be an array.
  EXPECT_EQ(read("VAR a.b[2] : array -1..1 of array 0..2 of boolean; m : array word[2] of word[4];"),
            "(list (VAR (list (: m (warray 2 4)) (list (: ([] (. a b) 2) (array (.. -1 1) "
            "(array (.. 0 2) boolean)))))))");
  EXPECT_EQ(read("DEFINE"), "(list DEFINE)") << errors();
  // Here union binds more tightly than in, and in more tightly than =, so e compares x with the
  // result of the membership test. The braces in an expression give a union of the elements, not
  // the enum node that they give in a type.
  EXPECT_EQ(read("DEFINE d := x = 1; e := x = 1..3 union {4, 5} in s;"),
            "(list (DEFINE (list (:= e (= x (in (union (.. 1 3) (union 4 5)) s))) (list (:= d (= x 1))))))");
  // Enumeration values are the unique nodes.
  ASSERT_EQ(Hreltl_parser_read_from_string(env, "VAR s : {a};"), 0);
  // Read from the inside out, the path is the section list, its VAR section, the declaration list,
  // the colon node, the enum on its right, the list of values and the first value.
  node_ptr value = car(car(cdr(car(car(car(Hreltl_parser_get_parsed()))))));
  // The comparison is by address: a node with the same text made outside the table of unique nodes
  // would fail it.
  EXPECT_EQ(value, NodeMgr_find_node(nodes, ATOM, car(value), Nil));
}

TEST_F(HreltlParserTest, LinesFollowTheTextAndItsDirectives) {
  node_ptr f = constraint("\n\na &\n b");
  EXPECT_EQ(node_get_lineno(f), 3);
  ASSERT_EQ(Hreltl_parser_read_from_string(env, "# 10\nCONSTRAINT a\n\nCONSTRAINT b"), 0);
  node_ptr sections = Hreltl_parser_get_parsed();
  EXPECT_EQ(node_get_lineno(car(sections)), 12);
  EXPECT_EQ(node_get_lineno(car(cdr(sections))), 10);
  // Every read starts again at line 1.
  EXPECT_EQ(node_get_lineno(constraint("a")), 1);

  // A second blank, a tab or a word after the # makes the directive unacceptable, at the start of
  // the text as well as in the middle, and the whole read fails.
  for (const char* bad : {"#  10\nCONSTRAINT a", "#\t10\n", "CONSTRAINT a\n#line 3\n"}) {
    EXPECT_EQ(read(bad), "failed") << bad;
    EXPECT_NE(errors().find("Unexpected preprocessor directive:\n #"), std::string::npos) << bad;
  }
}

TEST_F(HreltlParserTest, ErrorsNameTheirLineAndTokenAndEndOnlyTheRead) {
  struct ErrorCase {
    const char* text;
    const char* message;
  };
  const std::vector<ErrorCase> cases = {
      {"CONSTRAINT a xor b", "\nline 1: at token \"xor\": syntax error\n"},
      {"CONSTRAINT a &\n\n init(b)", "\nline 3: at token \"init\": syntax error\n"},
      {"CONSTRAINT a <<< 1", "at token \"<<<\": syntax error"},
      {"CONSTRAINT a & (b", "syntax error"},
      {"VAR x : boolean", "syntax error"},
      {"CONSTRAINT a @ b", "illegal character : \"@\""},
      {"CONSTRAINT 1.a = b", "incorrect DOT expression"},
      {"CONSTRAINT (1)[2] = b", "syntax error"},
      {"CONSTRAINT\n TRUE[2] = b", "incorrect ARRAY expression"},
      {"CONSTRAINT x = 99999999999", "illegal integer"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.text), "failed") << c.text;
    // The text is fetched once and kept, since both the search and the failure message need it.
    const std::string err = errors();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.text << " gave " << err;
  }
  // In batch mode a parse error goes through the error manager: the read
  // fails, the process goes on.
  set_batch(opts);
  EXPECT_EQ(read("CONSTRAINT a xor b"), "failed");
  EXPECT_NE(errors().find("line 1: at token \"xor\": syntax error"), std::string::npos);
  unset_batch(opts);
}

TEST_F(HreltlParserTest, AFailedReadLeavesNothingForTheNext) {
  // A good read comes first so that there is an old tree which the failed reads could wrongly
  // leave in place; read() expects Nil after each of them.
  ASSERT_EQ(read("CONSTRAINT p"), "(list (CONSTRAINT p))");
  // A scanner report in the middle of the text, then a grammar error.
  EXPECT_EQ(read("CONSTRAINT p & q @ r"), "failed");
  EXPECT_EQ(read("CONSTRAINT p & & q"), "failed");
  errors();
  // The tree holds q alone: neither p from the earlier texts nor any half-read input has carried
  // over.
  EXPECT_EQ(read("CONSTRAINT q"), "(list (CONSTRAINT q))");
  // The input file is "<command-line>" during the read only.
  EXPECT_EQ(get_input_file(opts), nullptr);
}

TEST_F(HreltlParserTest, DeepNestingExhaustsTheStackWithoutACrash) {
  // An open parenthesis stays on the parser's stack until its partner is read, so 12000 levels
  // exceed the limit before the a is reached. This has to end as an ordinary failed read with a
  // message.
  const std::string text = "CONSTRAINT " + std::string(12000, '(') + "a" + std::string(12000, ')');
  EXPECT_EQ(read(text), "failed");
  EXPECT_NE(errors().find("memory exhausted"), std::string::npos);
  const std::string fits = "CONSTRAINT " + std::string(1000, '(') + "a" + std::string(1000, ')');
  // Parentheses make no nodes, so a thousand levels around a leave just a.
  EXPECT_EQ(read(fits), "(list (CONSTRAINT a))");
}

TEST_F(HreltlParserTest, FormulaTextIntoThePropertyDatabase) {
  auto* props = static_cast<PropDbAccessor_ptr>(MarvoEnv_get_value(env, ENV_PROP_DB));
  // The text is a bare formula without a section keyword. A result of 0 or more is the index of
  // the new property in the database, and -1 means that none was made.
  const int index = Hreltl_parse_prop_str_opt(env, "G (TRUE -> F FALSE)");
  ASSERT_GE(index, 0) << errors();
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(props, index);
  ASSERT_NE(prop, nullptr);
  // The property is filed under the ordinary LTL type, although its text came through the HRELTL
  // reader.
  EXPECT_EQ(Prop_get_type(prop), Prop_Ltl);
  // The text breaks off after the arrow. Besides the -1 there must be a message that names the
  // expected expression, and no parsed tree may remain.
  EXPECT_EQ(Hreltl_parse_prop_str_opt(env, "G (TRUE ->"), -1);
  EXPECT_NE(errors().find("Parsing error: expected an \"HRELTLSPEC\" expression.\n"), std::string::npos);
  EXPECT_EQ(Hreltl_parser_get_parsed(), Nil);
}

}  // namespace
