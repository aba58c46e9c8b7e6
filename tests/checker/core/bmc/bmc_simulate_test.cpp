// SAT simulation of the BE machine: on the harness's random models every
// picked state and every simulated path (non-incremental and step-wise,
// deterministic and random) is a path of the model meeting its
// constraints, replayed by the "sat" executor, and a deadlock is reported
// exactly when brute force finds no such path; then the messages, the
// interactive choice and the feasibility of constraint strings.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcSimulate.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/trace/exec_fixture.h"
#include "checker/core/utils/Olist.h"

namespace {

// Adds one step to the harness: what exectest set up for BMC is released first, while env is still
// there for it, and the harness is taken down after.
class BmcSimHarnessTest : public HarnessTest {
 protected:
  void TearDown() override {
    exectest::release_bmc(env);
    HarnessTest::TearDown();
  }
};

// Whether a path of k more steps from s exists with every state meeting c
// (s itself included when with_first).
bool sim_path_exists(const harness::Model& m, const harness::Prop& c, int s, int k) {
  // Each call tests its own state, so a path of three steps has all four of its states tested.
  if (!c.holds(m.state_of(s))) return false;
  if (k == 0) return true;
  for (int t : m.succ[static_cast<size_t>(s)]) {
    if (sim_path_exists(m, c, t, k - 1)) return true;
  }
  return false;
}

// Brute force over the generated model tells whether a start state or a path exists, and the SAT
// simulation must agree. One trace runs through it all: the pick creates it, Bmc_Simulate and then
// Bmc_StepWiseSimulation lengthen it, and the "sat" executor replays it.
TEST_P(BmcSimHarnessTest, SimulatedTracesArePathsMeetingTheirConstraints) {
  const int batch = models_per_batch();
  int simulated = 0;
  int deadlocks = 0;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    // Each model has its own seed, such as 57005 for model 5 of batch 2, so a failure can be
    // repeated; batches keep apart as long as one has at most 1000 models.
    harness::Model m(55000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n));
    m.generate();
    const std::string text = m.text({});
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    Bmc_init_opt(env);
    auto be_fsm = BE_FSM(MarvoEnv_get_value(env, ENV_BE_FSM));
    out_text();  // the warnings of building the model
    err_text();
    auto be_enc = BE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER));
    const harness::Prop c = m.condition(1);
    const int mode = n % 2;  // deterministic and random
    SCOPED_TRACE(testing::Message() << "constraint " << c.text << " mode " << mode);
    be_ptr cbe = nullptr;
    ASSERT_TRUE(guarded([&] { cbe = Bmc_Utils_simple_costraint_from_string(be_enc, enc, c.text.c_str(), nullptr); }));

    bool startable = false;
    for (int i = 0; i < m.n_states; ++i) startable = startable || (m.initial(m.state_of(i)) && c.holds(m.state_of(i)));
    int index = -2;
    ASSERT_TRUE(guarded([&] { index = Bmc_pick_state_from_constr(env, be_fsm, enc, cbe, mode, true); }));
    ASSERT_EQ(index != -1, startable);
    if (!startable) {
      EXPECT_EQ(bmc_simulate_get_curr_sim_trace(env), nullptr);
      continue;
    }
    Trace_ptr t = bmc_simulate_get_curr_sim_trace(env);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(bmc_simulate_get_curr_sim_trace_index(env), index);
    EXPECT_EQ(TraceMgr_get_trace_at_index(traces(), index), t);
    std::vector<int> path = states_of(m, t);
    ASSERT_EQ(path.size(), 1U);
    ASSERT_TRUE(is_execution(m, path));
    EXPECT_TRUE(c.holds(m.state_of(path[0])));

    // Three steps under the constraint, all four states meeting it.
    constexpr int kSteps = 3;
    // Worked out from the picked state, not from all initial ones: another start may allow three
    // steps where this one does not.
    const bool extendable = sim_path_exists(m, c, path[0], kSteps);
    ASSERT_TRUE(guarded([&] { Bmc_Simulate(env, be_fsm, enc, cbe, false, kSteps, false, false, mode); }));
    const std::string out = out_text();
    path = states_of(m, t);
    // All steps or none: where two steps are possible but not three, the trace still keeps its
    // single state.
    if (!extendable) {
      ++deadlocks;
      EXPECT_EQ(out, "The model deadlocks before requested length 3!\n");
      EXPECT_EQ(path.size(), 1U);
    } else {
      ++simulated;
      EXPECT_EQ(out, "");
      ASSERT_EQ(path.size(), 4U);
      EXPECT_TRUE(is_execution(m, path));
      for (int s : path) EXPECT_TRUE(s >= 0 && c.holds(m.state_of(s)));
    }

    // Step-wise, the constraint on the successors: a deadlock exactly when
    // the last state has no successor meeting it.
    const size_t before = path.size();
    int result = 0;
    ASSERT_TRUE(guarded([&] {
      result = Bmc_StepWiseSimulation(env, be_fsm, enc, traces(), kSteps, cbe, true, false, false, mode, true);
    }));
    // Unlike the run above, steps already made stay when a later one fails, so any number from 0
    // to 3 may have been added.
    path = states_of(m, t);
    ASSERT_GE(path.size(), before);
    EXPECT_TRUE(is_execution(m, path));
    const int added = static_cast<int>(path.size() - before);
    for (size_t i = before; i < path.size(); ++i) EXPECT_TRUE(c.holds(m.state_of(path[i])));
    bool stuck = false;
    for (int succ : m.succ[static_cast<size_t>(path.back())]) stuck = stuck || c.holds(m.state_of(succ));
    stuck = !stuck;
    if (added == kSteps) {
      EXPECT_EQ(result, kSteps);
    } else {
      EXPECT_TRUE(stuck);
      // On a deadlock the result is the number of the step that failed, counted from 1, while the
      // message counts iterations from 0. After two steps that is 3 and iteration 2; as a full run
      // also returns 3, the message is needed to tell them apart.
      EXPECT_EQ(result, added + 1);
      EXPECT_NE(err_text().find("The model reached a deadlock state: iteration " + std::to_string(added) + ".\n"),
                std::string::npos);
    }
    EXPECT_EQ(Trace_execute_trace(env, t, TraceMgr_get_complete_trace_executor(traces(), "sat")), 0);
    out_text();
    err_text();
  }
  std::printf("batch %d: %d simulations, %d deadlocks\n", GetParam(), simulated, deadlocks);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BmcSimHarnessTest, ::testing::ValuesIn(harness_batches(0, 3)));

