// The interpolation mapper's index spaces, the arithmetic interpolator's
// summaries in the three modes on small conflicts of the simplex and on
// hand-made proofs (node coefficients on every summary of a child, a shared
// sub-proof counted once per use), its errors, and the splitting of proofs
// over mixed equalities.

#include "smt/itp/classifier.h"
#include "lainterpolator_problem.h"

#include <gtest/gtest.h>

namespace zolt::la {
namespace {

using itp_test::holds;
using itp_test::Problem;

class LaItp : public ::testing::Test {
 protected:
  const Term_* leq(const Term_* a, const Term_* b) { return p.m.make_leq(a, b); }
  Problem p;
  const Term_* x = p.var("x");
  const Term_* y = p.var("y");
  const Term_* s = p.var("s");
  const Term_* t = p.var("t");
  const Term_* zero = p.num(0);
  itp::AtomClassifier c_groups{&p.m};
  itp::TheoryAtomClassifier c{&c_groups};
};

TEST_F(LaItp, MapperIndexSpaces) {
  const Term_* a = leq(x, zero);
  p.tell(a, false);
  const TheoryLit la = mk_tlit(a);
  EXPECT_EQ(p.im.get_fake_variable(s), -2);
  EXPECT_EQ(p.im.get_fake_variable(s), -2);
  EXPECT_EQ(p.im.get_fake_variable(t), -3);
  EXPECT_EQ(p.im.to_term(-3), t);
  EXPECT_EQ(p.im.to_term(-1), nullptr);
  EXPECT_EQ(p.im.to_variable(s, false), 0);
  EXPECT_EQ(p.im.to_variable(s, true), -2);
  EXPECT_EQ(p.im.to_variable(x, false), p.tm.variable(x, true));

  const TheoryLit fl = mk_tlit(leq(y, zero), true);
  EXPECT_EQ(p.im.new_fake_constraint(fl), -2);
  EXPECT_EQ(p.im.new_fake_constraint(fl), -3);
  EXPECT_EQ(p.im.to_lit(-2), fl);
  EXPECT_EQ(p.im.to_lit(-3), fl);
  EXPECT_EQ(p.im.to_constraint(fl), -2);
  // The term mapper's own index wins over a fake one.
  EXPECT_EQ(p.im.new_fake_constraint(la), -4);
  EXPECT_EQ(p.im.to_constraint(la), 1);
  EXPECT_EQ(p.im.to_lit(-1), tlit_Undef);
  EXPECT_EQ(p.im.to_lit(1), la);
  EXPECT_EQ(p.im.get_epsilon_var(), -1);
  EXPECT_EQ(p.im.get_zero_constraint(), -1);

  try {
    p.im.linear_term(77);
    ADD_FAILURE() << "no error";
  } catch (const Interpolator::error& e) {
    EXPECT_EQ(e.get_msg(), "unknown constraint in the ItpMapper");
  }

  // A constraint of an interface equality maps back to the equality.
  p.eqs[42] = new TheoryEq(x, y);
  const Term_* q = make_interface_equality(&p.m, x, y);
  EXPECT_EQ(p.im.to_lit(42), mk_tlit(q));
  const LinearTerm lt = p.im.linear_term(42);
  EXPECT_EQ(lt.relation, LinearTerm::EQ);
  EXPECT_EQ(lt.lhs.size(), 2u);
}

TEST_F(LaItp, ModeZeroSummaries) {
  // A: x <= 0, B: x >= 1.
  p.tell(leq(x, zero), false);
  p.tell(leq(p.num(1), x), false);
  c.add_A_atom(leq(x, zero));
  c.add_B_atom(leq(p.num(1), x));
  proof::Proof* pr = p.solve();
  ASSERT_NE(pr, nullptr);
  Interpolator i0(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  // The summary keeps its shape whatever the caller's simplifier switch,
  // which comes back as it was.
  p.m.set_simplify_enabled(true);
  const Term_* r = i0.get_interpolant(&c, pr);
  EXPECT_TRUE(p.m.simplify_enabled());
  p.m.set_simplify_enabled(false);
  const Term_* minus_x = nullptr;
  {
    TermManager::SimplifySwitch off(p.m, false);
    minus_x = p.m.make_times(p.num(-1), x);
  }
  EXPECT_EQ(r, p.m.make_leq(zero, minus_x));
  proof::release(pr);
}

TEST_F(LaItp, StrictSummaryIsNegatedLeq) {
  // A: x < 0 (not 0 <= x), B: x >= 1.
  p.tell(leq(zero, x), true);
  p.tell(leq(p.num(1), x), false);
  c.add_A_atom(leq(zero, x));
  c.add_B_atom(leq(p.num(1), x));
  proof::Proof* pr = p.solve();
  ASSERT_NE(pr, nullptr);
  Interpolator i0(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  const Term_* r = i0.get_interpolant(&c, pr);
  ASSERT_EQ(p.m.get_tag(r->get_symbol()), SymbolTag::NOT);
  ASSERT_EQ(p.m.get_tag(r->get_child(0)->get_symbol()), SymbolTag::LEQ);
  EXPECT_EQ(r->get_child(0)->get_child(1), zero);
  for (long v : {-2L, 0L, 1L}) {
    EXPECT_EQ(holds(p.m, r, {{x, QNumber(v)}}), v < 0) << v;
  }
  proof::release(pr);
}

TEST_F(LaItp, AllBProofGivesTrueInModesZeroAndOne) {
  p.tell(leq(x, zero), false);
  p.tell(leq(p.num(1), x), false);
  c.add_B_atom(leq(x, zero));
  c.add_B_atom(leq(p.num(1), x));
  proof::Proof* pr = p.solve();
  ASSERT_NE(pr, nullptr);
  for (auto mode : {Interpolator::SINGLE_SUMMARY, Interpolator::MULTIPLE_SUMMARIES}) {
    Interpolator i(&p.m, &p.s, &p.im, mode, true);
    EXPECT_EQ(i.get_interpolant(&c, pr), p.m.get_true_term()) << mode;
  }
  // Mode 2 summarises the B side, 0 <= -1, and negates it.
  Interpolator i2(&p.m, &p.s, &p.im, Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B, true);
  const Term_* r = i2.get_interpolant(&c, pr);
  ASSERT_EQ(p.m.get_tag(r->get_symbol()), SymbolTag::NOT);
  EXPECT_EQ(r->get_child(0), p.m.make_leq(zero, p.num(-1)));
  proof::release(pr);
}

// A root LaNeq: the disjunction of the two sub-interpolants on an
// A-colourable disequality, their conjunction on a B-colourable one.
TEST(LaItpNeq, RootDisequalityJoinsTheTwoConflicts) {
  for (int side = 0; side < 2; ++side) {
    Problem p;
    const Term_* x = p.var("x");
    const Term_* s = p.var("s");
    const Term_* eq = p.m.make_equal(x, s);
    p.tell(p.m.make_leq(x, s), false);
    p.tell(p.m.make_leq(s, x), false);
    p.tell(eq, true);
    itp::AtomClassifier cl_groups(&p.m);
    itp::TheoryAtomClassifier cl(&cl_groups);
    cl.add_B_atom(p.m.make_leq(x, s));
    cl.add_A_atom(p.m.make_leq(s, x));
    if (side == 0) {
      cl.add_A_atom(eq);
    } else {
      cl.add_B_atom(eq);
    }
    proof::Proof* pr = p.solve();
    auto* neq = dynamic_cast<LaNeq*>(pr);
    ASSERT_NE(neq, nullptr);
    Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
    const Term_* r = i.get_interpolant(&cl, pr);
    const Term_* f1 = i.get_interpolant(&cl, neq->upper_conflict);
    const Term_* f2 = i.get_interpolant(&cl, neq->lower_conflict);
    EXPECT_EQ(r, side == 0 ? p.m.make_or(f1, f2) : p.m.make_and(f1, f2));
    proof::release(pr);
  }
}

// Hand-made proofs over A: s <= 0, t <= 0 and B atoms over the shared s, t.
class LaItpFaults : public LaItp {
 protected:
  void SetUp() override {
    ca = p.tell(leq(s, zero), false);
    ct = p.tell(leq(t, zero), false);
    c.add_A_atom(leq(s, zero));
    c.add_A_atom(leq(t, zero));
  }
  int ca = 0, ct = 0;
};

TEST_F(LaItpFaults, NodeCoefficientScalesEverySummaryOfAChild) {
  // B: 2s + 2t >= 1; proof 2 * (s <= 0 + t <= 0) + B.
  const Term_* b = leq(p.num(1), p.sum({{2, s}, {2, t}}));
  const int cb = p.tell(b, false);
  c.add_B_atom(b);
  auto* inner = new LaComb(nullptr, new LaHyp(ca, 0), nullptr, new LaHyp(ct, 0), 0, 0, 0);
  auto* root = new LaComb(new QNumber(2L), inner, nullptr, new LaHyp(cb, 0), 0, 0, 0);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  const Term_* r = i.get_interpolant(&c, root);
  // s = -1, t = 2 satisfies B and 2s + t <= 0, which a dropped
  // coefficient would give.
  EXPECT_FALSE(holds(p.m, r, {{s, QNumber(-1L)}, {t, QNumber(2L)}}));
  EXPECT_TRUE(holds(p.m, r, {{s, QNumber(0L)}, {t, QNumber(0L)}}));
  proof::release(root);
}

TEST_F(LaItpFaults, SharedSubProofCountsOncePerUse) {
  // B: 2s + t >= 1; proof A1 + (A1 + (A2 + B)) with A1 one shared node.
  const Term_* b = leq(p.num(1), p.sum({{2, s}, {1, t}}));
  const int cb = p.tell(b, false);
  c.add_B_atom(b);
  auto* a1 = new LaHyp(ca, 0);
  auto* y = new LaComb(nullptr, new LaHyp(ct, 0), nullptr, new LaHyp(cb, 0), 0, 0, 0);
  auto* xx = new LaComb(nullptr, proof::incref(a1), nullptr, y, 0, 0, 0);
  auto* root = new LaComb(nullptr, a1, nullptr, xx, 0, 0, 0);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  const Term_* r = i.get_interpolant(&c, root);
  // s = 1, t = -1 satisfies B and s + t <= 0.
  EXPECT_FALSE(holds(p.m, r, {{s, QNumber(1L)}, {t, QNumber(-1L)}}));
  EXPECT_TRUE(holds(p.m, r, {{s, QNumber(0L)}, {t, QNumber(0L)}}));
  proof::release(root);
}

TEST_F(LaItpFaults, Errors) {
  const Term_* mixed = leq(p.sum({{1, x}, {1, y}}), zero);
  const int cm = p.tell(mixed, false);
  c.add_A_atom(leq(x, zero));
  c.add_B_atom(leq(y, zero));
  struct Case {
    proof::Proof* pr;
    const char* msg;
  } cases[] = {
      {new LaHyp(cm, 0), "AB-mixed term in LaHyp"},
      {new LaHyp(99, 0), "unknown constraint in LaHyp"},
      {new LaCombImp(99, 0, new LaHyp(ca, 0)), "unkonwn constraint in LaCombImp"},
  };
  for (auto& k : cases) {
    for (auto mode : {Interpolator::SINGLE_SUMMARY, Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B}) {
      Interpolator i(&p.m, &p.s, &p.im, mode, true);
      try {
        i.get_interpolant(&c, k.pr);
        ADD_FAILURE() << k.msg;
      } catch (const Interpolator::error& e) {
        EXPECT_EQ(e.get_msg(), k.msg);
      }
      // The next query starts afresh.
      auto* ok = new LaComb(nullptr, new LaHyp(ca, 0), nullptr, new LaHyp(ct, 0), 0, 0, 0);
      EXPECT_NE(i.get_interpolant(&c, ok), nullptr);
      proof::release(ok);
    }
    proof::release(k.pr);
  }
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  auto* lemma = new LaUnitLemma();
  try {
    i.get_interpolant(&c, lemma);
    ADD_FAILURE() << "unit lemma";
  } catch (const Interpolator::error&) {
    ADD_FAILURE() << "wrong class";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg().rfind("Unrecognized proof rule: ", 0), 0u) << e.get_msg();
  }
  proof::release(lemma);
}

// x (A) = y (B) refuted through the shared s: A x = s by two bounds, B
// y = s by two bounds.
class LaSplit : public LaItp {
 protected:
  void SetUp() override {
    for (const Term_* a : {leq(x, s), leq(s, x)}) {
      p.tell(a, false);
      c.add_A_atom(a);
    }
    for (const Term_* b : {leq(y, s), leq(s, y)}) {
      p.tell(b, false);
      c.add_B_atom(b);
    }
    q = p.m.make_equal(x, y);
    p.tell(q, true);
  }
  const Term_* q = nullptr;
};

TEST_F(LaSplit, SplitRecordsTheMiddleTerm) {
  proof::Proof* pr = p.solve();
  ASSERT_NE(dynamic_cast<LaNeq*>(pr), nullptr);
  itp::EqItpMap map(&p.m);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  auto [pa, pb] = i.split_mixed_proof(&c, static_cast<LaProof*>(pr), map);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  const itp::EqItpInfo* info = map.find(q);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->A_term, x);
  EXPECT_EQ(info->B_term, y);
  std::set<const Term_*> cs;
  itp_test::constants_of(p.m, info->C_term, cs);
  EXPECT_EQ(cs, std::set<const Term_*>{s});
  EXPECT_EQ(c.classify_atom(make_interface_equality(&p.m, x, info->C_term)), itp::A_LOCAL);
  EXPECT_EQ(c.classify_atom(make_interface_equality(&p.m, y, info->C_term)), itp::B_LOCAL);
  // t stands for s: both halves are x = s and y = s.
  for (long v : {-3L, 0L, 4L}) {
    EXPECT_EQ(itp_test::value_of(p.m, info->C_term, {{s, QNumber(v)}}), QNumber(v));
  }
  proof::release(pa);
  proof::release(pb);
  proof::release(pr);
}

TEST_F(LaSplit, SplitErrorsAndPlainProofs) {
  proof::Proof* pr = p.solve();
  auto* neq = dynamic_cast<LaNeq*>(pr);
  ASSERT_NE(neq, nullptr);
  itp::EqItpMap map(&p.m);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);

