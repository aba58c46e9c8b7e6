// The SMT abstraction engine against brute force: on generated models over
// bounded integers and booleans with random predicates, every concrete
// initial state and transition maps into the abstract machine; with
// all-SMT the abstract machine is exactly the image of the concrete one,
// and elimination gives the same diagrams. Also the degenerate cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "abstraction_fixture.h"
#include "abstraction_gen.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "smt/solver_process.h"
#include "teld_test_exact.h"
#include "teld_test_logged.h"
#include "checker/core/opt/opt.h"
#include "teld_test_seeds.h"

namespace {

// These tests judge a machine by its diagrams. A manager from the fixture is given predicates or
// mirrors, a machine is made on it, and the diagrams read back are compared by handle with ones
// built by hand or by the other method. Handle equality means equal functions only inside one
// diagram manager, so both sides of a comparison are built over the same machine's manager. The
// expressions are the exception: their second test sends them to outside solvers as text.
class AbstractionZoltTest : public AbstractionGenTest {};

// Both methods run on one manager per seed. The all-SMT handles are kept while the machine is
// unmade and made again by elimination, so the four handles can be compared directly. This relies
// on the diagram manager outliving AbstractionMgr_unmake.
TEST_F(AbstractionZoltTest, GeneratedModelsAreOverApproximatedExactlyByAllSmt) {
  int exact_count = 0, runs = 0;
  for (unsigned seed :
       teld_test_seeds<unsigned>("TELD_ABSTRACTION_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 116})) {
    const Problem pb = generate(seed);
    AbstractionMgr_ptr m = problem_manager(pb, false);
    bool exact = false;
    bdd_handle ai = nullptr, at = nullptr;
    // The seed and the model text go into each failure message, so a failing case can be run again
    // alone.
    EXPECT_EQ(check(pb, m, QE_ZOLT_ALLSMT, &exact, &ai, &at), 0) << "seed " << seed << "\n" << pb.model();
    EXPECT_TRUE(exact) << "seed " << seed << "\n" << pb.model();
    exact_count += exact ? 1 : 0;
    ++runs;
    // The machine must go before the same manager can be given the second method. The handles ai
    // and at are still held and are released further down.
    AbstractionMgr_unmake(m);
    // Elimination gives the same diagrams over the same variables.
    bool exact_fm = false;
    bdd_handle fi = nullptr, ft = nullptr;
    // exact_fm is filled in but not asserted: equality with the all-SMT diagrams, already expected
    // to be exact, says the same thing.
    EXPECT_EQ(check(pb, m, QE_ZOLT_FM, &exact_fm, &fi, &ft), 0) << "seed " << seed << "\n" << pb.model();
    EXPECT_EQ(fi, ai) << "seed " << seed << "\n" << pb.model();
    EXPECT_EQ(ft, at) << "seed " << seed << "\n" << pb.model();
    DDMgr_ptr dd = abs_dd(m);
    // One release per handle handed out. Even when fi equals ai, each call of check gave its own
    // reference.
    for (bdd_handle h : {ai, at, fi, ft}) bdd_free(dd, h);
    AbstractionMgr_unmake(m);
    EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_ZOLT_LAYER), nullptr);
  }
  std::printf(
      "all-SMT abstractions equal to the concrete image: %d of %d; %ld machines, %ld initial states and "
      "%ld transitions checked\n",
      exact_count, runs, checked_runs, checked_inits, checked_trans);
}

// Without predicates or mirrors the abstract machine has no variables, so its diagrams can only be
// constants. INIT x = 1 has a solution and gives TRUE; x = 1 & x = 2 has none and gives FALSE.
// TRANS next(x) = x has a solution either way, so the transition diagram is TRUE even when there
// is no initial state.
TEST_F(AbstractionZoltTest, NoPredicatesAndNoMirrorsGiveOneState) {
  for (const char* init : {"x = 1", "x = 1 & x = 2"}) {
    restart();
    model(std::string("MODULE main\nVAR x : 0..3;\nINIT ") + init + "\nTRANS next(x) = x\n");
    for (int method : {QE_ZOLT_ALLSMT, QE_ZOLT_FM}) {
      AbstractionMgr_ptr m = manager();
      AbstractionMgr_set_output_mask(m, 1);
      ASSERT_TRUE(make(m, with_method(method)));
      DDMgr_ptr dd = abs_dd(m);
      bdd_handle i = BddFsm_get_init(abs_fsm(m));
      const bool satisfiable = std::string(init) == "x = 1";
      EXPECT_EQ(bdd_is_true(dd, i), satisfiable) << init << " " << method;
      EXPECT_EQ(bdd_is_false(dd, i), !satisfiable) << init << " " << method;
      bdd_free(dd, i);
      bdd_handle t = BddFsm_get_monolithic_trans_bdd(abs_fsm(m));
      EXPECT_TRUE(bdd_is_true(dd, t));
      bdd_free(dd, t);
    }
  }
}

