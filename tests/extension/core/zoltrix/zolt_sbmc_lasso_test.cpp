// The SMT SBMC encoding admits every real counterexample: on random models
// of the cross-engine harness (finite ones and ones with integer and real
// variables) and LTL formulas with past operators (random ones, and
// templates that mix past and future under each other), every lasso and
// every loop-free path of the explicit model becomes an assignment: model
// values; l, LastState, LoopExists and InLoop from the path; each
// translation variable the value of its subformula at that step and past
// depth, each auxiliary variable what it records, all computed here by an
// evaluator of its own. Every InLoop and k-invariant constraint of steps
// 0 .. k must evaluate to TRUE under it. A sample of the assignments goes
// to the solver with the constraints, which must find them consistent.
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <tuple>

#include "checker/core/mc/model_harness.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "teld_test_seeds.h"
#include "zolt_sbmc_fixture.h"

namespace {

using harness::FormulaPtr;

// A subformula of the negation normal form built from a harness formula,
// with the node the encoding sees.
struct SbmcNnf {
  int kind;  // a kind of the model language; ATOM stands for a leaf
  harness::Prop leaf;
  bool negated = false;
  std::shared_ptr<SbmcNnf> a, b;
  node_ptr node = Nil;
  unsigned depth = 0;  // past depth with depths on
};
typedef std::shared_ptr<SbmcNnf> SbmcNnfPtr;

// A path of the explicit model as the encoding sees it: states s(0) ..
// s(k), and for a lasso the step the loop starts at (s(k) then copies
// s(loop - 1)); loop < 0 for a path without loop.
struct SbmcPath {
  std::vector<int> states;
  int loop = -1;
  int k() const { return static_cast<int>(states.size()) - 1; }
};

class ZoltSbmcLassoTest : public ZoltSbmcTest {
 protected:
  void load(const harness::Model& m) {
    restart();
    tavox_symb_table_init(st);
    model(m.text({}));
    leaves.clear();
    var_index.clear();
    for (std::size_t v = 0; v < m.vars.size(); ++v) var_index[name(m.vars[v].name.c_str())] = v;
  }

  // ---- The formula in negation normal form ----
  SbmcNnfPtr make(int kind, SbmcNnfPtr a, SbmcNnfPtr b = nullptr) {
    auto n = std::make_shared<SbmcNnf>();
    n->kind = kind;
    n->a = std::move(a);
    n->b = std::move(b);
    n->node = node(kind, n->a->node, n->b != nullptr ? n->b->node : Nil);
    const unsigned below = std::max(n->a->depth, n->b != nullptr ? n->b->depth : 0U);
    const bool past = kind == SINCE || kind == TRIGGERED || kind == OP_PREC || kind == OP_NOTPRECNOT ||
                      kind == OP_HISTORICAL || kind == OP_ONCE;
    n->depth = below + (past ? 1 : 0);
    return n;
  }
  SbmcNnfPtr nnf(const FormulaPtr& f, bool neg) {
    switch (f->op) {
      case harness::kAtom: {
        auto n = std::make_shared<SbmcNnf>();
        n->kind = ATOM;
        n->leaf = f->atom;
        n->negated = neg;
        node_ptr& compiled = leaves[f->atom.text];
        if (compiled == Nil) compiled = expr(f->atom.text.c_str());
        n->node = neg ? node(NOT, compiled) : compiled;
        return n;
      }
      case harness::kNot:
        return nnf(f->a, !neg);
      case harness::kAnd:
      case harness::kOr: {
        SbmcNnfPtr a = nnf(f->a, neg);
        SbmcNnfPtr b = nnf(f->b, neg);
        return make((f->op == harness::kAnd) != neg ? AND : OR, a, b);
      }
      case harness::kImplies: {
        SbmcNnfPtr a = nnf(f->a, !neg);
        SbmcNnfPtr b = nnf(f->b, neg);
        return make(neg ? AND : OR, a, b);
      }
      case harness::kX:
        return make(OP_NEXT, nnf(f->a, neg));
      case harness::kG:
        return make(neg ? OP_FUTURE : OP_GLOBAL, nnf(f->a, neg));
      case harness::kF:
        return make(neg ? OP_GLOBAL : OP_FUTURE, nnf(f->a, neg));
      case harness::kY:
        return make(neg ? OP_NOTPRECNOT : OP_PREC, nnf(f->a, neg));
      case harness::kZ:
        return make(neg ? OP_PREC : OP_NOTPRECNOT, nnf(f->a, neg));
      case harness::kH:
        return make(neg ? OP_ONCE : OP_HISTORICAL, nnf(f->a, neg));
      case harness::kO:
        return make(neg ? OP_HISTORICAL : OP_ONCE, nnf(f->a, neg));
      case harness::kU:
      case harness::kS: {
        SbmcNnfPtr a = nnf(f->a, neg);
        SbmcNnfPtr b = nnf(f->b, neg);
        if (f->op == harness::kU) return make(neg ? RELEASES : UNTIL, a, b);
        return make(neg ? TRIGGERED : SINCE, a, b);
      }
      default:
        ADD_FAILURE() << "operator " << f->op;
        return nnf(f->a, neg);
    }
  }
  static void collect(const SbmcNnfPtr& f, std::map<node_ptr, SbmcNnfPtr>* out) {
    if (f == nullptr || out->count(f->node) != 0) return;
    (*out)[f->node] = f;
    collect(f->a, out);
    collect(f->b, out);
  }

