// The safety layer's expression and decision-diagram utilities: names,
// values in assignments, identifiers and variables of formulas, masks and
// machines, and the minimal cut sets of formulas checked against a
// brute-force enumeration.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "safety/core/sa/sa_bool_fixture.h"
#include "safety/core/sa/utils/saExprUtils.h"

namespace {

std::vector<node_ptr> sa_list_elements(Olist_ptr list) {
  std::vector<node_ptr> out;
  if (list != nullptr) {
    for (node_ptr n : Olist_range<node_ptr>(list)) out.push_back(n);
  }
  return out;
}

}  // namespace

TEST_F(SaBoolTest, NamesOfTheModel) {
  EXPECT_EQ(get_var_from_string(env, "a"), qualified("a"));
  EXPECT_EQ(get_var_from_string(env, "c1.fault"), qualified("c1.fault"));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, get_var_from_string(env, "c1.fault")));

  EXPECT_EQ(string2node(enc, "c1.fault"), qualified("c1.fault"));
  EXPECT_EQ(string2node(enc, "nobody"), Nil);
  EXPECT_EQ(err_text(), "\nSymbol \"nobody\" not found");
  EXPECT_EQ(string2node(enc, "c1.faul"), Nil);
  err_text();

  char* body = get_define_body_string(st, "both");
  EXPECT_EQ(std::string(body), text_of(SymbTable_get_define_body(st, qualified("both"))));
  EXPECT_NE(std::string(body).find("a & b"), std::string::npos);
  MMfree(body);
  body = get_define_body_string(st, "nothing");
  EXPECT_STREQ(body, "");
  MMfree(body);

  // The buffer holds size + 1 bytes; what does not fit is cut.
  char buffer[8] = "ab";
  my_sprint_node(env, buffer, 5, qualified("c1.fault"));
  EXPECT_STREQ(buffer, "abc1.");
  my_sprint_node(env, buffer, 5, qualified("a"));
  EXPECT_STREQ(buffer, "abc1.");
}

// Names are compared whole: two names that share their first 1023 bytes
// and more are two names.
TEST_F(SaModelTest, String2nodeComparesWholeNames) {
  const std::string stem(1100, 'v');
  ASSERT_TRUE(load("MODULE main\nVAR " + stem + "x : boolean; " + stem + "y : boolean;\n")) << problems;
  EXPECT_EQ(string2node(enc, (stem + "y").c_str()), qualified(stem + "y"));
  EXPECT_EQ(string2node(enc, (stem + "x").c_str()), qualified(stem + "x"));
  EXPECT_EQ(string2node(enc, stem.c_str()), Nil);
}

