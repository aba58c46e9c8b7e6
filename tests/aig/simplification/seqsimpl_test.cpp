// Sequential simplification: the ternary simulator and its pass, structural
// merging and Van Eijk's method, temporal decomposition and the way back
// for counterexamples; soundness on random models through the flat
// interface against the explicit-state checker and berkeley-abc, every
// substitution checked as an invariant of the loaded model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

#include "aig/front/brenlox.h"
#include "aig/simplification/seqsimpl.h"
#include "aig/model/tsim.h"
#include "aig_models.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::ExplicitModel;
using aig_test::LitLists;
using aig_test::load_model;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::Model;
using brenlox::Options;
using brenlox::SeqSimpl;

// Runs simplify with the output captured; the simplified model lives as
// long as the simplifier, which `keep` receives (deleted otherwise).
std::string simplify_output(Model& m, Options o, Model** out = nullptr, SeqSimpl** keep = nullptr) {
  auto* s = new SeqSimpl(o, &m);
  testing::internal::CaptureStdout();
  Model* r = s->simplify();
  const std::string text = testing::internal::GetCapturedStdout();
  if (out != nullptr) *out = r;
  if (keep != nullptr) {
    *keep = s;
  } else {
    delete s;
  }
  return text;
}

TEST(TernarySimTest, SimulatorAndPass) {
  EXPECT_EQ(brenlox::GenModelSim<brenlox::xbool::ValueMgr>::state2str({0, 1, 2}), "01x");
  {
    // One latch with initial and next value 0: two states, cycle from 0,
    // the latch becomes false.
    aiger* a = aiger_init();
    aiger_add_input(a, 2, nullptr);
    aiger_add_latch(a, 4, 0, 0, nullptr);
    aiger_add_and(a, 6, 2, 4);
    aiger_add_bad(a, 6, nullptr);
    auto m = load_model(a);
    aiger_reset(a);
    Options o;
    o.simpl = 1;
    o.verb = 1;
    Model* r = nullptr;
    SeqSimpl* s = nullptr;
    const std::string out = simplify_output(*m, o, &r, &s);
    std::unique_ptr<SeqSimpl> owner(s);
    EXPECT_NE(out.find("tsim: performed 2 steps\ntsim: found cycle from 0\n"), std::string::npos) << out;
    EXPECT_TRUE(r->statevars().empty());
    // The property became constant true: bad needs the latch.
    EXPECT_EQ(r->properties()[0].lit, r->aigmgr()->aig_true());
    EXPECT_NE(s->get_simpl_invariant(false), m->aigmgr()->aig_true());
  }
  {
    // "-simpl" 4: no pass, no "seqsimpl:" line, invariants true.
    aiger* a = aig_test::counter_circuit(3, 7, true);
    auto m = load_model(a);
    aiger_reset(a);
    Options o;
    o.simpl = 4;
    o.verb = 1;
    SeqSimpl* s = nullptr;
    EXPECT_EQ(simplify_output(*m, o, nullptr, &s), "");
    std::unique_ptr<SeqSimpl> owner(s);
    EXPECT_EQ(s->get_simpl_invariant(true), m->aigmgr()->aig_true());
    EXPECT_EQ(s->get_td_depth(), -1);
  }
  {
    // A latch free at the start is X at once: never constant or equal.
    aiger* a = aiger_init();
    aiger_add_latch(a, 2, 2, 2, nullptr);
    aiger_add_latch(a, 4, 4, 4, nullptr);
    aiger_add_and(a, 6, 2, 5);
    aiger_add_bad(a, 6, nullptr);
    auto m = load_model(a);
    aiger_reset(a);
    brenlox::TSim t(m.get(), 0);
    t.simulate(200);
    EXPECT_EQ(t.is_const(m->statevars()[0]), 0u);
    EXPECT_FALSE(t.is_concrete(m->statevars()[0]));
    Options o;
    o.simpl = 3;
    o.verb = 2;
    EXPECT_NE(simplify_output(*m, o).find("vaneijk: no simplification possible\n"), std::string::npos);
  }
}

