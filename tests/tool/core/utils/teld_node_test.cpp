// Contract node utilities: contexts of names, substitution and the
// identity of unchanged trees, iterative formulas and their expansion,
// conjuncts, negation normal form and the array-name comparison.
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"

#include "tool/core/utils/IterationBound.h"
#include "teld_test_capture.h"
#include "tool/core/teld_model_fixture.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Parses short formulas into nodes, runs the node utilities on them and compares results mostly by
// pointer. That works because the fixture's f yields the same node for the same text, so a pointer
// match shows both the right structure and proper sharing. Trees straight from the reader are the
// exception, and some tests use them to tell an untouched input from an equal rebuilt one. Lists
// and sets are compared as printed text in iteration order, so those expectations fix the order as
// well as the members.
class TeldNodeTest : public TeldModelTest {
 protected:
  // Only the list's elements are read, so the caller still owns the list and destroys it.
  std::vector<std::string> printed(Olist_ptr list) {
    std::vector<std::string> out;
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
      out.push_back(print(static_cast<node_ptr>(Oiter_element(it))));
    }
    return out;
  }
  // Members come out in the set's own iteration order and are not sorted, so a utility that
  // collects them in another order fails the comparison.
  std::vector<std::string> printed(Set_t set) {
    std::vector<std::string> out;
    for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      out.push_back(print(static_cast<node_ptr>(Set_GetMember(set, it))));
    }
    return out;
  }
};

TEST_F(TeldNodeTest, ContextsAreAddedAndRemoved) {
  EXPECT_EQ(TeldNode_contextualize_expr(env, f("a.b"), f("c"), nullptr), f("c.a.b"));
  // The index of an array access is a name of its own and gets the context too, so v[i] becomes
  // c.v[c.i].
  EXPECT_EQ(TeldNode_contextualize_expr(env, f("a & v[i]"), f("c"), nullptr), f("c.a & c.v[c.i]"));

  // An empty context gives nil-context names, which are removed again.
  node_ptr x = f("x");
  node_ptr nil_x = TeldNode_contextualize_expr(env, x, Nil, nullptr);
  // Even an empty context wraps the name in a DOT with Nil on the left, so the result is not the
  // plain x.
  ASSERT_EQ(node_get_type(nil_x), DOT);
  EXPECT_EQ(car(nil_x), Nil);
  EXPECT_EQ(TeldNode_remove_nil_context_from_expr(env, nil_x), x);
  node_ptr g = f("G (x -> m.y)");
  EXPECT_EQ(TeldNode_remove_nil_context_from_expr(env, TeldNode_contextualize_expr(env, g, Nil, nullptr)), g);

  // Excluded symbols stay as they are.
  Set_t excluded = Set_MakeSingleton(f("a"));
  // Exclusion is by symbol: a is left bare while b next to it still gets the context.
  EXPECT_EQ(TeldNode_contextualize_expr(env, f("a & b"), f("c"), excluded), f("a & c.b"));
  Set_ReleaseSet(excluded);

  // The context lies beneath the array access, so it has to be taken off inside while the index 3
  // is kept.
  EXPECT_EQ(TeldNode_uncontextualize_symbol(env, f("m.v[3]")), f("v[3]"));
  EXPECT_EQ(TeldNode_uncontextualize_symbol(env, f("m.x")), f("x"));
  node_ptr bit = NodeMgr_find_node(nodes, BIT, f("w"), NODE_FROM_INT(1));
  // A bit selection is not a form this function can strip, and Nil is its answer, so callers have
  // to be ready for it.
  EXPECT_EQ(TeldNode_uncontextualize_symbol(env, bit), Nil);
  EXPECT_EQ(TeldNode_uncontextualize_expr(env, f("m.a & n.b")), f("a & b"));
  EXPECT_EQ(TeldNode_get_uncontextualized_expr(nodes, f("m.x")), f("x"));
  // Both the context m and the index 3 are dropped, leaving the bare atom.
  EXPECT_EQ(Teld_get_atom_from_symbol(f("m.v[3]")), atom("v"));
  // The new context goes in front of the innermost one, giving c.m.v[3], and the index stays
  // without a context, unlike in contextualising.
  EXPECT_EQ(TeldNode_concat_contexts_without_normalization(env, f("c"), f("m.v[3]")), f("c.m.v[3]"));
}

