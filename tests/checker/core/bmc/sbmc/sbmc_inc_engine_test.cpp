// Incremental SBMC on a saturating counter: the lines of every way a check
// ends (bound -1, bound exhausted, proved by completeness, refuted at bound
// 0 or later with a replayable trace), properties already decided, the
// assumption variant's conflicts, and the layer, solver and status after
// an internal error half-way.
#include "checker/core/bmc/sbmc/sbmcBmcInc.h"
#include "checker/core/bmc/sbmc/sbmc_fixture.h"
#include "checker/core/bmc/sbmc/sbmcTableauInc.h"
#include "checker/core/utils/Logger.h"
#include "teld_test_capture.h"

namespace {

class SbmcIncEngineTest : public ExecTest {
 protected:
  // x counts up to 3 and stays there; b is free.
  static constexpr const char* kIncCounter =
      "MODULE main\nVAR x : 0..3; b : boolean;\nASSIGN init(x) := 0; next(x) := x < 3 ? x + 1 : 3;\n"
      "LTLSPEC G x < 2\nLTLSPEC G x < 4\nLTLSPEC x > 0\nLTLSPEC G (x = 2 -> Y x = 1)\nLTLSPEC F G x = 3\n"
      "LTLSPEC G (b -> x < 4)\nLTLSPEC G (x = 1 -> O x = 0)\nLTLSPEC b\n";
  void start(const char* model = kIncCounter) {
    ASSERT_TRUE(setup(model)) << problems;
    set_counter_examples(opts);
  }
  Prop_ptr ltl(int n) { return property(ltl_props()[static_cast<size_t>(n)], Prop_Ltl); }
  std::string inc_run(Prop_ptr p, int max_k, int past, int completeness, int* result = nullptr) {
    int r = -1;
    EXPECT_TRUE(guarded([&] { r = Sbmc_zigzag_incr(env, p, max_k, past, completeness); }));
    if (result != nullptr) *result = r;
    return out_text();
  }
  static std::string inc_no_cex(int from, int to, bool completeness) {
    std::string s;
    for (int i = from; i <= to; ++i) {
      if (completeness) s += "-- could not terminate yet with bound " + std::to_string(i) + "\n";
      s += "-- no counterexample found with bound " + std::to_string(i) + "\n";
    }
    return s;
  }
  std::string spec_text(Prop_ptr p) {
    print_spec(StreamMgr_get_output_ostream(streams()), p, get_prop_print_method(opts));
    return out_text();
  }
  StreamMgr_ptr streams() { return static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER)); }
};

TEST_F(SbmcIncEngineTest, EveryWayOut) {
  start();
  const std::string layers = sbmctest::layers_of(env);
  int r = -1;
  // No bound at all.
  Prop_ptr p = ltl(1);
  EXPECT_EQ(inc_run(p, -1, 1, 1, &r), "-- terminating with bound -1000.\n");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  // Bound 0 on a property no path of length 0 refutes.
  EXPECT_EQ(inc_run(p, 0, 1, 0), "-- no counterexample found with bound 0\n-- terminating with bound 0.\n");
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_EQ(inc_run(p, 2, 0, 0), inc_no_cex(0, 2, false) + "-- terminating with bound 2.\n");
  // Proved by completeness: no simple path gets past x = 3 and its loop.
  const std::string out = inc_run(p, 20, 1, 1, &r);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(Prop_get_status(p), Prop_True) << out;
  const size_t end = out.find("-- terminating with bound ");
  ASSERT_NE(end, std::string::npos) << out;
  const int k = std::atoi(out.c_str() + end + std::string("-- terminating with bound ").size());
  EXPECT_GE(k, 4);
  EXPECT_EQ(out, inc_no_cex(0, k - 1, true) + "-- terminating with bound " + std::to_string(k) + ".\n-- " +
                     spec_text(p) + "  is true\n");
  // Decided: nothing happens.
  EXPECT_EQ(inc_run(p, 20, 1, 1, &r), "");
  EXPECT_EQ(r, 0);

  // False in the initial state: bound 0 and a trace of one state.
  Prop_ptr init = ltl(2);
  const std::string refuted = inc_run(init, 5, 1, 0);
  EXPECT_EQ(refuted.rfind("-- terminating with bound 0.\n-- " + spec_text(init) +
                              "  is false\n"
                              "   the execution has no loop\n-- as demonstrated by the following execution sequence\n",
                          0),
            0U)
      << refuted;
  ASSERT_EQ(Prop_get_status(init), Prop_False);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
  EXPECT_EQ(Prop_get_trace(init), Trace_get_id(t));
  EXPECT_EQ(Trace_get_length(t), 0);

  // G x < 2 fails at x = 2, reached after two steps, with completeness on
  // as well as off.
  for (int with_sp = 0; with_sp < 2; ++with_sp) {
    Prop_ptr g = ltl(0);
    const std::string o = inc_run(g, 9, 1, with_sp);
    EXPECT_EQ(
        o.rfind(inc_no_cex(0, 1, with_sp != 0) + (with_sp != 0 ? "-- could not terminate yet with bound 2\n" : "") +
                    "-- terminating with bound 2.\n",
                0),
        0U)
        << o;
    ASSERT_EQ(Prop_get_status(g), Prop_False);
    Trace_ptr tr = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
    EXPECT_EQ(Trace_get_length(tr), 2);
    EXPECT_EQ(Trace_execute_trace(env, tr, complete("sat")), 0);
    EXPECT_EQ(Trace_execute_trace(env, tr, complete("bdd")), 0);
    out_text();
  }
  // Past operators, with their depths computed and without.
  for (int past = 0; past < 2; ++past) {
    Prop_ptr y = ltl(3);
    inc_run(y, 12, past, 1);
    EXPECT_EQ(Prop_get_status(y), Prop_True) << past;
  }
  Prop_ptr once = ltl(6);
  inc_run(once, 12, 1, 1);
  EXPECT_EQ(Prop_get_status(once), Prop_True);
  // F G x = 3 holds; its negation needs a loop that never comes.
  Prop_ptr fg = ltl(4);
  inc_run(fg, 12, 1, 1);
  EXPECT_EQ(Prop_get_status(fg), Prop_True);
  EXPECT_EQ(sbmctest::layers_of(env), layers);
  err_text();
}

