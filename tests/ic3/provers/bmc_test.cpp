// The bounded model checker: invariant violations and their traces
// through the flat interface (mode 4), the depth bound and the bound kept
// between proves, the incremental mode with observations, k-liveness
// bounds, lasso search with diverging variables and the non-Zeno
// condition, and an undecided solver answer that gives no verdict.
#include "ic3/provers/bmc.h"
#include "ic3/model/transitionsystem.h"
#include "smt/api/zoltrixrecords.h"

#include "ic3/engine_fixture.h"
#include "ic3/flat_fixture.h"

#include <regex>
#include <sstream>

using ic3_flat::FlatIC3;
using ic3_flat::same;
using ic3_flat::take_witness;
using zolt::ic3::BmcProver;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

namespace {

class FlatBmc : public FlatIC3 {
 protected:
  zolt_term plus(zolt_term a, zolt_term b) { return zolt_make_plus(env, a, b); }
  zolt_term eq(zolt_term a, zolt_term b) { return zolt_make_equal(env, a, b); }
  zolt_term leq(zolt_term a, zolt_term b) { return zolt_make_leq(env, a, b); }
  zolt_term either(zolt_term a, zolt_term b) { return zolt_make_or(env, a, b); }

  // x from 0, staying or growing by one at each step; the property x <= n
  // fails first at depth n + 1.
  zolt_term slow_counter(int n) {
    auto [x, xn] = istate(h, "x");
    EXPECT_EQ(zolt_ic3_set_init(h, eq(x, num("0"))), 0);
    EXPECT_EQ(zolt_ic3_set_trans(h, either(eq(xn, x), eq(xn, plus(x, num("1"))))), 0);
    EXPECT_EQ(zolt_ic3_add_invar_property(h, leq(x, num(std::to_string(n).c_str()))), 0);
    return x;
  }

  // The counter of slow_counter(1) in the incremental mode, its debug
  // lines shown, observed to be value at step 3.
  zolt_term observed_counter(const char* value) {
    zolt_term x = slow_counter(1);
    EXPECT_EQ(zolt_ic3_setopt(h, "bmc.incremental", "true"), 0);
    EXPECT_EQ(zolt_ic3_set_verbosity(h, 3), 0);
    EXPECT_EQ(zolt_ic3_init(h, 4), 0);
    EXPECT_EQ(zolt_ic3_add_step_constraint(h, eq(x, num(value)), 3), 0);
    return x;
  }

  // Proves property 0 with standard output captured; the captured text.
  std::string prove_logged(int expected) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(zolt_ic3_prove(h, 0), expected) << zolt_ic3_last_error_message(h);
    return testing::internal::GetCapturedStdout();
  }

  // The value the witness state gives x (an equality x = n).
  long value_of(const std::vector<zolt_term>& state, zolt_term x) {
    for (zolt_term t : state) {
      if (zolt_term_is_equal(env, t) && same(zolt_term_get_arg(t, 0), x)) {
        return std::stol(zolt::flat::T(zolt_term_get_arg(t, 1))->to_str());
      }
    }
    return -1;
  }
};

