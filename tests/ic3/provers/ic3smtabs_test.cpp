// IC3 with implicit abstraction and its refiner: a proof that needs a
// predicate outside the initial states and the property, predicates given
// twice and Boolean variables as their own labels, the model's
// preprocessing for few initial predicates, one-cube traces, the
// minimiser's core, refinement failures, a refinement that finds nothing
// new, the temporary scope at the initial
// check, and learnt information of another kind of prover.
#include "ic3/provers/ic3smtabs.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/abstraction/smtitpabsrefiner.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/front/witcheck.h"

#include "ic3/engine_fixture.h"

#include <map>

using zolt::TheoryLit;
using zolt::ic3::Cube;
using zolt::ic3::CubeList;
using zolt::ic3::IC3SmtAbs;
using zolt::ic3::ModelManager;
using zolt::ic3::OptionsManager;
using zolt::ic3::Property;
using zolt::ic3::Prover;
using zolt::ic3::SmtAbstractor;
using zolt::ic3::SmtItpAbsRefiner;
using zolt::ic3::TransitionSystem;
using zolt::ic3::WitnessChecker;

namespace {

std::string failure(const std::function<void()>& f, int* code = nullptr) {
  try {
    f();
  } catch (const Prover::error& e) {
    if (code != nullptr) *code = e.code();
    return e.get_msg();
  }
  return "<no error>";
}

// Reals x and y from 0: y grows by one up to 4, x follows y while below
// it. x <= 4 holds through x <= y and y <= 4, atoms of neither the
// initial states nor the property; x <= 2 fails after four steps.
class AbsFixture : public ic3_test::EngineFixture {
 protected:
  void follow(const std::function<void(TransitionSystem&)>& more = nullptr) {
    const zolt::Type* R = m.get_real_type();
    x = var("x", R);
    y = var("y", R);
    b = var("b", m.get_bool_type());
    const zolt::Term_* xn = var("x.next", R);
    const zolt::Term_* yn = var("y.next", R);
    const zolt::Term_* bn = var("b.next", m.get_bool_type());
    TransitionSystem ts(&m);
    ts.add_state_var(x, xn);
    ts.add_state_var(y, yn);
    ts.add_state_var(b, bn);
    ts.set_init(m.make_and(m.make_equal(x, num(0)), m.make_equal(y, num(0))));
    const zolt::Term_* ylt = m.make_not(m.make_leq(num(4), y));
    const zolt::Term_* xlt = m.make_not(m.make_leq(y, x));
    ts.set_trans(m.make_and(m.make_and(m.make_equal(yn, m.make_term_ite(ylt, m.make_plus(y, num(1)), y)),
                                       m.make_equal(xn, m.make_term_ite(xlt, m.make_plus(x, num(1)), x))),
                            m.make_iff(bn, m.make_not(b))));
    ts.add_property(m.make_leq(x, num(4)), Property::KIND_INVAR);
    ts.add_property(m.make_leq(x, num(2)), Property::KIND_INVAR);
    if (more) more(ts);
    mm.init(ts);
    opts.update_options(mm.features());
  }
  const zolt::Term_* num(int n) { return m.make_number(n); }
  TheoryLit lit(const zolt::Term_* t, bool neg = false) { return zolt::mk_tlit(t, neg); }
  std::map<std::string, std::string> stats(Prover& p) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : p.get_stats()) out[k] = v;
    return out;
  }

  const zolt::Term_* x = nullptr;
  const zolt::Term_* y = nullptr;
  const zolt::Term_* b = nullptr;
};

TEST_F(AbsFixture, ProofNeedsRefinementAndViolationReplays) {
  follow();
  IC3SmtAbs p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  const auto s = stats(p);
  EXPECT_NE(s.at("num_refinements"), "0");
  const auto all = p.get_stats();
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[all.size() - 3].first, "num_predicates");
  EXPECT_EQ(all[all.size() - 2].first, "num_refinements");
  EXPECT_EQ(all[all.size() - 1].first, "refinement_time");
  CubeList inv;
  ASSERT_TRUE(p.get_final_invariant(&inv));
  EXPECT_TRUE(WitnessChecker(&mm, nullptr).check_safe(0, &inv));

  // A second search on the same prover starts from a solver of its own.
  IC3SmtAbs q(logger, &mm, &opts);
  ASSERT_EQ(q.prove(0), zolt::l_True);
  ASSERT_EQ(q.prove(1), zolt::l_False);
  CubeList trace{{lit(b)}};
  EXPECT_EQ(q.get_counterexample_trace(&trace), -1);
  // x reaches 3 after 4 steps at the earliest; every state is complete.
  EXPECT_GE(trace.size(), 5u);
  EXPECT_TRUE(WitnessChecker(&mm, nullptr).check_unsafe(1, &trace));
  // What this prover learnt seeds the next one of its kind.
  std::unique_ptr<Prover::LearntInfo> info(p.get_learnt_info());
  auto* abs = dynamic_cast<zolt::ic3::IC3SmtAbsLearntInfo*>(info.get());
  ASSERT_NE(abs, nullptr);
  EXPECT_FALSE(abs->predicates.empty());
  IC3SmtAbs again(logger, &mm, &opts);
  again.set_learnt_info(info.get());
  EXPECT_EQ(again.prove(0), zolt::l_True);
  EXPECT_EQ(stats(again).at("num_refinements"), "0");
}

