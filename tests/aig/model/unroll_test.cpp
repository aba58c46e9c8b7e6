// Unrolling of model formulas: the step semantics against simulation, the
// fresh input variables, and deep unrollings.
#include <gtest/gtest.h>

#include <pthread.h>

#include <random>

#include "aig/model/unroll.h"
#include "aig_helpers.h"

namespace {

using aig_test::eval;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::Model;
using brenlox::ModelUnroll;

int var_index(Aig v) { return int(int64_t(AigManager::get_node(v)->left)); }

// A random model: `ni` inputs and `nl` latches over random gates.
void random_model(Model& m, std::mt19937_64& rng, int ni, int nl, std::vector<Aig>& pool) {
  AigManager& g = *m.aigmgr();
  m.set_next_var(ni + nl + 1);
  for (int i = 1; i <= ni + nl; ++i) pool.push_back(g.aig_var(i));
  for (int i = 1; i <= ni; ++i) m.add_aiger_input(g.aig_var(i));
  for (int k = 0; k < 12; ++k) {
    Aig a = pool[rng() % pool.size()] ^ (rng() & 1), b = pool[rng() % pool.size()] ^ (rng() & 1);
    pool.push_back(g.aig_and(a, b));
  }
  for (int i = ni + 1; i <= ni + nl; ++i) {
    m.add_aiger_latch(g.aig_var(i), g.aig_false(), pool[rng() % pool.size()] ^ (rng() & 1));
  }
}

// Every gate of a random model unrolled to step k equals simulation of k
// steps from the latches' step-0 values, with the unrolled inputs taking
// the values of a random input sequence.
TEST(ModelUnrollTest, MatchesSimulationOnRandomSequences) {
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 20; ++round) {
      for (bool own : {false, true}) {
        Model m(nullptr);
        std::vector<Aig> pool;
        const int ni = 1 + int(rng() % 3), nl = 1 + int(rng() % 3);
        random_model(m, rng, ni, nl, pool);
        ModelUnroll u(&m, own);
        const int K = 4;
        // state[v] at step t, inputs[t][v].
        std::vector<uint64_t> latch0(1, rng());
        std::vector<std::unordered_map<int, bool>> in(K + 1);
        for (int t = 0; t <= K; ++t) {
          for (int i = 1; i <= ni; ++i) in[t][i] = rng() & 1;
        }
        std::unordered_map<int, bool> cur;
        for (int i = ni + 1; i <= ni + nl; ++i) cur[i] = (latch0[0] >> i) & 1;
        std::unordered_map<int, bool> unrolled_vals;  // variable of the target -> value
        for (int t = 0; t <= K; ++t) {
          std::unordered_map<int, bool> env = cur;
          for (auto& [v, b] : in[t]) env[v] = b;
          // The step-t copy of each input is a variable of the target.
          for (int i = 1; i <= ni; ++i) {
            unrolled_vals[var_index(u.unroll(m.aigmgr()->aig_var(i), t))] = in[t][i];
          }
          if (t == 0) {
            for (int i = ni + 1; i <= ni + nl; ++i)
              unrolled_vals[var_index(u.unroll(m.aigmgr()->aig_var(i), 0))] = cur[i];
          }
          for (Aig f : pool) {
            const Aig uf = u.unroll(f, t);
            ASSERT_EQ(eval(uf, 0, &unrolled_vals), eval(f, 0, &env)) << "seed " << seed << " step " << t;
          }
          std::unordered_map<int, bool> next;
          for (Aig l : m.statevars()) next[var_index(l)] = eval(m.next_value(l), 0, &env);
          cur = next;
        }
      }
    }
  }
}

TEST(ModelUnrollTest, StepsAndFreshVariables) {
  Model m(nullptr);
  AigManager& g = *m.aigmgr();
  m.set_next_var(5);
  const Aig x = g.aig_var(1), y = g.aig_var(2), l = g.aig_var(3), z = g.aig_var(4);
  m.add_aiger_input(x);
  m.add_aiger_input(y);
  m.add_aiger_latch(l, g.aig_false(), g.aig_and(x, AigManager::aig_not(l)));
  m.add_aiger_latch(z, g.aig_true(), g.aig_false());
  const int next_var = m.next_var();
  {
    ModelUnroll u(&m, false);
    EXPECT_EQ(u.unroll(l, 0), l);
    EXPECT_EQ(u.unroll(x, 0), x);
    EXPECT_EQ(u.unroll(l, 1), u.unroll(m.next_value(l), 0));
    EXPECT_EQ(u.unroll(AigManager::aig_not(l), 1), AigManager::aig_not(u.unroll(l, 1)));
    EXPECT_EQ(u.unroll(g.aig_true(), 3), g.aig_true());
    EXPECT_EQ(u.unroll(z, 1), g.aig_false());
    EXPECT_EQ(u.unroll(z, 5), g.aig_false());
    const int before = m.next_var();
    const Aig x1 = u.unroll(x, 1), y1 = u.unroll(y, 1);
    EXPECT_EQ(m.next_var(), before + 2);
    EXPECT_EQ(var_index(y1), var_index(x1) + 1);
    EXPECT_EQ(u.unroll(x, 2), u.unroll(x, 2));
  }
  {
    ModelUnroll u(&m, true);
    const int before = m.next_var();
    const Aig x1 = u.unroll(x, 1);
    EXPECT_EQ(m.next_var(), before);
    EXPECT_EQ(var_index(x1), before);
    EXPECT_EQ(u.unroll(l, 0), u.target()->aig_var(3));
    EXPECT_NE(u.target(), m.aigmgr());
  }
  EXPECT_GT(m.next_var(), next_var);
  ModelUnroll u(&m, true);
  EXPECT_THROW(u.unroll(m.next(l), 0), ModelUnroll::error);
}

// A million steps on a thread with a small stack: the walk keeps its work
// on the heap, where a recursive walk would need a frame per step.
TEST(ModelUnrollTest, MillionStepsInBoundedStack) {
  Model m(nullptr);
  AigManager& g = *m.aigmgr();
  m.set_next_var(3);
  const Aig x = g.aig_var(1), l = g.aig_var(2);
  m.add_aiger_input(x);
  m.add_aiger_latch(l, g.aig_false(), AigManager::aig_not(l));
  struct Job {
    Model* model;
    Aig latch;
    uint64_t id;
    bool negated;
  } job{&m, l, 0, true};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    Job* j = static_cast<Job*>(p);
    ModelUnroll u(j->model, true);
    const Aig r = u.unroll(j->latch, 1000000);
    j->id = AigManager::get_id(r);
    j->negated = AigManager::is_negated(r);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  // An even number of negations of the latch: its own variable, the first
  // node of the unroller's manager after the constant.
  EXPECT_EQ(job.id, 2u);
  EXPECT_FALSE(job.negated);
}

}  // namespace
