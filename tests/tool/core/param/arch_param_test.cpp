// Architecture parameters: which parameters the collector finds in
// structural positions, how connections lift the role to the parents, and
// the table's answers for copies and for parameters still without value.
#include <set>
#include <string>

#include "tool/core/param/param_inst_fixture.h"

class ArchParamTest : public ParamInstTest {};

namespace {

using Names = std::set<std::string>;

const char* const kArchPositions =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  PARAMETER n : integer;\n"
    "  PARAMETER m : integer;\n"
    "  PARAMETER k : integer;\n"
    "  PARAMETER g : integer;\n"
    "  PARAMETER a : integer;\n"
    "  PARAMETER free : integer;\n"
    "  PARAMETER ASSUMPTIONS a > 0;\n"
    "  INPUT PORT go : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT plain\n"
    "    assume : free > 2;\n"
    "    guarantee : G (go -> big_or(for 0 <= i < m, cell[i].q));\n"
    "REFINEMENT\n"
    "  DEFINE d := k + 1;\n"
    "  SUB cell : array (n) of leaf;\n"
    "  SUB extra : leaf if d > 2;\n"
    "  CONNECTION cell[i].p := go if g > 0 for 0 <= i < n;\n"
    "  CONNECTION out := cell[0].q;\n"
    "  CONTRACT plain REFINEDBY cell[0].c;\n"
    "COMPONENT leaf\n"
    "INTERFACE\n"
    "  PARAMETER width : integer;\n"
    "  INPUT PORT p : boolean;\n"
    "  OUTPUT PORT q : boolean;\n"
    "  CONTRACT c\n"
    "    assume : width > 0;\n"
    "    guarantee : G (p -> q);\n";

}  // namespace

TEST_F(ArchParamTest, StructuralPositionsMakeArchitectureParameters) {
  ASSERT_NO_FATAL_FAILURE(load(kArchPositions));
  // n sizes an array, m bounds an iterative formula, k reaches a guard
  // through a DEFINE, g guards a connection, a is a parameter assumption;
  // free occurs only in an assumption of a contract.
  EXPECT_EQ(params("top"), (Names{"n", "m", "k", "g", "a"}));
  EXPECT_TRUE(TeldArchParamHandler_is_an_arch_parameter(inst, comp("top"), w->atom("k")));
  EXPECT_FALSE(TeldArchParamHandler_is_an_arch_parameter(inst, comp("top"), w->atom("free")));
  // A type without structural use of its parameters has no entry.
  EXPECT_EQ(TeldArchParamHandler_get_component_arch_parameters(inst, comp("leaf")), nullptr);
  EXPECT_FALSE(TeldArchParamHandler_is_component_parametric(inst, comp("leaf")));
  EXPECT_FALSE(TeldArchParamHandler_is_an_arch_parameter(inst, comp("leaf"), w->atom("width")));
  EXPECT_TRUE(TeldArchParamHandler_is_component_parametric(inst, comp("top")));

  Set_t collected = ArchParameterCollector_collect(spec);
  EXPECT_EQ(printed(collected), (Names{"top.n", "top.m", "top.k", "top.g", "top.a"}));
  Set_ReleaseSet(collected);
}

namespace {

// Three levels: each passes a size down through a connection; the bottom
// sizes an array with it. mid also has a parameter set by a connection
// that is ordinary in its type.
const char* const kArchChain =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  PARAMETER size : integer;\n"
    "  PARAMETER other : integer;\n"
    "REFINEMENT\n"
    "  SUB m : mid;\n"
    "  CONNECTION m.n := size + 1;\n"
    "  CONNECTION m.o := other;\n"
    "COMPONENT mid\n"
    "INTERFACE\n"
    "  PARAMETER n : integer;\n"
    "  PARAMETER o : integer;\n"
    "REFINEMENT\n"
    "  SUB b : bottom;\n"
    "  CONNECTION b.w := n;\n"
    "COMPONENT bottom\n"
    "INTERFACE\n"
    "  PARAMETER w : integer;\n"
    "REFINEMENT\n"
    "  SUB cells : array (w) of cell;\n"
    "COMPONENT cell\n"
    "INTERFACE\n"
    "  INPUT PORT p : boolean;\n";

}  // namespace

TEST_F(ArchParamTest, ConnectionsLiftTheRoleUpTheTree) {
  ASSERT_NO_FATAL_FAILURE(load(kArchChain));
  EXPECT_EQ(params("bottom"), (Names{"w"}));
  EXPECT_EQ(params("mid"), (Names{"n"}));
  // size sets an architecture parameter below; other sets an ordinary one.
  EXPECT_EQ(params("top"), (Names{"size"}));
}

TEST_F(ArchParamTest, CopiesShareTheEntryOfTheirTypeAndMissingValuesAreListed) {
  ASSERT_NO_FATAL_FAILURE(load(kArchChain));
  Set_t missing = TeldArchParamHandler_get_non_instantiated_parameters(inst);
  EXPECT_EQ(printed(missing), (Names{"top.size", "mid.n", "bottom.w"}));
  Set_ReleaseSet(missing);

  TeldComponent_add_arch_parameter(comp("mid"), w->atom("n"), w->num(3));
  TeldComponent_ptr copy = TeldComponent_copy(comp("bottom"));
  TeldComponent_set_name(copy, w->atom("bottom_1"));
  ASSERT_EQ(TeldComponent_get_original_name(copy), w->atom("bottom"));
  EXPECT_TRUE(TeldArchParamHandler_is_an_arch_parameter(inst, copy, w->atom("w")));
  TeldComponent_add_arch_parameter(copy, w->atom("w"), w->num(4));
  TeldSpec_add_component(spec, copy);

  // The copy has its value; the type itself and the system still lack theirs.
  missing = TeldArchParamHandler_get_non_instantiated_parameters(inst);
  EXPECT_EQ(printed(missing), (Names{"top.size", "bottom.w"}));
  Set_ReleaseSet(missing);
}
