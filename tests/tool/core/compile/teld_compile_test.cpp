// QCT text compiled into specifications: components and their parts in
// file order, the errors and warnings of compilation, the type check of
// contracts, assertions and connections (at once or keeping going), and
// parametric architectures instantiated, or refused for a missing value.
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// Googletest builds a new fixture, and so a new w, for each test. Within one test w is shared by
// all compilations: an option set for one stays set for the next, and printed text has to be taken
// before the next exact comparison.
class TeldCompileTest : public ::testing::Test {
 protected:
  TeldWorld w;

  // Returns null when compilation fails. A specification that is returned belongs to the caller,
  // and the tests release it with TeldSpec_destroy. With partial set, parameters that have no
  // value are kept instead of being reported as an error.
  TeldSpec_ptr compile(const std::string& text, bool partial = false) { return w.compile(text, partial); }

  // Compilation fails with exactly the expected report.
  void expect_failure(const std::string& text, const std::string& report) {
    TeldSpec_ptr spec = compile(text);
    // EXPECT rather than ASSERT, so that a specification built against expectation is still
    // destroyed below and its printed text is still compared.
    EXPECT_EQ(spec, nullptr) << text;
    TeldSpec_destroy(spec);
    EXPECT_EQ(w.errors(), report) << text;
  }

  TeldComponent_ptr component(TeldSpec_ptr spec, const char* name) {
    return TeldSpec_get_component(spec, w.atom(name));
  }
};

// A sub-component type that the texts append after their system component. It comes last so that
// it does not shift the line numbers quoted in the expected reports, which also means a SUB may
// name a component declared further down.
const char* const kCompileLeaf =
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT pass assume : TRUE; guarantee : G (i -> X o);\n";

TEST_F(TeldCompileTest, ComponentsAndTheirPartsInFileOrder) {
  const std::string text =
      "@requires discrete-time\n"
      "COMPONENT plant system\n"
      "INTERFACE\n"
      "  INPUT PORT cmd : boolean;\n"
      "  OUTPUT PORT out : boolean;\n"
      "  OUTPUT PORT mode : {idle, busy};\n"
      "  ASSERTION NAME live := G (cmd -> F out);\n"
      "  CONTRACT safe assume : TRUE; guarantee : live;\n"
      "REFINEMENT\n"
      "  SUB a : stage;\n"
      "  SUB b : stage;\n"
      "  CONNECTION a.i := cmd;\n"
      "  CONNECTION b.i := a.o;\n"
      "  CONNECTION out := b.o;\n"
      "  CONTRACT safe REFINEDBY a.pass, b.pass;\n"
      "  CONSISTENCY NAME cons := a.pass.ASSUMPTION, b.pass.GUARANTEE;\n"
      "  POSSIBILITY NAME poss := F out GIVEN live, a.pass.NORM_GUARANTEE;\n" +
      std::string(kCompileLeaf);
  // The option has to match the file's "@requires discrete-time" before compilation starts; the
  // annotation itself is checked separately through TeldSpec_is_required_discrete_time.
  w.set_option(TELD_OPT_DISCRETE_TIME, true);
  TeldSpec_ptr spec = compile(text);
  ASSERT_NE(spec, nullptr) << w.errors();
  // The comparison is exact, so it also shows that cmd and out count as connected: cmd because a.i
  // reads it, out because b.o drives it. Only mode appears in no connection.
  EXPECT_EQ(w.errors(),
            "Warning: in the refinement of component plant the following ports are not connected:\n"
            "output port mode\n");
  EXPECT_TRUE(TeldSpec_is_required_discrete_time(spec));
  // A plain REFINEMENT gives a synchronous specification; the ASYNC REFINEMENT of the next test
  // gives the opposite.
  EXPECT_TRUE(TeldSpec_is_synchronous(spec));
  TeldComponent_ptr plant = component(spec, "plant");
  ASSERT_NE(plant, nullptr);
  // Pointer equality: the system is the same object that lookup by name returns, not a second
  // component built from the same text.
  EXPECT_EQ(TeldSpec_get_system(spec), plant);
  // Counts component types, not their uses: plant and stage make two, although stage is used for
  // both a and b. The sub list of plant counts the uses, and there a and b make two.
  EXPECT_EQ(Olist_get_size(TeldSpec_get_component_list(spec)), 2);
  EXPECT_EQ(Olist_get_size(TeldComponent_get_connection_list(plant)), 3);
  EXPECT_EQ(Olist_get_size(TeldComponent_get_sub_list(plant)), 2);
  EXPECT_TRUE(TeldComponent_is_refined(plant));
  EXPECT_NE(TeldComponent_get_validation_prop(plant, "cons"), nullptr);
  EXPECT_NE(TeldComponent_get_validation_prop(plant, "poss"), nullptr);
  // The guarantee named an assertion of the interface: its formula stands in.
  TeldContract_ptr safe = TeldComponent_get_contract(plant, w.atom("safe"));
  ASSERT_NE(safe, nullptr);
  // Both formulas are compared as printed text, the expected one being built from its source by
  // w.formula. Had the name been kept, the left side would print as "live".
  EXPECT_EQ(w.show(TeldContract_get_guarantee(safe)), w.show(w.formula("G (cmd -> F out)")));
  // Enumeration values are constants of the whole specification.
  EXPECT_NE(find_assoc(TeldSpec_get_simple_symb_table(spec), w.atom("busy")), nullptr);
  // Sub-components' ports were declared in the parent.
  EXPECT_TRUE(TeldComponent_is_symbol_declared(plant, w.op(DOT, w.top("a"), w.atom("o"))));
  TeldSpec_destroy(spec);
}

