// Differential harness of Boolean IC3: seeded random and-inverter circuits
// with one bad output, built as working models of the engine and proved by
// IC3Sat under a rotation of core settings. Verdicts are compared with the
// engine's reference checker on the smallest circuits, with reachability
// by simulation up to 14 latches and with berkeley-abc (pdr, and bmc3 for
// falsifiable ones) on all but the smallest; every counterexample is
// replayed on the circuit and every invariant is checked in z3.
//   TELD_IC3_DIFF_SEEDS="first:count" widens the sweep.
#include "ic3/ic3sat.h"
#include "ic3/modelmanager.h"
#include "ic3/optionsmanager.h"
#include "smt/api/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/logger.h"

#include "ic3/circuits.h"
#include "ic3/reference_checker.h"
#include "teld_test_seeds.h"

#include <cstdlib>
#include <sstream>

using zolt::lbool;
using zolt::ic3::IC3Sat;
using zolt::ic3::ModelManager;
using zolt::ic3::OptionsManager;

namespace {

// One rotation of settings of the core, by seed.
void apply_settings(OptionsManager& opts, uint32_t seed) {
  struct Row {
    const char* key;
    const char* value;
  };
  const std::vector<std::vector<Row>> rows = {
      {},
      {{"use_ctg", "true"}},
      {{"short_cex", "true"}},
      {{"use_relind", "false"}},
      {{"use_ctg", "true"}, {"indgen_down_maxfail", "0"}},
      {{"genmodel_maxfail", "0"}, {"indgen_maxiter", "1"}},
      {{"use_ctg", "true"}, {"use_relind", "false"}, {"short_cex", "true"}},
  };
  for (const Row& r : rows[seed % rows.size()]) opts.set_option("ic3core", r.key, r.value);
}

struct Outcome {
  lbool verdict = zolt::l_Undef;
  std::string problem;  // empty when the witness checks out
};

// Proves the circuit with IC3Sat and checks its witness.
Outcome prove_circuit(const ic3_circuits::Circuit& c, uint32_t seed, bool check_with_reference) {
  zolt::Configuration cfg;
  zolt::Environment owner(&cfg, false);
  zolt::TermManager& m = *owner.get_term_manager();
  ModelManager mm(&m);
  const ic3_circuits::CircuitModel cm = ic3_circuits::build_model(m, mm, c, "c" + std::to_string(seed) + "_");
  OptionsManager opts;
  apply_settings(opts, seed);
  opts.update_options(mm.features());
  zolt::Logger logger;
  IC3Sat prover(logger, &mm, &opts);
  Outcome out;
  out.verdict = prover.prove(0);
  std::vector<std::vector<zolt::TheoryLit>> w;
  if (out.verdict == zolt::l_False) {
    if (prover.get_counterexample_trace(&w) != -1) {
      out.problem = "no trace";
    } else {
      out.problem = ic3_circuits::replay(c, cm, w);
    }
    // A one-state trace is a total assignment, which the reference
    // replays on the model itself (longer traces hold cubes).
    if (out.problem.empty() && check_with_reference && w.size() == 1) {
      const std::string r = ic3_test::replays(m, mm, 0, w);
      if (!r.empty()) out.problem = "reference replay: " + r;
    }
  } else if (out.verdict == zolt::l_True) {
    if (!prover.get_final_invariant(&w)) {
      out.problem = "no invariant";
    } else {
      out.problem = ic3_circuits::check_invariant(c, cm, w);
    }
  } else {
    out.problem = "no verdict";
  }
  if (check_with_reference) {
    const bool ref_safe = !ic3_test::find_counterexample(mm, 0).has_value();
    if (ref_safe != (out.verdict == zolt::l_True)) out.problem += " reference checker disagrees";
  }
  return out;
}

// The seeds of one chunk of a sweep: chunks keep each test short. A
// sweep asked for through the environment runs whole in chunk 0.
std::vector<uint32_t> chunk_seeds(uint32_t first, uint32_t per_chunk, int chunk) {
  std::vector<uint32_t> own;
  for (uint32_t i = 0; i < per_chunk; ++i) own.push_back(first + static_cast<uint32_t>(chunk) * per_chunk + i);
  const char* v = std::getenv("TELD_IC3_DIFF_SEEDS");
  if (v != nullptr && *v != '\0') {
    return chunk == 0 ? teld_test_seeds<uint32_t>("TELD_IC3_DIFF_SEEDS", own) : std::vector<uint32_t>{};
  }
  return own;
}

constexpr uint32_t kSmallFirst = 1;
constexpr uint32_t kSmallPerChunk = 6;
constexpr int kSmallChunks = 16;

// 4 to 6 latches: the reference checker of the working model, and
// reachability by simulation.
class IC3SatDiffSmall : public ::testing::TestWithParam<int> {};

TEST_P(IC3SatDiffSmall, AgainstReferenceChecker) {
  for (uint32_t seed : chunk_seeds(kSmallFirst, kSmallPerChunk, GetParam())) {
    const ic3_circuits::Circuit c = ic3_circuits::random_circuit(seed, 4 + seed % 3);
    const Outcome o = prove_circuit(c, seed, true);
    EXPECT_EQ(o.problem, "") << "seed " << seed;
    const bool sim_safe = !ic3_circuits::reachable_bad(c).has_value();
    EXPECT_EQ(sim_safe, o.verdict == zolt::l_True) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, IC3SatDiffSmall, ::testing::Range(0, kSmallChunks));

// 7 to 14 latches: reachability by simulation, and berkeley-abc's pdr on
// every other circuit.
class IC3SatDiffMid : public ::testing::TestWithParam<int> {};

TEST_P(IC3SatDiffMid, AgainstSimulationAndAbc) {
  for (uint32_t seed : chunk_seeds(1001, 4, GetParam())) {
    const ic3_circuits::Circuit c = ic3_circuits::random_circuit(seed, 7 + seed % 8);
    const Outcome o = prove_circuit(c, seed, false);
    EXPECT_EQ(o.problem, "") << "seed " << seed;
    const bool sim_safe = !ic3_circuits::reachable_bad(c).has_value();
    EXPECT_EQ(sim_safe, o.verdict == zolt::l_True) << "seed " << seed;
    if (seed % 2 == 0) {
      EXPECT_EQ(ic3_circuits::abc_verdict(c, "pdr"), sim_safe ? 0 : 1) << "seed " << seed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, IC3SatDiffMid, ::testing::Range(0, 12));

// 15 to 40 latches: berkeley-abc's pdr, and bmc3 on the falsifiable ones.
class IC3SatDiffLarge : public ::testing::TestWithParam<int> {};

TEST_P(IC3SatDiffLarge, AgainstAbc) {
  for (uint32_t seed : chunk_seeds(2001, 2, GetParam())) {
    const ic3_circuits::Circuit c = ic3_circuits::random_circuit(seed, 15 + seed % 26);
    const Outcome o = prove_circuit(c, seed, false);
    EXPECT_EQ(o.problem, "") << "seed " << seed;
    const int abc = ic3_circuits::abc_verdict(c, "pdr");
    ASSERT_NE(abc, -1) << "seed " << seed;
    EXPECT_EQ(abc == 0, o.verdict == zolt::l_True) << "seed " << seed;
    if (o.verdict == zolt::l_False) {
      EXPECT_EQ(ic3_circuits::abc_verdict(c, "bmc3 -F 200"), 1) << "seed " << seed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, IC3SatDiffLarge, ::testing::Range(0, 9));

// The small circuits' generator gives both answers, or the comparison
// shows little.
TEST(IC3SatDiffGenerator, GivesSafeAndUnsafeCircuits) {
  int safe = 0;
  int unsafe = 0;
  for (uint32_t seed = kSmallFirst; seed < kSmallFirst + kSmallPerChunk * kSmallChunks; ++seed) {
    (ic3_circuits::reachable_bad(ic3_circuits::random_circuit(seed, 4 + seed % 3)) ? unsafe : safe)++;
  }
  EXPECT_GT(safe, 20);
  EXPECT_GT(unsafe, 20);
}

}  // namespace
