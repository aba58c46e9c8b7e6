// The EUF theory solver driven directly: atom flags, received interface
// equalities in conflicts, explanations of propagated equalities with their
// proofs, dynamic Ackermann lemmas, statistics, models and proof export.
#include "smt/itp/classifier.h"
#include "smt/dpll/theory_test_util.h"

#include "smt/dpll/dpllproof.h"
#include "smt/dpll/theorycombinationproof.h"
#include "smt/itp/proofmanager.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/theory/euf/eufsolverinterface.h"

#include <algorithm>
#include <memory>
#include <set>

using namespace theory_test;
using zolt::EufSolverInterface;
using zolt::mk_tlit;
using zolt::TheoryEq;

namespace {

// An equality from another theory, explained by one literal; with a proof
// slot it hands out a fresh proof, one reference to the caller.
struct CausedTeq : TheoryEq {
  CausedTeq(const Term_* l, const Term_* r, TheoryLit c) : TheoryEq(l, r), cause(c) {}
  bool explain(std::vector<TheoryLit>& lits, zolt::dpll::proof::TheoryProof** proof) override {
    lits.push_back(cause);
    if (proof) {
      *proof = new zolt::dpll::proof::TheoryProof(nullptr, nullptr);
    }
    return true;
  }
  TheoryEq* new_copy() const override { return new CausedTeq(lhs_, rhs_, cause); }
  TheoryLit cause;
};

// Keeps a copy of every equality propagated to it.
struct EqRecorder : zolt::TheorySolver {
  explicit EqRecorder(TermManager* m) : TheorySolver(m) {}
  ~EqRecorder() override {
    for (TheoryEq* e : got) {
      e->destroy();
    }
  }
  bool assume(TheoryEq* e) override {
    got.push_back(e->new_copy());
    return true;
  }
  std::vector<TheoryEq*> got;
};

struct EufTest : ::testing::Test {
  Terms t;
  zolt::Configuration cfg;
  std::unique_ptr<EufSolverInterface> s;
  const Term_* a = t.cnst("a", t.U);
  const Term_* b = t.cnst("b", t.U);
  const Term_* c = t.cnst("c", t.U);
  const zolt::Symbol* fsym = t.m.make_symbol("f", t.fn({t.U}, t.U));
  const zolt::Symbol* psym = t.m.make_symbol("p", t.fn({t.U}, t.B));
  const Term_* q = t.cnst("q", t.B);

