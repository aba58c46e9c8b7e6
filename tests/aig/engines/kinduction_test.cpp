// The bounded engines on AIG models: the clause-recording sink and the
// unroller's refusals, BMC's bounds, k-induction's cases and statistics,
// runs left by an exception, and both engines on the random models of the
// IC3 harness against the explicit-state checker, berkeley-abc's bmc3 and
// IC3, in every unrolling, preprocessing and conversion mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <stdexcept>

#include "aig/engines/bmc/bmc.h"
#include "aig/engines/ic3/ic3.h"
#include "aig/engines/bmc/kinduction.h"
#include "aig/sat/tinsatsolver.h"
#include "aig_models.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::ExplicitModel;
using aig_test::LitLists;
using aig_test::load_model;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::BMC;
using brenlox::IC3;
using brenlox::KInduction;
using brenlox::Model;
using brenlox::Options;

class BoundsSeen : public brenlox::Prover::SearchBoundCallback {
 public:
  void operator()(int bound) const override {
    bounds.push_back(bound);
    if (bound == throw_at) throw std::runtime_error("stop");
  }
  mutable std::vector<int> bounds;
  int throw_at = -1;
};

// Latch a goes from 0 to 1 and stays, b follows a one step later: a and
// not b holds at step 1 only.
std::unique_ptr<Model> only_at_one() {
  aiger* c = aiger_init();
  aiger_add_latch(c, 2, 1, 0, nullptr);
  aiger_add_latch(c, 4, 2, 0, nullptr);
  aiger_add_and(c, 6, 2, 5);
  aiger_add_bad(c, 6, nullptr);
  auto m = load_model(c);
  aiger_reset(c);
  return m;
}

TEST(BmcUnrollTest, SinkAndUnrollerContracts) {
  brenlox::BmcCnfSink sink;
  EXPECT_EQ(sink.new_var(), 1);
  EXPECT_EQ(sink.new_var(), 2);
  EXPECT_EQ(sink.lit_map, (std::vector<int>{0, 0, 0}));
  sink.set_frozen(1, true);
  sink.add_clause(std::vector<brenlox::SatLit>{1, -2});
  sink.add_clause(std::vector<brenlox::SatLit>{1, -2});
  sink.add_clause(-1);
  EXPECT_EQ(sink.clauses, (std::vector<std::vector<brenlox::SatLit>>{{1, -2}, {1, -2}, {-1}}));

  auto m = only_at_one();
  const Aig a = m->statevars()[0];
  for (const bool incremental : {true, false}) {
    brenlox::TinsatSolver s(true, false);
    brenlox::BmcCnfUnroll u(m.get(), &s, incremental, false);
    s.add_clause(u.get_init());
    // A second step 0 is refused.
    EXPECT_EQ(aig_test::thrown_message<brenlox::Prover::error>([&] { u.get_init(); }),
              "the initial states of an unrolling are encoded once");
    const int vars = s.tinsat()->nVars(), clauses = s.tinsat()->nClauses();
    EXPECT_EQ(u.get_trans(), brenlox::satLit_Undef);
    if (!incremental) {
      // Whole-formula unrolling has no transition clauses.
      EXPECT_EQ(s.tinsat()->nVars(), vars);
      EXPECT_EQ(s.tinsat()->nClauses(), clauses);
    }
    u.next();
    // Steps not reached, and negative ones, have no literal.
    EXPECT_NE(u.lit(a, 1, true), brenlox::satLit_Undef);
    EXPECT_EQ(u.lit(a, 2, true), brenlox::satLit_Undef);
    EXPECT_EQ(u.lit(a, -1, true), brenlox::satLit_Undef);
    EXPECT_EQ(u.lit(AigManager::aig_not(a), 1, true), -u.lit(a, 1, true));
  }
}

