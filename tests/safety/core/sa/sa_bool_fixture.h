// A model of six boolean variables a .. f (with a few others) built in an
// environment where the safety layer is started, and brute-force helpers:
// functions of the six variables as 64-bit truth tables (bit x is the value
// at the assignment whose variable i is bit i of x), as expressions and as
// BDDs, and literal sets of implicants.
#ifndef TELD_TESTS_SAFETY_CORE_SA_SA_BOOL_FIXTURE_H
#define TELD_TESTS_SAFETY_CORE_SA_SA_BOOL_FIXTURE_H

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/sa_model_fixture.h"

class SaBoolTest : public SaModelTest {
 protected:
  static constexpr int kVars = 6;

  void SetUp() override {
    SaModelTest::SetUp();
    ASSERT_TRUE(
        load("MODULE main\n"
             "VAR a : boolean; b : boolean; c : boolean; d : boolean; e : boolean; f : boolean;\n"
             "  x : 0..2; y : 0..5000; c1 : comp;\n"
             "DEFINE both := a & b;\n"
             "MODULE comp\n"
             "VAR fault : boolean;\n"))
        << problems;
    exprs = MarvoEnv_get_expr_mgr(env);
    for (int i = 0; i < kVars; ++i) vars[i] = qualified(std::string(1, static_cast<char>('a' + i)));
  }

  node_ptr var(int i) { return vars[i]; }
  node_ptr eq(node_ptr v, node_ptr value) { return op(EQUAL, v, value); }
  // The cons list of the first n variables.
  node_ptr var_list(int n) {
    node_ptr list = Nil;
    for (int i = n - 1; i >= 0; --i) list = op(CONS, vars[i], list);
    return list;
  }
  // The conjunction of the literals of assignment x over the first n
  // variables.
  node_ptr minterm(unsigned x, int n) {
    node_ptr m = T();
    for (int i = 0; i < n; ++i) m = ExprMgr_and(exprs, m, (x >> i & 1) != 0 ? vars[i] : op(NOT, vars[i]));
    return m;
  }
  // The function of a truth table over the first n variables.
  node_ptr function(std::uint64_t table, int n) {
    node_ptr g = F();
    for (unsigned x = 0; x < (1u << n); ++x)
      if ((table >> x & 1) != 0) g = op(OR, g, minterm(x, n));
    return g;
  }
  bdd_handle bdd_of(node_ptr expr) { return BddEnc_expr_to_bdd(enc, expr, Nil); }
  // The truth table of a BDD over the first n variables (it may depend on
  // no other).
  std::uint64_t table_of(bdd_handle b, int n) {
    std::uint64_t table = 0;
    for (unsigned x = 0; x < (1u << n); ++x) {
      bdd_handle m = bdd_of(minterm(x, n));
      if (bdd_intersected(dd, b, m)) table |= std::uint64_t{1} << x;
      bdd_free(dd, m);
    }
    return table;
  }
  std::uint64_t table_of_expr(node_ptr expr, int n) {
    bdd_handle b = bdd_of(expr);
    const std::uint64_t t = table_of(b, n);
    bdd_free(dd, b);
    return t;
  }
  static std::uint64_t all(int n) { return n == 6 ? ~std::uint64_t{0} : (std::uint64_t{1} << (1u << n)) - 1; }

  // A literal set: bit i of `on` says variable i occurs, bit i of `value`
  // its value.
  using Literals = std::pair<unsigned, unsigned>;
  // The implicant expression of a literal set, in the form generate_tree
  // makes: a conjunction of literals var = value under AND(..., TRUE).
  node_ptr implicant(Literals l) {
    if (l.first == 0) return T();
    node_ptr conj = T();
    for (int i = 0; i < kVars; ++i) {
      if ((l.first >> i & 1) == 0) continue;
      conj = ExprMgr_and(exprs, conj, ExprMgr_equal(exprs, vars[i], (l.second >> i & 1) != 0 ? T() : F(), nullptr));
    }
    return op(AND, conj, T());
  }
  // The literal set of an implicant expression.
  Literals literals_of(node_ptr e) {
    Literals l{0, 0};
    std::vector<node_ptr> work{e};
    while (!work.empty()) {
      node_ptr n = work.back();
      work.pop_back();
      if (node_get_type(n) == AND) {
        work.push_back(car(n));
        work.push_back(cdr(n));
      } else if (node_get_type(n) == EQUAL) {
        for (int i = 0; i < kVars; ++i) {
          if (car(n) != vars[i]) continue;
          l.first |= 1u << i;
          if (node_get_type(cdr(n)) == TRUE) l.second |= 1u << i;
        }
      }
    }
    return l;
  }
  // The truth table of a literal set over the first n variables.
  static std::uint64_t table_of_literals(Literals l, int n) {
    std::uint64_t t = 0;
    for (unsigned x = 0; x < (1u << n); ++x)
      if ((x & l.first) == (l.second & l.first)) t |= std::uint64_t{1} << x;
    return t;
  }
  // Every prime implicant of a function over the first n variables.
  static std::set<Literals> brute_primes(std::uint64_t table, int n) {
    std::set<Literals> primes;
    if (table == 0) return primes;
    for (unsigned on = 0; on < (1u << n); ++on) {
      for (unsigned value = on;; value = (value - 1) & on) {
        const Literals l{on, value};
        const auto implies = [&](Literals c) { return (table_of_literals(c, n) & ~table) == 0; };
        bool prime = implies(l);
        for (int i = 0; i < n && prime; ++i)
          if ((on >> i & 1) != 0 && implies({on & ~(1u << i), value & ~(1u << i)})) prime = false;
        if (prime) primes.insert(l);
        if (value == 0) break;
      }
    }
    return primes;
  }

  ExprMgr_ptr exprs = nullptr;
  node_ptr vars[kVars] = {};
  std::mt19937 rng{20240617};
};

#endif
