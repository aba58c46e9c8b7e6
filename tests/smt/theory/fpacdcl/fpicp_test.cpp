// The propagation engine and deduction case by case: projections on named
// intervals of the 32-bit format, the records and queue of a literal, unit
// narrowing of bounds clauses, the pass and chain limits, and the bounds
// that deduction makes of what a check narrowed.

#include "fpic_test_model.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicdeduction.h"
#include "smt/theory/fpacdcl/fpicp.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zolt;
using namespace zolt::fp;
using namespace fpic_test;

namespace {

const Fmt F32(8, 23);

// Tests run single projections or whole checks from the intervals in values and read the outcome
// through icp. Names and helpers work on the 32-bit format, and the expected ends are compared by
// bit pattern, so the sign of a zero counts.
class IcpTest : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name, Fmt f = F32) {
    return m.make_constant(m.make_symbol(name, m.get_fp_type(f.exp_width, f.mant_width)));
  }
  // Rounds the double to the nearest 32-bit float first, so num(1e6) and the small integers used
  // here are exact.
  static IEEEFloat num(double d) {
    float f = static_cast<float>(d);
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return from_pattern(b, F32);
  }
  static IEEEFloat bits(uint32_t b) { return from_pattern(b, F32); }
  static IEEEFloat nan() { return bits(0xFF800001u); }
  static IEEEFloat pinf() { return bits(0x7F800000u); }
  static IEEEFloat minf() { return bits(0xFF800000u); }
  static IEEEFloat pz() { return bits(0); }
  static IEEEFloat mz() { return bits(0x80000000u); }

  // values lives through the whole test and a term may be put many times. The interval is
  // initialized once, and later calls overwrite its current ends.
  void put(const Term_* t, const IEEEFloat& lo, const IEEEFloat& up) {
    FpValueInterval& i = values[t];
    if (!i.initialized()) {
      i.init(lo.get_format());
    }
    i.lows.back() = lo;
    i.highs.back() = up;
  }
  // "[lo, up]" in 32-bit patterns, "{}" for an empty interval.
  std::string got(const Term_* t) {
    // Reads the interval as the last projection or check left it in icp, not the one in values.
    const FpValueInterval& i = icp.domain(t);
    // An empty interval is one whose ends are crossed. Which ends those are depends on the
    // projection, so they are not printed.
    if (IEEEFloat::Packed(i.high()) < IEEEFloat::Packed(i.low())) {
      return "{}";
    }
    std::ostringstream s;
    s << std::hex << "[" << pattern(i.low()) << ", " << pattern(i.high()) << "]";
    return s.str();
  }
  static std::string range(const IEEEFloat& lo, const IEEEFloat& up) {
    std::ostringstream s;
    s << std::hex << "[" << pattern(lo) << ", " << pattern(up) << "]";
    return s.str();
  }
  // An operation with three children has its rounding mode first; one with a single child has just
  // x. The result itself is the term to narrow in a direct projection.
  FpIcp::ProjData op(const Term_* t) {
    FpIcp::ProjData d;
    d.term = t;
    if (t->get_arity() == 3) {
      d.rm = t->get_child(0);
      d.x = t->get_child(1);
      d.y = t->get_child(2);
    } else {
      d.x = t->get_child(0);
    }
    return d;
  }
  // Predicates have no result term, so only the arguments are filled in.
  FpIcp::ProjData args(const Term_* a, const Term_* b = nullptr) {
    FpIcp::ProjData d;
    d.x = a;
    d.y = b;
    return d;
  }

  // Members are built in the order of their declaration: dom needs m, icp needs logger and dom,
  // and the terms need m. Moving m down would hand out an object not yet constructed.
  TermManager m;
  FpIntervalDomain dom{&m};
  std::ostringstream log_text;
  Logger logger;
  FpIcp icp{&logger, dom, true, 1};
  FpValueElement values;
  const Term_* x = var("x");
  const Term_* y = var("y");
  const Term_* rne = m.make_fprounding_even();
};

