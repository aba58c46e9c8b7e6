// Generated trace-executor programs: the names they encode and escape, and
// the programs themselves, compiled with the system C compiler and run on
// the traces the tool writes for their model (counterexamples of BDD model
// checking, random runs of BDD simulation), and on those traces with one
// value changed, against the tool's own complete executor "bdd".
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/simulate/simulate.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/exec/BDDTraceExecutor.h"
#include "checker/core/trace/plugins/TraceXmlDumper.h"
#include "extension/core/trace_executor/TraceExecutor.h"
#include "extension/core/trace_executor/traceExecutor.h"

namespace {

// Result of one shell command: its exit status, or -1 when it did not exit normally, and standard
// output and standard error merged in the order they were written.
struct Outcome {
  int status;
  std::string out;
};

// A file that cannot be opened reads as an empty string, so callers see a failed text comparison
// and no error.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Paths here are the test's own temporary files, never model text.
Outcome run(const std::string& command) {
  // The process id keeps test processes that run side by side apart. Within one process the calls
  // follow each other, so one name is enough.
  const std::string out = "/tmp/teld_traceexec_" + std::to_string(getpid()) + ".out";
  // The redirection is appended to the command, so a command may carry its own "<" redirection, as
  // the standard input case does.
  const int raw = std::system((command + " > " + out + " 2>&1").c_str());
  // The raw value is a wait status and must be decoded. Braced initializers are evaluated left to
  // right, and the file is read here, before it is removed.
  Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out)};
  std::remove(out.c_str());
  return r;
}

TEST(TraceExecutorNames, EncodingIsInjectiveOverUnsignedBytes) {
  // A byte other than a letter or digit becomes "_" and its three-digit decimal code: "." is 46,
  // hence "_046". The underscore is encoded as well, so an "_" in the result can only start a
  // code.
  EXPECT_EQ(TraceExecutor_encoded_name("a.b[2]"), "a_046b_0912_093");
  EXPECT_EQ(TraceExecutor_encoded_name("_"), "_095");
  // A byte above 127 keeps three digits: no longer code, no collision.
  EXPECT_EQ(TraceExecutor_encoded_name("\xe9"), "_233");
  // With a bare underscore and unpadded codes both names would come out as "a_1". The padding and
  // the encoded underscore keep them apart.
  EXPECT_NE(TraceExecutor_encoded_name("a_1"), TraceExecutor_encoded_name("a\x01"));
}

// Octal escapes have three digits because C reads at most three, so a digit that follows in the
// name is not swallowed: tab is \011 and byte 0xe9 is \351. Two question marks in a row are split
// by a backslash so that they cannot begin a trigraph.
TEST(TraceExecutorNames, EscapingLeavesNoControlByteNorTrigraph) {
  struct Case {
    const char* name;
    const char* escaped;
  } cases[] = {
      {"a.b[2]", "a.b[2]"},       {"\"q\"", "\\\"q\\\""}, {"a\\b\nc", "a\\\\b\\nc"},
      {"t\tr\r", "t\\011r\\015"}, {"x\?\?=y", "x?\\?=y"}, {"\xe9", "\\351"},
  };
  for (const Case& c : cases) EXPECT_EQ(TraceExecutor_escaped_name(c.name), c.escaped) << c.name;
}

// Holds the two judges that the tests compare: the compiled program, run on a trace written as
// XML, and the "bdd" executor, run on the same trace in memory. Both verdicts use one scale, the
// number of the offending state with 0 for acceptance. A test must load a model before it calls
// program, tool_traces or the helpers that read its symbols.
class TraceProgramTest : public McTest {
 protected:
  void SetUp() override {
    McTest::SetUp();
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/teld_traceexec_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // Still uses env, so it comes before the base class takes down what its own set-up made.
    Simulate_Pkg_quit(env);
    McTest::TearDown();
    std::system(("rm -rf " + dir).c_str());
  }

