// The layered symbol table: the symbol cache, layers and their placement,
// layer classes, generated names, handled hash tables and marks, and a
// model-based random run against a plain reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/parser/parser_fixture.h"

namespace {

// Each test works on a fresh symbol table from the fixture and fills its layers. It then compares
// what the table reports with values worked out by hand or, in the random run, with a small model
// kept in ordinary containers. Trigger calls are logged as events, so a test can check their order
// as well as the final state. Names, numbers and array elements are compared by pointer, so the
// helpers must yield the same node for the same text or value.
struct Event {
  int action;
  node_ptr name;
  bool operator==(const Event& o) const { return action == o.action && name == o.name; }
};

// Holds one table per test. The base fixture supplies the environment, node manager and error
// manager, so its SetUp has to run first and its TearDown last, with the table's whole life in
// between.
class SymbLayersTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    st = SymbTable_create(env);
  }
  void TearDown() override {
    SymbTable_destroy(st);
    ParserEnvTest::TearDown();
  }
  node_ptr name(const std::string& text) { return SymbTable_get_symbol_from_str(st, text.c_str()); }
  // Looks the node up rather than making a new one each time, so num(5) called twice gives one
  // pointer. Checks such as body == num(k) depend on that.
  node_ptr num(int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); }
  // Builds the name of one array element, and nests for arrays of arrays: element(element(a, 7),
  // 2) stands for a[7][2]. Nothing is declared by this.
  node_ptr element(node_ptr array, int i) { return NodeMgr_find_node(nodes, ARRAY, array, num(i)); }
  // Makes a type for a single declaration. A successful declaration takes it over, so call this
  // again for each variable instead of reusing the pointer.
  SymbType_ptr boolean() { return SymbType_create(env, TAG_BOOLEAN, Nil); }
  SymbType_ptr integer() { return SymbType_create(env, TAG_INTEGER, Nil); }
  // Walks the table and returns the symbols whose kind is in the mask, in the order the table
  // yields them. Tests compare the whole vector, so they check order too.
  std::vector<node_ptr> symbols(unsigned mask) {
    std::vector<node_ptr> out;
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, mask); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
      out.push_back(SymbTable_iter_get_symbol(st, &it));
    }
    return out;
  }
  std::vector<std::string> layer_names() {
    std::vector<std::string> out;
    // This list is only read and not destroyed here, unlike the lists that the iter_to_list calls
    // return in the random run.
    NodeList_ptr layers = SymbTable_get_layers(st);
    for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      out.push_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it))));
    }
    return out;
  }
  // Records every trigger call in events.
  void record_triggers() {
    // The three actions are 0 for add, 1 for remove and 2 for redeclare, the same numbers the
    // expected events use. The table keeps the address of events, which stays valid because the
    // member outlives the table destroyed in TearDown.
    for (int a = 0; a < 3; ++a) {
      SymbTable_add_trigger(st, record, static_cast<SymbTableTriggerAction>(a), &events, false);
    }
  }
  // Static so that it can be passed as a plain callback; the vector to append to comes back
  // through arg.
  static void record(SymbTable_ptr, node_ptr symbol, SymbTableTriggerAction action, void* arg) {
    static_cast<std::vector<Event>*>(arg)->push_back(Event{action, symbol});
  }

  SymbTable_ptr st = nullptr;
  std::vector<Event> events;
};

// A constant may be referenced by several layers, while a variable has one owner. The test follows
// k through two layers and x through one, until both are gone and x is declared anew.
TEST_F(SymbLayersTest, ConstantsAreSharedByLayersAndCountedPerReference) {
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_ptr b = SymbTable_create_layer(st, "b", SYMB_LAYER_POS_BOTTOM);
  record_triggers();
  node_ptr k = name("k"), x = name("x");
  SymbLayer_declare_constant(a, k);
  SymbLayer_declare_state_var(a, x, boolean());
  EXPECT_FALSE(SymbLayer_can_declare_constant(a, k));
  EXPECT_TRUE(SymbLayer_can_declare_constant(b, k));
  SymbLayer_declare_constant(b, k);
  // The table counts distinct constants and each layer counts its own references, so the layer
  // counts add up to 2 while the table says 1.
  EXPECT_EQ(SymbTable_get_constants_num(st), 1);
  EXPECT_EQ(SymbLayer_get_constants_num(a), 1);
  EXPECT_EQ(SymbLayer_get_constants_num(b), 1);
  EXPECT_EQ(events, (std::vector<Event>{{0, k}, {0, x}}));  // a second reference adds nothing
  SymbType_ptr refused = boolean();                         // stays the caller's when the declaration fails
  // ErrorMgr_protect returns false when the wrapped call raised an error, which lets the test go
  // on and look at the message.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { SymbLayer_declare_state_var(b, x, refused); }));
  SymbType_destroy(refused);
  const std::string reported = err_text();
  EXPECT_NE(reported.find("Error: Cannot declare state variable 'x'"), std::string::npos) << reported;
  EXPECT_NE(reported.find("Symbol already declared"), std::string::npos);

  events.clear();
  SymbTable_remove_layer(st, a);
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, k));
  EXPECT_EQ(symbols(STT_ALL), std::vector<node_ptr>{k});
  // The remove trigger fires for k although layer b still refers to it and the table keeps it. A
  // listener therefore can't take a remove event as proof that the symbol is gone.
  EXPECT_EQ(events, (std::vector<Event>{{1, k}, {1, x}}));
  SymbTable_remove_layer(st, b);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, k));
  EXPECT_EQ(SymbTable_get_constants_num(st), 0);

  // declared again after its removal: add, then redeclare triggers
  events.clear();
  SymbLayer_ptr c = SymbTable_create_layer(st, "c", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(c, x, boolean());
  SymbLayer_declare_state_var(c, name("y"), boolean());
  // Only x had been declared and removed before, so it gets both events; y is new and gets the add
  // alone.
  EXPECT_EQ(events, (std::vector<Event>{{0, x}, {2, x}, {0, name("y")}}));
}