TEST_F(IcpTest, AddDirectBoundsAndSpecials) {
  const Term_* t = m.make_fp_add(rne, x, y);
  put(x, num(1), num(2));
  put(y, num(3), num(4));
  put(t, nan(), pinf());
  // A projection returns the term it narrowed, or nullptr when it has nothing to say. Here 1 + 3 =
  // 4 and 2 + 4 = 6 are both exact.
  EXPECT_EQ(icp.run_projection(&FpIcp::proj_add_direct, values, op(t)), t);
  // The lower end moves off NaN: neither argument can be infinite.
  EXPECT_EQ(got(t), range(num(4), num(6)));

  // Infinities of opposite sign add up to NaN. t needs no new put, because the narrowing above
  // stayed in icp and values still has the full range.
  put(x, pinf(), pinf());
  put(y, minf(), minf());
  icp.run_projection(&FpIcp::proj_add_direct, values, op(t));
  EXPECT_EQ(got(t), range(nan(), nan()));
  put(y, pinf(), pinf());
  icp.run_projection(&FpIcp::proj_add_direct, values, op(t));
  EXPECT_EQ(got(t), range(pinf(), pinf()));
  // A possible NaN argument says nothing.
  put(x, nan(), num(1));
  EXPECT_EQ(icp.run_projection(&FpIcp::proj_add_direct, values, op(t)), nullptr);

  // A symbolic mode without a value rounds each side outward.
  const Term_* r = m.make_constant(m.make_symbol("r", m.get_fprounding_type()));
  const Term_* s = m.make_fp_add(r, x, y);
  put(x, num(1), num(1));
  // The pattern is just above 2^-24, while the ulp of 1.0 is 2^-23. Rounding down gives 1.0 and
  // rounding up gives 0x3F800001, and the two become the ends.
  put(y, bits(0x33800001u), bits(0x33800001u));  // a little over half an ulp of 1.0
  put(s, nan(), pinf());
  icp.run_projection(&FpIcp::proj_add_direct, values, op(s));
  EXPECT_EQ(got(s), range(num(1), bits(0x3F800001u)));
  // With a recorded value both sides use it: one value, fixed.
  icp.set_rounding_value(r, IEEEFloat::ROUND_ZERO);
  EXPECT_EQ(icp.get_rounding(r, true), IEEEFloat::ROUND_ZERO);
  EXPECT_EQ(icp.get_rounding(r, false), IEEEFloat::ROUND_ZERO);
  icp.run_projection(&FpIcp::proj_add_direct, values, op(s));
  EXPECT_EQ(got(s), range(num(1), num(1)));
}

TEST_F(IcpTest, ConflictChecksAndThetaRound) {
  const Term_* t = m.make_fp_add(rne, x, y);
  put(x, num(1), num(1));
  put(y, num(2), num(2));
  put(t, num(4), num(5));
  // 1 + 2 = 3 lies outside [4, 5], so the interval of t becomes empty. That still counts as
  // narrowing, and the projection returns t.
  EXPECT_EQ(icp.run_projection(&FpIcp::proj_add_direct, values, op(t)), t);
  EXPECT_EQ(got(t), "{}");
  put(t, nan(), pinf());
  icp.run_projection(&FpIcp::proj_add_direct, values, op(t));
  EXPECT_EQ(got(t), range(num(3), num(3)));
  const Term_* r = m.make_constant(m.make_symbol("r", m.get_fprounding_type()));
  FpIcp::ProjData d = op(m.make_fp_add(r, x, y));
  put(d.term, num(4), num(5));
  EXPECT_EQ(icp.run_projection(&FpIcp::proj_add_direct, values, op(d.term)), d.term);  // bounds still narrow
  // 3 is outside [4, 5] here too, but the mode r is symbolic and has no value, and no conflict is
  // reported.
  EXPECT_EQ(icp.check_op_conflict(FpIcp::OP_ADD, d.term, d, true), nullptr);

  // x + 1.0 rounding to at least 4.0 needs x >= 3.0.
  EXPECT_EQ(pattern(icp.theta_round(FpIcp::OP_SUB, true, num(4), num(1), true)), pattern(num(3)));
}

