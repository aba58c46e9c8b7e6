// Constrained Horn clauses: how the reader turns each assertion of a HORN
// script into a clause (head, body, constraint, arguments made distinct
// variables), the scripts it refuses, the names it keeps beside the fresh
// variables, and the writer, whose scripts z3 and the reader read back to
// the same clauses.
#include "ic3/horn_fixture.h"

#include "smt/solver_process.h"

#include <gtest/gtest.h>

namespace {

using ic3_horn::HornScript;
using ic3_horn::signature;
using zolt::ic3::HornClause;

const std::string kHead = "(set-logic HORN)(declare-fun P (Int) Bool)(declare-fun Q (Int) Bool)";

TEST(HornReader, EachAssertionIsOneClause) {
  // The quantified variables are fresh, numbered in order of creation; a
  // relation argument that is not a variable of its own gets a fresh one
  // and an equation in the constraint.
  const struct {
    std::string script;
    std::vector<std::string> clauses;
  } cases[] = {
      {kHead + "(assert (forall ((x Int)) (=> (and (> x 0) (P x)) (Q x))))",
       {"(`and` (`not` (`<=_int` .x{1} 0)) (`=_int` .x{1} .x{2})) AND [(P .x{1})] => (Q .x{2})"}},
      // Two spellings of a query.
      {kHead + "(assert (forall ((x Int)) (=> (P x) false)))(assert (forall ((x Int)) (not (P x))))",
       {"`true` AND [(P .x{1})] => false", "`true` AND [(P .x{2})] => false"}},
      {"(set-logic HORN)(declare-fun P (Int Int) Bool)(declare-fun Q (Int) Bool)"
       "(assert (forall ((x Int) (y Int)) (=> (P x y) (Q (+ x 1)))))",
       {"(`=_int` (`+_int` .x{1} (`*_int` -1 .x{3})) -1) AND [(P .x{1} .x{2})] => (Q .x{3})"}},
      // P(x, x) becomes P(x, v) with v = x, and the head gets its own copy.
      {"(set-logic HORN)(declare-fun P (Int Int) Bool)(declare-fun Q (Int) Bool)"
       "(assert (forall ((x Int)) (=> (P x x) (Q x))))",
       {"(`and` (`=_int` .x{1} .x{2}) (`=_int` .x{1} .x{3})) AND [(P .x{1} .x{2})] => (Q .x{3})"}},
      // A Boolean argument is tied to its copy by an equivalence.
      {"(set-logic HORN)(declare-fun P (Bool) Bool)(assert (forall ((b Bool)) (=> (P (not b)) (P b))))",
       {"(`iff` (`not` .x{1}) .x{2}) AND [(P .x{2})] => (P .x{1})"}},
      // A relation of arity 0 is its constant; a ground clause has no
      // variables at all; a disjunction written as such.
      {"(set-logic HORN)(declare-fun E () Bool)(declare-fun Q (Int) Bool)(assert (=> E false))"
       "(assert (forall ((x Int)) (or (not E) (not (Q x)) (Q (+ x 1)))))",
       {"`true` AND [E] => false", "(`=_int` (`+_int` .x{1} (`*_int` -1 .x{2})) -1) AND [E (Q .x{1})] => (Q .x{2})"}},
      // A relation under another operator stays in the constraint.
      {kHead + "(assert (forall ((x Int)) (=> (= (P x) (> x 2)) (Q x))))",
       {"(`iff` (P .x{1}) (`not` (`<=_int` .x{1} 2))) => (Q .x{1})"}},
  };
  for (const auto& c : cases) {
    HornScript h;
    ASSERT_EQ(h.read(c.script), "") << c.script;
    ASSERT_EQ(h.parser.clauses.size(), c.clauses.size()) << c.script;
    for (std::size_t i = 0; i < c.clauses.size(); ++i) {
      EXPECT_EQ(h.parser.clauses[i].to_str(), c.clauses[i]) << c.script;
    }
  }
}

TEST(HornReader, BodyAtomsBySymbolThenTerm) {
  HornScript h;
  ASSERT_EQ(h.read("(set-logic HORN)(declare-fun Q (Int) Bool)(declare-fun P (Int) Bool)"
                   "(assert (forall ((a Int) (b Int) (c Int)) (=> (and (P c) (Q b) (P a)) false)))"),
            "");
  const HornClause& c = h.parser.clauses.at(0);
  ASSERT_EQ(c.body.size(), 3u);
  EXPECT_EQ(signature(c), "- <- Q P P");
  EXPECT_LT(c.body[1]->get_id(), c.body[2]->get_id());
  EXPECT_EQ(c.to_str(false),
            " AND [" + c.body[0]->to_str() + " " + c.body[1]->to_str() + " " + c.body[2]->to_str() + "] => false");
}

TEST(HornReader, RefusedScripts) {
  const struct {
    std::string script;
    std::string error;
  } cases[] = {
      {"(set-logic HORN)(declare-fun f (Int) Int)", "non-Boolean function declared: f"},
      {kHead + "\n(assert (forall ((x Int)) (or (P x) (Q x))))", "make_horn_clause: clause is not horn (line: 2)"},
      {kHead + "(assert (forall ((x Int)) (=> (forall ((y Int)) (> y x)) (P x))))",
       "quantifiers found in the constraint part of a clause"},
      // An existential is a universal in disguise.
      {kHead + "(assert (forall ((x Int)) (=> (exists ((y Int)) (> y x)) (P x))))",
       "quantifiers found in the constraint part of a clause"},
      {kHead + "(assert (P 1 2))", ""},
      {kHead + "(assert (forall ((x Int)) (P x)", ""},
  };
  for (const auto& c : cases) {
    HornScript h;
    const std::string error = h.read(c.script);
    if (c.error.empty()) {
      EXPECT_NE(error, "") << c.script;
    } else {
      EXPECT_EQ(error, c.error) << c.script;
    }
  }
  // Outside the logic HORN functions of any sort are declared, and the
  // quantifiers are the solver's own: no clause is made.
  HornScript other;
  ASSERT_EQ(other.read("(set-logic ALL)(declare-fun f (Int) Int)(declare-fun P (Int) Bool)"
                       "(assert (forall ((x Int)) (exists ((y Int)) (and (P (f y)) (> y x)))))"),
            "");
  EXPECT_FALSE(other.parser.horn_mode);
  EXPECT_TRUE(other.parser.clauses.empty());
  EXPECT_TRUE(other.parser.variable_names.empty());
}

TEST(HornReader, ScriptNamesBesideTheFreshVariables) {
  HornScript h;
  ASSERT_EQ(h.read(kHead + "(declare-fun R (Real) Bool)(declare-fun |.x{2}| () Bool)"
                           "(assert (forall ((x Int)) (=> (P x) (Q x))))"
                           "(assert (forall ((x Int)) (=> (Q x) false)))"
                           "(assert (forall ((x Real) (P Int)) (=> (and (R x) (> P 0)) false)))"),
            "");
  // x of sort Int names one constant x; x of sort Real and a variable
  // named after a relation stand for themselves.
  const zolt::Term_* x = h.var("x");
  ASSERT_NE(x, nullptr);
  auto name_of = [&](const zolt::Term_* v) {
    auto it = h.parser.variable_names.find(v);
    return it == h.parser.variable_names.end() ? nullptr : it->second;
  };
  const zolt::Term_* v1 = h.var(".x{1}");
  const zolt::Term_* v4 = h.var(".x{4}");
  ASSERT_NE(v1, nullptr);
  ASSERT_NE(v4, nullptr);
  EXPECT_EQ(name_of(v1), x);
  EXPECT_EQ(name_of(v4), x);
  // The script's own .x{2} is never taken for a fresh variable.
  EXPECT_EQ(h.parser.clauses[0].head->get_child(0)->to_str(), ".x{3}");
  const HornClause& real = h.parser.clauses[2];
  ASSERT_EQ(real.body.size(), 1u);
  const zolt::Term_* xr = real.body[0]->get_child(0);
  EXPECT_EQ(name_of(xr), xr);
  for (const auto& [v, c] : h.parser.variable_names) {
    if (v->get_symbol()->get_output_type() == h.tm.get_int_type() && c != x) {
      EXPECT_EQ(c, v) << "the Int variable named P";
    }
  }
}

TEST(HornWriter, ScriptShapes) {
  HornScript h;
  EXPECT_EQ(h.write({}), "(set-logic HORN)\n(check-sat)\n");

  ASSERT_EQ(h.read("(set-logic HORN)(declare-fun E () Bool)(declare-fun P (Int) Bool)(declare-fun U (Int) Bool)"
                   "(assert (=> (> 1 0) E))"
                   "(assert (forall ((x Int)) (=> (and E (> x 0)) (P x))))"
                   "(assert (forall ((y Int)) (=> (P y) false)))"
                   "(assert (forall ((z Int)) (=> (> z 3) false)))"),
            "");
  // Each relation of a body or head is declared once, U not at all; the
  // ground clause has no quantifier, the 0-ary relation is no variable, a
  // variable of the constraint alone is quantified, and the fresh names
  // are quoted.
  const std::string text = h.write(h.parser.clauses);
  EXPECT_EQ(text.rfind("(set-logic HORN)\n(declare-fun E () Bool)\n(declare-fun P (Int) Bool)\n(assert ", 0), 0u)
      << text;
  EXPECT_EQ(text.find("(declare-fun U"), std::string::npos) << text;
  std::vector<std::string> asserts;
  for (std::size_t at = text.find("(assert "); at != std::string::npos; at = text.find("(assert ", at + 1)) {
    asserts.push_back(text.substr(at, text.find("\n(assert ", at) == std::string::npos
                                          ? text.find("(check-sat)", at) - at
                                          : text.find("\n(assert ", at) + 1 - at));
  }
  ASSERT_EQ(asserts.size(), 4u) << text;
  EXPECT_EQ(asserts[0], "(assert (=> (and true\n) E\n))\n");
  EXPECT_EQ(asserts[1].rfind("(assert (forall ((|.x{1}| Int) ) (=> (and ", 0), 0u) << asserts[1];
  EXPECT_NE(asserts[1].find("\nE\n) "), std::string::npos) << asserts[1];
  EXPECT_EQ(asserts[2].rfind("(assert (forall ((|.x{2}| Int) ) (=> (and true\n", 0), 0u) << asserts[2];
  EXPECT_EQ(asserts[2].substr(asserts[2].size() - 11), ") false)))\n") << asserts[2];
  EXPECT_EQ(asserts[3].rfind("(assert (forall ((|.x{3}| Int) ) (=> (and ", 0), 0u) << asserts[3];
  EXPECT_EQ(text.substr(text.size() - 12), "(check-sat)\n");
}

TEST(HornWriter, ScriptsReadBackToTheSameClauses) {
  // Each script is read, written, and the text read by the reader (same
  // clauses, relation by relation) and by z3 (same answer as on the
  // script itself).
  const std::vector<std::string> scripts = {
      // A counter that stays non-negative; the same with a reachable bad
      // state.
      "(set-logic HORN)(declare-fun Inv (Int) Bool)"
      "(assert (forall ((x Int)) (=> (= x 0) (Inv x))))"
      "(assert (forall ((x Int) (y Int)) (=> (and (Inv x) (= y (+ x 1))) (Inv y))))"
      "(assert (forall ((x Int)) (=> (and (Inv x) (< x 0)) false)))",
      "(set-logic HORN)(declare-fun Inv (Int) Bool)"
      "(assert (forall ((x Int)) (=> (= x 0) (Inv x))))"
      "(assert (forall ((x Int)) (=> (Inv x) (Inv (+ x 2)))))"
      "(assert (forall ((x Int)) (=> (and (Inv x) (= x 6)) false)))",
      // Two relations, a body of two atoms, Boolean and real arguments.
      "(set-logic HORN)(declare-fun A (Int Bool) Bool)(declare-fun B (Real) Bool)"
      "(assert (forall ((x Int)) (=> (= x 1) (A x true))))"
      "(assert (forall ((x Int) (b Bool)) (=> (and (A x b) (< x 5)) (A (+ x 1) (not b)))))"
      "(assert (forall ((r Real)) (=> (= r 0.5) (B r))))"
      "(assert (forall ((x Int) (b Bool) (r Real)) (=> (and (A x b) (B r) b (> x 5)) false)))",
      // The writer's own names, taken by the script.
      "(set-logic HORN)(declare-fun |.x{1}| (Int) Bool)(declare-fun |.x{3}| (Int Int) Bool)"
      "(assert (forall ((|.x{2}| Int)) (=> (= |.x{2}| 3) (|.x{1}| |.x{2}|))))"
      "(assert (forall ((|.x{2}| Int)) (=> (|.x{1}| |.x{2}|) (|.x{3}| |.x{2}| (+ |.x{2}| 1)))))"
      "(assert (forall ((|.x{2}| Int) (y Int)) (=> (and (|.x{3}| |.x{2}| y) (distinct y 4)) false)))",
  };
  for (const std::string& script : scripts) {
    HornScript first;
    ASSERT_EQ(first.read(script), "") << script;
    const std::string text = first.write(first.parser.clauses);
    HornScript second;
    ASSERT_EQ(second.read(text), "") << text;
    ASSERT_EQ(second.parser.clauses.size(), first.parser.clauses.size()) << text;
    for (std::size_t i = 0; i < first.parser.clauses.size(); ++i) {
      EXPECT_EQ(signature(second.parser.clauses[i]), signature(first.parser.clauses[i])) << text;
    }
    const std::string expected = smt_test::run_solver_lines("z3", script + "(check-sat)").at(0);
    ASSERT_TRUE(expected == "sat" || expected == "unsat") << expected << "\n" << script;
    EXPECT_EQ(smt_test::run_solver_lines("z3", text).at(0), expected) << text;
  }
}

}  // namespace
