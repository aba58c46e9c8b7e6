// The Tseitin generator seen through a sink that records its clauses: the
// exact clauses of gates and top-level clauses, the undo of its tables at a
// pop, its errors, and equisatisfiability with the asserted formulas by
// truth table over random formulas with backtrack points.
#include "smt/api/cnfgenerator.h"

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

// Clauses as (term, negated) pairs, NOTs stripped the way the engine's sink
// strips them; backtrack points truncate the list as the engine would.
struct RecordingSink {
  explicit RecordingSink(TermManager* m) : mgr(m) {}
  void begin_clause(bool) { cur.clear(); }
  void add_literal(const Term_* t, bool neg) {
    while (t->get_symbol() == mgr->get_not_symbol()) {
      t = t->get_child(0);
      neg = !neg;
    }
    cur.emplace_back(t, neg);
  }
  void create_label(const Term_* t) { labels.push_back(t); }
  void end_clause() { clauses.push_back(cur); }
  void push() { marks.push_back(clauses.size()); }
  void pop() {
    clauses.resize(marks.back());
    marks.pop_back();
  }

  TermManager* mgr;
  std::vector<std::pair<const Term_*, bool>> cur;
  std::vector<std::vector<std::pair<const Term_*, bool>>> clauses;
  std::vector<const Term_*> labels;
  std::vector<std::size_t> marks;
};

class CnfGeneratorTest : public ::testing::Test {
 protected:
  CnfGeneratorTest() { m.set_simplify_enabled(false); }

  const Term_* atom(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_bool_type())); }
  std::string show(const Term_* t) const {
    if (t->get_arity() == 0) {
      return t->get_symbol()->get_name();
    }
    return "t";
  }
  // The recorded clauses, each as "{l1,l2}", a negation written "~".
  std::vector<std::string> written(const RecordingSink& s) const {
    std::vector<std::string> out;
    for (const auto& c : s.clauses) {
      std::string text = "{";
      for (std::size_t i = 0; i < c.size(); ++i) {
        text.append(i ? "," : "").append(c[i].second ? "~" : "").append(show(c[i].first));
      }
      out.push_back(text.append("}"));
    }
    return out;
  }

  TermManager m;
  const Term_* a = atom("a");
  const Term_* b = atom("b");
  const Term_* c = atom("c");
  const Term_* d = atom("d");
};

TEST_F(CnfGeneratorTest, GateAndTopLevelClausesAreExact) {
  using V = std::vector<std::string>;
  {
    // The inner AND is unshared: one n-ary gate, leaves c, b, a.
    RecordingSink s(&m);
    TseitinCNFGenerator<RecordingSink> g(&m, &s, false);
    const Term_* t = m.make_and(m.make_and(a, b), c);
    g.make_cnf(t);
    EXPECT_EQ(written(s), (V{"{~t,c}", "{~t,b}", "{~t,a}", "{t,~c,~b,~a}", "{t}"}));
    EXPECT_EQ(s.labels, std::vector<const Term_*>{t});
  }
  {
    RecordingSink s(&m);
    TseitinCNFGenerator<RecordingSink> g(&m, &s, false);
    g(m.make_not(m.make_iff(a, b)));
    EXPECT_EQ(written(s), (V{"{a,b}", "{~b,~a}"}));
    EXPECT_TRUE(s.labels.empty());
  }
  {
    RecordingSink s(&m);
    TseitinCNFGenerator<RecordingSink> g(&m, &s, false);
    g(m.make_iff(a, m.make_not(b)));
    EXPECT_EQ(written(s), (V{"{~a,~b}", "{b,a}"}));
  }
  {
    // A top-level conjunction of literals: one unit each, no label.
    RecordingSink s(&m);
    TseitinCNFGenerator<RecordingSink> g(&m, &s, false);
    g(m.make_and(m.make_and(a, m.make_not(b)), c));
    EXPECT_EQ(written(s), (V{"{c}", "{~b}", "{a}"}));
    EXPECT_TRUE(s.labels.empty());
  }
  {
    // The iff gate's four clauses, then its unit.
    RecordingSink s(&m);
    TseitinCNFGenerator<RecordingSink> g(&m, &s, false);
    g(m.make_or(m.make_iff(a, b), m.make_and(c, d)));
    V got = written(s);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(V(got.begin(), got.begin() + 4), (V{"{~t,~a,b}", "{~t,a,~b}", "{t,~a,~b}", "{t,a,b}"}));
  }
  {
    // Full CNF: a clause still gets its gate, definitions and unit.
    RecordingSink s(&m);
    TseitinCNFGenerator<RecordingSink> g(&m, &s, true);
    g(m.make_or(a, b));
    EXPECT_EQ(written(s), (V{"{t,~b}", "{t,~a}", "{~t,b,a}", "{t}"}));
  }
}

