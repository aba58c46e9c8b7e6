// Parametric features recorded on components: SUB arrays and guarded
// sub-components, parametric ports, connections, contracts and
// refinements with what the instantiation has made concrete, architecture
// parameters and parameter assumptions, and their copies.
#include <algorithm>
#include <string>
#include <vector>

#include "tool/core/model/TeldSpec.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// Ring covers several ways a SUB can be declared: an open bound (node), a fixed bound with a true
// guard (sized), a computed bound (spare), a guard already decided (off), a guard that waits for n
// (maybe), and a plain one (p). The parameter assumption has to stay on the fifth line, since a
// test checks that number.
const char* const kParamRing =
    "COMPONENT ring system\n"
    "INTERFACE\n"
    "  PARAMETER n : integer;\n"
    "  PARAMETER m : integer;\n"
    "  PARAMETER ASSUMPTIONS n > m;\n"
    "  INPUT PORT go : boolean;\n"
    "REFINEMENT\n"
    "  SUB node : array (n) of station if n > 0;\n"
    "  SUB sized : array (3) of station if TRUE;\n"
    "  SUB spare : array (n + 1) of station;\n"
    "  SUB off : station if FALSE;\n"
    "  SUB maybe : station if n > 2;\n"
    "  SUB p : station;\n"
    "  DEFINE d := go & p.left;\n"
    "COMPONENT station\n"
    "INTERFACE INPUT PORT left : boolean;\n";

}  // namespace

// in_both runs a test body once per world. Nodes are taken from the w given to the body, so
// pointer comparisons stay within one world.
class TeldParamFeaturesTest : public TeldTwoWorldsTest {};

TEST_F(TeldParamFeaturesTest, SubArraysAndGuardedSubComponents) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(kParamRing);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr ring = TeldSpec_get_component(spec, w.atom("ring"));
    node_ptr station = w.atom("station");
    // An element of a SUB array has the array's element type; a plain
    // sub-component is answered elsewhere.
    EXPECT_EQ(TeldComponent_get_param_sub_type(ring, w.formula("node[3]")), station);
    // Guarded but not an array: the parametric lookup covers both.
    EXPECT_EQ(TeldComponent_get_param_sub_type(ring, w.atom("maybe")), station);
    EXPECT_EQ(TeldComponent_get_param_sub_type(ring, w.atom("p")), Nil);
    EXPECT_EQ(TeldComponent_get_sub_type_name(ring, w.atom("p")), station);
    EXPECT_EQ(TeldComponent_get_sub_array_type(ring, w.formula("node[1]")), station);
    EXPECT_EQ(TeldComponent_get_sub_array_type(ring, w.atom("off")), Nil);
    EXPECT_TRUE(TeldComponent_is_subcomponent_array(ring, w.atom("node")));
    EXPECT_FALSE(TeldComponent_is_subcomponent_array(ring, w.atom("maybe")));
    EXPECT_TRUE(TeldComponent_is_param_subcomponent(ring, w.formula("node[0]")));
    EXPECT_FALSE(TeldComponent_is_param_subcomponent(ring, w.atom("p")));
    EXPECT_EQ(w.show(TeldComponent_get_param_subcomp_guard(ring, w.atom("maybe"))), "n > 2");

    // Size: the bound when it is a number, else -1.
    EXPECT_EQ(TeldComponent_get_sub_array_size(ring, w.atom("sized")), 3);
    // n has no value yet, so the bound is not a number.
    EXPECT_EQ(TeldComponent_get_sub_array_size(ring, w.atom("node")), -1);
    EXPECT_EQ(w.show(TeldComponent_get_sub_array_size_node(ring, w.atom("spare"))), "n + 1");

    struct Case {
      const char* instance;
      bool instantiated;
    };
    // Instantiated means nothing is left to decide. p has no guard or bound; off has the constant
    // guard FALSE; sized has bound 3 and guard TRUE. maybe waits for n in its guard, node and
    // spare in their bounds, and node[2] follows its array. ghost isn't declared and gives false
    // as well.
    for (const Case& k : {Case{"p", true}, Case{"off", true}, Case{"maybe", false}, Case{"node", false},
                          Case{"node[2]", false}, Case{"sized", true}, Case{"spare", false}, Case{"ghost", false}}) {
      EXPECT_EQ(TeldComponent_is_param_subcomp_instantiated(ring, w.formula(k.instance)), k.instantiated) << k.instance;
    }
    // The six SUB lines name one type, and the set holds it once. The caller releases the set.
    Set_t types = TeldComponent_get_sub_component_types(ring);
    EXPECT_EQ(Set_GiveCardinality(types), 1);
    EXPECT_TRUE(Set_IsMember(types, station));
    Set_ReleaseSet(types);
    EXPECT_TRUE(TeldComponent_is_refined(ring));

    // Across types: the component of a parametric declaration (an array
    // element or a guarded instance); plain ones and unknown names give
    // none, and paths walk plain, else parametric, sub-components.
    TeldComponent_ptr station_comp = TeldSpec_get_component(spec, station);
    // Were this null, the equalities below could pass by comparing null with null.
    ASSERT_NE(station_comp, nullptr);
    EXPECT_EQ(TeldSpec_get_param_subcomponent(spec, ring, w.formula("node[3]")), station_comp);
    EXPECT_EQ(TeldSpec_get_param_subcomponent(spec, ring, w.atom("maybe")), station_comp);
    EXPECT_EQ(TeldSpec_get_param_subcomponent(spec, ring, w.atom("p")), nullptr);
    EXPECT_EQ(TeldSpec_get_param_subcomponent(spec, ring, w.atom("ghost")), nullptr);
    // The counterpart of the lookup above: the plain one doesn't see a guarded instance, and the
    // walk by symbol finds it by trying both.
    EXPECT_EQ(TeldSpec_get_subcomponent(spec, ring, w.atom("maybe")), nullptr);
    EXPECT_EQ(TeldSpec_get_subsubcomponent_by_symbol(spec, ring, w.atom("maybe")), station_comp);
    EXPECT_EQ(TeldSpec_get_subsubcomponent_by_symbol(spec, ring, w.atom("p")), station_comp);
    EXPECT_EQ(TeldSpec_get_subsubcomponent_by_symbol(spec, ring, w.atom("ghost")), nullptr);
    TeldSpec_destroy(spec);
  });
}

