// Interpolation-based invariant checking against independent answers on
// the cross-engine harness's random models: both methods agree with
// brute-force reachability and BDD invariant checking, with
// counterexamples of the shortest length that the "smt" executor replays;
// every inductive invariant McMillan's method returns is a certificate z3
// accepts (it holds the initial states, is closed under the transitions
// and implies the property), and every interpolant either method uses is
// one (A implies it, it contradicts B, it speaks of their shared symbols
// only). Models with integer and real variables: brute force.
#include <cstdio>
#include <set>
#include <sstream>

#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/mcInvar.h"
#include "checker/core/trace/exec_fixture.h"
#include "extension/core/zoltrix/bmc/zoltBmcItp.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "smt/solver_process.h"
#include "zolt_bmc_driver_fixture.h"
#include "zolt_bmc_invar_harness.h"
#include "zolt_harness_fixture.h"

namespace {

// The bound handed to both methods. A bad state at distance 0 to 6 must be found; at distance 7 or
// more a run may end undecided, but it may not claim a proof.
constexpr int kItpMaxK = 6;

// z3's first line on the SMT-LIB 2 text of f with a check.
std::string itp_z3(zolt_env instance, zolt_term f) {
  char* text = zolt_to_smtlib2(instance, f);
  // The placeholder can never equal "unsat", so a term that cannot be printed fails the caller's
  // comparison instead of passing it.
  if (text == nullptr) return "<no SMT-LIB text>";
  std::string script = std::string(text) + "\n(check-sat)\n";
  zolt_free(text);
  const std::string answer = smt_test::run_solver_text("z3", script);
  // Without a newline find gives npos and substr keeps the whole answer.
  return answer.substr(0, answer.find('\n'));
}

// The constants a term declares when printed.
std::set<std::string> itp_symbols(zolt_env instance, zolt_term t) {
  std::set<std::string> out;
  char* text = zolt_to_smtlib2(instance, t);
  if (text == nullptr) return out;
  std::istringstream in(text);
  // The stream holds its own copy of the text, so the buffer can be freed before the lines are
  // read.
  zolt_free(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string head = "(declare-fun ";
    if (line.compare(0, head.size(), head) != 0) continue;
    // The name runs from the end of the head to the next space: "(declare-fun x () Int)" yields
    // "x".
    out.insert(line.substr(head.size(), line.find(' ', head.size()) - head.size()));
  }
  return out;
}

// Checks the first `per_run` interpolants of each run the engines hand to
// the observer (z3 takes its time), counted per method.
struct ItpChecker {
  int per_run = 2;
  // What remains of the current run's budget. The test refills it before each checked run; at 0
  // the observer ignores what it is handed.
  int left = 0;
  int method = 0;  // 0 sequence, 1 McMillan
  int checked[2] = {0, 0};
  // Static, so that it can serve as a plain callback; the checker itself travels through data and
  // must outlive its registration.
  static void observe(void* data, zolt_env e, const zolt_term* a, size_t na, const zolt_term* b, size_t nb,
                      zolt_term itp) {
    auto* self = static_cast<ItpChecker*>(data);
    if (self->left <= 0) return;
    --self->left;
    ++self->checked[self->method];
    // Both conjunctions start from true, so an empty side stands for true and the checks below
    // still make sense.
    zolt_term all_a = zolt_make_true(e);
    for (size_t i = 0; i < na; ++i) all_a = zolt_make_and(e, all_a, a[i]);
    zolt_term all_b = zolt_make_true(e);
    for (size_t i = 0; i < nb; ++i) all_b = zolt_make_and(e, all_b, b[i]);
    // An implication holds when its negation has no model, hence "unsat" for A together with the
    // negated interpolant.
    EXPECT_EQ(itp_z3(e, zolt_make_and(e, all_a, zolt_make_not(e, itp))), "unsat") << "A does not imply it";
    EXPECT_EQ(itp_z3(e, zolt_make_and(e, itp, all_b)), "unsat") << "it does not contradict B";
    const std::set<std::string> sa = itp_symbols(e, all_a);
    const std::set<std::string> sb = itp_symbols(e, all_b);
    // Symbols are taken from the whole conjunctions, so it is enough that one formula on each side
    // mentions the symbol.
    for (const std::string& s : itp_symbols(e, itp)) {
      EXPECT_TRUE(sa.count(s) != 0 && sb.count(s) != 0) << s << " is not shared";
    }
  }
};

class ZoltBmcItpHarnessTest : public ZoltHarnessTest {
 protected:
  void TearDown() override {
    // The observer points at a checker local to the test body. A failed ASSERT leaves the body
    // before its own reset, so the pointer is cleared here too, while the environment still
    // exists.
    zolt_bmc_itp_set_observer(env, nullptr, nullptr);
    ZoltHarnessTest::TearDown();
  }
  // Loads the model first, because the encoder is built over the encoding of the loaded variables;
  // on a failed load no new encoder is made.
  bool start(const std::string& text) {
    if (!load_model(text)) return false;
    set_counter_examples(opts);
    zenc = zolt_bmc_new_encoder(enc);
    return true;
  }
  // z3 accepts R as the inductive invariant of p.
  void certify(node_ptr r, node_ptr p) {
    ExprMgr_ptr em = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    zolt_env e = ZoltEnc_get_environment(zenc);
    auto at = [&](node_ptr x, int t) { return ZoltBmc_untimed_expr_to_time(em, x, t); };
    auto term = [&](node_ptr x) { return ZoltEnc_expr_to_term(zenc, x); };
    // Each claim is the negation of one proof obligation: an initial state outside R, a step from
    // R to a state outside R, and a state of R that violates p. The step uses the path without the
    // initial condition, since closure must hold from every state of R; with the initial condition
    // it would only cover the first step of an execution.
    const node_ptr claims[] = {
        ExprMgr_and(em, ZoltBmc_Model_GetInit0(zenc, sexp), ExprMgr_not(em, at(r, 0))),
        ExprMgr_and(em, ExprMgr_and(em, at(r, 0), ZoltBmc_Model_GetPathNoInit(zenc, sexp, 1)),
                    ExprMgr_not(em, at(r, 1))),
        ExprMgr_and(em, ExprMgr_and(em, at(r, 0), ZoltBmc_Model_GetInvarAtTime(zenc, sexp, 0)),
                    ExprMgr_not(em, at(p, 0))),
    };
    for (node_ptr c : claims) EXPECT_EQ(itp_z3(e, term(c)), "unsat") << text_of(r);
  }
};

TEST_P(ZoltBmcItpHarnessTest, BothMethodsAgreeWithReachabilityAndBdd) {
  int proved = 0;
  int refuted = 0;
  int certified = 0;
  ItpChecker checker;
  const int batch = models_per_batch() / 2;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    // Each batch has its own range of seeds: batch 1, model 2 uses 95000 + 1000 + 2 = 96002.
    const unsigned seed = 95000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    std::vector<harness::Prop> invariants;
    const std::string text = zolt_harness_invariants(m, &invariants);
    SCOPED_TRACE(text);
    ASSERT_TRUE(start(text)) << problems;
    zolt_bmc_itp_set_observer(env, &ItpChecker::observe, &checker);
    // Formulas and invariants are paired by index, so this list has to keep the order in which the
    // INVARSPEC sections were written.
    const std::vector<node_ptr> formulas = props(FlatHierarchy_get_invarspec(flat()));
    for (size_t j = 0; j < invariants.size(); ++j) {
      const harness::StateSet bad = m.complement(m.of(invariants[j]));
      const int d = zolt_harness_distance(m, bad);
      SCOPED_TRACE(testing::Message() << "invariant " << invariants[j].text << " distance " << d);
      Prop_ptr bdd = property(formulas[j], Prop_Invar);
      ASSERT_TRUE(guarded([&] { Mc_CheckInvar_With_Strategy(env, bdd, MC_INVAR_FORWARD, nullptr, false); }));
      // Brute force and BDDs must agree before either is used to judge the interpolation methods.
      ASSERT_EQ(Prop_get_status(bdd), d < 0 ? Prop_True : Prop_False);
      for (int algorithm : {ZOLT_BMC_INVAR_ITP_SEQUENCE, ZOLT_BMC_INVAR_ITP_MCMILLAN}) {
        SCOPED_TRACE(algorithm == ZOLT_BMC_INVAR_ITP_SEQUENCE ? "sequence" : "McMillan");
        // Each run gets a property of its own: the engines leave an already decided property
        // alone, so reusing one would skip the second method.
        Prop_ptr p = property(formulas[j], Prop_Invar);
        checker.method = algorithm == ZOLT_BMC_INVAR_ITP_SEQUENCE ? 0 : 1;
        checker.left = checker.per_run;
        int result = -1;
        ASSERT_TRUE(guarded([&] {
          result = Zoltrix_bmc_check_invar(env, p, kItpMaxK, 1, algorithm, false, false, false, 0, nullptr);
        }));
        EXPECT_EQ(result, 0) << err_text();
        out_text();
        const Prop_Status status = Prop_get_status(p);
        // Only a distance within the bound forces a verdict. For -1 or a distance above 6, staying
        // undecided is accepted.
        if (d >= 0 && d <= kItpMaxK) {
          EXPECT_EQ(status, Prop_False);
        }
        if (status == Prop_True) {
          EXPECT_LT(d, 0);
          ++proved;
        }
        if (status != Prop_False) continue;
        ++refuted;
        EXPECT_GE(d, 0);
        ASSERT_GT(Prop_get_trace(p), 0);
        // Trace numbers on the property start at 1 and indices in the manager at 0, so trace 1 is
        // found at index 0.
        Trace_ptr t = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
        // The length counts transitions, so equality with d shows that the counterexample is a
        // shortest one; a violation in an initial state has length 0.
        EXPECT_EQ(Trace_get_length(t), d);
        const std::vector<int> path = states_of(m, t);
        EXPECT_TRUE(is_execution(m, path));
        // A genuine execution is not enough: its last state must also violate the invariant.
        EXPECT_TRUE(!path.empty() && path.back() >= 0 && bad[static_cast<size_t>(path.back())]);
        EXPECT_EQ(zolt_harness_smt_replay(sexp, zenc, t, errmgr), d);
      }
      // Only an invariant that holds has a proof to certify.
      if (d >= 0) continue;
      // The inductive invariant of a proof, certified.
      teld::Owned<ZoltEnc_destroy> itp(zolt_bmc_new_encoder_ext(enc, true, std::vector<const char*>{nullptr}.data()));
      Prop_ptr p = property(formulas[j], Prop_Invar);
      node_ptr r = Nil;
      // With no budget left, the interpolants of this extra run are neither checked nor counted.
      checker.left = 0;
      ASSERT_TRUE(guarded([&] { ZoltBmc_SolveInvar_interpolants_proof(env, itp.get(), p, 2 * kItpMaxK, &r, true); }));
      out_text();
      // The proof run may stay undecided even at the doubled bound of 12; there is then no
      // invariant to certify.
      if (Prop_get_status(p) != Prop_True) continue;
      ASSERT_NE(r, Nil);
      certify(r, formulas[j]);
      ++certified;
    }
    zolt_bmc_itp_set_observer(env, nullptr, nullptr);
    err_text();
  }
  // Guards against an empty success: both methods must have handed over at least one interpolant.
  EXPECT_GT(checker.checked[0], 0);
  EXPECT_GT(checker.checked[1], 0);
  std::printf(
      "batch %d: %d proofs, %d counterexamples replayed, %d fixpoints certified, %d + %d interpolants "
      "(sequence + McMillan) checked\n",
      GetParam(), proved, refuted, certified, checker.checked[0], checker.checked[1]);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ZoltBmcItpHarnessTest, ::testing::ValuesIn(harness_batches(0, 3)));