// A null-ended term array, released.
std::vector<zolt_term> take_terms(zolt_term* a) {
  std::vector<zolt_term> out;
  for (std::size_t i = 0; a != nullptr && a[i].impl != nullptr; ++i) out.push_back(a[i]);
  zolt_free(a);
  return out;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(FlatBmc, PropertyFalseInitiallyGivesOneStateWithoutInputs) {
  auto [a, an] = state(h, "a");
  zolt_term in = bvar("in");
  ASSERT_EQ(zolt_ic3_set_init(h, a), 0);
  ASSERT_EQ(zolt_ic3_set_trans(h, iff(an, conj(a, in))), 0);
  ASSERT_EQ(zolt_ic3_add_invar_property(h, no(a)), 0);
  ASSERT_EQ(zolt_ic3_init(h, 4), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1) << error();
  EXPECT_EQ(stats(h)["reached_k"], "0");
  const ic3_flat::Witness w = take_witness(zolt_ic3_witness(h));
  ASSERT_EQ(w.groups.size(), 1u);
  ASSERT_EQ(w.groups[0].size(), 1u);
  EXPECT_TRUE(same(w.groups[0][0], a));
  EXPECT_EQ(zolt_ic3_witness_loopback(h), -1);
}

TEST_F(FlatBmc, DepthBoundOnASafeModelGivesUnknown) {
  token_model();
  ASSERT_EQ(zolt_ic3_setopt(h, "bmc.max_k", "2"), 0);
  std::vector<int> bounds;
  ASSERT_EQ(zolt_ic3_set_search_bound_callback(
                h, [](int b, void* seen) { return static_cast<std::vector<int>*>(seen)->push_back(b), 0; }, &bounds),
            0);
  ASSERT_EQ(zolt_ic3_init(h, 4), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), -4);
  EXPECT_EQ(error(), "selected algorithm returned unknown");
  std::map<std::string, std::string> s = stats(h);
  EXPECT_EQ(s["reached_k"], "2");
  EXPECT_EQ(s.count("solve_time") + s.count("prove_time"), 2u);
  EXPECT_EQ(s.count("live_reached_k"), 0u);
  EXPECT_EQ(bounds, (std::vector<int>{0, 1, 2}));
}

TEST_F(FlatBmc, ShortestViolationWithoutBound) {
  counter_model();
  ASSERT_EQ(zolt_ic3_init(h, 4), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1);
  EXPECT_EQ(stats(h)["reached_k"], "2");
  const ic3_flat::Witness w = take_witness(zolt_ic3_witness(h));
  ASSERT_EQ(w.groups.size(), 3u);
  // The input drives the first two steps; the last state has none.
  auto has_input = [&](const std::vector<zolt_term>& g) {
    for (zolt_term t : g) {
      if (same(t, en) || (zolt_term_is_not(env, t) && same(zolt_term_get_arg(t, 0), en))) return true;
    }
    return false;
  };
  EXPECT_TRUE(has_input(w.groups[0]));
  EXPECT_TRUE(has_input(w.groups[1]));
  EXPECT_FALSE(has_input(w.groups[2]));
}

TEST_F(FlatBmc, ObservationsSkipTheDepthsBeforeTheLast) {
  const zolt_term x = observed_counter("3");
  const std::string log = prove_logged(1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NE(log.find("[BmcProver::step] skipped the SMT solving because reached_k (" + std::to_string(k) +
                       ") is smaller than min_k (3)."),
              std::string::npos)
        << k;
  }
  EXPECT_EQ(count_of(log, "skipped the SMT solving"), 3);
  EXPECT_NE(log.find("[BmcProver::step] adding new step_constraint (at time 3): "), std::string::npos);
  // Backed off to depth 2, the trace still ends in the violating state.
  EXPECT_EQ(stats(h)["reached_k"], "2");
  const ic3_flat::Witness w = take_witness(zolt_ic3_witness(h));
  ASSERT_EQ(w.groups.size(), 4u);
  for (long k = 0; k < 4; ++k) EXPECT_EQ(value_of(w.groups[static_cast<std::size_t>(k)], x), k);
}

TEST_F(FlatBmc, ObservationsThatNoPathMeetsProveTheProperty) {
  observed_counter("7");
  const std::string log = prove_logged(0);
  EXPECT_NE(log.find("[BmcProver::step] early termination: init + step_constraints is already UNSAT"),
            std::string::npos);
}

