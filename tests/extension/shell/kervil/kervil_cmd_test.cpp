// The K-Zeno commands called as the shell would, on a model built for the
// SMT engines: their usage and error messages over a table of argument
// vectors, the verdicts they print with their counterexamples, and the
// registration of the eight commands.
#include <string>
#include <vector>

#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/shell/cmd/cmd.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/zoltrix/zolt_sbmc_driver_fixture.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "extension/shell/kervil/kervilCmd.h"

namespace {

// t is time, m freezes it once set (from time 3 on), s is free, x a clock
// reset below 5.
const char* const kCmdModel =
    "MODULE main\n"
    "VAR t : real; s : boolean; m : boolean; x : real;\n"
    "INIT t = 0 & !m & x = 0\n"
    "TRANS next(t) >= t\n"
    "TRANS m -> (next(m) & next(t) = t)\n"
    "TRANS next(m) -> t >= 3\n"
    "TRANS next(x) = (x < 4 ? x + 1 : 0)\n";

// Calls the command handlers in-process on kCmdModel. load() puts into env what a handler needs,
// call() runs one handler inside a protected region, and the tests compare its return code with
// the text it left on the two streams. out_text() and err_text() return only what was written
// since their last call, so each read also clears the stream for the next check.
class KervilCmdTest : public ZoltSbmcDriverTest {
 protected:
  // Takes back out of env what load() put there. The null test and the has_value tests let it run
  // as well after a test that stopped before or inside load().
  void TearDown() override {
    if (env != nullptr) {
      if (MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) MarvoEnv_remove_value(env, ENV_ZOLT_ENCODER);
      if (MarvoEnv_has_value(env, ENV_SEXP_FSM)) MarvoEnv_remove_value(env, ENV_SEXP_FSM);
      zoltrix_reset_model_built(env);
    }
    // The base teardown comes last because the steps above still work on env.
    ZoltSbmcDriverTest::TearDown();
  }
  // With built false everything is prepared except the final encoding step, which is the state in
  // which the commands answer that the SMT model is not built.
  void load(bool built = true) {
    tavox_symb_table_init(st);
    model(kCmdModel);
    set_counter_examples(opts);
    // A handler receives only env and its argument vector, so the encoder and the FSM have to be
    // reachable through env before the first call().
    MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zenc);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, fsm);
    if (built) Zoltrix_compile_encode_variables(env);
  }
  // Returns the handler's own code, or -8 when a fatal report ended the protected region; neither
  // -7 nor -8 can be mistaken for the 0 and 1 the tests expect. argv is taken by value so that the
  // handler gets a writable array while the tables of the tests stay const.
  int call(PFI handler, std::vector<const char*> argv) {
    int rc = -7;
    if (!ErrorMgr_protect(errmgr, [&] { rc = handler(env, static_cast<int>(argv.size()), argv.data()); })) rc = -8;
    return rc;
  }
  // The usage a handler prints, from -h.
  std::string usage_of(PFI handler, const char* name) {
    // Asking for help counts as a usage exit, so the code is 1 and not 0.
    EXPECT_EQ(call(handler, {name, "-h"}), 1);
    // Drops whatever is pending on the output stream, so that a later out_text() shows only the
    // call under test.
    out_text();
    return err_text();
  }
};

// One rejected call: the handler, its full argument vector with the command name at index 0, and
// the text expected ahead of the usage. An empty message means the usage is printed alone.
struct UsageCase {
  PFI handler;
  std::vector<const char*> argv;
  const char* message;  // printed before the usage
};