// Over p = (x < 2) and q = (x = 0), the part x = 1 becomes p & !q and the part x = 3 & b becomes
// !p & !q. The value x = 2 falls into that second cube too, so the abstract expression is wider
// than the concrete one. While b is not mirrored its condition is simply lost.
TEST_F(AbstractionZoltTest, AbstractExpressions) {
  model("MODULE main\nVAR x : 0..3; b : boolean;\n");
  AbstractionMgr_ptr m = manager();
  node_ptr p = expr("x < 2");
  node_ptr q = expr("x = 0");
  AbstractionMgr_add_predicate(m, p);
  AbstractionMgr_add_predicate(m, q);
  AbstractionMgr_set_output_mask(m, 1);
  node_ptr ap = AbstractionMgr_get_abstract_variable(m, p);
  node_ptr aq = AbstractionMgr_get_abstract_variable(m, q);
  const char* text = "x = 1 | (x = 3 & b)";
  for (int method : {QE_ZOLT_ALLSMT, QE_ZOLT_FM}) {
    // A node of its own each time: the cache answers by node.
    node_ptr e = expr(text);
    // The abstract variables have diagrams once the abstraction is made.
    ASSERT_TRUE(make(m, with_method(QE_ZOLT_ALLSMT)));
    MarvoEnv_ptr a = abs_env(m);
    DDMgr_ptr dd = abs_dd(m);
    node_ptr got = Nil;
    ASSERT_EQ(report_of([&] { got = AbstractionMgr_get_abstract_expression(m, e, with_method(method)); }), "");
    // The result is an expression over abstract variables, so it is the abstract environment's
    // encoder that turns it into a diagram.
    bdd_handle have = BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(a), got, Nil);
    // x = 1 only where x < 2 and not x = 0; x = 3 only where neither holds.
    bdd_handle one = cube(m, {{ap, true, false}, {aq, false, false}});
    // Each triple names an abstract variable, the value it has, and whether its next-state copy is
    // meant.
    bdd_handle three = cube(m, {{ap, false, false}, {aq, false, false}});
    // The disjunction replaces the handle in one; three is left as it was and still needs its own
    // release.
    bdd_or_accumulate(dd, &one, three);
    EXPECT_EQ(have, one) << method << " " << text_of(got);
    for (bdd_handle h : {have, one, three}) bdd_free(dd, h);
    AbstractionMgr_unmake(m);
  }
  // With b mirrored, the abstraction keeps it; adding the mirror dropped
  // the cache, so the same node is computed again.
  node_ptr e = expr(text);
  AbstractionMgr_add_mirror(m, name("b"));
  ASSERT_TRUE(make(m, with_method(QE_ZOLT_ALLSMT)));
  DDMgr_ptr dd = abs_dd(m);
  node_ptr ab = AbstractionMgr_get_abstract_variable(m, name("b"));
  bdd_handle want = cube(m, {{ap, true, false}, {aq, false, false}});
  // Now that b is kept, the cube for x = 3 carries its literal. The cube for x = 1 has none, since
  // that part of the expression holds for both values of b.
  bdd_handle three = cube(m, {{ap, false, false}, {aq, false, false}, {ab, true, false}});
  bdd_or_accumulate(dd, &want, three);
  bdd_free(dd, three);
  for (int method : {QE_ZOLT_ALLSMT, QE_ZOLT_FM}) {
    node_ptr got = Nil;
    // Elimination gets a node of its own, or it would be answered with what all-SMT has just
    // stored for e.
    node_ptr request = method == QE_ZOLT_ALLSMT ? e : expr(text);
    ASSERT_EQ(report_of([&] { got = AbstractionMgr_get_abstract_expression(m, request, with_method(method)); }), "");
    bdd_handle have = BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(abs_env(m)), got, Nil);
    EXPECT_EQ(have, want) << method << " " << text_of(got);
    bdd_free(dd, have);
  }
  bdd_free(dd, want);
  // The last machine is still made at this point, so the layer has to be gone once the work is
  // done and not merely after an unmake.
  EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_ZOLT_LAYER), nullptr);
}

}  // namespace

