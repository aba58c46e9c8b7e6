// The theory-solver base: default answers, refusals with their messages,
// logger ownership and theory literals.
#include "theory_test_util.h"

#include <sstream>

using namespace theory_test;
using zolt::TheorySolver;

namespace {

// Overrides the name alone, so the tests can see where a message takes its prefix from: "arr:
// interpolation not supported" here, against ": interpolation not supported" from the base, whose
// name is empty.
struct Named : TheorySolver {
  using TheorySolver::TheorySolver;
  const char* get_name() const override { return "arr"; }
};

TEST(TheorySolverBase, DefaultsOfASolverThatOverridesNothing) {
  Terms t;
  TheorySolver s(&t.m);
  const Term_* x = t.cnst("x", t.R);
  const Term_* atom = t.m.make_leq(x, t.cnst("y", t.R));
  zolt::TheoryEq eq(x, x);
  std::vector<TheoryLit> out;

  EXPECT_STREQ(s.get_name(), "");
  EXPECT_FALSE(s.is_euf_extension());
  EXPECT_EQ(s.tell_atom(atom), std::make_pair(false, false));
  EXPECT_TRUE(s.assume(zolt::mk_tlit(atom, true)));
  // A second overload of assume(), chosen by the TheoryEq pointer; the call above passes a literal
  // instead.
  EXPECT_TRUE(s.assume(&eq));
  EXPECT_TRUE(s.check(true));
  EXPECT_TRUE(s.check(false));
  // With nothing implied the answer is the undefined literal, so a caller can loop until it sees
  // tlit_Undef without asking first.
  EXPECT_EQ(s.get_next_implied(), zolt::tlit_Undef);
  EXPECT_FALSE(s.has_lemmas());
  EXPECT_EQ(s.get_model_value(x), nullptr);
  EXPECT_EQ(s.get_model_value_hint(x), -1);
  EXPECT_TRUE(s.get_stats().empty());
  EXPECT_EQ(s.get_external_proof(nullptr, nullptr), nullptr);
  EXPECT_FALSE(s.optimization_set(nullptr));
  EXPECT_FALSE(s.optimization_unset());
  EXPECT_FALSE(s.optimization_store_optimum());
  EXPECT_FALSE(s.is_interesting_interface_equality(x, x));
  // The operations that only record or forward do nothing visible.
  s.new_decision_level();
  s.cancel_until(0);
  s.push_backtrack_point();
  s.pop_backtrack_point();
  s.build_model();
  s.notify_interface_term(x);
  s.retract_interface_term(x);
  EXPECT_TRUE(out.empty());
}

TEST(TheorySolverBase, RefusalsCarryTheirMessages) {
  Terms t;
  TheorySolver s(&t.m);
  Named arr(&t.m);
  const Term_* x = t.cnst("x", t.R);
  const Term_* y = t.cnst("y", t.R);
  const Term_* atom = t.m.make_leq(x, y);
  std::vector<TheoryLit> out;
  // The default never looks at the map: any storage stands for it.
  alignas(16) unsigned char storage[16] = {};
  auto* no_map = reinterpret_cast<zolt::itp::EqItpMap*>(storage);

  using E = TheorySolver::error;
  // Building the table runs none of the calls. The lambdas capture by reference, so the solvers,
  // the terms and out must stay alive until the loop below has finished.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { s.retract_atom(atom); }, "can't retract atom: " + atom->to_shallow_str()},
      {[&] { s.get_conflict(out); }, "can't be in conflict"},
      {[&] { s.get_conflict_proof(); }, "can't produce proofs"},
      {[&] { s.get_implied_proof(zolt::mk_tlit(atom)); }, "can't produce proofs"},
      {[&] { s.get_lemma_proof(nullptr); }, "can't produce proofs"},
      {[&] { s.get_explanation(zolt::mk_tlit(atom), true, out); }, "can't explain"},
      {[&] { s.get_lemma(out); }, "can't generate lemmas"},
      {[&] { s.retract_lemma(nullptr); }, "can't retract lemmas"},
      {[&] { s.build_abstract_model(); }, "can't build abstract model"},
      {[&] { s.equal_in_model(x, atom); }, "can't check equality of x and " + atom->to_shallow_str()},
      {[&] { s.is_alien(x); }, "can't detect alien terms"},
      {[&] { s.get_theory_interpolant(nullptr, nullptr); }, ": interpolation not supported"},
      {[&] { arr.split_mixed_proof(nullptr, nullptr, *no_map); }, "arr: proof splitting not supported"},
      {[&] { arr.get_theory_interpolant(nullptr, nullptr); }, "arr: interpolation not supported"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<E>(c.first), c.second);
  }
  // Pins the text that two expected messages above are built from: the atom's symbol with one
  // underscore per argument. The first case therefore reads "can't retract atom: (`<=_rat` _ _)".
  EXPECT_EQ(atom->to_shallow_str(), "(`<=_rat` _ _)");
  // out was handed to get_conflict, get_explanation and get_lemma; a refusal must leave the
  // caller's vector untouched.
  EXPECT_TRUE(out.empty());
}

