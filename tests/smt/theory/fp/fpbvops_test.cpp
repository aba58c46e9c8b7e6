// The encoder's floating-point operations. One table of operators drives
// the runs: the encoding over constant operands must fold in the private
// manager to the pattern an independent reference gives (exact rationals,
// tests/smt/theory/fp/fp_reference.h), on operand pairs of (3, 3) and
// (4, 4) (every pair with TELD_FP_FULL set, 1/8 and 1/64 of them
// otherwise) and of two formats at the edges of what the encoding must hold:
// more exponent than significand bits plus one (5, 2), and a significand
// much wider than the exponent (2, 6). The same encodings over variables,
// bit-blasted through clauses and both AIG conversions, must give the
// folded pattern under every input of (3, 3) (a share of them by default).

#include "fp_reference.h"
#include "smt/preprocessing/modelstore.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/theory/bv/bitblast_test_util.h"
#include "smt/theory/fp/fpbvencoder.h"

#include <functional>
#include <sstream>
#include <string>

namespace zolt::fptest {
namespace {

using bvtest::Word;
using Format = IEEEFloat::format;
using Make = std::function<const Term_*(TermManager&, const Term_* rm, const Term_* a, const Term_* b)>;
using Ref = std::function<uint64_t(const FpRef&, uint64_t a, uint64_t b, int rm)>;

struct OpCase {
  const char* name;
  int arity;     // floating-point operands, 1 or 2
  bool rounded;  // a rounding mode comes first
  bool boolean;  // the result is a Boolean (1 for true)
  Make make;
  Ref ref;
};

std::vector<OpCase> op_table() {
  using M = TermManager;
  return {
      {"add", 2, true, false, [](M& m, auto rm, auto a, auto b) { return m.make_fp_add(rm, a, b); },
       [](const FpRef& r, uint64_t a, uint64_t b, int rm) { return r.add(a, b, false, rm); }},
      {"sub", 2, true, false, [](M& m, auto rm, auto a, auto b) { return m.make_fp_sub(rm, a, b); },
       [](const FpRef& r, uint64_t a, uint64_t b, int rm) { return r.add(a, b, true, rm); }},
      {"mul", 2, true, false, [](M& m, auto rm, auto a, auto b) { return m.make_fp_mul(rm, a, b); },
       [](const FpRef& r, uint64_t a, uint64_t b, int rm) { return r.mul(a, b, rm); }},
      {"div", 2, true, false, [](M& m, auto rm, auto a, auto b) { return m.make_fp_div(rm, a, b); },
       [](const FpRef& r, uint64_t a, uint64_t b, int rm) { return r.div(a, b, rm); }},
      {"sqrt", 1, true, false, [](M& m, auto rm, auto a, auto) { return m.make_fp_sqrt(rm, a); },
       [](const FpRef& r, uint64_t a, uint64_t, int rm) { return r.sqrt(a, rm); }},
      {"roundToIntegral", 1, true, false, [](M& m, auto rm, auto a, auto) { return m.make_fp_round_to_int(rm, a); },
       [](const FpRef& r, uint64_t a, uint64_t, int rm) { return r.round_to_int(a, rm); }},
      {"min", 2, false, false, [](M& m, auto, auto a, auto b) { return m.make_fp_min(a, b); },
       [](const FpRef& r, uint64_t a, uint64_t b, int) { return r.min_max(a, b, true, 1); }},
      {"max", 2, false, false, [](M& m, auto, auto a, auto b) { return m.make_fp_max(a, b); },
       [](const FpRef& r, uint64_t a, uint64_t b, int) { return r.min_max(a, b, false, 1); }},
      {"neg", 1, false, false, [](M& m, auto, auto a, auto) { return m.make_fp_neg(a); },
       [](const FpRef& r, uint64_t a, uint64_t, int) { return r.is_nan(a) ? r.nan() : a ^ r.sign_bit; }},
      {"abs", 1, false, false, [](M& m, auto, auto a, auto) { return m.make_fp_abs(a); },
       [](const FpRef& r, uint64_t a, uint64_t, int) { return r.is_nan(a) ? r.nan() : a & ~r.sign_bit; }},
      {"eq", 2, false, true, [](M& m, auto, auto a, auto b) { return m.make_fp_equal(a, b); },
       [](const FpRef& r, uint64_t a, uint64_t b, int) { return uint64_t(r.compare(a, b) == 0); }},
      {"lt", 2, false, true, [](M& m, auto, auto a, auto b) { return m.make_fp_lt(a, b); },
       [](const FpRef& r, uint64_t a, uint64_t b, int) { return uint64_t(r.compare(a, b) == -1); }},
      {"leq", 2, false, true, [](M& m, auto, auto a, auto b) { return m.make_fp_le(a, b); },
       [](const FpRef& r, uint64_t a, uint64_t b, int) {
         const int c = r.compare(a, b);
         return uint64_t(c == -1 || c == 0);
       }},
      {"isNaN", 1, false, true, [](M& m, auto, auto a, auto) { return m.make_fp_isnan(a); },
       [](const FpRef& r, uint64_t a, uint64_t, int) { return uint64_t(r.is_nan(a)); }},
      {"isInfinite", 1, false, true, [](M& m, auto, auto a, auto) { return m.make_fp_isinf(a); },
       [](const FpRef& r, uint64_t a, uint64_t, int) { return uint64_t(r.is_inf(a)); }},
      {"isZero", 1, false, true, [](M& m, auto, auto a, auto) { return m.make_fp_iszero(a); },
       [](const FpRef& r, uint64_t a, uint64_t, int) { return uint64_t(r.is_zero(a)); }},
      {"isSubnormal", 1, false, true, [](M& m, auto, auto a, auto) { return m.make_fp_issubnormal(a); },
       [](const FpRef& r, uint64_t a, uint64_t, int) {
         return uint64_t(r.finite(a) && !r.is_zero(a) && (a & ~r.sign_bit) < (uint64_t(1) << r.s));
       }},
      {"isNormal", 1, false, true, [](M& m, auto, auto a, auto) { return m.make_fp_isnormal(a); },
       [](const FpRef& r, uint64_t a, uint64_t, int) {
         return uint64_t(r.finite(a) && (a & ~r.sign_bit) >= (uint64_t(1) << r.s));
       }},
      {"isNegative", 1, false, true, [](M& m, auto, auto a, auto) { return m.make_fp_isneg(a); },
       [](const FpRef& r, uint64_t a, uint64_t, int) { return uint64_t(!r.is_nan(a) && r.neg(a)); }},
      {"isPositive", 1, false, true, [](M& m, auto, auto a, auto) { return m.make_fp_ispos(a); },
       [](const FpRef& r, uint64_t a, uint64_t, int) { return uint64_t(!r.is_nan(a) && !r.neg(a)); }},
  };
}

// (3, 3) and (4, 4) as the sweeps' main formats; (5, 2) and (2, 6) at the
// edges, sampled thinly by default.
const FormatCase kOpFormats[] = {{3, 3, 8}, {4, 4, 64}, {5, 2, 512}, {2, 6, 512}};

std::string format_name(const FormatCase& f) { return std::to_string(f.e) + "_" + std::to_string(f.s); }

// A plain source manager (operations over literals stay as built) and a
// private target manager whose simplifier folds every constant term.
class OpsFixture : public bvtest::BitBlastFixture {
 protected:
  OpsFixture() { m.set_simplify_enabled(true); }

