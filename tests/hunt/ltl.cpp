// The hunts' temporal logic: formula pool, QCT text, lasso evaluation and
// the tableau decision of satisfiability.
#include "ltl.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <unordered_map>

#include "hunt.h"

namespace hunt::ltl {

// ---- The pool -------------------------------------------------------------------

int Pool::make(Op op, int var, int a, int b, int lo, int hi) {
  const auto key = std::make_tuple(static_cast<int>(op), var, a, b, lo, hi);
  auto it = index_.find(key);
  if (it != index_.end()) return it->second;
  nodes_.push_back({op, var, a, b, lo, hi});
  const int id = static_cast<int>(nodes_.size()) - 1;
  index_.emplace(key, id);
  return id;
}

int Pool::bounded(Op op, int f, int lo, int hi) { return make(op, -1, f, -1, lo, hi); }
int Pool::bounded(Op op, int a, int b, int lo, int hi) { return make(op, -1, a, b, lo, hi); }

int Pool::expand(int f) {
  const Node n = node(f);
  const int a = n.a >= 0 ? expand(n.a) : -1;
  const int b = n.b >= 0 ? expand(n.b) : -1;
  auto chain = [&](Op step, int g, int times) {
    for (int i = 0; i < times; ++i) g = unary(step, g);
    return g;
  };
  switch (n.op) {
    case Op::BoundedFuture:
    case Op::BoundedGlobally:
    case Op::BoundedOnce:
    case Op::BoundedHistorically: {
      const bool past = n.op == Op::BoundedOnce || n.op == Op::BoundedHistorically;
      const bool any = n.op == Op::BoundedFuture || n.op == Op::BoundedOnce;
      const Op step = !past ? Op::Next : any ? Op::Yesterday : Op::WeakYesterday;
      if (n.hi == kForever) {  // the unbounded operator, lo steps on
        const Op plain = any ? (past ? Op::Once : Op::Future) : (past ? Op::Historically : Op::Globally);
        return chain(step, unary(plain, a), n.lo);
      }
      int acc = -1;
      for (int i = n.lo; i <= n.hi; ++i) {
        const int t = chain(step, a, i);
        acc = acc < 0 ? t : binary(any ? Op::Or : Op::And, acc, t);
      }
      return acc;
    }
    case Op::BoundedUntil:
    case Op::BoundedSince: {
      // b at step i of lo..hi ahead (behind), a at the steps before it.
      const Op step = n.op == Op::BoundedUntil ? Op::Next : Op::Yesterday;
      int acc = constant(false);
      for (int i = n.lo; i <= n.hi; ++i) {
        int t = chain(step, b, i);
        for (int j = 0; j < i; ++j) t = mk_and(t, chain(step, a, j));
        acc = mk_or(acc, t);
      }
      return acc;
    }
    default:
      if (n.a < 0) return f;
      return make(n.op, n.var, a, b, n.lo, n.hi);
  }
}

int Pool::substitute(int f, const std::map<int, int>& subst) {
  const Node n = node(f);
  if (n.op == Op::Var) {
    auto it = subst.find(n.var);
    return it == subst.end() ? f : it->second;
  }
  if (n.a < 0) return f;
  const int a = substitute(n.a, subst);
  const int b = n.b >= 0 ? substitute(n.b, subst) : -1;
  return make(n.op, n.var, a, b, n.lo, n.hi);
}

std::string Pool::text(int f, const std::vector<std::string>& names) const {
  const Node& n = node(f);
  auto t = [&](int i) { return text(i, names); };
  auto un = [&](const char* op) {
    std::string s = op;
    s += " (";
    s += t(n.a);
    s += ")";
    return s;
  };
  // Built by appending: GCC 12's -Wrestrict misreads "(" + string.
  auto bin = [&](const char* op) {
    std::string s = "(";
    s += t(n.a);
    s += " ";
    s += op;
    s += " ";
    s += t(n.b);
    s += ")";
    return s;
  };
  auto bnd = [&](const char* op) {
    const std::string hi = n.hi == kForever ? "+oo]" : std::to_string(n.hi) + "]";
    return std::string(op) + " [" + std::to_string(n.lo) + ", " + hi + " (" + t(n.a) + ")";
  };
  switch (n.op) {
    case Op::True:
      return "TRUE";
    case Op::False:
      return "FALSE";
    case Op::Var:
      return names[static_cast<std::size_t>(n.var)];
    case Op::Not:
      return "!(" + t(n.a) + ")";
    case Op::And:
      return bin("&");
    case Op::Or:
      return bin("|");
    case Op::Implies:
      return bin("->");
    case Op::Iff:
      return bin("<->");
    case Op::Next:
      return un("X");
    case Op::Future:
      return un("F");
    case Op::Globally:
      return un("G");
    case Op::Until:
      return bin("U");
    case Op::Releases:
      return bin("V");
    case Op::Yesterday:
      return un("Y");
    case Op::WeakYesterday:
      return un("Y~");
    case Op::Once:
      return un("O");
    case Op::Historically:
      return un("H");
    case Op::Since:
      return bin("S");
    case Op::Triggered:
      return bin("T");
    case Op::BoundedFuture:
      return bnd("F");
    case Op::BoundedGlobally:
      return bnd("G");
    case Op::BoundedOnce:
      return bnd("O");
    case Op::BoundedHistorically:
      return bnd("H");
    case Op::BoundedUntil:
    case Op::BoundedSince:
      return "(" + t(n.a) + (n.op == Op::BoundedUntil ? " U [" : " S [") + std::to_string(n.lo) + ", " +
             std::to_string(n.hi) + "] " + t(n.b) + ")";
  }
  return "?";
}

namespace {

bool is_past(Op op) {
  return op == Op::Yesterday || op == Op::WeakYesterday || op == Op::Once || op == Op::Historically ||
         op == Op::Since || op == Op::Triggered;
}

// The subformulas of f (itself included), children before parents.
std::vector<int> closure(const Pool& pool, int f) {
  std::vector<int> out;
  std::set<int> seen;
  std::function<void(int)> walk = [&](int g) {
    if (!seen.insert(g).second) return;
    const Pool::Node& n = pool.node(g);
    if (n.a >= 0) walk(n.a);
    if (n.b >= 0) walk(n.b);
    out.push_back(g);
  };
  walk(f);
  return out;
}

// The value of each node of `order` at every step of a finite word whose
// last step goes back to `loop`: past operators forward from step 0 (the
// word is long enough for the past to have settled), future ones as
// fixpoints round the loop (least for U and F, greatest for V and G).
std::vector<std::vector<char>> evaluate(const Pool& pool, const std::vector<int>& order,
                                        const std::vector<std::vector<bool>>& word, int loop) {
  const int n = static_cast<int>(word.size());
  std::unordered_map<int, int> at;
  for (std::size_t i = 0; i < order.size(); ++i) at[order[i]] = static_cast<int>(i);
  std::vector<std::vector<char>> v(order.size(), std::vector<char>(static_cast<std::size_t>(n), 0));
  auto next = [&](int p) { return p + 1 < n ? p + 1 : loop; };
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Pool::Node& nd = pool.node(order[k]);
    std::vector<char>& out = v[k];
    const std::vector<char>* a = nd.a >= 0 ? &v[static_cast<std::size_t>(at[nd.a])] : nullptr;
    const std::vector<char>* b = nd.b >= 0 ? &v[static_cast<std::size_t>(at[nd.b])] : nullptr;
    auto fix = [&](bool least, const std::function<char(int, char)>& step) {
      // Iterates the step function backwards over the word until nothing
      // changes; round the loop this takes at most n passes.
      std::fill(out.begin(), out.end(), least ? 0 : 1);
      for (bool changed = true; changed;) {
        changed = false;
        for (int p = n - 1; p >= 0; --p) {
          const char nv = step(p, out[static_cast<std::size_t>(next(p))]);
          if (nv != out[static_cast<std::size_t>(p)]) {
            out[static_cast<std::size_t>(p)] = nv;
            changed = true;
          }
        }
      }
    };
    auto A = [&](int p) { return (*a)[static_cast<std::size_t>(p)]; };
    auto B = [&](int p) { return (*b)[static_cast<std::size_t>(p)]; };
    switch (nd.op) {
      case Op::True:
        std::fill(out.begin(), out.end(), 1);
        break;
      case Op::False:
        break;
      case Op::Var:
        for (int p = 0; p < n; ++p)
          out[static_cast<std::size_t>(p)] = word[static_cast<std::size_t>(p)][static_cast<std::size_t>(nd.var)];
        break;
      case Op::Not:
        for (int p = 0; p < n; ++p) out[static_cast<std::size_t>(p)] = !A(p);
        break;
      case Op::And:
        for (int p = 0; p < n; ++p) out[static_cast<std::size_t>(p)] = A(p) && B(p);
        break;
      case Op::Or:
        for (int p = 0; p < n; ++p) out[static_cast<std::size_t>(p)] = A(p) || B(p);
        break;
      case Op::Implies:
        for (int p = 0; p < n; ++p) out[static_cast<std::size_t>(p)] = !A(p) || B(p);
        break;
      case Op::Iff:
        for (int p = 0; p < n; ++p) out[static_cast<std::size_t>(p)] = A(p) == B(p);
        break;
      case Op::Next:
        for (int p = 0; p < n; ++p) out[static_cast<std::size_t>(p)] = A(next(p));
        break;
      case Op::Future:
        fix(true, [&](int p, char nx) { return static_cast<char>(A(p) || nx); });
        break;
      case Op::Globally:
        fix(false, [&](int p, char nx) { return static_cast<char>(A(p) && nx); });
        break;
      case Op::Until:
        fix(true, [&](int p, char nx) { return static_cast<char>(B(p) || (A(p) && nx)); });
        break;
      case Op::Releases:
        fix(false, [&](int p, char nx) { return static_cast<char>(B(p) && (A(p) || nx)); });
        break;
      case Op::Yesterday:
      case Op::WeakYesterday:
        for (int p = 0; p < n; ++p) out[static_cast<std::size_t>(p)] = p == 0 ? nd.op == Op::WeakYesterday : A(p - 1);
        break;
      case Op::Once:
        for (int p = 0; p < n; ++p)
          out[static_cast<std::size_t>(p)] = A(p) || (p > 0 && out[static_cast<std::size_t>(p - 1)]);
        break;
      case Op::Historically:
        for (int p = 0; p < n; ++p)
          out[static_cast<std::size_t>(p)] = A(p) && (p == 0 || out[static_cast<std::size_t>(p - 1)]);
        break;
      case Op::Since:
        for (int p = 0; p < n; ++p)
          out[static_cast<std::size_t>(p)] = B(p) || (A(p) && p > 0 && out[static_cast<std::size_t>(p - 1)]);
        break;
      case Op::Triggered:
        for (int p = 0; p < n; ++p)
          out[static_cast<std::size_t>(p)] = B(p) && (A(p) || p == 0 || out[static_cast<std::size_t>(p - 1)]);
        break;
      default:
        break;  // bounded forms are expanded before evaluation
    }
  }
  return v;
}

}  // namespace