// ---- Messages and choices -----------------------------------------------------------

class BmcSimulateTest : public ExecTest {
 protected:
  // x counts 0..3 under the input, b toggles unless f; y stops at 2.
  static constexpr const char* kSimModel =
      "MODULE main\nVAR x : 0..3; b : boolean; y : 0..2;\nIVAR i : boolean;\nFROZENVAR f : boolean;\n"
      "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x; next(b) := !b | f;\n"
      "init(y) := 0; next(y) := y < 2 ? y + 1 : 2;\nTRANS y = 2 -> FALSE\n";

  void SetUp() override {
    ExecTest::SetUp();
    held_in = StreamMgr_get_input_stream(streams);
  }
  bool sim_setup() {
    const bool ok = setup(kSimModel);
    err_text();  // the warnings of building the model
    return ok;
  }
  void TearDown() override {
    // The old input goes back before the temporary file is closed, so the manager is not left with
    // a closed file; the base class goes last, since streams is still needed here.
    StreamMgr_set_input_stream(streams, held_in);
    if (input != nullptr) std::fclose(input);
    ExecTest::TearDown();
  }
  // Plays the user: the text is all that later prompts can read before the end of input. The
  // fixture owns the file and closes it on the next answer or in TearDown; the rewind is needed
  // because writing leaves the position at the end.
  void answer(const char* text) {
    if (input != nullptr) std::fclose(input);
    input = std::tmpfile();
    std::fputs(text, input);
    std::rewind(input);
    StreamMgr_set_input_stream(streams, input);
  }
  // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value; after a
  // failure the test goes on with null.
  be_ptr constraint(const char* text) {
    be_ptr c = nullptr;
    EXPECT_TRUE(guarded([&] { c = Bmc_Utils_next_costraint_from_string(be_enc, enc, text, nullptr); }));
    return c;
  }
  be_ptr truth() { return Be_Truth(BeEnc_get_be_manager(be_enc)); }

  std::FILE* held_in = nullptr;
  std::FILE* input = nullptr;
};

TEST_F(BmcSimulateTest, CurrentTraceStartsEmptyAndPickingFailsCleanly) {
  ASSERT_TRUE(sim_setup());
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace_index(env), -1);
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace(env), nullptr);
  // x starts at 0, so no initial state has x = 2: the pick returns 1, writes the message and
  // creates no trace.
  EXPECT_EQ(Bmc_Simulate_bmc_pick_state(env, Nil, constraint("x = 2"), Nil, 0, true, false), 1);
  EXPECT_EQ(err_text(), "No trace: constraint and initial state are inconsistent\n");
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace_index(env), -1);
  EXPECT_EQ(Bmc_Simulate_bmc_pick_state(env, Nil, truth(), Nil, 0, true, true), 0);
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace_index(env), 0);
  EXPECT_NE(out_text().find("BMC Simulation"), std::string::npos);
  // Resuming from a label copies the trace up to that state.
  ASSERT_EQ(Bmc_Simulate(env, be_fsm, enc, truth(), false, 1, false, false, 0), 0);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
  // The label names the first state of trace 0. That trace already has one step, but the copy ends
  // at the label, so the new current trace, index 1, has length 0.
  EXPECT_EQ(Bmc_Simulate_bmc_pick_state(env, TraceLabel_create(nodes, 0, 0), truth(), Nil, 0, true, false), 0);
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace_index(env), 1);
  EXPECT_EQ(Trace_get_length(bmc_simulate_get_curr_sim_trace(env)), 0);
}

