// Components fed from QCT text: operation ports, directions of ports and
// their elements, declaration errors, sub-component types, symbol queries
// and deep copies compared field by field with their source.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldOperation.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// The helpers turn the library's lists, maps and layers into standard containers, so that one
// expectation can compare a whole collection and print it when it differs.
class TeldComponentTest : public TeldTwoWorldsTest {
 protected:
  // The variables of a layer of comp, printed, in declaration order.
  static std::vector<std::string> layer_vars(TeldWorld& w, TeldComponent_ptr comp, const char* layer_name,
                                             unsigned mask = STT_VAR) {
    SymbLayer_ptr layer = SymbTable_get_layer(TeldComponent_get_symb_table(comp), layer_name);
    std::vector<std::string> names;
    SymbLayerIter it;
    // The mask chooses which kinds of symbol are visited. It defaults to variables; the copy test
    // passes a wider one to compare other symbols as well.
    for (SymbLayer_gen_iter(layer, &it, mask); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      names.push_back(w.show(SymbLayer_iter_get_symbol(layer, &it)));
    }
    return names;
  }
  // Keeps the node pointers themselves, so two equal vectors mean the same nodes in the same
  // order, not merely nodes that print alike.
  static std::vector<node_ptr> olist(Olist_ptr list) {
    std::vector<node_ptr> out;
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
      out.push_back(static_cast<node_ptr>(Oiter_element(it)));
    }
    return out;
  }
  // Contracts and operations are objects and not nodes, so their pointers stay untyped and the
  // tests cast them.
  static std::vector<void*> olist_ptrs(Olist_ptr list) {
    std::vector<void*> out;
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) out.push_back(Oiter_element(it));
    return out;
  }
  // The entries of a map, keyed by the printed key.
  static std::map<std::string, void*> entries(TeldWorld& w, hash_ptr map) {
    // The callback receives a single void pointer, and a lambda converted to a plain function
    // pointer cannot capture. This struct therefore carries both the world needed for printing and
    // the map being filled.
    struct Acc {
      TeldWorld* w;
      std::map<std::string, void*> out;
    } acc{&w, {}};
    assoc_foreach(
        map,
        [](void* k, void* v, void* arg) -> assoc_retval {
          auto* a = static_cast<Acc*>(arg);
          // Keys that print alike would share one entry, so a size check on the result counts
          // distinct printed keys.
          a->out[a->w->show(static_cast<node_ptr>(k))] = v;
          return ASSOC_CONTINUE;
        },
        &acc);
    return acc.out;
  }
};

