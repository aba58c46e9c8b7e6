// Explanations and equality proofs of the congruence closure: congruence
// reasons, implied atoms (also at an earlier position), recorded
// congruences, deferred conflict proofs, and the errors of misuse.

#include "euf_test_util.h"

#include <sstream>

namespace euf_test {
namespace {

using zolt::euf::EqConflict;
using zolt::euf::EqCongr;
using zolt::euf::EqHyp;
using zolt::euf::EqNeq;
using zolt::euf::EqProof;
using zolt::euf::EqTrans;

class ExplainTest : public ::testing::Test {
 protected:
  void SetUp() override { s.proofs_enabled = true; }

  Vocabulary v;
  Solver s{&v.m};
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  const Term_* c = v.cnst("c", v.U);
  const Term_* d = v.cnst("d", v.U);
  const Symbol* f = v.fun("f", {v.U}, v.U);
  const Symbol* g = v.fun("g", {v.U, v.U}, v.U);
  const Symbol* P = v.fun("P", {v.U}, v.B);
  const Term_* fa = v.app(f, {a});
  const Term_* fb = v.app(f, {b});
  const Term_* ab = v.eq(a, b);
  const Term_* bc = v.eq(b, c);
  const Term_* cd = v.eq(c, d);

  void tell(std::initializer_list<const Term_*> ts) {
    for (const Term_* t : ts) {
      s.tell_atom(t);
    }
  }
  static std::set<const Term_*> as_set(const std::vector<const Term_*>& v) { return {v.begin(), v.end()}; }
};

TEST_F(ExplainTest, CongruenceReasonIsTheArgumentHypothesis) {
  tell({ab, fa, fb});
  s.push_constraint(ab, true);
  std::vector<const Term_*> lits;
  EqProof* p = s.get_congruence_reason(fa, fb, lits);
  EXPECT_EQ(lits, std::vector<const Term_*>{ab});
  auto* cg = dynamic_cast<EqCongr*>(p);
  ASSERT_NE(cg, nullptr);
  ASSERT_EQ(cg->args.size(), 1u);
  auto* hyp = dynamic_cast<EqHyp*>(cg->args[0]);
  ASSERT_NE(hyp, nullptr);
  EXPECT_EQ(hyp->atom, ab);
  zolt::proof::release(p);

  // A node against itself: no atoms, a chain without steps.
  lits.clear();
  p = s.get_congruence_reason(fa, fa, lits);
  EXPECT_TRUE(lits.empty());
  auto* tr = dynamic_cast<EqTrans*>(p);
  ASSERT_NE(tr, nullptr);
  EXPECT_TRUE(tr->steps.empty());
  zolt::proof::release(p);
}

TEST_F(ExplainTest, ChainsAndNestedCongruences) {
  const Term_* g1 = v.app(g, {fa, c});
  const Term_* g2 = v.app(g, {fb, d});
  tell({ab, bc, cd, g1, g2});
  s.push_constraint(ab, true);
  s.push_constraint(cd, true);
  s.push_constraint(bc, true);
  std::vector<const Term_*> lits;
  EqProof* p = s.get_congruence_reason(g1, g2, lits);
  EXPECT_EQ(as_set(lits), (std::set<const Term_*>{ab, cd}));
  auto* cg = dynamic_cast<EqCongr*>(p);
  ASSERT_NE(cg, nullptr);
  ASSERT_EQ(cg->args.size(), 2u);
  EXPECT_NE(dynamic_cast<EqCongr*>(cg->args[0]), nullptr);  // f(a) = f(b)
  zolt::proof::release(p);

  lits.clear();
  p = s.get_congruence_reason(a, d, lits);
  EXPECT_EQ(as_set(lits), (std::set<const Term_*>{ab, bc, cd}));
  auto* tr = dynamic_cast<EqTrans*>(p);
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(tr->get_left(), a);
  EXPECT_EQ(tr->get_right(), d);
  zolt::proof::release(p);

  // Without proofs only the atoms come back.
  s.proofs_enabled = false;
  lits.clear();
  EXPECT_EQ(s.get_congruence_reason(a, d, lits), nullptr);
  EXPECT_EQ(as_set(lits), (std::set<const Term_*>{ab, bc, cd}));
}

TEST_F(ExplainTest, ImpliedAtomsAreExplained) {
  const Term_* pa = v.app(P, {a});
  const Term_* pb = v.app(P, {b});
  const Term_* pc = v.app(P, {c});
  const Term_* ac = v.eq(a, c);
  tell({pa, pb, pc, ab, bc, ac});
  s.push_constraint(pa, true);
  s.push_constraint(pc, false);
  s.push_constraint(ab, true);
  std::vector<const Term_*> lits;
  bool nf = true;

  // P(b) true because of P(a) and a = b.
  EqProof* p = s.get_implied_reason(pb, false, lits, nf);
  EXPECT_FALSE(nf);
  EXPECT_EQ(as_set(lits), (std::set<const Term_*>{pa, ab}));
  EXPECT_NE(dynamic_cast<EqNeq*>(p), nullptr);
  zolt::proof::release(p);

  // b = c false: it is congruent to a = c, pushed false, once a = b; the
  // reason is that disequality.
  Solver t(&v.m);
  for (const Term_* u : {ab, bc, ac}) {
    t.tell_atom(u);
  }
  t.push_constraint(ac, false);
  t.push_constraint(ab, true);
  zolt::proof::release(t.get_implied_reason(bc, true, lits, nf));
  ASSERT_FALSE(lits.empty());
  EXPECT_EQ(lits[0], ac);
  EXPECT_TRUE(nf);
  EXPECT_EQ(as_set(lits), (std::set<const Term_*>{ac, ab}));

  // A Boolean atom implied false: assuming it conflicts; the atom leaves
  // the list and the assumption leaves the closure.
  Solver u(&v.m);
  for (const Term_* w : {pa, pb, ab}) {
    u.tell_atom(w);
  }
  u.push_constraint(pa, false);
  u.push_constraint(ab, true);
  std::size_t size = u.get_undo_size();
  zolt::proof::release(u.get_implied_reason(pb, true, lits, nf));
  EXPECT_EQ(as_set(lits), (std::set<const Term_*>{pa, ab}));
  EXPECT_EQ(std::count(lits.begin(), lits.end(), pb), 0);
  EXPECT_EQ(u.get_undo_size(), size);
  EXPECT_TRUE(u.check());
  EXPECT_EQ(u.get_representative(pb), u.get_representative(v.m.get_false_term()));
  // Asking about an atom that is not implied is an error, not garbage.
  EXPECT_NE(euf_error_of([&] { u.get_implied_reason(bc, true, lits, nf); }), "<no error>");
}

TEST_F(ExplainTest, ReasonAtAnEarlierPositionLeavesTheClosureAsItWas) {
  const Term_* pa = v.app(P, {a});
  const Term_* pb = v.app(P, {b});
  const Term_* pd = v.app(P, {d});
  tell({pa, pb, pd, ab, bc, cd});
  s.push_constraint(pa, true);
  s.push_checkpoint();
  s.push_constraint(ab, true);
  const Term_* atom = nullptr;
  bool neg = false;
  std::size_t pos = 0, pb_pos = 0;
  while (s.get_next_implied(&atom, &neg, &pos)) {
    if (atom == pb) {
      pb_pos = pos;
    }
  }
  ASSERT_NE(pb_pos, 0u);
  s.push_checkpoint();
  s.push_constraint(bc, true);
  s.push_checkpoint();
  s.push_constraint(cd, true);
  // Backjump to level 2: still above the position of P(b).
  s.backtrack(1);
  std::vector<const Term_*> all = subterms({pa, pb, pd, ab, bc, cd});
  auto before = partition_of(s, all);
  std::size_t size = s.get_undo_size();

  std::vector<const Term_*> lits;
  bool nf = true;
  zolt::proof::release(s.get_implied_reason(pb, pb_pos, false, lits, nf));
  // The reason is the one of that position: b = c, pushed later, is not in.
  EXPECT_EQ(as_set(lits), (std::set<const Term_*>{pa, ab}));
  EXPECT_FALSE(nf);
  // Everything pushed after the position is there again.
  EXPECT_EQ(partition_of(s, all), before);
  EXPECT_EQ(s.get_undo_size(), size);
  EXPECT_EQ(s.checkpoint_level, 2u);
  EXPECT_EQ(s.get_representative(a), s.get_representative(c));
  EXPECT_NE(s.get_representative(a), s.get_representative(d));
  // And the levels are intact: popping level 2 takes b = c away only.
  s.backtrack(1);
  EXPECT_NE(s.get_representative(b), s.get_representative(c));
  EXPECT_EQ(s.get_representative(a), s.get_representative(b));
}

TEST_F(ExplainTest, HypothesisProofsOutliveBacktracksAndGoWithRetraction) {
  tell({ab, fa, fb});
  auto hyp_of = [&]() {
    std::vector<const Term_*> lits;
    EqProof* p = s.get_congruence_reason(a, b, lits);
    auto* h = dynamic_cast<EqHyp*>(p);
    EXPECT_NE(h, nullptr);
    zolt::proof::release(p);
    return h;
  };
  s.push_checkpoint();
  s.push_constraint(ab, true);
  EqHyp* first = hyp_of();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->refcount, 1);  // the closure's own reference
  // A proof handed out keeps the hypothesis alive after a backtrack.
  std::vector<const Term_*> lits;
  EqProof* held = s.get_congruence_reason(fa, fb, lits);
  s.backtrack(1);
  s.push_checkpoint();
  s.push_constraint(ab, true);
  EXPECT_EQ(hyp_of(), first);  // asserted again: the same hypothesis proof
  EXPECT_EQ(first->refcount, 2);
  zolt::proof::release(held);
  EXPECT_EQ(first->refcount, 1);
  // Retraction releases it with the atom (the sanitizers check the rest).
  s.retract_atom(ab);
  EXPECT_EQ(s.get_representative(ab), nullptr);
}

TEST_F(ExplainTest, RecordedCongruencesAreListedOnce) {
  const Term_* pa = v.app(P, {fa});
  const Term_* pb = v.app(P, {fb});
  const Term_* h1 = v.app(g, {fa, fa});
  const Term_* h2 = v.app(g, {fb, fb});
  tell({pa, pb, ab, h1, h2});
  s.record_congruences = true;
  s.push_constraint(ab, true);
  std::vector<const Term_*> lits;
  zolt::proof::release(s.get_congruence_reason(h1, h2, lits));
  EXPECT_EQ(std::count(s.congruences.begin(), s.congruences.end(), std::make_pair(fa, fb)), 1);
  EXPECT_EQ(std::count(s.congruences.begin(), s.congruences.end(), std::make_pair(h1, h2)), 1);
  EXPECT_EQ(s.congruences.size(), 2u);
  EXPECT_EQ(s.congruences.front(), std::make_pair(h1, h2));  // in the order explanations began
}

TEST_F(ExplainTest, DeferredConflictProofs) {
  const Term_* pa = v.app(P, {a});
  const Term_* pb = v.app(P, {b});
  tell({pa, pb, ab});
  std::vector<const Term_*> lits{v.m.make_not(pa), pb, ab};
  auto* dc = new EqConflict(&s, lits);
  EXPECT_EQ(dc->literals, (std::vector<const Term_*>{ab, pb, v.m.make_not(pa)}));
  std::size_t size = s.get_undo_size();
  EqProof* p = dc->compute();
  auto* neq = dynamic_cast<EqNeq*>(p);
  ASSERT_NE(neq, nullptr);
  EXPECT_EQ(neq->atom, pa);
  EXPECT_EQ(s.get_undo_size(), size);
  EXPECT_EQ(s.checkpoint_level, 0u);
  EXPECT_TRUE(s.check());
  zolt::proof::release(p);
  zolt::proof::release(dc);

  auto* dc2 = new EqConflict(&s, pa, std::vector<const Term_*>{pb, ab});
  EXPECT_EQ(dc2->literals.back(), v.m.make_not(pa));
  zolt::proof::release(dc2);
}

TEST_F(ExplainTest, MisuseRaisesTheSolverErrorAndChangesNothing) {
  zolt::Logger log;
  std::ostringstream text;
  log.set_stream(text);
  log.enable_section("EUF_SOLVER");
  s.set_logger(&log);
  const Term_* pa = v.app(P, {a});
  tell({pa, ab, bc});
  s.push_constraint(ab, true);
  std::size_t size = s.get_undo_size();

  std::vector<const Term_*> lits{pa, ab};
  testing::internal::CaptureStdout();
  std::string err = euf_error_of([&] { s.get_proof(lits); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(err, "EUF_SOLVER: get_proof: unable to prove inconsistency of the given literals");
  EXPECT_NE(text.str().find("EUF_SOLVER - ERROR in Solver::get_proof, unable to prove inconsistency!\n"
                            "CONFLICT SET:\n"),
            std::string::npos);
  EXPECT_EQ(s.get_undo_size(), size);
  EXPECT_EQ(s.checkpoint_level, 0u);

  lits.clear();
  EXPECT_EQ(euf_error_of([&] { s.get_congruence_reason(a, c, lits); }),
            "EUF_SOLVER: get_congruence_reason of terms in different classes: a and c");
  EXPECT_EQ(euf_error_of([&] { s.get_congruence_reason(a, d, lits); }),
            "EUF_SOLVER: term without a node (never told): d");
  EXPECT_TRUE(lits.empty());
  EXPECT_EQ(s.get_undo_size(), size);
  EXPECT_TRUE(s.check());
}

}  // namespace
}  // namespace euf_test
