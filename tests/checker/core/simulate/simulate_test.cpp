// Simulation of a model's BDD machine: picking, deterministic runs, dead
// ends, labels, choice numbering and scripted interactive choices.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bdd/bdxOps.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/simulate/simulate.h"
#include "checker/core/trace/Trace.h"

// Each test builds a small model, optionally scripts the user's typing, and drives the simulator
// through the environment. BDD handles returned by the helpers belong to the test, which must free
// them. Reading out_text() or err_text() also empties what was collected, so tests read them to
// discard output as well as to check it.
class SimulateTest : public McTest {
 protected:
  // The simulation state goes first, while the environment and the BDD manager still exist. The
  // old input stream is put back before the scripted one is closed, so the stream manager does not
  // keep a closed file. Tests that typed nothing have a null input and skip that part.
  void TearDown() override {
    Simulate_Pkg_quit(env);
    if (input != nullptr) {
      StreamMgr_set_input_stream(streams, held_in);
      std::fclose(input);
    }
    McTest::TearDown();
  }

  void build(const std::string& model) {
    // A failed assertion returns from build at once, so the environment never gets the machines of
    // a model that did not load.
    ASSERT_TRUE(load(model)) << problems;
    // Commands such as Simulate_pick_state receive only the environment and no machine, so the
    // machines are published there as well as being held by the fixture.
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  }
  // What the user types at the prompts.
  void type(const std::string& text) {
    // The text is kept in a member because fmemopen reads the buffer in place; a local string
    // would be gone before the prompts read it.
    script = text;
    // Remembered for TearDown. Calling type twice in one test requires restoring the stream in
    // between, otherwise the first script would be saved here as the original.
    held_in = StreamMgr_get_input_stream(streams);
    // A zero-sized buffer is not accepted by every fmemopen, so an empty script is opened over its
    // one terminating byte, which the next line consumes.
    input = fmemopen(script.data(), script.size() == 0 ? 1 : script.size(), "r");
    if (script.empty()) std::fgetc(input);  // an empty stream: already at its end
    StreamMgr_set_input_stream(streams, input);
  }
  // The set of states (or inputs) a text stands for.
  bdd_handle set_of(const char* text) { return simulate_get_constraint_from_string(env, text, enc, true, true); }
  // True when b implies the text. A state picked with x = 3 is within "x < 10", while a set that
  // also holds x = 12 is not.
  bool within(bdd_handle b, const char* text) {
    bdd_handle s = set_of(text);
    const bool ok = bdd_entailed(dd, b, s);
    bdd_free(dd, s);
    return ok;
  }
  bdd_handle init_state() {
    bdd_handle init = BddFsm_get_init(fsm);
    // The state is a handle of its own, so the initial set can be freed right after picking.
    bdd_handle s = BddEnc_pick_one_state(enc, init);
    bdd_free(dd, init);
    return s;
  }
  bdd_handle image_of(bdd_handle s) {
    // The constant true as constraint restricts nothing, so the image holds every successor of s.
    bdd_handle t = bdd_true(dd);
    bdd_handle img = BddFsm_get_constrained_forward_image(fsm, s, t);
    bdd_free(dd, t);
    return img;
  }
  // One interactive choice from the initial state; the chosen state and
  // input (null when abandoned).
  void choose(bdd_handle* state, bdd_handle* in) {
    bdd_handle s = init_state();
    bdd_handle next = image_of(s);
    Simulate_ChooseOneStateInput(env, fsm, s, next, SIMULATE_INTERACTIVE, true, in, state);
    bdd_free(dd, next);
    bdd_free(dd, s);
  }
  void release(bdd_handle b) {
    // An abandoned choice, or a model without inputs, leaves a null handle, and there is nothing
    // to free then.
    if (b != nullptr) bdd_free(dd, b);
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after the last hit, so overlapping matches count
    // separately.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  std::string script;
  std::FILE* input = nullptr;
  std::FILE* held_in = nullptr;
};

TEST_F(SimulateTest, DeterministicRunsRepeatAndExtendTheTrace) {
  // There is no next(x), so from each state all eight values are possible. Equal runs therefore
  // come from the picking and not from the model.
  build("MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0;\n");
  // Picking a state comes first: it creates the trace and the simulation state from which the
  // later calls continue. The invalid label means that the state is taken from the initial ones.
  ASSERT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, SIMULATE_DETERMINISTIC, false, false, nullptr), 0);
  node_ptr first = Simulate_MultipleSteps(env, fsm, nullptr, false, SIMULATE_DETERMINISTIC, 3, false);
  node_ptr second = Simulate_MultipleSteps(env, fsm, nullptr, false, SIMULATE_DETERMINISTIC, 3, false);
  // The path starts with one state and each step adds an input and a state: 1 + 2 * 3 = 7.
  ASSERT_EQ(llength(first), 7);
  ASSERT_EQ(llength(second), 7);
  // BDDs are canonical within one manager, so equal sets are the same node and comparing pointers
  // is enough.
  for (node_ptr a = first, b = second; a != Nil; a = cdr(a), b = cdr(b)) EXPECT_EQ(car(a), car(b));
  mc_free_path(dd, first);
  mc_free_path(dd, second);

  // Unlike the two calls above, which only return paths, this one appends its steps to the trace.
  ASSERT_EQ(Simulate_simulate(env, false, SIMULATE_DETERMINISTIC, 3, false, false, false, nullptr), 0);
  EXPECT_NE(out_text().find("********  Simulation Starting From State 1.1   ********\n"), std::string::npos);
  Trace_ptr trace = TraceMgr_get_trace_at_index(traces(), 0);
  // Length counts steps, not states: three steps join states 1.1 to 1.4.
  EXPECT_EQ(Trace_get_length(trace), 3);
  EXPECT_STREQ(Trace_get_desc(trace), "Simulation Trace");
  EXPECT_EQ(Trace_get_type(trace), TRACE_TYPE_SIMULATION);
  SimulateState_ptr sim = static_cast<SimulateState_ptr>(MarvoEnv_get_value(env, ENV_SIMULATE_STATE));
  // Labels count from 0 and the printed form from 1, so trace 0 and state 3 appear below as 1.4.
  EXPECT_EQ(TraceLabel_get_trace(SimulateState_get_trace_label(sim)), 0);
  EXPECT_EQ(TraceLabel_get_state(SimulateState_get_trace_label(sim)), 3);
  Simulate_print_current_state(env, true);
  EXPECT_EQ(out_text(), "Current state is 1.4\n");
}