bool holds(Pool& pool, int f, const Lasso& run) {
  if (run.values.empty()) return false;
  const int g = pool.expand(f);
  const std::vector<int> order = closure(pool, g);
  int past = 0;
  for (int i : order) past += is_past(pool.node(i).op);
  // Unrolled past-depth + 1 times the loop's past values repeat from one
  // round to the next; the count of past operators bounds the depth.
  const int copies = past + 1;
  std::vector<std::vector<bool>> word(run.values.begin(), run.values.begin() + run.loop);
  int loop = run.loop;
  for (int c = 0; c < copies; ++c) {
    if (c == copies - 1) loop = static_cast<int>(word.size());
    word.insert(word.end(), run.values.begin() + run.loop, run.values.end());
  }
  const auto v = evaluate(pool, order, word, loop);
  return v.back()[0] != 0;
}

// ---- The tableau ---------------------------------------------------------------
//
// A state of the tableau is an assignment to the elementary formulas of the
// closure: the variables; X f for each next; "X of itself" for each U, V, F
// and G (whether the formula holds from the next step); Y f and Y~ f; and
// "Y of itself" for each S, T, O and H. Every other formula's value follows
// from these by its one-step expansion. An edge A -> B agrees on both sides:
// what A says of the next step holds in B, what B says of the previous step
// held in A. A run of states is a model exactly when every U and F that
// holds is fulfilled, which on a lasso means that its loop holds, for each of
// them, a state where it is not pending. (Formulas are not in negation
// normal form, so a V or G that is false is an eventuality as well.)

