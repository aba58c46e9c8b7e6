// The SMT BMC invariant drivers against independent answers on the
// cross-engine harness's random models. Finite models: every algorithm
// agrees with brute-force reachability, with BDD invariant checking and
// with SAT zigzag (the same verdict and counterexample length); each
// counterexample is an execution reaching a bad state, shortest where the
// algorithm looks bound by bound, and the "smt" executor replays it; the
// dumped falsification problems get the same answers from z3, cvc5 and,
// read back from SMT-LIB 1, from the solver itself. Models with integer
// and real variables kept to a few values by INVAR: brute force, and the
// algorithms agree with each other.
#include <cstdio>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mcInvar.h"
#include "checker/core/trace/exec_fixture.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcBmcInc.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "smt/solver_process.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"
#include "zolt_bmc_driver_fixture.h"
#include "zolt_bmc_invar_harness.h"
#include "zolt_harness_fixture.h"

namespace {

// Largest bound given to the finite and the integer and real invariant checks. A bad state 9 steps
// away may stay undecided, which is why the tests demand a refutation only for distances up to
// this value.
constexpr int kDriverMaxK = 8;

// One way of calling the entry point.
struct DriverConfig {
  const char* name;
  int algorithm;
  bool incremental;
  // Passed through as the falsification step: with bound 7 and step 3 the plain variant looks at
  // the windows [0, 2], [3, 5] and [6, 7].
  int step;
  // Reaches the entry point only through smt() below. The integer and real test goes through
  // invar_check, which passes false, so there the "extra" row runs like the plain one.
  bool extra;
  // A window is answered as one problem, so the counterexample found in [3, 5] need not be the one
  // of length 3. Lengths are therefore not compared with the distance for these rows.
  bool windows() const { return algorithm == ZOLT_BMC_INVAR_FALSIFICATION && step > 1; }
  bool falsification() const { return algorithm == ZOLT_BMC_INVAR_FALSIFICATION; }
  // Looks bound by bound from 0: its counterexamples are shortest.
  bool shortest() const { return algorithm != ZOLT_BMC_INVAR_CLASSIC && !windows(); }
};

// Dual has to stay ahead of zigzag: the integer and real test stores the dual verdict while
// walking this table and compares it when it comes to the zigzag row.
const DriverConfig kDriverConfigs[] = {
    {"classic", ZOLT_BMC_INVAR_CLASSIC, false, 1, false},
    {"een-sorensson", ZOLT_BMC_INVAR_EEN_SORENSSON, false, 1, false},
    {"een-sorensson extra", ZOLT_BMC_INVAR_EEN_SORENSSON, false, 1, true},
    {"falsification", ZOLT_BMC_INVAR_FALSIFICATION, false, 1, false},
    {"falsification step 3", ZOLT_BMC_INVAR_FALSIFICATION, false, 3, false},
    {"incremental falsification", ZOLT_BMC_INVAR_FALSIFICATION, true, 1, false},
    {"incremental falsification step 2", ZOLT_BMC_INVAR_FALSIFICATION, true, 2, false},
    {"dual", ZOLT_BMC_INVAR_DUAL, false, 1, false},
    {"zigzag", ZOLT_BMC_INVAR_ZIGZAG, false, 1, false},
};

// The first line of the solver's answer on the dump with a check added
// (and a logic first, which cvc5 wants).
std::string driver_oracle(const std::string& command, const std::string& path, const char* head = "") {
  const std::string answer = smt_test::run_solver_text(command, head + teld_read_file(path) + "\n(check-sat)\n");
  // Only the first line counts, so whatever a solver prints after its answer is ignored. Without a
  // newline, find gives npos and the whole text is returned.
  return answer.substr(0, answer.find('\n'));
}

// What a check left in the property.
struct DriverVerdict {
  Prop_Status status = Prop_NoStatus;
  Trace_ptr trace = nullptr;
  // Two verdicts without a trace both keep -1, so comparing lengths also checks that neither or
  // both engines stored a trace.
  int length = -1;
};

// Runs the finite-model comparisons. start() must succeed before anything else, as it loads the
// model and builds the SMT encoder over it; smt() then makes one check on a property of its own
// and hands the outcome to verdict(). Each restart() needs another start().
class ZoltBmcInvarHarnessTest : public ZoltHarnessTest {
 protected:
  bool start(const std::string& text) {
    if (!load_model(text)) return false;
    Bmc_init_opt(env);
    set_counter_examples(opts);
    zenc = zolt_bmc_new_encoder(enc);
    return true;
  }
  DriverVerdict verdict(Prop_ptr p) {
    DriverVerdict v;
    v.status = Prop_get_status(p);
    // The property stores its trace number counted from 1, while the manager's index counts from
    // 0: trace number 1 is at index 0. Zero or less means no trace.
    if (Prop_get_trace(p) > 0) {
      v.trace = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
      v.length = Trace_get_length(v.trace);
    }
    // Drops the text printed so far, so that it does not pile up over the many checks of a batch.
    out_text();
    return v;
  }
  DriverVerdict smt(const DriverConfig& c, node_ptr formula) {
    // A fresh property for each call: the entry point leaves a property that already has a verdict
    // untouched, so a shared one would repeat the first algorithm's answer.
    Prop_ptr p = property(formula, Prop_Invar);
    // Stays -1 if an error unwinds out of the call, so the check for 0 below fails too.
    int result = -1;
    EXPECT_TRUE(guarded([&] {
      result =
          Zoltrix_bmc_check_invar(env, p, kDriverMaxK, c.step, c.algorithm, c.incremental, false, c.extra, 0, nullptr);
    }));
    EXPECT_EQ(result, 0) << err_text();
    return verdict(p);
  }
};

TEST_P(ZoltBmcInvarHarnessTest, AlgorithmsAgreeWithReachabilityBddAndSat) {
  int proved = 0;
  int refuted = 0;
  int sat_compared = 0;
  int dumps = 0;
  const int batch = models_per_batch() / 2;
  for (int n = 0; n < batch; ++n) {
    // The first model uses the environment the fixture has just set up; each later one needs a new
    // one.
    if (n > 0) restart();
    // The seed depends only on batch and model number, so a failure can be reproduced: batch 2,
    // model 5 gives 91000 + 2000 + 5 = 93005.
    const unsigned seed = 91000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    std::vector<harness::Prop> invariants;
    const std::string text = zolt_harness_invariants(m, &invariants);
    SCOPED_TRACE(text);
    ASSERT_TRUE(start(text)) << problems;
    const std::vector<node_ptr> formulas = props(FlatHierarchy_get_invarspec(flat()));
    // Formulas and harness invariants are paired by position from here on, so a differing count
    // would compare unrelated properties.
    ASSERT_EQ(formulas.size(), invariants.size());
    // True when some reachable state has no successor. Paths then cannot always be prolonged to
    // the end of a falsification window.
    bool deadlocks = false;
    for (int i = 0; i < m.n_states; ++i) {
      deadlocks = deadlocks || (m.reach[static_cast<size_t>(i)] && m.succ[static_cast<size_t>(i)].empty());
    }
    for (size_t j = 0; j < invariants.size(); ++j) {
      // The brute-force answer: d is the number of steps from an initial state to the nearest
      // state violating the invariant, and negative if none is reachable.
      const harness::StateSet bad = m.complement(m.of(invariants[j]));
      const int d = zolt_harness_distance(m, bad);
      const bool holds = d < 0;
      SCOPED_TRACE(testing::Message() << "invariant " << invariants[j].text << " distance " << d);
      Prop_ptr bdd = property(formulas[j], Prop_Invar);
      ASSERT_TRUE(guarded([&] { Mc_CheckInvar_With_Strategy(env, bdd, MC_INVAR_FORWARD, nullptr, false); }));
      ASSERT_EQ(Prop_get_status(bdd), holds ? Prop_True : Prop_False);
      Prop_ptr sat = property(formulas[j], Prop_Invar);
      ASSERT_TRUE(guarded([&] { Bmc_GenSolveInvarZigzag(env, sat, kDriverMaxK); }));
      const DriverVerdict twin = verdict(sat);
      DriverVerdict zigzag;
      for (const DriverConfig& c : kDriverConfigs) {
        SCOPED_TRACE(c.name);
        const DriverVerdict v = smt(c, formulas[j]);
        if (c.algorithm == ZOLT_BMC_INVAR_ZIGZAG) zigzag = v;
        if (c.algorithm == ZOLT_BMC_INVAR_ZIGZAG || c.algorithm == ZOLT_BMC_INVAR_DUAL) {
          // The SAT zigzag keeps the same simple paths.
          EXPECT_EQ(v.status, twin.status);
          EXPECT_EQ(v.length, twin.length);
          ++sat_compared;
        }
        if (v.status == Prop_True) {
          EXPECT_TRUE(holds) << "proved, but reachable in " << d;
          // Falsification only searches for counterexamples, so running out of bounds must leave
          // the property undecided.
          EXPECT_FALSE(c.falsification());
          ++proved;
          continue;
        }
        // Example: with the window [3, 5], a bad state at distance 3 without successors lies on no
        // path of 5 steps, so a window search may pass over it. Such a miss is tolerated.
        const bool may_miss = c.windows() && deadlocks;
        // Classic induction is left out because it does not refute; a failed step leaves the
        // property unchecked.
        if (!holds && d <= kDriverMaxK && c.algorithm != ZOLT_BMC_INVAR_CLASSIC && !may_miss) {
          EXPECT_EQ(v.status, Prop_False) << "reachable in " << d;
        }
        if (v.status != Prop_False) continue;
        ++refuted;
        EXPECT_FALSE(holds);
        EXPECT_NE(c.algorithm, ZOLT_BMC_INVAR_CLASSIC);
        ASSERT_NE(v.trace, nullptr);
        const std::vector<int> path = states_of(m, v.trace);
        EXPECT_TRUE(is_execution(m, path));
        bool reaches_bad = false;
        // The state number can be negative, so it is tested before it is used as an index.
        for (int s : path) reaches_bad = reaches_bad || (s >= 0 && bad[static_cast<size_t>(s)]);
        EXPECT_TRUE(reaches_bad);
        // Length counts transitions: a bad state at distance 3 gives length 3 and four states, the
        // last of them bad. A windowed counterexample only has to pass through a bad state
        // somewhere.
        if (c.shortest()) {
          EXPECT_EQ(v.length, d);
          EXPECT_TRUE(!path.empty() && path.back() >= 0 && bad[static_cast<size_t>(path.back())]);
        }
        EXPECT_EQ(zolt_harness_smt_replay(sexp, zenc, v.trace, errmgr), v.length) << "the smt executor refuses it";
      }
      if (j != 0) continue;
      // The falsification problems of bounds 0 .. 3, dumped: each bound
      // before the counterexample unsatisfiable, the bound of the
      // counterexample satisfiable, for every solver.
      for (int format : {1, 2}) {
        TeldTempDir dir;
        // The driver replaces @k by the bound, giving each bound its own file, such as
        // f2_bmc_falsification.smtlib2 for bound 2 in format 2.
        const std::string templ = dir.str() + "/f@k";
        Prop_ptr p = property(formulas[j], Prop_Invar);
        ASSERT_TRUE(guarded([&] {
          Zoltrix_bmc_check_invar(env, p, 3, 1, ZOLT_BMC_INVAR_FALSIFICATION, false, false, false, format,
                                  templ.c_str());
        }));
        // verdict() runs, and drains the output, only for a refuted property; the call below
        // covers the other case.
        const int found = Prop_get_status(p) == Prop_False ? verdict(p).length : -1;
        out_text();
        EXPECT_EQ(found, d <= 3 ? d : -1);
        // The search stops at the counterexample, so there are no later dumps to read. For d = 2
        // the files 0, 1, 2 must answer unsat, unsat, sat; for d = 5 the files 0 to 3 are all
        // unsat.
        for (int k = 0; k <= (found < 0 ? 3 : found); ++k) {
          const std::string path =
              dir.file("f" + std::to_string(k) + "_bmc_falsification.smtlib" + std::to_string(format));
          const std::string expected = k == found ? "sat" : "unsat";
          if (format == 2) {
            EXPECT_EQ(driver_oracle("z3", path), expected) << path;
            EXPECT_EQ(driver_oracle("cvc5 --lang smt2", path, "(set-logic ALL)\n"), expected) << path;
          } else {
            // z3 and cvc5 no longer read SMT-LIB 1: the solver reads it back.
            std::FILE* f = std::fopen(path.c_str(), "r");
            ASSERT_NE(f, nullptr) << path;
            node_ptr back = Nil;
            bool answer = false;
            EXPECT_TRUE(guarded([&] {
              back = ZoltEnc_read_smt_formula(zenc, f, false);
              // Assertions of an earlier bound must go first: the unsatisfiable problem of bound 0
              // would otherwise make every later one unsatisfiable as well.
              ZoltEnc_reset_assertions(zenc);
              ZoltEnc_assert_expr(zenc, back);
              answer = ZoltEnc_solve(zenc) == ZOLT_SAT;
            }));
            // Outside the guarded call, so the file is closed even when reading or solving raised
            // an error.
            std::fclose(f);
            EXPECT_EQ(answer, k == found) << path;
          }
          ++dumps;
        }
      }
    }
    err_text();
  }
  std::printf("batch %d: %d proofs, %d counterexamples replayed, %d compared with SAT zigzag, %d dumps answered\n",
              GetParam(), proved, refuted, sat_compared, dumps);
}

// Instantiation is by fixture class, so these batches also drive the LTL test below.
INSTANTIATE_TEST_SUITE_P(Seeds, ZoltBmcInvarHarnessTest, ::testing::ValuesIn(harness_batches(0, 3)));

// LTL with all loopbacks against incremental SMT SBMC (the same verdict at
// the same bound: both look for the shortest lasso or prefix) and the BDD
// LTL checker, every counterexample replayed.
TEST_P(ZoltBmcInvarHarnessTest, LtlAgreesWithSbmcAndBdd) {
  constexpr int kLtlMaxK = 7;
  int refuted = 0;
  int compared = 0;
  const int batch = models_per_batch() / 2;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 93000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    // Done before the text is written, so that the model the engines load and the harness's own
    // model agree.
    m.compassion.clear();
    std::vector<harness::FormulaPtr> ltl;
    std::vector<std::string> sections;
    // The drivers take future formulas only.
    for (int attempt = 0; attempt < 12 && ltl.size() < 3; ++attempt) {
      // The size argument alternates between 2 and 3. Formulas with past operators are dropped, so
      // after 12 attempts there may be fewer than three.
      harness::FormulaPtr f = m.ltl(2 + attempt % 2);
      if (harness::Model::past_depth(f) > 0) continue;
      ltl.push_back(f);
      sections.push_back("LTLSPEC " + harness::text_of(f));
    }
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    ASSERT_TRUE(start(text)) << problems;
    const std::vector<node_ptr> formulas = ltl_props();
    // A counterexample without a loop is only a finite prefix, which in a model with deadlocks may
    // have no infinite continuation. The BDD checker is required to refute too only if there are
    // justice constraints or every reachable state is fair.
    const bool prefixes_sound = !m.justice.empty() || m.fair() == m.reach;
    for (size_t j = 0; j < ltl.size(); ++j) {
      SCOPED_TRACE(harness::text_of(ltl[j]));
      McSpec bdd = spec(formulas[j], "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bdd); }));
      const int bdd_lasso = bdd.status == 3 ? static_cast<int>(states_of(m, trace_of(bdd)).size()) : 0;
      out_text();
      Prop_ptr p = property(formulas[j], Prop_Ltl);
      ASSERT_TRUE(guarded([&] {
        EXPECT_EQ(Zoltrix_bmc_check_ltl(env, p, kLtlMaxK, Bmc_Utils_GetAllLoopbacks(), 0, false, 0, nullptr), 0);
      }));
      const DriverVerdict mine = verdict(p);
      Prop_ptr q = property(formulas[j], Prop_Ltl);
      ASSERT_TRUE(guarded([&] { Zolt_Sbmc_zigzag_incr(env, zenc, q, kLtlMaxK, true, false); }));
      const DriverVerdict twin = verdict(q);
      EXPECT_EQ(mine.status, twin.status);
      EXPECT_EQ(mine.length, twin.length);
      ++compared;
      // A lasso of n states has n - 1 transitions, so one of 8 states still fits bound 7 and has
      // to be found.
      if (bdd.status == 3 && bdd_lasso - 1 <= kLtlMaxK) {
        EXPECT_EQ(mine.status, Prop_False) << "the BDD checker's lasso has " << bdd_lasso << " states";
      }
      if (mine.status != Prop_False) continue;
      ++refuted;
      if (prefixes_sound) {
        EXPECT_EQ(bdd.status, 3);
      }
      EXPECT_TRUE(is_execution(m, states_of(m, mine.trace)));
      EXPECT_EQ(zolt_harness_smt_replay(sexp, zenc, mine.trace, errmgr), mine.length);
    }
    err_text();
  }
  std::printf("ltl batch %d: %d formulas compared with SMT SBMC, %d refuted\n", GetParam(), compared, refuted);
}

// ---- Integer and real variables -------------------------------------------------------------

class ZoltBmcInfiniteInvarHarnessTest : public ZoltBmcDriverTest, public testing::WithParamInterface<int> {};

TEST_P(ZoltBmcInfiniteInvarHarnessTest, AlgorithmsAgreeWithBruteForce) {
  int proved = 0;
  int refuted = 0;
  int infinite = 0;
  std::vector<unsigned> defaults;
  // Batch 2 gets the seeds 97020 to 97023, so the batches do not overlap.
  for (int s = 0; s < 4; ++s) defaults.push_back(static_cast<unsigned>(97000 + 10 * GetParam() + s));
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_BMC_DRIVER_SEEDS", defaults)) {
    harness::Model m(seed, true);
    m.generate();
    const std::string text = m.text({});
    SCOPED_TRACE(text);
    for (const harness::Var& v : m.vars) infinite += v.kind >= 3;
    restart();
    load(text);
    for (int r = 0; r < 2; ++r) {
      const harness::Prop inv = m.condition(1 + r);
      SCOPED_TRACE(inv.text);
      const harness::StateSet bad = m.complement(m.of(inv));
      const int d = zolt_harness_distance(m, bad);
      Prop_Status decided = Prop_NoStatus;
      for (const DriverConfig& c : kDriverConfigs) {
        SCOPED_TRACE(c.name);
        Prop_ptr p = invar(inv.text);
        const Run v = invar_check(p, c.algorithm, kDriverMaxK, c.step, c.incremental);
        ASSERT_TRUE(v.finished && v.result == 0) << v.err;
        if (v.status == Prop_True) {
          EXPECT_LT(d, 0);
          ++proved;
        }
        if (v.status == Prop_False) {
          EXPECT_GE(d, 0);
          if (c.shortest()) {
            EXPECT_EQ(v.length, d);
          }
          ++refuted;
        }
        // Windowed rows are excused altogether here, as this test does not look for deadlocks.
        if (d >= 0 && d <= kDriverMaxK && c.algorithm != ZOLT_BMC_INVAR_CLASSIC && !c.windows()) {
          EXPECT_EQ(v.status, Prop_False);
        }
        // The induction algorithms see the same simple paths.
        if (c.algorithm == ZOLT_BMC_INVAR_DUAL) decided = v.status;
        if (c.algorithm == ZOLT_BMC_INVAR_ZIGZAG) {
          EXPECT_EQ(v.status, decided);
        }
      }
    }
  }
  // Guards against an empty exercise: a batch whose models have no variable of kind 3 or above
  // fails.
  EXPECT_GT(infinite, 0);
  std::printf("infinite batch %d: %d proofs, %d refutations\n", GetParam(), proved, refuted);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ZoltBmcInfiniteInvarHarnessTest, testing::Range(0, 3));

}  // namespace
