// The hybrid quantifier-elimination engine and its BDD arrays: the array
// operations against the monolithic conjunction, the canonical forms the
// abstraction hands out, every variant of the walk against the others, the
// SMT engine, z3 and cvc5, failing checks, and no diagram left referenced.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "extension/core/qe/hybrid/BddArray.h"
#include "extension/core/qe/hybrid/QeHybrid.h"
#include "extension/core/qe/qe.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/zoltrix/tavox.h"
#include "qe_fixture.h"
#include "smt/solver_process.h"
#include "teld_test_exact.h"

namespace {

int g_hybrid_checks = 0;
int counting_check(zolt_tcc_env tcc, int unused, zolt_term* culprit) {
  ++g_hybrid_checks;
  return zolt_tcc_check(tcc, unused, culprit);
}
int failing_check(zolt_tcc_env, int, zolt_term*) { return -1; }

using QeHybridTest = QeEngineTest;

// ---- BDD arrays ----------------------------------------------------------------------

TEST_F(QeHybridTest, ArrayCasesOfTheirOwn) {
  BddHeld x(dd, bdd_of(var("b")));
  BddHeld y(dd, bdd_of(var("c")));
  BddHeld xy(dd, bdd_and(dd, x.get(), y.get()));
  BddHeld nx(dd, bdd_not(dd, x.get()));
  const int level = bdd_readperm(dd, x.get());
  // [x & y, !x] at x's level: [false].
  BddArray_ptr a = BddArray_create(dd, 1);
  BddArray_insert(a, xy.get());
  BddArray_insert(a, nx.get());
  EXPECT_EQ(BddArray_level(a), level);
  BddArray_ptr out = BddArray_create(dd, 0);
  BddArray_then_at_level(a, out, level);
  ASSERT_EQ(BddArray_get_size(out), 1);
  EXPECT_TRUE(bdd_is_false(dd, BddArray_get_element_at_index(out, 0)));
  // [x, !x] is evidently false; [x, x & y] is not.
  BddArray_clear(a);
  BddArray_insert(a, x.get());
  BddArray_insert(a, nx.get());
  EXPECT_TRUE(BddArray_any_zero(a));
  EXPECT_EQ(BddArray_get_value(a, x.get()), BDD_ARRAY_CONFLICT);
  BddArray_clear(a);
  BddArray_insert(a, x.get());
  BddArray_insert(a, xy.get());
  EXPECT_FALSE(BddArray_any_zero(a));
  EXPECT_EQ(BddArray_get_value(a, x.get()), BDD_ARRAY_TRUE);
  // Threshold 0 copies; a large one merges into the conjunction.
  BddArray_ptr copy = BddArray_apply_threshold(a, 0);
  EXPECT_EQ(BddArray_get_size(copy), 2);
  BddArray_ptr merged = BddArray_apply_threshold(a, 1000);
  ASSERT_EQ(BddArray_get_size(merged), 1);
  EXPECT_EQ(BddArray_get_element_at_index(merged, 0), xy.get());
  // a & TRUE gives [the BDD of a]; TRUE gives [true].
  BddArray_ptr from = BddArray_create_from_expr(enc, op(AND, var("b"), T()));
  ASSERT_EQ(BddArray_get_size(from), 1);
  EXPECT_EQ(BddArray_get_element_at_index(from, 0), x.get());
  BddArray_ptr truth = BddArray_create_from_expr(enc, T());
  ASSERT_EQ(BddArray_get_size(truth), 1);
  EXPECT_TRUE(bdd_is_true(dd, BddArray_get_element_at_index(truth, 0)));
  // An empty array: iteration ends at once and nothing is first.
  BddArray_clear(out);
  int pos = 0;
  BddArray_gen_iter(out, &pos);
  EXPECT_TRUE(BddArray_iter_is_end(out, pos));
  EXPECT_FALSE(BddArray_iter_is_first(out, pos));
  EXPECT_TRUE(BddArray_all_one(out));
  for (BddArray_ptr p : {a, out, copy, merged, from, truth}) BddArray_destroy(p);
  // A stack hands out what it was made with, never more.
  BddArrayStack_ptr stack = BddArrayStack_create(dd, 2, 1);
  BddArrayStack_push(stack);
  BddArray_insert(BddArrayStack_top(stack), x.get());
  BddArray_clear(BddArrayStack_pop(stack));
  BddArrayStack_push(stack);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { BddArrayStack_push(stack); }));
  err_text();
  BddArrayStack_pop(stack);
  BddArrayStack_destroy(stack);
}

