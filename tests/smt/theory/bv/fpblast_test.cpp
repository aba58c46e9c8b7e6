// Floating-point terms in the two bit-blasters: leaves with and without the
// FP/BV combination's bits, the IEEE bit pattern, and the rounded
// conversions to integers against an independent reference on every float
// of small formats (one with a significand wider than 2^e), every rounding
// mode as a constant and as a variable, in the three bit-blast modes. NaN
// and the infinities give 0, out-of-range values their low bits: the rule
// the floating-point encoder and the folding follow.

#include "smt/theory/bv/bitblast_test_util.h"
#include "smt/theory/fp/fp_reference.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <sstream>

namespace zolt::bvtest {
namespace {

// A broker that hands out literals it makes itself.
class FixedBroker : public FpBvCombination {
 public:
  explicit FixedBroker(int first) : next_(first) {}
  void tell_term(const Term_* t) override { told.push_back(t); }
  void retract_term(const Term_*) override {}
  void get_bits(const Term_* t, std::vector<BvLit>& bits) override {
    (void)t;
    bits.clear();
    for (std::size_t i = 0; i < width; ++i) {
      bits.push_back(BvLit(next_++));
    }
    given.push_back(bits);
  }
  void push_backtrack_point() override {}
  void pop_backtrack_point() override {}

  std::size_t width = 0;
  std::vector<const Term_*> told;
  std::vector<Word> given;

 private:
  int next_;
};

class FpBlast : public BitBlastFixture, public ::testing::WithParamInterface<int> {
 protected:
  FpBlast() { reset_engine(GetParam()); }
  int mode() const { return GetParam(); }
  bv::WordClausifierInterface* blaster() {
    return mode() == 0 ? static_cast<bv::WordClausifierInterface*>(wc.get()) : aig.get();
  }
  // The term's word as clause literals.
  Word word(const Term_* t) {
    Word w;
    if (mode() == 0) {
      EXPECT_TRUE(wc->get_bits(t, w));
    } else {
      EXPECT_TRUE(aig->make_bits(t, w, sink.get()));
    }
    return w;
  }
};

TEST_P(FpBlast, ConversionsToIntegersMatchTheReference) {
  const struct { unsigned e, s; } formats[] = {{3, 3}, {2, 6}};
  const uint64_t stride = fptest::sweep_stride(4);
  uint64_t k = 0;
  for (const auto& f : formats) {
    const fptest::FpRef ref(f.e, f.s);
    const Term_* x = var_of_type("x" + std::to_string(f.e), m.get_fp_type(f.e, f.s));
    const Term_* r = var_of_type("r" + std::to_string(f.e), m.get_fprounding_type());
    const Term_* modes[4] = {m.make_fprounding_even(), m.make_fprounding_zero(), m.make_fprounding_plus_inf(),
                             m.make_fprounding_minus_inf()};
    for (unsigned w : {1u, 3u, 8u}) {
      for (bool is_signed : {false, true}) {
        for (int rm = 0; rm < 5; ++rm) {
          // Modes 0 to 3 as constants, 4: the variable r, set by assumption.
          // One engine per circuit keeps each solve small.
          reset_engine(mode());
          const Term_* mode_term = rm < 4 ? modes[rm] : r;
          const Term_* t = is_signed ? m.make_fp_to_sbv(w, mode_term, x) : m.make_fp_to_ubv(w, mode_term, x);
          blaster()->bit_blast(t, sink.get());
          const Word out = word(t);
          const Word in = word(x);
          const Word rbits = rm < 4 ? Word{} : word(r);
          for (uint64_t a = 0; a < ref.patterns(); ++a) {
            for (int vr = 0; vr < (rm < 4 ? 1 : 4); ++vr) {
              const int actual = rm < 4 ? rm : vr;
              std::vector<dpll::Lit> assumptions;
              fix(in, a, assumptions);
              if (rm == 4) {
                fix(rbits, static_cast<uint64_t>(vr), assumptions);
              }
              if (!fptest::sampled(k++, stride)) {
                continue;
              }
              std::ostringstream what;
              what << (is_signed ? "to_sbv " : "to_ubv ") << w << " (" << f.e << "," << f.s << ") "
                   << fptest::kModeNames[actual] << (rm == 4 ? " (variable)" : "") << " a=" << a;
              const uint64_t want = ref.to_bv(a, actual, w);
              if (k % 8 == 0) {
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
    }
  }
}

TEST_P(FpBlast, TheIeeePatternIsTheFloatsOwnBits) {
  const Term_* x = var_of_type("x", m.get_fp_type(8, 23));
  const Term_* bits = m.make_fp_as_ieeebv(x);
  blaster()->bit_blast(m.make_equal(bits, bvnum(0x3f800000, 32)), sink.get());
  if (mode() == 0) {
    Word wx, wb;
    ASSERT_TRUE(wc->get_bits(x, wx));
    ASSERT_TRUE(wc->get_bits(bits, wb));
    EXPECT_EQ(wx, wb);
  } else {
    EXPECT_EQ(*aig->lookup(x), *aig->lookup(bits));
  }
  // A float without a broker is new and handed out once.
  std::vector<const Term_*> fresh{nullptr};
  ASSERT_TRUE(blaster()->get_new_fp_terms(fresh));
  EXPECT_EQ(fresh, std::vector<const Term_*>{x});
  std::vector<const Term_*> untouched{x, x};
  EXPECT_FALSE(blaster()->get_new_fp_terms(untouched));
  EXPECT_EQ(untouched.size(), 2u);
}

TEST_P(FpBlast, WithABrokerLeavesTakeItsLiterals) {
  // The literals are no engine's: the clauses go to a recording sink.
  FixedBroker broker(1000);
  RecordingSink rec;
  blaster()->set_fp_combination(&broker);
  const Term_* x = var_of_type("x", m.get_fp_type(5, 10));
  const Term_* r = var_of_type("r", m.get_fprounding_type());
  broker.width = 16;
  const Term_* conv = m.make_fp_to_sbv(8, m.make_fprounding_even(), x);
  blaster()->bit_blast(m.make_equal(conv, bvnum(3, 8)), &rec);
  ASSERT_EQ(broker.told, std::vector<const Term_*>{x});
  if (mode() == 0) {
    Word wx;
    ASSERT_TRUE(wc->get_bits(x, wx));
    EXPECT_EQ(wx, broker.given[0]);
  } else {
    // The inputs carry the broker's literals as labels.
    Word wx;
    ASSERT_TRUE(aig->get_bits(x, wx));
    EXPECT_EQ(wx, broker.given[0]);
  }
  // Rounding-mode variables are shared the same way.
  broker.width = 2;
  blaster()->bit_blast(m.make_equal(m.make_fp_to_ubv(4, r, x), bvnum(1, 4)), &rec);
  ASSERT_EQ(broker.told.size(), 2u);
  EXPECT_EQ(broker.told[1], r);
  std::vector<const Term_*> fresh;
  EXPECT_FALSE(blaster()->get_new_fp_terms(fresh));
  blaster()->set_fp_combination(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, FpBlast, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "mode" + std::to_string(info.param); });

}  // namespace
}  // namespace zolt::bvtest
