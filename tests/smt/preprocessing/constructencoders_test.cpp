// The construct encoders, each asked directly: the exact side constraints and
// their order, the fresh names, the symbols they share, and the cases that
// add nothing.

#include "preprocessing_test_util.h"
#include "smt/preprocessing/constructencoders.h"
#include "smt/terms/utils/ieeefloat.h"

namespace zolt {
namespace {

// The encoders are called on single terms, without the walk of ConstraintEncoder. Expected terms
// are built through the same manager m and compared by pointer, so they must be put together in
// the same shape and argument order as the encoder's own.
class ConstructEncoderTest : public testutil::PropagatorTest {
 protected:
  // answer is what the encoder returned, out the replacement it may set, which stays null
  // otherwise, and side its constraints in the order they were added.
  struct Result {
    bool answer;
    const Term_* out;
    std::vector<const Term_*> side;
  };
  // Each call starts with an empty side list, but added is shared, so constants from earlier calls
  // in the same test remain in it.
  Result run(ConstraintEncoder::enc_fun& e, const Term_* t) {
    Result r{false, nullptr, {}};
    r.answer = e(&m, t, r.out, r.side, added);
    return r;
  }
  // The implication is spelled as a disjunction with the negated premise first, the form in which
  // the encoders' constraints are compared.
  const Term_* implies(const Term_* g, const Term_* h) { return m.make_or(m.make_not(g), h); }
  // Looks a symbol up without creating it, so a non-null result shows that the encoder declared
  // the name.
  const Symbol* declared(const std::string& name) { return m.get_signature()->get_symbol(name.c_str()); }
  // Whether s occurs in t.
  bool mentions(const Term_* t, const Term_* s) {
    // Walks with an explicit stack and keeps no record of visited terms. Shared subterms are
    // visited again, which is fine for the small terms here.
    std::vector<const Term_*> todo{t};
    while (!todo.empty()) {
      const Term_* u = todo.back();
      todo.pop_back();
      if (u == s) {
        return true;
      }
      todo.insert(todo.end(), u->begin(), u->end());
    }
    return false;
  }