TEST_F(SbmcIncEngineTest, AssumptionsAndTheirConflicts) {
  start();
  node_ptr b = qualified("b");
  node_ptr x0 = nullptr;
  // x's lowest bit as a variable of the boolean encoding.
  auto bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, qualified("x"));
  x0 = static_cast<node_ptr>(NodeList_get_elem_at(bits, NodeList_get_first_iter(bits)));
  NodeList_destroy(bits);
  Slist_ptr assumptions = Slist_create();
  Slist_push(assumptions, NodeMgr_find_node(nodes, NOT, x0, Nil));
  Slist_push(assumptions, b);
  // G (b -> x < 4) holds whatever b is: the proof needs no assumption.
  Prop_ptr p = ltl(5);
  Slist_ptr conflicts = nullptr;
  int r = -1;
  EXPECT_TRUE(guarded([&] { r = Sbmc_zigzag_incr_assume(env, p, 12, 0, 1, assumptions, &conflicts); }));
  out_text();
  err_text();
  EXPECT_EQ(r, 0);
  ASSERT_EQ(Prop_get_status(p), Prop_True);
  ASSERT_NE(conflicts, nullptr);
  // Every reported literal is one of the assumptions, signs kept.
  for (Siter it = Slist_first(conflicts); !Siter_is_end(it); it = Siter_next(it)) {
    auto lit = static_cast<node_ptr>(Siter_element(it));
    EXPECT_TRUE(lit == b || lit == NodeMgr_find_node(nodes, NOT, x0, Nil)) << text_of(lit);
  }
  // They suffice: the proof succeeds again under them alone.
  Prop_ptr again = ltl(5);
  Slist_ptr second = nullptr;
  EXPECT_TRUE(guarded([&] { Sbmc_zigzag_incr_assume(env, again, 12, 0, 1, conflicts, &second); }));
  out_text();
  err_text();
  EXPECT_EQ(Prop_get_status(again), Prop_True);
  if (second != nullptr) Slist_destroy(second);
  Slist_destroy(conflicts);
  // b holds initially only under its assumption: the proof names b alone.
  Prop_ptr initial_b = ltl(7);
  conflicts = nullptr;
  EXPECT_TRUE(guarded([&] { Sbmc_zigzag_incr_assume(env, initial_b, 12, 0, 1, assumptions, &conflicts); }));
  out_text();
  err_text();
  ASSERT_EQ(Prop_get_status(initial_b), Prop_True);
  ASSERT_NE(conflicts, nullptr);
  ASSERT_EQ(Slist_get_size(conflicts), 1);
  EXPECT_EQ(static_cast<node_ptr>(Slist_top(conflicts)), b);
  Slist_destroy(conflicts);
  // The past property needs the simple paths: the conflict holds their
  // literal, and every assumption is reported, signs kept.
  Prop_ptr past = ltl(3);
  conflicts = nullptr;
  EXPECT_TRUE(guarded([&] { Sbmc_zigzag_incr_assume(env, past, 12, 1, 1, assumptions, &conflicts); }));
  out_text();
  err_text();
  ASSERT_EQ(Prop_get_status(past), Prop_True);
  ASSERT_NE(conflicts, nullptr);
  EXPECT_EQ(Slist_get_size(conflicts), 2);
  EXPECT_TRUE(Slist_contains(conflicts, b));
  EXPECT_TRUE(Slist_contains(conflicts, NodeMgr_find_node(nodes, NOT, x0, Nil)));
  Slist_destroy(conflicts);
  // Without the assumption b is refuted.
  Prop_ptr plain_b = ltl(7);
  inc_run(plain_b, 3, 0, 1);
  EXPECT_EQ(Prop_get_status(plain_b), Prop_False);
  // A refuted property stores no conflicts.
  Prop_ptr g = ltl(0);
  conflicts = nullptr;
  EXPECT_TRUE(guarded([&] { Sbmc_zigzag_incr_assume(env, g, 12, 0, 1, assumptions, &conflicts); }));
  out_text();
  err_text();
  EXPECT_EQ(Prop_get_status(g), Prop_False);
  EXPECT_EQ(conflicts, nullptr);
  Slist_destroy(assumptions);
}

