// The engines' AIG-to-CNF converter: both methods on random cones against
// the cones' truth tables, conversions that stop at converted nodes, and
// the clause shapes of small cones.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include "aig/cnf/cnf.h"
#include "aig/sat/tinsatsolver.h"
#include "aig_helpers.h"
#include "smt/terms/utils/aigcnf.h"

namespace {

using aig_test::Aig;
using aig_test::AigManager;
using brenlox::CnfConv;
using brenlox::SAT_FALSE;
using brenlox::SAT_TRUE;
using brenlox::SAT_UNDEF;
using brenlox::SatLit;
using brenlox::satLit_Undef;

// Records variables, clauses and frozen variables.
class RecordSink : public brenlox::CnfSink {
 public:
  int new_var() override { return ++vars; }
  void add_clause(const std::vector<SatLit>& c) override { clauses.push_back(c); }
  void set_frozen(int var, bool f) override {
    if (f) frozen.insert(var);
  }
  int vars = 0;
  std::vector<std::vector<SatLit>> clauses;
  std::set<int> frozen;
};

// A random cone over variables 1..nvars (at most 12): `ands` gates over
// earlier literals, the last one returned with a random sign.
Aig random_cone(AigManager& m, std::mt19937_64& rng, int nvars, int ands, std::vector<Aig>& pool) {
  pool.clear();
  for (int i = 1; i <= nvars; ++i) pool.push_back(m.aig_var(i));
  for (int k = 0; k < ands; ++k) {
    // Draws in statements of their own: the order of operands is not fixed.
    const std::size_t i = rng() % pool.size();
    const Aig na = rng() & 1;
    const std::size_t j = pool.size() - 1 - rng() % std::min<std::size_t>(pool.size(), 6);
    const Aig nb = rng() & 1;
    pool.push_back(m.aig_and(pool[i] ^ na, pool[j] ^ nb));
  }
  return pool.back() ^ (rng() & 1);
}

// The literal's value in the model, as the truth table's input index:
// bit i-1 for variable i.
uint64_t inputs_of_model(brenlox::SatSolver& s, CnfConv& conv, AigManager& m, int nvars) {
  uint64_t bits = 0;
  for (int i = 1; i <= nvars; ++i) {
    const SatLit l = conv.lookup(m.aig_var(i));
    if (l != satLit_Undef && s.get_model_value(l) == SAT_TRUE) bits |= uint64_t(1) << (i - 1);
  }
  return bits;
}

// Random cones of up to 10 inputs, converted one after the other into one
// solver (the later ones reuse the earlier ones' labels): with the root
// asserted true or false the clauses are satisfiable exactly when the truth
// table has that value somewhere, every model's inputs give the root the
// asserted value, and fixing the inputs fixes the root to its value; also
// when only the inputs are decisions.
TEST(CnfConvTest, RandomConesAgreeWithTheirTruthTables) {
  int solves = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 24; ++round) {
      const bool simple = round % 2 == 1;
      const bool freeze = round % 4 >= 2;
      // Gates that are no decisions must still be assigned by every answer.
      const bool variables_only = round % 8 >= 4;
      AigManager m;
      auto solver = std::unique_ptr<brenlox::SatSolver>(brenlox::SatSolverFactory::get("tinsat")->new_satsolver(false));
      CnfConv conv(&m, solver.get(), simple, freeze);
      if (variables_only) conv.decide_on_variables_only();
      std::vector<Aig> pool;
      const int nvars = 2 + int(rng() % 9);
      std::unordered_map<Aig, aig_test::Truth> memo;
      for (int root_no = 0; root_no < 3; ++root_no) {
        const int ands = 4 + int(rng() % 30);
        Aig root = random_cone(m, rng, nvars, ands, pool);
        if (root_no == 2) {
          // An inner node of the last cone, converted already or not.
          const std::size_t i = nvars + rng() % (pool.size() - nvars);
          root = pool[i] ^ (rng() & 1);
        }
        if (rng() % 3 == 0) conv.gc();
        const SatLit r = conv.clausify(root);
        ASSERT_EQ(conv.clausify(root), r);
        ASSERT_EQ(conv.clausify(AigManager::aig_not(root)), -r);
        ASSERT_EQ(conv.lookup(root), r);
        if (freeze) solver->preprocess();
        const aig_test::Truth t = aig_test::truth(root, memo);
        bool has[2] = {false, false};
        for (uint64_t x = 0; x < (uint64_t(1) << nvars); ++x) has[aig_test::truth_bit(t, x)] = true;
        for (int value = 0; value < 2; ++value) {
          const bool sat = solver->solve({value ? r : -r});
          ++solves;
          ASSERT_EQ(sat, has[value]) << "seed " << seed << " round " << round << " root " << root_no;
          if (sat) {
            ASSERT_EQ(aig_test::truth_bit(t, inputs_of_model(*solver, conv, m, nvars)), value != 0);
            ASSERT_EQ(solver->get_model_value(r), value ? SAT_TRUE : SAT_FALSE);
          }
        }
        // Fixed inputs: the root's literal takes the table's value.
        for (int sample = 0; sample < 6; ++sample) {
          const uint64_t x = rng() % (uint64_t(1) << nvars);
          std::vector<SatLit> assume;
          for (int i = 1; i <= nvars; ++i) {
            const SatLit l = conv.lookup(m.aig_var(i));
            if (l != satLit_Undef) assume.push_back((x >> (i - 1)) & 1 ? l : -l);
          }
          ASSERT_TRUE(solver->solve(assume));
          ++solves;
          ASSERT_EQ(solver->get_model_value(r), aig_test::truth_bit(t, x) ? SAT_TRUE : SAT_FALSE);
        }
      }
    }
  }
  EXPECT_GT(solves, 500);
}