// Parameter values are stored first and written into the assumptions by a separate update; the
// joined form then shows the updated values.
TEST_F(TeldParamFeaturesTest, ArchitectureParametersRewriteAssumptionsOnTheirLines) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(kParamRing);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr ring = TeldSpec_get_component(spec, w.atom("ring"));
    EXPECT_FALSE(TeldComponent_contains_used_parameters(ring));
    // The list is fetched once and read again after the update, so the update has to change this
    // list in place.
    Olist_ptr assumptions = TeldComponent_get_parameter_assumptions(ring);
    auto* before = static_cast<node_ptr>(Oiter_element(Olist_first(assumptions)));
    const int line = node_get_lineno(before);
    EXPECT_EQ(line, 5);
    // One name written as a top-level dotted name: taken without the dot.
    node_ptr pairs = NodeMgr_cons(w.nodes, NodeMgr_cons(w.nodes, w.atom("n"), w.num(3)),
                                  NodeMgr_cons(w.nodes, NodeMgr_cons(w.nodes, w.top("m"), w.num(2)), Nil));
    // pairs is a Nil-ended list of name and value conses: (n . 3), (m . 2).
    TeldComponent_add_arch_parameters_from_cons(ring, pairs);
    EXPECT_TRUE(TeldComponent_contains_used_parameters(ring));
    // m was given as a top-level dotted name and is found by its bare atom.
    EXPECT_EQ(TeldComponent_get_arch_parameter_value(ring, w.atom("m")), w.num(2));
    TeldComponent_update_parameter_assumptions(ring);
    auto* after = static_cast<node_ptr>(Oiter_element(Olist_first(assumptions)));
    // n > m becomes 3 > 2: the values are put in, but the comparison isn't evaluated to TRUE.
    EXPECT_EQ(w.show(after), "3 > 2");
    EXPECT_EQ(node_get_lineno(after), line);
    EXPECT_EQ(w.show(TeldComponent_get_joined_parameter_assumptions(ring)), "3 > 2");

    TeldComponent_ptr station = TeldSpec_get_component(spec, w.atom("station"));
    // station has no assumptions, and an empty join is TRUE, the neutral element of conjunction.
    EXPECT_EQ(node_get_type(TeldComponent_get_joined_parameter_assumptions(station)), TRUE);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldParamFeaturesTest, DefinesAndParametersInExpressions) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(kParamRing);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr ring = TeldSpec_get_component(spec, w.atom("ring"));
    // One level: the body is not expanded again; a context is dropped.
    EXPECT_EQ(w.show(TeldComponent_replace_define_in_expr(ring, w.formula("d | go"))),
              w.show(w.formula("(go & p.left) | go")));
    // x.d loses its prefix x and then d gives way to its body, go & p.left; the prefix isn't put
    // on the names of the body.
    EXPECT_EQ(w.show(TeldComponent_replace_define_in_expr(ring, w.formula("x.d"))), w.show(w.formula("go & p.left")));
    EXPECT_EQ(TeldComponent_replace_define_in_expr(ring, Nil), Nil);
    // Parameters count, ports do not: n is a parameter, go and p.left are ports. Numbers and Nil
    // contain no symbol.
    EXPECT_TRUE(TeldComponent_expr_contains_symbol_param(ring, w.formula("n > 1")));
    EXPECT_FALSE(TeldComponent_expr_contains_symbol_param(ring, w.formula("go & p.left")));
    EXPECT_TRUE(TeldComponent_expr_contains_symbol_param(ring, w.atom("n")));
    EXPECT_FALSE(TeldComponent_expr_contains_symbol_param(ring, w.num(3)));
    EXPECT_FALSE(TeldComponent_expr_contains_symbol_param(ring, Nil));
    TeldSpec_destroy(spec);
  });
}

