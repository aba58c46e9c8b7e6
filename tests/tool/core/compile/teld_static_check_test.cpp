// Static checks beyond their messages (which the corpus of
// tests/tool/qct/invalid/compile holds): the within and timed marks of
// bounded operators, DEFINEs defined through themselves met by the
// searches that follow DEFINE bodies, which expressions may name ports of
// sub-components, the tree walk over shared types and the hybrid layer's
// reserved names.
#include <string>
#include <vector>

#include "hybrid/core/utils/brelan_utils.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/compile/TeldFiniteValues.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// GoogleTest builds a new fixture object for each test, and with it a new w, so options set on w
// carry from case to case inside one test but not into the next test. Reading w.errors() hands
// over the text gathered so far and empties it, which is why several failures in a row can each be
// compared with a single message.
class TeldStaticCheckTest : public ::testing::Test {
 protected:
  TeldWorld w;

  // Gives null when a check refuses the text, with the reason left in w.errors(). With partial
  // set, compilation stops early and hands back a specification on which a test can call a later
  // check itself. A specification that is not null belongs to the caller, who destroys it.
  TeldSpec_ptr static_compile(const std::string& text, bool partial = false) { return w.compile(text, partial); }
};

TEST_F(TeldStaticCheckTest, BoundsMarkWithinAndTimedOperators) {
  struct Case {
    const char* declarations;
    const char* guarantee;
    bool within;
    bool timed;
  };
  // A bound that comes down to a number, directly or through DEFINEs (d is 2 + e with e := 3, so
  // 5), sets the within mark alone. A bound with no fixed number, such as a parameter or +oo, sets
  // the timed mark too. G without a bound sets neither, and X~ is timed without being bounded.
  const Case cases[] = {
      {"  DEFINE d := 5;\n", "G [0, d] a", true, false},
      {"  DEFINE d := 2 + e; DEFINE e := 3;\n", "F [0, d] a", true, false},
      {"  PARAMETER d : integer;\n", "G [0, d] a", true, true},
      {"", "a U [0, +oo] a", true, true},
      {"", "H [0, 3] a", true, false},
      {"", "G a", false, false},
      {"", "X~ a", false, true},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n") +
                             c.declarations + "  CONTRACT c assume : TRUE; guarantee : " + c.guarantee + ";\n";
    // The timed domain reads every bounded operator; the symbol-use walk
    // sets the marks (the type check, which comes after, knows no DEFINE
    // bounds yet).
    w.set_option(TELD_OPT_TIMED, true);
    // Partial, so that the walk that sets the marks is the explicit call below and its outcome can
    // be tested on its own.
    TeldSpec_ptr spec = static_compile(text, true);
    ASSERT_NE(spec, nullptr) << text << w.errors();
    EXPECT_TRUE(w.guarded([&] { TeldSyntacticCheck_check_declarations(spec); })) << text;
    EXPECT_EQ(TeldSpec_is_there_within_op(spec), c.within) << text;
    EXPECT_EQ(TeldSpec_is_there_timed_op(spec), c.timed) << text;
    // Errors are read after the destruction, so a complaint raised while the specification is
    // taken down would fail the row as well.
    TeldSpec_destroy(spec);
    EXPECT_EQ(w.errors(), "") << text;
  }
}