  // ---- Truth on a word ----
  // The truth of f at each position of w; a lasso word continues at
  // position loop_at after its last, a finite one is false beyond it (the
  // encoding's reading of a path without loop, where every translation
  // variable past the end is that of the all-false L state).
  std::vector<char> truth(const harness::Model& m, const SbmcNnfPtr& f, const std::vector<int>& w, int loop_at) {
    const std::size_t n = w.size();
    std::vector<char> out(n, 0);
    if (f->kind == ATOM) {
      for (std::size_t i = 0; i < n; ++i) out[i] = f->leaf.holds(m.state_of(w[i])) != f->negated;
      return out;
    }
    const std::vector<char> a = truth(m, f->a, w, loop_at);
    const std::vector<char> b = f->b != nullptr ? truth(m, f->b, w, loop_at) : std::vector<char>();
    auto next = [&](const std::vector<char>& v, std::size_t i) -> bool {
      if (i + 1 < n) return v[i + 1];
      return loop_at >= 0 && v[static_cast<std::size_t>(loop_at)];
    };
    switch (f->kind) {
      case AND:
      case OR:
        for (std::size_t i = 0; i < n; ++i) out[i] = f->kind == AND ? a[i] && b[i] : a[i] || b[i];
        return out;
      case OP_NEXT:
        for (std::size_t i = 0; i < n; ++i) out[i] = next(a, i);
        return out;
      case UNTIL:
      case RELEASES:
      case OP_GLOBAL:
      case OP_FUTURE: {
        // Least fixpoints (U, F) from all false, greatest ones (V, G) from
        // all true, around the loop.
        const bool greatest = f->kind == RELEASES || f->kind == OP_GLOBAL;
        std::fill(out.begin(), out.end(), greatest ? 1 : 0);
        for (std::size_t round = 0; round <= n + 1; ++round) {
          for (std::size_t i = n; i-- > 0;) {
            const bool later = next(out, i);
            switch (f->kind) {
              case UNTIL:
                out[i] = b[i] || (a[i] && later);
                break;
              case RELEASES:
                out[i] = b[i] && (a[i] || later);
                break;
              case OP_GLOBAL:
                out[i] = a[i] && later;
                break;
              default:
                out[i] = a[i] || later;
                break;
            }
          }
        }
        return out;
      }
      case OP_PREC:
      case OP_NOTPRECNOT:
        for (std::size_t i = 0; i < n; ++i) out[i] = i > 0 ? a[i - 1] : f->kind == OP_NOTPRECNOT;
        return out;
      default:
        for (std::size_t i = 0; i < n; ++i) {
          const bool before = i > 0 && out[i - 1];
          switch (f->kind) {
            case OP_HISTORICAL:
              out[i] = a[i] && (i == 0 || before);
              break;
            case OP_ONCE:
              out[i] = a[i] || before;
              break;
            case SINCE:
              out[i] = b[i] || (a[i] && before);
              break;
            default:  // TRIGGERED
              out[i] = b[i] && (a[i] || i == 0 || before);
              break;
          }
        }
        return out;
    }
  }

