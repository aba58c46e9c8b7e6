// Layouts written by the SMT-LIB printers: benchmarks, scripts, term lists,
// traced assertions and the text of single terms.

#include "smt/terms/smtlibtermprinter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zolt {
namespace {

// Shared terms and helpers for the layout tests. Expected texts are put together from the ids the
// terms really got, so they do not depend on how the manager numbers them.
class Layout : public ::testing::Test {
 protected:
  const Type* fun(std::vector<const Type*> args, const Type* result) { return m.get_function_type(args, result); }
  const Term_* app(const Symbol* s, std::vector<const Term_*> args) { return m.make_uninterpreted_function(s, args); }
  std::string id(const Term_* t) { return std::to_string(t->get_id()); }
  // Uses a new printer at each call, so no state passes from one text to the next. Without a
  // printer section the labels start with .def_.
  std::string atom(const Term_* t, bool share = true) {
    SmtLib2TermPrinter p(&m, nullptr);
    std::ostringstream out;
    p.print_atom(out, t, share);
    return out.str();
  }
  // Turns a refusal into text that can be compared. If f does not throw, "no error" comes back and
  // the comparison fails; exceptions of other types pass through.
  template <class F>
  std::string message(F f) {
    try {
      f();
    } catch (const TermPrinter::error& e) {
      return e.get_msg();
    }
    return "no error";
  }

