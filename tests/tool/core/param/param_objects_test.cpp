// Parametric connections and contracts as the component records them:
// their parts, guards, printed forms, and copies that outlive their source.
#include <cstdio>
#include <string>
#include <vector>

#include "teld_test_capture.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/teld_model_fixture.h"

namespace {

// Connections and contracts are built here from parsed expressions, changed or queried through
// their functions, and compared by printed form or by node. A connection carries a guard and a
// list of iteration bounds, a contract an index, a guard and at most one bound. The fixture keeps
// no object between tests: each test destroys what it creates, and several destroy the source
// before reading its copy, to show that the two share nothing that dies with the source.
class ParamObjectsTest : public TeldModelTest {
 protected:
  // The bound is written inside a big_and so that the expression parser can read it; cdr then
  // takes the bound out, and the body a is only there to complete the expression.
  node_ptr bound_node(const std::string& text) { return cdr(f("big_and(for " + text + ", a)")); }
  template <typename Print>
  std::string printed(Print body) {
    return teld_written_text(body);
  }
};

TEST_F(ParamObjectsTest, ConnectionPartsGuardsAndPrintedForm) {
  // No guard counts as a true guard, and a null list of bounds becomes an empty list, so callers
  // can walk the result without a null check.
  ParamTeldConnection_ptr plain = ParamTeldConnection_create(env, f("a"), f("b"), Nil, nullptr);
  EXPECT_TRUE(ParamTeldConnection_is_guard_true(plain));
  EXPECT_FALSE(ParamTeldConnection_is_guard_false(plain));
  EXPECT_FALSE(ParamTeldConnection_has_iterators(plain));
  EXPECT_NE(ParamTeldConnection_get_iteration_bounds(plain), nullptr);
  // Guard and bounds are both empty here, and the separators before each of them remain as the two
  // spaces.
  EXPECT_EQ(printed([&](std::FILE* out) { ParamTeldConnection_print(plain, out); }), "CONNECTION a := b  ;\n");

  Olist_ptr bounds = Olist_create();
  Olist_append(bounds, bound_node("0 <= i < n"));
  // The bounds list is handed over with this call, and the test does not destroy it.
  ParamTeldConnection_ptr iterated =
      ParamTeldConnection_create(env, f("s[i].p"), f("big_or(for 0 <= j < 2, q[j])"), f("n > 0"), bounds);
  EXPECT_TRUE(ParamTeldConnection_has_iterators(iterated));
  EXPECT_TRUE(ParamTeldConnection_contains_big_or(iterated));
  EXPECT_FALSE(ParamTeldConnection_contains_big_and(iterated));
  EXPECT_FALSE(ParamTeldConnection_is_guard_true(iterated));
  const std::string text = printed([&](std::FILE* out) { ParamTeldConnection_print(iterated, out); });
  // Only the start and the end of the line are compared, which leaves open how the big_or on the
  // right side is printed.
  EXPECT_EQ(text.substr(0, 18), "CONNECTION s[i].p ");
  EXPECT_NE(text.find("if (n > 0) for 0 <= i < n;\n"), std::string::npos) << text;

  // A copy owns bounds of its own.
  ParamTeldConnection_ptr copy = ParamTeldConnection_copy(iterated);
  // The source goes first, so a bound still shared with it could not be printed from the copy.
  ParamTeldConnection_destroy(iterated);
  EXPECT_EQ(printed([&](std::FILE* out) { ParamTeldConnection_print(copy, out); }), text);
  ParamTeldConnection_destroy(copy);

  // A guard written as the constant FALSE is recognised as false, while n > 0 above is not true as
  // long as n is open.
  ParamTeldConnection_ptr never = ParamTeldConnection_create(env, f("a"), f("b"), f("FALSE"), nullptr);
  EXPECT_TRUE(ParamTeldConnection_is_guard_false(never));
  ParamTeldConnection_destroy(never);
  ParamTeldConnection_destroy(plain);
}

TEST_F(ParamObjectsTest, ContractIsAContractWithIndexGuardAndBound) {
  IterationBound_ptr bound = IterationBound_create(env, bound_node("0 <= k < n"));
  ParamTeldContract_ptr each =
      ParamTeldContract_create(env, atom("each"), atom("k"), f("TRUE"), f("F tokens[k]"), f("n > 2"), bound);
  // The base contract's functions take it as it is.
  auto* base = reinterpret_cast<TeldContract_ptr>(each);
  EXPECT_EQ(TeldContract_get_id(base), atom("each"));
  EXPECT_EQ(ParamTeldContract_get_guarantee(each), f("F tokens[k]"));
  // The contract keeps the given bound itself, not a copy, so the test does not destroy it
  // separately.
  EXPECT_EQ(ParamTeldContract_get_iteration_bound(each), bound);
  const std::string text = printed([&](std::FILE* out) { ParamTeldContract_print(each, out); });
  EXPECT_EQ(text.substr(0, text.find('\n')), "CONTRACT each [k] (forall k, 0 <= k < n) if (n > 2)");
  EXPECT_NE(text.find("assume:\nTRUE;\nguarantee:\n"), std::string::npos) << text;

  ParamTeldContract_ptr copy = ParamTeldContract_copy(each);
  // Normalizing goes through the base function and leaves the printed form as it was: the
  // comparison below uses the text taken from the source before.
  TeldContract_normalize(reinterpret_cast<TeldContract_ptr>(copy));
  ParamTeldContract_destroy(each);
  EXPECT_EQ(printed([&](std::FILE* out) { ParamTeldContract_print(copy, out); }), text);
  EXPECT_NE(ParamTeldContract_get_iteration_bound(copy), nullptr);
  ParamTeldContract_destroy(copy);

  // With no index, a true guard and no bound, all the optional parts of the head drop out and only
  // the name is printed.
  ParamTeldContract_ptr head_only =
      ParamTeldContract_create(env, atom("one"), Nil, f("TRUE"), f("go"), f("TRUE"), nullptr);
  EXPECT_TRUE(ParamTeldContract_is_guard_true(head_only));
  EXPECT_EQ(printed([&](std::FILE* out) {
              ParamNodes_print_param_contract_head(env, ParamTeldContract_get_header_node(head_only), wff, out);
            }),
            "CONTRACT one");
  ParamTeldContract_destroy(head_only);
}

TEST_F(ParamObjectsTest, ConnectionBoundLookupsByIndex) {
  Olist_ptr bounds = Olist_create();
  Olist_append(bounds, bound_node("0 <= i < 3"));
  Olist_append(bounds, bound_node("0 <= j < n"));
  ParamTeldConnection_ptr pc = ParamTeldConnection_create(env, f("s[i].p"), f("r & q[j]"), Nil, bounds);
  // The index i in s[i].p picks the bound out of the list by its variable.
  IterationBound_ptr by_i = ParamTeldConnection_get_it_bound_from_left_side(pc);
  ASSERT_NE(by_i, nullptr);
  EXPECT_EQ(IterationBound_get_index_var(by_i), atom("i"));
  // The right side is neither an atom nor an array element: no bound.
  EXPECT_EQ(ParamTeldConnection_get_it_bound_from_right_side(pc), nullptr);
  // Only variables of the bounds count: r occurs on the right side but has no bound, and q[j] is
  // an access, not a variable.
  EXPECT_TRUE(ParamTeldConnection_has_index_var(pc, atom("j")));
  EXPECT_FALSE(ParamTeldConnection_has_index_var(pc, atom("r")));
  EXPECT_FALSE(ParamTeldConnection_has_index_var(pc, f("q[j]")));

  // Unlike the single lookup, this one searches the whole right side, so q[j] is found inside the
  // conjunction. The list is the caller's to destroy, but the bounds in it still belong to the
  // connection.
  Olist_ptr right = ParamTeldConnection_get_it_bounds_from_right_side(pc);
  ASSERT_EQ(Olist_get_size(right), 1);
  EXPECT_EQ(IterationBound_get_index_var(static_cast<IterationBound_ptr>(Oiter_element(Olist_first(right)))),
            atom("j"));
  Olist_destroy(right);

  // With numbers for both ends, i can be instantiated; j stays pending because its upper end is
  // still n.
  IterationBound_set_lower_bound(by_i, 0);
  IterationBound_set_upper_bound(by_i, 3);
  Olist_ptr ready = ParamTeldConnection_get_instantiable_iter_bounds(pc);
  Olist_ptr pending = ParamTeldConnection_get_non_instantiable_iter_bounds(pc);
  EXPECT_EQ(Olist_get_size(ready), 1);
  EXPECT_EQ(Oiter_element(Olist_first(ready)), by_i);
  EXPECT_EQ(Olist_get_size(pending), 1);
  Olist_destroy(ready);
  Olist_destroy(pending);

  // Removing a bound takes it off the list without destroying it, which is why by_i is destroyed
  // by hand afterwards.
  ParamTeldConnection_remove_iteration_bound(pc, atom("i"));
  EXPECT_EQ(Olist_get_size(ParamTeldConnection_get_iteration_bounds(pc)), 1);
  IterationBound_destroy(by_i);
  ParamTeldConnection_destroy(pc);
}

TEST_F(ParamObjectsTest, ConnectionRenamingAndParameterValues) {
  Olist_ptr bounds = Olist_create();
  Olist_append(bounds, bound_node("0 <= i < n"));
  ParamTeldConnection_ptr pc = ParamTeldConnection_create(env, f("s[i].p"), f("q[i] | n > i"), f("i < m"), bounds);
  // The new name has to reach both sides, the guard and the bound together; otherwise the index in
  // one part would no longer be tied to the iteration.
  ParamTeldConnection_rename_index_var(pc, atom("i"), atom("k"));
  EXPECT_EQ(printed([&](std::FILE* out) { ParamTeldConnection_print(pc, out); }),
            "CONNECTION s[k].p := (q[k] | n > k) if (k < m) for 0 <= k < n;\n");

  // The table maps a parameter's name to its value. n is replaced in the right side and in the
  // bound, m in the guard, while the index k is left alone. The table can be freed straight after,
  // as the connection is printed without it.
  hash_ptr values = new_assoc();
  insert_assoc(values, atom("n"), f("4"));
  insert_assoc(values, atom("m"), f("2"));
  ParamTeldConnection_assign_parameters(pc, values);
  free_assoc(values);
  EXPECT_EQ(printed([&](std::FILE* out) { ParamTeldConnection_print(pc, out); }),
            "CONNECTION s[k].p := (q[k] | 4 > k) if (k < 2) for 0 <= k < 4;\n");
  ParamTeldConnection_destroy(pc);
}

TEST_F(ParamObjectsTest, IterationOverASubArrayBecomesGuardedConnections) {
  auto expanded_texts = [&](ParamTeldConnection_ptr pc, int size) {
    // The second argument is the number of elements of the array. The list and the connections in
    // it are the caller's, so each connection is destroyed before the list.
    Olist_ptr list = ParamTeldConnection_expand_for_to_if(pc, size);
    std::vector<std::string> texts;
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
      auto* one = static_cast<ParamTeldConnection_ptr>(Oiter_element(it));
      EXPECT_FALSE(ParamTeldConnection_has_iterators(one));
      texts.push_back(printed([&](std::FILE* out) { ParamTeldConnection_print(one, out); }));
      ParamTeldConnection_destroy(one);
    }
    Olist_destroy(list);
    return texts;
  };
  Olist_ptr bounds = Olist_create();
  Olist_append(bounds, bound_node("0 <= i < 2"));
  ParamTeldConnection_ptr numbers = ParamTeldConnection_create(env, f("s[i].p"), f("q[i]"), f("go"), bounds);
  IterationBound_ptr bound =
      static_cast<IterationBound_ptr>(Oiter_element(Olist_first(ParamTeldConnection_get_iteration_bounds(numbers))));
  // The upper number is exclusive: 0 and 2 stand for the indices 0 and 1.
  IterationBound_set_lower_bound(bound, 0);
  IterationBound_set_upper_bound(bound, 2);
  // Both ends are numbers, so just two of the three elements get a connection, and the guard go
  // passes to each without a condition on the index.
  EXPECT_EQ(expanded_texts(numbers, 3), (std::vector<std::string>{"CONNECTION s[0].p := q[0] if (go) ;\n",
                                                                  "CONNECTION s[1].p := q[1] if (go) ;\n"}));
  // The expanded connection keeps its bound.
  EXPECT_TRUE(ParamTeldConnection_has_iterators(numbers));
  // An array without elements gives an empty list and no error, even though the bound runs to
  // index 1.
  EXPECT_TRUE(expanded_texts(numbers, 0).empty());
  ParamTeldConnection_destroy(numbers);