  // ---- Evaluation of constraints ----
  // A value of a model term: a number or an enumeration constant.
  struct Val {
    bool symbol = false;
    long number = 0;
    std::string text;
    bool operator==(const Val& o) const { return symbol == o.symbol && number == o.number && text == o.text; }
  };
  Val term_value(const harness::Model& m, const harness::State& s, node_ptr e) {
    Val v;
    switch (node_get_type(e)) {
      case NUMBER:
        v.number = node_get_int(e);
        return v;
      case TRUE:
      case FALSE:
        v.number = node_get_type(e) == TRUE;
        return v;
      default:
        break;
    }
    auto found = var_index.find(e);
    if (found != var_index.end()) {
      const harness::Var& var = m.vars[found->second];
      const int value = s[found->second];
      if (var.kind == 1) {
        v.symbol = true;
        v.text = var.symbols[static_cast<std::size_t>(value)];
      } else {
        v.number = var.kind == 0 ? value : var.lo + value;
      }
      return v;
    }
    if (node_get_type(e) == ATOM || node_get_type(e) == DOT) {
      v.symbol = true;
      v.text = text_of(e);
      return v;
    }
    ADD_FAILURE() << "no term evaluator for " << text_of(e) << " (kind " << node_get_type(e) << ")";
    return v;
  }
  bool atom_value(const harness::Model& m, const harness::State& s, node_ptr e) {
    const int kind = node_get_type(e);
    switch (kind) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case NOT:
        return !atom_value(m, s, car(e));
      case AND:
        return atom_value(m, s, car(e)) && atom_value(m, s, cdr(e));
      case OR:
        return atom_value(m, s, car(e)) || atom_value(m, s, cdr(e));
      case EQUAL:
      case NOTEQUAL:
        return (term_value(m, s, car(e)) == term_value(m, s, cdr(e))) == (kind == EQUAL);
      case LT:
      case LE:
      case GT:
      case GE: {
        const long x = term_value(m, s, car(e)).number;
        const long y = term_value(m, s, cdr(e)).number;
        return kind == LT ? x < y : kind == LE ? x <= y : kind == GT ? x > y : x >= y;
      }
      default:
        return term_value(m, s, e).number != 0;
    }
  }

  // The assignment of one path: boolean bookkeeping variables by (variable,
  // time index), model states by time index.
  struct Assignment {
    std::map<std::pair<node_ptr, int>, bool> bits;
    std::map<int, harness::State> states;
  };
  bool eval(const harness::Model& m, const Assignment& as, node_ptr e, std::string* missing) {
    switch (node_get_type(e)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case NOT:
        return !eval(m, as, car(e), missing);
      case AND:
        return eval(m, as, car(e), missing) && eval(m, as, cdr(e), missing);
      case OR:
        return eval(m, as, car(e), missing) || eval(m, as, cdr(e), missing);
      case IMPLIES:
        return !eval(m, as, car(e), missing) || eval(m, as, cdr(e), missing);
      case IFF:
      case XNOR:
        return eval(m, as, car(e), missing) == eval(m, as, cdr(e), missing);
      case XOR:
        return eval(m, as, car(e), missing) != eval(m, as, cdr(e), missing);
      case CASE:
      case IFTHENELSE:
        return eval(m, as, car(car(e)), missing) ? eval(m, as, cdr(car(e)), missing) : eval(m, as, cdr(e), missing);
      case ATTIME: {
        const int t = node_get_int(cdr(e));
        auto bit = as.bits.find({car(e), t});
        if (bit != as.bits.end()) return bit->second;
        auto state = as.states.find(t);
        if (state == as.states.end() || !model_atom(car(e))) {
          *missing = text_of(e);
          return false;
        }
        return atom_value(m, state->second, car(e));
      }
      default:
        *missing = text_of(e);
        return false;
    }
  }
  // An atom over the model's variables (not a bookkeeping variable).
  bool model_atom(node_ptr e) { return node_get_type(e) != DOT || var_index.count(e) != 0; }

