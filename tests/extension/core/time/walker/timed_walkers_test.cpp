// The timed walkers the time package installs: the types of the timed
// operators and their reports, intervals, URGENT, the printers, the
// dependencies of timed operators, and the hierarchy dumpers written and
// read back.
#include <string>
#include <vector>

#include "../untime/untime_fixture.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "extension/core/time/TimedCompile.h"
#include "extension/core/time/timePkg.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "kit/Owned.h"
#include "teld_test_capture.h"

namespace {

// One variable for each kind of operand: the clock x, the boolean p and the integer n, which
// serves as the ill-typed operand in most refusals. The URGENT constraint is there for the dumpers
// to write.
const char* kDiscrete =
    "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; p : boolean; n : 0..5;\n"
    "INIT x = 0\nURGENT p;\n";

// Tests load a model by flattening its text, then put expressions to the type checker, the
// printers and the dependency walker, or dump the whole hierarchy. The timed expressions are
// mostly built node by node with op, which bypasses the parser, so that ill-typed operands and
// timed operators in an untimed model still reach the walker under test. A test that loads a
// second model calls restart first.
class TimedWalkersTest : public TimedModelTest {
 protected:
  // False covers both ways to fail: an error that leaves the protected region, and a flatten that
  // returns a status other than 0. The error text goes to stderr, so it is consumed here and
  // callers that expect a refusal test the result only.
  bool load_model(const char* text) {
    int status = -1;
    const bool ok = guarded([&] { status = flatten(text); }) && status == 0;
    if (!ok) std::fprintf(stderr, "not loaded: %s\n", err_text().c_str());
    return ok;
  }
  // Reads an untimed model: timed constructs are off.
  bool load_untimed(const char* text) {
    // The option has to be off before the text is read, so it is cleared ahead of load_model.
    OptsHandler_set_bool_option_value(opts, "timed_enabled", false);
    return load_model(text);
  }
  TypeChecker_ptr checker() { return SymbTable_get_type_checker(st); }
  // The type of e; the error stream keeps what the checker reported.
  SymbType_ptr type_of(node_ptr e) {
    // An ill-typed expression does not leave the protected region: the checker returns an error
    // type and writes its report. The region must therefore end normally even in the tests that
    // expect a refusal.
    SymbType_ptr t = nullptr;
    EXPECT_TRUE(guarded([&] { t = TypeChecker_get_expression_type(checker(), e, Nil); }));
    return t;
  }
  node_ptr var(const char* name) { return qualified(name); }
  node_ptr inf() { return op(PLUS_INFINITY, Nil); }
  node_ptr interval(node_ptr low, node_ptr high) { return op(TWODOTS, low, high); }
  std::string sexp_of(node_ptr n) {
    // The string is the caller's to free, so it is copied before MMfree.
    char* s = sprint_node(MarvoEnv_get_sexp_printer(env), n);
    std::string text = s != nullptr ? s : "";
    MMfree(s);
    return text;
  }
  std::string dump_model(HrcDumperFormat format) {
    // The hierarchy comes from the environment, so the dump shows the model loaded last. The
    // format alone selects the dumper.
    auto* root = static_cast<HrcNode_ptr>(MarvoEnv_get_value(env, ENV_HRC_HIERARCHY));
    TeldCapture dumped;
    HrcDumper_ptr dumper = Hrc_create_dumper_from_type(env, dumped.give(), format);
    EXPECT_TRUE(guarded([&] { Hrc_DumpModel(root, dumper); }));
    std::string text = dumped.text();
    HrcDumper_destroy(dumper);
    return text;
  }
};

TEST_F(TimedWalkersTest, TimedOperatorsTakeBooleanOperands) {
  ASSERT_TRUE(load_model(kDiscrete));
  EXPECT_TRUE(SymbType_is_clock(type_of(op(TIME, Nil))));
  EXPECT_TRUE(SymbType_is_clock(type_of(op(TIME_UNTIL, var("p")))));
  EXPECT_TRUE(SymbType_is_boolean(type_of(op(X_TILDE, var("p")))));
  // Empties the error stream, so that the report read below belongs to time_until(n) alone.
  err_text();
  EXPECT_TRUE(SymbType_is_error(type_of(op(TIME_UNTIL, var("n")))));
  const std::string report = err_text();
  EXPECT_NE(report.find("illegal operand type of \"time_until\" : "), std::string::npos) << report;
  EXPECT_TRUE(SymbType_is_error(type_of(op(Y_TILDE, var("n")))));
  EXPECT_NE(err_text().find("illegal operand types of \"Y~\" : "), std::string::npos);
}

TEST_F(TimedWalkersTest, BackwardCompatibilityWithoutWarningsLetsOldStyleOperandsPass) {
  ASSERT_TRUE(load_model(kDiscrete));
  set_backward_comp(opts);
  unset_type_checking_warning_on(opts);
  // Drops what loading may have written; the comparison with "" below would otherwise see it.
  err_text();
  // An integer operand is of the old style: accepted silently.
  EXPECT_TRUE(SymbType_is_clock(type_of(op(TIME_UNTIL, var("n")))));
  EXPECT_EQ(err_text(), "");
  // Both switches live in the shared options, so they are turned back before the test ends.
  unset_backward_comp(opts);
  set_type_checking_warning_on(opts);
}

TEST_F(TimedWalkersTest, ATimedOperatorInAnUntimedModelIsRefused) {
  ASSERT_TRUE(load_untimed("MODULE main\nVAR p : boolean;\n"));
  // Makes sure the model was taken as untimed, since the refusal below depends on that and not on
  // the operand p, which is a valid boolean.
  ASSERT_EQ(Timed_time_domain(env), 1);
  err_text();
  EXPECT_TRUE(SymbType_is_error(type_of(op(TIME_SINCE, var("p")))));
  const std::string report = err_text();
  EXPECT_NE(report.find("illegal expression in untimed model: 'time_since(p)'\n"), std::string::npos) << report;
}

// The operand is the first child of the operator and the interval the second. The last three cases
// each break one rule: 0.5 is no bound in discrete time, n is a variable and not a constant, and
// in G [0, 3] n the interval is good but the operand is an integer.
TEST_F(TimedWalkersTest, IntervalsAreConstantsOfTheTimeDomain) {
  ASSERT_TRUE(load_model(kDiscrete));
  node_ptr p = var("p");
  struct Case {
    const char* what;
    node_ptr expr;
    bool good;
  } cases[] = {
      {"G [2, +oo) p", op(OP_GLOBAL, p, interval(num(2), inf())), true},
      {"F [0, 3] p", op(OP_FUTURE, p, interval(num(0), num(3))), true},
      {"G [0.5, 3] p", op(OP_GLOBAL, p, interval(expr("0.5"), num(3))), false},
      {"G [0, n] p", op(OP_GLOBAL, p, interval(num(0), var("n"))), false},
      {"G [0, 3] n", op(OP_GLOBAL, var("n"), interval(num(0), num(3))), false},
  };
  for (const Case& c : cases) {
    SymbType_ptr t = type_of(c.expr);
    EXPECT_EQ(!SymbType_is_error(t), c.good) << c.what;
  }
}

TEST_F(TimedWalkersTest, ModOfAClockIsAnIntegerInDiscreteTimeOnly) {
  ASSERT_TRUE(load_model(kDiscrete));
  EXPECT_TRUE(SymbType_is_integer(type_of(op(MOD, var("x"), num(5)))));
  // The time domain belongs to the loaded model, so the same expression is tried again on a
  // continuous one after a restart.
  restart();
  ASSERT_TRUE(load_model("@TIME_DOMAIN continuous\nMODULE main\nVAR x : clock;\n"));
  EXPECT_TRUE(SymbType_is_error(type_of(op(MOD, var("x"), num(5)))));
}

TEST_F(TimedWalkersTest, UrgentTakesABoolean) {
  ASSERT_TRUE(load_model(kDiscrete));
  EXPECT_FALSE(SymbType_is_error(type_of(op(URGENT, var("p")))));
  err_text();
  EXPECT_TRUE(SymbType_is_error(type_of(op(URGENT, var("n")))));
  EXPECT_NE(err_text().find("illegal type of URGENT expression : "), std::string::npos);
  // A model whose URGENT is an integer is refused at flattening.
  restart();
  EXPECT_FALSE(load_model("@TIME_DOMAIN discrete\nMODULE main\nVAR n : 0..5;\nURGENT n;\n"));
}

TEST_F(TimedWalkersTest, TimedKindsPrintInBothForms) {
  ASSERT_TRUE(load_model(kDiscrete));
  node_ptr p = var("p");
  EXPECT_EQ(text_of(op(TIME, Nil)), "time");
  EXPECT_EQ(text_of(op(TIME_UNTIL, p)), "time_until(p)");
  EXPECT_EQ(text_of(op(LT, op(TIME_SINCE, p), num(3))), "time_since(p) < 3");
  // An upper bound of -1 stands for no upper bound in a timed model: the pair 3 and -1 prints as
  // [3,+oo), with a round bracket because infinity is not included.
  EXPECT_EQ(text_of(op(OP_GLOBAL, p, interval(num(3), num(-1)))), " G [3,+oo) p");
  EXPECT_EQ(text_of(op(X_TILDE, p)), " X~ p");
  // Under a temporal operator the timed next is enclosed.
  EXPECT_EQ(text_of(op(OP_GLOBAL, op(X_TILDE, p), Nil)), " G ( X~ p)");
  // Only the opening is compared, which leaves the form of the printed operand free.
  EXPECT_NE(sexp_of(op(TIME_UNTIL, p)).find("(TIME_UNTIL( "), std::string::npos);
  EXPECT_NE(sexp_of(op(TIME, Nil)).find("(TIME)"), std::string::npos);
  // In an untimed model the bound -1 is the extension layer's number.
  restart();
  ASSERT_TRUE(load_untimed("MODULE main\nVAR p : boolean;\n"));
  EXPECT_EQ(text_of(op(OP_GLOBAL, var("p"), interval(num(3), num(-1)))).find("+oo"), std::string::npos);
}

TEST_F(TimedWalkersTest, TimedOperatorsDependOnTheirOperands) {
  ASSERT_TRUE(load_model(kDiscrete));
  Set_t deps = nullptr;
  ASSERT_TRUE(guarded([&] { deps = Formula_GetDependencies(st, op(TIME, Nil), Nil); }));
  EXPECT_TRUE(Set_IsEmpty(deps));
  // Released before deps is assigned again, since each query hands its caller a set to release.
  Set_ReleaseSet(deps);
  // The walk passes through the timed operator and the conjunction below it, and collects p and x:
  // two members.
  ASSERT_TRUE(guarded([&] { deps = Formula_GetDependencies(st, op(TIME_UNTIL, op(AND, var("p"), var("x"))), Nil); }));
  EXPECT_EQ(Set_GiveCardinality(deps), 2);
  EXPECT_TRUE(Set_IsMember(deps, var("p")));
  Set_ReleaseSet(deps);
}

TEST_F(TimedWalkersTest, DumpersWriteTheTimedModelBack) {
  ASSERT_TRUE(load_model(kDiscrete));
  const std::string duz = dump_model(HRC_DUMP_FORMAT_DUZ);
  // The line breaks on both sides pin the annotation to a line of its own.
  EXPECT_NE(duz.find("\n@TIME_DOMAIN discrete\n"), std::string::npos) << duz;
  EXPECT_NE(duz.find("x : clock;"), std::string::npos) << duz;
  EXPECT_NE(duz.find("URGENT p;"), std::string::npos) << duz;
  const std::string xml = dump_model(HRC_DUMP_FORMAT_XML);
  EXPECT_NE(xml.find(" time_domain=\"discrete\">"), std::string::npos) << xml;
  // The match stops before the line number, whose value depends on the layout of the model text.
  EXPECT_NE(xml.find("<Urgent lineno="), std::string::npos) << xml;
  // Read back and written again: the same text.
  restart();
  ASSERT_TRUE(load_model(duz.c_str()));
  // The dump is compared with a dump and not with kDiscrete, because the dumper has its own
  // layout. Equality shows that reading loses nothing the dumper writes.
  EXPECT_EQ(dump_model(HRC_DUMP_FORMAT_DUZ), duz);
  // The non-continuous variant of a type, in both formats.
  restart();
  ASSERT_TRUE(load_model("@TIME_DOMAIN continuous\nMODULE main\nVAR x : clock; r : real noncontinuous;\n"));
  EXPECT_NE(dump_model(HRC_DUMP_FORMAT_DUZ).find("r : real noncontinuous;"), std::string::npos);
  EXPECT_NE(dump_model(HRC_DUMP_FORMAT_XML).find("<type>real noncontinuous</type>"), std::string::npos);
  // An untimed model: no annotation, no attribute.
  restart();
  ASSERT_TRUE(load_untimed("MODULE main\nVAR p : boolean;\n"));
  EXPECT_EQ(dump_model(HRC_DUMP_FORMAT_DUZ).find("@TIME_DOMAIN"), std::string::npos);
  EXPECT_EQ(dump_model(HRC_DUMP_FORMAT_XML).find("time_domain"), std::string::npos);
}

TEST_F(TimedWalkersTest, SetUpWithoutTimeInstallsNothing) {
  ASSERT_TRUE(load_untimed("MODULE main\nVAR p : boolean;\n"));
  // A result of 1 means that there was no time to set up, and the environment stays without a
  // translation. A timed model gives 0 and leaves one there.
  EXPECT_EQ(TimePkg_setup_time(env), 1);
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_TRANSLATE_UNTIME));
  restart();
  ASSERT_TRUE(load_model(kDiscrete));
  ASSERT_EQ(TimePkg_setup_time(env), 0);
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_TRANSLATE_UNTIME));
  TraceMgr_ptr mgr = traces();
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(mgr, "timed"), "Timed SMT complete trace execution");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(mgr, "timed_r"), "Timed SMT partial trace execution (restart)");
  // A second set-up replaces the first; the executors follow it.
  ASSERT_EQ(TimePkg_setup_time(env), 0);
  // Fetched anew by name, because a pointer obtained before the second set-up could belong to the
  // executors it replaced.
  EXPECT_NE(TraceMgr_get_partial_trace_executor(mgr, "timed"), nullptr);
}

}  // namespace

