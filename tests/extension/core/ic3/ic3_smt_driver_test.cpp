// The SMT IC3 drivers over a recording fake engine: the calls of one check
// and the option keys in their order per option record, the verdict table,
// the callbacks, the missing-witness paths (everything released), the
// trace of a hand-made witness, the theory check; and with the real
// engine the VMT dumps read by z3, the justice premises and the printer.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/ic3/Ic3SmtInt.h"
#include "extension/core/ic3/ic3Pkg.h"
#include "extension/core/zoltrix/zolt_sbmc_driver_fixture.h"
#include "smt/solver_process.h"

namespace {

// What the fake engine was told, and what it answers.
struct FakeIc3 {
  // Hooks append here in the order the driver calls them, so a test can compare the whole
  // conversation as text. Nothing empties it between checks; a test with several checks clears it
  // itself.
  std::vector<std::string> calls;
  // What fake_prove returns: 0 ends as Prop_True, 1 as Prop_False, and negative numbers are the
  // engine's failures listed in TheVerdictTable.
  int answer = 0;
  std::vector<zolt_term> witness;  // copied into a malloc array when asked
  bool no_witness = false;
  std::string last_error = "fake failure";
  // Index of the witness state the run loops back to, counted from 0; -1 means a run without a
  // loop.
  int loopback = -1;
  int refused_bmc = 0;  // non-zero: "bmc.max_k" is refused
  // A negative value keeps fake_prove from calling the bound callback at all.
  int bound_to_report = -1;
  zolt_ic3_search_bound_callback bound_cb = nullptr;
  void* bound_data = nullptr;
  int handles = 0;  // made and not destroyed
};
// The create hook is given no recorder, so it has to find the current test's one through this
// global. SetUp points it at the fixture's engine and TearDown clears it.
FakeIc3* fake = nullptr;

// The handle is the recorder's own address in disguise, so it means something to these fakes alone
// and must not reach a function of the real library.
FakeIc3* of(zolt_ic3 h) { return reinterpret_cast<FakeIc3*>(h); }
void note(zolt_ic3 h, const std::string& call) { of(h)->calls.push_back(call); }

zolt_ic3 fake_create(zolt_env) {
  fake->calls.push_back("create");
  ++fake->handles;
  return reinterpret_cast<zolt_ic3>(fake);
}
// Frees nothing: the recorder belongs to the fixture and is still read after the check. Only the
// balance of handles goes down.
void fake_destroy(zolt_ic3 h) {
  note(h, "destroy");
  --of(h)->handles;
}
// Reading calls.back() needs a non-empty list, which holds because fake_create records its line
// before the driver has a handle to pass here.
int fake_add_state_var(zolt_ic3 h, zolt_term, zolt_term) {
  // One line for all state variables: their number is the model's.
  if (of(h)->calls.back() != "state vars") note(h, "state vars");
  return 0;
}
int fake_set_init(zolt_ic3 h, zolt_term) {
  note(h, "init formula");
  return 0;
}
int fake_set_trans(zolt_ic3 h, zolt_term) {
  note(h, "trans formula");
  return 0;
}
// The kind becomes part of the recorded line, so tests can tell an invariant (property 1) from an
// LTL formula (property 2).
int fake_add_property(zolt_ic3 h, zolt_term, int kind) {
  note(h, "property " + std::to_string(kind));
  return 0;
}
int fake_set_bound_cb(zolt_ic3 h, zolt_ic3_search_bound_callback cb, void* data) {
  note(h, "bound callback");
  of(h)->bound_cb = cb;
  of(h)->bound_data = data;
  return 0;
}
int fake_set_verbosity(zolt_ic3 h, int level) {
  note(h, "verbosity " + std::to_string(level));
  return 0;
}
// The setting is recorded before the answer is chosen, so a refused key still shows up in the call
// list.
int fake_setopt(zolt_ic3 h, const char* key, const char* value) {
  note(h, std::string(key) + "=" + value);
  return std::string(key) == "bmc.max_k" ? of(h)->refused_bmc : 0;
}
int fake_init(zolt_ic3 h, int mode) {
  note(h, "init " + std::to_string(mode));
  return 0;
}
// The bound callback runs inside prove, before the verdict is returned. It is called without a
// null check, so a test that sets bound_to_report relies on the driver having registered its
// callback first.
int fake_prove(zolt_ic3 h, int idx) {
  note(h, "prove " + std::to_string(idx));
  if (of(h)->bound_to_report >= 0) of(h)->bound_cb(of(h)->bound_to_report, of(h)->bound_data);
  return of(h)->answer;
}
const char* fake_last_error(zolt_ic3 h) { return of(h)->last_error.c_str(); }
// Gives the caller a fresh array and keeps no pointer to it, so engine.witness stays unchanged and
// can be inspected after the check. A null return stands for a witness that could not be computed.
zolt_term* fake_witness(zolt_ic3 h) {
  note(h, "witness");
  if (of(h)->no_witness) return nullptr;
  std::vector<zolt_term>& w = of(h)->witness;
  auto* out = static_cast<zolt_term*>(std::malloc(sizeof(zolt_term) * (w.size() + 2)));
  for (std::size_t i = 0; i < w.size(); ++i) out[i] = w[i];
  // One error term closes a state and a second one right after it ends the run. A stored witness
  // {a, E, b} is therefore handed out as a E b E E, which is why two extra slots are allocated.
  out[w.size()] = zolt_error_term;
  out[w.size() + 1] = zolt_error_term;
  return out;
}
int fake_loopback(zolt_ic3 h) {
  note(h, "loopback");
  return of(h)->loopback;
}
// Records no call, so its use would not show in the expected call lists.
zolt_term* fake_diverging(zolt_ic3) { return nullptr; }
char** fake_stats(zolt_ic3 h) {
  note(h, "stats");
  // Name and value alternate and a null ends the list: one pair needs three slots. The array and
  // both strings are separate allocations handed to the caller.
  auto** out = static_cast<char**>(std::malloc(sizeof(char*) * 3));
  out[0] = strdup("frames");
  out[1] = strdup("4");
  out[2] = nullptr;
  return out;
}
int fake_vmt(zolt_ic3 h, FILE*) {
  note(h, "vmt");
  return 0;
}

// The initialisers are positional and must follow the member order of Ic3SmtEngine. Several hooks
// share a signature, such as fake_set_init and fake_set_trans, or fake_init and fake_prove, so
// swapping them would still compile.
const Ic3SmtEngine kFakeEngine = {
    fake_create,       fake_destroy,       fake_add_state_var, fake_set_init, fake_set_trans, fake_add_property,
    fake_set_bound_cb, fake_set_verbosity, fake_setopt,        fake_init,     fake_prove,     fake_last_error,
    fake_witness,      fake_loopback,      fake_diverging,     fake_stats,    fake_vmt};

// x runs 0, 1, 2, 3, 0 and so on, so x < 4 is an invariant, while d (x > 1) becomes true at the
// third state and refutes !d. b copies the previous input i, and y stays at 0. With the fake
// engine these facts do not matter: the verdict is whatever answer says.
const char* const kModel =
    "MODULE main\n"
    "VAR b : boolean; x : integer; y : 0..3;\n"
    "IVAR i : boolean;\n"
    "ASSIGN init(b) := FALSE; next(b) := i; init(x) := 0; init(y) := 0; next(y) := y;\n"
    "TRANS next(x) = case x < 3 : x + 1; TRUE : 0; esac\n"
    "DEFINE d := x > 1;\n"
    "JUSTICE b\n"
    "JUSTICE x = 2\n";

class Ic3SmtDriverTest : public ZoltSbmcDriverTest {
 protected:
  void SetUp() override {
    ZoltSbmcDriverTest::SetUp();
    fake = &engine;
  }
  // What load() put into the environment is taken out before the base class tears down. The
  // has_value tests allow for a test that ended before load() stored anything.
  void TearDown() override {
    if (env != nullptr) {
      Ic3_smt_set_engine(env, nullptr);
      if (MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) MarvoEnv_remove_value(env, ENV_ZOLT_ENCODER);
      if (MarvoEnv_has_value(env, ENV_SEXP_FSM)) MarvoEnv_remove_value(env, ENV_SEXP_FSM);
    }
    fake = nullptr;
    ZoltSbmcDriverTest::TearDown();
  }
  // With use_fake false no engine table is installed and the checks run on the real engine.
  void load(const char* text, bool use_fake = true) {
    tavox_symb_table_init(st);
    model(text);
    set_counter_examples(opts);
    MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zenc);
    // The machine of properties made without one.
    MarvoEnv_set_value(env, ENV_SEXP_FSM, fsm);
    if (use_fake) Ic3_smt_set_engine(env, &kFakeEngine);
  }
  Prop_ptr prop(const char* text, PropType type) {
    node_ptr f = type == Prop_Ltl ? ltl(text) : expr(text);
    Prop_ptr p = Prop_create_partial(env, f, type);
    Prop_set_scalar_sexp_fsm(p, fsm);
    props_made.push_back(p);
    return p;
  }
  // One check by the driver of the property's kind; -7 when a report
  // ended it.
  int check(Prop_ptr p, const Ic3ZoltIc3Opts& o, Ic3SmtSetupCallback setup = nullptr, void* data = nullptr) {
    int rc = -7;
    // The result of ErrorMgr_protect is not needed: when a report leaves the lambda early, the
    // assignment never happens and rc keeps -7, a value the drivers' own 0 and 1 cannot be
    // confused with.
    ErrorMgr_protect(errmgr, [&] {
      rc = Prop_get_type(p) == Prop_Ltl ? Ic3_smt_check_ltl_property(env, p, &o, setup, data)
                                        : Ic3_smt_check_invar_property(env, p, &o, setup, data);
    });
    return rc;
  }
  Ic3ZoltIc3Opts invar_opts() {
    Ic3ZoltIc3Opts o;
    Ic3_zoltic3_opts_init_invar(&o, env);
    return o;
  }
  Ic3ZoltIc3Opts ltl_opts() {
    Ic3ZoltIc3Opts o;
    Ic3_zoltic3_opts_init_ltl(&o, env);
    return o;
  }
  // The symbol table's layers and the check encoder's layers, as text.
  std::string layer_names() {
    // A snapshot for comparing before and after a check: a layer left in the symbol table, or
    // still committed to either encoder, changes the string. The three parts are separated by a
    // bar, as in "a;b;|a;|a;".
    std::string out;
    NodeList_ptr all = SymbTable_get_layers(st);
    ListIter it;
    NODE_LIST_FOREACH(all, it) {
      const std::string n = SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(all, it)));
      // Layers whose name starts with this prefix are left out, so their appearance during a check
      // does not count as a leftover.
      if (n.rfind("ZOLT_determ_", 0) != 0) out += n + ";";
    }
    for (BaseEnc_ptr e : {BASE_ENC(enc), BASE_ENC(bool_enc)}) {
      out += "|";
      for (const std::string& n : *BaseEnc_get_committed_layer_names(e)) out += n + ";";
    }
    return out;
  }
  std::string joined(std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < engine.calls.size(); ++i) out += engine.calls[i] + "\n";
    return out;
  }

 public:
  using ZoltSbmcDriverTest::qualified;

 protected:
  // Lives as long as the fixture, so answers set by a test stay in force for its later checks
  // until they are changed.
  FakeIc3 engine;
};