TEST_F(AbsFixture, PredicatesOnceAndBooleanVariablesAsTheirOwnLabels) {
  const zolt::Term_* q = nullptr;
  follow([&](TransitionSystem& ts) {
    q = m.make_leq(y, num(3));
    ts.add_predicate(q);
    ts.add_predicate(q);
    ts.add_predicate(b);
  });
  IC3SmtAbs p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  auto& init = p.initializer();
  const auto& preds = init.predicates();
  EXPECT_EQ(std::count(preds.begin(), preds.end(), q), 1);
  EXPECT_EQ(std::count(preds.begin(), preds.end(), b), 1);
  EXPECT_EQ(init.to_label(b), b);
  EXPECT_NE(init.to_label(q), q);
  const unsigned n = init.num_predicates();
  EXPECT_EQ(stats(p).at("num_predicates"), std::to_string(n));
  EXPECT_EQ(n, preds.size());
  // Given again, in one call and in two.
  auto& st = p.core().get_state();
  init.add_abstraction_predicates(st.solver.get(), st.trans_label, {q, b, q});
  EXPECT_EQ(init.num_predicates(), n);
}

TEST_F(AbsFixture, FewInitialPredicatesMakeThePropertySimple) {
  // Two atoms in the initial states, two in property 2.
  follow([&](TransitionSystem& ts) {
    ts.add_property(m.make_and(m.make_leq(x, num(4)), m.make_leq(y, num(4))), Property::KIND_INVAR);
  });
  opts.set_option("varnic", "max_init_preds", "3");
  opts.update_options(mm.features());
  const std::size_t vars = mm.statevars().size();
  IC3SmtAbs p(logger, &mm, &opts);
  EXPECT_EQ(p.prove(2), zolt::l_True);
  EXPECT_TRUE(mm.is_statevar(mm.properties()[2].formula));
  EXPECT_EQ(mm.reset_var(), nullptr);
  EXPECT_EQ(mm.statevars().size(), vars + 1);
}

TEST_F(AbsFixture, LivePropertiesAndLearntInfoOfAnotherKind) {
  follow([&](TransitionSystem& ts) { ts.add_property(m.make_leq(x, num(2)), Property::KIND_LIVE); });
  // x climbs to 4 and stays: the live property ends at the K limit.
  opts.set_option("live", "klive_max_k", "2");
  opts.update_options(mm.features());
  IC3SmtAbs p(logger, &mm, &opts);
  int code = 0;
  EXPECT_EQ(failure([&] { p.prove(2); }, &code), "exceeded maximum K for K-liveness: ");
  EXPECT_EQ(code, -4);
  // A clause that would block the violation if it were taken: a record
  // of another prover kind is no record of this one's.
  zolt::ic3::IC3SatLearntInfo other;
  other.clauses.push_back({lit(m.make_leq(x, num(2)))});
  IC3SmtAbs q(logger, &mm, &opts);
  q.set_learnt_info(&other);
  EXPECT_EQ(q.prove(1), zolt::l_False);
}

// ---------------------------------------------------------------------------
// The refiner and the minimiser

class RefinerFixture : public AbsFixture {
 protected:
  void SetUp() override { follow(); }
  std::unique_ptr<SmtItpAbsRefiner> refiner() {
    abstractor = std::make_unique<SmtAbstractor>(&mm, true);
    auto r = std::make_unique<SmtItpAbsRefiner>(abstractor.get(), &opts);
    r->initialize(mm.properties()[0].formula);
    return r;
  }
  std::unique_ptr<SmtAbstractor> abstractor;
};

TEST_F(RefinerFixture, OneCubeTraces) {
  auto r = refiner();
  EXPECT_FALSE(r->get_initial_predicates().empty());
  CubeList cex;
  EXPECT_EQ(r->get_counterexample_trace(cex), -2);
  EXPECT_FALSE(r->refine({{lit(m.make_leq(x, num(0)))}}));
  ASSERT_EQ(r->get_counterexample_trace(cex), -1);
  ASSERT_EQ(cex.size(), 1u);
  EXPECT_EQ(cex[0].size(), 3u);
  EXPECT_TRUE(r->debug_check_concrete_bug(cex));

  const CubeList outside = {{lit(m.make_leq(num(1), x))}};
  int code = 0;
  opts.set_option("varnic", "refine_minimize_preds", "false");
  opts.update_options(mm.features());
  EXPECT_EQ(failure([&] { refiner()->refine(outside); }, &code), "refinement failure (no new predicate found)");
  EXPECT_EQ(code, -5);
  opts.set_option("varnic", "refine_minimize_preds", "true");
  opts.update_options(mm.features());
  EXPECT_EQ(failure([&] { refiner()->refine(outside); }, &code),
            "refinement failure (predicates do not block the cex)");
  EXPECT_EQ(code, -5);
}

