// The instantiator of parametric architectures and its component definer:
// an architecture whose parameters are set by connections compiles into
// the one written by hand without parameters, instances with equal values
// share one component, and values, conflicts and missing values are
// handled as the compiler and the commands expect.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "tool/core/compile/TeldCompile.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/parser/TeldParser.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/param/TeldParamCompDefiner.h"
#include "tool/core/param/TeldParamUtilAssign.h"
#include "tool/core/teld_spec_fixture.h"
#include "teld_test_capture.h"

namespace {

namespace fs = std::filesystem;

// Runs parametric specifications through instantiation and inspects the components that come out.
// Tests either compile a text completely, or stop the compilation before instantiation and call
// the instantiator themselves, with or without a text of parameter values. The results are then
// looked up by name, where a type's first set of values keeps the type's name and further sets get
// numbered ones such as bank_1. Sizes of arrays, remaining connections, contracts and missing
// parameters show which values arrived, and messages are compared word for word. The world has to
// outlive the specifications and the instantiator built on it.
std::string inst_test_fixture(const char* name) {
  return teld_read_file(fs::path(TELD_SOURCE_DIR) / "tests/tool/qct" / name);
}

// Specifications are compared through this text, so a difference counts only if the printer shows
// it.
std::string inst_test_printed(TeldSpec_ptr spec) {
  return teld_written_text([&](std::FILE* file) { TeldSpec_print(spec, file); });
}

// Ownership is split: specs holds what compiled() returned, while a specification that was
// instantiated belongs to inst and must not be added to specs as well. There is one inst, and each
// successful instantiation overwrites it, so a test may succeed at that only once.
class TeldInstantiatorTest : public ::testing::Test {
 protected:
  void SetUp() override { w = std::make_unique<TeldWorld>(); }
  // The order matters: the instantiator and the specifications were made on the environment of w,
  // so w goes last.
  void TearDown() override {
    if (inst != nullptr) TeldInstantiator_destroy(inst);
    for (TeldSpec_ptr s : specs) TeldSpec_destroy(s);
    w.reset();
  }

  TeldSpec_ptr compiled(const std::string& text) {
    TeldSpec_ptr spec = w->compile(text);
    if (spec != nullptr) specs.push_back(spec);
    return spec;
  }

  // Compiled up to the instantiation, then instantiated with no text; the
  // instantiator keeps the specification.
  bool instantiated(const std::string& text) {
    TeldSpec_ptr spec = w->compile(text, true);
    if (spec == nullptr) return false;
    // If instantiation stops with an error the assignment to inst does not take place. inst then
    // stays null for TearDown, and the specification, which nobody took over, is destroyed here.
    bool ok = w->guarded([&] { inst = Teld_Instantiate(spec, TeldParamFileHandler_create(w->env, Olist_create())); });
    if (!ok) TeldSpec_destroy(spec);
    return ok;
  }

  // Finds a component of the instantiated specification by its final name; null means that no such
  // component was made, which tests use to show that bank_1 exists and cell_1 does not.
  TeldComponent_ptr component(const char* name) {
    return TeldSpec_get_component(TeldInstantiator_get_teld_spec(inst), w->atom(name));
  }

  // As above, with the values of an assignment text.
  bool instantiated_with(const std::string& text, const char* assignments) {
    TeldSpec_ptr spec = w->compile(text, true);
    if (spec == nullptr) return false;
    // Starts as a failure, so both an error raised while reading and a nonzero result of the
    // parser end the attempt before anything is instantiated.
    int status = -1;
    if (!w->guarded([&] { status = TeldParser_ReadParamAssignmentsFromString(w->env, assignments); }) || status != 0) {
      ADD_FAILURE() << "not read: " << assignments << w->errors();
      TeldSpec_destroy(spec);
      return false;
    }
    Olist_ptr list = Olist_create();
    // The parser leaves the assignments in the global teld_parsed as a list. They are taken from
    // there right after the read and handed over one by one in their written order.
    for (node_ptr l = w->normal(teld_parsed); l != Nil; l = cdr(l)) Olist_append(list, car(l));
    bool ok = w->guarded([&] { inst = Teld_Instantiate(spec, TeldParamFileHandler_create(w->env, list)); });
    if (!ok) TeldSpec_destroy(spec);
    return ok;
  }

