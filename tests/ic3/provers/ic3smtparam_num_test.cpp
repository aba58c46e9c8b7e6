// Parameter synthesis over integer systems with a parameter in 0..5: the
// region found against the exact safe set of an explicit search of each
// instantiated system, confirmed equivalent by z3.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unistd.h>

#include "cpu_deadline.h"
#include "engine_fixture.h"
#include "ic3/provers/ic3smtparam.h"
#include "ic3/core/prover.h"
#include "param_systems.h"
#include "smt/solver_process.h"
#include "teld_test_seeds.h"

namespace {

using zolt::l_False;
using zolt::l_True;
using zolt::QNumber;
using zolt::Term_;
using zolt::ic3::IC3SmtParam;

class IntParamTest : public ic3_test::EngineFixture {
 protected:
  // Whether the region R over the three Boolean parameters holds exactly
  // the valuations of the bit set safe (bit v: b0 + 2 b1 + 4 b2 = v), each
  // difference an expectation that fails.
  bool region_is(const Term_* R, const ic3_param::IntSystemBuilder& b, unsigned safe) {
    bool same = true;
    for (unsigned v = 0; v < 8; ++v) {
      std::map<const Term_*, QNumber> val;
      for (int j = 0; j < 3; ++j) val[b.bools[std::size_t(j)]] = QNumber(long((v >> j) & 1));
      const bool in = ic3_param::value_of(m, R, val) != QNumber(0);
      EXPECT_EQ(in, ((safe >> v) & 1) != 0) << "valuation " << v << ": " << R->to_str();
      same = same && in == (((safe >> v) & 1) != 0);
    }
    return same;
  }
};

TEST_F(IntParamTest, RegionsAreTheExactSafeSets) {
  const bool z3 = access("/usr/bin/z3", X_OK) == 0;
  ic3_param::IntSystemBuilder b(m);
  int systems = 0, agreed = 0, z3_agreed = 0, empty = 0, partial = 0;
  for (uint64_t seed : teld_test_seeds<uint64_t>("TELD_IC3_SEEDS", {156})) {
    std::mt19937_64 rng(seed);
    // Systems 0 and 1 of a seed are drawn and left out: under the
    // sanitiser the first two of the default seed take a minute (the
    // benchmark runs such systems).
    for (int c = 0; c < 13; ++c) {
      const ic3_param::IntSystem s = b.random(rng);
      if (c < 2) continue;
      const unsigned safe = s.safe_set();
      // Every other system is real-valued and goes through the engine's
      // mode 2; its region is compared at the integer points, where the
      // reachable states are those of the integer system.
      const bool real = c % 2 == 1;
      auto mm2 = b.model(s, real);
      zolt::ic3::OptionsManager o;
      if (c % 3 == 1) o.set_option("ic3param", "param_blk_preg_qflush", "true");
      if (c % 3 == 2) o.set_option("ic3param", "param_blk_ptrace", "false");
      o.update_options(mm2->features());
      std::unique_ptr<zolt::ic3::Prover> made;
      if (real) {
        made.reset(zolt::ic3::new_ic3_prover(logger, mm2.get(), &o, zolt::ic3::ProverMode::PARAMS));
      } else {
        made = std::make_unique<IC3SmtParam>(logger, mm2.get(), &o);
      }
      zolt::ic3::Prover& prover = *made;
      const zolt::lbool r = prover.prove(0);
      ++systems;
      SCOPED_TRACE("seed " + std::to_string(seed) + " system " + std::to_string(c));
      if (safe == 0) {
        ++empty;
        EXPECT_EQ(r, l_False);
        agreed += r == l_False ? 1 : 0;
        continue;
      }
      partial += safe != (1u << (ic3_param::kMaxParam + 1)) - 1 ? 1 : 0;
      ASSERT_EQ(r, l_True);
      zolt::ic3::Prover::Trace region;
      ASSERT_TRUE(prover.get_final_invariant(&region));
      const Term_* R = zolt::tlit_atom(region[0][0]);
      bool same = true;
      for (int v = 0; v <= ic3_param::kMaxParam; ++v) {
        const bool in = ic3_param::value_of(m, R, {{b.p, QNumber(v)}}) != QNumber(0);
        same = same && in == (((safe >> v) & 1) != 0);
      }
      EXPECT_TRUE(same) << R->to_str();
      agreed += same ? 1 : 0;
      if (!z3) continue;
      const std::string p = ic3_param::smt2_of(m, b.p);
      std::string exact = "(or false";
      for (int v = 0; v <= ic3_param::kMaxParam; ++v) {
        if (((safe >> v) & 1) != 0) exact += " (= " + p + " " + std::to_string(v) + ")";
      }
      exact += ")";
      const std::string decl =
          real ? "(declare-const " + p + " Real)\n(declare-const k Int)\n(assert (= " + p + " (to_real k)))\n"
               : "(declare-const " + p + " Int)\n";
      const std::string script =
          decl + "(assert (not (= " + ic3_param::smt2_of(m, R) + " " + exact + ")))\n(check-sat)\n";
      const std::string answer = smt_test::run_solver_text("z3 -smt2", script);
      EXPECT_EQ(answer, "unsat\n") << script;
      z3_agreed += answer == "unsat\n" ? 1 : 0;
    }
  }
  std::printf(
      "%d integer and real parametric systems (%d without a safe valuation, %d with some unsafe): %d regions equal "
      "the brute-force safe set, %d confirmed by z3\n",
      systems, empty, partial, agreed, z3_agreed);
  EXPECT_EQ(agreed, systems);
}

// Real-valued systems with three Boolean parameters: the concrete and the
// implicit-abstraction prover, as the engine's modes 2 and 3 build them,
// give the same region, the exact safe set of the explicit search.
TEST_F(IntParamTest, ModesAgreeOnBooleanParameters) {
  using zolt::ic3::ProverMode;
  ic3_param::IntSystemBuilder b(m);
  int systems = 0, agreed = 0, partial = 0;
  for (uint64_t seed : teld_test_seeds<uint64_t>("TELD_IC3_SEEDS", {156})) {
    std::mt19937_64 rng(seed + 1);
    for (int c = 0; c < 9; ++c) {
      const ic3_param::IntSystem s = b.random(rng);
      if (c < 2) continue;
      const unsigned safe = s.safe_set(7);
      ++systems;
      partial += safe != 0 && safe != 0xff ? 1 : 0;
      bool same = true;
      for (const ProverMode::Mode mode : {ProverMode::PARAMS, ProverMode::PARAMS_ABSTRACT}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " system " + std::to_string(c) + " mode " +
                     std::to_string(int(mode)));
        auto mm2 = b.model(s, true, true);
        zolt::ic3::OptionsManager o;
        o.update_options(mm2->features());
        std::unique_ptr<zolt::ic3::Prover> prover(zolt::ic3::new_ic3_prover(logger, mm2.get(), &o, mode));
        const zolt::lbool r = prover->prove(0);
        if (safe == 0) {
          EXPECT_EQ(r, l_False);
          same = same && r == l_False;
          continue;
        }
        ASSERT_EQ(r, l_True);
        zolt::ic3::Prover::Trace region;
        ASSERT_TRUE(prover->get_final_invariant(&region));
        same = region_is(zolt::tlit_atom(region[0][0]), b, safe) && same;
      }
      agreed += same ? 1 : 0;
    }
  }
  std::printf(
      "%d real systems with Boolean parameters (%d with some unsafe valuations): modes 2 and 3 agree with "
      "the brute-force safe set on %d\n",
      systems, partial, agreed);
  EXPECT_EQ(agreed, systems);
}

