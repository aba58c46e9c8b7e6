// Soundness of interval propagation by brute force: on small formats every
// projection and every literal check runs on random intervals under each
// rounding mode, and every operand tuple that satisfies the operation or the
// literal must stay inside the narrowed intervals; a check may answer false
// only when no tuple satisfies it. The reference is the exact IEEE
// arithmetic of the floating-point values.

#include "fpic_test_model.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicp.h"
#include "teld_test_seeds.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <unordered_map>

using namespace zolt;
using namespace zolt::fp;
using namespace fpic_test;

namespace fpicp_brute {

// The numeric values matter: they index the operation table in Space and the name list in
// lit_name, and ADD to DIV must stay in front because is_binary_op tests kind <= DIV.
enum OpKind { ADD, SUB, MUL, DIV, NEG, CAST };
// Values index the predicate table of Space. The two-argument predicates come first, up to P_LE,
// and P_ISNORMAL must stay last because the literal test loops from P_EQ to P_ISNORMAL.
enum PredKind { P_EQ, P_FPEQ, P_LT, P_LE, P_ISNAN, P_ISINF, P_ISZERO, P_ISSUB, P_ISNORMAL };

// Rounding modes of a run: the four constants, then a symbolic mode without
// a value (any of the four) and one with a recorded value.
enum ModeKind { M_RNE, M_RTZ, M_RTP, M_RTN, M_SYM, M_SYM_VALUE };
// Indexed by ModeKind. Predicate rows and negation run just once with mode 0, so their messages
// say RNE although nothing is rounded.
const char* const mode_names[] = {"RNE", "RTZ", "RTP", "RTN", "SYM", "SYMV"};
// Same order as M_RNE to M_RTN, since a concrete ModeKind, or a recorded value from 0 to 3, is
// used directly as the index.
const IEEEFloat::rounding_mode ieee_modes[4] = {IEEEFloat::ROUND_EVEN, IEEEFloat::ROUND_ZERO, IEEEFloat::ROUND_PLUS_INF,
                                                IEEEFloat::ROUND_MINUS_INF};

// Ties one projection to the operation or predicate that serves as its reference. The kind is read
// as OpKind when is_op is set and as PredKind otherwise, so the two fields must agree.
struct Row {
  const char* name;
  FpIcp::Projection proj;
  bool is_op;
  int kind;      // OpKind or PredKind
  bool negated;  // predicate rows: the projection of the negative literal
};

// The row position is the test parameter and also enters the random seed, so inserting or moving a
// row changes the intervals drawn for the rows behind it. The names become part of the test names
// and must be unique.
const Row kRows[] = {
    {"add_direct", &FpIcp::proj_add_direct, true, ADD, false},
    {"add_inv1", &FpIcp::proj_add_inv1, true, ADD, false},
    {"add_inv2", &FpIcp::proj_add_inv2, true, ADD, false},
    {"sub_direct", &FpIcp::proj_sub_direct, true, SUB, false},
    {"sub_inv1", &FpIcp::proj_sub_inv1, true, SUB, false},
    {"sub_inv2", &FpIcp::proj_sub_inv2, true, SUB, false},
    {"mul_direct", &FpIcp::proj_mul_direct, true, MUL, false},
    {"mul_inv1", &FpIcp::proj_mul_inv1, true, MUL, false},
    {"mul_inv2", &FpIcp::proj_mul_inv2, true, MUL, false},
    {"div_direct", &FpIcp::proj_div_direct, true, DIV, false},
    {"div_inv1", &FpIcp::proj_div_inv1, true, DIV, false},
    {"div_inv2", &FpIcp::proj_div_inv2, true, DIV, false},
    {"neg_direct", &FpIcp::proj_neg_direct, true, NEG, false},
    {"neg_inv", &FpIcp::proj_neg_inv, true, NEG, false},
    {"cast_direct", &FpIcp::proj_cast_direct, true, CAST, false},
    {"cast_inv", &FpIcp::proj_cast_inv, true, CAST, false},
    {"eq_arg1", &FpIcp::proj_eq_arg1, false, P_EQ, false},
    {"eq_arg2", &FpIcp::proj_eq_arg2, false, P_EQ, false},
    {"eq_neg_arg1", &FpIcp::proj_eq_neg_arg1, false, P_EQ, true},
    {"eq_neg_arg2", &FpIcp::proj_eq_neg_arg2, false, P_EQ, true},
    {"fpeq_arg1", &FpIcp::proj_fpeq_arg1, false, P_FPEQ, false},
    {"fpeq_arg2", &FpIcp::proj_fpeq_arg2, false, P_FPEQ, false},
    {"fpeq_neg_arg1", &FpIcp::proj_fpeq_neg_arg1, false, P_FPEQ, true},
    {"fpeq_neg_arg2", &FpIcp::proj_fpeq_neg_arg2, false, P_FPEQ, true},
    {"lt_arg1", &FpIcp::proj_lt_arg1, false, P_LT, false},
    {"lt_arg2", &FpIcp::proj_lt_arg2, false, P_LT, false},
    {"lt_neg_arg1", &FpIcp::proj_lt_neg_arg1, false, P_LT, true},
    {"lt_neg_arg2", &FpIcp::proj_lt_neg_arg2, false, P_LT, true},
    {"le_arg1", &FpIcp::proj_le_arg1, false, P_LE, false},
    {"le_arg2", &FpIcp::proj_le_arg2, false, P_LE, false},
    {"le_neg_arg1", &FpIcp::proj_le_neg_arg1, false, P_LE, true},
    {"le_neg_arg2", &FpIcp::proj_le_neg_arg2, false, P_LE, true},
    {"isnan", &FpIcp::proj_isnan, false, P_ISNAN, false},
    {"isnan_neg", &FpIcp::proj_isnan_neg, false, P_ISNAN, true},
    {"isinf", &FpIcp::proj_isinf, false, P_ISINF, false},
    {"isinf_neg", &FpIcp::proj_isinf_neg, false, P_ISINF, true},
    {"iszero", &FpIcp::proj_iszero, false, P_ISZERO, false},
    {"iszero_neg", &FpIcp::proj_iszero_neg, false, P_ISZERO, true},
    {"issubnormal", &FpIcp::proj_issubnormal, false, P_ISSUB, false},
    {"issubnormal_neg", &FpIcp::proj_issubnormal_neg, false, P_ISSUB, true},
    {"isnormal", &FpIcp::proj_isnormal, false, P_ISNORMAL, false},
    {"isnormal_neg", &FpIcp::proj_isnormal_neg, false, P_ISNORMAL, true},
};

// The formats have to stay tiny: the operation table holds 24 * n * n entries for n values, and
// the tests enumerate operand pairs, or triples with z.
const Fmt kFormats[] = {Fmt(3, 2), Fmt(2, 3), Fmt(4, 3)};

// The format a cast of f goes to: a wider one and a narrower one alternate.
Fmt cast_target(const Fmt& f) {
  // The first pair trades range for precision, 3 exponent bits to 2 but 2 mantissa bits to 3. A
  // format added to kFormats without a case here would be cast to (3, 2).
  if (f == Fmt(3, 2)) return Fmt(2, 3);
  if (f == Fmt(2, 3)) return Fmt(4, 3);
  return Fmt(3, 2);
}

// Depends on the enumerator order: P_EQ, P_FPEQ, P_LT and P_LE take two arguments, the
// classification predicates one.
bool is_binary_pred(int k) { return k <= P_LE; }
bool is_binary_op(int k) { return k <= DIV; }

// Takes the first seed of the list; the tests mix in their own parameters, so each one draws the
// same intervals whether it runs alone or with the others.
uint64_t base_seed() { return teld_test_seeds<uint64_t>("TELD_FPICP_SEED", {20261219}).front(); }

// Trials per projection and mode; the literal test derives its smaller count from it. Text that is
// not a number gives 0 through atoi, and then the projection test fails at its final check that
// something ran.
int trials() {
  const char* s = std::getenv("TELD_FPICP_TRIALS");
  return s ? std::atoi(s) : 60;
}

// The values of one format with exact operation tables filled on demand.
struct Space {
  SmallModel model;
  // Inverse of model.order: maps a canonical bit pattern to its position, so that results of
  // arithmetic can be turned back into indices.
  std::unordered_map<uint64_t, int> index;
  std::vector<int16_t> memo;  // (op, mode, i, j) -> result index, -1 unknown
  // Not owned. It must be set before op is called with CAST, whose results are indices into the
  // target space instead of this one.
  const Space* target = nullptr;