// A spread guard gives, without a term per clause, the clauses and gates of
// the conjunction of the guarded conjuncts (the chain that adds one guarded
// conjunct at a time), with and without the simplifier's argument order.
TEST(CnfGeneratorSpreadTest, SpreadGuardGivesTheGuardedConjunctsClauses) {
  for (bool simplify : {false, true}) {
    for (int k = 0; k < 6; ++k) {
      // A manager per case: the chain's order follows the ids of terms
      // made for the first time.
      TermManager m;
      StdTermSimplifier standard(&m);
      m.set_simplify_enabled(simplify);
      m.set_simplifier(simplify ? &standard : nullptr);
      auto atom = [&](const char* name) { return m.make_constant(m.make_symbol(name, m.get_bool_type())); };
      const Term_* a = atom("a");
      const Term_* b = atom("b");
      const Term_* c = atom("c");
      const Term_* d = atom("d");
      const std::vector<std::vector<const Term_*>> cases = {
          {a, m.make_or(b, c)},
          {m.make_not(a), m.make_or(m.make_not(b), c), d},
          {m.make_iff(a, b), c},
          {m.make_or(a, m.make_and(b, c)), d},
          {m.make_not(m.make_and(a, b)), m.make_and(c, d)},
          {m.make_or(m.make_or(a, b), m.make_not(c)), m.make_iff(c, m.make_not(d)), a},
      };
      const Term_* g = m.make_not(atom("g"));
      const Term_* conj = cases[k][0];
      for (std::size_t i = 1; i < cases[k].size(); ++i) {
        conj = m.make_and(conj, cases[k][i]);
      }
      const Term_* whole_term = m.make_or(g, conj);
      // The conjuncts as a walk taking the first argument first meets them.
      std::vector<const Term_*> leaves;
      std::vector<const Term_*> todo{conj};
      while (!todo.empty()) {
        const Term_* t = todo.back();
        todo.pop_back();
        if (t->get_symbol() == m.get_and_symbol()) {
          todo.push_back(t->get_child(1));
          todo.push_back(t->get_child(0));
        } else {
          leaves.push_back(t);
        }
      }
      const Term_* chain = m.make_or(g, leaves[0]);
      for (std::size_t i = 1; i < leaves.size(); ++i) {
        chain = m.make_and(chain, m.make_or(g, leaves[i]));
      }
      RecordingSink spread(&m);
      TseitinCNFGenerator<RecordingSink> gs(&m, &spread, false);
      gs.set_spread_guard(g);
      gs(whole_term);
      RecordingSink plain(&m);
      TseitinCNFGenerator<RecordingSink> gp(&m, &plain, false);
      gp(chain);
      EXPECT_EQ(spread.clauses, plain.clauses) << "case " << k << ", simplifier " << simplify;
      EXPECT_EQ(spread.labels, plain.labels) << "case " << k << ", simplifier " << simplify;
      // Without the guard set the same disjunction is one gate.
      RecordingSink whole(&m);
      TseitinCNFGenerator<RecordingSink> gw(&m, &whole, false);
      gw(whole_term);
      EXPECT_NE(std::find(whole.labels.begin(), whole.labels.end(), whole_term), whole.labels.end()) << "case " << k;
      m.set_simplifier(nullptr);
    }
  }
}

// A sink whose engine is refuted for good once it has taken a given number
// of clauses.
struct RefutingSink : RecordingSink {
  RefutingSink(TermManager* m, std::size_t after) : RecordingSink(m), after(after) {}
  bool engine_refuted() const { return clauses.size() >= after; }
  std::size_t after;
};

TEST_F(CnfGeneratorTest, RefutedEngineGetsNoMoreConjuncts) {
  using V = std::vector<std::string>;
  const Term_* f = m.make_and(m.make_and(m.make_or(a, b), m.make_not(c)), m.make_and(d, m.make_or(a, c)));
  struct Case {
    std::size_t after;
    V clauses;
  };
  // The last conjunct is taken first; a conjunct begun is finished.
  for (const Case& k :
       {Case{100, V{"{c,a}", "{d}", "{~c}", "{b,a}"}}, Case{2, V{"{c,a}", "{d}"}}, Case{1, V{"{c,a}"}}, Case{0, V{}}}) {
    RefutingSink s(&m, k.after);
    TseitinCNFGenerator<RefutingSink> g(&m, &s, false);
    g(f);
    EXPECT_EQ(written(s), k.clauses) << "refuted after " << k.after;
  }
}