// First checks that the "contains" answers rise and fall with a single variable of each type. Then
// it declares one symbol of six kinds in one layer and follows the counters through a change of
// kind and several removals.
TEST_F(SymbLayersTest, KindsCountersAndTypeClasses) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  node_ptr values = NodeMgr_cons(nodes, num(1), NodeMgr_cons(nodes, num(2), Nil));
  const struct {
    const char* var;
    SymbType_ptr type;
    int enums, infinite, continuous;
  } vars[] = {
      {"b", boolean(), 0, 0, 0},
      {"w", SymbType_create(env, TAG_UNSIGNED_WORD, num(4)), 0, 0, 0},
      {"e", SymbType_create(env, TAG_ENUM, values), 1, 0, 0},
      {"i", integer(), 0, 1, 0},
      {"r", SymbType_create(env, TAG_REAL, Nil), 0, 1, 0},
      {"k", SymbType_create(env, TAG_CLOCK, Nil), 0, 1, 0},
      {"c", SymbType_create(env, TAG_CONTINUOUS, Nil), 0, 1, 1},
  };
  // One variable is present at a time, so each answer can come only from its type. A continuous
  // variable sets both the infinite-precision and the continuous answer, while a clock sets just
  // the first and a word sets none.
  for (const auto& v : vars) {
    SymbLayer_declare_input_var(l, name(v.var), v.type);
    EXPECT_EQ(SymbTable_contains_enum_variables(st), v.enums == 1) << v.var;
    EXPECT_EQ(SymbTable_contains_infinite_precision_variables(st), v.infinite == 1) << v.var;
    EXPECT_EQ(SymbTable_contains_continuous_variables(st), v.continuous == 1) << v.var;
    SymbLayer_remove_var(l, name(v.var));
    EXPECT_FALSE(SymbTable_contains_enum_variables(st) || SymbTable_contains_infinite_precision_variables(st) ||
                 SymbTable_contains_continuous_variables(st))
        << v.var;
  }
  // Given back only after the loop, when the enum variable whose type was built from this list has
  // been removed.
  free_list(nodes, values);

  node_ptr s = name("s"), d = name("d"), ad = name("ad"), p = name("p"), f = name("f"), a = name("a");
  SymbLayer_declare_state_var(l, s, boolean());
  SymbLayer_declare_define(l, d, Nil, s);
  SymbLayer_declare_array_define(l, ad, Nil, Nil);
  SymbLayer_declare_parameter(l, p, Nil, s);
  SymbType_ptr args[] = {SymbTablePkg_boolean_type(env)};
  SymbLayer_declare_function(
      l, f, Nil,
      SymbType_create_nfunction(env, NFunction_create_uninterpreted(1, args, SymbTablePkg_integer_type(env))));
  SymbLayer_declare_variable_array(l, a, SymbType_create_array(boolean(), 0, 5));
  EXPECT_EQ(SymbTable_get_symbols_num(st), 6);
  EXPECT_EQ(SymbLayer_get_symbols_num(l), 6);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(l), 1);
  EXPECT_TRUE(SymbTable_contains_functions(st));
  EXPECT_TRUE(SymbTable_contains_infinite_precision_variables(st));  // a function counts
  EXPECT_TRUE(SymbTable_contains_array_variables(st));
  EXPECT_EQ(NFunction_get_args_number(SymbTable_get_function(st, f)), 1);
  // The result follows the order of declaration, whatever the order of the kinds in the mask.
  EXPECT_EQ(symbols(STT_DEFINE | STT_ARRAY_DEFINE | STT_PARAMETER), (std::vector<node_ptr>{d, ad, p}));
  EXPECT_EQ(SymbTable_define_get_layer(st, d), l);
  // Each lookup answers only for its own kind: d is a define, so asking for it as a variable gives
  // null even though it does have a layer.
  EXPECT_EQ(SymbTable_variable_get_layer(st, d), nullptr);

  // a state variable made frozen keeps its place
  SymbLayer_redeclare_state_as_frozen_var(l, s);
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, s) && !SymbTable_is_symbol_state_var(st, s));
  EXPECT_EQ(SymbTable_get_symbol_kind(st, s), STT_FROZEN_VAR);
  EXPECT_EQ(SymbLayer_get_bool_frozen_vars_num(l), 1);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(l), 0);
  EXPECT_EQ(SymbTable_get_frozen_vars_num(st), 1);
  // s was declared first and is still in front, so the change of kind is not a removal followed by
  // a new declaration at the end.
  EXPECT_EQ(symbols(STT_ALL).front(), s);
  SymbLayerIter frozen;
  SymbLayer_gen_iter(l, &frozen, STT_FROZEN_VAR);
  ASSERT_FALSE(SymbLayer_iter_is_end(l, &frozen)) << "the layer's iteration finds it among the frozen";
  EXPECT_EQ(SymbLayer_iter_get_symbol(l, &frozen), s);

  // parameters and array defines leave only with their layer
  SymbLayer_remove_symbol(l, p);
  // Both calls return without an error and leave the symbol in place, so a caller can't infer
  // removal from a normal return.
  SymbLayer_remove_symbol(l, ad);
  EXPECT_TRUE(SymbTable_is_symbol_parameter(st, p) && SymbTable_is_symbol_array_define(st, ad));
  SymbLayer_remove_symbol(l, f);
  SymbLayer_remove_symbol(l, a);
  EXPECT_FALSE(SymbTable_contains_functions(st) || SymbTable_contains_array_variables(st));
  // Of the six symbols, f and a are gone; s, d, ad and p remain.
  EXPECT_EQ(SymbLayer_get_symbols_num(l), 4);
}