TEST_F(SimulateTest, RandomRunsRepeatUnderTheSameSeed) {
  build("MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0;\n");
  ASSERT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, SIMULATE_DETERMINISTIC, false, false, nullptr), 0);
  // Random steps draw on two separate generators. Both have to be set to the same seed before each
  // run, or the second path could differ from the first.
  srandom(7);      // the choice sets' generator
  Bdx_Srandom(7);  // the pickers' generator
  node_ptr first = Simulate_MultipleSteps(env, fsm, nullptr, false, SIMULATE_RANDOM, 4, false);
  srandom(7);
  Bdx_Srandom(7);
  node_ptr second = Simulate_MultipleSteps(env, fsm, nullptr, false, SIMULATE_RANDOM, 4, false);
  ASSERT_EQ(llength(first), llength(second));
  for (node_ptr a = first, b = second; a != Nil; a = cdr(a), b = cdr(b)) EXPECT_EQ(car(a), car(b));
  mc_free_path(dd, first);
  mc_free_path(dd, second);
}

TEST_F(SimulateTest, DeadEndStopsTheRunAndKeepsTheStepsMade) {
  // The transition needs x < 2, so the run goes 0, 1, 2 and then has no successor.
  build("MODULE main\nVAR x : 0..5;\nINIT x = 0;\nTRANS next(x) = x + 1 & x < 2;\n");
  ASSERT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, SIMULATE_DETERMINISTIC, false, false, nullptr), 0);
  err_text();
  // A dead end is not a failure: the result is 0 and the two steps made stay in the trace, though
  // the message names step 3, the one that could not be made.
  ASSERT_EQ(Simulate_simulate(env, false, SIMULATE_DETERMINISTIC, 5, false, false, false, nullptr), 0);
  EXPECT_EQ(err_text(), "No future state exists.Simulation stopped at step 3.\n");
  Trace_ptr trace = TraceMgr_get_trace_at_index(traces(), 0);
  EXPECT_EQ(Trace_get_length(trace), 2);
  // From the dead end itself nothing is built.
  node_ptr path = Simulate_MultipleSteps(env, fsm, nullptr, false, SIMULATE_DETERMINISTIC, 1, false);
  EXPECT_EQ(err_text(), "No future state exists: trace not built.\n");
  // The single entry is the starting state; the path is not empty and still has to be freed.
  EXPECT_EQ(llength(path), 1);
  mc_free_path(dd, path);
}