// Fills a component with one kind of parametric record after another, marks some as instantiated,
// then copies it and destroys the source, so what is read afterwards has to live in the copy.
TEST_F(TeldParamFeaturesTest, PortsConnectionsContractsAndRefinementsSurviveCopies) {
  in_both([&](TeldWorld& w) {
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    TeldComponent_set_name(comp, w.atom("ring"));
    node_ptr out_port = w.op(
        TELD_GUARDED_DECL,
        w.op(TELD_IO_PORT, NODE_FROM_INT(TELD_DIRECTION_OUTPUT), w.op(TELD_PORT, w.atom("tokens"), w.op(BOOLEAN, Nil))),
        w.formula("n > 0"));
    node_ptr param = w.op(TELD_GUARDED_DECL, w.op(TELD_PARAMETER, w.atom("k"), w.op(INT, Nil)), Nil);
    TeldComponent_add_param_port(comp, out_port);
    TeldComponent_add_param_port(comp, param);
    EXPECT_EQ(TeldComponent_get_param_port(comp, w.atom("tokens")), out_port);
    EXPECT_TRUE(TeldComponent_is_param_port(comp, w.atom("k")));
    EXPECT_EQ(TeldComponent_get_param_var_direction(comp, w.atom("tokens")), TELD_DIRECTION_OUTPUT);
    // With no direction recorded, a parameter counts as an input. The dotted form of the name is
    // accepted too.
    EXPECT_EQ(TeldComponent_get_param_var_direction(comp, w.top("k")), TELD_DIRECTION_INPUT);
    // The mark is set and asked for by the declaration node, not by its name.
    TeldComponent_add_instantiated_param_port(comp, param);
    EXPECT_TRUE(TeldComponent_is_param_port_instantiated(comp, param));
    EXPECT_FALSE(TeldComponent_is_param_port_instantiated(comp, out_port));

    // Two connections with one marked, so the copy can be checked for marking the right one.
    // nullptr stands where a list of iteration bounds could go.
    ParamTeldConnection_ptr done = ParamTeldConnection_create(w.env, w.atom("a"), w.atom("b"), Nil, nullptr);
    ParamTeldConnection_ptr open = ParamTeldConnection_create(w.env, w.atom("c"), w.atom("d"), Nil, nullptr);
    TeldComponent_add_param_connection(comp, done);
    TeldComponent_add_param_connection(comp, open);
    TeldComponent_add_instantiated_param_connection(comp, done);

    // An iteration bound is cut out of a parsed big_and, whose cdr holds it; the body a is just
    // there to make the text a formula.
    node_ptr bound = cdr(w.formula("big_and(for 0 <= i < n, a)"));
    TeldComponent_add_param_contract(
        comp, ParamTeldContract_create(w.env, w.atom("each"), w.atom("i"), w.formula("TRUE"), w.formula("go"), Nil,
                                       IterationBound_create(w.env, bound)));
    // An indexed name falls back on its base.
    ParamTeldContract_ptr each = TeldComponent_get_param_contract(comp, w.formula("each[2]"));
    ASSERT_NE(each, nullptr);
    TeldComponent_add_instantiated_param_contract(comp, w.formula("each[2]"));
    EXPECT_TRUE(TeldComponent_is_param_contract_instantiated(comp, w.formula("each[2]")));

    // The refinement of a parametric contract is recorded under its header node, that of one under
    // a plain name.
    node_ptr header = ParamTeldContract_get_header_node(each);
    EXPECT_FALSE(TeldComponent_has_contract_refinement(comp));
    TeldComponent_add_param_refinedby(comp, header, Set_MakeSingleton(w.formula("node.c")));
    TeldComponent_add_param_refinedby(comp, w.atom("one"), Set_MakeSingleton(w.formula("first.c")));
    EXPECT_TRUE(TeldComponent_has_contract_refinement(comp));
    EXPECT_TRUE(TeldComponent_is_refined(comp));
    TeldComponent_remove_param_refinedby(comp, w.atom("one"));
    EXPECT_FALSE(TeldComponent_is_param_contract_refined(comp, w.atom("one")));
    // Marked by the bare name, queried by the header: both forms lead to the same entry.
    TeldComponent_add_instantiated_param_refinedby(comp, w.atom("each"));
    EXPECT_TRUE(TeldComponent_is_param_refinedby_instantiated(comp, header));

    TeldComponent_ptr copy = TeldComponent_copy(comp);
    TeldComponent_destroy(comp);
    Olist_ptr connections = TeldComponent_get_param_connections(copy);
    ASSERT_EQ(Olist_get_size(connections), 2);
    auto* copied_done = static_cast<ParamTeldConnection_ptr>(Oiter_element(Olist_first(connections)));
    auto* copied_open = static_cast<ParamTeldConnection_ptr>(Oiter_element(Oiter_next(Olist_first(connections))));
    // done is freed by now and is compared just as an address. The copy was made while it was
    // alive, so different addresses mean different objects.
    EXPECT_NE(copied_done, done);
    // The marks must be carried over to the copied connections: a mark still naming the source's
    // done would not match copied_done.
    EXPECT_TRUE(TeldComponent_is_param_connection_instantiated(copy, copied_done));
    EXPECT_FALSE(TeldComponent_is_param_connection_instantiated(copy, copied_open));
    EXPECT_EQ(w.show(ParamTeldConnection_get_left_side(copied_done)), "a");
    ParamTeldContract_ptr copied_each = TeldComponent_get_param_contract(copy, w.atom("each"));
    ASSERT_NE(copied_each, nullptr);
    EXPECT_EQ(w.show(ParamTeldContract_get_guarantee(copied_each)), "go");
    EXPECT_TRUE(TeldComponent_is_param_contract_refined(copy, header));
    // Declaration nodes are shared with the copy, unlike the connections, which are copied as
    // records of the component.
    EXPECT_EQ(TeldComponent_get_param_port(copy, w.atom("tokens")), out_port);
    EXPECT_TRUE(TeldComponent_is_param_port_instantiated(copy, param));
    TeldComponent_normalize(copy);
    TeldComponent_destroy(copy);
  });
}