// Covers the edges: iterators with nothing to yield, index nodes in and out of bounds, and a
// trigger action outside the known range.
TEST_F(SymbLayersTest, ArrayElementsAndIteratorsAtTheirEnd) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_ALL);
  EXPECT_TRUE(SymbTable_iter_is_end(st, &it));
  node_ptr a = name("a"), b = name("b");
  SymbLayer_declare_variable_array(l, a, SymbType_create_array(SymbType_create_array(boolean(), 0, 1), 0, 5));
  SymbLayer_declare_state_var(l, b, boolean());
  SymbTable_gen_iter(st, &it, STT_FUNCTION);
  // The table holds two symbols here but no function, so the iterator must already be at its end
  // right after it is set up.
  EXPECT_TRUE(SymbTable_iter_is_end(st, &it));

  // The array has rows 0 to 5, each with cells 0 to 1. A row such as a[5] counts as an element
  // even though it is itself an array. A bad outer index spoils the whole name: a[6][0] is refused
  // although 0 fits the inner bounds. An index on the boolean b, or on the undeclared c, is no
  // element either.
  const struct {
    node_ptr n;
    bool element;
  } cases[] = {{element(a, 5), true},
               {element(a, 0), true},
               {element(a, 6), false},
               {element(a, -1), false},
               {element(b, 0), false},
               {element(element(a, 6), 0), false},
               {element(element(name("c"), 0), 0), false},
               {a, false}};
  for (const auto& c : cases) {
    // The filter returns true for symbols to keep, so a genuine element must give false; hence the
    // negation.
    EXPECT_EQ(SymbLayer_iter_filter_out_var_array_elems(l, c.n, nullptr), !c.element);
  }
  // Value 3 is one past the last action. The call ends the process, so gtest runs it in a child
  // and checks the exit code and message there; the parent's table is unaffected.
  EXPECT_EXIT(SymbTable_add_trigger(st, record, static_cast<SymbTableTriggerAction>(3), nullptr, false),
              ::testing::ExitedWithCode(4), "reached invalid code");
}

