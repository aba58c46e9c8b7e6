// Prime implicants, implicant sets and cut-set BDDs, checked against
// brute-force enumerations on random functions of up to six variables.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "safety/core/sa/sa_bool_fixture.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "safety/core/sa/utils/saPrimes.h"

namespace {

std::vector<node_ptr> sa_set_members(Set_t set) {
  std::vector<node_ptr> out;
  Set_Iterator_t it;
  SET_FOREACH(set, it) out.push_back(static_cast<node_ptr>(Set_GetMember(set, it)));
  return out;
}

}  // namespace

class SaPrimesTest : public SaBoolTest {
 protected:
  // A random function over the first n variables; every other one is
  // monotone (its upward closure).
  std::uint64_t random_function(int n, bool monotone) {
    std::uint64_t table = (static_cast<std::uint64_t>(rng()) << 32 | rng()) & all(n);
    if (!monotone) return table;
    return upward(table, n);
  }
  static std::uint64_t upward(std::uint64_t table, int n) {
    std::uint64_t up = 0;
    for (unsigned x = 0; x < (1u << n); ++x)
      for (unsigned y = 0; y < (1u << n); ++y)
        if ((table >> y & 1) != 0 && (y & ~x) == 0) up |= std::uint64_t{1} << x;
    return up;
  }
  std::set<Literals> literal_sets(Set_t set) {
    std::set<Literals> out;
    for (node_ptr e : sa_set_members(set)) out.insert(literals_of(e));
    return out;
  }
};

// compute_primes gives the prime cover of the package: every member is a
// prime implicant, they cover the function exactly and no two are equal;
// for a monotone function every prime is needed, so they are all its
// primes. build_primes_set writes them as implicant expressions.
TEST_F(SaPrimesTest, PrimesAgreeWithBruteForce) {
  for (int round = 0; round < 48; ++round) {
    const int n = 1 + round % kVars;
    const bool monotone = round % 2 == 0;
    const std::uint64_t table = random_function(n, monotone);
    const std::set<Literals> primes = brute_primes(table, n);
    add_handle f = BddEnc_expr_to_add(enc, function(table, n), Nil);
    Set_t set = compute_primes(enc, f);
    std::uint64_t covered = 0;
    std::set<bdd_handle> seen;
    for (node_ptr member : sa_set_members(set)) {
      bdd_handle cube = add_to_bdd(dd, reinterpret_cast<add_handle>(member));
      // The cube's literal set, read from its truth table.
      const std::uint64_t cube_table = table_of(cube, n);
      Literals l{0, 0};
      for (int i = 0; i < n; ++i) {
        const bool some_true = (cube_table & table_of_literals({1u << i, 1u << i}, n)) != 0;
        const bool some_false = (cube_table & table_of_literals({1u << i, 0}, n)) != 0;
        if (some_true != some_false) l = {l.first | 1u << i, l.second | (some_true ? 1u << i : 0)};
      }
      EXPECT_EQ(table_of_literals(l, n), cube_table) << "not a cube";
      EXPECT_EQ(primes.count(l), 1u) << "not prime, table " << table;
      EXPECT_TRUE(seen.insert(cube).second);
      covered |= cube_table;
      bdd_free(dd, cube);
    }
    EXPECT_EQ(covered, table);
    if (monotone) {
      EXPECT_EQ(seen.size(), primes.size()) << "table " << table;
    }

    add_handle all_true = add_true(dd);
    bdd_handle no_mask = bdd_true(dd);
    Set_t implicants = build_primes_set(enc, set, var_list(n), all_true, no_mask);
    std::set<Literals> expected;
    for (Literals l : primes) expected.insert(l);
    if (monotone) {
      EXPECT_EQ(literal_sets(implicants), expected);
    }
    EXPECT_EQ(static_cast<size_t>(Set_GiveCardinality(implicants)), seen.size());
    Set_ReleaseSet(implicants);
    Set_ReleaseSet(set);
    add_free(dd, all_true);
    bdd_free(dd, no_mask);
    add_free(dd, f);
  }
}