TEST_F(TeldParamFeaturesTest, PortTypesWithANameInTheirRangeAreParametric) {
  in_both([&](TeldWorld& w) {
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    node_ptr boolean = w.op(BOOLEAN, Nil);
    auto port = [&](node_ptr type) { return w.op(TELD_PORT, w.atom("x"), type); };
    // The upper bound is the name n, so the range isn't fixed.
    node_ptr by_n = port(w.op(ARRAY_TYPE, w.op(TWODOTS, w.num(0), w.atom("n")), boolean));
    EXPECT_TRUE(TeldParamUtil_is_port_type_parametric(comp, by_n));
    EXPECT_EQ(w.show(TeldParamUtil_get_param_port_type(comp, by_n)), "0 .. n");
    // Below an outer array of fixed size, too.
    node_ptr nested = port(w.op(ARRAY_TYPE, w.op(TWODOTS, w.num(0), w.num(1)),
                                w.op(ARRAY_TYPE, w.op(TWODOTS, w.num(0), w.atom("m")), boolean)));
    EXPECT_TRUE(TeldParamUtil_is_port_type_parametric(comp, nested));
    // Numbers at both ends leave nothing open, and a boolean has no range at all.
    EXPECT_FALSE(TeldParamUtil_is_port_type_parametric(
        comp, port(w.op(ARRAY_TYPE, w.op(TWODOTS, w.num(0), w.num(3)), boolean))));
    EXPECT_FALSE(TeldParamUtil_is_port_type_parametric(comp, port(boolean)));
    TeldComponent_destroy(comp);
  });
}