TEST_F(SimulateTest, EmptyInitialSetsAndInconsistentConstraints) {
  build("MODULE main\nVAR x : boolean;\nINIT x & !x;\n");
  // The two entry points report the same empty set differently: -1 here, and 1 from
  // Simulate_pick_state below.
  EXPECT_EQ(Simulate_CmdPickOneState(env, fsm, SIMULATE_DETERMINISTIC, false, nullptr), -1);
  EXPECT_NE(err_text().find("The set of initial states is EMPTY. No state can be chosen.\n"), std::string::npos);
  EXPECT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, SIMULATE_DETERMINISTIC, false, false, nullptr), 1);
  EXPECT_NE(err_text().find("No trace: initial state is inconsistent\n"), std::string::npos);
  EXPECT_EQ(TraceMgr_get_size(traces()), 0);
}

TEST_F(SimulateTest, ConstraintExcludingEveryInitialState) {
  build("MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\n");
  bdd_handle c = set_of("x = 2");
  // The initial state has x = 0, so nothing satisfies x = 2. The constraint remains the test's to
  // free after the call.
  EXPECT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, SIMULATE_DETERMINISTIC, false, false, c), 1);
  EXPECT_NE(err_text().find("No trace: constraint and initial state are inconsistent\n"), std::string::npos);
  bdd_free(dd, c);
  // A failed pick must not leave a simulation state behind for later commands to start from.
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_SIMULATE_STATE));
}

TEST_F(SimulateTest, LabelsPickAndResumeFromExistingTraces) {
  // The values follow the state numbers, so state 1.k has x = k - 1, and the checks below can name
  // states by value.
  build("MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0;\nnext(x) := (x + 1) mod 8;\n");
  ASSERT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, SIMULATE_DETERMINISTIC, false, false, nullptr), 0);
  ASSERT_EQ(Simulate_simulate(env, false, SIMULATE_DETERMINISTIC, 3, false, false, false, nullptr), 0);
  out_text();
  int n = 0;
  // In turn: trace numbers begin at 1, there is no second trace yet, the state part is missing,
  // and the state part is no number.
  for (const char* bad : {"0.1", "2.1", "1", "1.x"}) {
    EXPECT_EQ(Simulate_get_new_trace_no_from_label(env, traces(), bad, &n), TRACE_LABEL_INVALID);
    EXPECT_EQ(err_text(), std::string("Label \"").append(bad).append("\" is invalid\n"));
    EXPECT_EQ(n, -1);
  }
  // A valid label makes a new trace from the old one, cut after the named state: 1.3 gives three
  // states, hence length 2, at index 1.
  TraceLabel label = Simulate_get_new_trace_no_from_label(env, traces(), "1.3", &n);
  ASSERT_NE(label, TRACE_LABEL_INVALID);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Trace_get_length(TraceMgr_get_trace_at_index(traces(), 1)), 2);
  EXPECT_EQ(TraceMgr_get_current_trace_number(traces()), 1);

  // Resuming from 1.2 (x = 1) goes on from there in a new trace.
  TraceLabel from = TraceLabel_create_from_string(nodes, "1.2");
  ASSERT_EQ(Simulate_pick_state(env, from, SIMULATE_DETERMINISTIC, false, false, nullptr), 0);
  SimulateState_ptr sim = static_cast<SimulateState_ptr>(MarvoEnv_get_value(env, ENV_SIMULATE_STATE));
  // The label call above already made the trace at index 1, so resuming creates index 2 and leaves
  // trace 1 alone.
  EXPECT_EQ(TraceLabel_get_trace(SimulateState_get_trace_label(sim)), 2);
  bdd_handle s = SimulateState_get_bdd(sim);
  EXPECT_TRUE(within(s, "x = 1"));
  bdd_free(dd, s);

  // Going to a state copies as well. Three traces exist, so the new one is the fourth, and the
  // state keeps its number: 1.4 becomes 4.4, with x = 3.
  Simulate_goto_state(env, TraceLabel_create_from_string(nodes, "1.4"));
  const std::string shown = out_text();
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the text.
  EXPECT_EQ(shown.rfind("The current state for new trace is:\n-> State 4.4 <-\n", 0), 0u) << shown;
  EXPECT_NE(shown.find("x = 3"), std::string::npos) << shown;
}