TEST_F(TeldNodeTest, SubstitutionReturnsTheInputWhenNothingChanged) {
  node_ptr mx = f("m.x");
  node_ptr y = f("y");
  EXPECT_EQ(TeldNode_substitute(nodes, mx, f("x"), y), mx);  // the name part is never replaced
  // The context part m is replaced, whereas the x in the same name was not.
  EXPECT_EQ(TeldNode_substitute(nodes, mx, f("m"), f("r")), f("r.x"));
  node_ptr formula = f("G (a -> next(b)) & c");
  EXPECT_EQ(TeldNode_substitute(nodes, formula, f("z"), y), formula);
  EXPECT_EQ(TeldNode_substitute(nodes, formula, f("c"), y), f("G (a -> next(b)) & y"));
  // Unchanged sub-trees keep their identity.
  node_ptr changed = TeldNode_substitute(nodes, formula, f("c"), y);
  // Only the right side of the conjunction contained c, so the whole G formula on the left must be
  // the same node as before.
  EXPECT_EQ(car(changed), car(formula));
  EXPECT_EQ(TeldNode_contextualize_expr(env, f("TRUE"), f("c"), nullptr), f("TRUE"));
  // An index of an array access inside a dotted name is substituted.
  EXPECT_EQ(TeldNode_substitute(nodes, f("m.v[i]"), f("i"), f("2")), f("m.v[2]"));
  // The index is matched as a whole expression, i + 1, and replaced by the number 4.
  EXPECT_EQ(TeldNode_replace_array_index(env, f("v[i + 1]"), f("i + 1"), 4), f("v[4]"));
}

// A formula whose every link holds the next one twice is a chain of a few
// nodes; its unfolding has 2^64 leaves.
TEST_F(TeldNodeTest, SubstitutionMeetsEachSharedPieceOnce) {
  node_ptr chain = f("x");
  node_ptr want = f("y");
  for (int i = 0; i < 64; ++i) {
    // The first rounds give x & x, then (x & x) U (x & x). Alternating the operators takes the
    // walk through boolean and temporal nodes alike, and 64 rounds add only 64 nodes.
    chain = NodeMgr_find_node(nodes, i % 2 == 0 ? AND : UNTIL, chain, chain);
    want = NodeMgr_find_node(nodes, i % 2 == 0 ? AND : UNTIL, want, want);
  }
  // A walk that visited each occurrence instead of each node would not finish in any useful time,
  // so the test checks the sharing simply by ending.
  EXPECT_EQ(TeldNode_substitute(nodes, chain, f("x"), f("y")), want);
  // The unchanged case needs the same care, since finding out that z is absent also means looking
  // through the whole chain.
  EXPECT_EQ(TeldNode_substitute(nodes, chain, f("z"), f("y")), chain);
}

// A fresh tree (as the reader leaves it) that no rebuilder changes comes
// back as the very same node, not as an equal hash-consed one.
TEST_F(TeldNodeTest, UnchangedFreshTreesKeepTheirIdentity) {
  ASSERT_EQ(read_formula("G (a -> next(b)) & big_and(for 0 <= i < 2, p[i]) & 3 < 4"), 0);
  // The reader leaves its result in this global, so it is saved before another parse can overwrite
  // it.
  node_ptr fresh = teld_parsed;
  // Confirms the premise of the test: if the reader's tree were already the shared node, the
  // identity checks below could not tell reuse from rebuilding.
  ASSERT_NE(fresh, f("G (a -> next(b)) & big_and(for 0 <= i < 2, p[i]) & 3 < 4"));
  EXPECT_EQ(TeldNode_substitute(nodes, fresh, f("zz"), f("y")), fresh);
  EXPECT_EQ(TeldNode_uncontextualize_expr(env, fresh), fresh);
  EXPECT_EQ(TeldNode_remove_nil_context_from_expr(env, fresh), fresh);
  Set_t symbols = TeldNode_get_symbols_in_expr(fresh, Set_MakeEmpty());
  // Every symbol of the formula is excluded, so even a real context c leaves nothing to change.
  EXPECT_EQ(TeldNode_contextualize_expr(env, fresh, f("c"), symbols), fresh);
  Set_ReleaseSet(symbols);
}