// Each flag must follow from an operator or type that the text uses. Two specifications are needed
// because the constructs tested do not all belong to the same time domain.
TEST_F(TeldCompileTest, LanguageFlagsFollowTheFormulas) {
  TeldSpec_ptr spec = compile(
      "COMPONENT tank system\n"
      "INTERFACE\n"
      "  INPUT PORT open : boolean;\n"
      "  OUTPUT PORT level : continuous;\n"
      "  INPUT PORT tick : event;\n"
      "  CONTRACT filling\n"
      "    assume : G (tick -> time_until(tick) > 1);\n"
      "    guarantee : G (open -> der(level) = 1);\n"
      "ASYNC REFINEMENT\n"
      "  VAR h : continuous;\n"
      "  INVAR h >= 0\n",
      true);
  ASSERT_NE(spec, nullptr) << w.errors();
  // The formulas use time_until but no at-operator, and the two are tracked apart: this flag stays
  // false while the event clock flag below is true.
  EXPECT_FALSE(TeldSpec_is_there_at_op(spec));
  EXPECT_TRUE(TeldSpec_is_there_event_clock_op(spec));
  // Set by der(level) in the guarantee. The continuous flag below has its own sources, the port
  // level and the variable h.
  EXPECT_TRUE(TeldSpec_is_there_der(spec));
  EXPECT_TRUE(TeldSpec_is_there_continuous(spec));
  EXPECT_FALSE(TeldSpec_is_synchronous(spec));
  EXPECT_TRUE(TeldComponent_is_async(component(spec, "tank")));
  TeldSpec_destroy(spec);

  // at-operators and URGENT are not read over hybrid time.
  w.set_option(TELD_OPT_TIMED, true);
  // Here "open at last tick" in the guarantee should raise the at-operator flag and the URGENT
  // line the urgent one. The variable spec is free for reuse because the first specification was
  // destroyed above.
  spec = compile(
      "COMPONENT tank system\n"
      "INTERFACE\n"
      "  INPUT PORT open : boolean;\n"
      "  INPUT PORT tick : boolean;\n"
      "  CONTRACT filling assume : TRUE; guarantee : open at last tick -> open;\n"
      "REFINEMENT\n"
      "  VAR h : 0..3;\n"
      "  URGENT h > 3;\n",
      true);
  ASSERT_NE(spec, nullptr) << w.errors();
  EXPECT_TRUE(TeldSpec_is_there_at_op(spec));
  EXPECT_TRUE(TeldSpec_is_there_urgent(spec));
  TeldSpec_destroy(spec);
}

