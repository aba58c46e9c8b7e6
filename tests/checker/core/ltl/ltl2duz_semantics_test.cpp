// The tableau against the semantics of LTL: for random formulas with future
// and past operators over p and q, and every ultimately periodic word of
// small prefix and loop, the tableau module has a fair run on the word
// exactly when the formula holds at its first position. The runs are
// searched by brute force over every assignment of the tableau variables;
// the formula is evaluated directly on the word.
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/ltl/ltlSafety.h"
#include "checker/core/whole_env_fixture.h"
#include "teld_test_seeds.h"

namespace {

// A word u v^w unrolled so that past operators (nested at most twice) see
// periodic values in the loop: positions 0..size-1, the last one followed
// by loop_start. Letter bit 0 is p, bit 1 is q.
struct LassoWord {
  std::vector<int> letters;
  int loop_start;
  int size() const { return static_cast<int>(letters.size()); }
  int succ(int i) const { return i + 1 < size() ? i + 1 : loop_start; }
};

LassoWord lasso_unrolled(const std::vector<int>& u, const std::vector<int>& v) {
  LassoWord w{u, 0};
  for (int copy = 0; copy < 3; ++copy) w.letters.insert(w.letters.end(), v.begin(), v.end());
  w.loop_start = w.size();
  w.letters.insert(w.letters.end(), v.begin(), v.end());
  return w;
}

class Ltl2duzSemanticsTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = SymbTable_create(env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    for (const char* v : {"p", "q"}) {
      SymbLayer_declare_state_var(layer, SymbTable_get_symbol_from_str(st, v), SymbType_create(env, TAG_BOOLEAN, Nil));
    }
  }
  void TearDown() override {
    SymbTable_destroy(st);
    WholeEnvTest::TearDown();
  }