TEST_F(TeldComponentTest, OperationsDeclareTheirPortsInOrderWithDirections) {
  struct Case {
    const char* kind;
    // Expected directions of what the caller drives and what the callee drives. As the port tests
    // show, 2 is an input and 3 an output. With a REQUIRED operation the component is the caller,
    // so op_call is 3 and op_ret is 2; with PROVIDED the two swap.
    int caller, callee;
  };
  for (const Case& c : {Case{"REQUIRED", 3, 2}, Case{"PROVIDED", 2, 3}}) {
    in_both([&](TeldWorld& w) {
      SCOPED_TRACE(c.kind);
      TeldSpec_ptr spec =
          w.read(std::string("COMPONENT c INTERFACE\n  ") + c.kind +
                 " OPERATION op(x : boolean, y : 0..3) : boolean;\n  " + c.kind + " OPERATION ping() : void;\n");
      ASSERT_NE(spec, nullptr);
      TeldComponent_ptr comp = TeldSpec_get_component(spec, w.atom("c"));
      // An operation declares its call, its return, its parameters in order and then its return
      // value. ping is void and takes no arguments, so it adds just ping_call and ping_ret.
      EXPECT_EQ(layer_vars(w, comp, TELD_INTERFACE_LAYER),
                (std::vector<std::string>{"op_call", "op_ret", "op_x_param", "op_y_param", "op_ret_value", "ping_call",
                                          "ping_ret"}));
      const std::vector<std::pair<const char*, int>> directions = {{"op_call", c.caller},
                                                                   {"op_ret", c.callee},
                                                                   {"op_x_param", c.caller},
                                                                   {"op_y_param", c.caller},
                                                                   {"op_ret_value", c.callee}};
      for (auto& [name, dir] : directions) EXPECT_EQ(TeldComponent_get_var_direction(comp, w.atom(name)), dir) << name;
      // Calls and returns are events: input variables of boolean type.
      SymbTable_ptr st = TeldComponent_get_symb_table(comp);
      EXPECT_TRUE(SymbTable_is_symbol_input_var(st, w.top("op_call")));
      EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_var_type(st, w.top("op_ret"))));
      // Parameters carry data, so they are state variables, unlike the call and return events.
      EXPECT_TRUE(SymbTable_is_symbol_state_var(st, w.top("op_y_param")));

      TeldOperation_ptr op = TeldComponent_get_operation(comp, w.atom("op"));
      ASSERT_NE(op, nullptr);
      std::vector<std::string> generated;
      // The operation lists its own symbols only, in the order of the layer, so those of ping do
      // not appear here.
      for (node_ptr n : olist(TeldOperation_get_generated_symbols(op))) generated.push_back(w.show(n));
      EXPECT_EQ(generated, (std::vector<std::string>{"op_call", "op_ret", "op_x_param", "op_y_param", "op_ret_value"}));
      // Who controls a symbol does not depend on the kind of operation: these answers are the same
      // for REQUIRED and PROVIDED, although the directions are reversed.
      EXPECT_TRUE(TeldOperation_is_callee_controlled(op, w.atom("op_ret")));
      EXPECT_TRUE(TeldOperation_is_callee_controlled(op, w.atom("op_ret_value")));
      EXPECT_FALSE(TeldOperation_is_callee_controlled(op, w.atom("op_call")));
      EXPECT_FALSE(TeldOperation_is_callee_controlled(op, w.atom("op_x_param")));
      EXPECT_TRUE(TeldComponent_is_symbol_operation(comp, w.atom("op")));
      // The operation's own name counts as an operation; the ports generated from it do not.
      EXPECT_FALSE(TeldComponent_is_symbol_operation(comp, w.atom("op_call")));
      TeldSpec_destroy(spec);
    });
  }
}