namespace {

struct Tableau {
  Pool& pool;
  std::vector<int> order;
  std::unordered_map<int, int> pos;  // node -> index in order
  std::vector<int> bit;              // index in order -> its elementary bit, -1 for none
  std::vector<int> free_bits;        // bits chosen freely in a successor
  std::vector<int> past_bits;        // bits fixed by the predecessor
  std::vector<int> eventualities;    // indices in order of U, F, V and G
  int vars;

  Tableau(Pool& p, int root, int nvars) : pool(p), vars(nvars) {
    order = closure(pool, root);
    for (std::size_t i = 0; i < order.size(); ++i) pos[order[i]] = static_cast<int>(i);
    bit.assign(order.size(), -1);
    int next = nvars;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Op op = pool.node(order[i]).op;
      if (op == Op::Var) {
        bit[i] = pool.node(order[i]).var;
      } else if (op == Op::Next || op == Op::Until || op == Op::Releases || op == Op::Future || op == Op::Globally) {
        bit[i] = next++;
        free_bits.push_back(bit[i]);
      } else if (is_past(op)) {
        bit[i] = next++;
        past_bits.push_back(static_cast<int>(i));
      }
      // Not in negation normal form: a false V or G is pending too, on
      // the negation of its right operand.
      if (op == Op::Until || op == Op::Future || op == Op::Releases || op == Op::Globally)
        eventualities.push_back(static_cast<int>(i));
    }
    for (int v = 0; v < nvars; ++v) free_bits.push_back(v);
    nbits = next;
    next_of.assign(order.size(), {});
    for (std::size_t i = 0; i < order.size(); ++i)
      if (pool.node(order[i]).op == Op::Next)
        next_of[static_cast<std::size_t>(pos.at(pool.node(order[i]).a))].push_back(i);
  }
  int nbits = 0;

