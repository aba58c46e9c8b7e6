// The K-Zeno checks on small timed models: verdicts against hand-derived
// answers and against the plain IC3 check, counterexamples replayed by the
// "smt" executor and time-divergent over their loop, the bound constant,
// the engine options, the factor layer left behind on no path, Zeno
// states, the time-variable checks and the option printer.
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/kervil/kervil_replay.h"
#include "extension/core/reqan/reqan.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "extension/core/zoltrix/zolt_harness_fixture.h"
#include "extension/core/zoltrix/zolt_sbmc_driver_fixture.h"

namespace {

// The option keys the engine was given, recorded on the way to the
// library's engine.
std::vector<std::string>* kervil_setopts = nullptr;
const Ic3SmtEngine* kervil_library = nullptr;
int kervil_inits = 0;
int kervil_record_setopt(zolt_ic3 h, const char* key, const char* value) {
  if (kervil_setopts != nullptr) kervil_setopts->push_back(std::string(key) + "=" + value);
  return kervil_library->setopt(h, key, value);
}
int kervil_record_init(zolt_ic3 h, int mode) {
  ++kervil_inits;
  return kervil_library->init(h, mode);
}

// t is time (never decreasing), s a free signal, m freezes time once set.
const char* const kTimed =
    "MODULE main\n"
    "VAR t : real; s : boolean; m : boolean; c : 0..2; b : boolean;\n"
    "IVAR go : boolean;\n"
    "INIT t = 0 & !m\n"
    "TRANS next(t) >= t\n"
    "TRANS m -> (next(m) & next(t) = t)\n"
    "TRANS next(m) -> t >= 3\n";

class KervilTest : public ZoltSbmcDriverTest {
 protected:
  void TearDown() override {
    kervil_setopts = nullptr;
    if (env != nullptr) {
      Ic3_smt_set_engine(env, nullptr);
      if (MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) MarvoEnv_remove_value(env, ENV_ZOLT_ENCODER);
      if (MarvoEnv_has_value(env, ENV_SEXP_FSM)) MarvoEnv_remove_value(env, ENV_SEXP_FSM);
    }
    ZoltSbmcDriverTest::TearDown();
  }
  void load(const char* text) {
    tavox_symb_table_init(st);
    model(text);
    set_counter_examples(opts);
    MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zenc);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, fsm);
    kervil_library = Ic3_smt_get_engine(env);
    recording = *kervil_library;
    recording.setopt = kervil_record_setopt;
    recording.init = kervil_record_init;
    Ic3_smt_set_engine(env, &recording);
    kervil_setopts = &setopts;
    kervil_inits = 0;
  }
  KervilZenoOpts options() {
    KervilZenoOpts o;
    KervilZenoOpts_init(&o);
    o.compute_cex = true;
    o.param.time_var = qualified("t");
    o.param.bmc_lockstep = true;
    o.param.k_zeno_max_k = 20;
    return o;
  }
  Prop_ptr ltl_prop(const std::string& text) { return property(ltl(text)); }
  // The K-Zeno verdict, -7 when a report ended the check.
  int kzeno(Prop_ptr p, const KervilZenoOpts& o, node_ptr* bound = nullptr) {
    int rc = -7;
    ErrorMgr_protect(errmgr, [&] { rc = kervil_check_ltl_property_kzeno(env, p, bound, o); });
    return rc;
  }
  int plain(Prop_ptr p) {
    Ic3ZoltIc3Opts o;
    Ic3_zoltic3_opts_init_ltl(&o, env);
    int rc = -7;
    ErrorMgr_protect(errmgr, [&] { rc = Ic3_smt_check_ltl_property(env, p, &o, nullptr, nullptr); });
    return rc;
  }
  Trace_ptr trace_of(Prop_ptr p) {
    if (Prop_get_trace(p) <= 0) return nullptr;
    return TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(p) - 1);
  }
  std::string text(node_ptr n) { return n == Nil ? "NULL" : text_of(n); }

 public:
  using ZoltSbmcDriverTest::qualified;
  using ZoltSbmcDriverTest::text_of;

 protected:
  Ic3SmtEngine recording{};
  std::vector<std::string> setopts;
};

// Steps the "smt" executor replays (the model's transitions, the time
// variable t included); the loop of a K-Zeno lasso closes on every other
// state variable but the clock named growing, which may only grow over it,
// and t grows over it, by the factor at least when given.
testing::AssertionResult kervil_replays_divergent(KervilTest* test, SexpFsm_ptr fsm, ZoltEnc_ptr zenc, Trace_ptr t,
                                                  ErrorMgr_ptr errmgr, node_ptr factor = Nil,
                                                  const char* growing = nullptr);

TEST_F(KervilTest, VerdictsAgreeWithHandAndPlainIc3AndCounterexamplesDiverge) {
  load(kTimed);
  struct Case {
    const char* formula;
    Prop_Status kzeno;  // hand-derived, on the time-divergent runs
    Prop_Status plain;  // on all runs
  };
  const Case cases[] = {
      {"F t > 10", Prop_True, Prop_False},  // time stays at 0 only on Zeno runs
      {"G F s", Prop_False, Prop_False},    // s may stay false while time grows
      {"F m", Prop_False, Prop_False},      // m is never forced
      {"G !m", Prop_True, Prop_False},      // once m, time stands still
      {"F G !m", Prop_True, Prop_False},   {"G t >= 0", Prop_True, Prop_True},
  };
  const std::string before = layers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Prop_ptr a = ltl_prop(c.formula);
    Prop_ptr b = ltl_prop(c.formula);
    node_ptr factor = Nil;
    ASSERT_EQ(kzeno(a, options(), &factor), 0) << err_text();
    ASSERT_EQ(plain(b), 0) << err_text();
    EXPECT_EQ(Prop_get_status(a), c.kzeno);
    EXPECT_EQ(Prop_get_status(b), c.plain);
    if (c.kzeno == Prop_False) {
      Trace_ptr t = trace_of(a);
      ASSERT_NE(t, nullptr);
      EXPECT_TRUE(kervil_replays_divergent(this, fsm, zenc, t, errmgr, factor));
    }
    EXPECT_EQ(layers(), before);
  }
}

