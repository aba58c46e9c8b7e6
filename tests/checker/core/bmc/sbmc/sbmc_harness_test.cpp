// SBMC on the cross-engine harness's random models and LTL formulas with
// past operators, against independent answers: the BDD LTL checker (a
// counterexample by bound n-1 when its lasso has n states, none when the
// property holds), the explicit checker (a refuting lasso of n distinct
// states is found by bound n), the LTL BMC engine (the same first bound),
// SBMC itself under every option on and off, and the union of its single
// loops and its loop-free problems. Every counterexample is an execution
// that the "bdd" and "sat" executors replay and that refutes the formula
// explicitly: on a lasso closing at a state equal to the last one (the
// loop of a single-loop check), or, without justice, on every extension of
// a loop-free prefix. Problems with the caches on and off are equivalent.
// Some formulas hold a subformula and its negation, which the tableau
// may read as one on lassos: an equivalent problem.
#include <algorithm>

#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/sbmc/sbmc_fixture.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "sbmc_prefix.h"

namespace {

using harness::FormulaPtr;

class SbmcHarnessTest : public HarnessTest {
 protected:
  void TearDown() override {
    exectest::release_bmc(env);
    HarnessTest::TearDown();
  }

  // Runs SBMC (or LTL BMC) on a fresh property of the formula; the bound of
  // the counterexample, -1 without one. The trace goes to *trace.
  int first_cex(node_ptr formula, int k, int loop, bool inc_length, bool ltl_bmc, Trace_ptr* trace) {
    Prop_ptr p = property(formula, Prop_Ltl);
    const int before = TraceMgr_get_size(traces());
    EXPECT_TRUE(guarded([&] {
      if (ltl_bmc) {
        Bmc_GenSolveLtl(env, p, k, loop, inc_length, true, 0, nullptr);
      } else {
        Bmc_SBMCGenSolveLtl(env, p, k, loop, inc_length, true, 0, nullptr);
      }
    }));
    out_text();
    *trace = nullptr;
    if (Prop_get_status(p) != Prop_False) return -1;
    EXPECT_EQ(TraceMgr_get_size(traces()), before + 1);
    *trace = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
    return Trace_get_length(*trace);
  }