  // Writes and compiles the program of the loaded model; its path.
  std::string program(bool completeness = false) {
    // The names are fixed: a second call in one test overwrites the first program, and tests that
    // inspect the generated source look for model.c in this folder.
    const std::string src = dir + "/model.c";
    const std::string exe = dir + "/model";
    // ErrorMgr_protect returns false when the callback raises an error. EXPECT is used because the
    // ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { Trace_executor_dump_c(env, sexp, src.c_str(), completeness); }))
        << err_text();
    // Strict C99 mode makes compilers such as GCC honour trigraphs, so wrongly escaped names would
    // show. The library follows the source because some linkers resolve symbols in command line
    // order.
    const Outcome cc = run("cc -std=c99 -w -o " + exe + " " + src + " -lexpat");
    EXPECT_EQ(cc.status, 0) << cc.out;
    return exe;
  }

  // Each call writes a new numbered file, so asking twice for the same trace, as the failure
  // messages do, leaves earlier files untouched.
  std::string xml_of(Trace_ptr t) {
    const std::string path = dir + "/trace" + std::to_string(written++) + ".xml";
    std::FILE* f = std::fopen(path.c_str(), "w");
    TraceOpt_ptr o = TraceOpt_create_from_env(env);
    TraceOpt_set_output_stream(o, f);
    // With DEFINE values in the file, the program also has its DEFINE checks exercised and not
    // just INIT, INVAR and TRANS.
    TraceOpt_set_show_defines(o, true);
    TraceOpt_set_hiding_prefix(o, "__");
    TracePlugin_ptr xml = TraceXmlDumper_create(false);
    TracePlugin_action(xml, t, o);
    TracePlugin_destroy(xml);
    TraceOpt_destroy(o);
    // Closing flushes the buffer. It must happen before the path is returned, as the program opens
    // the file straight away.
    std::fclose(f);
    return path;
  }

