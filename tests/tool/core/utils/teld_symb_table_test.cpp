// Component symbol tables: merging a component's layers into another table
// under an instance context, the export of a layer into a hierarchy node
// and the flat hierarchy of a table's variables.
#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// Checks how a component's interface layer is carried into other structures: merged into another
// symbol table, then read back through that table, through a flat hierarchy built from it, or
// through a hierarchy node. Specifications are read from text inside a world handed over by
// in_both, and each test destroys the specification it read. The merging tests share one text and
// one helper that wraps the source layer in a list and runs the merge guarded. Results are
// compared as printed names in iteration order, or by looking up nodes built the way the merge
// should build them.
class TeldSymbTableTest : public TeldTwoWorldsTest {
 protected:
  // The mask is handed to the iterator, so only symbols of the wanted kinds are visited. Names
  // come out in iteration order, and callers compare whole vectors, so a change of that order
  // fails them as well.
  static std::vector<std::string> symbols_of(TeldWorld& w, SymbLayer_ptr layer, unsigned mask) {
    std::vector<std::string> out;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, mask); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      out.push_back(w.show(SymbLayer_iter_get_symbol(layer, &it)));
    }
    return out;
  }
  // Merges the interface layer of from into to's layer (or a new layer of
  // the same name when layer_name is null) under context; false when the
  // merge was aborted.
  static bool merge(TeldWorld& w, SymbTable_ptr to, TeldComponent_ptr from, const char* layer_name, node_ptr context,
                    bool only_if_free, Set_t excluded = nullptr) {
    Olist_ptr layers = Olist_create();
    Olist_append(layers, SymbTable_get_layer(TeldComponent_get_symb_table(from), TELD_INTERFACE_LAYER));
    // A null target asks the merge to make the layer itself; otherwise the layer must already be
    // in the destination table.
    SymbLayer_ptr target = layer_name != nullptr ? SymbTable_get_layer(to, layer_name) : nullptr;
    const bool done = w.guarded([&] {
      Teld_merge_symb_tables(to, TeldComponent_get_symb_table(from), layers, target, context, excluded, only_if_free);
    });
    // The list is freed out here, not in the guarded lambda, so that an aborted merge releases it
    // too.
    Olist_destroy(layers);
    return done;
  }
};

// Top's mode and Sub's state share the values idle and busy, so a merge meets constants that Top
// already has. Sub offers a noncontinuous input, an array, a define over two ports and a function
// parameter, each of which needs its own handling under a context.
const char* const kTeldMergeSpec =
    "COMPONENT Top system INTERFACE\n"
    "  INPUT PORT mode : {idle, busy};\n"
    "REFINEMENT\n"
    "  SUB s : Sub;\n"
    "COMPONENT Sub INTERFACE\n"
    "  INPUT PORT x : boolean noncontinuous;\n"
    "  OUTPUT PORT state : {idle, busy};\n"
    "  PARAMETER k : boolean;\n"
    "  OUTPUT PORT arr : array 0..1 of boolean;\n"
    "  DEFINE ready := state = idle & x;\n"
    "  PARAMETER f : real * boolean -> real;\n";