// Random arrays over the booleans: cofactors, the contradiction test, the
// threshold merge and the support against the monolithic conjunction.
TEST_F(QeHybridTest, ArraysAgreeWithTheirConjunction) {
  std::mt19937 rng(268);
  const char* names[] = {"b", "c", "d"};
  std::function<node_ptr(int)> formula = [&](int depth) -> node_ptr {
    if (depth == 0) {
      node_ptr v = var(names[rng() % 3]);
      return rng() % 2 ? v : op(NOT, v);
    }
    return op(rng() % 2 ? AND : OR, formula(depth - 1), formula(depth - 1));
  };
  for (int round = 0; round < 60; ++round) {
    BddArray_ptr a = BddArray_create(dd, 1);
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) {
      BddHeld b(dd, bdd_of(formula(static_cast<int>(rng() % 3))));
      BddArray_insert(a, b.get());
    }
    BddHeld mono(dd, BddArray_get_monolithicbdd(a));
    if (BddArray_any_zero(a)) {
      EXPECT_TRUE(bdd_is_false(dd, mono.get())) << round;
    }
    if (!BddArray_all_one(a) && BddArray_level(a) != INT_MAX) {
      const int level = BddArray_level(a);
      BddHeld v(dd, bdd_new_var_with_index(dd, dd_get_index_at_level(dd, level)));
      BddHeld nv(dd, bdd_not(dd, v.get()));
      for (bool side : {true, false}) {
        BddArray_ptr out = BddArray_create(dd, 0);
        side ? BddArray_then_at_level(a, out, level) : BddArray_else_at_level(a, out, level);
        BddHeld got(dd, BddArray_get_monolithicbdd(out));
        BddHeld want(dd, bdd_cofactor(dd, mono.get(), side ? v.get() : nv.get()));
        EXPECT_EQ(got.get(), want.get()) << round;
        BddArray_destroy(out);
      }
    }
    for (int threshold : {0, 3, 10, 1000}) {
      BddArray_ptr merged = BddArray_apply_threshold(a, threshold);
      BddHeld got(dd, BddArray_get_monolithicbdd(merged));
      EXPECT_EQ(got.get(), mono.get()) << round << " threshold " << threshold;
      BddArray_destroy(merged);
    }
    BddArray_destroy(a);
  }
}

// ---- Abstraction -------------------------------------------------------------------------

std::map<node_ptr, int>* g_seen = nullptr;
node_ptr record_predicate(node_ptr p, void* data) {
  (*g_seen)[p] += 1;
  return static_cast<node_ptr>(data);
}

TEST_F(QeHybridTest, PredicatesReachTheCallbackInOneForm) {
  std::map<node_ptr, int> seen;
  g_seen = &seen;
  node_ptr stand_in = var("d");
  auto abstract = [&](node_ptr f) {
    return Qe_Hybrid_boolean_abstraction(f, em, st, em, st, record_predicate, stand_in);
  };
  // a = b and b = a: one atom.
  abstract(op(EQUAL, var("x"), var("y")));
  abstract(op(EQUAL, var("y"), var("x")));
  EXPECT_EQ(seen.size(), 1u);
  // x < y and y <= x: one atom, negated in the first.
  seen.clear();
  node_ptr lt = abstract(op(LT, var("x"), var("y")));
  node_ptr le = abstract(op(LE, var("y"), var("x")));
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(lt, ExprMgr_not(em, le));
  g_seen = nullptr;
}

// ---- Projections ---------------------------------------------------------------------------

TEST_F(QeHybridTest, BooleanFormulasGiveThePlainProjection) {
  std::mt19937 rng(2681);
  const char* names[] = {"b", "c", "d"};
  std::function<node_ptr(int)> formula = [&](int depth) -> node_ptr {
    if (depth == 0) return var(names[rng() % 3]);
    switch (rng() % 3) {
      case 0:
        return op(AND, formula(depth - 1), formula(depth - 1));
      case 1:
        return op(OR, formula(depth - 1), formula(depth - 1));
      default:
        return op(NOT, formula(depth - 1));
    }
  };
  int agreements = 0;
  for (int round = 0; round < 20; ++round) {
    node_ptr f = formula(3);
    Set_t kept = set_of({var("b")});
    // By brute force: the projection on b is the disjunction of f's
    // cofactors over c and d.
    BddHeld whole(dd, bdd_of(f));
    BddHeld cube(dd, bdd_of(op(AND, var("c"), var("d"))));
    BddHeld want(dd, bdd_forsome(dd, whole.get(), cube.get()));
    for (const QeHybridOpts& o : hybrid_variants()) {
      BddHeld got(dd, project(o, kept, f));
      EXPECT_EQ(got.get(), want.get()) << "round " << round;
      agreements += got.get() == want.get();
    }
    Set_ReleaseSet(kept);
  }
  RecordProperty("boolean_agreements", agreements);
}

