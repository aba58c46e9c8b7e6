/*
 * Exercises the error manager against a real environment: reports run inside ErrorMgr_protect
 * regions, and the text they print is compared literally. The fixture points the error stream at a
 * scratch file, so a typical test makes a report, checks whether protect returned true (the body
 * completed) or false (a report ended it), and then reads the text with take_err. The current
 * line, the node printer and the stack of open definitions all feed into that text, so tests set
 * the line where they depend on it. Later tests use the same setup for timers, range checks, list
 * conversions and process exits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/list.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/TimerBench.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"
#include "checker/core/utils/utils_io.h"
#include "helpers.h"

namespace {

// Prints ATOM nodes as their name; anything else as "?".
char* atom_sprinter(MasterPrinter_ptr, node_ptr n) {
  // An ATOM keeps its interned string in car, which is where the fixture's atom() puts it. The
  // null test must come first because node_get_type reads the node.
  if (n != nullptr && node_get_type(n) == ATOM) {
    return util_strsav(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))));
  }
  // Both paths return a fresh copy from util_strsav, so a caller can handle either result in the
  // same way.
  return util_strsav("?");
}

// An environment with streams, logger, strings, nodes and the error
// manager; the error stream writes to a scratch file.
class ErrorMgrTest : public testing::Test {
 protected:
  // Builds the environment from the bottom up. Logger_init has to run before the error stream is
  // redirected, because LoggerKeepsTheErrorFileItStartedWith expects the logger to hold stderr.
  void SetUp() override {
    // The node printer and marvo_yylineno belong to the whole process, not to the environment.
    // They are saved here and put back in TearDown so that one test cannot change the texts of the
    // next.
    saved_sprinter = UtilsIO_get_node_sprinter();
    UtilsIO_set_node_sprinter(atom_sprinter);
    saved_line = marvo_yylineno;
    env = MarvoEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    // The node manager is created and registered by hand, so TearDown must also take it out and
    // destroy it by hand.
    MarvoEnv_set_value(env, ENV_NODE_MGR, NodeMgr_create(env));
    Error_init(env);
    // A placeholder pointer is enough here, because atom_sprinter ignores its printer argument.
    MarvoEnv_set_value(env, ENV_WFF_PRINTER, fake_printer());
    streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    err = captured.give();
    StreamMgr_set_error_stream(streams, err);
    mgr = ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
  }
  // Undoes SetUp in reverse order, with the streams last before the environment itself.
  void TearDown() override {
    // The printer is only the address of a static int, so it is taken out of the environment and
    // nothing is destroyed.
    MarvoEnv_remove_value(env, ENV_WFF_PRINTER);
    Error_quit(env);
    NodeMgr_destroy(static_cast<NodeMgr_ptr>(MarvoEnv_remove_value(env, ENV_NODE_MGR)));
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);  // closes err
    MarvoEnv_destroy(env);
    UtilsIO_set_node_sprinter(saved_sprinter);
    marvo_yylineno = saved_line;
  }

  node_ptr atom(const char* name, int line = 1) {
    UStringMgr_ptr strings = USTRING_MGR(MarvoEnv_get_value(env, ENV_STRING_MGR));
    return NodeMgr_new_lined_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name)), Nil,
                                  line);
  }

  // The error output since the last call.
  std::string take_err() { return captured.take(); }

  // Process-wide values found by SetUp and restored by TearDown.
  UtilsIO_node_sprinter saved_sprinter;
  int saved_line = 1;
  MarvoEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  TeldCapture captured;  // given to the streams, which close it
  // The FILE that captured gave away. The stream manager closes it, so tests use this pointer for
  // comparison only.
  std::FILE* err = nullptr;
  // Like streams and nodes, fetched from the environment, which keeps it until TearDown.
  ErrorMgr_ptr mgr = nullptr;
  NodeMgr_ptr nodes = nullptr;
};

// Covers the prefix of a fatal report and the list of open definitions printed after it.
TEST_F(ErrorMgrTest, FatalReportPrintsFileLineAndDefinitionsThenEndsTheRegion) {
  struct Case {
    int line;
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {0, "bad thing", "\nfile stdin: bad thing\n"},
      {7, "bad thing", "\nfile stdin: line 7: bad thing\n"},
      {7, "", "\n"},  // an empty message: no prefix, still the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    marvo_yylineno = c.line;
    bool after = false;
    // The empty format through a variable: clang warns on an empty literal.
    const char* format = c.message[0] ? "%s" : "";
    // A fatal report does not return to its caller. Control leaves the body at once, so "after"
    // stays false and protect returns false.
    bool completed = ErrorMgr_protect(mgr, [&] {
      ErrorMgr_rpterr(mgr, format, c.message);
      after = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(after);
    EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), 0);
    EXPECT_EQ(take_err(), c.expected);
  }

  marvo_yylineno = 0;
  ErrorMgr_io_atom_push(mgr, atom("outer_def", 0));
  ErrorMgr_io_atom_push(mgr, atom("inner_def", 12));
  EXPECT_FALSE(ErrorMgr_protect(mgr, [&] { ErrorMgr_rpterr_node(mgr, atom("x"), "undefined: "); }));
  EXPECT_EQ(take_err(),
            "\nfile stdin: undefined: x\n"
            "in definition of inner_def at line 12\n"
            "in definition of outer_def\n");
  // Printing the definitions also popped them, so a following report would not list them again.
  EXPECT_TRUE(ErrorMgr_io_atom_is_empty(mgr));
}

TEST_F(ErrorMgrTest, ReportReturnsToTheInnerOfTwoNestedRegions) {
  // The count is a running total, so the test compares differences with this starting value.
  const long unwinds = ErrorMgr_get_unwind_count(mgr);
  int released = 0;
  // Counts destructor runs, to show that leaving a region by a report unwinds the C++ stack and
  // does not jump over local objects.
  struct Guard {
    int* count;
    ~Guard() { ++*count; }
  };
  std::string trail;
  // The first report ends only the inner region, whose protect returns false inside the outer
  // body. That body goes on, adds "inner failed;" and makes the second report, which ends the
  // outer region before "not reached;" is added.
  bool outer = ErrorMgr_protect(mgr, [&] {
    trail += "outer;";
    bool inner = ErrorMgr_protect(mgr, [&] {
      Guard g{&released};
      EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), 2);
      ErrorMgr_rpterr(mgr, "first");
    });
    trail += inner ? "inner completed;" : "inner failed;";
    EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), 1);
    EXPECT_EQ(released, 1);  // the unwinding ran the destructor
    ErrorMgr_rpterr(mgr, "second");
    trail += "not reached;";
  });
  EXPECT_FALSE(outer);
  EXPECT_EQ(trail, "outer;inner failed;");
  EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), 0);
  EXPECT_EQ(take_err(), "\nfile stdin: line 1: first\n\nfile stdin: line 1: second\n");
  // Each report counts once, in the region it ended.
  EXPECT_EQ(ErrorMgr_get_unwind_count(mgr), unwinds + 2);

  // A region that completes normally closes its level but adds nothing to the unwind count.
  EXPECT_TRUE(ErrorMgr_protect(mgr, [] {}));
  EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), 0);
  EXPECT_EQ(ErrorMgr_get_unwind_count(mgr), unwinds + 2);
}

TEST_F(ErrorMgrTest, TwentyRegionsNestAndATwentyFirstIsRefused) {
  bool ran_21st = true;
  bool refused = false;
  // On entry, depth equals the number of regions already open. Calls with depth 0 to 19 each open
  // one more, and the call with depth 20 finds the limit reached.
  std::function<void(int)> open = [&](int depth) {
    if (depth < ERROR_MGR_MAX_REGIONS) {
      EXPECT_TRUE(ErrorMgr_protect(mgr, [&] { open(depth + 1); }));
      return;
    }
    EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), ERROR_MGR_MAX_REGIONS);
    // The flag starts as true and is cleared only here, so the final check also fails if the
    // recursion never gets this deep.
    ran_21st = false;
    // A refusal is a plain false return and not a report: the body is not run, the depth stays at
    // 20, and the enclosing regions go on to complete with true.
    refused = !ErrorMgr_protect(mgr, [&] { ran_21st = true; });
    EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), ERROR_MGR_MAX_REGIONS);
    // The twentieth region still catches.
    EXPECT_FALSE(ErrorMgr_protect(mgr, [] {}));
  };
  open(0);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(ran_21st);
  EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), 0);
  // The message appears twice because the innermost call tries to open a region twice.
  EXPECT_EQ(take_err(),
            "Too many nested protected regions (at most 20): operation refused\n"
            "Too many nested protected regions (at most 20): operation refused\n");

  // At the limit, a report still reaches the innermost open region.
  int caught_by = -1;
  // Here the call at depth 20 reports instead of opening a region. The region opened at depth 19
  // catches it and sets caught_by to 19. The regions outside it then complete normally, so the
  // value is not overwritten.
  std::function<void(int)> deep = [&](int depth) {
    if (depth == ERROR_MGR_MAX_REGIONS) ErrorMgr_rpterr(mgr, "deep");
    if (!ErrorMgr_protect(mgr, [&] { deep(depth + 1); })) caught_by = depth;
    EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), depth);
  };
  deep(0);
  EXPECT_EQ(caught_by, ERROR_MGR_MAX_REGIONS - 1);  // the region opened last
  EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), 0);
}

TEST_F(ErrorMgrTest, RegionsOfOtherManagersAndOtherExceptionsPassThrough) {
  // The second manager shares the environment but has its own regions and its own depth.
  ErrorMgr_ptr other = ErrorMgr_create(env);
  // The report made to "other" crosses both open regions of mgr without ending there, so the line
  // after the inner protect is not reached. Both managers must still be back at depth 0
  // afterwards.
  bool other_caught = !ErrorMgr_protect(other, [&] {
    EXPECT_TRUE(ErrorMgr_protect(mgr, [&] {
                  // mgr's region is open, but the report belongs to other.
                  ErrorMgr_protect(mgr, [&] { ErrorMgr_rpterr(other, "for the other manager"); });
                  ADD_FAILURE() << "not reached";
                }) == false);
  });
  EXPECT_TRUE(other_caught);
  EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), 0);
  EXPECT_EQ(ErrorMgr_get_jump_depth(other), 0);
  ErrorMgr_destroy(other);

  // An exception that is not a report reaches the caller with its type unchanged, yet the region
  // it crossed must still be closed.
  EXPECT_THROW(ErrorMgr_protect(mgr, [] { throw std::runtime_error("not a report"); }), std::runtime_error);
  EXPECT_EQ(ErrorMgr_get_jump_depth(mgr), 0);
  ErrorMgr_long_jmp(mgr);  // no region: returns
  take_err();
}

TEST_F(ErrorMgrTest, InternalErrorsAndEmptyDefinitionStack) {
  // The bug report text belongs to the process. It is restored right after the call under test,
  // before any check of the output.
  std::string saved = MarvoCore_get_bug_report_message() ? MarvoCore_get_bug_report_message() : "";
  MarvoCore_set_bug_report_message("Please report bugs to <bugs@example.org>");
  // Popping an empty stack is an internal error, and inside a region that ends the body just as an
  // ordinary report does.
  EXPECT_FALSE(ErrorMgr_protect(mgr, [&] { ErrorMgr_io_atom_pop(mgr); }));
  MarvoCore_set_bug_report_message(saved.c_str());
  EXPECT_EQ(take_err(),
            "\n\n*** internal error *** \nio_atom_pop: stack empty\n"
            "Please report bugs to <bugs@example.org>\n"
            "Send a copy of this output and your input.\n");
  // Asking for the head of an empty stack prints the same text as pop. Only that part is searched
  // for, because the lines after it depend on the restored bug report text.
  EXPECT_FALSE(ErrorMgr_protect(mgr, [&] { ErrorMgr_io_atom_head(mgr); }));
  EXPECT_NE(take_err().find("io_atom_pop: stack empty"), std::string::npos);
}

// Runs each kind of report through one table, checking its exact text and whether it ends the
// region.
TEST_F(ErrorMgrTest, TypedReportsPrintTheirTextsAndEndAsTheirKind) {
  marvo_yylineno = 0;
  node_ptr v = atom("v");
  node_ptr e = atom("e");
  struct Case {
    std::function<void()> report;
    const char* expected;
    // True if the report must end its region, which makes protect return false; false if it prints
    // and returns.
    bool fatal;
  };
  const Case cases[] = {
      {[&] {
         ErrorMgr_io_atom_push(mgr, atom("d", 4));
         ErrorMgr_error_div_by_zero(mgr, e);
       },
       "\nfile stdin: Division by zero: e\nin definition of d at line 4\n", true},
      {[&] {
         ErrorMgr_io_atom_push(mgr, atom("d", 4));
         ErrorMgr_error_not_word_wsizeof(mgr, e);
       },
       "\nfile stdin: sizeof operator applied to a non-word operand: e\n", true},  // stack kept
      {[&] { ErrorMgr_error_array_out_of_bounds(mgr, 9, 0, 3); },
       "\nfile stdin: array index has value 9 which is outside of allowed range [0, 3]\n\n"
       "in definition of d at line 4\n",
       true},
      {[&] { ErrorMgr_range_error(mgr, e, v); }, "\nfile stdin: cannot assign value e to variable v\n", true},
      {[&] { ErrorMgr_range_warning(mgr, e, v); }, "Warning: cannot assign value e to variable v\n", false},
      {[&] { ErrorMgr_error_assign_input_var(mgr, NodeMgr_new_node(nodes, SMALLINIT, v, Nil)); },
       "\nfile stdin: illegal assignment of initial value to input variable \"v\"\n", true},
      {[&] { ErrorMgr_error_assign_input_var(mgr, NodeMgr_new_node(nodes, NEXT, v, Nil)); },
       "\nfile stdin: illegal assignment of next value to input variable \"v\"\n", true},
      {[&] { ErrorMgr_error_assign_input_var(mgr, v); },
       "\nfile stdin: illegal assignment of value to input variable \"v\"\n", true},
      {[&] { ErrorMgr_error_assign_frozen_var(mgr, NodeMgr_new_node(nodes, NEXT, v, Nil)); },
       "\nfile stdin: illegal assignment to frozen variable \"v\". Assignment of an initial "
       "value only is allowed.\n",
       true},
      {[&] { ErrorMgr_error_assign_both(mgr, v, e, 3, 8); }, "\nfile stdin: line 3: assigned v, line 8: assigned e\n",
       true},
      {[&] { ErrorMgr_error_type_system_violation(mgr); }, "\nfile stdin: Type System Violation detected\n\n", true},
      {[&] { ErrorMgr_error_unknown_preprocessor(mgr, "m4x"); }, "Unknown preprocessor: m4x\n", true},
      {[&] { ErrorMgr_error_set_preprocessor(mgr, "/no/cpp", true); }, "Preprocessor file /no/cpp does not exist.\n",
       false},
      {[&] { ErrorMgr_error_set_preprocessor(mgr, "/no/cpp", false); }, "Preprocessor file /no/cpp does not exist.\n",
       true},
      {[&] { ErrorMgr_error_invalid_number(mgr, nullptr); },
       "Error: you have given an empty string when integer was expected.\n", false},
      {[&] { ErrorMgr_error_invalid_numeric_value(mgr, -2, "must be positive"); },
       "\nfile stdin: Error: invalid numeric value: -2\nmust be positive\n\n", true},
      {[&] { ErrorMgr_warning_msg(mgr, "careful %d", 1); }, "\n\n*** Warning *** \ncareful 1\n*** Warning *** \n\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Reset for each case, so that a line number left by an earlier report cannot add a prefix to
    // this one.
    marvo_yylineno = 0;
    bool completed = ErrorMgr_protect(mgr, c.report);
    EXPECT_EQ(completed, !c.fatal);
    EXPECT_EQ(take_err(), c.expected);
  }
  while (!ErrorMgr_io_atom_is_empty(mgr)) ErrorMgr_io_atom_pop(mgr);
}

// Walks one warning through enabled, disabled and enabled again, using the tag name to switch it.
TEST_F(ErrorMgrTest, WarningsAreFramedAndTheInitTagSilencesOne) {
  const char* fsm_init =
      "\n********   WARNING   ********\n"
      "The initial states set of the finite state machine is empty.\n"
      "This might make results of model checking not trustable.\n"
      "******** END WARNING ********\n";
  ErrorMgr_enable_tag(mgr, "fsm_init_empty");  // unknown tag: no effect
  ErrorMgr_warning_fsm_init_empty(mgr);
  EXPECT_EQ(take_err(), fsm_init);
  // Disabling suppresses the whole text, frame included, so the capture must be empty.
  ErrorMgr_disable_tag(mgr, "fsm_init_empty");
  ErrorMgr_warning_fsm_init_empty(mgr);
  EXPECT_EQ(take_err(), "");
  ErrorMgr_warning_fsm_invar_empty(mgr);  // other warnings are not affected
  EXPECT_NE(take_err(), "");
  ErrorMgr_enable_tag(mgr, "fsm_init_empty");
  ErrorMgr_warning_fsm_init_empty(mgr);
  EXPECT_EQ(take_err(), fsm_init);

  // The remaining warnings take a node and print it through the installed node printer, so the
  // expected text has the plain atom name.
  ErrorMgr_warning_variable_not_declared(mgr, atom("ghost"));
  EXPECT_EQ(take_err(),
            "\n********   WARNING   ********\nThe variable: ghost\n"
            "has not been declared in the source file,\n"
            "but it appear in the input ordering file.\nIgnoring it.\n"
            "******** END WARNING ********\n");
  ErrorMgr_warning_var_appear_twice_in_order_file(mgr, atom("twice"));
  EXPECT_EQ(take_err(), "\n********   WARNING   ********\nvariable appears twice in order file:twice");
}

// Checks that failure nodes can be compared by pointer, and that they carry message, kind and line
// with them.
TEST_F(ErrorMgrTest, FailureNodesAreSharedAndReportedWithTheirLine) {
  node_ptr f1 = ErrorMgr_failure_make(mgr, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 14);
  // Same message, kind and line, so the first node is returned again. The next call differs in
  // message and kind and must yield another node.
  node_ptr f2 = ErrorMgr_failure_make(mgr, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 14);
  node_ptr f3 = ErrorMgr_failure_make(mgr, "division by zero", FAILURE_DIV_BY_ZERO, 14);
  EXPECT_EQ(f1, f2);
  EXPECT_NE(f1, f3);
  EXPECT_TRUE(node_is_failure(f1));
  EXPECT_STREQ(ErrorMgr_failure_get_msg(mgr, f1), "case conditions are not exhaustive");
  EXPECT_EQ(ErrorMgr_failure_get_kind(mgr, f1), FAILURE_CASE_NOT_EXHAUSTIVE);
  EXPECT_EQ(ErrorMgr_failure_get_kind(mgr, f3), FAILURE_DIV_BY_ZERO);
  EXPECT_EQ(ErrorMgr_failure_get_lineno(mgr, f1), 14);
  node_ptr plain = atom("x");
  // The getters accept a node that is no failure and fall back to fixed answers instead of
  // reporting.
  EXPECT_STREQ(ErrorMgr_failure_get_msg(mgr, plain), "Unknown");
  EXPECT_EQ(ErrorMgr_failure_get_kind(mgr, plain), FAILURE_UNSPECIFIED);

  ErrorMgr_warning_failure_node(mgr, f3);
  ErrorMgr_warning_case_not_exhaustive(mgr, f1);
  EXPECT_EQ(take_err(),
            "WARNING: line: 14: division by zero\n"
            "Warning: at line 14 CASE expression might contain not exhaustive conditions.\n"
            "Use the BDD-based engine to check all CASEs as current version cannot check\n"
            "exhaustivity of boolean CASEs by using Bounded Model Checking.\n\n");

  // Reporting a failure node first moves the current line to the node's own: 2 becomes 14, and the
  // prefix shows it. The change outlasts the report, and TearDown puts the old value back.
  marvo_yylineno = 2;
  EXPECT_FALSE(ErrorMgr_protect(mgr, [&] { ErrorMgr_report_failure_node(mgr, f3); }));
  EXPECT_EQ(marvo_yylineno, 14);
  EXPECT_EQ(take_err(), "\nfile stdin: line 14: division by zero\n\n");
}

// Redirecting the error stream in SetUp moved the stream manager only; the logger goes on writing
// to the file it was given.
TEST_F(ErrorMgrTest, LoggerKeepsTheErrorFileItStartedWith) {
  Logger_ptr logger = static_cast<Logger_ptr>(MarvoEnv_get_value(env, ENV_LOGGER));
  EXPECT_EQ(Logger_get_stream(logger), stderr);  // the error stream when it was made
  EXPECT_EQ(StreamMgr_get_error_stream(streams), err);
}

TEST_F(ErrorMgrTest, TimerRegistryFindsStopwatchesByNameAddress) {
  // One pointer is used for each call below, so the lookup finds the same stopwatch even though
  // names are matched by address and not by their characters.
  static const char* const name = "compile";
  Utils_pkg_init(env);
  Utils_start_timer(env, name);
  // Each start counts as a lap, so two starts and one stop are printed as "2 laps # Stopped".
  Utils_start_timer(env, name);  // the same stopwatch again
  Utils_stop_timer(env, name);
  Utils_print_timer(env, name, nullptr);
  std::string out = take_err();
  // rfind with position 0 is a test for a prefix. The time in the middle varies from run to run,
  // so only the two ends of the line are compared.
  EXPECT_EQ(out.rfind("TIMER compile # # ", 0), 0u) << out;
  EXPECT_NE(out.find(" # 2 laps # Stopped\n"), std::string::npos) << out;
  Utils_reset_timer(env, name);
  Utils_pkg_quit(env);  // destroys the stopwatch (checked by the leak checker)
  EXPECT_EQ(MarvoEnv_get_value(env, "hash_timers"), nullptr);
}

// Uses the range (a b) and the values (c a failure d). c and d are outside the range, and the
// failure node is passed over without a message.
TEST_F(ErrorMgrTest, RangeCheckErrorStopsAtTheFirstValueWarningReportsEach) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d");
  node_ptr range = NodeMgr_cons(nodes, a, NodeMgr_cons(nodes, b, Nil));
  node_ptr failure = ErrorMgr_failure_make(mgr, "x", FAILURE_UNSPECIFIED, 1);
  node_ptr values =
      NodeMgr_cons(nodes, c, NodeMgr_cons(nodes, a, NodeMgr_cons(nodes, failure, NodeMgr_cons(nodes, d, Nil))));
  node_ptr var = atom("var");
  // The variable, the range and the mode are stored in the environment and apply to every
  // Utils_range_check that follows.
  Utils_set_data_for_range_check(env, var, range);
  marvo_yylineno = 0;

  // Never set: error mode.
  EXPECT_FALSE(ErrorMgr_protect(mgr, [&] { Utils_range_check(env, values); }));
  EXPECT_EQ(take_err(), "\nfile stdin: cannot assign value c to variable var\n");
  // A single value need not be wrapped in a list.
  EXPECT_TRUE(ErrorMgr_protect(mgr, [&] { Utils_range_check(env, b); }));

  // False selects warnings, so the walk goes on to the end of the list and names both c and d.
  Utils_set_mode_for_range_check(env, false);
  EXPECT_TRUE(ErrorMgr_protect(mgr, [&] { Utils_range_check(env, values); }));
  EXPECT_EQ(take_err(),
            "Warning: cannot assign value c to variable var\n"
            "Warning: cannot assign value d to variable var\n");

  // A Nil value is an internal error even in warning mode.
  EXPECT_FALSE(ErrorMgr_protect(mgr, [&] { Utils_range_check(env, Nil); }));
  EXPECT_NE(take_err().find("Utils_range_check: n == Nil"), std::string::npos);

  EXPECT_FALSE(ErrorMgr_protect(mgr, [&] { Utils_failure_node_check(env, failure); }));
  EXPECT_TRUE(ErrorMgr_protect(mgr, [&] { Utils_failure_node_check(env, a); }));
  take_err();

  EXPECT_TRUE(Utils_is_in_range(a, range));
  EXPECT_FALSE(Utils_is_in_range(c, range));
  // Nothing lies in an empty range.
  EXPECT_FALSE(Utils_is_in_range(a, Nil));
  // A list is in range only if each of its elements is, in whatever order. The next list fails
  // because of c.
  EXPECT_TRUE(Utils_is_in_range(NodeMgr_cons(nodes, b, NodeMgr_cons(nodes, a, Nil)), range));
  EXPECT_FALSE(Utils_is_in_range(values, range));

  auto number = [&](int n) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(n), Nil); };
  auto subrange = [&](int lo, int hi) { return NodeMgr_find_node(nodes, TWODOTS, number(lo), number(hi)); };
  // Bounds may be equal, so -2..-2 passes, while 3..2 is rejected for being reversed.
  EXPECT_TRUE(Utils_check_subrange(subrange(-2, -2)));
  EXPECT_FALSE(Utils_check_subrange(subrange(3, 2)));
  // This variant also wants a lower bound of at least 0: -1..4 fails and 0..4 passes.
  EXPECT_FALSE(Utils_check_subrange_not_negative(subrange(-1, 4)));
  EXPECT_TRUE(Utils_check_subrange_not_negative(subrange(0, 4)));
}

TEST_F(ErrorMgrTest, MissingVariablesWarningNamesOneOrMany) {
  NodeList_ptr vars = NodeList_create();
  NodeList_append(vars, atom("x"));
  ErrorMgr_warning_missing_variables(mgr, vars);
  EXPECT_EQ(take_err(),
            "\n********   WARNING   ********\nThe variable: x\n"
            "has not been specified in the ordering file.\n"
            "It has been positioned at the end of the ordering.\n"
            "******** END WARNING ********\n");
  // The same list now holds two names, which switches the text to the plural. Each name is
  // followed by a space, hence "x y " before the line end.
  NodeList_append(vars, atom("y"));
  ErrorMgr_warning_missing_variables(mgr, vars);
  EXPECT_EQ(take_err(),
            "\n********   WARNING   ********\nThe variables: x y \n"
            "have not been specified in the ordering file.\n"
            "They have been positioned at the end of the ordering.\n"
            "******** END WARNING ********\n");
  NodeList_destroy(vars);
}

// Converts between the list types in both directions, then frees a list of lists.
TEST_F(ErrorMgrTest, ListConversionsKeepOrder) {
  node_ptr a = atom("a"), b = atom("b");
  Olist_ptr empty = Olist_create();
  EXPECT_EQ(Utils_olist_to_nodelist(nodes, empty), Nil);
  Olist_destroy(empty);

  Olist_ptr ol = Olist_create();
  Olist_append(ol, a);
  Olist_append(ol, b);
  // The repeated atom must survive the conversion, so the result has three cells and not two.
  Olist_append(ol, a);
  node_ptr cons = Utils_olist_to_nodelist(nodes, ol);
  ASSERT_EQ(llength(cons), 3);
  EXPECT_EQ(car(cons), a);
  EXPECT_EQ(car(cdr(cons)), b);
  EXPECT_EQ(car(cdr(cdr(cons))), a);
  Olist_destroy(ol);

  // Nil elements are dropped on the way to an Olist: three cells give a list of size 2.
  node_ptr with_null = NodeMgr_cons(nodes, b, NodeMgr_cons(nodes, Nil, NodeMgr_cons(nodes, a, Nil)));
  Olist_ptr back = Utils_nodelist_to_olist(with_null);
  ASSERT_EQ(Olist_get_size(back), 2);
  EXPECT_EQ(Oiter_element(Olist_first(back)), b);
  EXPECT_EQ(Oiter_element(Olist_last(back)), a);
  Olist_destroy(back);

  lsList outer = lsCreate();
  for (int i = 0; i < 3; ++i) {
    lsList inner = lsCreate();
    // All three inner lists hold the same atom, which belongs to the node manager. Freeing the
    // lists must therefore leave their items alone.
    lsNewEnd(inner, a, nullptr);
    lsNewEnd(outer, inner, nullptr);
  }
  Utils_FreeListOfLists(outer);  // the leak checker sees every list go
}

using ErrorMgrDeathTest = ErrorMgrTest;

TEST_F(ErrorMgrDeathTest, WithoutARegionReportsEndTheProcess) {
  // EXPECT_EXIT matches its pattern against the child's stderr, so the scratch file cannot be used
  // here.
  StreamMgr_set_error_stream(streams, stderr);
  // With no region open there is nothing to return to, and the given status becomes the exit code.
  // The reports below exit with 1.
  EXPECT_EXIT(ErrorMgr_marvo_exit(mgr, 3), testing::ExitedWithCode(3), "");
  EXPECT_EXIT(ErrorMgr_rpterr(mgr, "fatal outside"), testing::ExitedWithCode(1), "file stdin: line 1: fatal outside");
  EXPECT_EXIT(ErrorMgr_internal_error(mgr, "broken %d", 5), testing::ExitedWithCode(1),
              "\\*\\*\\* internal error \\*\\*\\* \nbroken 5");
  EXPECT_EXIT(ErrorMgr_error_out_of_memory(mgr, 77), testing::ExitedWithCode(1),
              "### Out of memory allocating 77 bytes");
  // The allocator's handler ends the process even inside a region.
  init_memory();
  // init_memory installs this handler. It is called with a size only and has no manager through
  // which it could find the open region.
  EXPECT_EQ(MMoutOfMemory, &error_out_of_memory);
  // In this pattern "#+" is a regular expression for a row of one or more # signs, above and below
  // the message.
  EXPECT_EXIT(ErrorMgr_protect(mgr, [] { MMoutOfMemory(123456); }), testing::ExitedWithCode(1),
              "\n#+\n### Out of memory allocating 123456 bytes\n#+\n");
}

}  // namespace