  node_ptr random_formula(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 13);
    // The left operand is drawn before the right one, whatever order the
    // compiler evaluates arguments in.
    auto binary = [&](int kind) {
      node_ptr left = random_formula(rng, depth - 1);
      return op(kind, left, random_formula(rng, depth - 1));
    };
    switch (pick(rng)) {
      case 0:
        return atom("p");
      case 1:
        return atom("q");
      case 2:
        return op(NOT, random_formula(rng, depth - 1));
      case 3:
        return binary(AND);
      case 4:
        return binary(OR);
      case 5:
        return binary(IMPLIES);
      case 6:
        return op(OP_NEXT, random_formula(rng, depth - 1));
      case 7:
        return binary(UNTIL);
      case 8:
        return op(OP_GLOBAL, random_formula(rng, depth - 1));
      case 9:
        return op(OP_FUTURE, random_formula(rng, depth - 1));
      case 10:
        return op(OP_PREC, random_formula(rng, depth - 1));
      case 11:
        return binary(SINCE);
      case 12:
        return op(OP_ONCE, random_formula(rng, depth - 1));
      default:
        return op(OP_NOTPRECNOT, random_formula(rng, depth - 1));
    }
  }

  // The truth of f at every position of the word.
  std::vector<bool> holds(node_ptr f, const LassoWord& w) {
    const int n = w.size();
    std::vector<bool> out(n, false);
    switch (node_get_type(f)) {
      case ATOM:
        for (int i = 0; i < n; ++i) out[i] = (w.letters[i] >> (f == atom("p") ? 0 : 1) & 1) != 0;
        return out;
      case NOT: {
        auto a = holds(car(f), w);
        for (int i = 0; i < n; ++i) out[i] = !a[i];
        return out;
      }
      case AND:
      case OR:
      case IMPLIES: {
        auto a = holds(car(f), w);
        auto b = holds(cdr(f), w);
        for (int i = 0; i < n; ++i) {
          const int k = node_get_type(f);
          out[i] = k == AND ? a[i] && b[i] : k == OR ? a[i] || b[i] : !a[i] || b[i];
        }
        return out;
      }
      case OP_NEXT: {
        auto a = holds(car(f), w);
        for (int i = 0; i < n; ++i) out[i] = a[w.succ(i)];
        return out;
      }
      case UNTIL:
      case OP_FUTURE:
      case OP_GLOBAL: {
        const bool global = node_get_type(f) == OP_GLOBAL;
        std::vector<bool> a(n, true);
        std::vector<bool> b;
        if (node_get_type(f) == UNTIL) {
          a = holds(car(f), w);
          b = holds(cdr(f), w);
        } else {
          b = holds(car(f), w);
          if (global) {  // G x = !(TRUE U !x)
            for (int i = 0; i < n; ++i) b[i] = !b[i];
          }
        }
        // Least fixpoint of U = b | (a & X U) over the lasso.
        for (int round = 0; round <= n; ++round) {
          for (int i = n - 1; i >= 0; --i) out[i] = b[i] || (a[i] && out[w.succ(i)]);
        }
        if (global) {
          for (int i = 0; i < n; ++i) out[i] = !out[i];
        }
        return out;
      }
      case OP_PREC:
      case OP_NOTPRECNOT: {
        auto a = holds(car(f), w);
        const bool weak = node_get_type(f) == OP_NOTPRECNOT;
        for (int i = 0; i < n; ++i) out[i] = i == 0 ? weak : a[i - 1];
        return out;
      }
      case SINCE:
      case OP_ONCE: {
        std::vector<bool> a(n, true);
        std::vector<bool> b;
        if (node_get_type(f) == SINCE) {
          a = holds(car(f), w);
          b = holds(cdr(f), w);
        } else {
          b = holds(car(f), w);
        }
        for (int i = 0; i < n; ++i) out[i] = b[i] || (i > 0 && a[i] && out[i - 1]);
        return out;
      }
      default:
        ADD_FAILURE() << "kind " << node_get_type(f);
        return out;
    }
  }

  // The module's parts, and the search for a fair run of it on a word.
  struct Module {
    std::vector<node_ptr> vars;
    std::map<node_ptr, node_ptr> defines;
    std::vector<node_ptr> inits, trans, justice;
  };

  Module parts(node_ptr module) {
    Module m;
    for (node_ptr l = cdr(module); l != Nil; l = cdr(l)) {
      node_ptr s = car(l);
      switch (node_get_type(s)) {
        case VAR:
          for (node_ptr d = car(s); d != Nil; d = cdr(d)) m.vars.push_back(car(car(d)));
          break;
        case DEFINE:
          for (node_ptr d = car(s); d != Nil; d = cdr(d)) m.defines[car(car(d))] = cdr(car(d));
          break;
        case INIT:
          m.inits.push_back(car(s));
          break;
        case TRANS:
          m.trans.push_back(car(s));
          break;
        case JUSTICE:
          m.justice.push_back(car(s));
          break;
        default:
          ADD_FAILURE() << "section " << node_get_type(s);
      }
    }
    return m;
  }

  struct State {
    int pos;
    unsigned vars;
  };

  bool eval(const Module& m, node_ptr e, const LassoWord& w, State now, State next) {
    switch (node_get_type(e)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case DOT:
        return eval(m, cdr(e), w, now, next);
      case ATOM: {
        if (e == atom("p")) return (w.letters[now.pos] & 1) != 0;
        if (e == atom("q")) return (w.letters[now.pos] & 2) != 0;
        for (size_t k = 0; k < m.vars.size(); ++k) {
          if (m.vars[k] == e) return (now.vars >> k & 1) != 0;
        }
        auto d = m.defines.find(e);
        if (d != m.defines.end()) return eval(m, d->second, w, now, next);
        ADD_FAILURE() << "unknown name";
        return false;
      }
      case NEXT:
        return eval(m, car(e), w, next, next);
      case NOT:
        return !eval(m, car(e), w, now, next);
      case AND:
        return eval(m, car(e), w, now, next) && eval(m, cdr(e), w, now, next);
      case OR:
        return eval(m, car(e), w, now, next) || eval(m, cdr(e), w, now, next);
      case IMPLIES:
        return !eval(m, car(e), w, now, next) || eval(m, cdr(e), w, now, next);
      case IFF:
      case EQUAL:
        return eval(m, car(e), w, now, next) == eval(m, cdr(e), w, now, next);
      default:
        ADD_FAILURE() << "kind " << node_get_type(e);
        return false;
    }
  }

  bool has_fair_run(const Module& m, const LassoWord& w) {
    const unsigned assignments = 1u << m.vars.size();
    const int n = w.size();
    auto id = [&](int pos, unsigned a) { return pos * static_cast<int>(assignments) + static_cast<int>(a); };
    const int total = n * static_cast<int>(assignments);
    std::vector<std::vector<int>> succ(total);
    for (int pos = 0; pos < n; ++pos) {
      for (unsigned a = 0; a < assignments; ++a) {
        for (unsigned b = 0; b < assignments; ++b) {
          State now{pos, a}, next{w.succ(pos), b};
          bool ok = true;
          for (node_ptr t : m.trans) ok = ok && eval(m, t, w, now, next);
          if (ok) succ[id(pos, a)].push_back(id(next.pos, b));
        }
      }
    }
    // Tarjan's strongly connected components over the states reachable
    // from an initial one; a fair run ends in a component with an inner
    // edge that meets every justice constraint.
    std::vector<int> index(total, -1), low(total, 0), comp(total, -1);
    std::vector<bool> on_stack(total, false);
    std::vector<int> stack;
    int counter = 0;
    bool fair = false;
    std::function<void(int)> visit = [&](int v) {
      index[v] = low[v] = counter++;
      stack.push_back(v);
      on_stack[v] = true;
      for (int s : succ[v]) {
        if (index[s] < 0) {
          visit(s);
          low[v] = std::min(low[v], low[s]);
        } else if (on_stack[s]) {
          low[v] = std::min(low[v], index[s]);
        }
      }
      if (low[v] != index[v]) return;
      std::vector<int> members;
      int x;
      do {
        x = stack.back();
        stack.pop_back();
        on_stack[x] = false;
        members.push_back(x);
      } while (x != v);
      for (int y : members) comp[y] = v;
      bool inner = false;
      for (int y : members) {
        for (int s : succ[y]) inner = inner || comp[s] == v;
      }
      if (!inner) return;
      bool all = true;
      for (node_ptr j : m.justice) {
        bool met = false;
        for (int y : members) {
          State st_y{y / static_cast<int>(assignments), static_cast<unsigned>(y) % assignments};
          met = met || eval(m, j, w, st_y, st_y);
        }
        all = all && met;
      }
      fair = fair || all;
    };
    for (unsigned a = 0; a < assignments; ++a) {
      State s0{0, a};
      bool ok = true;
      for (node_ptr i : m.inits) ok = ok && eval(m, i, w, s0, s0);
      if (ok && index[id(0, a)] < 0) visit(id(0, a));
    }
    return fair;
  }

  // Whether the module, run over the first k + 1 letters of the word (no
  // loop), can be in a state where done holds at position k, for some k.
  bool reaches_done(const Module& m, node_ptr done, const LassoWord& w) {
    const unsigned assignments = 1u << m.vars.size();
    const int n = w.size();
    std::vector<bool> now(assignments, false);
    for (unsigned a = 0; a < assignments; ++a) {
      State s0{0, a};
      bool ok = true;
      for (node_ptr i : m.inits) ok = ok && eval(m, i, w, s0, s0);
      now[a] = ok;
    }
    for (int pos = 0; pos < n; ++pos) {
      for (unsigned a = 0; a < assignments; ++a) {
        State s{pos, a};
        if (now[a] && eval(m, done, w, s, s)) return true;
      }
      if (pos + 1 == n) break;
      std::vector<bool> later(assignments, false);
      for (unsigned a = 0; a < assignments; ++a) {
        if (!now[a]) continue;
        for (unsigned b = 0; b < assignments; ++b) {
          State from{pos, a}, to{pos + 1, b};
          bool ok = true;
          for (node_ptr t : m.trans) ok = ok && eval(m, t, w, from, to);
          if (ok) later[b] = true;
        }
      }
      now = later;
    }
    return false;
  }

  SymbTable_ptr st = nullptr;
};