TEST_F(TeldCompileTest, DuplicatedSystemsAndComponents) {
  // A named and an unnamed system still clash, since a specification has one system whatever it is
  // called. The report gives the line of the second declaration.
  expect_failure(
      "COMPONENT system INTERFACE INPUT PORT a : boolean;\n"
      "COMPONENT s system INTERFACE INPUT PORT a : boolean;\n",
      "Error at line 2: duplicated system component\n");
  expect_failure(
      "COMPONENT system INTERFACE INPUT PORT a : boolean;\n"
      "\n"
      "COMPONENT system INTERFACE INPUT PORT a : boolean;\n",
      "Error at line 3: duplicated system component\n");
  // Here the clash is between names of ordinary components, so the report names leaf. The
  // differing ports do not make the second declaration acceptable.
  expect_failure(
      "COMPONENT top system INTERFACE INPUT PORT a : boolean;\n"
      "COMPONENT leaf INTERFACE INPUT PORT a : boolean;\n"
      "COMPONENT leaf INTERFACE INPUT PORT b : boolean;\n",
      "Error at line 3: duplicated declaration of leaf\n");
}

TEST_F(TeldCompileTest, DuplicatedRefiningContractIsKeptOnceWithOneWarning) {
  const std::string text =
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  INPUT PORT i : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : TRUE;\n"
      "REFINEMENT\n"
      "  SUB s : stage;\n"
      "  CONNECTION s.i := i;\n"
      "  CONTRACT c REFINEDBY s.pass, s.pass;\n" +
      std::string(kCompileLeaf);
  TeldSpec_ptr spec = compile(text);
  ASSERT_NE(spec, nullptr) << w.errors();
  // s.o is left unconnected; a port of a sub-component has no direction in
  // top: a not-connected warning would name none, so there is none.
  EXPECT_EQ(w.errors(), "Warning: at line 8: ignored duplicated contract s.pass in refinedby declaration\n");
  TeldComponent_ptr top = component(spec, "top");
  Set_t refining = TeldComponent_get_contract_refinement(top, TeldComponent_get_contract(top, w.atom("c")));
  EXPECT_EQ(Set_GiveCardinality(refining), 1);
  TeldSpec_destroy(spec);

  // Warnings made errors end the compilation at the warning.
  w.set_option(TELD_OPT_MAKE_WARNINGS_ERRORS, true);
  // The same text, accepted above, is now refused. The report is still worded as a warning and
  // nothing follows it.
  expect_failure(text, "Warning: at line 8: ignored duplicated contract s.pass in refinedby declaration\n");
}

TEST_F(TeldCompileTest, AReferenceMadeBeforeTakesTheLineItIsWrittenOn) {
  // The references are shared nodes: a specification read before (of
  // which this one may be an instance) made t.pass on line 7.
  const std::string first =
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  INPUT PORT i : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : TRUE;\n"
      "REFINEMENT\n"
      "  SUB t : stage;\n"
      "  CONTRACT c REFINEDBY t.pass;\n" +
      std::string(kCompileLeaf);
  TeldSpec_ptr spec = compile(first);
  ASSERT_NE(spec, nullptr) << w.errors();
  TeldSpec_destroy(spec);
  // Takes and drops what the first compilation printed, such as the warning that port i is not
  // connected, so that it does not end up in the exact comparison below.
  w.errors();
  const TeldSourceNameScope source(w.opts, "instance.qct");
  expect_failure(
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  INPUT PORT i : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : TRUE;\n"
      "REFINEMENT\n"
      "  SUB s : stage;\n"
      "  CONNECTION s.i := i;\n"
      "\n"
      "  CONTRACT c REFINEDBY s.pass, t.pass;\n" +
          std::string(kCompileLeaf),
      "file instance.qct: line 9: Error: subcomponent \"t\" has not been defined in component top.\n");
}