namespace {

// With b and i both mirrored nothing is abstracted away, so the expected diagrams can be written
// down: the transition is next(b) <-> i and the initial condition is !b. Neither leaves room for a
// next-state copy of i or for a constraint on i at the start.
TEST_F(AbstractionZoltTest, InputMirrorIsRelatedInItsCurrentStateOnly) {
  model("MODULE main\nVAR b : boolean;\nIVAR i : boolean;\nINIT !b\nTRANS next(b) = i\n");
  for (int method : {QE_ZOLT_ALLSMT, QE_ZOLT_FM}) {
    AbstractionMgr_ptr m = manager();
    AbstractionMgr_add_mirror(m, name("b"));
    AbstractionMgr_add_mirror(m, name("i"));
    AbstractionMgr_set_output_mask(m, 1);
    set_verbose_level(opts, 1);
    const std::string log = teld_logged(env, [&] { ASSERT_TRUE(make(m, with_method(method))); });
    set_verbose_level(opts, 0);
    if (method == QE_ZOLT_FM) {
      // The three lines are matched as one string, so they must be adjacent and in this order. The
      // end of the TRANS phase is looked for separately, which lets other lines stand in between.
      EXPECT_TRUE(has(log, "Computing abstract INIT\nComputation of abstract INIT done\nComputing abstract TRANS\n"))
          << log;
      EXPECT_TRUE(has(log, "Computation of abstract TRANS done\n")) << log;
    }
    node_ptr ab = AbstractionMgr_get_abstract_variable(m, name("b"));
    node_ptr ai = AbstractionMgr_get_abstract_variable(m, name("i"));
    EXPECT_TRUE(SymbTable_is_symbol_input_var(MarvoEnv_get_symb_table(abs_env(m)), ai));
    DDMgr_ptr dd = abs_dd(m);
    // next(b) <-> i, over the current input.
    bdd_handle on = cube(m, {{ab, true, true}, {ai, true, false}});
    bdd_handle off = cube(m, {{ab, false, true}, {ai, false, false}});
    bdd_or_accumulate(dd, &on, off);
    bdd_handle t = BddFsm_get_monolithic_trans_bdd(abs_fsm(m));
    // The two cubes mention neither the current b nor a next i, so equality also shows that the
    // machine depends on neither.
    EXPECT_EQ(t, on) << method;
    bdd_handle init = BddFsm_get_init(abs_fsm(m));
    bdd_handle not_b = literal(m, ab, false, false);
    EXPECT_EQ(init, not_b) << method;
    for (bdd_handle h : {on, off, t, init, not_b}) bdd_free(dd, h);
  }
}

TEST_F(AbstractionZoltTest, BitMirrorsFollowTheirScalar) {
  model("MODULE main\nVAR x : 0..3;\nINIT x = 1\nTRANS next(x) = (x + 1) mod 4\n");
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, name("x"));
  std::vector<node_ptr> xs;
  for (ListIter it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    xs.push_back(static_cast<node_ptr>(NodeList_get_elem_at(bits, it)));
  }
  // The list belongs to the caller. Only its node pointers were copied into xs, and they stay
  // valid without it.
  NodeList_destroy(bits);
  for (int method : {QE_ZOLT_ALLSMT, QE_ZOLT_FM}) {
    AbstractionMgr_ptr m = manager();
    // All bits of x are mirrored, so no value of x is merged with another and x = 1 stays a single
    // abstract value.
    for (node_ptr bit : xs) AbstractionMgr_add_mirror(m, bit);
    AbstractionMgr_set_output_mask(m, 1);
    ASSERT_TRUE(make(m, with_method(method)));
    // The abstract machine is the concrete one over x's bits: x = 1 at the
    // start, then counting modulo 4.
    MarvoEnv_ptr a = abs_env(m);
    BddEnc_ptr aenc = MarvoEnv_get_bdd_enc(a);
    // The counterpart of a bit is a node whose left child is the abstract scalar, and the expected
    // value is written over that scalar.
    node_ptr ax = car(AbstractionMgr_get_abstract_variable(m, xs[0]));
    ExprMgr_ptr aem = MarvoEnv_get_expr_mgr(a);
    DDMgr_ptr dd = abs_dd(m);
    bdd_handle want_init =
        BddEnc_expr_to_bdd(aenc, ExprMgr_equal(aem, ax, ExprMgr_number(aem, 1), MarvoEnv_get_symb_table(a)), Nil);
    bdd_handle init = BddFsm_get_init(abs_fsm(m));
    EXPECT_EQ(init, want_init) << method;
    for (bdd_handle h : {init, want_init}) bdd_free(dd, h);
  }
}

}  // namespace

