// The closure against independent answers on random conjunctions of
// equalities, disequalities and predicate literals over a few constants and
// unary and binary functions, with random checkpoints and backtracks: a
// brute-force congruence closure after every step, a fresh closure after
// every backtrack, and z3 or cvc5 on every verdict, conflict and reason.

#include "euf_test_util.h"
#include "smt_oracle.h"

#include "smt/dpll/theoryeqpropagator.h"

#include <random>

namespace euf_test {
namespace {

typedef std::pair<const Term_*, bool> DiffLit;

struct DiffRun {
  // Over integers, numerals join the leaves: distinct values conflict.
  DiffRun(unsigned seed, bool ints) : rng(seed) {
    const Type* S = ints ? v.I : v.U;
    for (const char* n : {"c0", "c1", "c2"}) {
      consts.push_back(v.cnst(n, S));
    }
    if (ints) {
      for (int k = 0; k < 2; ++k) {
        consts.push_back(v.num(k));
      }
    }
    f = v.fun("f", {S}, S);
    g = v.fun("g", {S, S}, S);
    P = v.fun("P", {S}, v.B);
    Q = v.fun("Q", {S, S}, v.B);
    for (int i = 0; i < 14; ++i) {
      atoms.push_back(atom());
    }
    // Constants bound to values, so that values meet in classes.
    for (int i = 0; ints && i < 4; ++i) {
      const Term_* c = consts[pick(3)];  // drawn before the value
      atoms.push_back(v.eq(c, v.num(static_cast<int>(pick(2)))));
    }
  }

  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

  const Term_* term(int depth) {
    // Shallow and shared: congruences between atoms are common.
    if (depth == 0 || pick(2) == 0) {
      return consts[pick(consts.size())];
    }
    if (pick(2)) {
      return v.app(f, {term(depth - 1)});
    }
    return v.app(g, {term(depth - 1), term(depth - 1)});
  }

  const Term_* atom() {
    switch (pick(4)) {
      case 0:
        return v.app(P, {term(2)});
      case 1:
        return v.app(Q, {term(1), term(1)});
      default: {
        const Term_* a = term(2);
        const Term_* b = term(2);
        while (b == a || (v.m.is_number(a->get_symbol()) && v.m.is_number(b->get_symbol()))) {
          b = term(2);
        }
        return v.eq(a, b);
      }
    }
  }