  // The state (1-based) at which the trace stops being a run of the model
  // for "bdd", 0 when it is one.
  int bdd_verdict(Trace_ptr t) {
    BDDCompleteTraceExecutor_ptr exec = BDDCompleteTraceExecutor_create(fsm, enc);
    // The executor's own messages are discarded; only its result and the step count matter here.
    std::FILE* null = std::fopen("/dev/null", "w");
    BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(exec), null);
    BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(exec), null);
    int steps = 0;
    const bool ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, &steps);
    BaseTraceExecutor_destroy(BASE_TRACE_EXECUTOR(exec));
    std::fclose(null);
    // Turns the step count into a state number: 0 steps means the first transition failed, so its
    // target, state 2, is the bad one. A bad initial state, state 1, corresponds to a count of -1.
    return ok ? 0 : steps + 2;
  }

  // The state the program finds violated, 0 when it accepts: an INVAR or
  // INIT report names it, a TRANS report names the state before it.
  static int program_verdict(const Outcome& r) {
    // Status and message must both signal acceptance. Exit status 0 with other text falls through
    // to the parsing below.
    if (r.status == 0 &&
        r.out.find(" -- The given trace is compatible with the given model. --") != std::string::npos) {
      return 0;
    }
    int from = 0;
    // The blank at the start of the format skips leading white space, but the report has to be the
    // first text in the output. Anything else, such as a compiler or reading error, gives -1,
    // which matches no "bdd" verdict.
    if (std::sscanf(r.out.c_str(), " -- Trace incorrect for the given model from state %d.", &from) != 1) return -1;
    // A TRANS report "from state 2" blames the step from 2 to 3, so the verdict is 3, the number
    // "bdd" gives for the same step.
    if (r.out.find("unmatching TRANS") != std::string::npos) return from + 1;
    // DEFINE mismatches get a value of their own, -2, because "bdd_verdict" has no such outcome: a
    // comparison with it must fail.
    if (r.out.find("unmatching DEFINE") != std::string::npos) return -2;
    return from;
  }

  // Counterexamples of the model's CTL properties and random simulation
  // runs; the traces are the manager's.
  std::vector<Trace_ptr> tool_traces(int runs) {
    std::vector<Trace_ptr> out;
    for (node_ptr f : ctl_props()) {
      McSpec s = spec(f);
      guarded([&] { Mc_check_ctl_spec_on(env, fsm, symbols, &s); });
      // A property that yields no counterexample gives a null trace and is left out, so the number
      // of traces may be smaller than properties plus runs.
      if (Trace_ptr t = trace_of(s)) out.push_back(t);
    }
    // The simulation calls below receive only env, so the state machines are placed there before
    // the first run.
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    for (int k = 0; k < runs; ++k) {
      // The size before the run is also the index that the next trace will get, which is how the
      // new trace is found afterwards.
      const int before = TraceMgr_get_size(traces());
      guarded([&] {
        Simulate_pick_state(env, TRACE_LABEL_INVALID, SIMULATE_RANDOM, false, false, nullptr);
        // Lengths go through 2, 3, 4, 5, 6 and start again: six runs ask for 2, 3, 4, 5, 6 and 2
        // steps.
        Simulate_simulate(env, false, SIMULATE_RANDOM, 2 + k % 5, false, false, false, nullptr);
      });
      if (TraceMgr_get_size(traces()) > before) out.push_back(TraceMgr_get_trace_at_index(traces(), before));
    }
    return out;
  }

  // The values a variable may take other than v.
  std::vector<node_ptr> others(node_ptr var, node_ptr v) {
    std::vector<node_ptr> r;
    SymbType_ptr t = SymbTable_get_var_type(st, var);
    // A type that none of the branches handles leaves the list empty, and agree then skips the
    // change.
    node_ptr values = Nil;
    if (SymbType_is_boolean(t)) {
      values = cons(nodes, T(), cons(nodes, F(), Nil));
    } else if (SymbType_is_enum(t)) {
      values = SymbType_get_enum_type_values(t);
    } else if (SymbType_is_word(t)) {
      values = SymbType_generate_all_word_values(t);
    }
    for (node_ptr l = values; l != Nil; l = cdr(l)) {
      // Values are compared as node pointers, so an equal value must be the same shared node for
      // the exclusion to work.
      if (car(l) != v) r.push_back(car(l));
    }
    return r;
  }

  // The trace's variables only: a changed variable must not meet the
  // DEFINE values of the state it had.
  Trace_ptr variables_of(Trace_ptr t) {
    Trace_ptr c = Trace_create(st, "changed", TRACE_TYPE_SIMULATION, SexpFsm_get_vars_list(sexp), false);
    NodeList_ptr vars = SexpFsm_get_vars_list(sexp);
    int n = 0;
    // The two iterators advance together. A new trace already has its first step, so only the
    // states after the first append one.
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++n) {
      TraceIter d = n == 0 ? Trace_first_iter(c) : Trace_append_step(c);
      ListIter it;
      NODE_LIST_FOREACH(vars, it) {
        node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
        node_ptr value = Trace_step_get_value(t, s, v);
        // Values the source lacks stay unset in the copy, such as an input in the last state. The
        // caller owns the returned trace and must destroy it.
        if (value != Nil) Trace_step_put_value(c, d, v, value);
      }
    }
    return c;
  }

  // Each trace as written passes; each with one state variable or input
  // changed is judged as "bdd" judges it. Returns the traces compared.
  int agree(const std::string& exe, const std::vector<Trace_ptr>& ts, int* rejected) {
    // A fixed seed gives the same sequence of choices in each run, so a disagreement can be
    // reproduced.
    std::mt19937 rng(7);
    int compared = 0;
    for (Trace_ptr t : ts) {
      const Outcome whole = run(exe + " " + xml_of(t));
      EXPECT_EQ(program_verdict(whole), 0) << whole.out << read_file(xml_of(t));
      EXPECT_EQ(bdd_verdict(t), 0);
      ++compared;
      // Four attempts per trace, not four comparisons: an attempt that meets an unset variable or
      // one without another value is dropped and not counted.
      for (int m = 0; m < 4; ++m) {
        Trace_ptr c = variables_of(t);
        // The length counts steps, so there is one more state than that. A trace of 3 steps has 4
        // states, and the iterator index runs from 1 to 4.
        const int len = Trace_get_length(c) + 1;
        TraceIter step = Trace_ith_iter(c, 1 + static_cast<int>(rng() % len));
        NodeList_ptr vars = SexpFsm_get_vars_list(sexp);
        node_ptr var = Nil;
        int pick = static_cast<int>(rng() % NodeList_get_length(vars));
        ListIter it;
        NODE_LIST_FOREACH(vars, it) {
          // The countdown hits zero for exactly one element. With pick 2 the third variable is
          // taken, and the later negative values never match.
          if (pick-- == 0) var = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
        }
        node_ptr old = Trace_step_get_value(c, step, var);
        if (old == Nil) {
          Trace_destroy(c);
          continue;
        }
        std::vector<node_ptr> alt = others(var, old);
        if (alt.empty()) {
          Trace_destroy(c);
          continue;
        }
        // The new value differs from the old one, but the trace may still be a run of the model,
        // for instance when another free choice was picked. The expected verdict therefore comes
        // from "bdd" and is not assumed to be a rejection.
        Trace_step_put_value(c, step, var, alt[rng() % alt.size()]);
        const Outcome r = run(exe + " " + xml_of(c));
        const int expected = bdd_verdict(c);
        EXPECT_EQ(program_verdict(r), expected) << r.out << read_file(xml_of(c));
        // Only added to, never reset, so the caller has to start it at zero.
        if (expected != 0) ++*rejected;
        ++compared;
        Trace_destroy(c);
      }
    }
    return compared;
  }

  // Builds list cells through the node manager, so that the boolean values can be walked with car
  // and cdr like the enumeration and word lists.
  node_ptr cons(NodeMgr_ptr n, node_ptr a, node_ptr b) { return NodeMgr_find_node(n, CONS, a, b); }

  std::string dir;
  int written = 0;
};