TEST_F(TeldComponentTest, ArrayPortsGiveTheirDirectionToEveryElement) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(
        "COMPONENT c INTERFACE\n"
        "  INPUT PORT a : array 0..2 of boolean;\n"
        "  OUTPUT PORT m : array 0..1 of array 1..2 of boolean;\n"
        "  PARAMETER p : boolean;\n");
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr comp = TeldSpec_get_component(spec, w.atom("c"));
    EXPECT_EQ(TeldComponent_get_var_direction(comp, w.atom("a")), 2);
    for (int i = 0; i <= 2; ++i)
      EXPECT_EQ(TeldComponent_get_var_direction(comp, w.op(ARRAY, w.atom("a"), w.num(i))), 2);
    // m[1] is still an array. The direction must hold both for this partly indexed element and for
    // the full m[1][2], whose index 2 lies in the inner range 1..2.
    node_ptr m1 = w.op(ARRAY, w.atom("m"), w.num(1));
    EXPECT_EQ(TeldComponent_get_var_direction(comp, m1), 3);
    EXPECT_EQ(TeldComponent_get_var_direction(comp, w.op(ARRAY, m1, w.num(2))), 3);
    // Parameters count as inputs; nothing else has a direction.
    EXPECT_STREQ(TeldComponent_get_var_direction_as_string(comp, w.atom("p")), "input");
    EXPECT_FALSE(TeldComponent_does_var_have_direction(comp, w.atom("q")));
    // The array a, its elements a[0], a[1] and a[2], and the parameter p: 1 + 3 + 1 = 5.
    EXPECT_EQ(TeldComponent_get_input_symbols_num(comp), 5);
    // The array m itself, its 2 inner arrays, and the 2 * 2 = 4 booleans inside them.
    EXPECT_EQ(TeldComponent_get_output_symbols_num(comp), 1 + 2 + 4);
    EXPECT_TRUE(TeldComponent_is_symbol_port_array(comp, w.atom("a")));
    EXPECT_EQ(TeldComponent_get_array_var_upper_bound(comp, w.atom("a")), 2);
    EXPECT_FALSE(TeldComponent_does_language_require_zoltrix(comp));
    // With the last argument false the check is not forced, so it passes because the component
    // declares nothing but booleans.
    EXPECT_TRUE(Ic3_smt_check_theory_language(w.env, TeldComponent_get_symb_table(comp), false));
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldComponentTest, EventPortsBecomeBooleans) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(
        "COMPONENT c INTERFACE\n"
        "  INPUT PORT e : event;\n"
        "  INPUT PORT es : array 0..1 of event;\n"
        "  OUTPUT PORT n : boolean noncontinuous;\n");
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr comp = TeldSpec_get_component(spec, w.atom("c"));
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    // A single event port becomes an input variable, while the array of events below does not.
    EXPECT_TRUE(SymbTable_is_symbol_input_var(st, w.top("e")));
    EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_var_type(st, w.top("e"))));
    // An array of events is a state-variable array of booleans.
    EXPECT_TRUE(SymbTable_is_symbol_state_var_array(st, w.top("es")));
    EXPECT_TRUE(TeldComponent_is_symbol_noncontinuous(comp, w.atom("n")));
    // The node type keeps the qualifier as a wrapper: NONCONTINUOUS on the outside and the plain
    // type as its car.
    node_ptr type = TeldComponent_get_symbol_node_type(comp, w.atom("n"));
    EXPECT_EQ(node_get_type(type), NONCONTINUOUS);
    EXPECT_EQ(node_get_type(car(type)), BOOLEAN);
    // The component still answers with the declared event type, although the symbol table holds
    // the port as a boolean. Code that must recognise events has to ask the component.
    EXPECT_EQ(node_get_type(TeldComponent_get_var_type(comp, w.atom("e"))), HRELTL_EVENT_TYPE);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldComponentTest, DeclarationErrors) {
  // Follows the message when a DEFINE and a port claim the same name, whichever comes first. Two
  // DEFINEs with the same name do not get it.
  const std::string define_note =
      "DEFINE is no more a synonym for CONNECTION, now it allows,\nas in the DUZ language, to assign a name to an "
      "expression.\n";
  struct Case {
    const char* items;
    std::string message;
  };
  const Case cases[] = {
      {"  PARAMETER p : event;\n", "Error at line 2: parameter p declared of type event\n"},
      {"  PARAMETER p : continuous;\n", "Error at line 2: parameter p declared of type continuous\n"},
      {"  INPUT PORT x : boolean;\n  DEFINE x := TRUE;\n",
       "Error: at line 3: DEFINE x already declared as a port.\n" + define_note},
      {"  DEFINE d := TRUE;\n  DEFINE d := FALSE;\n", "Error: at line 3: DEFINE d already declared.\n"},
      {"  DEFINE d := TRUE;\n  INPUT PORT d : boolean;\n",
       "Error: at line 3: symbol d already declared as a DEFINE.\n" + define_note},
      {"  INPUT PORT x : boolean;\n  OUTPUT PORT x : boolean;\n", "Error at line 3: duplicated declaration of x\n"},
      // Nothing can be declared for timers and delays: an error, not a
      // warning that leaves the name undeclared behind it.
      {"  TIMER t : time elapsed since TRUE;\n", "Error: support to 'timer' and 'delay' has been discontinued.\n"},
  };
  for (const Case& c : cases) {
    in_both([&](TeldWorld& w) {
      SCOPED_TRACE(c.items);
      // Each case must fail even with this option on, so none of these errors may be reported as a
      // mere warning.
      w.set_option(TELD_OPT_IGNORE_WARNINGS, true);
      TeldSpec_ptr spec = w.read(std::string("COMPONENT c INTERFACE\n") + c.items);
      EXPECT_EQ(spec, nullptr);
      // The whole text is compared, so one declaration error must not bring further messages after
      // it.
      EXPECT_EQ(w.errors(), c.message);
      // When the expectations hold, spec is null here, so the destroy function has to accept null.
      // The call matters if a read unexpectedly succeeds.
      TeldSpec_destroy(spec);
    });
  }
}