namespace {

// The abstract expression of a generated expression, by both methods, is
// exactly the projection of the expression on the predicates: z3 and
// cvc5 decide "A <-> exists x y b. range & e & (a_k <-> p_k)" valid.
TEST_F(AbstractionZoltTest, AbstractExpressionsAreTheProjectionBySolvers) {
  int checked = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ABSTRACTION_SEEDS", {21, 22, 23, 24, 25, 26})) {
    restart();
    model("MODULE main\nVAR x : 0..3; y : 0..3; b : boolean;\n");
    Generator g(seed);
    std::vector<Gen> preds;
    for (int k = 0; k < 1 + g.pick(3); ++k) preds.push_back(g.formula(1, false, false));
    // Predicates and expression are drawn from one generator in this order; changing the order or
    // number of draws changes what a seed stands for.
    const Gen e = g.formula(2, false, false);
    AbstractionMgr_ptr m = manager();
    std::vector<node_ptr> nodes_of;
    for (const Gen& p : preds) nodes_of.push_back(expr(p.text.c_str()));
    for (node_ptr p : nodes_of) AbstractionMgr_add_predicate(m, p);
    // The quantifier in the query binds x, y and b again. The constants declared here therefore
    // matter only if a result still mentions a concrete variable: the script stays well formed and
    // the solver decides.
    std::string decls = "(set-logic ALL)\n(declare-const x Int)\n(declare-const y Int)\n(declare-const b Bool)\n";
    // The solvers' integers are unbounded, so the ranges must be stated, or a value such as x = 5
    // could serve as a witness.
    std::string ties = "(and (<= 0 x 3) (<= 0 y 3) " + exact_test::smt(expr(e.text.c_str()));
    for (node_ptr p : nodes_of) {
      const std::string a = exact_test::smt(AbstractionMgr_get_abstract_variable(m, p));
      // Two predicates may share one abstract variable, and a second declaration would be an
      // error. The blanks around the name keep it from matching inside a longer one.
      if (decls.find(" " + a + " ") == std::string::npos) decls += "(declare-const " + a + " Bool)\n";
      ties += " (= " + a + " " + exact_test::smt(p) + ")";
    }
    ties += ")";
    for (int method : {QE_ZOLT_ALLSMT, QE_ZOLT_FM}) {
      node_ptr got = Nil;
      ASSERT_EQ(report_of([&] {
                  got = AbstractionMgr_get_abstract_expression(m, expr(e.text.c_str()), with_method(method));
                }),
                "");
      // The equality is negated, so unsat means that it holds for all values of the abstract
      // variables.
      const std::string script = decls + "(assert (not (= " + exact_test::smt(got) +
                                 " (exists ((x Int) (y Int) (b Bool)) " + ties + "))))\n(check-sat)\n";
      for (const char* solver : {"z3 -smt2", "cvc5 --lang smt2"}) {
        const std::string answer = smt_test::run_solver_text(solver, script);
        EXPECT_EQ(answer.substr(0, answer.find('\n')), "unsat")
            << solver << " seed " << seed << " method " << method << "\n"
            << script;
      }
      ++checked;
    }
  }
  std::printf("abstract expressions checked by z3 and cvc5: %d\n", checked);
}

}  // namespace

namespace {

// The same machine is made twice on one manager. If snapshots piled up, the second print would
// have a cubes.2 entry and more lines than the first.
TEST_F(AbstractionZoltTest, EachMachineReplacesTheCubeSnapshots) {
  model("MODULE main\nVAR x : 0..3;\nINIT x = 1\nTRANS next(x) = (x + 1) mod 4\n");
  AbstractionMgr_ptr m = manager();
  AbstractionMgr_add_predicate(m, expr("x < 2"));
  AbstractionMgr_set_output_mask(m, 1);
  auto printed = [&] { return teld_written_text([&](std::FILE* f) { Abstraction_Zolt_print_benchmark(env, f); }); };
  ASSERT_TRUE(make(m, with_method(QE_ZOLT_ALLSMT)));
  const std::string first = printed();
  AbstractionMgr_unmake(m);
  ASSERT_TRUE(make(m, with_method(QE_ZOLT_ALLSMT)));
  const std::string second = printed();
  EXPECT_TRUE(has(second, "MTIMER abstraction_zolt_mtimer_init_cubes.1 # tot")) << second;
  EXPECT_TRUE(has(second, "MTIMER abstraction_zolt_mtimer_trans_cubes.1 # tot")) << second;
  // The blank after the 2 keeps a longer number that starts with 2 from matching.
  EXPECT_FALSE(has(second, "cubes.2 ")) << second;
  // Line counts are compared and not the texts, because times differ between two runs.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), std::count(second.begin(), second.end(), '\n'))
      << first << "\n---\n"
      << second;
  EXPECT_FALSE(teld_written_text([&](std::FILE* f) { Abstraction_print_benchmark(env, f); }).empty());
}

}  // namespace