TEST_F(Ic3SmtDriverTest, EachRecordSetsItsKeysInOrderAroundOneProve) {
  load(kModel);
  Ic3ZoltIc3Opts o = invar_opts();
  // Level 2 in the record reaches the engine as "verbosity 1" and also brings the statistics call.
  // The LTL half below leaves the level alone, and neither line appears there.
  o.verbosity = 2;
  o.max_frames = 7;
  o.abstract_bool_vars = true;
  EXPECT_EQ(check(prop("x < 4", Prop_Invar), o), 0) << err_text();
  EXPECT_EQ(joined(),
            "create\nstate vars\ninit formula\ntrans formula\nproperty 1\nbound callback\nverbosity 1\n"
            "ic3core.max_frames=7\nvarnic.abstract_bool_vars=true\nvarnic.add_initial_reset=false\n"
            "varnic.make_simple_property=true\ninit 1\nprove 0\nstats\ndestroy\n");
  EXPECT_EQ(out_text(), "IC3 statistics:\nframes = 4\n");

  engine.calls.clear();
  o = ltl_opts();
  o.klive_max_k = 5;
  o.bmc_max_k = 3;
  o.l2s = true;
  o.use_bmc = true;
  // A refused key is not fatal: the engine's last error is printed, the remaining keys are still
  // set, and init and prove follow with return code 0.
  engine.refused_bmc = 1;
  engine.last_error = "bmc.max_k: no such bound";
  EXPECT_EQ(check(prop("G F b", Prop_Ltl), o), 0) << err_text();
  EXPECT_EQ(joined(),
            "create\nstate vars\ninit formula\ntrans formula\nproperty 2\nbound callback\n"
            "ic3core.max_frames=0\nlive.klive_max_k=5\nbmc.max_k=3\nlive.mode=1\nlive.klive_use_bmc=true\n"
            "varnic.abstract_bool_vars=false\nvarnic.add_initial_reset=false\nvarnic.make_simple_property=true\n"
            "ic3smt.preimage_use_vts=false\ninit 4\nprove 0\ndestroy\n");
  EXPECT_EQ(out_text(), "bmc.max_k: no such bound\n");
  // Covers both checks above: each handle that was created has also been destroyed.
  EXPECT_EQ(engine.handles, 0);
}