TEST_F(KervilCmdTest, UsageAndErrorMessages) {
  load();
  const char* const ltl = "check_ltlspec_kzeno";
  const char* const zeno = "kervil_is_state_zeno";
  const char* const exist = "kervil_check_pattern_existence";
  const char* const univ = "kervil_check_pattern_universality";
  const char* const prec = "kervil_check_pattern_precedence";
  const char* const clock = "kervil_check_clock_divergence";
  // Rows with an empty message cover options the command does not take, such as -q for the
  // existence pattern, and selections that exclude each other, such as -p with -n or -P. The
  // numeric rows show that the whole argument must be an integer: "x1", "many", "2.5" and the
  // empty string are all refused.
  const UsageCase cases[] = {
      {CommandCheckLtlspecKzeno, {ltl, "-p", "G s"}, "You must provide the symbol of the time variable (-t option).\n"},
      {CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-p", "G s", "-n", "0"}, ""},
      {CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-p", "G s", "-P", "a"}, ""},
      {CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-s", "x"}, ""},
      {CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-k", "3"}, ""},
      {CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-P", "nosuch"}, "No property named \"nosuch\"\n"},
      {CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-l", "x1"}, "Number expected as argument of -l\n "},
      {CommandKervilIsStateZeno, {zeno, "-t", "t"}, "You must provide a state to check (-s option).\n"},
      {CommandKervilIsStateZeno, {zeno, "-s", "m"}, "You must provide the symbol of the time variable (-t option).\n"},
      {CommandKervilIsStateZeno, {zeno, "-s", "m", "-t", "t", "-k", "many"}, "Number expected as argument of -k\n "},
      {CommandKervilIsStateZeno, {zeno, "-s", "m", "-t", "t", "-v", ""}, "Number expected as argument of -v\n "},
      {CommandKervilIsStateZeno, {zeno, "-x"}, ""},
      {CommandKervilCheckPatternExistence, {exist, "-p", "s", "-q", "m", "-T", "5", "-t", "t"}, ""},
      {CommandKervilCheckPatternExistence,
       {exist, "-T", "5", "-t", "t"},
       "You must provide a value for the p (-p option).\n"},
      {CommandKervilCheckPatternUniversality,
       {univ, "-p", "s", "-t", "t"},
       "You must provide the time bound (-T option).\n"},
      {CommandKervilCheckPatternUniversality,
       {univ, "-p", "s", "-T", "5"},
       "You must provide the symbol of the time variable (-t option).\n"},
      {CommandKervilCheckPatternPrecedence,
       {prec, "-p", "s", "-T", "5", "-t", "t"},
       "You must provide a value for the q (-q option).\n"},
      {CommandKervilCheckPatternPrecedence,
       {prec, "-p", "s", "-q", "m", "-t", "t"},
       "You must provide the time bound (-T option).\n"},
      {CommandKervilCheckClockDivergence,
       {clock, "-c", "x", "-b", "5", "-s"},
       "You must provide only one option among -b and -s.\n"},
      {CommandKervilCheckClockDivergence, {clock, "-b", "5"}, "You must provide the name of a clock (-c option)\n"},
      {CommandKervilCheckClockDivergence,
       {clock, "-c", "x"},
       "You must either provide a bound for the clock (-b option) or synthetize the bound automatically (-s "
       "option)\n"},
      {CommandKervilCheckClockDivergence,
       {clock, "-c", "x", "-b", "1 = 2 & x"},
       "Error parsing the expression 1 = 2 & x\n"},
      {CommandKervilCheckClockDivergence,
       {clock, "-c", "x", "-b", "5", "-k", "2.5"},
       "Number expected as argument of -k\n "},
  };
  for (const UsageCase& c : cases) {
    std::string line;
    for (const char* a : c.argv) line.append(a).append(" ");
    // All rows share the same assertions, so the joined command line is what tells which row
    // failed.
    SCOPED_TRACE(line);
    // The usage must be fetched before the call under test, because fetching it empties both
    // streams. Taking it from the handler also keeps the table free of copies of the usage texts.
    const std::string usage = usage_of(c.handler, c.argv[0]);
    // rfind with position 0 can match only at the start, so this is a prefix test; the later tests
    // use the same form.
    EXPECT_EQ(usage.rfind("usage: ", 0), 0U);
    EXPECT_EQ(call(c.handler, c.argv), 1);
    EXPECT_EQ(err_text(), c.message + usage);
    EXPECT_EQ(out_text(), "");
  }
  // The pattern usage names its command and, for two formulas, q.
  EXPECT_NE(usage_of(CommandKervilCheckPatternExistence, exist)
                .find("usage: kervil_check_pattern_existence [-h] -p formula -T"),
            std::string::npos);
  const std::string two = usage_of(CommandKervilCheckPatternPrecedence, prec);
  EXPECT_NE(two.find("-p formula -q formula -T formula"), std::string::npos);
  EXPECT_NE(two.find("   -q <formula>\tState formula to instantiate pattern q.\n"), std::string::npos);
}

// Both argument vectors are complete, so the absent model is the only reason left for refusing
// them.
TEST_F(KervilCmdTest, WithoutTheSmtModelNothingIsChecked) {
  load(false);
  for (const std::vector<const char*>& argv :
       std::vector<std::vector<const char*>>{{"kervil_check_pattern_universality", "-p", "s", "-T", "5", "-t", "t"},
                                             {"kervil_is_state_zeno", "-s", "m", "-t", "t"}}) {
    // Index 7 is the first character after "kervil_": 'i' in kervil_is_state_zeno, 'c' in
    // kervil_check_pattern_universality. Another command in the list would need this choice
    // extended.
    PFI h = argv[0][7] == 'i' ? CommandKervilIsStateZeno : CommandKervilCheckPatternUniversality;
    const std::string usage = usage_of(h, argv[0]);
    EXPECT_EQ(call(h, argv), 1);
    EXPECT_EQ(err_text(), "SMT model not built. Use the 'go_zolt' command.\n" + usage);
    EXPECT_EQ(out_text(), "");
  }
}

// The return code says that the command ran, not what it found: true, false and unknown verdicts
// all give 0, so each verdict is read from the printed text.
TEST_F(KervilCmdTest, VerdictsAndCounterexamplesArePrinted) {
  load();
  const std::string demonstrated = "-- as demonstrated by the following execution sequence\n";
  // Once m holds, the model keeps m and stops t, so time cannot diverge from there and the state
  // is Zeno.
  EXPECT_EQ(call(CommandKervilIsStateZeno, {"kervil_is_state_zeno", "-s", "m", "-t", "t", "-l", "20"}), 0)
      << err_text();
  std::string out = out_text();
  EXPECT_EQ(out.rfind("The state is ZENO\nis false, a counter-example of size ", 0), 0U) << out;
  EXPECT_NE(out.find(demonstrated), std::string::npos) << out;

  // A run can reach m, for example with t = 3 in the step before, but t then stays put for good.
  // The property holds because such runs do not count against it.
  EXPECT_EQ(call(CommandKervilCheckPatternUniversality,
                 {"kervil_check_pattern_universality", "-p", "!m", "-T", "5", "-t", "t", "-l", "20"}),
            0)
      << err_text();
  EXPECT_EQ(out_text(), "The property is true\n");
  // s is free and can hold at any moment, while m is never reached on a run whose time diverges,
  // so a request s can stay without its response.
  EXPECT_EQ(call(CommandKervilCheckPatternResponseGlobal,
                 {"kervil_check_pattern_response_global", "-p", "s", "-q", "m", "-T", "5", "-t", "t", "-l", "20"}),
            0)
      << err_text();
  out = out_text();
  EXPECT_EQ(out.rfind("The property is false, a counter-example of size ", 0), 0U) << out;
  EXPECT_NE(out.find(demonstrated), std::string::npos) << out;
  // The pattern checks above must not leave their layer behind in the symbol table.
  EXPECT_FALSE(SymbTable_has_layer(st, "_layer_kervil_patterns"));

  // x runs 0, 1, 2, 3, 4 and back to 0, so it stays under 5; with the bound 3 in the next call,
  // the value 4 exceeds it in every round.
  EXPECT_EQ(call(CommandKervilCheckClockDivergence, {"kervil_check_clock_divergence", "-c", "x", "-b", "5"}), 0)
      << err_text();
  EXPECT_EQ(out_text(), "The clock x is BOUNDED\nThe bound is 5\n");
  EXPECT_EQ(call(CommandKervilCheckClockDivergence, {"kervil_check_clock_divergence", "-c", "x", "-b", "3"}), 0)
      << err_text();
  out = out_text();
  EXPECT_EQ(out.rfind("The clock x is UNBOUNDED\n" + demonstrated, 0), 0U) << out;
  // With -s there is no bound to test, and the command still ends with 0 and an UNKNOWN verdict.
  EXPECT_EQ(call(CommandKervilCheckClockDivergence, {"kervil_check_clock_divergence", "-c", "x", "-s"}), 0)
      << err_text();
  EXPECT_EQ(out_text(), "Synthesis is not implemented yet.\nThe check on the clock divergence for x is UNKNOWN\n");
}

// The calls build on each other: the properties given with -p stay in the database, and the later
// call without a selection expects to find both of them there.
TEST_F(KervilCmdTest, TheLtlCheckPrintsEachVerdictAndRefusesWhatItCannotAdd) {
  load();
  // An assertion rather than an expectation, because the accessor fetched next is used by the rest
  // of the test.
  ASSERT_TRUE(MarvoEnv_has_value(env, ENV_PROP_DB));
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  const char* const ltl = "check_ltlspec_kzeno";
  // True for the same reason as the universality pattern on !m: reaching m stops time.
  EXPECT_EQ(call(CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-l", "20", "-p", "G !m"}), 0) << err_text();
  EXPECT_EQ(out_text(), "--  G !m  is true\n");
  // A violated property is false, with its counterexample.
  EXPECT_EQ(call(CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-l", "20", "-p", "G !s"}), 0) << err_text();
  std::string out = out_text();
  EXPECT_EQ(out.rfind("--  G !s  is false, a counter-example of size ", 0), 0U) << out;
  EXPECT_NE(out.find("-- as demonstrated by the following execution sequence\n"), std::string::npos) << out;
  // Without a selection every LTL property of the database, one line each.
  EXPECT_EQ(call(CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-l", "20"}), 0) << err_text();
  out = out_text();
  EXPECT_NE(out.find("--  G !m  is true\n"), std::string::npos) << out;
  EXPECT_NE(out.find("--  G !s  is false"), std::string::npos) << out;
  // A formula the database cannot add fails the command: nothing else is
  // checked in its place.
  auto ltl_count = [&] {
    // The list belongs to the caller, so its length is read before it is destroyed here.
    NodeList_ptr all = PropDbAccessor_get_props_of_type(db, Prop_Ltl);
    const int n = NodeList_get_length(all);
    NodeList_destroy(all);
    return n;
  };
  // Counted just before the malformed formula, so that the comparison after the call shows that
  // nothing was added.
  const int before = ltl_count();
  EXPECT_EQ(call(CommandCheckLtlspecKzeno, {ltl, "-t", "t", "-p", "G (s +"}), 1);
  // Falling back to the whole database would have printed verdict lines as the call without a
  // selection did, so empty output rules that out.
  EXPECT_EQ(out_text(), "");
  EXPECT_NE(err_text().find("usage: check_ltlspec_kzeno"), std::string::npos);
  EXPECT_EQ(ltl_count(), before);
  // A time variable that is no state variable.
  EXPECT_EQ(call(CommandCheckLtlspecKzeno, {ltl, "-t", "nosuch", "-p", "G !m"}), 1);
  EXPECT_EQ(out_text(), "");
}

TEST_F(KervilCmdTest, InitRegistersTheEightCommandsAndQuitRemovesThem) {
  load();
  // The command table has to exist before KervilCmd_init adds to it, and it is closed only after
  // KervilCmd_quit has removed the entries and the lookups are done.
  Cmd_Init(env);
  const char* const names[] = {"kervil_is_state_zeno",
                               "check_ltlspec_kzeno",
                               "kervil_check_pattern_absence",
                               "kervil_check_pattern_existence",
                               "kervil_check_pattern_universality",
                               "kervil_check_pattern_precedence",
                               "kervil_check_pattern_response_global",
                               "kervil_check_clock_divergence"};
  KervilCmd_init(env);
  for (const char* n : names) EXPECT_TRUE(Cmd_CommandDefined(env, n)) << n;
  // Through the table, as the shell would call it.
  EXPECT_EQ(Cmd_CommandExecute(env, "kervil_check_pattern_existence -q s"), 1);
  EXPECT_NE(err_text().find("usage: kervil_check_pattern_existence"), std::string::npos);
  EXPECT_EQ(KervilCmd_quit(env), 0);
  for (const char* n : names) EXPECT_FALSE(Cmd_CommandDefined(env, n)) << n;
  Cmd_End(env);
}

}  // namespace