// A folded array is one symbol: each element within the bounds answers as
// declared (arrays of arrays as folded arrays), in the array's layer, and
// a copy of the table keeps the array folded.
TEST_F(SymbLayersTest, FoldedArrayElementsAnswerFromTheArray) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  node_ptr a = name("a");
  // A million rows of two cells each, with inner indices starting at 1. That makes a[7][2] the
  // last cell of its row and a[7][0] out of bounds.
  SymbLayer_declare_variable_array(l, a, SymbType_create_array(SymbType_create_array(boolean(), 1, 2), 0, 999999));
  SymbTable_fold_variable_array(st, a, STT_INPUT_VAR);
  // The copy is made before the first pass begins, so queries on st can't influence it. Both
  // tables must give the same answers.
  for (SymbTable_ptr table : {st, SymbTable_copy(st, nullptr)}) {
    EXPECT_EQ(SymbTable_get_folded_element_kind(table, a), STT_INPUT_VAR);
    // The row is the last valid one and is still an array; the cell has both indices applied and
    // is a plain boolean input variable.
    node_ptr row = element(a, 999999), cell = element(element(a, 7), 2);
    EXPECT_TRUE(SymbTable_is_symbol_variable_array(table, row));
    EXPECT_EQ(SymbTable_get_folded_element_kind(table, row), STT_INPUT_VAR);
    EXPECT_TRUE(SymbTable_is_symbol_input_var(table, cell));
    EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_var_type(table, cell)));
    EXPECT_TRUE(SymbTable_is_symbol_array_var_element(table, cell));
    EXPECT_EQ(SymbTable_get_var_array_from_element(table, cell), a);
    EXPECT_EQ(SymbLayer_get_name(SymbTable_symbol_get_layer(table, cell)), std::string("model"));
    // In turn: one past the last row, one before the first, an inner index below its lower bound,
    // and a third index on a cell that is no longer an array.
    for (node_ptr outside : {element(a, 1000000), element(a, -1), element(element(a, 7), 0), element(cell, 0)}) {
      EXPECT_FALSE(SymbTable_is_symbol_declared(table, outside));
      EXPECT_EQ(SymbTable_symbol_get_layer(table, outside), nullptr);
    }
    // Only the array is declared: nothing else to walk, and the elements
    // cannot be declared again.
    std::vector<node_ptr> all;
    SymbTableIter it;
    for (SymbTable_gen_iter(table, &it, STT_ALL); !SymbTable_iter_is_end(table, &it); SymbTable_iter_next(table, &it)) {
      all.push_back(SymbTable_iter_get_symbol(table, &it));
    }
    EXPECT_EQ(all, std::vector<node_ptr>{a});
    // The layer is looked up by name in the table at hand because l was obtained from st.
    EXPECT_FALSE(SymbLayer_can_declare_var(SymbTable_get_layer(table, "model"), cell));
    // Only the copy is destroyed here; st is left for TearDown.
    if (table != st) SymbTable_destroy(table);
  }
}

TEST_F(SymbLayersTest, LayerPlacementNamesAndClasses) {
  SymbTable_create_layer(st, "p3", SYMB_LAYER_POS_BOTTOM);
  SymbTable_create_layer(st, "p2", SYMB_LAYER_POS_TOP);
  SymbTable_create_layer(st, "p0", SYMB_LAYER_POS_DEFAULT);
  SymbTable_create_layer(st, "p1", SYMB_LAYER_POS_FORCE_TOP);
  // The list grows as p3; then p2, p3; then p2, p3, p0; and last p1 in front. The default position
  // thus put p0 after the existing layers.
  EXPECT_EQ(layer_names(), (std::vector<std::string>{"p1", "p2", "p3", "p0"}));
  // Forcing a layer to the bottom raises an error here, with four layers in place, yet the same
  // policy is accepted below for the first layer of an empty table.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { SymbTable_create_layer(st, "p4", SYMB_LAYER_POS_FORCE_BOTTOM); }));
  EXPECT_NE(err_text().find("Unexpected layer insertion policy"), std::string::npos);

  SymbTable_ptr other = SymbTable_create(env);
  SymbTable_create_layer(other, "last", SYMB_LAYER_POS_FORCE_BOTTOM);
  // A null name asks for a generated one. Although placed at the bottom, this layer ends up above
  // "last", which was forced there.
  EXPECT_STREQ(SymbLayer_get_name(SymbTable_create_layer(other, nullptr, SYMB_LAYER_POS_BOTTOM)), "__TempLayer_0");
  EXPECT_STREQ(SymbLayer_get_name(SymbTable_create_layer(other, nullptr, SYMB_LAYER_POS_TOP)), "__TempLayer_1");
  // a long name with a counter is sized to fit
  const std::string long_name(80, 'L');
  // The counter is shared by both ways of generating a name: the two temporary layers used 0 and
  // 1, so the long name gets 2.
  EXPECT_EQ(SymbLayer_get_name(SymbTable_create_layer_extended(other, long_name.c_str(), SYMB_LAYER_POS_BOTTOM, true)),
            long_name + "2");
  std::vector<std::string> order;
  NodeList_ptr layers = SymbTable_get_layers(other);
  for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    order.push_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it))));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"__TempLayer_1", "__TempLayer_0", long_name + "2", "last"}));
  SymbTable_destroy(other);

  // classes
  SymbTable_set_default_layers_class_name(st, "Model Class");
  // A null class name means the default class, so the default has to be set before this call.
  SymbTable_layer_add_to_class(st, "p3", nullptr);
  SymbTable_layer_add_to_class(st, "p3", "Artifacts Class");
  SymbTable_layer_add_to_class(st, "p2", "Artifacts Class");
  // Adding the same layer twice is harmless: the list below still names p2 once.
  SymbTable_layer_add_to_class(st, "p2", "Artifacts Class");
  EXPECT_EQ(*SymbTable_get_class_layer_names(st, "Artifacts Class"), (std::vector<std::string>{"p3", "p2"}));
  // p3 is in two classes, and the answer is the default one, which it also joined first.
  EXPECT_STREQ(SymbTable_get_class_of_layer(st, "p3"), "Model Class");
  SymbTable_rename_layer(st, "p2", "q2");
  // Membership follows the rename, while the old name no longer finds a layer.
  EXPECT_TRUE(SymbTable_is_layer_in_class(st, "q2", "Artifacts Class"));
  EXPECT_EQ(SymbTable_get_layer(st, "p2"), nullptr);
  SymbTable_remove_layer(st, SymbTable_get_layer(st, "p3"));
  EXPECT_EQ(SymbTable_get_class_of_layer(st, "p3"), nullptr);
  EXPECT_EQ(SymbTable_get_layer(st, "p3"), nullptr);
  EXPECT_EQ(*SymbTable_get_class_layer_names(st, "Artifacts Class"), std::vector<std::string>{"q2"});
  // An unknown class gives null and not an empty list, so callers must test the pointer before
  // using it.
  EXPECT_EQ(SymbTable_get_class_layer_names(st, "none"), nullptr);
}