// A violation that keeps time at most a fixed value for ever has no run
// along which time diverges: such properties are decided before the
// engine starts, however far the bound; the others still go to it, and a
// bound read with the wrong polarity would turn their verdicts.
TEST_F(KervilTest, ViolationsThatKeepTimeBoundedAreDecidedBeforeTheEngine) {
  load(
      "MODULE main\n"
      "VAR t : integer; s : boolean;\n"
      "FROZENVAR n : 1..3;\n"
      "INIT t = 0\n"
      "TRANS next(t) = t + 1\n");
  struct Case {
    const char* formula;
    Prop_Status kzeno;  // hand-derived, on the runs along which t diverges
    bool engine;        // whether the engine is needed
  };
  const Case cases[] = {
      {"F t > 1000", Prop_True, false},
      {"G F t >= 500", Prop_True, false},
      {"!(G t <= 40)", Prop_True, false},
      {"F t > 10 | G s", Prop_True, false},         // its violations keep t at 10
      {"G (t < 5 -> F t >= 5)", Prop_True, false},  // F G t < 5 violates it
      {"F (t > 1000 & t > n)", Prop_True, false},   // a parameter bounds too
      {"F t > n | n = 2", Prop_True, false},
      {"F t > n & n != 2", Prop_False, true},  // n = 2 fails from the start
      {"G t <= 10", Prop_False, true},         // t passes 10
      {"F (t > 5 & s)", Prop_False, true},     // s may stay false
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    kervil_inits = 0;
    Prop_ptr a = ltl_prop(c.formula);
    ASSERT_EQ(kzeno(a, options()), 0) << err_text();
    EXPECT_EQ(Prop_get_status(a), c.kzeno);
    EXPECT_EQ(kervil_inits > 0, c.engine);
  }
}

// Whether time passes a value for good, or meets it on its way, depends on
// its steps: each case has a model of its own, and the formula's own step
// constraints (a sub-component's guarantee) count as the model's. A rule
// read on the wrong steps would prove a property that a run violates.
struct TimeStepsCase {
  const char* model;  // the steps of time t
  const char* formula;
  Prop_Status kzeno;  // hand-derived, on the runs along which t diverges; unchecked: anything but true
  bool engine;        // whether the engine is needed
};
const char* const kUnit = "INIT t = 0\nTRANS next(t) = t + 1\n";
const char* const kFromBelow = "INIT t = -50\nTRANS next(t) = t + 1\n";
const char* const kByTwo = "INIT t = 0\nTRANS next(t) = t + 2\n";
const char* const kUpOrDown = "INIT t = 0\nTRANS next(t) = t + 1 | next(t) = t - 1\n";
const char* const kFree = "";
const TimeStepsCase kTimeStepsCases[] = {
    {kUnit, "F G t > 1000", Prop_True, false},
    {kUnit, "F t = 1001", Prop_True, false},
    {kUnit, "F (t = 30 | t < 0) & F G !(t <= 40)", Prop_True, false},
    {kUnit, "F t = -1", Prop_False, true},   // t starts past it
    {kUnit, "G F t = 5", Prop_False, true},  // met once only
    {kFromBelow, "F G t > 100", Prop_True, false},
    {kFromBelow, "F t = 101", Prop_True, false},
    {kByTwo, "F G t > 1000", Prop_True, false},      // steps of 2 still never fall
    {kByTwo, "F t = 5", Prop_False, true},           // t jumps over it
    {kUpOrDown, "F G t > 5", Prop_Unchecked, true},  // t may come back below for ever
    {kFree, "(t = 0 & G next(t) = t + 1) -> F t = 7", Prop_True, false},
    {kFree, "(t = 0 & G next(t) = t + 1) -> F G t > 70", Prop_True, false},
    {kFree, "(t <= 3 & G next(t) = t + 1) -> F t = 7", Prop_True, false},
    {kFree, "(t = 0 & G next(t) > t) -> F t = 7", Prop_False, true},
    {kFree, "(G next(t) = t + 1) -> F t = 7", Prop_Unchecked, true},  // t may start past 7
};

class KervilTimeStepsTest : public KervilTest, public testing::WithParamInterface<TimeStepsCase> {};

TEST_P(KervilTimeStepsTest, ViolationsThatTimeLeavesBehindOnItsStepsAreDecidedBeforeTheEngine) {
  const TimeStepsCase& c = GetParam();
  load((std::string("MODULE main\nVAR t : integer;\n") + c.model).c_str());
  SCOPED_TRACE(c.formula);
  Prop_ptr a = ltl_prop(c.formula);
  // A small bound: the engine's part here is only to be asked.
  KervilZenoOpts o = options();
  o.param.k_zeno_max_k = 1;
  ASSERT_EQ(kzeno(a, o), 0) << err_text();
  if (c.kzeno == Prop_Unchecked) {
    EXPECT_NE(Prop_get_status(a), Prop_True);
  } else {
    EXPECT_EQ(Prop_get_status(a), c.kzeno);
  }
  EXPECT_EQ(kervil_inits > 0, c.engine);
}

INSTANTIATE_TEST_SUITE_P(Cases, KervilTimeStepsTest, testing::ValuesIn(kTimeStepsCases));