TEST_F(TeldComponentTest, SymbolicIndexesMatchAnyElementOfAnInstanceArray) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(
        "COMPONENT top system INTERFACE REFINEMENT\n"
        "  SUB a[0] : Left;\n"
        "  SUB a[1] : Right;\n"
        "  SUB b : Left;\n");
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr top = TeldSpec_get_system(spec);
    auto element = [&](node_ptr index) { return w.op(ARRAY, w.atom("a"), index); };
    EXPECT_EQ(TeldComponent_get_sub_type_name(top, element(w.num(0))), w.atom("Left"));
    EXPECT_EQ(TeldComponent_get_sub_type_name(top, element(w.num(1))), w.atom("Right"));
    // A numeric index has to match exactly, so a[2] finds nothing. Only a symbolic index such as
    // a[i] may match any element.
    EXPECT_EQ(TeldComponent_get_sub_type_name(top, element(w.num(2))), Nil);
    node_ptr symbolic = TeldComponent_get_sub_type_name(top, element(w.atom("i")));
    // Either type is accepted, because the test does not fix which element of the array a symbolic
    // index picks.
    EXPECT_TRUE(symbolic == w.atom("Left") || symbolic == w.atom("Right")) << w.show(symbolic);
    EXPECT_EQ(TeldComponent_get_sub_type_name(top, w.top("b")), w.atom("Left"));
    Set_t types = TeldComponent_get_sub_component_types(top);
    // Three instances but two distinct types: Left serves both a[0] and b.
    EXPECT_EQ(Set_GiveCardinality(types), 2);
    // The returned set belongs to the caller, who has to release it.
    Set_ReleaseSet(types);

    TeldComponent_update_sub_instance_comptype(top, w.atom("b"), w.atom("Right"));
    EXPECT_EQ(TeldComponent_get_sub_type_name(top, w.atom("b")), w.atom("Right"));
    // An instance's type is held in the map and again in the list of TELD_SUB nodes, so an update
    // has to change both. b was declared last, and its entry must stay in that place.
    EXPECT_EQ(w.show(static_cast<node_ptr>(Oiter_element(Olist_last(TeldComponent_get_sub_list(top))))),
              w.show(w.op(TELD_SUB, w.atom("b"), w.atom("Right"))));
    // Several at once, in one pass over the instances.
    Olist_ptr updates = Olist_create();
    // Each update is a CONS of instance and new type. They are given in reverse order, a[1] before
    // a[0], yet a[0] must remain first in the sub list, as checked below.
    Olist_append(updates, w.op(CONS, element(w.num(1)), w.atom("Left")));
    Olist_append(updates, w.op(CONS, element(w.num(0)), w.atom("Right")));
    TeldComponent_update_sub_instance_comptypes(top, updates);
    // The list of updates stays with the caller, who destroys it after the call.
    Olist_destroy(updates);
    EXPECT_EQ(TeldComponent_get_sub_type_name(top, element(w.num(0))), w.atom("Right"));
    EXPECT_EQ(TeldComponent_get_sub_type_name(top, element(w.num(1))), w.atom("Left"));
    EXPECT_EQ(w.show(static_cast<node_ptr>(Oiter_element(Olist_first(TeldComponent_get_sub_list(top))))),
              w.show(w.op(TELD_SUB, element(w.num(0)), w.atom("Right"))));
    TeldComponent_remove_sub(top, w.atom("b"));
    // Removal also has to clear both places: the type lookup gives Nil and the list shrinks from 3
    // to 2.
    EXPECT_EQ(TeldComponent_get_sub_type_name(top, w.atom("b")), Nil);
    EXPECT_EQ(Olist_get_size(TeldComponent_get_sub_list(top)), 2);
    EXPECT_FALSE(TeldComponent_is_leaf(top));
    TeldSpec_destroy(spec);
  });
}