TEST_F(SimulateTest, ChoiceNumbersWithoutInputs) {
  build("MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\nnext(x) := {1, 2, 3};\n");
  bdd_handle s = init_state();
  bdd_handle next = image_of(s);
  SimulateTransSet_ptr set = SimulateTransSet_create(fsm, enc, s, next, 3);
  ASSERT_EQ(SimulateTransSet_get_next_state_num(set), 3);
  // The result is the highest number on offer, not the count: three states are numbered 0 to 2.
  EXPECT_EQ(SimulateTransSet_print(set, false, out->file()), 2);
  const std::string listing = out_text();
  EXPECT_EQ(listing.rfind("\n***************  AVAILABLE STATES  *************\n", 0), 0u);
  EXPECT_EQ(count(listing, "================= State ================="), 3);
  for (int i = 0; i < 3; ++i) {
    // Zero inputs means that the state is reached without any input; it still takes one number of
    // its own.
    EXPECT_EQ(SimulateTransSet_get_inputs_num_at_state(set, i), 0);
    EXPECT_NE(listing.find(std::to_string(i).append(") -------------------------\n")), std::string::npos);
    bdd_handle st = nullptr, in = nullptr;
    SimulateTransSet_get_state_input_at(set, i, &st, &in);
    bdd_handle expected = SimulateTransSet_get_next_state(set, i);
    EXPECT_EQ(st, expected);
    EXPECT_EQ(in, nullptr);
    release(st);
    release(expected);
  }
  bdd_handle st = nullptr, in = nullptr;
  // One past the last number is answered with null for both, not with the nearest choice.
  SimulateTransSet_get_state_input_at(set, 3, &st, &in);
  EXPECT_EQ(st, nullptr);
  EXPECT_EQ(in, nullptr);
  SimulateTransSet_destroy(set);
  bdd_free(dd, next);
  bdd_free(dd, s);
}