TEST(CnfConvTest, ConstantsAndVariables) {
  for (bool simple : {true, false}) {
    AigManager m;
    RecordSink s;
    CnfConv conv(&m, &s, simple, true);
    ASSERT_EQ(s.vars, 1);
    ASSERT_EQ(s.clauses, (std::vector<std::vector<SatLit>>{{1}}));
    EXPECT_TRUE(s.frozen.empty());
    EXPECT_EQ(conv.clausify(m.aig_true()), 1);
    EXPECT_EQ(conv.clausify(m.aig_false()), -1);
    const Aig x = m.aig_var(4);
    EXPECT_EQ(conv.lookup(x), satLit_Undef);
    EXPECT_EQ(conv.clausify(x), 2);
    EXPECT_EQ(conv.clausify(x), 2);
    EXPECT_EQ(conv.clausify(AigManager::aig_not(x)), -2);
    EXPECT_EQ(conv.lookup(AigManager::aig_not(x)), -2);
    EXPECT_EQ(s.clauses.size(), 1u);
    EXPECT_EQ(s.frozen, (std::set<int>{2}));
    // A label the caller gives is used as it is, and conversions stop at it.
    const Aig y = m.aig_var(5), g = m.aig_and(x, y);
    conv.set_label(g, 40);
    EXPECT_EQ(conv.clausify(AigManager::aig_not(g)), -40);
    EXPECT_EQ(s.clauses.size(), 1u);
  }
}

// g = a AND b over two new variables (a the left fanin).
TEST(CnfConvTest, ClausesOfOneAnd) {
  AigManager m;
  const Aig a = m.aig_var(1), b = m.aig_var(2);
  const Aig g = m.aig_and(a, b);
  ASSERT_EQ(AigManager::get_node(g)->left, a);
  {
    RecordSink s;
    CnfConv conv(&m, &s, true, false);
    EXPECT_EQ(conv.clausify(g), 4);
    EXPECT_EQ(conv.lookup(a), 2);
    EXPECT_EQ(conv.lookup(b), 3);
    EXPECT_EQ(s.clauses, (std::vector<std::vector<SatLit>>{{1}, {-4, 3}, {-4, 2}, {4, -3, -2}}));
  }
  {
    // The cut-based method numbers g first; its clauses are the negated
    // cubes of the covers of the cut's function and of its complement.
    RecordSink s;
    CnfConv conv(&m, &s, false, false);
    EXPECT_EQ(conv.clausify(AigManager::aig_not(g)), -2);
    ASSERT_NE(conv.lookup(a), satLit_Undef);
    EXPECT_GT(conv.lookup(a), 2);
    EXPECT_GT(conv.lookup(b), 2);
    std::set<std::set<SatLit>> got;
    for (std::size_t i = 1; i < s.clauses.size(); ++i) got.insert({s.clauses[i].begin(), s.clauses[i].end()});
    const SatLit va = conv.lookup(a), vb = conv.lookup(b);
    EXPECT_EQ(got, (std::set<std::set<SatLit>>{{-2, va}, {-2, vb}, {2, -va, -vb}}));
    EXPECT_EQ(s.clauses.size(), 4u);
  }
}

// The clauses of a mapped node come from the manager's generated cover
// table, in its order: first the cubes of the complement, then those of
// the function, each negated leaf by leaf from the last leaf down.
TEST(CnfConvTest, CutClausesFollowTheCoverTable) {
  AigManager m;
  const Aig a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3);
  // a AND NOT(b AND c): one cut {a, b, c}; leaves in decreasing node id.
  const Aig g = m.aig_and(a, AigManager::aig_not(m.aig_and(b, c)));
  RecordSink s;
  CnfConv conv(&m, &s, false, false);
  const SatLit r = conv.clausify(g);
  const SatLit leaf[3] = {conv.lookup(c), conv.lookup(b), conv.lookup(a)};
  uint16_t t = 0;
  for (int x = 0; x < 16; ++x) {
    const bool vc = x & 1, vb = (x >> 1) & 1, va = (x >> 2) & 1;
    if (va && !(vb && vc)) t |= uint16_t(1) << x;
  }
  std::vector<std::vector<SatLit>> want{{1}};
  const auto& table = m.get_sop_data();
  for (int pass = 0; pass < 2; ++pass) {
    for (const uint8_t code : table[pass == 0 ? t ^ 0xFFFF : t]) {
      std::vector<SatLit> cl{pass == 0 ? -r : r};
      for (int v = 3; v >= 0; --v) {
        const int d = zolt::aigcnf::cube_digit(code, v);
        if (d != 2) cl.push_back(d == 1 ? -leaf[v] : leaf[v]);
      }
      want.push_back(cl);
    }
  }
  EXPECT_EQ(s.clauses, want);
}