TEST_F(IcpTest, InverseAndMultiplicativeProjections) {
  const Term_* t = m.make_fp_add(rne, x, y);
  put(t, pz(), pinf());
  put(y, minf(), mz());
  put(x, nan(), pinf());
  // A sum in [+0, +inf] rules out a NaN argument. A negative x plus a y of at most -0 stays
  // negative, so the lower end of x moves up to -0.
  icp.run_projection(&FpIcp::proj_add_inv1, values, op(t));
  EXPECT_EQ(pattern(icp.domain(x).low()), pattern(mz()));

  const Term_* p = m.make_fp_mul(rne, x, y);
  put(x, num(1), pinf());
  put(y, num(-1), num(1));
  put(p, nan(), pinf());
  icp.run_projection(&FpIcp::proj_mul_direct, values, op(p));
  EXPECT_TRUE(icp.domain(p).low().is_nan());  // infinity times zero is possible
  put(p, num(1), num(2));
  put(x, nan(), pinf());
  put(y, num(-1), num(1));
  // y reaches across zero, so dividing the product by it may give either sign and any magnitude.
  // The projection leaves x as it was, with NaN still inside.
  icp.run_projection(&FpIcp::proj_mul_inv1, values, op(p));
  EXPECT_EQ(got(x), range(nan(), pinf()));

  const Term_* q = m.make_fp_div(rne, x, y);
  put(x, num(1), num(2));
  // The sign of a zero divisor selects the infinity: a positive x over -0 is minus infinity, over
  // +0 plus infinity, and zero over zero is NaN.
  put(y, mz(), mz());
  put(q, nan(), pinf());
  icp.run_projection(&FpIcp::proj_div_direct, values, op(q));
  EXPECT_EQ(got(q), range(minf(), minf()));
  put(y, pz(), pz());
  icp.run_projection(&FpIcp::proj_div_direct, values, op(q));
  EXPECT_EQ(got(q), range(pinf(), pinf()));
  put(x, pz(), pz());
  icp.run_projection(&FpIcp::proj_div_direct, values, op(q));
  EXPECT_EQ(got(q), range(nan(), nan()));
  // A zero over a range that holds a zero may be NaN: no infinity is forced.
  put(x, pz(), num(1));
  icp.run_projection(&FpIcp::proj_div_direct, values, op(q));
  EXPECT_TRUE(icp.domain(q).low().is_nan());
  EXPECT_FALSE(icp.domain(q).high().is_nan());
  // An infinity over a range that reaches infinity may be NaN too.
  put(x, pinf(), pinf());
  put(y, num(1), pinf());
  icp.run_projection(&FpIcp::proj_div_direct, values, op(q));
  EXPECT_TRUE(icp.domain(q).low().is_nan());

  const Term_* n = m.make_fp_neg(x);
  put(x, num(1), num(2));
  put(n, nan(), pinf());
  icp.run_projection(&FpIcp::proj_neg_direct, values, op(n));
  // Negation swaps the ends as well as the signs: the upper end 2 becomes the lower end -2.
  EXPECT_EQ(got(n), range(num(-2), num(-1)));
  put(x, nan(), num(2));
  EXPECT_EQ(icp.run_projection(&FpIcp::proj_neg_direct, values, op(n)), nullptr);
}