  // Whether the trace refutes f on the model: a lasso closing at a state
  // equal to the last (at loop when loop >= 0), or, without justice, a
  // prefix every extension of which refutes f.
  testing::AssertionResult refutes(harness::Model& m, const FormulaPtr& f, Trace_ptr t, int loop = -1) {
    const std::vector<int> states = states_of(m, t);
    if (!is_execution(m, states)) return testing::AssertionFailure() << "not an execution";
    for (const char* name : {"bdd", "sat"}) {
      if (Trace_execute_trace(env, t, TraceMgr_get_complete_trace_executor(traces(), name)) != 0) {
        return testing::AssertionFailure() << "the " << name << " executor refuses it";
      }
    }
    out_text();
    const size_t k = states.size() - 1;
    for (size_t l = 0; l < k; ++l) {
      if (loop >= 0 && l != static_cast<size_t>(loop)) continue;
      if (states[l] != states[k]) continue;
      std::vector<int> prefix(states.begin(), states.begin() + static_cast<long>(l));
      std::vector<int> cycle(states.begin() + static_cast<long>(l), states.end() - 1);
      if (m.loop_is_fair(cycle) && !m.ltl_on_lasso(f, prefix, cycle)) return testing::AssertionSuccess();
    }
    if (loop >= 0) return testing::AssertionFailure() << "no refuting lasso at loop " << loop;
    if (m.justice.empty() && !sbmc_prefix_value(m, f, states, 0, true)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "neither a refuting lasso nor a refuting prefix";
  }
};

TEST_P(SbmcHarnessTest, SbmcAgreesWithTheOtherEngines) {
  constexpr int kBound = 3;
  const int batch = std::max(1, models_per_batch() / 3);
  int refuted = 0;
  int holds = 0;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 53000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    std::vector<FormulaPtr> ltl = {m.ltl(2), m.ltl(3)};
    // A formula with its own negation, as in a refinement obligation: the
    // tableau reads one as the negation of the other on a lasso.
    FormulaPtr f = m.ltl(2);
    ltl.push_back(m.node(harness::kG, m.node(harness::kImplies, f, m.node(harness::kX, f))));
    ltl.push_back(m.node(harness::kImplies, m.node(harness::kG, m.node(harness::kF, f)),
                         m.node(harness::kF, m.node(harness::kG, f))));
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    Bmc_init_opt(env);
    set_counter_examples(opts);
    const std::vector<node_ptr> formulas = ltl_props();
    if (!m.compassion.empty()) {
      // Refused, and nothing is left behind.
      const std::string layers = sbmctest::layers_of(env);
      Prop_ptr p = property(formulas[0], Prop_Ltl);
      EXPECT_FALSE(ErrorMgr_protect(
          errmgr, [&] { Bmc_SBMCGenSolveLtl(env, p, kBound, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr); }));
      EXPECT_NE(err_text().find("Compassion not handled by SBMC"), std::string::npos);
      EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
      EXPECT_EQ(sbmctest::layers_of(env), layers);
      continue;
    }
    // Without justice a loop-free prefix refutes only when every state has
    // an infinite future.
    const bool prefixes_sound = !m.justice.empty() || m.fair() == m.reach;
    BeFsm_ptr be_fsm = static_cast<BeFsm_ptr>(MarvoEnv_get_value(env, ENV_BE_FSM));
    BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
    for (size_t j = 0; j < ltl.size(); ++j) {
      SCOPED_TRACE(harness::text_of(ltl[j]));
      McSpec bdd = spec(formulas[j], "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bdd); }));
      int bdd_lasso = 0;
      if (bdd.status == 3) bdd_lasso = static_cast<int>(states_of(m, trace_of(bdd)).size());
      int explicit_len = 0;
      for (int len = 1; len <= kBound && explicit_len == 0; ++len) {
        if (m.ltl_violation_found(ltl[j], len, 20000)) explicit_len = len;
      }
      out_text();

      Trace_ptr t = nullptr;
      const int first = first_cex(formulas[j], kBound, Bmc_Utils_GetAllLoopbacks(), true, false, &t);
      if (first >= 0) {
        ++refuted;
        EXPECT_TRUE(refutes(m, ltl[j], t)) << "bound " << first;
      } else {
        ++holds;
      }
      if (bdd.status == 3 && bdd_lasso - 1 <= kBound) {
        EXPECT_GE(first, 0) << "the BDD checker's lasso has " << bdd_lasso << " states";
        EXPECT_LE(first, bdd_lasso - 1);
      }
      if (bdd.status == 2 && prefixes_sound) {
        EXPECT_EQ(first, -1) << "the BDD checker proves it";
      }
      if (explicit_len > 0) {
        EXPECT_GE(first, 0) << "the explicit checker refutes with " << explicit_len << " states";
        EXPECT_LE(first, explicit_len);
      }
      EXPECT_EQ(first_cex(formulas[j], kBound, Bmc_Utils_GetAllLoopbacks(), true, true, &t), first) << "LTL BMC";

      // Every option on and off gives the same first bound.
      for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(testing::Message() << "option variant " << variant);
        if (variant == 0 || variant == 3) unset_bmc_sbmc_gf_fg_opt(opts);
        if (variant == 1 || variant == 3) unset_bmc_sbmc_il_opt(opts);
        if (variant == 2 || variant == 3) unset_bmc_sbmc_cache(opts);
        EXPECT_EQ(first_cex(formulas[j], kBound, Bmc_Utils_GetAllLoopbacks(), true, false, &t), first);
        set_bmc_sbmc_gf_fg_opt(opts);
        set_bmc_sbmc_il_opt(opts);
        set_bmc_sbmc_cache(opts);
      }

      // All loops = no loop or one of the single loops, bound by bound; a
      // single-loop counterexample closes at its own loop.
      const int no_loop = first_cex(formulas[j], kBound, Bmc_Utils_GetNoLoopback(), true, false, &t);
      if (no_loop >= 0) {
        EXPECT_TRUE(refutes(m, ltl[j], t)) << "no loop, bound " << no_loop;
      }
      int union_first = no_loop;
      for (int k = 1; k <= kBound; ++k) {
        for (int l = 0; l < k; ++l) {
          if (first_cex(formulas[j], k, l, false, false, &t) < 0) continue;
          EXPECT_TRUE(refutes(m, ltl[j], t, l)) << "bound " << k << " loop " << l;
          if (union_first < 0 || k < union_first) union_first = k;
        }
      }
      EXPECT_EQ(union_first, first) << "single loops and no loop against all loops";

      // The caches change nothing but the work, nor does reading a formula
      // and its negation as one, with every loop allowed or one.
      Prop_ptr p = property(formulas[j], Prop_Ltl);
      ASSERT_TRUE(guarded([&] {
        const SbmcLoopVarGuard loop_var(enc, be_fsm);
        node_ptr f = sbmc_make_boolean_formula(enc, p);
        for (int k = 0; k <= kBound; ++k) {
          set_bmc_sbmc_cache(opts);
          be_ptr with = Bmc_Gen_SBMCProblem(be_fsm, f, k, Bmc_Utils_GetAllLoopbacks());
          be_ptr shared = Bmc_Gen_SBMCProblem(be_fsm, f, k, Bmc_Utils_GetAllLoopbacks(), true);
          unset_bmc_sbmc_cache(opts);
          be_ptr without = Bmc_Gen_SBMCProblem(be_fsm, f, k, Bmc_Utils_GetAllLoopbacks());
          EXPECT_TRUE(sbmctest::equivalent(env, be_enc, with, without)) << "bound " << k;
          EXPECT_TRUE(sbmctest::equivalent(env, be_enc, with, shared)) << "shared, bound " << k;
          for (int l = 0; l < k; ++l) {
            EXPECT_TRUE(sbmctest::equivalent(env, be_enc, Bmc_Gen_SBMCProblem(be_fsm, f, k, l),
                                             Bmc_Gen_SBMCProblem(be_fsm, f, k, l, true)))
                << "shared, bound " << k << " loop " << l;
          }
        }
        set_bmc_sbmc_cache(opts);
      }));
      err_text();
    }
  }
  std::printf("batch %d: %d counterexamples replayed, %d properties without one\n", GetParam(), refuted, holds);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SbmcHarnessTest, ::testing::ValuesIn(harness_batches(0, 4)));

}  // namespace