TEST_F(Ic3SmtDriverTest, TheVerdictTable) {
  load(kModel);
  // Status and return code are separate columns because they differ: reaching the bound (-4) or
  // failing to refine (-5) leaves the property unchecked yet returns 0, while -1 to -3 return 1.
  struct Row {
    int answer;
    Prop_Status status;
    int rc;
    const char* out;
  };
  const Row rows[] = {
      {0, Prop_True, 0, ""},
      {-1, Prop_Unchecked, 1,
       "The algorithm replied issuing a generic error\nThe algorithm message is: \"fake failure\"\n"},
      {-2, Prop_Unchecked, 1, "Invalid property index\n"},
      {-3, Prop_Unchecked, 1, "Invalid ic3 state (solver not initialized)\n"},
      {-4, Prop_Unchecked, 0, "Maximum bound reached\n"},
      {-5, Prop_Unchecked, 0, "Failure in abstraction refinement\n"},
      // An answer outside the table decides nothing.
      {7, Prop_Unchecked, 0, "The algorithm replied 7: the verdict is unknown\n"},
  };
  for (bool ltl : {false, true}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::to_string(r.answer) + (ltl ? " LTL" : " invariant"));
      engine.answer = r.answer;
      // A new property for each row, so that Prop_Unchecked is the outcome of this check and a
      // Prop_True from the first row cannot carry over.
      Prop_ptr p = ltl ? prop("G b", Prop_Ltl) : prop("b", Prop_Invar);
      EXPECT_EQ(check(p, ltl ? ltl_opts() : invar_opts()), r.rc) << err_text();
      EXPECT_EQ(Prop_get_status(p), r.status);
      EXPECT_EQ(out_text(), r.out);
    }
  }
  // A violation without counterexamples asks for no witness.
  engine.answer = 1;
  engine.calls.clear();
  Ic3ZoltIc3Opts o = invar_opts();
  o.cex = false;
  Prop_ptr p = prop("b", Prop_Invar);
  EXPECT_EQ(check(p, o), 0);
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  // Trace numbers start at 1, so 0 means the property has no trace. Tests that fetch one from the
  // manager subtract 1 for its index.
  EXPECT_EQ(Prop_get_trace(p), 0);
  EXPECT_EQ(joined().find("witness"), std::string::npos);
}