  // The assignment the path gives: every node with translation variables
  // takes the value of its subformula at the step and past depth, as
  // value() below reads it.
  Assignment assignment(const harness::Model& m, const std::map<node_ptr, SbmcNnfPtr>& sub, const SbmcPath& path,
                        bool past_depth) {
    Assignment as;
    const int k = path.k();
    const bool loop = path.loop >= 0;
    const int lb = loop ? path.loop : 0;
    const int b = loop ? k + 1 - lb : 0;  // the loop's length
    // The word: the path (s(k) being s(loop - 1) again) and for a lasso
    // enough copies of the loop that every past depth reaches its period.
    std::vector<int> w(path.states.begin(), path.states.end() - (loop ? 1 : 0));
    int loop_at = -1;
    if (loop) {
      const std::vector<int> cycle(path.states.begin() + (lb - 1), path.states.end() - 1);
      for (int c = 0; c < 6; ++c) w.insert(w.end(), cycle.begin(), cycle.end());
      loop_at = static_cast<int>(w.size() - cycle.size());
    }
    auto state_at = [&](int i) { return m.state_of(w[static_cast<std::size_t>(i)]); };
    const int E = zolt_sbmc_E_state();
    const int L = zolt_sbmc_L_state();
    for (int i = 0; i <= k + 1; ++i) as.states[zolt_sbmc_real_k(i)] = state_at(std::min(i, loop ? k + 1 : k));
    as.states[E] = state_at(k);
    as.states[L] = state_at(loop ? lb : 0);
    node_ptr l_var = zolt_sbmc_state_vars_get_l_var(vars);
    for (int i = 0; i <= k + 1; ++i) {
      as.bits[{l_var, zolt_sbmc_real_k(i)}] = loop && i == lb;
      as.bits[{zolt_sbmc_state_vars_get_LastState_var(vars), zolt_sbmc_real_k(i)}] = i == k;
    }
    as.bits[{zolt_sbmc_state_vars_get_LoopExists_var(vars), L}] = loop;

    // Truth on the word for the formula's subformulas, and for the nodes
    // inside its leaves (variables of their own only with all_trans_vars)
    // the truth of the propositional node.
    std::map<node_ptr, std::vector<char>> truths;
    auto truth_of = [&](node_ptr n) -> const std::vector<char>& {
      std::vector<char>& t = truths[n];
      if (t.empty()) {
        auto found = sub.find(n);
        if (found != sub.end()) {
          t = truth(m, found->second, w, loop_at);
        } else {
          for (int v : w) t.push_back(atom_value(m, m.state_of(v), n));
        }
      }
      return t;
    };
    auto depth_of = [&](node_ptr n) -> unsigned {
      auto found = sub.find(n);
      return past_depth && found != sub.end() ? found->second->depth : 0U;
    };
    // [[n]](i, d). Inside the loop, depth d is its d-th pass, a period
    // once d reaches the past depth. Before the loop, depth 0 is the path
    // itself; a deeper copy of the prefix is what the constraints make of
    // it, a prefix that runs into pass d of the loop, computed here
    // operator by operator. Past the end of a path without loop: FALSE.
    std::map<std::tuple<node_ptr, int, unsigned>, bool> memo;
    std::function<bool(node_ptr, int, unsigned)> value = [&](node_ptr n, int i, unsigned d) -> bool {
      d = std::min(d, depth_of(n));
      if (!loop) return i <= k && truth_of(n)[static_cast<std::size_t>(i)] != 0;
      if (i >= lb) return truth_of(n)[static_cast<std::size_t>(i + static_cast<int>(d) * b)] != 0;
      auto found = sub.find(n);
      if (d == 0 || found == sub.end() || found->second->kind == ATOM) {
        return truth_of(n)[static_cast<std::size_t>(i)] != 0;
      }
      auto key = std::make_tuple(n, i, d);
      auto hit = memo.find(key);
      if (hit != memo.end()) return hit->second;
      const SbmcNnf& f = *found->second;
      auto A = [&](int j) { return value(f.a->node, j, d); };
      auto B = [&](int j) { return value(f.b->node, j, d); };
      auto self = [&](int j) { return value(n, j, d); };
      bool r = false;
      switch (f.kind) {
        case AND:
          r = A(i) && B(i);
          break;
        case OR:
          r = A(i) || B(i);
          break;
        case OP_NEXT:
          r = A(i + 1);
          break;
        case OP_GLOBAL:
          r = A(i) && self(i + 1);
          break;
        case OP_FUTURE:
          r = A(i) || self(i + 1);
          break;
        case UNTIL:
          r = B(i) || (A(i) && self(i + 1));
          break;
        case RELEASES:
          r = B(i) && (A(i) || self(i + 1));
          break;
        case OP_PREC:
        case OP_NOTPRECNOT:
          r = i == 0 ? f.kind == OP_NOTPRECNOT : A(i - 1);
          break;
        case OP_HISTORICAL:
          r = i == 0 ? value(f.a->node, 0, 0) : A(i) && self(i - 1);
          break;
        case OP_ONCE:
          r = i == 0 ? value(f.a->node, 0, 0) : A(i) || self(i - 1);
          break;
        case SINCE:
          r = i == 0 ? value(f.b->node, 0, 0) : B(i) || (A(i) && self(i - 1));
          break;
        default:  // TRIGGERED
          r = i == 0 ? value(f.b->node, 0, 0) : B(i) && (A(i) || self(i - 1));
          break;
      }
      memo[key] = r;
      return r;
    };

    for (const auto& [n, record] : assoc_entries<node_ptr, SbmcNodeInfo>(map)) {
      const unsigned pd = sbmc_node_info_get_past_depth(record);
      EXPECT_EQ(pd, depth_of(n)) << text_of(n);
      array_t* tvs = sbmc_node_info_get_trans_vars(record);
      for (unsigned d = 0; tvs != nullptr && d <= pd; ++d) {
        node_ptr var = array_fetch(node_ptr, tvs, static_cast<int>(d));
        for (int i = 0; i <= k + 1; ++i) as.bits[{var, zolt_sbmc_real_k(i)}] = value(n, i, d);
        as.bits[{var, E}] = value(n, k, d);
        as.bits[{var, L}] = loop && value(n, lb, d);
      }
      // <<F n>> and <<G n>> up to step i: n at its last depth at some, or
      // every, step of the loop so far.
      for (int which = 0; which < 2; ++which) {
        node_ptr aux = which == 0 ? sbmc_node_info_get_aux_F_node(record) : sbmc_node_info_get_aux_G_node(record);
        if (aux == Nil) continue;
        bool seen = which == 1;
        for (int i = 0; i <= k + 1; ++i) {
          if (loop && i >= lb && i <= k) seen = which == 0 ? seen || value(n, i, pd) : seen && value(n, i, pd);
          as.bits[{aux, zolt_sbmc_real_k(i)}] = seen;
          if (i == k) as.bits[{aux, E}] = seen;
        }
        as.bits[{aux, L}] = false;
      }
    }
    return as;
  }