namespace {

// Timed properties checked on the installed untiming by each engine, the
// engines agreeing, and every counterexample a timed trace the "timed"
// executor replays.
class TimedChecksTest : public TimedWalkersTest {
 protected:
  void TearDown() override {
    // The properties were created in the environment, so they go before the base class takes that
    // down.
    for (Prop_ptr p : made) Prop_destroy(p);
    made.clear();
    TimedWalkersTest::TearDown();
  }
  Prop_ptr prop(const char* text, PropType type) {
    // The fixture keeps ownership through made, and the returned pointer is only borrowed; a
    // caller must not destroy it.
    made.push_back(Prop_create_partial(env, expr(text), type));
    return made.back();
  }
  // The statuses after one check of the properties, in order.
  std::vector<Prop_Status> check(const std::vector<Prop_ptr>& props, bool ltl, bool bmc) {
    // The list is freed on return; the properties in it stay with made.
    teld::Owned<NodeList_destroy> list(NodeList_create());
    for (Prop_ptr p : props) {
      // Status and trace are cleared because the same properties are given to one engine after
      // another. A result left by the first would otherwise pass for one of the second.
      Prop_set_status(p, Prop_Unchecked);
      Prop_set_trace(p, 0);
      NodeList_append(list.get(), p);
    }
    // Starts at -1, so a check that ends in an error also fails the comparison with 0 below.
    int rc = -1;
    EXPECT_TRUE(guarded([&] {
      rc = ltl ? TimePkg_check_ltl_properties(env, list.get(), 10, bmc)
               : TimePkg_check_invar_properties(env, list.get(), 10, true, bmc);
    }));
    EXPECT_EQ(rc, 0) << err_text();
    std::vector<Prop_Status> statuses;
    for (Prop_ptr p : props) statuses.push_back(Prop_get_status(p));
    return statuses;
  }
  // The property's counterexample is a timed trace that the timed
  // executor accepts with all its steps.
  void expect_replayed(Prop_ptr p) {
    // Trace numbers start at 1 and 0 means no trace, while the manager's index starts at 0: trace
    // 1 is at index 0. The assertion comes first so that the index cannot become -1.
    ASSERT_GT(Prop_get_trace(p), 0);
    Trace_ptr trace = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
    ASSERT_NE(trace, nullptr);
    CompleteTraceExecutor_ptr exec = TraceMgr_get_complete_trace_executor(traces(), "timed");
    ASSERT_NE(exec, nullptr);
    int steps = -1;
    bool ok = false;
    EXPECT_TRUE(guarded([&] { ok = CompleteTraceExecutor_execute(exec, trace, &steps); }));
    EXPECT_TRUE(ok) << err_text();
    // Every state of the trace is replayed (the length counts transitions).
    EXPECT_EQ(steps, Trace_get_length(trace) + 1);
  }
  std::vector<Prop_ptr> made;
};

// Each change of b resets x, and x may not pass 3 while b holds; while b is false nothing limits
// it. So b -> x <= 3 holds, and x <= 5 fails on a run that stays in !b until x is above 5.
const char* kGuarded =
    "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; b : boolean;\n"
    "INIT x = 0 & !b\nINVAR b -> x <= 3\nTRANS next(b) != b -> next(x) = 0\n";

TEST_F(TimedChecksTest, InvariantsAgreeBetweenIc3AndBmc) {
  ASSERT_TRUE(load_model(kGuarded));
  ASSERT_EQ(TimePkg_setup_time(env), 0);
  std::vector<Prop_ptr> props = {prop("b -> x <= 3", Prop_Invar), prop("x <= 5", Prop_Invar)};
  const std::vector<Prop_Status> ic3 = check(props, false, false);
  EXPECT_EQ(ic3, (std::vector<Prop_Status>{Prop_True, Prop_False}));
  // Replayed before the next check, which clears the property's trace number.
  expect_replayed(props[1]);
  // BMC finds the same violation; what holds stays undecided by it.
  const std::vector<Prop_Status> bmc = check(props, false, true);
  EXPECT_EQ(bmc[1], Prop_False);
  EXPECT_NE(bmc[0], Prop_False);
  expect_replayed(props[1]);
}

TEST_F(TimedChecksTest, LtlPropertiesGoToKZeno) {
  ASSERT_TRUE(load_model(kGuarded));
  ASSERT_EQ(TimePkg_setup_time(env), 0);
  node_ptr b = var("b");
  // Built from nodes, since prop reads its text through expr, which parses simple expressions only
  // and not temporal formulas.
  made.push_back(Prop_create_partial(env, op(OP_GLOBAL, op(IMPLIES, b, op(LE, var("x"), num(3)))), Prop_Ltl));
  made.push_back(Prop_create_partial(env, op(OP_FUTURE, b), Prop_Ltl));
  // The first property follows from the invariant. The second fails because nothing forces b to
  // change: a run may keep it false for ever while time goes on.
  const std::vector<Prop_Status> statuses = check({made[0], made[1]}, true, false);
  EXPECT_EQ(statuses, (std::vector<Prop_Status>{Prop_True, Prop_False}));
  expect_replayed(made[1]);
}

}  // namespace

