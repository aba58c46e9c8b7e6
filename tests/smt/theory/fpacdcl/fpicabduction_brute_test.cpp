// Soundness of explanations by brute force: random problems on (3, 2) and
// (2, 3) with three to five variables, a random trail and a literal or a
// bounds clause as the reason. Every bound that deduction derives (and every
// conflict) is explained under each generalisation level, fairness and
// limit; the explanation must hold on the trail, and no assignment may
// satisfy explanation, reason and the negated element together. decide
// gives the no-decision element exactly when every term has one value.

#include "fpic_test_model.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicabduction.h"
#include "smt/theory/fpacdcl/fpicdeduction.h"
#include "smt/theory/fpacdcl/fpicheuristics.h"
#include "teld_test_seeds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <unordered_map>

using namespace zolt;
using namespace zolt::fp;
using namespace fpic_test;

namespace fpicabduction_brute {

// One table drives the runs: the configured level (0 to 3), fairness and
// the single generalisation limit.
struct Config {
  // Translated into constructor arguments where the abduction manager is built: levels 2 and 3
  // pass 1 as the third argument, and level 3 alone passes false as the fifth.
  int level;
  bool fair;
  int limit;
};
const Config kConfigs[] = {{0, true, 0}, {1, true, 0},  {2, true, 0}, {2, false, 0}, {2, true, 1},
                           {3, true, 0}, {3, false, 0}, {3, true, 1}, {3, true, 3},  {3, false, 3}};

// ADD to DIV index the table in Values::op, which has room for four operations. NONE must stay
// last and never reaches that table.
enum Op { ADD, SUB, MUL, DIV, NONE };
// The numeric values index Values::preds, sized for eight predicates, and are drawn with rng() %
// 8. A new predicate needs both numbers raised.
enum Pred { P_EQ, P_FPEQ, P_LT, P_LE, P_ISNAN, P_ISINF, P_ISZERO, P_ISNORMAL };

// Indexed by Reason::mode. The test picks the rounding-mode term by the same numbers, so the two
// sequences must agree.
const IEEEFloat::rounding_mode kModes[4] = {IEEEFloat::ROUND_EVEN, IEEEFloat::ROUND_ZERO, IEEEFloat::ROUND_PLUS_INF,
                                            IEEEFloat::ROUND_MINUS_INF};

// Names each value by its index in the packed order, so comparing bounds becomes comparing ints: 0
// is the NaN, n() - 1 is +infinity. For (3, 2) there are 59 values. Results of operations and
// predicates are computed on first use and kept, as the enumeration below asks for the same ones
// over and over.
struct Values {
  SmallModel model;
  std::unordered_map<uint64_t, int> index;
  std::vector<int16_t> ops;
  std::vector<int8_t> preds;
  explicit Values(Fmt f) : model(f) {
    for (size_t i = 0; i < model.order.size(); ++i) index[model.order[i]] = int(i);
  }
  int n() const { return int(model.order.size()); }
  // All NaN patterns share index 0 through canonical; a pattern outside the model makes at throw.
  int idx(const IEEEFloat& v) const { return index.at(model.canonical(pattern(v))); }
  const IEEEFloat& val(int i) const { return model.values[size_t(i)]; }
  int op(int o, int mode, int i, int j) {
    const size_t N = size_t(n());
    if (ops.empty()) ops.assign(4 * 4 * N * N, -1);
    // One slot per operation, mode and operand pair. For MUL (2) in mode 1 the slot is ((2 * 4 +
    // 1) * N + i) * N + j. A value of -1 marks a slot not yet computed, which no index can collide
    // with.
    int16_t& s = ops[((size_t(o) * 4 + size_t(mode)) * N + size_t(i)) * N + size_t(j)];
    if (s < 0) {
      // Works on a copy, because the mode and the compound assignment would otherwise change the
      // model's own value.
      IEEEFloat r = val(i);
      r.set_rounding_mode(kModes[mode]);
      if (o == ADD) r += val(j);
      if (o == SUB) r -= val(j);
      if (o == MUL) r *= val(j);
      if (o == DIV) r /= val(j);
      s = int16_t(idx(r));
    }
    return s;
  }
  // The unary predicates look only at i; j merely selects the slot.
  bool pred(int p, int i, int j) {
    const size_t N = size_t(n());
    if (preds.empty()) preds.assign(8 * N * N, -1);
    int8_t& s = preds[(size_t(p) * N + size_t(i)) * N + size_t(j)];
    if (s < 0) {
      const IEEEFloat &a = val(i), &b = val(j);
      bool r = false;
      switch (p) {
        case P_EQ:
          // Compares patterns, so the NaN equals itself and -0 differs from +0. P_FPEQ instead
          // uses the == of IEEEFloat.
          r = model.order[size_t(i)] == model.order[size_t(j)];
          break;
        case P_FPEQ:
          r = a == b;
          break;
        case P_LT:
          r = a < b;
          break;
        case P_LE:
          r = a <= b;
          break;
        case P_ISNAN:
          r = a.is_nan();
          break;
        case P_ISINF:
          r = a.is_inf();
          break;
        case P_ISZERO:
          r = a.is_zero();
          break;
        default:
          r = a.is_normal();
      }
      s = r ? 1 : 0;
    }
    return s == 1;
  }
};

// A reason: the literal pred(op(v[a], v[b]), v[c]) (op NONE: pred(v[a],
// v[c])), or a clause of bounds.
struct Reason {
  bool literal;
  // The numbers a, b and c index Problem::vars and may coincide, as in v0 + v0 = v0.
  int op, pred, mode, a, b, c;
  bool negated;
  std::vector<FpBoundElement> clause;
};

// Lives for a whole test run, so the tables in vals and the terms in m serve all problems of one
// format.
struct Problem {
  explicit Problem(Fmt f) : vals(f) {}
  Values vals;
  TermManager m;
  std::vector<const Term_*> vars;
};

uint64_t seed() { return teld_test_seeds<uint64_t>("TELD_FPICP_SEED", {4242}).front(); }

// A third of the requested trials, but at least one: 30 gives 10, while 2 or text that is no
// number gives 1.
int problems() {
  const char* s = std::getenv("TELD_FPICP_TRIALS");
  return s ? std::max(1, std::atoi(s) / 3) : 100;
}

class ExplanationBrute : public ::testing::TestWithParam<Fmt> {};

TEST_P(ExplanationBrute, ExplanationsAreSound) {
  const Fmt f = GetParam();
  Problem P(f);
  Values& V = P.vals;
  TermManager& m = P.m;
  // Mixing in the format's hash gives each format its own random sequence from one seed.
  std::mt19937_64 rng(seed() ^ f.hash());
  for (int k = 0; k < 5; ++k) {
    P.vars.push_back(m.make_constant(m.make_symbol("v" + std::to_string(k), m.get_fp_type(f.exp_width, f.mant_width))));
  }
  long explained = 0, conflicts = 0, decisions = 0;
  for (int prob = 0; prob < problems(); ++prob) {
    const int nvars = 3 + int(rng() % 3);
    FpIntervalDomain dom(&m);
    FpBoundsTrail trail(dom);
    // A random trail: bounds that keep every interval non-empty.
    const bool singletons = rng() % 5 == 0;
    const int pushes = singletons ? 0 : int(rng() % 9);
    for (int p = 0; p < pushes; ++p) {
      const Term_* t = P.vars[rng() % size_t(nvars)];
      const FpValueInterval& i = trail.get_interval(t);
      const int lo = V.idx(i.low()), up = V.idx(i.high());
      // Drawn from the current interval, ends included, so that a lower bound doesn't pass the
      // upper end or the reverse. With lo 3 and up 7 this is 3 + rng() % 5.
      const int v = lo + int(rng() % size_t(up - lo + 1));
      trail.push(dom.new_element(t, (rng() & 1) != 0, V.val(v)));
      if (trail.conflict_term) trail.pop();
    }
    // Fixes every variable to one value, a state the random pushes would seldom reach and the one
    // in which decide must return top.
    if (singletons) {
      for (int k = 0; k < nvars; ++k) {
        const IEEEFloat& v = V.val(int(rng() % size_t(V.n())));
        trail.push(dom.new_element(P.vars[size_t(k)], true, v));
        trail.push(dom.new_element(P.vars[size_t(k)], false, v));
      }
    }
    const uint64_t root = trail.size() == 0 ? 0 : rng() % (trail.size() + 1);
    for (int k = 0; k < nvars; ++k) trail.get_interval(P.vars[size_t(k)]);

    // decide: the no-decision element exactly when every term is one value.
    {
      // The order is filled in by hand with all variables in the first group; no atoms are told,
      // so no dependencies play a part.
      FpDecDepManager deps(&m);
      deps.order.assign(P.vars.begin(), P.vars.begin() + nvars);
      deps.split = size_t(nvars);
      FpIntervalDecisionHeuristic h(dom, trail, deps);
      bool all_single = true;
      for (int k = 0; k < nvars; ++k) all_single = all_single && trail.get_interval(P.vars[size_t(k)]).singleton();
      const FpBoundElement* d = h.decide();
      ASSERT_EQ(d == &dom.top, all_single);
      if (d != &dom.top) {
        // The decision splits its term: both sides keep a value.
        const FpValueInterval& i = trail.get_interval(d->get_term());
        const int lo = V.idx(i.low()), up = V.idx(i.high()), v = V.idx(d->value);
        // With lo 3 and up 7, a lower bound at 5 leaves 5 to 7 and its negation 3 to 4. A lower
        // bound at 3 or an upper bound at 7 would change nothing, hence the strict comparison on
        // one side.
        ASSERT_TRUE(d->is_lower() ? (lo < v && v <= up) : (lo <= v && v < up)) << d->to_str() << " " << i.to_str();
        ++decisions;
      }
    }

    Reason R;
    R.literal = rng() % 3 != 0;
    R.a = int(rng() % size_t(nvars));
    R.b = int(rng() % size_t(nvars));
    R.c = int(rng() % size_t(nvars));
    R.op = int(rng() % 5);
    R.pred = int(rng() % 8);
    R.mode = int(rng() % 4);
    R.negated = (rng() & 1) != 0;
    std::unique_ptr<FpConstraint> c;
    if (R.literal) {
      const Term_* rm = R.mode == 0   ? m.make_fprounding_even()
                        : R.mode == 1 ? m.make_fprounding_zero()
                        : R.mode == 2 ? m.make_fprounding_plus_inf()
                                      : m.make_fprounding_minus_inf();
      const Term_* x = P.vars[size_t(R.a)];
      const Term_* y = P.vars[size_t(R.b)];
      const Term_* t = R.op == ADD   ? m.make_fp_add(rm, x, y)
                       : R.op == SUB ? m.make_fp_sub(rm, x, y)
                       : R.op == MUL ? m.make_fp_mul(rm, x, y)
                       : R.op == DIV ? m.make_fp_div(rm, x, y)
                                     : x;
      const Term_* z = P.vars[size_t(R.c)];
      const Term_* atom = R.pred == P_EQ       ? m.make_equal(t, z)
                          : R.pred == P_FPEQ   ? m.make_fp_equal(t, z)
                          : R.pred == P_LT     ? m.make_fp_lt(t, z)
                          : R.pred == P_LE     ? m.make_fp_le(t, z)
                          : R.pred == P_ISNAN  ? m.make_fp_isnan(t)
                          : R.pred == P_ISINF  ? m.make_fp_isinf(t)
                          : R.pred == P_ISZERO ? m.make_fp_iszero(t)
                                               : m.make_fp_isnormal(t);
      // Such an atom gives no constraint to deduce from, so the whole problem is dropped.
      if (atom->get_arity() == 0) continue;  // folded to a constant
      c = std::make_unique<FpTLitConstraint>(mk_tlit(atom, R.negated));
    } else {
      auto bc = std::make_unique<FpBoundsConstraint>();
      const int n = 1 + int(rng() % 3);
      for (int j = 0; j < n; ++j) {
        const int v = int(rng() % size_t(nvars));
        // The index runs from 1 to n() - 2, leaving out the NaN and +infinity. A lower bound at
        // the NaN or an upper bound at +infinity would hold for every value and make the clause
        // trivially true.
        bc->push_back(FpBoundElement(P.vars[size_t(v)], (rng() & 1) != 0, V.val(1 + int(rng() % size_t(V.n() - 2)))));
      }
      // Copied before the pointer is moved into c, as reason_holds evaluates the clause from R.
      R.clause = *bc;
      c = std::move(bc);
    }
    // The reason's truth under an assignment of the variables.
    auto reason_holds = [&](const std::vector<int>& a) {
      if (!R.literal) {
        // The clause is a disjunction: one bound that holds is enough, and none means false.
        for (const FpBoundElement& e : R.clause) {
          int k = 0;
          while (P.vars[size_t(k)] != e.get_term()) ++k;
          const int v = a[size_t(k)], b = V.idx(e.value);
          if (e.is_lower() ? v >= b : v <= b) return true;
        }
        return false;
      }
      const int t = R.op == NONE ? a[size_t(R.a)] : V.op(R.op, R.mode, a[size_t(R.a)], a[size_t(R.b)]);
      return V.pred(R.pred, t, a[size_t(R.c)]) != R.negated;
    };
    // A set, so a variable used twice is enumerated once. R.c is included even for unary
    // predicates, and R.b only if there is an operation.
    std::set<int> used;
    if (R.literal) {
      used = {R.a, R.c};
      if (R.op != NONE) used.insert(R.b);
    } else {
      for (const FpBoundElement& e : R.clause) {
        for (int k = 0; k < nvars; ++k) {
          if (P.vars[size_t(k)] == e.get_term()) used.insert(k);
        }
      }
    }
    const std::vector<int> uv(used.begin(), used.end());

    FpIntervalDeductionManager ded(nullptr, dom, 0);
    std::vector<const FpBoundElement*> derived;
    const bool ok = ded.deduce(trail, c.get(), derived);
    std::vector<const FpBoundElement*> targets;
    if (!ok) {
      // A false result from deduce means a conflict. It is explained through bottom, which no
      // assignment satisfies.
      targets.push_back(&dom.bottom);
      ++conflicts;
    } else {
      targets = derived;
    }
    for (const FpBoundElement* e : targets) {
      // The assignments of the reason's variables that satisfy the reason
      // and the negated element.
      std::vector<std::vector<int>> bad;
      std::vector<int> a(size_t(nvars), 0);
      // Tries every value for each variable in uv, up to 59 * 59 * 59 = 205379 assignments for
      // three variables of (3, 2). Variables outside uv stay at index 0.
      std::function<void(size_t)> walk = [&](size_t d) {
        if (d == uv.size()) {
          if (!reason_holds(a)) return;
          // For bottom this filter is skipped, so every assignment satisfying the reason has to be
          // excluded by the explanation.
          if (e != &dom.bottom) {
            int k = 0;
            while (P.vars[size_t(k)] != e->get_term()) ++k;
            const int v = a[size_t(k)], b = V.idx(e->value);
            if (e->is_lower() ? v >= b : v <= b) return;  // e holds
          }
          bad.push_back(a);
          return;
        }
        for (int v = 0; v < V.n(); ++v) {
          a[size_t(uv[d])] = v;
          walk(d + 1);
        }
      };
      // The element's own term counts too when the reason misses it.
      const bool own_missing = e != &dom.bottom && !std::count_if(uv.begin(), uv.end(), [&](int k) {
                                 return P.vars[size_t(k)] == e->get_term();
                               });
      // The walk would never vary the element's own variable, so its negation could not be tested
      // properly.
      if (own_missing) continue;
      walk(0);
      // Different configurations often give the same explanation; its text is the key, and each
      // distinct one is checked once per target. Hence explained counts distinct explanations, not
      // calls.
      std::set<std::string> seen;
      for (const Config& cfg : kConfigs) {
        FpIntervalAbductionManager abd(nullptr, dom, cfg.level >= 2 ? 1 : 0, false, cfg.level != 3, cfg.limit,
                                       !cfg.fair);
        FpIntervalChoiceHeuristic h(dom, trail);
        h.root_size = root;
        std::vector<const FpBoundElement*> expl;
        abd.abduce(h, trail, trail.size(), e, c.get(), false, expl);
        std::string key;
        for (const FpBoundElement* x : expl) key += x->to_str();
        if (!seen.insert(key).second) continue;
        std::string context = c->to_str() + " explaining " + (e == &dom.bottom ? "bottom" : e->to_str()) + " level " +
                              std::to_string(cfg.level) + (cfg.fair ? " fair" : " unfair") + " limit " +
                              std::to_string(cfg.limit) + ": " + key + "\ntrail:\n" + trail.values.to_str();
        // Every explaining bound holds on the trail (levels 0 and 1 list
        // no trivial end).
        for (const FpBoundElement* x : expl) {
          const FpValueInterval& i = trail.get_interval(x->get_term());
          // A lower bound holds when the interval's low end is not below it, an upper bound when
          // the high end is not above it. Packed comparison is needed because the NaN and the two
          // zeros have distinct places in this order.
          ASSERT_TRUE(x->is_lower() ? !(IEEEFloat::Packed(i.low()) < IEEEFloat::Packed(x->value))
                                    : !(IEEEFloat::Packed(x->value) < IEEEFloat::Packed(i.high())))
              << context;
          if (cfg.level <= 1) {
            // The trivial ends are a lower bound at the NaN, the least value, and an upper bound
            // at +infinity, the greatest.
            ASSERT_FALSE(x->is_lower() ? x->value.is_nan() : (x->value.is_inf() && !x->value.get_sign())) << context;
          }
        }
        // Each of these assignments satisfies the reason but not the element, so at least one
        // explaining bound must fail on it. If all held, explanation and reason would not imply
        // the element. For a target v0 >= 5, v0 at index 4 must be ruled out this way.
        for (const std::vector<int>& s : bad) {
          bool all = true;
          for (const FpBoundElement* x : expl) {
            int k = 0;
            while (k < nvars && P.vars[size_t(k)] != x->get_term()) ++k;
            ASSERT_LT(k, nvars) << context;
            const int v = s[size_t(k)], b = V.idx(x->value);
            if (!(x->is_lower() ? v >= b : v <= b)) {
              all = false;
              break;
            }
          }
          // The lambda prints the assignment and runs only when the assertion fails, which keeps
          // the loop free of string building.
          ASSERT_FALSE(all) << context << " admits the assignment" << [&] {
            std::string t;
            for (int k : uv) t += " v" + std::to_string(k) + "=" + V.val(s[size_t(k)]).to_str();
            return t;
          }();
        }
        ++explained;
      }
    }
  }
  RecordProperty("explained", std::to_string(explained));
  RecordProperty("conflicts", std::to_string(conflicts));
  RecordProperty("decisions", std::to_string(decisions));
  // Guards against a run in which every problem was skipped and nothing was checked.
  EXPECT_GT(explained + decisions, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExplanationBrute, ::testing::Values(Fmt(3, 2), Fmt(2, 3)),
                         [](const ::testing::TestParamInfo<Fmt>& i) { return format_name(i.param); });

}  // namespace fpicabduction_brute
