// Contracts, assertions, refinements and connections of components, and
// architectures read from QCT text and assembled the compiler's way: the
// symbols of sub-components declared in their parents once per type, and
// connections between operations expanded into connections between ports.
#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// Two stages in a chain: cmd feeds s, s feeds t, t feeds out. c1 is refined by a contract of s and
// c2 is not; steady belongs to the interface and inner to the refinement. stage has a behaviour in
// place of sub-components, with m as its one internal variable.
const char* const kRefinedPlant =
    "COMPONENT plant system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c1 assume : TRUE; guarantee : G (cmd -> F out);\n"
    "  CONTRACT c2 assume : TRUE; guarantee : F out;\n"
    "  ASSERTION NAME steady := G cmd;\n"
    "REFINEMENT\n"
    "  SUB s : stage;\n"
    "  SUB t : stage;\n"
    "  CONNECTION s.i := cmd;\n"
    "  CONNECTION t.i := s.o;\n"
    "  CONNECTION out := t.o;\n"
    "  CONTRACT c1 REFINEDBY s.k;\n"
    "  ASSERTION NAME inner := G s.o;\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT k assume : TRUE; guarantee : G (i -> X o);\n"
    "REFINEMENT\n"
    "  VAR m : boolean;\n"
    "  INIT !m\n"
    "  TRANS next(m) = i;\n";

// The names a layer of a component's table declares, printed, in order.
std::vector<std::string> layer_names(TeldWorld& w, TeldComponent_ptr comp, const char* layer) {
  std::vector<std::string> out;
  SymbLayer_ptr l = SymbTable_get_layer(TeldComponent_get_symb_table(comp), layer);
  SymbLayerIter iter;
  // STT_ALL takes in the defines and constants of the layer besides its variables, which is why a
  // define and enumeration values can turn up in the counts below.
  for (SymbLayer_gen_iter(l, &iter, STT_ALL); !SymbLayer_iter_is_end(l, &iter); SymbLayer_iter_next(l, &iter)) {
    out.push_back(w.show(SymbLayer_iter_get_symbol(l, &iter)));
  }
  return out;
}

std::vector<std::string> connection_texts(TeldWorld& w, TeldComponent_ptr comp) {
  std::vector<std::string> out;
  Olist_ptr list = TeldComponent_get_connection_list(comp);
  for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* c = static_cast<node_ptr>(Oiter_element(it));
    out.push_back(w.show(car(c)) + " := " + w.show(cdr(c)));
  }
  return out;
}

// Takes over a string the library allocated: the text is copied before MMfree releases it. The
// pointer must not be null, as std::string cannot be built from one.
std::string take_string(char* text) {
  std::string out(text);
  MMfree(text);
  return out;
}

}  // namespace

class TeldRefinementTest : public TeldTwoWorldsTest {};

TEST_F(TeldRefinementTest, ConnectionsApplyInListOrder) {
  in_both([&](TeldWorld& w) {
    node_ptr a = w.atom("a");
    node_ptr b = w.atom("b");
    node_ptr c = w.atom("c");
    struct Case {
      std::vector<std::pair<node_ptr, node_ptr>> connections;
      node_ptr expected;
    };
    // The list is gone through once, in order. With a := b before b := c, a turns into b and then
    // into c. The other way round, b := c finds no b in a, and a := b then leaves b as the result.
    for (const Case& k : {Case{{{a, b}, {b, c}}, c}, Case{{{b, c}, {a, b}}, b}}) {
      TeldComponent_ptr comp = TeldComponent_create(w.env);
      for (auto [target, source] : k.connections) {
        TeldComponent_add_connection(comp, w.op(TELD_CONNECTION, target, source));
      }
      EXPECT_EQ(TeldComponent_apply_connection(comp, a), k.expected);
      // Substitution reaches inside a formula: a & c becomes c & c in the first case and b & c in
      // the second, as c is no target.
      EXPECT_EQ(w.show(TeldComponent_apply_connection(comp, w.op(AND, a, c))), w.show(w.op(AND, k.expected, c)));
      // Connections alone make a component refined.
      EXPECT_TRUE(TeldComponent_is_refined(comp));
      TeldComponent_destroy(comp);
    }
  });
}