TEST_F(SaPrimesTest, ImplicantTreesOverVariables) {
  bdd_handle mask_true = bdd_true(dd);
  // Without variables the implicant is TRUE, whatever the function.
  bdd_handle g = bdd_of(op(OR, op(AND, var(0), op(NOT, var(1))), var(2)));
  EXPECT_EQ(generate_tree(enc, g, Nil, Nil, mask_true), T());
  // Over (a, b, c): one implicant per consistent combination of the
  // variables the cube depends on; a variable it does not depend on is
  // skipped.
  bdd_handle cube = bdd_of(op(AND, var(0), op(NOT, var(1))));
  node_ptr tree = generate_tree(enc, cube, Nil, var_list(3), mask_true);
  Set_t set = Set_MakeEmpty();
  insert_tree_set(ENV_OBJECT(enc), tree, &set);
  EXPECT_EQ(literal_sets(set), (std::set<Literals>{{3u, 1u}}));
  add_handle back = ImplicantTree2Add(enc, implicant({3u, 1u}));
  bdd_handle back_bdd = add_to_bdd(dd, back);
  EXPECT_EQ(back_bdd, cube);
  add_free(dd, back);
  bdd_free(dd, back_bdd);
  Set_ReleaseSet(set);
  // A scalar variable goes through the values of its type, within the
  // mask of its valid encodings.
  node_ptr x = qualified("x");
  bdd_handle not_zero = bdd_of(op(NOTEQUAL, x, num(0)));
  bdd_handle mask = get_mask_on_vars(enc, op(CONS, x, Nil));
  node_ptr values = generate_tree(enc, not_zero, Nil, op(CONS, x, Nil), mask);
  set = Set_MakeEmpty();
  insert_tree_set(ENV_OBJECT(enc), values, &set);
  std::set<node_ptr> got;
  for (node_ptr m : sa_set_members(set)) got.insert(m);
  EXPECT_EQ(got, (std::set<node_ptr>{op(AND, eq(x, num(1)), T()), op(AND, eq(x, num(2)), T())}));
  Set_ReleaseSet(set);
  // TRUE covers everything: the set becomes {TRUE}.
  set = Set_MakeSingleton(implicant({1u, 1u}));
  insert_tree_set(ENV_OBJECT(enc), op(OR, implicant({2u, 2u}), T()), &set);
  EXPECT_EQ(sa_set_members(set), (std::vector<node_ptr>{T()}));
  insert_tree_set(ENV_OBJECT(enc), implicant({2u, 2u}), &set);
  EXPECT_EQ(sa_set_members(set), (std::vector<node_ptr>{T()}));
  Set_ReleaseSet(set);
  // A variable of a type too wide to go through is refused.
  bdd_handle wide = bdd_of(op(LE, qualified("y"), num(7)));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { generate_tree(enc, wide, Nil, op(CONS, qualified("y"), Nil), mask); }));
  EXPECT_NE(err_text().find("at most 4096 values"), std::string::npos);
  for (bdd_handle h : {mask_true, g, cube, not_zero, mask, wide}) bdd_free(dd, h);
}

TEST_F(SaPrimesTest, ContainmentOfImplicants) {
  const node_ptr ab = implicant({3u, 3u});
  const node_ptr a = implicant({1u, 1u});
  EXPECT_TRUE(subsumed_elem(ab, a));
  EXPECT_FALSE(subsumed_elem(a, ab));
  EXPECT_FALSE(subsumed_elem(T(), eq(var(0), T())));
  EXPECT_TRUE(subsumed_elem(ab, T()));
  EXPECT_TRUE(subsumed_elem(T(), T()));
  // Values compare by kind: a = TRUE is not a = FALSE; numbers by value.
  EXPECT_FALSE(subsumed_elem(implicant({1u, 0u}), a));
  EXPECT_TRUE(subsumed_elem(op(AND, eq(qualified("x"), num(2)), T()), eq(qualified("x"), num(2))));

  Set_t set = Set_MakeEmpty();
  set = Set_AddMember(set, ab);
  set = Set_AddMember(set, a);
  Set_t simple = simplify_implicant_set(set, nullptr, nullptr);
  EXPECT_EQ(sa_set_members(simple), (std::vector<node_ptr>{a}));
  Set_ReleaseSet(simple);
  // A TRUE member drops every other one.
  set = Set_AddMember(set, T());
  simple = simplify_implicant_set(set, nullptr, nullptr);
  EXPECT_EQ(sa_set_members(simple), (std::vector<node_ptr>{T()}));
  Set_ReleaseSet(simple);
  Set_ReleaseSet(set);
}

