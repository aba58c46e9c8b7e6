// Interval propagation on the 32-bit format against outside references: a
// witness computed by the host FPU under fesetround must survive every
// narrowing of a literal it satisfies (and the software float must agree
// with the host on it), and sampled narrowings are confirmed by z3: the
// input intervals, the literal and a value outside a narrowed interval
// have no model.

#include "../../solver_process.h"
#include "fpic_test_model.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicp.h"
#include "teld_test_seeds.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

using namespace zolt;
using namespace zolt::fp;
using namespace fpic_test;

namespace fpicp_oracle {

// Fmt counts the stored mantissa bits without the hidden one, so 23 and 52 here become 24 and 53
// in the SMT-LIB sorts.
const Fmt F32(8, 23), F64(11, 52);

// The order carries meaning: values up to DIV take two arguments and index the operator names in
// smt_atom, and draw picks one by its number.
enum OpKind { ADD, SUB, MUL, DIV, NEG, CAST };
// Predicates up to P_LE compare the operation's result with z; the later ones classify the result
// and leave z out of the literal. The order has to match smt_preds.
enum PredKind { P_EQ, P_FPEQ, P_LT, P_LE, P_ISNAN, P_ISINF, P_ISZERO, P_ISSUB, P_ISNORMAL };
const char* const smt_preds[] = {"=",         "fp.eq",          "fp.lt",      "fp.leq", "fp.isNaN", "fp.isInfinite",
                                 "fp.isZero", "fp.isSubnormal", "fp.isNormal"};
// The three mode tables share one index, so entry 2 is rounding towards plus infinity in each.
// Reordering one alone would compare results of different modes.
const char* const smt_modes[] = {"RNE", "RTZ", "RTP", "RTN"};
const IEEEFloat::rounding_mode ieee_modes[4] = {IEEEFloat::ROUND_EVEN, IEEEFloat::ROUND_ZERO, IEEEFloat::ROUND_PLUS_INF,
                                                IEEEFloat::ROUND_MINUS_INF};
const int host_modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};

// Spells the value as sign, exponent and mantissa bits, so no decimal conversion can round it. In
// the 32-bit format 1.0 is 0x3F800000 and gives sign 0, exponent 01111111 and 23 zeros. NaN has
// its own spelling, since SMT-LIB knows a single NaN.
std::string smt_value(const IEEEFloat& v) {
  const Fmt f = v.get_format();
  if (v.is_nan()) {
    return "(_ NaN " + std::to_string(f.exp_width) + " " + std::to_string(f.mant_width + 1) + ")";
  }
  const uint64_t p = pattern(v);
  std::string s = "(fp #b" + std::to_string((p >> (f.exp_width + f.mant_width)) & 1) + " #b";
  // The test runs before the decrement, so the body sees width - 1 down to 0, highest bit first,
  // although the counter is unsigned.
  for (uint64_t i = f.exp_width; i-- > 0;) s += char('0' + ((p >> (f.mant_width + i)) & 1));
  s += " #b";
  for (uint64_t i = f.mant_width; i-- > 0;) s += char('0' + ((p >> i) & 1));
  return s + ")";
}

// v in [lo, up] of the packed order, as an SMT-LIB formula.
std::string member(const std::string& v, const IEEEFloat& lo, const IEEEFloat& up) {
  if (IEEEFloat::Packed(up) < IEEEFloat::Packed(lo)) return "false";
  // NaN is the least value of the packed order, so an upper end of NaN leaves nothing but NaN in
  // the interval.
  if (up.is_nan()) return "(fp.isNaN " + v + ")";
  std::string above = "true";
  if (!lo.is_nan()) {
    // fp.geq takes both zeros as equal, while the packed order puts -0 below +0. A lower end of +0
    // therefore needs fp.gt or identity, or -0 would slip in; an upper end of -0 is the mirror
    // case.
    above = lo.is_zero() && !lo.get_sign()
                ? "(or (fp.gt " + v + " " + smt_value(lo) + ") (= " + v + " " + smt_value(lo) + "))"
                : "(fp.geq " + v + " " + smt_value(lo) + ")";
  }
  const std::string below = up.is_zero() && up.get_sign()
                                ? "(or (fp.lt " + v + " " + smt_value(up) + ") (= " + v + " " + smt_value(up) + "))"
                                : "(fp.leq " + v + " " + smt_value(up) + ")";
  const std::string finite = "(and (not (fp.isNaN " + v + ")) " + above + " " + below + ")";
  return lo.is_nan() ? "(or (fp.isNaN " + v + ") " + finite + ")" : finite;
}