// The first word of what becomes the test name, so it must be alphanumeric and differ between the
// cases.
struct ModelCase {
  const char* what;
  const char* text;
};

// Each model has properties that fail, to get counterexamples. In the first, a=FALSE, b=TRUE and
// i=TRUE lead to a=TRUE and b=FALSE xor TRUE=TRUE, so "both" holds in state 2. In the last, v
// counts down from -2, wraps from -8 to 7 and needs 11 steps to reach 3, which covers signed
// overflow.
const ModelCase kModels[] = {
    {"booleans",
     "MODULE main\nVAR a : boolean; b : boolean;\nIVAR i : boolean;\n"
     "ASSIGN init(a) := FALSE; init(b) := TRUE; next(a) := i ? !a : a; next(b) := a xor b;\n"
     "DEFINE both := a & b;\nSPEC AG !both\nSPEC AG (a -> b)\n"},
    {"enumerations mixing numbers and symbols",
     "MODULE main\nVAR s : {2, idle, 5, busy}; t : {red, green};\n"
     "ASSIGN init(s) := idle; next(s) := case s = idle : 2; s = 2 : {busy, 5}; s = 5 : idle; TRUE : idle; esac;\n"
     "next(t) := case s = busy : red; TRUE : {red, green}; esac;\n"
     "DEFINE ready := s in {2, busy};\nSPEC AG s != 5\nSPEC AG !(t = green & s = busy)\n"},
    {"integer ranges and DEFINEs with next",
     "MODULE main\nVAR x : 0..5; y : 1..3; r : 0..3;\nIVAR up : boolean;\n"
     "ASSIGN init(r) := 0; next(r) := case r = 0 : 1..3; TRUE : {0, r}; esac;\n"
     "ASSIGN init(x) := 0; next(x) := up ? (x + 1) mod 6 : x; next(y) := case y < 3 : y + 1; TRUE : 1; esac;\n"
     "DEFINE twice := x * 2; step := next(x) - x; grows := next(x) > x;\n"
     "INVAR y != 2 | x != 4\nSPEC AG x < 5\nSPEC AG twice != 6\n"},
    {"words",
     "MODULE main\nVAR w : unsigned word[4]; v : signed word[4];\nIVAR k : unsigned word[4];\n"
     "ASSIGN init(w) := 0ud4_1; next(w) := w + k; init(v) := -0sd4_2; next(v) := v - 0sd4_1;\n"
     "DEFINE masked := w & 0ud4_5; low := w < 0ud4_8; neg := v < 0sd4_0; sh := w << 1; rs := v >> 1;\n"
     "cat := w :: 0ud2_1; sel := w[2:1]; dv := w / 0ud4_3; md := v mod 0sd4_3; odd := bool(w[0:0]);\n"
     "SPEC AG w != 0ud4_9\nSPEC AG v != 0sd4_3\n"},
};

