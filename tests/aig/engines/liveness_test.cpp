// Liveness on AIG models: IC3 with k-liveness and its lasso search, BMC in
// lasso mode and liveness-to-safety around IC3 and k-induction under the
// three encodings, all against an explicit search for a reachable fair
// cycle; every lasso replayed; the encoded safety models checked by
// berkeley-abc's pdr; the counter, the bounds and the trace mapping.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "aig/engines/bmc/bmc.h"
#include "aig/front/brenlox.h"
#include "aig/engines/ic3/ic3.h"
#include "aig/engines/live/l2s.h"
#include "aig_models.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::ExplicitModel;
using aig_test::has_fair_lasso;
using aig_test::LitLists;
using aig_test::load_model;
using aig_test::random_live_circuit;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::IC3;
using brenlox::L2S;
using brenlox::Model;
using brenlox::Options;
using brenlox::Property;

// A model written as an AIGER circuit: its inputs and latches by variable
// index, its gates after them, the given safety property as the bad state
// and its constraint. Latch resets must be constants or the latch itself.
aiger* model_to_aiger(const Model& m, std::size_t prop) {
  aiger* a = aiger_init();
  std::unordered_map<Aig, unsigned> lit;
  unsigned maxvar = 0;
  for (const Aig v : m.inputs()) maxvar = std::max(maxvar, unsigned(AigManager::get_node(v)->left));
  for (const Aig v : m.statevars()) maxvar = std::max(maxvar, unsigned(AigManager::get_node(v)->left));
  for (const Aig v : m.inputs()) {
    lit[v] = 2 * unsigned(AigManager::get_node(v)->left);
    aiger_add_input(a, lit[v], nullptr);
  }
  for (const Aig v : m.statevars()) lit[v] = 2 * unsigned(AigManager::get_node(v)->left);
  lit[m.aigmgr()->aig_true()] = 1;
  auto conv = [&](Aig root) {
    std::vector<Aig> stack{AigManager::positive(root)};
    while (!stack.empty()) {
      const Aig n = stack.back();
      if (lit.count(n)) {
        stack.pop_back();
        continue;
      }
      const AigManager::Aig_* node = AigManager::get_node(n);
      EXPECT_NE(node->right, 0u) << "a variable that is neither input nor latch";
      const Aig l = AigManager::positive(node->left), r = AigManager::positive(node->right);
      if (!lit.count(l) || !lit.count(r)) {
        if (!lit.count(l)) stack.push_back(l);
        if (!lit.count(r)) stack.push_back(r);
        continue;
      }
      const unsigned lhs = 2 * ++maxvar;
      aiger_add_and(a, lhs, lit[l] ^ unsigned(AigManager::is_negated(node->left)),
                    lit[r] ^ unsigned(AigManager::is_negated(node->right)));
      lit[n] = lhs;
      stack.pop_back();
    }
    return lit[AigManager::positive(root)] ^ unsigned(AigManager::is_negated(root));
  };
  const AigManager& g = *m.aigmgr();
  for (const Aig v : m.statevars()) {
    const Aig init = m.init_value(v);
    const unsigned reset = init == v ? lit[v] : init == g.aig_true() ? 1u : 0u;
    EXPECT_TRUE(init == v || init == g.aig_true() || init == g.aig_false());
    aiger_add_latch(a, lit[v], conv(m.next_value(v)), reset, nullptr);
  }
  aiger_add_bad(a, conv(AigManager::aig_not(m.properties()[prop].lit)), nullptr);
  if (m.constraint() != g.aig_true()) aiger_add_constraint(a, conv(m.constraint()), nullptr);
  return a;
}