  // An upper bound still a parameter: one connection per array element,
  // guarded by what the bound leaves open for it.
  bounds = Olist_create();
  // A new list is made for each connection, since the previous one went with the connection
  // destroyed above.
  Olist_append(bounds, bound_node("0 <= i < n"));
  ParamTeldConnection_ptr symbolic = ParamTeldConnection_create(env, f("s[i].p"), f("q[i]"), Nil, bounds);
  // For each element the index is put into the bound: the lower condition 0 <= i holds and
  // disappears, and i < n stays as the guard, 2 < n for the last.
  EXPECT_EQ(expanded_texts(symbolic, 3), (std::vector<std::string>{"CONNECTION s[0].p := q[0] if (0 < n) ;\n",
                                                                   "CONNECTION s[1].p := q[1] if (1 < n) ;\n",
                                                                   "CONNECTION s[2].p := q[2] if (2 < n) ;\n"}));
  ParamTeldConnection_destroy(symbolic);

  // A left side that names no bound expands to nothing.
  bounds = Olist_create();
  Olist_append(bounds, bound_node("0 <= i < 2"));
  // The left side is indexed by j, but the only bound is for i; the i on the right side does not
  // help.
  ParamTeldConnection_ptr unbound = ParamTeldConnection_create(env, f("s[j].p"), f("q[i]"), Nil, bounds);
  EXPECT_TRUE(expanded_texts(unbound, 3).empty());
  ParamTeldConnection_destroy(unbound);