TEST_F(TeldSymbTableTest, MergingPutsTheSymbolsUnderTheInstanceContext) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldMergeSpec);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr top = TeldSpec_get_system(spec);
    TeldComponent_ptr sub = TeldSpec_get_component(spec, w.atom("Sub"));
    SymbTable_ptr st = TeldComponent_get_symb_table(top);
    // Counted before the merge, because the check below is on the growth and not on the total.
    const int constants = SymbTable_get_constants_num(st);
    node_ptr s = w.top("s");
    ASSERT_TRUE(merge(w, st, sub, TELD_SUB_COMPONENTS_LAYER, s, false)) << w.errors();
    SymbLayer_ptr layer = SymbTable_get_layer(st, TELD_SUB_COMPONENTS_LAYER);
    // Symbols follow the order of declaration in Sub. The array yields three names: arr itself and
    // one for each index of 0..1.
    EXPECT_EQ(symbols_of(w, layer, STT_ALL & ~STT_CONSTANT),
              (std::vector<std::string>{"s.x", "s.state", "s.k", "s.arr", "s.arr[0]", "s.arr[1]", "s.ready", "s.f"}));
    // The enumeration values are constants of the top already: only the
    // bounds of the array's range are new.
    EXPECT_EQ(SymbTable_get_constants_num(st), constants + 2);
    EXPECT_EQ(symbols_of(w, layer, STT_CONSTANT), (std::vector<std::string>{"0", "1"}));
    // A merged name is a DOT node with the instance on the left and the bare atom on the right, as
    // in s.x.
    auto dotted = [&](const char* name) { return w.op(DOT, s, w.atom(name)); };
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, dotted("x")));
    EXPECT_TRUE(SymbTable_is_var_non_continuous(st, dotted("x")));
    EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, dotted("k")));
    EXPECT_TRUE(SymbTable_is_symbol_variable_array(st, dotted("arr")));
    // A function parameter is declared in the instance's context.
    EXPECT_TRUE(SymbTable_is_symbol_function(st, dotted("f")));
    EXPECT_EQ(SymbTable_get_function_context(st, dotted("f")), s);
    EXPECT_TRUE(TeldComponent_is_symbol_parameter(sub, w.atom("f")));
    EXPECT_TRUE(TeldComponent_is_symbol_function(sub, w.atom("f")));
    // A define keeps its body and takes the context.
    EXPECT_EQ(SymbTable_get_define_body(st, dotted("ready")),
              SymbTable_get_define_body(TeldComponent_get_symb_table(sub), w.top("ready")));
    // The shared body still says state and x; the context s is what makes them mean s.state and
    // s.x.
    EXPECT_EQ(SymbTable_get_define_context(st, dotted("ready")), s);
    EXPECT_TRUE(TeldComponent_is_subcomponent_symbol(top, dotted("state")));
    EXPECT_EQ(w.errors(), "");
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldSymbTableTest, OnlyIfFreeSkipsKnownNamesSilentlyButMarksThem) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldMergeSpec);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr top = TeldSpec_get_system(spec);
    TeldComponent_ptr sub = TeldSpec_get_component(spec, w.atom("Sub"));
    SymbTable_ptr st = TeldComponent_get_symb_table(top);
    SymbLayer_ptr layer = SymbTable_get_layer(st, TELD_SUB_COMPONENTS_LAYER);
    node_ptr known = w.op(DOT, w.top("s"), w.atom("x"));
    // Declared by hand without the noncontinuous mark, so the mark found after the merge can only
    // have come from the merge.
    SymbLayer_declare_state_var(layer, known, SymbTablePkg_boolean_type(w.env));
    // The excluded name is k as Sub's own table knows it, not s.k: exclusion goes by the source
    // name, before the context is applied.
    Set_t excluded = Set_MakeSingleton(w.top("k"));

    ASSERT_TRUE(merge(w, st, sub, TELD_SUB_COMPONENTS_LAYER, w.top("s"), true, excluded));
    EXPECT_EQ(w.errors(), "");
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, known));  // left as it was
    EXPECT_TRUE(SymbTable_is_var_non_continuous(st, known));
    EXPECT_FALSE(SymbTable_is_symbol_declared(st, w.op(DOT, w.top("s"), w.atom("k"))));
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, w.op(DOT, w.top("s"), w.atom("state"))));
    // A second merge finds everything known and adds nothing.
    const int symbols = SymbTable_get_symbols_num(st);
    // The exclusion must be passed again, otherwise s.k would still be free and the symbol count
    // would grow.
    ASSERT_TRUE(merge(w, st, sub, TELD_SUB_COMPONENTS_LAYER, w.top("s"), true, excluded));
    EXPECT_EQ(SymbTable_get_symbols_num(st), symbols);
    EXPECT_EQ(w.errors(), "");
    Set_ReleaseSet(excluded);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldSymbTableTest, MergingIntoANewLayerAndWithAnEmptyContext) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldMergeSpec);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr sub = TeldSpec_get_component(spec, w.atom("Sub"));
    SymbTable_ptr st = TeldSymbTable_create(w.env);
    ASSERT_TRUE(merge(w, st, sub, nullptr, Nil, false)) << w.errors();
    // A layer of the source's name, in the class of the same name.
    ASSERT_TRUE(SymbTable_has_layer(st, TELD_INTERFACE_LAYER));
    EXPECT_TRUE(SymbTable_is_layer_in_class(st, TELD_INTERFACE_LAYER, TELD_MODEL_CLASS));
    // An empty context leaves nil-context names.
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, w.top("x")));
    // Either form of the constant's name is accepted, with the nil context or as a bare atom.
    EXPECT_TRUE(SymbTable_is_symbol_constant(st, w.top("idle")) || SymbTable_is_symbol_constant(st, w.atom("idle")));

    FlatHierarchy_ptr fh = qct_create_flat_hierarchy_with_language(w.env, st);
    // Neither arr itself, the define ready nor the function f counts as a variable here.
    EXPECT_EQ(Set_GiveCardinality(FlatHierarchy_get_vars(fh)), 5);  // x, state, k, arr[0], arr[1]
    EXPECT_TRUE(SymbTable_is_symbol_function(st, w.top("f")));
    // The hierarchy was built from st, so it goes before the table does.
    FlatHierarchy_destroy(fh);
    TeldSymbTable_destroy(st);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldSymbTableTest, LayersExportToHierarchyNodes) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(
        "COMPONENT c INTERFACE\n"
        "  INPUT PORT e : event;\n"
        "  OUTPUT PORT o : 0..2;\n"
        "  PARAMETER k : boolean;\n"
        "  DEFINE d := o = 1;\n");
    ASSERT_NE(spec, nullptr);
    SymbTable_ptr st = TeldComponent_get_symb_table(TeldSpec_get_component(spec, w.atom("c")));
    HrcNode_ptr node = HrcNode_create(w.env);
    TeldSymbTable_add_symbols_to_hrc(st, TELD_INTERFACE_LAYER, node);
    // Elements are pairs: car holds the bare name, cdr the type of a variable or the body of a
    // define. Taking the first element needs a non-empty list, hence the ASSERT on each count
    // beforehand.
    auto first = [](Oiter it) { return static_cast<node_ptr>(Oiter_element(it)); };
    ASSERT_EQ(HrcNode_get_input_vars_num(node), 1);
    EXPECT_EQ(car(first(HrcNode_get_input_variables_iter(node))), w.atom("e"));
    // An event port reaches the node as a boolean input.
    EXPECT_EQ(node_get_type(cdr(first(HrcNode_get_input_variables_iter(node)))), BOOLEAN);
    ASSERT_EQ(HrcNode_get_state_vars_num(node), 1);
    EXPECT_EQ(car(first(HrcNode_get_state_variables_iter(node))), w.atom("o"));
    // The parameter k is exported as a frozen variable, while the output port o became a state
    // variable.
    ASSERT_EQ(HrcNode_get_frozen_vars_num(node), 1);
    ASSERT_EQ(HrcNode_get_defines_num(node), 1);
    node_ptr define = first(HrcNode_get_defines_iter(node));
    EXPECT_EQ(car(define), w.atom("d"));
    EXPECT_EQ(w.show(cdr(define)), "o = 1");
    // The range 0..2 contributes the constants 0, 1 and 2; the 1 in the define adds no further
    // one.
    EXPECT_EQ(HrcNode_get_constants_num(node), 3);
    HrcNode_destroy(node);
    TeldSpec_destroy(spec);
  });
}

}  // namespace