// Time and a clock that both grow for ever once busy, with a parameter N:
// the violations below lie on runs along which no state recurs, and the
// first lockstep's lassos (the loop read with time fixed) either miss them
// or are dropped; the search with time and the clock past every constant
// finds them, and each counterexample replays as a divergent run.
TEST_F(KervilTest, RunsWhoseClocksGrowWithTimeAreFoundPastEveryConstant) {
  load(
      "MODULE main\n"
      "VAR t : real; c : real; busy : boolean;\n"
      "FROZENVAR n : 1..3;\n"
      "IVAR go : boolean;\n"
      "INIT t = 0 & c = 0 & !busy\n"
      "TRANS next(t) = t + 1\n"
      "TRANS busy -> (next(busy) & next(c) = c + 1)\n"
      "TRANS !busy -> (next(busy) = go & next(c) = 0)\n");
  struct Case {
    const char* formula;
    Prop_Status kzeno;  // hand-derived, on the time-divergent runs
  };
  const Case cases[] = {
      {"G (busy -> c <= 2)", Prop_False},    // busy for ever, c passes 2
      {"(F t > n) & n != 2", Prop_False},    // n = 2 fails from the start
      {"G (busy -> F c > n)", Prop_True},    // c passes every n once busy
      {"G (t > n -> F !busy)", Prop_False},  // busy for ever past n
      {"F t > 3 | n = 2", Prop_True},        // t passes 3 on every run
  };
  // A small bound of the first run's K: the violations need no larger.
  KervilZenoOpts fast = options();
  fast.param.k_zeno_max_k = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Prop_ptr a = ltl_prop(c.formula);
    node_ptr factor = Nil;
    ASSERT_EQ(kzeno(a, fast, &factor), 0) << err_text();
    EXPECT_EQ(Prop_get_status(a), c.kzeno);
    if (c.kzeno == Prop_False && Prop_get_status(a) == Prop_False) {
      Trace_ptr t = trace_of(a);
      ASSERT_NE(t, nullptr);
      EXPECT_TRUE(kervil_replays_divergent(this, fsm, zenc, t, errmgr, factor, "c"));
    }
  }
}

// y falls as time passes, from -3, by at most 1 a step while b holds; z
// stands at 3 and b is y + 3*z > -3, which holds until y reaches -12.
// Every run along which time diverges meets F b at its first state, and
// no state of it recurs: only the search with the numbers past every point
// finds one. The numbers' sizes (0, 1, 3) put far at 5, where 3*z still
// holds y + 3*z above -3: a loop that starts with y between -12 and -5
// keeps b true in its first pass and not in the next, and that lasso,
// dropped, was all the search found, at every bound (the shape the hybrid
// hunt found with seed 4132: y + 2*z > -2 with z at 3, in hybrid time). The
// loop now starts past the point of the form for y, 3 plus 5 times 3, and
// the kept lasso replays for more passes as a run of the model.
TEST_F(KervilTest, AFormThatWeighsAStandingNumberSettlesPastItsCoefficientTimesFar) {
  load(
      "MODULE main\n"
      "VAR t : real; y : real; z : real; b : boolean;\n"
      "INIT t = 0 & y = -3 & z = 3\n"
      "INVAR b <-> y + 3 * z > -3\n"
      "TRANS next(t) >= t & (next(t) - t <= 1 | !b) & next(z) = z & next(y) = y - (next(t) - t)\n");
  KervilReplays replays;
  kervil_kzeno_set_observer(env, &replays.observer);
  // A bound that lets the second search (twice as deep) reach y = -18.
  KervilZenoOpts o = options();
  o.param.k_zeno_max_k = 8;
  for (const char* formula : {"!(F b)", "!(F (y + 3 * z > -3))"}) {
    SCOPED_TRACE(formula);
    Prop_ptr a = ltl_prop(formula);
    ASSERT_EQ(kzeno(a, o), 0) << err_text();
    EXPECT_EQ(Prop_get_status(a), Prop_False);
    Trace_ptr t = trace_of(a);
    ASSERT_NE(t, nullptr);
    TraceIter loop = Trace_first_iter(t);
    while (!TraceIter_is_end(loop) && !Trace_step_is_loopback(t, loop)) loop = TraceIter_get_next(loop);
    ASSERT_FALSE(TraceIter_is_end(loop));
    node_ptr y = Trace_step_get_value(t, loop, qualified("y"));
    EXPECT_TRUE(ExprMgr_is_true(em, ZoltEnc_normalize_expr(zenc, ExprMgr_lt(em, y, ExprMgr_number(em, -18)))))
        << text(y);
  }
  kervil_kzeno_set_observer(env, nullptr);
  EXPECT_EQ(replays.replayed, 2);
  EXPECT_TRUE(replays.failures.empty()) << replays.failures.front();
}

TEST_F(KervilTest, TheBoundIsTheLargestConstantAndOneWithoutAny) {
  load("MODULE main\nVAR t : real; s : boolean;\nFROZENVAR p : real; q : boolean;\nINIT t = 0\nTRANS next(t) >= t\n");
  Prop_ptr none = ltl_prop("G F s");
  node_ptr constant = Nil;
  ASSERT_EQ(kzeno(none, options(), &constant), 0) << err_text();
  EXPECT_EQ(text(constant), "1");  // the model's own 0 is below 1 ...
  Prop_ptr larger = ltl_prop("F t > 7");
  ASSERT_EQ(kzeno(larger, options(), &constant), 0) << err_text();
  EXPECT_EQ(text(constant), "7");
  EXPECT_EQ(Prop_get_status(larger), Prop_True);

  // ... and 1 alone when nothing has a number.
  node_ptr factor = qualified("p");
  teld::Owned<NodeList_destroy> empty(NodeList_create());
  node_ptr only = kervil_check_zeno_get_max_bounds(env, zenc, st, empty.get(), factor);
  EXPECT_EQ(text(only), "1 = p");
  // Two equal largest constants both imply factor = 7; nothing else fits.
  teld::Owned<NodeList_destroy> tied(NodeList_create());
  for (int v : {7, 3, 7}) NodeList_append(tied.get(), ExprMgr_number(em, v));
  node_ptr b = kervil_check_zeno_get_max_bounds(env, zenc, st, tied.get(), factor);
  EXPECT_TRUE(sat(at(b, 0)));
  EXPECT_FALSE(sat(at(ExprMgr_and(em, b, ExprMgr_not(em, ExprMgr_equal(em, factor, ExprMgr_number(em, 7), st))), 0)));

  // Frozen variables count only for the diverging-variables variant, and
  // only those that are numbers: a frozen boolean (a threshold of a
  // parameter) bounds no clock, and compared with one it would be no term.
  node_ptr e = expr("t <= p + 2 & q");
  teld::Owned<NodeList_destroy> numbers(NodeList_create());
  teld::Owned<NodeList_destroy> with_frozen(NodeList_create());
  kervil_bounds_get_consts(st, e, numbers.get(), true);
  kervil_bounds_get_consts(st, e, with_frozen.get(), false);
  EXPECT_EQ(NodeList_get_length(numbers.get()), 1);
  EXPECT_EQ(NodeList_get_length(with_frozen.get()), 2);
}