  // A bound that runs past the array is one error, not connections to
  // elements that do not exist.
  bounds = Olist_create();
  Olist_append(bounds, bound_node("0 <= i < 5"));
  ParamTeldConnection_ptr past = ParamTeldConnection_create(env, f("s[i].p"), f("q[i]"), f("go"), bounds);
  IterationBound_ptr past_bound =
      static_cast<IterationBound_ptr>(Oiter_element(Olist_first(ParamTeldConnection_get_iteration_bounds(past))));
  IterationBound_set_lower_bound(past_bound, 0);
  IterationBound_set_upper_bound(past_bound, 5);
  // The bound 0 <= i < 5 ends at index 4 while the last element is 2. The error leaves the
  // expansion before it returns a list, and the connection is still there to be destroyed.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { expanded_texts(past, 3); }));
  EXPECT_EQ(err_text(),
            "Error at line 1:\nthe connection to 's[i].p' runs to index 4, past the 3 elements of its array.\n");
  ParamTeldConnection_destroy(past);
}

TEST_F(ParamObjectsTest, ContractGuardedGuaranteeAndIndexRenaming) {
  ParamTeldContract_ptr plain = ParamTeldContract_create(env, atom("c"), Nil, f("a"), f("g"), Nil, nullptr);
  // The guarantee has to hold only under the assumption, so a and g give !a | g. A guard adds one
  // more implication around it: without n > 1 the contract asks nothing.
  EXPECT_EQ(print(ParamTeldContract_get_guarded_norm_guarantee(plain)), "(!a | g)");
  ParamTeldContract_set_guard(plain, f("n > 1"));
  EXPECT_EQ(print(ParamTeldContract_get_guarded_norm_guarantee(plain)), "(!(n > 1) | (!a | g))");
  ParamTeldContract_destroy(plain);

  ParamTeldContract_ptr each = ParamTeldContract_create(env, atom("each"), atom("i"), f("a[i]"), f("g[i]"), f("i < n"),
                                                        IterationBound_create(env, bound_node("0 <= i < n")));
  // The mark is kept for the guarantee alone and does not touch the one of the assumption.
  ParamTeldContract_set_guarantee_as_assertion(each);
  EXPECT_TRUE(ParamTeldContract_is_guarantee_assertion(each));
  EXPECT_FALSE(ParamTeldContract_is_assumption_assertion(each));
  ParamTeldContract_rename_index_var(each, atom("k"));
  EXPECT_EQ(ParamTeldContract_get_index_var(each), atom("k"));
  EXPECT_EQ(ParamTeldContract_get_assumption(each), f("a[k]"));
  EXPECT_EQ(ParamTeldContract_get_guarantee(each), f("g[i]"));
  EXPECT_EQ(ParamTeldContract_get_guard(each), f("i < n"));
  // The bound's node can be compared with a freshly parsed one because equal nodes are shared.
  EXPECT_EQ(IterationBound_get_self_as_node(ParamTeldContract_get_iteration_bound(each)), bound_node("0 <= k < n"));
  ParamTeldContract_unset_guarantee_as_assertion(each);
  EXPECT_FALSE(ParamTeldContract_is_guarantee_assertion(each));
  ParamTeldContract_destroy(each);
}

TEST_F(ParamObjectsTest, PortShapeCheckGivesTheDeclaration) {
  node_ptr decl = f("a");
  // A guarded port is a node holding the declaration and its guard. The check gives back the
  // declaration, and creating the port from the same two parts finds the very same node.
  node_ptr port = NodeMgr_find_node(nodes, TELD_GUARDED_DECL, decl, f("n > 0"));
  EXPECT_EQ(ParamNodes_check_param_port_instance(port), decl);
  EXPECT_EQ(ParamNodes_create_param_port(nodes, decl, f("n > 0")), port);
  // For an iterated expression the check gives the index variable of its bound.
  EXPECT_EQ(ParamNodes_check_iterative_node_instance(f("big_or(for 0 <= i < 3, p[i])")), atom("i"));
}

}  // namespace