TEST_F(FlatBmc, IncrementalProveRechecksTheBackedOffDepth) {
  zolt_term x = slow_counter(3);
  ASSERT_EQ(zolt_ic3_setopt(h, "bmc.incremental", "true"), 0);
  ASSERT_EQ(zolt_ic3_init(h, 4), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1);
  EXPECT_EQ(stats(h)["reached_k"], "3");
  EXPECT_EQ(take_witness(zolt_ic3_witness(h)).groups.size(), 5u);

  // x is at most 1 at step 2: depth 4 no longer fails, depth 5 does.
  ASSERT_EQ(zolt_ic3_add_step_constraint(h, leq(x, num("1")), 2), 0);
  ASSERT_EQ(zolt_ic3_set_verbosity(h, 3), 0);
  const std::string log = prove_logged(1);
  EXPECT_NE(log.find("[BmcProver::prove] skip an initialize()"), std::string::npos);
  EXPECT_NE(log.find("[prove_incremental] add new obsevation (at time 2): "), std::string::npos);
  const std::size_t again = log.find("[BmcProver::step] begining at reached_k = 4");
  ASSERT_NE(again, std::string::npos);
  EXPECT_NE(log.find("[BmcProver::step] begining at reached_k = 5", again), std::string::npos);
  EXPECT_EQ(log.find("begining at reached_k = 3"), std::string::npos);
  EXPECT_EQ(stats(h)["reached_k"], "4");
  const ic3_flat::Witness w = take_witness(zolt_ic3_witness(h));
  ASSERT_EQ(w.groups.size(), 6u);
  EXPECT_LE(value_of(w.groups[2], x), 1);
  EXPECT_EQ(value_of(w.groups[5], x), 4);
}

TEST_F(FlatBmc, KLivenessRaisesTheBoundAndNeverRefutes) {
  // b alternates from true: the live signal fails at depths 1, 3, 5, ...
  auto [b, bn] = state(h, "b");
  ASSERT_EQ(zolt_ic3_set_init(h, b), 0);
  ASSERT_EQ(zolt_ic3_set_trans(h, iff(bn, no(b))), 0);
  ASSERT_EQ(zolt_ic3_add_property(h, b, 2), 0);
  ASSERT_EQ(zolt_ic3_setopt(h, "bmc.use_kliveness", "true"), 0);
  ASSERT_EQ(zolt_ic3_setopt(h, "bmc.max_k", "6"), 0);
  ASSERT_EQ(zolt_ic3_init(h, 4), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), -4);
  // Counter values 0 0 1 1 2 2 3: checks at depths 1, 4 and 6 are
  // satisfiable.
  std::map<std::string, std::string> s = stats(h);
  EXPECT_EQ(s["live_reached_k"], "3");
  EXPECT_EQ(s["reached_k"], "6");
}

TEST_F(FlatBmc, SelfLoopOfAnInitialStateIsFoundAtDepthTwo) {
  auto [a, an] = state(h, "a");
  ASSERT_EQ(zolt_ic3_set_init(h, no(a)), 0);
  ASSERT_EQ(zolt_ic3_set_trans(h, iff(an, a)), 0);
  ASSERT_EQ(zolt_ic3_add_property(h, a, 2), 0);
  ASSERT_EQ(zolt_ic3_setopt(h, "ic3core.debug_check_witness", "true"), 0);
  ASSERT_EQ(zolt_ic3_init(h, 4), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1) << error();
  EXPECT_EQ(stats(h)["reached_k"], "2");
  const ic3_flat::Witness w = take_witness(zolt_ic3_witness(h));
  EXPECT_EQ(w.groups.size(), 3u) << error();
  EXPECT_EQ(zolt_ic3_witness_loopback(h), 0);
  EXPECT_TRUE(take_terms(zolt_ic3_witness_diverging_vars(h)).empty());
}

TEST_F(FlatBmc, ALassoOfOneDepthNeedNotCloseAtTheNext) {
  // a -> b -> c -> b -> ... with the live signal false at b: the lasso of
  // depth 3 (loop b c, violation at b) has no lasso of depth 4 beside it
  // (the only loop start that closes at 4 is c at 2, and the violation at
  // b then falls right after it). Only the depths in order find it: the
  // last depth alone would answer that no lasso of depth 4 or less exists.
  auto [u, un] = state(h, "u");
  auto [v, vn] = state(h, "v");
  ASSERT_EQ(zolt_ic3_set_init(h, conj(no(u), no(v))), 0);
  ASSERT_EQ(zolt_ic3_set_trans(h, conj(iff(un, no(u)), iff(vn, u))), 0);
  ASSERT_EQ(zolt_ic3_add_property(h, either(no(u), v), 2), 0);
  ASSERT_EQ(zolt_ic3_setopt(h, "bmc.max_k", "4"), 0);
  ASSERT_EQ(zolt_ic3_setopt(h, "ic3core.debug_check_witness", "true"), 0);
  ASSERT_EQ(zolt_ic3_init(h, 4), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 1) << error();
  EXPECT_EQ(stats(h)["reached_k"], "3");
  EXPECT_EQ(take_witness(zolt_ic3_witness(h)).groups.size(), 4u) << error();
  EXPECT_EQ(zolt_ic3_witness_loopback(h), 1);
}