  // ---- Paths of the explicit model ----
  // Every path of at most max_len states from an initial state (up to
  // limit), and every lasso those paths close (up to limit), in the
  // encoding's shape.
  static std::vector<SbmcPath> paths_of(const harness::Model& m, int max_len, std::size_t limit) {
    std::vector<SbmcPath> finite;
    std::vector<SbmcPath> lassos;
    std::vector<int> path;
    std::function<void()> dfs = [&]() {
      if (finite.size() < limit) finite.push_back(SbmcPath{path, -1});
      const int last = path.back();
      for (std::size_t j = 0; j < path.size() && lassos.size() < limit; ++j) {
        const auto& succ = m.succ[static_cast<std::size_t>(last)];
        if (std::find(succ.begin(), succ.end(), path[j]) == succ.end()) continue;
        // Prefix path[0, j), loop path[j ..]: s(k) copies the state before
        // the loop start, which is step j + 1.
        SbmcPath lasso{path, static_cast<int>(j) + 1};
        lasso.states.push_back(path[j]);
        lassos.push_back(lasso);
      }
      if (static_cast<int>(path.size()) >= max_len) return;
      for (int t : m.succ[static_cast<std::size_t>(last)]) {
        if (finite.size() >= limit && lassos.size() >= limit) return;
        path.push_back(t);
        dfs();
        path.pop_back();
      }
    };
    for (int s = 0; s < m.n_states; ++s) {
      if (!m.initial(m.state_of(s))) continue;
      path.assign(1, s);
      dfs();
    }
    finite.insert(finite.end(), lassos.begin(), lassos.end());
    return finite;
  }