  void make() { s = std::make_unique<EufSolverInterface>(&cfg.theory.euf, &t.m); }
  const Term_* f(const Term_* x) { return t.m.make_term(fsym, {x}); }
  const Term_* p(const Term_* x) { return t.m.make_term(psym, {x}); }
  const Term_* eq(const Term_* x, const Term_* y) { return t.m.make_equal(x, y); }
  void tell(std::initializer_list<const Term_*> atoms) {
    for (const Term_* x : atoms) {
      s->tell_atom(x);
    }
  }
  std::set<TheoryLit> conflict() {
    std::vector<TheoryLit> out;
    s->get_conflict(out);
    return std::set<TheoryLit>(out.begin(), out.end());
  }
};

TEST_F(EufTest, AtomFlagsNameAndDeclinedEagerExplanation) {
  make();
  EXPECT_STREQ(s->get_name(), "euf");
  EXPECT_TRUE(s->is_euf_extension());
  const Term_* x = t.cnst("x", t.R);
  const Term_* y = t.cnst("y", t.R);
  struct Case {
    const Term_* atom;
    bool owned, wanted;
  } cases[] = {
      {eq(a, b), false, true},
      {eq(f(a), c), true, true},
      {p(a), true, true},
      {t.m.make_leq(x, y), false, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(s->tell_atom(k.atom), std::make_pair(k.owned, k.wanted)) << k.atom->to_str();
  }
  cfg.theory.euf.take_all_atoms = true;
  EXPECT_EQ(s->tell_atom(t.m.make_leq(y, x)), std::make_pair(false, true));

  std::vector<TheoryLit> out{mk_tlit(q)};
  EXPECT_FALSE(s->get_explanation(mk_tlit(eq(a, b)), false, out));
  EXPECT_EQ(out, std::vector<TheoryLit>{mk_tlit(q)});
}

TEST_F(EufTest, AlienTermsAreThoseOfOtherTheoriesOrFiniteSorts) {
  make();
  const Term_* x = t.cnst("x", t.R);
  const Term_* y = t.cnst("y", t.R);
  const Term_* quot = t.m.make_divide(x, y);
  struct Case {
    const Term_* term;
    bool alien;
  } cases[] = {
      {a, false},                                    // uninterpreted constant of an infinite sort
      {f(a), false},                                 // application of an uninterpreted function
      {q, true},                                     // constant of a finite sort
      {t.m.make_number(1), true},                    // numeral
      {t.m.make_plus(x, t.m.make_number(1)), true},  // arithmetic
      {eq(a, f(b)), false},
      {eq(x, t.m.make_plus(y, t.m.make_number(1))), true},
      {t.m.make_term_ite(q, a, b), false},  // if-then-else of an infinite sort
  };
  for (const Case& k : cases) {
    EXPECT_EQ(s->is_alien(k.term), k.alien) << k.term->to_str();
  }
  // Division is ours at the top only.
  ASSERT_EQ(t.m.get_tag(quot->get_symbol()), zolt::SymbolTag::DIVIDE);
  EXPECT_FALSE(s->is_alien(quot));
  EXPECT_TRUE(s->is_alien(eq(x, quot)));
}

TEST_F(EufTest, ConflictsReplaceReceivedEqualitiesByTheirExplanation) {
  make();
  const Term_* fafb = eq(f(a), f(b));
  tell({fafb, q});
  s->assume(mk_tlit(fafb, true));
  CausedTeq teq(a, b, mk_tlit(q));
  EXPECT_TRUE(s->assume(&teq));
  const Term_* ab = zolt::make_interface_equality(&t.m, a, b);
  ASSERT_NE(s->get_teq(mk_tlit(ab)), nullptr);
  EXPECT_FALSE(s->check(true));
  EXPECT_EQ(conflict(), (std::set<TheoryLit>{mk_tlit(fafb, true), mk_tlit(q)}));

  // Assumed as an ordinary literal, the equality stands for itself.
  s->cancel_until(0);
  s->assume(mk_tlit(fafb, true));
  s->assume(mk_tlit(ab));
  EXPECT_EQ(s->get_teq(mk_tlit(ab)), nullptr);
  EXPECT_FALSE(s->check(false));
  EXPECT_EQ(conflict(), (std::set<TheoryLit>{mk_tlit(fafb, true), mk_tlit(ab)}));
}

// An atom the closure knows from an earlier telling, but which does not
// hold, must still be asserted when it arrives as an interface equality.
TEST_F(EufTest, ReceivedEqualityOfAKnownAtomIsStillAsserted) {
  make();
  const Term_* ab = zolt::make_interface_equality(&t.m, a, b);
  tell({ab});
  EXPECT_EQ(s->equal_in_model(a, b), zolt::l_False);
  CausedTeq teq(a, b, mk_tlit(q));
  EXPECT_TRUE(s->assume(&teq));
  EXPECT_TRUE(s->check(true));
  EXPECT_EQ(s->equal_in_model(a, b), zolt::l_True);

  // One that already holds is not queued again.
  CausedTeq again(b, a, mk_tlit(q));
  s->assume(&again);
  EXPECT_TRUE(s->check(true));
  s->cancel_until(5);  // at or above the current level: only drops pending literals
  EXPECT_EQ(s->equal_in_model(a, b), zolt::l_True);
}

// A propagated equality resting on a received one explains itself by the
// received one's literals, and its proof chains both proofs: each
// reference is held once (the sanitizers catch a leak or a double release).
TEST_F(EufTest, PropagatedEqualityExplanationCombinesProofs) {
  cfg.proof_generation = true;
  make();
  zolt::TheoryEqPropagator prop;
  EqRecorder rec(&t.m);
  s->set_eq_propagator(&prop);
  prop.subscribe(s.get());
  prop.subscribe(&rec);
  tell({eq(f(a), c), eq(f(b), c)});
  s->new_decision_level();
  CausedTeq teq(a, b, mk_tlit(q));
  s->assume(&teq);
  ASSERT_TRUE(s->check(true));
  TheoryEq* fab = nullptr;
  for (TheoryEq* e : rec.got) {
    if (std::set<const Term_*>{e->lhs(), e->rhs()} == std::set<const Term_*>{f(a), f(b)}) {
      fab = e;
    }
  }
  ASSERT_NE(fab, nullptr);
  std::vector<TheoryLit> out{mk_tlit(c)};
  zolt::dpll::proof::TheoryProof* proof = nullptr;
  ASSERT_TRUE(fab->explain(out, &proof));
  EXPECT_EQ(out, std::vector<TheoryLit>{mk_tlit(q)});
  ASSERT_NE(proof, nullptr);
  auto* chain = dynamic_cast<zolt::proof::TheoryCombinationChain*>(proof->proof());
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->conflict()->solver(), s.get());
  EXPECT_NE(dynamic_cast<zolt::euf::EqNeq*>(chain->conflict()->proof()), nullptr);
  ASSERT_EQ(chain->chain().size(), 1u);
  zolt::proof::release(proof);

  // Once the terms are apart again the equality has no explanation.
  s->cancel_until(0);
  std::vector<TheoryLit> kept{mk_tlit(c)};
  EXPECT_FALSE(fab->explain(kept, nullptr));
  EXPECT_EQ(kept.size(), 1u);
}

TEST_F(EufTest, TerminationTestEndsACheckWithLiteralsPending) {
  struct Stop : zolt::TerminationTest {
    bool operator()() const override { throw terminated(); }
  } stop;
  make();
  const Term_* ab = eq(a, b);
  tell({ab});
  s->set_termination_test(&stop);
  s->assume(mk_tlit(ab));
  EXPECT_THROW(s->check(true), zolt::TerminationTest::terminated);
  EXPECT_EQ(s->equal_in_model(a, b), zolt::l_False);
  // Nothing pending: the test is not polled.
  s->cancel_until(0);
  EXPECT_TRUE(s->check(true));
}

TEST_F(EufTest, StatisticsListTheLemmaCountersOnlyWithDynAck) {
  for (int mode : {0, 1, 2}) {
    cfg.theory.euf.dyn_ack = mode;
    make();
    zolt::TheorySolver::Stats st = s->get_stats();
    ASSERT_EQ(st.size(), mode == 0 ? 7u : 9u);
    EXPECT_EQ(st[0].first, "egraph nodes created");
    EXPECT_EQ(st[6].first, "num atoms retold");
    if (mode) {
      EXPECT_EQ(st[7].first, "dynamic ackermann lemmas generated");
      EXPECT_EQ(st[8].first, "dynamic ackermann lemmas deleted");
    }
  }
}

// The congruences counted are those of the conflict just found: the very
// first conflict already yields its lemma.
TEST_F(EufTest, FirstConflictThroughACongruenceGivesItsLemma) {
  cfg.theory.euf.dyn_ack = 2;
  cfg.theory.euf.dyn_ack_threshold = 1;
  make();
  const Term_* fa = f(a);  // f(a) before f(b): the pair is ordered by id
  const Term_* fb = f(b);
  const Term_* ab = eq(a, b);
  const Term_* fafb = eq(fa, fb);
  tell({ab, fafb});
  s->assume(mk_tlit(ab));
  s->assume(mk_tlit(fafb, true));
  EXPECT_FALSE(s->has_lemmas());
  ASSERT_FALSE(s->check(true));
  EXPECT_EQ(conflict(), (std::set<TheoryLit>{mk_tlit(ab), mk_tlit(fafb, true)}));
  ASSERT_TRUE(s->has_lemmas());
  std::vector<TheoryLit> lemma;
  zolt::TheoryLemmaInfo info = s->get_lemma(lemma);
  EXPECT_EQ(lemma, (std::vector<TheoryLit>{mk_tlit(ab, true), mk_tlit(fafb)}));
  EXPECT_EQ(info.flags, 2u);
  EXPECT_EQ(info.source_term, nullptr);
  EXPECT_FALSE(s->has_lemmas());
  {
    zolt::proof::Proof* pr = s->get_lemma_proof(info.lemma);
    auto* da = dynamic_cast<zolt::euf::EqDynAck*>(pr);
    ASSERT_NE(da, nullptr);
    EXPECT_EQ(std::set<const Term_*>({da->get_left(), da->get_right()}), std::set<const Term_*>({f(a), f(b)}));
    zolt::proof::release(pr);
  }
  s->retract_lemma(info.lemma);
  EXPECT_EQ(s->get_stats()[7].second, "1");
  EXPECT_EQ(s->get_stats()[8].second, "1");
  // Counting starts again for the retracted pair.
  s->cancel_until(0);
  s->assume(mk_tlit(ab));
  s->assume(mk_tlit(fafb, true));
  ASSERT_FALSE(s->check(true));
  EXPECT_TRUE(s->has_lemmas());
}

TEST_F(EufTest, PredicateCongruenceGivesTwoLemmasWithConsecutiveIds) {
  cfg.theory.euf.dyn_ack = 2;
  make();
  const Term_* ab = eq(a, b);
  tell({ab, p(a), p(b)});
  s->assume(mk_tlit(ab));
  s->assume(mk_tlit(p(a)));
  s->assume(mk_tlit(p(b), true));
  ASSERT_FALSE(s->check(true));
  std::vector<TheoryLit> first, second;
  const auto i1 = reinterpret_cast<std::size_t>(s->get_lemma(first).lemma);
  ASSERT_TRUE(s->has_lemmas());
  const auto i2 = reinterpret_cast<std::size_t>(s->get_lemma(second).lemma);
  EXPECT_EQ(i2, i1 + 1);
  const Term_* pa = p(a)->get_id() < p(b)->get_id() ? p(a) : p(b);
  const Term_* pb = pa == p(a) ? p(b) : p(a);
  EXPECT_EQ(first, (std::vector<TheoryLit>{mk_tlit(ab, true), mk_tlit(pa, true), mk_tlit(pb)}));
  EXPECT_EQ(second, (std::vector<TheoryLit>{mk_tlit(ab, true), mk_tlit(pb, true), mk_tlit(pa)}));
  EXPECT_FALSE(s->has_lemmas());
}

// One conflict through two nested congruences, g(f(a)) and g(f(b)) over
// a = b: the limit decides how many of the two due pairs are handed out.
TEST_F(EufTest, LemmaLimitDropsTheQueueButZeroMeansNoLimit) {
  const zolt::Symbol* gsym = t.m.make_symbol("g", t.fn({t.U}, t.U));
  for (unsigned limit : {0u, 1u}) {
    cfg.theory.euf.dyn_ack = 2;
    cfg.theory.euf.dyn_ack_limit = limit;
    make();
    const Term_* gfa = t.m.make_term(gsym, {f(a)});
    const Term_* gfb = t.m.make_term(gsym, {f(b)});
    const Term_* ab = eq(a, b);
    const Term_* gg = eq(gfa, gfb);
    tell({ab, gg});
    s->assume(mk_tlit(ab));
    s->assume(mk_tlit(gg, true));
    ASSERT_FALSE(s->check(true));
    std::vector<TheoryLit> lemma;
    ASSERT_TRUE(s->has_lemmas());
    s->get_lemma(lemma);
    EXPECT_EQ(s->has_lemmas(), limit == 0) << "limit " << limit;
  }
}

// The predicate uses an arithmetic operator whose tag is not registered:
// counted, never due.
TEST_F(EufTest, UnregisteredInterpretedCongruenceIsNeverDue) {
  cfg.theory.euf.dyn_ack = 2;
  make();
  const Term_* x = t.cnst("x", t.R);
  const Term_* y = t.cnst("y", t.R);
  const Term_* one = t.m.make_number(1);
  const Term_* xy = eq(x, y);
  const Term_* sums = eq(t.m.make_plus(x, one), t.m.make_plus(y, one));
  tell({xy, sums});
  s->assume(mk_tlit(xy));
  s->assume(mk_tlit(sums, true));
  ASSERT_FALSE(s->check(true));
  EXPECT_FALSE(s->has_lemmas());
}

TEST_F(EufTest, ModelValuesPreferSharedConstants) {
  make();
  const Term_* fb = f(b);
  const Term_* e1 = eq(c, fb);    // c and f(b) in S: c
  const Term_* e2 = eq(a, f(a));  // only f(a) in S: f(a)
  tell({e1, e2});
  s->assume(mk_tlit(e1));
  s->assume(mk_tlit(e2));
  ASSERT_TRUE(s->check(false));
  zolt::hsh::HashSet<const Term_*> shared;
  shared.insert(c);
  shared.insert(fb);
  shared.insert(f(a));
  s->build_model(shared);
  EXPECT_EQ(s->get_model_value(fb), c);
  EXPECT_EQ(s->get_model_value(c), c);
  EXPECT_EQ(s->get_model_value(a), f(a));
  const Term_* untold = t.cnst("untold", t.U);
  EXPECT_EQ(s->get_model_value(untold), nullptr);
  EXPECT_EQ(s->get_representative(untold), untold);
  EXPECT_EQ(s->equal_in_model(a, untold), zolt::l_Undef);
  EXPECT_EQ(s->equal_in_model(a, f(a)), zolt::l_True);
  EXPECT_EQ(s->equal_in_model(a, c), zolt::l_False);
  const Term_* rep = s->get_representative(c);
  ASSERT_NE(s->get_model_congruence_class(rep), nullptr);
  EXPECT_EQ(s->get_model_congruence_class(rep)->size(), 2u);
  EXPECT_EQ(s->get_model_congruence_class(rep == c ? fb : c), nullptr);
}

TEST_F(EufTest, ExternalProofsNameTheirStepsOrFailWithAMessage) {
  cfg.proof_generation = true;
  make();
  const Term_* ab = eq(a, b);
  const Term_* fafb = eq(f(a), f(b));
  tell({ab, fafb});
  s->assume(mk_tlit(ab));
  s->assume(mk_tlit(fafb, true));
  ASSERT_FALSE(s->check(true));
  std::vector<TheoryLit> out;
  s->get_conflict(out);
  zolt::proof::Proof* pr = s->get_conflict_proof();
  ASSERT_NE(pr, nullptr);
  // Made on the heap and destroyed before the proof nodes on this stack
  // frame: the manager holds a reference on each node it caches.
  auto owned = std::make_unique<zolt::ProofManager>(&t.m, nullptr, nullptr, nullptr);
  zolt::ProofManager& pm = *owned;
  zolt::ExternalProof* x = s->get_external_proof(&pm, pr);
  ASSERT_NE(x, nullptr);
  std::multiset<std::string> rules;
  std::vector<const zolt::ExternalProof*> todo{x};
  while (!todo.empty()) {
    const zolt::ExternalProof* n = todo.back();
    todo.pop_back();
    if (!n->is_term()) {
      rules.insert(n->get_name());
    }
    for (std::size_t k = 0; k < n->get_arity(); ++k) {
      todo.push_back(n->get_child(k));
    }
  }
  for (const char* r : {"euf-neq", "euf-congr", "euf-hyp"}) {
    EXPECT_TRUE(rules.count(r)) << r;
  }
  // Shared sub-proofs are converted once.
  const std::size_t nodes = pm.num_records();
  EXPECT_EQ(s->get_external_proof(&pm, pr), x);
  EXPECT_EQ(pm.num_records(), nodes);
  zolt::proof::release(pr);

  // A deferred conflict is exported through the proof it computes.
  s->cancel_until(0);
  zolt::euf::EqConflict deferred(s->get_solver(), {ab, t.m.make_not(fafb)});
  zolt::ExternalProof* d = s->get_external_proof(&pm, &deferred);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::string(d->get_name()), "euf-neq");