TEST_F(IcpTest, PredicateProjections) {
  // Each row gives the start intervals of x and y and the interval expected for x; got prints an
  // empty one as a pair of braces.
  struct Case {
    FpIcp::Projection p;
    IEEEFloat xlo, xup, ylo, yup;
    std::string want;
  };
  // The smallest positive subnormal, the smallest positive normal and the largest subnormal. They
  // are the ends at which the zero, subnormal and normal classes meet.
  const IEEEFloat m1 = bits(1), minn = bits(0x00800000u), s = bits(0x007FFFFFu);
  IEEEFloat mminn = minn;
  mminn.self_neg();
  IEEEFloat mm1 = m1;
  mm1.self_neg();
  IEEEFloat below1 = num(1);
  below1.next_representable(false);
  // Term equality with +0 keeps +0 alone, while floating-point equality keeps both zeros. A
  // negated equality can cut a value off an end, so [+0, 1] without +0 starts at pattern 1. Below
  // a y of at most 1, x ends at the float before 1.0 and loses NaN. At most -0 still admits +0,
  // because the comparison takes the zeros as equal.
  const Case cases[] = {
      {&FpIcp::proj_eq_arg1, num(-1), num(1), pz(), pz(), range(pz(), pz())},
      {&FpIcp::proj_fpeq_arg1, num(-1), num(1), pz(), pz(), range(mz(), pz())},
      {&FpIcp::proj_eq_neg_arg1, pz(), num(1), pz(), pz(), range(m1, num(1))},
      {&FpIcp::proj_eq_neg_arg1, num(-1), mz(), mz(), mz(), range(num(-1), mm1)},
      {&FpIcp::proj_fpeq_neg_arg1, mz(), num(1), pz(), pz(), range(m1, num(1))},
      {&FpIcp::proj_lt_arg1, nan(), num(5), pz(), num(1), range(minf(), below1)},
      {&FpIcp::proj_le_arg1, num(-5), num(5), num(-1), mz(), range(num(-5), pz())},
      {&FpIcp::proj_iszero, nan(), pinf(), pz(), pz(), range(mz(), pz())},
      {&FpIcp::proj_iszero_neg, mz(), num(5), pz(), pz(), range(m1, num(5))},
      {&FpIcp::proj_isnormal, mz(), num(2), pz(), pz(), range(minn, num(2))},
      {&FpIcp::proj_isnormal, mminn, mz(), pz(), pz(), range(mminn, mminn)},
      {&FpIcp::proj_isnormal, mz(), pz(), pz(), pz(), "{}"},
      {&FpIcp::proj_isinf, num(1), pinf(), pz(), pz(), range(pinf(), pinf())},
      {&FpIcp::proj_isinf, num(1), num(2), pz(), pz(), "{}"},
      // x distinct from y where both are one value: nothing is left.
      {&FpIcp::proj_eq_neg_arg1, pinf(), pinf(), pinf(), pinf(), "{}"},
  };
  int row = 0;
  for (const Case& c : cases) {
    put(x, c.xlo, c.xup);
    put(y, c.ylo, c.yup);
    // The classifying predicates get y as well, though they speak of x alone; one call then serves
    // the whole table.
    icp.run_projection(c.p, values, args(x, y));
    EXPECT_EQ(got(x), c.want) << "row " << row << " " << c.xlo.to_str() << " " << c.xup.to_str();
    ++row;
  }
  // A subnormal lies within [-S, S].
  put(x, nan(), pinf());
  icp.run_projection(&FpIcp::proj_issubnormal, values, args(x));
  IEEEFloat ms = s;
  ms.self_neg();
  EXPECT_EQ(got(x), range(ms, s));
  // Negated comparisons say nothing while a NaN is possible.
  put(x, nan(), num(1));
  put(y, num(2), num(3));
  EXPECT_EQ(icp.run_projection(&FpIcp::proj_lt_neg_arg1, values, args(x, y)), nullptr);
}

TEST_F(IcpTest, IntervalWritersKeepToFloats) {
  put(x, nan(), num(2));
  // Dropping NaN moves the lower end to the next value of the packed order, minus infinity, and
  // leaves the upper end at 2.
  icp.run_projection(&FpIcp::proj_isnan_neg, values, args(x));
  EXPECT_EQ(got(x), range(minf(), num(2)));
  icp.set_empty(x);
  // An empty interval holds no value, so it cannot contain NaN and must not pass for a single
  // value.
  EXPECT_EQ(icp.domain(x).get_nan(), l_False);
  EXPECT_FALSE(icp.domain(x).singleton());
  // A NaN-free interval has no NaN to keep.
  put(y, num(1), num(2));
  // Requiring NaN of an interval that starts at 1 leaves nothing, so the result is empty rather
  // than [NaN, NaN].
  icp.set_nan(y, true);
  EXPECT_EQ(got(y), "{}");
  // Only floating-point terms have intervals.
  const Term_* b = m.make_constant(m.make_symbol("b", m.get_bv_type(8)));
  EXPECT_THROW(icp.set_nan(b, true), FpIcp::error);
  EXPECT_THROW(icp.set_empty(b), FpIcp::error);
  EXPECT_THROW(icp.get_domain(b), FpIcp::error);
}