const char* const kCompileTwoBadContracts =
    "COMPONENT leaf system\n"
    "INTERFACE\n"
    "  INPUT PORT n : 0..3;\n"
    "  CONTRACT first assume : TRUE; guarantee : n + 1;\n"
    "  CONTRACT second assume : n; guarantee : TRUE;\n";

TEST_F(TeldCompileTest, AssertionsMustBeBoolean) {
  w.set_option(TELD_OPT_TYPE_CHECKING_KEEP_GOING, false);
  expect_failure(kCompileTwoBadContracts, "Type Checking Error at line 4.\nType of the assertion is not boolean!\n");
}

TEST_F(TeldCompileTest, KeepingGoingReportsEveryTypeErrorThenFails) {
  // The test relies on keeping going being the default. This check tells a changed default apart
  // from a fault in the reporting itself.
  ASSERT_TRUE(OptsHandler_get_bool_option_value(w.opts, TELD_OPT_TYPE_CHECKING_KEEP_GOING));
  expect_failure(kCompileTwoBadContracts,
                 "Type Checking Error at line 4.\nType of the assertion is not boolean!\n"
                 "Type Checking Error at line 5.\nType of the assertion is not boolean!\n");
}

// A system with two sub-components connected as given.
std::string compile_connected(const std::string& ports, const std::string& connection) {
  return "COMPONENT top system\n"
         "INTERFACE\n"
         "  INPUT PORT go : boolean;\n"
         "REFINEMENT\n"
         "  SUB a : left;\n"
         "  SUB b : right;\n"
         "  CONNECTION " +
         connection +
         ";\n"
         "COMPONENT left\n"
         "INTERFACE\n" +
         ports.substr(0, ports.find('|')) +
         "COMPONENT right\n"
         "INTERFACE\n" +
         ports.substr(ports.find('|') + 1);
}

TEST_F(TeldCompileTest, ConnectionRules) {
  struct Case {
    const char* ports;  // left's interface | right's interface
    const char* connection;
    const char* report;  // empty: accepted
    bool timed = false;  // read over the timed domain
  };
  // Enumerations match as sets of values: {on, off} fits {off, on} but not {on, idle}. In the
  // reports "left expression" is the target b.y and "right expression" the source a.x, so the
  // types appear in the opposite order to the ports here. Operations must agree in their parameter
  // types too, not just in their result.
  const Case cases[] = {
      {"  OUTPUT PORT x : boolean;\n|  INPUT PORT y : boolean;\n", "b.y := a.x", ""},
      {"  OUTPUT PORT x : boolean;\n|  INPUT PORT y : integer;\n", "b.y := a.x",
       "Type Checking Error at line 7.\nCONNECTIONs must be between expressions with the same type, but\n"
       "the left expression has type integer\nand the right expression has type boolean\n"},
      {"  OUTPUT PORT x : {on, off};\n|  INPUT PORT y : {off, on};\n", "b.y := a.x", ""},
      {"  OUTPUT PORT x : {on, off};\n|  INPUT PORT y : {on, idle};\n", "b.y := a.x",
       "Type Checking Error at line 7.\nCONNECTIONs must be between expressions with the same type, but\n"
       "the left expression has type {on, idle}\nand the right expression has type {on, off}\n"},
      {"  OUTPUT PORT x : real noncontinuous;\n|  INPUT PORT y : real;\n", "b.y := a.x",
       "Type Checking Error at line 7.\nCONNECTIONs must be between expressions with the same type, but\n"
       "the left expression has type real\nand the right expression has type real noncontinuous\n",
       true},
      {"  PROVIDED OPERATION get(IN k : integer) : boolean;\n|  REQUIRED OPERATION get(IN k : integer) : boolean;\n",
       "b.get := a.get", ""},
      {"  PROVIDED OPERATION get(IN k : integer) : boolean;\n|  REQUIRED OPERATION get(IN k : boolean) : boolean;\n",
       "b.get := a.get", "Type Checking Error at line 7.\nCONNECTIONs must be between operations with the same firm\n"},
  };
  for (const Case& c : cases) {
    const std::string text = compile_connected(c.ports, c.connection);
    // Set on each pass, also to false, so that the timed case does not change the domain of the
    // cases after it.
    w.set_option(TELD_OPT_TIMED, c.timed);
    TeldSpec_ptr spec = compile(text);
    std::string report = c.report;
    if (report.empty()) {
      EXPECT_NE(spec, nullptr) << text << w.errors();
      // go is left unconnected in every accepted case.
      report = "Warning: in the refinement of component top the following ports are not connected:\ninput port go\n";
    } else {
      EXPECT_EQ(spec, nullptr) << text;
    }
    TeldSpec_destroy(spec);
    EXPECT_EQ(w.errors(), report) << text;
  }
}