  // A non-LaNeq root with an empty map: the same proof, one more reference.
  proof::Proof* sub = neq->upper_conflict;
  const int32_t refs = sub->refcount;
  auto r = i.split_mixed_proof(&c, static_cast<LaProof*>(sub), map);
  EXPECT_EQ(r.first, sub);
  EXPECT_EQ(r.second, nullptr);
  EXPECT_EQ(sub->refcount, refs + 1);
  proof::release(r.first);

  auto expect_error = [&](LaProof* root, const char* msg) {
    try {
      auto rr = i.split_mixed_proof(&c, root, map);
      proof::release(rr.first);
      proof::release(rr.second);
      ADD_FAILURE() << msg;
    } catch (const Interpolator::error& e) {
      EXPECT_EQ(e.get_msg(), msg);
    }
  };
  // A mixed inequality at the root.
  const Term_* mixed = leq(x, y);
  const int cm = p.tell(mixed, true);
  auto* bad = new LaNeq();
  bad->constraint = cm;
  bad->upper_conflict = proof::incref(neq->upper_conflict);
  bad->lower_conflict = proof::incref(neq->lower_conflict);
  expect_error(bad, "Only AB-mixed equalities can be split");
  proof::release(bad);

  // An implied constraint inside a conflict of the split equality.
  auto* imp = new LaNeq();
  imp->constraint = neq->constraint;
  imp->upper_conflict = new LaCombImp(1, 0, proof::incref(neq->upper_conflict));
  imp->lower_conflict = proof::incref(neq->lower_conflict);
  expect_error(imp, "can't split a LaCombImp");
  proof::release(imp);