class TraceProgramAgreement : public TraceProgramTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(TraceProgramAgreement, ProgramAgreesWithTheBddExecutorOnToolTraces) {
  ASSERT_TRUE(load(GetParam().text)) << problems;
  const std::string exe = program();
  std::vector<Trace_ptr> ts = tool_traces(6);
  // Two properties and six runs give at most eight traces. The lower bound guards against a pass
  // with hardly anything compared.
  EXPECT_GE(ts.size(), 4u);
  int rejected = 0;
  const int total = agree(exe, ts, &rejected);
  std::printf("agreement (%s): program and \"bdd\" agree on %d traces (%d rejected by both)\n", GetParam().what, total,
              rejected);
  // Without at least one rejected trace, a program that accepts everything could pass this test.
  EXPECT_GT(rejected, 0);
}

// The name generator cuts the description at the first blank, since test names cannot contain
// spaces: "integer ranges and DEFINEs with next" becomes "integer".
INSTANTIATE_TEST_SUITE_P(Models, TraceProgramAgreement, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p != 0 && *p != ' '; ++p) name += *p;
                           return name;
                         });

}  // namespace

namespace {

// One small model and its program for the program's own behaviour: the
// command line, the reports, the edge cases of reading.
class TraceProgramBehaviour : public TraceProgramTest {
 protected:
  // The first variable's name needs quoting and contains a tab and the start of a trigraph, to
  // stress escaping. The expected runs are easy to work out by hand: it toggles from TRUE, s goes
  // idle, 2, busy and stays there, and n adds one modulo 4 when i holds.
  static constexpr const char* kModel =
      "MODULE main\nVAR \"q\tx?\?=\" : boolean; s : {2, idle, 5, busy}; n : 0..3;\nIVAR i : boolean;\n"
      "ASSIGN init(\"q\tx?\?=\") := TRUE; next(\"q\tx?\?=\") := !\"q\tx?\?=\"; init(s) := idle;\n"
      "next(s) := case s = idle : 2; TRUE : busy; esac; init(n) := 0; next(n) := i ? (n + 1) mod 4 : n;\n"
      "DEFINE d := n + 1;\n";

  void SetUp() override {
    TraceProgramTest::SetUp();
    ASSERT_TRUE(load(kModel)) << problems;
    // Compiled with completeness checks so that the -c option can be tested.
    exe = program(true);
  }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a command reads it.
    std::ofstream(path) << text;
    return path;
  }

  // A trace of states given as lists of (variable, value) pairs.
  static std::string trace(const std::vector<std::vector<std::pair<std::string, std::string>>>& states) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<counter-example type=\"0\" desc=\"t\" >\n";
    int id = 1;
    for (const auto& s : states) {
      x += "<node>\n<state id=\"" + std::to_string(id++) + "\">\n";
      // Names and values are inserted unescaped, so callers must pass them in XML form. Inputs are
      // listed among the state's values like any other variable.
      for (const auto& [var, value] : s) x += "<value variable=\"" + var + "\">" + value + "</value>\n";
      x += "</state>\n</node>\n";
    }
    return x + "<loops> </loops>\n</counter-example>\n";
  }

  // The quoted name as it appears in an XML attribute. The tab is a character reference because an
  // XML parser turns a literal tab in an attribute into a blank.
  static constexpr const char* kQ = "&quot;q&#9;x?\?=&quot;";
  std::string exe;
};