namespace {

TEST_F(TimedWalkersTest, ARestartOfTheExtensionLayerKeepsOneTimedWalkerOfEachRole) {
  ASSERT_TRUE(load_model(kDiscrete));
  ASSERT_EQ(TimePkg_setup_time(env), 0);
  // The quit takes the translation and the timed walkers out; the start
  // puts them back without a clash with the extension layer's.
  ASSERT_TRUE(guarded([&] { Tavox_Reset(env); }));
  // Only the set-up puts the translation and the executors in place, so they stay away after the
  // reset. Printing and typing of timed operators work at once, because the start of the layer
  // brings those walkers back.
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_TRANSLATE_UNTIME));
  EXPECT_EQ(TraceMgr_get_complete_trace_executor(traces(), "timed"), nullptr);
  EXPECT_EQ(text_of(op(TIME_UNTIL, var("p"))), "time_until(p)");
  EXPECT_TRUE(SymbType_is_clock(type_of(op(TIME, Nil))));
}

}  // namespace

namespace {

TEST_F(TimedChecksTest, CommandBackEndsSetUpWriteAndSimulate) {
  ASSERT_TRUE(load_model(kGuarded));
  // The fixture read and flattened the model from its text.
  cmp_struct_set_read_model(cmps);
  cmp_struct_set_flatten_hrc(cmps);
  // A flattened model is not enough: readiness comes with TimePkg_go, which performs the time
  // set-up.
  EXPECT_FALSE(TimePkg_is_ready(env));
  int go = -1;
  ASSERT_TRUE(guarded([&] { go = TimePkg_go(env); }));
  ASSERT_EQ(go, 0) << err_text();
  EXPECT_TRUE(TimePkg_is_ready(env));
  // The untimed model as one module.
  TeldCapture written;
  ASSERT_EQ(TimePkg_write_untimed_model(env, written.give(), true), 0) << err_text();
  const std::string text = written.text();
  EXPECT_NE(text.find("MODULE main"), std::string::npos) << text;
  // The source model has no such name, so finding it shows that the written text is the untimed
  // model and not the one that was read.
  EXPECT_NE(text.find("__delta"), std::string::npos) << text;
  EXPECT_NE(text.find("time"), std::string::npos) << text;
  // A simulation from a constraint, then two steps.
  EXPECT_FALSE(TimePkg_can_simulate(env));
  // The model starts with !b, so the constraint b leaves no initial state: the call returns 1 and
  // creates no trace to simulate from. The next call, with !b, succeeds.
  EXPECT_EQ(TimePkg_pick_state(env, traces(), nullptr, "b", 0, false, false), 1);
  EXPECT_NE(err_text().find("No trace: constraint and initial state are inconsistent\n"), std::string::npos);
  ASSERT_EQ(TimePkg_pick_state(env, traces(), nullptr, "!b", 0, false, false), 0) << err_text();
  EXPECT_TRUE(TimePkg_can_simulate(env));
  ASSERT_EQ(TimePkg_simulate(env, nullptr, 0, 2, false, true, false, false), 0);
  EXPECT_NE(err_text().find("Simulation is SAT (can be extended)\n"), std::string::npos);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_current_trace_number(traces()));
  ASSERT_NE(t, nullptr);
  // The picked state has length 0, and each simulated step adds one transition.
  EXPECT_EQ(Trace_get_length(t), 2);
  // The unfinished conjunction is refused by the parser, so no step is made.
  EXPECT_EQ(TimePkg_simulate(env, "b &", 0, 1, false, true, false, false), 1);
  EXPECT_NE(err_text().find("Parsing error: expected a simple expression.\n"), std::string::npos);
  // The constraint is untimed for the simulator: a transition constraint
  // holds along the steps it makes, a comparison of times is refused.
  ASSERT_EQ(TimePkg_simulate(env, "next(b) != b", 0, 2, false, false, false, false), 0) << err_text();
  EXPECT_NE(err_text().find("Simulation is SAT (can be extended)\n"), std::string::npos);
  t = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_current_trace_number(traces()));
  // The simulation extends the current trace: two steps from before and two under the constraint.
  ASSERT_EQ(Trace_get_length(t), 4);
  TraceIter s = Trace_first_iter(t);
  // Moves past the two steps made without the constraint. States are 0 to 4, so s stands on state
  // 2, and the pairs compared below are 2 with 3 and 3 with 4.
  for (int i = 0; i < 2; ++i) s = TraceIter_get_next(s);
  // The step expression moves s up to n before n advances, which keeps the two iterators on
  // neighbouring states.
  for (TraceIter n = TraceIter_get_next(s); !TraceIter_is_end(n); s = n, n = TraceIter_get_next(n)) {
    EXPECT_NE(Trace_step_get_value(t, s, var("b")), Trace_step_get_value(t, n, var("b")));
  }
  EXPECT_EQ(TimePkg_simulate(env, "time >= 1", 0, 1, false, true, false, false), 1);
  EXPECT_NE(err_text().find("Constraint cannot contain `time` comparisons\n"), std::string::npos);
  // A refused constraint leaves the trace as it was, with no step half added.
  EXPECT_EQ(Trace_get_length(t), 4);
}

}  // namespace