// simplify_implicant_set keeps, once each, the literal sets that hold no
// other member's; random sets of implicants, equal ones written in two
// literal orders.
TEST_F(SaPrimesTest, SimplifiedSetsAgreeWithBruteForce) {
  for (int round = 0; round < 200; ++round) {
    std::vector<Literals> members;
    Set_t set = Set_MakeEmpty();
    const int size = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < size; ++i) {
      const unsigned on = rng() % 16;
      const unsigned value = rng() % 16 & on;
      members.push_back({on, value});
      node_ptr e = implicant({on, value});
      // The same literals in the other order are another node.
      if (rng() % 4 == 0 && on != 0) {
        node_ptr reversed = T();
        for (int v = kVars - 1; v >= 0; --v)
          if ((on >> v & 1) != 0)
            reversed = ExprMgr_and(exprs, reversed, eq(var(v), (value >> v & 1) != 0 ? T() : F()));
        e = op(AND, reversed, T());
      }
      set = Set_AddMember(set, e);
    }
    std::set<Literals> expected;
    for (Literals m : members) {
      bool minimal = true;
      for (Literals o : members) {
        const bool o_inside_m = (o.first & ~m.first) == 0 && (o.second & o.first) == (m.second & o.first);
        if (o != m && o_inside_m) minimal = false;
      }
      if (minimal) expected.insert(m);
    }
    Set_t simple = simplify_implicant_set(set, nullptr, nullptr);
    EXPECT_EQ(literal_sets(simple), expected);
    EXPECT_EQ(static_cast<size_t>(Set_GiveCardinality(simple)), expected.size());
    Set_ReleaseSet(simple);
    Set_ReleaseSet(set);
  }
}

// is_subsumed_order holds exactly when every assignment of all the
// variables that extends the implicant and meets the mask satisfies a
// member; simplify_implicant_set_order keeps a member unless the others
// cover it so.
TEST_F(SaPrimesTest, CoverUnderCaseSplitsAgreesWithBruteForce) {
  const int n = 4;
  const unsigned all_vars = 15;
  // The example: a = TRUE against {a & b, a & !b} over (b).
  Set_t pair = Set_MakeEmpty();
  pair = Set_AddMember(pair, implicant({3u, 3u}));
  pair = Set_AddMember(pair, implicant({3u, 1u}));
  add_handle all_true = add_true(dd);
  add_handle no_b_false = BddEnc_expr_to_add(enc, op(OR, var(1), op(NOT, var(0))), Nil);
  EXPECT_TRUE(is_subsumed_order(enc, implicant({1u, 1u}), pair, op(CONS, var(1), Nil), all_true));
  EXPECT_TRUE(is_subsumed_order(enc, implicant({1u, 1u}), pair, op(CONS, var(1), Nil), no_b_false));
  EXPECT_FALSE(is_subsumed_order(enc, implicant({1u, 1u}), pair, Nil, all_true));
  Set_ReleaseSet(pair);
  add_free(dd, no_b_false);

  for (int round = 0; round < 120; ++round) {
    std::vector<Literals> members;
    Set_t set = Set_MakeEmpty();
    const int size = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < size; ++i) {
      const unsigned on = 1 + rng() % 15;
      const Literals l{on, rng() % 16 & on};
      if (!Set_IsMember(set, implicant(l))) members.push_back(l);
      set = Set_AddMember(set, implicant(l));
    }
    const std::uint64_t mask_table = round % 2 == 0 ? all(n) : (rng() & all(n));
    add_handle mask = BddEnc_expr_to_add(enc, function(mask_table, n), Nil);
    // An implicant that fixes every variable is covered only by a member
    // it holds; the mask prunes extensions, not the implicant itself.
    const auto covers = [&](Literals e, const std::vector<Literals>& others) {
      std::uint64_t union_table = 0;
      bool held = false;
      for (Literals o : others) {
        union_table |= table_of_literals(o, n);
        held = held || ((o.first & ~e.first) == 0 && (o.second & o.first) == (e.second & o.first));
      }
      if (e.first == all_vars) return held;
      return (table_of_literals(e, n) & mask_table & ~union_table) == 0;
    };
    const unsigned on = rng() % 16;
    const Literals e{on, rng() % 16 & on};
    EXPECT_EQ(is_subsumed_order(enc, implicant(e), set, var_list(n), mask), covers(e, members)) << "round " << round;

    Set_t simple = simplify_implicant_set_order(enc, set, var_list(n), mask);
    std::vector<Literals> kept;
    for (std::size_t i = 0; i < members.size(); ++i) {
      std::vector<Literals> others(kept);
      others.insert(others.end(), members.begin() + static_cast<long>(i) + 1, members.end());
      if (!covers(members[i], others)) kept.push_back(members[i]);
    }
    EXPECT_EQ(literal_sets(simple), std::set<Literals>(kept.begin(), kept.end())) << "round " << round;
    Set_ReleaseSet(simple);
    Set_ReleaseSet(set);
    add_free(dd, mask);
  }
  add_free(dd, all_true);
}