TEST_F(KervilTest, TheEngineGetsItsKZenoOptionsAndOneInitialisation) {
  load(kTimed);
  auto last = [&](const std::string& key) {
    std::string v = "(unset)";
    for (const std::string& s : setopts) {
      if (s.rfind(key + "=", 0) == 0) v = s.substr(key.size() + 1);
    }
    return v;
  };
  // A property the engine proves (time alone below a bound would be
  // decided before it).
  KervilZenoOpts o = options();
  o.param.k_zeno_max_k = 0;
  ASSERT_EQ(kzeno(ltl_prop("F t - 10 > 0"), o), 0) << err_text();
  EXPECT_EQ(last("live.klive_max_k"), "0");
  EXPECT_EQ(last("live.klive_use_bmc"), "true");
  EXPECT_EQ(kervil_inits, 1);

  // With -1 the driver's value stays the last one given.
  Ic3ZoltIc3Opts ltl;
  Ic3_zoltic3_opts_init_ltl(&ltl, env);
  setopts.clear();
  kervil_inits = 0;
  o.param.k_zeno_max_k = -1;
  o.param.bmc_lockstep = false;
  ASSERT_EQ(kzeno(ltl_prop("F t - 10 > 0"), o), 0) << err_text();
  EXPECT_EQ(last("live.klive_max_k"), std::to_string(ltl.klive_max_k));
  EXPECT_EQ(last("live.klive_use_bmc"), "false");
  EXPECT_EQ(kervil_inits, 1);
}

TEST_F(KervilTest, AReportHalfWayLeavesNoFactorLayer) {
  load(kTimed);
  const std::string before = layers();
  // No machine for the property and none in the environment.
  MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  Prop_ptr p = Prop_create_partial(env, ltl("F t > 10"), Prop_Ltl);
  props_made.push_back(p);
  EXPECT_EQ(kzeno(p, options()), -7);
  EXPECT_EQ(layers(), before);
  EXPECT_FALSE(SymbTable_has_layer(st, "_kzeno_layer_"));
}

TEST_F(KervilTest, WithoutAUsableTimeVariableTheEngineDoesNotRun) {
  load(kTimed);
  const std::string before = layers();
  for (const char* name : {"s", "go"}) {
    KervilZenoOpts o = options();
    o.param.time_var = qualified(name);
    Prop_ptr p = ltl_prop("G !m");  // false on Zeno runs, true on the others
    EXPECT_EQ(kzeno(p, o), 1) << name;
    EXPECT_EQ(Prop_get_status(p), Prop_Unchecked) << name;
    EXPECT_EQ(err_text(),
              std::string("Error: the time variable ") + name + " is not a numeric state variable of the model\n");
    EXPECT_EQ(layers(), before);
  }
}

TEST_F(KervilTest, AnEmptyTableOfDivergingVariablesChecksAsThePlainVariant) {
  load(kTimed);
  for (const char* f : {"F t > 10", "G F s"}) {
    SCOPED_TRACE(f);
    Prop_ptr plain_kzeno = ltl_prop(f);
    Prop_ptr diverging = ltl_prop(f);
    ASSERT_EQ(kzeno(plain_kzeno, options()), 0) << err_text();
    hash_ptr table = new_assoc();
    teld::Owned<NodeList_destroy> out(NodeList_create());
    int rc = -7;
    ErrorMgr_protect(errmgr, [&] {
      rc = kervil_check_ltl_property_kzeno_diverging_vars(env, diverging, nullptr, table, out.get(), options());
    });
    free_assoc(table);
    ASSERT_EQ(rc, 0) << err_text();
    EXPECT_EQ(Prop_get_status(diverging), Prop_get_status(plain_kzeno));
    EXPECT_EQ(NodeList_get_length(out.get()), 0);
  }
}

TEST_F(KervilTest, ZenoStatesAgainstHandDerivedVerdicts) {
  load(kTimed);
  auto classify = [&](const char* state, int* trace = nullptr) {
    KervilZenoStateResult* r = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = kervil_check_zeno_state(env, fsm, expr(state), options()); }))
        << err_text();
    if (r == nullptr) return -1;
    const int v = r->verdict;
    if (trace != nullptr) *trace = r->trace;
    KervilZenoStateResult_destroy(r);
    return v;
  };
  setopts.clear();
  EXPECT_EQ(classify("t < 0"), KERVIL_ZENO_UNREACHABLE);
  for (const std::string& s : setopts) EXPECT_NE(s.rfind("live.klive_use_bmc", 0), 0U) << "a K-Zeno run: " << s;
  int trace = -1;
  EXPECT_EQ(classify("m", &trace), KERVIL_ZENO_ZENO);
  EXPECT_GE(trace, 0);  // the run that reaches it
  EXPECT_EQ(classify("t > 5 & !m", &trace), KERVIL_ZENO_NON_ZENO);
  EXPECT_GE(trace, 0);
  KervilZenoOpts o = options();
  o.param.time_var = qualified("go");
  KervilZenoStateResult* r = kervil_check_zeno_state(env, fsm, expr("m"), o);
  EXPECT_EQ(r, nullptr);
}