// The setup callback's return value decides whether the driver still initialises the engine
// itself; data lets the test choose that value.
int setup_answer(zolt_ic3*, ZoltEnc_ptr, int, void* data) { return *static_cast<int*>(data); }
int result_answer(zolt_ic3*, ZoltEnc_ptr, int result, void* data) {
  *static_cast<int*>(data) = result;
  return 42;
}

TEST_F(Ic3SmtDriverTest, CallbacksInitialiseAndDecideInsteadOfTheDriver) {
  load(kModel);
  // Only 255 makes the driver skip its own init. The others sit close to it on purpose-relevant
  // edges: 254 is its neighbour, and -1 would equal 255 if the comparison were cut down to one
  // byte.
  for (int answer : {255, 0, -1, 254}) {
    engine.calls.clear();
    EXPECT_EQ(check(prop("b", Prop_Invar), invar_opts(), setup_answer, &answer), 0);
    EXPECT_EQ(joined().find("init 1") != std::string::npos, answer != 255) << answer;
  }
  engine.answer = 1;
  // Starting values that neither the engine nor result_answer produces, so a callback that was not
  // run would be noticed.
  int seen = -9;
  Prop_ptr p = prop("b", Prop_Invar);
  int rc = -7;
  const Ic3ZoltIc3Opts o = invar_opts();
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    rc = Ic3_smt_check_invar_property_extended(env, p, &o, nullptr, nullptr, result_answer, &seen);
  })) << err_text();
  // The result callback's return value becomes the driver's. Although the engine answered 1, a
  // violation, the property gets neither status nor trace, since the callback has taken over the
  // decision.
  EXPECT_EQ(rc, 42);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_EQ(Prop_get_trace(p), 0);
}

TEST_F(Ic3SmtDriverTest, AMissingWitnessLeavesNothingBehind) {
  load(kModel);
  const std::string before = layer_names();
  engine.answer = 1;
  engine.no_witness = true;
  for (bool ltl : {false, true}) {
    SCOPED_TRACE(ltl ? "LTL" : "invariant");
    // The text of the last error selects the path: this message gives a plain notice with
    // Prop_False and return code 0, whereas any other text ends the check through an error report.
    engine.last_error = "error computing counterexample trace";
    Prop_ptr p = ltl ? prop("G !d", Prop_Ltl) : prop("!d", Prop_Invar);
    EXPECT_EQ(check(p, ltl ? ltl_opts() : invar_opts()), 0);
    EXPECT_EQ(Prop_get_status(p), Prop_False);
    EXPECT_EQ(Prop_get_trace(p), 0);
    EXPECT_EQ(out_text(), "-- counterexample trace not available\n");
    // Any other reason is an internal error, and the tableau, the engine
    // and the encoder still go.
    engine.last_error = "lost";
    p = ltl ? prop("G !d", Prop_Ltl) : prop("!d", Prop_Invar);
    EXPECT_EQ(check(p, ltl ? ltl_opts() : invar_opts()), -7);
    EXPECT_NE(err_text().find("ic3_smt: Property is unsafe.\nic3_smt: There was a failure in computing counterexample"),
              std::string::npos);
    // Taken after the aborted check: for the LTL property it shows that the tableau's layers are
    // removed even when the driver is left through the error path.
    EXPECT_EQ(layer_names(), before);
    EXPECT_EQ(engine.handles, 0);
  }
}

TEST_F(Ic3SmtDriverTest, TheSearchBoundCallbackReportsAboveVerbosityOne) {
  load(kModel);
  engine.bound_to_report = 3;
  EXPECT_EQ(check(prop("b", Prop_Invar), invar_opts()), 0);
  EXPECT_EQ(out_text(), "");
  // It is the global verbosity that opens the callback's output, not the verbosity field of the
  // option record, which stays at its default in both checks.
  set_verbose_level(opts, 2);
  EXPECT_EQ(check(prop("b", Prop_Invar), invar_opts()), 0);
  EXPECT_NE(out_text().find("-- no proof or counterexample found with bound 3\n"), std::string::npos);
  set_verbose_level(opts, 0);
}

