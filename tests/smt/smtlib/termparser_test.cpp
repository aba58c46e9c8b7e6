// The term parser's resolution of names through let, definition and
// quantifier scopes, its numerals and bit-vector literals, and its errors.

#include "termparser_test_util.h"

#include <chrono>

namespace zolt {
namespace {

using testutil::TermParserTest;
using Scopes = TermParserTest;
using Numbers = TermParserTest;

// Drives the parsers directly, the way a script reader would: open a scope, bind names, build
// terms by name, close the scope, and compare with terms the manager builds. The helper here asks
// for a bare identifier, with no requested sort, indices or arguments. Bindings live in the
// parser, so the tests close scopes in reverse order and pass the same flag to push and pop: false
// for a let, true for the parameters of a definition. The number tests need no scopes and check
// which term a digit string gives.
const Term_* name(SmtLibTermParser& ps, const std::string& s) { return ps.make_term(s, nullptr, {}, {}); }

TEST_F(Scopes, LetBindingsNestAndShadow) {
  p2.push_let_namespace(false);
  p2.define_let_binding("a", n(1), false);
  // A binding is visible as soon as it is made, so b can refer to a in the same scope. The
  // expected sum stays 1 + 1, since nothing simplifies it here.
  p2.define_let_binding("b", app("+", {name(p2, "a"), n(1)}), false);
  EXPECT_EQ(name(p2, "b"), m.make_plus(n(1), n(1)));
  // A second binding of a name is refused within one scope; the new scope opened next may shadow
  // it.
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.define_let_binding("a", n(2), false); }),
            "symbol `a' already defined");
  p2.push_let_namespace(false);
  p2.define_let_binding("a", n(2), false);
  EXPECT_EQ(name(p2, "a"), n(2));
  p2.pop_let_namespace(false);
  EXPECT_EQ(name(p2, "a"), n(1));
  p2.pop_let_namespace(false);
  // get_binding reports a missing name with null, whereas building a term from that name throws.
  EXPECT_EQ(p2.get_binding("a"), nullptr);
  EXPECT_EQ(error_of<ParserInterface::error>([&] { name(p2, "a"); }), "unknown symbol: a");
  // With no let scope open there is nowhere to put the binding, so this fails even though the name
  // is free.
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.define_let_binding("a", n(1), false); }), "parse error");
}

TEST_F(Scopes, OuterBindingSurvivesWhenItsFirstCopyIsPopped) {
  // Three levels of one name: the table entry is keyed by the outermost
  // copy, which must stay readable while inner ones come and go.
  for (int round = 0; round < 2; ++round) {
    // The second round repeats the steps on a table the first one should have left empty, so a
    // stale entry for k would show up.
    p2.push_let_namespace(false);
    p2.define_let_binding("k", n(1), false);
    p2.push_let_namespace(false);
    p2.define_let_binding("k", n(2), false);
    p2.push_let_namespace(false);
    p2.define_let_binding("k", n(3), false);
    // A second name in the innermost scope makes its pop remove more than one binding.
    p2.define_let_binding("other", n(4), false);
    EXPECT_EQ(name(p2, "k"), n(3));
    p2.pop_let_namespace(false);
    EXPECT_EQ(name(p2, "k"), n(2));
    p2.pop_let_namespace(false);
    EXPECT_EQ(name(p2, "k"), n(1));
    p2.pop_let_namespace(false);
    EXPECT_EQ(p2.get_binding("k"), nullptr);
  }
}

TEST_F(Scopes, LetHidesQuantifiedVariablesAndDeclaredNamesCannotBeLetBound) {
  const Term_* v = p2.make_named_variable("x2", I);
  p2.push_let_namespace(false);
  p2.define_let_binding("x2", n(1), false);
  // The variable is pushed after the let binding and still loses, so the lookup goes by kind of
  // binding and not by which came last.
  p2.push_bound_variable("x2", v);
  EXPECT_EQ(name(p2, "x2"), n(1));
  p2.pop_bound_variables(1);
  p2.pop_let_namespace(false);
  p2.push_bound_variable("x2", v);
  EXPECT_EQ(name(p2, "x2"), v);
  p2.pop_bound_variables(1);
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.pop_bound_variables(1); }),
            "pop_bound_variables: not enough variables to pop");

  // A declared constant cannot be let-bound, but a define-fun parameter
  // of its name hides it inside the body.
  p2.push_let_namespace(false);
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.define_let_binding("x", n(1), false); }),
            "symbol `x' already defined");
  p2.pop_let_namespace(false);
  // The flag marks a parameter scope, which is what allows a name that is already declared to be
  // bound.
  p2.push_let_namespace(true);
  const Term_* param = p2.make_fresh_variable(I);
  p2.define_let_binding("x", param, true);
  EXPECT_EQ(name(p2, "x"), param);
  p2.pop_let_namespace(true);
  EXPECT_EQ(name(p2, "x"), x);
}

