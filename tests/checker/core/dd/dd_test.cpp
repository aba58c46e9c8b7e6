// The decision-diagram wrapper: references, variable limits, leaf applies
// with their memo keys, fatal reports that leave nothing referenced, and
// the composite operations.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "checker/core/dd/operators.h"
#include "dd_fixture.h"
#include "teld_test_capture.h"

namespace {

class DdWrapperTest : public DdTest {
 protected:
  // ITE(x_index, then_value, else_value) over NUMBER leaves.
  add_handle choice(int index, node_ptr then_leaf, node_ptr else_leaf) {
    add_handle x = add_new_var_with_index(dd, index);
    add_handle t = add_leaf(dd, then_leaf);
    add_handle e = add_leaf(dd, else_leaf);
    add_handle r = add_ifthenelse(dd, x, t, e);
    add_free(dd, x);
    add_free(dd, t);
    add_free(dd, e);
    return r;
  }
  node_ptr leaf_at(add_handle a, bool x) { return add_get_leaf(dd, x ? add_then(dd, a) : add_else(dd, a)); }
};

TEST_F(DdWrapperTest, ConstantsAndReferences) {
  bdd_handle t = bdd_true(dd);
  bdd_handle f = bdd_not(dd, t);
  EXPECT_TRUE(bdd_is_false(dd, f));
  bdd_handle back = bdd_not(dd, f);
  EXPECT_TRUE(bdd_is_true(dd, back));
  bdd_handle ff = bdd_false(dd);
  EXPECT_TRUE(bdd_is_false(dd, ff));
  for (bdd_handle h : {t, f, back, ff}) bdd_free(dd, h);

  add_handle one = add_one(dd);
  EXPECT_EQ(add_get_leaf(dd, one), num(1));
  EXPECT_EQ(add_value(dd, one), num(1));
  add_handle zero = add_zero(dd);
  EXPECT_TRUE(add_is_zero(dd, zero));
  add_handle x = add_new_var_with_index(dd, 0);
  // Equal children: the child again, one more reference, no new node.
  const int refs = bdd_ref_count(dd, one);
  const int nodes_before = get_dd_nodes_allocated(dd);
  add_handle same = add_build(dd, 0, one, one);
  EXPECT_EQ(same, one);
  EXPECT_EQ(bdd_ref_count(dd, one), refs + 1);
  EXPECT_EQ(get_dd_nodes_allocated(dd), nodes_before);
  add_handle built = add_build(dd, 0, one, zero);
  EXPECT_EQ(add_index(dd, built), 0);
  EXPECT_EQ(add_then(dd, built), one);
  EXPECT_EQ(add_else(dd, built), zero);
  for (add_handle h : {one, zero, x, same, built}) add_free(dd, h);
}

TEST_F(DdWrapperTest, VariableIndicesUpToTheLimit) {
  for (int bad : {2147483646, 2147483647, -1}) {
    EXPECT_TRUE(reports([&] { add_new_var_with_index(dd, bad); }));
    EXPECT_NE(
        errors().find("Unable to allocate a new BDD variable, max. number exceeded (" + std::to_string(bad) + ")"),
        std::string::npos);
  }
  // The largest index passes the check and goes to the package, which
  // cannot make room for two thousand million variables here: the sanitizer
  // refuses such requests (asan_options.cpp), and so does the system
  // allocator unless it grants every request.
#ifndef __SANITIZE_ADDRESS__
  if (std::ifstream("/proc/sys/vm/overcommit_memory").get() == '1') GTEST_SKIP() << "overcommit without limit";
#endif
  EXPECT_TRUE(reports([&] { add_new_var_with_index(dd, 2147483645); }));
  const std::string text = errors();
  EXPECT_NE(text.find("### Out of memory: command abandoned"), std::string::npos) << text;
  EXPECT_EQ(text.find("result = NULL"), std::string::npos) << text;
  EXPECT_EQ(text.find("max. number exceeded"), std::string::npos);
  add_handle x = add_new_var_with_index(dd, 3);  // still usable
  EXPECT_EQ(dd_get_size(dd), 4);
  add_free(dd, x);
}

TEST_F(DdWrapperTest, MisusesAreFatalReports) {
  add_handle x = add_new_var_with_index(dd, 0);
  struct Case {
    std::function<void()> body;
    const char* message;
  } cases[] = {
      {[&] { add_get_leaf(dd, x); }, "add_get_leaf: not a leaf!"},
      {[&] { add_free(dd, nullptr); }, "add_free: dd_node = NULL"},
      {[&] { bdd_free(dd, nullptr); }, "bdd_free: dd_node = NULL"},
      {[&] { bdd_not(dd, nullptr); }, "bdd_not: result == NULL"},
      {[&] { bdd_then(dd, Bdx_ReadTrue(DDMgr_get_dd_manager(dd))); }, "bdd_then: called on a constant bdd."},
      {[&] { bdd_else(dd, Bdx_ReadTrue(DDMgr_get_dd_manager(dd))); }, "bdd_else: called on a constant bdd."},
      {[&] { dd_get_index_at_level(dd, 7); }, "dd_get_index_at_level: level 7 out of bound."},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(reports(c.body)) << c.message;
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.message;
  }
  add_free(dd, x);
}

TEST_F(DdWrapperTest, LeafAppliesAbstractionAndThreshold) {
  add_handle a = choice(0, num(1), num(2));
  add_handle three = add_leaf(dd, num(3));
  add_handle sum = add_apply(dd, node_plus, a, three);
  EXPECT_EQ(leaf_at(sum, true), num(4));
  EXPECT_EQ(leaf_at(sum, false), num(5));
  add_handle neg = add_monadic_apply(dd, node_unary_minus, a);
  EXPECT_EQ(leaf_at(neg, true), num(-1));
  // Summing x out adds the two cofactors.
  bdd_handle cube = bdd_new_var_with_index(dd, 0);
  add_handle total = add_exist_abstract(dd, a, cube);
  EXPECT_EQ(add_get_leaf(dd, total), num(3));
  // Where the leaf exceeds 1: the else side only.
  bdd_handle above = add_to_bdd_strict_threshold(dd, a, 1);
  bdd_handle not_x = bdd_not(dd, cube);
  EXPECT_EQ(above, not_x);
  for (add_handle h : {a, three, sum, neg, total}) add_free(dd, h);
  for (bdd_handle h : {cube, above, not_x}) bdd_free(dd, h);
}

TEST_F(DdWrapperTest, LeafResultsAreNeverServedUnderAnotherSetting) {
  // Inner nodes, so that the second apply could be answered from the memo.
  add_handle a = choice(0, num(-7), num(9));
  add_handle b = add_leaf(dd, num(2));
  add_handle zero = add_leaf(dd, num(0));
  auto quotient = [&] {
    add_handle q = add_apply(dd, node_divide, a, b);
    node_ptr v = leaf_at(q, true);
    add_free(dd, q);
    return v;
  };
  EXPECT_EQ(quotient(), num(-3));
  unset_use_ansi_c_div_op(opts);
  EXPECT_EQ(quotient(), num(-4));
  OptsHandler_set_bool_option_value(opts, OPT_USE_ANSI_C_DIV_OP, true);
  EXPECT_EQ(quotient(), num(-3));
  // The failure of a division by zero carries the line it was made at.
  for (int line : {10, 20}) {
    marvo_yylineno = line;
    add_handle f = add_apply(dd, node_mod, a, zero);  // one failure leaf on both sides
    EXPECT_EQ(ErrorMgr_failure_get_lineno(errmgr, add_get_leaf(dd, f)), line);
    add_free(dd, f);
  }
  for (add_handle h : {a, b, zero}) add_free(dd, h);
}

TEST_F(DdWrapperTest, ReportsInsideThePackageLeaveNothingReferenced) {
  // x ? !y : 1: the package has built and referenced the then-half when
  // the else-half fails.
  add_handle x = add_new_var_with_index(dd, 0);
  add_handle y = add_new_var_with_index(dd, 1);
  add_handle not_y = add_not(dd, y);
  add_handle one = add_leaf(dd, num(1));
  add_handle half = add_ifthenelse(dd, x, not_y, one);
  add_handle truth = add_true(dd);
  // A leaf operation's own report.
  EXPECT_TRUE(reports([&] { add_apply(dd, node_and, half, truth); }));
  EXPECT_NE(errors().find("not suitable constants for operator '&' : 1 and TRUE"), std::string::npos);
  // The package's type error on a condition that is no truth value.
  EXPECT_TRUE(reports([&] { add_ifthenelse(dd, half, y, not_y); }));
  const std::string text = errors();
  EXPECT_NE(text.find("type error: value = 1\nExpected a boolean expression\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("result = NULL"), std::string::npos) << text;
  // And the package's fatal error on a cube that is none.
  EXPECT_TRUE(reports([&] { add_cube_diff(dd, half, y); }));
  EXPECT_NE(errors().find("Fatal error: "), std::string::npos);
  // The manager goes on; only what the test holds is referenced (the
  // fixture checks the rest).
  add_handle ok = add_or(dd, y, not_y);
  EXPECT_TRUE(add_is_true(dd, ok));
  for (add_handle h : {x, y, not_y, one, half, truth, ok}) add_free(dd, h);
}

TEST_F(DdWrapperTest, MintermCountsAreWholeNumbers) {
  bdd_handle x0 = bdd_new_var_with_index(dd, 0);
  bdd_handle x1 = bdd_new_var_with_index(dd, 1);
  bdd_handle x2 = bdd_new_var_with_index(dd, 2);
  bdd_handle x12 = bdd_and(dd, x1, x2);
  bdd_handle f = bdd_or(dd, x0, x12);  // 5 of 8 points
  EXPECT_EQ(bdd_count_minterm(dd, f, 3), 5.0);
  EXPECT_EQ(bdd_count_minterm(dd, f, 2), 2.0);  // the package says 2.5
  for (bdd_handle h : {x0, x1, x2, x12, f}) bdd_free(dd, h);
}

TEST_F(DdWrapperTest, CompositeOperations) {
  bdd_handle x = bdd_new_var_with_index(dd, 0);
  bdd_handle y = bdd_new_var_with_index(dd, 1);
  bdd_handle xy = bdd_and(dd, x, y);
  // Between x&y and x: restricting gives nothing smaller than x itself.
  bdd_handle between = bdd_between(dd, xy, x);
  EXPECT_EQ(between, x);
  EXPECT_TRUE(bdd_leq(dd, xy, between) && bdd_leq(dd, between, x));

  // One sparse cube, and the reordering status as it was.
  Bdx_AutodynEnable(DDMgr_get_dd_manager(dd), BDX_REORDER_SIFT);
  bdd_handle t = bdd_true(dd);
  bdd_handle sat_t = bdd_get_one_sparse_sat(dd, t);
  EXPECT_TRUE(bdd_is_true(dd, sat_t));
  bdd_handle not_y = bdd_not(dd, y);
  bdd_handle g = bdd_or(dd, xy, not_y);
  bdd_handle sat = bdd_get_one_sparse_sat(dd, g);
  EXPECT_TRUE(bdd_leq(dd, sat, g));
  EXPECT_FALSE(bdd_is_false(dd, sat));
  int method = 0;
  EXPECT_EQ(Bdx_ReorderingStatus(DDMgr_get_dd_manager(dd), &method), 1);
  EXPECT_EQ(method, BDX_REORDER_SIFT);
  Bdx_AutodynDisable(DDMgr_get_dd_manager(dd));

  // All terms of TRUE over {x}: x, then NOT x.
  bdd_handle terms[2] = {nullptr, nullptr};
  bdd_handle vars[1] = {x};
  EXPECT_EQ(bdd_pick_all_terms(dd, t, vars, 1, terms, 2), 0);
  EXPECT_EQ(terms[0], x);
  bdd_handle not_x = bdd_not(dd, x);
  EXPECT_EQ(terms[1], not_x);

  // Evaluation under an assignment by index.
  int values[2] = {1, 0};
  EXPECT_EQ(calculate_bdd_value(dd, not_x, values), 0);
  EXPECT_EQ(calculate_bdd_value(dd, g, values), 1);  // y is 0
  values[1] = 1;
  EXPECT_EQ(calculate_bdd_value(dd, g, values), 1);
  values[0] = 0;
  EXPECT_EQ(calculate_bdd_value(dd, g, values), 0);

  // Primes of x|y cover it.
  bdd_handle x_or_y = bdd_or(dd, x, y);
  array_t* primes = bdd_compute_primes(dd, x_or_y);
  EXPECT_EQ(array_n(primes), 2);
  for (int i = 0; i < array_n(primes); i++) bdd_free(dd, array_fetch(bdd_handle, primes, i));
  array_free(primes);

  for (bdd_handle h : {x, y, xy, between, t, sat_t, not_y, g, sat, terms[0], terms[1], not_x, x_or_y}) {
    bdd_free(dd, h);
  }
}

TEST_F(DdWrapperTest, ListsAndLeafWalks) {
  bdd_handle x = bdd_new_var_with_index(dd, 0);
  bdd_handle y = bdd_new_var_with_index(dd, 1);
  node_ptr list =
      NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(x), NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(y), Nil));
  node_ptr copies = map_dd(
      dd, [](DDMgr_ptr, bdd_handle b) { return bdd_dup(b); }, list);
  EXPECT_EQ(llength(copies), 2);
  EXPECT_EQ(reinterpret_cast<bdd_handle>(car(copies)), x);
  walk_dd(dd, bdd_free, copies);
  walk_dd(dd, bdd_free, list);
  free_list(nodes, copies);
  free_list(nodes, list);
  EXPECT_EQ(map_dd(
                dd, [](DDMgr_ptr, bdd_handle b) { return bdd_dup(b); }, Nil),
            Nil);

  add_handle a = choice(0, num(7), num(9));
  static std::vector<node_ptr> seen;
  seen.clear();
  add_walkleaves(
      dd, [](node_ptr leaf, DDMgr_ptr) { seen.push_back(leaf); }, a);
  EXPECT_EQ(seen.size(), 2u);
  add_free(dd, a);
}

TEST_F(DdWrapperTest, DumpsNameVariablesAndOutputs) {
  add_handle a = choice(1, num(7), num(9));
  add_handle roots[] = {a};
  const char* inames[] = {nullptr, "go"};
  const char* onames[] = {"out"};
  for (auto writer : {dd_dump_dot, dd_dump_davinci}) {
    const std::string text =
        teld_written_text([&](std::FILE* f) { EXPECT_EQ(writer(dd, 1, roots, inames, onames, f), 1); });
    // The variable and the output carry the names given, the leaves print.
    for (const char* word : {"go", "out", "7", "9"}) EXPECT_NE(text.find(word), std::string::npos) << word << text;
  }
  add_free(dd, a);
}

}  // namespace

