// Small random transition systems for the IC3 engine's bounded checks:
// Boolean and integer state variables (integers kept in 0..7 by their
// updates), a Boolean and an integer input, an invariant and a live
// property; written as engine input (terms of a term manager) and as
// SMT-LIB 2 text, and decided by brute force over the explicit state
// graph: shortest counterexamples, shortest lassos as the bounded model
// checker counts them, and whether a trace of partial states (or a
// Boolean invariant) is a real witness.
#ifndef TELD_TESTS_IC3_SMALL_SYSTEMS_H
#define TELD_TESTS_IC3_SMALL_SYSTEMS_H

#include "ic3/model/modelmanager.h"
#include "ic3/model/transitionsystem.h"

#include "reference_checker.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ic3_small {

using zolt::Term_;
using zolt::TermManager;
using zolt::TheoryLit;
using Witness = std::vector<std::vector<TheoryLit>>;

constexpr long kTop = 7;

struct System {
  std::vector<const Term_*> vars;   // state variables, Booleans first
  std::vector<const Term_*> nexts;  // their next-state copies
  std::vector<const Term_*> inputs;
  std::vector<const Term_*> updates;  // the next value of each state variable
  const Term_* init = nullptr;
  const Term_* trans = nullptr;
  const Term_* invar = nullptr;
  const Term_* live = nullptr;
};

inline bool is_bool(TermManager& m, const Term_* v) { return v->get_symbol()->get_output_type() == m.get_bool_type(); }

// The system of a seed, over fresh variables named with prefix.
class Generator {
 public:
  Generator(TermManager& m, uint32_t seed, const std::string& prefix, bool booleans_only)
      : m_(m), rng_(seed), booleans_only_(booleans_only) {
    const int nb = booleans_only ? 3 : 1 + draw(2);
    const int ni = booleans_only ? 0 : 1 + draw(2);
    for (int i = 0; i < nb + ni; ++i) {
      const zolt::Type* t = i < nb ? m.get_bool_type() : m.get_int_type();
      const std::string n = prefix + (i < nb ? "b" : "x") + std::to_string(i);
      sys_.vars.push_back(m.make_constant(m.make_symbol(n, t)));
      sys_.nexts.push_back(m.make_constant(m.make_symbol(n + ".next", t)));
    }
    sys_.inputs.push_back(m.make_constant(m.make_symbol(prefix + "in", m.get_bool_type())));
    if (!booleans_only && draw(2) == 0) {
      sys_.inputs.push_back(m.make_constant(m.make_symbol(prefix + "iv", m.get_int_type())));
    }
  }

  System make() {
    System& s = sys_;
    s.init = m_.get_true_term();
    for (const Term_* v : s.vars) {
      const int how = draw(3);
      const long c = draw(kTop + 1);
      if (is_bool(m_, v)) {
        if (how < 2) s.init = m_.make_and(s.init, how == 0 ? v : m_.make_not(v));
      } else if (how < 2) {
        s.init = m_.make_and(s.init, m_.make_equal(v, num(c)));
      } else {
        s.init = m_.make_and(s.init, m_.make_and(m_.make_leq(num(0), v), m_.make_leq(v, num(c))));
      }
    }
    s.trans = m_.get_true_term();
    for (std::size_t i = 0; i < s.vars.size(); ++i) {
      const Term_* u = is_bool(m_, s.vars[i]) ? bool_expr(2, true) : int_expr(s.vars[i], 2);
      s.updates.push_back(u);
      s.trans = m_.make_and(s.trans, is_bool(m_, u) ? m_.make_iff(s.nexts[i], u) : m_.make_equal(s.nexts[i], u));
    }
    for (const Term_* in : s.inputs) {
      if (!is_bool(m_, in)) {
        s.trans = m_.make_and(s.trans, m_.make_and(m_.make_leq(num(0), in), m_.make_leq(in, num(kTop))));
      }
    }
    s.invar = bool_expr(1, false);
    s.live = bool_expr(1, false);
    return s;
  }

