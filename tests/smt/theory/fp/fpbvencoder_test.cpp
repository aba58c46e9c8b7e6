// The FP-to-BV encoder's frame: fresh leaves and their side constraints,
// rounding modes, the cache and retraction, equality as identity, the
// leaves of the separate-manager mode, the same-manager mode's private
// names, and the refusals.

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fp/fpbvencoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolt::fp {
namespace {

using TermList = std::vector<const Term_*>;

class EncoderTest : public ::testing::Test {
 protected:
  EncoderTest() {
    dst.set_simplifier(&simp);
    dst.set_simplify_enabled(true);
  }
  ~EncoderTest() override { dst.set_simplifier(nullptr); }

  const Term_* var(TermManager& m, const std::string& name, const Type* t) {
    return m.make_constant(m.make_symbol(name, t));
  }
  const Term_* f32(const std::string& name) { return var(src, name, src.get_fp_type(8, 23)); }
  const Term_* f32_bits(uint32_t bits) { return src.make_fp_bits_number(QNumber(long(bits)), 8, 23); }
  std::string name_of(const Term_* t) { return t->get_symbol()->get_name(); }
  // The side constraint with r replaced by a 32-bit pattern, folded.
  const Term_* constraint_at(const Term_* c, const Term_* r, uint32_t bits) {
    TermManager::SimplifySwitch on(dst, true);
    return dst.substitute(c, TermList{r}, TermList{dst.make_bv_number(QNumber(long(bits)), 32)});
  }
  template <class F>
  void expect_throws(F f, const std::string& prefix) {
    try {
      f();
      ADD_FAILURE() << "no exception; expected " << prefix;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix) << e.what();
    }
  }

  Configuration cfg;
  TermManager src;
  TermManager dst;
  StdTermSimplifier simp{&dst};
  FpBvEncoder enc{&src, &dst, &cfg.theory.fp};
  TermList side;
};

TEST_F(EncoderTest, AFloatVariableIsAConstrainedFreshVector) {
  const Term_* x = f32("x");
  const Term_* r = enc.get_bv_encoding(x, &side);
  EXPECT_EQ(name_of(r), ".fp.f1");
  unsigned long w = 0;
  ASSERT_TRUE(dst.is_bv_type(r->get_symbol()->get_output_type(), &w));
  EXPECT_EQ(w, 32u);
  ASSERT_EQ(side.size(), 1u);
  // Not a NaN, or the canonical one.
  EXPECT_EQ(constraint_at(side[0], r, 0x3f800000), dst.get_true_term());
  EXPECT_EQ(constraint_at(side[0], r, 0xff800001), dst.get_true_term());
  EXPECT_EQ(constraint_at(side[0], r, 0x7f800001), dst.get_false_term());
  EXPECT_EQ(constraint_at(side[0], r, 0xffc00000), dst.get_false_term());
  EXPECT_EQ(constraint_at(side[0], r, 0x7f800000), dst.get_true_term());
}

TEST_F(EncoderTest, RoundingModesAreTwoBitNumbers) {
  const Term_* modes[4] = {src.make_fprounding_even(), src.make_fprounding_zero(), src.make_fprounding_plus_inf(),
                           src.make_fprounding_minus_inf()};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(enc.get_bv_encoding(modes[i], &side), dst.make_bv_number(i, 2));
    EXPECT_TRUE(side.empty());
  }
  const Term_* r = enc.get_bv_encoding(var(src, "rm", src.get_fprounding_type()), &side);
  EXPECT_EQ(name_of(r), ".fp.r1");
  EXPECT_TRUE(side.empty());
  // Retraction never drops the constants.
  enc.retract_upto(nullptr);
  EXPECT_EQ(enc.get_cached(modes[3]), dst.make_bv_number(3, 2));
}

TEST_F(EncoderTest, AtomsAreCachedAndRetractedNewestFirst) {
  const Term_* x = f32("x");
  const Term_* y = f32("y");
  const Term_* atom = src.make_equal(x, y);
  const Term_* e1 = enc.get_bv_encoding(atom, &side);
  EXPECT_EQ(side.size(), 2u);
  const Term_* e2 = enc.get_bv_encoding(atom, &side);
  EXPECT_EQ(e1, e2);
  EXPECT_TRUE(side.empty());
  // The second encoding is on the log too: one retraction undoes it alone
  // and the variables stay.
  enc.retract_upto(atom);
  EXPECT_EQ(enc.get_cached(atom), nullptr);
  EXPECT_NE(enc.get_cached(x), nullptr);
  enc.retract_upto(atom);
  EXPECT_EQ(enc.get_cached(x), nullptr);
  const Term_* e3 = enc.get_bv_encoding(atom, &side);
  EXPECT_NE(e3, e1);
  EXPECT_EQ(side.size(), 2u);
  // Arguments go on a stack: the last is encoded first.
  EXPECT_EQ(name_of(enc.get_cached(y)), ".fp.f3");
  EXPECT_EQ(name_of(enc.get_cached(x)), ".fp.f4");
}