TEST_F(TeldRefinementTest, UpdatedConnectionKeepsItsPlaceAndLines) {
  in_both([&](TeldWorld& w) {
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    // Built with NodeMgr_new_node, target included, so the line numbers set below don't touch the
    // shared node that w.atom returns.
    node_ptr first =
        NodeMgr_new_node(w.nodes, TELD_CONNECTION, NodeMgr_new_node(w.nodes, ATOM, car(w.atom("a")), Nil), w.atom("b"));
    node_set_lineno(first, 7);
    node_set_lineno(car(first), 8);
    TeldComponent_add_connection(comp, first);
    TeldComponent_add_connection(comp, w.op(TELD_CONNECTION, w.atom("x"), w.atom("y")));
    // The connection is found although its target was built as another node than the atom passed
    // here: the name counts, not the pointer.
    TeldComponent_update_connection(comp, w.atom("a"), w.atom("z"));
    EXPECT_EQ(connection_texts(w, comp), (std::vector<std::string>{"a := z", "x := y"}));
    auto* updated = static_cast<node_ptr>(Oiter_element(Olist_first(TeldComponent_get_connection_list(comp))));
    EXPECT_EQ(node_get_lineno(updated), 7);
    EXPECT_EQ(node_get_lineno(car(updated)), 8);
    // The shared atom keeps its own line.
    EXPECT_NE(car(updated), w.atom("a"));
    // The association is a second record beside the list and has to follow its changes; a change
    // to one alone would leave them at odds.
    EXPECT_EQ(find_assoc(TeldComponent_get_connection_assoc(comp), w.atom("a")), w.atom("z"));
    // No connection of that name: nothing happens.
    TeldComponent_update_connection(comp, w.atom("q"), w.atom("z"));
    EXPECT_EQ(connection_texts(w, comp).size(), 2u);

    auto* second =
        static_cast<node_ptr>(Oiter_element(Oiter_next(Olist_first(TeldComponent_get_connection_list(comp)))));
    TeldComponent_remove_connection(comp, second);
    EXPECT_EQ(connection_texts(w, comp), (std::vector<std::string>{"a := z"}));
    // find_assoc gives null for a target that has gone, so the removal has reached both records.
    EXPECT_EQ(find_assoc(TeldComponent_get_connection_assoc(comp), w.atom("x")), nullptr);
    TeldComponent_destroy(comp);
  });
}

TEST_F(TeldRefinementTest, PropertyNamesListContractsWithTheirRefiningSubContracts) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(kRefinedPlant);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr plant = TeldSpec_get_component(spec, w.atom("plant"));
    // Contracts come in the order of declaration, each with its assumption and guarantee, and a
    // refined one is followed by the contracts that refine it: s.k stands right after c1, c2 has
    // none.
    EXPECT_EQ(take_string(TeldComponent_get_contract_ids_as_string(plant)),
              "c1.ASSUMPTION,c1.GUARANTEE,s.k.ASSUMPTION,s.k.GUARANTEE,c2.ASSUMPTION,c2.GUARANTEE");
    EXPECT_EQ(take_string(TeldComponent_get_ltlspec_ids_as_string(plant)), "steady,inner");
    EXPECT_EQ(take_string(TeldComponent_get_contract_and_ltlspec_ids_as_string(plant)),
              "c1.ASSUMPTION,c1.GUARANTEE,s.k.ASSUMPTION,s.k.GUARANTEE,c2.ASSUMPTION,c2.GUARANTEE,steady,inner");
    TeldComponent_ptr stage = TeldSpec_get_component(spec, w.atom("stage"));
    EXPECT_EQ(take_string(TeldComponent_get_contract_and_ltlspec_ids_as_string(stage)), "k.ASSUMPTION,k.GUARANTEE");

    // Assertions: the interface map first, the refinement map unless asked not to.
    EXPECT_EQ(w.show(TeldComponent_get_assertion(plant, w.atom("steady"), true)), " G cmd");
    // inner is declared in the refinement, and true limits the search to the interface.
    EXPECT_EQ(TeldComponent_get_assertion(plant, w.atom("inner"), true), Nil);
    EXPECT_EQ(w.show(TeldComponent_get_assertion(plant, w.atom("inner"), false)), " G s.o");

    TeldContract_ptr c1 = TeldComponent_get_contract(plant, w.atom("c1"));
    TeldContract_ptr c2 = TeldComponent_get_contract(plant, w.atom("c2"));
    EXPECT_TRUE(TeldComponent_is_contract_refined(plant, c1));
    EXPECT_FALSE(TeldComponent_is_contract_refined(plant, c2));
    EXPECT_TRUE(TeldComponent_has_contract_refinement(plant));
    EXPECT_FALSE(TeldComponent_has_contract_refinement(stage));
    TeldSpec_destroy(spec);
  });
}

