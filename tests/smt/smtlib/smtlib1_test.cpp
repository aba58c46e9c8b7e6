// The SMT-LIB 1 benchmark reader: its tokens, the sink for characters that
// belong to no token, the benchmark's formula and assumptions, sorts and
// declarations, let and flet, its errors with their line, and the release
// of the parser's stack when a parse fails.

#include "smt/smtlib/smtlib1bisonparser.hpp"
#include "smt/smtlib/smtlib1parser.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace zolt {
namespace {

// ---------------------------------------------------------------- scanner

const char* v1_token_name(int kind) {
  switch (kind) {
    case V1_VAR:
      return "VAR";
    case V1_FVAR:
      return "FVAR";
    case V1_IDENTIFIER:
      return "ID";
    case V1_BVDECCONSTANT:
      return "BVDEC";
    case V1_BVBINCONSTANT:
      return "BVBIN";
    case V1_BVHEXCONSTANT:
      return "BVHEX";
    case V1_NUMERAL:
      return "NUM";
    case V1_STRING:
      return "STR";
    case V1_USER_VALUE:
      return "USER";
    case V1_SYMBOL:
      return "SYM";
    case V1_ATTRIBUTE:
      return "ATTR";
    case V1_TK_LET:
      return "let";
    case V1_TK_FLET:
      return "flet";
    case V1_TK_ASSUMPTION:
      return ":assumption";
    case V1_TK_FORMULA:
      return ":formula";
    case V1_TK_EXTRAFUNS:
      return ":extrafuns";
    case V1_TK_EXTRAPREDS:
      return ":extrapreds";
    case V1_TK_EXTRASORTS:
      return ":extrasorts";
    case V1_TK_LOGIC:
      return ":logic";
    case V1_TK_STATUS:
      return ":status";
    default:
      return nullptr;
  }
}

// The tokens of a text, blank-separated: a text token as KIND:text, a
// character token as the character; stray characters land in stray.
struct V1Scan {
  std::string tokens;
  std::string stray;
  std::vector<int> lines;  // the line after each token
};

V1Scan v1_scan(const std::string& text) {
  V1Scan r;
  std::istringstream in(text);
  std::ostringstream stray;
  SmtLib1ScannerContext ctx;
  ctx.in = &in;
  ctx.stray = &stray;
  void* sc = nullptr;
  EXPECT_EQ(zolt_smtlib1_parser_lex_init(&sc), 0);
  zolt_smtlib1_parser_set_extra(&ctx, sc);
  ZOLT_SMTLIB1_PARSER_STYPE value;
  ZOLT_SMTLIB1_PARSER_LTYPE location;
  for (int kind; (kind = zolt_smtlib1_parser_lex(&value, &location, sc)) != 0;) {
    if (!r.tokens.empty()) {
      r.tokens += ' ';
    }
    if (const char* name = v1_token_name(kind)) {
      r.tokens += name;
      if (kind < V1_TK_LET) {
        r.tokens += std::string(":") + value.text;
        std::free(value.text);
      }
    } else {
      r.tokens += static_cast<char>(kind);
    }
    r.lines.push_back(zolt_smtlib1_parser_get_lineno(sc));
  }
  zolt_smtlib1_parser_lex_destroy(sc);
  r.stray = stray.str();
  return r;
}

TEST(SmtLib1Scanner, TokensByLongestMatchThenOrder) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"bv12 bv12x bv bvbin bvbin012 bvbin101 bvhex0F bvhexG",
       "BVDEC:bv12 ID:bv12x ID:bv ID:bvbin ID:bvbin012 BVBIN:bvbin101 BVHEX:bvhex0F ID:bvhexG"},
      {"let flet letter fletx benchmark", "let flet ID:letter ID:fletx ID:benchmark"},
      {":formula :formulas :status :logic :extrasorts :extrafuns :extrapreds :assumption",
       ":formula ATTR::formulas :status :logic :extrasorts :extrafuns :extrapreds :assumption"},
      {"x+y a<=b x' x'+ x-y _a.b'c", "SYM:x+y SYM:a<=b ID:x' ID:x' SYM:+ ID:x-y ID:_a.b'c"},
      {"3x 1.2.3 1/2 -5 ~5 . 12 3.25", "SYM:3x SYM:1.2.3 SYM:1/2 SYM:-5 SYM:~5 SYM:. NUM:12 NUM:3.25"},
      // Variables may begin with a digit or a dot, as the printer's labels do.
      {"?x-y $f1.a ?1 $12 ?.def_3", "VAR:?x SYM:-y FVAR:$f1.a VAR:?1 FVAR:$12 VAR:?.def_3"},
      {":smt-lib-version", "ATTR::smt SYM:-lib-version"},
      {"(x+1)[8:0]", "( SYM:x+1 ) [ NUM:8 : NUM:0 ]"},
      {"\"a\\\"b\" \"c\\\\d\" {u\\}v{w}", "STR:a\"b STR:c\\\\d USER:u}v{w"},
      {"; comment\r\nx ; last comment", "ID:x"},
      {"\"open string", ""},
      {"{open value", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(v1_scan(c.first).tokens, c.second) << c.first;
  }
}