TEST_F(KervilTest, TimeVariablesMustBeDeclaredNumericStateVariables) {
  load(kTimed);
  EXPECT_EQ(KervilCmd_parse_time_var(env, "1x"), Nil);
  const std::string parse_error = err_text();  // the parser's own line first
  EXPECT_EQ(parse_error.substr(parse_error.rfind('\n', parse_error.size() - 2) + 1),
            "Error parsing the time variable name 1x\n");
  node_ptr clock = KervilCmd_parse_time_var(env, "clock");
  ASSERT_NE(clock, Nil);
  EXPECT_FALSE(kervil_check_time_var(env, st, qualified("clock")));
  EXPECT_EQ(err_text(), "Error: time variable clock is not declared.\n");
  EXPECT_FALSE(kervil_check_time_var(env, st, qualified("go")));
  EXPECT_EQ(err_text(), "Error: time variable go is not a state variable.\n");
  EXPECT_FALSE(kervil_check_time_var(env, st, qualified("s")));
  EXPECT_EQ(err_text(), "Error: time variable s is not an integer or real variable.\n");
  EXPECT_TRUE(kervil_check_time_var(env, st, qualified("t")));
  EXPECT_EQ(err_text(), "");
}

TEST_F(KervilTest, ThePrinterOfTheDefaults) {
  load(kTimed);
  KervilZenoOpts o;
  KervilZenoOpts_init(&o);
  std::FILE* f = std::tmpfile();
  KervilZenoOpts_print(f, MarvoEnv_get_wff_printer(env), o);
  std::rewind(f);
  std::string got;
  for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) got.push_back(static_cast<char>(ch));
  std::fclose(f);
  EXPECT_EQ(got,
            "KervilZenoOpts instance:\ncompute_cex: false\nverbosity: 0\nbmc_max_k: -1\n\nKervilZenoCallbackParam:\n"
            "time_var: NULL\nk_zeno_factor_var: NULL\nkzeno_bound: NULL\nbmc_lockstep: false\nk_zeno_max_k: -1\n");
}

TEST_F(KervilTest, RequirementChecksOnKZeno) {
  load(kTimed);
  Set_t none = Set_MakeEmpty();
  Prop_ptr assertion = ltl_prop("F t > 10");
  Prop_ptr checked = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    checked = Reqan_check_assertion_kzeno(env, none, assertion, false, nullptr, options());
  })) << err_text();
  EXPECT_EQ(Prop_get_status(checked), Prop_True);
  Prop_destroy(checked);
  Set_t reqs = Set_MakeSingleton(ltl_prop("G F s"));
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    checked = Reqan_check_consistency_kzeno(env, reqs, false, nullptr, options());
  })) << err_text();
  EXPECT_EQ(Prop_get_status(checked), Prop_False);  // consistent, with a witness
  Prop_destroy(checked);
  Set_ReleaseSet(reqs);
  // An invariant is the caller's mistake, told as such.
  Prop_ptr invar = Prop_create_partial(env, expr("t >= 0"), Prop_Invar);
  Prop_set_scalar_sexp_fsm(invar, fsm);
  props_made.push_back(invar);
  EXPECT_FALSE(ErrorMgr_protect(
      errmgr, [&] { checked = Reqan_check_assertion_kzeno(env, none, invar, false, nullptr, options()); }));
  EXPECT_EQ(err_text(), "Invar property not supported by kzeno algorithm\n");
  Set_ReleaseSet(none);
}

testing::AssertionResult kervil_replays_divergent(KervilTest* test, SexpFsm_ptr fsm, ZoltEnc_ptr zenc, Trace_ptr t,
                                                  ErrorMgr_ptr errmgr, node_ptr factor, const char* growing) {
  std::FILE* sink = std::tmpfile();
  SMTCompleteTraceExecutor_ptr ex = SMTCompleteTraceExecutor_create(fsm, zenc);
  BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(ex), sink);
  BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(ex), sink);
  int steps = -1;
  ErrorMgr_protect(errmgr, [&] { CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), t, &steps); });
  SMTCompleteTraceExecutor_destroy(ex);
  std::fclose(sink);
  // Every step is a transition of the model; only the loop-back check may
  // object, on the time variable, which a lasso of K-Zeno leaves open.
  if (steps != Trace_get_length(t)) return testing::AssertionFailure() << "replayed " << steps << " steps";
  TraceIter loop = TRACE_END_ITER;
  TraceIter last = Trace_last_iter(t);
  for (TraceIter it = Trace_first_iter(t); it != last; it = TraceIter_get_next(it)) {
    if (Trace_step_is_loopback(t, it)) {
      loop = it;
      break;
    }
  }
  if (loop == TRACE_END_ITER) return testing::AssertionFailure() << "no loop";
  node_ptr time = test->qualified("t");
  node_ptr clock = growing != nullptr ? test->qualified(growing) : Nil;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(zenc));
  auto holds = [&](node_ptr f) { return ExprMgr_is_true(em, ZoltEnc_normalize_expr(zenc, f)); };
  TraceSymbolsIter it;
  Trace_symbols_iter(&it, t, TRACE_SECTION_MASK(SECT_STATE_VARS));
  for (node_ptr v; Trace_symbols_iter_fetch(&it, &v);) {
    node_ptr from = Trace_step_get_value(t, loop, v);
    node_ptr to = Trace_step_get_value(t, last, v);
    if (v == time || from == to) continue;
    if (v == clock && holds(ExprMgr_gt(em, to, from))) continue;
    return testing::AssertionFailure() << test->text_of(v) << " differs across the loop";
  }
  node_ptr start = Trace_step_get_value(t, loop, time);
  node_ptr end = Trace_step_get_value(t, last, time);
  node_ptr advance = ExprMgr_minus(em, end, start);
  if (!holds(ExprMgr_gt(em, advance, ExprMgr_number(em, 0)))) {
    return testing::AssertionFailure() << "time does not grow over the loop: " << test->text_of(start) << " to "
                                       << test->text_of(end);
  }
  if (factor != Nil && !holds(ExprMgr_ge(em, advance, factor, SexpFsm_get_symb_table(fsm)))) {
    return testing::AssertionFailure() << "time grows by less than " << test->text_of(factor) << " over the loop";
  }
  return testing::AssertionSuccess();
}

}  // namespace