// One latch x that starts 0 and toggles; the fairness signal is x: every
// path is fair infinitely often. With `stuck`, x stays 0 (never fair).
std::unique_ptr<Model> toggle_model(bool stuck) {
  aiger* a = aiger_init();
  aiger_add_latch(a, 2, stuck ? 2 : 3, 0, nullptr);
  unsigned j = 2;
  aiger_add_justice(a, 1, &j, nullptr);
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

TEST(Ic3LivenessTest, BoundsMessagesAndTheCounter) {
  // The toggling latch is fair every other step: with "-ic3-klive-bmc" 0
  // the counter is extended until its bound; with the bound 2 the third
  // request answers -1.
  auto m = toggle_model(false);
  {
    Options o;
    o.ic3_klive_bmc = false;
    o.ic3_klive_max = 2;
    o.verb = 2;
    IC3 e(o, m.get(), 0);
    testing::internal::CaptureStdout();
    const int r = e.prove();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 2);
    EXPECT_NE(out.find("reached bound on k counter for liveness property 0: 2\n"), std::string::npos) << out;
    EXPECT_EQ(e.get_klive_counter().count, 2u);
    EXPECT_EQ(e.get_klive_counter().latches.size(), 2u);
    EXPECT_EQ(aig_test::prover_stat(e, "live_reached_k"), "2");
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), -2);
    // getsubst: k events make the first k counter latches false.
    Model& mm = *m;
    const AigManager& g = *mm.aigmgr();
    const auto& latches = e.get_klive_counter().latches;
    for (unsigned k : {0u, 1u, 2u, 5u}) {
      const auto subst = e.get_klive_counter().getsubst(&mm, k);
      ASSERT_EQ(subst.size(), 2u);
      for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(subst.at(latches[i]), i < k ? g.aig_false() : g.aig_true());
    }
  }
  // With the lasso search the same model is violated: the lasso has its
  // loop-back step and no counter latch.
  {
    auto m2 = toggle_model(false);
    IC3 e(Options(), m2.get(), 0);
    ASSERT_EQ(e.prove(), 0);
    LitLists trace;
    const int loop = e.get_counterexample_trace(&trace);
    ASSERT_GE(loop, 0);
    EXPECT_EQ(ExplicitModel(*m2).replay_lasso(trace, loop), "");
    for (const auto& step : trace) {
      for (const unsigned long l : step) {
        for (const Aig c : e.get_klive_counter().latches) EXPECT_NE(AigManager::positive(l), c);
      }
    }
  }
  // Never fair: proved without any counter latch.
  {
    auto m3 = toggle_model(true);
    IC3 e(Options(), m3.get(), 0);
    EXPECT_EQ(e.prove(), 1);
    EXPECT_EQ(e.get_klive_counter().count, 0u);
    LitLists inv;
    EXPECT_TRUE(e.get_final_invariant(&inv));
  }
}

// An L2S whose inner engine answers a trace fixed by the test, so that the
// mapping rules can be shown on chosen traces.
class FixedInner : public brenlox::Prover {
 public:
  explicit FixedInner(LitLists t) : trace(std::move(t)) {}
  int prove() override { return 0; }
  brenlox::ProverStats get_stats() override { return {{"x", "1"}}; }
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override {
    *out = trace;
    return -1;
  }
  bool get_final_invariant(std::vector<std::vector<unsigned long>>*) override { return false; }
  LitLists trace;
};

class OpenL2S : public L2S {
 public:
  using L2S::initialize;
  using L2S::L2S;
  using L2S::r_latch;
  using L2S::t_latch;
  void replace_inner(LitLists t) { inner_prover = std::make_unique<FixedInner>(std::move(t)); }
};