  hsh::HashSet<const Term_*> added;
  const Term_* r = cnst("r", R);
  const Term_* s = cnst("s", R);
};

TEST_F(ConstructEncoderTest, FloorLogAndCongruence) {
  FloorEncoder floor;
  const Term_* t = m.make_floor(r);
  Result fr = run(floor, t);
  EXPECT_TRUE(fr.answer);
  // Together these say t <= r < t + 1, which fixes the integer: for r = 2.5 only t = 2 fits. The
  // strict bound is written as a negated <=.
  EXPECT_EQ(fr.side, (std::vector<const Term_*>{m.make_leq(t, r), m.make_not(m.make_leq(m.make_plus(t, num(1)), r))}));

  LogEncoder log;
  const Term_* l = m.make_log(r);
  // For r <= 0 the first disjunct holds and the logarithm is left unconstrained.
  EXPECT_EQ(run(log, l).side,
            std::vector<const Term_*>{m.make_or(m.make_leq(r, num(0)), m.make_equal(m.make_exp(l), r))});

  IntModCongrEncoder congr;
  const Term_* c = m.make_int_modular_congruence(QNumber(3), x, y);
  // Guards the rest of the test: the names below are derived from the id of c, so c has to be a
  // congruence term itself.
  ASSERT_EQ(m.get_tag(c->get_symbol()), SymbolTag::INT_MOD_CONGR);
  Result cr = run(congr, c);
  std::string id = std::to_string(c->get_id());
  const Term_* fx = m.make_constant(declared(".int_mod_x_" + id));
  const Term_* fy = m.make_constant(declared(".int_mod_y_" + id));
  // When c holds, x is y plus a multiple of 3. When it does not, a remainder fy of 1 or 2 is
  // added. For x = 7 and y = 2 the difference 5 is 3 * 1 + 2, so fx = 1 and fy = 2. The bounds on
  // fy are stated without a premise.
  const Term_* ykx = m.make_plus(y, m.make_times(num(3), fx));
  EXPECT_EQ(cr.side, (std::vector<const Term_*>{m.make_or(m.make_not(c), m.make_equal(x, ykx)),
                                                m.make_or(c, m.make_equal(x, m.make_plus(fy, ykx))),
                                                m.make_leq(num(1), fy), m.make_leq(fy, num(2))}));
  EXPECT_TRUE(added.count(fx) && added.count(fy));
}

TEST_F(ConstructEncoderTest, Division) {
  const Term_* q = m.make_divide(r, s);
  DivideEncoder uf(true);
  Result ur = run(uf, q);
  EXPECT_FALSE(ur.answer);
  const Term_* s0 = m.make_equal(s, num(0));
  const Symbol* f = declared(".uf.SymbolTag::DIVIDE");
  ASSERT_NE(f, nullptr);
  // For a divisor other than 0 the quotient is defined by multiplication. For 0 it is f applied to
  // the dividend, so any two divisions of the same r by 0 agree.
  EXPECT_EQ(ur.side, (std::vector<const Term_*>{m.make_or(s0, m.make_equal(m.make_times(s, q), r)),
                                                implies(s0, m.make_equal(q, m.make_uninterpreted_function(f, {r})))}));
  // A divisor that cannot be 0 needs no case for 0.
  EXPECT_EQ(run(uf, m.do_make_term(m.get_rat_divide_symbol(), {r, num(2)})).side.size(), 1u);

  // Without the function, division by 0 is fixed to 0; the constraint sits at the same position.
  DivideEncoder zero(false);
  EXPECT_EQ(run(zero, q).side[1], implies(s0, m.make_equal(q, num(0))));
}

TEST_F(ConstructEncoderTest, BitVectorDivisionSharesOneFunctionPerWidth) {
  const Term_* a = bv("a", 8);
  const Term_* b = bv("b", 8);
  BvDivEncoder udiv(SymbolTag::BV_UDIV);
  const Term_* t = m.make_bv_udiv(a, b);
  Result res = run(udiv, t);
  EXPECT_FALSE(res.answer);
  const Symbol* f = declared(".uf.SymbolTag::BV_UDIV.8");
  ASSERT_NE(f, nullptr);
  const Term_* b0 = m.make_equal(b, m.make_bv_number(0, 8));
  // Only the zero case is constrained. For other divisors the bit-vector operator keeps its own
  // meaning, so no multiplication is added.
  EXPECT_EQ(res.side, std::vector<const Term_*>{implies(b0, m.make_equal(t, m.make_uninterpreted_function(f, {a})))});
  EXPECT_EQ(udiv.get_uf_div(&m, 8), f);
  // Dividing b by a uses the same f, now applied to b, because the function is chosen by width and
  // takes the dividend.
  EXPECT_TRUE(mentions(run(udiv, m.do_make_term(m.make_bv_udiv_symbol(8), {b, a})).side[0],
                       m.make_uninterpreted_function(f, {b})));
  // The numeral 3 is never 0, so nothing is left to constrain.
  EXPECT_TRUE(run(udiv, m.do_make_term(m.make_bv_udiv_symbol(8), {a, m.make_bv_number(3, 8)})).side.empty());
}

TEST_F(ConstructEncoderTest, ProductsWithIfThenElseFactors) {
  const Term_* c = cnst("c", B);
  const Term_* d = cnst("d", B);
  TimesIteEncoder times;
  const Term_* ite = m.make_term_ite(c, num(2), num(3));
  // Built with do_make_term so that the if-then-else stays a factor of the product.
  const Term_* t = m.do_make_term(m.get_int_times_symbol(), {ite, y});
  Result res = run(times, t);
  EXPECT_FALSE(res.answer);
  // Each branch turns the product into a numeral times y: 2 * y under c and 3 * y otherwise, so
  // the product of two unknowns becomes linear in both cases.
  EXPECT_EQ(res.side, (std::vector<const Term_*>{implies(c, m.make_equal(t, m.make_times(num(2), y))),
                                                 implies(m.make_not(c), m.make_equal(t, m.make_times(num(3), y)))}));
  // Nested trees carry the conjunction of their path.
  const Term_* nested = m.make_term_ite(c, m.make_term_ite(d, num(1), num(4)), num(3));
  // The if-then-else is the second factor this time. Its leaves 1, 4 and 3 give one constraint
  // each, and the leaf 1 is reached when both c and d hold.
  Result nr = run(times, m.do_make_term(m.get_int_times_symbol(), {y, nested}));
  ASSERT_EQ(nr.side.size(), 3u);
  EXPECT_TRUE(mentions(nr.side[0], m.make_and(c, d)));

  // Leaves that are not numerals, or a tree that shares a subterm, give
  // nothing.
  const Term_* inner = m.make_term_ite(d, num(1), num(2));
  // The first factor has the leaf z, which is no numeral; the second uses inner in both branches.
  for (const Term_* factor :
       {m.make_term_ite(c, num(2), z), m.do_make_term(m.make_term_ite_symbol(I), {c, inner, inner})}) {
    EXPECT_TRUE(run(times, m.do_make_term(m.get_int_times_symbol(), {factor, y})).side.empty()) << factor->to_str();
  }

  TimesZeroLineEncoder signs;
  // Two different variables take three constraints, a square two. A numeral factor leaves the
  // product linear, and the encoder adds nothing.
  EXPECT_EQ(run(signs, m.do_make_term(m.get_int_times_symbol(), {x, y})).side.size(), 3u);
  Result square = run(signs, m.do_make_term(m.get_int_times_symbol(), {x, x}));
  EXPECT_TRUE(square.answer);
  EXPECT_EQ(square.side.size(), 2u);
  Result scaled = run(signs, m.do_make_term(m.get_int_times_symbol(), {num(3), y}));
  EXPECT_FALSE(scaled.answer);
  EXPECT_TRUE(scaled.side.empty());
}

TEST_F(ConstructEncoderTest, ArcsineIsBoundedToThePrincipalBranch) {
  ASinEncoder asin;
  const Term_* t = m.make_asin(r);
  Result res = run(asin, t);
  // Stops before the indexing below if the count is off.
  ASSERT_EQ(res.side.size(), 2u);
  const Term_* dom = m.make_and(m.make_leq(num(-1), r), m.make_leq(r, num(1)));
  EXPECT_EQ(res.side[0], m.make_or(m.make_not(dom), m.make_equal(m.make_sin(t), r)));
  const Term_* half_pi = m.make_times(num(1, 2), m.make_pi());
  const Term_* minus_half_pi = m.make_times(num(-1, 2), m.make_pi());
  // The sine alone does not determine the angle: for r = 0 both 0 and pi would do. The bounds from
  // -pi/2 to pi/2 leave 0. Outside -1 <= r <= 1 neither constraint says anything.
  EXPECT_EQ(res.side[1], implies(dom, m.make_and(m.make_leq(minus_half_pi, t), m.make_leq(t, half_pi))));
}

TEST_F(ConstructEncoderTest, Powers) {
  PowEncoder pow;
  // Even roots: the non-negative root of a non-negative base, so that
  // pow(4, 1/2) cannot be -2.
  const Term_* sq = m.make_pow(r, num(1, 2));
  const Term_* nonneg = m.make_leq(num(0), r);
  // For r = 4 the first constraint admits 2 and -2, and the second removes -2. Both depend on a
  // non-negative base.
  EXPECT_EQ(run(pow, sq).side, (std::vector<const Term_*>{implies(nonneg, m.make_equal(r, m.make_times(sq, sq))),
                                                          implies(nonneg, m.make_leq(num(0), sq))}));
  // An odd root needs no premise, because a negative base has one too: the cube root of -8 is -2.
  const Term_* cube = m.make_pow(r, num(1, 3));
  EXPECT_EQ(run(pow, cube).side,
            std::vector<const Term_*>{m.make_equal(r, m.make_times(m.make_times(cube, cube), cube))});

  // Integer exponent: the general form with the parity of the exponent.
  const Term_* p2 = m.do_make_term(m.get_pow_symbol(), {r, num(2)});
  // Looks for the one constraint of interest instead of fixing its position. Its premise compares
  // the exponent with 2 and is built here in the same way, as an equality of two numerals.
  Result general = run(pow, p2);
  EXPECT_TRUE(general.answer);
  EXPECT_NE(std::find(general.side.begin(), general.side.end(),
                      implies(m.make_equal(num(2), num(2)), m.make_equal(p2, m.make_times(r, r)))),
            general.side.end());
  // An integer variable as exponent: the four congruence constraints of
  // its parity too.
  EXPECT_EQ(run(pow, m.make_pow(r, x)).side.size(), 3u + 4u + 3u + 1u + 5u);

  // A real exponent has no parity: the congruence would not type-check.
  const Term_* pr = m.make_pow(r, s);
  Result real = run(pow, pr);
  EXPECT_EQ(real.side.size(), 3u + 1u + 5u);
  // The last constraint covers the exponent 5, with r multiplied from the left, as in (((r * r) *
  // r) * r) * r; another nesting would be a different term.
  EXPECT_EQ(real.side.back(),
            implies(m.make_equal(s, num(5)),
                    m.make_equal(pr, m.make_times(m.make_times(m.make_times(m.make_times(r, r), r), r), r))));

  // A root of a huge degree is not unrolled into a product.
  const Term_* deep = m.make_pow(r, m.make_number(QNumber(1, 1L << 30)));
  // The exponent is 1 / 2^30, so unrolling would mean a product of 2^30 factors. The count is the
  // nine of the real exponent above, which shows that the general form was used.
  Result d = run(pow, deep);
  EXPECT_EQ(d.side.size(), 3u + 1u + 5u);
}

TEST_F(ConstructEncoderTest, BitVectorToIntegerBounds) {
  const Term_* v = bv("v", 3);
  IntFromBvEncoder ubv(SymbolTag::INT_FROM_UBV);
  IntFromBvEncoder sbv(SymbolTag::INT_FROM_SBV);
  const Term_* u = m.make_int_from_ubv(v);
  const Term_* sv = m.make_int_from_sbv(v);
  Result ur = run(ubv, u);
  Result sr = run(sbv, sv);
  ASSERT_GE(sr.side.size(), 2u);
  // The range bounds come last. Three bits read unsigned span 0 to 7, and read signed -4 to 3.
  EXPECT_EQ(ur.side[ur.side.size() - 2], m.make_leq(num(0), u));
  EXPECT_EQ(ur.side.back(), m.make_leq(u, num(7)));
  EXPECT_EQ(sr.side[sr.side.size() - 2], m.make_leq(num(-4), sv));
  EXPECT_EQ(sr.side.back(), m.make_leq(sv, num(3)));
  // One if-then-else per bit, each defined by its two clauses and bounded
  // by its two values before use.
  EXPECT_EQ(ur.side.size(), 4u * 3u + 3u);
}

TEST_F(ConstructEncoderTest, IntegerToBitVector) {
  IntToBvEncoder enc;
  const Term_* t = m.make_int_to_bv(4, x);
  Result res = run(enc, t);
  const Term_* yv = m.make_constant(declared(".int2bv_y_" + std::to_string(t->get_id())));
  EXPECT_TRUE(added.count(yv));
  EXPECT_EQ(res.side[0], m.make_leq(num(0), yv));
  // Two bit sums of four bits (each bit's if-then-else two clauses and two
  // bounds), then both signs of n.
  EXPECT_EQ(res.side.size(), 1u + 2u * 4u * 4u + 2u);
  // A numeral has one sign only.
  EXPECT_EQ(run(enc, m.do_make_term(m.make_int_to_bv_symbol(4), {num(5)})).side.size(), 1u + 2u * 4u * 4u + 1u);
}

TEST_F(ConstructEncoderTest, FloatingPointToBitVector) {
  const Type* F32 = m.get_fp_type(8, 23);
  const Term_* a = cnst("a", F32);
  const Term_* rm = m.make_fprounding_even();
  FpToBvEncoder enc(SymbolTag::FP_TO_UBV);
  const Term_* t = m.make_fp_to_ubv(8, rm, a);
  Result res = run(enc, t);
  EXPECT_FALSE(res.answer);
  // The name lists the exponent bits, the fraction bits and the result width, so formats and
  // widths do not share a function.
  const Symbol* f = declared(".uf.SymbolTag::FP_TO_UBV.8_23_8");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(res.out, m.make_uninterpreted_function(f, {rm, a}));
  // Builds the numeral v in the 8/23 format. The values used, 0, 256, -128 and 128, are exact
  // there, so the rounding mode has no effect on them.
  auto fp = [&](long v) {
    return m.make_fp_bits_number(
        IEEEFloat::from_number(QNumber(v), IEEEFloat::format(8, 23), IEEEFloat::ROUND_EVEN).get_bits(), 8, 23);
  };
  // The range is that of the rounded argument: 255.7 rounds out of it.
  const Term_* rounded = m.make_fp_round_to_int(rm, a);
  // The upper bound is strict, as 256 no longer fits into 8 bits. A value such as -0.3 rounds to
  // negative zero, which compares equal to 0 and is therefore in range.
  const Term_* in_range =
      m.make_and(m.make_and(m.make_and(m.make_fp_le(fp(0), rounded), m.make_fp_lt(rounded, fp(256))),
                            m.make_not(m.make_fp_isnan(a))),
                 m.make_not(m.make_fp_isinf(a)));
  // In range the replacement equals the exact conversion. Out of range it is constrained only by
  // being f of the mode and the argument, so equal arguments still give equal results.
  EXPECT_EQ(res.side, std::vector<const Term_*>{implies(in_range, m.make_equal(res.out, t))});

  FpToBvEncoder sbv(SymbolTag::FP_TO_SBV);
  Result sr = run(sbv, m.make_fp_to_sbv(8, rm, a));
  // The signed range for 8 bits starts at -128 and stops before 128; this checks only that both
  // limits occur.
  EXPECT_TRUE(mentions(sr.side[0], fp(-128)));
  EXPECT_TRUE(mentions(sr.side[0], fp(128)));
}

TEST_F(ConstructEncoderTest, FloatingPointMinimumOfZeros) {
  const Type* F16 = m.get_fp_type(5, 10);
  const Term_* a = cnst("a16", F16);
  const Term_* b = cnst("b16", F16);
  FpMinMaxEncoder enc(SymbolTag::FP_MIN);
  const Term_* t = m.make_fp_min(a, b);
  Result res = run(enc, t);
  EXPECT_TRUE(res.answer);
  const Symbol* f = declared(".uf.SymbolTag::FP_MIN.5_10");
  ASSERT_NE(f, nullptr);
  // The minimum of two zeros of different sign may be either of them. Making the choice a function
  // of both arguments keeps it the same for the same pair.
  const Term_* fab = m.make_uninterpreted_function(f, {a, b});
  ASSERT_EQ(res.side.size(), 2u);
  // Whatever the function returns has to be a zero, since both candidates are.
  EXPECT_EQ(res.side[1], m.make_fp_iszero(fab));
  // One argument twice: never zeros of different signs.
  Result same = run(enc, m.do_make_term(m.make_fp_min_symbol(5, 10), {a, a}));
  EXPECT_FALSE(same.answer);
  EXPECT_TRUE(same.side.empty());
}

}  // namespace
}  // namespace zolt