TEST_F(TeldNodeTest, Queries) {
  node_ptr e = f("G (a -> m.v[i]) & next(b) & x < 3");
  EXPECT_TRUE(TeldNode_contains_node_type(e, NEXT));
  EXPECT_FALSE(TeldNode_contains_node_type(e, OP_FUTURE));
  // The 2 is the number of node types that follow. OP_FUTURE does not occur and LT does, so one
  // match is enough.
  EXPECT_TRUE(TeldNode_contains_node_types(e, 2, OP_FUTURE, LT));
  EXPECT_TRUE(TeldNode_expr_contains_temporal_op(e));
  // A next alone does not count as temporal here; the query after it covers that operator
  // separately.
  EXPECT_FALSE(TeldNode_expr_contains_temporal_op(f("a & next(b)")));
  EXPECT_TRUE(TeldNode_expr_contains_next_op(e));
  EXPECT_FALSE(TeldNode_expr_contains_next_op(f("G a")));
  // The variable i occurs only as an array index, so the search has to go into indices.
  EXPECT_TRUE(TeldNode_is_var_in_formula(e, atom("i")));
  EXPECT_FALSE(TeldNode_is_var_in_formula(e, atom("q")));
  EXPECT_TRUE(TeldNode_is_subexpr_in_formula(e, f("next(b)")));

  Set_t symbols = TeldNode_get_symbols_in_expr(e, Set_MakeEmpty());
  // The access m.v[i] is listed whole, followed by the i of its index, while the constant 3 is not
  // a symbol.
  EXPECT_EQ(printed(symbols), (std::vector<std::string>{"a", "m.v[i]", "i", "b", "x"}));
  Set_ReleaseSet(symbols);
  Set_t vars = teld_utils_get_vars_on_expr(env, f("a.b & c"), Set_MakeEmpty());
  // Unlike the symbol query, this one takes a dotted name apart, so a.b yields a and b.
  EXPECT_EQ(printed(vars), (std::vector<std::string>{"a", "b", "c"}));
  Set_ReleaseSet(vars);
  Set_t arrays = TeldNode_get_arrays_in_expr(f("v[w[1]] & u[0]"), Set_MakeEmpty());
  // An array used inside another's index counts as well, with the outer access listed before the
  // inner one.
  EXPECT_EQ(printed(arrays), (std::vector<std::string>{"v[w[1]]", "w[1]", "u[0]"}));
  Set_ReleaseSet(arrays);
}

TEST_F(TeldNodeTest, SameArrayNameLeavesTheNodeTableAsItWas) {
  node_ptr a = f("m.v[1]");
  node_ptr b = f("m.v[2]");
  node_ptr c = f("n.v[1]");
  node_ptr x = f("x");
  // The readings start only after all four names are built, because parsing them may itself add
  // nodes to the table.
  const auto size = NodeMgr_get_size(nodes);
  const auto hashed = NodeMgr_get_hashed(nodes);
  const auto memory = NodeMgr_get_memory(nodes);
  // The two accesses differ only in their index, which the comparison ignores. The context does
  // count, so n.v[1] is a different array.
  EXPECT_TRUE(TeldNode_same_array_name(env, a, b));
  EXPECT_FALSE(TeldNode_same_array_name(env, a, c));
  EXPECT_TRUE(TeldNode_same_array_name(env, x, x));
  EXPECT_EQ(NodeMgr_get_size(nodes), size);
  EXPECT_EQ(NodeMgr_get_hashed(nodes), hashed);
  // The skeletons go back to the manager: many comparisons take no new
  // memory.
  for (int i = 0; i < 3000; ++i) TeldNode_same_array_name(env, a, b);
  // Memory is compared across 3000 rounds because a single comparison could fit into space already
  // reserved and hide a node that was not returned.
  EXPECT_EQ(NodeMgr_get_memory(nodes), memory);
}