  explicit Space(Fmt f) : model(f) {
    for (size_t i = 0; i < model.order.size(); ++i) {
      index[model.order[i]] = int(i);
    }
  }
  int n() const { return int(model.order.size()); }
  int idx(const IEEEFloat& v) const {
    // A format mismatch is reported but does not stop the lookup; at() then throws if the pattern
    // is not a value of this space.
    EXPECT_EQ(v.get_format(), model.f) << v.to_str();
    return index.at(model.canonical(pattern(v)));
  }
  const IEEEFloat& val(int i) const { return model.values[size_t(i)]; }

  // Returns the index of the exact result. NEG and CAST ignore j, and callers pass 0 so that each
  // operand has one table slot; for NEG the mode is fixed to 0 for the same reason.
  int op(int kind, int mode, int i, int j) {
    const size_t N = size_t(n());
    if (memo.empty()) {
      memo.assign(6 * 4 * N * N, -1);
    }
    // One n by n table per pair of operation and mode. SUB under RTP, for example, is table 1 * 4
    // + 2 = 6 of 24, and the pair (i, j) sits at (6 * N + i) * N + j.
    int16_t& slot = memo[((size_t(kind) * 4 + size_t(mode)) * N + size_t(i)) * N + size_t(j)];
    if (slot < 0) {
      // Works on a copy, because the operators below change their left operand and the model's
      // values must stay intact. The rounding mode is set on this copy before the operation runs.
      IEEEFloat r = val(i);
      r.set_rounding_mode(ieee_modes[mode]);
      switch (kind) {
        case ADD:
          r += val(j);
          break;
        case SUB:
          r -= val(j);
          break;
        case MUL:
          r *= val(j);
          break;
        case DIV:
          r /= val(j);
          break;
        case NEG:
          r.self_neg();
          break;
        case CAST:
          r.set_format(target->model.f);
          break;
      }
      // A cast result has the target's format, so it has to be looked up there; the lookup in this
      // space would miss.
      slot = int16_t(kind == CAST ? target->idx(r) : idx(r));
    }
    return slot;
  }