// A map that owns its sets must release the one it replaces (the sets are
// leak-checked under the sanitizers); the set given may be the one in place.
TEST_F(TeldRefinementTest, ReplacedRefinementSetsAreReleased) {
  in_both([&](TeldWorld& w) {
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    TeldContract_ptr c = TeldContract_create(w.env);
    // The refinement is stored under the name c and fetched through the contract, whose id must
    // therefore match.
    TeldContract_set_id(c, w.atom("c"));
    TeldComponent_add_contract(comp, c);
    // The map takes this set over; the next call replaces it, and the test keeps no handle to
    // release it by.
    TeldComponent_add_refinedby(comp, w.atom("c"), Set_MakeSingleton(w.atom("s.k")));
    Set_t second = Set_MakeSingleton(w.atom("t.k"));
    TeldComponent_add_refinedby(comp, w.atom("c"), second);
    EXPECT_EQ(TeldComponent_get_contract_refinement(comp, c), second);
    // The same set again, grown in place: kept.
    second = Set_AddMember(second, w.atom("u.k"));
    // second is already the set in place. Releasing the old set before storing the given one would
    // free the set being stored, so both calls have to notice that the two are the same.
    TeldComponent_add_refinedby(comp, w.atom("c"), second);
    TeldComponent_update_refinedby(comp, w.atom("c"), second);
    EXPECT_EQ(Set_GiveCardinality(TeldComponent_get_contract_refinement(comp, c)), 2);
    TeldComponent_update_refinedby(comp, w.atom("c"), Set_MakeSingleton(w.atom("v.k")));
    EXPECT_EQ(Set_GiveCardinality(TeldComponent_get_contract_refinement(comp, c)), 1);

    // Clearing contracts has to empty the lookup, the ordered list and the refinements together.
    TeldComponent_clear_contracts(comp);
    EXPECT_EQ(TeldComponent_get_contract(comp, w.atom("c")), nullptr);
    EXPECT_TRUE(Olist_is_empty(TeldComponent_get_contract_list(comp)));
    EXPECT_FALSE(TeldComponent_has_contract_refinement(comp));
    TeldComponent_destroy(comp);
  });
}