// The generator's seeds: 62 alone, or the range TELD_CHECKER_SEEDS="first:count"
// asks for in a long sweep.
std::vector<unsigned> formula_seeds() { return teld_test_seeds<unsigned>("TELD_CHECKER_SEEDS", {62U}); }

TEST_F(Ltl2duzSemanticsTest, FairRunsExactlyOnTheWordsThatSatisfyTheFormula) {
  std::vector<std::pair<std::vector<int>, std::vector<int>>> words;
  for (int u : {0, 3}) {
    for (int v = 0; v < 16; ++v) {
      // prefix of one letter, loop of two letters
      words.push_back({{u}, {v & 3, v >> 2}});
    }
  }
  struct Variant {
    const char* name;
    std::function<node_ptr(node_ptr)> translate;
  };
  const Variant variants[] = {
      {"ltl2duz", [&](node_ptr f) { return ltl2duz(st, 0, f); }},
      {"single justice", [&](node_ptr f) { return ltl2duz_single_justice(st, 0, f); }},
      {"shared rebuild",
       [&](node_ptr f) { return ltl2duz_core_extended(st, 0, f, nullptr, LTL2DUZ_SHARED_REBUILD, nullptr, nullptr); }},
  };
  int checked = 0;
  for (unsigned seed : formula_seeds()) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 30; ++round) {
      node_ptr f = random_formula(rng, 3);
      for (const Variant& variant : variants) {
        node_ptr module = Nil;
        ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { module = variant.translate(f); })) << errors();
        Module m = parts(module);
        if (m.vars.size() > 4) continue;  // keeps the brute force small
        ++checked;
        for (const auto& [u, v] : words) {
          LassoWord w = lasso_unrolled(u, v);
          ASSERT_EQ(has_fair_run(m, w), static_cast<bool>(holds(f, w)[0]))
              << variant.name << " on word " << u[0] << " (" << v[0] << " " << v[1] << ")^w, seed " << seed;
        }
      }
    }
  }
  EXPECT_GT(checked, 50) << checked;
}