  bool get(std::uint64_t s, int b) const { return (s >> b) & 1U; }

  // The value of closure formula i in state s, its operands' values in v.
  char value_at(std::size_t i, std::uint64_t s, const std::vector<char>& v) const {
    const Pool::Node& n = pool.node(order[i]);
    auto A = [&] { return v[static_cast<std::size_t>(pos.at(n.a))]; };
    auto B = [&] { return v[static_cast<std::size_t>(pos.at(n.b))]; };
    const bool self = bit[i] >= 0 && get(s, bit[i]);
    switch (n.op) {
      case Op::True:
        return 1;
      case Op::False:
        return 0;
      case Op::Var:
      case Op::Next:
      case Op::Yesterday:
      case Op::WeakYesterday:
        return self;
      case Op::Not:
        return !A();
      case Op::And:
        return A() && B();
      case Op::Or:
        return A() || B();
      case Op::Implies:
        return !A() || B();
      case Op::Iff:
        return A() == B();
      case Op::Future:
      case Op::Once:
        return A() || self;
      case Op::Globally:
      case Op::Historically:
        return A() && self;
      case Op::Until:
      case Op::Since:
        return B() || (A() && self);
      case Op::Releases:
      case Op::Triggered:
        return B() && (A() || self);
      default:
        return 0;
    }
  }