TEST_F(TeldStaticCheckTest, ADefineThroughItselfEndsEverySearchThatFollowsDefines) {
  // Each search meets the DEFINE cycle first: the bound of G, the walk of
  // a connection's right side, the searches for event clock operands and
  // for event ports under next. Partial compilation leaves the latter two
  // to be called here.
  w.set_option(TELD_OPT_TIMED, true);
  // The bound d leads to e + 1 and e leads back to d. A search that follows bodies without
  // remembering where it has been would not end here, so a regression would show up as a hang or a
  // stack overflow rather than a wrong message.
  TeldSpec_ptr spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n  DEFINE d := e + 1; DEFINE e := d;\n"
      "  CONTRACT c assume : TRUE; guarantee : G [0, d] a;\n");
  EXPECT_EQ(spec, nullptr);
  EXPECT_EQ(w.errors(), "Error: DEFINE d is recursively defined\n");

  w.set_option(TELD_OPT_TIMED, false);
  // Here the cycle has length one, d inside its own body, and is reached from the right side of
  // the connection to s.x. The timed option is off again, so the report does not depend on the
  // timed domain.
  spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "REFINEMENT\n  DEFINE d := d & a;\n  SUB s : sink;\n  CONNECTION s.x := d;\n"
      "COMPONENT sink\nINTERFACE\n  INPUT PORT x : boolean;\n");
  EXPECT_EQ(spec, nullptr);
  EXPECT_EQ(w.errors(), "Error: DEFINE d is recursively defined\n");

  spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT e : event;\n  DEFINE d := d & e;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (time_until(d) > 1);\n",
      true);
  ASSERT_NE(spec, nullptr) << w.errors();
  // The guarded call gives false when the check leaves through an error. The specification
  // outlives that failure, so the test still destroys it.
  EXPECT_FALSE(w.guarded([&] { TeldSyntacticCheck_event_type(spec); }));
  EXPECT_EQ(w.errors(), "Error: DEFINE d is recursively defined\n");
  TeldSpec_destroy(spec);

  spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT e : event;\n  DEFINE d := d & e;\n"
      "  CONTRACT c assume : TRUE; guarantee : G next(d);\n",
      true);
  ASSERT_NE(spec, nullptr) << w.errors();
  // The same self-referring d sits under next instead of time_until, so the other search of this
  // check is the one that runs into the cycle.
  EXPECT_FALSE(w.guarded([&] { TeldSyntacticCheck_event_type(spec); }));
  EXPECT_EQ(w.errors(), "Error: DEFINE d is recursively defined\n");
  TeldSpec_destroy(spec);
}

TEST_F(TeldStaticCheckTest, PortsOfSubComponentsOnlyInRefinementExpressions) {
  const std::string head = "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n  OUTPUT PORT b : boolean;\n";
  const std::string body =
      "REFINEMENT\n  SUB s : stage;\n  CONNECTION s.i := a;\n  CONNECTION b := s.o;\n"
      "COMPONENT stage\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
  // In a CONNECTION, the CONSTRAINT and a refinement assertion s.o passes.
  TeldSpec_ptr spec = static_compile(head + body + "");
  ASSERT_NE(spec, nullptr) << w.errors();
  TeldSpec_destroy(spec);
  // The refinement is written out again instead of reusing body, because the CONSTRAINT and the
  // ASSERTION have to stand inside REFINEMENT, before COMPONENT stage begins.
  spec = static_compile(head +
                        "REFINEMENT\n  SUB s : stage;\n  CONNECTION s.i := a;\n  CONNECTION b := s.o;\n"
                        "  CONSTRAINT G (s.o -> a);\n"
                        "  ASSERTION NAME r := G (s.i -> b);\n"
                        "COMPONENT stage\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n");
  ASSERT_NE(spec, nullptr) << w.errors();
  TeldSpec_destroy(spec);
  EXPECT_EQ(w.errors(), "");
  // In an interface assertion it does not.
  spec = static_compile(head + "  ASSERTION NAME r := G (s.o -> b);\n" + body);
  // The assertion names s.o just as the accepted connection does. What makes it fail is its place
  // in the interface of top.
  EXPECT_EQ(spec, nullptr);
  EXPECT_EQ(w.errors(), "Error: at line 5: non interface symbol \"s.o\"\nis referenced in component top\n");
}

