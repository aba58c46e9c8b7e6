// Formulas of the hybrid layer over a small flat model: frame conditions
// of each kind of variable, arrays, equalities over sets, replacing and
// retiming, names put at a time, implication chains, and properties
// copied into a flat hierarchy in database order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "hybrid/core/utils/brelan_utils_fixture.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// The tests hand small formulas and sets to the brelan_utils functions and compare the node or
// printed text that comes back with an expected one. SetUp builds one model before each test, and
// var parses expressions over it. Expected formulas are put together with op and at, which look
// nodes up in the node manager, so equal formulas are one node and EXPECT_EQ on pointers compares
// structure. Where the shape of a result is open, the tests search its text instead.
class BrelanUtilsExprTest : public BrelanUtilsFixture {
 protected:
  void SetUp() override {
    BrelanUtilsFixture::SetUp();
    // The variables cover the cases that the functions tell apart: b is boolean, a has boolean
    // elements, n is a range, w1 is a word of width one, and u is an input, which has no next
    // value.
    build(
        "MODULE main\nVAR b : boolean;\n a : array 0..2 of boolean;\n n : 0..3;\n"
        " w1 : unsigned word[1];\n IVAR u : boolean;\n");
  }
  node_ptr var(const char* name) { return expr(name); }
  Set_t set_of(std::vector<node_ptr> members) {
    Set_t s = Set_MakeEmpty();
    for (node_ptr m : members) s = Set_AddMember(s, m);
    return s;
  }
  // Builds the node exactly as asked, without simplifying. That matters where a result still holds
  // a FALSE operand, which a simplifying builder would drop.
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr at(node_ptr e, int t) { return op(ATTIME, e, ExprMgr_number(em, t)); }
};

TEST_F(BrelanUtilsExprTest, FrameConditionsOfEachKindOfVariable) {
  // A boolean variable is framed with <-> and a scalar one with =.
  EXPECT_EQ(text_of(brelan_utils_create_fc(var("b"), Nil, false, st)), "(next(b) <-> b)");
  EXPECT_EQ(text_of(brelan_utils_create_fc(var("n"), Nil, false, st)), "next(n) = n");
  const std::string array = text_of(brelan_utils_create_fc(var("a"), Nil, false, st));
  // Only the presence of each element's condition is checked, so the order and grouping of the
  // conjuncts may change.
  for (const char* element : {"next(a[0]) <-> a[0]", "next(a[1]) <-> a[1]", "next(a[2]) <-> a[2]"}) {
    EXPECT_NE(array.find(element), std::string::npos) << array;
  }
  // A word of width one is refused with an error that leaves the call, so the call has to run
  // inside report_of.
  EXPECT_NE(report_of([&] {
              brelan_utils_create_fc(var("w1"), Nil, false, st);
            }).find("brelan_process_network_create_fc: found word_1 as state variable type!"),
            std::string::npos);
  Set_t vars = set_of({var("b"), var("n")});
  node_ptr conj = brelan_utils_create_fc_from_set(Nil, false, st, vars, Nil);
  // The condition of n stands before that of b although b was added first: a later member is put
  // in front.
  EXPECT_EQ(text_of(conj), "(next(n) = n & (next(b) <-> b))");
  // The condition u guards the whole conjunction through one implication, not each conjunct by
  // itself.
  EXPECT_EQ(brelan_utils_create_fc_from_set(Nil, false, st, vars, var("u")), ExprMgr_implies(em, var("u"), conj));
  Set_t none = Set_MakeEmpty();
  // With no variables there is nothing to guard, so the result is plain TRUE and u does not
  // appear.
  EXPECT_EQ(brelan_utils_create_fc_from_set(Nil, false, st, none, var("u")), ExprMgr_true(em));
  Set_ReleaseSet(vars);
}