// Mixed boolean and linear-arithmetic formulas, every real quantified:
// every variant gives one projection, the SMT engine's, and z3 and cvc5
// find it equivalent to the quantified formula.
TEST_F(QeHybridTest, VariantsAgreeWithTheSmtEngineAndTheSolvers) {
  std::mt19937 rng(2682);
  const char* reals[] = {"x", "y", "z"};
  const char* bools[] = {"b", "c", "d"};
  auto atom = [&]() -> node_ptr {
    if (rng() % 3 == 0) return var(bools[rng() % 3]);
    node_ptr sum = num(static_cast<int>(rng() % 5) - 2);
    for (const char* v : reals) {
      const int k = static_cast<int>(rng() % 5) - 2;
      if (k != 0) sum = op(PLUS, sum, op(TIMES, num(k), var(v)));
    }
    const int kinds[] = {LT, LE, GT, GE, EQUAL};
    return op(kinds[rng() % 5], sum, num(0));
  };
  std::function<node_ptr(int)> formula = [&](int depth) -> node_ptr {
    if (depth == 0) return atom();
    switch (rng() % 4) {
      case 0:
      case 1:
        return op(AND, formula(depth - 1), formula(depth - 1));
      case 2:
        return op(OR, formula(depth - 1), formula(depth - 1));
      default:
        return op(NOT, formula(depth - 1));
    }
  };
  std::string script = header();
  int queries = 0;
  int agreements = 0;
  int nonconstant = 0;
  for (int round = 0; round < 14; ++round) {
    node_ptr f = formula(3);
    Set_t kept = set_of({var("b"), var("c")});
    QeOpts z = opts;
    z.engine = QE_ENGINE_ZOLT;
    bdd_handle smt_raw = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { smt_raw = Qe_allsmt(env, kept, f, z); })) << err_text();
    BddHeld smt(dd, smt_raw);
    for (const QeHybridOpts& o : hybrid_variants()) {
      BddHeld got(dd, project(o, kept, f));
      EXPECT_EQ(got.get(), smt.get()) << "round " << round << " partitioning " << o.partitioning << " backjumping "
                                      << o.backjumping << " dagostino " << o.dagostino;
      agreements += got.get() == smt.get();
    }
    Set_ReleaseSet(kept);
    nonconstant += !bdd_isleaf(smt.get());
    node_ptr result = BddEnc_bdd_to_expr(enc, smt.get());
    // d is quantified as well as the reals.
    script += "(push)\n(assert (not (= (exists ((x Real) (y Real) (z Real) (d Bool)) " + exact_test::smt(f) + ") " +
              exact_test::smt(result) + ")))\n(check-sat)\n(pop)\n";
    ++queries;
  }
  std::string z3_script = script;
  for (std::size_t at = z3_script.find("(check-sat)"); at != std::string::npos;
       at = z3_script.find("(check-sat)", at)) {
    z3_script.replace(at, 11, "(check-sat-using (then qe smt))");
  }
  const std::vector<std::string> z3 = smt_test::run_solver_lines("z3", z3_script);
  ASSERT_EQ(static_cast<int>(z3.size()), queries) << script;
  for (int q = 0; q < queries; ++q) EXPECT_EQ(z3[q], "unsat") << "query " << q << "\n" << script;
  const std::vector<std::string> cvc5 = smt_test::run_solver_lines("cvc5 --lang smt2 --incremental", script);
  int cvc5_agreements = 0;
  for (const std::string& answer : cvc5) {
    EXPECT_NE(answer, "sat");
    cvc5_agreements += answer == "unsat";
  }
  // The cases are no constants in disguise.
  EXPECT_GT(nonconstant, 4);
  RecordProperty("variant_agreements", agreements);
  RecordProperty("z3_agreements", queries);
  RecordProperty("cvc5_agreements", cvc5_agreements);
}

TEST_F(QeHybridTest, EnginesZeroAndOneAgreeOnAnElimination) {
  // exists x, y . (x > y & (b | x < 0) & (c -> y > 1)) is !(c & !b).
  node_ptr body =
      op(AND, op(GT, var("x"), var("y")),
         op(AND, op(OR, var("b"), op(LT, var("x"), num(0))), op(IMPLIES, var("c"), op(GT, var("y"), num(1)))));
  node_ptr formula = op(EXIST, NodeMgr_cons(nodes, var("x"), NodeMgr_cons(nodes, var("y"), Nil)), body);
  std::vector<node_ptr> results;
  for (int engine : {QE_ENGINE_HYBRID, QE_ENGINE_ZOLT}) {
    QeOpts o = opts;
    o.engine = engine;
    node_ptr r = Nil;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Qe_quantifier_elimination(env, formula, o); })) << err_text();
    results.push_back(r);
  }
  const std::string script = header() + "(assert (not (= " + exact_test::smt(results[0]) + " " +
                             exact_test::smt(results[1]) + ")))\n(check-sat)\n";
  EXPECT_EQ(smt_test::run_solver_lines("z3", script), std::vector<std::string>{"unsat"}) << script;
  // A real kept variable is refused, never dropped.
  node_ptr keeps_y = op(EXIST, NodeMgr_cons(nodes, var("x"), Nil), op(GT, var("x"), var("y")));
  QeOpts o = opts;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Qe_quantifier_elimination(env, keeps_y, o); }));
  EXPECT_NE(err_text().find("keeps no variable of a theory predicate"), std::string::npos);
}