TEST(SmtLib1Scanner, LinesAndStrayCharacters) {
  // Newlines count in comments, strings and user values; carriage
  // returns do not.
  V1Scan s = v1_scan("a\r\nb ; c\n{x\ny\nz} \"p\nq\" d");
  EXPECT_EQ(s.lines, (std::vector<int>{1, 2, 5, 6, 6}));
  // Stray characters go to the sink alone; the tokens around them stay.
  s = v1_scan("a#b %c,\fd ?-1 $");
  EXPECT_EQ(s.tokens, "ID:a ID:b ID:c ID:d SYM:-1");
  EXPECT_EQ(s.stray, "#%,\f?$");
}

// ---------------------------------------------------------------- reader

class SmtLib1ReaderTest : public ::testing::Test {
 protected:
  SmtLib1ReaderTest() { reader.set_stray_output(&stray); }

  const Term_* read(const std::string& text) {
    std::istringstream in(text);
    return reader.parse(in);
  }
  // The message of the error a benchmark raises, or "<no error>".
  std::string error_of(const std::string& text) {
    SmtLib1Parser fresh(&m);
    std::ostringstream sink;
    fresh.set_stray_output(&sink);
    std::istringstream in(text);
    try {
      fresh.parse(in);
    } catch (const Exception& e) {
      return e.get_msg();
    }
    return "<no error>";
  }
  const Term_* cnst(const char* name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Type* type_of(const char* name) { return m.get_signature()->get_symbol(name)->get_type(); }

  TermManager m;
  SmtLib1Parser reader{&m};
  std::ostringstream stray;
};

TEST_F(SmtLib1ReaderTest, FormulaConjoinedWithAssumptionsInReadingOrder) {
  const Type* B = m.get_bool_type();
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  const Term_* r = cnst("r", B);
  EXPECT_EQ(read("(benchmark b :extrapreds ((p) (q)) :formula (and p q))"), m.make_and(p, q));
  // The assumption written first still comes after the formula.
  EXPECT_EQ(read("(benchmark b :extrapreds ((p) (q) (r))\n :assumption q :formula p :assumption r)"),
            m.make_and(m.make_and(p, q), r));
  EXPECT_EQ(read("(benchmark b :assumption p :assumption q)"), m.make_and(m.make_and(m.get_true_term(), p), q));
  EXPECT_EQ(read("(benchmark b :logic QF_UF)"), m.get_true_term());
  EXPECT_EQ(read("(benchmark b :formula (p))"), p);
  // The attributes of an earlier parse are gone, its symbols stay.
  EXPECT_EQ(read("(benchmark b :status sat :logic QF_BV[32] :source { by hand } :note \"n\")"), m.get_true_term());
  EXPECT_EQ(reader.get_status(), 2);
  EXPECT_EQ(reader.get_logic(), "QF_BV[32]");
  EXPECT_EQ(read("(benchmark b :formula p)"), p);
  EXPECT_EQ(reader.get_status(), 0);
  EXPECT_EQ(reader.get_logic(), "");
  read("(benchmark b :status unsat :formula p :status unknown :status unsat)");
  EXPECT_EQ(reader.get_status(), 1);
  EXPECT_EQ(stray.str(), "");
}

TEST_F(SmtLib1ReaderTest, SortsAndDeclarations) {
  read(
      "(benchmark b :extrasorts (S T)\n"
      " :extrafuns ((x Int) (r Real) (u U) (s S) (w BitVec[8]) (ab Array[32:8]) (ai Array)\n"
      "             (f Int S T) (g BitVec[4] BitVec[4]))\n"
      " :extrapreds ((p) (q Int) (rr S T)))");
  const Type* I = m.get_int_type();
  const Type* B = m.get_bool_type();
  const Type* S = m.get_simple_type("S", true);
  const Type* T = m.get_simple_type("T", true);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(type_of("x"), I);
  EXPECT_EQ(type_of("r"), m.get_real_type());
  EXPECT_EQ(type_of("u"), m.get_simple_type("U", true));
  EXPECT_EQ(type_of("s"), S);
  EXPECT_EQ(type_of("w"), m.get_bv_type(8));
  EXPECT_EQ(type_of("ab"), m.get_array_type(m.get_bv_type(32), m.get_bv_type(8)));
  EXPECT_EQ(type_of("ai"), m.get_array_type(I, I));
  EXPECT_EQ(type_of("f"), m.get_function_type({I, S}, T));
  EXPECT_EQ(type_of("g"), m.get_function_type({m.get_bv_type(4)}, m.get_bv_type(4)));
  EXPECT_EQ(type_of("p"), B);
  EXPECT_EQ(type_of("q"), m.get_function_type({I}, B));
  EXPECT_EQ(type_of("rr"), m.get_function_type({S, T}, B));
  // Under QF_AX, and from the :logic attribute on, Array is an array from
  // Index to Element.
  read("(benchmark b :extrafuns ((a1 Array)) :logic QF_AX :extrafuns ((a2 Array) (i Index)))");
  const Type* index = m.get_simple_type("Index", true);
  const Type* element = m.get_simple_type("Element", true);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(type_of("a1"), m.get_array_type(I, I));
  EXPECT_EQ(type_of("a2"), m.get_array_type(index, element));
  EXPECT_EQ(type_of("i"), index);
  // A second parse has forgotten S and the QF_AX sorts.
  EXPECT_EQ(error_of("(benchmark b :extrafuns ((y S)))"), "unknown sort: S (line: 1)");
  read("(benchmark b :extrasorts (S) :extrafuns ((a3 Array)))");
  EXPECT_EQ(type_of("a3"), m.get_array_type(I, I));
}

TEST_F(SmtLib1ReaderTest, TermsConstantsAndScopes) {
  const Type* bv8 = m.get_bv_type(8);
  const Term_* w = cnst("w", bv8);
  const Term_* x = cnst("x", m.get_int_type());
  const Term_* p = cnst("p", m.get_bool_type());
  const std::string decls = "(benchmark b :extrafuns ((w BitVec[8]) (x Int)) :extrapreds ((p)) :formula ";
  const auto formula = [&](const std::string& f) { return read(decls + f + ")"); };
  EXPECT_EQ(formula("(= w bvhex0F)"), m.make_equal(w, m.make_bv_number(15, 8)));
  EXPECT_EQ(formula("(= (extract[2:0] w) bvbin101)"), m.make_equal(m.make_bv_extract(2, 0, w), m.make_bv_number(5, 3)));
  EXPECT_EQ(formula("(= w bv5[8])"), m.make_equal(w, m.make_bv_number(5, 8)));
  EXPECT_EQ(formula("(= (extract[7:4] w) (extract[3:0] w))"),
            m.make_equal(m.make_bv_extract(7, 4, w), m.make_bv_extract(3, 0, w)));
  EXPECT_EQ(formula("(= (zero_extend[8] w) bv0[16])"),
            m.make_equal(m.make_bv_zero_extend(8, w), m.make_bv_number(0, 16)));
  // Parenthesised names are the names.
  EXPECT_EQ(formula("((p))"), p);
  EXPECT_EQ(formula("(<= (x) (+ x 1))"), m.make_leq(x, m.make_plus(x, m.make_number(1))));
  // let binds terms, flet formulas; either takes either kind of variable
  // and the body of a nested let sees the outer one.
  EXPECT_EQ(formula("(let (?y (+ x 1)) (flet ($q (< ?y 3)) (let (?z ?y) (and $q (= ?z x)))))"),
            formula("(and (< (+ x 1) 3) (= (+ x 1) x))"));
  EXPECT_EQ(formula("(flet (?c p) (let ($d ?c) $d))"), p);
  // After its closing parenthesis the variable is unbound again.
  EXPECT_EQ(error_of(decls + "(and (let (?y p) ?y)\n ?y))"), "unknown symbol: ?y (line: 2)");
}

TEST_F(SmtLib1ReaderTest, ErrorsCarryTheLine) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"(benchmark b\n:status SAT)", "unrecognized status: SAT (line: 2)"},
      {"(benchmark b :extrasorts (U))", "a sort with name `U' is already present (line: 1)"},
      {"(benchmark b :extrasorts (S\n S))", "a sort with name `S' is already present (line: 2)"},
      {"(benchmark b :extrafuns ((x Bool)))", "unknown sort: Bool (line: 1)"},
      {"(benchmark b :extrafuns ((x Int[8])))", "only BitVec sort can have a width (line: 1)"},
      {"(benchmark b :extrafuns ((x BitVec[8:8])))", "only Array sort can have [w1:w2] widths (line: 1)"},
      {"(benchmark b :formula true\n:formula false)", "only one :formula section can be present (line: 2)"},
      {"(benchmark b :formula 5)", "formula must be a predicate (term: 5) (line: 1)"},
      {"(benchmark b :assumption (+ 1 2))", "assumptions must be predicates (term: (`+_int` _ _)) (line: 1)"},
      {"(benchmark b :formula (nope true))", "unknown symbol: nope (line: 1)"},
      // A quantifier fits the shape of an application: its binder is not a term.
      {"(benchmark b :formula (forall (?x Int) true))", "unknown symbol: Int (line: 1)"},
      // Widths are signed 32-bit numbers: larger ones are refused, not
      // wrapped.
      {"(benchmark b :extrafuns ((x BitVec[2147483648])))", "numeral out of range: 2147483648 (line: 1)"},
      {"(benchmark b :extrafuns ((x Array[1:4294967304])))", "numeral out of range: 4294967304 (line: 1)"},
      {"(benchmark b\n:formula (= bv1[99999999999999999999] bv1[8]))",
       "numeral out of range: 99999999999999999999 (line: 2)"},
      // The grammar's own errors.
      {"", "syntax error (line: 1)"},
      {"(benchmark b :formula true", "syntax error (line: 1)"},
      {"(benchmark b :formula true) x", "syntax error (line: 1)"},
      {"(benchmark b)", "syntax error (line: 1)"},
      {"(benchmark b :formula (f))", "unknown symbol: f (line: 1)"},
      {"(benchmark b :formula (+))", "syntax error (line: 1)"},
      {"(benchmark b :formula (5 1 2))", "syntax error (line: 1)"},
      {"(benchmark b :smt-lib-version 1.2 :formula true)", "syntax error (line: 1)"},
      {"(Benchmark b :formula true\n)", "syntax error (line: 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.first), c.second) << c.first;
  }
  // The first word is checked at the end: the declarations before it are
  // in the term manager.
  EXPECT_EQ(m.get_signature()->get_symbol("late"), nullptr);
  EXPECT_EQ(error_of("(Benchmark b :extrafuns ((late Int)) :formula true)"), "syntax error (line: 1)");
  EXPECT_NE(m.get_signature()->get_symbol("late"), nullptr);
  // The term manager's own rejections pass without a line.
  const std::string clash = error_of("(benchmark b :extrafuns ((k Int) (k Real)))");
  EXPECT_EQ(clash.find("(line:"), std::string::npos) << clash;
}

