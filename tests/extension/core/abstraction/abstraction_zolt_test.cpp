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
#include "extension/core/abstraction/utils/E2E.h"
#include "smt/solver_process.h"
#include "teld_test_exact.h"
#include "teld_test_logged.h"
#include "checker/core/opt/opt.h"
#include "teld_test_seeds.h"

namespace {

// A concrete state, input and successor: x, y in 0..3, b and the input i.
struct Point {
  int x, y;
  bool b, i;
  int nx, ny;
  bool nb;
};

// A generated formula, printed in the model language and evaluated here.
struct Gen {
  std::string text;
  std::function<bool(const Point&)> eval;
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // An integer term over x and y (their successors when next).
  std::pair<std::string, std::function<int(const Point&)>> term(bool next) {
    const std::string x = next ? "next(x)" : "x";
    const std::string y = next ? "next(y)" : "y";
    switch (pick(4)) {
      case 0:
        return {x, [next](const Point& p) { return next ? p.nx : p.x; }};
      case 1:
        return {y, [next](const Point& p) { return next ? p.ny : p.y; }};
      case 2: {
        const int c = pick(4);
        return {std::to_string(c), [c](const Point&) { return c; }};
      }
      default:
        return {"(" + x + " + " + y + ")", [next](const Point& p) { return next ? p.nx + p.ny : p.x + p.y; }};
    }
  }
  Gen atom(bool with_next, bool with_input) {
    const int kind = pick(with_input ? 4 : 3);
    if (kind == 2) {
      const bool next = with_next && pick(2) == 0;
      return {next ? "next(b)" : "b", [next](const Point& p) { return next ? p.nb : p.b; }};
    }
    if (kind == 3) return {"i", [](const Point& p) { return p.i; }};
    auto l = term(with_next && pick(2) == 0);
    auto r = term(with_next && pick(2) == 0);
    static const char* const ops[] = {"<", "<=", "=", "!="};
    const int op = pick(4);
    auto le = l.second, re = r.second;
    return {"(" + l.first + " " + ops[op] + " " + r.first + ")", [le, re, op](const Point& p) {
              const int a = le(p), b = re(p);
              return op == 0 ? a < b : op == 1 ? a <= b : op == 2 ? a == b : a != b;
            }};
  }
  Gen formula(int depth, bool with_next, bool with_input) {
    if (depth == 0 || pick(3) == 0) return atom(with_next, with_input);
    Gen a = formula(depth - 1, with_next, with_input);
    switch (pick(3)) {
      case 0:
        return {"!" + a.text, [e = a.eval](const Point& p) { return !e(p); }};
      case 1: {
        Gen b = formula(depth - 1, with_next, with_input);
        return {"(" + a.text + " & " + b.text + ")", [e = a.eval, f = b.eval](const Point& p) { return e(p) && f(p); }};
      }
      default: {
        Gen b = formula(depth - 1, with_next, with_input);
        return {"(" + a.text + " | " + b.text + ")", [e = a.eval, f = b.eval](const Point& p) { return e(p) || f(p); }};
      }
    }
  }

 private:
  std::mt19937 rng_;
};

struct Problem {
  Gen init, invar, trans;
  std::vector<Gen> preds;
  bool mirror_b, mirror_i;
  std::string model() const {
    return "MODULE main\nVAR x : 0..3; y : 0..3; b : boolean;\nIVAR i : boolean;\nINIT " + init.text + "\nINVAR " +
           invar.text + "\nTRANS " + trans.text + "\n";
  }
};

Problem generate(unsigned seed) {
  Generator g(seed);
  Problem p;
  p.init = g.formula(2, false, false);
  // A mostly permissive invariant, so that the machines are not empty.
  p.invar = g.pick(2) == 0 ? Gen{"TRUE", [](const Point&) { return true; }} : g.formula(1, false, false);
  p.invar.text = "(" + p.invar.text + " | x = 0)";
  p.invar.eval = [e = p.invar.eval](const Point& q) { return e(q) || q.x == 0; };
  p.trans = g.formula(3, true, true);
  const int count = g.pick(4);
  for (int k = 0; k < count; ++k) p.preds.push_back(g.formula(1, false, false));
  p.mirror_b = g.pick(2) == 0;
  p.mirror_i = g.pick(3) == 0;
  return p;
}

class AbstractionZoltTest : public AbstractionTest {
 protected:
  // The abstract cube of a concrete state (and of its successor).
  bdd_handle image(AbstractionMgr_ptr m, const Problem& pb, const std::vector<node_ptr>& avars, const Point& q,
                   bool with_next) {
    std::vector<Lit> lits;
    Point succ{q.nx, q.ny, q.nb, false, 0, 0, false};
    for (size_t k = 0; k < pb.preds.size(); ++k) {
      lits.push_back({avars[k], pb.preds[k].eval(q), false});
      if (with_next) lits.push_back({avars[k], pb.preds[k].eval(succ), true});
    }
    // A predicate "b" is the node of b itself, and the manager answers for
    // the predicate first: the mirrors are named by their copies.
    if (pb.mirror_b) {
      node_ptr ab = E2E_port_node(env, abs_env(m), name("b"));
      lits.push_back({ab, q.b, false});
      if (with_next) lits.push_back({ab, q.nb, true});
    }
    if (pb.mirror_i) lits.push_back({E2E_port_node(env, abs_env(m), name("i")), q.i, false});
    return cube(m, lits);
  }

