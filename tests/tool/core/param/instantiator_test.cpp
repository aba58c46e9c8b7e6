// The instantiator of parametric architectures and its component definer:
// an architecture whose parameters are set by connections compiles into
// the one written by hand without parameters, instances with equal values
// share one component, and values, conflicts and missing values are
// handled as the compiler and the commands expect.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "tool/core/TeldCompile.h"
#include "tool/core/TeldSpecPrint.h"
#include "tool/core/TeldSyntacticCheck.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/param/TeldParamCompDefiner.h"
#include "tool/core/param/TeldParamUtilAssign.h"
#include "tool/core/teld_spec_fixture.h"
#include "teld_test_files.h"

namespace {

namespace fs = std::filesystem;

std::string inst_test_fixture(const char* name) {
  return teld_read_file(fs::path(TELD_SOURCE_DIR) / "tests/tool/qct" / name);
}

std::string inst_test_printed(TeldSpec_ptr spec) {
  std::FILE* file = std::tmpfile();
  TeldSpec_print(spec, file);
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
  std::fclose(file);
  return text;
}

class TeldInstantiatorTest : public ::testing::Test {
 protected:
  void SetUp() override { w = std::make_unique<TeldWorld>(); }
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
    bool ok = w->guarded([&] { inst = Teld_Instantiate(spec, TeldParamFileHandler_create(w->env, Olist_create())); });
    if (!ok) TeldSpec_destroy(spec);
    return ok;
  }

  TeldComponent_ptr component(const char* name) {
    return TeldSpec_get_component(TeldInstantiator_get_teld_spec(inst), w->atom(name));
  }

  std::unique_ptr<TeldWorld> w;
  std::vector<TeldSpec_ptr> specs;
  TeldInstantiator_ptr inst = nullptr;
};

TEST_F(TeldInstantiatorTest, ConnectionsSetTheParametersAndTheResultEqualsItsHandWrittenTwin) {
  TeldSpec_ptr parametric = compiled(inst_test_fixture("invalid/compile/param_banks.qct"));
  ASSERT_NE(parametric, nullptr) << w->errors();
  // The parameters stay declared in the concrete banks (their values
  // printed nowhere) and the connections that set them are gone.
  EXPECT_EQ(w->errors(),
            "Warning: in the refinement of component top the following ports are not connected:\n"
            "Warning: in the refinement of component bank the following ports are not connected:\ninput port n\n"
            "Warning: in the refinement of component bank_1 the following ports are not connected:\ninput port n\n");
  TeldSpec_ptr twin = compiled(inst_test_fixture("valid/param_banks_twin.qct"));
  ASSERT_NE(twin, nullptr) << w->errors();
  EXPECT_EQ(w->errors(), "");
  EXPECT_EQ(inst_test_printed(parametric), inst_test_printed(twin));
}

TEST_F(TeldInstantiatorTest, InstancesWithEqualValuesShareOneComponentAndOthersGetNumberedOnes) {
  ASSERT_TRUE(instantiated(inst_test_fixture("invalid/compile/param_banks.qct"))) << w->errors();
  TeldComponent_ptr top = TeldSpec_get_system(TeldInstantiator_get_teld_spec(inst));
  ASSERT_NE(top, nullptr);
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
  ASSERT_TRUE(instantiated(inst_test_fixture("invalid/compile/param_banks.qct"))) << w->errors();
  TeldComponent_ptr pristine = static_cast<TeldComponent_ptr>(
      find_assoc(TeldInstantiator_get_visited_types(inst), w->atom("bank")));
  ASSERT_NE(pristine, nullptr);
  node_ptr two = w->op(CONS, w->op(EQDEF, w->atom("n"), w->num(2)), Nil);
  TeldComponent_ptr first = nullptr;
  TeldComponent_ptr second = nullptr;
  ASSERT_TRUE(w->guarded([&] {
    first = TeldParamCompDefiner_define_component(inst, pristine, two);
    second = TeldParamCompDefiner_define_component(inst, pristine, two);
  })) << w->errors();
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
  ASSERT_TRUE(instantiated(text)) << w->errors();
  TeldComponent_ptr node = component("node");
  ASSERT_NE(node, nullptr);
  Olist_ptr contracts = TeldComponent_get_contract_list(node);
  ASSERT_EQ(Olist_get_size(contracts), 4);
  int k = -1;
  for (Oiter it = Olist_first(contracts); !Oiter_is_end(it); it = Oiter_next(it), ++k) {
    if (k < 0) continue;  // e, compiled first
    EXPECT_EQ(w->show(TeldContract_get_id(static_cast<TeldContract_ptr>(Oiter_element(it)))),
              "c[" + std::to_string(k) + "]");
  }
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
  EXPECT_EQ(Olist_get_size(TeldComponent_get_connection_list(top)), 2);
  Set_t not_required = TeldParamFileHandler_get_not_required_parameters(TeldInstantiator_get_param_file_handler(inst));
  EXPECT_TRUE(Set_IsMember(not_required, w->normal(w->op(DOT, w->atom("s"), w->atom("n")))));
  // m is an architecture parameter of top now, and has no value.
  ASSERT_TRUE(w->guarded([&] { TeldSyntacticCheck_check_param_instantiations(inst); }) == false);
  EXPECT_EQ(w->errors(),
            "Error: the following parameter were not instantiated:\n"
            "parameter: 'm', comptype: 'top'parameter: 'n', comptype: 'leafs'\n");
}

}  // namespace