  zolt::euf::EqDynAck lemma(f(a), f(b));
  EXPECT_EQ(error_of<zolt::Exception>([&] { s->get_external_proof(&pm, &lemma); }),
            "euf: no external proof rule for a dynamic Ackermann lemma proof");
  zolt::euf::EqNumericRel rel(a, b, ab, nullptr, nullptr);
  EXPECT_EQ(error_of<zolt::Exception>([&] { s->get_external_proof(&pm, &rel); }),
            "euf: no external proof rule for a numeric relation proof");
  owned.reset();
}

}  // namespace

namespace {

TEST_F(EufTest, InterpolationAndSplittingGoThroughTheSolversInterpolator) {
  cfg.proof_generation = true;
  make();
  const Term_* ac = eq(a, c);
  const Term_* cb = eq(c, b);
  const Term_* ab = eq(a, b);
  tell({ac, cb, ab});
  s->assume(mk_tlit(ac));
  s->assume(mk_tlit(cb));
  s->assume(mk_tlit(ab, true));
  ASSERT_FALSE(s->check(true));
  std::vector<TheoryLit> out;
  s->get_conflict(out);
  zolt::proof::Proof* pr = s->get_conflict_proof();
  ASSERT_NE(pr, nullptr);
  zolt::itp::AtomClassifier cl_groups(&t.m);
  zolt::itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(ac);
  cl.add_A_atom(cb);
  cl.add_B_atom(ab);
  const Term_* I = s->get_theory_interpolant(&cl, pr);
  EXPECT_EQ(I, t.m.make_or(t.m.make_not(t.m.get_true_term()), zolt::make_interface_equality(&t.m, a, b)));
  // The same conflict is not mixed: it comes back as it is.
  zolt::itp::EqItpMap map(&t.m);
  auto parts = s->split_mixed_proof(&cl, pr, map);
  EXPECT_EQ(parts.first, pr);
  EXPECT_EQ(parts.second, nullptr);
  zolt::proof::release(parts.first);
  zolt::proof::release(pr);
  EXPECT_EQ(error_of<zolt::Exception>([&] { s->get_theory_interpolant(&cl, nullptr); }), "unrecognized proof");
}

}  // namespace