// Checks how generated names skip those already declared, and how removing a symbol affects data
// kept alongside the table.
TEST_F(SymbLayersTest, GeneratedNamesHandledHashesAndMarks) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  // the fresh-name counter is one for the process
  node_ptr first = SymbTable_get_fresh_symbol_name(st, "x");
  const std::string text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(cdr(first))));
  // Earlier tests may have moved the counter, so the test reads the number from the first name,
  // dropping the leading x, and works relative to it. If the first name is x5, x6 and x7 get
  // declared, the next fresh name is x8, and the other table then gets x9 although x6 is free
  // there.
  const int n = std::stoi(text.substr(1));
  SymbLayer_declare_state_var(l, name("x" + std::to_string(n + 1)), boolean());
  SymbLayer_declare_state_var(l, name("x" + std::to_string(n + 2)), boolean());
  EXPECT_EQ(SymbTable_get_fresh_symbol_name(st, "x"), name("x" + std::to_string(n + 3)));
  SymbTable_ptr other = SymbTable_create(env);
  EXPECT_EQ(SymbTable_get_fresh_symbol_name(other, "x"), name("x" + std::to_string(n + 4)));
  // the determinisation counter is the table's own
  SymbLayer_declare_state_var(l, name("__det_1"), boolean());
  // With __det_1 taken, the counter gives 0, then passes over 1 and gives 2. The second table
  // starts again from 0.
  EXPECT_EQ(SymbTable_get_determinization_var_name(st), name("__det_0"));
  EXPECT_EQ(SymbTable_get_determinization_var_name(st), name("__det_2"));
  EXPECT_EQ(SymbTable_get_determinization_var_name(other), name("__det_0"));
  SymbTable_destroy(other);

  hash_ptr h = SymbTable_get_handled_hash_ptr(st, "cache", nullptr, nullptr, nullptr, nullptr,
                                              SymbTable_clear_handled_remove_action_hash, nullptr);
  // Asking again under the same key returns the existing hash, so code that needs the cache can
  // simply request it each time.
  EXPECT_EQ(SymbTable_get_handled_hash_ptr(st, "cache", nullptr, nullptr, nullptr, nullptr,
                                           SymbTable_clear_handled_remove_action_hash, nullptr),
            h);
  node_ptr kept = name("kept"), gone = name("gone");
  SymbLayer_declare_state_var(l, kept, boolean());
  SymbLayer_declare_state_var(l, gone, integer());
  insert_assoc(h, kept, kept);
  record_triggers();
  SymbLayer_remove_var(l, gone);  // unrelated to the entry, still empties the table
  EXPECT_EQ(st_count(h), 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), Event{1, gone}), 1);  // one remove action each

  SymbTable_mark_var_as_non_continuous(st, kept);
  SymbTable_mark_var_as_non_continuous(st, kept);
  EXPECT_TRUE(SymbTable_is_var_non_continuous(st, kept));
  // The mark was set twice, yet one removal clears it: marks are not counted.
  SymbLayer_remove_var(l, kept);
  EXPECT_FALSE(SymbTable_is_var_non_continuous(st, kept));
}