TEST_F(FlatBmc, DivergingVariableNeedNotRecur) {
  for (bool diverging : {false, true}) {
    SCOPED_TRACE(diverging);
    zolt_ic3 g = zolt_create_ic3(env);
    std::swap(g, h);
    auto [x, xn] = istate(h, "x");
    auto [f, fn] = state(h, "f");
    ASSERT_EQ(zolt_ic3_set_init(h, conj(eq(x, num("0")), no(f))), 0);
    ASSERT_EQ(zolt_ic3_set_trans(h, conj(eq(xn, plus(x, num("1"))), iff(fn, f))), 0);
    ASSERT_EQ(zolt_ic3_add_property(h, f, 2), 0);
    zolt_term nonneg = leq(num("0"), x);
    if (diverging) {
      ASSERT_EQ(zolt_ic3_add_diverging_var(h, x, 1, &nonneg), 0);
    }
    ASSERT_EQ(zolt_ic3_setopt(h, "bmc.max_k", "4"), 0);
    ASSERT_EQ(zolt_ic3_init(h, 4), 0);
    if (!diverging) {
      // x grows without end: no state recurs.
      EXPECT_EQ(zolt_ic3_prove(h, 0), -4);
    } else {
      ASSERT_EQ(zolt_ic3_prove(h, 0), 1) << error();
      EXPECT_EQ(stats(h)["reached_k"], "2");
      const std::vector<zolt_term> d = take_terms(zolt_ic3_witness_diverging_vars(h));
      ASSERT_EQ(d.size(), 1u);
      EXPECT_TRUE(same(d[0], x));
    }
    std::swap(g, h);
    zolt_destroy_ic3(g);
  }
}

TEST_F(FlatBmc, NonZenoLassosNeedTimeToAdvance) {
  const struct {
    const char* step;
    bool bound;
    int expected;
    const char* error;
  } rows[] = {
      {"1", true, 1, ""},
      {"0", true, -4, "selected algorithm returned unknown"},
      {"1", false, -1, "no kzeno bound for the property"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.step);
    zolt_ic3 g = zolt_create_ic3(env);
    std::swap(g, h);
    zolt_term t = constant("t", zolt_get_rational_type(env));
    zolt_term tn = constant("t.next", zolt_get_rational_type(env));
    ASSERT_EQ(zolt_ic3_add_state_var(h, t, tn), 0);
    auto [f, fn] = state(h, "f");
    ASSERT_EQ(zolt_ic3_set_init(h, conj(eq(t, num("0")), no(f))), 0);
    ASSERT_EQ(zolt_ic3_set_trans(h, conj(eq(tn, plus(t, num(row.step))), iff(fn, f))), 0);
    ASSERT_EQ(zolt_ic3_add_property(h, f, 2), 0);
    ASSERT_EQ(zolt_ic3_set_kzeno_time_var(h, t), 0);
    if (row.bound) {
      ASSERT_EQ(zolt_ic3_set_kzeno_bound(h, 0, num("0")), 0);
    }
    ASSERT_EQ(zolt_ic3_setopt(h, "bmc.max_k", "6"), 0);
    ASSERT_EQ(zolt_ic3_setopt(h, "ic3core.debug_check_witness", "true"), 0);
    ASSERT_EQ(zolt_ic3_init(h, 4), 0);
    EXPECT_EQ(zolt_ic3_prove(h, 0), row.expected);
    if (row.expected == 1) {
      EXPECT_EQ(take_witness(zolt_ic3_witness(h)).null_array, false) << error();
      EXPECT_GE(zolt_ic3_witness_loopback(h), 0);
    } else {
      EXPECT_EQ(error(), row.error);
    }
    std::swap(g, h);
    zolt_destroy_ic3(g);
  }
}