TEST_F(EncoderTest, EqualityIsIdentityOfValues) {
  const Term_* nan = src.make_fp_nan(8, 23);
  const Term_* other_nan = nullptr;
  {
    // A literal made without type checks keeps its own NaN pattern.
    TermManager::TypecheckSwitch off(src, false);
    other_nan = src.make_fp_bits_number(QNumber(long(0x7fc00000)), 8, 23);
  }
  ASSERT_NE(nan, other_nan);
  EXPECT_EQ(enc.get_bv_encoding(src.make_equal(nan, other_nan), &side), dst.get_true_term());
  EXPECT_EQ(enc.get_bv_encoding(src.make_equal(f32_bits(0), f32_bits(0x80000000)), &side), dst.get_false_term());
  EXPECT_EQ(enc.get_bv_encoding(src.make_equal(f32_bits(0x3f800000), f32_bits(0x3f800000)), &side),
            dst.get_true_term());
}

TEST_F(EncoderTest, SeparateManagersMakeConversionsAndIfThenElseLeaves) {
  TermList fresh;
  EXPECT_FALSE(enc.get_new_bv_terms(fresh));
  const Term_* x = f32("x");
  const Term_* conv = src.make_fp_to_sbv(8, src.make_fprounding_even(), x);
  const Term_* b = var(src, "b", src.get_bv_type(8));
  enc.get_bv_encoding(src.make_equal(conv, b), &side);
  // The conversion's argument is encoded; the conversion itself is a
  // fresh copy for the owner to tie to the source term.
  // (The last argument first: b, then x below the conversion.)
  EXPECT_EQ(name_of(enc.get_cached(b)), ".fp.bv1");
  EXPECT_EQ(name_of(enc.get_cached(x)), ".fp.f2");
  EXPECT_EQ(name_of(enc.get_cached(conv)), ".fp.bv3");
  ASSERT_TRUE(enc.get_new_bv_terms(fresh));
  EXPECT_EQ(fresh, (TermList{b, conv}));
  EXPECT_FALSE(enc.get_new_bv_terms(fresh));
  EXPECT_EQ(fresh, (TermList{b, conv}));

  const Term_* c = var(src, "c", src.get_bool_type());
  const Term_* y = f32("y");
  const Term_* ite = src.make_term_ite(c, x, y);
  enc.get_bv_encoding(src.make_equal(ite, x), &side);
  EXPECT_EQ(name_of(enc.get_cached(ite)), ".fp.f4");
  EXPECT_EQ(enc.get_cached(c), nullptr);
  EXPECT_EQ(enc.get_cached(y), nullptr);
}

TEST_F(EncoderTest, RefusalsNameWhatCannotBeEncoded) {
  const Term_* i = var(src, "i", src.get_int_type());
  const Term_* j = var(src, "j", src.get_int_type());
  expect_throws([&] { enc.get_bv_encoding(src.make_equal(i, j), &side); }, "unsupported: ");
  const Type* arr = src.get_array_type(src.get_fp_type(8, 23), src.get_bv_type(4));
  const Term_* a = var(src, "a", arr);
  const Term_* a2 = var(src, "a2", arr);
  expect_throws([&] { enc.get_bv_encoding(src.make_equal(a, a2), &side); }, "arrays with FP indices not supported");
  const Term_* narrow = nullptr;
  {
    TermManager::TypecheckSwitch off(src, false);
    narrow = var(src, "n", src.get_fp_type(3, 1));
  }
  expect_throws([&] { enc.get_bv_encoding(src.make_equal(narrow, narrow), &side); }, "floating-point format (3, 1)");
}

TEST_F(EncoderTest, SameManagerModeKeepsItsRoundingNamesPrivate) {
  FpBvEncoder same(&dst, &cfg.theory.fp);
  const Term_* rm = var(dst, "rm", dst.get_fprounding_type());
  // A user's 2-bit constant under the name the encoder would choose.
  const std::string taken = ".fp.r" + std::to_string(rm->get_id());
  const Term_* user = var(dst, taken, dst.get_bv_type(2));
  const Term_* r = same.get_bv_encoding(rm, &side);
  EXPECT_NE(r, user);
  EXPECT_NE(name_of(r), taken);
  // The same term keeps its constant across a retraction.
  same.retract_upto(rm);
  EXPECT_EQ(same.get_bv_encoding(rm, &side), r);

  // Floats are read through their IEEE bits; an uninterpreted function is
  // rebuilt over its arguments' encodings.
  const Type* F = dst.get_fp_type(8, 23);
  const Term_* x = var(dst, "x", F);
  EXPECT_EQ(same.get_bv_encoding(x, &side), dst.make_fp_as_ieeebv(x));
  EXPECT_EQ(side.size(), 1u);
  const Symbol* f = dst.make_symbol("f", dst.get_function_type({F}, F));
  const Term_* fx = dst.make_uninterpreted_function(f, {x});
  const Term_* e = same.get_bv_encoding(fx, &side);
  EXPECT_EQ(e->get_symbol(), dst.make_fp_as_ieeebv(fx)->get_symbol());
  EXPECT_EQ(e->get_child(0)->get_symbol(), f);
}

}  // namespace
}  // namespace zolt::fp