TEST_F(TeldParamFeaturesTest, IndexVariablesComeAndGoFromTheInternalLayer) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(kParamRing);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr ring = TeldSpec_get_component(spec, w.atom("ring"));
    auto bound = [&](const char* text) {
      return cdr(w.formula(std::string("big_and(for ").append(text).append(", a)")));
    };
    Olist_ptr bounds = Olist_create();
    Olist_append(bounds, bound("0 <= i < n"));
    // Two sources of index variables: i comes from the bounds list, j from the big_or inside the
    // right side.
    ParamTeldConnection_ptr pc = ParamTeldConnection_create(w.env, w.formula("node[i].left"),
                                                            w.formula("big_or(for 0 <= j < 2, go)"), Nil, bounds);
    TeldComponent_add_param_connection(ring, pc);
    TeldComponent_add_param_contract(
        ring, ParamTeldContract_create(w.env, w.atom("each"), w.atom("k"), w.formula("TRUE"), w.formula("go"), Nil,
                                       IterationBound_create(w.env, bound("0 <= k < n"))));
    Set_t refining =
        Set_MakeSingleton(ParamNodes_create_refinedby_body(w.nodes, w.formula("node.c"), bound("0 <= r < n"), Nil));
    TeldComponent_add_param_refinedby(ring, w.atom("one"), refining);

    SymbTable_ptr st = TeldComponent_get_symb_table(ring);
    SymbLayer_ptr internal = SymbTable_get_layer(st, TELD_INTERNAL_LAYER);
    // The count is the baseline: adding and then removing has to bring the layer back to it.
    const int before = SymbLayer_get_symbols_num(internal);
    TeldParamUtil_add_param_connection_indexes_to_symbtable(st, TELD_INTERNAL_LAYER, pc);
    EXPECT_TRUE(TeldComponent_is_symbol_define(ring, w.atom("i")));
    EXPECT_TRUE(TeldComponent_is_symbol_define(ring, w.atom("j")));
    TeldParamUtil_remove_param_connection_indexes_from_symbtable(st, TELD_INTERNAL_LAYER, pc);
    EXPECT_FALSE(TeldComponent_is_symbol_declared(ring, w.atom("i")));
    EXPECT_EQ(SymbLayer_get_symbols_num(internal), before);

    Set_t all = TeldParamUtil_get_all_indexes_from_component(ring);
    std::vector<std::string> names;
    for (Set_Iterator_t s = Set_GetFirstIter(all); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
      names.push_back(w.show(static_cast<node_ptr>(Set_GetMember(all, s))));
    }
    Set_ReleaseSet(all);
    // Sorted, since the order of the set is not under test.
    std::sort(names.begin(), names.end());
    // j is absent: it is bound inside an expression of the connection, and the collection takes
    // indexes from the iteration bounds of connections, contracts and refinements.
    EXPECT_EQ(names, (std::vector<std::string>{"i", "k", "r"}));
    TeldParamUtil_add_all_indexes_to_component_symbtable(ring);
    EXPECT_TRUE(TeldComponent_is_symbol_define(ring, w.atom("k")));
    TeldParamUtil_remove_all_indexes_to_component_symbtable(ring);
    EXPECT_EQ(SymbLayer_get_symbols_num(internal), before);
    TeldSpec_destroy(spec);
  });
}