TEST_F(BrelanUtilsExprTest, ArraysAndTheirElements) {
  EXPECT_TRUE(brelan_utils_var_needs_fc(st, var("a")));
  EXPECT_TRUE(brelan_utils_var_needs_fc(st, var("b")));
  EXPECT_FALSE(brelan_utils_var_needs_fc(st, var("u")));
  // The array type is stripped down to the type of its elements, here boolean.
  EXPECT_TRUE(SymbType_is_boolean(brelan_utils_get_innermost_type(st, var("a"))));
  NodeList_ptr elements = NodeList_create();
  // The elements are added to a list that the caller creates and destroys, in rising index order.
  brelan_utils_expand_array(st, var("a"), elements);
  std::vector<std::string> names;
  ListIter it;
  NODE_LIST_FOREACH(elements, it) {
    names.push_back(text_of(static_cast<node_ptr>(NodeList_get_elem_at(elements, it))));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a[0]", "a[1]", "a[2]"}));
  NodeList_destroy(elements);
  Set_t vars = set_of({var("n"), var("b")});
  // One matching member is enough: b is boolean while n is not. The type test is passed in as a
  // function.
  EXPECT_TRUE(brelan_utils_set_has_vars_of_type(st, vars, SymbType_is_boolean));
  EXPECT_FALSE(brelan_utils_set_has_vars_of_type(st, vars, SymbType_is_word));
  Set_ReleaseSet(vars);
}

TEST_F(BrelanUtilsExprTest, EqualitiesAndDisjunctionsOverSets) {
  Set_t vars = set_of({var("b"), var("n")});
  node_ptr eq = brelan_utils_encode_var_eq_set(env, vars, 0, 1);
  // The two times are put on both sides of each variable: b at 0 <-> b at 1, and n at 0 = n at 1.
  // Here the conjuncts follow the order of the set.
  EXPECT_EQ(eq, op(AND, op(IFF, at(var("b"), 0), at(var("b"), 1)), op(EQUAL, at(var("n"), 0), at(var("n"), 1))));
  node_ptr disj = brelan_utils_gen_disj_eq_var(env, var("n"), vars);
  // The disjunction starts from FALSE and grows to the left: ((FALSE | n = b) | n = n). The
  // variable itself is not skipped when it is in the set, and = is used even against the boolean
  // b.
  EXPECT_EQ(disj, op(OR, op(OR, ExprMgr_false(em), op(EQUAL, var("n"), var("b"))), op(EQUAL, var("n"), var("n"))));
  Set_ReleaseSet(vars);
}

TEST_F(BrelanUtilsExprTest, ReplacingAndRetiming) {
  node_ptr e = op(AND, var("b"), op(NEXT, var("b")));
  hash_ptr table = new_assoc();
  // An empty table gives back the very same node.
  EXPECT_EQ(brelan_utils_replace_expr(env, e, table), e);
  insert_assoc(table, var("b"), var("u"));
  // The replacement also reaches below NEXT.
  EXPECT_EQ(brelan_utils_replace_expr(env, e, table), op(AND, var("u"), op(NEXT, var("u"))));
  free_assoc(table);

  // Times are shifted by one in the map: time 0 is key 1.
  hash_ptr times = new_assoc();
  // The value is shifted as well as the key, so this entry sends time 0 to time 2. An unshifted 0
  // would be a null pointer, which cannot be told from a missing entry.
  insert_assoc(times, reinterpret_cast<void*>(1), reinterpret_cast<void*>(3));
  node_ptr timed = op(AND, at(var("b"), 0), at(var("n"), 4));
  // Time 4 would need key 5, which the map lacks, so n keeps its time.
  EXPECT_EQ(brelan_utils_retime_expr(env, timed, times), op(AND, at(var("b"), 2), at(var("n"), 4)));
  free_assoc(times);
}

TEST_F(BrelanUtilsExprTest, NamesOfAContextAtATime) {
  node_ptr m = atom_named("m");
  node_ptr mx = op(DOT, m, atom_named("x"));
  node_ptr ky = op(DOT, atom_named("k"), atom_named("y"));
  node_ptr e = op(AND, mx, op(NEXT, mx));
  // NEXT disappears and adds one to the time: m.x is put at 0 and next(m.x) at 1.
  EXPECT_EQ(brelan_utils_expr_attime_context(env, e, m, 0), op(AND, at(mx, 0), at(mx, 1)));
  // The name k.y lies outside the context m, so it gets no time and even its NEXT stays.
  EXPECT_EQ(brelan_utils_expr_attime_context(env, op(NEXT, ky), m, 0), op(NEXT, ky));
}

TEST_F(BrelanUtilsExprTest, ImplicationChainsBecomeConjunctionsOfImplications) {
  node_ptr a1 = var("b"), a2 = var("u"), c1 = var("a[0]"), c2 = var("a[1]");
  node_ptr chain = op(IMPLIES, a1, op(IMPLIES, a2, op(AND, c1, c2)));
  node_ptr premises = ExprMgr_and(em, a1, a2);
  // The nested premises b and u are gathered into one conjunction, which then guards a[0] and a[1]
  // separately.
  EXPECT_EQ(brelan_utils_push_implications(env, chain),
            ExprMgr_and(em, ExprMgr_implies(em, premises, c1), ExprMgr_implies(em, premises, c2)));
  EXPECT_EQ(brelan_utils_push_implications(env, c1), c1);
}

TEST_F(BrelanUtilsExprTest, PropertiesGoToTheHierarchyInDatabaseOrder) {
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  for (const char* name : {"b", "u"}) PropDbAccessor_add(db, Prop_create_partial(env, var(name), Prop_Ltl));
  PropDbAccessor_add(db, Prop_create_partial(env, var("n = 1"), Prop_Invar));
  FlatHierarchy_ptr fh = brelan_utils_copy_hierarchy(MarvoEnv_get_flat_hierarchy(env));
  // The copied hierarchy refers to the same transition node as the original.
  EXPECT_EQ(FlatHierarchy_get_trans(fh), FlatHierarchy_get_trans(MarvoEnv_get_flat_hierarchy(env)));
  // This formula is in the hierarchy before the database is copied, which shows that existing
  // specifications are kept and end up behind the copied ones.
  FlatHierarchy_set_ltlspec(fh, NodeMgr_cons(nodes, op(LTLSPEC, var("a[2]"), Nil), Nil));
  brelan_utils_copy_prop_to_hierarchy(env, db, fh);
  std::vector<node_ptr> ltl;
  // The outer car is needed because each list entry is an LTLSPEC node with the formula as its
  // left child.
  for (node_ptr l = FlatHierarchy_get_ltlspec(fh); l != Nil; l = cdr(l)) ltl.push_back(car(car(l)));
  EXPECT_EQ(ltl, (std::vector<node_ptr>{var("b"), var("u"), var("a[2]")}));
  ASSERT_NE(FlatHierarchy_get_invarspec(fh), Nil);
  EXPECT_EQ(node_get_type(car(FlatHierarchy_get_invarspec(fh))), INVARSPEC);
  FlatHierarchy_destroy(fh);
}

TEST_F(BrelanUtilsExprTest, TypesOfFormulasAndScalarTypes) {
  EXPECT_TRUE(brelan_utils_type_check(st, var("b & n = 1"), Nil, LTLSPEC));
  // A conjunction with the integer n is ill typed, which is answered with false and not with an
  // error report.
  EXPECT_FALSE(brelan_utils_type_check(st, op(AND, var("b"), var("n")), Nil, INVARSPEC));
  node_ptr values = NodeMgr_cons(nodes, atom_named("on"), NodeMgr_cons(nodes, atom_named("off"), Nil));
  // Making the type also declares its values as constants in the symbol table, as the checks below
  // show.
  SymbType_ptr type = brelan_utils_create_scalar_type(st, op(SCALAR, values));
  EXPECT_TRUE(SymbType_is_enum(type));
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, atom_named("on")));
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, atom_named("off")));
  SymbType_destroy(type);
}