TEST_F(Scopes, DefinitionsWithParametersShareRecycledVariables) {
  // Follows the order a definition needs: the body is built while the parameter name is visible,
  // the scope is closed, and only then is the function name bound to its parameter list and body.
  auto define = [&](const char* fname, const char* pname, auto body) {
    p2.push_let_namespace(true);
    const Term_* v = p2.make_fresh_variable(I);
    p2.define_let_binding(pname, v, true);
    const Term_* b = body();
    p2.pop_let_namespace(true);
    p2.define_binding(fname, {v}, b);
    return v;
  };
  const Term_* v1 = define("inc", "a", [&] { return app("+", {name(p2, "a"), n(1)}); });
  const Term_* v2 = define("dbl", "b", [&] { return app("*", {n(2), name(p2, "b")}); });
  // Closing the first scope returned its variable to the pool, so the second definition of the
  // same sort gets it again.
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(app("inc", {x}), m.make_plus(x, n(1)));
  // The inner call is expanded before it is passed on, so the argument is y + 1 and no longer
  // mentions the variable the two definitions share.
  EXPECT_EQ(app("dbl", {app("inc", {y})}), m.make_times(n(2), m.make_plus(y, n(1))));
  // A real parameter cannot take the integer variable from the pool.
  p2.push_let_namespace(true);
  EXPECT_NE(p2.make_fresh_variable(R), v1);
  p2.pop_let_namespace(true);

  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.define_binding("inc", n(0)); }), "symbol `inc' already defined");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.define_binding("x", n(0)); }), "symbol `x' already defined");
  // The count is not checked by the parser itself; the error comes from substituting the arguments
  // for the parameters.
  EXPECT_EQ(error_of([&] { app("inc", {x, y}); }), "Incompatible arguments to substitute");

  std::vector<const Term_*> keep;
  p2.collect_terms_to_keep(keep);
  // The definition table refers to the parameter and to both bodies, so all three have to be
  // reported as terms to keep.
  for (const Term_* k : {v1, m.make_plus(v1, n(1)), m.make_times(n(2), v1)}) {
    EXPECT_NE(std::find(keep.begin(), keep.end(), k), keep.end()) << k->to_str();
  }

  p2.undefine_binding("inc");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { app("inc", {x}); }), "unknown symbol: inc");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.undefine_binding("inc"); }), "symbol `inc' is not defined");
}

TEST_F(Scopes, ResolutionOrderAndItsErrors) {
  const Symbol* h = m.make_symbol("h", m.get_function_type({I}, I));
  p2.define_binding("d", x);
  EXPECT_EQ(name(p2, "d"), x);
  EXPECT_EQ(p2.make_term("d", I, {}, {}), x);
  EXPECT_EQ(error_of<ParserInterface::error>([&] { app("d", {y}); }), "wrong number of arguments for symbol `d'");
  // The requested sort must match exactly: an integer is refused for Real here.
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.make_term("d", R, {}, {}); }),
            "bad type requested for symbol `d'");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.make_term("x", BV8, {}, {}); }),
            "bad type requested for symbol `x'");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.make_term("h", B, {}, {x}); }),
            "bad type requested for symbol `h'");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { name(p2, "h"); }), "symbol `h' has non-zero arity");
  EXPECT_EQ(app("h", {x}), m.make_uninterpreted_function(h, {x}));
  EXPECT_EQ(error_of<ParserInterface::error>([&] { name(p2, "nothing"); }), "unknown symbol: nothing");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { app("nothing", {x}); }), "unknown symbol: nothing");

  // The predefined constants have empty parameter lists.
  EXPECT_EQ(name(p2, "RTZ"), m.make_fprounding_zero());
  EXPECT_EQ(name(p2, "roundTowardNegative"), m.make_fprounding_minus_inf());
  EXPECT_EQ(name(p2, "pi"), m.make_pi());
  EXPECT_EQ(name(p1, "bit1"), bv(1, 1));
  // RNE has a parameter list, though an empty one, so an argument fails in the substitution. d
  // above was bound without a list and gets the parser's own message.
  EXPECT_EQ(error_of([&] { app("RNE", {x}); }), "Incompatible arguments to substitute");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { name(p1, "RNE"); }), "unknown symbol: RNE");

  // A user function takes precedence over a built-in of its name.
  const Symbol* sel = m.make_symbol("bvnot", m.get_function_type({I}, I));
  EXPECT_EQ(app("bvnot", {x}), m.make_uninterpreted_function(sel, {x}));

  // true is the constant only when nothing else has that name.
  EXPECT_EQ(name(p2, "true"), m.get_true_term());
  p2.push_bound_variable("true", x);
  EXPECT_EQ(name(p2, "true"), x);
  p2.pop_bound_variables(1);
  p2.push_let_namespace(false);
  p2.define_let_binding("false", p, false);
  // The name is bound to p on purpose: if the built-in constant were looked up first, the result
  // would be false.
  EXPECT_EQ(name(p2, "false"), p);
  p2.pop_let_namespace(false);
  EXPECT_EQ(name(p2, "false"), m.get_false_term());
}

