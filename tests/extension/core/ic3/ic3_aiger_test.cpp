// The AIG IC3 drivers and the safety-LTL conversion: the syntactic safety
// test and the truncated conversion on the formulas that show them; and on
// the harness's random finite models, invariant verdicts equal to the
// explicit reachable states and to berkeley-abc's pdr on the same AIGER
// file, LTL verdicts (liveness engines, and safety formulas checked as
// invariants over their tableau) equal to the BDD checker's, every
// invariant counterexample an execution of the explicit model ending in a
// bad state that the "bdd" and "sat" executors replay.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "checker/core/compile/compileString.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/trace/exec_fixture.h"
#include "checker/core/wff/wff.h"
#include "extension/core/aig/Duz2Aig.h"
#include "extension/core/aig/aig.h"
#include "extension/core/ic3/Ic3Aiger.h"
#include "extension/core/ic3/Ltl2Invar.h"
#include "extension/core/ic3/ic3Pkg.h"

namespace {

class Ic3AigerTest : public HarnessTest {
 protected:
  void TearDown() override {
    drop_bool_fsm();
    HarnessTest::TearDown();
  }
  void drop_bool_fsm() {
    if (aig_started) Aig_quit(env);
    aig_started = false;
    if (bool_fsm == nullptr) return;
    exectest::release_bmc(env);
    bool_fsm = nullptr;
  }
  bool start(const std::string& text) {
    drop_bool_fsm();
    if (!load(text)) return false;
    Aig_init(env);
    aig_started = true;
    set_counter_examples(opts);
    // The machines, the boolean one too, and the "bdd" and "sat"
    // executors that replay the traces.
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    bool_fsm = MarvoEnv_get_bool_fsm(env);
    return true;
  }
  // Whether the "bdd" and "sat" executors replay the whole trace.
  testing::AssertionResult replays(Trace_ptr t) {
    for (const char* name : {"bdd", "sat"}) {
      CompleteTraceExecutor_ptr ex = TraceMgr_get_complete_trace_executor(traces(), name);
      if (ex == nullptr) return testing::AssertionFailure() << "no executor " << name;
      std::FILE* sink = std::tmpfile();
      BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(ex), sink);
      BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(ex), sink);
      int steps = -1;
      bool ok = false;
      const bool finished = ErrorMgr_protect(errmgr, [&] { ok = CompleteTraceExecutor_execute(ex, t, &steps); });
      std::fclose(sink);
      if (!finished || !ok || steps != Trace_get_length(t)) {
        return testing::AssertionFailure() << name << " replays " << steps << " of " << Trace_get_length(t);
      }
    }
    return testing::AssertionSuccess();
  }
  node_ptr expr(const char* text) {
    node_ptr e = Compile_compile_nextwff_from_string(env, st, text);
    EXPECT_NE(e, nullptr) << text << ": " << err_text();
    return Compile_FlattenSexp(st, e, Nil);
  }
  Prop_ptr ltl_prop(const std::string& text) {
    node_ptr f = Compile_compile_spec_from_string(env, st, text.c_str(), COMPILE_PROP_LTL);
    EXPECT_NE(f, nullptr) << text;
    return property(Compile_FlattenSexp(st, f, Nil), Prop_Ltl);
  }
  // pdr's verdict on the AIGER file of the invariant: "holds", "fails" or
  // what abc printed.
  std::string abc_pdr(Prop_ptr p) {
    const std::string path = std::string(std::tmpnam(nullptr)) + ".aig";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool written = false;
    EXPECT_TRUE(guarded([&] {
      Duz2Aig_ptr t = Duz2Aig_create(enc, bool_fsm);
      Duz2Aig_set_property(t, p);
      written = Duz2Aig_dump(t, f, true) != 0;
      Duz2Aig_destroy(t);
    }));
    std::fclose(f);
    if (!written) return "not written";
    std::string text;
    std::FILE* abc = popen(("berkeley-abc -c \"read " + path + "; pdr\" 2>&1").c_str(), "r");
    char buf[512];
    while (abc != nullptr && std::fgets(buf, sizeof buf, abc) != nullptr) text += buf;
    if (abc != nullptr) pclose(abc);
    std::remove(path.c_str());
    if (text.find("Property proved") != std::string::npos) return "holds";
    if (text.find("was asserted") != std::string::npos) return "fails";
    return text;
  }

  BoolSexpFsm_ptr bool_fsm = nullptr;
  bool aig_started = false;
};