TEST_F(IcpTest, LiteralRecordsAndQueue) {
  const Term_* t = m.make_fp_add(rne, x, y);
  // The atom is x + y < -x. x occurs in both operations, so narrowing one side can feed the other
  // through the inverse records.
  const Term_* atom = m.make_fp_lt(t, m.make_fp_neg(x));
  FpTLitConstraint pos(mk_tlit(atom)), neg(mk_tlit(atom, true));
  values[x].init(F32);
  icp.check_sat(values, &pos, 1, false);
  // The queue holds pointers, so the comparison after the second check shows that the records were
  // reused and not built again.
  const std::deque<FpIcp::ProjConstr*> first(icp.get_queue().begin(), icp.get_queue().end());
  icp.check_sat(values, &pos, 1, false);
  EXPECT_EQ(std::deque<FpIcp::ProjConstr*>(icp.get_queue().begin(), icp.get_queue().end()), first);
  // Direct add and neg (by term id), the two lt records, then the inverse
  // ones: add_inv1, add_inv2, neg_inv.
  ASSERT_EQ(first.size(), 7u);
  std::vector<std::string> names;
  for (const FpIcp::ProjConstr* r : first) names.push_back(*icp.name_of(r->proj));
  EXPECT_EQ(names, (std::vector<std::string>{"proj_add_direct", "proj_neg_direct", "proj_lt_arg1", "proj_lt_arg2",
                                             "proj_add_inv1", "proj_add_inv2", "proj_neg_inv"}));
  // The negated literal shares the five operation records and brings two predicate records of its
  // own, so its queue has seven entries too. Those two take the places after the direct records,
  // at index 2 and 3.
  icp.check_sat(values, &neg, 1, false);
  EXPECT_EQ(icp.get_queue().size(), 7u);
  EXPECT_EQ(*icp.name_of(icp.get_queue()[2]->proj), "proj_lt_neg_arg1");
  // The operation records are listed with the literal that was checked first, which is the
  // positive one.
  EXPECT_EQ(icp.constraints_of(mk_tlit(atom))->size(), 7u);  // 5 operation records, 2 predicate ones
  EXPECT_EQ(icp.constraints_of(mk_tlit(atom, true))->size(), 2u);
  // The caller's map gained full-range entries only.
  for (const auto& [term, i] : values) {
    EXPECT_TRUE(i.low().is_nan() && pattern(i.high()) == 0x7F800000u) << term->to_str();
  }
}

TEST_F(IcpTest, UnsupportedAtomsRecordNothing) {
  const Term_* isneg = m.make_fp_isneg(x);
  FpTLitConstraint c(mk_tlit(isneg));
  // The message is part of the expectation, so the test catches the exception itself; FAIL is
  // reached when check_sat returns normally.
  try {
    icp.check_sat(values, &c, 1, false);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "unsupported operation: 68");
  }
  EXPECT_EQ(icp.constraints_of(mk_tlit(isneg)), nullptr);
  // A supported predicate over an unsupported operation keeps the
  // predicate's records only.
  const Term_* sq = m.make_fp_sqrt(rne, x);
  FpTLitConstraint d(mk_tlit(m.make_fp_isnan(sq)));
  values[x].init(F32);
  EXPECT_TRUE(icp.check_sat(values, &d, 0, false));
  EXPECT_EQ(icp.get_queue().size(), 1u);
}