TEST_F(CnfGeneratorTest, SharedGatesKeepTheirLabel) {
  RecordingSink s(&m);
  TseitinCNFGenerator<RecordingSink> g(&m, &s, false);
  const Term_* inner = m.make_and(a, b);
  g(m.make_or(m.make_and(inner, c), m.make_and(inner, d)));
  // The shared inner AND is a gate of its own and a single leaf of its
  // parents: some clause holds it as a positive literal.
  EXPECT_NE(std::find(s.labels.begin(), s.labels.end(), inner), s.labels.end());
  bool leaf = false;
  for (const auto& cl : s.clauses) {
    for (const auto& l : cl) {
      leaf = leaf || (l.first == inner && !l.second && cl.size() == 2);
    }
  }
  EXPECT_TRUE(leaf);
}

TEST_F(CnfGeneratorTest, ClausesAndDefinitionsFollowBacktrackPoints) {
  RecordingSink s(&m);
  TseitinCNFGenerator<RecordingSink> g(&m, &s, false);
  const Term_* clause = m.make_or(a, b);
  g(clause);
  g(clause);
  EXPECT_EQ(s.clauses.size(), 1u) << "a clause is written once";
  g.push_backtrack_point();
  const Term_* cl2 = m.make_or(c, d);
  g(cl2);
  g(cl2);
  EXPECT_EQ(s.clauses.size(), 2u);
  g.pop_backtrack_point();
  g(cl2);
  EXPECT_EQ(s.clauses.size(), 3u) << "popped: written again";
  g(clause);
  EXPECT_EQ(s.clauses.size(), 3u) << "written outside any point: stays marked";

  // A gate formula: unit again each time, definitions once per push/pop.
  RecordingSink s2(&m);
  TseitinCNFGenerator<RecordingSink> g2(&m, &s2, false);
  const Term_* f = m.make_or(m.make_and(a, b), c);
  g2.push_backtrack_point();
  g2(f);
  const std::size_t once = s2.clauses.size();
  g2(f);
  EXPECT_EQ(s2.clauses.size(), once + 1) << "only the unit";
  g2.pop_backtrack_point();
  g2(f);
  EXPECT_EQ(s2.clauses.size(), 2 * once + 1) << "definitions written again after the pop";
}

TEST_F(CnfGeneratorTest, ErrorsNameTheConstruct) {
  RecordingSink s(&m);
  TseitinCNFGenerator<RecordingSink> g(&m, &s, false);
  const Term_* x = m.make_named_variable("x", m.get_bool_type());
  const Term_* q = m.make_forall(x, m.make_or(x, a));
  try {
    g(q);
    FAIL();
  } catch (const CNFGenerator::error& e) {
    EXPECT_EQ(e.get_msg(), "The CNF conversion does not support quantifiers");
  }
  try {
    g(m.make_or(m.make_and(a, m.get_true_term()), c));
    FAIL();
  } catch (const CNFGenerator::error& e) {
    EXPECT_EQ(e.get_msg(), "The CNF conversion does not support `true' and `false'");
  }
  // Nothing blocks the next call.
  g(m.make_or(m.make_and(a, b), c));
  EXPECT_FALSE(s.clauses.empty());
}

// Satisfiability of clauses over numbered variables with the first n fixed.
bool sat_with(std::vector<std::vector<std::pair<int, bool>>>& cls, std::vector<int>& val) {
  for (;;) {
    bool changed = false;
    for (const auto& cl : cls) {
      int open = -1, n_open = 0;
      bool sat = false;
      for (const auto& l : cl) {
        const int v = val[static_cast<std::size_t>(l.first)];
        if (v < 0) {
          open = static_cast<int>(&l - cl.data());
          ++n_open;
        } else if ((v == 1) != l.second) {
          sat = true;
        }
      }
      if (sat) {
        continue;
      }
      if (n_open == 0) {
        return false;
      }
      if (n_open == 1) {
        val[static_cast<std::size_t>(cl[static_cast<std::size_t>(open)].first)] =
            cl[static_cast<std::size_t>(open)].second ? 0 : 1;
        changed = true;
      }
    }
    if (!changed) {
      break;
    }
  }
  for (std::size_t v = 0; v < val.size(); ++v) {
    if (val[v] < 0) {
      for (int guess : {0, 1}) {
        std::vector<int> copy(val);
        copy[v] = guess;
        if (sat_with(cls, copy)) {
          return true;
        }
      }
      return false;
    }
  }
  return true;
}