TEST(L2STest, EncodingsRefusalsAndTraceMapping) {
  // A safety property and encodings outside 0..2: unknown, nothing run.
  {
    aiger* a = aiger_init();
    aiger_add_latch(a, 2, 3, 0, nullptr);
    aiger_add_bad(a, 2, nullptr);
    auto m = load_model(a);
    aiger_reset(a);
    L2S e("ic3", Options(), m.get(), 0);
    EXPECT_EQ(e.prove(), 2);
    EXPECT_TRUE(e.get_stats().empty());
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), -2);
    EXPECT_FALSE(e.get_final_invariant(&trace));
  }
  auto m = toggle_model(false);
  for (int kind : {3, -1}) {
    Options o;
    o.l2s_kind = kind;
    L2S e("ic3", o, m.get(), 0);
    EXPECT_EQ(e.prove(), 2);
    EXPECT_EQ(e.inner(), nullptr);
  }
  // An inner name without an engine is an error, never a call through null.
  EXPECT_EQ(aig_test::thrown_message<brenlox::Prover::error>([&] { L2S("bogus", Options(), m.get(), 0).prove(); }),
            "no engine for algorithm `bogus'");
  // Without latches encoding 0 adds the save input and t only, encodings 1
  // and 2 add r and t.
  {
    aiger* a = aiger_init();
    aiger_add_input(a, 2, nullptr);
    unsigned j = 2;
    aiger_add_justice(a, 1, &j, nullptr);
    auto flat = load_model(a);
    aiger_reset(a);
    for (int kind = 0; kind < 3; ++kind) {
      Options o;
      o.l2s_kind = kind;
      OpenL2S e("ic3", o, flat.get(), 0);
      ASSERT_TRUE(e.initialize());
      const Model& enc = e.encoded_model();
      EXPECT_EQ(enc.inputs().size(), kind == 0 ? 2u : 1u);
      EXPECT_EQ(enc.statevars().size(), kind == 0 ? 1u : 2u);
      EXPECT_EQ(enc.properties().size(), 2u);
      if (kind == 0) {
        EXPECT_EQ(enc.properties()[1].lit, AigManager::aig_not(enc.next_value(e.t_latch)));
      }
      EXPECT_EQ(e.prove(), 0);
      LitLists trace;
      const int loop = e.get_counterexample_trace(&trace);
      EXPECT_EQ(ExplicitModel(*flat).replay_lasso(trace, loop), "") << "encoding " << kind;
    }
  }
  // Encoding 0 on chosen inner traces: the loop starts at the last step
  // where save holds; without any save at step 0 (the shadow latches keep
  // the initial state). Steps come unsorted; encoding literals never reach
  // the mapped trace.
  {
    OpenL2S e("ic3", Options(), m.get(), 0);
    ASSERT_TRUE(e.initialize());
    const Aig x = m->statevars()[0];
    const Model& enc = e.encoded_model();
    const Aig ex = enc.statevars()[0], s = e.shadows()[0], save = e.save(), t = e.t_latch;
    auto step = [&](bool xv, bool sv, bool savev) {
      // Encoding variables first: an unsorted step.
      return std::vector<unsigned long>{savev ? save : AigManager::aig_not(save), t, sv ? s : AigManager::aig_not(s),
                                        xv ? ex : AigManager::aig_not(ex)};
    };
    LitLists inner;
    for (int k = 0; k < 7; ++k) inner.push_back(step(k % 2 == 1, false, k == 2 || k == 5));
    e.replace_inner(inner);
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), 5);
    ASSERT_EQ(trace.size(), 7u);
    for (std::size_t k = 0; k < trace.size(); ++k) {
      EXPECT_EQ(trace[k], (std::vector<unsigned long>{k % 2 ? x : AigManager::aig_not(x)}));
    }
    for (auto& st : inner) st[0] = AigManager::aig_not(save);
    e.replace_inner(inner);
    trace.clear();
    EXPECT_EQ(e.get_counterexample_trace(&trace), 0);
    EXPECT_EQ(e.get_stats(), (brenlox::ProverStats{{"x", "1"}}));
  }
  // Encodings 1 and 2: the loop starts at the first step equal to the
  // guessed state; encoding 2 drops the repeated last step.
  for (int kind : {1, 2}) {
    Options o;
    o.l2s_kind = kind;
    OpenL2S e("ic3", o, m.get(), 0);
    ASSERT_TRUE(e.initialize());
    const Model& enc = e.encoded_model();
    const Aig ex = enc.statevars()[0], s = e.shadows()[0];
    LitLists inner;
    for (int k = 0; k < 5; ++k) {
      inner.push_back({e.r_latch, s, k == 1 || k == 3 ? ex : AigManager::aig_not(ex)});
    }
    e.replace_inner(inner);
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), 1);
    EXPECT_EQ(trace.size(), kind == 2 ? 4u : 5u);
    for (const auto& st : trace) EXPECT_EQ(st.size(), 1u);
  }
}

TEST(LivenessTest, FlatInterfaceRunsTwiceAlike) {
  // The counter latches go into the engine's own copy of the model: a
  // second run from the same handle answers as the first.
  auto run = [](const char* alg) {
    aiger* a = aiger_init();
    aiger_add_latch(a, 2, 3, 0, nullptr);
    unsigned j = 2;
    aiger_add_justice(a, 1, &j, nullptr);
    brenlox_prover* h = brenlox_new();
    EXPECT_EQ(brenlox_init(h, a), 0);
    EXPECT_EQ(brenlox_setopt(h, "-a", alg), 0);
    EXPECT_EQ(brenlox_setopt(h, "-ic3-klive-bmc", "0"), 0);
    EXPECT_EQ(brenlox_setopt(h, "-ic3-klive-max", "3"), 0);
    std::vector<int> r;
    for (int i = 0; i < 2; ++i) r.push_back(brenlox_prove(h, 0));
    brenlox_delete(h);
    aiger_reset(a);
    return r;
  };
  EXPECT_EQ(run("ic3"), (std::vector<int>{2, 2}));
  // The flat interface answers 1 for a violated property.
  EXPECT_EQ(run("l2s-ic3"), (std::vector<int>{1, 1}));
}