  // The constraints of steps 0 .. k: InLoop's and the k-invariant ones.
  std::vector<node_ptr> constraints(int k) {
    std::vector<node_ptr> out;
    EXPECT_TRUE(guarded([&] {
      for (int i = 1; i <= k; ++i) out.push_back(zolt_sbmc_build_InLoop_i(zenc, vars, inloop, i));
      NodeList_ptr list = zolt_sbmc_unroll_invariant(zenc, formula, -1, k, vars, inloop, map, loop_exists, true);
      for (node_ptr c : taken(list)) out.push_back(c);
    }));
    return out;
  }

  // The solver's answer on the constraints and the assignment's values.
  bool solver_agrees(const harness::Model& m, const std::vector<node_ptr>& cs, const Assignment& as) {
    node_ptr all = T();
    for (node_ptr c : cs) all = ExprMgr_and(em, all, c);
    for (const auto& [key, value] : as.bits)
      all = ExprMgr_and(em, all, value ? at(key.first, key.second) : ExprMgr_not(em, at(key.first, key.second)));
    for (const auto& [t, s] : as.states) {
      for (std::size_t v = 0; v < m.vars.size(); ++v) {
        const std::string text = m.vars[v].name + " = " + m.vars[v].value_text(s[v]);
        all = ExprMgr_and(em, all, at(expr(text.c_str()), t));
      }
    }
    return sat(all);
  }

  std::map<std::string, node_ptr> leaves;
  std::map<node_ptr, std::size_t> var_index;
};

// Formulas whose operators see the loop differently pass by pass: past
// operators under future ones and the other way round.
std::vector<FormulaPtr> sbmc_depth_templates(harness::Model& m) {
  using harness::kF;
  using harness::kG;
  using harness::kH;
  using harness::kO;
  using harness::kS;
  using harness::kU;
  using harness::kX;
  using harness::kY;
  using harness::kZ;
  std::vector<FormulaPtr> out;
  FormulaPtr a = m.leaf();
  FormulaPtr b = m.leaf();
  out.push_back(m.node(kG, m.node(kO, a)));
  out.push_back(m.node(kF, m.node(kH, a)));
  out.push_back(m.node(kG, m.node(kS, a, b)));
  out.push_back(m.node(kF, m.node(kY, m.node(kY, a))));
  out.push_back(m.node(kG, m.node(kH, m.node(kF, b))));
  out.push_back(m.node(kX, m.node(kU, a, m.node(kY, b))));
  out.push_back(m.node(kU, m.node(kO, a), m.node(kH, b)));
  out.push_back(m.node(kF, m.node(kZ, m.node(kH, a))));
  return out;
}