// The witness of the check's own encoder, made once the handle is loaded:
// state 0 b false, x 0, input i true; state 1 b true, x 1, i false, and a
// literal no variable of the model stands for.
struct WitnessMaker {
  Ic3SmtDriverTest* test;
  std::vector<zolt_term>* out;
};
// Passed as the setup callback because the terms must come from the encoder of the running check,
// which a test cannot reach beforehand. It runs before the engine is asked for the witness, and
// returning 0 leaves initialisation to the driver.
int make_witness(zolt_ic3*, ZoltEnc_ptr enc, int, void* data) {
  auto* maker = static_cast<WitnessMaker*>(data);
  zolt_env e = ZoltEnc_get_environment(enc);
  // Both states use the variable at time 0. Which state a literal belongs to follows from its
  // position relative to the separator, not from the time in the term.
  auto var = [&](const char* v) { return ZoltEnc_term_from_timed_var(enc, maker->test->qualified(v), 0); };
  auto eq = [&](const char* v, int value) {
    return zolt_make_equal(e, var(v), zolt_make_number(e, std::to_string(value).c_str()));
  };
  zolt_term ghost = zolt_make_constant(e, zolt_declare_function(e, "ghost", zolt_get_bool_type(e)));
  *maker->out = {zolt_make_not(e, var("b")), eq("x", 0), var("i"), zolt_error_term, var("b"), eq("x", 1),
                 zolt_make_not(e, var("i")), ghost};
  // y is booleanised: its bits, all true, come back as its value 3.
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  teld::Owned<NodeList_destroy> bits(BoolEnc_get_var_bits(bool_enc, maker->test->qualified("y")));
  ListIter it;
  NODE_LIST_FOREACH(bits.get(), it) {
    zolt_term bit = ZoltEnc_term_from_timed_var(enc, static_cast<node_ptr>(NodeList_get_elem_at(bits.get(), it)), 0);
    // Inserting at the front puts the bits before the separator, so they describe state 0. Bits
    // for which the encoder has no term are skipped.
    if (!ZOLT_ERROR_TERM(bit)) maker->out->insert(maker->out->begin(), bit);
  }
  return 0;
}

TEST_F(Ic3SmtDriverTest, AWitnessBecomesATraceOverTheModelsVariables) {
  load(kModel);
  engine.answer = 1;
  engine.loopback = 0;
  WitnessMaker maker{this, &engine.witness};
  Prop_ptr p = prop("G !d", Prop_Ltl);
  ASSERT_EQ(check(p, ltl_opts(), make_witness, &maker), 0) << err_text();
  int nulls = 0;
  for (const zolt_term& t : engine.witness) nulls += ZOLT_ERROR_TERM(t);
  EXPECT_EQ(nulls, 1);
  // The literal over an unknown name is reported on the error stream but does not spoil the trace:
  // the check still returns 0 and the other values are kept.
  EXPECT_NE(err_text().find("ghost"), std::string::npos);
  ASSERT_GT(Prop_get_trace(p), 0);
  Trace_ptr t = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(p) - 1);
  EXPECT_STREQ(Trace_get_desc(t), "IC3 smt counterexample");
  // Inputs read with a state lead into the next step.
  ASSERT_EQ(Trace_get_length(t), 2);
  // Steps are counted from 1 here, so state 0 of the witness is step 1.
  auto value = [&](int step, const char* v) {
    return text_of(Trace_step_get_value(t, Trace_ith_iter(t, step), name(v)));
  };
  EXPECT_EQ(value(1, "b"), "FALSE");
  EXPECT_EQ(value(1, "x"), "0");
  // The input was given with state 0 but is stored in step 2, next to the state it leads to.
  EXPECT_EQ(value(2, "i"), "TRUE");
  EXPECT_EQ(value(2, "b"), "TRUE");
  EXPECT_EQ(value(2, "x"), "1");
  // With a loop, the last state's input has somewhere to lead. It gets a step of its own, so two
  // witness states make three steps and a length of 2.
  EXPECT_EQ(value(3, "i"), "FALSE");
  // The witness has 8 entries without the bits of y, so a larger size means that at least one bit
  // was added and y has a value to compare.
  if (engine.witness.size() > 8) {
    EXPECT_EQ(value(1, "y"), "3");
  }
  // The witness says nothing about d, yet the trace's language includes the model's defines.
  EXPECT_TRUE(Trace_symbol_in_language(t, name("d")));
  EXPECT_TRUE(Trace_is_frozen(t));
  EXPECT_TRUE(Trace_step_is_loopback(t, Trace_first_iter(t)));
}