TEST_F(SimulateTest, AStateReachedThroughThreeInputsTakesThreeNumbers) {
  // From s = 0, input 0 stays there while 1, 2 and 3 all lead to s = 1. Two states thus make four
  // choices.
  build(
      "MODULE main\nVAR s : 0..1;\nIVAR i : 0..3;\nASSIGN init(s) := 0;\n"
      "next(s) := case i = 0 : 0; TRUE : 1; esac;\n");
  bdd_handle s = init_state();
  bdd_handle next = image_of(s);
  SimulateTransSet_ptr set = SimulateTransSet_create(fsm, enc, s, next, 2);
  EXPECT_EQ(SimulateTransSet_print(set, false, out->file()), 3);
  out_text();
  std::vector<bool> seen_one(4, false);
  std::vector<int> numbers_of_one;
  // Whatever order the two states are listed in, each number must give a matching pair: i = 0 with
  // s = 0 and any other input with s = 1.
  for (int n = 0; n <= 3; ++n) {
    bdd_handle st = nullptr, in = nullptr;
    SimulateTransSet_get_state_input_at(set, n, &st, &in);
    ASSERT_NE(st, nullptr);
    ASSERT_NE(in, nullptr);
    if (within(st, "s = 1")) {
      numbers_of_one.push_back(n);
      EXPECT_FALSE(within(in, "i = 0"));
    } else {
      EXPECT_TRUE(within(in, "i = 0"));
    }
    release(st);
    release(in);
  }
  ASSERT_EQ(numbers_of_one.size(), 3u);
  // The inputs of one state take consecutive numbers, so a number can be mapped to its state by
  // running through the inputs of each state in turn.
  EXPECT_EQ(numbers_of_one[1], numbers_of_one[0] + 1);
  EXPECT_EQ(numbers_of_one[2], numbers_of_one[0] + 2);
  SimulateTransSet_destroy(set);

  // A typed number selects both the state and the input.
  type("2\n");
  bdd_handle st = nullptr, in = nullptr;
  choose(&st, &in);
  ASSERT_NE(st, nullptr);
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(within(st, "s = 1") == !within(in, "i = 0"));
  EXPECT_NE(out_text().find("\nChosen state is: 2\n"), std::string::npos);
  release(st);
  release(in);
  bdd_free(dd, next);
  bdd_free(dd, s);
}

TEST_F(SimulateTest, TooManyStatesAreNarrowedByConstraints) {
  build("MODULE main\nVAR x : 0..59;\nASSIGN init(x) := 0;\n");
  // From 60 successors the first line leaves nothing and is refused. The second leaves 40, still
  // too many. The third contradicts x < 40 and is refused. The fourth leaves 10, which are listed,
  // and 3 picks one of them.
  type("x < 10 & x > 20\nx < 40\nx > 45\nx < 10\n3\n");
  bdd_handle st = nullptr, in = nullptr;
  choose(&st, &in);
  const std::string shown = out_text();
  // Once only, although two constraints are typed at this size: after a refusal just the prompt
  // comes back, not the explanation.
  EXPECT_EQ(count(shown, "Too many (6e+01) future states to visualize. Please specify further constraints: \n"), 1)
      << shown;
  EXPECT_EQ(count(shown, "Too many (4e+01) future states"), 1);
  // One prompt for each typed constraint, refused ones included; the final number is asked for
  // with a different text.
  EXPECT_EQ(count(shown, "> "), 4);
  EXPECT_NE(shown.find("Entered expression is incompatible with old constraints. Try again.\n"), std::string::npos);
  EXPECT_NE(shown.find("\nChoose a state from the above (0-9): "), std::string::npos);
  EXPECT_NE(shown.find("\nChosen state is: 3\n"), std::string::npos);
  EXPECT_EQ(err_text(), "Entered constraints are equivalent to the empty set. Try again.\n");
  ASSERT_NE(st, nullptr);
  EXPECT_TRUE(within(st, "x < 10"));
  EXPECT_EQ(in, nullptr);
  release(st);
}

TEST_F(SimulateTest, TwentyStatesAreListedAtOnce) {
  // Twenty successors are still listed directly, while the 30 of other tests already require a
  // constraint.
  build("MODULE main\nVAR x : 0..19;\nASSIGN init(x) := 0;\n");
  type("19\n");
  bdd_handle st = nullptr, in = nullptr;
  choose(&st, &in);
  const std::string shown = out_text();
  EXPECT_EQ(shown.find("Too many"), std::string::npos);
  EXPECT_NE(shown.find("\nChoose a state from the above (0-19): "), std::string::npos);
  EXPECT_NE(st, nullptr);
  release(st);
}