TEST_F(CnfGeneratorTest, EquisatisfiableByTruthTable) {
  std::mt19937 rng(93);
  for (int round = 0; round < 14; ++round) {
    const int n_atoms = 3 + round % 10;
    std::vector<const Term_*> atoms;
    for (int i = 0; i < n_atoms; ++i) {
      atoms.push_back(atom(std::string("p").append(std::to_string(i))));
    }
    // Shared subformulas come from a pool that formulas draw from.
    std::vector<const Term_*> pool(atoms);
    auto grow = [&](int steps) {
      const Term_* t = pool[rng() % pool.size()];
      for (int i = 0; i < steps; ++i) {
        const Term_* o = pool[rng() % pool.size()];
        switch (rng() % 5) {
          case 0:
            t = m.make_and(t, o);
            break;
          case 1:
            t = m.make_or(t, o);
            break;
          case 2:
            t = m.make_iff(t, o);
            break;
          case 3:
            t = m.make_not(m.make_or(t, o));
            break;
          default:
            t = m.make_and(m.make_not(t), o);
        }
        if (rng() % 3 == 0) {
          pool.push_back(t);
        }
      }
      return t;
    };
    RecordingSink s(&m);
    TseitinCNFGenerator<RecordingSink> g(&m, &s, round % 4 == 3);
    std::vector<std::vector<const Term_*>> live{{}};
    for (int step = 0; step < 8; ++step) {
      const unsigned op = rng() % 6;
      if (op == 0) {
        g.push_backtrack_point();
        s.push();
        live.emplace_back();
      } else if (op == 1 && live.size() > 1) {
        g.pop_backtrack_point();
        s.pop();
        live.pop_back();
      } else {
        const Term_* f = grow(1 + static_cast<int>(rng() % 6));
        g(f);
        live.back().push_back(f);
      }
      // Number the terms: atoms first, then every other term named.
      std::map<const Term_*, int> num;
      for (int i = 0; i < n_atoms; ++i) {
        num[atoms[static_cast<std::size_t>(i)]] = i;
      }
      std::vector<std::vector<std::pair<int, bool>>> cls;
      for (const auto& cl : s.clauses) {
        std::vector<std::pair<int, bool>> out;
        for (const auto& l : cl) {
          auto it = num.emplace(l.first, static_cast<int>(num.size())).first;
          out.emplace_back(it->second, l.second);
        }
        cls.push_back(out);
      }
      std::vector<const Term_*> formulas;
      for (const auto& level : live) {
        formulas.insert(formulas.end(), level.begin(), level.end());
      }
      for (unsigned mask = 0; mask < (1u << n_atoms); ++mask) {
        std::map<const Term_*, bool> memo;
        std::function<bool(const Term_*)> eval = [&](const Term_* t) -> bool {
          auto hit = memo.find(t);
          if (hit != memo.end()) {
            return hit->second;
          }
          bool r;
          const Symbol* sy = t->get_symbol();
          if (sy == m.get_and_symbol()) {
            r = eval(t->get_child(0)) && eval(t->get_child(1));
          } else if (sy == m.get_or_symbol()) {
            r = eval(t->get_child(0)) || eval(t->get_child(1));
          } else if (sy == m.get_iff_symbol()) {
            r = eval(t->get_child(0)) == eval(t->get_child(1));
          } else if (sy == m.get_not_symbol()) {
            r = !eval(t->get_child(0));
          } else {
            r = (mask >> num.at(t)) & 1u;
          }
          return memo[t] = r;
        };
        bool expected = true;
        for (const Term_* f : formulas) {
          expected = expected && eval(f);
        }
        std::vector<int> val(num.size(), -1);
        for (int i = 0; i < n_atoms; ++i) {
          val[static_cast<std::size_t>(i)] = static_cast<int>((mask >> i) & 1u);
        }
        ASSERT_EQ(sat_with(cls, val), expected) << "round " << round << " step " << step << " mask " << mask;
      }
    }
  }
}

}  // namespace
}  // namespace zolt::testutil