TEST_F(TraceProgramBehaviour, CommandLineAndReports) {
  const Outcome help = run(exe + " -h");
  EXPECT_EQ(help.status, 0);
  // A reverse search limited to position 0 is a prefix test: the text may go on after the usage
  // heading.
  EXPECT_EQ(help.out.rfind(" This is a generated marvo trace verifier\n Usage:\n", 0), 0u) << help.out;
  const Outcome missing = run(exe + " " + dir + "/none.xml");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Unable to open the specified file.\n");
  const Outcome bad = run(exe + " " + write("bad.xml", "<counter-example><node></counter-example>"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "The given XML trace file is not sintactically correct!");
  // A good trace, read from a file and from the standard input.
  const std::string good =
      write("good.xml", trace({{{kQ, "TRUE"}, {"s", "idle"}, {"n", "0"}, {"d", "1"}, {"i", "TRUE"}},
                               {{kQ, "FALSE"}, {"s", "2"}, {"n", "1"}, {"d", "2"}}}));
  // The trace is worked out from the model: i is TRUE in state 1, so n goes from 0 to 1, d = n + 1
  // goes from 1 to 2, and s goes from idle to 2.
  for (const std::string& cmd : {exe + " " + good, exe + " < " + good}) {
    const Outcome ok = run(cmd);
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(ok.out, " -- The given trace is compatible with the given model. --\n");
  }
  // The model demands init(s) = idle, so busy already fails in state 1 and the INIT formula is
  // reported. The whole output is compared, line breaks included.
  const Outcome wrong = run(exe + " " + write("wrong.xml", trace({{{kQ, "TRUE"}, {"s", "busy"}, {"n", "0"}}})));
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out,
            " -- Trace incorrect for the given model from state 1. --\n"
            " --    The problem was caused by an unmatching INIT    --\n"
            " -- The formula: \n\"init(s) := idle\"\nis not true as expected --\n\n");
}

TEST_F(TraceProgramBehaviour, ToolTracesOfQuotedNamesPass) {
  const std::vector<Trace_ptr> ts = tool_traces(3);
  // The model has no properties, so the traces are exactly the three simulation runs.
  EXPECT_EQ(ts.size(), 3u);
  for (Trace_ptr t : ts) {
    const Outcome r = run(exe + " " + xml_of(t));
    EXPECT_EQ(r.status, 0) << r.out << read_file(xml_of(t));
  }
}

TEST_F(TraceProgramBehaviour, DefinesCompletenessAndOddInput) {
  // A DEFINE that disagrees fails, unless -d.
  const std::string bad_define = write("d.xml", trace({{{kQ, "TRUE"}, {"s", "idle"}, {"n", "0"}, {"d", "3"}}}));
  // With n = 0 the DEFINE d is 1, while the trace claims 3. All variables are right, so only the
  // DEFINE check can object.
  const Outcome define = run(exe + " " + bad_define);
  EXPECT_EQ(define.status, 1);
  EXPECT_NE(define.out.find("unmatching DEFINE"), std::string::npos) << define.out;
  EXPECT_EQ(run(exe + " -d " + bad_define).status, 0);
  // A state without its DEFINE stops only with -c; a missing input in the
  // last state is allowed, a missing state variable is not.
  const std::string no_define = write("nod.xml", trace({{{kQ, "TRUE"}, {"s", "idle"}, {"n", "0"}, {"i", "FALSE"}},
                                                        {{kQ, "FALSE"}, {"s", "2"}, {"n", "0"}}}));
  // The second state lacks the input i, which is allowed because no transition leaves it. With i
  // FALSE in state 1, n stays 0.
  EXPECT_EQ(run(exe + " " + no_define).status, 0);
  const Outcome incomplete = run(exe + " -c " + no_define);
  EXPECT_EQ(incomplete.status, 1);
  EXPECT_NE(incomplete.out.find(" --   In state 1 there is no symbol 'd'  --"), std::string::npos) << incomplete.out;
  const Outcome no_var = run(exe + " " + write("nov.xml", trace({{{kQ, "TRUE"}, {"n", "0"}}})));
  EXPECT_EQ(no_var.status, 1);
  EXPECT_NE(no_var.out.find("there is no symbol 's'"), std::string::npos) << no_var.out;
  // Unknown symbols are skipped; an unknown value and an overlong one stop
  // the program with a message.
  EXPECT_EQ(run(exe + " " + write("u.xml", trace({{{kQ, "TRUE"}, {"s", "idle"}, {"n", "0"}, {"zz", "1"}}}))).status, 0);
  // "idl" is a prefix of the legal value idle, so this also shows that values are matched whole.
  const Outcome value = run(exe + " " + write("v.xml", trace({{{kQ, "TRUE"}, {"s", "idl"}, {"n", "0"}}})));
  EXPECT_EQ(value.status, 1);
  EXPECT_NE(value.out.find("'idl'"), std::string::npos) << value.out;
  const Outcome longer =
      run(exe + " " + write("l.xml", trace({{{kQ, "TRUE"}, {"s", std::string(5000, 'x')}, {"n", "0"}}})));
  // The 5000 characters far exceed the limit of 127; status 1 and the message show a controlled
  // stop, not a crash.
  EXPECT_EQ(longer.status, 1);
  EXPECT_NE(longer.out.find("longer than 127 characters"), std::string::npos) << longer.out;
}

