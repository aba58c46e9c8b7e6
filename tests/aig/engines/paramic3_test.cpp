// Parametric IC3 and parametric BMC: the parameter and probability lists
// and their errors, the final invariant of blocking clauses, the progress
// output and statistics, the region callback, and bad regions on generated
// models with up to four parameters against the explicit checker with
// every parameter valuation fixed.
#include "aig/engines/ic3/paramic3.h"

#include "aig/engines/bmc/parambmc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "aig_models.h"
#include "aig_param_models.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::ExplicitModel;
using aig_test::LitLists;
using aig_test::load_model;
using brenlox::Aig;
using brenlox::AigList;
using brenlox::AigManager;
using brenlox::Model;
using brenlox::Options;
using brenlox::ParamIC3;

// Lets the tests plant regions by hand and call single steps of a run, so the invariant, the
// statistics and the progress line can be checked without a full prove().
class OpenParamIC3 : public ParamIC3 {
 public:
  using ParamIC3::count_region;
  using ParamIC3::initialize;
  using ParamIC3::new_frame;
  using ParamIC3::ParamIC3;
  using ParamIC3::print_frames_extra;
  using ParamIC3::regions;
  bool check_init_open() { return check_init(); }
};

// Takes over the aiger structure: it is reset once the model is loaded, so a caller that also
// wants to write it to a file has to do that first.
std::unique_ptr<Model> model_of(aiger* a) {
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

using aig_test::ParamCircuit;

// Keeps the reported regions in order of arrival. Setting answer to false refuses a region, which
// makes ParamIC3 leave prove() by throwing Interrupted.
struct Collect : brenlox::Prover::ParamRegionCallback {
  std::vector<std::vector<unsigned long>> cubes;
  bool answer = true;
  bool operator()(const std::vector<unsigned long>& region) override {
    cubes.push_back(region);
    return answer;
  }
  bool operator()(int) override { return true; }
};

TEST(ParamIc3Test, ParameterAndProbabilityListsAreChecked) {
  // Inputs: variable 1; frozen latches 2, 3, 4; latch 5 follows the input.
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  // Literal 2 * v is variable v unnegated. Using it as both next state and reset value gives a
  // latch that starts at either value and then keeps it, which is what a parameter has to be.
  for (unsigned v = 2; v <= 4; ++v) aiger_add_latch(a, 2 * v, 2 * v, 2 * v, nullptr);
  aiger_add_latch(a, 10, 2, 0, nullptr);
  aiger_add_bad(a, 10, nullptr);
  auto m = model_of(a);
  struct Case {
    const char* params;
    const char* probs;
    const char* error;
  };
  // An empty error means that construction must succeed. The probabilities 0 and 1 are valid end
  // points, and with no parameters the probability list is not checked at all, so "x y 7" passes.
  const Case cases[] = {
      {"2 2", "", "duplicate parameter"},
      {"1", "", "parameter is not a state var"},
      {"5", "", "parameter is not a frozen var"},
      {"2 x 3", "", "invalid parameter `x'"},
      {"2 -1", "", "parameter `-1' is not a variable of the model"},
      {"9", "", "parameter `9' is not a variable of the model"},
      {"2 3 4", "0.5 0.5", "too few probabilities"},
      {"2 3 4", "0.5 0.5 0.5 2", "too many probabilities"},
      {"2 3 4", "0.5 -0.1 0.5", "invalid probability value"},
      {"2 3 4", "0 1 0.25", ""},
      {"", "x y 7", ""},
  };
  for (const Case& c : cases) {
    Options o;
    o.paramic3_params_list = c.params;
    o.paramic3_params_prob = c.probs;
    try {
      ParamIC3 e(o, m.get(), 0);
      // Reached only if the constructor did not throw, so a case that expects an error fails here
      // instead of passing unnoticed.
      EXPECT_STREQ(c.error, "") << c.params << " / " << c.probs;
    } catch (const brenlox::Prover::error& err) {
      EXPECT_EQ(std::string(err.what()), c.error) << c.params << " / " << c.probs;
    }
  }
  // Parametric BMC reads the same list; a parameter listed twice is taken
  // once there.
  for (const char* list : {"2 2", "2 x 3", "1", "5", "0"}) {
    Options o;
    o.paramic3_params_list = list;
    // Stays empty when construction succeeds, so one comparison below covers both outcomes.
    std::string what;
    try {
      brenlox::ParamBMC e(o, m.get(), 0, false);
    } catch (const brenlox::Prover::error& err) {
      what = err.what();
    }
    const std::string want = std::string(list) == "2 2" ? ""
                             : std::string(list) == "1" ? "parameter is not a state var"
                             : std::string(list) == "5" ? "parameter is not a frozen var"
                             : std::string(list) == "0" ? "parameter `0' is not a variable of the model"
                                                        : "invalid parameter `x'";
    EXPECT_EQ(what, want) << list;
  }
}

TEST(ParamIc3Test, InvariantProgressAndCallback) {
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  for (unsigned v = 2; v <= 4; ++v) aiger_add_latch(a, 2 * v, 2 * v, 2 * v, nullptr);
  // Literal 0 is constant false, so this model has no bad state; regions come only from what the
  // blocks below assign.
  aiger_add_bad(a, 0, nullptr);
  auto m = model_of(a);
  const AigList& l = m->statevars();
  Options o;
  o.paramic3_params_list = "2 3 4";
  o.paramic3_monotonic = true;
  {
    OpenParamIC3 e(o, m.get(), 0);
    LitLists inv;
    e.get_final_invariant(&inv);
    // No region blocked: no clause, not the empty (false) one.
    EXPECT_EQ(inv, LitLists());
    // Blocked in the order {!p1, !p2}, {!p1}, {!p3}.
    e.regions = {{l[0], l[1]}, {l[0]}, {l[2]}};
    inv.clear();
    e.get_final_invariant(&inv);
    // The regions are stored as blocking clauses. Clause {l[0]} implies {l[0], l[1]}, so the
    // longer one is redundant and dropped although it was blocked first; the two that remain keep
    // their order.
    ASSERT_EQ(inv.size(), 2u);
    EXPECT_EQ(inv[0], AigList{l[0]});
    EXPECT_EQ(inv[1], AigList{l[2]});
    // These sizes are fed in directly and need not match the planted clauses, whose sizes are 2, 1
    // and 1.
    for (std::size_t n : {1, 2, 2}) e.count_region(n);
    testing::internal::CaptureStdout();
    e.print_frames_extra();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " [3<1,2>]");
  }
  {
    Options lo = o;
    // With the same three regions as above, layering keeps the subsumed clause too, hence 3
    // clauses instead of 2.
    lo.paramic3_monotonic_layering = 1;
    OpenParamIC3 e(lo, m.get(), 0);
    e.regions = {{l[0], l[1]}, {l[0]}, {l[2]}};
    LitLists inv;
    e.get_final_invariant(&inv);
    EXPECT_EQ(inv.size(), 3u);
  }
  {
    Options vo = o;
    vo.verb = 1;
    OpenParamIC3 e(vo, m.get(), 0);
    // The first frame must be set up before the initial check. Capturing starts after both calls,
    // so only the line printed by the check is compared.
    e.initialize();
    e.new_frame();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(e.check_init_open());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   0 : 0 [0]\n");
  }
  // No parameters: the first counterexample has an empty region and ends
  // the run.
  {
    auto c = model_of(aig_test::counter_circuit(3, 3, true));
    ParamIC3 e(Options(), c.get(), 0);
    Collect cb;
    e.set_param_region_callback(&cb);
    EXPECT_EQ(e.prove(), 0);
    ASSERT_EQ(cb.cubes.size(), 1u);
    EXPECT_TRUE(cb.cubes[0].empty());
  }
  // A refused region ends the search and is never blocked: it is not in
  // the final invariant. The sanitizer build checks nothing leaks.
  {
    std::mt19937_64 rng(11);
    bool seen = false;
    // A random circuit may yield no region at all, and then the callback is never asked. Further
    // circuits are drawn from the same generator until one run is interrupted.
    for (int tries = 0; tries < 40 && !seen; ++tries) {
      ParamCircuit p(rng, false);
      auto pm = model_of(p.build({}));
      Options po;
      po.paramic3_params_list = p.params();
      // Declared outside the try block because the invariant is read from this same engine after
      // the exception.
      ParamIC3 e(po, pm.get(), 0);
      Collect cb;
      cb.answer = false;
      e.set_param_region_callback(&cb);
      bool interrupted = false;
      try {
        e.prove();
      } catch (const ParamIC3::Interrupted& i) {
        interrupted = i.code == 1;
      }
      if (!interrupted) continue;
      seen = true;
      LitLists inv;
      e.get_final_invariant(&inv);
      // The callback refuses from the start, so the refused region is the first one and no earlier
      // clause can be present.
      EXPECT_TRUE(inv.empty());
    }
    // Without this the block would pass even if none of the 40 circuits had reached the callback.
    EXPECT_TRUE(seen);
  }
}