TEST_F(TeldRefinementTest, RefinementVariablesAreDeclaredOncePerType) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(kRefinedPlant);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr plant = TeldSpec_get_component(spec, w.atom("plant"));
    TeldComponent_ptr stage = TeldSpec_get_component(spec, w.atom("stage"));
    // stage has only a behaviour: it is refined, and its VAR is a
    // refinement variable (declared once, though stage is used twice).
    EXPECT_TRUE(TeldComponent_is_refined(stage));
    EXPECT_EQ(layer_names(w, stage, TELD_REFINEMENT_LAYER), (std::vector<std::string>{"m"}));
    EXPECT_TRUE(TeldComponent_is_symbol_refinement_state_var(stage, w.atom("m")));
    // Each instance's interface, and its own sub-component symbols one level down.
    EXPECT_EQ(layer_names(w, plant, TELD_SUB_COMPONENTS_LAYER).size(), 4u);
    for (const char* sym : {"s.i", "s.o", "t.i", "t.o"}) {
      EXPECT_TRUE(TeldComponent_is_subcomponent_symbol(plant, w.formula(sym))) << sym;
    }
    // Nothing lies two levels down, since stage has no sub-components; its variable m isn't passed
    // up to plant either.
    EXPECT_TRUE(layer_names(w, plant, TELD_SUB_SUB_COMPONENTS_LAYER).empty());

    // With check_declared, a second run leaves every table as it is.
    auto snapshot = [&] {
      std::vector<std::vector<std::string>> all;
      for (TeldComponent_ptr comp : {plant, stage}) {
        for (const char* layer : {TELD_INTERFACE_LAYER, TELD_REFINEMENT_LAYER, TELD_SUB_COMPONENTS_LAYER,
                                  TELD_SUB_SUB_COMPONENTS_LAYER, TELD_INTERNAL_LAYER}) {
          all.push_back(layer_names(w, comp, layer));
        }
      }
      return all;
    };
    const auto before = snapshot();
    // Reading the spec has already declared the variables once, so both rounds run on filled
    // tables. status starts at -1 to show that the call did set it.
    for (int run = 0; run < 2; ++run) {
      int status = -1;
      ASSERT_TRUE(w.guarded([&] { status = TeldSpec_declare_refinement_vars(spec, true); })) << w.errors();
      EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(snapshot(), before);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldRefinementTest, DeeperTypesAreDeclaredFirst) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(
        "COMPONENT top system\n"
        "INTERFACE INPUT PORT go : boolean;\n"
        "REFINEMENT\n"
        "  SUB m : Mid;\n"
        "  SUB n : Mid;\n"
        "COMPONENT Mid\n"
        "INTERFACE INPUT PORT x : boolean;\n"
        "REFINEMENT\n"
        "  SUB l : Leaf;\n"
        "  CONNECTION l.z := x;\n"
        "COMPONENT Leaf\n"
        "INTERFACE INPUT PORT z : boolean;\n");
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr top = TeldSpec_get_component(spec, w.atom("top"));
    // Mid's own sub-component symbols were there before top took them.
    EXPECT_EQ(layer_names(w, TeldSpec_get_component(spec, w.atom("Mid")), TELD_SUB_COMPONENTS_LAYER),
              (std::vector<std::string>{"l.z"}));
    // The names are the instance of Mid put before Mid's own l.z. They are taken from Mid's table,
    // so Mid has to be finished before top; in the other order top would find nothing to take.
    std::vector<std::string> deep = layer_names(w, top, TELD_SUB_SUB_COMPONENTS_LAYER);
    std::sort(deep.begin(), deep.end());
    EXPECT_EQ(deep, (std::vector<std::string>{"m.l.z", "n.l.z"}));
    EXPECT_TRUE(TeldComponent_is_sub_subcomponent_symbol(top, w.formula("m.l.z")));
    // A leaf is not refined and gets nothing.
    TeldComponent_ptr leaf = TeldSpec_get_component(spec, w.atom("Leaf"));
    EXPECT_FALSE(TeldComponent_is_refined(leaf));
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldRefinementTest, LocalTablesGetTheLevelsBelowWhenCompleted) {
  // Four levels, a type used twice at two of them: top's table holds what
  // lies three levels down only through Mid's, itself completed from Low's.
  const char* const text =
      "COMPONENT top system\n"
      "INTERFACE INPUT PORT go : boolean;\n"
      "REFINEMENT\n"
      "  SUB m : Mid;\n"
      "  SUB n : Mid;\n"
      "  CONNECTION m.x := go;\n"
      "COMPONENT Mid\n"
      "INTERFACE INPUT PORT x : boolean; OUTPUT PORT y : 0..3;\n"
      "REFINEMENT\n"
      "  SUB l : Low;\n"
      "  SUB k : Low;\n"
      "  CONNECTION l.z := x;\n"
      "COMPONENT Low\n"
      "INTERFACE INPUT PORT z : boolean; OUTPUT PORT w : {on, off};\n"
      "  DEFINE both := z & w = on;\n"
      "REFINEMENT\n"
      "  SUB f : Leaf;\n"
      "  CONNECTION f.v := z;\n"
      "COMPONENT Leaf\n"
      "INTERFACE INPUT PORT v : boolean;\n";
  // The position matters: the sub-sub layer has index 3, which the comparisons below use.
  const std::vector<const char*> layers{TELD_INTERFACE_LAYER, TELD_REFINEMENT_LAYER, TELD_SUB_COMPONENTS_LAYER,
                                        TELD_SUB_SUB_COMPONENTS_LAYER, TELD_INTERNAL_LAYER};
  // Flattens four components by five layers into twenty lists. Entry i belongs to component i / 5
  // and layer i % 5, so expected[3] is the deepest layer of top and expected[8] that of Mid.
  auto tables = [&](TeldWorld& w, TeldSpec_ptr spec) {
    std::vector<std::vector<std::string>> all;
    for (const char* name : {"top", "Mid", "Low", "Leaf"}) {
      for (const char* layer : layers) all.push_back(layer_names(w, TeldSpec_get_component(spec, w.atom(name)), layer));
    }
    return all;
  };
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr whole = w.read_on_road(text);
    ASSERT_NE(whole, nullptr);
    // Reference tables from a complete reading. In expected[3], m holds z, w and both for l and
    // for k, plus l.f.v and k.f.v: eight names. With n that makes sixteen, and the values on and
    // off, counted once, bring it to eighteen.
    const auto expected = tables(w, whole);
    TeldSpec_destroy(whole);
    // top's deepest layer: under m and n, the three symbols of l and of k
    // and the port of l.f and k.f, and the two enumeration values.
    EXPECT_EQ(expected[3].size(), 18u);

    // The second argument stops the reading short: tables hold what is local, and the levels below
    // wait for TeldSpec_complete_hierarchy.
    TeldSpec_ptr spec = w.read_on_road(text, true);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr top = TeldSpec_get_component(spec, w.atom("top"));
    TeldComponent_ptr mid = TeldSpec_get_component(spec, w.atom("Mid"));
    // Sub-components' own symbols are there, nothing below them.
    EXPECT_TRUE(TeldComponent_is_subcomponent_symbol(top, w.formula("m.y")));
    EXPECT_TRUE(layer_names(w, top, TELD_SUB_SUB_COMPONENTS_LAYER).empty());
    EXPECT_TRUE(layer_names(w, mid, TELD_SUB_SUB_COMPONENTS_LAYER).empty());
    EXPECT_FALSE(TeldComponent_is_sub_subcomponent_symbol(top, w.formula("m.l.f.v")));
    auto now = tables(w, spec);
    for (std::size_t i = 0; i < now.size(); ++i) {
      // Skips the sub-sub layers, the part that is still waiting; the other four already match the
      // complete reading.
      if (i % layers.size() != 3) {
        EXPECT_EQ(now[i], expected[i]) << i;
      }
    }
    // A copy waits as its source does.
    TeldSpec_ptr copy = TeldSpec_copy(spec);
    // The copy was made before completion, so completing spec does nothing for it and each has to
    // reach the full tables by itself.
    for (TeldSpec_ptr s : {spec, copy}) {
      ASSERT_TRUE(w.guarded([&] { TeldSpec_complete_hierarchy(s); })) << w.errors();
      EXPECT_FALSE(TeldSpec_has_local_tables(s));
      EXPECT_EQ(tables(w, s), expected);
    }
    // top was fetched before completion: the component is filled in place, not replaced.
    EXPECT_TRUE(TeldComponent_is_sub_subcomponent_symbol(top, w.formula("m.l.f.v")));
    // Completed once: again, or declared again, the tables stay.
    ASSERT_TRUE(w.guarded([&] {
      TeldSpec_complete_hierarchy(spec);
      // Declaring again with the check on must not add the names a second time.
      ASSERT_EQ(TeldSpec_declare_refinement_vars(spec, true), 0);
    })) << w.errors();
    EXPECT_EQ(tables(w, spec), expected);
    TeldSpec_destroy(copy);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldRefinementTest, OperationConnectionsBecomePortConnections) {
  in_both([&](TeldWorld& w) {
    // y requires q and x provides p, so y is the caller. The call and the parameter go from y to
    // x; the return and its value come back from x to y.
    TeldSpec_ptr spec = w.read_on_road(
        "COMPONENT top system\n"
        "INTERFACE INPUT PORT go : boolean;\n"
        "REFINEMENT\n"
        "  SUB x : Server;\n"
        "  SUB y : Client;\n"
        "  CONNECTION y.q := x.p;\n"
        "  CONNECTION x.go := go;\n"
        "COMPONENT Server\n"
        "INTERFACE\n"
        "  INPUT PORT go : boolean;\n"
        "  PROVIDED OPERATION p(IN a : integer) : boolean;\n"
        "COMPONENT Client\n"
        "INTERFACE\n"
        "  REQUIRED OPERATION q(IN a : integer) : boolean;\n");
    ASSERT_NE(spec, nullptr) << w.errors();
    // The five expected texts start with x.go := go, though it was written second: the operation
    // connection is taken out and its four port connections are put at the end. Port names join
    // operation and parameter, as in p_a_param.
    TeldComponent_ptr top = TeldSpec_get_component(spec, w.atom("top"));
    // The caller's ports flow from the client, the callee's back from the
    // server; the connection between the operations is gone.
    EXPECT_EQ(connection_texts(w, top),
              (std::vector<std::string>{"x.go := go", "x.p_call := y.q_call", "y.q_ret := x.p_ret",
                                        "x.p_a_param := y.q_a_param", "y.q_ret_value := x.p_ret_value"}));
    EXPECT_EQ(find_assoc(TeldComponent_get_connection_assoc(top), w.formula("y.q")), nullptr);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldRefinementTest, AnOperationConnectedToAPortFails) {
  struct Case {
    const char* connection;
    const char* message;
  };
  for (const Case& k :
       {Case{"CONNECTION y.q := go;", "Error: definition over an operation and another symbol at line 5:\n"},
        Case{"CONNECTION go := y.q;", "Error: definition over a non-operation an operation at line 5:\n"}}) {
    in_both([&](TeldWorld& w) {
      const std::string text = std::string(
                                   "COMPONENT top system\n"
                                   "INTERFACE INPUT PORT go : boolean;\n"
                                   "REFINEMENT\n"
                                   "  SUB y : Client;\n  ")
                                   .append(k.connection)
                                   .append(
                                       "\nCOMPONENT Client\n"
                                       "INTERFACE\n"
                                       "  REQUIRED OPERATION q(IN a : integer) : boolean;\n");
      EXPECT_EQ(w.read_on_road(text), nullptr);
      const std::string errors = w.errors();
      EXPECT_NE(errors.find(k.message), std::string::npos) << errors;
    });
  }
}

TEST_F(TeldRefinementTest, ValidationPropertiesAreFoundByName) {
  in_both([&](TeldWorld& w) {
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    EXPECT_FALSE(TeldComponent_contain_validation_props(comp));
    EXPECT_FALSE(TeldComponent_is_refined(comp));
    Olist_ptr ids = Olist_create();
    Olist_append(ids, w.formula("c.ASSUMPTION"));
    TeldValidationProp_ptr p =
        TeldValidationProp_create(w.env, w.atom("cons"), w.atom("top"), ids, Nil, VALIDATION_CONSISTENCY);
    TeldComponent_add_validation_prop(comp, p);
    // Lookup is by C string, while the property was named by an atom; an unknown name gives null.
    EXPECT_EQ(TeldComponent_get_validation_prop(comp, "cons"), p);
    EXPECT_EQ(TeldComponent_get_validation_prop(comp, "other"), nullptr);
    EXPECT_TRUE(TeldComponent_contain_validation_props(comp));
    // A validation property is enough to make a component refined; this one has no sub-components
    // or behaviour.
    EXPECT_TRUE(TeldComponent_is_refined(comp));
    // The table owns its records; a copy has its own, which outlive the
    // source.
    TeldComponent_ptr copy = TeldComponent_copy(comp);
    // Destroying the source first shows whether the copy still leans on its records or lists.
    TeldComponent_destroy(comp);
    TeldValidationProp_ptr copied = TeldComponent_get_validation_prop(copy, "cons");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Olist_get_size(TeldValidationProp_get_props(copied)), 1);
    TeldComponent_destroy(copy);
  });
}

// One architecture with everything the assembly meets: a type used twice,
// operations connected across instances, a behaviour and a parametric SUB
// array.
TEST_F(TeldRefinementTest, AnArchitectureIsAssembledTheCompilersWay) {
  in_both([&](TeldWorld& w) {
    // Stage appears three times: as the plain instances a and b, which are declared, and as the
    // array ring, which has to wait for n.
    TeldSpec_ptr spec = w.read_on_road(
        "COMPONENT top system\n"
        "INTERFACE\n"
        "  PARAMETER n : integer;\n"
        "  INPUT PORT go : boolean;\n"
        "REFINEMENT\n"
        "  SUB a : Stage;\n"
        "  SUB b : Stage;\n"
        "  SUB srv : Server;\n"
        "  SUB ring : array (n) of Stage;\n"
        "  CONNECTION a.i := go;\n"
        "  CONNECTION b.i := a.o;\n"
        "  CONNECTION a.q := srv.p;\n"
        "COMPONENT Stage\n"
        "INTERFACE\n"
        "  INPUT PORT i : boolean;\n"
        "  OUTPUT PORT o : boolean;\n"
        "  REQUIRED OPERATION q() : void;\n"
        "REFINEMENT\n"
        "  VAR m : boolean;\n"
        "  TRANS next(m) = i;\n"
        "COMPONENT Server\n"
        "INTERFACE\n"
        "  PROVIDED OPERATION p() : void;\n");
    ASSERT_NE(spec, nullptr) << w.errors();
    TeldComponent_ptr top = TeldSpec_get_component(spec, w.atom("top"));
    TeldComponent_ptr stage = TeldSpec_get_component(spec, w.atom("Stage"));
    std::vector<std::string> subs = layer_names(w, top, TELD_SUB_COMPONENTS_LAYER);
    std::sort(subs.begin(), subs.end());
    // a and b bring four names each: two ports and the call and return ports of q. srv brings two.
    // A void operation without parameters has no value or parameter port.
    EXPECT_EQ(subs, (std::vector<std::string>{"a.i", "a.o", "a.q_call", "a.q_ret", "b.i", "b.o", "b.q_call", "b.q_ret",
                                              "srv.p_call", "srv.p_ret"}));
    EXPECT_EQ(layer_names(w, top, TELD_REFINEMENT_LAYER), std::vector<std::string>{});
    EXPECT_EQ(layer_names(w, stage, TELD_REFINEMENT_LAYER), (std::vector<std::string>{"m"}));
    // The two port connections stay in front, and a.q := srv.p is replaced at the end by a call
    // from a to srv and a return back. b.q isn't connected, so its ports appear in no connection.
    EXPECT_EQ(connection_texts(w, top),
              (std::vector<std::string>{"a.i := go", "b.i := a.o", "srv.p_call := a.q_call", "a.q_ret := srv.p_ret"}));
    // The connections substitute in list order.
    EXPECT_EQ(w.show(TeldComponent_apply_connection(top, w.normal(w.formula("b.i & a.q_ret")))),
              w.show(w.normal(w.formula("a.o & srv.p_ret"))));
    // The SUB array waits for n: recorded, not declared.
    EXPECT_EQ(TeldComponent_get_param_sub_type(top, w.formula("ring[1]")), w.atom("Stage"));
    // n has no value, so the size of the array is open and there are no instances such as ring[0]
    // to declare symbols for.
    EXPECT_FALSE(TeldComponent_is_param_subcomp_instantiated(top, w.atom("ring")));
    EXPECT_FALSE(TeldComponent_is_subcomponent_symbol(top, w.formula("ring[0].i")));
    TeldSpec_destroy(spec);
  });
}