  TermManager m;
  Configuration::Printer cfg{nullptr};
  const Type* I = m.get_int_type();
  const Type* B = m.get_bool_type();
  const Term_* x = m.make_constant(m.make_symbol("x", I));
  const Term_* p = m.make_constant(m.make_symbol("p", B));
  const Symbol* f = m.make_symbol("f", fun({I}, I));
  const Symbol* g = m.make_symbol("g", fun({I, I}, I));
};

TEST_F(Layout, Version1Benchmark) {
  // Both formulas are Boolean, so each is bound with flet and a $ name, the inner one first
  // because the outer refers to it. The constant p is declared as a predicate for the same reason,
  // while x goes under the functions.
  const Term_* le = m.make_leq(m.make_number(3), x);
  const Term_* both = m.make_and(le, p);
  SmtLib1TermPrinter printer(&m, &cfg);
  std::ostringstream out;
  printer.print_formula(out, both);
  EXPECT_EQ(out.str(),
            "(benchmark unnamed\n:source { printed by Zoltrix }\n:extrafuns ((x Int))\n:extrapreds ((p))\n"
            "\n:formula\n(flet ($" +
                id(le) + " (<= 3 x))\n(flet ($" + id(both) + " (and $" + id(le) + " p))\n\n$" + id(both) + "\n))\n)\n");

  // Without printer section labels take the .def_ prefix; a sum is a term.
  SmtLib1TermPrinter bare(&m, nullptr, "QF_LIA", "sat");
  std::ostringstream out2;
  // An integer subterm is bound with let and a ? name instead, and the negative number is written
  // as (~ 1).
  const Term_* sum = m.make_plus(x, m.make_number(-1));
  bare.print_formula(out2, m.make_leq(sum, x));
  EXPECT_NE(out2.str().find(":status sat\n:logic QF_LIA\n"), std::string::npos);
  EXPECT_NE(out2.str().find("(let (?.def_" + id(sum) + " (+ x (~ 1)))\n"), std::string::npos);
}

TEST_F(Layout, Version1Refusals) {
  const Type* color = m.get_enum_type("Color", {"red", "green"});
  const Term_* c = m.make_constant(m.make_symbol("c", color));
  SmtLib1TermPrinter printer(&m, nullptr);
  std::ostringstream out;
  // Searching backwards from position 0 can match just at the start, so this checks the beginning
  // of the message and leaves the type's text open.
  EXPECT_EQ(message([&] { printer.print_formula(out, m.make_equal(c, c)); }).rfind("can't print enum type ", 0), 0u);

  // Mangling maps both names to a_h32_b: the output would mix them up.
  const Term_* ab = m.make_constant(m.make_symbol("a b", I));
  const Term_* mangled = m.make_constant(m.make_symbol("a_h32_b", I));
  EXPECT_EQ(message([&] { printer.print_formula(out, m.make_leq(ab, mangled)); }).rfind("symbols ", 0), 0u);
}

TEST_F(Layout, Version2Scripts) {
  // f(x) is a child of the comparison, so its definition has to come first: a define-fun may use
  // just what was declared or defined before it.
  const Term_* fx = app(f, {x});
  const Term_* le = m.make_leq(fx, x);
  SmtLib2TermPrinter printer(&m, nullptr, "QF_UFLIA", "unsat");
  std::ostringstream out;
  printer.print_formula(out, le);
  EXPECT_EQ(out.str(),
            "(set-logic QF_UFLIA)\n(set-info :status unsat)\n(set-info :source |printed by Zoltrix|)\n"
            "(declare-fun x () Int)\n(declare-fun f (Int) Int)\n"
            "(define-fun .def_" +
                id(fx) +
                " () Int (f x))\n"
                "(define-fun .def_" +
                id(le) + " () Bool (<= .def_" + id(fx) +
                " x))\n"
                "(assert .def_" +
                id(le) + ")\n");

  // The configured prefix replaces .def_, so the labels lose their dot. The last constructor
  // argument, false, selects nested lets; the three closing parentheses end the two lets and the
  // assertion.
  cfg.defines_prefix = "def_";
  SmtLib2TermPrinter lets(&m, &cfg, "", "", false);
  std::ostringstream out2;
  lets.print_formula(out2, le);
  EXPECT_EQ(out2.str(),
            "(set-info :source |printed by Zoltrix|)\n(declare-fun x () Int)\n(declare-fun f (Int) Int)\n"
            "(assert (let ((def_" +
                id(fx) + " (f x)))\n(let ((def_" + id(le) + " (<= def_" + id(fx) + " x)))\ndef_" + id(le) + ")))\n");

  // Sorts: user sorts and enumerations are declared before the symbols.
  const Type* color = m.get_enum_type("S", {"a", "b"});
  const Term_* c = m.make_constant(m.make_symbol("c", color));
  const Term_* u = m.make_constant(m.make_symbol("u", m.get_simple_type("U", false)));
  std::ostringstream out3;
  // Comparing each constant with itself is enough to bring its sort into the formula. This relies
  // on make_equal keeping such an equation as a term.
  printer.print_formula(out3, m.make_and(m.make_equal(c, c), m.make_equal(u, u)));
  EXPECT_NE(out3.str().find("(declare-enum-sort |S| (|a| |b|))\n(declare-sort |U| 0)\n"), std::string::npos);
}

TEST_F(Layout, QuantifiedFormulas) {
  const Term_* v = m.make_named_variable("v", I);
  const Term_* all = m.make_forall(v, m.make_leq(v, x));
  SmtLib2TermPrinter lets(&m, nullptr, "", "", false);
  std::ostringstream out;
  EXPECT_EQ(message([&] { lets.print_formula(out, all); }),
            "printing without use-defines is not supported for quantified formulas");

  // With defines the body becomes a function of the bound variable.
  SmtLib2TermPrinter defines(&m, nullptr);
  std::ostringstream out2;
  defines.print_formula(out2, all);
  // The body is child 1 of the quantifier. Its definition stands outside the forall, where v is
  // unknown, so v becomes a parameter and the use inside passes it on.
  const Term_* body = all->get_child(1);
  EXPECT_NE(out2.str().find("(define-fun .def_" + id(body) + " ((v Int)) Bool (<= v x))\n"), std::string::npos);
  EXPECT_NE(out2.str().find("(forall ((v Int)) (.def_" + id(body) + " v))"), std::string::npos);
}

TEST_F(Layout, TermLists) {
  const Term_* fx = app(f, {x});
  const Term_* sum = m.make_plus(fx, x);
  SmtLib2TermPrinter printer(&m, nullptr);
  std::ostringstream out;
  // x is a plain constant and gets no definition, and fx is reached twice, under sum and as an
  // entry of its own. Two blanks after define-fun would mean a definition without a label.
  printer.print_terms(out, {x, sum, fx});
  std::string text = out.str();
  EXPECT_EQ(text.find("(define-fun  "), std::string::npos);
  // The first and the last match being at the same place shows that fx is not defined a second
  // time.
  EXPECT_EQ(text.find("(define-fun .def_" + id(fx)), text.rfind("(define-fun .def_" + id(fx)));
  EXPECT_NE(text.find("(define-fun .def_" + id(sum) + " () Int (+ .def_" + id(fx) + " x))\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 14), "(assert true)\n");

  // Annotated terms, constants included, are defined with their annotations.
  SmtLibTermPrinter::Annotations notes;
  // The pair is written as :named X inside (! ...). The annotation is what earns x a definition
  // here; in the list above it had none.
  notes[x].push_back({"named", "X"});
  SmtLib2TermPrinter named(&m, nullptr, "", "", true, &notes);
  std::ostringstream out2;
  named.print_terms(out2, {x});
  EXPECT_NE(out2.str().find("(define-fun .def_" + id(x) + " () Int (! x :named X))\n"), std::string::npos);
}

TEST_F(Layout, TracedAssertions) {
  const Term_* le = m.make_leq(x, m.make_number(0));
  SmtLib2TermPrinter lets(&m, nullptr, "", "", false);
  std::ostringstream out;
  lets.apitracer_print_term(out, le, ":interpolation-group .g1");
  // The let is written again in full because its binding ends with the assertion around it. An
  // empty annotation text also leaves out the (! ...) wrapper.
  lets.apitracer_print_term(out, le, "");
  std::string label = ".def_" + id(le);
  EXPECT_EQ(out.str(), "(assert (! (let ((" + label + " (<= x 0)))\n" + label + ") :interpolation-group .g1))\n" +
                           "(assert (let ((" + label + " (<= x 0)))\n" + label + "))\n");

  // With defines a subterm defined once is referred to by its label later.
  SmtLib2TermPrinter defines(&m, nullptr);
  std::ostringstream out2;
  defines.apitracer_print_term(out2, le, "");
  // The printer remembers what it has defined between calls, so le appears here by label alone.
  // The expected text calls make_not again and needs it to return the same term with the same id.
  defines.apitracer_print_term(out2, m.make_not(le), "");
  EXPECT_EQ(out2.str(), "(define-fun " + label + " () Bool (<= x 0))\n(assert " + label + ")\n" + "(define-fun .def_" +
                            id(m.make_not(le)) + " () Bool (not " + label + "))\n(assert .def_" + id(m.make_not(le)) +
                            ")\n");
}

TEST_F(Layout, SingleTermMode) {
  const Term_* fx = app(f, {x});
  const Term_* ffx = app(f, {fx});
  SmtLib2TermPrinter printer(&m, nullptr);
  std::ostringstream out;
  // In this mode each application gets a binding, even though f(x) and f(f(x)) are used once each;
  // print_atom binds repeated subterms instead.
  printer.print_term(out, ffx, false);
  EXPECT_EQ(out.str(), "(let ((.def_" + id(fx) + " (f x))) (let ((.def_" + id(ffx) + " (f .def_" + id(fx) +
                           "))) .def_" + id(ffx) + "))");
}

TEST_F(Layout, SharedSubtermsOfSingleTerms) {
  const Term_* fx = app(f, {x});
  std::string L = ".def_" + id(fx);
  // Two uses are enough to bind f(x). With sharing off it is written out twice, and a constant
  // such as x stays in place however often it occurs.
  EXPECT_EQ(atom(app(g, {fx, fx})), "(let ((" + L + " (f x))) (g " + L + " " + L + "))");
  EXPECT_EQ(atom(app(g, {fx, fx}), false), "(g (f x) (f x))");
  EXPECT_EQ(atom(app(g, {x, x})), "(g x x)");

  // An integer sum is repeated up to three times and bound from four.
  const Term_* s = m.make_plus(x, m.make_number(1));
  const Term_* three = app(g, {app(g, {s, s}), s});
  EXPECT_EQ(atom(three), "(g (g (+ x 1) (+ x 1)) (+ x 1))");
  // Counts four uses of the sum: two in g(s, s), one in the next g and one in the g nested there.
  // The term above has three, so it stays without a let.
  const Term_* four = app(g, {app(g, {s, s}), app(g, {s, app(g, {s, x})})});
  std::string S = ".def_" + id(s);
  EXPECT_EQ(atom(four), "(let ((" + S + " (+ x 1))) (g (g " + S + " " + S + ") (g " + S + " (g " + S + " x))))");
}

TEST_F(Layout, BindingsInsideQuantifiers) {
  const Symbol* h = m.make_symbol("h", fun({I}, I));
  const Symbol* P = m.make_symbol("P", fun({I, I, I}, B));
  const Term_* v = m.make_named_variable("v", I);
  const Term_* fv = app(f, {v});
  const Term_* hfv = app(h, {fv});
  const Term_* fx = app(f, {x});
  // h(f(v)) is used twice. f(v) is used once inside it and once as the last argument of P, so it
  // is bound as well, and ahead of h(f(v)), whose binding refers to it.
  const Term_* body = m.make_and(app(P, {hfv, hfv, fv}), app(P, {fx, fx, x}));
  std::string F = ".def_" + id(fv);
  std::string H = ".def_" + id(hfv);
  std::string X = ".def_" + id(fx);
  // f(x) has no bound variable and is bound at the top; the other two are
  // bound right after the variable list, in ascending id order.
  EXPECT_EQ(atom(m.make_forall(v, body)), "(let ((" + X + " (f x))) (forall ((v Int)) (let ((" + F +
                                              " (f v))) (let ((" + H + " (h " + F + "))) (and (P " + H + " " + H + " " +
                                              F + ") (P " + X + " " + X + " x))))))");
}

TEST_F(Layout, DeepChainPrintsWithoutRecursion) {
  const Term_* deep = x;
  // Far deeper than any recursive printer survives; kept quick for the
  // sanitizer build.
  const int depth = 300000;
  for (int k = 0; k < depth; ++k) {
    deep = app(f, {deep});
  }
  std::string text = atom(deep);
  // Each level adds "(f " and a closing parenthesis, 4 characters, and the innermost x adds 1:
  // 300000 * 4 + 1 = 1200001. Each f(...) is used once, so no let is added.
  EXPECT_EQ(text.size(), std::size_t(depth) * 4 + 1);
  EXPECT_EQ(text.substr(0, 8), "(f (f (f");
}

TEST_F(Layout, NestedSortsAreWrittenWhole) {
  // Deep nesting: the text of each level holds the one below once, also
  // where the level's text is too long to be kept for the next use.
  const int depth = 2000;
  const Type* sort = I;
  std::string expected = "Int";
  for (int k = 0; k < depth; ++k) {
    sort = m.get_array_type(I, sort);
    // Each level wraps the previous text in 12 more characters, so the full sort has 2000 * 12 + 3
    // = 24003.
    expected = "(Array Int " + expected + ")";
  }
  SmtLib2TermPrinter printer(&m, nullptr);
  EXPECT_EQ(printer.to_smtlib(sort), expected);
  // The repeated call must give the same text, whether or not the printer kept the first result.
  EXPECT_EQ(printer.to_smtlib(sort), expected);
  const Term_* a = m.make_constant(m.make_symbol("a", sort));
  // A second constant of the same sort makes one script write the long text twice, and both
  // declarations must hold it complete.
  const Term_* b = m.make_constant(m.make_symbol("b", sort));
  std::ostringstream out;
  printer.print_formula(out, m.make_equal(a, b));
  EXPECT_NE(out.str().find("(declare-fun a () " + expected + ")\n"), std::string::npos);
  EXPECT_NE(out.str().find("(declare-fun b () " + expected + ")\n"), std::string::npos);
}

}  // namespace
}  // namespace zolt