  std::mt19937 rng;
  Vocabulary v;
  std::vector<const Term_*> consts;
  const Symbol *f, *g, *P, *Q;
  std::vector<const Term_*> atoms;
};

// Literals as the closure reports them: the first negated when asked.
std::vector<DiffLit> reported(const std::vector<const Term_*>& lits, bool negate_first) {
  std::vector<DiffLit> out;
  for (std::size_t i = 0; i < lits.size(); ++i) {
    out.push_back({lits[i], !(i == 0 && negate_first)});
  }
  return out;
}

std::string show(const std::vector<DiffLit>& lits) {
  std::string out;
  for (auto& l : lits) {
    out += (l.second ? "" : "not ") + l.first->to_str() + "; ";
  }
  return out;
}

// Runs one random session; queues oracle questions with the answers the
// closure gave. Returns the number of checks made.
std::size_t run_session(unsigned seed, smt_oracle::Oracle& oracle) {
  DiffRun r(seed, seed % 4 == 1);
  TermManager& m = r.v.m;
  Solver s(&m);
  s.proofs_enabled = seed % 2 == 0;
  // Kept told atoms (and level-0 constraints recorded for proofs).
  s.keep_told = seed % 3 == 0;
  RecordingPropagator rec;
  s.set_eq_propagator(&rec);
  for (const Term_* a : r.atoms) {
    s.tell_atom(a);
  }
  const std::vector<const Term_*> told = subterms(r.atoms);
  struct Entry {
    std::size_t first;  // level
    DiffLit second;     // literal
    bool pair;          // pushed as an equality between two terms
  };
  std::vector<Entry> trail;
  std::size_t level = 0;
  std::size_t checks = 0;
  // Undo size and live nodes before each open checkpoint.
  std::vector<std::pair<std::size_t, uint64_t>> marks;
  std::string where = "seed " + std::to_string(seed);

  auto surviving = [&]() {
    std::vector<DiffLit> out;
    for (auto& e : trail) {
      out.push_back(e.second);
    }
    return out;
  };
  auto naive_for = [&](const std::vector<DiffLit>& lits) {
    std::vector<const Term_*> as = r.atoms;
    for (auto& l : lits) {
      as.push_back(l.first);
    }
    return NaiveClosure(m, as);
  };
  auto ask = [&](const std::vector<DiffLit>& lits, bool sat, const std::string& what) {
    oracle.expect(oracle.add(m, lits), sat, where + ": " + what);
  };

  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(where + " step " + std::to_string(step));
    // What was propagated before this step was checked then, or was
    // taken back by a backtrack.
    rec.seen.clear();
    unsigned act = r.pick(20);
    if (act < 5) {
      marks.push_back({s.get_undo_size(), s.stats.nodes_created - s.stats.nodes_deleted});
      s.push_checkpoint();
      ++level;
      continue;
    }
    if (act < 9 && level > 0) {
      std::size_t n = 1 + r.pick(static_cast<unsigned>(level));
      s.backtrack(n);
      level -= n;
      while (!trail.empty() && trail.back().first > level) {
        trail.pop_back();
      }
      // The stack and the live nodes are back to where the checkpoint
      // was pushed.
      marks.resize(level + 1);
      EXPECT_EQ(s.get_undo_size(), marks.back().first);
      EXPECT_EQ(s.stats.nodes_created - s.stats.nodes_deleted, marks.back().second);
      marks.pop_back();
      // Exact undo: the classes are those of a fresh closure fed the
      // surviving literals.
      Solver fresh(&m);
      for (const Term_* a : r.atoms) {
        fresh.tell_atom(a);
      }
      for (auto& e : trail) {
        if (e.pair) {
          fresh.push_constraint(e.second.first->get_child(0), e.second.first->get_child(1), e.second.second);
        } else {
          fresh.push_constraint(e.second.first, e.second.second);
        }
      }
      EXPECT_TRUE(s.check()) << where;
      EXPECT_EQ(partition_of(s, told), partition_of(fresh, told)) << where << " step " << step;
      ++checks;
      continue;
    }
    // Push a literal of an atom not assigned yet, as the engine would
    // (now and then of any atom), sometimes as an equality between two
    // terms.
    bool any = r.pick(8) == 0;
    std::vector<const Term_*> free;
    for (const Term_* a : r.atoms) {
      bool assigned = false;
      for (auto& e : trail) {
        const Term_* t = e.second.first;
        assigned = assigned || t == a ||
                   (e.pair && m.is_equality(a->get_symbol()) &&
                    t == zolt::make_interface_equality(&m, a->get_child(0), a->get_child(1)));
      }
      if (any || !assigned) {
        free.push_back(a);
      }
    }
    if (free.empty()) {
      continue;
    }
    const Term_* atom = free[r.pick(free.size())];
    bool value = r.pick(2) != 0;
    bool pair = m.is_equality(atom->get_symbol()) && r.pick(3) == 0;
    if (pair) {
      s.push_constraint(atom->get_child(0), atom->get_child(1), value);
      atom = zolt::make_interface_equality(&m, atom->get_child(0), atom->get_child(1));
    } else {
      s.push_constraint(atom, value);
    }
    trail.push_back({level, {atom, value}, pair});
    std::vector<DiffLit> lits = surviving();
    NaiveClosure naive = naive_for(lits);
    bool sat = naive.run(lits);
    EXPECT_EQ(s.check(), sat) << where << " step " << step;
    ask(lits, s.check(), "verdict at step " + std::to_string(step));
    ++checks;
    if (!s.check()) {
      std::vector<const Term_*> conf;
      bool nf = false;
      zolt::proof::release(s.get_conflict(conf, nf));
      std::vector<DiffLit> cl = reported(conf, nf);
      EXPECT_FALSE(cl.empty()) << where;
      NaiveClosure alone = naive_for(cl);
      EXPECT_FALSE(alone.run(cl)) << where << ": conflict explanation is satisfiable: " << show(cl);
      ask(cl, false, "conflict at step " + std::to_string(step));
      // Leave the conflict as the engine would.
      if (level == 0) {
        s.reset();
        for (const Term_* a : r.atoms) {
          s.tell_atom(a);
        }
        trail.clear();
      } else {
        std::size_t n = 1 + r.pick(static_cast<unsigned>(level));
        s.backtrack(n);
        level -= n;
        marks.resize(level);
        while (!trail.empty() && trail.back().first > level) {
          trail.pop_back();
        }
      }
      continue;
    }
    EXPECT_EQ(partition_of(s, told), naive.classes(told)) << where << " step " << step;
    // Every implied atom holds, and its reason with the atom negated is
    // inconsistent.
    const Term_* imp;
    bool neg;
    std::size_t pos;
    std::vector<std::tuple<const Term_*, bool, std::size_t>> implied;
    while (s.get_next_implied(&imp, &neg, &pos)) {
      implied.push_back({imp, neg, pos});
    }
    for (auto& [ia, in, ip] : implied) {
      // Like the engine, ask only about atoms not assigned already.
      bool assigned = false;
      for (auto& e : trail) {
        assigned = assigned || e.second.first == ia;
      }
      if (assigned || ia == m.get_true_term() || ia == m.get_false_term()) {
        continue;
      }
      EXPECT_TRUE(naive.same(ia, in ? m.get_false_term() : m.get_true_term())) << where;
      std::vector<const Term_*> reason;
      bool nf = false;
      auto before = partition_of(s, told);
      std::size_t size = s.get_undo_size();
      // Equalities pushed between two terms give their implied atoms no
      // position; those are explained in the current state.
      bool positional = ip > 0 && r.pick(2) == 0;
      zolt::proof::release(positional ? s.get_implied_reason(ia, ip, in, reason, nf)
                                      : s.get_implied_reason(ia, in, reason, nf));
      EXPECT_EQ(partition_of(s, told), before) << where;
      EXPECT_EQ(s.get_undo_size(), size) << where;
      EXPECT_TRUE(s.check()) << where;
      std::vector<DiffLit> rl = reported(reason, nf);
      rl.push_back({ia, in});
      NaiveClosure rn = naive_for(rl);
      EXPECT_FALSE(rn.run(rl)) << where << ": reason does not imply its atom: " << show(rl);
      ask(rl, false, "reason of " + ia->to_str());
      ++checks;
    }
    // Equalities handed to the propagator hold.
    for (auto& e : rec.seen) {
      EXPECT_TRUE(naive.same(e.first, e.second)) << where;
    }
  }
  return checks;
}

void run_differential(unsigned first_seed, unsigned seeds, const std::string& solver) {
  std::size_t checks = 0;
  smt_oracle::Oracle oracle;
  for (unsigned seed = first_seed; seed < first_seed + seeds; ++seed) {
    checks += run_session(seed, oracle);
  }
  EXPECT_GT(checks, 100u);
  oracle.check(solver);
}

TEST(EufDifferentialTest, RandomSessionsAgreeWithBruteForceAndZ3) { run_differential(1, 40, "z3"); }

TEST(EufDifferentialTest, RandomSessionsAgreeWithCvc5) { run_differential(1001, 15, "cvc5"); }

}  // namespace
}  // namespace euf_test