TEST_F(Ic3AigerTest, SafetyIsReadFromTheSyntax) {
  ASSERT_TRUE(start("MODULE main\nVAR p : boolean; q : boolean;\n"));
  const std::pair<const char*, bool> cases[] = {
      {"G p", true},        {"p V q", true},      {"X p", true},           {"!(F p)", true},
      {"(F p) -> q", true}, {"Y p & H q", true},  {"F p", false},          {"p U q", false},
      {"!(G p)", false},    {"p <-> G q", false}, {"G (p -> F q)", false},
  };
  for (const auto& [text, safety] : cases) {
    EXPECT_EQ(Ltl2Invar_is_safety_prop(env, ltl_prop(text)), safety) << text;
  }
  // F under anything becomes TRUE; U becomes V over (left | right) with
  // its children as they are.
  NodeMgr_ptr nm = nodes;
  auto same = [](MarvoEnv_ptr, node_ptr f) { return f; };
  node_ptr p = expr("p");
  node_ptr fq = Wff_make_eventually(nm, expr("q"));
  EXPECT_EQ(Ltl2Invar_truncated2safety(env, Wff_make_until(nm, p, fq), same),
            Wff_make_releases(nm, fq, Wff_make_or(nm, p, fq)));
  node_ptr next_and = op(OP_NEXT, op(AND, p, fq));
  EXPECT_EQ(Ltl2Invar_truncated2safety(env, next_and, same), op(OP_NEXT, op(AND, p, Wff_make_truth(nm))));
}

TEST_F(Ic3AigerTest, ANonSafetyPropertyIsSkippedAndKeepsItsStatus) {
  ASSERT_TRUE(start("MODULE main\nVAR p : boolean;\nASSIGN init(p) := FALSE; next(p) := !p;\n"));
  Prop_ptr live = ltl_prop("F p");
  Prop_ptr safe = ltl_prop("G (p -> X !p)");
  EXPECT_EQ(Ltl2Invar_safetyltl2invar(env, live, enc), live);
  teld::Owned<Olist_destroy> list(Olist_create());
  Olist_append(list.get(), live);
  Olist_append(list.get(), safe);
  Ic3BrenloxOpts o;
  Ic3_brenlox_opts_init_invar(&o, env);
  ASSERT_TRUE(guarded([&] { EXPECT_EQ(Ic3_check_properties_as_invar_lib(env, list.get(), &o, enc, false), 0); }));
  EXPECT_EQ(Prop_get_status(live), Prop_Unchecked);
  EXPECT_NE(err_text().find("is not a safetyLTL property. Skipping it.\n"), std::string::npos);
  EXPECT_EQ(Prop_get_status(safe), Prop_True);
  out_text();
}

// What the engine holds after the options of a record, read back by the
// result callback.
struct Settings {
  std::vector<std::string> names;
  std::vector<std::string> values;
  int answer = -9;
};
void read_settings(Duz2Aig_ptr, brenlox_prover** h, int answer, void* data) {
  auto* s = static_cast<Settings*>(data);
  s->answer = answer;
  for (const std::string& n : s->names) {
    const char* v = brenlox_getopt(*h, n.c_str());
    s->values.push_back(v != nullptr ? v : "<none>");
  }
}

TEST_F(Ic3AigerTest, RecordsBecomeEngineSettingsAndARefusedOneFails) {
  ASSERT_TRUE(start("MODULE main\nVAR p : boolean;\nASSIGN init(p) := FALSE; next(p) := !p;\n"));
  Ic3BrenloxOpts o;
  Ic3_brenlox_opts_init_invar(&o, env);
  Settings invar{{"-u", "-p", "-d", "-m", "-v"}, {}};
  Prop_ptr p = property(expr("p | !p"), Prop_Invar);
  ASSERT_TRUE(guarded([&] {
    EXPECT_EQ(Ic3_aiger_check_invar_property_lib_extended(env, p, &o, enc, nullptr, nullptr, read_settings, &invar),
              nullptr);
  }));
  EXPECT_EQ(invar.values, (std::vector<std::string>{"4", "1", "2", "1", "0"}));
  EXPECT_EQ(invar.answer, 0);
  // With a result callback the driver gives no verdict.
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  // An engine name the collection does not know is not run as another.
  o.engine = "no-such-engine";
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Ic3_aiger_check_invar_property_lib(env, p, &o, enc); }));
  EXPECT_NE(err_text().find("the AIG engine refuses -a no-such-engine"), std::string::npos);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
}

class Ic3AigerHarnessTest : public Ic3AigerTest {};