TEST_F(TeldNodeTest, IterativeFormulas) {
  node_ptr e = f("count(for 0 <= k < 2, a) = 1 & big_and(for 0 <= i < n, big_or(for 0 <= j < m, p[i] & q[j]))");
  Set_t iteratives = TeldNode_get_iterative_nodes(e);
  std::vector<int> kinds;
  for (Set_Iterator_t it = Set_GetFirstIter(iteratives); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    kinds.push_back(node_get_type(static_cast<node_ptr>(Set_GetMember(iteratives, it))));
  }
  // A nested formula comes before the one around it, and the count comes last although it is
  // written first.
  EXPECT_EQ(kinds, (std::vector<int>{TELD_BIG_OR, TELD_BIG_AND, TELD_COUNT}));
  Set_ReleaseSet(iteratives);
  EXPECT_TRUE(TeldNode_contains_iteratives_nodes(e));
  EXPECT_FALSE(TeldNode_contains_iteratives_nodes(f("p[1]")));

  Set_t all = TeldNode_get_it_index_vars_from_formula(nodes, e);
  // Here the order follows the text, k, then i, then j, so outer indices precede inner ones.
  EXPECT_EQ(printed(all), (std::vector<std::string>{"k", "i", "j"}));
  Set_ReleaseSet(all);
  // From the innermost formula outward; empty for the whole expression and
  // for what only occurs in a bound.
  Set_t of_q = TeldNode_get_it_index_vars_of_sub_expr(nodes, e, f("q[j]"));
  // The term q[j] lies under both big_or and big_and. The index i is reported although q[j] does
  // not use it, while k belongs to the separate count.
  EXPECT_EQ(printed(of_q), (std::vector<std::string>{"j", "i"}));
  Set_ReleaseSet(of_q);
  Set_t of_all = TeldNode_get_it_index_vars_of_sub_expr(nodes, e, e);
  EXPECT_TRUE(Set_IsEmpty(of_all));
  Set_ReleaseSet(of_all);
  Set_t of_bound = TeldNode_get_it_index_vars_of_sub_expr(nodes, e, f("n"));
  EXPECT_TRUE(Set_IsEmpty(of_bound));
  Set_ReleaseSet(of_bound);

  Set_t bound_vars = TeldNode_get_variables_in_bounds_of_quantified_formula(e);
  // The inner bound's m comes before the outer n, and the constant bounds 0 and 2 contribute
  // nothing.
  EXPECT_EQ(printed(bound_vars), (std::vector<std::string>{"m", "n"}));
  Set_ReleaseSet(bound_vars);
  EXPECT_STREQ(TeldNode_get_iterative_node_type_name(f("big_or(for 0 <= i < 2, a)")), "big or");
}

