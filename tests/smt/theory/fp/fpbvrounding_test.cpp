// The encoder's rounding pipeline: constant sign, exponent and significand
// tuples fold to the pattern that correct rounding of the same rational
// gives (an independent table search, and the IEEE float values besides);
// over variables, bit-blasted in the three modes, the circuit gives exactly
// the folded pattern under every input (every input of (3, 3) with
// TELD_FP_FULL set, a share of them otherwise).

#include "fp_reference.h"
#include "smt/theory/bv/bitblast_test_util.h"
#include "smt/theory/fp/fpbvencoder.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace zolt::fptest {
namespace {

using bvtest::Word;
using Format = IEEEFloat::format;

// The pipeline's members with the side constraints of the current call in
// reach.
class PipelineEncoder : public fp::FpBvEncoder {
 public:
  using FpBvEncoder::FpBvEncoder;
  TermList take_side() {
    TermList out;
    out.swap(side_);
    return out;
  }
};

const FormatCase kFormats[] = {{3, 3, 16}, {4, 4, 128}};

class RoundingPipeline : public bvtest::BitBlastFixture {
 protected:
  RoundingPipeline() { m.set_simplify_enabled(true); }

  const Term_* number(long v, unsigned w) { return enc.num(QNumber(v), w); }
  uint64_t value(const Term_* t) {
    QNumber q;
    EXPECT_TRUE(m.is_number(t->get_symbol(), &q)) << "not folded: " << t->to_str();
    return mpz_get_ui(q.to_mpq().get_num_mpz_t());
  }
  // The pipeline over constants: it must fold without a side constraint.
  uint64_t folded(const FormatCase& f, int rm, bool nan, bool inf, bool sign, long exp, unsigned we, uint64_t sig,
                  unsigned wm, std::size_t limit) {
    const Term_* r = enc.enc_do_rounding(enc.rounding_number(IEEEFloat::rounding_mode(rm)), Format(f.e, f.s),
                                         number(nan, 1), number(inf, 1), number(sign, 1), number(exp, we),
                                         number(static_cast<long>(sig), wm), limit, false);
    EXPECT_TRUE(enc.take_side().empty());
    return value(r);
  }