TEST_F(TeldStaticCheckTest, SharedTypesAreWalkedUnderEveryParent) {
  // leaf is used twice by mid and once by top: no cycle, nothing
  // unreachable.
  TeldSpec_ptr spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "REFINEMENT\n  SUB m : mid;\n  SUB l : leaf;\n  CONNECTION m.x := a;\n  CONNECTION l.x := a;\n"
      "COMPONENT mid\nINTERFACE\n  INPUT PORT x : boolean;\n"
      "REFINEMENT\n  SUB p : leaf;\n  SUB q : leaf;\n  CONNECTION p.x := x;\n  CONNECTION q.x := x;\n"
      "COMPONENT leaf\nINTERFACE\n  INPUT PORT x : boolean;\n");
  // leaf is reached along three paths: l, m.p and m.q. A walk that took a second visit for a cycle
  // would refuse this text, and one that skipped visited types must still count leaf as reachable.
  ASSERT_NE(spec, nullptr) << w.errors();
  EXPECT_EQ(w.errors(), "");
  EXPECT_EQ(TeldSyntacticCheck_contains_subcomponent_symbols(
                TeldSpec_get_system(spec), w.op(AND, w.atom("a"), w.op(DOT, w.top("m"), w.atom("x")))),
            true);
  // The counterpart of the hand-built a & m.x above: with the dotted operand gone, the plain port
  // a must not count as a symbol of a sub-component.
  EXPECT_EQ(TeldSyntacticCheck_contains_subcomponent_symbols(TeldSpec_get_system(spec), w.atom("a")), false);
  TeldSpec_destroy(spec);
  // The parametric tree check says nothing of a type outside the tree.
  spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "COMPONENT spare\nINTERFACE\n  INPUT PORT x : boolean;\n",
      true);
  // spare is not instantiated by top, and the partial compilation still succeeds without a word
  // about it.
  ASSERT_NE(spec, nullptr) << w.errors();
  EXPECT_EQ(w.errors(), "");
  TeldSpec_destroy(spec);
}

TEST_F(TeldStaticCheckTest, ReservedNamesFollowTheHybridOptions) {
  // Before any option is registered the two reserved names are the defaults, delta and time.
  EXPECT_EQ(brelan_utils_get_delta_symbol(w.env), w.atom("delta"));
  EXPECT_EQ(brelan_utils_get_time_symbol(w.env), w.atom("time"));
  // Registering the option renames the delta symbol alone. The loop below shows time still refused
  // next to the new name dt.
  ASSERT_TRUE(OptsHandler_register_generic_option(w.opts, BRELAN_OPT_DELTA_SYMBOL, "dt", true));
  EXPECT_EQ(brelan_utils_get_delta_symbol(w.env), w.atom("dt"));
  const std::string port = "COMPONENT top system\nINTERFACE\n  INPUT PORT ";
  for (const char* name : {"dt", "time"}) {
    TeldSpec_ptr spec = static_compile(port + name + " : boolean;\n");
    EXPECT_EQ(spec, nullptr) << name;
    // The message spells `delta` whichever reserved name was met, so both rows expect the same
    // text although neither port is called delta.
    EXPECT_EQ(w.errors(), "Error: `delta` is a reserved symbol in hybrid time interpretation.\n") << name;
  }
  // delta is an ordinary name once the option names another, and every
  // name is over discrete time.
  TeldSpec_ptr spec = static_compile(port + "delta : boolean;\n");
  EXPECT_NE(spec, nullptr) << w.errors();
  TeldSpec_destroy(spec);
  // Over discrete time the reserved names lose their meaning, so dt, refused a moment ago, is now
  // accepted as a port.
  w.set_option(TELD_OPT_DISCRETE_TIME, true);
  spec = static_compile(port + "dt : boolean;\n");
  EXPECT_NE(spec, nullptr) << w.errors();
  TeldSpec_destroy(spec);
  // The option was registered by this test and not by the fixture, so it is taken out again while
  // w is still alive.
  OptsHandler_unregister_option(w.opts, BRELAN_OPT_DELTA_SYMBOL);
}

}  // namespace

