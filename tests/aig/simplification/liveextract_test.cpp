// Stabilising constraints for liveness: the facts found on small circuits,
// the encodings that build them into the property, the facts checked by
// brute force on every fair cycle of random circuits, and verdicts with
// the extraction against an explicit lasso search.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "aig/front/brenlox.h"
#include "aig/simplification/liveextract.h"
#include "aig_models.h"

namespace {

using aig_test::load_model;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::LiveConstraintExtractor;
using brenlox::Model;
using brenlox::Options;

// Input 2; latch 4 from 0, set by the input and never cleared; justice on
// `fair`.
std::unique_ptr<Model> set_once_model(unsigned fair, bool second_input = false) {
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  if (second_input) aiger_add_input(a, 8, nullptr);
  aiger_add_and(a, 6, 3, 5);
  aiger_add_latch(a, 4, 7, 0, nullptr);
  aiger_add_justice(a, 1, &fair, nullptr);
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

TEST(LiveExtractTest, FactsOfSmallCircuits) {
  Options o;
  o.simpl_live_extract = 1;
  {
    // Fair on a second input: the latch is monotonic, nothing forces it.
    auto m = set_once_model(8, true);
    const Aig x = m->aigmgr()->aig_var(2);
    const std::size_t inputs = m->inputs().size(), latches = m->statevars().size();
    const Aig before = m->properties()[0].lit;
    LiveConstraintExtractor ex(o, m.get());
    ex(0);
    ASSERT_EQ(ex.get_stabilizing_constraints().size(), 1u);
    EXPECT_EQ(ex.get_stabilizing_constraints()[0].lit, x);
    EXPECT_EQ(ex.get_stabilizing_constraints()[0].kind, 0);
    // Encoding 0: a guessing input and two latches; the property changes.
    EXPECT_EQ(m->inputs().size(), inputs + 1);
    EXPECT_EQ(m->statevars().size(), latches + 2);
    EXPECT_NE(m->properties()[0].lit, before);
  }
  {
    // Fair only while the latch is low: once set, never fair, so the fair
    // cycles keep it low.
    auto m = set_once_model(5);
    const Aig x = m->aigmgr()->aig_var(2);
    const Aig fair = AigManager::aig_not(m->properties()[0].lit);
    LiveConstraintExtractor ex(o, m.get());
    ex(0);
    ASSERT_EQ(ex.get_stabilizing_constraints().size(), 2u);
    EXPECT_EQ(ex.get_stabilizing_constraints()[1].lit, AigManager::aig_not(x));
    EXPECT_EQ(ex.get_stabilizing_constraints()[1].kind, 1);
    EXPECT_EQ(ex.get_stabilizing_constraints()[1].target, fair);
  }
  {
    // No latch: nothing to find, the property stays.
    aiger* a = aiger_init();
    aiger_add_input(a, 2, nullptr);
    const unsigned j = 2;
    aiger_add_justice(a, 1, &j, nullptr);
    auto m = load_model(a);
    aiger_reset(a);
    const Aig before = m->properties()[0].lit;
    Options v(o);
    v.verb = 1;
    LiveConstraintExtractor ex(v, m.get());
    testing::internal::CaptureStdout();
    ex(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ex.get_stabilizing_constraints().empty());
    EXPECT_EQ(m->properties()[0].lit, before);
    EXPECT_EQ(m->inputs().size(), 1u);
    EXPECT_EQ(out,
              "liveextract: searching for stabilizing constraints for property 0\n"
              "liveextract: iter 0, candidates: 0, monotonic: 0, constant: 0\n"
              "liveextract: found 0 monotonic and 0 constant signals\n"
              "liveextract: added 0 stabilizing constraints (0 monotonic, 0 constant)\n");
  }
  {
    // Encodings 1 and 2 keep the model's variables; 2 folds the fact into
    // the fairness list.
    for (const int encoding : {1, 2}) {
      auto m = set_once_model(8, true);
      Options e(o);
      e.live_extract_encoding = encoding;
      const std::size_t latches = m->statevars().size();
      const Aig fair = m->properties()[0].get_fairness()->at(0).first;
      LiveConstraintExtractor ex(e, m.get());
      ex(0);
      EXPECT_EQ(m->statevars().size(), latches) << encoding;
      EXPECT_EQ(m->inputs().size(), 2u) << encoding;
      const Aig f = m->properties()[0].get_fairness()->at(0).first;
      EXPECT_EQ(f != fair, encoding == 2);
      EXPECT_EQ(ex.get_fairness().at(0).first, f);
    }
  }
}

// Value of `lit` in state s and input in of the explicit model.
bool value(const Model& m, Aig lit, int s, int in) {
  uint64_t bits = 0;
  auto idx = [](Aig v) { return int(int64_t(AigManager::get_node(v)->left)); };
  for (std::size_t j = 0; j < m.statevars().size(); ++j) {
    if ((s >> j) & 1) bits |= uint64_t(1) << idx(m.statevars()[j]);
  }
  for (std::size_t i = 0; i < m.inputs().size(); ++i) {
    if ((in >> i) & 1) bits |= uint64_t(1) << idx(m.inputs()[i]);
  }
  return aig_test::eval(lit, bits);
}

// Whether `a` holds on every step inside a reachable cycle that contains
// a fair step: every fair path ends in such a cycle's steps.
std::string holds_on_fair_cycles(Model& m, Aig a) {
  const aig_test::ExplicitModel ex(m);
  const int ns = ex.ns, nin = ex.nin;
  std::vector<std::vector<char>> reach(std::size_t(ns), std::vector<char>(std::size_t(ns), 0));
  for (int s = 0; s < ns; ++s) {
    std::vector<int> work{s};
    reach[std::size_t(s)][std::size_t(s)] = 1;
    for (std::size_t q = 0; q < work.size(); ++q) {
      for (int in = 0; in < nin; ++in) {
        const std::size_t k = std::size_t(work[q]) * nin + in;
        if (!ex.constraint[k] || reach[std::size_t(s)][std::size_t(ex.next[k])]) continue;
        reach[std::size_t(s)][std::size_t(ex.next[k])] = 1;
        work.push_back(ex.next[k]);
      }
    }
  }
  const std::vector<char> reachable = ex.reachable();
  // A step (s, in) lies on a cycle when its successor leads back to s.
  auto on_cycle = [&](int s, int in) {
    const std::size_t k = std::size_t(s) * nin + in;
    return ex.constraint[k] && reach[std::size_t(ex.next[k])][std::size_t(s)];
  };
  for (int s = 0; s < ns; ++s) {
    if (!reachable[std::size_t(s)]) continue;
    bool fair = false;
    for (int u = 0; u < ns && !fair; ++u) {
      if (!reach[std::size_t(s)][std::size_t(u)] || !reach[std::size_t(u)][std::size_t(s)]) continue;
      for (int in = 0; in < nin && !fair; ++in) fair = on_cycle(u, in) && ex.bad[std::size_t(u) * nin + in];
    }
    if (!fair) continue;
    for (int in = 0; in < nin; ++in) {
      if (on_cycle(s, in) && !value(m, a, s, in)) {
        return "fails in state " + std::to_string(s) + " input " + std::to_string(in);
      }
    }
  }
  return "";
}

TEST(LiveExtractTest, FactsHoldOnEveryFairCycle) {
  int facts = 0, models = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 20; ++i) {
      aiger* a = aig_test::random_live_circuit(rng);
      for (const int effort : {1, 3}) {
        auto m = load_model(a);
        Options o;
        o.simpl_live_extract = effort;
        o.seed = int(seed) + i;
        LiveConstraintExtractor ex(o, m.get());
        const Aig fact = ex.extract_stabilizing_constraint(0);
        facts += int(ex.get_stabilizing_constraints().size());
        ++models;
        EXPECT_EQ(holds_on_fair_cycles(*m, fact), "") << "seed " << seed << " circuit " << i << " effort " << effort;
        // One seed, one candidate order, one list of facts.
        auto m2 = load_model(a);
        LiveConstraintExtractor again(o, m2.get());
        again.extract_stabilizing_constraint(0);
        ASSERT_EQ(again.get_stabilizing_constraints().size(), ex.get_stabilizing_constraints().size());
        for (std::size_t k = 0; k < ex.get_stabilizing_constraints().size(); ++k) {
          EXPECT_EQ(AigManager::get_id(again.get_stabilizing_constraints()[k].lit),
                    AigManager::get_id(ex.get_stabilizing_constraints()[k].lit));
        }
      }
      aiger_reset(a);
    }
  }
  std::printf("%d facts found on %d models, each holding on every fair cycle\n", facts, models);
  EXPECT_GT(facts, 10);
}