TEST_F(BmcSimulateTest, DeadlocksAreReportedAndLeaveTheTrace) {
  ASSERT_TRUE(sim_setup());
  ASSERT_EQ(Bmc_Simulate_bmc_pick_state(env, Nil, truth(), Nil, 0, true, false), 0);
  Trace_ptr t = bmc_simulate_get_curr_sim_trace(env);
  // k = 0 adds no step.
  ASSERT_EQ(Bmc_Simulate(env, be_fsm, enc, truth(), false, 0, false, false, 0), 0);
  EXPECT_EQ(Trace_get_length(t), 0);
  // y reaches 2 after two steps and has no successor there.
  ASSERT_EQ(Bmc_Simulate(env, be_fsm, enc, truth(), false, 3, false, false, 0), 0);
  // y goes 0, 1, 2 and the third step has nowhere to go; the two possible steps are not kept.
  EXPECT_EQ(out_text(), "The model deadlocks before requested length 3!\n");
  EXPECT_EQ(Trace_get_length(t), 0);
  // A constraint no successor meets.
  ASSERT_EQ(Bmc_Simulate(env, be_fsm, enc, constraint("x = 3"), true, 1, false, false, 0), 0);
  // From x = 0 the next x is 0 or 1, so 3 is out of reach; the call still returns 0.
  EXPECT_EQ(out_text(), "The model deadlocks before requested length 1!\n");
  ASSERT_EQ(Bmc_Simulate(env, be_fsm, enc, truth(), false, 1, true, true, 0), 0);
  EXPECT_EQ(Trace_get_length(t), 1);
  // Printed numbers start at 1, trace indices at 0: state 1.2 is the second state of the trace
  // with index 0.
  EXPECT_NE(out_text().find("-> State: 1.2 <-"), std::string::npos);

  // Step-wise: one step, then the deadlock at y = 2.
  EXPECT_EQ(Bmc_StepWiseSimulation(env, be_fsm, enc, traces(), 0, truth(), false, false, false, 0, true), -1);
  EXPECT_EQ(Bmc_StepWiseSimulation(env, be_fsm, enc, traces(), 1, truth(), false, true, false, 0, true), 1);
  EXPECT_EQ(Trace_get_length(t), 2);
  EXPECT_NE(out_text().find("-> State: 1.3 <-"), std::string::npos);
  EXPECT_EQ(Bmc_StepWiseSimulation(env, be_fsm, enc, traces(), 2, truth(), false, true, false, 0, true), 1);
  EXPECT_EQ(err_text(), "The model reached a deadlock state: iteration 0.\n");
  EXPECT_EQ(out_text(), "");
  // The TRANS alone causes this deadlock, but with a constraint other than truth the message adds
  // the hint, which is therefore only a possibility.
  EXPECT_EQ(
      Bmc_StepWiseSimulation(env, be_fsm, enc, traces(), 2, constraint("x != 3 | y = 2"), false, true, false, 1, true),
      1);
  EXPECT_EQ(err_text(),
            "The model reached a deadlock state: iteration 0.\n"
            "This might be due to the constraints that are too strong.\n");
  EXPECT_EQ(Trace_get_length(t), 2);
}