TEST_F(SimulateTest, ConstraintsOverInputsAreRefusedAndAskedAgain) {
  build("MODULE main\nVAR x : 0..29;\nIVAR i : boolean;\nASSIGN init(x) := 0;\n");
  // The first line names an input and the second does not parse; both are refused and asked again.
  // The third leaves five states, and with two inputs each the numbers run from 0 to 9, so 9 is
  // the last valid one.
  type("i\nx <\nx < 5\n9\n");
  bdd_handle st = nullptr, in = nullptr;
  choose(&st, &in);
  const std::string errors = err_text();
  EXPECT_NE(errors.find("Parsing error: constraints cannot contain input variables.\nTry again\n"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Parsing error: constraints must be \"simple expressions\".\n"), std::string::npos);
  const std::string shown = out_text();
  EXPECT_EQ(count(shown, "> "), 3);
  EXPECT_NE(shown.find("(0-9): "), std::string::npos);  // five states, two inputs each
  ASSERT_NE(st, nullptr);
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(within(st, "x < 5"));
  release(st);
  release(in);
}

TEST_F(SimulateTest, BadNumbersAreAskedAgain) {
  build("MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\nnext(x) := {1, 2, 3};\n");
  // Four bad answers, too large, no number, negative and far too large, then a good one: together
  // five prompts.
  type("7\nabc\n-1\n12345678\n1\n");
  bdd_handle st = nullptr, in = nullptr;
  choose(&st, &in);
  const std::string shown = out_text();
  EXPECT_EQ(count(shown, "Choose a state from the above (0-2): "), 5) << shown;
  EXPECT_NE(shown.find("\nChosen state is: 1\n"), std::string::npos);
  ASSERT_NE(st, nullptr);
  release(st);
}

TEST_F(SimulateTest, InputEndingInTheMiddleOfAChoiceAbandonsIt) {
  build("MODULE main\nVAR x : 0..29;\nASSIGN init(x) := 0;\n");
  const char* const cases[] = {
      "",            // awaiting a constraint
      "x > 40\n",    // refused, then nothing
      "x < 3\n",     // awaiting a number
      "x < 3\n9\n",  // a bad number, then nothing
  };
  for (const char* typed : cases) {
    SCOPED_TRACE(typed);
    type(typed);
    bdd_handle st = nullptr, in = nullptr;
    choose(&st, &in);
    EXPECT_EQ(st, nullptr);
    EXPECT_EQ(in, nullptr);
    // Undoes type() by hand before the next pass, which would otherwise save the finished script
    // as the original stream. Clearing input keeps TearDown from closing the same file twice.
    StreamMgr_set_input_stream(streams, held_in);
    std::fclose(input);
    input = nullptr;
    out_text();
    err_text();
  }
}

TEST_F(SimulateTest, ARunWhoseChoiceIsAbandonedStops) {
  build("MODULE main\nVAR x : 0..29;\nASSIGN init(x) := 0;\n");
  ASSERT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, SIMULATE_DETERMINISTIC, false, false, nullptr), 0);
  // The constraint is accepted, but the input ends where a number is expected.
  type("x < 2\n");
  err_text();
  // As with a dead end, the command itself succeeds: the run stops at its first step and the trace
  // keeps only the initial state.
  EXPECT_EQ(Simulate_simulate(env, false, SIMULATE_INTERACTIVE, 2, true, false, false, nullptr), 0);
  EXPECT_EQ(err_text(), "\nCan't find a future state. Simulation stopped at step 1.\n");
  EXPECT_EQ(Trace_get_length(TraceMgr_get_trace_at_index(traces(), 0)), 0);
}

TEST_F(SimulateTest, TooManyStateInputPairsAreRefused) {
  // A 17-bit word has 131072 values, and with the two successor states that makes 262144 pairs.
  // The number of states alone would be small enough to list.
  build("MODULE main\nVAR x : boolean;\nIVAR i : unsigned word[17];\nASSIGN init(x) := FALSE;\n");
  // A valid answer is ready, so null results show that the choice was refused and not that the
  // input ran out.
  type("0\n");
  bdd_handle st = nullptr, in = nullptr;
  choose(&st, &in);
  EXPECT_EQ(st, nullptr);
  EXPECT_EQ(in, nullptr);
  EXPECT_NE(err_text().find("state-input pairs to list: no state chosen.\n"), std::string::npos);
  EXPECT_EQ(out_text().find("AVAILABLE STATES"), std::string::npos);
}