  // Covers direct instances of the system only; for an instance deeper in the tree, ask its parent
  // component for the type name.
  std::string sub_type(const char* instance) {
    TeldComponent_ptr top = TeldSpec_get_system(TeldInstantiator_get_teld_spec(inst));
    return w->show(TeldComponent_get_sub_type_name(top, w->atom(instance)));
  }

  std::unique_ptr<TeldWorld> w;
  std::vector<TeldSpec_ptr> specs;
  TeldInstantiator_ptr inst = nullptr;
};

// Each parametric architecture of the corpus prints as its twin written
// without parameters.
TEST_F(TeldInstantiatorTest, ConnectionsSetTheParametersAndTheResultEqualsItsHandWrittenTwin) {
  const char* const pairs[][2] = {
      {"valid/param_banks.qct", "valid/param_banks_twin.qct"},
      {"valid/param_pipe.qct", "valid/param_pipe_twin.qct"},
      {"valid/param_ports.qct", "valid/param_ports_twin.qct"},
  };
  for (const auto& pair : pairs) {
    TeldSpec_ptr parametric = compiled(inst_test_fixture(pair[0]));
    ASSERT_NE(parametric, nullptr) << pair[0] << w->errors();
    // Reading the messages also empties them. Whatever the parametric file reported is dropped
    // here, so the check below covers the twin alone.
    w->errors();
    TeldSpec_ptr twin = compiled(inst_test_fixture(pair[1]));
    ASSERT_NE(twin, nullptr) << pair[1] << w->errors();
    EXPECT_EQ(w->errors(), "") << pair[1];
    EXPECT_EQ(inst_test_printed(parametric), inst_test_printed(twin)) << pair[0];
  }
}

TEST_F(TeldInstantiatorTest, InstancesWithEqualValuesShareOneComponentAndOthersGetNumberedOnes) {
  ASSERT_TRUE(instantiated(inst_test_fixture("valid/param_banks.qct"))) << w->errors();
  TeldComponent_ptr top = TeldSpec_get_system(TeldInstantiator_get_teld_spec(inst));
  ASSERT_NE(top, nullptr);
  // b1 and b3 both have n = 2 and share the component that keeps the type's name; b2 has n = 3 and
  // gets the first numbered one. The original name leads from bank_1 back to its type.
  EXPECT_EQ(w->show(TeldComponent_get_sub_type_name(top, w->atom("b1"))), "bank");
  EXPECT_EQ(w->show(TeldComponent_get_sub_type_name(top, w->atom("b2"))), "bank_1");
  EXPECT_EQ(w->show(TeldComponent_get_sub_type_name(top, w->atom("b3"))), "bank");
  ASSERT_NE(component("bank_1"), nullptr);
  EXPECT_EQ(w->show(TeldComponent_get_original_name(component("bank_1"))), "bank");
  EXPECT_EQ(w->show(TeldComponent_get_arch_parameter_value(component("bank"), w->atom("n"))), "2");
  EXPECT_EQ(w->show(TeldComponent_get_arch_parameter_value(component("bank_1"), w->atom("n"))), "3");
  // The constant values moved into the banks: their connections are gone.
  EXPECT_EQ(Olist_get_size(TeldComponent_get_connection_list(top)), 4);
  Set_t missing = TeldArchParamHandler_get_non_instantiated_parameters(inst);
  EXPECT_TRUE(Set_IsEmpty(missing));
  Set_ReleaseSet(missing);
}

TEST_F(TeldInstantiatorTest, DefiningTwiceWithOneAssignmentGivesTheSameComponent) {
  ASSERT_TRUE(instantiated(inst_test_fixture("valid/param_banks.qct"))) << w->errors();
  // Definitions start from the copy kept in the visited types, not from component("bank"), which
  // already has n = 2 and its array expanded.
  TeldComponent_ptr pristine =
      static_cast<TeldComponent_ptr>(find_assoc(TeldInstantiator_get_visited_types(inst), w->atom("bank")));
  ASSERT_NE(pristine, nullptr);
  // A type without parameters of its own or below is instantiated once
  // and keeps no pristine copy.
  EXPECT_EQ(find_assoc(TeldInstantiator_get_visited_types(inst), w->atom("cell")), nullptr);
  ASSERT_NE(component("cell"), nullptr);
  EXPECT_EQ(component("cell_1"), nullptr);
  // The assignment is a list with one pair, n and 2, and names the parameter without an instance
  // in front, since it applies to the type.
  node_ptr two = w->op(CONS, w->op(EQDEF, w->atom("n"), w->num(2)), Nil);
  TeldComponent_ptr first = nullptr;
  TeldComponent_ptr second = nullptr;
  ASSERT_TRUE(w->guarded([&] {
    first = TeldParamCompDefiner_define_component(inst, pristine, two);
    second = TeldParamCompDefiner_define_component(inst, pristine, two);
  })) << w->errors();
  // The pointers are compared, not the contents: the second call must find the component of the
  // first instead of building an equal one. Its two subcomponents come from n = 2.
  EXPECT_EQ(first, second);
  EXPECT_EQ(Olist_get_size(TeldComponent_get_sub_list(first)), 2);
}

TEST_F(TeldInstantiatorTest, IteratedContractsAndGuardedRefinementsAreDecided) {
  const char* text =
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  INPUT PORT a : boolean;\n"
      "  CONTRACT all assume : TRUE; guarantee : G a;\n"
      "REFINEMENT\n"
      "  SUB s : node;\n"
      "  CONNECTION s.n := 3;\n"
      "  CONNECTION s.a := a;\n"
      "  CONTRACT all REFINEDBY s.e;\n"
      "COMPONENT node\n"
      "INTERFACE\n"
      "  PARAMETER n : integer;\n"
      "  INPUT PORT a : boolean;\n"
      "  CONTRACT c [i] (forall i, 0 <= i < n) assume : TRUE; guarantee : G a;\n"
      "  CONTRACT d if n > 5 assume : TRUE; guarantee : G a;\n"
      "  CONTRACT e assume : TRUE; guarantee : G a;\n";
  // With n = 3 the contract c [i] is made for i = 0, 1 and 2, and the guard n > 5 of d is false.
  // Together with e that leaves four contracts.
  ASSERT_TRUE(instantiated(text)) << w->errors();
  TeldComponent_ptr node = component("node");
  ASSERT_NE(node, nullptr);
  Olist_ptr contracts = TeldComponent_get_contract_list(node);
  ASSERT_EQ(Olist_get_size(contracts), 4);
  int k = -1;
  // k starts at -1 and grows with each step, also after continue, so the first element is passed
  // over and the next three are compared with c[0], c[1] and c[2].
  for (Oiter it = Olist_first(contracts); !Oiter_is_end(it); it = Oiter_next(it), ++k) {
    if (k < 0) continue;  // e, compiled first
    EXPECT_EQ(w->show(TeldContract_get_id(static_cast<TeldContract_ptr>(Oiter_element(it)))),
              "c[" + std::to_string(k) + "]");
  }
  // A contract counts as instantiated once its guard is decided, even if the decision is to leave
  // it out: d is not among the four contracts above.
  EXPECT_TRUE(TeldComponent_is_param_contract_instantiated(node, w->atom("d")));
}

TEST_F(TeldInstantiatorTest, AValueThatIsNotConstantLeavesTheConnectionAndNeedsNoEntry) {
  const char* text =
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  PARAMETER m : integer;\n"
      "  INPUT PORT a : boolean;\n"
      "REFINEMENT\n"
      "  SUB s : leafs;\n"
      "  CONNECTION s.n := m;\n"
      "  CONNECTION s.a := a;\n"
      "COMPONENT leafs\n"
      "INTERFACE\n"
      "  PARAMETER n : integer;\n"
      "  INPUT PORT a : boolean;\n"
      "REFINEMENT\n"
      "  SUB l : array (n) of leaf;\n"
      "  CONNECTION l[i].x := a for 0 <= i < n;\n"
      "COMPONENT leaf\n"
      "INTERFACE\n"
      "  INPUT PORT x : boolean;\n";
  ASSERT_TRUE(instantiated(text)) << w->errors();
  TeldComponent_ptr top = TeldSpec_get_system(TeldInstantiator_get_teld_spec(inst));
  // Both connections remain. s.n := m cannot be moved into leafs as a value while m has none,
  // unlike a constant such as s.n := 3.
  EXPECT_EQ(Olist_get_size(TeldComponent_get_connection_list(top)), 2);
  Set_t not_required = TeldParamFileHandler_get_not_required_parameters(TeldInstantiator_get_param_file_handler(inst));
  // The connection already supplies s.n, so the parameter file is not expected to give it a value.
  EXPECT_TRUE(Set_IsMember(not_required, w->normal(w->op(DOT, w->atom("s"), w->atom("n")))));
  // m is an architecture parameter of top now, and has no value.
  ASSERT_TRUE(w->guarded([&] { TeldSyntacticCheck_check_param_instantiations(inst); }) == false);
  // n of leafs is reported along with m, because its value depends on m. The entries follow each
  // other without a separator, and one line break ends the message.
  EXPECT_EQ(w->errors(),
            "Error: the following parameter were not instantiated:\n"
            "parameter: 'm', comptype: 'top'parameter: 'n', comptype: 'leafs'\n");
}

// Only b1 gets its n from a connection; b2 and b3 wait for values from the assignment text. Each
// test can thus choose between supplying what is missing and contradicting what is set.
const char* const kInstTestBanks =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  INPUT PORT a : boolean;\n"
    "REFINEMENT\n"
    "  SUB b1 : bank;\n"
    "  SUB b2 : bank;\n"
    "  SUB b3 : bank;\n"
    "  CONNECTION b1.n := 1;\n"
    "COMPONENT bank\n"
    "INTERFACE\n"
    "  PARAMETER n : 0..3;\n"
    "REFINEMENT\n"
    "  SUB c : array (n) of leaf;\n"
    "COMPONENT leaf\n"
    "INTERFACE\n"
    "  INPUT PORT x : boolean;\n";

TEST_F(TeldInstantiatorTest, TextValuesReachTheirInstancesAndNewValuesNameTypesInWalkOrder) {
  // The three instances end with n = 1, 2 and 3, so none can share. b1 comes first and keeps the
  // name bank, b2 and b3 follow as bank_1 and bank_2, and the three subcomponents of bank_2
  // confirm that b3 received 3.
  ASSERT_TRUE(instantiated_with(kInstTestBanks, "b2.n = 2, b3.n = 3")) << w->errors();
  EXPECT_EQ(sub_type("b1"), "bank");
  EXPECT_EQ(sub_type("b2"), "bank_1");
  EXPECT_EQ(sub_type("b3"), "bank_2");
  EXPECT_EQ(Olist_get_size(TeldComponent_get_sub_list(component("bank_2"))), 3);
  // A value in the text that reached no instance would be listed here.
  Set_t unused = TeldParamFileHandler_get_unused_params(TeldInstantiator_get_param_file_handler(inst));
  EXPECT_TRUE(Set_IsEmpty(unused));
  Set_ReleaseSet(unused);
}

TEST_F(TeldInstantiatorTest, AParameterSetByTheTextAndByAConnectionIsRefused) {
  // b2 and b3 are given values too, so that the double setting of b1.n is the one thing left to
  // complain about.
  EXPECT_FALSE(instantiated_with(kInstTestBanks, "b1.n = 2, b2.n = 1, b3.n = 1"));
  EXPECT_EQ(w->errors(), "Error: parameter 'b1.n' already assigned with connections\n");
}

TEST_F(TeldInstantiatorTest, AValuePassedDownTwoLevelsSizesTheLeaves) {
  const char* text =
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  INPUT PORT a : boolean;\n"
      "  OUTPUT PORT b : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (a -> b);\n"
      "REFINEMENT\n"
      "  SUB m1 : mid;\n"
      "  SUB m2 : mid;\n"
      "  CONNECTION m1.k := 2;\n"
      "  CONNECTION m2.k := 3;\n"
      "  CONNECTION m1.a := a;\n"
      "  CONNECTION m2.a := m1.b;\n"
      "  CONNECTION b := m2.b;\n"
      "  CONTRACT c REFINEDBY m1.c, m2.c;\n"
      "COMPONENT mid\n"
      "INTERFACE\n"
      "  PARAMETER k : 0..4;\n"
      "  INPUT PORT a : boolean;\n"
      "  OUTPUT PORT b : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (a -> b);\n"
      "REFINEMENT\n"
      "  SUB l : leafs;\n"
      "  CONNECTION l.n := k + 1;\n"
      "  CONNECTION l.a := a;\n"
      "  CONNECTION b := l.b;\n"
      "  CONTRACT c REFINEDBY l.c;\n"
      "COMPONENT leafs\n"
      "INTERFACE\n"
      "  PARAMETER n : 0..5;\n"
      "  INPUT PORT a : boolean;\n"
      "  OUTPUT PORT b : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (a -> b);\n"
      "REFINEMENT\n"
      "  SUB x : array (n) of leaf;\n"
      "  CONNECTION x[i].i := a for 0 <= i < n;\n"
      "  CONNECTION b := big_and(for 0 <= i < n, x[i].o);\n"
      "  CONTRACT c REFINEDBY x[i].c for 0 <= i < n;\n"
      "COMPONENT leaf\n"
      "INTERFACE\n"
      "  INPUT PORT i : boolean;\n"
      "  OUTPUT PORT o : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (i -> o);\n";
  // m1.k = 2 gives l.n = 3 and m2.k = 3 gives l.n = 4. The two mid components therefore differ,
  // and so do the leafs below them: leafs has 3 subcomponents and leafs_1 has 4. The range 0..5 of
  // n leaves room for k + 1 up to k = 4.
  ASSERT_TRUE(instantiated(text)) << w->errors();
  EXPECT_EQ(sub_type("m1"), "mid");
  EXPECT_EQ(sub_type("m2"), "mid_1");
  TeldComponent_ptr mid1 = component("mid_1");
  ASSERT_NE(mid1, nullptr);
  EXPECT_EQ(w->show(TeldComponent_get_sub_type_name(mid1, w->atom("l"))), "leafs_1");
  EXPECT_EQ(Olist_get_size(TeldComponent_get_sub_list(component("leafs"))), 3);
  EXPECT_EQ(Olist_get_size(TeldComponent_get_sub_list(component("leafs_1"))), 4);
  Set_t missing = TeldArchParamHandler_get_non_instantiated_parameters(inst);
  EXPECT_TRUE(Set_IsEmpty(missing));
  Set_ReleaseSet(missing);
}

TEST_F(TeldInstantiatorTest, GuardsDecideConnectionsPortsAndRefinements) {
  const char* text =
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  INPUT PORT a : boolean;\n"
      "REFINEMENT\n"
      "  SUB s : node;\n"
      "  CONNECTION s.n := 3;\n"
      "  CONNECTION s.a := a;\n"
      "COMPONENT node\n"
      "INTERFACE\n"
      "  PARAMETER n : 0..3;\n"
      "  PARAMETER m : 0..3;\n"
      "  INPUT PORT a : boolean;\n"
      "  OUTPUT PORT o : array (3) of boolean;\n"
      "  OUTPUT PORT z : array (n - 3) of boolean;\n"
      "  CONTRACT d if n > 5 assume : TRUE; guarantee : G a;\n"
      "REFINEMENT\n"
      "  SUB l : leaf;\n"
      "  CONNECTION l.x := a;\n"
      "  CONNECTION o[i] := a if (i = 0 | i < m) for 0 <= i < n;\n"
      "  CONTRACT d if n > 5 REFINEDBY l.c;\n"
      "COMPONENT leaf\n"
      "INTERFACE\n"
      "  INPUT PORT x : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G x;\n";
  // n is 3 and m has no value, yet instantiation succeeds: a missing value is not an error at this
  // stage, and guards that depend on it are kept undecided.
  ASSERT_TRUE(instantiated(text)) << w->errors();
  // z has size n - 3 = 0, which removes the port with a warning; a size below zero is an error
  // instead.
  EXPECT_EQ(w->errors(), "Warning at line 14:\nparam port array 'z' has size 0, it will be removed\n");
  TeldComponent_ptr node = component("node");
  ASSERT_NE(node, nullptr);
  // o[0] holds for sure; from o[1] on the guard waits for m.
  std::vector<std::string> plain;
  for (Oiter it = Olist_first(TeldComponent_get_connection_list(node)); !Oiter_is_end(it); it = Oiter_next(it)) {
    plain.push_back(w->show(car(static_cast<node_ptr>(Oiter_element(it)))));
  }
  // For i = 0 the guard i = 0 | i < m is true whatever m is, so o[0] becomes an ordinary
  // connection. For i = 1 and i = 2 it comes down to i < m and stays open.
  EXPECT_EQ(plain, (std::vector<std::string>{"l.x", "o[0]"}));
  std::vector<std::string> guarded;
  for (Oiter it = Olist_first(TeldComponent_get_param_connections(node)); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* pc = static_cast<ParamTeldConnection_ptr>(Oiter_element(it));
    // Guarded connections that are already decided remain in this list, so they are skipped to
    // leave those still waiting for m.
    if (TeldComponent_is_param_connection_instantiated(node, pc)) continue;
    guarded.push_back(w->show(ParamTeldConnection_get_left_side(pc)));
  }
  EXPECT_EQ(guarded, (std::vector<std::string>{"o[1]", "o[2]"}));
  // The guard 3 > 5 is false for d and for its refinement. Both count as decided, and neither
  // leaves an entry behind.
  EXPECT_EQ(st_count(TeldComponent_get_param_refine_assoc(node)), 0);
  EXPECT_TRUE(TeldComponent_is_param_contract_instantiated(node, w->atom("d")));
  EXPECT_EQ(Olist_get_size(TeldComponent_get_contract_list(node)), 0);
}

TEST_F(TeldInstantiatorTest, SizesBelowZeroAndViolatedAssumptionsAreRefused) {
  // Each case pairs a text with its exact message. In the first, n = 1 gives z the size 1 - 2 =
  // -1; in the second, n = 1 breaks the assumption n > 1 although it lies within the range 0..3.
  const char* const cases[][2] = {
      {"COMPONENT top system INTERFACE INPUT PORT a : boolean;\n"
       "REFINEMENT SUB s : node; CONNECTION s.n := 1; CONNECTION s.a := a;\n"
       "COMPONENT node INTERFACE PARAMETER n : 0..3; INPUT PORT a : boolean;\n"
       "  OUTPUT PORT z : array (n - 2) of boolean;\n",
       "Error at line 4: cannot instantiate port array 'z' with size=-1, that is < 0\n"},
      {"COMPONENT top system INTERFACE INPUT PORT a : boolean;\n"
       "REFINEMENT SUB s : node; CONNECTION s.n := 1; CONNECTION s.a := a;\n"
       "COMPONENT node INTERFACE PARAMETER n : 0..3; PARAMETER ASSUMPTIONS n > 1; INPUT PORT a : boolean;\n"
       "REFINEMENT SUB l : array (n) of leaf;\n"
       "COMPONENT leaf INTERFACE INPUT PORT x : boolean;\n",
       "Error: component instantiation does not respect parameter assumption 'n > 1' at line 3\n"},
  };
  for (const auto& c : cases) {
    // Both cases fail, so inst stays null throughout the loop. Reading the messages empties them,
    // which keeps the first case's error out of the second comparison.
    EXPECT_FALSE(instantiated(c[0])) << c[0];
    EXPECT_EQ(w->errors(), c[1]) << c[0];
  }
}

}  // namespace