  // Makes the abstraction; checks every concrete initial state and
  // transition against it; returns the number of violations and, through
  // exact, whether the machine is exactly the image.
  int check(const Problem& pb, AbstractionMgr_ptr m, int method, bool* exact, bdd_handle* init_out,
            bdd_handle* trans_out) {
    if (!make(m, with_method(method))) return -1;
    std::vector<node_ptr> avars;
    for (node_ptr p : pred_nodes) avars.push_back(AbstractionMgr_get_abstract_variable(m, p));
    DDMgr_ptr dd = abs_dd(m);
    BddFsm_ptr fsm = abs_fsm(m);
    bdd_handle ainit = BddFsm_get_init(fsm);
    bdd_handle atrans = BddFsm_get_monolithic_trans_bdd(fsm);
    bdd_handle img_init = bdd_false(dd);
    bdd_handle img_trans = bdd_false(dd);
    int violations = 0;
    ++checked_runs;
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y)
        for (int b = 0; b < 2; ++b) {
          Point q{x, y, b != 0, false, 0, 0, false};
          if (!pb.invar.eval(q)) continue;
          if (pb.init.eval(q)) {
            for (int i = 0; i < 2; ++i) {
              q.i = i != 0;
              bdd_handle c = image(m, pb, avars, q, false);
              bdd_handle both = bdd_and(dd, c, ainit);
              if (bdd_is_false(dd, both)) ++violations;
              bdd_free(dd, both);
              ++checked_inits;
              bdd_or_accumulate(dd, &img_init, c);
              bdd_free(dd, c);
            }
          }
          for (int i = 0; i < 2; ++i)
            for (int nx = 0; nx < 4; ++nx)
              for (int ny = 0; ny < 4; ++ny)
                for (int nb = 0; nb < 2; ++nb) {
                  Point t{x, y, b != 0, i != 0, nx, ny, nb != 0};
                  Point succ{nx, ny, nb != 0, false, 0, 0, false};
                  if (!pb.invar.eval(succ) || !pb.trans.eval(t)) continue;
                  bdd_handle c = image(m, pb, avars, t, true);
                  bdd_handle both = bdd_and(dd, c, atrans);
                  if (bdd_is_false(dd, both)) ++violations;
                  bdd_free(dd, both);
                  ++checked_trans;
                  bdd_or_accumulate(dd, &img_trans, c);
                  bdd_free(dd, c);
                }
        }
    // An input mirror is free in the initial states: quantify it out of
    // neither side, as both range over it alike.
    *exact = img_init == ainit && img_trans == atrans;
    *init_out = ainit;
    *trans_out = atrans;
    bdd_free(dd, img_init);
    bdd_free(dd, img_trans);
    return violations;
  }
  std::vector<node_ptr> pred_nodes;                             // the predicates as added, in order
  long checked_runs = 0, checked_inits = 0, checked_trans = 0;  // what the checks saw
};