// Checks both directions: a reported region may hold only bad valuations, and after a proof each
// bad valuation must lie in some region.
TEST(ParamIc3Test, RegionsAgreeWithTheExplicitChecker) {
  int runs = 0, regions_checked = 0, valuations = 0, proved = 0;
  // berkeley-abc's pdr decides every valuation as well, on the model with
  // the parameters made constants.
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_paramic3_abc");
  ASSERT_TRUE(dir.made());
  std::string commands;
  std::vector<int> want;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 201);
    for (int i = 0; i < 24; ++i) {
      // The flag goes to both the generator and the engine, so the monotonic option is used only
      // on circuits built for it.
      const bool mono = i % 2 == 1;
      ParamCircuit p(rng, mono);
      // Every valuation decided by the explicit checker.
      std::vector<bool> bad(std::size_t(1) << p.np);
      for (std::size_t v = 0; v < bad.size(); ++v) {
        std::vector<int> values;
        // Bit k of v is the value of parameter k: with three parameters, v = 5 gives {1, 0, 1}.
        for (unsigned k = 0; k < p.np; ++k) values.push_back(int((v >> k) & 1));
        aiger* a = p.build(values);
        // The running count keeps file names unique across models and equals the index of this
        // valuation in want.
        const std::string path = dir.file(std::to_string(valuations) + ".aig");
        ASSERT_EQ(aig_test::write_for_abc(a, path), path);
        commands += "read " + path + "; pdr; ";
        auto fixed = model_of(a);
        bad[v] = ExplicitModel(*fixed).distance() >= 0;
        // Same coding as prove(): 0 is violated, 1 is safe. The order must follow the commands,
        // since the verdicts are compared by position.
        want.push_back(bad[v] ? 0 : 1);
        ++valuations;
      }
      auto m = model_of(p.build({}));
      Options o;
      o.paramic3_params_list = p.params();
      o.paramic3_monotonic = mono;
      o.maxdepth = 40;
      ParamIC3 e(o, m.get(), 0);
      Collect cb;
      e.set_param_region_callback(&cb);
      const int r = e.prove();
      ++runs;
      // 2 means undecided, and neither coverage check below would apply to it.
      ASSERT_NE(r, 2) << "model " << i;
      // Parameter k is variable k + 1.
      auto in_cube = [&](std::size_t v, const std::vector<unsigned long>& cube) {
        for (const unsigned long l : cube) {
          const int k = int(AigManager::get_node(l)->left) - 1;
          // A positive literal needs bit 1 and a negated one bit 0. For v = 2, bit 0 is 0, so the
          // negated literal of parameter 0 holds and the positive one rejects v. An empty cube
          // accepts every valuation.
          if (((v >> k) & 1) == (AigManager::is_negated(l) ? 1u : 0u)) return false;
        }
        return true;
      };
      std::vector<bool> covered(bad.size(), false);
      for (const auto& cube : cb.cubes) {
        ++regions_checked;
        for (std::size_t v = 0; v < bad.size(); ++v) {
          if (!in_cube(v, cube)) continue;
          EXPECT_TRUE(bad[v]) << "model " << i << ": a region holds a good valuation " << v;
          covered[v] = true;
        }
      }
      // The search ended with the remaining valuations safe, so a bad one outside the regions
      // would be a missed counterexample.
      if (r == 1) {
        ++proved;
        for (std::size_t v = 0; v < bad.size(); ++v) {
          EXPECT_TRUE(covered[v] || !bad[v]) << "model " << i << ": bad valuation " << v << " outside every region";
        }
      } else {
        // Violated: the regions cover every valuation, or the last
        // counterexample stands for all of them.
        bool all_bad = true;
        // One good valuation outside the regions is enough to make this false.
        for (std::size_t v = 0; v < bad.size(); ++v) all_bad &= bad[v] || covered[v];
        EXPECT_TRUE(all_bad) << "model " << i;
      }
    }
  }
  // Stays 0 if abc is not executable; the cross-check is then skipped and the test rests on the
  // explicit checker.
  int abc_agreed = 0;
  if (abc) {
    const std::vector<int> got = aig_test::abc_verdicts(aig_test::run_abc(commands));
    // Guards the indexing below: a missing verdict would shift all later ones.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k], want[k]) << "valuation " << k;
      abc_agreed += got[k] == want[k];
    }
  }
  std::printf(
      "paramic3: %d runs (%d safe in the rest), %d regions checked against %d valuations by the explicit "
      "checker; pdr agreed on %d of them\n",
      runs, proved, regions_checked, valuations, abc_agreed);
}