TEST_P(Ic3AigerHarnessTest, VerdictsEqualTheExplicitCheckerBddAndAbc) {
  int proved = 0;
  int refuted = 0;
  int abc_runs = 0;
  int lassos = 0;
  const int batch = models_per_batch() / 3;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) {
      drop_bool_fsm();
      restart();
    }
    const unsigned seed = 97000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    // AIGER cannot say compassion.
    m.compassion.clear();
    const harness::Prop invariant = m.condition(2);
    const harness::FormulaPtr f = m.ltl(2);
    const std::string text = m.text({"LTLSPEC " + harness::text_of(f), "LTLSPEC G (" + invariant.text + ")"});
    SCOPED_TRACE(text);
    ASSERT_TRUE(start(text)) << problems;
    const std::vector<node_ptr> formulas = ltl_props();
    // The invariant: reachable states, abc's pdr.
    bool reachable_bad = false;
    for (int s = 0; s < m.n_states; ++s) reachable_bad |= m.reach[s] && !invariant.holds(m.state_of(s));
    Prop_ptr inv = property(car(formulas[1]), Prop_Invar);
    Ic3BrenloxOpts o;
    Ic3_brenlox_opts_init_invar(&o, env);
    Trace_ptr trace = nullptr;
    ASSERT_TRUE(guarded([&] { trace = Ic3_aiger_check_invar_property_lib(env, inv, &o, enc); }));
    out_text();
    EXPECT_EQ(Prop_get_status(inv), reachable_bad ? Prop_False : Prop_True);
    (reachable_bad ? refuted : proved) += 1;
    if (reachable_bad) {
      ASSERT_NE(trace, nullptr);
      const std::vector<int> states = states_of(m, trace);
      EXPECT_TRUE(is_execution(m, states));
      EXPECT_TRUE(replays(trace));
      EXPECT_FALSE(!states.empty() && states.back() >= 0 && invariant.holds(m.state_of(states.back())));
    }
    if (n % 2 == 0) {
      EXPECT_EQ(abc_pdr(property(car(formulas[1]), Prop_Invar)), reachable_bad ? "fails" : "holds");
      ++abc_runs;
    }
    // LTL: the BDD checker's verdict, by the liveness engines and, for a
    // safety formula, as an invariant over its tableau.
    for (std::size_t j = 0; j < formulas.size(); ++j) {
      node_ptr formula = formulas[j];
      McSpec bdd = spec(formula, "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bdd); }));
      out_text();
      Prop_ptr p = property(formula, Prop_Ltl);
      Ic3BrenloxOpts l;
      Ic3_brenlox_opts_init_ltl(&l, env);
      // The collection has no liveness-constraint extraction yet (the
      // LTL defaults ask for it): the check goes without.
      l.live_extract = false;
      ASSERT_TRUE(guarded([&] { Ic3_aiger_check_ltl_property_lib(env, p, &l, enc); })) << text_of(formula);
      const std::string said = out_text();
      EXPECT_EQ(static_cast<int>(Prop_get_status(p)), bdd.status) << "liveness " << text_of(formula) << "\n" << said;
      if (j == 0 && Prop_get_status(p) == Prop_False && Prop_get_trace(p) > 0) {
        // The trace ends in a copy of its loop's first state: a fair lasso
        // of the model on which the formula fails.
        Trace_ptr lasso_trace = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
        EXPECT_TRUE(replays(lasso_trace));
        const std::vector<int> st = states_of(m, lasso_trace);
        ASSERT_GE(st.size(), 2u);
        EXPECT_TRUE(is_execution(m, std::vector<int>(st.begin(), st.end() - 1)));
        bool lasso = false;
        for (std::size_t l = 0; l + 1 < st.size() && !lasso; ++l) {
          if (st[l] != st.back() || !m.step(m.state_of(st[st.size() - 2]), m.state_of(st[l]))) continue;
          std::vector<int> prefix(st.begin(), st.begin() + static_cast<long>(l));
          std::vector<int> cycle(st.begin() + static_cast<long>(l), st.end() - 1);
          lasso = m.loop_is_fair(cycle) && !m.ltl_on_lasso(f, prefix, cycle);
        }
        EXPECT_TRUE(lasso) << "no refuting fair lasso";
        ++lassos;
      }
      // The safety tableau takes no past operator that negation turns
      // into TRIGGERED: such formulas stay on the liveness road.
      const bool past = j == 0 && harness::Model::past_depth(f) > 0;
      if (Ltl2Invar_is_safety_prop(env, p) && m.justice.empty() && !past) {
        Prop_ptr q = property(formula, Prop_Ltl);
        teld::Owned<Olist_destroy> one(Olist_create());
        Olist_append(one.get(), q);
        ASSERT_TRUE(guarded([&] { Ic3_check_properties_as_invar_lib(env, one.get(), &o, enc, false); }));
        out_text();
        // Without justice and with every reachable state on an infinite
        // path, the safety tableau decides as the BDD checker.
        if (m.fair() == m.reach) {
          EXPECT_EQ(static_cast<int>(Prop_get_status(q)), bdd.status) << "as invariant " << text_of(formula);
        }
      }
    }
  }
  EXPECT_GT(abc_runs, 0);
  std::printf("aig batch %d: %d invariants proved, %d refuted, %d abc runs, %d lassos\n", GetParam(), proved, refuted,
              abc_runs, lassos);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Ic3AigerHarnessTest, ::testing::ValuesIn(harness_batches(0, 3)));

}  // namespace

