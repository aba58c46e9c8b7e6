// Behaviours of components: sections added and rewritten, tableau
// behaviours per property name, the constraint, and the constraint turned
// into behaviour through the LTL tableau.
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// Walks from the given iterator to the end of its list and prints each expression, so comparing
// the result with a vector of strings checks content, number and order together.
std::vector<std::string> section_texts(TeldWorld& w, Oiter first) {
  std::vector<std::string> out;
  for (Oiter it = first; !Oiter_is_end(it); it = Oiter_next(it))
    out.push_back(w.show(static_cast<node_ptr>(Oiter_element(it))));
  return out;
}

// Wraps every expression in NOT and counts the calls.
node_ptr behaviour_negate(TeldComponent_ptr comp, node_ptr e, void* arg) {
  // The void pointer carries the caller's int, so the count goes up once for each expression the
  // component passes in.
  ++*static_cast<int*>(arg);
  auto* nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(TeldComponent_get_environment(comp), ENV_NODE_MGR));
  return NodeMgr_find_node(nodes, NOT, e, Nil);
}

}  // namespace

class TeldBehaviourTest : public TeldTwoWorldsTest {};

TEST_F(TeldBehaviourTest, SectionsAreAddedAndRewrittenInOrder) {
  in_both([&](TeldWorld& w) {
    // The component is created directly on the environment, with no specification around it, so
    // the test destroys it itself.
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    // Nothing is made for an empty expression, and nothing is rewritten
    // without a behaviour.
    TeldComponent_add_init(comp, Nil);
    TeldComponent_add_invar(comp, Nil);
    TeldComponent_add_trans(comp, Nil);
    TeldComponent_add_fairness(comp, Nil);
    TeldComponent_add_compassion(comp, Nil);
    TeldComponent_add_urgent(comp, Nil);
    EXPECT_FALSE(TeldComponent_has_behaviour(comp));
    // The counter runs on through both passes. The first must leave it at 0, so the 6 expected
    // later comes from the second pass alone.
    int calls = 0;
    TeldComponent_apply_to_behaviours(comp, behaviour_negate, &calls);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(TeldComponent_is_refined(comp));

    TeldComponent_add_init(comp, w.atom("i1"));
    TeldComponent_add_init(comp, w.atom("i2"));
    TeldComponent_add_invar(comp, w.atom("v"));
    TeldComponent_add_trans(comp, w.atom("t"));
    TeldComponent_add_fairness(comp, w.atom("f"));
    TeldComponent_add_urgent(comp, w.atom("u"));
    // An empty expression is also ignored once a behaviour exists; otherwise the second pass would
    // count 7 calls instead of 6.
    TeldComponent_add_init(comp, Nil);
    // Fetched before the rewriting and read after it, so the sections must be rewritten inside
    // this same node, not in a replacement.
    HrcNode_ptr h = TeldComponent_get_behaviour(comp);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(HrcNode_get_symbol_table(h), TeldComponent_get_symb_table(comp));
    EXPECT_TRUE(TeldComponent_is_refined(comp));
    TeldComponent_apply_to_behaviours(comp, behaviour_negate, &calls);
    // Two inits plus one each of invar, trans, fairness and urgent: 2 + 1 + 1 + 1 + 1 = 6.
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(section_texts(w, HrcNode_get_init_exprs_iter(h)), (std::vector<std::string>{"!i1", "!i2"}));
    EXPECT_EQ(section_texts(w, HrcNode_get_justice_exprs_iter(h)), (std::vector<std::string>{"!f"}));
    EXPECT_EQ(section_texts(w, HrcNode_get_urgent_exprs_iter(h)), (std::vector<std::string>{"!u"}));

    // The new node is handed over to the component. The test does not destroy it separately, and
    // it does not read h again after the replacement.
    HrcNode_ptr other = HrcNode_create(w.env);
    TeldComponent_replace_behaviour(comp, other);
    EXPECT_EQ(TeldComponent_get_behaviour(comp), other);
    TeldComponent_destroy(comp);
  });
}