  std::vector<int8_t> pred_memo;  // (kind, i, j) -> 0, 1, or -1 unknown

  // Cached form of pred_value. For a one-argument predicate callers pass the same index twice,
  // which keeps one slot per value.
  bool pred(int kind, int i, int j) {
    const size_t N = size_t(n());
    if (pred_memo.empty()) {
      pred_memo.assign(9 * N * N, -1);
    }
    int8_t& slot = pred_memo[(size_t(kind) * N + size_t(i)) * N + size_t(j)];
    if (slot < 0) {
      slot = pred_value(kind, i, j) ? 1 : 0;
    }
    return slot == 1;
  }

  bool pred_value(int kind, int i, int j) const {
    const IEEEFloat& a = val(i);
    switch (kind) {
      case P_EQ:
        // Equality of terms compares bit patterns: NaN equals NaN, and -0 differs from +0. P_FPEQ
        // below is the IEEE comparison, where both answers are reversed.
        return model.order[size_t(i)] == model.order[size_t(j)];
      case P_FPEQ:
        return a == val(j);
      case P_LT:
        return a < val(j);
      case P_LE:
        return a <= val(j);
      case P_ISNAN:
        return a.is_nan();
      case P_ISINF:
        return a.is_inf();
      case P_ISZERO:
        return a.is_zero();
      case P_ISSUB:
        return a.is_subnormal();
      default:
        return a.is_normal();
    }
  }
};

// An index range of the packed order; lo > up is empty.
struct Range {
  // Both ends are included, so {v, v} is a single value. The tests also use {0, 0} for an absent
  // operand: it makes loops run once and passes the inward check.
  int lo, up;
  bool has(int i) const { return lo <= i && i <= up; }
  bool empty() const { return lo > up; }
};

// Intervals that the search meets: the full range, single values (specials
// most often), narrow windows and arbitrary ranges; widths stay moderate so
// that the triple loops of the literal checks stay cheap.
Range random_range(std::mt19937_64& rng, const Space& s, int max_width) {
  // Position 0 is NaN, 1 is minus infinity and n - 1 is plus infinity. The two zeros are
  // neighbours in the middle, so the special positions also cover the values next to the zeros and
  // the largest finite one.
  const int n = s.n();
  const int zero = (n - 1) / 2;  // index of -0; +0 follows
  const int specials[] = {0, 1, zero - 1, zero, zero + 1, zero + 2, n - 2, n - 1};
  // Plain remainders of the generator are used instead of a standard distribution, whose output
  // may differ between library implementations. The full range ignores max_width, and the result
  // is not empty in any case.
  switch (rng() % 6) {
    case 0:
      return {0, n - 1};
    case 1: {
      const int v = specials[rng() % 8];
      return {v, v};
    }
    case 2: {
      const int v = int(rng() % size_t(n));
      return {v, v};
    }
    // A window around a special value, cut at both ends of the order. With w = 5 around -0 it runs
    // from zero - 2 to zero + 3, six values that include both zeros.
    case 3: {
      const int a = specials[rng() % 8];
      const int w = int(rng() % size_t(max_width));
      return {std::max(0, a - w / 2), std::min(n - 1, a + w - w / 2)};
    }
    // Covers the remainders 4 and 5, so these windows are drawn twice as often as each other kind.
    default: {
      const int a = int(rng() % size_t(n));
      const int w = int(rng() % size_t(max_width));
      return {a, std::min(n - 1, a + w)};
    }
  }
}

class BruteFixture {
 public:
  // Makes space point at the member cast_space, so the fixture must stay at its address; the tests
  // keep it as a local. cast_space gets no target and cannot evaluate casts itself.
  explicit BruteFixture(Fmt f) : fmt(f), space(f), cast_space(cast_target(f)) {
    space.target = &cast_space;
    x = var("x", f);
    y = var("y", f);
    z = var("z", f);
    rm_var = m.make_constant(m.make_symbol("r", m.get_fprounding_type()));
    const Fmt g = cast_target(f);
    zc = var("zc", g);
  }

