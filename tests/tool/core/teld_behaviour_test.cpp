// Behaviours of components: sections added and rewritten, tableau
// behaviours per property name, the constraint, and the constraint turned
// into behaviour through the LTL tableau.
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "tool/core/TeldSpec.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// Builds components through in_both, feeds them expressions and compares what their behaviours
// hold afterwards. The tests read sections back through section_texts, which prints each element
// from the given iterator to its end, so order and duplicates show up in the compared vectors.
// behaviour_negate is the callback that rewrites a component's sections and reports its call count
// through the caller's integer. Each test destroys the components it creates, and tableau
// behaviours and constraints are checked apart from the component's own behaviour.
std::vector<std::string> section_texts(TeldWorld& w, Oiter first) {
  std::vector<std::string> out;
  for (Oiter it = first; !Oiter_is_end(it); it = Oiter_next(it)) out.push_back(w.show(static_cast<node_ptr>(Oiter_element(it))));
  return out;
}

// Wraps every expression in NOT and counts the calls.
node_ptr behaviour_negate(TeldComponent_ptr comp, node_ptr e, void* arg) {
  // The untyped argument must point to an int, which the caller owns and which keeps counting
  // across several applications.
  ++*static_cast<int*>(arg);
  auto* nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(TeldComponent_get_environment(comp), ENV_NODE_MGR));
  // The returned node takes the place of the expression in its section, so i1 reads back as !i1.
  return NodeMgr_find_node(nodes, NOT, e, Nil);
}

}  // namespace

class TeldBehaviourTest : public TeldTwoWorldsTest {};

TEST_F(TeldBehaviourTest, SectionsAreAddedAndRewrittenInOrder) {
  in_both([&](TeldWorld& w) {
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
    // The counter is shared by both applications below. It must still be 0 after the first, or the
    // later total of 6 would be off.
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
    // An empty expression is also ignored once a behaviour exists; otherwise there would be a
    // third init entry and a seventh call.
    TeldComponent_add_init(comp, Nil);
    HrcNode_ptr h = TeldComponent_get_behaviour(comp);
    ASSERT_NE(h, nullptr);
    // The behaviour works on the component's own symbol table, not on a separate one.
    EXPECT_EQ(HrcNode_get_symbol_table(h), TeldComponent_get_symb_table(comp));
    EXPECT_TRUE(TeldComponent_is_refined(comp));
    TeldComponent_apply_to_behaviours(comp, behaviour_negate, &calls);
    // Two init expressions plus one each of invar, trans, fairness and urgent give 2 + 1 + 1 + 1 +
    // 1 = 6 calls.
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(section_texts(w, HrcNode_get_init_exprs_iter(h)), (std::vector<std::string>{"!i1", "!i2"}));
    EXPECT_EQ(section_texts(w, HrcNode_get_justice_exprs_iter(h)), (std::vector<std::string>{"!f"}));
    EXPECT_EQ(section_texts(w, HrcNode_get_urgent_exprs_iter(h)), (std::vector<std::string>{"!u"}));

    HrcNode_ptr other = HrcNode_create(w.env);
    // The component now holds the new hierarchy node, so the test does not destroy it separately,
    // and h is not used after this point.
    TeldComponent_replace_behaviour(comp, other);
    EXPECT_EQ(TeldComponent_get_behaviour(comp), other);
    TeldComponent_destroy(comp);
  });
}

TEST_F(TeldBehaviourTest, TableauBehavioursPerPropertyName) {
  in_both([&](TeldWorld& w) {
    TeldComponent_ptr comp = TeldComponent_create(w.env);
    // Looking up a name with no tableau behaviour gives null, and both resets below must cope with
    // a component that has none yet.
    EXPECT_EQ(TeldComponent_get_ltl2duz_ref_behaviors(comp, w.atom("p")), nullptr);
    TeldComponent_reset_ltl2duz_ref_behaviors(comp);
    TeldComponent_reset_ltl2duz_ref_subcomp_behaviors(comp, w.atom("p"));
    TeldComponent_add_ltl2duz_ref_init(comp, w.atom("p"), w.atom("i"));
    TeldComponent_add_ltl2duz_ref_trans(comp, w.atom("p"), w.atom("t"));
    // The property name is passed in the form made by top rather than atom. The invariant is still
    // found under the plain atom below, so both forms must lead to the same entry.
    TeldComponent_add_ltl2duz_ref_invar(comp, w.top("p"), w.atom("v"));
    TeldComponent_add_ltl2duz_ref_fairness(comp, w.atom("p"), w.atom("f"));
    // A compassion constraint is a pair joined by CONS. It is filed under q, which gives the
    // resets below a second entry to keep or drop.
    TeldComponent_add_ltl2duz_ref_compassion(comp, w.atom("q"), w.op(CONS, w.atom("a"), w.atom("b")));
    HrcNode_ptr p = TeldComponent_get_ltl2duz_ref_behaviors(comp, w.atom("p"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(section_texts(w, HrcNode_get_invar_exprs_iter(p)), (std::vector<std::string>{"v"}));
    EXPECT_EQ(section_texts(w, HrcNode_get_justice_exprs_iter(p)), (std::vector<std::string>{"f"}));
    // The component's own behaviour is not touched.
    EXPECT_FALSE(TeldComponent_has_behaviour(comp));

    // The copy is taken while p and q are both filled. It must keep its own entries, because p is
    // still looked up in it after the original has been emptied.
    TeldComponent_ptr copy = TeldComponent_copy(comp);
    // This reset drops the entry of the named property alone: p becomes null while q stays until
    // the general reset.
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
    EXPECT_EQ(node_get_type(TeldComponent_get_constraint(comp)), TRUE);
    TeldComponent_add_constraint(comp, w.formula("G a"));
    // The first constraint replaces the initial TRUE instead of being joined to it. The nodes
    // themselves are compared, so a result such as TRUE & G a would fail.
    EXPECT_EQ(TeldComponent_get_constraint(comp), w.formula("G a"));
    EXPECT_TRUE(TeldComponent_is_refined(comp));
    TeldComponent_add_constraint(comp, w.formula("F b"));
    EXPECT_EQ(w.show(TeldComponent_get_constraint(comp)), w.show(w.formula("G a & F b")));
    TeldComponent_destroy(comp);
  });
}