TEST_F(TeldBehaviourTest, TableauBehavioursPerPropertyName) {
  in_both([&](TeldWorld& w) {
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    // A name without a tableau behaviour yields null. The two resets that follow must also cope
    // with a component that has none yet.
    EXPECT_EQ(TeldComponent_get_ltl2duz_ref_behaviors(comp, w.atom("p")), nullptr);
    TeldComponent_reset_ltl2duz_ref_behaviors(comp);
    TeldComponent_reset_ltl2duz_ref_subcomp_behaviors(comp, w.atom("p"));
    TeldComponent_add_ltl2duz_ref_init(comp, w.atom("p"), w.atom("i"));
    TeldComponent_add_ltl2duz_ref_trans(comp, w.atom("p"), w.atom("t"));
    // This call names the property with w.top while its neighbours use w.atom. The invariant is
    // still expected under w.atom("p") below, so both spellings have to reach the same entry.
    TeldComponent_add_ltl2duz_ref_invar(comp, w.top("p"), w.atom("v"));
    TeldComponent_add_ltl2duz_ref_fairness(comp, w.atom("p"), w.atom("f"));
    // A compassion constraint is a pair of expressions, here a and b joined by CONS. Filing it
    // under q gives a second entry, which shows that resetting p leaves other names alone.
    TeldComponent_add_ltl2duz_ref_compassion(comp, w.atom("q"), w.op(CONS, w.atom("a"), w.atom("b")));
    HrcNode_ptr p = TeldComponent_get_ltl2duz_ref_behaviors(comp, w.atom("p"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(section_texts(w, HrcNode_get_invar_exprs_iter(p)), (std::vector<std::string>{"v"}));
    EXPECT_EQ(section_texts(w, HrcNode_get_justice_exprs_iter(p)), (std::vector<std::string>{"f"}));
    // The component's own behaviour is not touched.
    EXPECT_FALSE(TeldComponent_has_behaviour(comp));

    // Copied while both p and q are still filled. The resets below touch only the source, so
    // finding p in the copy at the end proves that it has entries of its own.
    TeldComponent_ptr copy = TeldComponent_copy(comp);
    TeldComponent_reset_ltl2duz_ref_subcomp_behaviors(comp, w.atom("p"));
    EXPECT_EQ(TeldComponent_get_ltl2duz_ref_behaviors(comp, w.atom("p")), nullptr);
    EXPECT_NE(TeldComponent_get_ltl2duz_ref_behaviors(comp, w.atom("q")), nullptr);
    TeldComponent_reset_ltl2duz_ref_behaviors(comp);
    EXPECT_EQ(TeldComponent_get_ltl2duz_ref_behaviors(comp, w.atom("q")), nullptr);
    EXPECT_NE(TeldComponent_get_ltl2duz_ref_behaviors(copy, w.atom("p")), nullptr);
    TeldComponent_destroy(copy);
    TeldComponent_destroy(comp);
  });
}

TEST_F(TeldBehaviourTest, ConstraintsAreConjoined) {
  in_both([&](TeldWorld& w) {
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    // A component without a constraint answers TRUE, not Nil.
    EXPECT_EQ(node_get_type(TeldComponent_get_constraint(comp)), TRUE);
    TeldComponent_add_constraint(comp, w.formula("G a"));
    // The first constraint replaces the initial TRUE instead of being joined to it as TRUE & G a,
    // so the very same formula node comes back.
    EXPECT_EQ(TeldComponent_get_constraint(comp), w.formula("G a"));
    EXPECT_TRUE(TeldComponent_is_refined(comp));
    TeldComponent_add_constraint(comp, w.formula("F b"));
    // Comparing printed text checks the shape and the order of adding, without requiring the
    // conjunction to be the same node as the parsed one.
    EXPECT_EQ(w.show(TeldComponent_get_constraint(comp)), w.show(w.formula("G a & F b")));
    TeldComponent_destroy(comp);
  });
}

namespace {

// Before translation the component has one variable, m, and one INIT, and it has no TRANS.
// Anything beyond that in the counts below was brought by the tableau.
const char* const kConstrained =
    "COMPONENT c system\n"
    "INTERFACE\n"
    "  INPUT PORT p : boolean;\n"
    "  INPUT PORT q : boolean;\n"
    "REFINEMENT\n"
    "  VAR m : boolean;\n"
    "  INIT !m\n"
    "  CONSTRAINT G p;\n";

std::vector<std::string> behaviour_vars(TeldWorld& w, HrcNode_ptr h) {
  std::vector<std::string> out;
  for (Oiter it = HrcNode_get_state_variables_iter(h); !Oiter_is_end(it); it = Oiter_next(it)) {
    // Each element of the state variable list is a node whose car is the variable's name.
    out.push_back(w.show(car(static_cast<node_ptr>(Oiter_element(it)))));
  }
  return out;
}

int behaviour_count(Oiter first) {
  int n = 0;
  for (Oiter it = first; !Oiter_is_end(it); it = Oiter_next(it)) ++n;
  return n;
}

}  // namespace

TEST_F(TeldBehaviourTest, ConstraintBecomesTheTableauBehaviour) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(kConstrained);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr comp = TeldSpec_get_component(spec, w.atom("c"));
    ASSERT_TRUE(w.guarded([&] { TeldComponent_constraint2behaviour(comp); })) << w.errors();
    // The same node is read after the later translations too, so each of them has to extend this
    // behaviour in place.
    HrcNode_ptr h = TeldComponent_get_behaviour(comp);
    // The component's own variable stays once; the tableau's joins it.
    EXPECT_EQ(behaviour_vars(w, h), (std::vector<std::string>{"m", "LTL_0_SPECF_1"}));
    EXPECT_TRUE(TeldComponent_is_symbol_refinement_state_var(comp, w.atom("LTL_0_SPECF_1")));
    // The tableau adds two kinds of symbol to the component: LTL_0_SPECF_1 is a state variable of
    // the refinement, while LTL_0_SPECF_0 is only a DEFINE and so is absent from the variable list
    // above.
    EXPECT_TRUE(TeldComponent_is_symbol_define(comp, w.atom("LTL_0_SPECF_0")));
    // One is the component's own !m and the other comes from the tableau. The single transition
    // below is the tableau's alone.
    EXPECT_EQ(behaviour_count(HrcNode_get_init_exprs_iter(h)), 2);
    EXPECT_EQ(behaviour_count(HrcNode_get_trans_exprs_iter(h)), 1);
    // G p is an until under a negation: no fairness with the tableau's default flags.
    EXPECT_EQ(behaviour_count(HrcNode_get_justice_exprs_iter(h)), 0);
    // A translated constraint is set back to TRUE. Without this the next call would translate G p
    // again and add its tableau twice.
    EXPECT_EQ(node_get_type(TeldComponent_get_constraint(comp)), TRUE);
    EXPECT_EQ(w.show(TeldComponent_get_constraint(comp)), "TRUE");
    const std::string init_before = w.show(static_cast<node_ptr>(Oiter_element(HrcNode_get_init_exprs_iter(h))));

    // Once more: the constraint is TRUE, nothing happens.
    ASSERT_TRUE(w.guarded([&] { TeldComponent_constraint2behaviour(comp); })) << w.errors();
    EXPECT_EQ(behaviour_vars(w, h).size(), 2u);
    EXPECT_EQ(behaviour_count(HrcNode_get_init_exprs_iter(h)), 2);

    // A positive until brings its fairness constraint.
    TeldComponent_add_constraint(comp, w.formula("F q"));
    ASSERT_TRUE(w.guarded([&] { TeldComponent_constraint2behaviour(comp); })) << w.errors();
    EXPECT_EQ(behaviour_count(HrcNode_get_justice_exprs_iter(h)), 1);
    EXPECT_EQ(behaviour_vars(w, h).size(), 3u);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldBehaviourTest, ConstraintTrueLeavesAComponentWithoutBehaviourAlone) {
  in_both([&](TeldWorld& w) {
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    ASSERT_TRUE(w.guarded([&] { TeldComponent_constraint2behaviour(comp); }));
    // The call must not create an empty behaviour on the way, since that alone would make this
    // query answer true.
    EXPECT_FALSE(TeldComponent_has_behaviour(comp));
    TeldComponent_destroy(comp);
  });
}

// A failure inside the tableau step must not leave the component's table
// installed in the environment nor the flattener up.
TEST_F(TeldBehaviourTest, AFailedTranslationPutsTheEnvironmentBack) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(kConstrained);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr comp = TeldSpec_get_component(spec, w.atom("c"));
    // Setting replaces G p outright, where adding would conjoin. The RELEASES node is built by
    // hand to reach the normaliser, which rejects it.
    TeldComponent_set_constraint(comp, w.op(RELEASES, w.atom("p"), w.atom("q")));
    // Remembered before the failing call, so that the check afterwards compares the identity of
    // the installed table.
    void* table = MarvoEnv_get_value(w.env, ENV_SYMB_TABLE);
    EXPECT_FALSE(w.guarded([&] { TeldComponent_constraint2behaviour(comp); }));
    // Looking for this message ensures that the failure came from the normalisation step and not
    // from something earlier.
    EXPECT_NE(w.errors().find("Unexpected expression found during normalise_formula"), std::string::npos);
    EXPECT_EQ(MarvoEnv_get_value(w.env, ENV_SYMB_TABLE), table);
    EXPECT_FALSE(MarvoEnv_get_flag(w.env, "flattener_initialized"));
    // The environment serves the next translation.
    TeldComponent_set_constraint(comp, w.formula("G q"));
    ASSERT_TRUE(w.guarded([&] { TeldComponent_constraint2behaviour(comp); })) << w.errors();
    EXPECT_EQ(node_get_type(TeldComponent_get_constraint(comp)), TRUE);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldBehaviourTest, SpecificationCopyTranslatesRefinedComponents) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read_on_road(kConstrained);
    ASSERT_NE(spec, nullptr);
    TeldSpec_ptr translated = nullptr;
    // The guard reports only whether the call succeeded, so the new specification is brought out
    // through a captured variable.
    ASSERT_TRUE(w.guarded([&] { translated = TeldSpec_constraint2behaviour(spec); })) << w.errors();
    TeldComponent_ptr original = TeldSpec_get_component(spec, w.atom("c"));
    TeldComponent_ptr copy = TeldSpec_get_component(translated, w.atom("c"));
    EXPECT_NE(node_get_type(TeldComponent_get_constraint(original)), TRUE);
    EXPECT_EQ(node_get_type(TeldComponent_get_constraint(copy)), TRUE);
    // The source keeps its constraint and its single variable m. The copy has m and the tableau
    // variable, so the translation must not write into anything the two specifications share.
    EXPECT_EQ(behaviour_vars(w, TeldComponent_get_behaviour(original)).size(), 1u);
    EXPECT_EQ(behaviour_vars(w, TeldComponent_get_behaviour(copy)).size(), 2u);
    TeldSpec_destroy(translated);
    TeldSpec_destroy(spec);
  });
}