// ---- Lassos of the bounded lockstep ----

namespace {

// late turns true the step after time reaches 3 and stays so; s is free.
// A pass of a loop moves time on, which late reads: a loop before time 3
// is not repeated by the model.
const char* const kLate =
    "MODULE main\n"
    "VAR t : real; s : boolean; late : boolean;\n"
    "INIT t = 0 & !late\n"
    "TRANS next(t) >= t\n"
    "TRANS next(late) = (t >= 3)\n";

struct LassoStep {
  int t;
  bool s;
  bool late;
};

// The steps as a frozen counterexample of the formula, registered, with
// its loop at the given step (-1: none).
Prop_ptr kervil_lasso(KervilTest* test, MarvoEnv_ptr env, SymbTable_ptr st, Prop_ptr p,
                      const std::vector<LassoStep>& steps, int loop) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  teld::Owned<NodeList_destroy> symbols(NodeList_create());
  for (const char* v : {"t", "s", "late"}) NodeList_append(symbols.get(), test->qualified(v));
  Trace_ptr trace = Trace_create(st, "lasso", TRACE_TYPE_CNTEXAMPLE, symbols.get(), false);
  Trace_freeze(trace);
  TraceIter step = Trace_first_iter(trace);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) step = Trace_append_step(trace);
    Trace_step_put_value(trace, step, test->qualified("t"), ExprMgr_number(em, steps[i].t));
    Trace_step_put_value(trace, step, test->qualified("s"), steps[i].s ? ExprMgr_true(em) : ExprMgr_false(em));
    Trace_step_put_value(trace, step, test->qualified("late"), steps[i].late ? ExprMgr_true(em) : ExprMgr_false(em));
    if (static_cast<int>(i) == loop) Trace_step_copy_loopback(trace, step);
  }
  Prop_set_trace(p, TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace) + 1);
  Prop_set_status(p, Prop_False);
  return p;
}

TEST_F(KervilTest, ALassoIsKeptOnlyWhenEveryPassIsARunThatViolatesTheProperty) {
  load(kLate);
  // A run of kLate: time 0, 3, then a loop from 4 that adds 1 per pass.
  const std::vector<LassoStep> run = {{0, false, false}, {3, false, false}, {4, false, true}, {5, false, true}};
  struct Case {
    const char* why;
    const char* formula;
    std::vector<LassoStep> steps;
    int loop;
    bool kept;
  };
  const Case cases[] = {
      {"s fails for ever while time grows", "G F s", run, 2, true},
      {"time stands still over the loop",
       "G F s",
       {{0, false, false}, {3, false, false}, {4, false, true}, {4, false, true}},
       2,
       false},
      {"a loop before time 3: a later pass turns late true", "G F s", {{0, false, false}, {1, false, false}}, 0, false},
      {"the loop does not close on s",
       "G F s",
       {{0, false, false}, {3, false, false}, {4, true, true}, {5, false, true}},
       2,
       false},
      {"no loop", "G F s", {{0, false, false}, {1, false, false}}, -1, false},
      {"the first state is not initial",
       "G F s",
       {{1, false, false}, {3, false, false}, {4, false, true}, {5, false, true}},
       2,
       false},
      // Atoms over time settle after some passes: t > 10 from the eighth.
      {"time passes 10 on a later pass", "F t > 10", run, 2, false},
      {"s fails once time is past 10", "G (t > 10 -> s)", run, 2, true},
      {"late without late before it", "G (late -> Y late)", run, 2, true},
      {"time was 3 before late", "G (late -> O t = 3)", run, 2, false},
      {"s until time 100, never reached as s fails", "s U t > 100", run, 2, true},
  };
  const std::string before = layers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Prop_ptr p = kervil_lasso(this, env, st, ltl_prop(c.formula), c.steps, c.loop);
    bool kept = false;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
      kept = kervil_kzeno_counterexample_diverges(env, p, qualified("t"), Nil, true);
    })) << err_text();
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(layers(), before);
  }
}

TEST_F(KervilTest, AKeptLassoIsShownFromWhereTheDefinesItShowsRepeat) {
  // alarm compares time with 5: it changes between the passes of a loop
  // taken from time 1 and keeps its value from the second pass on.
  load("MODULE main\nVAR t : real; s : boolean;\nDEFINE alarm := t >= 5;\nTRANS next(t) >= t\n");
  for (const bool settle : {true, false}) {
    SCOPED_TRACE(settle);
    teld::Owned<NodeList_destroy> symbols(NodeList_create());
    for (const char* v : {"t", "s", "alarm"}) NodeList_append(symbols.get(), qualified(v));
    Trace_ptr t = Trace_create(st, "lasso", TRACE_TYPE_CNTEXAMPLE, symbols.get(), false);
    Trace_freeze(t);
    TraceIter step = Trace_first_iter(t);
    for (int time : {0, 1, 3, 6}) {
      if (time > 0) step = Trace_append_step(t);
      Trace_step_put_value(t, step, qualified("t"), ExprMgr_number(em, time));
      Trace_step_put_value(t, step, qualified("s"), ExprMgr_false(em));
      if (time == 1) Trace_step_copy_loopback(t, step);
    }
    Prop_ptr p = ltl_prop("G F s");
    Prop_set_trace(p, TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), t) + 1);
    Prop_set_status(p, Prop_False);
    bool kept = false;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
      kept = kervil_kzeno_counterexample_diverges(env, p, qualified("t"), Nil, settle);
    })) << err_text();
    ASSERT_TRUE(kept);
    if (!settle) {
      EXPECT_EQ(Trace_get_length(t), 3);
      EXPECT_TRUE(Trace_step_is_loopback(t, Trace_ith_iter(t, 2)));
      continue;
    }
    // One more pass (time 8 and 11), the loop from time 6: alarm is TRUE
    // at its first state and at the last, its first one pass on.
    ASSERT_EQ(Trace_get_length(t), 5);
    EXPECT_FALSE(Trace_step_is_loopback(t, Trace_ith_iter(t, 2)));
    EXPECT_TRUE(Trace_step_is_loopback(t, Trace_ith_iter(t, 4)));
    EXPECT_EQ(text(Trace_step_get_value(t, Trace_ith_iter(t, 4), qualified("t"))), "6");
    EXPECT_EQ(text(Trace_step_get_value(t, Trace_last_iter(t), qualified("t"))), "11.0");
    EXPECT_TRUE(kervil_replays_divergent(this, fsm, zenc, t, errmgr));
  }
}