TEST_F(SimulateTest, AnInterruptAbandonsTheChoiceAndRestoresTheHandler) {
  build("MODULE main\nVAR x : 0..29;\nASSIGN init(x) := 0;\n");
  int fds[2];
  // The write end stays open during the choice, so the read blocks instead of meeting the end of
  // input, and only the signal can end it.
  ASSERT_EQ(pipe(fds), 0);
  held_in = StreamMgr_get_input_stream(streams);
  input = fdopen(fds[0], "r");
  StreamMgr_set_input_stream(streams, input);
  struct sigaction ignore {
  }, before{};
  // Ignoring serves as a recognisable earlier setting. It would also drop the signal, so an
  // abandoned choice shows that another handler was in force meanwhile.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &before);
  // The interrupt must reach the thread blocked in the read.
  sigset_t only_int;
  sigemptyset(&only_int);
  sigaddset(&only_int, SIGINT);
  // A new thread inherits the signal mask. Blocking here before the thread starts and unblocking
  // afterwards leaves this thread able to take the signal and the sender not.
  pthread_sigmask(SIG_BLOCK, &only_int, nullptr);
  std::thread sender([] {
    // Gives the main thread a fifth of a second to reach the blocking read before the signal is
    // sent.
    usleep(200000);
    kill(getpid(), SIGINT);
  });
  pthread_sigmask(SIG_UNBLOCK, &only_int, nullptr);
  bdd_handle st = nullptr, in = nullptr;
  choose(&st, &in);
  sender.join();
  // Only the write end is closed here; the read end belongs to input, which TearDown closes.
  close(fds[1]);
  EXPECT_EQ(st, nullptr);
  struct sigaction after {};
  // A null new action only queries the current one.
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  // Puts back the setting from before the test, since signal handling is shared by the whole
  // process.
  sigaction(SIGINT, &before, nullptr);
}

TEST_F(SimulateTest, QuitRemovesTheSimulationState) {
  build("MODULE main\nVAR x : boolean;\n");
  ASSERT_GE(Simulate_CmdPickOneState(env, fsm, SIMULATE_DETERMINISTIC, false, nullptr), 0);
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_SIMULATE_STATE));
  // TearDown will call this again, so quitting has to work when the state is already gone.
  Simulate_Pkg_quit(env);
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_SIMULATE_STATE));
}

TEST_F(SimulateTest, ASingleChoiceWaitsForReturn) {
  build("MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\nnext(x) := 2;\n");
  // No number is asked for when there is only one choice, but an empty line is still read before
  // it is taken as number 0.
  type("\n");
  bdd_handle st = nullptr, in = nullptr;
  choose(&st, &in);
  const std::string shown = out_text();
  EXPECT_NE(shown.find("\nThere's only one available state. Press Return to Proceed."), std::string::npos);
  EXPECT_NE(shown.find("\nChosen state is: 0\n"), std::string::npos);
  ASSERT_NE(st, nullptr);
  EXPECT_TRUE(within(st, "x = 2"));
  release(st);
}

TEST_F(SimulateTest, PrintedRunsShowOnlyTheNewSteps) {
  // State 1.k has x = k - 1, so the printed values show which steps a run added.
  build("MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0;\nnext(x) := (x + 1) mod 8;\n");
  ASSERT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, SIMULATE_DETERMINISTIC, false, true, nullptr), 0);
  EXPECT_NE(out_text().find("x = 0"), std::string::npos);
  ASSERT_EQ(Simulate_simulate(env, false, SIMULATE_DETERMINISTIC, 2, false, true, true, nullptr), 0);
  EXPECT_NE(out_text().find("-> State: 1.3 <-\n    x = 2"), std::string::npos);
  // Continues from 1.3, where the first run stopped, and ends at 1.5 with x = 4. The earlier text
  // was already read, so what follows holds this run's output alone.
  ASSERT_EQ(Simulate_simulate(env, false, SIMULATE_DETERMINISTIC, 2, false, true, true, nullptr), 0);
  const std::string shown = out_text();
  EXPECT_NE(shown.find("-> State: 1.5 <-\n    x = 4"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("-> State: 1.1 <-"), std::string::npos) << shown;
}