  TermManager source;
  PipelineEncoder enc{&source, &m, &cfg.theory.fp};
};

std::size_t bits_for(long v) {
  std::size_t k = 1;
  while ((v >= 0 ? v : -v - 1) >= (1L << (k - 1))) {
    ++k;
  }
  return k;
}

TEST_F(RoundingPipeline, ConstantTuplesFoldToCorrectRounding) {
  uint64_t n = 0, checked = 0;
  for (const FormatCase& f : kFormats) {
    const uint64_t stride = sweep_stride(f.stride);
    const FpRef ref(f.e, f.s);
    // Significands as wide as a cast and a product leave them, and for the
    // narrow format a quotient's.
    for (unsigned wm : {f.s + 1, 2 * f.s + 2, f.e == 3 ? f.s + 6 : 0}) {
      if (wm == 0) {
        continue;
      }
      const long lo = ref.emin - long(wm) - 3, hi = ref.emax + 2;
      const unsigned we = static_cast<unsigned>(std::max(bits_for(lo), bits_for(hi)));
      for (int rm = 0; rm < 4; ++rm) {
        for (long exp = lo; exp <= hi; ++exp) {
          for (uint64_t sig = 0; sig < (uint64_t(1) << wm); ++sig) {
            for (bool sign : {false, true}) {
              if (!sampled(n++, stride)) {
                continue;
              }
              ++checked;
              uint64_t expected = ref.zero(sign);
              if (sig != 0) {
                mpq_class q = FpRef::scaled(mpz_class(static_cast<unsigned long>(sig)), exp - long(wm) + 1);
                if (sign) {
                  q = -q;
                }
                expected = ref.round(q, rm);
                const IEEEFloat x = IEEEFloat::from_number(QNumber(q.get_num(), q.get_den()), Format(f.e, f.s),
                                                           IEEEFloat::rounding_mode(rm));
                ASSERT_EQ(mpz_get_ui(x.get_bits().to_mpq().get_num_mpz_t()), expected) << "IEEE float disagrees";
              }
              ASSERT_EQ(folded(f, rm, false, false, sign, exp, we, sig, wm, 0), expected)
                  << "(" << f.e << "," << f.s << ") " << kModeNames[rm] << " sign " << sign << " exp " << exp << " sig "
                  << sig << "/" << wm << " bits";
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 1000u);
}

TEST_F(RoundingPipeline, SpecialFlagsPackTheirPatterns) {
  for (const FormatCase& f : kFormats) {
    const FpRef ref(f.e, f.s);
    for (int rm = 0; rm < 4; ++rm) {
      for (bool sign : {false, true}) {
        for (uint64_t sig : {0u, 1u, 5u, 15u}) {
          // NaN wins over infinity and never depends on sign or exponent.
          EXPECT_EQ(folded(f, rm, true, false, sign, 1, 5, sig, 4, 0), ref.nan());
          EXPECT_EQ(folded(f, rm, true, true, sign, -7, 5, sig, 4, 0), ref.nan());
          EXPECT_EQ(folded(f, rm, false, true, sign, 2, 5, sig, 4, 0), ref.inf(sign));
        }
      }
    }
  }
}

TEST_F(RoundingPipeline, OverflowAndSubnormalBoundaries) {
  // Float32: the largest finite value doubled, and half the smallest
  // subnormal, each as an exact product significand of 48 bits.
  const FormatCase f32{8, 23, 1};
  const uint64_t max_sig = (uint64_t(1) << 24) - 1;
  const uint64_t doubled = max_sig << 24;  // max * 2, top bit at 2^128
  const struct {
    int rm;
    bool sign;
    uint64_t expected;
  } overflow[] = {{0, false, 0x7f800000}, {1, false, 0x7f7fffff}, {2, false, 0x7f800000}, {3, false, 0x7f7fffff},
                  {2, true, 0xff7fffff},  {3, true, 0xff800000},  {1, true, 0xff7fffff}};
  for (const auto& c : overflow) {
    EXPECT_EQ(folded(f32, c.rm, false, false, c.sign, 128, 12, doubled, 48, 0), c.expected) << kModeNames[c.rm];
  }
  // 2^-150: a tie between zero and the smallest subnormal.
  const uint64_t half_ulp = uint64_t(1) << 47;
  EXPECT_EQ(folded(f32, 0, false, false, false, -150, 12, half_ulp, 48, 0), 0u);
  EXPECT_EQ(folded(f32, 2, false, false, false, -150, 12, half_ulp, 48, 0), 1u);
  EXPECT_EQ(folded(f32, 3, false, false, true, -150, 12, half_ulp, 48, 0), 0x80000001u);
  // The largest subnormal plus half an ulp rounds up into raw exponent 1.
  const uint64_t up_to_normal = (uint64_t(1) << 24) - 1;  // 0.111...1 (24 ones) * 2^-126
  EXPECT_EQ(folded(f32, 0, false, false, false, -127, 12, up_to_normal, 24, 0), 0x00800000u);
  // A significand of all ones that rounds up carries into the exponent.
  const uint64_t ones25 = (uint64_t(1) << 25) - 1;
  EXPECT_EQ(folded(f32, 0, false, false, false, 0, 12, ones25, 25, 0), 0x40000000u);
  // Narrow significands: half the smallest subnormal under nearest-even.
  EXPECT_EQ(folded(f32, 0, false, false, false, -150, 12, 1, 1, 0), 0u);
  EXPECT_EQ(folded(f32, 0, false, false, false, -150, 12, 3, 2, 0), 1u);
}

TEST_F(RoundingPipeline, ConstantSignificandsNeedNoShiftTerms) {
  const Format f(3, 3);
  const Term_* exp = number(1, 6);
  const Term_* mant = number(5, 8);
  const std::size_t before = m.get_term_bank()->size();
  enc.enc_normalization_shift(f, exp, mant, 0, false);
  EXPECT_EQ(value(mant), 5u << 5);
  EXPECT_EQ(value(exp), uint64_t((1 - 5) & 63));
  // Only the numbers themselves are new: no shift or comparison term.
  EXPECT_LE(m.get_term_bank()->size(), before + 4);
  const Term_* zexp = number(3, 6);
  const Term_* zmant = number(0, 8);
  enc.enc_normalization_shift(f, zexp, zmant, 0, false);
  EXPECT_EQ(zexp, number(3, 6));
  EXPECT_EQ(zmant, number(0, 8));
}

TEST_F(RoundingPipeline, NamedIfThenElseIsSharedWithinOneCall) {
  const Term_* c = m.make_constant(m.make_symbol("c", m.get_bool_type()));
  const Term_* a = var("a", 4);
  const Term_* b = var("b", 4);
  const Term_* k1 = enc.enc_make_term_ite(c, a, b);
  const Term_* k2 = enc.enc_make_term_ite(c, a, b);
  EXPECT_EQ(k1, k2);
  EXPECT_EQ(std::string(k1->get_symbol()->get_name()), ".fp.i1");
  EXPECT_EQ(enc.take_side().size(), 2u);
  // Constant conditions fold without a name.
  EXPECT_EQ(enc.enc_make_term_ite(m.get_true_term(), a, b), a);
}

TEST_F(RoundingPipeline, DebugTrackingNamesIntermediateTerms) {
  const Term_* exp = var("e", 5);
  const Term_* mant = var("m", 8);
  auto labels = [&]() {
    std::vector<std::string> names;
    // The names of the constants each constraint ties.
    for (const Term_* c : enc.take_side()) {
      for (const Term_* a : *c) {
        if (a->get_arity() == 0) {
          names.push_back(a->get_symbol()->get_name());
        }
      }
    }
    return names;
  };
  enc.enc_do_rounding(enc.rounding_number(IEEEFloat::ROUND_EVEN), Format(3, 3), number(0, 1), number(0, 1),
                      number(0, 1), exp, mant, 0, false);
  // Without the flag only the named if-then-else constants are tied.
  for (const std::string& n : labels()) {
    EXPECT_EQ(n.rfind(".fp.i", 0), 0u) << n;
  }
  EXPECT_EQ(m.get_signature()->get_symbol("round_ret"), nullptr);
  enc.set_debug_flag(true);
  enc.enc_do_rounding(enc.rounding_number(IEEEFloat::ROUND_EVEN), Format(3, 3), number(0, 1), number(0, 1),
                      number(0, 1), exp, mant, 0, false);
  const std::vector<std::string> names = labels();
  for (const char* label : {"round_ret", "enc_norm_log_shift", "denorm_shift_rshift", "round_sticky_bit"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), label), names.end()) << label;
  }
}

// Bit-blasted over variables: sign, a 4-bit exponent, the significand and
// the rounding mode are inputs; the circuit must give exactly the folded
// pattern for each of them.
struct SymbolicCase {
  unsigned wm;
  std::size_t limit;  // 0: logarithmic normaliser; 2: linear
};

class SymbolicPipeline : public RoundingPipeline,
                         public ::testing::WithParamInterface<std::tuple<SymbolicCase, int>> {};

TEST_P(SymbolicPipeline, MatchesTheFoldedPipelineOnEveryInput) {
  const SymbolicCase sc = std::get<0>(GetParam());
  const int mode = std::get<1>(GetParam());
  reset_engine(mode);
  const FormatCase f{3, 3, 1};
  const unsigned we = 4;
  const Term_* sign = var("sign", 1);
  const Term_* exp = var("exp", we);
  const Term_* mant = var("mant", sc.wm);
  const Term_* rm = var("rm", 2);
  const Term_* r =
      enc.enc_do_rounding(rm, Format(f.e, f.s), number(0, 1), number(0, 1), sign, exp, mant, sc.limit, false);
  const fp::FpBvEncoder::TermList side = enc.take_side();
  std::vector<Word> in(4);
  Word out;
  auto blast = [&](const Term_* t) { return mode == 0 ? wc->bit_blast(t, sink.get()) : aig->bit_blast(t, sink.get()); };
  for (const Term_* c : side) {
    sink->buffer.push_back(blast(c));
    sink->add_clause();
  }
  blast(r);
  const Term_* inputs[4] = {sign, exp, mant, rm};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(mode == 0 ? wc->get_bits(inputs[i], in[i]) : aig->make_bits(inputs[i], in[i], sink.get()));
  }
  ASSERT_TRUE(mode == 0 ? wc->get_bits(r, out) : aig->make_bits(r, out, sink.get()));
  const uint64_t stride = sweep_stride(8);
  uint64_t n = 0;
  for (uint64_t all = 0; all < (uint64_t(1) << (1 + we + sc.wm + 2)); ++all) {
    if (!sampled(n++, stride)) {
      continue;
    }
    const uint64_t s = all & 1, e = (all >> 1) & 15, sig = (all >> (1 + we)) & ((1u << sc.wm) - 1),
                   mode_bits = all >> (1 + we + sc.wm);
    const long exp_value = e >= 8 ? long(e) - 16 : long(e);
    const uint64_t expected = folded(f, int(mode_bits), false, false, s, exp_value, we, sig, sc.wm, sc.limit);
    std::vector<dpll::Lit> assumptions;
    fix(in[0], s, assumptions);
    fix(in[1], e, assumptions);
    fix(in[2], sig, assumptions);
    fix(in[3], mode_bits, assumptions);
    std::ostringstream what;
    what << kModeNames[mode_bits] << " sign " << s << " exp " << exp_value << " sig " << sig;
    if (n % 16 == 0) {
      expect_only_value(out, expected, assumptions, what.str());
    } else {
      ASSERT_TRUE(engine->solve(assumptions)) << what.str();
      ASSERT_EQ(model_value(out), expected) << what.str();
    }
    if (HasFailure()) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SymbolicPipeline,
                         ::testing::Combine(::testing::Values(SymbolicCase{4, 0}, SymbolicCase{7, 0},
                                                              SymbolicCase{6, 2}),
                                            ::testing::Values(0, 1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<SymbolicCase, int>>& info) {
                           // Appended piece by piece: GCC 12 warns falsely of a
                           // chain of string sums here.
                           const SymbolicCase& c = std::get<0>(info.param);
                           std::ostringstream name;
                           name << "w" << c.wm << (c.limit ? "_linear" : "_log") << "_mode" << std::get<1>(info.param);
                           return name.str();
                         });

}  // namespace
}  // namespace zolt::fptest