// 10^5 random declarations, removals, redeclarations and layer removals over
// three layers and every kind (with room reserved now and then), checked
// against a map and vectors: counts
// per kind and per layer, iteration order under masks and a filter, and the
// trigger calls.
// A batch of defines is declared as one by one would declare it, into
// records made at once for a large reservation: the order, the bodies, the
// triggers, and a name already declared refused; records given back and
// taken again.
TEST_F(SymbLayersTest, ABatchOfDefinesAfterALargeReservation) {
  SymbLayer_ptr layer = SymbTable_create_layer(st, "batch", SYMB_LAYER_POS_DEFAULT);
  const int count = 50000;  // records past a huge page
  std::vector<std::pair<node_ptr, node_ptr>> defines;
  for (int k = 0; k < count; ++k) defines.emplace_back(name("g" + std::to_string(k)), num(k));
  SymbLayer_reserve(layer, count);
  // These ten are declared before recording starts, so exactly count - 10 add events are expected
  // below. Splitting the batch also checks that order carries over from one call to the next.
  SymbLayer_declare_defines(layer, defines.data(), 10);
  record_triggers();
  SymbLayer_declare_defines(layer, defines.data() + 10, count - 10);
  ASSERT_EQ(events.size(), std::size_t(count - 10));
  EXPECT_EQ(events.back(), (Event{ST_TRIGGER_SYMBOL_ADD, defines.back().first}));
  std::vector<node_ptr> want;
  for (const auto& d : defines) want.push_back(d.first);
  EXPECT_EQ(symbols(STT_DEFINE), want);
  for (int k = 0; k < count; k += 997) {
    EXPECT_EQ(SymbTable_get_define_body(st, defines[k].first), num(k)) << k;
    EXPECT_EQ(SymbTable_get_define_context(st, defines[k].first), Nil) << k;
  }
  // Removes the 25000 defines at even positions. One of them is then declared again, which leaves
  // 25001 symbols, or count / 2 + 1. Its body must be the new -1 and not the old 0, and its
  // neighbour at position 1 must be untouched.
  for (int k = 0; k < count; k += 2) SymbLayer_remove_define(layer, defines[k].first);
  SymbLayer_declare_define(layer, defines[0].first, Nil, num(-1));
  EXPECT_EQ(SymbTable_get_define_body(st, defines[0].first), num(-1));
  EXPECT_EQ(SymbTable_get_define_body(st, defines[1].first), num(1));
  EXPECT_EQ(SymbTable_get_symbols_num(st), count / 2 + 1);
  // Position 1 is odd and so still declared, which makes even a batch of one fail.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { SymbLayer_declare_defines(layer, defines.data() + 1, 1); }));
  EXPECT_NE(err_text().find("Cannot declare DEFINE"), std::string::npos);
}

