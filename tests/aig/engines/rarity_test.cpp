// Rarity simulation: the bit-parallel simulator against a scalar one, the
// rounds, scoring, selection and restarts, the rebuilt counterexamples
// replayed on the model, the engine's refusals and statistics, the
// recognition of relational encodings, and verdicts on rare-bug models
// against the explicit checker and berkeley-abc's bmc3.
#include "aig/engines/sim/rarity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "aig_models.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::ExplicitModel;
using aig_test::LitLists;
using aig_test::load_model;
using brenlox::Aig;
using brenlox::AigList;
using brenlox::AigManager;
using brenlox::GenModelSim;
using brenlox::Model;
using brenlox::Options;
using brenlox::RaritySimulation;
using brenlox::RaritySimulationProver;
typedef RaritySimulation::Value Value;
typedef GenModelSim<RaritySimulation::ValueMgr> BitSim;

std::unique_ptr<Model> rarity_model(aiger* a) {
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

bool bit(const Value& v, std::size_t k) { return ((v[k / 32] >> (k % 32)) & 1u) != 0; }

// A 6-bit counter without inputs, from 0; the property (an AND node) says
// the counter is not at `value`.
aiger* counter_without_inputs(unsigned long value) {
  aiger* a = aig_test::counter_circuit(6, value, false);
  // The bad state is the only output-like literal; the model reads it as
  // the property's negation.
  return a;
}

// Whether the trace, replayed from its first step's latch values with its
// inputs, violates the property at its last step and at no step before.
std::string replay(Model& m, const LitLists& trace) {
  if (trace.empty()) return "empty trace";
  GenModelSim<brenlox::xbool::ValueMgr> sim(&m);
  auto values_of = [](const AigList& vars, const std::vector<unsigned long>& step) {
    std::vector<brenlox::xbool::value> out;
    for (const Aig x : vars) {
      brenlox::xbool::value v = 0;
      for (const unsigned long l : step) {
        if (AigManager::positive(l) == x) v = AigManager::is_negated(l) ? 0 : 1;
      }
      out.push_back(v);
    }
    return out;
  };
  std::vector<brenlox::xbool::value> st = values_of(m.statevars(), trace[0]);
  for (std::size_t t = 0; t < trace.size(); ++t) {
    const auto in = values_of(m.inputs(), trace[t]);
    sim.init(st, in, false);
    if (t > 0) {
      // The latches the trace gives agree with the simulation.
      const auto given = values_of(m.statevars(), trace[t]);
      for (std::size_t i = 0; i < st.size(); ++i) {
        bool listed = false;
        for (const unsigned long l : trace[t]) listed |= AigManager::positive(l) == m.statevars()[i];
        if (listed && given[i] != st[i]) return "step " + std::to_string(t) + " disagrees";
      }
    }
    brenlox::xbool::value ok = 2;
    sim.get(m.properties()[0].lit, ok);
    if (ok == 0) return t + 1 == trace.size() ? "" : "violated early at " + std::to_string(t);
    sim.step(in);
    st = sim.current();
  }
  return "no violation";
}

TEST(RarityTest, BitParallelSimulatorAgreesWithScalarSimulation) {
  int compared = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 197);
    for (int i = 0; i < 10; ++i) {
      auto m = rarity_model(aig_test::random_model_circuit(rng));
      BitSim bs(m.get());
      bs.init();
      const std::size_t nl = m->statevars().size(), ni = m->inputs().size();
      // 40 patterns compared one by one against the scalar simulator.
      std::vector<std::size_t> pats;
      for (int k = 0; k < 40; ++k) pats.push_back(std::size_t(rng() % RaritySimulation::kPatterns));
      std::vector<std::vector<brenlox::xbool::value>> scalar(pats.size());
      const AigManager& g = *m->aigmgr();
      for (auto& s : scalar) {
        for (const Aig x : m->statevars()) s.push_back(m->init_value(x) == g.aig_true() ? 1 : 0);
      }
      for (int step = 0; step < 6; ++step) {
        std::vector<Value> in(ni, Value(RaritySimulation::kWords));
        for (auto& v : in) {
          for (auto& w : v) w = uint32_t(rng());
        }
        std::vector<Value> before;
        bs.get_state(&before);
        bs.step(in);
        std::vector<Value> after;
        bs.get_state(&after);
        Value prop;
        bs.get(m->properties()[0].lit, prop);
        for (std::size_t k = 0; k < pats.size(); ++k) {
          const std::size_t p = pats[k];
          GenModelSim<brenlox::xbool::ValueMgr> ts(m.get());
          std::vector<brenlox::xbool::value> iv;
          for (std::size_t j = 0; j < ni; ++j) iv.push_back(bit(in[j], p) ? 1 : 0);
          for (std::size_t j = 0; j < nl; ++j) ASSERT_EQ(bit(before[j], p), scalar[k][j] == 1) << "model " << i;
          ts.init(scalar[k], iv, false);
          brenlox::xbool::value pv;
          ts.get(m->properties()[0].lit, pv);
          // An AND-node property reads the state before the step.
          if (AigManager::is_and(m->properties()[0].lit)) {
            EXPECT_EQ(bit(prop, p), pv == 1) << "model " << i;
          }
          ts.step(iv);
          scalar[k] = ts.current();
          for (std::size_t j = 0; j < nl; ++j) ASSERT_EQ(bit(after[j], p), scalar[k][j] == 1) << "model " << i;
          ++compared;
        }
      }
    }
  }
  std::printf("rarity simulator: %d pattern steps equal to the scalar simulator\n", compared);
  // Constant next states, an uninitialised latch, a literal made later.
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_latch(a, 4, 1, 0, nullptr);
  aiger_add_latch(a, 6, 0, 1, nullptr);
  aiger_add_latch(a, 8, 8, 8, nullptr);
  aiger_add_bad(a, 4, nullptr);
  auto m = rarity_model(a);
  BitSim s(m.get());
  s.init();
  std::vector<Value> st;
  s.get_state(&st);
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[0], Value(100, 0u));
  EXPECT_EQ(st[1], Value(100, 0xFFFFFFFFu));
  EXPECT_EQ(st[2], Value(100, 0u));
  s.step(std::vector<Value>(1, Value(100, 0u)));
  s.get_state(&st);
  EXPECT_EQ(st[0], Value(100, 0xFFFFFFFFu));
  EXPECT_EQ(st[1], Value(100, 0u));
  Value v;
  s.get(AigManager::aig_not(m->statevars()[1]), v);
  EXPECT_EQ(v, Value(100, 0xFFFFFFFFu));
  const Aig later = m->aigmgr()->aig_var(m->new_var());
  s.get(later, v);
  EXPECT_TRUE(v.empty());
}