TEST_F(TeldNodeTest, IterationBoundsExpandLowerInclusiveUpperExclusive) {
  struct Case {
    const char* bounds;  // written as in big_and(for ..., p[i])
    std::vector<std::string> instances;
  };
  // A strict lower bound starts one higher, so 0 < i < 3 gives 1 and 2. The range 1 <= i < 1 holds
  // no index, and the result is an empty list rather than an error.
  const std::vector<Case> cases = {
      {"0 <= i <= 2", {"p[0]", "p[1]", "p[2]"}},
      {"0 < i < 3", {"p[1]", "p[2]"}},
      {"1 <= i < 1", {}},
  };
  for (const Case& c : cases) {
    // The parser is used to build the bound. In the resulting node the body is on the left and the
    // bound on the right, which is why car and cdr are passed on separately.
    node_ptr big = f(std::string("big_and(for ") + c.bounds + ", p[i])");
    Olist_ptr bounds = Olist_create();
    Olist_append(bounds, cdr(big));
    Olist_ptr out = Olist_create();
    TeldUtils_expand_iteration_bounds_expression(env, car(big), bounds, out);
    EXPECT_EQ(printed(out), c.instances) << c.bounds;
    Olist_destroy(out);
    Olist_destroy(bounds);
  }
  // Two bounds expand one after the other; none leaves the expression.
  // Each bound expands every formula of the list so far in ascending
  // index order, the later formulas' groups first.
  node_ptr body = f("p[i] & q[j]");
  Olist_ptr bounds = Olist_create();
  // The body a is a filler, as only the bound on the right of the node is taken.
  Olist_append(bounds, cdr(f("big_and(for 0 <= i < 2, a)")));
  Olist_append(bounds, cdr(f("big_and(for 0 <= j <= 1, a)")));
  Olist_ptr out = Olist_create();
  TeldUtils_expand_iteration_bounds_expression(env, body, bounds, out);
  // The first bound leaves p[0] & q[j] and p[1] & q[j]. The second starts from the later of these,
  // so both p[1] formulas come before the p[0] ones.
  EXPECT_EQ(printed(out),
            (std::vector<std::string>{"(p[1] & q[0])", "(p[1] & q[1])", "(p[0] & q[0])", "(p[0] & q[1])"}));
  Olist_destroy(out);
  // Emptied rather than destroyed, so the same list can serve as the case with no bounds.
  Olist_clean(bounds);
  Olist_ptr none = Olist_create();
  TeldUtils_expand_iteration_bounds_expression(env, body, bounds, none);
  // The size is asserted first, since the next line reads the first element.
  ASSERT_EQ(Olist_get_size(none), 1);
  EXPECT_EQ(Oiter_element(Olist_first(none)), body);
  Olist_destroy(none);
  Olist_destroy(bounds);
}

TEST_F(TeldNodeTest, ConjunctsAndNegationNormalForm) {
  Olist_ptr parts = TeldNode_split_formula_conjucts(env, f("(a & b) & (c & d)"));
  // Nested conjunctions are flattened from left to right, on both sides of the top one.
  EXPECT_EQ(printed(parts), (std::vector<std::string>{"a", "b", "c", "d"}));
  Olist_destroy(parts);
  Olist_ptr one = TeldNode_split_formula_conjucts(env, f("a | b"));
  // A formula that is no conjunction is its own single conjunct, so the list is not empty.
  EXPECT_EQ(printed(one), (std::vector<std::string>{"(a | b)"}));
  Olist_destroy(one);

  // next(a) stays whole under its negation; the rest is pushed down.
  node_ptr nnf = TeldNode_nnf(env, f("!(next(a) & b)"));
  EXPECT_EQ(nnf, f("!next(a) | !b")) << print(nnf);
  // The negation turns G into F and stops at m.x, treating the dotted name as one atom.
  EXPECT_EQ(TeldNode_nnf(env, f("!G m.x")), f("F !m.x")) << print(TeldNode_nnf(env, f("!G m.x")));
  // Release has no operator of its own in the result; it is expressed through until, with both
  // operands and the whole negated.
  EXPECT_EQ(TeldNode_expr_releases(nodes, f("p"), f("q")), f("!(!p U !q)"));
}