  const Term_* literal(uint64_t bits, const FormatCase& f) {
    return src.make_fp_bits_number(QNumber(static_cast<long>(bits)), f.e, f.s);
  }
  const Term_* mode(int rm) {
    switch (rm) {
      case 0:
        return src.make_fprounding_even();
      case 1:
        return src.make_fprounding_zero();
      case 2:
        return src.make_fprounding_plus_inf();
      default:
        return src.make_fprounding_minus_inf();
    }
  }
  // The folded encoding of t: its pattern, or 1 and 0 for true and false.
  uint64_t fold(const Term_* t) {
    const Term_* r = enc.get_bv_encoding(t, &side);
    enc.retract_upto(t);
    EXPECT_TRUE(side.empty()) << t->to_str();
    if (r == m.get_true_term() || r == m.get_false_term()) {
      return r == m.get_true_term();
    }
    QNumber q;
    EXPECT_TRUE(m.is_number(r->get_symbol(), &q)) << "not folded: " << t->to_str();
    return mpz_get_ui(q.to_mpq().get_num_mpz_t());
  }

  TermManager src;
  fp::FpBvEncoder enc{&src, &m, &cfg.theory.fp};
  std::vector<const Term_*> side;
};

// One instance per operator, format and (for the rounded operators)
// rounding mode, and for the larger sweeps one per part of the first
// operand's values, so that each stays within a second or so; the parts
// together take the very pairs of the whole sweep.
struct FoldParam {
  OpCase op;
  FormatCase format;
  int rm;
  uint64_t part;
  uint64_t parts;
};

std::ostream& operator<<(std::ostream& out, const FoldParam& p) {
  return out << p.op.name << " part " << p.part + 1 << " of " << p.parts;
}

std::vector<FoldParam> fold_params() {
  std::vector<FoldParam> out;
  for (const OpCase& op : op_table()) {
    for (const FormatCase& f : kOpFormats) {
      const uint64_t n = FpRef(f.e, f.s).patterns();
      const uint64_t cases = op.arity == 2 ? n * n / f.stride : n;
      const uint64_t parts = (cases + 1023) / 1024;
      for (int rm = 0; rm < (op.rounded ? 4 : 1); ++rm) {
        for (uint64_t part = 0; part < parts; ++part) {
          out.push_back({op, f, rm, part, parts});
        }
      }
    }
  }
  return out;
}

class FoldedOps : public OpsFixture, public ::testing::WithParamInterface<FoldParam> {};

TEST_P(FoldedOps, ConstantOperandsFoldToTheReference) {
  const OpCase& op = GetParam().op;
  const FormatCase& f = GetParam().format;
  const int rm = GetParam().rm;
  const FpRef ref(f.e, f.s);
  const uint64_t n = ref.patterns();
  const uint64_t nb = op.arity == 2 ? n : 1;
  const uint64_t stride = sweep_stride(op.arity == 2 ? f.stride : 1);
  const uint64_t from = n * GetParam().part / GetParam().parts;
  const uint64_t to = n * (GetParam().part + 1) / GetParam().parts;
  for (uint64_t a = from; a < to; ++a) {
    for (uint64_t b = 0; b < nb; ++b) {
      if (!sampled(a * nb + b, stride)) {
        continue;
      }
      const Term_* t = op.make(src, mode(rm), literal(a, f), literal(b, f));
      const uint64_t want = op.ref(ref, a, b, rm);
      ASSERT_EQ(fold(t), want) << op.name << " (" << f.e << "," << f.s << ") " << kModeNames[rm] << " a=" << a
                               << " b=" << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FoldedOps, ::testing::ValuesIn(fold_params()),
                         [](const ::testing::TestParamInfo<FoldParam>& info) {
                           const FoldParam& p = info.param;
                           return std::string(p.op.name) + "_" + format_name(p.format) +
                                  (p.op.rounded ? std::string("_") + kModeNames[p.rm] : "") +
                                  (p.parts > 1 ? "_part" + std::to_string(p.part + 1) + "of" + std::to_string(p.parts)
                                               : "");
                         });

// Conversions: between formats (exact widening, with and without
// subnormals that turn normal, and rounded narrowing), from bit-vectors of
// several widths, and to bit-vectors in the same-manager mode, where the
// encoding and the model store's folding must agree on the values SMT-LIB
// leaves open (NaN and infinities give 0; out-of-range values their low
// bits).
TEST_F(OpsFixture, ConversionsBetweenFormatsFoldToTheReference) {
  // Widening with subnormals that turn normal, that stay subnormal
  // (through the rounding pipeline), and with the exponent kept; narrowing
  // of either width or both; an exponent wider than the significand.
  const struct {
    FormatCase from, to;
  } pairs[] = {{{3, 3, 1}, {4, 4, 1}}, {{3, 5, 1}, {4, 6, 1}}, {{3, 3, 1}, {3, 5, 1}}, {{4, 4, 1}, {3, 3, 1}},
               {{3, 5, 1}, {3, 3, 1}}, {{4, 6, 1}, {3, 5, 1}}, {{5, 2, 1}, {3, 3, 1}}, {{3, 3, 1}, {5, 2, 1}},
               {{2, 6, 1}, {3, 3, 1}}, {{3, 3, 1}, {2, 6, 1}}};
  const uint64_t stride = sweep_stride(4);
  uint64_t k = 0;
  for (const auto& p : pairs) {
    const FormatCase& from = p.from;
    const FormatCase& to = p.to;
    const FpRef rf(from.e, from.s);
    {
      const FpRef rt(to.e, to.s);
      for (int rm = 0; rm < 4; ++rm) {
        for (uint64_t a = 0; a < rf.patterns(); ++a) {
          if (!sampled(k++, stride)) {
            continue;
          }
          const Term_* t = src.make_fp_cast(to.e, to.s, mode(rm), literal(a, from));
          ASSERT_EQ(fold(t), ref_cast(rf, rt, a, rm)) << "(" << from.e << "," << from.s << ") to (" << to.e << ","
                                                      << to.s << ") " << kModeNames[rm] << " a=" << a;
        }
      }
    }
  }
}

TEST_F(OpsFixture, ConversionsFromBitVectorsFoldToTheReference) {
  const uint64_t stride = sweep_stride(4);
  uint64_t k = 0;
  for (const FormatCase& f : kOpFormats) {
    const FpRef ref(f.e, f.s);
    for (unsigned w : {1u, 2u, 3u, 5u, 8u, 9u}) {
      for (bool is_signed : {false, true}) {
        for (int rm = 0; rm < 4; ++rm) {
          for (uint64_t v = 0; v < (uint64_t(1) << w); ++v) {
            if (!sampled(k++, stride)) {
              continue;
            }
            const Term_* b = src.make_bv_number(static_cast<int>(v), w);
            const Term_* t =
                is_signed ? src.make_fp_from_sbv(f.e, f.s, mode(rm), b) : src.make_fp_from_ubv(f.e, f.s, mode(rm), b);
            ASSERT_EQ(fold(t), ref_from_bv(ref, v, w, is_signed, rm))
                << (is_signed ? "sbv " : "ubv ") << w << " bits " << v << " to (" << f.e << "," << f.s << ") "
                << kModeNames[rm];
          }
        }
      }
    }
  }
}

TEST_F(OpsFixture, ConversionsToBitVectorsFollowTheModelStoreRule) {
  // One manager for both roles: the conversions have their encoding only
  // there. Terms are built unfolded, then encoded with folding on.
  TermManager one;
  StdTermSimplifier one_simp(&one);
  one.set_simplifier(&one_simp);
  fp::FpBvEncoder same(&one, &cfg.theory.fp);
  ModelTermSimplifier model_fold(&one, &cfg.theory, nullptr);
  const Term_* rms[4] = {one.make_fprounding_even(), one.make_fprounding_zero(), one.make_fprounding_plus_inf(),
                         one.make_fprounding_minus_inf()};
  const uint64_t stride = sweep_stride(8);
  uint64_t k = 0;
  for (const FormatCase& f : kOpFormats) {
    const FpRef ref(f.e, f.s);
    for (unsigned w : {1u, 3u, 8u}) {
      for (bool is_signed : {false, true}) {
        for (int rm = 0; rm < 4; ++rm) {
          for (uint64_t a = 0; a < ref.patterns(); ++a) {
            if (!sampled(k++, stride)) {
              continue;
            }
            const Term_* x = nullptr;
            const Term_* t = nullptr;
            {
              TermManager::SimplifySwitch off(one, false);
              x = one.make_fp_bits_number(QNumber(static_cast<long>(a)), f.e, f.s);
              t = is_signed ? one.make_fp_to_sbv(w, rms[rm], x) : one.make_fp_to_ubv(w, rms[rm], x);
            }
            TermManager::SimplifySwitch on(one, true);
            const Term_* r = same.get_bv_encoding(t, &side);
            same.retract_upto(t);
            const uint64_t want = ref.to_bv(a, rm, w);
            std::ostringstream what;
            what << (is_signed ? "to_sbv " : "to_ubv ") << w << " (" << f.e << "," << f.s << ") " << kModeNames[rm]
                 << " a=" << a;
            ASSERT_EQ(r, one.make_bv_number(QNumber(static_cast<long>(want)), w)) << what.str() << ": " << r->to_str();
            const Term_* folded =
                model_fold(t->get_symbol(), {rms[rm], one.make_fp_bits_number(QNumber(long(a)), f.e, f.s)});
            ASSERT_EQ(folded, r) << what.str() << ": the model store folds otherwise";
          }
        }
      }
    }
  }
  one.set_simplifier(nullptr);
}

TEST_F(OpsFixture, ReadingIeeeBitsKeepsOnlyTheCanonicalNan) {
  const FormatCase f{3, 3, 1};
  const FpRef ref(f.e, f.s);
  const Term_* b = src.make_constant(src.make_symbol("b", src.get_bv_type(7)));
  const Term_* r = enc.get_bv_encoding(src.make_fp_from_ieeebv(f.e, f.s, b), &side);
  for (const Term_* c : side) {
    sink->buffer.push_back(wc->bit_blast(c, sink.get()));
    sink->add_clause();
  }
  wc->bit_blast(r, sink.get());
  Word in, out;
  ASSERT_TRUE(wc->get_bits(enc.get_cached(b), in));
  ASSERT_TRUE(wc->get_bits(r, out));
  for (uint64_t v = 0; v < ref.patterns(); ++v) {
    std::vector<dpll::Lit> assumptions;
    fix(in, v, assumptions);
    expect_only_value(out, ref.canonical(v), assumptions, "bits " + std::to_string(v));
  }
}

TEST_F(OpsFixture, ZerosOfOppositeSignByTheZeroMode) {
  const FormatCase f{8, 23, 1};
  const uint64_t pz = 0, nz = 0x80000000;
  const struct {
    int mode;
    uint64_t min_pn, min_np, max_pn, max_np;
  } cases[] = {{0, nz, nz, pz, pz}, {1, pz, pz, pz, pz}, {2, pz, nz, pz, nz}, {3, nz, pz, nz, pz}};
  for (const auto& c : cases) {
    cfg.theory.fp.minmax_zero_mode = c.mode;
    EXPECT_EQ(fold(src.make_fp_min(literal(pz, f), literal(nz, f))), c.min_pn) << c.mode;
    EXPECT_EQ(fold(src.make_fp_min(literal(nz, f), literal(pz, f))), c.min_np) << c.mode;
    EXPECT_EQ(fold(src.make_fp_max(literal(pz, f), literal(nz, f))), c.max_pn) << c.mode;
    EXPECT_EQ(fold(src.make_fp_max(literal(nz, f), literal(pz, f))), c.max_np) << c.mode;
  }
  // Mode 4 leaves the choice to a fresh float (constrained to be no NaN
  // but the canonical one); elsewhere it changes nothing.
  cfg.theory.fp.minmax_zero_mode = 4;
  const Term_* open = enc.get_bv_encoding(src.make_fp_min(literal(pz, f), literal(nz, f)), &side);
  EXPECT_FALSE(m.is_number(open->get_symbol()));
  EXPECT_EQ(fold(src.make_fp_min(literal(0x3f800000, f), literal(nz, f))), nz);
  cfg.theory.fp.minmax_zero_mode = 5;
  try {
    enc.get_bv_encoding(src.make_fp_max(literal(0x40000000, f), literal(pz, f)), &side);
    ADD_FAILURE() << "mode 5 accepted";
  } catch (const fp::FpBvEncoder::error& e) {
    EXPECT_STREQ(e.what(), "unknown semantics for fp.min/fp.max");
  }
}

// The encodings over floating-point and rounding-mode variables of (3, 3),
// bit-blasted into one engine; every input is given as assumptions (the
// canonical NaN only: the variables' side constraint excludes the others).
// One instance per operator and bit-blast mode, and for the rounded binary
// operators one per rounding mode of the inputs (-1: every mode in one).
struct BlastParam {
  OpCase op;
  int mode;
  int rm;
};

std::ostream& operator<<(std::ostream& out, const BlastParam& p) {
  return out << p.op.name << " mode " << p.mode << " rounding " << p.rm;
}

std::vector<BlastParam> blast_params() {
  std::vector<BlastParam> out;
  for (const OpCase& op : op_table()) {
    for (int mode : {0, 1, 2}) {
      if (op.arity == 2 && op.rounded) {
        for (int rm = 0; rm < 4; ++rm) {
          out.push_back({op, mode, rm});
        }
      } else {
        out.push_back({op, mode, -1});
      }
    }
  }
  return out;
}

class BlastedOps : public OpsFixture, public ::testing::WithParamInterface<BlastParam> {};

TEST_P(BlastedOps, CircuitsGiveTheFoldedPatternOnEveryInput) {
  const OpCase& op = GetParam().op;
  const int mode = GetParam().mode;
  reset_engine(mode);
  const FormatCase f{3, 3, 1};
  const FpRef ref(f.e, f.s);
  const Type* F = src.get_fp_type(f.e, f.s);
  const Term_* a = src.make_constant(src.make_symbol("a", F));
  const Term_* b = src.make_constant(src.make_symbol("b", F));
  const Term_* rm = src.make_constant(src.make_symbol("rm", src.get_fprounding_type()));
  const Term_* t = op.make(src, rm, a, b);
  const Term_* r = enc.get_bv_encoding(t, &side);
  auto blast = [&](const Term_* x) { return mode == 0 ? wc->bit_blast(x, sink.get()) : aig->bit_blast(x, sink.get()); };
  for (const Term_* c : side) {
    sink->buffer.push_back(blast(c));
    sink->add_clause();
  }
  const bv::BvLit out_lit = blast(r);
  Word out, in_a, in_b, in_rm;
  auto bits = [&](const Term_* x, Word& w) {
    if (!x) {
      return;
    }
    ASSERT_TRUE(mode == 0 ? wc->get_bits(x, w) : aig->make_bits(x, w, sink.get()));
  };
  if (op.boolean) {
    out.push_back(out_lit);
  } else {
    bits(r, out);
  }
  bits(enc.get_cached(a), in_a);
  bits(op.arity == 2 ? enc.get_cached(b) : nullptr, in_b);
  bits(op.rounded ? enc.get_cached(rm) : nullptr, in_rm);
  std::vector<uint64_t> values;
  for (uint64_t p = 0; p < ref.patterns(); ++p) {
    if (!ref.is_nan(p) || p == ref.nan()) {
      values.push_back(p);
    }
  }
  const uint64_t stride = sweep_stride(op.arity == 2 && op.rounded ? 16 : 4);
  const std::vector<uint64_t> second = op.arity == 2 ? values : std::vector<uint64_t>{0};
  for (int m_rm = 0; m_rm < (op.rounded ? 4 : 1); ++m_rm) {
    if (GetParam().rm >= 0 && m_rm != GetParam().rm) {
      continue;
    }
    // k numbers the inputs across every rounding mode, as one sweep would.
    uint64_t k = static_cast<uint64_t>(m_rm) * values.size() * second.size();
    for (uint64_t va : values) {
      for (uint64_t vb : second) {
        if (!sampled(k++, stride)) {
          continue;
        }
        std::vector<dpll::Lit> assumptions;
        fix(in_a, va, assumptions);
        if (op.arity == 2) {
          fix(in_b, vb, assumptions);
        }
        if (op.rounded) {
          fix(in_rm, m_rm, assumptions);
        }
        std::ostringstream what;
        what << op.name << " mode=" << mode << " " << kModeNames[m_rm] << " a=" << va << " b=" << vb;
        const uint64_t want = op.ref(ref, va, vb, m_rm);
        if (k % 32 == 0) {
          expect_only_value(out, want, assumptions, what.str());
        } else {
          ASSERT_TRUE(engine->solve(assumptions)) << what.str();
          ASSERT_EQ(model_value(out), want) << what.str();
        }
        if (HasFailure()) {
          return;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BlastedOps, ::testing::ValuesIn(blast_params()),
                         [](const ::testing::TestParamInfo<BlastParam>& info) {
                           const BlastParam& p = info.param;
                           return std::string(p.op.name) + "_mode" + std::to_string(p.mode) +
                                  (p.rm >= 0 ? std::string("_") + kModeNames[p.rm] : "");
                         });

}  // namespace
}  // namespace zolt::fptest