TEST_F(IcpTest, BoundsClausesNarrowByUnitPropagation) {
  put(x, num(1), num(3));
  FpBoundsConstraint c;
  // The clause says x >= 2. Against [1, 3] it is neither true nor false and has one element left,
  // so it is unit and the lower end moves to 2.
  c.push_back(FpBoundElement(x, true, num(2)));
  EXPECT_TRUE(icp.is_unit(values, &c));
  EXPECT_TRUE(icp.check_sat(values, &c, 1, false));
  EXPECT_EQ(got(x), range(num(2), num(3)));
  EXPECT_EQ(pattern(values[x].low()), pattern(num(1)));  // the caller's map is not narrowed
  // All of [4, 5] satisfies x >= 2. A clause that is already true is not unit and has nothing to
  // narrow, and the narrowing of the previous check is gone.
  put(x, num(4), num(5));
  EXPECT_FALSE(icp.is_unit(values, &c));
  EXPECT_TRUE(icp.check_sat(values, &c, 1, false));
  EXPECT_TRUE(icp.local_values.empty());
  // No value of [-1, 1] reaches 2, so the clause is false: not unit either, but the check reports
  // the conflict.
  put(x, num(-1), num(1));
  EXPECT_FALSE(icp.is_unit(values, &c));
  EXPECT_FALSE(icp.check_sat(values, &c, 1, false));

  FpBoundsConstraint n;
  // NaN is the least value of the packed order, so an upper bound of NaN says that x is NaN.
  n.push_back(FpBoundElement(x, false, nan()));
  put(x, nan(), num(1));
  EXPECT_TRUE(icp.check_sat(values, &n, 1, false));
  EXPECT_EQ(got(x), range(nan(), nan()));

  // A clause without elements is false under any intervals, so it conflicts at once.
  FpBoundsConstraint empty;
  EXPECT_FALSE(icp.check_sat(values, &empty, 1, false));
  EXPECT_FALSE(icp.is_unit(values, &empty));
  FpBoundsConstraint unknown;
  // w has no entry in values. Its element stays undecided, so the check succeeds without treating
  // the clause as unit.
  unknown.push_back(FpBoundElement(var("w"), true, num(2)));
  EXPECT_TRUE(icp.check_sat(values, &unknown, 1, false));
  EXPECT_FALSE(icp.is_unit(values, &unknown));
  FpTLitConstraint lit(mk_tlit(m.make_fp_isnan(x)));
  EXPECT_TRUE(icp.is_unit(values, &lit));
}

TEST_F(IcpTest, PassLimits) {
  // x + 1 < x creeps: every pass moves the bounds by about one ulp.
  const IEEEFloat one = num(1);
  const Term_* c1 = m.make_fp_bits_number(one.get_bits(), 8, 23);
  // No float satisfies x + 1 < x, but each projection sees just the ends, so the intervals shrink
  // step by step instead of emptying at once.
  const Term_* atom = m.make_fp_lt(m.make_fp_add(rne, x, c1), x);
  put(x, num(0), num(1e6));
  FpTLitConstraint c(mk_tlit(atom));
  FpIcp::stats s;
  // The attempts are read through this pointer, so it is set before the first check.
  icp.stats_ptr = &s;
  // A negative limit runs no pass, and the count stays at zero. The limit 0 below asks for a
  // fixpoint.
  EXPECT_TRUE(icp.check_sat(values, &c, -1, false));
  EXPECT_EQ(s.attempts, 0u);
  EXPECT_TRUE(icp.check_sat(values, &c, 0, false));
  // The fixpoint run stops at the cap instead of a million passes.
  EXPECT_LE(s.attempts, uint64_t(FpIcp::fixpoint_pass_cap) * icp.get_queue().size());
  // A lower limit as well: the run must go on for more than ten passes over the queue, or it would
  // not have tested the cap.
  EXPECT_GT(s.attempts, 10 * icp.get_queue().size());
}