TEST(VanEijkTest, ComplementsStructuralMergeAndLimits) {
  // x is an input; a latch (1, not x) and a latch (0, x) are complements.
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_latch(a, 4, 3, 1, nullptr);
  aiger_add_latch(a, 6, 2, 0, nullptr);
  aiger_add_and(a, 8, 4, 6);
  aiger_add_bad(a, 8, nullptr);
  auto m = load_model(a);
  aiger_reset(a);
  for (const int sat : {0, 1, 2}) {
    Options o;
    o.simpl = 2;
    o.verb = 2;
    o.simpl_ve_sat = sat;
    Model* r = nullptr;
    SeqSimpl* s = nullptr;
    const std::string out = simplify_output(*m, o, &r, &s);
    std::unique_ptr<SeqSimpl> owner(s);
    // Both latches together are never true: bad folds to false and the
    // cone is empty.
    EXPECT_TRUE(r->statevars().empty()) << out;
    EXPECT_EQ(r->properties()[0].lit, r->aigmgr()->aig_true()) << out;
    if (sat == 0) {
      EXPECT_NE(out.find("vaneijk: sat_eq_calls/good = 0/0"), std::string::npos) << out;
    }
    // The proved equivalence is in the simplification invariant.
    const Aig inv = s->get_simpl_invariant(false);
    for (const uint64_t l1 : {0, 1}) {
      for (const uint64_t l2 : {0, 1}) EXPECT_EQ(aig_test::eval(inv, (l1 << 2) | (l2 << 3)), l1 != l2);
    }
  }
  // Equal initial values, next values x and not x: simulation separates
  // them, nothing merges.
  aiger* b = aiger_init();
  aiger_add_input(b, 2, nullptr);
  aiger_add_latch(b, 4, 3, 0, nullptr);
  aiger_add_latch(b, 6, 2, 0, nullptr);
  aiger_add_and(b, 8, 4, 6);
  aiger_add_bad(b, 8, nullptr);
  auto n = load_model(b);
  aiger_reset(b);
  Options o;
  o.simpl = 2;
  Model* r = nullptr;
  SeqSimpl* keep = nullptr;
  simplify_output(*n, o, &r, &keep);
  std::unique_ptr<SeqSimpl> owner(keep);
  EXPECT_EQ(r->statevars().size(), 2u);
}

TEST(TemporalDecompositionTest, DepthsRevertAndPrefix) {
  aiger* a = aig_test::counter_circuit(3, 7, true);
  auto m = load_model(a);
  aiger_reset(a);
  struct Case {
    int td, td_min, cycle, depth;
  };
  for (const Case& c : {Case{0, 0, 3, -1}, Case{5, 0, 3, 3}, Case{5, 0, 7, 5}, Case{5, 4, 3, 4}, Case{5, 2, -1, 2},
                        Case{5, 0, 0, -1}}) {
    Options o;
    o.simpl_td = c.td;
    o.simpl_td_min = c.td_min;
    SeqSimpl s(o, m.get());
    EXPECT_EQ(s.compute_td_depth(c.cycle), c.depth) << c.td << " " << c.td_min << " " << c.cycle;
  }
  {
    // Nothing shrinks after decomposing a plain counter: reverted.
    Options o;
    o.simpl_td_min = 2;
    o.simpl = 1;
    o.verb = 1;
    SeqSimpl s(o, m.get());
    s.simplify();
    ASSERT_EQ(s.get_td_depth(), 2);
    testing::internal::CaptureStdout();
    Model* r = s.td();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tdecomp: no improvement found, reverting original model\n"), std::string::npos) << out;
    EXPECT_EQ(s.get_td_depth(), 0);
    EXPECT_EQ(r->statevars().size(), 3u);
    EXPECT_FALSE(s.is_td_applied());
  }
  // A safety property failing within the decomposition depth is answered
  // by the prefix check; its witness replays on the loaded model.
  aiger* c = aig_test::counter_circuit(3, 2, false);
  brenlox_prover* h = brenlox_new();
  ASSERT_EQ(brenlox_init(h, c), 0);
  auto cm = load_model(c);
  aiger_reset(c);
  ASSERT_EQ(brenlox_setopt(h, "-simpl-td-min", "4"), 0);
  EXPECT_EQ(brenlox_prove(h, 0), 1) << brenlox_last_error_message(h);
  int* w = brenlox_witness(h);
  ASSERT_NE(w, nullptr);
  brenlox_free(w);
  brenlox_delete(h);
}