// Systems with three Boolean parameters read as an integer sum of
// if-then-else terms inside real counters: the constants for those terms
// are integers among real atoms, and where the transition relation does
// not define them (its next state, queries with it switched off) the
// integer search once ran away on them. The ranges that bound them must
// bound the pre-images too: 156/6 (clang builds), 150/8 and 151/10 (GCC
// builds) once got regions with an unsafe valuation, from predecessors
// that reach a bad cube only outside the ranges. Each answers, with the
// exact safe set; a run stopped by the deadline is a failure.
TEST_F(IntParamTest, IntegerIfThenElseAmongRealsAnswers) {
  using zolt::ic3::ProverMode;
  ic3_param::IntSystemBuilder b(m);
  struct Case {
    uint64_t seed;
    int system;
  };
  // 156/4 and 156/6 with some unsafe valuation, 156/10 without a safe one.
  for (const Case& k : {Case{156, 4}, Case{156, 6}, Case{156, 10}, Case{150, 8}, Case{151, 10}}) {
    SCOPED_TRACE("seed " + std::to_string(k.seed) + " system " + std::to_string(k.system));
    std::mt19937_64 rng(k.seed);
    ic3_param::IntSystem s;
    for (int c = 0; c <= k.system; ++c) s = b.random(rng);
    const unsigned safe = s.safe_set(7);
    auto mm2 = b.model(s, true, true);
    ic3_test::CpuDeadline deadline(30);
    mm2->set_termination_test(&deadline);
    zolt::ic3::OptionsManager o;
    o.update_options(mm2->features());
    std::unique_ptr<zolt::ic3::Prover> prover(zolt::ic3::new_ic3_prover(logger, mm2.get(), &o, ProverMode::PARAMS));
    zolt::lbool r = zolt::l_Undef;
    try {
      r = prover->prove(0);
    } catch (const zolt::TerminationTest::terminated&) {
      ADD_FAILURE() << "no answer within 30 s of processor time";
      continue;
    }
    if (safe == 0) {
      EXPECT_EQ(r, l_False);
      continue;
    }
    ASSERT_EQ(r, l_True);
    zolt::ic3::Prover::Trace region;
    ASSERT_TRUE(prover->get_final_invariant(&region));
    region_is(zolt::tlit_atom(region[0][0]), b, safe);
  }
}

// Under implicit abstraction a non-Boolean parameter is refused before any
// solving.
TEST_F(IntParamTest, ImplicitAbstractionWantsBooleanParameters) {
  ic3_param::IntSystemBuilder b(m);
  std::mt19937_64 rng(3);
  auto mm2 = b.model(b.random(rng), true);
  zolt::ic3::OptionsManager o;
  o.update_options(mm2->features());
  std::unique_ptr<zolt::ic3::Prover> prover(
      zolt::ic3::new_ic3_prover(logger, mm2.get(), &o, zolt::ic3::ProverMode::PARAMS_ABSTRACT));
  const Term_* before = mm2->properties()[0].formula;
  try {
    prover->prove(0);
    ADD_FAILURE() << "no exception";
  } catch (const zolt::Exception& e) {
    EXPECT_STREQ(e.what(), "Only Boolean parameters allowed with implicit abstraction");
  }
  EXPECT_EQ(mm2->properties()[0].formula, before);
  for (const auto& [n, v] : prover->get_stats()) {
    if (n == "num_solve_calls") {
      EXPECT_EQ(v, "0");
    }
  }
}

}  // namespace
