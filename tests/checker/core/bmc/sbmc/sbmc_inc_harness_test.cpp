// Incremental SBMC on the cross-engine harness's random models and LTL
// formulas with past operators, against independent answers. With
// completeness on, a proof must be a property the BDD LTL checker proves,
// and a refutation one it refutes, by bound n-1 when its lasso has n
// states; a violation the explicit checker finds with n states comes by
// bound n. Without completeness the first bound equals that of the
// non-incremental SBMC engine and of LTL BMC, and past depth 0 agrees with
// computed depths on pure-future formulas. Every counterexample replays on
// the "bdd" and "sat" executors and refutes the formula explicitly. The
// assumption variant's literals suffice to prove again. A planted fault (a
// check built from the same pieces that forgets to close the loop) is
// caught by the same comparisons.
#include <algorithm>

#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/sbmc/sbmcBmcInc.h"
#include "checker/core/bmc/sbmc/sbmcTableauInc.h"
#include "checker/core/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "checker/core/bmc/sbmc/sbmc_fixture.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "sbmc_prefix.h"

namespace {

using harness::FormulaPtr;

bool inc_is_future(const FormulaPtr& f) {
  if (f == nullptr) return true;
  if (f->op == harness::kY || f->op == harness::kZ || f->op == harness::kH || f->op == harness::kO ||
      f->op == harness::kS) {
    return false;
  }
  return inc_is_future(f->a) && inc_is_future(f->b);
}

class SbmcIncHarnessTest : public HarnessTest {
 protected:
  void TearDown() override {
    exectest::release_bmc(env);
    HarnessTest::TearDown();
  }

  // The last registered trace when the property is False, else null.
  Trace_ptr last_trace(Prop_ptr p) {
    if (Prop_get_status(p) != Prop_False) return nullptr;
    return TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
  }

  // Incremental SBMC on a fresh property: its status, the counterexample's
  // bound in *bound (-1 without one).
  Prop_Status inc(node_ptr formula, int max_k, int past, int completeness, int* bound, Trace_ptr* trace) {
    Prop_ptr p = property(formula, Prop_Ltl);
    EXPECT_TRUE(guarded([&] { Sbmc_zigzag_incr(env, p, max_k, past, completeness); }));
    out_text();
    *trace = last_trace(p);
    *bound = *trace != nullptr ? Trace_get_length(*trace) : -1;
    return Prop_get_status(p);
  }

