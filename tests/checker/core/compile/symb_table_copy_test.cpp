// Copying a symbol table: layers, classes and symbols carried over, skipped
// symbols left out, types and marks owned by the copy, counters continued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/parser/parser_fixture.h"

namespace {

// Copies a symbol table with SymbTable_copy and puts the same questions to the copy and to its
// source. Symbols are nodes of the shared environment, so one node serves for lookups in both
// tables, while layers and types are objects each table has for itself. make_copy stores its
// result in the fixture, which destroys it before the source and the environment. What a test
// declares, marks or draws from the source has to come before make_copy to show up in the copy.
class SymbTableCopyTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    st = SymbTable_create(env);
  }
  void TearDown() override {
    // Null when no copy was made or when the test destroyed it itself.
    if (copy != nullptr) SymbTable_destroy(copy);
    SymbTable_destroy(st);
    ParserEnvTest::TearDown();
  }
  node_ptr name(const std::string& text) { return SymbTable_get_symbol_from_str(st, text.c_str()); }
  node_ptr atom(const char* text) { return sym_intern(env, text); }
  // Keeps the table's order, so comparing the vectors checks the order of the layers and not just
  // their names.
  static std::vector<std::string> layer_names_of(SymbTable_ptr t) {
    std::vector<std::string> out;
    NodeList_ptr layers = SymbTable_get_layers(t);
    for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      out.push_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it))));
    }
    return out;
  }
  // Call it once per test: a second call would overwrite the pointer and the first copy would not
  // be destroyed. The skip set is not released here; that stays with the caller.
  SymbTable_ptr make_copy(Set_t skip) {
    copy = SymbTable_copy(st, skip);
    return copy;
  }

  SymbTable_ptr st = nullptr;
  SymbTable_ptr copy = nullptr;
};

TEST_F(SymbTableCopyTest, LayersClassesAndEverySymbolKindCarryOver) {
  SymbTable_create_layer_class(st, "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, "model", "Model Class");
  SymbLayer_ptr det = SymbTable_create_layer(st, "determ", SYMB_LAYER_POS_BOTTOM);
  node_ptr x = name("x"), f = name("f"), i = name("i"), d = name("d"), p = name("p"), k = name("k");
  SymbLayer_declare_state_var(model, x, SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_frozen_var(model, f, SymbType_create(env, TAG_INTEGER, Nil));
  SymbLayer_declare_input_var(det, i, SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_constant(model, k);
  SymbLayer_declare_define(model, d, Nil, NodeMgr_find_node(nodes, NOT, x, Nil));
  // The parameter lies in another layer than the x it is bound to, so its actual crosses layers.
  SymbLayer_declare_parameter(det, p, Nil, x);
  SymbTable_mark_var_as_non_continuous(st, f);

  SymbTable_ptr c = make_copy(Set_MakeEmpty());
  EXPECT_EQ(layer_names_of(c), (std::vector<std::string>{"model", "determ"}));
  EXPECT_TRUE(SymbTable_is_layer_in_class(c, "model", "Model Class"));
  EXPECT_FALSE(SymbTable_is_layer_in_class(c, "determ", "Model Class"));
  EXPECT_STREQ(SymbTable_get_default_layers_class_name(c), "Model Class");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(c, x));
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(c, f));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(c, i));
  EXPECT_TRUE(SymbTable_is_symbol_constant(c, k));
  // Bodies are compared as nodes: the copy is expected to hold the same expression node as the
  // source.
  EXPECT_EQ(SymbTable_get_define_body(c, d), SymbTable_get_define_body(st, d));
  EXPECT_EQ(SymbTable_get_actual_parameter(c, p), x);
  // The layer is looked up by name in the copy, so a symbol still pointing at the source's layer
  // would fail here.
  EXPECT_EQ(SymbTable_symbol_get_layer(c, i), SymbTable_get_layer(c, "determ"));
  EXPECT_TRUE(SymbTable_is_var_non_continuous(c, f));
  // Asked in both directions, since a single inclusion would still hold if one of the tables had
  // extra symbols.
  EXPECT_TRUE(SymbTable_is_included(st, c));
  EXPECT_TRUE(SymbTable_is_included(c, st));
  // The copy is independent: what it gains the source does not see.
  SymbLayer_declare_state_var(SymbTable_get_layer(c, "model"), name("y"), SymbType_create(env, TAG_BOOLEAN, Nil));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, name("y")));
}