TEST_F(Ic3SmtDriverTest, TheInputsOfTheLastStateOfARunWithoutLoopMakeNoStep) {
  load(kModel);
  engine.answer = 1;
  engine.loopback = -1;
  WitnessMaker maker{this, &engine.witness};
  Prop_ptr p = prop("G !d", Prop_Ltl);
  ASSERT_EQ(check(p, ltl_opts(), make_witness, &maker), 0) << err_text();
  ASSERT_GT(Prop_get_trace(p), 0);
  Trace_ptr t = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(p) - 1);
  // The run ends at the state the witness ends with, which shows its
  // values; its inputs, which lead nowhere, are not shown.
  ASSERT_EQ(Trace_get_length(t), 1);
  auto value = [&](int step, const char* v) {
    return text_of(Trace_step_get_value(t, Trace_ith_iter(t, step), name(v)));
  };
  EXPECT_EQ(value(2, "i"), "TRUE");
  EXPECT_EQ(value(2, "b"), "TRUE");
  EXPECT_EQ(value(2, "x"), "1");
  // With loopback -1 the first step, which was marked in the looping run of the same witness, is
  // not marked.
  EXPECT_FALSE(Trace_step_is_loopback(t, Trace_first_iter(t)));
}

TEST_F(Ic3SmtDriverTest, ModeZeroRefusesIntegersAndOtherModesCheckThem) {
  load("MODULE main\nVAR n : integer;\nASSIGN init(n) := 0; next(n) := n + 1;\n");
  Ic3ZoltIc3Opts o = invar_opts();
  o.mode = 0;
  Prop_ptr p = prop("n >= 0", Prop_Invar);
  // The refusal is an ordinary return of 1, not an error report, which would have left -7. The
  // empty call list below shows that it happens before an engine is created.
  EXPECT_EQ(check(p, o), 1);
  EXPECT_EQ(err_text(),
            "FSM language is not compatible with expected types: found unexpected Linear Integer "
            "Arithmetic (LIA)\n");
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_TRUE(engine.calls.empty());
  o.mode = 1;
  EXPECT_EQ(check(p, o), 0);
  EXPECT_EQ(Prop_get_status(p), Prop_True);
}

TEST_F(Ic3SmtDriverTest, ListsStopAtTheFirstFailureAndSkipCheckedProperties) {
  load(kModel);
  Prop_ptr done = prop("b", Prop_Invar);
  Prop_set_status(done, Prop_True);
  Prop_ptr first = prop("x < 4", Prop_Invar);
  Prop_ptr second = prop("!b", Prop_Invar);
  teld::Owned<Olist_destroy> list(Olist_create());
  for (Prop_ptr p : {done, first, second}) Olist_append(list.get(), p);
  // Makes the first property that is really checked fail with return code 1. The single "prove 0"
  // shows that the list is not continued after it.
  engine.answer = -3;
  int rc = -7;
  const Ic3ZoltIc3Opts o = invar_opts();
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { rc = Ic3_smt_check_invar_properties(env, list.get(), &o); }));
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "prove 0"), 1);
  out_text();
  // As invariants: G p becomes one, F p cannot.
  Prop_ptr safety = prop("G !d", Prop_Ltl);
  Prop_ptr liveness = prop("F d", Prop_Ltl);
  teld::Owned<Olist_destroy> ltl_list(Olist_create());
  Olist_append(ltl_list.get(), safety);
  Olist_append(ltl_list.get(), liveness);
  engine.answer = 0;
  engine.calls.clear();
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { rc = Ic3_smt_check_properties_as_invar(env, ltl_list.get(), &o); }))
      << err_text();
  // A skipped liveness formula does not count as a failure of the list. It keeps its status, and
  // the safety formula reaches the engine as property 1, an invariant.
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Prop_get_status(safety), Prop_True);
  EXPECT_EQ(Prop_get_status(liveness), Prop_Unchecked);
  EXPECT_EQ(joined().find("property 2"), std::string::npos);
  EXPECT_NE(err_text().find("cannot be converted into INVARSPEC. Skipping it.\n"), std::string::npos);
}

// ---- The real engine -----------------------------------------------------------------

TEST_F(Ic3SmtDriverTest, JusticeBecomesPremisesTheFirstInnermost) {
  load(kModel, false);
  // At this level the driver prints the rewritten formula that the test looks for.
  set_verbose_level(opts, 1);
  Prop_ptr p = prop("G F d", Prop_Ltl);
  EXPECT_EQ(check(p, ltl_opts()), 0) << err_text();
  set_verbose_level(opts, 0);
  const std::string err = err_text();
  auto gf = [&](const char* f) { return node(OP_GLOBAL, node(OP_FUTURE, expr(f))); };
  // The justice conditions wrap the property in declaration order: b first, then x = 2 around it.
  // This gives G F x = 2 -> (G F b -> G F x > 1), with d replaced by its body.
  node_ptr phi = ExprMgr_implies(em, gf("x = 2"), ExprMgr_implies(em, gf("b"), gf("x > 1")));
  const std::string expected = "The new LTL formula is:\n" + text_of(phi) + "\n";
  EXPECT_NE(err.find(expected), std::string::npos) << err;
  // Every fair path passes x = 2, where d holds.
  EXPECT_EQ(Prop_get_status(p), Prop_True);
  out_text();
}