// Minimal cut sets, the upward closure and the positive part of cut-set
// BDDs over the six variables, against their definitions on truth tables.
TEST_F(SaPrimesTest, CutSetBddsAgreeWithBruteForce) {
  const int n = kVars;
  bdd_handle cube = bdd_true(dd);
  for (int i = 0; i < n; ++i) {
    bdd_handle v = bdd_of(var(i));
    bdd_and_accumulate(dd, &cube, v);
    bdd_free(dd, v);
  }
  // The example: {a} exactly, over (a, b).
  bdd_handle only_a = bdd_of(op(AND, var(0), op(NOT, var(1))));
  bdd_handle widened = WidenedCutSets(enc, var_list(2), only_a);
  EXPECT_EQ(table_of(widened, 2), 0b1010u);  // {a} and {a, b}, not {b}
  bdd_free(dd, widened);
  bdd_free(dd, only_a);

  for (int round = 0; round < 40; ++round) {
    const std::uint64_t table = random_function(n, round % 4 == 0);
    bdd_handle f = bdd_of(function(table, n));
    std::uint64_t minimal = 0, closure = 0, below = 0;
    for (unsigned x = 0; x < 64; ++x) {
      bool smaller = false, under = false, all_above = true;
      for (unsigned y = 0; y < 64; ++y) {
        const bool fy = (table >> y & 1) != 0;
        if (y != x && (y & ~x) == 0 && fy) smaller = true;
        if ((y & ~x) == 0 && fy) under = true;
        if ((x & ~y) == 0 && !fy) all_above = false;
      }
      if ((table >> x & 1) != 0 && !smaller) minimal |= std::uint64_t{1} << x;
      if (under) closure |= std::uint64_t{1} << x;
      if (all_above) below |= std::uint64_t{1} << x;
    }
    bdd_handle got = nullptr;
    ComputeMinimalCutSets(enc, f, var_list(n), cube, &got);
    EXPECT_EQ(table_of(got, n), minimal) << "table " << table;
    bdd_free(dd, got);
    got = WidenedCutSets(enc, var_list(n), f);
    EXPECT_EQ(table_of(got, n), closure) << "table " << table;
    bdd_free(dd, got);
    // The largest monotone function below f.
    got = WidenedCutSetsNM(enc, var_list(n), f);
    EXPECT_EQ(table_of(got, n), below) << "table " << table;
    bdd_free(dd, got);
    bdd_free(dd, f);
  }
  bdd_free(dd, cube);
}