TEST(LivenessTest, RandomModelsAgreeWithExplicitLassoSearch) {
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_live_abc");
  ASSERT_TRUE(dir.made());
  int models = 0, violated = 0, runs = 0, lassos = 0, bmc_found = 0, ind_decided = 0, ind_runs = 0;
  std::string commands;
  std::vector<int> abc_expected;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 198);
    for (int i = 0; i < 20; ++i, ++models) {
      aiger* a = random_live_circuit(rng);
      auto m = load_model(a);
      aiger_reset(a);
      ASSERT_EQ(m->properties().size(), 1u);
      const ExplicitModel ex(*m);
      const bool bad = has_fair_lasso(ex);
      violated += bad;
      const int want = bad ? 0 : 1;
      auto check_lasso = [&](brenlox::Prover& p, const std::string& what) {
        LitLists trace;
        const int loop = p.get_counterexample_trace(&trace);
        // Literals of a copy's manager, taken by variable index.
        for (auto& st : trace) {
          for (unsigned long& l : st) {
            const Aig v = m->aigmgr()->aig_var(int(AigManager::get_node(l)->left));
            l = AigManager::is_negated(l) ? AigManager::aig_not(v) : v;
          }
        }
        EXPECT_EQ(ex.replay_lasso(trace, loop), "") << what << ", model " << models;
        ++lassos;
      };
      {
        // IC3 adds its counter latches to the model it is given: a copy.
        Model copy(nullptr);
        m->copy_to(copy);
        Options o;
        o.maxdepth = 60;
        IC3 e(o, &copy, 0);
        ++runs;
        ASSERT_EQ(e.prove(), want) << "ic3, model " << models;
        if (bad) check_lasso(e, "ic3");
      }
      // The lasso encoding's selectors, flags and equalities are frozen:
      // preprocessing changes neither the verdict nor the depth.
      std::vector<std::pair<int, std::size_t>> bmc_answers;
      for (const bool preproc : {true, false}) {
        Options o;
        o.maxdepth = 12;
        o.sat_preproc = preproc;
        brenlox::BMC e(o, m.get(), 0);
        const int r = e.prove();
        ++runs;
        ASSERT_TRUE(r == 2 || (r == 0 && bad)) << "bmc, model " << models;
        LitLists t;
        e.get_counterexample_trace(&t);
        bmc_answers.emplace_back(r, t.size());
        if (!preproc) {
          EXPECT_EQ(bmc_answers[0], bmc_answers[1]) << "bmc, model " << models;
        }
        if (r == 0) {
          ++bmc_found;
          check_lasso(e, "bmc");
        }
      }
      for (int kind = 0; kind < 3; ++kind) {
        Options o;
        o.l2s_kind = kind;
        o.maxdepth = 60;
        L2S e("ic3", o, m.get(), 0);
        ++runs;
        ASSERT_EQ(e.prove(), want) << "l2s-ic3 encoding " << kind << ", model " << models;
        if (bad) check_lasso(e, "l2s-ic3 encoding " + std::to_string(kind));
        // k-induction, one encoding per model in turn.
        if (kind == models % 3) {
          o.maxdepth = 20;
          L2S k("ind", o, m.get(), 0);
          const int r = k.prove();
          ++ind_runs;
          ASSERT_TRUE(r == 2 || r == want) << "l2s-ind encoding " << kind << ", model " << models;
          if (r != 2) ++ind_decided;
          if (r == 0) check_lasso(k, "l2s-ind encoding " + std::to_string(kind));
        }
        // The encoded safety model for ABC (encoding 0 only when no latch
        // has a free reset: its shadow latches start at the latches'
        // values, which AIGER cannot say).
        bool constant_resets = true;
        for (const Aig x : m->statevars()) constant_resets = constant_resets && m->init_value(x) != x;
        if (abc && (kind != 0 || constant_resets)) {
          aiger* w = model_to_aiger(e.encoded_model(), e.encoded_model().properties().size() - 1);
          if (w->inputs.empty()) aiger_add_input(w, 2 * (w->maxvar + 1), nullptr);
          const std::string path = dir.file(std::to_string(abc_expected.size()) + ".aig");
          ASSERT_EQ(aig_test::write_for_abc(w, path), path);
          aiger_reset(w);
          commands += "read " + path + "; pdr; ";
          abc_expected.push_back(want);
        }
      }
    }
  }
  int abc_agreed = 0;
  if (abc) {
    const std::vector<int> answers = aig_test::abc_verdicts(aig_test::run_abc(commands));
    ASSERT_EQ(answers.size(), abc_expected.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
      EXPECT_EQ(answers[i], abc_expected[i]) << "encoded model " << i;
      abc_agreed += answers[i] == abc_expected[i];
    }
  }
  std::printf(
      "liveness: %d models (%d with a fair lasso), %d runs of ic3, bmc and l2s-ic3 agreed with the explicit search; "
      "bmc found %d lassos; l2s-ind decided %d of %d, all right; %d lassos replayed; %s\n",
      models, violated, runs, bmc_found, ind_decided, ind_runs, lassos,
      abc ? ("berkeley-abc pdr agreed on " + std::to_string(abc_agreed) + " of " + std::to_string(abc_expected.size()) +
             " encoded models")
                .c_str()
          : "berkeley-abc is not installed");
  EXPECT_GT(violated, models / 5);
  EXPECT_LT(violated, models * 4 / 5);
}

}  // namespace