  // The value of every closure formula in state s.
  std::vector<char> values(std::uint64_t s) const {
    std::vector<char> v(order.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) v[i] = value_at(i, s, v);
    return v;
  }

  // The past bits of a successor of a state with values v (initial: v null).
  std::uint64_t past_part(const std::vector<char>* v) const {
    std::uint64_t s = 0;
    for (int i : past_bits) {
      const Pool::Node& n = pool.node(order[static_cast<std::size_t>(i)]);
      bool b;
      if (v == nullptr) {
        // Before the first step: Y f and what S and O carry are false, Y~ f
        // and what T and H carry true.
        b = n.op == Op::WeakYesterday || n.op == Op::Triggered || n.op == Op::Historically;
      } else if (n.op == Op::Yesterday || n.op == Op::WeakYesterday) {
        b = (*v)[static_cast<std::size_t>(pos.at(n.a))];
      } else {
        b = (*v)[static_cast<std::size_t>(i)];
      }
      if (b) s |= std::uint64_t{1} << bit[static_cast<std::size_t>(i)];
    }
    return s;
  }

  // Calls fn on every state whose past bits are `fixed` and that may follow
  // state *a (any state when a is null), and where the root holds when
  // `root` is set. The free bits are chosen formula by formula, children
  // first, and a choice is dropped as soon as a formula whose value *a
  // foretold comes out otherwise: enumerating every assignment of the free
  // bits instead is exponential in the closure. What *a foretells (and the
  // root) also fixes the value of subformulas below it (both sides of a
  // conjunction that must hold, ...): those are checked as soon as they are
  // chosen, not only when the formula above them is, which drops the same
  // choices sooner.
  template <typename Fn>
  void each_successor(std::uint64_t fixed, const std::uint64_t* a, bool root, Fn fn) {
    std::vector<char> v(order.size(), 0);
    // need[i]: 1 when formula i must hold in the successor, 2 when it must
    // not, 0 when free; parents come after their children in `order`.
    std::vector<char> need(order.size(), 0);
    bool clash = false;
    auto require = [&](int node, char value) {
      char& n = need[static_cast<std::size_t>(pos.at(node))];
      if (n != 0 && n != value) clash = true;
      n = value;
    };
    if (root) require(order.back(), 1);
    if (a != nullptr) {
      for (std::size_t i = 0; i < order.size(); ++i) {
        const Op op = pool.node(order[i]).op;
        if (op == Op::Until || op == Op::Releases || op == Op::Future || op == Op::Globally)
          require(order[i], get(*a, bit[i]) ? 1 : 2);
        for (std::size_t x : next_of[i]) require(order[i], get(*a, bit[x]) ? 1 : 2);
      }
    }
    for (std::size_t k = order.size(); k-- > 0 && !clash;) {
      const char n = need[k];
      if (n == 0) continue;
      const Pool::Node& nd = pool.node(order[k]);
      const char yes = 1, no = 2;
      switch (nd.op) {
        case Op::Not:
          require(nd.a, n == yes ? no : yes);
          break;
        case Op::And:
          if (n == yes) require(nd.a, yes), require(nd.b, yes);
          break;
        case Op::Or:
          if (n == no) require(nd.a, no), require(nd.b, no);
          break;
        case Op::Implies:
          if (n == no) require(nd.a, yes), require(nd.b, no);
          break;
        case Op::Globally:
          if (n == yes) require(nd.a, yes);
          break;
        case Op::Future:
          if (n == no) require(nd.a, no);
          break;
        case Op::Until:
          if (n == no) require(nd.b, no);
          break;
        case Op::Releases:
          if (n == yes) require(nd.b, yes);
          break;
        default:
          break;
      }
    }
    if (clash) return;
    std::function<void(std::size_t, std::uint64_t)> go = [&](std::size_t i, std::uint64_t s) {
      if (--work < 0) return;
      if (i == order.size()) {
        fn(s);
        return;
      }
      const Op op = pool.node(order[i]).op;
      const bool chosen = bit[i] >= 0 && !is_past(op);
      for (int choice = 0; choice < (chosen ? 2 : 1); ++choice) {
        const std::uint64_t t = chosen && choice ? s | (std::uint64_t{1} << bit[i]) : s;
        v[i] = value_at(i, t, v);
        if (need[i] != 0 && (need[i] == 1) != static_cast<bool>(v[i])) continue;
        if (a != nullptr) {
          if ((op == Op::Until || op == Op::Releases || op == Op::Future || op == Op::Globally) &&
              get(*a, bit[i]) != static_cast<bool>(v[i]))
            continue;
          bool ok = true;
          for (std::size_t x : next_of[i]) ok = ok && get(*a, bit[x]) == static_cast<bool>(v[i]);
          if (!ok) continue;
        }
        if (root && i + 1 == order.size() && !v[i]) continue;
        go(i + 1, t);
      }
    };
    go(0, fixed);
  }
  std::vector<std::vector<std::size_t>> next_of;  // per formula, the X formulas of which it is the operand
  // Steps of successor enumeration left; spent, the tableau is abandoned
  // (unknown) rather than left to run for hours on a wide formula.
  long work = 20000000;
};

}  // namespace