TEST_F(TeldNodeTest, ListsTypesAndRebuilding) {
  // A cons list gets its tail after the last cell, hash-consed.
  node_ptr list = NodeMgr_cons(nodes, f("a"), NodeMgr_cons(nodes, f("b"), Nil));
  node_ptr tail = NodeMgr_find_node(nodes, CONS, f("c"), Nil);
  node_ptr merged = TeldNode_merge_cons(nodes, list, tail);
  EXPECT_EQ(merged, NodeMgr_find_node(nodes, CONS, f("a"), NodeMgr_find_node(nodes, CONS, f("b"), tail)));

  // Fresh trees become hash-consed ones; line numbers survive normalising.
  ASSERT_EQ(read_formula("\n\na & b"), 0);
  // The text began with two line breaks, which puts the formula on its third line and gives the
  // line number check something to tell apart.
  node_ptr fresh = teld_parsed;
  EXPECT_EQ(TeldNode_find_atom_rec(nodes, fresh), f("a & b"));
  node_ptr kept = TeldNode_normalize_keeping_node_lineno(env, fresh);
  EXPECT_EQ(kept, f("a & b"));
  // The comparison has to follow the normalisation, because the shared node may have existed
  // earlier with another line number.
  EXPECT_EQ(node_get_lineno(kept), node_get_lineno(fresh));

  const std::vector<std::pair<node_ptr, std::string>> types = {
      {NodeMgr_find_node(nodes, BOOLEAN, Nil, Nil), "boolean"},
      {TeldNode_noncontinuous(nodes, NodeMgr_find_node(nodes, REAL, Nil, Nil)), "real noncontinuous"},
      {NodeMgr_find_node(nodes, UNSIGNED_WORD, f("8"), Nil), "unsigned word[8]"},
      {NodeMgr_find_node(nodes, ARRAY_TYPE, NodeMgr_find_node(nodes, TWODOTS, f("0"), f("3")),
                         NodeMgr_find_node(nodes, INT, Nil, Nil)),
       " array 0 .. 3 of integer"},
      {NodeMgr_find_node(nodes, HRELTL_EVENT_TYPE, Nil, Nil), "event"},
  };
  for (const auto& [type, text] : types) {
    // The init-capture is needed because C++17 does not let a lambda capture a structured binding
    // by its name alone.
    EXPECT_EQ(teld_written_text([&, &type = type](std::FILE* f) { TeldNode_print_type(wff, f, type); }), text);
  }
  EXPECT_TRUE(TeldNode_is_noncontinuous_type(TeldNode_new_noncontinuous(nodes, f("a"), 7)));

  Set_t set = Set_MakeEmpty();
  set = Set_AddMember(set, f("x"));
  set = Set_AddMember(set, f("m.y"));
  // With a Nil context the input set itself comes back, so there is no second set to release.
  EXPECT_EQ(TeldUtils_contextualize_set(env, set, Nil), set);
  Set_t in_c = TeldUtils_contextualize_set(env, set, f("c"));
  EXPECT_EQ(printed(in_c), (std::vector<std::string>{"c.x", "c.m.y"}));
  Olist_ptr olist = Olist_create();
  TeldUtils_append_set_to_olist(in_c, olist);
  Set_t back = TeldUtils_olist_to_set_and_modify(olist, [](node_ptr n) { return cdr(n); });
  // The function takes the right side of each DOT. For c.m.y that is y alone, since the contexts
  // c.m are nested on the left.
  EXPECT_EQ(printed(back), (std::vector<std::string>{"x", "y"}));
  Set_ReleaseSet(back);
  Olist_destroy(olist);
  Set_ReleaseSet(in_c);
  Set_ReleaseSet(set);
}

TEST_F(TeldNodeTest, EvaluationUnderValues) {
  auto* st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  // Both variables are declared with their types before evaluation, and their values come from the
  // separate table below.
  SymbLayer_declare_state_var(layer, f("a"), SymbTablePkg_boolean_type(env));
  SymbLayer_declare_state_var(layer, f("n"), SymbTablePkg_integer_type(env));
  hash_ptr values = new_assoc();
  insert_assoc(values, f("a"), f("TRUE"));
  insert_assoc(values, f("n"), f("4"));
  // With n = 4 the comparison 4 > 3 holds and a is TRUE, so the conjunction folds to the constant
  // itself.
  EXPECT_EQ(TeldNode_evaluate_expression(env, st, f("a & n > 3"), values), f("TRUE"));
  EXPECT_EQ(TeldNode_evaluate_expression(env, st, f("n + 1"), values), f("5"));
  // The table belongs to the test and is freed here after the last evaluation that uses it.
  free_assoc(values);
}

TEST_F(TeldNodeTest, NameOfANonIterativeNodeIsUnreachable) {
  // The call ends the process, so it runs in a child whose exit code must be 4 and whose error
  // output must contain the message.
  EXPECT_EXIT(TeldNode_get_iterative_node_type_name(f("a")), ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