TEST_F(TeldCompileTest, ParametricArchitecturesAreInstantiatedOrTheirMissingParametersReported) {
  // The parameter n is used in two places that need its value: the size of a port's array and the
  // index range of a contract family. Both must give the same report, which carries no line
  // number.
  const char* const unvalued[] = {
      "COMPONENT top system INTERFACE PARAMETER n : integer; OUTPUT PORT t : array (n) of boolean;\n",
      "COMPONENT top system INTERFACE PARAMETER n : integer; INPUT PORT a : boolean;\n"
      "  CONTRACT c [k] (forall k, 0 <= k < n) assume : TRUE; guarantee : a;\n",
  };
  for (const char* text : unvalued) {
    expect_failure(text, "Error: the following parameter were not instantiated:\nparameter: 'n', comptype: 'top'\n");
  }
  // The partial compilation keeps them for the parametric commands.
  TeldSpec_ptr spec = compile(unvalued[0], true);
  ASSERT_NE(spec, nullptr) << w.errors();
  // The port t, whose size depends on n, is kept here in its uninstantiated form.
  EXPECT_EQ(Olist_get_size(TeldComponent_get_param_ports(component(spec, "top"))), 1);
  TeldSpec_destroy(spec);
  // A SUB array of a constant size needs no value.
  spec = compile(
      "COMPONENT top system INTERFACE INPUT PORT a : boolean;\n"
      "REFINEMENT SUB s : array (2) of leaf; CONNECTION s[0].a := a; CONNECTION s[1].a := a;\n"
      "COMPONENT leaf INTERFACE INPUT PORT a : boolean;\n");
  ASSERT_NE(spec, nullptr) << w.errors();
  // No warning is printed: port a of top feeds both s[0].a and s[1].a, so it counts as connected.
  EXPECT_EQ(w.errors(), "");
  TeldComponent_ptr top = component(spec, "top");
  EXPECT_EQ(Olist_get_size(TeldComponent_get_sub_list(top)), 2);
  // The array has been expanded into single sub-components, each named by an ARRAY node of the
  // base name and an index. With size 2 the indices are 0 and 1, so this looks up the last one.
  EXPECT_EQ(w.show(TeldComponent_get_sub_type_name(top, w.op(ARRAY, w.atom("s"), w.num(1)))), "leaf");
  TeldSpec_destroy(spec);
}

