// The module-instance tree node: assignment bookkeeping, children order,
// copies and their ownership, lookups and tree searches.
#include <vector>

#include "checker/core/compile/compile.h"
#include "hrc_fixture.h"

namespace {

using HrcNodeTest = HrcTest;

// The result keeps the order of the sibling list itself, which the order tests rely on. It holds
// plain pointers to the tree's own nodes, so it is valid only while those nodes live.
std::vector<HrcNode_ptr> children(HrcNode_ptr n) {
  std::vector<HrcNode_ptr> out;
  Siter it;
  SLIST_FOREACH(HrcNode_get_child_hrc_nodes(n), it) out.push_back(static_cast<HrcNode_ptr>(Siter_element(it)));
  return out;
}

// Takes the iterator by value and hands back each element as the pointer it is. That lets a test
// check identity (same node or a copy), and lets a list of HrcNode pointers go through here too,
// as long as nobody dereferences the entries as nodes.
std::vector<node_ptr> iter_entries(Oiter it) {
  std::vector<node_ptr> out;
  for (; !Oiter_is_end(it); it = Oiter_next(it)) out.push_back(static_cast<node_ptr>(Oiter_element(it)));
  return out;
}

TEST_F(HrcNodeTest, AssignmentKindsAVariableMayStillTake) {
  // The order here fixes the columns of may_take. Row {"i", "0101"} reads: after an init
  // assignment, a second init is refused, a next is allowed, a plain one is refused and an urgent
  // one is allowed.
  const int kinds[] = {SMALLINIT, NEXT, INVAR, URGENT};
  struct Case {
    const char* given;     // assignments added to x, in order: i n p u
    const char* may_take;  // per kind of `kinds`: 1 allowed
  } cases[] = {
      {"", "1111"}, {"i", "0101"}, {"n", "1001"}, {"in", "0000"}, {"ni", "0000"}, {"p", "0000"}, {"u", "1100"},
  };
  for (const Case& c : cases) {
    // Each row needs a module of its own, since assignments recorded for an earlier row would
    // change the answers of this one.
    HrcNode_ptr m = module("main");
    for (const char* k = c.given; *k != '\0'; ++k) {
      // A fresh name node each time: the map goes by the name, not the node.
      node_ptr a = cell(fresh("x"), num(1));
      switch (*k) {
        case 'i':
          HrcNode_add_init_assign_expr(m, a);
          break;
        case 'n':
          HrcNode_add_next_assign_expr(m, a);
          break;
        case 'p':
          HrcNode_add_invar_assign_expr(m, a);
          break;
        case 'u':
          HrcNode_add_urgent_assign_expr(m, a);
          break;
      }
    }
    for (int i = 0; i < 4; ++i) {
      // The four kinds are asked one after another on the same module, so the question itself must
      // record nothing. Otherwise an allowed kind would spoil the columns after it.
      EXPECT_EQ(HrcNode_can_declare_assign(m, fresh("x"), kinds[i]), c.may_take[i] == '1')
          << "after '" << c.given << "' kind " << kinds[i];
    }
    // A name without an entry may take even the plain kind, whatever x has been given in this row.
    EXPECT_TRUE(HrcNode_can_declare_assign(m, atom("y"), INVAR));
  }
}

TEST_F(HrcNodeTest, ReplacingAssignmentListsKeepsTheMapInStep) {
  HrcNode_ptr m = module("main");
  HrcNode_add_init_assign_expr(m, cell(atom("x"), num(0)));
  HrcNode_add_next_assign_expr(m, cell(atom("x"), num(1)));
  // Dropping the init assignment leaves x with its next one alone.
  HrcNode_replace_init_assign_exprs(m, Olist_create());
  // With both assignments x was closed to every kind, as in row "in". The three answers here are
  // those of row {"n", "1001"}: init is open again, next and plain are not.
  EXPECT_TRUE(HrcNode_can_declare_assign(m, atom("x"), SMALLINIT));
  EXPECT_FALSE(HrcNode_can_declare_assign(m, atom("x"), NEXT));
  EXPECT_FALSE(HrcNode_can_declare_assign(m, atom("x"), INVAR));
  // Dropping the next one too forgets x: a plain assignment is fine again.
  HrcNode_replace_next_assign_exprs(m, Olist_create());
  EXPECT_TRUE(HrcNode_can_declare_assign(m, atom("x"), INVAR));
  Olist_ptr plain = Olist_create();
  Olist_append(plain, cell(atom("x"), num(2)));
  // Replacing must also enter the names of the new list into the map. If it only dropped the old
  // ones, x would still look free for a next assignment.
  HrcNode_replace_invar_assign_exprs(m, plain);
  EXPECT_FALSE(HrcNode_can_declare_assign(m, atom("x"), NEXT));
  EXPECT_EQ(iter_entries(HrcNode_get_invar_assign_exprs_iter(m)).size(), 1u);
}

TEST_F(HrcNodeTest, PlainAssignmentOverAnotherIsAProgramFault) {
  // In this style the child process runs the test binary afresh up to the death test, instead of
  // carrying on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The add does not report a conflict to its caller, it ends the process with status 4. Code that
  // is not sure must therefore ask HrcNode_can_declare_assign first; for x with an init assignment
  // and kind INVAR it answers no.
  EXPECT_EXIT(
      {
        HrcNode_ptr m = module("main");
        HrcNode_add_init_assign_expr(m, cell(atom("x"), num(0)));
        HrcNode_add_invar_assign_expr(m, cell(atom("x"), num(1)));
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
}

TEST_F(HrcNodeTest, ChildrenComeBackLastAddedFirstAlsoInARecursiveCopy) {
  HrcNode_ptr root = module("main");
  HrcNode_ptr a = instance(root, "a", "A");
  HrcNode_ptr b = instance(root, "b", "B");
  HrcNode_ptr c = instance(root, "c", "C");
  instance(b, "d", "D");
  EXPECT_EQ(children(root), (std::vector<HrcNode_ptr>{c, b, a}));

  // If the copy walked c, b, a and put each new child in front, it would end up as a, b, c. The
  // names below show that the order survives.
  HrcNode_ptr copy = HrcNode_recursive_copy(root);
  trees.push_back(copy);
  std::vector<std::string> names;
  for (HrcNode_ptr child : children(copy)) {
    names.push_back(text_of(HrcNode_get_instance_name(child)));
    EXPECT_EQ(HrcNode_get_parent(child), copy);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "a"}));
  HrcNode_ptr b_copy = children(copy)[1];
  // Index 1 is b because the order is c, b, a. Its child d shows that the copy goes below the
  // first level.
  ASSERT_EQ(children(b_copy).size(), 1u);
  // The parent link must lead to the copied b; a link back to the source would tie the two trees
  // together.
  EXPECT_EQ(HrcNode_get_parent(children(b_copy)[0]), b_copy);
  EXPECT_NE(b_copy, b);
}

TEST_F(HrcNodeTest, ACopySharesExpressionsAndOwnsItsCells) {
  HrcNode_ptr src = module("main");
  HrcNode_set_lineno(src, 7);
  node_ptr var = cell(atom("v"), NodeMgr_find_node(nodes, BOOLEAN, Nil, Nil));
  node_ptr init = op(AND, atom("p"), atom("q"));
  node_ptr spec = cell(atom("p"), atom("name"));
  HrcNode_add_state_variable(src, var);
  HrcNode_add_init_expr(src, init);
  HrcNode_add_ltl_property_expr(src, spec);
  HrcNode_add_next_assign_expr(src, cell(atom("v"), atom("p")));
  HrcNode_add_compassion_expr(src, cell(atom("p"), atom("q")));
  instance(src, "a", "A");

  // Only the node itself is copied. The source has child a, yet the copy has neither parent nor
  // children, so it is root and leaf at once.
  HrcNode_ptr copy = HrcNode_copy_rename(src, atom("other"));
  EXPECT_TRUE(HrcNode_is_root(copy));
  EXPECT_TRUE(HrcNode_is_leaf(copy));
  EXPECT_EQ(HrcNode_get_name(copy), atom("other"));
  EXPECT_EQ(HrcNode_get_lineno(copy), 7);
  node_ptr var_copy = iter_entries(HrcNode_get_state_variables_iter(copy))[0];
  // The variable entry is a new cell whose name node is shared. Init expressions and LTL
  // properties are the very same nodes in both modules, while the compassion pair is again a new
  // cell.
  EXPECT_NE(var_copy, var);
  EXPECT_EQ(car(var_copy), car(var));
  EXPECT_EQ(iter_entries(HrcNode_get_init_exprs_iter(copy))[0], init);
  EXPECT_EQ(iter_entries(HrcNode_get_ltl_properties_iter(copy))[0], spec);
  EXPECT_NE(iter_entries(HrcNode_get_compassion_exprs_iter(copy))[0],
            iter_entries(HrcNode_get_compassion_exprs_iter(src))[0]);
  // The next assignment of v came over together with its map entry.
  EXPECT_FALSE(HrcNode_can_declare_assign(copy, atom("v"), NEXT));

  // The source goes (its children with it); the copy stays whole, and its
  // own map answers for it.
  trees.erase(trees.begin());
  HrcNode_destroy_recur(src);
  // This reads through the copied cell after the source has been destroyed, which works only if
  // the cell belongs to the copy.
  EXPECT_EQ(text_of(car(var_copy)), "v");
  HrcNode_replace_next_assign_exprs(copy, Olist_create());
  EXPECT_TRUE(HrcNode_can_declare_assign(copy, atom("v"), INVAR));
  // The copy was not put on trees, so the test destroys it by hand. It has no children, hence no
  // recursive destroy.
  HrcNode_destroy(copy);
}

TEST_F(HrcNodeTest, CleanupLeavesAFreshNodeAndDestroysTheChildren) {
  HrcNode_ptr m = module("main");
  HrcNode_set_lineno(m, 3);
  HrcNode_add_define(m, cell(atom("d"), num(1)));
  HrcNode_add_invar_assign_expr(m, cell(atom("x"), num(1)));
  // Just a pointer that is not null, never followed here; it shows that cleanup resets the field.
  HrcNode_set_undef(m, reinterpret_cast<void*>(-1));
  // Builds the chain m, a, b. No handle is kept, since cleanup destroys both levels.
  instance(instance(m, "a", "A"), "b", "B");
  HrcNode_cleanup(m);
  EXPECT_EQ(HrcNode_get_crude_name(m), Nil);
  EXPECT_EQ(HrcNode_get_lineno(m), 0);
  EXPECT_EQ(HrcNode_get_undef(m), nullptr);
  EXPECT_EQ(HrcNode_get_symbols_num(m), 0);
  EXPECT_TRUE(HrcNode_is_leaf(m));
  // The map is emptied as well: x had a plain assignment and would otherwise refuse another.
  EXPECT_TRUE(HrcNode_can_declare_assign(m, atom("x"), INVAR));
}

TEST_F(HrcNodeTest, AddsThatSkipTheVeryNodeAndAddsThatDoNot) {
  HrcNode_ptr m = module("main");
  node_ptr e = op(AND, atom("p"), atom("q"));
  HrcNode_add_invar_expr(m, e);
  HrcNode_add_invar_expr(m, e);
  // Equal in content but a separate node, so it is kept. Three adds leave two entries.
  HrcNode_add_invar_expr(m, NodeMgr_new_node(nodes, AND, atom("p"), atom("q")));
  EXPECT_EQ(iter_entries(HrcNode_get_invar_exprs_iter(m)).size(), 2u);

  node_ptr v = cell(atom("v"), Nil);
  HrcNode_add_state_variable(m, v);
  // Another cell with the same name counts again: adding a variable does not look for duplicates
  // by name.
  HrcNode_add_state_variable(m, cell(atom("v"), Nil));
  EXPECT_EQ(HrcNode_get_state_vars_num(m), 2);

  node_ptr consts = cell(atom("a"), cell(atom("b"), cell(atom("a"), Nil)));
  HrcNode_add_constants(m, consts);
  // Constants are kept once each: a, b, a and then b leave a, b in the order of first appearance.
  HrcNode_add_constants(m, cell(atom("b"), Nil));
  EXPECT_EQ(iter_entries(HrcNode_get_constants_iter(m)), (std::vector<node_ptr>{atom("a"), atom("b")}));
  // The module keeps the names, not the list cells, so the caller still has the list to free.
  free_list(nodes, consts);

  // Removing takes every occurrence and releases nothing.
  HrcNode_add_input_variable(m, v);
  HrcNode_add_input_variable(m, v);
  // Both occurrences go at once, so the second call finds nothing and returns false. The cell v
  // must survive, as it is also a state variable entry.
  EXPECT_TRUE(HrcNode_remove_input_variable(m, v));
  EXPECT_FALSE(HrcNode_remove_input_variable(m, v));
  EXPECT_EQ(HrcNode_get_input_vars_num(m), 0);
  EXPECT_EQ(HrcNode_get_vars_num(m), 2);
  // Two state variables and two constants.
  EXPECT_EQ(HrcNode_get_symbols_num(m), 4);
}

TEST_F(HrcNodeTest, LookupsCompareNamesNotNodes) {
  HrcNode_ptr m = module("main");
  node_ptr dotted = NodeMgr_new_node(nodes, DOT, fresh("s"), fresh("v"));
  HrcNode_add_frozen_variable(m, cell(dotted, Nil));
  HrcNode_add_state_variable(m, cell(fresh("x"), Nil));
  HrcNode_add_define(m, cell(fresh("d"), num(1)));
  HrcNode_add_formal_parameter(m, cell(fresh("p"), Nil));

  EXPECT_NE(HrcNode_find_var(m, fresh("x"), VAR), Nil);
  EXPECT_EQ(HrcNode_find_var(m, fresh("x"), IVAR), Nil);
  // Finds a frozen variable without being told its kind, and matches a DOT name built from new
  // nodes by its parts.
  EXPECT_NE(HrcNode_find_var_all(m, NodeMgr_new_node(nodes, DOT, fresh("s"), fresh("v"))), Nil);
  EXPECT_NE(HrcNode_find_define(m, atom("d")), Nil);
  EXPECT_NE(HrcNode_find_formal_parameter(m, atom("p")), Nil);
  EXPECT_EQ(HrcNode_find_formal_parameter(m, atom("d")), Nil);

  // A kind that is no variable kind raises an error instead of returning Nil. The message prints
  // the number of DEFINE, so it changes if the token numbers do.
  EXPECT_FALSE(protect([&] { HrcNode_find_var(m, atom("x"), DEFINE); }));
  EXPECT_NE(err_text().find("HrcNode: 113 is not a valid variable type!"), std::string::npos);
}

TEST_F(HrcNodeTest, TreeSearchesAndInstancePaths) {
  HrcNode_ptr root = module("main");
  HrcNode_ptr a = instance(root, "a", "M");
  HrcNode_ptr b = instance(a, "b", "M");
  HrcNode_ptr c = instance(root, "c", "N");

  // Both a and b are instances of M; the single search gives the upper one.
  EXPECT_EQ(HrcNode_find_hrc_node_by_mod_type(root, atom("M")), a);
  Olist_ptr ms = HrcNode_find_hrc_nodes_by_mod_type(root, atom("M"));
  EXPECT_EQ(iter_entries(Olist_first(ms)), (std::vector<node_ptr>{reinterpret_cast<node_ptr>(a)}));  // b lies below a
  Olist_destroy(ms);
  // The search includes the node it starts from.
  Olist_ptr mains = HrcNode_find_hrc_nodes_by_mod_type(root, atom("main"));
  EXPECT_EQ(Olist_get_size(mains), 1);
  Olist_destroy(mains);
  EXPECT_EQ(HrcNode_find_hrc_node_by_instance_name(root, fresh("b")), b);
  EXPECT_EQ(HrcNode_get_root(b), root);

  EXPECT_EQ(HrcNode_get_flattened_instance_name(root), Nil);
  // The paths are compared by pointer, so the function must return the same shared node that the
  // flattener's concatenation yields. The root adds nothing to a path.
  EXPECT_EQ(HrcNode_get_flattened_instance_name(a), CompileFlatten_concat_contexts(env, Nil, atom("a")));
  EXPECT_EQ(HrcNode_get_flattened_instance_name(b),
            CompileFlatten_concat_contexts(env, CompileFlatten_concat_contexts(env, Nil, atom("a")), atom("b")));

  // Unlinking drops the child from its parent with its actual parameters.
  HrcNode_add_actual_parameter(c, cell(atom("x"), Nil));
  HrcNode_unlink_nodes(root, c);
  EXPECT_EQ(children(root), (std::vector<HrcNode_ptr>{a}));
  EXPECT_EQ(HrcNode_get_instance_name(c), Nil);
  EXPECT_TRUE(HrcNode_is_root(c));
  EXPECT_EQ(HrcNode_get_actual_parameters_length(c), 0);
  HrcNode_unlink_nodes(a, b);
  EXPECT_EQ(HrcNode_get_actual_parameters_length(b), 0);
  // Once unlinked, c and b are no longer reached from root and have to be destroyed separately.
  HrcNode_destroy(c);
  HrcNode_destroy(b);
}

}  // namespace