TEST_F(Numbers, NumeralsAndDecimals) {
  EXPECT_EQ(p2.make_number_term("42", 10), n(42));
  // A decimal with a whole value gives the same term as the integer numeral, so it does not keep a
  // real sort of its own.
  EXPECT_EQ(p2.make_number_term("2.0", 10), n(2));
  EXPECT_EQ(p2.make_number_term("1.5", 10), m.make_number(QNumber(3, 2)));
  EXPECT_EQ(p2.make_number_term("1.5", 10)->get_symbol()->get_output_type(), R);
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.make_number_term("101", 2); }),
            "only base-10 numbers implemented");
  // Any exception will do here; only silent acceptance of the trailing letter would fail.
  EXPECT_NE(error_of([&] { p2.make_number_term("1x", 10); }), "<no error>");
}

TEST_F(Numbers, BitVectorLiterals) {
  // Oversized values wrap: hexadecimal 1ff is 511 and 511 - 256 = 255, binary 100000 is 32 and
  // leaves 0 in 5 bits, and decimal 300 leaves 44 in 8 bits.
  struct Lit {
    const char* digits;
    uint64_t width;
    unsigned base;
    long value;
  } lits[] = {
      {"ff", 8, 16, 255},
      {"FF", 8, 16, 255},
      {"0a", 8, 16, 10},
      {"0101", 4, 2, 5},
      {"", 4, 2, 0},
      {"", 4, 16, 0},
      {"10", 4, 10, 10},
      {"1f", 4, 16, 15},
      // values of 2^width or more name their residue
      {"1ff", 8, 16, 255},
      {"100000", 5, 2, 0},
      {"10", 3, 10, 2},
      {"300", 8, 10, 44},
  };
  for (const Lit& l : lits) {
    EXPECT_EQ(p2.make_number_term(l.digits, l.width, l.base), bv(l.value, l.width))
        << l.digits << " base " << l.base << " width " << l.width;
  }
  // The indexed form wraps in the same way: 10 - 8 = 2 at width 3.
  EXPECT_EQ(idx("bv10", {QNumber(3)}), bv(2, 3));
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.make_number_term("012", 8, 2); }),
            "bad value for number in base 2: 012");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.make_number_term("fg", 8, 16); }),
            "bad value for number in base 16: fg");
  // 17 would be valid octal, so it is the base that is rejected and not a digit.
  EXPECT_EQ(error_of<ParserInterface::error>([&] { p2.make_number_term("17", 8, 8); }),
            "unsupported base for number: 8");
}

TEST_F(Numbers, LongLiteralsConvertInLinearTime) {
  // 400000 binary and 100000 hexadecimal digits: a conversion quadratic
  // in the length would take minutes here.
  std::string ones(400000, '1');
  // Each hexadecimal digit stands for four bits, so 100000 of them fill the same 400000 bits as
  // the binary string, and both literals must be one term.
  std::string fs(100000, 'f');
  const Term_* a = p2.make_number_term(ones, 400000, 2);
  const Term_* b = p2.make_number_term(fs, 400000, 16);
  EXPECT_EQ(a, b);
  QNumber v;
  ASSERT_TRUE(m.is_number(a->get_symbol(), &v));
  // A value with all 400000 bits set is 2^400000 - 1, which confirms the number itself and not
  // just that the two conversions agree.
  EXPECT_EQ(v, BVNumber::pow2(400000) - 1L);
}

}  // namespace
}  // namespace zolt