// Each string is judged by itself from the last state, where x and y are 0. next(x) = 1 holds when
// i is true, next(y) can only be 1, and x = 0 is true already, hence 1, 0, 1.
TEST_F(BmcSimulateTest, FeasibleConstraintsFromTheLastState) {
  ASSERT_TRUE(sim_setup());
  ASSERT_EQ(Bmc_Simulate_bmc_pick_state(env, Nil, truth(), Nil, 0, true, false), 0);
  for (bool human : {false, true}) {
    Olist_ptr strings = Olist_create();
    for (const char* s : {"next(x) = 1", "next(y) = 2", "x = 0"}) Olist_append(strings, util_strsav(s));
    Olist_ptr bes = Olist_create();
    Olist_ptr exprs = Olist_create();
    EXPECT_EQ(Bmc_Simulate_bmc_simulate_check_feasible_constraints(env, strings, bes, exprs, human), 0);
    EXPECT_EQ(out_text(),
              human ? "#num\ttruth\tconstraint\n0\t1\tnext(x) = 1\n1\t0\tnext(y) = 2\n2\t1\tx = 0\n\n" : "101\n");
    for (Olist_ptr l : {strings, bes, exprs}) Olist_destroy(l);
  }
  // A parse error stops there; the strings after it stay.
  Olist_ptr strings = Olist_create();
  for (const char* s : {"x = 0", "x = = 1", "b"}) Olist_append(strings, util_strsav(s));
  Olist_ptr bes = Olist_create();
  Olist_ptr exprs = Olist_create();
  EXPECT_EQ(Bmc_Simulate_bmc_simulate_check_feasible_constraints(env, strings, bes, exprs, false), 1);
  EXPECT_NE(err_text().find("In constraint: x = = 1\nParsing error: expected a next expression.\n"), std::string::npos);
  // "x = 0" was taken off and converted, the faulty string was taken off too, and "b" remains. It
  // still belongs to the test, which frees it before destroying the list.
  EXPECT_EQ(Olist_get_size(strings), 1);
  EXPECT_EQ(Olist_get_size(bes), 1);
  MMfree(Olist_delete_first(strings));
  for (Olist_ptr l : {strings, bes, exprs}) Olist_destroy(l);
}

TEST_F(BmcSimulateTest, InteractiveChoiceAmongShownStates) {
  ASSERT_TRUE(sim_setup());
  set_shown_states_level(opts, 3);
  // Initial states differ only in b and f: four of them, three shown. An
  // answer out of range and an over-long line ask again.
  answer("7\n123456789012345\n1\n");
  ASSERT_EQ(Bmc_Simulate_bmc_pick_state(env, Nil, truth(), Nil, 2, false, false), 0);
  std::string out = out_text();
  EXPECT_NE(out.find("0) ----"), std::string::npos);
  EXPECT_NE(out.find("2) ----"), std::string::npos);
  EXPECT_EQ(out.find("3) ----"), std::string::npos);
  // Three prompts for three lines: 7 is outside 0-2, the second line is too long, and 1 is taken.
  EXPECT_NE(out.find("\nChoose a state from the above (0-2): Choose a state from the above (0-2): "
                     "Choose a state from the above (0-2): \nChosen state is: 1\n"),
            std::string::npos)
      << out;
  // Without display_all, x = 0 (the same everywhere) is shown once.
  size_t count = 0;
  for (size_t at = out.find("x = 0"); at != std::string::npos; at = out.find("x = 0", at + 1)) ++count;
  EXPECT_EQ(count, 1U);

  // One state only: Return proceeds; the end of input takes the choice so far.
  answer("");
  ASSERT_EQ(Bmc_Simulate_bmc_pick_state(env, Nil, constraint("b & f"), Nil, 2, true, false), 0);
  EXPECT_NE(out_text().find("There's only one available state. Press Return to Proceed.\nChosen state is: 0\n"),
            std::string::npos);
  // x may stay 0 or become 1, so there are two successors. 9 fits neither, the prompt comes again,
  // meets the end of input and falls back to 0.
  answer("9\n");
  EXPECT_EQ(Bmc_StepWiseSimulation(env, be_fsm, enc, traces(), 1, truth(), false, false, false, 2, true), 1);
  out = out_text();
  EXPECT_NE(out.find("This state is reachable through:"), std::string::npos);
  EXPECT_NE(out.find("Chosen state is: 0\n"), std::string::npos);
  EXPECT_EQ(Trace_get_length(bmc_simulate_get_curr_sim_trace(env)), 1);
  EXPECT_EQ(Trace_execute_trace(env, bmc_simulate_get_curr_sim_trace(env), complete("sat")), 0);
}

}  // namespace

namespace {

// The first std::rand() after seeding is recorded, then the seed is set again. If the random mode
// drew from or reseeded the process generator in one of the three calls, the last draw would
// differ.
TEST_F(BmcSimulateTest, RandomModeLeavesTheProcessGeneratorAlone) {
  ASSERT_TRUE(sim_setup());
  std::srand(1234);
  const int expected = std::rand();
  std::srand(1234);
  ASSERT_EQ(Bmc_Simulate_bmc_pick_state(env, Nil, truth(), Nil, 1, true, false), 0);
  ASSERT_EQ(Bmc_Simulate(env, be_fsm, enc, truth(), false, 1, false, false, 1), 0);
  EXPECT_EQ(Bmc_StepWiseSimulation(env, be_fsm, enc, traces(), 1, truth(), false, false, false, 1, true), 1);
  EXPECT_EQ(std::rand(), expected);
  // Two steps show that both simulations really ran; y is then 2, so a third could not follow.
  EXPECT_EQ(Trace_get_length(bmc_simulate_get_curr_sim_trace(env)), 2);
}

}  // namespace
