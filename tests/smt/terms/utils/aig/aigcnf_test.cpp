// The two conversions of an AIG cone into clauses: on random graphs every
// input assignment has exactly one model of the clauses, the simulated
// one; plus the shapes of the Tseitin encoding, the cut-based unit
// clauses, labelled and input roots, and a deep chain.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "aig_test_util.h"
#include "smt/terms/utils/aigcnf.h"

namespace aigcnftest {

using aigtest::Aig;
using zolt::AigManager;

// Labels are variables 1, 2, ...; a clause literal is +v or -v.
struct TestSink {
  std::map<Aig, int> labels;
  std::vector<std::vector<int>> clauses;
  std::vector<int> buffer;
  int next = 1;
  Aig pending_node = 0;
  int pending = 0;
  int result = 0;

  bool has_label(Aig n) const { return labels.count(n) != 0; }
  void set_label(Aig n) { labels[n] = (pending != 0 && n == pending_node) ? pending : next++; }
  void add_literal(Aig n, bool negated) { buffer.push_back(negated ? -labels.at(n) : labels.at(n)); }
  void clear_clause() { buffer.clear(); }
  void add_clause() {
    clauses.push_back(buffer);
    buffer.clear();
  }
  void set_result(Aig n, bool negated) { result = negated ? -labels.at(n) : labels.at(n); }
};

void convert(AigManager& m, Aig root, TestSink& s, bool cuts) {
  if (cuts) {
    m.aig2cnf_ls(root, s);
  } else {
    m.aig2cnf_tseitin(root, s);
  }
}

bool satisfied(const std::vector<std::vector<int>>& clauses, uint32_t values) {
  for (const auto& c : clauses) {
    bool sat = false;
    for (int l : c) {
      const bool v = (values >> (std::abs(l) - 1)) & 1;
      sat = sat || (v == (l > 0));
    }
    if (!sat) {
      return false;
    }
  }
  return true;
}

class AigCnf : public ::testing::TestWithParam<bool> {};

// All models of the clauses over all label variables: for each input
// assignment exactly one, in which every labelled node has its simulated
// value, and so has the root's result literal. Two roots are converted one
// after the other, the second stopping at the first one's labels.
TEST_P(AigCnf, EveryInputHasExactlyTheSimulatedModel) {
  std::mt19937 rng(GetParam() ? 31 : 13);
  int checked = 0;
  for (int round = 0; round < 40; ++round) {
    AigManager m;
    const int nvars = 4;
    auto lits = aigtest::random_graph(m, rng, nvars, 14);
    TestSink s;
    // One draw per statement: the same seed whatever order the compiler
    // evaluates operands in.
    const Aig root = lits[lits.size() - 1 - rng() % 4];
    const Aig r1 = root ^ (rng() & 1);
    const Aig r2 = lits.back() ^ (rng() & 1);
    if (!AigManager::is_and(r1) || !AigManager::is_and(r2)) {
      continue;
    }
    convert(m, r1, s, GetParam());
    const int res1 = s.result;
    convert(m, r2, s, GetParam());
    const int res2 = s.result;
    const int nlab = s.next - 1;
    if (nlab > 16) {
      continue;
    }
    std::map<int, Aig> node_of;
    for (auto [n, v] : s.labels) {
      node_of[v] = n;
    }
    std::map<uint32_t, int> models_per_input;
    for (uint32_t values = 0; values < (1u << nlab); ++values) {
      if (!satisfied(s.clauses, values)) {
        continue;
      }
      // The input assignment of this model, from the labels of inputs; an
      // input outside both cones is 0.
      uint32_t bits = 0;
      for (auto [v, n] : node_of) {
        if (!AigManager::is_and(n) && ((values >> (v - 1)) & 1)) {
          bits |= 1u << (aigtest::var_index(n) - 1);
        }
      }
      for (auto [v, n] : node_of) {
        ASSERT_EQ(((values >> (v - 1)) & 1) != 0, aigtest::eval(n, bits)) << "label of " << m.aig2str(n);
      }
      for (auto [res, root] : {std::pair{res1, r1}, std::pair{res2, r2}}) {
        const bool v = ((values >> (std::abs(res) - 1)) & 1) != 0;
        ASSERT_EQ(v == (res > 0), aigtest::eval(root, bits));
      }
      ++models_per_input[bits];
    }
    // Every assignment of the inputs that are labelled has one model.
    int labelled_inputs = 0;
    for (auto [v, n] : node_of) {
      labelled_inputs += AigManager::is_and(n) ? 0 : 1;
    }
    ASSERT_EQ(models_per_input.size(), 1u << labelled_inputs);
    for (auto [bits, count] : models_per_input) {
      ASSERT_EQ(count, 1) << bits;
    }
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST_P(AigCnf, LabelledAndInputRoots) {
  AigManager m;
  const Aig x = m.aig_var(1), y = m.aig_var(2);
  const Aig a = m.aig_and(x, AigManager::aig_not(y));
  TestSink s;
  // An input root gets only its label: the pending literal here.
  s.pending_node = x;
  s.pending = 42;
  convert(m, AigManager::aig_not(x), s, GetParam());
  EXPECT_TRUE(s.clauses.empty());
  EXPECT_EQ(s.result, -42);
  s.pending = 0;
  convert(m, a, s, GetParam());
  const std::size_t written = s.clauses.size();
  EXPECT_GT(written, 0u);
  // A labelled root writes nothing more; its result is the label.
  convert(m, AigManager::aig_not(a), s, GetParam());
  EXPECT_EQ(s.clauses.size(), written);
  EXPECT_EQ(s.result, -s.labels.at(a));
}

// A chain of 100,000 nodes, each over the complement of the one below, is
// converted with the heap as its only stack.
TEST_P(AigCnf, DeepChainConverts) {
  AigManager m;
  const int n = 100000;
  Aig c = m.aig_var(1);
  for (int i = 0; i < n; ++i) {
    c = m.aig_and(AigManager::aig_not(c), m.aig_var(2 + i % 3));
  }
  TestSink s;
  convert(m, c, s, GetParam());
  EXPECT_NE(s.result, 0);
  EXPECT_GT(s.clauses.size(), static_cast<std::size_t>(n) / 4);
}

INSTANTIATE_TEST_SUITE_P(Conversions, AigCnf, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "CutBased" : "Tseitin");
                         });

TEST(AigCnfTseitin, UnsharedChainIsOneAndSharedNodesGetVariables) {
  AigManager m;
  const int k = 6;
  std::vector<Aig> in;
  for (int i = 1; i <= k; ++i) {
    in.push_back(m.aig_var(i));
  }
  Aig chain = in[k - 1];
  for (int i = k - 2; i >= 0; --i) {
    chain = m.aig_and(in[i], chain);
  }
  TestSink s;
  m.aig2cnf_tseitin(chain, s);
  // k input labels and one for the root.
  EXPECT_EQ(s.next - 1, k + 1);
  ASSERT_EQ(s.clauses.size(), static_cast<std::size_t>(k + 1));
  for (int i = 0; i < k; ++i) {
    EXPECT_EQ(s.clauses[i].size(), 2u);
  }
  EXPECT_EQ(s.clauses[k].size(), static_cast<std::size_t>(k + 1));

  // x & y under two parents gets a variable of its own.
  const Aig z = m.aig_var(20), w = m.aig_var(21);
  const Aig shared = m.aig_and(z, w);
  const Aig top = m.aig_and(m.aig_and(shared, m.aig_var(22)), m.aig_and(shared, m.aig_var(23)));
  TestSink t;
  m.aig2cnf_tseitin(top, t);
  EXPECT_TRUE(t.has_label(shared));
  // Inputs z, w, v22, v23, the shared node and the root.
  EXPECT_EQ(t.next - 1, 6);
}

TEST(AigCnfCuts, ConstantCutGivesAUnitClause) {
  AigManager m;
  const Aig x = m.aig_var(1);
  // Built without simplification, x & !x is a node of the constant false.
  const Aig never = m.aig_nosimpl_and(x, AigManager::aig_not(x));
  TestSink s;
  m.aig2cnf_ls(never, s);
  ASSERT_EQ(s.clauses.size(), 1u);
  EXPECT_EQ(s.clauses[0], std::vector<int>{-s.labels.at(never)});
  // x itself is inside the cut and needs no variable.
  EXPECT_FALSE(s.has_label(x));
}

}  // namespace aigcnftest