TEST_F(FlatBmc, UndecidedChecksGiveNoVerdict) {
  // With solving switched off every check is undecided: neither the
  // early termination nor any depth may conclude.
  for (bool incremental : {false, true}) {
    SCOPED_TRACE(incremental);
    zolt_ic3 g = zolt_create_ic3(env);
    std::swap(g, h);
    zolt_term x = slow_counter(1);
    ASSERT_EQ(zolt_ic3_parse_opts(h, "[zoltrix-solver]\ndebug.solver_enabled = false\n"), 0);
    if (incremental) {
      ASSERT_EQ(zolt_ic3_setopt(h, "bmc.incremental", "true"), 0);
    }
    ASSERT_EQ(zolt_ic3_init(h, 4), 0);
    if (incremental) {
      ASSERT_EQ(zolt_ic3_add_step_constraint(h, eq(x, num("7")), 0), 0);
    }
    EXPECT_EQ(zolt_ic3_prove(h, 0), -4);
    EXPECT_EQ(stats(h)["reached_k"], "0");
    std::swap(g, h);
    zolt_destroy_ic3(g);
  }
}

// The prover driven directly: the depth bound of a prover grows by one
// with every prove, and in the incremental mode a second prove goes on
// where the first stopped.
class BmcDirect : public ic3_test::EngineFixture {
 protected:
  BmcDirect() {
    const zolt::Term_* a = var("a", m.get_bool_type());
    const zolt::Term_* an = var("a.next", m.get_bool_type());
    TransitionSystem ts(&m);
    ts.add_state_var(a, an);
    ts.set_init(m.make_not(a));
    ts.set_trans(m.make_iff(an, a));
    ts.add_property(m.make_not(a), Property::KIND_INVAR);
    mm.init(ts);
    logger.set_stream(log);
    logger.enable_section("IC3");
    logger.set_verbosity(3);
  }
  // The depths checked since the last call, from the progress lines.
  std::vector<int> depths() {
    std::vector<int> out;
    const std::string text = log.str();
    static const std::regex line("(^|\n)([0-9]+): [0-9]+\\.[0-9]{3}");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
      out.push_back(std::stoi((*it)[2]));
    }
    log.str("");
    return out;
  }

  std::ostringstream log;
};

TEST_F(BmcDirect, DepthBoundGrowsWithEveryProve) {
  opts.set_option("bmc", "max_k", "2");
  opts.update_options(mm.features());
  BmcProver p(logger, &mm, &opts);
  EXPECT_EQ(p.prove(0), zolt::l_Undef);
  EXPECT_EQ(depths(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(p.reached_k(), 2);
  EXPECT_EQ(p.prove(0), zolt::l_Undef);
  EXPECT_EQ(depths(), (std::vector<int>{0, 1, 2, 3}));

  opts.set_option("bmc", "incremental", "true");
  opts.update_options(mm.features());
  BmcProver q(logger, &mm, &opts);
  EXPECT_EQ(q.prove(0), zolt::l_Undef);
  EXPECT_EQ(depths(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(q.prove(0), zolt::l_Undef);
  EXPECT_EQ(depths(), (std::vector<int>{3}));
}

TEST_F(BmcDirect, TraceBeforeAnyStepIsEmpty) {
  opts.update_options(mm.features());
  BmcProver p(logger, &mm, &opts);
  BmcProver::Trace trace;
  EXPECT_EQ(p.get_counterexample_trace(&trace), -1);
  p.initialize(0);
  EXPECT_EQ(p.get_counterexample_trace(&trace), -1);
  EXPECT_TRUE(trace.empty());
  // Driven step by step, the depth follows each check.
  EXPECT_EQ(p.step(), zolt::l_Undef);
  EXPECT_EQ(p.step(), zolt::l_Undef);
  EXPECT_EQ(p.reached_k(), 1);
  std::vector<const zolt::Term_*> diverging;
  p.get_counterexample_diverging_vars(diverging);
  EXPECT_TRUE(diverging.empty());
}

}  // namespace