TEST(TheorySolverBase, SharedLoggerReplacesThePrivateOneOnce) {
  Terms t;
  std::ostringstream text;
  zolt::Logger a, b;
  b.set_stream(text);
  b.set_verbosity(2);
  b.enable_section("EUF");
  {
    // The inner scope ends the solver's life before a and b are used again. Both loggers are stack
    // objects, so a solver that deleted either one would corrupt memory.
    TheorySolver s(&t.m);
    s.set_logger(&a);  // the private logger goes here
    s.set_logger(&b);  // a is shared: not deleted
    EXPECT_EQ(s.get_logger(), &b);
    // Verbosity 2 lets level 2 through and drops level 3, so only "merged" reaches the stream,
    // behind its section name.
    s.log(2, "EUF") << "merged" << zolt::endlog;
    s.log(3, "EUF") << "hidden" << zolt::endlog;
    s.set_logger(nullptr);
  }  // deletes nothing: both loggers outlive the solver
  EXPECT_EQ(text.str(), "EUF - merged\n");
  a.set_verbosity(0);
}

TEST(TheorySolverBase, PointersAreStoredAsGiven) {
  Terms t;
  TheorySolver s(&t.m);
  zolt::TerminationTest tt;
  s.set_termination_test(&tt);
  // The casts only supply an address to store and hand back. Nothing may dereference these two
  // pointers as the types they claim to be.
  s.set_polarity_checker(reinterpret_cast<const zolt::PolarityChecker*>(&tt));
  s.set_classifier(reinterpret_cast<zolt::itp::AtomClassifier*>(&tt));
  EXPECT_EQ(s.get_termination_test(), &tt);
  EXPECT_EQ(static_cast<const void*>(s.get_polarity_checker()), &tt);
  EXPECT_EQ(static_cast<const void*>(s.get_classifier()), &tt);
  EXPECT_EQ(s.get_term_manager(), &t.m);
}

TEST(TheoryLit, NegationIsBitZeroOfTheAtomWord) {
  Terms t;
  const Term_* atom = t.pred("p", t.cnst("c", t.U));
  const TheoryLit pos = zolt::mk_tlit(atom), neg = zolt::mk_tlit(atom, true);
  // The two words differ in the lowest bit alone. If pos were 0x1000, neg would be 0x1001, and
  // tlit_atom has to clear that bit to get the atom's address back.
  EXPECT_EQ(pos ^ neg, 1u);
  EXPECT_EQ(zolt::tlit_atom(neg), atom);
  EXPECT_TRUE(zolt::tlit_negated(neg));
  EXPECT_FALSE(zolt::tlit_negated(pos));
  EXPECT_EQ(zolt::tlit_neg(pos), neg);
  EXPECT_NE(pos, zolt::tlit_Undef);
  EXPECT_NE(neg, zolt::tlit_Undef);
}

}  // namespace