TEST_F(KervilTest, ALassoWhoseLoopTimeWouldLeaveIsNoCounterexample) {
  // On every time-divergent run t passes 10; the lockstep still closes
  // lassos below 10 on everything but t, which no pass repeats.
  load("MODULE main\nVAR t : real; s : boolean;\n");
  KervilZenoOpts o = options();
  o.param.k_zeno_max_k = 4;
  for (const char* f : {"F t > 10", "(G next(t) >= t) -> F t > 10"}) {
    SCOPED_TRACE(f);
    Prop_ptr p = ltl_prop(f);
    const int traces = TraceMgr_get_size(MarvoEnv_get_trace_mgr(env));
    ASSERT_EQ(kzeno(p, o), 0) << err_text();
    EXPECT_NE(Prop_get_status(p), Prop_False);
    EXPECT_EQ(Prop_get_trace(p), 0);
    EXPECT_EQ(TraceMgr_get_size(MarvoEnv_get_trace_mgr(env)), traces);
  }
}

TEST_F(KervilTest, AKeptLassoLoopsUntilTimeAdvancesByTheFactorAndADroppedOneIsWithdrawn) {
  load(kLate);
  const std::vector<LassoStep> run = {{0, false, false}, {3, false, false}, {4, false, true}, {5, false, true}};
  Prop_ptr p = kervil_lasso(this, env, st, ltl_prop("G F s"), run, 2);
  Trace_ptr t = trace_of(p);
  // One pass adds 1: three passes reach the factor 3.
  EXPECT_FALSE(kervil_kzeno_drop_zeno_counterexample(env, p, qualified("t"), ExprMgr_number(em, 3), true));
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_EQ(Trace_get_length(t), 5);
  EXPECT_TRUE(Trace_step_is_loopback(t, Trace_ith_iter(t, 3)));
  EXPECT_EQ(text(Trace_step_get_value(t, Trace_last_iter(t), qualified("t"))), "7.0");
  EXPECT_EQ(text(Trace_step_get_value(t, Trace_last_iter(t), qualified("late"))), "TRUE");
  EXPECT_TRUE(kervil_replays_divergent(this, fsm, zenc, t, errmgr, ExprMgr_number(em, 3)));
  // A Zeno lasso goes, its number free for the next trace.
  const int traces = TraceMgr_get_size(MarvoEnv_get_trace_mgr(env));
  Prop_ptr zeno = kervil_lasso(this, env, st, ltl_prop("G F s"), {{0, false, false}, {0, false, false}}, 0);
  EXPECT_TRUE(kervil_kzeno_drop_zeno_counterexample(env, zeno, qualified("t"), ExprMgr_number(em, 3), true));
  EXPECT_EQ(Prop_get_status(zeno), Prop_Unchecked);
  EXPECT_EQ(Prop_get_trace(zeno), 0);
  EXPECT_EQ(TraceMgr_get_size(MarvoEnv_get_trace_mgr(env)), traces);
}

}  // namespace

// ---- Timed patterns and clock divergence ----

namespace {

struct PatternCase {
  const char* name;
  const char* p;
  const char* q;  // null for the one-formula patterns
  int status;     // hand-derived, on the time-divergent runs of kTimed
};

KervilPatternResult* run_pattern(MarvoEnv_ptr env, SexpFsm_ptr fsm, const std::string& name, node_ptr p, node_ptr q,
                                 node_ptr bound, const KervilZenoOpts& o) {
  if (name == "existence") return kervilPatterns_check_existence(env, fsm, p, bound, o);
  if (name == "universality") return kervilPatterns_check_universality(env, fsm, p, bound, o);
  if (name == "absence") return kervilPatterns_check_absence(env, fsm, p, bound, o);
  if (name == "precedence") return kervilPatterns_check_precedence(env, fsm, p, q, bound, o);
  return kervilPatterns_check_response_global(env, fsm, p, q, bound, o);
}

TEST_F(KervilTest, TimedPatternsAgainstHandDerivedVerdictsWithDivergentCounterexamples) {
  load(kTimed);
  // m can be set from time 3 on, but then time stands still: only Zeno
  // runs ever see m. s is free; the pattern clock follows t.
  const PatternCase cases[] = {
      {"universality", "t <= 5", nullptr, 2},  // the clock is t, so t > 5 is beyond the bound
      {"universality", "!m", nullptr, 2},      // m only on Zeno runs
      {"universality", "s", nullptr, 3},      {"absence", "m", nullptr, 2},
      {"absence", "s", nullptr, 3},           {"existence", "t >= 0", nullptr, 2},  // at once
      {"existence", "s", nullptr, 3},                                               // s may never come
      {"existence", "t > 5", nullptr, 3},                                           // time may jump past the bound
      {"response_global", "s", "t >= 0", 2},  {"response_global", "s", "m", 3},  // no divergent run ever answers with m
      {"precedence", "s", "t >= 0", 2},       {"precedence", "s", "m", 3},
  };
  const std::string before = layers();
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.p + (c.q != nullptr ? std::string(" ") + c.q : ""));
    KervilPatternResult* r = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
      r = run_pattern(env, fsm, c.name, expr(c.p), c.q != nullptr ? expr(c.q) : Nil, ExprMgr_number(em, 5), options());
    })) << err_text();
    ASSERT_NE(r, nullptr) << err_text();
    EXPECT_EQ(r->status, c.status);
    if (c.status == 2) {
      EXPECT_EQ(r->trace, -1);
    }
    if (c.status == 3) {
      EXPECT_GE(r->trace, 0);
      Trace_ptr t = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), r->trace);
      EXPECT_TRUE(kervil_replays_divergent(this, fsm, zenc, t, errmgr));
    }
    KervilPatternResult_destroy(r);
    EXPECT_EQ(layers(), before);
    EXPECT_FALSE(SymbTable_has_layer(st, "_layer_kervil_patterns"));
  }
}