TEST(RarityTest, DebugCheckOfTheSelectedStates) {
  // Latch 0 takes the input, latch 1 keeps its value.
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_latch(a, 4, 2, 0, nullptr);
  aiger_add_latch(a, 6, 6, 0, nullptr);
  aiger_add_bad(a, 4, nullptr);
  auto m = rarity_model(a);
  RaritySimulation r(Options(), m.get());
  EXPECT_TRUE(r.debug_best_is_reachable({}, {}));  // nothing selected yet
  const std::size_t p = 37;
  std::vector<Value> states(2, Value(RaritySimulation::kWords, 0u)), inputs(1, Value(RaritySimulation::kWords, 0u));
  states[1][p / 32] |= 1u << (p % 32);
  inputs[0][p / 32] |= 1u << (p % 32);
  r.selection_history.push_back({p});
  r.num_selected = 1;
  r.selected_states[0] = {0x3};  // both latches 1 after the step
  EXPECT_TRUE(r.debug_best_is_reachable(states, inputs));
  r.selected_states[0] = {0x1};  // latch 1 claimed 0
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(r.debug_best_is_reachable(states, inputs));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("round 0, best: 37, BAD VALUE for state var at 1: "), std::string::npos) << err;
  EXPECT_NE(err.find(" := T, x = 0\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("at 0:"), std::string::npos) << err;
}

TEST(RarityTest, InputsScoresSelectionAndRestarts) {
  // Patterns 0 to 3 get the four fixed input combinations in every step.
  {
    aiger* a = aiger_init();
    for (unsigned i = 1; i <= 3; ++i) aiger_add_input(a, 2 * i, nullptr);
    aiger_add_latch(a, 8, 2, 0, nullptr);
    aiger_add_bad(a, 1, nullptr);
    auto t = rarity_model(a);
    Options o;
    RaritySimulation r(o, t.get());
    brenlox::Random random(42);
    for (int step = 0; step < 3; ++step) {
      std::vector<Value> in;
      r.generate_random_inputs(&in, random);
      ASSERT_EQ(in.size(), 3u);
      const bool want[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}};
      for (int p = 0; p < 4; ++p) {
        for (int j = 0; j < 3; ++j) EXPECT_EQ(bit(in[std::size_t(j)], std::size_t(p)), want[p][j]) << p << " " << j;
      }
    }
  }
  // Without latches every score is 0: patterns 0 to 49 in order. Equal
  // scores go to the lowest pattern first.
  {
    aiger* a = aiger_init();
    aiger_add_input(a, 2, nullptr);
    aiger_add_bad(a, 2, nullptr);
    auto m = rarity_model(a);
    RaritySimulation r(Options(), m.get());
    r.update_scores({});
    ASSERT_EQ(r.selection_history.size(), 1u);
    for (std::size_t k = 0; k < 50; ++k) EXPECT_EQ(r.selection_history.back()[k], k);
    auto c = rarity_model(aig_test::counter_circuit(3, 7, true));
    RaritySimulation q(Options(), c.get());
    // Patterns 100 and 3000 hold the only state with latch 0 set.
    std::vector<Value> st(3, Value(100, 0u));
    st[0][100 / 32] |= 1u << (100 % 32);
    st[0][3000 / 32] |= 1u << (3000 % 32);
    q.update_scores(st);
    EXPECT_EQ(q.selection_history.back()[0], 100u);
    EXPECT_EQ(q.selection_history.back()[1], 3000u);
    EXPECT_EQ(q.selection_history.back()[2], 0u);
    std::vector<Value> next;
    q.compute_state(&next);
    // Kept state 0 (pattern 100) fills patterns 0 to 63.
    EXPECT_TRUE(bit(next[0], 0) && bit(next[0], 63) && bit(next[0], 127) && !bit(next[0], 128));
  }
  // Restarts 2 and a round limit of 5: rounds 3 + 3 + 1.
  {
    auto m = rarity_model(aig_test::counter_circuit(3, 6, true, 5));
    Options o;
    o.rarity_restarts = 2;
    o.rarity_round_num = 5;
    o.rarity_frame_num = 4;
    o.verb = 1;
    RaritySimulationProver e(o, m.get(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(e.prove(), 2);
    const std::string out = testing::internal::GetCapturedStdout();
    std::size_t rounds = 0;
    for (std::size_t at = out.find("Rarity simulation round <"); at != std::string::npos;
         at = out.find("Rarity simulation round <", at + 1)) {
      ++rounds;
    }
    EXPECT_EQ(rounds, 7u);
    EXPECT_EQ(aig_test::prover_stat(e, "restart_num"), "2");
    EXPECT_EQ(aig_test::prover_stat(e, "reached_number_of_restarts"), "2");
    EXPECT_EQ(aig_test::prover_stat(e, "reached_round"), "1");
    EXPECT_EQ(aig_test::prover_stat(e, "reached_depth"), "4");
  }
}

TEST(RarityTest, CounterexamplesAreRebuiltAndReplayed) {
  // Violated at once under all-zero inputs.
  {
    aiger* a = aiger_init();
    aiger_add_input(a, 2, nullptr);
    aiger_add_latch(a, 4, 2, 0, nullptr);
    aiger_add_bad(a, 5, nullptr);
    auto m = rarity_model(a);
    Options o;
    o.verb = 1;
    o.rarity_round_num = 2;
    RaritySimulationProver e(o, m.get(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(e.prove(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Counterexample found at round <0> iteration [0] depth 0\n"),
              std::string::npos);
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), 1u);
    EXPECT_EQ(aig_test::prover_stat(e, "reached_depth"), "0");
  }
  // The counter is at 42 before step 43: round 2, step index 2.
  {
    auto m = rarity_model(counter_without_inputs(42));
    Options o;
    o.verb = 1;
    o.rarity_round_num = 4;
    RaritySimulationProver e(o, m.get(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(e.prove(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Counterexample found at round <2> iteration [42] depth 43\n"), std::string::npos) << out;
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), 43u);
    EXPECT_EQ(replay(*m, trace), "");
  }
  // After restarts the replay skips the draws of the earlier epochs; the
  // same seed gives the same run. The bad state needs 15 inputs at given
  // values (about one pattern in ten thousand per step), an epoch is two
  // steps: most runs restart before they find it.
  int restarted = 0;
  // Literals of two managers, compared by variable index and sign.
  auto by_index = [](const LitLists& t) {
    std::vector<std::vector<int64_t>> out;
    for (const auto& st : t) {
      out.emplace_back();
      for (const unsigned long l : st) {
        const int64_t v = int64_t(AigManager::get_node(l)->left);
        out.back().push_back(AigManager::is_negated(l) ? -v : v);
      }
    }
    return out;
  };
  for (int seed = 1; seed <= 6; ++seed) {
    LitLists traces[2];
    std::vector<std::vector<int64_t>> seen[2];
    for (int run = 0; run < 2; ++run) {
      aiger* a = aiger_init();
      unsigned bad = 1, next = 17;
      for (unsigned i = 1; i <= 15; ++i) aiger_add_input(a, 2 * i, nullptr);
      aiger_add_latch(a, 32, 2, 0, nullptr);
      for (unsigned i = 1; i <= 15; ++i) {
        aiger_add_and(a, 2 * next, bad, 2 * i + (i % 2 == 0 ? 1 : 0));
        bad = 2 * next++;
      }
      aiger_add_bad(a, bad, nullptr);
      auto m = rarity_model(a);
      Options o;
      o.seed = seed;
      o.rarity_restarts = 1;
      o.rarity_frame_num = 1;
      o.rarity_round_num = 400;
      RaritySimulationProver e(o, m.get(), 0);
      ASSERT_EQ(e.prove(), 0) << seed;
      ASSERT_EQ(e.get_counterexample_trace(&traces[run]), -1);
      EXPECT_EQ(replay(*m, traces[run]), "") << seed;
      seen[run] = by_index(traces[run]);
      if (run == 0 && std::stoi(aig_test::prover_stat(e, "restart_num")) > 0) ++restarted;
    }
    EXPECT_EQ(seen[0], seen[1]) << seed;
  }
  EXPECT_GT(restarted, 0);
}

TEST(RarityTest, EngineRefusalsStatisticsAndRecoding) {
  auto m = rarity_model(aig_test::counter_circuit(3, 5, true));
  Options o;
  o.rarity_round_num = 2;
  EXPECT_THROW(RaritySimulationProver(o, m.get(), 1), brenlox::Prover::error);
  Options zero;
  zero.rarity_frame_num = 0;
  EXPECT_THROW(RaritySimulationProver(zero, m.get(), 0), brenlox::Prover::error);
  zero.rarity_round_num = 3;
  RaritySimulationProver z(zero, m.get(), 0);
  EXPECT_EQ(z.prove(), 2);
  // The statistics' order.
  RaritySimulationProver e(o, m.get(), 0);
  e.prove();
  const brenlox::ProverStats st = e.get_stats();
  const char* const names[] = {"performed_relenc_optimization",
                               "relenc_optimization_time",
                               "reached_depth",
                               "reached_round",
                               "restart_num",
                               "simulate_time",
                               "update_scores_time",
                               "compute_counterexample_time",
                               "check_for_counterexample_time",
                               "reached_number_of_restarts",
                               "prove_time",
                               "memory_used_mb"};
  ASSERT_EQ(st.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(st[i].first, names[i]);
  // Constraints: unknown, no statistics, no trace.
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_latch(a, 4, 2, 0, nullptr);
  aiger_add_bad(a, 4, nullptr);
  aiger_add_constraint(a, 3, nullptr);
  auto c = rarity_model(a);
  RaritySimulationProver ce(o, c.get(), 0);
  EXPECT_EQ(ce.prove(), 2);
  EXPECT_TRUE(ce.get_stats().empty());
  LitLists trace;
  EXPECT_EQ(ce.get_counterexample_trace(&trace), -2);
  // A relational encoding: x follows the input, the init latch has next
  // state true, the valid latch's next state is (!init & x) | (init & i);
  // the property is valid & !x.
  {
    aiger* r = aiger_init();
    aiger_add_input(r, 2, nullptr);
    aiger_add_latch(r, 4, 15, 0, nullptr);  // valid: A | B
    aiger_add_latch(r, 6, 1, 0, nullptr);   // init
    aiger_add_latch(r, 8, 2, 0, nullptr);   // x
    aiger_add_and(r, 10, 7, 8);             // A = !init & x
    aiger_add_and(r, 12, 6, 2);             // B = init & i
    aiger_add_and(r, 14, 11, 13);           // !A & !B
    aiger_add_and(r, 16, 4, 9);             // valid & !x
    aiger_add_bad(r, 17, nullptr);          // the property: the AND node
    auto rm = rarity_model(r);
    brenlox::PatternRel2Fn pat(o, *rm);
    EXPECT_TRUE(pat.init_found);
    EXPECT_TRUE(pat.valid_found);
    EXPECT_EQ(pat.valid_literal, rm->statevars()[0]);
    EXPECT_EQ(pat.l2i_pairs.size(), 1u);
    Options ro = o;
    ro.rarity_relenc_opt = true;
    RaritySimulationProver re(ro, rm.get(), 0);
    const int ans = re.prove();
    EXPECT_TRUE(ans == 0 || ans == 2);
    if (ans == 0) {
      re.get_counterexample_trace(&trace);
      EXPECT_EQ(replay(*rm, trace), "");
    }
    EXPECT_EQ(aig_test::prover_stat(re, "performed_relenc_optimization"), pat.valid_found ? "1" : "0");
  }
  // Two properties: no valid latch, never recoded.
  {
    aiger* r = aiger_init();
    aiger_add_input(r, 2, nullptr);
    aiger_add_latch(r, 4, 1, 0, nullptr);
    aiger_add_and(r, 6, 4, 2);
    aiger_add_bad(r, 6, nullptr);
    aiger_add_bad(r, 7, nullptr);
    auto rm = rarity_model(r);
    brenlox::PatternRel2Fn pat(o, *rm);
    EXPECT_EQ(pat.property_index, -1);
    EXPECT_FALSE(pat.valid_found);
    Options ro = o;
    ro.rarity_relenc_opt = true;
    RaritySimulationProver re(ro, rm.get(), 0);
    re.prove();
    EXPECT_EQ(aig_test::prover_stat(re, "performed_relenc_optimization"), "0");
  }
}

TEST(RarityTest, RareBugsNeverWrongAndTracesReplay) {
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_rarity_abc");
  ASSERT_TRUE(dir.made());
  std::vector<std::unique_ptr<Model>> models;
  std::string commands;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 1970);
    for (int i = 0; i < 16; ++i) {
      aiger* a;
      if (i % 2 == 0) {
        const unsigned n = 3 + unsigned(rng() % 3);
        const unsigned long top = (1ul << n) - 1;
        // A comparator against a random constant, sometimes beyond a wrap.
        a = aig_test::counter_circuit(n, rng() % (top + 1), true, rng() % 3 == 0 ? 1 + rng() % top : 0);
      } else {
        a = aig_test::random_model_circuit(rng);
      }
      const std::string path = dir.file(std::to_string(models.size()) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(a, path), path);
      commands += "read " + path + "; bmc3 -F 60; ";
      models.push_back(rarity_model(a));
    }
  }
  std::vector<int> frames;
  if (abc) {
    ASSERT_EQ(aig_test::abc_verdicts(aig_test::run_abc(commands), &frames).size(), models.size());
  }
  int found = 0, replayed = 0, abc_checked = 0;
  for (std::size_t i = 0; i < models.size(); ++i) {
    Model& m = *models[i];
    const int dist = ExplicitModel(m).distance();
    Options o;
    o.rarity_round_num = 4;
    o.rarity_frame_num = 10;
    RaritySimulationProver e(o, &m, 0);
    const int r = e.prove();
    ASSERT_TRUE(r == 2 || (r == 0 && dist >= 0)) << "model " << i;
    if (r != 0) continue;
    ++found;
    LitLists trace;
    ASSERT_EQ(e.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(replay(m, trace), "") << "model " << i;
    ++replayed;
    const int depth = std::stoi(aig_test::prover_stat(e, "reached_depth"));
    EXPECT_GE(depth, dist) << "model " << i;
    if (abc && frames[i] >= 0) {
      EXPECT_GE(depth, frames[i]) << "model " << i;
      ++abc_checked;
    }
  }
  std::printf("rarity: %zu models, %d violations found, %d traces replayed, depth at least bmc3's on %d\n",
              models.size(), found, replayed, abc_checked);
  EXPECT_GT(found, 0);
}

}  // namespace