TEST_F(RefinerFixture, SpuriousTracesInEveryMode) {
  // x = 0 and y = 0, then x = 5 at once: no step does that.
  const CubeList trace = {{lit(m.make_equal(x, num(0))), lit(m.make_equal(y, num(0)))}, {lit(m.make_leq(num(5), x))}};
  for (const char* mode : {"0", "1", "2"}) {
    SCOPED_TRACE(mode);
    opts.set_option("varnic", "refinement_mode", mode);
    opts.update_options(mm.features());
    auto r = refiner();
    r->get_initial_predicates();
    const std::size_t before = r->get_all_predicates().size();
    EXPECT_TRUE(r->refine(trace));
    EXPECT_FALSE(r->get_new_predicates().empty());
    EXPECT_EQ(r->get_all_predicates().size(), before + r->get_new_predicates().size());
    CubeList cex;
    EXPECT_EQ(r->get_counterexample_trace(cex), -2);
  }
}

TEST_F(RefinerFixture, MinimiserKeepsTheCandidatesOfTheCore) {
  auto r = refiner();
  // x = 0, then x >= 5: of the candidates only x <= 3 ties the step (x
  // becomes at most 1) tightly enough to refute it.
  const CubeList trace = {{lit(m.make_equal(x, num(0)))}, {lit(m.make_leq(num(5), x))}};
  std::vector<const zolt::Term_*> preds = {m.make_leq(y, num(-2)), m.make_leq(x, num(3)), m.make_leq(y, num(7))};
  const zolt::Term_* kept = preds[1];
  EXPECT_TRUE(r->minimizer()(trace, r->trans(), m.get_true_term(), preds));
  EXPECT_EQ(preds, std::vector<const zolt::Term_*>{kept});
  // None blocks it: false, the candidates as they were.
  std::vector<const zolt::Term_*> weak = {m.make_leq(y, num(-2)), m.make_leq(y, num(7))};
  EXPECT_FALSE(r->minimizer()(trace, r->trans(), m.get_true_term(), weak));
  EXPECT_EQ(weak.size(), 2u);
  // A limit of 0 asks nothing.
  opts.set_option("varnic", "refine_minimize_preds_maxiter", "0");
  opts.update_options(mm.features());
  EXPECT_TRUE(r->minimizer()(trace, r->trans(), m.get_true_term(), weak));
  EXPECT_EQ(weak.size(), 2u);
  EXPECT_EQ(zolt::ic3::SmtAbsRefiner::count_atoms(&mm, m.make_or(m.make_and(b, preds[1]), m.make_not(b))), 2u);
  EXPECT_EQ(zolt::ic3::SmtAbsRefiner::count_atoms(&mm, m.get_true_term()), 0u);
}

// A refiner that calls every trace spurious and names predicates that are
// known already.
class StaleRefiner : public SmtItpAbsRefiner {
 public:
  using SmtItpAbsRefiner::SmtItpAbsRefiner;
  bool refine(const Trace&) override {
    new_preds_ = all_preds_;
    return true;
  }
};

TEST_F(AbsFixture, RefinementWithoutNewPredicateFails) {
  follow();
  IC3SmtAbs p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  auto& init = p.initializer();
  auto stale = std::make_unique<StaleRefiner>(init.abstractor(), &opts);
  stale->initialize(mm.properties()[0].formula);
  stale->add_predicates(init.predicates());
  init.set_refiner(std::move(stale));
  auto& st = p.core().get_state();
  // The core's initial check has no temporary scope open; a blocking run
  // has one. Neither may be closed twice or left closed.
  const Cube c0 = {lit(m.make_equal(x, num(0)))};
  const Cube c1 = {lit(m.make_leq(num(5), x))};
  zolt::ic3::ProofObligation second(&c1, 0, 1);
  zolt::ic3::ProofObligation first(&c0, 0, 0);
  first.next = &second;
  for (bool temp : {false, true}) {
    if (temp) st.solver->begin_temp_clauses();
    st.temp_open = temp;
    int code = 0;
    EXPECT_EQ(failure([&] { p.cex_handler().refine_abstraction(&first); }, &code),
              "refinement failure (no new predicate found)");
    EXPECT_EQ(code, -5);
    if (temp) st.solver->end_temp_clauses();
    st.temp_open = false;
  }
}

}  // namespace