TEST_F(TeldCompileTest, WhatMakesADeclarationParametric) {
  TeldSpec_ptr spec = compile(
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  PARAMETER n : integer;\n"
      "  OUTPUT PORT sized : array (n) of boolean;\n"
      "  OUTPUT PORT fixed : array (4) of boolean;\n"
      "REFINEMENT\n"
      "  SUB s : leaf;\n"
      "  CONNECTION fixed[0] := big_or(for 0 <= j < 2, s.x);\n"
      "  CONNECTION s.x := fixed[1];\n"
      "COMPONENT leaf INTERFACE INPUT PORT x : boolean;\n",
      true);
  ASSERT_NE(spec, nullptr) << w.errors();
  TeldComponent_ptr top = component(spec, "top");
  EXPECT_TRUE(TeldComponent_is_param_port(top, w.atom("sized")));
  // An array alone does not make a port parametric: the size 4 is a constant, so fixed is declared
  // as an ordinary symbol, while sized depends on n.
  EXPECT_FALSE(TeldComponent_is_param_port(top, w.atom("fixed")));
  EXPECT_TRUE(TeldComponent_is_symbol_declared(top, w.atom("fixed")));
  // The connection with big_or counts as parametric although its bounds 0 and 2 are constants: the
  // iteration is enough. The other one, s.x := fixed[1], is the single entry of the ordinary list
  // checked next.
  EXPECT_EQ(Olist_get_size(TeldComponent_get_param_connections(top)), 1);
  EXPECT_EQ(Olist_get_size(TeldComponent_get_connection_list(top)), 1);
  TeldSpec_destroy(spec);
}

TEST_F(TeldCompileTest, ParametricConnectionGuardsAndBounds) {
  // Guard and for-clause together.
  TeldSpec_ptr spec = compile(
      "COMPONENT top system\n"
      "INTERFACE PARAMETER n : integer; INPUT PORT a : boolean;\n"
      "REFINEMENT\n"
      "  SUB s : leaf;\n"
      "  CONNECTION s.x := a if n > 0 for 0 <= i < n;\n"
      "  CONNECTION s.x := a if n > 1;\n"
      "COMPONENT leaf INTERFACE INPUT PORT x : boolean;\n",
      true);
  ASSERT_NE(spec, nullptr) << w.errors();
  Olist_ptr connections = TeldComponent_get_param_connections(component(spec, "top"));
  // ASSERT, because the elements are fetched and dereferenced below without a further check. The
  // list keeps file order, so the first element is the connection with both clauses.
  ASSERT_EQ(Olist_get_size(connections), 2);
  auto* both = static_cast<ParamTeldConnection_ptr>(Oiter_element(Olist_first(connections)));
  EXPECT_EQ(w.show(ParamTeldConnection_get_guard(both)), "n > 0");
  // One entry for the one range, 0 <= i < n. The guard n > 0 is held apart from it and is not
  // counted as a bound.
  EXPECT_EQ(Olist_get_size(ParamTeldConnection_get_iteration_bounds(both)), 1);
  auto* guard_only = static_cast<ParamTeldConnection_ptr>(Oiter_element(Oiter_next(Olist_first(connections))));
  EXPECT_EQ(w.show(ParamTeldConnection_get_guard(guard_only)), "n > 1");
  TeldSpec_destroy(spec);

  // A dotted name as the whole guard is a guard, not a guard and a
  // for-clause: its check names it whole.
  spec = compile(
      "COMPONENT top system\n"
      "INTERFACE INPUT PORT a : boolean;\n"
      "REFINEMENT\n"
      "  SUB s : leaf;\n"
      "  CONNECTION s.x := a if s.on;\n"
      "COMPONENT leaf INTERFACE INPUT PORT x : boolean; INPUT PORT on : boolean;\n",
      true);
  // Refused even though the compilation is partial, so the guard is checked at this stage too.
  EXPECT_EQ(spec, nullptr);
  TeldSpec_destroy(spec);
  // Looks just for the full dotted name in the message; a guard split at the dot would not be
  // reported as "s.on".
  EXPECT_NE(w.errors().find("s.on"), std::string::npos);
}

}  // namespace