// Three tests below read this component, and their expected counts come from it: 2 contracts, 2
// operations, 2 state variables and 12 directions. Any declaration added here may change those
// numbers.
const char* const kTeldRichComponent =
    "COMPONENT c INTERFACE\n"
    "  INPUT PORT i : 0..3;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  PARAMETER k : integer;\n"
    "  DEFINE low := i < 2;\n"
    "  PROVIDED OPERATION get(IN key : boolean) : boolean;\n"
    "  REQUIRED OPERATION put(IN key : boolean) : void;\n"
    "  CONTRACT first assume : TRUE; guarantee : G (o -> low);\n"
    "  CONTRACT second assume : F i = 1; guarantee : o;\n"
    "REFINEMENT\n"
    "  SUB s : Leaf;\n"
    "  VAR v : boolean;\n"
    "  VAR w : 0..2 noncontinuous;\n"
    "  CONNECTION o := v;\n"
    "  CONSTRAINT G v;\n"
    "  DEFINE both := v & o;\n";

TEST_F(TeldComponentTest, SymbolQueriesFollowTheLayers) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldRichComponent);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr c = TeldSpec_get_component(spec, w.atom("c"));
    EXPECT_TRUE(TeldComponent_is_symbol_port(c, w.atom("i")));
    EXPECT_FALSE(TeldComponent_is_symbol_port(c, w.atom("v")));  // refinement variables are no ports
    EXPECT_TRUE(TeldComponent_is_symbol_parameter(c, w.atom("k")));
    EXPECT_TRUE(TeldComponent_is_symbol_refinement_state_var(c, w.atom("v")));
    EXPECT_TRUE(TeldComponent_is_refinement_symbol(c, w.atom("both")));
    // A DEFINE belongs to the section that declares it: low to the interface, both to the
    // refinement.
    EXPECT_TRUE(TeldComponent_is_interface_symbol(c, w.atom("low")));
    EXPECT_FALSE(TeldComponent_is_interface_symbol(c, w.atom("v")));
    EXPECT_TRUE(TeldComponent_is_symbol_define(c, w.atom("low")));
    EXPECT_EQ(w.show(TeldComponent_get_define_body(c, w.atom("low"))), "i < 2");
    EXPECT_TRUE(TeldComponent_is_input_symbol(c, w.atom("i")));
    EXPECT_TRUE(TeldComponent_is_output_symbol(c, w.atom("o")));
    // Refinement variables have a direction code of their own, 4, distinct from the 2 of inputs
    // and the 3 of outputs.
    EXPECT_EQ(TeldComponent_get_var_direction(c, w.atom("v")), 4);
    EXPECT_TRUE(TeldComponent_does_language_require_zoltrix(c));  // k is an integer
    // The IC3 language check refuses integers unless forced, which is how
    // components ask it.
    EXPECT_FALSE(Ic3_smt_check_theory_language(w.env, TeldComponent_get_symb_table(c), false));
    EXPECT_TRUE(Ic3_smt_check_theory_language(w.env, TeldComponent_get_symb_table(c), true));
    EXPECT_TRUE(TeldComponent_is_language_supported_by_ic3_smt(c));

    // Names that are not declared are returned too, so a caller cannot take membership in this set
    // as proof of a declaration. The constant 2 is left out.
    Set_t vars = Teld_get_vars_in_formula(c, w.formula("G (o & i = 2 & undeclared)"));
    // Collected in a sorted set because the order of the library's set does not matter here.
    std::set<std::string> shown;
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      shown.insert(w.show(static_cast<node_ptr>(Set_GetMember(vars, it))));
    }
    Set_ReleaseSet(vars);
    EXPECT_EQ(shown, (std::set<std::string>{"o", "i", "undeclared"}));

    // Replacing the body must leave the DEFINE in its layer, so low is checked again as an
    // interface symbol.
    TeldComponent_set_define_body(c, w.atom("low"), w.formula("i < 3"));
    EXPECT_EQ(w.show(TeldComponent_get_define_body(c, w.atom("low"))), "i < 3");
    EXPECT_TRUE(TeldComponent_is_interface_symbol(c, w.atom("low")));
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldComponentTest, TranscendentalFunctionsAreTypedInComponentTables) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read("COMPONENT c INTERFACE INPUT PORT r : real; INPUT PORT b : boolean;\n");
    ASSERT_NE(spec, nullptr);
    SymbTable_ptr st = TeldComponent_get_symb_table(TeldSpec_get_component(spec, w.atom("c")));
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    node_ptr f = w.formula("sin(r) > 0");
    bool wellformed = false;
    // The guard tells whether the check ran to its end, while the captured flag holds its verdict.
    // Keeping them apart separates a failed call from an ill-formed expression.
    EXPECT_TRUE(w.guarded([&] { wellformed = TypeChecker_is_expression_wellformed(tc, f, Nil); }));
    EXPECT_TRUE(wellformed) << w.errors();
    node_ptr root = w.op(MATH_SQRT, w.top("b"), Nil);
    // A type error is an ordinary answer: the guarded call still succeeds, the verdict is false,
    // and the explanation goes to the error text.
    EXPECT_TRUE(w.guarded([&] { wellformed = TypeChecker_is_expression_wellformed(tc, root, Nil); }));
    EXPECT_FALSE(wellformed);
    const std::string text = w.errors();
    EXPECT_NE(text.find("TYPE ERROR"), std::string::npos) << text;
    EXPECT_NE(text.find("illegal operand types of: sqrt\" : boolean\n"), std::string::npos) << text;
    // The contract and HRELTL kinds have their checkers in the same table.
    node_ptr connection = w.op(TELD_CONNECTION, w.top("r"), w.num(1));
    EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, connection, Nil)) << w.errors();
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldComponentTest, CopiesMatchTheirSourceFieldByField) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldRichComponent);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr src = TeldSpec_get_component(spec, w.atom("c"));
    // The text declares no tableau behaviour, so one is added by hand before copying. It accounts
    // for the single entry expected in the copy's map further down.
    TeldComponent_add_ltl2duz_ref_init(src, w.atom("t"), w.formula("v"));
    TeldComponent_ptr copy = TeldComponent_copy(src);

    EXPECT_EQ(TeldComponent_get_name(copy), TeldComponent_get_name(src));
    // Only a copy has an original name, taken from its source. A component that was read from text
    // answers Nil.
    EXPECT_EQ(TeldComponent_get_original_name(src), Nil);
    EXPECT_EQ(TeldComponent_get_original_name(copy), w.atom("c"));
    EXPECT_EQ(TeldComponent_get_constraint(copy), TeldComponent_get_constraint(src));
    EXPECT_EQ(TeldComponent_is_async(copy), TeldComponent_is_async(src));

    // Lists of nodes: own lists, shared nodes.
    for (auto get : {TeldComponent_get_var_list, TeldComponent_get_frozenvar_list, TeldComponent_get_sub_list,
                     TeldComponent_get_connection_list, TeldComponent_get_timer_list}) {
      // Different list pointers with equal elements: changing the copy's list cannot change the
      // source's, while the nodes in them are the same.
      EXPECT_NE(get(copy), get(src));
      EXPECT_EQ(olist(get(copy)), olist(get(src)));
    }
    // Maps of nodes: own maps, same entries.
    for (auto get : {TeldComponent_get_sub_type, TeldComponent_get_connection_assoc,
                     TeldComponent_get_port_direction_hash, TeldComponent_get_simple_symb_table}) {
      EXPECT_NE(get(copy), get(src));
      EXPECT_EQ(entries(w, get(copy)), entries(w, get(src)));
    }
    // Three for i, o and k; four for get (call, return, key and return value); three for put,
    // which is void; and two for the refinement variables v and w: 3 + 4 + 3 + 2 = 12.
    EXPECT_EQ(entries(w, TeldComponent_get_port_direction_hash(copy)).size(), 12u);

    // Contracts: new objects, list and map sharing them, in source order.
    std::vector<void*> src_contracts = olist_ptrs(TeldComponent_get_contract_list(src));
    std::vector<void*> copy_contracts = olist_ptrs(TeldComponent_get_contract_list(copy));
    // Has to be an assertion, because the loop below indexes both vectors by this size.
    ASSERT_EQ(copy_contracts.size(), 2u);
    for (size_t i = 0; i < copy_contracts.size(); ++i) {
      auto* a = static_cast<TeldContract_ptr>(src_contracts[i]);
      auto* b = static_cast<TeldContract_ptr>(copy_contracts[i]);
      EXPECT_NE(a, b);
      EXPECT_EQ(TeldContract_get_id(a), TeldContract_get_id(b));
      EXPECT_EQ(TeldContract_get_assumption(a), TeldContract_get_assumption(b));
      EXPECT_EQ(TeldContract_get_guarantee(a), TeldContract_get_guarantee(b));
      // The lookup by id must return the very object held in the list. A copy that duplicated
      // contracts separately for list and map would fail here.
      EXPECT_EQ(TeldComponent_get_contract(copy, TeldContract_get_id(b)), b);
    }

    // Operations: the list holds the copied map's own objects, in source
    // order, so that a change through one is seen through the other.
    std::vector<void*> src_ops = olist_ptrs(TeldComponent_get_operation_list(src));
    std::vector<void*> copy_ops = olist_ptrs(TeldComponent_get_operation_list(copy));
    ASSERT_EQ(copy_ops.size(), 2u);
    for (size_t i = 0; i < copy_ops.size(); ++i) {
      auto* a = static_cast<TeldOperation_ptr>(src_ops[i]);
      auto* b = static_cast<TeldOperation_ptr>(copy_ops[i]);
      EXPECT_NE(a, b);
      EXPECT_EQ(TeldOperation_get_name(a), TeldOperation_get_name(b));
      EXPECT_EQ(find_assoc(TeldComponent_get_operation_assoc(copy), TeldOperation_get_name(b)), b);
      EXPECT_EQ(olist(TeldOperation_get_generated_symbols(a)), olist(TeldOperation_get_generated_symbols(b)));
    }
    // get is declared before put, so it has to be the first entry in the copied list.
    EXPECT_EQ(TeldComponent_get_operation(copy, w.atom("get")), copy_ops[0]);

    // The symbol table: a table of its own with the same layers and
    // symbols (the copy declares enumeration values beside the variables
    // that use them, so constants are compared table-wide).
    SymbTable_ptr st = TeldComponent_get_symb_table(copy);
    SymbTable_ptr src_st = TeldComponent_get_symb_table(src);
    EXPECT_NE(st, src_st);
    for (const char* layer : {TELD_INTERFACE_LAYER, TELD_REFINEMENT_LAYER, TELD_SUB_COMPONENTS_LAYER,
                              TELD_SUB_SUB_COMPONENTS_LAYER, TELD_INTERNAL_LAYER}) {
      // Leaves constants out of the comparison layer by layer; the loop further down looks for
      // them in the whole table.
      EXPECT_EQ(layer_vars(w, copy, layer, STT_ALL & ~STT_CONSTANT), layer_vars(w, src, layer, STT_ALL & ~STT_CONSTANT))
          << layer;
      EXPECT_TRUE(SymbTable_is_layer_in_class(st, layer, TELD_MODEL_CLASS));
    }
    SymbTableIter cit;
    // Goes one way only: each constant of the source must be known to the copy, and extra
    // constants in the copy would pass unnoticed.
    for (SymbTable_gen_iter(src_st, &cit, STT_CONSTANT); !SymbTable_iter_is_end(src_st, &cit);
         SymbTable_iter_next(src_st, &cit)) {
      EXPECT_TRUE(SymbTable_is_symbol_constant(st, SymbTable_iter_get_symbol(src_st, &cit)));
    }
    // The noncontinuous mark is not visible in the comparison of names above, so it is checked
    // separately.
    EXPECT_TRUE(SymbTable_is_var_non_continuous(st, w.top("w")));
    // Behaviours: own hierarchy nodes with the same variables.
    ASSERT_NE(TeldComponent_get_behaviour(copy), nullptr);
    EXPECT_NE(TeldComponent_get_behaviour(copy), TeldComponent_get_behaviour(src));
    // These are v and w; ports and DEFINEs are not counted among the state variables.
    EXPECT_EQ(HrcNode_get_state_vars_num(TeldComponent_get_behaviour(copy)), 2);
    // ... over the copy's own table, which outlives the source's.
    EXPECT_EQ(HrcNode_get_symbol_table(TeldComponent_get_behaviour(src)), src_st);
    EXPECT_EQ(HrcNode_get_symbol_table(TeldComponent_get_behaviour(copy)), st);
    EXPECT_EQ(entries(w, TeldComponent_get_tableau_behaviours(copy)).size(), 1u);
    HrcNode_ptr tableau = TeldComponent_get_ltl2duz_ref_behaviors(copy, w.atom("t"));
    ASSERT_NE(tableau, nullptr);
    EXPECT_NE(tableau, TeldComponent_get_ltl2duz_ref_behaviors(src, w.atom("t")));
    // The hierarchy node is new, but the expression inside it is the same node as in the source.
    EXPECT_EQ(Oiter_element(HrcNode_get_init_exprs_iter(tableau)), w.formula("v"));

    // The copy outlives its source; a copy of a renamed copy names it as
    // its original.
    TeldSpec_destroy(spec);
    EXPECT_TRUE(TeldComponent_is_symbol_port(copy, w.atom("i")));
    TeldComponent_set_name(copy, w.atom("renamed"));
    TeldComponent_ptr second_copy = TeldComponent_copy(copy);
    // A copy records the current name of its immediate source, so this is "renamed" and not the
    // "c" which the first copy had recorded.
    EXPECT_EQ(TeldComponent_get_original_name(second_copy), w.atom("renamed"));
    TeldComponent_destroy(copy);
    // Asked after the first copy is gone, so the second must not depend on anything that the first
    // one owned. The output o still answers 3.
    EXPECT_EQ(TeldComponent_get_var_direction(second_copy, w.atom("o")), 3);
    SymbTable_ptr fresh = TeldSymbTable_create(w.env);
    // Changing the table must also redirect the behaviour, which would otherwise keep pointing to
    // the previous one. The test leaves the fresh table to the component and does not destroy it.
    TeldComponent_set_symb_table(second_copy, fresh);
    EXPECT_EQ(HrcNode_get_symbol_table(TeldComponent_get_behaviour(second_copy)), fresh);
    TeldComponent_destroy(second_copy);
  });
}

TEST_F(TeldComponentTest, NormalisationReentersConnectionsUnderNormalTargets) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldRichComponent);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr c = TeldSpec_get_component(spec, w.atom("c"));
    // Works in place: the component pointer fetched before the call is used for all the checks
    // after it.
    TeldSpec_normalize(spec);
    node_ptr conn = static_cast<node_ptr>(Oiter_element(Olist_first(TeldComponent_get_connection_list(c))));
    // Normalising the stored connection again gives the same node, so it was already in normal
    // form.
    EXPECT_EQ(conn, w.normal(conn));
    // The map is keyed by target. If normalisation changed a target but kept the old key, a lookup
    // with the normal name would miss the connection.
    EXPECT_EQ(find_assoc(TeldComponent_get_connection_assoc(c), w.atom("o")), w.atom("v"));
    EXPECT_EQ(TeldComponent_get_constraint(c), w.formula("G v"));
    EXPECT_EQ(TeldComponent_get_sub_type_name(c, w.atom("s")), w.atom("Leaf"));
    TeldSpec_destroy(spec);
  });
}

}  // namespace