TEST_F(TraceProgramBehaviour, GeneratedTextNumbersSymbolsAroundNumbers) {
  const std::string text = read_file(dir + "/model.c");
  // 2 and 5 keep their values; idle and busy take 1 and 3.
  for (const char* entry : {"___2=2", "___5=5"}) EXPECT_NE(text.find(entry), std::string::npos) << entry;
  const bool busy_first = text.find("___busy=1") != std::string::npos && text.find("___idle=3") != std::string::npos;
  const bool idle_first = text.find("___idle=1") != std::string::npos && text.find("___busy=3") != std::string::npos;
  // Which symbol comes first is left open, so either order passes as long as the numbers are 1 and
  // 3.
  EXPECT_TRUE(busy_first || idle_first) << text.substr(text.find("typedef enum {___"), 120);
  EXPECT_NE(text.find("check_completeness((Types*)NULL == next);"), std::string::npos);
  // The variable's name as a C literal: quotes escaped, the tab as \011 and the question marks
  // split.
  EXPECT_NE(text.find("\"\\\"q\\011x?\\?=\\\"\""), std::string::npos)
      << text.substr(text.find("const char* names[]"), 80);
}

TEST_F(TraceProgramTest, FatalErrorsLeaveNoProgram) {
  ASSERT_TRUE(load("MODULE main\nVAR x : boolean;\nFROZENVAR f : boolean;\n"));
  const std::string src = dir + "/frozen.c";
  // The error is raised inside the protected call, so the result is false and the test carries on
  // to check the message.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Trace_executor_dump_c(env, sexp, src.c_str(), 0); }));
  EXPECT_NE(err_text().find("Unsupported variable kind!"), std::string::npos) << err_text();
  // Opening for reading must fail, which shows that not even a partial file stays behind.
  EXPECT_FALSE(std::ifstream(src).good());
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Trace_executor_dump_c(env, sexp, (dir + "/no/such.c").c_str(), 0); }));
  EXPECT_NE(err_text().find("Unable to open nor create the output file."), std::string::npos) << err_text();
}

TEST_F(TraceProgramTest, UnsupportedTypeEndsAsInvalidCodeAndLeavesNoProgram) {
  ASSERT_TRUE(load("MODULE main\nVAR x : boolean;\nDEFINE s := {1, 2};\n"));
  const std::string src = dir + "/set.c";
  // A forked child writes into this test's own folder, which goes with it.
  GTEST_FLAG_SET(death_test_style, "fast");
  // This case ends the process with status 4 instead of raising an error that ErrorMgr_protect can
  // catch, so it needs a child process. The empty pattern accepts any error output.
  EXPECT_EXIT(Trace_executor_dump_c(env, sexp, src.c_str(), 0), ::testing::ExitedWithCode(4), "");
  EXPECT_FALSE(std::ifstream(src).good());
}

TEST_F(TraceProgramTest, ModelWithoutSymbolicValuesHasNoEnumeration) {
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..2;\nASSIGN next(x) := x;\n"));
  // Called for its effects: it writes model.c and checks that a program without an enumeration
  // still compiles. Completeness is off by default, so the call searched for below must be absent.
  program();
  const std::string text = read_file(dir + "/model.c");
  EXPECT_EQ(text.find("Enumerative"), std::string::npos) << text.substr(text.find("Marvo generated"), 600);
  EXPECT_EQ(text.find("check_completeness((Types*)NULL"), std::string::npos);
  // A model with no constraint of some kind still gets a check for it, with the constant true as
  // its formula.
  EXPECT_NE(text.find("if (!(true)) {"), std::string::npos);
}

}  // namespace