namespace {

const char* const kStaticParametric =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  PARAMETER n : integer;\n"
    "  PARAMETER flag : boolean;\n"
    "  INPUT PORT a : boolean;\n"
    "  OUTPUT PORT b : boolean;\n"
    "REFINEMENT\n"
    "  SUB s : leaf;\n"
    "  SUB arr : array (n) of leaf;\n"
    "  CONNECTION s.x := a;\n"
    "  CONNECTION b := s.y;\n"
    "CONNECTION_SLOT"
    "COMPONENT leaf\n"
    "INTERFACE\n"
    "  PARAMETER k : integer;\n"
    "  PARAMETER mode : {1, 2};\n"
    "  INPUT PORT x : boolean;\n"
    "  OUTPUT PORT y : boolean;\n";

// Works on a copy, so the template stays as it is for the next call. The marker has to be in the
// template: std::string::replace throws when find gives npos.
std::string static_parametric(const std::string& connection) {
  std::string text = kStaticParametric;
  text.replace(text.find("CONNECTION_SLOT"), std::string("CONNECTION_SLOT").size(), connection);
  return text;
}

TEST_F(TeldStaticCheckTest, ParameterFileAssignmentsNameParametersAndFitTheirTypes) {
  TeldSpec_ptr spec = static_compile(static_parametric(""), true);
  ASSERT_NE(spec, nullptr) << w.errors();
  struct Case {
    const char* assignments;
    const char* report;  // empty: accepted
  };
  // The verdict depends on the final value of a parameter. With flag = TRUE, flag = 1 the table
  // ends with 1 and the row fails, while the reverse order ends with TRUE and passes. The
  // enumeration {1, 2} of mode is reported as the range 1..2, which 3 lies outside. The last three
  // rows fail on the name, one each for the instance, the parameter and the kind of symbol.
  const Case cases[] = {
      {"n = 3, flag = TRUE, s.k = 2, s.mode = 2", ""},
      // The check reads the handler's table: a later assignment replaces
      // an earlier one, and a family stands for its instances.
      {"flag = TRUE, flag = 1",
       "Error in param instantiation via file:\n'flag' has type 'boolean' but its value is equal to '1'.\n"},
      {"flag = 1, flag = TRUE", ""},
      {"s.k = 2 for 0 <= i < 3", ""},
      {"s.k = TRUE",
       "Error in param instantiation via file:\n's.k' has type 'integer' but its value is equal to 'TRUE'.\n"},
      {"flag = 1",
       "Error in param instantiation via file:\n'flag' has type 'boolean' but its value is equal to '1'.\n"},
      {"s.mode = 3",
       "Error in param instantiation via file:\n's.mode' has type '1..2' but its value is equal to '3'.\n"},
      {"ghost.k = 1",
       "Error in param instantiation via file:\nunable to resolve 'ghost.k', component instance 'ghost' does not "
       "exist.\n"},
      {"s.z = 1",
       "Error in param instantiation via file:\nunable to resolve 's.z', parameter 'z' does not belong to component "
       "'leaf'.\n"},
      {"s.x = 1",
       "Error in param instantiation via file:\nAssignment refer to a symbol 'x' of component 'leaf' that is not a "
       "parameter.\n"},
  };
  // All rows share one specification, compiled once above, while the assignments are parsed and a
  // handler is built anew for each row. No assignment of an earlier row can then reach a later
  // one.
  for (const Case& c : cases) {
    // Starts at a value that is not success, so a parser that left without setting status could
    // not be taken for one that returned 0.
    int status = -1;
    ASSERT_TRUE(w.guarded([&] { status = TeldParser_ReadParamAssignmentsFromString(w.env, c.assignments); }));
    ASSERT_EQ(status, 0) << c.assignments << w.errors();
    Olist_ptr list = Olist_create();
    // The parser leaves its result in the global teld_parsed as a list ending in Nil. It is copied
    // before anything else is parsed and in the order written, which matters because a later
    // assignment wins.
    for (node_ptr l = teld_parsed; l != Nil; l = cdr(l)) Olist_append(list, car(l));
    TeldParamFileHandler_ptr handler = TeldParamFileHandler_create(w.env, list);
    const bool passed = w.guarded([&] { TeldSyntacticCheck_param_file_instantiation(spec, handler); });
    // Reached after a failed check too, because guarded returns false instead of letting the error
    // leave the loop.
    TeldParamFileHandler_destroy(handler);
    EXPECT_EQ(passed, std::string(c.report).empty()) << c.assignments;
    EXPECT_EQ(w.errors(), c.report) << c.assignments;
  }
  TeldSpec_destroy(spec);
}

TEST_F(TeldStaticCheckTest, DirectionsOfParametricConnections) {
  struct Case {
    const char* connection;
    const char* report;  // empty: accepted
  };
  // An input of a sub-component belongs on the left and its output on the right, while an input of
  // the refined component may not stand on the left. The rows with big_or bind j inside the right
  // side, whereas i is bound by the for of the whole connection.
  const Case cases[] = {
      {"  CONNECTION arr[i].x := a for 0 <= i < n;\n", ""},
      {"  CONNECTION arr[i].y := a for 0 <= i < n;\n",
       "Warning at line 12:\nOUTPUT port arr[i].y belonging to a sub-component should not be the left side of a "
       "CONNECTION\n"},
      {"  CONNECTION arr[i].x := arr[i].x for 0 <= i < n;\n",
       "Warning at line 12:\nINPUT port arr[i].x belonging to a sub-component should not be the right side of a "
       "CONNECTION\n"},
      {"  CONNECTION s.x := big_or(for 0 <= j < n, arr[j].y);\n", ""},
      {"  CONNECTION a := big_or(for 0 <= j < n, arr[j].y);\n",
       "Warning at line 12:\nINPUT port a belonging to the refined component should not be the left side of a "
       "CONNECTION\n"},
  };
  for (const Case& c : cases) {
    const std::string text = static_parametric(c.connection);
    TeldSpec_ptr spec = static_compile(text, true);
    ASSERT_NE(spec, nullptr) << text << w.errors();
    // Set after compiling, so that it concerns just the direction check: as errors, the warnings
    // make guarded return false. It is switched back right away, or the next row would compile
    // under it.
    w.set_option(TELD_OPT_MAKE_WARNINGS_ERRORS, true);
    const bool passed = w.guarded([&] { TeldSyntacticCheck_param_connection_direction(spec); });
    w.set_option(TELD_OPT_MAKE_WARNINGS_ERRORS, false);
    EXPECT_EQ(passed, std::string(c.report).empty()) << text;
    EXPECT_EQ(w.errors(), c.report) << text;
    // The index variables are gone again.
    EXPECT_FALSE(TeldComponent_is_symbol_declared(TeldSpec_get_system(spec), w.atom("i")));
    // Both names are looked up in each row, whichever of them it uses, and also in rows where the
    // check broke off at its first warning. An index left declared would make the second lookup by
    // a later walk meet a symbol the text does not declare.
    EXPECT_FALSE(TeldComponent_is_symbol_declared(TeldSpec_get_system(spec), w.atom("j")));
    TeldSpec_destroy(spec);
  }
}

}  // namespace