Sat satisfiable(Pool& pool, int f, int vars, long limit) {
  Sat out;
  const int root = pool.expand(f);
  Tableau t(pool, root, vars);
  if (t.nbits > 62) return out;  // too wide for a state word: unknown
  const int root_pos = t.pos.at(root);

  std::unordered_map<std::uint64_t, int> id;
  std::vector<std::uint64_t> states;
  std::vector<std::vector<int>> succ;
  std::vector<int> parent;  // BFS tree from the initial states, for the witness's prefix
  std::deque<int> todo;
  auto add = [&](std::uint64_t s, int from) -> int {
    auto [it, fresh] = id.emplace(s, static_cast<int>(states.size()));
    if (fresh) {
      states.push_back(s);
      succ.emplace_back();
      parent.push_back(from);
      todo.push_back(it->second);
    }
    return it->second;
  };
  (void)root_pos;
  t.each_successor(t.past_part(nullptr), nullptr, true, [&](std::uint64_t s) { add(s, -1); });
  if (t.work < 0) return out;
  while (!todo.empty()) {
    if (static_cast<long>(states.size()) > limit) return out;
    const int a = todo.front();
    todo.pop_front();
    const std::vector<char> va = t.values(states[static_cast<std::size_t>(a)]);
    const std::uint64_t fixed = t.past_part(&va);
    const std::uint64_t sa = states[static_cast<std::size_t>(a)];
    t.each_successor(fixed, &sa, false, [&](std::uint64_t s) {
      const int b = add(s, a);
      succ[static_cast<std::size_t>(a)].push_back(b);
    });
    if (t.work < 0) return out;
  }

  // Strongly connected components (Tarjan, iterative).
  const int n = static_cast<int>(states.size());
  std::vector<int> index(static_cast<std::size_t>(n), -1), low(static_cast<std::size_t>(n), 0),
      comp(static_cast<std::size_t>(n), -1);
  std::vector<char> on(static_cast<std::size_t>(n), 0);
  std::vector<int> stack;
  int counter = 0, comps = 0;
  for (int r = 0; r < n; ++r) {
    if (index[static_cast<std::size_t>(r)] >= 0) continue;
    std::vector<std::pair<int, std::size_t>> call{{r, 0}};
    index[static_cast<std::size_t>(r)] = low[static_cast<std::size_t>(r)] = counter++;
    stack.push_back(r);
    on[static_cast<std::size_t>(r)] = 1;
    while (!call.empty()) {
      auto& [v, k] = call.back();
      const auto& sv = succ[static_cast<std::size_t>(v)];
      if (k < sv.size()) {
        const int w = sv[k++];
        if (index[static_cast<std::size_t>(w)] < 0) {
          index[static_cast<std::size_t>(w)] = low[static_cast<std::size_t>(w)] = counter++;
          stack.push_back(w);
          on[static_cast<std::size_t>(w)] = 1;
          call.push_back({w, 0});
        } else if (on[static_cast<std::size_t>(w)]) {
          low[static_cast<std::size_t>(v)] =
              std::min(low[static_cast<std::size_t>(v)], index[static_cast<std::size_t>(w)]);
        }
      } else {
        if (low[static_cast<std::size_t>(v)] == index[static_cast<std::size_t>(v)]) {
          for (int w = -1; w != v;) {
            w = stack.back();
            stack.pop_back();
            on[static_cast<std::size_t>(w)] = 0;
            comp[static_cast<std::size_t>(w)] = comps;
          }
          ++comps;
        }
        const int done = v;
        call.pop_back();
        if (!call.empty()) {
          const int u = call.back().first;
          low[static_cast<std::size_t>(u)] =
              std::min(low[static_cast<std::size_t>(u)], low[static_cast<std::size_t>(done)]);
        }
      }
    }
  }

  // A component accepts when it has an edge inside it and a state releasing
  // each eventuality: a U or F that is false or fulfilled there, a V or G
  // that is true or broken there.
  auto releases = [&](int s, int e) {
    const std::vector<char> v = t.values(states[static_cast<std::size_t>(s)]);
    const Pool::Node& nd = pool.node(t.order[static_cast<std::size_t>(e)]);
    const int goal = nd.op == Op::Future || nd.op == Op::Globally ? nd.a : nd.b;
    const bool self = v[static_cast<std::size_t>(e)];
    const bool g = v[static_cast<std::size_t>(t.pos.at(goal))];
    if (nd.op == Op::Until || nd.op == Op::Future) return !self || g;
    return self || !g;
  };
  std::vector<char> has_edge(static_cast<std::size_t>(comps), 0);
  for (int s = 0; s < n; ++s)
    for (int w : succ[static_cast<std::size_t>(s)])
      if (comp[static_cast<std::size_t>(w)] == comp[static_cast<std::size_t>(s)])
        has_edge[static_cast<std::size_t>(comp[static_cast<std::size_t>(s)])] = 1;
  int good = -1;
  for (int c = 0; c < comps && good < 0; ++c) {
    if (!has_edge[static_cast<std::size_t>(c)]) continue;
    bool all = true;
    for (int e : t.eventualities) {
      bool found = false;
      for (int s = 0; s < n && !found; ++s)
        if (comp[static_cast<std::size_t>(s)] == c && releases(s, e)) found = true;
      all = all && found;
    }
    if (all) good = c;
  }
  if (good < 0) {
    out.result = Sat::Result::Unsat;
    return out;
  }

  // The witness: the BFS tree's path to the component's first state found,
  // then a cycle inside the component through a releasing state of each
  // eventuality and back.
  int entry = -1;
  for (int s = 0; s < n && entry < 0; ++s)
    if (comp[static_cast<std::size_t>(s)] == good) entry = s;
  std::vector<int> prefix;
  for (int s = entry; s >= 0; s = parent[static_cast<std::size_t>(s)]) prefix.push_back(s);
  std::reverse(prefix.begin(), prefix.end());
  auto path_in = [&](int from, const std::function<bool(int)>& goal, bool nonempty) {
    std::unordered_map<int, int> back;
    std::deque<int> q;
    if (!nonempty && goal(from)) return std::vector<int>{};
    for (int w : succ[static_cast<std::size_t>(from)])
      if (comp[static_cast<std::size_t>(w)] == good && !back.count(w)) {
        back[w] = from;
        q.push_back(w);
      }
    while (!q.empty()) {
      const int v = q.front();
      q.pop_front();
      if (goal(v)) {
        std::vector<int> p;
        for (int x = v; x != from || p.empty(); x = back[x]) {
          p.push_back(x);
          if (back[x] == from) break;
        }
        std::reverse(p.begin(), p.end());
        return p;
      }
      for (int w : succ[static_cast<std::size_t>(v)])
        if (comp[static_cast<std::size_t>(w)] == good && !back.count(w)) {
          back[w] = v;
          q.push_back(w);
        }
    }
    return std::vector<int>{};
  };
  std::vector<int> cycle;  // states after entry, ending with entry again
  int at = entry;
  for (int e : t.eventualities) {
    auto p = path_in(
        at, [&](int s) { return releases(s, e); }, false);
    cycle.insert(cycle.end(), p.begin(), p.end());
    if (!p.empty()) at = p.back();
  }
  auto back = path_in(
      at, [&](int s) { return s == entry; }, true);
  cycle.insert(cycle.end(), back.begin(), back.end());
  // The lasso: prefix (ending at entry), then the cycle's states but its
  // last (entry again), looping back to entry.
  std::vector<int> run = prefix;
  run.insert(run.end(), cycle.begin(), cycle.end() - 1);
  out.witness.loop = static_cast<int>(prefix.size()) - 1;
  for (int s : run) {
    std::vector<bool> letter(static_cast<std::size_t>(vars));
    for (int v = 0; v < vars; ++v) letter[static_cast<std::size_t>(v)] = t.get(states[static_cast<std::size_t>(s)], v);
    out.witness.values.push_back(letter);
  }
  out.result = Sat::Result::Sat;
  return out;
}