TEST_F(IcpTest, ChainLimitRefusesRepeatedStopsOnOneTerm) {
  logger.set_stream(log_text);
  logger.set_verbosity(3);
  logger.enable_all_sections(true);
  // With a limit of 2, rounds 0 to 2 still narrow x. Round 3 reaches a chain of size 3 and is
  // refused, and round 4 makes it 4, as the log lines show.
  icp.set_single_propoagation_limit(2);
  // x <= y narrows x's upper end from y; each round y shrinks by one value.
  const Term_* atom = m.make_fp_le(x, y);
  FpTLitConstraint c(mk_tlit(atom));
  IEEEFloat up = num(10);
  for (int round = 0; round < 5; ++round) {
    put(x, num(0), num(100));
    put(y, num(0), up);
    EXPECT_TRUE(icp.check_sat(values, &c, 1, true));
    if (round < 3) {
      EXPECT_EQ(got(x), range(num(0), up)) << round;
    } else {
      // A refused narrowing is taken back, so x has no entry among the local values.
      EXPECT_EQ(icp.local_values.count(x), 0u) << round;
    }
    up.next_representable(false);
  }
  const std::string text = log_text.str();
  EXPECT_NE(text.find("Not deducing x because detected chain of size 3 (limit is 2)"), std::string::npos) << text;
  EXPECT_NE(text.find("Not deducing x because detected chain of size 4 (limit is 2)"), std::string::npos);
  // A stop on another leaf ends the chain.
  put(x, num(50), num(100));
  put(y, num(0), num(100));
  // Now x >= 50 raises the lower end of y, while the upper end of x is already at 100. The stop
  // falls on y, and the next check may narrow x again, down to 7.
  EXPECT_TRUE(icp.check_sat(values, &c, 1, true));
  EXPECT_EQ(got(y), range(num(50), num(100)));
  put(x, num(0), num(100));
  put(y, num(0), num(7));
  EXPECT_TRUE(icp.check_sat(values, &c, 1, true));
  EXPECT_EQ(got(x), range(num(0), num(7)));
}

TEST_F(IcpTest, RefusedChainKeepsOtherNarrowings) {
  icp.set_single_propoagation_limit(1);
  // t = -x is narrowed first (not a leaf), then x from the literal.
  const Term_* n = m.make_fp_neg(y);
  const Term_* atom = m.make_fp_le(x, n);
  FpTLitConstraint c(mk_tlit(atom));
  for (int round = 0; round < 3; ++round) {
    put(x, num(0), num(100));
    // In the last round y in [-7, -1] gives n in [1, 7], which would cut x to [0, 7]. With the
    // limit at 1, that third stop on x in a row is one too many.
    put(y, num(-5 - round), num(-1));
    icp.check_sat(values, &c, 1, true);
  }
  EXPECT_EQ(icp.local_values.count(x), 0u);
  // The refusal drops x alone; n was narrowed on the way and keeps its interval.
  EXPECT_EQ(icp.local_values.count(n), 1u);
}

// Here the intervals come from a trail instead of a plain map, and deduce turns the ends that a
// check moved into bound elements in out. A successful call replaces the content of out, so the
// tests reuse the vector.
class DeductionTest : public IcpTest {
 protected:
  FpBoundsTrail trail{dom};
  FpIntervalDeductionManager ded{nullptr, dom, 0};
  FpIcp::stats s;
  std::vector<const FpBoundElement*> out;

  // Writes the ends straight into the trail's interval, without pushing a bound element for them.
  void set(const Term_* t, const IEEEFloat& lo, const IEEEFloat& up) {
    FpValueInterval& i = trail.get_interval(t);
    i.lows.back() = lo;
    i.highs.back() = up;
  }
};