 private:
  int draw(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  const Term_* num(long n) { return m_.make_number(static_cast<int>(n)); }
  const Term_* pick(const std::vector<const Term_*>& from, bool ints) {
    std::vector<const Term_*> c;
    for (const Term_* v : from) {
      if (is_bool(m_, v) != ints) c.push_back(v);
    }
    if (c.empty()) return nullptr;
    const int i = draw(static_cast<int>(c.size()));
    return c[static_cast<std::size_t>(i)];
  }
  // Wraps a sum of two values in 0..7 back into 0..7.
  const Term_* wrap(const Term_* e) { return m_.make_term_ite(m_.make_leq(e, num(kTop)), e, m_.make_plus(e, num(-8))); }

  const Term_* bool_atom(bool inputs) {
    const int kind = draw(booleans_only_ ? 2 : 5);
    const Term_* x = pick(sys_.vars, true);
    if (kind == 0 || x == nullptr) {
      const Term_* b = (inputs && draw(3) == 0) ? sys_.inputs[0] : pick(sys_.vars, false);
      if (draw(2) == 0) return m_.make_not(b);
      return b;
    }
    if (kind == 1 && !booleans_only_) return m_.make_leq(x, num(draw(kTop + 1)));
    if (kind == 1) return pick(sys_.vars, false);
    if (kind == 2) return m_.make_equal(x, num(draw(kTop + 1)));
    const Term_* y = pick(sys_.vars, true);
    if (kind == 3) return m_.make_leq(x, y);
    return m_.make_not(m_.make_leq(x, num(draw(kTop + 1))));
  }

  const Term_* bool_expr(int depth, bool inputs) {
    if (depth == 0 || draw(3) == 0) return bool_atom(inputs);
    const int op = draw(3);
    const Term_* a = bool_expr(depth - 1, inputs);
    if (op == 2) return m_.make_not(a);
    const Term_* b = bool_expr(depth - 1, inputs);
    return op == 0 ? m_.make_and(a, b) : m_.make_or(a, b);
  }

  const Term_* int_expr(const Term_* v, int depth) {
    const int kind = draw(depth > 0 ? 6 : 5);
    switch (kind) {
      case 0:
        return v;
      case 1:
        return num(draw(kTop + 1));
      case 2:
        return wrap(m_.make_plus(v, num(1)));
      case 3: {
        const Term_* w = sys_.inputs.size() > 1 && draw(2) == 0 ? sys_.inputs[1] : pick(sys_.vars, true);
        return wrap(m_.make_plus(v, w));
      }
      case 4:
        return sys_.inputs.size() > 1 ? sys_.inputs[1] : v;
      default: {
        const Term_* c = bool_expr(1, true);
        const Term_* a = int_expr(v, depth - 1);
        const Term_* b = int_expr(v, depth - 1);
        return m_.make_term_ite(c, a, b);
      }
    }
  }

  TermManager& m_;
  std::mt19937 rng_;
  bool booleans_only_;
  System sys_;
};

inline std::vector<long> values_of(TermManager& m, const Term_* v) {
  std::vector<long> d;
  for (long i = 0; i <= (is_bool(m, v) ? 1 : kTop); ++i) d.push_back(i);
  return d;
}

// The explicit state graph of a system.
class Graph {
 public:
  Graph(TermManager& m, const System& s) : m_(m), s_(s), eval_(m) {
    states_ = product(s.vars);
    inputs_ = product(s.inputs);
    for (std::size_t i = 0; i < states_.size(); ++i) index_[key(states_[i])] = static_cast<int>(i);
    succ_.resize(states_.size());
    for (std::size_t i = 0; i < states_.size(); ++i) {
      initial_.push_back(eval_(s.init, states_[i]) != 0);
      bad_.push_back(eval_(s.invar, states_[i]) == 0);
      failing_.push_back(eval_(s.live, states_[i]) == 0);
      for (std::size_t u = 0; u < inputs_.size(); ++u) {
        const int j = successor(static_cast<int>(i), inputs_[u]);
        auto& out = succ_[i];
        if (std::find(out.begin(), out.end(), j) == out.end()) out.push_back(j);
      }
    }
    dist_.assign(states_.size(), -1);
    std::vector<int> queue;
    for (std::size_t i = 0; i < states_.size(); ++i) {
      if (initial_[i]) {
        dist_[i] = 0;
        queue.push_back(static_cast<int>(i));
      }
    }
    for (std::size_t q = 0; q < queue.size(); ++q) {
      for (int j : succ_[static_cast<std::size_t>(queue[q])]) {
        if (dist_[static_cast<std::size_t>(j)] < 0) {
          dist_[static_cast<std::size_t>(j)] = dist_[static_cast<std::size_t>(queue[q])] + 1;
          queue.push_back(j);
        }
      }
    }
  }