  // The first counterexample bound of non-incremental SBMC (or LTL BMC)
  // with all loops up to k; -1 without one.
  int other_first(node_ptr formula, int k, bool ltl_bmc) {
    Prop_ptr p = property(formula, Prop_Ltl);
    EXPECT_TRUE(guarded([&] {
      if (ltl_bmc) {
        Bmc_GenSolveLtl(env, p, k, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
      } else {
        Bmc_SBMCGenSolveLtl(env, p, k, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
      }
    }));
    out_text();
    Trace_ptr t = last_trace(p);
    return t != nullptr ? Trace_get_length(t) : -1;
  }

  // The incremental check built here from the encoding's pieces, without
  // completeness; close_loops false plants a fault: a loop selector no
  // longer makes the state before the loop a copy of the last state.
  int planted_first(node_ptr formula, int max_k, bool close_loops, Trace_ptr* trace) {
    *trace = nullptr;
    int found = -1;
    Prop_ptr p = property(formula, Prop_Ltl);
    EXPECT_TRUE(guarded([&] {
      BeFsm_ptr be_fsm = Prop_compute_ground_be_fsm(env, p);
      BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
      Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
      const int alg = get_rbc2cnf_algorithm(opts);
      node_ptr f = sbmc_make_boolean_formula(enc, p);
      SbmcStateVars vars = sbmc_state_vars_create(env);
      NodeList_ptr unique = Bmc_Utils_get_vars_list_for_uniqueness(be_enc, p);
      ListIter it;
      NODE_LIST_FOREACH(unique, it) {
        lsNewEnd(sbmc_state_vars_get_trans_state_vars(vars),
                 BeEnc_var_to_name(be_enc, static_cast<be_ptr>(NodeList_get_elem_at(unique, it))), nullptr);
      }
      NodeList_destroy(unique);
      node_ptr sp = Nil;
      SbmcNodeInfoMap map = sbmc_bmc_inc_setup_layer(env, be_fsm, enc, vars, f, 1, &sp);
      sbmc_find_relevant_vars(vars, be_fsm, f);
      node_ptr l_var = sbmc_state_vars_get_l_var(vars);
      node_ptr last_var = sbmc_state_vars_get_LastState_var(vars);
      be_ptr le = BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_LoopExists_var(vars), 0);
      array_t* inloop = array_alloc(be_ptr, 1);
      SbmcMS ms = sbmc_MS_create(be_enc);
      auto forced = [&](lsList l) {
        sbmc_MS_force_constraint_list(ms, l, alg);
        lsDestroy(l, nullptr);
      };
      sbmc_init_state_vector(be_enc, f, map, 0, last_var, le);
      sbmc_init_state_vector(be_enc, f, map, 1, last_var, le);
      sbmc_MS_force_true(ms, Bmc_Model_GetInitI(be_fsm, sbmc_real_k(0)), alg);
      forced(sbmc_unroll_base(be_enc, f, map, le, 1));
      for (int k = 0; k <= max_k && found < 0; ++k) {
        for (int i = k == 0 ? 0 : k + 1; i <= k + 1; ++i)
          sbmc_init_state_vector(be_enc, f, map, sbmc_real_k(i), last_var, le);
        if (k > 0) sbmc_MS_force_true(ms, Bmc_Model_GetUnrolling(be_fsm, sbmc_real_k(k - 1), sbmc_real_k(k)), alg);
        be_ptr l_k = BeEnc_name_to_timed(be_enc, l_var, sbmc_real_k(k));
        if (k == 0) {
          sbmc_MS_force_true(ms, Be_Not(be, l_k), alg);
        } else if (close_loops) {
          sbmc_MS_force_true(
              ms,
              Be_Implies(be, l_k,
                         sbmc_equal_vectors_formula(be_enc, sbmc_state_vars_get_simple_path_system_vars(vars),
                                                    sbmc_real_k(k - 1), sbmc_E_state())),
              alg);
        }
        if (k > 0) sbmc_MS_force_true(ms, Be_Not(be, BeEnc_name_to_timed(be_enc, last_var, sbmc_real_k(k - 1))), alg);
        be_ptr c = sbmc_build_InLoop_i(be_enc, vars, inloop, k);
        if (c != nullptr) sbmc_MS_force_true(ms, c, alg);
        sbmc_MS_force_true(ms, Be_Implies(be, l_k, le), alg);
        forced(sbmc_unroll_invariant(be_enc, f, k - 1, k, vars, inloop, map, le, 1));
        if (k == 0) sbmc_MS_force_true(ms, sbmc_inc_tb(env, sbmc_node_info_assoc_find(map, f), 2, 0, "test"), alg);
        sbmc_MS_goto_volatile_group(ms);
        sbmc_MS_force_true(ms, BeEnc_name_to_timed(be_enc, last_var, sbmc_real_k(k)), alg);
        forced(sbmc_dependent(be_enc, f, k, vars, inloop, le, map));
        if (sbmc_MS_solve(ms) == SAT_RESULT_SAT) {
          BoolSexpFsm_ptr bfsm = static_cast<BoolSexpFsm_ptr>(MarvoEnv_get_value(env, ENV_BOOL_FSM));
          *trace = Sbmc_Utils_generate_and_print_cntexample(be_enc, traces(), ms, l_var, k, "planted",
                                                            SexpFsm_get_symbols_list(SEXP_FSM(bfsm)));
          found = k;
        }
        sbmc_MS_goto_permanent_group(ms);
      }
      sbmc_MS_destroy(ms);
      array_free(inloop);
      sbmc_node_info_assoc_free(&map);
      BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
      for (BaseEnc_ptr e : {BASE_ENC(enc), BASE_ENC(be_enc), BASE_ENC(bool_enc)})
        BaseEnc_remove_layer(e, SBMC_INC_LAYER_NAME);
      auto st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
      SymbTable_remove_layer(st, SymbTable_get_layer(st, SBMC_INC_LAYER_NAME));
      sbmc_state_vars_destroy(vars);
    }));
    out_text();
    return found;
  }

  // Whether the trace refutes f: a lasso whose loop closes at a state equal
  // to the last (the loop the check chose, when the trace has one), or,
  // without justice, a prefix that every extension refutes.
  testing::AssertionResult inc_refutes(harness::Model& m, const FormulaPtr& f, Trace_ptr t) {
    const std::vector<int> states = states_of(m, t);
    if (!is_execution(m, states)) return testing::AssertionFailure() << "not an execution";
    for (const char* name : {"bdd", "sat"}) {
      if (Trace_execute_trace(env, t, TraceMgr_get_complete_trace_executor(traces(), name)) != 0) {
        out_text();
        return testing::AssertionFailure() << "the " << name << " executor refuses it";
      }
    }
    out_text();
    const size_t k = states.size() - 1;
    for (size_t l = 0; l < k; ++l) {
      if (states[l] != states[k]) continue;
      std::vector<int> prefix(states.begin(), states.begin() + static_cast<long>(l));
      std::vector<int> cycle(states.begin() + static_cast<long>(l), states.end() - 1);
      if (m.loop_is_fair(cycle) && !m.ltl_on_lasso(f, prefix, cycle)) return testing::AssertionSuccess();
    }
    if (m.justice.empty() && !sbmc_prefix_value(m, f, states, 0, true)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "neither a refuting lasso nor a refuting prefix";
  }
};

TEST_P(SbmcIncHarnessTest, IncrementalSbmcAgreesWithTheOtherEngines) {
  constexpr int kShort = 3;  // the bound of the comparisons with the other SAT engines
  constexpr int kLong = 14;  // the bound of the checks with completeness
  const int batch = models_per_batch();
  int proved = 0;
  int refuted = 0;
  int open = 0;
  int assumed = 0;
  int caught = 0;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 55000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    std::vector<FormulaPtr> ltl = {m.ltl(2), m.ltl(3)};
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    Bmc_init_opt(env);
    set_counter_examples(opts);
    if (!m.compassion.empty()) continue;  // refused by every SBMC engine
    const std::vector<node_ptr> formulas = ltl_props();
    const bool prefixes_sound = !m.justice.empty() || m.fair() == m.reach;
    for (size_t j = 0; j < ltl.size(); ++j) {
      SCOPED_TRACE(harness::text_of(ltl[j]));
      McSpec bdd = spec(formulas[j], "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bdd); }));
      int bdd_lasso = 0;
      if (bdd.status == 3) bdd_lasso = static_cast<int>(states_of(m, trace_of(bdd)).size());
      out_text();

      // With completeness: a verdict never contradicts the BDD checker.
      Trace_ptr t = nullptr;
      int bound = -1;
      const Prop_Status status = inc(formulas[j], kLong, 1, 1, &bound, &t);
      if (status == Prop_True) {
        ++proved;
        EXPECT_EQ(bdd.status, 2) << "proved by simple paths, refuted by the BDD checker";
      } else if (status == Prop_False) {
        ++refuted;
        EXPECT_TRUE(inc_refutes(m, ltl[j], t)) << "bound " << bound;
        if (prefixes_sound) {
          EXPECT_EQ(bdd.status, 3) << "refuted at bound " << bound << ", proved by the BDD checker";
        }
      } else {
        ++open;
      }
      if (bdd.status == 3 && bdd_lasso - 1 <= kLong) {
        EXPECT_EQ(status, Prop_False) << "the BDD checker's lasso has " << bdd_lasso << " states";
        EXPECT_LE(bound, bdd_lasso - 1);
      }
      for (int len = 1; len <= kShort; ++len) {
        if (!m.ltl_violation_found(ltl[j], len, 20000)) continue;
        EXPECT_EQ(status, Prop_False) << "the explicit checker refutes with " << len << " states";
        EXPECT_LE(bound, len);
        break;
      }

      // Without completeness, up to a short bound: the same first bound as
      // the other SAT engines, and with past depth 0 on future formulas.
      int first = -1;
      inc(formulas[j], kShort, 1, 0, &first, &t);
      if (first >= 0) {
        EXPECT_TRUE(inc_refutes(m, ltl[j], t)) << "bound " << first;
      }
      if (status == Prop_False && bound <= kShort) {
        EXPECT_EQ(first, bound);
      }
      EXPECT_EQ(other_first(formulas[j], kShort, false), first) << "non-incremental SBMC";
      EXPECT_EQ(other_first(formulas[j], kShort, true), first) << "LTL BMC";
      if (inc_is_future(ltl[j])) {
        int flat_first = -1;
        inc(formulas[j], kShort, 0, 0, &flat_first, &t);
        EXPECT_EQ(flat_first, first) << "past depth 0";
        int flat_bound = -1;
        EXPECT_EQ(inc(formulas[j], kLong, 0, 1, &flat_bound, &t), status) << "past depth 0 with completeness";
        EXPECT_EQ(flat_bound, bound);
      }
      // The same pieces put together here agree; with the planted fault
      // they give counterexamples the comparisons reject.
      Trace_ptr pt = nullptr;
      EXPECT_EQ(planted_first(formulas[j], kShort, true, &pt), first) << "the pieces put together by hand";
      const int faulty = planted_first(formulas[j], kShort, false, &pt);
      if (faulty >= 0 && (bdd.status == 2 || !inc_refutes(m, ltl[j], pt))) ++caught;

      // A proof under assumptions on the initial state: the literals it
      // reports prove it again alone.
      if (status != Prop_True) continue;
      const int init = [&] {
        for (int s = 0; s < m.n_states; ++s) {
          if (m.reach[static_cast<size_t>(s)] && m.initial(m.state_of(s))) return s;
        }
        return -1;
      }();
      if (init < 0) continue;
      Slist_ptr assumptions = Slist_create();
      const harness::State s0 = m.state_of(init);
      for (size_t v = 0; v < m.vars.size(); ++v) {
        if (m.vars[v].kind != 0) continue;
        node_ptr name = qualified(m.vars[v].name);
        Slist_push(assumptions, s0[v] != 0 ? name : NodeMgr_find_node(nodes, NOT, name, Nil));
      }
      Slist_ptr conflicts = nullptr;
      Prop_ptr p = property(formulas[j], Prop_Ltl);
      EXPECT_TRUE(guarded([&] { Sbmc_zigzag_incr_assume(env, p, kLong, 1, 1, assumptions, &conflicts); }));
      out_text();
      err_text();
      Slist_destroy(assumptions);
      if (Prop_get_status(p) != Prop_True) {
        EXPECT_NE(Prop_get_status(p), Prop_False) << "refuted under assumptions, proved without";
        EXPECT_EQ(conflicts, nullptr);
        continue;
      }
      ASSERT_NE(conflicts, nullptr);
      ++assumed;
      Prop_ptr again = property(formulas[j], Prop_Ltl);
      Slist_ptr second = nullptr;
      EXPECT_TRUE(guarded([&] { Sbmc_zigzag_incr_assume(env, again, kLong, 1, 1, conflicts, &second); }));
      out_text();
      err_text();
      EXPECT_EQ(Prop_get_status(again), Prop_True) << "the reported literals do not suffice";
      Slist_destroy(conflicts);
      if (second != nullptr) Slist_destroy(second);
    }
  }
  std::printf(
      "batch %d: %d proved, %d refuted, %d open, %d proved again from their assumption cores, %d planted faults "
      "caught\n",
      GetParam(), proved, refuted, open, assumed, caught);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SbmcIncHarnessTest, ::testing::ValuesIn(harness_batches(0, 4)));

// The planted fault: loops that need not close. The faithful build of the
// same pieces agrees with the engine; the faulty one refutes a property
// the BDD checker proves, with a trace that refutes nothing.
TEST_P(SbmcIncHarnessTest, APlantedFaultIsCaught) {
  if (GetParam() != 0) GTEST_SKIP() << "one model, not a batch";
  const std::string text =
      "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := x < 3 ? x + 1 : 3;\n"
      "LTLSPEC F G x = 3\nLTLSPEC G (x = 2 -> Y x = 1)\n";
  ASSERT_TRUE(load(text)) << problems;
  exectest::setup_executors(env, flat(), fsm, sexp, enc);
  Bmc_init_opt(env);
  set_counter_examples(opts);
  const std::vector<node_ptr> formulas = ltl_props();
  for (node_ptr f : formulas) {
    McSpec bdd = spec(f, "LTL");
    ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bdd); }));
    out_text();
    EXPECT_EQ(bdd.status, 2);
    Trace_ptr t = nullptr;
    EXPECT_EQ(planted_first(f, 6, true, &t), -1);
  }
  // F G x = 3 refuted by a "loop" from 3 back into 1 that is no loop.
  Trace_ptr t = nullptr;
  const int faulty = planted_first(formulas[0], 6, false, &t);
  ASSERT_GE(faulty, 0) << "the planted fault went unseen";
  std::vector<int> states;
  for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    states.push_back(node_get_int(Trace_step_get_value(t, s, qualified("x"))));
  }
  // No state of the trace repeats its last: no lasso refutes anything.
  EXPECT_EQ(std::count(states.begin(), states.end() - 1, states.back()), 0) << "bound " << faulty;
}

}  // namespace