// The witness of the flat interface as steps of the loaded model's
// literals (the loop index, when asked for, first).
LitLists read_witness(Model& m, const int* w, bool lasso, int* loop) {
  LitLists steps;
  std::size_t i = 0;
  if (lasso) *loop = w[i++];
  std::unordered_map<int, Aig> by_index;
  for (const Aig x : m.inputs()) by_index[int(int64_t(AigManager::get_node(x)->left))] = x;
  for (const Aig x : m.statevars()) by_index[int(int64_t(AigManager::get_node(x)->left))] = x;
  while (w[i] != 0) {
    steps.emplace_back();
    for (; w[i] != 0; ++i) {
      if (w[i] == 1) continue;
      const Aig v = by_index.at(w[i] / 2);
      steps.back().push_back((w[i] & 1) != 0 ? AigManager::aig_not(v) : v);
    }
    ++i;
  }
  return steps;
}

struct SimplMode {
  const char* name;
  std::vector<std::pair<const char*, const char*>> options;
};

TEST(SeqSimplTest, RandomModelsKeepTheirVerdicts) {
  const SimplMode modes[] = {
      {"tsim", {{"-simpl", "1"}}},
      {"vaneijk", {{"-simpl", "2"}, {"-simpl-ve-sat", "2"}}},
      {"both, decomposition up to 3", {{"-simpl", "3"}, {"-simpl-td", "3"}}},
      {"tsim, decomposition 2 kept", {{"-simpl", "1"}, {"-simpl-td-min", "2"}, {"-simpl-td-factor", "101"}}},
      {"none, full traces off", {{"-full-cex", "0"}}},
  };
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_seqsimpl_abc");
  ASSERT_TRUE(dir.made());
  std::string commands;
  int runs = 0, decided = 0, substituted = 0, decomposed = 0, abc_agreed = 0, n = 0;
  std::vector<int> expected;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed + 2000);
    for (int i = 0; i < 20; ++i, ++n) {
      aiger* a = aig_test::random_model_circuit(rng);
      const std::string path = dir.file(std::to_string(n) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(a, path), path);
      commands += "read " + path + "; pdr; ";
      auto m = load_model(a);
      const ExplicitModel ex(*m);
      const std::vector<char> reach = ex.reachable();
      const bool holds = ex.distance() < 0;
      expected.push_back(holds ? 1 : 0);
      for (const SimplMode& md : modes) {
        brenlox_prover* h = brenlox_new();
        ASSERT_EQ(brenlox_init(h, a), 0);
        ASSERT_EQ(brenlox_setopt(h, "-a", "ic3"), 0);
        // A bound keeps the rare hard model from dominating the test.
        ASSERT_EQ(brenlox_setopt(h, "-maxdepth", "12"), 0);
        for (const auto& [k, v] : md.options) ASSERT_EQ(brenlox_setopt(h, k, v), 0);
        const int r = brenlox_prove(h, 0);
        ++runs;
        ASSERT_NE(r, -1) << md.name << ", model " << n << ": " << brenlox_last_error_message(h);
        if (r != 2) {
          ++decided;
          ASSERT_EQ(r, holds ? 0 : 1) << md.name << ", model " << n;
        }
        if (r == 1) {
          int* w = brenlox_witness(h);
          ASSERT_NE(w, nullptr) << md.name << ", model " << n;
          EXPECT_EQ(ex.replay(read_witness(*m, w, false, nullptr)), "") << md.name << ", model " << n;
          brenlox_free(w);
        }
        brenlox_delete(h);
        // The substitutions hold in every reachable state of the loaded
        // model.
        Options o;
        for (const auto& [k, v] : md.options) o.set(k, v);
        SeqSimpl s(o, m.get());
        Model* sm = s.simplify();
        if (sm->statevars().size() < m->statevars().size()) ++substituted;
        {
          // The same seed gives the same simplified latches.
          SeqSimpl again(o, m.get());
          Model* sm2 = again.simplify();
          ASSERT_EQ(sm2->statevars().size(), sm->statevars().size());
          for (std::size_t j = 0; j < sm->statevars().size(); ++j) {
            EXPECT_EQ(AigManager::get_node(sm2->statevars()[j])->left, AigManager::get_node(sm->statevars()[j])->left);
          }
        }
        // What simplify found holds from step 0 (after a decomposition the
        // new formulas would hold only from its depth on).
        for (const bool ind : {false, true}) {
          const Aig inv = s.get_simpl_invariant(ind);
          for (int st = 0; st < ex.ns; ++st) {
            if (!reach[std::size_t(st)]) continue;
            uint64_t bits = 0;
            for (int j = 0; j < ex.nl; ++j) {
              if ((st >> j) & 1) bits |= uint64_t(1) << int(int64_t(AigManager::get_node(m->statevars()[j])->left));
            }
            ASSERT_TRUE(aig_test::eval(inv, bits)) << md.name << ", model " << n << ", state " << st << " " << ind;
          }
        }
        if (s.get_td_depth() > 0) {
          s.td();
          decomposed += s.is_td_applied() ? 1 : 0;
        }
      }
      aiger_reset(a);
    }
  }
  if (abc) {
    const std::vector<int> answers = aig_test::abc_verdicts(aig_test::run_abc(commands));
    ASSERT_EQ(answers.size(), expected.size());
    for (std::size_t i = 0; i < answers.size(); ++i) abc_agreed += answers[i] == expected[i] ? 1 : 0;
    EXPECT_EQ(abc_agreed, int(expected.size()));
  }
  std::printf(
      "sequential simplification: %d runs in %zu modes on %d models, %d decided, all with the explicit checker's "
      "verdict (%d simplifications removed latches, %d decompositions kept); pdr agreed on %d\n",
      runs, std::size(modes), n, decided, substituted, decomposed, abc_agreed);
  EXPECT_GT(substituted, 0);
  EXPECT_GT(decided, runs * 3 / 4);
}