TEST_F(KervilTest, AbsenceIsUniversalityOfTheNegation) {
  load(kTimed);
  for (const char* p : {"m", "s", "!s | m"}) {
    for (int bound : {0, 5}) {
      SCOPED_TRACE(std::string(p) + " within " + std::to_string(bound));
      KervilPatternResult* a = nullptr;
      KervilPatternResult* u = nullptr;
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
        a = kervilPatterns_check_absence(env, fsm, expr(p), ExprMgr_number(em, bound), options());
        u = kervilPatterns_check_universality(env, fsm, ExprMgr_not(em, expr(p)), ExprMgr_number(em, bound), options());
      })) << err_text();
      ASSERT_NE(a, nullptr);
      ASSERT_NE(u, nullptr);
      EXPECT_EQ(a->status, u->status);
      EXPECT_EQ(a->trace < 0, u->trace < 0);
      KervilPatternResult_destroy(a);
      KervilPatternResult_destroy(u);
    }
  }
}

TEST_F(KervilTest, ThePatternFormulaAtVerbosityTwoAndTheLayerGoneOnAFailedCheck) {
  load(kTimed);
  KervilZenoOpts o = options();
  o.verbosity = 2;
  KervilPatternResult* r = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    r = kervilPatterns_check_universality(env, fsm, expr("t <= 5"), ExprMgr_number(em, 5), o);
  })) << err_text();
  ASSERT_NE(r, nullptr);
  KervilPatternResult_destroy(r);
  const std::string out = out_text();
  EXPECT_EQ(out.rfind("LTL for the pattern: ", 0), 0U) << out;
  EXPECT_NE(out.find("kervil_pattern_clock_"), std::string::npos) << out;

  // A time variable K-Zeno refuses: no result, and nothing left behind.
  const std::string before = layers();
  o = options();
  o.param.time_var = qualified("s");
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    r = kervilPatterns_check_response_global(env, fsm, expr("s"), expr("m"), ExprMgr_number(em, 5), o);
  })) << err_text();
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(layers(), before);
  EXPECT_FALSE(SymbTable_has_layer(st, "_layer_kervil_patterns"));
}

TEST_F(KervilTest, ClockDivergenceIsAPlainInvariantCheck) {
  auto divergence = [&](const char* bound, bool synthesise = false) {
    KervilClockDivergenceResult* r = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      r = kervil_check_clock_divergence(env, fsm, qualified("x"), bound != nullptr ? expr(bound) : Nil, synthesise, 20,
                                        0);
    })) << err_text();
    return r;
  };
  // Reset below 5: bounded by 5, not by 3.
  load("MODULE main\nVAR x : real;\nINIT x = 0\nTRANS next(x) = (x < 4 ? x + 1 : 0)\n");
  KervilClockDivergenceResult* r = divergence("5");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->completed);
  EXPECT_TRUE(r->bounded);
  EXPECT_EQ(text(r->bound), "5");
  EXPECT_EQ(r->trace, -1);
  KervilClockDivergenceResult_destroy(r);
  r = divergence("3");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->completed);
  EXPECT_FALSE(r->bounded);
  ASSERT_GE(r->trace, 0);
  Trace_ptr t = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), r->trace);
  EXPECT_EQ(zolt_harness_smt_replay(fsm, zenc, t, errmgr), Trace_get_length(t));
  KervilClockDivergenceResult_destroy(r);
  // Synthesis answers unknown and runs nothing.
  r = divergence(nullptr, true);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->completed);
  EXPECT_EQ(out_text(), "Synthesis is not implemented yet.\n");
  KervilClockDivergenceResult_destroy(r);
}

TEST_F(KervilTest, AClockGrowingForEverIsUnboundedEvenOnZenoRuns) {
  // The clock grows on every step, while time may stand still: the
  // verdict counts Zeno runs too.
  load("MODULE main\nVAR x : real; t : real;\nINIT x = 0 & t = 0\nTRANS next(x) = x + 1 & next(t) = t\n");
  KervilClockDivergenceResult* r = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    r = kervil_check_clock_divergence(env, fsm, qualified("x"), ExprMgr_number(em, 5), false, 20, 0);
  })) << err_text();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->completed);
  EXPECT_FALSE(r->bounded);
  ASSERT_GE(r->trace, 0);
  Trace_ptr t = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), r->trace);
  EXPECT_EQ(Trace_get_length(t), 6);  // x reaches 6 after six steps
  EXPECT_EQ(zolt_harness_smt_replay(fsm, zenc, t, errmgr), Trace_get_length(t));
  KervilClockDivergenceResult_destroy(r);
}

}  // namespace
