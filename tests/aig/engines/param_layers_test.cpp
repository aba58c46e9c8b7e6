// Parameter synthesis II: the layered search of parametric IC3 (its layers,
// end tests, callbacks and the restored constraint), parametric BMC with
// IC3 in three stages, and parametric IC3 over liveness-to-safety; regions
// of every engine against the explicit checker with each valuation fixed.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "aig/engines/ic3/parambmcic3.h"
#include "aig/engines/ic3/paramic3.h"
#include "aig/engines/live/paraml2s.h"
#include "aig_models.h"
#include "aig_param_models.h"

namespace param_layers_test {

using aig_test::ExplicitModel;
using aig_test::LitLists;
using aig_test::load_model;
using aig_test::ParamCircuit;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::Model;
using brenlox::Options;
using brenlox::ParamBMCIC3;
using brenlox::ParamIC3;
using brenlox::ParamIC3L2S;
using brenlox::Prover;

std::unique_ptr<Model> model_of(aiger* a) {
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

// Regions and layers as the engines report them; `stop_region` refuses the
// region of that number (from 1), `stop_layer` the layer of that bound.
struct Record : Prover::ParamRegionCallback {
  std::vector<std::vector<unsigned long>> regions;
  std::vector<int> layers;
  std::size_t stop_region = 0;
  int stop_layer = -1;
  bool throw_on_region = false;
  bool operator()(const std::vector<unsigned long>& region) override {
    if (throw_on_region) throw std::runtime_error("callback failed");
    regions.push_back(region);
    return regions.size() != stop_region;
  }
  bool operator()(int layer) override {
    layers.push_back(layer);
    return layer != stop_layer;
  }
};

// Four parameters (variables 1 to 4, free initial values); latch x is set
// while the input holds and parameters 1, 2 and 3 are all false, and
// stays set; bad is x, or with `always` x or the input.
std::unique_ptr<Model> three_false_model(bool always = false) {
  aiger* a = aiger_init();
  aiger_add_input(a, 12, nullptr);
  for (unsigned v = 1; v <= 4; ++v) aiger_add_latch(a, 2 * v, 2 * v, 2 * v, nullptr);
  // 14 = in & !p1, 16 = 14 & !p2, 18 = 16 & !p3, 20 = !18 & !x, next x = !20
  aiger_add_and(a, 14, 12, 3);
  aiger_add_and(a, 16, 14, 5);
  aiger_add_and(a, 18, 16, 7);
  aiger_add_and(a, 20, 19, 11);
  aiger_add_latch(a, 10, 21, 0, nullptr);
  if (always) {
    aiger_add_and(a, 22, 11, 13);
    aiger_add_bad(a, 23, nullptr);
  } else {
    aiger_add_bad(a, 10, nullptr);
  }
  return model_of(a);
}

Options layered(int layering, int atmost) {
  Options o;
  o.paramic3_params_list = "1 2 3 4";
  o.paramic3_monotonic = true;
  o.paramic3_monotonic_layering = layering;
  o.paramic3_monotonic_atmost = atmost;
  return o;
}

TEST(ParamLayersTest, LayersFollowTheBoundAndTheEndTest) {
  auto m = three_false_model();
  const Aig c = m->constraint();
  struct Case {
    int layering;
    const char* atmost;
    std::vector<int> layers;
    std::size_t regions;
  };
  // Bound 0 runs one layer; bound 3 the layers 1 to 3; no bound runs until
  // the plain IC3 check of the end test proves the rest.
  const Case cases[] = {{1, "0", {0}, 0},
                        {2, "3", {1, 2, 3}, 1},
                        {2, "-1", {0, 1, 2, 3}, 1},
                        {2, "4294967295", {0, 1, 2, 3}, 1},
                        {1, "-1", {}, 1}};
  for (const Case& k : cases) {
    Options o = layered(k.layering, 0);
    o.set("-paramic3-monotonic-atmost", k.atmost);
    ParamIC3 e(o, m.get(), 0);
    Record cb;
    e.set_param_region_callback(&cb);
    ASSERT_EQ(e.prove(), 1) << k.atmost;
    if (!k.layers.empty()) {
      EXPECT_EQ(e.layers(), k.layers) << k.atmost;
    }
    EXPECT_EQ(cb.layers, e.layers()) << k.atmost;
    EXPECT_EQ(cb.regions.size(), k.regions) << k.atmost;
    LitLists inv;
    ASSERT_TRUE(e.get_final_invariant(&inv));
    EXPECT_EQ(inv.size(), k.regions) << k.atmost;
    EXPECT_EQ(m->constraint(), c);
  }
  // The region: parameters 1, 2 and 3 false.
  ParamIC3 e(layered(2, -1), m.get(), 0);
  ASSERT_EQ(e.prove(), 1);
  LitLists inv;
  e.get_final_invariant(&inv);
  ASSERT_EQ(inv.size(), 1u);
  EXPECT_EQ(inv[0], (std::vector<unsigned long>{m->statevars()[0], m->statevars()[1], m->statevars()[2]}));
  std::string num;
  for (const auto& [n, v] : e.get_stats()) {
    if (n == "num_bad_regions") num = v;
  }
  EXPECT_EQ(num, "1");
}

TEST(ParamLayersTest, EmptyInvariantsCallbacksAndTheRestoredConstraint) {
  // Safe for every valuation: the layered search blocks nothing and gives
  // no clause, a run without layering one empty clause.
  {
    aiger* a = aiger_init();
    for (unsigned v = 1; v <= 2; ++v) aiger_add_latch(a, 2 * v, 2 * v, 2 * v, nullptr);
    aiger_add_latch(a, 6, 6, 0, nullptr);
    aiger_add_bad(a, 6, nullptr);
    auto m = model_of(a);
    Options o = layered(1, -1);
    o.paramic3_params_list = "1 2";
    ParamIC3 e(o, m.get(), 0);
    ASSERT_EQ(e.prove(), 1);
    LitLists inv{{1}};
    ASSERT_TRUE(e.get_final_invariant(&inv));
    EXPECT_TRUE(inv.empty());
    o.paramic3_monotonic_layering = 0;
    ParamIC3 flat(o, m.get(), 0);
    ASSERT_EQ(flat.prove(), 1);
    // The flat search blocked nothing either: no clause, as above.
    ASSERT_TRUE(flat.get_final_invariant(&inv));
    EXPECT_TRUE(inv.empty());
  }
  auto m = three_false_model();
  const Aig c = m->constraint();
  // A region refused inside layer 3 ends the search with 1 and without
  // that layer's regions; a layer refused after its regions keeps them.
  {
    Options o = layered(2, -1);
    o.verb = 1;
    ParamIC3 e(o, m.get(), 0);
    Record cb;
    cb.stop_region = 1;
    e.set_param_region_callback(&cb);
    testing::internal::CaptureStdout();
    EXPECT_EQ(e.prove(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("interrupted by callback function\n"), std::string::npos) << out;
    EXPECT_EQ(cb.regions.size(), 1u);
    LitLists inv;
    e.get_final_invariant(&inv);
    EXPECT_TRUE(inv.empty());
    EXPECT_EQ(m->constraint(), c);
  }
  {
    ParamIC3 e(layered(2, -1), m.get(), 0);
    Record cb;
    cb.stop_layer = 3;
    e.set_param_region_callback(&cb);
    EXPECT_EQ(e.prove(), 1);
    LitLists inv;
    e.get_final_invariant(&inv);
    EXPECT_EQ(inv.size(), 1u);
    EXPECT_EQ(m->constraint(), c);
  }
  // A callback that throws inside a layer, and a probability request
  // after the first layer: the constraint is the model's again.
  {
    ParamIC3 e(layered(1, -1), m.get(), 0);
    Record cb;
    cb.throw_on_region = true;
    e.set_param_region_callback(&cb);
    EXPECT_THROW(e.prove(), std::runtime_error);
    EXPECT_EQ(m->constraint(), c);
    Options o = layered(2, -1);
    o.paramic3_params_prob = "0.5 0.5 0.5 0.5";
    ParamIC3 p(o, m.get(), 0);
    EXPECT_EQ(aig_test::thrown_message<Prover::error>([&] { p.prove(); }),
              "probability estimation requires CuDD support");
    EXPECT_EQ(m->constraint(), c);
  }
}

TEST(ParamBmcIc3Test, StagesLayeringStatisticsAndVacuousProofs) {
  auto m = three_false_model();
  const Aig c = m->constraint();
  // Depth 0 finds nothing (x starts 0): IC3 fails and stage 3 runs, with
  // layering 2 for the layering 1 asked for.
  {
    Options o = layered(1, -1);
    o.parambmc_maxdepth = 0;
    o.bmc_incr_unroll = false;
    ParamBMCIC3 e(o, m.get(), 0);
    Record cb;
    EXPECT_TRUE(e.set_param_region_callback(&cb));
    ASSERT_EQ(e.prove(), 1);
    EXPECT_TRUE(e.stage2_ran());
    ASSERT_NE(e.stage3(), nullptr);
    EXPECT_EQ(e.options().paramic3_monotonic_layering, 2);
    EXPECT_EQ(cb.regions.size(), 1u);
    EXPECT_EQ(m->constraint(), c);
    const brenlox::ProverStats st = e.get_stats();
    ASSERT_FALSE(st.empty());
    std::size_t i = 0;
    for (; i < st.size() && st[i].first.rfind("bmc_", 0) == 0; ++i) {
    }
    EXPECT_EQ(st[0].first, "bmc_reached_depth");
    ASSERT_LT(i, st.size());
    for (; i < st.size(); ++i) EXPECT_EQ(st[i].first.rfind("ic3_", 0), 0u) << st[i].first;
    EXPECT_EQ(st.back().first, "ic3_num_bad_regions");
    LitLists inv;
    ASSERT_TRUE(e.get_final_invariant(&inv));
    EXPECT_EQ(inv.size(), 1u);
    // The trace of stage 3 is asked under the blocking clauses, which go
    // again afterwards.
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), -2);
    EXPECT_EQ(m->constraint(), c);
  }
  // Deep enough, stage 1 finds the region and IC3 proves the rest: no
  // stage 3, statistics of stage 1 only.
  {
    Options o = layered(0, -1);
    o.parambmc_maxdepth = 2;
    ParamBMCIC3 e(o, m.get(), 0);
    ASSERT_EQ(e.prove(), 1);
    EXPECT_TRUE(e.stage2_ran());
    EXPECT_EQ(e.stage3(), nullptr);
    for (const auto& [n, v] : e.get_stats()) EXPECT_EQ(n.rfind("bmc_", 0), 0u) << n;
    EXPECT_EQ(m->constraint(), c);
  }
  // Bad whatever the parameters: the generic stage 1 ends with a trace,
  // the layered one with an empty region; both answer 0, never 1.
  auto always = three_false_model(true);
  for (const int layering : {0, 1}) {
    Options o = layered(layering, -1);
    o.parambmc_maxdepth = 2;
    o.bmc_incr_unroll = false;
    ParamBMCIC3 e(o, always.get(), 0);
    ASSERT_EQ(e.prove(), 0) << layering;
    EXPECT_FALSE(e.stage2_ran());
    LitLists trace;
    ASSERT_EQ(e.get_counterexample_trace(&trace), -1) << layering;
    EXPECT_EQ(ExplicitModel(*always).replay(trace), "") << layering;
  }
}

// Without a bound of its own the generic stage 1 would search for ever on
// a property that holds ("-maxdepth" alone does not bound it): the engine
// is refused at once. The layered stage 1 stops at any bound.
TEST(ParamBmcIc3Test, AnUnboundedGenericStageOneIsRefused) {
  auto m = three_false_model();
  for (const int maxdepth : {0, 5}) {
    Options o = layered(0, -1);
    o.maxdepth = maxdepth;
    EXPECT_EQ(aig_test::thrown_message<Prover::error>([&] { ParamBMCIC3 e(o, m.get(), 0); }),
              "parambmcic3 needs a bound on its parametric BMC stage: set -parambmc-maxdepth to a positive depth")
        << maxdepth;
  }
  Options o = layered(1, -1);
  EXPECT_NO_THROW(ParamBMCIC3(o, m.get(), 0));
}

TEST(ParamL2sTest, RefusesCallbacksAndInitialClauses) {
  ParamCircuit p = [] {
    std::mt19937_64 rng(7);
    return ParamCircuit(rng, false);
  }();
  p.live = true;
  auto m = model_of(p.build({}));
  Options o;
  o.paramic3_params_list = p.params();
  ParamIC3L2S e(o, m.get(), 0);
  Record cb;
  EXPECT_FALSE(e.set_param_region_callback(&cb));
  EXPECT_FALSE(e.set_initial_clauses({{m->statevars()[0]}}));
  LitLists inv;
  EXPECT_FALSE(e.get_final_invariant(&inv));
  const int r = e.prove();
  EXPECT_TRUE(r == 0 || r == 1);
  EXPECT_TRUE(cb.regions.empty());
}

// Bad valuations of a monotone model as a bit set, each decided by the
// explicit checker with the parameters fixed; `live` asks for fair lassos.
std::vector<bool> bad_valuations(const ParamCircuit& p) {
  std::vector<bool> bad(std::size_t(1) << p.np);
  for (std::size_t v = 0; v < bad.size(); ++v) {
    std::vector<int> values;
    for (unsigned k = 0; k < p.np; ++k) values.push_back(int((v >> k) & 1));
    auto fixed = model_of(p.build(values));
    const ExplicitModel ex(*fixed);
    bad[v] = p.live ? aig_test::has_fair_lasso(ex) : ex.distance() >= 0;
  }
  return bad;
}

// The valuations inside the regions (cubes: a valuation is inside when it
// agrees with every literal; parameter k is variable k + 1).
std::vector<bool> covered(const std::vector<std::vector<unsigned long>>& cubes, std::size_t n) {
  std::vector<bool> in(n, false);
  for (const auto& cube : cubes) {
    for (std::size_t v = 0; v < n; ++v) {
      bool inside = true;
      for (const unsigned long l : cube) {
        const int k = int(AigManager::get_node(l)->left) - 1;
        if (((v >> k) & 1) == (AigManager::is_negated(l) ? 1u : 0u)) inside = false;
      }
      if (inside) in[v] = true;
    }
  }
  return in;
}

TEST(ParamLayersTest, RegionsOfEveryEngineDescribeTheBadValuations) {
  int models = 0, runs = 0, undecided = 0, live_runs = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 202);
    for (int i = 0; i < 16; ++i) {
      ParamCircuit p(rng, true);
      const std::vector<bool> bad = bad_valuations(p);
      auto m = model_of(p.build({}));
      const Aig c = m->constraint();
      ++models;
      struct Variant {
        const char* name;
        int layering;
        int atmost;
      };
      for (const Variant& v :
           {Variant{"paramic3", 0, -1}, Variant{"paramic3", 1, -1}, Variant{"paramic3", 2, -1},
            Variant{"paramic3", 1, 1}, Variant{"parambmcic3", 0, -1}, Variant{"parambmcic3", 1, -1}}) {
        Options o;
        o.paramic3_params_list = p.params();
        o.paramic3_monotonic = true;
        o.paramic3_monotonic_layering = v.layering;
        o.paramic3_monotonic_atmost = v.atmost;
        o.parambmc_maxdepth = 2;
        o.bmc_incr_unroll = false;
        std::unique_ptr<Prover> e(Prover::get(v.name, o, m.get(), 0));
        Record cb;
        e->set_param_region_callback(&cb);
        const int r = e->prove();
        ++runs;
        const std::string what = std::string(v.name) + " layering " + std::to_string(v.layering) + " atmost " +
                                 std::to_string(v.atmost) + ", model " + std::to_string(i);
        EXPECT_EQ(m->constraint(), c) << what;
        const std::vector<bool> in = covered(cb.regions, bad.size());
        for (std::size_t x = 0; x < bad.size(); ++x) {
          EXPECT_TRUE(!in[x] || bad[x]) << what << ": a region holds the good valuation " << x;
        }
        if (r == 0) {
          // A counterexample no region explains: bad with every parameter
          // true, hence bad everywhere.
          EXPECT_TRUE(bad[bad.size() - 1]) << what;
          continue;
        }
        ASSERT_EQ(r, 1) << what;
        // With a bound on the false parameters only those valuations count.
        for (std::size_t x = 0; x < bad.size(); ++x) {
          const int falses = int(p.np) - __builtin_popcountll(x);
          if (v.atmost >= 0 && falses > v.atmost) {
            ++undecided;
            continue;
          }
          EXPECT_EQ(in[x], bad[x]) << what << ": valuation " << x;
        }
      }
      // The liveness variant: full cubes, without monotonicity.
      p.live = true;
      const std::vector<bool> live_bad = bad_valuations(p);
      auto lm = model_of(p.build({}));
      Options o;
      o.paramic3_params_list = p.params();
      ParamIC3L2S e(o, lm.get(), 0);
      const int r = e.prove();
      ++live_runs;
      const std::string what = "l2s-paramic3, model " + std::to_string(i);
      if (r == 0) {
        bool all = true;
        for (const bool b : live_bad) all = all && b;
        EXPECT_TRUE(all) << what;
        continue;
      }
      ASSERT_EQ(r, 1) << what;
      LitLists inv;
      ASSERT_TRUE(e.get_final_invariant(&inv));
      // Blocking clauses back to cubes; one empty clause stands for none.
      LitLists cubes;
      if (!(inv.size() == 1 && inv[0].empty())) {
        for (const auto& cl : inv) {
          std::vector<unsigned long> cube;
          for (const unsigned long l : cl) {
            ASSERT_TRUE(lm->is_statevar(AigManager::positive(l))) << what;
            cube.push_back(AigManager::aig_not(l));
          }
          cubes.push_back(cube);
        }
      }
      const std::vector<bool> in = covered(cubes, live_bad.size());
      for (std::size_t x = 0; x < live_bad.size(); ++x) EXPECT_EQ(in[x], live_bad[x]) << what << ": valuation " << x;
    }
  }
  std::printf(
      "parameter synthesis II: %d monotone models, %d runs of paramic3 (flat and layered) and parambmcic3 against the "
      "explicit checker per valuation (%d valuations beyond an at-most bound left out); %d l2s-paramic3 runs against "
      "the lasso search per valuation\n",
      models, runs, undecided, live_runs);
}

}  // namespace param_layers_test