// Copying the bytes reads the pattern as it is, without a numeric conversion and without breaking
// the aliasing rules.
uint32_t host_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

float host_float(const IEEEFloat& v) {
  const uint32_t b = uint32_t(pattern(v));
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// One random literal with a concrete assignment and the intervals the check starts from. Each
// interval contains its own value, so a literal true under the assignment must not lose it.
struct Sample {
  int op, pred, mode;  // mode 4: symbolic without a value
  bool neg;
  IEEEFloat x0, y0, z0;
  IEEEFloat xl, xu, yl, yu, zl, zu;
  bool witness;   // (x0, y0, z0) satisfies the literal
  int used_mode;  // the mode the witness was computed in
};

class OracleFixture {
 public:
  // Each test builds its own fixture, so its draws start again from the seed and do not depend on
  // which test ran before.
  OracleFixture() : lay32(F32), lay64(F64), rng(teld_test_seeds<uint64_t>("TELD_FPICP_SEED", {77}).front()) {
    x = var("x", F32);
    y = var("y", F32);
    z = var("z", F32);
    z64 = var("zd", F64);
    r = m.make_constant(m.make_symbol("r", m.get_fprounding_type()));
  }

  // The names given in the constructor are the ones the z3 script declares, so printed literals
  // and queries speak of the same constants.
  const Term_* var(const std::string& n, Fmt f) {
    return m.make_constant(m.make_symbol(n, m.get_fp_type(f.exp_width, f.mant_width)));
  }

  const Term_* rm(int mode) {
    switch (mode) {
      case 0:
        return m.make_fprounding_even();
      case 1:
        return m.make_fprounding_zero();
      case 2:
        return m.make_fprounding_plus_inf();
      case 3:
        return m.make_fprounding_minus_inf();
      default:
        return r;
    }
  }

  const Term_* op_term(int op, int mode) {
    switch (op) {
      case ADD:
        return m.make_fp_add(rm(mode), x, y);
      case SUB:
        return m.make_fp_sub(rm(mode), x, y);
      case MUL:
        return m.make_fp_mul(rm(mode), x, y);
      case DIV:
        return m.make_fp_div(rm(mode), x, y);
      case NEG:
        return m.make_fp_neg(x);
      default:
        return m.make_fp_cast(11, 52, rm(mode), x);
    }
  }

  // Builds the atom without its sign; callers pass s.neg to mk_tlit. A cast yields a 64-bit value
  // and so has to be compared with z64.
  const Term_* atom(const Sample& s) {
    const Term_* t = op_term(s.op, s.mode);
    const Term_* w = s.op == CAST ? z64 : z;
    switch (s.pred) {
      case P_EQ:
        return m.make_equal(t, w);
      case P_FPEQ:
        return m.make_fp_equal(t, w);
      case P_LT:
        return m.make_fp_lt(t, w);
      case P_LE:
        return m.make_fp_le(t, w);
      case P_ISNAN:
        return m.make_fp_isnan(t);
      case P_ISINF:
        return m.make_fp_isinf(t);
      case P_ISZERO:
        return m.make_fp_iszero(t);
      case P_ISSUB:
        return m.make_fp_issubnormal(t);
      default:
        return m.make_fp_isnormal(t);
    }
  }

  // Has to state the same formula as atom, but includes the negation, because z3 sees nothing but
  // this text.
  std::string smt_atom(const Sample& s) const {
    static const char* const ops[] = {"fp.add", "fp.sub", "fp.mul", "fp.div"};
    const std::string mode = s.mode < 4 ? smt_modes[s.mode] : "r";
    std::string t;
    if (s.op <= DIV) {
      t = std::string("(") + ops[s.op] + " " + mode + " x y)";
    } else if (s.op == NEG) {
      t = "(fp.neg x)";
    } else {
      t = "((_ to_fp 11 53) " + mode + " x)";
    }
    const std::string w = s.op == CAST ? "zd" : "z";
    const std::string a = s.pred <= P_LE ? "(" + std::string(smt_preds[s.pred]) + " " + t + " " + w + ")"
                                         : "(" + std::string(smt_preds[s.pred]) + " " + t + ")";
    return s.neg ? "(not " + a + ")" : a;
  }

  // Values the search meets: specials, small integers, tiny and huge
  // magnitudes, and arbitrary patterns.
  IEEEFloat pick(const Layout& L) {
    // Both zeros, both infinities, NaN, the smallest subnormals, the smallest normal and the
    // largest finite magnitudes. The modulus below must equal the number of entries.
    const uint64_t specials[] = {0,
                                 L.sign_bit,
                                 L.inf,
                                 L.sign_bit | L.inf,
                                 L.nan,
                                 1,
                                 L.sign_bit | 1,
                                 uint64_t(1) << L.f.mant_width,
                                 L.inf - 1,
                                 L.sign_bit | (L.inf - 1)};
    uint64_t p;
    switch (rng() % 4) {
      case 0:
        p = specials[rng() % 10];
        break;
      case 1: {
        // Numerators from -8 to 8 over 1, 2 or 3, so the thirds are inexact and get rounded.
        const int n = int(rng() % 17) - 8;
        return IEEEFloat::from_number(QNumber(n, 1 + long(rng() % 3)), L.f, IEEEFloat::ROUND_EVEN);
      }
      default:
        // Keeps as many bits as the format has. For the 64-bit one the shift drops the sign bit
        // and the unsigned subtraction wraps to all ones.
        p = rng() & ((L.sign_bit << 1) - 1);
    }
    return from_pattern(L.canonical(p), L.f);
  }

  // An interval around v: v alone, a few or many values wide, up to a
  // special end, or the full range.
  void widen(const Layout& L, const IEEEFloat& v, IEEEFloat& lo, IEEEFloat& up) {
    // Positions count NaN, then the negative magnitudes, one place shared by both zeros, and the
    // positive magnitudes. The wide type keeps at + b from wrapping in the 64-bit format, where b
    // may be top itself.
    const u128 top = 2 * u128(L.inf) + 1;
    const u128 at = L.pos(pattern(v));
    auto step = [&]() -> u128 {
      switch (rng() % 4) {
        case 0:
          return 0;
        case 1:
          return rng() % 4;
        case 2:
          return rng() % (u128(1) << 20);
        default:
          return top;
      }
    };
    const u128 a = step(), b = step();
    // The comparison before the subtraction stops an unsigned wrap below position 0, and the upper
    // end is cut at top.
    const u128 l = at > a ? at - a : 0, u = at + b > top ? top : at + b;
    // The sign matters where the position is the shared zero. An end that did not move keeps the
    // sign of v, and a moved one draws its sign at random.
    lo = from_pattern(L.at(l, l == at ? v.get_sign() : (rng() & 1) != 0), L.f);
    up = from_pattern(L.at(u, u == at ? v.get_sign() : (rng() & 1) != 0), L.f);
    // Whatever signs were drawn, v must lie inside, or the tests would blame propagation for
    // losing a value that was not in the input.
    if (IEEEFloat::Packed(v) < IEEEFloat::Packed(lo)) lo = v;
    if (IEEEFloat::Packed(up) < IEEEFloat::Packed(v)) up = v;
  }

  // Needs a mode from 0 to 3, so a symbolic sample passes the mode drawn for its witness. Widening
  // a 32-bit value to 64 bits is exact, and the mode makes no difference there.
  IEEEFloat compute(int op, int mode, const IEEEFloat& a, const IEEEFloat& b) {
    IEEEFloat v = a;
    v.set_rounding_mode(ieee_modes[mode]);
    switch (op) {
      case ADD:
        v += b;
        break;
      case SUB:
        v -= b;
        break;
      case MUL:
        v *= b;
        break;
      case DIV:
        v /= b;
        break;
      case NEG:
        v.self_neg();
        break;
      default:
        v.set_format(F64);
    }
    return v;
  }

  bool holds(int pred, const IEEEFloat& t, const IEEEFloat& w) {
    switch (pred) {
      // Equality of terms follows the packed order: NaN equals itself and the two zeros differ.
      // The floating-point equality below takes the zeros as equal and NaN as equal to nothing.
      case P_EQ:
        return IEEEFloat::Packed(t) == IEEEFloat::Packed(w);
      case P_FPEQ:
        return t == w;
      case P_LT:
        return t < w;
      case P_LE:
        return t <= w;
      case P_ISNAN:
        return t.is_nan();
      case P_ISINF:
        return t.is_inf();
      case P_ISZERO:
        return t.is_zero();
      case P_ISSUB:
        return t.is_subnormal();
      default:
        return t.is_normal();
    }
  }

  Sample draw(bool symbolic) {
    Sample s;
    s.op = int(rng() % 6);
    s.pred = int(rng() % 9);
    s.mode = symbolic && rng() % 4 == 0 ? 4 : int(rng() % 4);
    s.x0 = pick(lay32);
    s.y0 = pick(lay32);
    const int used = s.mode == 4 ? int(rng() % 4) : s.mode;
    const IEEEFloat t0 = compute(s.op, used, s.x0, s.y0);
    const Layout& L = s.op == CAST ? lay64 : lay32;
    // In a third of the draws z is the exact result; a random z would hardly ever satisfy an
    // equality.
    s.z0 = rng() % 3 == 0 ? t0 : pick(L);
    const bool value = holds(s.pred, t0, s.z0);
    // In three of four draws the sign is chosen to make the literal true: a false atom is then
    // negated and a true one kept. The rest give literals the witness violates.
    s.neg = rng() % 4 == 0 ? value : !value;  // mostly a literal the witness satisfies
    s.witness = value != s.neg;
    widen(lay32, s.x0, s.xl, s.xu);
    widen(lay32, s.y0, s.yl, s.yu);
    widen(L, s.z0, s.zl, s.zu);
    s.used_mode = used;
    return s;
  }

  void put(FpValueElement& v, const Term_* t, const IEEEFloat& lo, const IEEEFloat& up) {
    FpValueInterval& i = v[t];
    i.init(lo.get_format());
    i.lows.back() = lo;
    i.highs.back() = up;
  }

  TermManager m;
  Layout lay32, lay64;
  std::mt19937_64 rng;
  const Term_ *x, *y, *z, *z64, *r;
};

TEST(IcpFloat32, HostWitnessesSurvive) {
  OracleFixture fx;
  FpIntervalDomain dom(&fx.m);
  FpIcp icp(nullptr, dom, true, 1);
  long kept = 0;
  for (int i = 0; i < 3000; ++i) {
    Sample s = fx.draw(false);
    // The host FPU computes the witness's result as well.
    if (s.op <= DIV) {
      // The mode must be set before the operands are read and reset before other code computes.
      // The volatile operands and result keep the operation between the two calls and store it as
      // a 32-bit float.
      std::fesetround(host_modes[s.mode]);
      volatile float a = host_float(s.x0), b = host_float(s.y0);
      volatile float h = s.op == ADD ? a + b : s.op == SUB ? a - b : s.op == MUL ? a * b : a / b;
      std::fesetround(FE_TONEAREST);
      const IEEEFloat t0 = fx.compute(s.op, s.mode, s.x0, s.y0);
      const uint32_t hb = host_bits(h);
      // NaN results are compared as a class, because the host may choose another sign or payload;
      // other results must agree bit for bit, the sign of zero included.
      ASSERT_TRUE(t0.is_nan() ? std::isnan(float(h)) : pattern(t0) == hb)
          << s.x0.to_str() << " op " << s.op << " " << s.y0.to_str() << " mode " << s.mode;
    }
    const Term_* a = fx.atom(s);
    const Term_* w = s.op == CAST ? fx.z64 : fx.z;
    FpValueElement values;
    fx.put(values, fx.x, s.xl, s.xu);
    fx.put(values, fx.y, s.yl, s.yu);
    fx.put(values, w, s.zl, s.zu);
    FpTLitConstraint c(mk_tlit(a, s.neg));
    const bool answer = icp.check_sat(values, &c, int(fx.rng() % 3), false);
    // Without a witness either answer may be right, so the check has merely been run.
    if (!s.witness) continue;
    ASSERT_TRUE(answer) << c.to_str() << " x=" << s.x0.to_str() << " y=" << s.y0.to_str() << " z=" << s.z0.to_str();
    auto inside = [&](const Term_* t, const IEEEFloat& v) {
      const FpValueInterval& n = icp.domain(t);
      return !(IEEEFloat::Packed(v) < IEEEFloat::Packed(n.low())) &&
             !(IEEEFloat::Packed(n.high()) < IEEEFloat::Packed(v));
    };
    // A classifying predicate does not mention z, so its interval is looked at for comparisons
    // alone.
    ASSERT_TRUE(inside(fx.x, s.x0) && inside(fx.y, s.y0) && (s.pred > P_LE || inside(w, s.z0)))
        << c.to_str() << " drops x=" << s.x0.to_str() << " y=" << s.y0.to_str() << " z=" << s.z0.to_str();
    ++kept;
  }
  // About three quarters of the 3000 draws should have a witness; far fewer would mean the test
  // checked little.
  EXPECT_GT(kept, 1000);
}

TEST(IcpFloat32, NarrowingsConfirmedByZ3) {
  OracleFixture fx;
  FpIntervalDomain dom(&fx.m);
  FpIcp icp(nullptr, dom, true, 1);
  std::ostringstream script;
  script << "(set-logic QF_FP)\n(set-option :timeout 2000)\n"
         << "(declare-const x (_ FloatingPoint 8 24))\n(declare-const y (_ FloatingPoint 8 24))\n"
         << "(declare-const z (_ FloatingPoint 8 24))\n(declare-const zd (_ FloatingPoint 11 53))\n"
         << "(declare-const r RoundingMode)\n";
  // Holds one label for each check-sat, in script order, so the k-th answer can be matched to its
  // claim.
  std::vector<std::string> what;
  // TELD_FPICP_Z3_QUERIES asks for a wider sample.
  const char* wanted = std::getenv("TELD_FPICP_Z3_QUERIES");
  const size_t queries = wanted ? size_t(std::atol(wanted)) : 24;
  // A sample that narrows nothing adds no query, hence up to ten tries for each one wanted. One
  // sample can add three, so the total may pass the target by two.
  for (int i = 0; i < int(10 * queries) && what.size() < queries; ++i) {
    Sample s = fx.draw(true);
    const Term_* a = fx.atom(s);
    const Term_* w = s.op == CAST ? fx.z64 : fx.z;
    FpValueElement values;
    fx.put(values, fx.x, s.xl, s.xu);
    fx.put(values, fx.y, s.yl, s.yu);
    fx.put(values, w, s.zl, s.zu);
    FpTLitConstraint c(mk_tlit(a, s.neg));
    const bool answer = icp.check_sat(values, &c, 1 + int(fx.rng() % 3), false);
    // The query uses the intervals as they were before the check; with the narrowed ones it would
    // assume what it has to confirm.
    const std::string base = "(assert " + member("x", s.xl, s.xu) + ")\n(assert " + member("y", s.yl, s.yu) +
                             ")\n(assert " + member(s.op == CAST ? "zd" : "z", s.zl, s.zu) + ")\n(assert " +
                             fx.smt_atom(s) + ")\n";
    auto query = [&](const std::string& extra, const std::string& label) {
      script << "(push 1)\n" << base << extra << "(check-sat)\n(pop 1)\n";
      what.push_back(c.to_str() + " " + label);
    };
    // A conflict claims that the inputs and the literal have no common model, so nothing is added
    // to them.
    if (!answer) {
      query("", "conflict");
      continue;
    }
    struct Var {
      const Term_* t;
      const char* name;
      IEEEFloat lo, up;
    };
    const Var vars[] = {{fx.x, "x", s.xl, s.xu}, {fx.y, "y", s.yl, s.yu}, {w, s.op == CAST ? "zd" : "z", s.zl, s.zu}};
    for (const Var& v : vars) {
      const FpValueInterval& n = icp.domain(v.t);
      if (IEEEFloat::Packed(n.low()) == IEEEFloat::Packed(v.lo) &&
          IEEEFloat::Packed(n.high()) == IEEEFloat::Packed(v.up)) {
        continue;
      }
      // A model of this query would be an assignment that satisfies the inputs and the literal
      // with a value the narrowing cut off.
      query("(assert (not " + member(v.name, n.low(), n.high()) + "))\n",
            std::string(v.name) + " narrowed to [" + n.low().to_str() + ", " + n.high().to_str() + "]");
    }
  }
  ASSERT_GT(what.size(), queries / 2);
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3", script.str());
  size_t k = 0, unsat = 0, unknown = 0;
  for (const std::string& l : lines) {
    // Other output, such as an error message, is skipped. A query left without an answer then
    // makes k fall short of the labels below.
    if (l != "sat" && l != "unsat" && l != "unknown") continue;
    ASSERT_LT(k, what.size());
    // An unknown answer, as after a timeout, is tolerated here; the last check still demands that
    // more than half of the queries are proved.
    EXPECT_NE(l, "sat") << what[k];
    unsat += l == "unsat";
    unknown += l == "unknown";
    ++k;
  }
  ASSERT_EQ(k, what.size()) << script.str().substr(0, 2000);
  RecordProperty("unsat", std::to_string(unsat));
  RecordProperty("unknown", std::to_string(unknown));
  EXPECT_GT(unsat, what.size() / 2);
}

}  // namespace fpicp_oracle