TEST_F(SymbTableCopyTest, SkippedSymbolsAreLeftOutAlsoFromTheCounts) {
  SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  node_ptr x = name("x"), y = name("y");
  SymbLayer_declare_state_var(model, x, SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_state_var(model, y, SymbType_create(env, TAG_BOOLEAN, Nil));
  // Set_AddMember returns the set to go on with; that result is what is passed on and released.
  Set_t skip = Set_AddMember(Set_MakeEmpty(), y);
  SymbTable_ptr c = make_copy(skip);
  Set_ReleaseSet(skip);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(c, x));
  EXPECT_FALSE(SymbTable_is_symbol_declared(c, y));
  // Two variables less the skipped one leave 1, both in the layer's own count and in the table's
  // total.
  EXPECT_EQ(SymbLayer_get_state_vars_num(SymbTable_get_layer(c, "model")), 1);
  EXPECT_EQ(SymbTable_get_state_vars_num(c), 1);
}

TEST_F(SymbTableCopyTest, TypesAreCopiedNotShared) {
  SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  node_ptr x = name("x");
  SymbLayer_declare_state_var(model, x, SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbTable_ptr c = make_copy(Set_MakeEmpty());
  // Different pointers show that the copy has a type object of its own for the same variable.
  EXPECT_NE(SymbTable_get_var_type(c, x), SymbTable_get_var_type(st, x));
  SymbTable_destroy(c);
  // Without this reset TearDown would destroy the copy a second time.
  copy = nullptr;
  // Under the sanitizers a shared type would now be a use after free.
  EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_var_type(st, x)));
}

TEST_F(SymbTableCopyTest, EnumerationValuesDeclaredOnceAsConstants) {
  SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  node_ptr red = atom("red"), green = atom("green");
  // The values are declared as constants and also listed by the type of c below. Carrying over the
  // constants and then the variable must not count them twice: 2 is expected, not 4.
  SymbLayer_declare_constant(model, red);
  SymbLayer_declare_constant(model, green);
  node_ptr values = NodeMgr_cons(nodes, red, NodeMgr_cons(nodes, green, Nil));
  SymbLayer_declare_state_var(model, name("c"), SymbType_create(env, TAG_ENUM, values));
  SymbTable_ptr c = make_copy(Set_MakeEmpty());
  EXPECT_EQ(SymbLayer_get_constants_num(SymbTable_get_layer(c, "model")), 2);
  EXPECT_TRUE(SymbTable_is_symbol_constant(c, red));
  EXPECT_TRUE(SymbTable_is_symbol_constant(c, green));
  EXPECT_TRUE(SymbType_is_enum(SymbTable_get_var_type(c, name("c"))));
}

TEST_F(SymbTableCopyTest, GeneratedNamesContinueTheSourceNumbering) {
  // Draws number 0 from the source before copying, so the next number the copy inherits is 1.
  EXPECT_EQ(SymbTable_get_determinization_var_name(st), name("__det_0"));
  SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_BOTTOM);  // __TempLayer_0
  SymbTable_ptr c = make_copy(Set_MakeEmpty());
  EXPECT_EQ(SymbTable_get_determinization_var_name(c), name("__det_1"));
  // Layer names have a counter too: the unnamed layer of the source took 0, hence 1 in the copy.
  EXPECT_STREQ(SymbLayer_get_name(SymbTable_create_layer(c, nullptr, SYMB_LAYER_POS_BOTTOM)), "__TempLayer_1");
}

}  // namespace