TEST_F(Ic3SmtDriverTest, VmtDumpsAreReadByZ3) {
  load(kModel, false);
  for (int k = 0; k < 3; ++k) {
    // Three kinds of dump: the machine without a property, with an invariant, and with an LTL
    // formula, which needs a tableau.
    Prop_ptr p = k == 0 ? nullptr : k == 1 ? prop("x < 4", Prop_Invar) : prop("G F d", Prop_Ltl);
    std::FILE* file = std::tmpfile();
    OStream_ptr out = OStream_create(file);
    EXPECT_TRUE(guarded([&] { EXPECT_EQ(Ic3_smt_dump_model(env, p, out, nullptr, nullptr), 0); }));
    // The same stream is written and then read, so it has to be flushed and repositioned in
    // between. The OStream is destroyed only once the text has been collected.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
    OStream_destroy(out);
    EXPECT_NE(text.find(":next"), std::string::npos) << text;
    // The engine writes the init and trans marks without a value, which
    // SMT-LIB allows and z3 refuses: they are given one here.
    for (const char* mark : {":init )", ":trans )"}) {
      const std::string m(mark);
      for (std::size_t at = text.find(m); at != std::string::npos; at = text.find(m, at)) {
        // Turns ":init )" into ":init true)". The search resumes at the same position and still
        // ends, because the replaced text no longer matches the mark.
        text.replace(at, m.size(), m.substr(0, m.size() - 1) + "true)");
      }
    }
    std::vector<std::string> answer;
    // The appended check-sat makes z3 give one answer. Its warnings about attributes it does not
    // know are dropped, so any other line, such as a parse error, fails the comparison.
    for (const std::string& line : smt_test::run_solver_lines("z3", text + "\n(check-sat)\n")) {
      if (line.rfind("WARNING: unknown attribute", 0) != 0) answer.push_back(line);
    }
    EXPECT_EQ(answer, std::vector<std::string>{"sat"}) << text;
  }
  // The tableau of the LTL dump is gone again.
  EXPECT_EQ(layer_names().find("LTL"), std::string::npos);
}

TEST_F(Ic3SmtDriverTest, ThePrinterShowsTheVerdict) {
  load(kModel, false);
  Prop_ptr p = prop("x < 4", Prop_Invar);
  ASSERT_EQ(check(p, invar_opts()), 0);
  out_text();
  EXPECT_EQ(Ic3_print_verification_result(env, p), 0);
  EXPECT_EQ(out_text(), "-- invariant x < 4  is true\n");
  Prop_ptr q = prop("G !d", Prop_Ltl);
  // The status is set by hand and no trace was registered, which is why the printer adds the line
  // about suppressed trace generation.
  Prop_set_status(q, Prop_False);
  EXPECT_EQ(Ic3_print_verification_result(env, q), 0);
  EXPECT_EQ(out_text(), "-- LTL specification  G !d  is false\n-- (trace generation was suppressed)\n");
  Prop_set_status(q, Prop_Unchecked);
  EXPECT_EQ(Ic3_print_verification_result(env, q), 0);
  EXPECT_EQ(out_text(), "-- LTL specification  G !d   is unknown\n");
  Prop_ptr c = Prop_create_partial(env, expr("b"), Prop_Ctl);
  props_made.push_back(c);
  EXPECT_EQ(Ic3_print_verification_result(env, c), 1);
  EXPECT_NE(err_text().find("Unsupported property type in Ic3_print_verification_result\n"), std::string::npos);
}

}  // namespace

// ---- The external portfolio, played by scripts ---------------------------------------