// ---- The external portfolio in SAT mode, played by scripts ---------------------------

namespace {

class Ic3AigerPortfolioTest : public Ic3AigerTest {
 protected:
  void TearDown() override {
    for (const std::string& f : scripts) std::remove(f.c_str());
    Ic3AigerTest::TearDown();
  }
  void portfolio(const std::string& body) {
    char name[] = "/tmp/ic3-portfolio-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string text = "#!/bin/sh\n" + body + "\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    chmod(name, 0700);
    scripts.push_back(name);
    Ic3_init(env);
    OptsHandler_set_option_value(opts, "ic3.portfolio_exe", name);
  }
  std::vector<std::string> scripts;
};

TEST_F(Ic3AigerPortfolioTest, TheWitnessIsReadAndCheckedAgainstTheModel) {
  ASSERT_TRUE(start("MODULE main\nVAR p : boolean;\nASSIGN init(p) := FALSE; next(p) := !p;\n"));
  Ic3BrenloxOpts o;
  Ic3_brenlox_opts_init_invar(&o, env);
  // The child sees the model and the mode on its command line.
  portfolio(
      "[ \"$1 $2 $3\" = '--sat -c single' ] || exit 9; head -1 | grep -q '^aag ' || exit 8; cat > /dev/null; "
      "echo 'u 1 pdr' >&2; echo '. pdr' >&2; printf '1\\n2 0 0\\n'");
  Prop_ptr p = property(expr("p"), Prop_Invar);
  Trace_ptr t = nullptr;
  ASSERT_TRUE(guarded([&] { t = Ic3_aiger_check_property_portfolio(env, p, &o, enc); }));
  EXPECT_EQ(out_text(), "-- engine pdr reached bound 1\n-- solution found by engine pdr\n");
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(Trace_get_desc(t), "PDR counterexample");
  // Literals beyond the model, and a loop index beyond the frames, are
  // refused.
  for (const char* witness : {"1\\n99999 0 0\\n", "1\\n2 x 0\\n"}) {
    portfolio(std::string("cat > /dev/null; echo '. pdr' >&2; printf '") + witness + "'");
    Prop_ptr q = property(expr("p"), Prop_Invar);
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Ic3_aiger_check_property_portfolio(env, q, &o, enc); }));
    EXPECT_NE(err_text().find("error -1 while executing brenlox"), std::string::npos) << witness;
    EXPECT_EQ(Prop_get_status(q), Prop_Unchecked);
    out_text();
  }
  Ic3BrenloxOpts l;
  Ic3_brenlox_opts_init_ltl(&l, env);
  portfolio("[ \"$3\" = live ] || exit 9; cat > /dev/null; echo '. k' >&2; printf '1\\n5 2 0 3 0 0\\n'");
  Prop_ptr live = ltl_prop("G F p");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Ic3_aiger_check_property_portfolio(env, live, &l, enc); }));
  EXPECT_NE(err_text().find("error -1 while executing brenlox"), std::string::npos);
  out_text();
  // Verdict 0: true, no trace.
  portfolio("cat > /dev/null; echo '. pdr' >&2; echo 0");
  Prop_ptr r = property(expr("p | !p"), Prop_Invar);
  ASSERT_TRUE(guarded([&] { EXPECT_EQ(Ic3_aiger_check_property_portfolio(env, r, &o, enc), nullptr); }));
  EXPECT_EQ(Prop_get_status(r), Prop_True);
  out_text();
}

}  // namespace