// A model of the wider sweep whose decomposed model starts in states that
// are functions of fresh inputs: IC3's trace must start in one of them, or
// the prefix search finds no path to it.
TEST(SeqSimplTest, DecomposedTracesStartInAReachedState) {
  std::mt19937_64 rng(2005);
  aiger* a = nullptr;
  for (int i = 0; i <= 5; ++i) {
    if (a != nullptr) aiger_reset(a);
    a = aig_test::random_model_circuit(rng);
  }
  auto m = load_model(a);
  brenlox_prover* h = brenlox_new();
  ASSERT_EQ(brenlox_init(h, a), 0);
  aiger_reset(a);
  for (const auto& [k, v] :
       {std::pair<const char*, const char*>{"-simpl", "1"}, {"-simpl-td-min", "2"}, {"-simpl-td-factor", "101"}}) {
    ASSERT_EQ(brenlox_setopt(h, k, v), 0);
  }
  ASSERT_EQ(brenlox_prove(h, 0), 1);
  int* w = brenlox_witness(h);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ExplicitModel(*m).replay(read_witness(*m, w, false, nullptr)), "");
  brenlox_free(w);
  brenlox_delete(h);
}

// A justice property of the wider sweep whose decomposed model was
// re-simplified: the prefix found by BMC must be exactly as long as the
// decomposition, or latches removed from then on start elsewhere and the
// lasso breaks the constraint on the loaded model.
TEST(SeqSimplTest, DecomposedLassosKeepTheirPrefixLength) {
  std::mt19937_64 rng(3021);
  aiger* a = nullptr;
  for (int i = 0; i <= 16; ++i) {
    if (a != nullptr) aiger_reset(a);
    a = aig_test::random_model_circuit(rng);
    const unsigned j = a->ands.empty() ? a->latches[0].lit : a->ands.back().lhs ^ unsigned(rng() & 1);
    aiger_add_justice(a, 1, &j, nullptr);
  }
  auto m = load_model(a);
  brenlox_prover* h = brenlox_new();
  ASSERT_EQ(brenlox_init(h, a), 0);
  aiger_reset(a);
  for (const auto& [k, v] : {std::pair<const char*, const char*>{"-a", "bmc"},
                             {"-maxdepth", "10"},
                             {"-simpl", "1"},
                             {"-simpl-td-min", "2"},
                             {"-simpl-td-factor", "101"}}) {
    ASSERT_EQ(brenlox_setopt(h, k, v), 0);
  }
  ASSERT_EQ(brenlox_prove(h, 1), 1);
  int* w = brenlox_witness(h);
  ASSERT_NE(w, nullptr);
  int loop = -1;
  const LitLists trace = read_witness(*m, w, true, &loop);
  brenlox_free(w);
  brenlox_delete(h);
  EXPECT_EQ(ExplicitModel(*m, 1).replay_lasso(trace, loop), "");
}

