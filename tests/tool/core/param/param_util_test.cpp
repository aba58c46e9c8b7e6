// Parametric ports made concrete, sub-instances and their parameters, and
// index variables declared for a while in a component's symbol table.
#include <memory>
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// Compiles one small parametric architecture for each test and calls the parameter helpers
// directly on its component top, without instantiating it. The fixture keeps the compiled
// specification and top, and the tests read the parametric ports, sub-instances and connections
// stored there. Port declarations with a numeric size are built by hand, so making a port concrete
// is tested without a resolver run. The index test adds names to top's symbol table and takes them
// out again.
const char* const kParamUtilSpec =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  PARAMETER n : integer;\n"
    "  INPUT PORT a : boolean;\n"
    "  OUTPUT PORT sized : array (n) of boolean;\n"
    "REFINEMENT\n"
    "  SUB s : leaf;\n"
    "  SUB arr : array (n) of leaf;\n"
    "  CONNECTION arr[i].x := a for 0 <= i < n;\n"
    "  CONNECTION s.x := big_or(for 0 <= j < n, arr[j].y);\n"
    "COMPONENT leaf\n"
    "INTERFACE\n"
    "  PARAMETER k : integer;\n"
    "  INPUT PORT x : boolean;\n"
    "  OUTPUT PORT y : boolean;\n";

class ParamUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<TeldWorld>();
    spec = w->compile(kParamUtilSpec, true);
    ASSERT_NE(spec, nullptr) << w->errors();
    top = TeldSpec_get_component(spec, w->atom("top"));
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped at its assertion, so spec may still be null here. The
    // specification is destroyed while the world that compiled it still exists.
    if (spec != nullptr) TeldSpec_destroy(spec);
    w.reset();
  }
  // The declaration of the parametric port sized, its range's upper end
  // replaced by a number as the resolver leaves it.
  node_ptr sized_with(int size) {
    node_ptr guarded = static_cast<node_ptr>(Oiter_element(Olist_first(TeldComponent_get_param_ports(top))));
    node_ptr decl = ParamNodes_check_param_port_instance(guarded);
    node_ptr pair = cdr(decl);
    node_ptr type = cdr(pair);
    // The lower end is kept and the upper end becomes the size itself, not the last index: size 4
    // gives 0 .. 4.
    node_ptr range = w->op(TWODOTS, car(car(type)), w->num(size));
    // New nodes are built rather than the stored declaration changed, so one test can ask for
    // several sizes in turn.
    node_ptr concrete =
        w->op(TELD_IO_PORT, car(decl), w->op(node_get_type(pair), car(pair), w->op(ARRAY_TYPE, range, cdr(type))));
    return w->op(TELD_GUARDED_DECL, concrete, cdr(guarded));
  }

  std::unique_ptr<TeldWorld> w;
  TeldSpec_ptr spec = nullptr;
  TeldComponent_ptr top = nullptr;
};

TEST_F(ParamUtilTest, ParametricPortsBecomeConcreteOrVanish) {
  node_ptr guarded = static_cast<node_ptr>(Oiter_element(Olist_first(TeldComponent_get_param_ports(top))));
  // While the size is a parameter the port stays parametric.
  EXPECT_EQ(TeldParamUtil_parse_param_port(top, guarded), Nil);
  node_ptr four = TeldParamUtil_parse_param_port(top, sized_with(4));
  ASSERT_NE(four, Nil);
  node_ptr type = TeldComponent_get_port_type(top, four);
  EXPECT_EQ(node_get_type(type), ARRAY_TYPE);
  EXPECT_EQ(w->show(car(type)), "0 .. 3");
  // Nil stands for two outcomes: a size still unknown, as above, and a size of 0, where the port
  // vanishes without an error. Only a negative size is reported.
  EXPECT_EQ(TeldParamUtil_parse_param_port(top, sized_with(0)), Nil);
  EXPECT_FALSE(w->guarded([&] { TeldParamUtil_parse_param_port(top, sized_with(-2)); }));
  const std::string report = w->errors();
  EXPECT_NE(report.find("cannot instantiate port array 'sized' with size = -2\n"), std::string::npos) << report;
}

TEST_F(ParamUtilTest, SubInstancesAndTheirParameters) {
  TeldComponent_ptr leaf = TeldSpec_get_component(spec, w->atom("leaf"));
  EXPECT_EQ(TeldParamUtil_get_param_subcomp(spec, top, w->atom("s")), leaf);
  // n has no value here, so the element is found by its array's type and the index 2 is not held
  // against a size.
  EXPECT_EQ(TeldParamUtil_get_param_subcomp(spec, top, w->formula("arr[2]")), leaf);
  EXPECT_EQ(TeldParamUtil_get_param_subcomp(spec, top, w->atom("ghost")), nullptr);
  EXPECT_TRUE(TeldParamUtil_is_subcomp_parameter(spec, top, w->formula("s.k")));
  EXPECT_TRUE(TeldParamUtil_is_subcomp_parameter(spec, top, w->formula("arr[1].k")));
  // x is a port, z is not declared in leaf, n is top's own parameter and ghost is no sub-instance:
  // each gives false, not an error.
  EXPECT_FALSE(TeldParamUtil_is_subcomp_parameter(spec, top, w->formula("s.x")));
  EXPECT_FALSE(TeldParamUtil_is_subcomp_parameter(spec, top, w->formula("s.z")));
  EXPECT_FALSE(TeldParamUtil_is_subcomp_parameter(spec, top, w->atom("n")));
  EXPECT_FALSE(TeldParamUtil_is_subcomp_parameter(spec, top, w->formula("ghost.k")));
}

TEST_F(ParamUtilTest, IndexVariablesComeAndGo) {
  Set_t indexes = TeldParamUtil_get_all_indexes_from_component(top);
  // j is not counted: it belongs to the big_or on the right side of the other connection, though
  // the loop below declares it too.
  EXPECT_EQ(Set_GiveCardinality(indexes), 1);  // i of the iterated connection
  Set_ReleaseSet(indexes);
  SymbTable_ptr st = TeldComponent_get_symb_table(top);
  auto declared = [&](const char* name) {
    return SymbTable_is_symbol_declared(st, TeldSymbTable_resolve_symbol(st, w->atom(name), Nil));
  };
  Olist_ptr connections = TeldComponent_get_param_connections(top);
  for (Oiter it = Olist_first(connections); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* pc = static_cast<ParamTeldConnection_ptr>(Oiter_element(it));
    TeldParamUtil_add_param_connection_indexes_to_symbtable(st, TELD_INTERNAL_LAYER, pc);
  }
  EXPECT_TRUE(declared("i"));
  EXPECT_TRUE(declared("j"));
  // Removal walks the same list on the same layer as the adding loop, so neither name is left when
  // the component-wide pair is tried.
  for (Oiter it = Olist_first(connections); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* pc = static_cast<ParamTeldConnection_ptr>(Oiter_element(it));
    TeldParamUtil_remove_param_connection_indexes_from_symbtable(st, TELD_INTERNAL_LAYER, pc);
  }
  EXPECT_FALSE(declared("i"));
  EXPECT_FALSE(declared("j"));
  TeldParamUtil_add_all_indexes_to_component_symbtable(top);
  EXPECT_TRUE(declared("i"));
  TeldParamUtil_remove_all_indexes_to_component_symbtable(top);
  EXPECT_FALSE(declared("i"));
}

}  // namespace