TEST_F(BrelanUtilsExprTest, EqualitiesOutsideADomainBecomeFalse) {
  hash_ptr domains = new_assoc();
  Set_t allowed = Set_AddMember(Set_MakeSingleton(ExprMgr_number(em, 0)), ExprMgr_number(em, 1));
  insert_assoc(domains, var("n"), allowed);
  // The value 3 is within the declared range of n but not in the set {0, 1}, so the map decides,
  // not the declaration.
  EXPECT_EQ(brelan_utils_simplify_formula(st, domains, var("n = 3")), ExprMgr_false(em));
  node_ptr kept = var("n = 1");
  // An equality the domain allows is the very same node.
  EXPECT_EQ(brelan_utils_simplify_formula(st, domains, kept), kept);
  // FALSE is folded away by the simplifying builder.
  EXPECT_EQ(brelan_utils_simplify_formula(st, domains, op(OR, var("n = 3"), var("b"))), var("b"));
  Set_ReleaseSet(allowed);
  free_assoc(domains);
}

TEST_F(BrelanUtilsExprTest, HierarchyVariablesFlatModelsAndNewProperties) {
  // The new transition relation is set on a copy, which leaves the environment's own hierarchy as
  // it was.
  FlatHierarchy_ptr fh = brelan_utils_copy_hierarchy(MarvoEnv_get_flat_hierarchy(env));
  FlatHierarchy_set_trans(fh, var("next(b) = b & n = 1"));
  // The relation set above does not mention u, so the extra set names it.
  Set_t extra = Set_MakeSingleton(var("u"));
  brelan_utils_declare_hierarchy_vars(env, fh, extra);
  Set_t vars = FlatHierarchy_get_vars(fh);
  for (const char* name : {"b", "n", "u"}) EXPECT_TRUE(Set_IsMember(vars, var(name))) << name;
  Set_ReleaseSet(extra);

  SexpFsm_ptr fsm = SexpFsm_create(fh, vars);
  std::FILE* file = std::tmpfile();
  brelan_utils_print_sexpfsm(fsm, file);
  // The stream has to go back to its start, or the read would begin after the printed text.
  std::rewind(file);
  char* text = brelan_utils_read_stream(file);
  std::fclose(file);
  EXPECT_NE(std::string(text).find("MODULE main"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("next(b)"), std::string::npos) << text;
  MMfree(text);
  SexpFsm_destroy(fsm);
  FlatHierarchy_destroy(fh);

  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  EXPECT_GE(brelan_utils_prop_db_create_and_add(env, db, st, var("b"), Prop_NoType), 0);
  // Reading the text drops what earlier calls wrote, so the check below sees only the messages of
  // the failing call.
  err_text();
  // An ill-typed formula gives -1 in place of an index.
  EXPECT_EQ(brelan_utils_prop_db_create_and_add(env, db, st, op(AND, var("b"), var("n")), Prop_NoType), -1);
  EXPECT_NE(err_text().find("\b\" is not correct or not well typed.\n"), std::string::npos);
}

}  // namespace