// Integer predicates that the term builder decides or tightens: 2 + 2n = 1
// becomes `false', which the walk must not assume true. Every variant, and
// the structural engine over the hybrid core, against the SMT engine.
TEST_F(QeHybridTest, IntegerPredicatesTheBuilderDecides) {
  node_ptr n = var("n");
  node_ptr two_n = op(TIMES, num(2), n);
  struct Case {
    node_ptr body;
    node_ptr expected;
  };
  const Case cases[] = {
      {op(EQUAL, op(PLUS, num(2), two_n), num(1)), F()},
      {op(EQUAL, op(PLUS, num(2), two_n), num(4)), T()},
      {op(AND, op(GE, two_n, num(1)), op(LE, two_n, num(1))), F()},
      {op(OR, var("b"), op(EQUAL, two_n, num(1))), var("b")},
      {op(AND, var("c"), op(NOTEQUAL, two_n, num(1))), var("c")},
  };
  for (const Case& c : cases) {
    node_ptr formula = op(EXIST, NodeMgr_cons(nodes, n, Nil), c.body);
    std::vector<QeOpts> all;
    for (const QeHybridOpts& h : hybrid_variants()) {
      QeOpts o = opts;
      o.engine = QE_ENGINE_HYBRID;
      o.hybrid = h;
      all.push_back(o);
    }
    QeOpts structural = opts;
    structural.engine = QE_ENGINE_STRUCTURAL;
    all.push_back(structural);
    for (const QeOpts& o : all) {
      node_ptr r = Nil;
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Qe_quantifier_elimination(env, formula, o); })) << err_text();
      BddHeld got(dd, bdd_of(r));
      BddHeld want(dd, bdd_of(c.expected));
      EXPECT_EQ(got.get(), want.get()) << exact_test::smt(c.body) << " engine " << o.engine << " partitioning "
                                       << o.hybrid.partitioning << " backjumping " << o.hybrid.backjumping;
    }
  }
}

TEST_F(QeHybridTest, BackjumpingRefutesAnUnsatisfiableFormulaWithoutAWalk) {
  node_ptr f = op(AND, var("b"), op(AND, op(GT, var("x"), var("y")), op(GT, var("y"), var("x"))));
  Set_t kept = set_of({var("b")});
  MarvoEnv_set_value(env, QE_HYBRID_CHECK_HOOK, reinterpret_cast<void*>(counting_check));
  g_hybrid_checks = 0;
  QeHybridOpts o = Qe_Hybrid_get_default();
  o.partitioning = true;
  o.backjumping = true;
  BddHeld r(dd, project(o, kept, f));
  EXPECT_TRUE(bdd_is_false(dd, r.get()));
  EXPECT_EQ(g_hybrid_checks, 0);
  // Without backjumping the walk finds the same by its checks.
  o.backjumping = false;
  BddHeld w(dd, project(o, kept, f));
  EXPECT_TRUE(bdd_is_false(dd, w.get()));
  EXPECT_GT(g_hybrid_checks, 0);
  MarvoEnv_remove_value(env, QE_HYBRID_CHECK_HOOK);
  Set_ReleaseSet(kept);
}

// A check without an answer fails the elimination; reordering is back on
// and the abstraction layer gone on that path too.
TEST_F(QeHybridTest, AFailedCheckFailsTheElimination) {
  Dd_dynamic_var_ordering(env, dd, 4, 2);
  int method = 0;
  ASSERT_NE(dd_reordering_status(dd, &method), 0);
  MarvoEnv_set_value(env, QE_HYBRID_CHECK_HOOK, reinterpret_cast<void*>(failing_check));
  node_ptr f = op(AND, op(OR, var("b"), op(GT, var("x"), num(0))), op(LT, var("x"), num(1)));
  Set_t kept = set_of({var("b")});
  for (const QeHybridOpts& o : hybrid_variants()) {
    std::string report;
    EXPECT_EQ(project(o, kept, f, &report), nullptr);
    EXPECT_NE(report.find("the theory-consistency check gave no answer"), std::string::npos) << report;
    EXPECT_NE(dd_reordering_status(dd, &method), 0);
    EXPECT_EQ(SymbTable_get_layer(st, "__qehybrid_balayer__"), nullptr);
  }
  MarvoEnv_remove_value(env, QE_HYBRID_CHECK_HOOK);
  Set_ReleaseSet(kept);
  Dd_dynamic_var_ordering(env, dd, 4, 1);
}

}  // namespace