// ---- Random formulas ---------------------------------------------------------------

int random_formula(Pool& pool, std::mt19937_64& rng, int vars, int depth, const GenOptions& o) {
  auto atom = [&] {
    const int v = pool.var(uniform(rng, 0, vars - 1));
    return coin(rng, 0.2) ? pool.mk_not(v) : v;
  };
  if (depth <= 0 || coin(rng, 0.25)) return atom();
  std::vector<Op> ops{Op::Not, Op::And, Op::Or, Op::Implies, Op::Next, Op::Future, Op::Globally};
  if (o.until) ops.insert(ops.end(), {Op::Until, Op::Releases});
  if (o.past) ops.insert(ops.end(), {Op::Yesterday, Op::Once, Op::Historically, Op::Since});
  if (o.past && o.weak_previous) ops.push_back(Op::WeakYesterday);
  if (o.past && o.until) ops.push_back(Op::Triggered);
  if (o.bounded) ops.insert(ops.end(), {Op::BoundedFuture, Op::BoundedGlobally});
  if (o.bounded && o.past) ops.insert(ops.end(), {Op::BoundedOnce, Op::BoundedHistorically});
  if (o.bounded && o.bounded_until) ops.push_back(Op::BoundedUntil);
  if (o.bounded && o.bounded_until && o.past) ops.push_back(Op::BoundedSince);
  const Op op = pick(rng, ops);
  auto sub = [&] { return random_formula(pool, rng, vars, depth - 1, o); };
  switch (op) {
    case Op::And:
    case Op::Or:
    case Op::Implies:
    case Op::Until:
    case Op::Releases:
    case Op::Since:
    case Op::Triggered: {
      const int a = sub();
      return pool.binary(op, a, sub());
    }
    case Op::BoundedFuture:
    case Op::BoundedGlobally:
    case Op::BoundedOnce:
    case Op::BoundedHistorically: {
      if (o.forever && coin(rng, 0.3)) {
        const int lo = uniform(rng, 1, 2);
        return pool.bounded(op, sub(), lo, Pool::kForever);
      }
      const int lo = o.from_zero ? 0 : uniform(rng, 0, 2);
      // The width before the operand, each in a statement of its own: as
      // arguments of one call their draws would take the compiler's order.
      const int width = uniform(rng, 0, 2);
      return pool.bounded(op, sub(), lo, lo + width);
    }
    case Op::BoundedUntil:
    case Op::BoundedSince: {
      const int a = sub();
      const int b = sub();
      const int lo = o.from_zero ? 0 : uniform(rng, 0, 2);
      return pool.bounded(op, a, b, lo, lo + uniform(rng, 0, 2));
    }
    default:
      return pool.unary(op, sub());
  }
}

}  // namespace hunt::ltl