  const Term_* var(const std::string& name, Fmt f) {
    return m.make_constant(m.make_symbol(name, m.get_fp_type(f.exp_width, f.mant_width)));
  }

  // Both symbolic modes return the same variable. They differ in whether the test has recorded a
  // value for it in the FpIcp object, which is why each mode gets a fresh one.
  const Term_* rm_term(int mode) {
    switch (mode) {
      case M_RNE:
        return m.make_fprounding_even();
      case M_RTZ:
        return m.make_fprounding_zero();
      case M_RTP:
        return m.make_fprounding_plus_inf();
      case M_RTN:
        return m.make_fprounding_minus_inf();
      default:
        return rm_var;
    }
  }

  const Term_* op_term(int kind, const Term_* rm) {
    switch (kind) {
      case ADD:
        return m.make_fp_add(rm, x, y);
      case SUB:
        return m.make_fp_sub(rm, x, y);
      case MUL:
        return m.make_fp_mul(rm, x, y);
      case DIV:
        return m.make_fp_div(rm, x, y);
      case NEG:
        return m.make_fp_neg(x);
      default: {
        const Fmt g = cast_target(fmt);
        return m.make_fp_cast(g.exp_width, g.mant_width, rm, x);
      }
    }
  }

  const Term_* pred_term(int kind, const Term_* a, const Term_* b) {
    switch (kind) {
      case P_EQ:
        return m.make_equal(a, b);
      case P_FPEQ:
        return m.make_fp_equal(a, b);
      case P_LT:
        return m.make_fp_lt(a, b);
      case P_LE:
        return m.make_fp_le(a, b);
      case P_ISNAN:
        return m.make_fp_isnan(a);
      case P_ISINF:
        return m.make_fp_isinf(a);
      case P_ISZERO:
        return m.make_fp_iszero(a);
      case P_ISSUB:
        return m.make_fp_issubnormal(a);
      default:
        return m.make_fp_isnormal(a);
    }
  }