TEST_F(DeductionTest, MovedEndsOfLeavesBecomeBounds) {
  ded.set_stats(s);
  set(x, num(0), num(10));
  set(y, num(0), num(5));
  FpTLitConstraint le(mk_tlit(m.make_fp_le(x, y)));
  // y is at most 5, so the upper end of x falls from 10 to 5. The lower end of y is already 0,
  // which leaves one bound to report.
  ASSERT_TRUE(ded.deduce(trail, &le, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->to_str(), FpBoundElement(x, false, num(5)).to_str());
  EXPECT_EQ(s.calls, 1u);
  EXPECT_GT(s.attempts, 0u);

  // Both ends: the lower bound first.
  set(x, nan(), pinf());
  FpTLitConstraint zero(mk_tlit(m.make_fp_iszero(x)));
  ASSERT_TRUE(ded.deduce(trail, &zero, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0]->is_lower());
  // A zero of either sign satisfies the predicate, so the lower bound is -0 and the upper bound
  // +0.
  EXPECT_EQ(pattern(out[0]->value), pattern(mz()));
  EXPECT_FALSE(out[1]->is_lower());

  // A sum is narrowed but gets no bound; an if-then-else does.
  const Term_* sum = m.make_fp_add(rne, x, y);
  set(x, num(1), num(1));
  set(y, num(1), num(1));
  // 1 + 1 cannot be NaN, so the range of the sum shrinks while x and y stay at 1. With no end of a
  // leaf moved, deduce succeeds and out is empty.
  FpTLitConstraint nanok(mk_tlit(m.make_fp_isnan(sum), true));
  ASSERT_TRUE(ded.deduce(trail, &nanok, out));
  EXPECT_TRUE(out.empty());
  const Term_* b = m.make_constant(m.make_symbol("c", m.get_bool_type()));
  const Term_* ite = m.make_term_ite(b, x, y);
  // The condition c is open, and the projection works on the if-then-else as a leaf: its lower end
  // leaves NaN, and the bound names the whole term.
  FpTLitConstraint ite_nan(mk_tlit(m.make_fp_isnan(ite), true));
  ASSERT_TRUE(ded.deduce(trail, &ite_nan, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->get_term(), ite);

  // Numerals never get bounds; a zero's sign counts as a move.
  const Term_* one = m.make_fp_bits_number(num(1).get_bits(), 8, 23);
  set(x, mz(), num(5));
  // 1 <= x lifts the lower end of x from -0 to 1. The numeral is a leaf as well, but out holds the
  // bound on x alone.
  FpTLitConstraint eq(mk_tlit(m.make_fp_le(one, x)));
  ASSERT_TRUE(ded.deduce(trail, &eq, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->get_term(), x);
  FpTLitConstraint pos(mk_tlit(m.make_fp_iszero(x), true));
  set(x, mz(), num(5));
  ASSERT_TRUE(ded.deduce(trail, &pos, out));
  ASSERT_EQ(out.size(), 1u);
  // Without the two zeros, the least value left in [-0, 5] is the smallest positive subnormal,
  // pattern 1.
  EXPECT_EQ(pattern(out[0]->value), 1u);

  // Nothing new: true with nothing out.
  set(x, num(1), num(2));
  // [1, 2] holds no zero, so no end moves; the bound from the call before must be gone from out.
  ASSERT_TRUE(ded.deduce(trail, &pos, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(DeductionTest, ConflictsLeaveOutAlone) {
  ded.set_stats(s);
  set(x, num(1), num(2));
  FpTLitConstraint isnan(mk_tlit(m.make_fp_isnan(x)));
  // Puts an element in out beforehand, so that the size check can show that a failed call neither
  // clears nor extends it.
  out.push_back(&dom.top);
  EXPECT_FALSE(ded.deduce(trail, &isnan, out));
  EXPECT_EQ(out.size(), 1u);
  // A trail in conflict answers at once, and the call still counts.
  trail.push(dom.new_element(x, true, num(3)));
  ASSERT_NE(trail.conflict_term, nullptr);
  // Taken before the call, to show that no projection runs once the trail is in conflict.
  const uint64_t attempts = s.attempts;
  EXPECT_FALSE(ded.deduce(trail, &isnan, out));
  EXPECT_FALSE(ded.is_unit(trail, &isnan));
  // The two deduce calls are counted, the one that failed at once included; is_unit adds nothing.
  EXPECT_EQ(s.calls, 2u);
  EXPECT_EQ(s.attempts, attempts);
}

}  // namespace