TEST(BmcTest, DepthBoundsMinimumDepthAndProgress) {
  auto m = only_at_one();
  {
    // Violated at depth 1 only: with -maxdepth 3 and -bmc-mindepth 2 depths
    // 2 and 3 are solved and reported, the violation never.
    Options o;
    o.maxdepth = 3;
    o.bmc_mindepth = 2;
    o.verb = 1;
    BMC bmc(o, m.get(), 0);
    BoundsSeen seen;
    bmc.set_search_bound_callback(&seen);
    testing::internal::CaptureStdout();
    EXPECT_EQ(bmc.prove(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "checking bound 2\nchecking bound 3\n");
    EXPECT_EQ(seen.bounds, (std::vector<int>{2, 3}));
    EXPECT_EQ(bmc.get_stats()[0], (std::pair<std::string, std::string>{"reached_depth", "4"}));
    LitLists t;
    EXPECT_EQ(bmc.get_counterexample_trace(&t), -2);
  }
  {
    Options o;
    o.maxdepth = 3;
    BMC bmc(o, m.get(), 0);
    EXPECT_EQ(bmc.prove(), 0);
    LitLists t;
    EXPECT_EQ(bmc.get_counterexample_trace(&t), -1);
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(ExplicitModel(*m).replay(t), "");
  }
  // A property that holds: depths 0 to 3 solved, "reached_depth" 4.
  aiger* c = aig_test::counter_circuit(3, 7, false, 6);
  auto holds = load_model(c);
  aiger_reset(c);
  Options o;
  o.maxdepth = 3;
  BMC bmc(o, holds.get(), 0);
  BoundsSeen seen;
  bmc.set_search_bound_callback(&seen);
  EXPECT_EQ(bmc.prove(), 2);
  EXPECT_EQ(seen.bounds, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(bmc.depth(), 4);
}

TEST(KInductionTest, CasesBoundsAndStatistics) {
  {
    // Liveness is not its business.
    aiger* c = aig_test::counter_circuit(2, 3, false);
    auto m = load_model(c);
    aiger_reset(c);
    m->properties()[0].kind = brenlox::Property::LIVE;
    KInduction k(Options(), m.get(), 0);
    EXPECT_EQ(k.prove(), 2);
    EXPECT_EQ(k.get_stats()[0].second, "0");
    LitLists t;
    EXPECT_EQ(k.get_counterexample_trace(&t), -2);
  }
  {
    // Bad in the initial state: one step.
    aiger* c = aiger_init();
    aiger_add_latch(c, 2, 2, 1, nullptr);
    aiger_add_bad(c, 2, nullptr);
    auto m = load_model(c);
    aiger_reset(c);
    KInduction k(Options(), m.get(), 0);
    EXPECT_EQ(k.prove(), 0);
    LitLists t;
    EXPECT_EQ(k.get_counterexample_trace(&t), -1);
    EXPECT_EQ(t.size(), 1u);
  }
  {
    // x follows the input, the constraint keeps the input low: not x is
    // inductive relative to the constraint, proved at k = 1.
    aiger* c = aiger_init();
    aiger_add_input(c, 2, nullptr);
    aiger_add_latch(c, 4, 2, 0, nullptr);
    aiger_add_constraint(c, 3, nullptr);
    aiger_add_bad(c, 4, nullptr);
    auto m = load_model(c);
    aiger_reset(c);
    KInduction k(Options(), m.get(), 0);
    EXPECT_EQ(k.prove(), 1);
    EXPECT_EQ(k.get_stats()[0].second, "1");
  }
  // A 4-bit counter wrapping after 5, bad at 15: the unreachable chain 6
  // .. 15 keeps the step case open for ten steps.
  aiger* c = aig_test::counter_circuit(4, 15, false, 6);
  auto m = load_model(c);
  aiger_reset(c);
  Options o;
  o.maxdepth = 2;
  o.verb = 1;
  KInduction k(o, m.get(), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(k.prove(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "checking bound 0\nchecking bound 1\nchecking bound 2\n");
  const brenlox::ProverStats st = k.get_stats();
  std::vector<std::string> names;
  for (const auto& e : st) names.push_back(e.first);
  EXPECT_EQ(names,
            (std::vector<std::string>{"reached_depth", "num_simple_path_constraints", "clausify_time", "base_time",
                                      "step_time", "preprocess_time", "prove_time", "memory_used_mb"}));
  EXPECT_EQ(st[0].second, "2");
  KInduction full(Options(), m.get(), 0);
  EXPECT_EQ(full.prove(), 1);

  // From 00 nothing moves; the unreachable states 01 and 10 form a cycle
  // that 01 may leave for the bad state 11: no k makes the property
  // inductive, the simple-path constraints prove it.
  aiger* cy = aiger_init();
  aiger_add_input(cy, 2, nullptr);
  aiger_add_and(cy, 8, 5, 6);
  aiger_add_and(cy, 10, 4, 7);
  aiger_add_and(cy, 12, 8, 2);
  aiger_add_and(cy, 14, 11, 13);
  aiger_add_and(cy, 16, 4, 6);
  aiger_add_latch(cy, 4, 8, 0, nullptr);
  aiger_add_latch(cy, 6, 15, 0, nullptr);
  aiger_add_bad(cy, 16, nullptr);
  auto cm = load_model(cy);
  aiger_reset(cy);
  for (const bool incremental : {true, false}) {
    Options co;
    co.bmc_incr_unroll = incremental;
    KInduction ck(co, cm.get(), 0);
    EXPECT_EQ(ck.prove(), 1);
    EXPECT_GT(std::stoi(ck.get_stats()[1].second), 0);
  }
}

// An exception from the search-bound callback leaves prove(): everything
// the engine made for the run is freed (the sanitizer build checks).
TEST(BoundedEnginesTest, ExceptionsLeaveNothingBehind) {
  aiger* c = aig_test::counter_circuit(3, 7, true);
  auto m = load_model(c);
  aiger_reset(c);
  for (const bool incremental : {true, false}) {
    for (const int engine : {0, 1, 2}) {
      Options o;
      o.bmc_incr_unroll = incremental;
      o.maxdepth = 10;
      if (engine == 1) m->properties()[0].kind = brenlox::Property::LIVE;
      std::unique_ptr<brenlox::Prover> p;
      if (engine == 2) {
        p = std::make_unique<KInduction>(o, m.get(), 0);
      } else {
        p = std::make_unique<BMC>(o, m.get(), 0);
      }
      BoundsSeen seen;
      seen.throw_at = 1;
      p->set_search_bound_callback(&seen);
      EXPECT_THROW(p->prove(), std::runtime_error) << engine << incremental;
      m->properties()[0].kind = brenlox::Property::INVAR;
      EXPECT_EQ(p->get_stats()[0].second, "1");
    }
  }
}

struct Mode {
  bool incremental, preprocess, simple;
};

TEST(BoundedEnginesTest, RandomModelsAgreeWithCheckerAbcAndIc3) {
  constexpr int kDepth = 30;
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_bounded_abc");
  ASSERT_TRUE(dir.made());
  std::vector<std::unique_ptr<Model>> models;
  std::string commands;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed + 1000);
    for (int i = 0; i < 30; ++i) {
      aiger* a = aig_test::random_model_circuit(rng);
      const std::string path = dir.file(std::to_string(models.size()) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(a, path), path);
      commands += "read " + path + "; bmc3 -F " + std::to_string(kDepth + 1) + "; ";
      models.push_back(load_model(a));
      aiger_reset(a);
    }
  }
  std::vector<int> abc_frames;
  if (abc) {
    aig_test::abc_verdicts(aig_test::run_abc(commands), &abc_frames);
    ASSERT_EQ(abc_frames.size(), models.size());
  }
  int runs = 0, abc_agreed = 0, ic3_agreed = 0, ind_decided = 0, failing = 0;
  std::vector<Mode> modes;
  for (const bool i : {true, false}) {
    for (const bool p : {true, false}) {
      for (const bool s : {false, true}) modes.push_back({i, p, s});
    }
  }
  for (std::size_t n = 0; n < models.size(); ++n) {
    Model& m = *models[n];
    const ExplicitModel ex(m);
    const int want = ex.distance({}, kDepth);
    failing += want >= 0 ? 1 : 0;
    if (abc) {
      EXPECT_EQ(abc_frames[n], want) << "model " << n;
      abc_agreed += abc_frames[n] == want ? 1 : 0;
    }
    IC3 ic3(Options(), &m, 0);
    const int ic3_verdict = ic3.prove();
    for (const Mode& md : modes) {
      Options o;
      o.maxdepth = kDepth;
      o.bmc_incr_unroll = md.incremental;
      o.sat_preproc = md.preprocess;
      o.cnf_algo = md.simple;
      const std::string where = "model " + std::to_string(n) + " mode " + std::to_string(md.incremental) +
                                std::to_string(md.preprocess) + std::to_string(md.simple);
      BMC bmc(o, &m, 0);
      const int r = bmc.prove();
      ++runs;
      LitLists trace;
      const int loop = bmc.get_counterexample_trace(&trace);
      ASSERT_EQ(r == 0 ? int(trace.size()) - 1 : -1, want) << where;
      if (r == 0) {
        EXPECT_EQ(loop, -1);
        EXPECT_EQ(ex.replay(trace), "") << where;
      }
      KInduction ind(o, &m, 0);
      const int v = ind.prove();
      if (v == 2) continue;
      ++ind_decided;
      ASSERT_EQ(v, ic3_verdict) << where;
      ic3_agreed += 1;
      LitLists t;
      ASSERT_EQ(ind.get_counterexample_trace(&t), v == 0 ? -1 : -2);
      if (v == 0) {
        EXPECT_EQ(int(t.size()) - 1, ex.distance()) << where;
        EXPECT_EQ(ex.replay(t), "") << where;
      }
    }
  }
  std::printf(
      "bounded engines: %d BMC runs in %zu modes agreed with the explicit checker on the first failing depth "
      "(%d of %zu models failing within %d); bmc3 agreed on %d of %zu models; k-induction decided %d runs, "
      "all %d agreeing with IC3\n",
      runs, modes.size(), failing, models.size(), kDepth, abc_agreed, models.size(), ind_decided, ic3_agreed);
  EXPECT_GT(failing, int(models.size()) / 5);
  EXPECT_LT(failing, int(models.size()) * 4 / 5);
}

}  // namespace