namespace {

// Ctrl-C (the error manager's flag) ends a long operation inside the
// package: the wrapper throws the interrupt, nothing stays referenced (the
// fixture checks), and once the flag is lowered the operation completes.
TEST_F(DdWrapperTest, InterruptFlagEndsALongOperation) {
  // Pairs (x_i, x_(i+12)) far apart in the order: some 2^12 nodes.
  bdd_handle pairs = bdd_false(dd);
  bdd_handle parity = bdd_false(dd);
  for (int i = 0; i < 24; ++i) {
    bdd_handle x = bdd_new_var_with_index(dd, i);
    bdd_handle p = bdd_xor(dd, parity, x);
    bdd_free(dd, parity);
    parity = p;
    if (i < 12) {
      bdd_handle y = bdd_new_var_with_index(dd, i + 12);
      bdd_handle both = bdd_and(dd, x, y);
      bdd_handle o = bdd_or(dd, pairs, both);
      for (bdd_handle h : {pairs, both, y}) bdd_free(dd, h);
      pairs = o;
    }
    bdd_free(dd, x);
  }
  struct Lower {
    ~Lower() { error_mgr_interrupt_flag = 0; }
  } lower;
  error_mgr_interrupt_flag = 1;
  EXPECT_THROW(bdd_and(dd, pairs, parity), ErrorMgrInterrupt);
  bdd_handle x5 = bdd_new_var_with_index(dd, 5);
  EXPECT_THROW(bdd_ite(dd, parity, pairs, x5), ErrorMgrInterrupt);
  bdd_free(dd, x5);
  error_mgr_interrupt_flag = 0;
  bdd_handle r = bdd_and(dd, pairs, parity);
  EXPECT_FALSE(bdd_is_false(dd, r));
  for (bdd_handle h : {r, pairs, parity}) bdd_free(dd, h);
}

TEST_F(DdWrapperTest, InterruptFlagEndsLongArithmetic) {
  // Two 8-bit numbers over disjoint variables: their sum has some 2^16
  // nodes, the encoding of ranged arithmetic in small.
  auto number = [&](int first) {
    add_handle n = add_leaf(dd, num(0));
    for (int i = 0; i < 8; ++i) {
      add_handle bit = choice(first + i, num(1 << i), num(0));
      add_handle sum = add_apply(dd, node_plus, n, bit);
      add_free(dd, n);
      add_free(dd, bit);
      n = sum;
    }
    return n;
  };
  add_handle a = number(0);
  add_handle b = number(8);
  struct Lower {
    ~Lower() { error_mgr_interrupt_flag = 0; }
  } lower;
  error_mgr_interrupt_flag = 1;
  EXPECT_THROW(add_apply(dd, node_plus, a, b), ErrorMgrInterrupt);
  error_mgr_interrupt_flag = 0;
  add_handle sum = add_apply(dd, node_plus, a, b);
  EXPECT_FALSE(add_isleaf(sum));
  for (add_handle h : {sum, a, b}) add_free(dd, h);
}

}  // namespace