TEST_F(SaBoolTest, ValuesInAssignments) {
  node_ptr x = qualified("x");
  node_ptr assignment = op(AND, eq(x, num(1)), eq(qualified("y"), num(2)));
  node_ptr value = Nil;
  EXPECT_EQ(retrieve_var_value(x, assignment, &value), 1);
  EXPECT_EQ(value, num(1));
  EXPECT_EQ(retrieve_var_value(qualified("y"), assignment, &value), 1);
  EXPECT_EQ(value, num(2));
  EXPECT_EQ(retrieve_var_value(qualified("a"), assignment, &value), 0);
  EXPECT_EQ(retrieve_var_value(x, T(), &value), 0);
  EXPECT_EXIT(retrieve_var_value(x, op(OR, eq(x, num(1)), T()), &value), testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST_F(SaBoolTest, IdentifiersAndVariablesOfFormulas) {
  node_ptr a = qualified("a");
  node_ptr fault = qualified("c1.fault");
  node_ptr formula = op(AND, a, op(NOT, fault));
  Olist_ptr skipped = formula_get_leaves(env, formula, true, nullptr);
  EXPECT_EQ(sa_list_elements(skipped), (std::vector<node_ptr>{a}));
  Olist_destroy(skipped);
  Olist_ptr all = formula_get_leaves(env, formula, false, nullptr);
  EXPECT_EQ(sa_list_elements(all), (std::vector<node_ptr>{a, fault}));
  // Constants add nothing and make no list; a given list is appended to.
  EXPECT_EQ(formula_get_leaves(env, op(AND, T(), num(3)), false, nullptr), nullptr);
  EXPECT_EQ(formula_get_leaves(env, eq(qualified("x"), num(2)), false, all), all);
  EXPECT_EQ(sa_list_elements(all), (std::vector<node_ptr>{a, fault, qualified("x")}));
  Olist_destroy(all);

  // The variables a formula depends on, not the ones it names.
  Olist_ptr vars = formula_get_variables(env, op(AND, a, op(OR, var(1), op(NOT, var(1)))), nullptr);
  EXPECT_EQ(sa_list_elements(vars), (std::vector<node_ptr>{a}));
  Olist_destroy(vars);
  EXPECT_EQ(formula_get_variables(env, op(OR, a, op(NOT, a)), nullptr), nullptr);

  node_ptr count = gen_count_expr(env, op(CONS, var(0), op(CONS, var(1), op(CONS, var(2), Nil))), 1);
  EXPECT_EQ(text_of(count), "count(a, b, c) <= 1");
  EXPECT_EQ(count, op(LE, op(COUNT, op(CONS, var(0), op(CONS, var(1), op(CONS, var(2), Nil)))), num(1)));
}

TEST_F(SaBoolTest, MasksAndMachines) {
  bdd_handle b = bdd_of(var(1));
  bdd_handle not_b = bdd_not(dd, b);
  EXPECT_FALSE(is_consistent_bdd(enc, b, not_b));
  EXPECT_TRUE(is_consistent_bdd(enc, b, b));
  add_handle a_add = BddEnc_expr_to_add(enc, var(0), Nil);
  add_handle not_a_add = add_not(dd, a_add);
  EXPECT_FALSE(is_consistent_add(enc, a_add, not_a_add));
  EXPECT_TRUE(is_consistent_add(enc, a_add, a_add));
  add_free(dd, a_add);
  add_free(dd, not_a_add);

  // x : 0..2 has two bits and three values.
  bdd_handle mask = get_mask_on_vars(enc, op(CONS, qualified("x"), op(CONS, var(0), Nil)));
  bdd_handle three = bdd_of(eq(qualified("x"), num(2)));
  EXPECT_EQ(bdd_count_minterm(dd, mask, 2), 3.0);
  EXPECT_TRUE(bdd_entailed(dd, three, mask));
  bdd_handle none = get_mask_on_vars(enc, Nil);
  EXPECT_TRUE(bdd_is_true(dd, none));
  for (bdd_handle h : {b, not_b, mask, three, none}) bdd_free(dd, h);

  // A state constraint and, once computed, the reachable states restrict
  // what the machine evaluates.
  bdd_handle constraints = bdd_of(op(NOT, op(AND, var(0), var(1))));
  BddFsm_set_state_constraints(fsm, constraints);
  bdd_handle got = nullptr;
  EvaluateSpecFsm(fsm, var(0), &got);
  bdd_handle expected = bdd_of(op(AND, var(0), op(NOT, var(1))));
  EXPECT_EQ(got, expected);
  bdd_free(dd, got);
  EvaluateCtlSpecFsm(fsm, op(EX, var(0)), &got);
  bdd_handle ex = eval(op(EX, var(0)));
  bdd_handle ex_constrained = bdd_and(dd, ex, constraints);
  EXPECT_EQ(got, ex_constrained);
  for (bdd_handle h : {got, expected, ex, ex_constrained, constraints}) bdd_free(dd, h);
  int diameter = 0;
  BddFsm_compute_reachable(fsm, -1, -1, &diameter);
  bdd_handle reachable = BddFsm_get_reachable_states(fsm);
  EvaluateSpecFsm(fsm, T(), &got);
  EXPECT_TRUE(bdd_entailed(dd, got, reachable));
  bdd_free(dd, got);
  bdd_free(dd, reachable);
}

TEST_F(SaBoolTest, MinimalCutSetsOfFormulas) {
  node_ptr f1 = var(0);
  node_ptr f2 = var(1);
  node_ptr f3 = var(2);
  struct Case {
    node_ptr formula;
    node_ptr expected;
  };
  const Case cases[] = {
      {op(OR, f1, f3), op(OR, f1, f3)},
      {op(AND, f1, f2), op(AND, f1, f2)},
      {op(AND, f1, op(NOT, f1)), F()},
      // {a}, {a, b} and {b, c}: {a, b} holds {a}.
      {op(OR, f1, op(OR, op(AND, f1, f2), op(AND, f2, f3))), op(OR, f1, op(AND, f2, f3))},
      // No fault at all makes the event: the empty cut set.
      {T(), T()},
  };
  for (const Case& c : cases) {
    node_ptr got = get_minimal_cutsets_dnf(env, c.formula);
    EXPECT_EQ(table_of_expr(got, kVars), table_of_expr(c.expected, kVars))
        << text_of(c.formula) << " gave " << text_of(got);
  }
  EXPECT_EQ(get_minimal_cutsets_dnf(env, op(AND, f1, op(NOT, f1))), F());
}

// Against the sets of true variables of the satisfying assignments, kept
// when no other such set is a proper part of them, on random functions.
TEST_F(SaBoolTest, MinimalCutSetsAgreeWithBruteForce) {
  for (int round = 0; round < 60; ++round) {
    const int n = 1 + round % kVars;
    std::uint64_t table = (static_cast<std::uint64_t>(rng()) << 32 | rng()) & all(n);
    // Every third function is monotone: its upward closure.
    if (round % 3 == 0) {
      std::uint64_t up = 0;
      for (unsigned x = 0; x < (1u << n); ++x)
        for (unsigned y = 0; y < (1u << n); ++y)
          if ((table >> y & 1) != 0 && (y & ~x) == 0) up |= std::uint64_t{1} << x;
      table = up;
    }
    std::vector<unsigned> sets;
    for (unsigned x = 0; x < (1u << n); ++x)
      if ((table >> x & 1) != 0) sets.push_back(x);
    std::uint64_t expected = 0;
    for (unsigned s : sets) {
      bool minimal = true;
      for (unsigned t : sets) minimal = minimal && !(t != s && (t & ~s) == 0);
      // The set's cut-set function: every assignment holding its variables.
      if (minimal) expected |= table_of_literals({s, s}, n);
    }
    node_ptr got = get_minimal_cutsets_dnf(env, function(table, n));
    ASSERT_EQ(table_of_expr(got, n), expected) << "table " << table << " over " << n << " variables";
  }
}

TEST_F(SaModelTest, MinimalCutSetsRefuseWhatCannotBeEnumerated) {
  // Names built by appending, which GCC 12 does not misreport as an
  // overflow.
  std::string model = "MODULE main\nVAR";
  for (int i = 0; i < 17; ++i) model.append(" g").append(std::to_string(i)).append(" : boolean;");
  ASSERT_TRUE(load(model.append("\n"))) << problems;
  node_ptr any = F();
  for (int i = 0; i < 17; ++i) any = op(OR, any, qualified(std::string("g").append(std::to_string(i))));
  node_ptr got = Nil;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { got = get_minimal_cutsets_dnf(env, any); }));
  EXPECT_NE(err_text().find("131071 satisfying assignments over its 17 variables"), std::string::npos);
  EXPECT_EQ(got, Nil);
}