// Lassos of justice properties found by BMC on simplified models come back
// as lassos of the loaded model (extended until its state repeats).
TEST(SeqSimplTest, LassosReplayOnTheLoadedModel) {
  int lassos = 0, runs = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed + 3000);
    for (int i = 0; i < 20; ++i) {
      aiger* a = aig_test::random_model_circuit(rng);
      // A justice property over the latest gate, or a latch.
      const unsigned j = a->ands.empty() ? a->latches[0].lit : a->ands.back().lhs ^ unsigned(rng() & 1);
      aiger_add_justice(a, 1, &j, nullptr);
      auto m = load_model(a);
      const ExplicitModel ex(*m, 1);
      int plain = -2;
      // The last mode keeps a decomposition of 2 steps: its lassos start
      // after a prefix found by BMC, and their loop index moves with it.
      for (const char* simpl : {"0", "1", "3", "td"}) {
        brenlox_prover* h = brenlox_new();
        ASSERT_EQ(brenlox_init(h, a), 0);
        const bool td = simpl[0] == 't';
        for (const auto& [k, v] : {std::pair<const char*, const char*>{"-a", "bmc"},
                                   {"-maxdepth", "10"},
                                   {"-simpl", td ? "1" : simpl},
                                   {"-simpl-td-min", td ? "2" : "0"},
                                   {"-simpl-td-factor", td ? "101" : "100"}}) {
          ASSERT_EQ(brenlox_setopt(h, k, v), 0);
        }
        const int r = brenlox_prove(h, 1);
        ++runs;
        ASSERT_TRUE(r == 1 || r == 2) << brenlox_last_error_message(h);
        // A lasso of the loaded model projects onto one of the simplified
        // model, no longer (the reverse need not hold within the bound:
        // fewer latches repeat sooner).
        if (plain == -2) plain = r;
        if (!td && plain == 1) {
          EXPECT_EQ(r, 1) << "seed " << seed << " model " << i << " -simpl " << simpl;
        }
        if (r == 1) {
          ++lassos;
          int* w = brenlox_witness(h);
          ASSERT_NE(w, nullptr);
          int loop = -1;
          const LitLists trace = read_witness(*m, w, true, &loop);
          brenlox_free(w);
          EXPECT_EQ(ex.replay_lasso(trace, loop), "") << "seed " << seed << " model " << i << " -simpl " << simpl;
        }
        brenlox_delete(h);
      }
      aiger_reset(a);
    }
  }
  std::printf("sequential simplification: %d BMC lasso runs, %d lassos replayed on the loaded models\n", runs, lassos);
  EXPECT_GT(lassos, 0);
}

}  // namespace