  // A conflict that never uses the split equality leaves nothing to
  // split it with.
  auto* none = new LaNeq();
  none->constraint = neq->constraint;
  none->upper_conflict = new LaComb(nullptr, new LaHyp(1, 0), nullptr, new LaHyp(3, 0), 0, 0, 0);
  none->lower_conflict = proof::incref(neq->lower_conflict);
  expect_error(none, "split equality without a hypothesis in both conflicts");
  proof::release(none);
  EXPECT_EQ(map.size(), 0u);
  proof::release(pr);
}

// A root disequality over an A-local atom that the classifier does not know
// joins its A atoms; the result is a new LaNeq over the same sub-proofs.
TEST(LaSplitPlain, UnknownRootAtomJoinsItsSide) {
  Problem p;
  const Term_* x = p.var("x");
  const Term_* z = p.var("z");
  const Term_* eq = p.m.make_equal(x, z);
  itp::AtomClassifier c_groups(&p.m);
  itp::TheoryAtomClassifier c(&c_groups);
  for (const Term_* a : {p.m.make_leq(x, z), p.m.make_leq(z, x)}) {
    p.tell(a, false);
    c.add_A_atom(a);
  }
  p.tell(eq, true);
  proof::Proof* pr = p.solve();
  auto* neq = dynamic_cast<LaNeq*>(pr);
  ASSERT_NE(neq, nullptr);
  EXPECT_EQ(c.classify_atom(eq), itp::UNKNOWN);
  itp::EqItpMap map(&p.m);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  auto r = i.split_mixed_proof(&c, neq, map);
  EXPECT_EQ(c.classify_atom(eq), itp::A_LOCAL);
  auto* rn = dynamic_cast<LaNeq*>(r.first);
  ASSERT_NE(rn, nullptr);
  EXPECT_NE(rn, neq);
  EXPECT_EQ(rn->constraint, neq->constraint);
  EXPECT_EQ(rn->upper_conflict, neq->upper_conflict);
  EXPECT_EQ(rn->lower_conflict, neq->lower_conflict);
  EXPECT_EQ(r.second, nullptr);
  proof::release(r.first);
  proof::release(pr);
}

}  // namespace
}  // namespace zolt::la