TEST_F(SmtLib1ReaderTest, FailedParsesReleaseTheStack) {
  // Each fails in an action or in the scanner while the parser's stack
  // holds texts and lists: the leak checker sees what is not released.
  for (const char* text : {
           "(benchmark name :extrafuns ((x Int)) :formula (and (<= x 1) (<= x 2) (+ x 1)))",
           "(benchmark name :extrafuns ((x Int) (f Int Int Nope)))",
           "(benchmark name :extrapreds ((p Int Int)) :formula (p 1 (p 1 2)))",
           "(benchmark name :logic L[1] :formula (let (?v 1) (flet ($f (< ?v 2)) (extract[1:0] $f))))",
           "(benchmark name :note {unterminated",
           "(benchmark name :formula (and true \"open",
       }) {
    EXPECT_NE(error_of(text), "<no error>") << text;
  }
}

TEST_F(SmtLib1ReaderTest, DeepTermReads) {
  // Ten times the default stack limit of a generated parser.
  const int depth = 100000;
  std::string text = "(benchmark b :extrafuns ((f Int Int)) :formula (= 0 ";
  for (int i = 0; i < depth; ++i) {
    text += "(f ";
  }
  text += "0";
  text.append(depth, ')');
  text += "))";
  const Term_* t = read(text);
  const Term_* u = (*t)[1];
  int n = 0;
  while (u->get_arity() == 1) {
    u = (*u)[0];
    ++n;
  }
  EXPECT_EQ(n, depth);
}

TEST_F(SmtLib1ReaderTest, StrayCharactersReachOnlyTheSink) {
  std::ostringstream out;
  std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
  const Term_* t = read("(benchmark b :extrapreds ((p)) #:formula, p%)");
  std::cout.rdbuf(saved);
  EXPECT_EQ(t, cnst("p", m.get_bool_type()));
  EXPECT_EQ(stray.str(), "#,%");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace zolt