  // The length (steps) of a shortest path to a bad state; -1 for none.
  int shortest_violation() const {
    int best = -1;
    for (std::size_t i = 0; i < states_.size(); ++i) {
      if (bad_[i] && dist_[i] >= 0 && (best < 0 || dist_[i] < best)) best = dist_[i];
    }
    return best;
  }

  // The least depth k of a path s0..sk with s_j = s_k for a j <= k - 2 and
  // the live signal false at some s_m, j + 2 <= m <= k; -1 for none.
  int shortest_lasso() const {
    int best = -1;
    const std::size_t n = states_.size();
    std::vector<int> d(2 * n);
    std::vector<int> queue;
    for (std::size_t q = 0; q < n; ++q) {
      if (dist_[q] < 0) continue;
      // Walks from q: position 1 does not count, later ones set the flag.
      std::fill(d.begin(), d.end(), -1);
      queue.clear();
      for (int s : succ_[q]) {
        if (d[2 * static_cast<std::size_t>(s)] < 0) {
          d[2 * static_cast<std::size_t>(s)] = 1;
          queue.push_back(2 * s);
        }
      }
      int loop = -1;
      for (std::size_t h = 0; h < queue.size() && loop < 0; ++h) {
        const int node = queue[h];
        const std::size_t s = static_cast<std::size_t>(node / 2);
        for (int t : succ_[s]) {
          const int flag = (node % 2) | (failing_[static_cast<std::size_t>(t)] ? 1 : 0);
          const std::size_t next = 2 * static_cast<std::size_t>(t) + static_cast<std::size_t>(flag);
          if (d[next] >= 0) continue;
          d[next] = d[static_cast<std::size_t>(node)] + 1;
          if (static_cast<std::size_t>(t) == q && flag == 1) {
            loop = d[next];
            break;
          }
          queue.push_back(static_cast<int>(next));
        }
      }
      if (loop >= 0 && (best < 0 || dist_[q] + loop < best)) best = dist_[q] + loop;
    }
    return best;
  }

  // Whether some path of the system meets the states (cubes of literals
  // over state variables and inputs, a cube's inputs driving its step)
  // and ends in a bad state, or with loop >= 0 closes back to the state
  // at loop with the live signal false in between.
  bool meets(const Witness& w, int loop) const {
    const int n = static_cast<int>(w.size());
    if (n == 0 || (loop >= 0 && loop >= n - 1)) return false;
    // (state, state at loop, live signal failed since loop)
    struct Node {
      int s, q, flag;
      bool operator==(const Node& o) const { return s == o.s && q == o.q && flag == o.flag; }
    };
    std::vector<Node> layer;
    for (std::size_t i = 0; i < states_.size(); ++i) {
      if (initial_[i]) layer.push_back({static_cast<int>(i), -1, 0});
    }
    for (int k = 0; k < n; ++k) {
      const std::vector<TheoryLit>& cube = w[static_cast<std::size_t>(k)];
      std::vector<Node> next;
      for (Node node : layer) {
        const std::size_t s = static_cast<std::size_t>(node.s);
        if (k == loop) node.q = node.s;
        if (loop >= 0 && k >= loop && failing_[s]) node.flag = 1;
        for (const ic3_test::Assignment& u : inputs_) {
          ic3_test::Assignment a = states_[s];
          a.insert(u.begin(), u.end());
          bool ok = true;
          for (TheoryLit l : cube) {
            ok = ok && (eval_(zolt::tlit_atom(l), a) != 0) != zolt::tlit_negated(l);
          }
          if (!ok) continue;
          if (k == n - 1) {
            const bool done = loop < 0 ? bad_[s] : node.q == node.s && node.flag == 1;
            if (done) return true;
            continue;
          }
          const Node to{successor(node.s, u), node.q, node.flag};
          if (std::find(next.begin(), next.end(), to) == next.end()) next.push_back(to);
        }
      }
      layer = std::move(next);
    }
    return false;
  }