// The monitor of a formula that finite prefixes witness: a run of it over
// the first letters of a word can be done exactly when the formula holds on
// the word (a done prefix shows it on every word that starts so: every word
// of the list is tried).
TEST_F(Ltl2duzSemanticsTest, SafetyMonitorIsDoneExactlyOnPrefixesOfTheWordsThatSatisfyTheFormula) {
  std::vector<std::pair<std::vector<int>, std::vector<int>>> words;
  for (int u : {0, 1, 2, 3}) {
    for (int v = 0; v < 16; ++v) words.push_back({{u}, {v & 3, v >> 2}});
  }
  int checked = 0;
  int witnessed = 0;
  for (unsigned seed : formula_seeds()) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 120 && checked < 40; ++round) {
      node_ptr f = random_formula(rng, 3);
      if (!LtlSafety_is_finitely_witnessed(f)) continue;
      node_ptr module = Nil;
      node_ptr done = Nil;
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { module = LtlSafety_monitor(st, 0, f, &done); })) << errors();
      Module m = parts(module);
      if (m.vars.size() > 6) continue;  // keeps the brute force small
      ++checked;
      for (const auto& [u, v] : words) {
        LassoWord w = lasso_unrolled(u, v);
        const bool holds_here = holds(f, w)[0];
        witnessed += holds_here;
        ASSERT_EQ(reaches_done(m, done, w), holds_here)
            << "word " << u[0] << " (" << v[0] << " " << v[1] << ")^w, seed " << seed;
      }
    }
  }
  EXPECT_GT(checked, 20) << checked;
  EXPECT_GT(witnessed, 0);
}

}  // namespace