// ---- Integer and real variables -------------------------------------------------------------

class ZoltBmcInfiniteItpHarnessTest : public ZoltBmcDriverTest, public testing::WithParamInterface<int> {};

// Here brute force is the only reference: verdicts and counterexample lengths are compared,
// without BDD checking, replay or certificates.
TEST_P(ZoltBmcInfiniteItpHarnessTest, BothMethodsAgreeWithBruteForce) {
  int proved = 0;
  int refuted = 0;
  int models = 0;
  std::vector<unsigned> defaults;
  // Four default seeds per batch, with batches ten apart so that they do not overlap: batch 2
  // takes 99020 to 99023.
  for (int s = 0; s < 4; ++s) defaults.push_back(static_cast<unsigned>(99000 + 10 * GetParam() + s));
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_ITP_SEEDS", defaults)) {
    harness::Model m(seed, true);
    m.generate();
    bool integers = false;
    bool reals = false;
    for (const harness::Var& v : m.vars) {
      integers = integers || v.kind == 3;
      reals = reals || v.kind == 4;
    }
    // Integers and reals together are refused.
    if (integers && reals) continue;
    // Counted after the skip, so the final check fails if no seed gave a usable model.
    ++models;
    const std::string text = m.text({});
    SCOPED_TRACE(text);
    restart();
    load(text);
    for (int r = 0; r < 2; ++r) {
      const harness::Prop inv = m.condition(1 + r);
      SCOPED_TRACE(inv.text);
      const int d = zolt_harness_distance(m, m.complement(m.of(inv)));
      for (int algorithm : {ZOLT_BMC_INVAR_ITP_SEQUENCE, ZOLT_BMC_INVAR_ITP_MCMILLAN}) {
        const Run v = invar_check(invar(inv.text), algorithm, kItpMaxK);
        ASSERT_TRUE(v.finished && v.result == 0) << v.err;
        if (d >= 0 && d <= kItpMaxK) {
          EXPECT_EQ(v.status, Prop_False);
        }
        if (v.status == Prop_True) {
          EXPECT_LT(d, 0);
          ++proved;
        }
        if (v.status == Prop_False) {
          // The reported counterexample must be as short as the one brute force finds.
          EXPECT_EQ(v.length, d);
          ++refuted;
        }
      }
    }
  }
  EXPECT_GT(models, 0);
  std::printf("infinite batch %d: %d models, %d proofs, %d refutations\n", GetParam(), models, proved, refuted);
}

// Batches 0, 1 and 2, which makes twelve models at most with the default seeds.
INSTANTIATE_TEST_SUITE_P(Seeds, ZoltBmcInfiniteItpHarnessTest, testing::Range(0, 3));

}  // namespace