TEST_F(SbmcIncEngineTest, ErrorsHalfWayLeaveNothingBehind) {
  start();
  const std::string layers = sbmctest::layers_of(env);
  // An assumption over a name the encoding does not know stops the check
  // with an internal error after its layer is committed and its solver
  // made.
  Slist_ptr assumptions = Slist_create();
  Slist_push(assumptions, qualified("nosuch"));
  Prop_ptr bad = ltl(1);
  Slist_ptr conflicts = nullptr;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Sbmc_zigzag_incr_assume(env, bad, 5, 1, 1, assumptions, &conflicts); }));
  Slist_destroy(assumptions);
  const std::string err = err_text();
  EXPECT_NE(err.find("variable not encoded"), std::string::npos) << err;
  EXPECT_EQ(conflicts, nullptr);
  EXPECT_EQ(Prop_get_status(bad), Prop_Unchecked);
  EXPECT_EQ(sbmctest::layers_of(env), layers);
  auto st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  EXPECT_FALSE(SymbTable_has_layer(st, SBMC_INC_LAYER_NAME));
  EXPECT_TRUE(!SymbTable_layer_class_exists(st, SBMC_INC_ARTIFACTS_CLASS) ||
              !SymbTable_is_layer_in_class(st, SBMC_INC_LAYER_NAME, SBMC_INC_ARTIFACTS_CLASS));
  // The next check runs as if nothing had happened.
  Prop_ptr g = ltl(0);
  inc_run(g, 5, 1, 1);
  EXPECT_EQ(Prop_get_status(g), Prop_False);
  EXPECT_EQ(sbmctest::layers_of(env), layers);
  out_text();
}

TEST_F(SbmcIncEngineTest, LogsAtHighVerbosity) {
  start();
  Logger_quit(env);
  TeldCapture log;
  MarvoEnv_set_value(env, ENV_LOGGER, Logger_create(log.give()));  // closes the file
  set_verbose_level(opts, 8);
  // A past and a future operator, completeness on, refuted at bound 2.
  Prop_ptr p = property(op(AND, ltl_props()[3], ltl_props()[0]), Prop_Ltl);
  inc_run(p, 4, 1, 1);
  set_verbose_level(opts, 0);
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  const std::string text = log.text();
  const std::string errors = err_text();
  EXPECT_NE(errors.find("Forced T(1,2): "), std::string::npos);
  EXPECT_NE(errors.find("Constructed InLoop_1 := InLoop_0 | l_1: "), std::string::npos);
  for (const char* line : {"\nGenerating problem with bound 2, all possible loopbacks...\n", "Created SimplePath_{0,2}",
                           "Unrolling k-invariant past stuff at time 2\n", "Adding constraint at depth 1: ",
                           "Created (l_2 => (s_1 = s_E)): ", "Forced (LoopExists <=> InLoop_2)",
                           "Creating the formula specific k-dependent constraints for k=2\n",
                           "Forced [[f]]_0^0 to true: ", "The LastState variable is: "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

}  // namespace