// Opens the region size counts so that the statistics text can be checked on fixed numbers.
class OpenParamBMC : public brenlox::ParamBMC {
 public:
  using ParamBMC::ParamBMC;
  using ParamBMC::region_sizes;
};

TEST(ParamBmcTest, RegionsAreBadAndCoverTheBoundedCounterexamples) {
  int runs = 0, regions_checked = 0, covered_checked = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 1201);
    for (int i = 0; i < 24; ++i) {
      const bool mono = i % 2 == 1;
      ParamCircuit p(rng, mono);
      const int D = 6;
      // Steps to the nearest bad state for each valuation, negative if there is none.
      std::vector<int> dist(std::size_t(1) << p.np);
      for (std::size_t v = 0; v < dist.size(); ++v) {
        std::vector<int> values;
        for (unsigned k = 0; k < p.np; ++k) values.push_back(int((v >> k) & 1));
        auto fixed = model_of(p.build(values));
        dist[v] = ExplicitModel(*fixed).distance();
      }
      auto m = model_of(p.build({}));
      Options o;
      o.paramic3_params_list = p.params();
      o.paramic3_monotonic = mono;
      o.parambmc_maxdepth = D;
      std::unique_ptr<brenlox::Prover> e(brenlox::Prover::get("parambmc", o, m.get(), 0));
      Collect cb;
      e->set_param_region_callback(&cb);
      const int r = e->prove();
      ++runs;
      // A bounded search finds a violation or runs out of depth; it cannot return 1, a proof.
      ASSERT_TRUE(r == 0 || r == 2) << "model " << i;
      auto in_cube = [&](std::size_t v, const std::vector<unsigned long>& cube) {
        for (const unsigned long l : cube) {
          const int k = int(AigManager::get_node(l)->left) - 1;
          if (((v >> k) & 1) == (AigManager::is_negated(l) ? 1u : 0u)) return false;
        }
        return true;
      };
      std::vector<bool> covered(dist.size(), false);
      for (const auto& cube : cb.cubes) {
        ++regions_checked;
        for (std::size_t v = 0; v < dist.size(); ++v) {
          if (!in_cube(v, cube)) continue;
          // The bound is not compared here: a region has to be bad, at whatever depth the explicit
          // checker finds it.
          EXPECT_GE(dist[v], 0) << "model " << i << ": a region holds a good valuation " << v;
          covered[v] = true;
        }
      }
      // Only a run that used up its bound must have covered the failures within it; a result of 0
      // may stop before that.
      if (r == 2) {
        for (std::size_t v = 0; v < dist.size(); ++v) {
          // With D = 6, a valuation first failing at step 7 is out of reach and may stay
          // uncovered, like one that never fails.
          if (dist[v] < 0 || dist[v] > D) continue;
          EXPECT_TRUE(covered[v]) << "model " << i << ": valuation " << v << " fails at " << dist[v];
          ++covered_checked;
        }
      }
    }
  }
  std::printf("parambmc: %d runs, %d regions checked, %d bounded counterexamples found inside regions\n", runs,
              regions_checked, covered_checked);
  // No parameters: the first counterexample ends the run.
  auto c = model_of(aig_test::counter_circuit(3, 3, true));
  Options o;
  o.verb = 1;
  OpenParamBMC e(o, c.get(), 0, false);
  testing::internal::CaptureStdout();
  EXPECT_EQ(e.prove(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("checking bound 3 [0]\n"), std::string::npos) << out;
  LitLists trace;
  EXPECT_EQ(e.get_counterexample_trace(&trace), -1);
  // The counter passes through 0, 1, 2 and 3, so a violation at bound 3 has four steps.
  EXPECT_EQ(trace.size(), 4u);
  // Maps region size to number of regions and replaces whatever the run recorded. Entered out of
  // order, it must still print by ascending size: one region of size 1, three of size 2.
  e.region_sizes = {{2, 3}, {1, 1}};
  // Tells a missing statistic apart from one with an empty value.
  std::string cards = "<none>";
  for (const auto& [n, v] : e.get_stats()) {
    if (n == "regions_cardinalities") cards = v;
  }
  EXPECT_EQ(cards, "1:1 2:3");
}

}  // namespace