  // Whether the clauses are an inductive invariant that implies the
  // invariant property (every state variable Boolean).
  bool proves(const Witness& clauses) const {
    auto holds = [&](const ic3_test::Assignment& a) {
      for (const std::vector<TheoryLit>& c : clauses) {
        bool any = false;
        for (TheoryLit l : c) any = any || (eval_(zolt::tlit_atom(l), a) != 0) != zolt::tlit_negated(l);
        if (!any) return false;
      }
      return true;
    };
    for (std::size_t i = 0; i < states_.size(); ++i) {
      if (!holds(states_[i])) {
        if (initial_[i]) return false;
        continue;
      }
      if (bad_[i]) return false;
      for (int j : succ_[i]) {
        if (!holds(states_[static_cast<std::size_t>(j)])) return false;
      }
    }
    return true;
  }

 private:
  std::vector<ic3_test::Assignment> product(const std::vector<const Term_*>& vars) {
    std::vector<ic3_test::Assignment> out{ic3_test::Assignment()};
    for (const Term_* v : vars) {
      std::vector<ic3_test::Assignment> grown;
      for (const ic3_test::Assignment& a : out) {
        for (long value : values_of(m_, v)) {
          ic3_test::Assignment b = a;
          b[v] = value;
          grown.push_back(b);
        }
      }
      out = grown;
    }
    return out;
  }
  std::vector<long> key(const ic3_test::Assignment& a) const {
    std::vector<long> k;
    for (const Term_* v : s_.vars) k.push_back(a.at(v));
    return k;
  }
  int successor(int i, const ic3_test::Assignment& u) const {
    ic3_test::Assignment a = states_[static_cast<std::size_t>(i)];
    a.insert(u.begin(), u.end());
    std::vector<long> k;
    for (const Term_* e : s_.updates) k.push_back(eval_(e, a));
    return index_.at(k);
  }

  TermManager& m_;
  const System& s_;
  mutable ic3_test::Evaluator eval_;
  std::vector<ic3_test::Assignment> states_;
  std::vector<ic3_test::Assignment> inputs_;
  std::map<std::vector<long>, int> index_;
  std::vector<std::vector<int>> succ_;
  std::vector<bool> initial_, bad_, failing_;
  std::vector<int> dist_;
};

// SMT-LIB 2 text of the system unrolled along a witness: its variables at
// each step, the initial states, the transitions, the states' literals,
// and the violation (or the closing of the lasso at loop with the live
// signal false inside); satisfiable exactly when the witness is real.
inline std::string smt_unrolling(TermManager& m, const System& s, const Witness& w, int loop) {
  const int n = static_cast<int>(w.size());
  auto name = [&](const Term_* v, int k) {
    return "|" + std::string(v->get_symbol()->get_name()) + "@" + std::to_string(k) + "|";
  };
  auto at = [&](const Term_* t, int k) {
    return ic3_test::smt_text(m, t, [&](const Term_* leaf) {
      for (std::size_t i = 0; i < s.nexts.size(); ++i) {
        if (s.nexts[i] == leaf) return name(s.vars[i], k + 1);
      }
      return name(leaf, k);
    });
  };
  std::string out = "(set-logic QF_LIA)\n";
  for (int k = 0; k < n; ++k) {
    for (const Term_* v : s.vars)
      out += "(declare-fun " + name(v, k) + " () " + (is_bool(m, v) ? "Bool" : "Int") + ")\n";
    for (const Term_* v : s.inputs)
      out += "(declare-fun " + name(v, k) + " () " + (is_bool(m, v) ? "Bool" : "Int") + ")\n";
  }
  out += "(assert " + at(s.init, 0) + ")\n";
  for (int k = 0; k + 1 < n; ++k) out += "(assert " + at(s.trans, k) + ")\n";
  for (int k = 0; k < n; ++k) {
    for (TheoryLit l : w[static_cast<std::size_t>(k)]) {
      const std::string a = at(zolt::tlit_atom(l), k);
      out += "(assert " + (zolt::tlit_negated(l) ? "(not " + a + ")" : a) + ")\n";
    }
  }
  if (loop < 0) {
    out += "(assert (not " + at(s.invar, n - 1) + "))\n";
  } else {
    for (const Term_* v : s.vars) out += "(assert (= " + name(v, n - 1) + " " + name(v, loop) + "))\n";
    out += "(assert (or false";
    for (int k = loop; k < n; ++k) out += " (not " + at(s.live, k) + ")";
    out += "))\n";
  }
  return out + "(check-sat)\n";
}

}  // namespace ic3_small

#endif