  // Stores the range as the interval of t. The range must not be empty, and init has to come first
  // because it sets the format and back() needs an existing entry.
  static void put(FpValueElement& v, const Term_* t, const Space& s, Range r) {
    FpValueInterval& i = v[t];
    i.init(s.model.f);
    i.lows.back() = s.val(r.lo);
    i.highs.back() = s.val(r.up);
  }

  // The narrowed range of t; an empty interval reads as an empty range.
  static Range read(FpIcp& icp, const Term_* t, const Space& s) {
    const FpValueInterval& i = icp.domain(t);
    // Compares packed keys because the IEEE order cannot serve here: every comparison with NaN is
    // false, and -0 and +0 count as equal.
    if (IEEEFloat::Packed(i.high()) < IEEEFloat::Packed(i.low())) {
      return {1, 0};
    }
    return {s.idx(i.low()), s.idx(i.high())};
  }

  // The modes a tuple may use under mode kind k (value: the recorded one).
  static std::vector<int> modes_of(int k, int value) {
    // Concrete modes stand for themselves. For M_SYM a tuple counts if any of the four modes
    // produces it, so narrowing must respect all of them.
    if (k < M_SYM) return {k};
    if (k == M_SYM) return {0, 1, 2, 3};
    return {value};
  }

  // Declared first, so it exists when the constructor builds the terms and is destroyed after the
  // other members.
  TermManager m;
  Fmt fmt;
  Space space, cast_space;
  const Term_ *x, *y, *z, *zc, *rm_var;
};

std::string range_text(const Space& s, Range r) {
  // Must come before the lookups, as the ends of an empty range need not be meaningful positions.
  if (r.empty()) return "{}";
  return "[" + s.val(r.lo).to_str() + ", " + s.val(r.up).to_str() + "]";
}

struct BruteParam {
  Fmt f;
  size_t row;
};

// gtest needs unique names of letters, digits and underscores, which is why the format and row
// names are joined with an underscore.
std::string brute_name(const ::testing::TestParamInfo<BruteParam>& i) {
  return format_name(i.param.f) + "_" + kRows[i.param.row].name;
}

std::vector<BruteParam> brute_params() {
  std::vector<BruteParam> out;
  for (const Fmt& f : kFormats) {
    for (size_t r = 0; r < sizeof(kRows) / sizeof(kRows[0]); ++r) {
      out.push_back({f, r});
    }
  }
  return out;
}

class ProjectionBrute : public ::testing::TestWithParam<BruteParam> {};

// Enumerates the satisfying tuples from the index ranges, runs the projection once and checks that
// none is lost. This tests soundness alone: a projection that narrows nothing passes too.
TEST_P(ProjectionBrute, KeepsEverySatisfyingTuple) {
  const Row& row = kRows[GetParam().row];
  BruteFixture fx(GetParam().f);
  Space& S = fx.space;
  const bool cast = row.is_op && row.kind == CAST;
  const bool binary = row.is_op ? is_binary_op(row.kind) : is_binary_pred(row.kind);
  Space& TS = cast ? fx.cast_space : S;
  std::mt19937_64 rng(base_seed() ^ (GetParam().row * 7919 + GetParam().f.hash()));
  // Six modes for rounded operations; negation and the predicates do not round and need a single
  // run.
  const int modes = row.is_op && row.kind != NEG ? 6 : 1;
  long checked = 0;
  for (int mode = 0; mode < modes; ++mode) {
    FpIntervalDomain dom(&fx.m);
    FpIcp icp(nullptr, dom, true, 1);
    const int value = int(rng() % 4);
    if (mode == M_SYM_VALUE) {
      icp.set_rounding_value(fx.rm_var, ieee_modes[value]);
    }
    // The reference must use the same modes as the solver side: for the recorded value this is one
    // mode, for the plain variable all four.
    const std::vector<int> ms = BruteFixture::modes_of(mode, value);
    FpIcp::ProjData d;
    if (row.is_op) {
      d.term = fx.op_term(row.kind, fx.rm_term(mode));
      d.x = fx.x;
      d.y = binary ? fx.y : nullptr;
      d.rm = row.kind == NEG ? nullptr : fx.rm_term(mode);
    } else {
      d.x = fx.x;
      d.y = binary ? fx.y : nullptr;
    }
    for (int trial = 0; trial < trials(); ++trial) {
      const Range X = random_range(rng, S, 24), Y = binary ? random_range(rng, S, 24) : Range{0, 0};
      const Range T = row.is_op ? random_range(rng, TS, 24) : Range{0, 0};
      FpValueElement values;
      BruteFixture::put(values, fx.x, S, X);
      if (binary) BruteFixture::put(values, fx.y, S, Y);
      if (row.is_op) BruteFixture::put(values, d.term, TS, T);
      // The satisfying tuples (x, y, t).
      std::vector<std::array<int, 3>> sat;
      for (int i = X.lo; i <= X.up; ++i) {
        for (int j = binary ? Y.lo : 0; j <= (binary ? Y.up : 0); ++j) {
          if (!row.is_op) {
            // A negated row keeps the tuples where the predicate is false. These include NaN
            // operands: NaN < 1 is false, so lt_neg_arg1 must not remove NaN.
            if (fx.space.pred(row.kind, i, binary ? j : i) != row.negated) sat.push_back({i, j, 0});
            continue;
          }
          // Under a symbolic mode one operand pair can give several results, for instance when
          // rounding up and down differ. Each result inside T is a tuple of its own.
          for (int md : ms) {
            const int r = S.op(row.kind, row.kind == NEG ? 0 : md, i, binary ? j : 0);
            if (T.has(r)) {
              sat.push_back({i, j, r});
            }
          }
        }
      }
      // The result is read from the domains held by icp, not from the values map. The same icp
      // serves all trials of a mode, so bounds left from an earlier trial could show up below as
      // dropped tuples.
      icp.run_projection(row.proj, values, d);
      const Range NX = BruteFixture::read(icp, fx.x, S);
      const Range NY = binary ? BruteFixture::read(icp, fx.y, S) : Range{0, 0};
      const Range NT = row.is_op ? BruteFixture::read(icp, d.term, TS) : Range{0, 0};
      // A lambda, because gtest evaluates the streamed text just when an assertion fails; building
      // it for every tuple would be slow.
      auto context = [&] {
        return std::string(row.name) + " " + mode_names[mode] + " X=" + range_text(S, X) +
               (binary ? " Y=" + range_text(S, Y) : "") + (row.is_op ? " T=" + range_text(TS, T) : "") +
               " -> X=" + range_text(S, NX) + (binary ? " Y=" + range_text(S, NY) : "") +
               (row.is_op ? " T=" + range_text(TS, NT) : "");
      };
      // Bounds move inward only.
      ASSERT_TRUE(NX.empty() || (X.lo <= NX.lo && NX.up <= X.up)) << context();
      ASSERT_TRUE(NY.empty() || (Y.lo <= NY.lo && NY.up <= Y.up)) << context();
      ASSERT_TRUE(NT.empty() || (T.lo <= NT.lo && NT.up <= T.up)) << context();
      for (const auto& s : sat) {
        // If a projection returns an empty interval, this fails as soon as one satisfying tuple
        // exists. Without any tuple an empty result is accepted.
        ASSERT_TRUE(NX.has(s[0]) && (!binary || NY.has(s[1])) && (!row.is_op || NT.has(s[2])))
            << context() << " drops x=" << S.val(s[0]).to_str() << (binary ? " y=" + S.val(s[1]).to_str() : "")
            << (row.is_op ? " t=" + TS.val(s[2]).to_str() : "");
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ProjectionBrute, ::testing::ValuesIn(brute_params()), brute_name);

// Whole literal checks: P(op(x, y), z) or C(op(x, y)) under both
// polarities, to a fixpoint and for one pass.
struct LitParam {
  Fmt f;
  int op;
};

std::string lit_name(const ::testing::TestParamInfo<LitParam>& i) {
  static const char* const ops[] = {"add", "sub", "mul", "div", "neg", "cast"};
  return format_name(i.param.f) + "_" + ops[i.param.op];
}

std::vector<LitParam> lit_params() {
  std::vector<LitParam> out;
  for (const Fmt& f : kFormats) {
    for (int op = ADD; op <= CAST; ++op) {
      out.push_back({f, op});
    }
  }
  return out;
}

class LiteralBrute : public ::testing::TestWithParam<LitParam> {};

// Builds op(x, y) and puts it under each predicate, then compares check_sat with full enumeration.
// An answer of true without a satisfying tuple is accepted, since the check may be too weak to
// find the conflict.
TEST_P(LiteralBrute, CheckSatIsSound) {
  const int op = GetParam().op;
  BruteFixture fx(GetParam().f);
  Space& S = fx.space;
  const bool cast = op == CAST;
  Space& TS = cast ? fx.cast_space : S;
  const bool binary = is_binary_op(op);
  std::mt19937_64 rng(base_seed() ^ (uint64_t(op) * 104729 + GetParam().f.hash()));
  // z is compared with the result of the operation, so for a cast it must have the target format.
  const Term_* zt = cast ? fx.zc : fx.z;
  long conflicts = 0, runs = 0;
  for (int mode = 0; mode < (op == NEG ? 1 : 6); ++mode) {
    for (int pk = P_EQ; pk <= P_ISNORMAL; ++pk) {
      FpIntervalDomain dom(&fx.m);
      FpIcp icp(nullptr, dom, true, 1);
      const int value = int(rng() % 4);
      if (mode == M_SYM_VALUE) {
        icp.set_rounding_value(fx.rm_var, ieee_modes[value]);
      }
      const std::vector<int> ms = BruteFixture::modes_of(mode, value);
      const Term_* t = fx.op_term(op, fx.rm_term(mode));
      const bool bp = is_binary_pred(pk);
      const Term_* atom = fx.pred_term(pk, t, bp ? zt : nullptr);
      // The default of 60 gives 60 / 8 + 1 = 8 trials for each mode and predicate, and a setting
      // of 0 still gives one.
      for (int trial = 0; trial < trials() / 8 + 1; ++trial) {
        const bool neg = (rng() & 1) != 0;
        const Range X = random_range(rng, S, 16);
        Range Y = binary ? random_range(rng, S, 16) : Range{0, 0};
        Range Z = bp ? random_range(rng, TS, 16) : Range{0, 0};
        // Keeps the tuple loops small: at most one wide operand.
        auto width = [](Range r) { return long(r.up - r.lo + 1); };
        // Three windows of at most 16 values make 4096 tuples and stay as they are, so it takes a
        // full range to exceed the limit. The cut must happen before the intervals are stored and
        // the tuples enumerated, so that both see the same ranges.
        if (width(X) * width(Y) * width(Z) > 20000) {
          Y = {Y.lo, Y.lo};
          Z = {Z.lo, std::min(Z.up, Z.lo + 3)};
        }
        // In about one trial of three the operation's term starts with its own interval. Otherwise
        // it is left out of the map and T covers all values, so it restricts no tuple.
        const bool t_known = (rng() % 3) == 0;
        const Range T = t_known ? random_range(rng, TS, 24) : Range{0, TS.n() - 1};
        FpValueElement values;
        BruteFixture::put(values, fx.x, S, X);
        if (binary) BruteFixture::put(values, fx.y, S, Y);
        if (bp) BruteFixture::put(values, zt, TS, Z);
        if (t_known) BruteFixture::put(values, t, TS, T);
        struct Tuple {
          int i, j, r, k;
        };
        std::vector<Tuple> sat;
        for (int i = X.lo; i <= X.up; ++i) {
          for (int j = binary ? Y.lo : 0; j <= (binary ? Y.up : 0); ++j) {
            for (int md : ms) {
              const int r = S.op(op, op == NEG ? 0 : md, i, binary ? j : 0);
              if (!T.has(r)) continue;
              for (int k = bp ? Z.lo : 0; k <= (bp ? Z.up : 0); ++k) {
                // The predicate is evaluated in the space of the result, because r and k are
                // indices there. One-argument predicates pass r twice and ignore z.
                if (TS.pred(pk, r, bp ? k : r) != neg) sat.push_back({i, j, r, k});
              }
            }
          }
        }
        FpTLitConstraint c(mk_tlit(atom, neg));
        // A fixpoint run on (4, 3) may creep over its many values one pass
        // at a time; a few passes stand in for it there.
        const int passes = trial % 3 == 2 ? (S.n() > 100 ? 4 : 0) : 1 + trial % 3;
        const bool answer = icp.check_sat(values, &c, passes, false);
        ++runs;
        const Range NX = BruteFixture::read(icp, fx.x, S);
        const Range NY = binary ? BruteFixture::read(icp, fx.y, S) : Range{0, 0};
        const Range NZ = bp ? BruteFixture::read(icp, zt, TS) : Range{0, 0};
        const Range NT = BruteFixture::read(icp, t, TS);
        auto context = [&] {
          return c.to_str() + " " + mode_names[mode] + " passes " + std::to_string(passes) + " X=" + range_text(S, X) +
                 (binary ? " Y=" + range_text(S, Y) : "") + (bp ? " Z=" + range_text(TS, Z) : "") +
                 " T=" + range_text(TS, T) + " -> X=" + range_text(S, NX) + (binary ? " Y=" + range_text(S, NY) : "") +
                 (bp ? " Z=" + range_text(TS, NZ) : "") + " T=" + range_text(TS, NT);
        };
        // After a conflict the intervals need no further check, because the enumeration has shown
        // that there is no tuple to keep.
        if (!answer) {
          ++conflicts;
          ASSERT_TRUE(sat.empty()) << context() << " answers false with a satisfying tuple";
          continue;
        }
        for (const Tuple& s : sat) {
          ASSERT_TRUE(NX.has(s.i) && (!binary || NY.has(s.j)) && NT.has(s.r) && (!bp || NZ.has(s.k)))
              << context() << " drops x=" << S.val(s.i).to_str() << (binary ? " y=" + S.val(s.j).to_str() : "")
              << " t=" << TS.val(s.r).to_str() << (bp ? " z=" + TS.val(s.k).to_str() : "");
        }
        // The caller's map gains only full-range entries.
        for (const auto& [term, interval] : values) {
          // Skips the terms the test put in itself. An entry for t is expected to be full when the
          // test gave none, so narrowed bounds must not leak into the map.
          if (term == fx.x || term == fx.y || term == zt || (t_known && term == t)) continue;
          ASSERT_TRUE(interval.low().is_nan() && interval.high().is_inf() && !interval.high().get_sign())
              << term->to_str() << " " << interval.to_str();
        }
      }
    }
  }
  EXPECT_GT(runs, 0);
  // Recorded for information and not asserted, so it shows how often the checks refuted a literal
  // without making the test depend on that number.
  RecordProperty("conflicts", std::to_string(conflicts));
}

INSTANTIATE_TEST_SUITE_P(Formats, LiteralBrute, ::testing::ValuesIn(lit_params()), lit_name);

}  // namespace fpicp_brute