// Three single-parent ANDs over four variables make one supergate: one
// variable for the root, four binary clauses and one of five literals. A
// negated inner edge makes that AND a supergate of its own.
TEST(CnfConvTest, SimpleMethodCollapsesSingleParentTrees) {
  for (bool negated : {false, true}) {
    AigManager m;
    const Aig x1 = m.aig_var(1), x2 = m.aig_var(2), x3 = m.aig_var(3), x4 = m.aig_var(4);
    const Aig left = m.aig_and(x1, x2), right = m.aig_and(x3, x4);
    const Aig root = m.aig_and(left, negated ? AigManager::aig_not(right) : right);
    RecordSink s;
    CnfConv conv(&m, &s, true, false);
    conv.clausify(root);
    std::vector<std::size_t> sizes;
    for (std::size_t i = 1; i < s.clauses.size(); ++i) sizes.push_back(s.clauses[i].size());
    std::sort(sizes.begin(), sizes.end());
    if (!negated) {
      EXPECT_EQ(s.vars, 6);
      EXPECT_EQ(conv.lookup(left), satLit_Undef);
      EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 2, 2, 5}));
    } else {
      EXPECT_EQ(s.vars, 7);
      EXPECT_NE(conv.lookup(right), satLit_Undef);
      EXPECT_EQ(conv.lookup(left), satLit_Undef);
      EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 2, 2, 2, 3, 4}));
    }
  }
}

// A second request inside a converted cone writes nothing; a request for a
// bigger cone writes only the clauses of the new part.
TEST(CnfConvTest, ConvertedConesAreNotConvertedAgain) {
  for (bool simple : {true, false}) {
    AigManager m;
    std::mt19937_64 rng(7);
    std::vector<Aig> pool;
    random_cone(m, rng, 6, 30, pool);
    // The last gate of the cone that rewriting kept as a gate.
    Aig root = pool.back();
    for (std::size_t i = pool.size(); i-- > 0 && !AigManager::is_and(root);) root = pool[i];
    ASSERT_TRUE(AigManager::is_and(root));
    RecordSink s;
    CnfConv conv(&m, &s, simple, false);
    conv.clausify(root);
    const std::size_t n = s.clauses.size();
    const int vars = s.vars;
    for (const Aig x : pool) {
      if (conv.lookup(x) != satLit_Undef) {
        conv.clausify(x);
        conv.clausify(AigManager::aig_not(x));
      }
    }
    EXPECT_EQ(s.clauses.size(), n);
    EXPECT_EQ(s.vars, vars);
    const Aig bigger = m.aig_and(root, m.aig_var(7));
    ASSERT_TRUE(AigManager::is_and(bigger));
    conv.clausify(bigger);
    // One new variable for the input, one for the node; the clauses of an
    // AND over two converted literals.
    EXPECT_EQ(s.vars, vars + 2);
    EXPECT_EQ(s.clauses.size(), n + 3);
  }
}

// A node whose function over one of its cuts is constant is one unit
// clause; the nodes below it are not converted.
TEST(CnfConvTest, ConstantCutGivesOneUnitClause) {
  AigManager m;
  const Aig a = m.aig_var(1), b = m.aig_var(2);
  const Aig x = m.aig_nosimpl_and(a, b), y = m.aig_nosimpl_and(a, AigManager::aig_not(b));
  const Aig n = m.aig_nosimpl_and(x, y);
  RecordSink s;
  CnfConv conv(&m, &s, false, false);
  const SatLit r = conv.clausify(n);
  EXPECT_EQ(s.clauses, (std::vector<std::vector<SatLit>>{{1}, {-r}}));
  EXPECT_EQ(conv.lookup(x), satLit_Undef);
  EXPECT_EQ(conv.lookup(a), satLit_Undef);
}

TEST(CnfConvTest, FreezeFreezesEveryNewVariableButTheConstant) {
  for (bool simple : {true, false}) {
    AigManager m;
    std::mt19937_64 rng(11);
    std::vector<Aig> pool;
    const Aig root = random_cone(m, rng, 5, 20, pool);
    RecordSink s;
    CnfConv conv(&m, &s, simple, true);
    conv.clausify(root);
    conv.clausify(m.aig_and(root, m.aig_var(9)));
    std::set<int> all;
    for (int v = 2; v <= s.vars; ++v) all.insert(v);
    EXPECT_EQ(s.frozen, all);
  }
}

}  // namespace
