// Objectives and search statistics: the facts about bit-vector and
// floating-point sorts that objectives carry, the step counters, the CPU
// time phases, the engine snapshots and the memory reading.
#include "smt/opt/objective.h"
#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearchstats.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zolt::opt {
namespace {

TEST(Objective, BitVectorObjectivesKeepTheLimitsOfTheirSort) {
  // One below the least and one above the greatest value; the target is
  // the best value for the goal as an 8-bit pattern.
  struct Case {
    bool is_signed;
    enum Objective::goal goal;
    long lower, upper, best;
    long target_bits;
  } cases[] = {
      {false, Objective::GOAL_MINIMIZE, -1, 256, 0, 0},
      {false, Objective::GOAL_MAXIMIZE, -1, 256, 255, 255},
      {true, Objective::GOAL_MINIMIZE, -129, 128, -128, 128},
      {true, Objective::GOAL_MAXIMIZE, -129, 128, 127, 127},
  };
  for (const Case& c : cases) {
    const QNumber target = BVNumber::twos_complement(QNumber(c.best), 8);
    BvObjective o(c.goal, nullptr, nullptr, nullptr, c.is_signed, 8, QNumber(c.lower), QNumber(c.upper), target);
    EXPECT_EQ(o.goal, c.goal);
    EXPECT_EQ(o.is_signed, c.is_signed);
    EXPECT_EQ(o.width, 8u);
    EXPECT_EQ(o.lower_limit, QNumber(c.lower));
    EXPECT_EQ(o.upper_limit, QNumber(c.upper));
    EXPECT_EQ(o.target_bits, QNumber(c.target_bits)) << c.is_signed << " " << c.goal;
  }
}

TEST(Objective, FloatObjectivesTargetTheFiniteValueOfLargestMagnitude) {
  const IEEEFloat::format single(8, 23);
  for (bool minimize : {true, false}) {
    // The finite value of largest magnitude on the goal's side: one step
    // from the infinity of that side towards the finite range.
    IEEEFloat extreme(single, IEEEFloat::ROUND_EVEN);
    extreme.self_inf(minimize);
    extreme.next_representable(minimize);
    const QNumber bits = extreme.get_bits();
    // Sign bit, greatest finite exponent, all significand bits set.
    EXPECT_EQ(bits, QNumber(minimize ? 0xFF7FFFFFL : 0x7F7FFFFFL));
    FpObjective o(minimize ? Objective::GOAL_MINIMIZE : Objective::GOAL_MAXIMIZE, nullptr, nullptr, nullptr, single,
                  bits);
    EXPECT_EQ(o.target_bits, bits);
    EXPECT_EQ(o.format, single);
    EXPECT_TRUE(o.lower_limit.is_inf() && o.lower_limit.get_sign());
    EXPECT_TRUE(o.upper_limit.is_inf() && !o.upper_limit.get_sign());
  }
}

class StatsProbe : public OptSearchStats {
 public:
  void set_memory(uint64_t bytes) { mem_used = bytes; }
};

TEST(OptSearchStats, StepCountersKeepTheirKindsApart) {
  StatsProbe s;
  s.reset(nullptr);
  s.linear_step();
  s.binary_step();
  s.binary_step();
  s.binary_step_sat();
  EXPECT_EQ(s.get_search_steps(), 3u);
  EXPECT_EQ(s.get_lin_search_steps(), 1u);
  EXPECT_EQ(s.get_bin_search_steps(), 2u);
  EXPECT_FALSE(s.has_sat_linear_step());
  EXPECT_TRUE(s.has_sat_binary_step());
  s.linear_step_sat();
  EXPECT_EQ(s.get_sat_search_steps(), 2u);
  EXPECT_TRUE(s.has_sat_linear_step());
  s.reset(nullptr);
  EXPECT_EQ(s.get_search_steps() + s.get_sat_search_steps() + s.get_delta_conflicts() + s.get_conflicts(), 0u);
  EXPECT_EQ(s.get_time_global(), 0.0);
}

TEST(OptSearchStats, MemoryIsReadInMebibytesAsAnUnsignedCount) {
  StatsProbe s;
  s.set_memory(uint64_t(3) << 20);
  EXPECT_EQ(s.get_mb_memory(), 3.0);
  s.set_memory(uint64_t(1) << 63);
  EXPECT_EQ(s.get_mb_memory(), 8796093022208.0);
}

TEST(OptSearchStats, PhasesAndEngineDeltasOfARealSearch) {
  Configuration cfg;
  OptEnvironment env(&cfg);
  TermManager* m = env.get_term_manager();
  // A few conflicts: x must take one of three values none of which works.
  const Term_* x = m->make_constant(env.declare_function("x", m->get_int_type()));
  const Term_* one_of =
      m->make_or(m->make_equal(x, m->make_number(1)),
                 m->make_or(m->make_equal(x, m->make_number(2)), m->make_equal(x, m->make_number(3))));
  env.assert_formula(one_of);
  env.assert_formula(m->make_leq(m->make_number(4), x));

  OptSearchStats s;
  s.reset(env.get_dpll());
  s.search_start();
  const uint64_t before = env.get_dpll()->get_stats().conflicts;
  EXPECT_EQ(env.check(), 0);
  s.search_end();
  // No model: the whole time is certification.
  EXPECT_EQ(s.get_time_sat(), 0.0);
  EXPECT_EQ(s.get_time_optimization(), 0.0);
  EXPECT_EQ(s.get_time_global(), s.get_time_certification());
  EXPECT_EQ(s.get_delta_conflicts(), env.get_dpll()->get_stats().conflicts - before);
  EXPECT_EQ(s.get_conflicts(), env.get_dpll()->get_stats().conflicts);
  EXPECT_GE(s.get_time_certification(), 0.0);
}

}  // namespace
}  // namespace zolt::opt