namespace {

TEST_F(TimedChecksTest, TheUntimedModelCarriesTheProblemsAndPatterns) {
  ASSERT_TRUE(
      load_model("@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; b : boolean; r : boolean;\n"
                 "INIT x = 0 & !b\nINVAR b -> x <= 3\nTRANS next(b) != b -> next(x) = 0\n"
                 "PARSYNTH synth := { r | G (r -> X~ b) };\n"
                 "KLTLPROBLEM know := { RECALL 1; AGENT a := r; SPEC G (K[a] r -> X~ b); };\n"
                 "DEFINE_PROPERTY later := ALWAYS_OCCURS_AFTER(b, r, DELAY_EVENT(r, 2), 3);\n"));
  ASSERT_EQ(TimePkg_setup_time(env), 0) << err_text();
  TeldCapture written;
  ASSERT_EQ(TimePkg_write_untimed_model(env, written.give(), true), 0) << err_text();
  const std::string text = written.text();
  // Each problem once, with the timed next untimed over iota.
  for (const char* head : {"PARSYNTH ", "KLTLPROBLEM ", "DEFINE_PROPERTY "}) {
    // The second search starts one character after the first hit, so it finds only a further
    // occurrence of the same heading.
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << head << text;
    EXPECT_EQ(text.find(head, at + 1), std::string::npos) << head << text;
  }
  // Cut from the first problem onwards, so that an __iota in the declarations before it does not
  // count as proof that the formulas were untimed.
  const std::string problems = text.substr(text.find("PARSYNTH "));
  EXPECT_EQ(problems.find("X~"), std::string::npos) << problems;
  EXPECT_NE(problems.find("__iota"), std::string::npos) << problems;
  // Without properties the untimed model has none of them, and a second
  // writing finds the model as it was.
  TeldCapture plain;
  ASSERT_EQ(TimePkg_write_untimed_model(env, plain.give(), false), 0) << err_text();
  EXPECT_EQ(plain.text().find("KLTLPROBLEM "), std::string::npos) << plain.text();
  TeldCapture again;
  ASSERT_EQ(TimePkg_write_untimed_model(env, again.give(), true), 0) << err_text();
  // (The dumper numbers the names it introduces afresh.)
  const std::string twice = again.text();
  ASSERT_NE(twice.find("PARSYNTH "), std::string::npos) << twice;
  // Marks where the comparison ends, before the part with freshly numbered names. If the marker is
  // absent, find gives npos and both substr calls take the whole rest of the text.
  const size_t length = problems.find("-- Symbols");
  EXPECT_EQ(twice.substr(twice.find("PARSYNTH "), length), problems.substr(0, length));
}

TEST_F(TimedChecksTest, TimedRequirementsChecksAnswerOrRefuseCtl) {
  ASSERT_TRUE(load_model(kGuarded));
  ASSERT_EQ(TimePkg_setup_time(env), 0);
  // Consistent: the invariant requirement holds on some run.
  Set_t invariants = Set_MakeSingleton(prop("b -> x <= 3", Prop_Invar));
  Prop_ptr result = nullptr;
  // The first of the three flags chooses the machine: false takes the loaded model, true an empty
  // one, as in the second call below.
  ASSERT_TRUE(guarded([&] { result = TimedReqan_check_consistency(env, invariants, false, true, false, 10); }));
  ASSERT_NE(result, nullptr);
  // The result is a new property that the caller has to destroy, so it joins made and goes in
  // TearDown.
  made.push_back(result);
  // False is the favourable answer here: the property checked is refuted by a run on which the
  // requirements hold together, and such a run proves them consistent.
  EXPECT_EQ(Prop_get_status(result), Prop_False) << "a run where the requirements hold";
  // With an empty machine the property is checked on the untiming of a
  // model of its own, and the model's untiming stands again after it.
  ASSERT_TRUE(guarded([&] { result = TimedReqan_check_consistency(env, invariants, true, true, false, 10); }));
  ASSERT_NE(result, nullptr);
  made.push_back(result);
  EXPECT_EQ(Prop_get_status(result), Prop_False);
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_TRANSLATE_UNTIME));
  EXPECT_NE(TraceMgr_get_complete_trace_executor(traces(), "timed"), nullptr);
  // Releases the set only; its member still belongs to made.
  Set_ReleaseSet(invariants);
  // A CTL requirement is the user's mistake, reported as such.
  Set_t ctl = Set_MakeSingleton(prop("b", Prop_Ctl));
  err_text();
  // Protected directly, because the error is the expected outcome. The push_back stays inside the
  // region, so made gains no entry when the call reports.
  EXPECT_FALSE(ErrorMgr_protect(
      errmgr, [&] { made.push_back(TimedReqan_check_consistency(env, ctl, false, true, false, 10)); }));
  EXPECT_NE(err_text().find("Ctl property not supported in timed verification"), std::string::npos);
  Set_ReleaseSet(ctl);
}

}  // namespace