namespace {

class Ic3SmtPortfolioTest : public Ic3SmtDriverTest {
 protected:
  void TearDown() override {
    for (const std::string& f : scripts) std::remove(f.c_str());
    Ic3SmtDriverTest::TearDown();
  }
  // A portfolio whose body is the shell text (run as /bin/sh).
  void portfolio(const std::string& body) {
    // mkstemp replaces the X characters in place, so the name must be a writable array and not a
    // string literal.
    char name[] = "/tmp/ic3-portfolio-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string text = "#!/bin/sh\n" + body + "\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The file must be closed before it is run, since Linux refuses to execute a file that is open
    // for writing. The chmod is needed because mkstemp creates it without execute permission.
    close(fd);
    chmod(name, 0700);
    scripts.push_back(name);
    Ic3_init(env);
    OptsHandler_set_option_value(opts, "ic3.portfolio_exe", name);
  }
  // The check of p; -7 when a report ended it.
  int run(Prop_ptr p) {
    Ic3ZoltIc3Opts o = Prop_get_type(p) == Prop_Ltl ? ltl_opts() : invar_opts();
    int rc = -7;
    ErrorMgr_protect(errmgr, [&] { rc = Ic3_smt_check_property_portfolio(env, p, &o); });
    return rc;
  }
  std::vector<std::string> scripts;
};

// The scripts play the child's side of the exchange: the model arrives on standard input, status
// lines go to standard error ("u" a bound, "e" an engine's failure, "." the solver), and the
// verdict with any counterexample goes to standard output.
TEST_F(Ic3SmtPortfolioTest, StatusLinesVerdictsAndCounterexamples) {
  load(kModel, false);
  const std::string before = layer_names();
  // Bounds 3, 2, 5 of one engine: 3 and 5 are news.
  portfolio(
      "cat > /dev/null; echo 'u 3 bmc' >&2; echo 'u 2 bmc' >&2; echo 'u 5 bmc' >&2; "
      "echo 'e kind error computing counterexample trace' >&2; echo '. ic3a' >&2; echo 0");
  Prop_ptr p = prop("x < 4", Prop_Invar);
  EXPECT_EQ(run(p), 0) << err_text();
  // Bound 2 is not printed because the same engine had already reported 3. The failed trace of
  // engine kind is only mentioned, and the verdict of ic3a still counts.
  EXPECT_EQ(out_text(),
            "-- engine bmc reached bound 3\n-- engine bmc reached bound 5\n"
            "-- engine kind could not compute a counterexample trace\n-- solution found by engine ic3a\n");
  EXPECT_EQ(Prop_get_status(p), Prop_True);
  EXPECT_EQ(Prop_get_trace(p), 0);
  // A violation with one state: ";" ends it, ";;" the counterexample.
  portfolio("cat > /dev/null; echo '. ic3b' >&2; printf '1\\nb__AT0\\n;\\n;;\\n'");
  Prop_ptr q = prop("G !b", Prop_Ltl);
  EXPECT_EQ(run(q), 0) << err_text();
  EXPECT_EQ(Prop_get_status(q), Prop_False);
  ASSERT_GT(Prop_get_trace(q), 0);
  Trace_ptr t = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(q) - 1);
  // The description carries the name from the "." line in capitals.
  EXPECT_STREQ(Trace_get_desc(t), "IC3B counterexample");
  // The length counts transitions, so a counterexample of one state has length 0.
  EXPECT_EQ(Trace_get_length(t), 0);
  EXPECT_EQ(text_of(Trace_step_get_value(t, Trace_first_iter(t), name("b"))), "TRUE");
  out_text();
  EXPECT_EQ(layer_names(), before);
}

TEST_F(Ic3SmtPortfolioTest, ABrokenExchangeIsAnErrorAndTheChildGoes) {
  load(kModel, false);
  const std::string before = layer_names();
  struct Case {
    const char* script;
    const char* error;
  };
  // The error number tells how the exchange ended: -1 when the output was cut or malformed, the
  // child's own exit status such as 3, and 265 = 256 + 9 for a child ended by signal 9.
  const Case cases[] = {
      // Output cut before the end marker.
      {"cat > /dev/null; echo '. x' >&2; printf '1\\nb__AT0\\n'", "error -1 while executing zolt_ic3"},
      // A term over a name the model does not have.
      {"cat > /dev/null; echo '. x' >&2; printf '1\\n(and b__AT0 ghost)\\n;\\n;;\\n'",
       "error -1 while executing zolt_ic3"},
      {"cat > /dev/null; echo 'e ic3c boom' >&2; sleep 30", "error -1 while executing zolt_ic3"},
      {"cat > /dev/null; echo 'z what' >&2; sleep 30", "error -1 while executing zolt_ic3"},
      {"cat > /dev/null; echo '. x' >&2; echo 'no verdict'", "error -1 while executing zolt_ic3"},
      // Early exits, before and after reading the model.
      {"exit 3", "error 3 while executing zolt_ic3"},
      {"cat > /dev/null; kill -9 $$", "error 265 while executing zolt_ic3"},
      // Floods: a line without end, and endless bad lines; the child is
      // killed rather than waited for.
      {"cat > /dev/null; head -c 3000000 /dev/zero >&2; sleep 30", "error -1 while executing zolt_ic3"},
      {"cat > /dev/null; yes >&2", "error -1 while executing zolt_ic3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    portfolio(c.script);
    Prop_ptr p = prop("x < 4", Prop_Invar);
    // The sleeping scripts would last 30 seconds, so a limit of 20 tells a killed child from one
    // that was waited for, with room for a slow machine.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(p), -7);
    // Killed, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NE(err_text().find(c.error), std::string::npos);
    EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
    out_text();
    EXPECT_EQ(layer_names(), before);
  }
  // A child that ends without a solution, with status 1: no verdict.
  portfolio("cat > /dev/null; exit 1");
  Prop_ptr p = prop("x < 4", Prop_Invar);
  // Exit status 1 without a "." line is an accepted ending, unlike the status 3 above: the run
  // returns 0 and the property simply stays undecided.
  EXPECT_EQ(run(p), 0) << err_text();
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  // The empty default names no program.
  Ic3_init(env);
  OptsHandler_set_option_value(opts, "ic3.portfolio_exe", "");
  EXPECT_EQ(run(prop("x < 4", Prop_Invar)), -7);
  EXPECT_NE(err_text().find("zolt_ic3 portfolio executable '' not found"), std::string::npos);
}

}  // namespace