namespace zolt::la {
namespace {

// After a split, a proof that uses the split equality positively is
// rewritten over fake hypotheses on its halves and interpolates over the
// shared symbol only; a negated use is refused.
TEST_F(LaSplit, LaterProofsAreRewrittenOverTheHalves) {
  proof::Proof* pr = p.solve();
  auto* neq = dynamic_cast<LaNeq*>(pr);
  ASSERT_NE(neq, nullptr);
  itp::EqItpMap map(&p.m);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  auto parts = i.split_mixed_proof(&c, neq, map);
  proof::release(parts.first);
  proof::release(parts.second);
  ASSERT_NE(map.find(q), nullptr);

  try {
    auto r = i.split_mixed_proof(&c, static_cast<LaProof*>(neq->upper_conflict), map);
    proof::release(r.first);
    ADD_FAILURE() << "negated use rewritten";
  } catch (const Interpolator::error& e) {
    EXPECT_EQ(e.get_msg(), "can't handle negated AB-mixed equality");
  }

  // x = y, x >= s (A) and y + 1 <= s (B), refuted by a simplex of its own
  // over the same constraint indices.
  const Term_* b = leq(p.m.make_plus(y, p.num(1)), s);
  p.tell(b, false);
  c.add_B_atom(b);
  ConstraintMapper cm2(&p.tm);
  cm2.set_proof_logging(true);
  Solver s2(true, 0);
  bool ok = true;
  for (TheoryLit l : {mk_tlit(q), mk_tlit(leq(s, x)), mk_tlit(b)}) {
    const int k = p.tm.lit_to_constraint(l);
    LinearTerm lt = p.tm.linear_term(k);
    cm2.tell_constraint(&s2, k, lt, false);
    ok = ok && s2.push_constraint(k);
  }
  ASSERT_FALSE(ok && s2.check(false));
  proof::Proof* pr2 = s2.get_conflict_proof();
  auto r = i.split_mixed_proof(&c, static_cast<LaProof*>(pr2), map);
  ASSERT_NE(r.first, nullptr);
  EXPECT_EQ(r.second, nullptr);
  int fakes = 0;
  std::vector<proof::Proof*> todo{r.first};
  while (!todo.empty()) {
    proof::Proof* n = todo.back();
    todo.pop_back();
    if (auto* cb = dynamic_cast<LaComb*>(n)) {
      todo.push_back(cb->premise1);
      todo.push_back(cb->premise2);
    }
    fakes += dynamic_cast<LaFakeHyp*>(n) != nullptr;
  }
  EXPECT_EQ(fakes, 2);
  for (auto mode : {Interpolator::SINGLE_SUMMARY, Interpolator::MULTIPLE_SUMMARIES}) {
    Interpolator im(&p.m, &s2, &p.im, mode, true);
    const Term_* itp = im.get_interpolant(&c, r.first);
    std::set<const Term_*> cs;
    itp_test::constants_of(p.m, itp, cs);
    EXPECT_TRUE(cs.empty() || cs == std::set<const Term_*>{s}) << mode;
    // Every model of the A side (x = s = t) satisfies it.
    for (long v : {-2L, 0L, 3L}) {
      EXPECT_TRUE(holds(p.m, itp, {{s, QNumber(v)}})) << mode << " " << v;
    }
  }
  proof::release(r.first);
  proof::release(pr2);
  proof::release(pr);
}

}  // namespace
}  // namespace zolt::la