namespace {

TEST_F(TimedWalkersTest, TimeIsItsOwnPredicateAndTheAnswerIsKept) {
  ASSERT_TRUE(load_model(kDiscrete));
  MasterCompilePredicateExtractor_ptr extractor = MasterCompilePredicateExtractor_create(st, true);
  // Kept to show that the queries leave the parser's global line counter as they found it.
  const int line = marvo_yylineno;
  Set_t first = nullptr;
  Set_t again = nullptr;
  ASSERT_TRUE(guarded([&] {
    first = MasterCompilePredicateExtractor_compute_preds(extractor, op(TIME, Nil));
    again = MasterCompilePredicateExtractor_compute_preds(extractor, op(TIME, Nil));
  }));
  // Compared as pointers: the second answer is the stored set itself, not an equal copy.
  EXPECT_EQ(first, again) << "a repeated query gives the same set";
  ASSERT_NE(first, nullptr);
  // The one member is time itself: it is not broken down into further predicates.
  EXPECT_EQ(Set_GiveCardinality(first), 1);
  EXPECT_EQ(marvo_yylineno, line);
  // The sets are read before this call and not released by the test, unlike those from
  // Formula_GetDependencies, since the extractor keeps them.
  MasterCompilePredicateExtractor_destroy(extractor);
}

}  // namespace
