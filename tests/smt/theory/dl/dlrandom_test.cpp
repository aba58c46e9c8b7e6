// Random tell, push, check, pop and retract sequences on graphs of up to 12
// nodes: every answer is compared with Bellman-Ford over the pushed edges
// from scratch, every conflict must be a cycle of pushed edges of negative
// weight, every consistent check must leave a potential that satisfies the
// pushed edges, and every lemma learnt on the way must be valid (z3 and cvc5
// refute its negation).
#include "smt/theory/dl/dl_test_util.h"
#include "smt/theory/euf/smt_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace dl_test {
namespace {

using zolt::dl::Graph;

// Drives a difference-logic solver with random operations while keeping an independent model
// beside it: the constraints told, the edges they stand for and the stack of pushed ids. Edges run
// from one node to another with a weight w and mean value(to) <= value(from) + w, node 0 standing
// for zero. At a check the pushed edges are gathered from the model and judged by a plain
// Bellman-Ford run, whose verdict the solver must match. Lemmas are drained after the check and
// handed to an oracle, which is run once at the end over the questions of all sequences.
struct RefEdge {
  int from;
  int to;
  DNumber w;
};

// True when the edges hold a cycle of negative weight.
bool bellman_ford_negative(int nodes, const std::vector<RefEdge>& edges) {
  // Starting all distances at zero acts like an extra source with a zero edge to each node, so a
  // cycle is found wherever it lies, even in a part that node 0 cannot reach.
  std::vector<DNumber> d(static_cast<std::size_t>(nodes), DNumber::zero());
  // Without a negative cycle a shortest path has at most nodes - 1 edges, so some round up to the
  // last changes nothing. Edges 0 to 1 of weight 1 and 1 to 0 of weight -2 sum to -1, so the
  // distances keep falling and the loop runs out.
  for (int round = 0; round <= nodes; ++round) {
    bool changed = false;
    for (const RefEdge& e : edges) {
      const DNumber cand = d[e.from] + e.w;
      if (zolt::la::cmp(cand, d[e.to]) < 0) {
        d[e.to] = cand;
        changed = true;
      }
    }
    if (!changed) {
      return false;
    }
  }
  return true;
}

// The position in edges matters: the solver's edge id is 2 * constraint + position. A bound has
// one edge; an equality has the upper edge at 0 and the lower edge at 1.
struct Told {
  std::vector<RefEdge> edges;
};

TEST(DlRandom, SequencesAgreeWithBellmanFordFromScratch) {
  std::mt19937 rng(4242);
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<World>> worlds;
  std::size_t lemma_questions = 0;
  int sat_checks = 0, unsat_checks = 0, retracts = 0;
  unsigned long searches_total = 0;
  for (int seq = 0; seq < 300; ++seq) {
    const bool ints = seq % 3 == 2;
    const int nvars = 1 + static_cast<int>(rng() % 11);
    worlds.push_back(std::make_unique<World>(nvars, ints));
    World& w = *worlds.back();
    // The settings cycle with different periods, so 300 sequences go through the 60 combinations
    // of number sort, lemma mode and duplicate check five times. The threshold follows the parity
    // of the mode: 0 for modes 0 and 2, 0.5 for 1 and 3.
    w.cfg.theory.la.dl_lemma_mode = static_cast<int>(seq % 4);
    w.cfg.theory.la.dl_lemma_dup_check = seq % 5 == 0;
    w.cfg.theory.la.dl_lemma_threshold = seq % 2 ? 0.5f : 0.0f;
    Graph& g = w.solver.graph();
    // Adds the graph's search count when the sequence's scope ends, which also covers the early
    // return of a failed ASSERT.
    struct Tally {
      unsigned long& total;
      Graph& g;
      ~Tally() { total += g.searches_; }
    } tally{searches_total, g};
    std::map<int, Told> told;
    std::vector<int> stack;
    std::vector<int> free_ids;
    int next_id = 1;
    auto pushed_edges = [&]() {
      std::vector<RefEdge> es;
      for (int c : stack) {
        es.insert(es.end(), told[c].edges.begin(), told[c].edges.end());
      }
      return es;
    };
    for (int step = 0; step < 70; ++step) {
      const unsigned op = rng() % 10;
      // Told but not pushed. Pushes and retractions draw from this list alone, so no constraint is
      // pushed twice or retracted while on the stack.
      std::vector<int> idle;
      for (const auto& [c, t] : told) {
        if (std::find(stack.begin(), stack.end(), c) == stack.end()) {
          idle.push_back(c);
        }
      }
      if (op < 3 && told.size() < 24) {
        int c;
        // Reusing the id of a retracted constraint shows whether anything of its former edges
        // stayed behind.
        if (!free_ids.empty() && rng() % 2) {
          c = free_ids.back();
          free_ids.pop_back();
        } else {
          c = next_id++;
        }
        const int x = 1 + static_cast<int>(rng() % nvars);
        int y = static_cast<int>(rng() % (nvars + 1));
        // A difference of a variable with itself becomes a bound on that variable alone, written
        // with node 0 and a null row below.
        if (y == x) {
          y = 0;
        }
        const int kind = 1 + static_cast<int>(rng() % 3);
        const bool strict = !ints && kind != 2 && rng() % 3 == 0;
        const long kc = static_cast<long>(rng() % 14) - 5;
        // Kind 1 is x - y >= k, kind 2 equality, kind 3 x - y <= k. A strict bound moves k by one
        // infinitesimal: x - y < 3 becomes x - y <= 3 - delta, and x - y > 3 becomes x - y >= 3 +
        // delta.
        DNumber k(QNumber(kc), strict ? (kind == 3 ? -1 : 1) : 0);
        const DNumber minus_k = DNumber::zero() - k;
        Told t;
        if (kind == 3) {
          t.edges.push_back({y, x, k});
        } else if (kind == 1) {
          // x - y >= k is the same as y <= x - k, hence the reversed edge with the negated weight.
          t.edges.push_back({x, y, minus_k});
        } else {
          t.edges.push_back({y, x, k});
          t.edges.push_back({x, y, minus_k});
        }
        if (kind == 2) {
          // An equality is never strict, so the rational part of k is its whole value and can go
          // into the term.
          w.mapper.map_constr_to_lit(
              c, zolt::mk_tlit(w.m.make_equal(w.node(x), w.m.make_plus(w.node(y), w.m.make_number(k.get_c())))));
        } else {
          w.name_edge(c, t.edges[0].from, t.edges[0].to, t.edges[0].w);
        }
        const Equation row = World::diff(x, y);
        const Equation* r = y == 0 ? nullptr : &row;
        if (kind == 3) {
          w.solver.tell_upper_bound(c, x, r, k);
        } else if (kind == 1) {
          w.solver.tell_lower_bound(c, x, r, k);
        } else {
          w.solver.tell_equal_bound(c, x, r, k);
        }
        ASSERT_TRUE(w.solver.has_constraint(c));
        told[c] = t;
      } else if (op < 6 && !idle.empty()) {
        const int c = idle[rng() % idle.size()];
        w.solver.push_constraint(c);
        stack.push_back(c);
      } else if (op < 8) {
        const bool ok = w.solver.check(false);
        const std::vector<RefEdge> es = pushed_edges();
        ASSERT_EQ(ok, !bellman_ford_negative(nvars + 1, es)) << "seq " << seq << " step " << step;
        EXPECT_EQ(w.solver.is_unsat(), !ok);
        if (ok) {
          ++sat_checks;
          for (const RefEdge& e : es) {
            // The potential must satisfy the edges as they are pushed now: value(to) - value(from)
            // <= w.
            EXPECT_LE(zolt::la::cmp(*g.saved_beta_.find(e.to), *g.saved_beta_.find(e.from) + e.w), 0);
          }
        } else {
          ++unsat_checks;
          // A closed walk of pushed edges of negative weight, its ids
          // those of the conflict set.
          const std::vector<int>& cyc = g.cur_conflict_;
          ASSERT_FALSE(cyc.empty());
          std::vector<int> cs;
          w.solver.get_conflict_set(&cs);
          ASSERT_EQ(cs.size(), cyc.size());
          DNumber total;
          for (std::size_t i = 0; i < cyc.size(); ++i) {
            EXPECT_EQ(cs[i], cyc[i] / 2);
            EXPECT_NE(std::find(stack.begin(), stack.end(), cyc[i] / 2), stack.end());
            const zolt::dl::Edge e = g.get_edge(cyc[i]);
            const zolt::dl::Edge next = g.get_edge(cyc[(i + 1) % cyc.size()]);
            EXPECT_EQ(e.to, next.from);
            // Edge id 7, for example, belongs to constraint 3 and is its second edge, so it must
            // match told[3].edges[1].
            const RefEdge& want = told[cyc[i] / 2].edges[cyc[i] % 2];
            EXPECT_EQ(e.from, want.from);
            EXPECT_EQ(e.to, want.to);
            EXPECT_EQ(zolt::la::cmp(e.weight, want.w), 0);
            total += e.weight;
          }
          // The infinitesimal part counts: x - y < 0 with y - x <= 0 gives a total of 0 - delta,
          // which is below zero and a real conflict.
          EXPECT_LT(zolt::la::cmp(total, DNumber::zero()), 0) << "seq " << seq << " step " << step;
          // Mostly backtrack at once, as the engine does; sometimes push
          // and check on, which finds the same cycle again.
          for (unsigned n = rng() % 4; n > 0 && !stack.empty(); --n) {
            w.solver.pop_constraint(stack.back());
            stack.pop_back();
          }
        }
        EXPECT_FALSE(g.has_negative_cycle(g.saved_beta_));
        while (w.solver.has_lemmas()) {
          // Copied before get_lemma takes the lemma off the queue, since its term is still needed
          // for the oracle. Draining goes on past the cap of 400 questions; otherwise this loop
          // would not end.
          const Graph::Lemma l = g.lemmas_.front();
          std::vector<zolt::TheoryLit> lits;
          w.solver.get_lemma(lits);
          EXPECT_EQ(lits.size(), l.second.size());
          if (lemma_questions < 400) {
            oracle.expect(oracle.add(w.m, {{l.first, false}}), false, "lemma " + std::to_string(lemma_questions));
            ++lemma_questions;
          }
        }
      } else if (op < 9 && !stack.empty()) {
        const bool was_unsat = w.solver.is_unsat();
        EXPECT_EQ(w.solver.pop_constraint(stack.back()), stack.back());
        stack.pop_back();
        // A pop must clear an unsat state whichever constraint it removes; the next check decides
        // afresh.
        EXPECT_FALSE(w.solver.is_unsat() && was_unsat);
      } else if (!idle.empty() && rng() % 3 == 0) {
        const int c = idle[rng() % idle.size()];
        w.solver.retract_bound(c);
        EXPECT_FALSE(w.solver.has_constraint(c));
        told.erase(c);
        free_ids.push_back(c);
        ++retracts;
      }
    }
  }
  // Lower limits on what the random run reached, so that the comparisons above cannot pass merely
  // because hardly anything happened.
  EXPECT_GT(sat_checks, 200);
  EXPECT_GT(unsat_checks, 200);
  EXPECT_GT(retracts, 100);
  EXPECT_GT(lemma_questions, 30u);
  EXPECT_GT(searches_total, 100u);
  for (const char* solver : {"z3", "cvc5"}) {
    oracle.check(solver);
  }
}

}  // namespace
}  // namespace dl_test