TEST_F(AbstractionZoltTest, GeneratedModelsAreOverApproximatedExactlyByAllSmt) {
  int exact_count = 0, runs = 0;
  for (unsigned seed :
       teld_test_seeds<unsigned>("TELD_ABSTRACTION_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 116})) {
    restart();
    const Problem pb = generate(seed);
    model(pb.model());
    AbstractionMgr_ptr m = manager();
    pred_nodes.clear();
    for (const Gen& p : pb.preds) pred_nodes.push_back(expr(p.text.c_str()));
    for (node_ptr p : pred_nodes) AbstractionMgr_add_predicate(m, p);
    if (pb.mirror_b) AbstractionMgr_add_mirror(m, name("b"));
    if (pb.mirror_i) AbstractionMgr_add_mirror(m, name("i"));
    AbstractionMgr_set_output_mask(m, 1);
    bool exact = false;
    bdd_handle ai = nullptr, at = nullptr;
    EXPECT_EQ(check(pb, m, QE_ZOLT_ALLSMT, &exact, &ai, &at), 0) << "seed " << seed << "\n" << pb.model();
    EXPECT_TRUE(exact) << "seed " << seed << "\n" << pb.model();
    exact_count += exact ? 1 : 0;
    ++runs;
    AbstractionMgr_unmake(m);
    // Elimination gives the same diagrams over the same variables.
    bool exact_fm = false;
    bdd_handle fi = nullptr, ft = nullptr;
    EXPECT_EQ(check(pb, m, QE_ZOLT_FM, &exact_fm, &fi, &ft), 0) << "seed " << seed << "\n" << pb.model();
    EXPECT_EQ(fi, ai) << "seed " << seed << "\n" << pb.model();
    EXPECT_EQ(ft, at) << "seed " << seed << "\n" << pb.model();
    DDMgr_ptr dd = abs_dd(m);
    for (bdd_handle h : {ai, at, fi, ft}) bdd_free(dd, h);
    AbstractionMgr_unmake(m);
    EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_ZOLT_LAYER), nullptr);
  }
  std::printf(
      "all-SMT abstractions equal to the concrete image: %d of %d; %ld machines, %ld initial states and "
      "%ld transitions checked\n",
      exact_count, runs, checked_runs, checked_inits, checked_trans);
}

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
    bdd_handle have = BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(a), got, Nil);
    // x = 1 only where x < 2 and not x = 0; x = 3 only where neither holds.
    bdd_handle one = cube(m, {{ap, true, false}, {aq, false, false}});
    bdd_handle three = cube(m, {{ap, false, false}, {aq, false, false}});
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
  bdd_handle three = cube(m, {{ap, false, false}, {aq, false, false}, {ab, true, false}});
  bdd_or_accumulate(dd, &want, three);
  bdd_free(dd, three);
  for (int method : {QE_ZOLT_ALLSMT, QE_ZOLT_FM}) {
    node_ptr got = Nil;
    node_ptr request = method == QE_ZOLT_ALLSMT ? e : expr(text);
    ASSERT_EQ(report_of([&] { got = AbstractionMgr_get_abstract_expression(m, request, with_method(method)); }), "");
    bdd_handle have = BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(abs_env(m)), got, Nil);
    EXPECT_EQ(have, want) << method << " " << text_of(got);
    bdd_free(dd, have);
  }
  bdd_free(dd, want);
  EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_ZOLT_LAYER), nullptr);
}

}  // namespace

namespace {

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
  NodeList_destroy(bits);
  for (int method : {QE_ZOLT_ALLSMT, QE_ZOLT_FM}) {
    AbstractionMgr_ptr m = manager();
    for (node_ptr bit : xs) AbstractionMgr_add_mirror(m, bit);
    AbstractionMgr_set_output_mask(m, 1);
    ASSERT_TRUE(make(m, with_method(method)));
    // The abstract machine is the concrete one over x's bits: x = 1 at the
    // start, then counting modulo 4.
    MarvoEnv_ptr a = abs_env(m);
    BddEnc_ptr aenc = MarvoEnv_get_bdd_enc(a);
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
    const Gen e = g.formula(2, false, false);
    AbstractionMgr_ptr m = manager();
    std::vector<node_ptr> nodes_of;
    for (const Gen& p : preds) nodes_of.push_back(expr(p.text.c_str()));
    for (node_ptr p : nodes_of) AbstractionMgr_add_predicate(m, p);
    std::string decls = "(set-logic ALL)\n(declare-const x Int)\n(declare-const y Int)\n(declare-const b Bool)\n";
    std::string ties = "(and (<= 0 x 3) (<= 0 y 3) " + exact_test::smt(expr(e.text.c_str()));
    for (node_ptr p : nodes_of) {
      const std::string a = exact_test::smt(AbstractionMgr_get_abstract_variable(m, p));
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
  EXPECT_FALSE(has(second, "cubes.2 ")) << second;
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), std::count(second.begin(), second.end(), '\n'))
      << first << "\n---\n"
      << second;
  EXPECT_FALSE(teld_written_text([&](std::FILE* f) { Abstraction_print_benchmark(env, f); }).empty());
}

}  // namespace