namespace {

TEST_F(TeldStaticCheckTest, ContractsUnderAsynchronousRefinementsLeaveStutterAlone) {
  // Fed without the compiler, whose check of expressions before
  // instantiation would find stutter undeclared first.
  TeldSpec_ptr spec = w.read(
      "COMPONENT worker\nINTERFACE\n  INPUT PORT x : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (stutter -> x);\n"
      "COMPONENT quiet\nINTERFACE\n  INPUT PORT x : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G x;\n");
  ASSERT_NE(spec, nullptr) << w.errors();
  // quiet goes first and passes without a message, so the text compared at the end comes from
  // worker alone. The two contracts differ in the mention of stutter.
  EXPECT_TRUE(
      w.guarded([&] { TeldSyntacticCheck_check_for_stutter_var(TeldSpec_get_component(spec, w.atom("quiet"))); }));
  EXPECT_FALSE(
      w.guarded([&] { TeldSyntacticCheck_check_for_stutter_var(TeldSpec_get_component(spec, w.atom("worker"))); }));
  EXPECT_EQ(w.errors(),
            "Error: it is not allowed to refer to variable \"stutter\" in a contract of a component involved in an "
            "asynchronous refinement");
  TeldSpec_destroy(spec);
}

// A component with the given declarations and guarantee (at line 13 when
// they take none), over ranges, a boolean b, an enumeration m and a real r.
std::string finite_component(const std::string& declarations, const std::string& guarantee) {
  return "COMPONENT top system\nINTERFACE\n  INPUT PORT x : -7..7;\n  INPUT PORT b : boolean;\n"
         "  INPUT PORT m : {slow, fast, stop};\n  INPUT PORT r : real;\n  INPUT PORT big : 0..1000;\n"
         "  INPUT PORT c : 0..1000;\n"
         "  INPUT PORT e : -3..3;\n  INPUT PORT a : -8..8;\n  OUTPUT PORT q : -30..30;\n  OUTPUT PORT y : real;\n" +
         declarations + "  CONTRACT c assume : TRUE; guarantee : " + guarantee + ";\n";
}

TEST_F(TeldStaticCheckTest, CaseConditionsWithAGapOverFiniteValuesAreRefused) {
  struct Case {
    const char* declarations;
    const char* guarantee;
    bool refused;
  };
  // A gap is a combination of values that no condition covers. The first row misses b with x = 0,
  // and the row with pos misses x = 0. A remainder takes the sign of the dividend (-5 mod 3 is
  // -2), hence the -2 in the third row. x / 2 > 1 starts at x = 4, so x < 4 closes it. next(x) and
  // x vary separately, so x = 5 with next(x) = 0 is a gap. big with b makes 2002 combinations and
  // is tried, whereas big with c makes 1001 * 1001 and is not.
  const Case cases[] = {
      {"", "G (q = case !b : abs(x / 2); b & x > 0 : max(x + 1, 0); esac)", true},
      {"", "G (q = case !b : 1; b & x > 0 : 2; b & x <= 0 : 3; esac)", false},
      {"", "G (q = case x mod 3 = 0 : 1; abs(x mod 3) = 1 : 2; x mod 3 = 2 | x mod 3 = -2 : 3; esac)", false},
      {"", "G (q = case x / 2 > 1 : 1; x < 4 : 2; esac)", false},
      {"", "G (q = case max(x, 0) > 0 : 1; min(x, 0) < 0 : 2; esac)", true},
      {"", "G (q = case m = slow : 1; m = fast : 2; esac)", true},
      {"", "G (q = case m = slow : 1; m != slow : 2; esac)", false},
      {"  DEFINE pos := x > 0;\n", "G (q = case pos : 1; x < 0 : 2; esac)", true},
      {"", "G (q = case next(x) > 0 : 1; next(x) <= 0 : 2; esac)", false},
      {"", "G (q = case next(x) > 0 : 1; x <= 0 : 2; esac)", true},
      // Conditions over reals, or over more values than are tried, are
      // left to the engines.
      {"", "G (q = case r > 0.0 : 1; r < 0.0 : 2; esac)", false},
      {"", "G (q = case big > 500 : 1; big < 500 : 2; b : 3; esac)", true},
      {"", "G (q = case big > c : 1; big < c : 2; esac)", false},
  };
  for (const Case& c : cases) {
    const std::string text = finite_component(c.declarations, c.guarantee);
    TeldSpec_ptr spec = static_compile(text);
    EXPECT_EQ(spec == nullptr, c.refused) << c.guarantee << w.errors();
    if (spec != nullptr) TeldSpec_destroy(spec);
    // Taken once into a variable because reading empties the text. The read in the EXPECT above
    // does not interfere on success, since GoogleTest evaluates a streamed message just when the
    // expectation fails.
    const std::string errors = w.errors();
    // Compared in both directions: a refusal for some other reason fails the row, and so does this
    // message next to an accepted specification.
    EXPECT_EQ(errors.find(": case conditions are not exhaustive") != std::string::npos, c.refused)
        << c.guarantee << errors;
  }
}

TEST_F(TeldStaticCheckTest, ConstantZeroDivisorsAreRefusedRealsToo) {
  struct Case {
    const char* divisor;
    bool refused;
  };
  // The divisor is worked out exactly. 0.1 + 0.2 - 0.3 counts as zero, though binary floating
  // point would leave a tiny rest. 1 / 2 divides integers and gives 0, while 1.0 / 2 gives 0.5 and
  // is accepted.
  const Case cases[] = {
      {"0.0", true},       {"0.00", true},       {"-0.0", true},       {"(1.0 - 1.0)", true},
      {"(0.5 * 0)", true}, {"(1 / 2)", true},    {"0e3", true},        {"(0.1 + 0.2 - 0.3)", true},
      {"0.5", false},      {"(1.0 / 2)", false}, {"(0.1 * 3)", false}, {"1e-3", false},
  };
  for (const Case& c : cases) {
    const std::string text = finite_component("", std::string("G (y = r / ") + c.divisor + ")");
    TeldSpec_ptr spec = static_compile(text);
    EXPECT_EQ(spec == nullptr, c.refused) << c.divisor << w.errors();
    if (spec != nullptr) TeldSpec_destroy(spec);
    const std::string errors = w.errors();
    EXPECT_EQ(errors.find("Division by zero: r / ") != std::string::npos, c.refused) << c.divisor << errors;
  }
}

TEST_F(TeldStaticCheckTest, DivisionsKeptFromZeroByTheirPlaceInTheFormula) {
  struct Case {
    const char* guarantee;
    bool kept;
  };
  // With e in -3..3 a division is kept when e = 0 cannot reach it without the formula being
  // decided already. e >= 0 still admits 0, so that row is not kept, while e * e + 1 lies in 1..10
  // and needs no condition. The order of the operands does not matter, as a / e & e != 0 shows. x
  // - e is 0 whenever x = e, for instance at 2 and 2.
  const Case cases[] = {
      {"G (q = a / e)", false},
      {"G (e != 0 -> q = a / e)", true},
      {"G (e = 0 | q = a / e)", true},
      {"G (q = a / e & e != 0)", true},
      {"G (q = case e = 0 : 0; TRUE : a / e; esac)", true},
      {"G (q = case e > 0 : a / e; TRUE : 0; esac)", true},
      {"G (q = case e >= 0 : a / e; TRUE : 0; esac)", false},
      {"G (e != 0 -> q = abs(a / e))", true},
      {"G (q = a / (e * e + 1))", true},
      {"G (q = a mod (x - e))", false},
      // A condition at another step, or one that does not decide the
      // formula, keeps nothing.
      {"G (e != 0 -> X (q = a / e))", false},
      {"G (e != 0 <-> q = a / e)", false},
      {"G (r > 0.0 -> q = a / e)", false},
  };
  for (const Case& c : cases) {
    TeldSpec_ptr spec = static_compile(finite_component("", c.guarantee));
    ASSERT_NE(spec, nullptr) << c.guarantee << w.errors();
    // The compiler accepts a divisor that may be zero and records the operation with its component
    // and formula. Each guarantee is written to hold exactly one, which the size check below makes
    // sure of before the first entry is used. The list is a reference obtained from the
    // specification, so it is read before the destruction.
    const std::vector<TeldSpecPartialOp>& divisions = TeldSpec_get_partial_ops(spec);
    ASSERT_EQ(divisions.size(), 1U) << c.guarantee;
    TeldComponent_ptr comp = TeldSpec_get_component(spec, divisions[0].component);
    EXPECT_EQ(TeldFiniteValues_division_kept(comp, divisions[0].formula, divisions[0].operation), c.kept)
        << c.guarantee;
    TeldSpec_destroy(spec);
    EXPECT_EQ(w.errors(), "") << c.guarantee;
  }
}

TEST_F(TeldStaticCheckTest, ConstantZeroWordDivisorsAreRefused) {
  struct Case {
    const char* declarations;
    const char* divisor;
    bool refused;
  };
  // Word arithmetic wraps at four bits. 8 * 2 is 16 and becomes 0, so that row is refused, while 8
  // + 8 + 1 is 17 and becomes 1, which is accepted. The constant is also found behind the DEFINE
  // none.
  const Case cases[] = {
      {"", "0ud4_0", true},
      {"", "(0ud4_3 - 0ud4_3)", true},
      {"", "(0ud4_8 * 0ud4_2)", true},
      {"  DEFINE none := 0ud4_0;\n", "none", true},
      {"", "0ud4_2", false},
      {"", "(0ud4_8 + 0ud4_8 + 0ud4_1)", false},
  };
  for (const Case& c : cases) {
    const std::string declarations =
        std::string("  INPUT PORT w : unsigned word [4];\n  OUTPUT PORT o : unsigned word [4];\n") + c.declarations;
    TeldSpec_ptr spec = static_compile(finite_component(declarations, std::string("G (o = w mod ") + c.divisor + ")"));
    EXPECT_EQ(spec == nullptr, c.refused) << c.divisor << w.errors();
    if (spec != nullptr) TeldSpec_destroy(spec);
    const std::string errors = w.errors();
    EXPECT_EQ(errors.find("Division by zero: w mod ") != std::string::npos, c.refused) << c.divisor << errors;
  }
}

TEST_F(TeldStaticCheckTest, ShiftAmountsAndIndexesKeptByTheirPlaceInTheFormula) {
  struct Case {
    const char* guarantee;
    // Both ends belong to the accepted range of the operand. kept says whether the operand must
    // lie within it wherever the operation counts.
    long long low, high;
    bool kept;
  };
  // Amounts from 0 to the width (4), indexes of the array's elements.
  const Case cases[] = {
      {"G (o = w >> e)", 0, 4, false},
      {"G (e >= 0 -> o = w >> e)", 0, 4, true},
      {"G (o = case e < 0 : w; TRUE : w << e; esac)", 0, 4, true},
      {"G (q = arr[e])", 0, 3, false},
      {"G (e >= 0 -> q = arr[e])", 0, 3, true},
      {"G (e > -3 -> q = arr[e + 2])", 0, 3, false},
      {"G (e >= -2 & e <= 1 -> q = arr[e + 2])", 0, 3, true},
  };
  // The array has the indexes 0 to 3. With e > -3 the index e + 2 runs over 0..5 and can pass 3,
  // while -2 <= e <= 1 gives exactly 0..3. For the shifts, e >= 0 leaves 0..3, which fits in 0..4.
  // At the lower end the unguarded e starts at -3, so it fails both ranges.
  const std::string declarations =
      "  INPUT PORT w : unsigned word [4];\n  OUTPUT PORT o : unsigned word [4];\n"
      "  PARAMETER arr : array 0..3 of -8..8;\n";
  for (const Case& c : cases) {
    TeldSpec_ptr spec = static_compile(finite_component(declarations, c.guarantee));
    ASSERT_NE(spec, nullptr) << c.guarantee << w.errors();
    const std::vector<TeldSpecPartialOp>& ops = TeldSpec_get_partial_ops(spec);
    // Shifts and indexing land in the same list as the divisions, which is why q, o and the array
    // are used with a single partial operation per row.
    ASSERT_EQ(ops.size(), 1U) << c.guarantee;
    TeldComponent_ptr comp = TeldSpec_get_component(spec, ops[0].component);
    EXPECT_EQ(TeldFiniteValues_operand_kept(comp, ops[0].formula, ops[0].operation, c.low, c.high), c.kept)
        << c.guarantee;
    TeldSpec_destroy(spec);
    EXPECT_EQ(w.errors(), "") << c.guarantee;
  }
}

}  // namespace
