// Anonymised copies of a symbol table: layers and classes as in the source,
// every name replaced by its image, skipped symbols left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable_anonymize.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/parser/parser_fixture.h"

namespace {

// Fills a small source table, has SymbTable_anonymize build a second table from it, and questions
// the second one symbol by symbol. The anonymizer links the two: it receives the source names
// during the run, and hidden() asks it afterwards which name a source symbol was given. Names are
// nodes of the one shared environment, so a node interned through the source table can be looked
// up in the image as well. The fixture owns both tables and the anonymizer, and releases them
// before the environment goes.
class SymbTableAnonymizeTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    st = SymbTable_create(env);
    anon = NodeAnonymizerAtom_create(env, nullptr, 64);
  }
  void TearDown() override {
    // The image exists from the call of SymbTable_anonymize on; a test that ends earlier leaves it
    // null.
    if (image != nullptr) SymbTable_destroy(image);
    NodeAnonymizerBase_destroy(anon);
    SymbTable_destroy(st);
    ParserEnvTest::TearDown();
  }
  node_ptr name(const char* text) { return SymbTable_get_symbol_from_str(st, text); }
  // Must go through the anonymizer the image was made with, as that one holds the mapping.
  node_ptr hidden(const char* text) { return NodeAnonymizerBase_map_expr(anon, name(text)); }

  SymbTable_ptr st = nullptr;
  SymbTable_ptr image = nullptr;
  NodeAnonymizerBase_ptr anon = nullptr;
};

TEST_F(SymbTableAnonymizeTest, EverySymbolIsDeclaredUnderItsImage) {
  SymbTable_create_layer_class(st, "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, "model", "Model Class");
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_BOTTOM);
  // Built from the tail, so the list reads idle, busy.
  node_ptr values = NodeMgr_cons(nodes, name("idle"), NodeMgr_cons(nodes, name("busy"), Nil));
  SymbLayer_declare_constant(model, name("idle"));
  SymbLayer_declare_state_var(model, name("state"), SymbType_create(env, TAG_ENUM, values));
  SymbLayer_declare_input_var(model, name("go"), SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_frozen_var(extra, name("limit"), SymbType_create(env, TAG_INTEGER, Nil));
  // The body mixes an input variable with a constant, so both kinds of operand must be mapped
  // inside an expression.
  SymbLayer_declare_define(model, name("ready"), Nil, NodeMgr_find_node(nodes, AND, name("go"), name("busy")));
  SymbLayer_declare_input_var(extra, name("skipped"), SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbTable_mark_var_as_non_continuous(st, name("go"));
  // The source's generated names have moved on; the image starts afresh.
  SymbTable_get_determinization_var_name(st);

  // The caller keeps the skip set and releases it once the call is back.
  Set_t skip = Set_MakeSingleton(name("skipped"));
  image = SymbTable_anonymize(st, skip, anon);
  Set_ReleaseSet(skip);

  std::vector<std::string> layers;
  NodeList_ptr list = SymbTable_get_layers(image);
  for (ListIter it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    layers.push_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(list, it))));
  }
  // Both layers were created at the bottom, so creation order is the table's order.
  EXPECT_EQ(layers, (std::vector<std::string>{"model", "extra"}));
  EXPECT_TRUE(SymbTable_is_layer_in_class(image, "model", "Model Class"));
  EXPECT_STREQ(SymbTable_get_default_layers_class_name(image), "Model Class");

  EXPECT_TRUE(SymbTable_is_symbol_state_var(image, hidden("state")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(image, hidden("go")));
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(image, hidden("limit")));
  EXPECT_FALSE(SymbTable_is_symbol_declared(image, name("state")));
  // The source marks go as non-continuous; the mark is expected to stay behind.
  EXPECT_FALSE(SymbTable_is_var_non_continuous(image, hidden("go")));
  // Each enumeration value once as a constant, under its image.
  EXPECT_EQ(SymbLayer_get_constants_num(SymbTable_get_layer(image, "model")), 2);
  EXPECT_TRUE(SymbTable_is_symbol_constant(image, hidden("idle")));
  EXPECT_TRUE(SymbTable_is_symbol_constant(image, hidden("busy")));
  SymbType_ptr type = SymbTable_get_var_type(image, hidden("state"));
  ASSERT_TRUE(SymbType_is_enum(type));
  // Compared as pointers: mapping the original list again must yield the very list the type holds.
  EXPECT_EQ(SymbType_get_enum_type_values(type), NodeAnonymizerBase_map_expr(anon, values));
  EXPECT_EQ(SymbTable_get_define_body(image, hidden("ready")),
            NodeMgr_find_node(nodes, AND, hidden("go"), hidden("busy")));
  // A skipped name must not reach the anonymizer at all; leaving it out of the layer is not
  // enough.
  EXPECT_FALSE(NodeAnonymizerBase_is_id_original(anon, name("skipped")));
  EXPECT_EQ(SymbLayer_get_input_vars_num(SymbTable_get_layer(image, "extra")), 0);
  // The source has already handed out one such name, so a carried-over counter would give __det_1
  // here.
  EXPECT_EQ(SymbTable_get_determinization_var_name(image), name("__det_0"));
}

}  // namespace