class ZoltSbmcLassoBatchTest : public ZoltSbmcLassoTest, public testing::WithParamInterface<int> {};

TEST_P(ZoltSbmcLassoBatchTest, EveryPathOfTheModelSatisfiesTheConstraintsOfItsSteps) {
  long evaluated = 0;
  long lassos = 0;
  int solved = 0;
  std::vector<unsigned> defaults;
  for (int s = 0; s < 2; ++s) defaults.push_back(static_cast<unsigned>(2 * GetParam() + s + 1));
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_SBMC_LASSO_SEEDS", defaults)) {
    // Every third model has integer and real variables.
    harness::Model m(seed, seed % 3 == 0);
    m.generate();
    std::mt19937 rng(seed);
    load(m);
    const std::vector<SbmcPath> paths = paths_of(m, 4, 40);
    std::vector<FormulaPtr> formulas = sbmc_depth_templates(m);
    const std::size_t templates = formulas.size();
    for (int r = 0; r < 4; ++r) formulas.push_back(m.ltl(3));
    for (std::size_t variant = 0; variant < formulas.size() + 2; ++variant) {
      // With past depths, with every node given variables (the last
      // random formula), or without depths, which is only right for
      // pure-future formulas (the last one).
      const bool all_vars = variant == formulas.size();
      const bool past_depth = variant <= formulas.size();
      FormulaPtr f = variant < formulas.size() ? formulas[variant] : formulas.back();
      for (int tries = 0; !past_depth && harness::Model::past_depth(f) > 0 && tries < 50; ++tries) f = m.ltl(3);
      if (!past_depth && harness::Model::past_depth(f) > 0) f = m.ltl(0);
      SCOPED_TRACE(m.text({}) + "formula " + harness::text_of(f) + " variant " + std::to_string(variant));
      // The templates as they are (they hold their duals), the random
      // formulas negated, as a check takes them.
      SbmcNnfPtr g = nnf(f, variant >= templates);
      std::map<node_ptr, SbmcNnfPtr> sub;
      collect(g, &sub);
      encode(g->node, past_depth, all_vars);
      vectors(5);
      std::map<int, std::vector<node_ptr>> by_k;
      int failures = 0;
      for (const SbmcPath& path : paths) {
        const int k = path.k();
        if (by_k.count(k) == 0) by_k[k] = constraints(k);
        const Assignment as = assignment(m, sub, path, past_depth);
        for (node_ptr c : by_k[k]) {
          std::string missing;
          const bool holds = eval(m, as, c, &missing);
          EXPECT_TRUE(missing.empty()) << "no value for " << missing;
          if (!holds && ++failures <= 3) {
            std::string states;
            for (int s : path.states) states += std::to_string(s) + " ";
            ADD_FAILURE() << "path " << states << "loop " << path.loop << ": false constraint " << text_of(c);
          }
          ++evaluated;
        }
        lassos += path.loop >= 0;
        // The solver takes the same constraints and values.
        if (variant < formulas.size() && path.loop >= 0 && rng() % 64 == 0) {
          EXPECT_TRUE(solver_agrees(m, by_k[k], as));
          ++solved;
        }
      }
    }
  }
  EXPECT_GT(lassos, 100);
  EXPECT_GT(evaluated, 20000);
  EXPECT_GT(solved, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ZoltSbmcLassoBatchTest, testing::Range(0, 7));

}  // namespace