// IC3 through the flat interface with the extraction in every encoding:
// its verdicts are those of the explicit lasso search. The certificates of
// the encoding that strengthens the fairness constraint itself pass the
// check; the other two encodings prove a property with a monitor or an
// implication the checker does not count by, and may be refused.
TEST(LiveExtractTest, VerdictsWithTheExtractionAgreeWithTheLassoSearch) {
  int runs = 0, holds = 0, certified[3] = {0, 0, 0}, proved[3] = {0, 0, 0};
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 14; ++i) {
      aiger* a = aig_test::random_live_circuit(rng);
      auto m = load_model(a);
      const bool lasso = aig_test::has_fair_lasso(aig_test::ExplicitModel(*m));
      for (const char* encoding : {"0", "1", "2"}) {
        brenlox_prover* h = brenlox_new();
        ASSERT_EQ(brenlox_init(h, a), 0);
        brenlox_setopt(h, "-a", "ic3");
        brenlox_setopt(h, "-simpl-live-extract", "3");
        brenlox_setopt(h, "-live-extract-encoding", encoding);
        brenlox_setopt(h, "-ic3-klive-max", "8");
        const int r = brenlox_prove(h, 0);
        ++runs;
        if (r == 2) {
          brenlox_delete(h);
          continue;
        }
        EXPECT_EQ(r, lasso ? 1 : 0) << "seed " << seed << " circuit " << i << " encoding " << encoding << " "
                                    << brenlox_last_error_message(h);
        if (r == 0) {
          ++holds;
          const int c = brenlox_check_witness(h);
          EXPECT_NE(c, -1) << brenlox_last_error_message(h);
          const int e = *encoding - '0';
          ++proved[e];
          certified[e] += c == 1 ? 1 : 0;
          if (e == 2 && m->properties()[0].get_fairness()->size() == 1) {
            EXPECT_EQ(c, 1);
          }
        }
        brenlox_delete(h);
      }
      aiger_reset(a);
    }
  }
  std::printf(
      "%d runs with the extraction, %d proofs; certificates valid per encoding 0, 1, 2: %d of %d, %d of %d, "
      "%d of %d\n",
      runs, holds, certified[0], proved[0], certified[1], proved[1], certified[2], proved[2]);
  EXPECT_GT(holds, 5);
}

}  // namespace