// Every step changes the table and the model in the same way, and a periodic check compares the
// two. Anyone adding an operation has to update declared, order, lorder, expected and, where they
// apply, const_refs and ever_removed together.
TEST_F(SymbLayersTest, RandomRunAgainstAReference) {
  struct Sym {
    int kind;
    int layer;  // for constants: -1 (see refs)
  };
  std::map<node_ptr, Sym> declared;
  // How many layers refer to each constant. The symbol leaves the table only when this reaches 0.
  std::map<node_ptr, int> const_refs;
  std::vector<node_ptr> order;                   // table order
  std::vector<std::vector<node_ptr>> lorder(3);  // per layer
  std::vector<std::string> lname = {"l0", "l1", "l2"};
  std::vector<SymbLayer_ptr> layers;
  for (auto& n : lname) layers.push_back(SymbTable_create_layer(st, n.c_str(), SYMB_LAYER_POS_BOTTOM));
  // Decides whether a new declaration also expects a redeclare event. A constant that loses one of
  // several references is not marked, since it never left the table.
  std::map<node_ptr, bool> ever_removed;
  std::vector<node_ptr> pool;
  // With only 300 names, steps often hit a name that is already declared or was removed earlier,
  // which is where most of the rules apply.
  for (int i = 0; i < 300; ++i) pool.push_back(name("s" + std::to_string(i)));
  record_triggers();
  // The fixed seed makes the sequence of operations the same on every run, so a failing step can
  // be reproduced.
  std::mt19937 rng(27);
  const int kinds[] = {STT_CONSTANT,     STT_STATE_VAR, STT_INPUT_VAR, STT_FROZEN_VAR,    STT_DEFINE,
                       STT_ARRAY_DEFINE, STT_PARAMETER, STT_FUNCTION,  STT_VARIABLE_ARRAY};
  // Rejects symbols by node address, which has no relation to kind or order. It captures nothing,
  // so the same function serves as the table's callback and as the model's test.
  auto filter = [](SymbTable_ptr, node_ptr s, void*) { return (reinterpret_cast<uintptr_t>(s) >> 4) % 3 != 0; };
  std::vector<Event> expected;

  // An ASSERT in here leaves only the lambda, so a caller that has more steps to run must look at
  // HasFatalFailure afterwards.
  auto check = [&](const std::vector<unsigned>& masks) {
    for (unsigned mask : masks) {
      std::vector<node_ptr> want, want_filtered;
      for (node_ptr n : order) {
        if ((declared[n].kind & mask) == 0) continue;
        want.push_back(n);
        if (filter(st, n, nullptr)) want_filtered.push_back(n);
      }
      ASSERT_EQ(symbols(mask), want) << "mask " << mask;
      SymbTableIter it;
      SymbTable_gen_iter(st, &it, mask);
      // The filter is attached after the iterator has been set up; a rejected symbol must be left
      // out even if it is the first one.
      SymbTable_iter_set_filter(st, &it, filter, nullptr);
      NodeList_ptr got = SymbTable_iter_to_list(st, it);
      std::vector<node_ptr> got_v;
      for (ListIter li = NodeList_get_first_iter(got); !ListIter_is_end(li); li = ListIter_get_next(li)) {
        got_v.push_back(static_cast<node_ptr>(NodeList_get_elem_at(got, li)));
      }
      NodeList_destroy(got);
      ASSERT_EQ(got_v, want_filtered) << "filtered mask " << mask;
    }
    int per_kind[9] = {0};
    // Turns a kind into an index by its lowest set bit. This needs every kind to be a single flag,
    // with the flags in the order of the nine assertions below.
    for (node_ptr n : order) per_kind[__builtin_ctz(declared[n].kind)]++;
    ASSERT_EQ(SymbTable_get_constants_num(st), per_kind[0]);
    ASSERT_EQ(SymbTable_get_state_vars_num(st), per_kind[1]);
    ASSERT_EQ(SymbTable_get_input_vars_num(st), per_kind[2]);
    ASSERT_EQ(SymbTable_get_frozen_vars_num(st), per_kind[3]);
    ASSERT_EQ(SymbTable_get_defines_num(st), per_kind[4]);
    ASSERT_EQ(SymbTable_get_array_defines_num(st), per_kind[5]);
    ASSERT_EQ(SymbTable_get_parameters_num(st), per_kind[6]);
    ASSERT_EQ(SymbTable_get_functions_num(st), per_kind[7]);
    ASSERT_EQ(SymbTable_get_variable_arrays_num(st), per_kind[8]);
    ASSERT_EQ(SymbTable_get_symbols_num(st), (int)order.size());
    // A constant appears in the list of each layer that refers to it, so the three lists together
    // can be longer than order.
    for (int l = 0; l < 3; ++l) {
      ASSERT_EQ(SymbLayer_get_symbols_num(layers[l]), (int)lorder[l].size()) << l;
      SymbLayerIter it;
      SymbLayer_gen_iter(layers[l], &it, STT_ALL);
      NodeList_ptr got = SymbLayer_iter_to_list(layers[l], it);
      ASSERT_EQ(NodeList_get_length(got), (int)lorder[l].size());
      int k = 0;
      for (ListIter li = NodeList_get_first_iter(got); !ListIter_is_end(li); li = ListIter_get_next(li), ++k) {
        ASSERT_EQ(NodeList_get_elem_at(got, li), lorder[l][k]) << "layer " << l << " slot " << k;
      }
      NodeList_destroy(got);
      // an iteration over some kinds, which stops after the last of them
      for (unsigned mask : masks) {
        std::vector<node_ptr> want;
        for (node_ptr n : lorder[l]) {
          if ((declared[n].kind & mask) != 0) want.push_back(n);
        }
        std::vector<node_ptr> got_v;
        for (SymbLayer_gen_iter(layers[l], &it, mask); !SymbLayer_iter_is_end(layers[l], &it);
             SymbLayer_iter_next(layers[l], &it)) {
          got_v.push_back(SymbLayer_iter_get_symbol(layers[l], &it));
        }
        ASSERT_EQ(got_v, want) << "layer " << l << " mask " << mask;
      }
    }
    // Neither list is cleared during the run, so each check compares the complete trigger history.
    ASSERT_EQ(events, expected);
  };

  // The node must be in the vector, because erasing the end iterator is undefined. Callers make
  // sure of that by consulting declared first or by walking the layer's own list.
  auto erase = [](std::vector<node_ptr>& v, node_ptr n) { v.erase(std::find(v.begin(), v.end(), n)); };
  for (int step = 0; step < 100000; ++step) {
    // Out of 100 values, 0 to 54 declare, 55 to 97 remove, 98 freezes, and 99 removes a layer one
    // time in 20. Layer removal thus comes up about once in 2000 steps, or some 50 times in the
    // run.
    const int op = rng() % 100;
    node_ptr n = pool[rng() % pool.size()];
    const int l = rng() % 3;
    // Room made ahead, as a reader does, changes nothing the run sees.
    if (step % 1009 == 0) SymbLayer_reserve(layers[l], unsigned(rng() % 400));
    auto found = declared.find(n);
    if (op < 55) {  // declare
      const int kind = kinds[rng() % 9];
      if (found != declared.end()) {
        // The one declaration allowed on an existing name is a constant over a constant, in a
        // layer that doesn't refer to it yet. It adds to the layer's list and the reference count,
        // but not to order or to the expected events.
        if (found->second.kind != STT_CONSTANT || kind != STT_CONSTANT ||
            !SymbLayer_can_declare_constant(layers[l], n)) {
          continue;
        }
        SymbLayer_declare_constant(layers[l], n);  // one more reference
        const_refs[n]++;
        lorder[l].push_back(n);
        continue;
      }
      switch (kind) {
        case STT_CONSTANT:
          SymbLayer_declare_constant(layers[l], n);
          const_refs[n] = 1;
          break;
        case STT_STATE_VAR:
          SymbLayer_declare_state_var(layers[l], n, boolean());
          break;
        case STT_INPUT_VAR:
          SymbLayer_declare_input_var(layers[l], n, integer());
          break;
        case STT_FROZEN_VAR:
          SymbLayer_declare_frozen_var(layers[l], n, boolean());
          break;
        case STT_DEFINE:
          SymbLayer_declare_define(layers[l], n, Nil, num(1));
          break;
        case STT_ARRAY_DEFINE:
          SymbLayer_declare_array_define(layers[l], n, Nil, Nil);
          break;
        case STT_PARAMETER:
          SymbLayer_declare_parameter(layers[l], n, Nil, num(2));
          break;
        case STT_FUNCTION: {
          SymbType_ptr arg = SymbTablePkg_integer_type(env);
          SymbLayer_declare_function(layers[l], n, Nil,
                                     SymbType_create_nfunction(env, NFunction_create_uninterpreted(1, &arg, arg)));
          break;
        }
        default:
          SymbLayer_declare_variable_array(layers[l], n, SymbType_create_array(boolean(), 0, 2));
      }
      declared[n] = Sym{kind, l};
      order.push_back(n);
      lorder[l].push_back(n);
      expected.push_back(Event{0, n});
      if (ever_removed[n]) expected.push_back(Event{2, n});
    } else if (op < 98) {  // remove a symbol that can leave its layer alone
      if (found == declared.end()) continue;
      const int kind = found->second.kind;
      if (kind == STT_CONSTANT || kind == STT_PARAMETER || kind == STT_ARRAY_DEFINE) continue;
      const int owner = found->second.layer;
      // Uses the layer that owns the symbol; the randomly drawn l may be a different one.
      SymbLayer_remove_symbol(layers[owner], n);
      expected.push_back(Event{1, n});
      declared.erase(found);
      erase(order, n);
      erase(lorder[owner], n);
      ever_removed[n] = true;
    } else if (op < 99) {  // a state variable becomes frozen
      if (found == declared.end() || found->second.kind != STT_STATE_VAR) continue;
      SymbLayer_redeclare_state_as_frozen_var(layers[found->second.layer], n);
      // Only the kind changes. The symbol keeps its place in both orders, and no trigger is
      // expected.
      found->second.kind = STT_FROZEN_VAR;
    } else if (rng() % 20 == 0) {  // the whole layer goes and comes back empty
      SymbTable_remove_layer(st, layers[l]);
      for (node_ptr m : lorder[l]) {
        expected.push_back(Event{1, m});
        // The remove event is expected for every symbol of the layer, but a constant still used
        // elsewhere stays. With references from l0 and l2, removing l0 lowers the count from 2 to
        // 1 and the loop moves on, keeping the constant's place in order.
        if (declared[m].kind == STT_CONSTANT && --const_refs[m] > 0) continue;
        declared.erase(m);
        erase(order, m);
        ever_removed[m] = true;
      }
      lorder[l].clear();
      // The old pointer is dead after the removal, so the slot must take the new layer before any
      // later step uses it.
      layers[l] = SymbTable_create_layer(st, lname[l].c_str(), SYMB_LAYER_POS_BOTTOM);
    }
    // Runs at step 0 and every 5000 steps after it, 20 times in all, since each check walks the
    // table and all layers once or more per mask.
    if (step % 5000 == 0) {
      check({STT_ALL, STT_VAR, STT_STATE_FROZEN_VAR, STT_FROZEN_VAR, STT_VARS_AND_FUNCTIONS, STT_CONSTANT, STT_DEFINE});
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(expected.size(), 10000u);  // the run did declare and remove
  std::vector<unsigned> all;
  // The final state is compared under every possible combination of kinds, not just the seven
  // masks used during the run.
  for (unsigned mask = 1; mask <= STT_ALL; ++mask) all.push_back(mask);
  check(all);
}

}  // namespace
