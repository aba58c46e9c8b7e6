// Formulas evaluated on stored traces, against a brute-force evaluation of
// LTL on the same lassos; the sub-formulas the debugging walks report.
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/kinds.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/checks/TeldCheckValidationProp.h"
#include "tool/core/checks/TeldDiagProperty.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/shell/teld_shell_fixture.h"
#include "tool/shell/teldCmd.h"
#include "tool/tool_seeds.h"

namespace {

// A lasso over the variables a and b: positions 0..k-1, after k-1 comes l.
struct DiagLasso {
  // The values of a and b at each position, a first. At least one state is needed, since
  // make_trace reads states[0].
  std::vector<std::pair<bool, bool>> states;
  // An index into states, so it must stay below their number; a loop to the last position is a
  // state repeated forever.
  int loop = 0;
  // With three states and loop 1 the path runs 0, 1, 2, 1, 2 and so on: succ(1) is 2 and succ(2)
  // is 1. Each position has exactly one successor, so the fixpoints need no case for an end.
  int succ(int i) const { return i + 1 < static_cast<int>(states.size()) ? i + 1 : loop; }
};

// A formula as a tree of operators over a (0) and b (1).
struct DiagFormula {
  // Apart from 0 these are the node kinds of the checker, which lets to_node hand op to the node
  // manager unchanged.
  int op;  // 0 atom, NOT, AND, OR, IMPLIES, OP_NEXT, OP_GLOBAL, OP_FUTURE, UNTIL, RELEASES
  // Read only when op is 0.
  int var = 0;
  // Empty for an atom, one entry for NOT, X, G and F, two for the other operators, left operand
  // first.
  std::vector<DiagFormula> kids;
};

// The truth of f at every position of the lasso, by fixpoints over the
// positions.
std::vector<bool> diag_eval(const DiagFormula& f, const DiagLasso& w) {
  const int n = static_cast<int>(w.states.size());
  std::vector<bool> r(n);
  if (f.op == 0) {
    for (int i = 0; i < n; ++i) r[i] = f.var == 0 ? w.states[i].first : w.states[i].second;
    return r;
  }
  const std::vector<bool> p = diag_eval(f.kids[0], w);
  // A unary operator gets an all-false q of full length; its case below does not read it.
  const std::vector<bool> q = f.kids.size() > 1 ? diag_eval(f.kids[1], w) : std::vector<bool>(n);
  switch (f.op) {
    case NOT:
      for (int i = 0; i < n; ++i) r[i] = !p[i];
      return r;
    case AND:
      for (int i = 0; i < n; ++i) r[i] = p[i] && q[i];
      return r;
    case OR:
      for (int i = 0; i < n; ++i) r[i] = p[i] || q[i];
      return r;
    case IMPLIES:
      for (int i = 0; i < n; ++i) r[i] = !p[i] || q[i];
      return r;
    case OP_NEXT:
      // At the last position this reads p at the loop start, so X is defined everywhere.
      for (int i = 0; i < n; ++i) r[i] = p[w.succ(i)];
      return r;
    default:
      break;
  }
  // Least fixpoint for F and U, greatest for G and V: n rounds reach it.
  const bool greatest = f.op == OP_GLOBAL || f.op == RELEASES;
  // The starting value decides what a loop may claim for itself. For F p with p false everywhere,
  // r starts false and stays false; started at true, each position would take its truth from the
  // next one around the loop and F p would wrongly hold.
  for (int i = 0; i < n; ++i) r[i] = greatest;
  for (int round = 0; round <= n; ++round) {
    // Going backwards carries a value along the whole path in one round; only the step back to the
    // loop start sees an older one. Take F p, three states, loop 0, p true at 1 only: the first
    // round leaves r[2] false, as r[0] is not yet set, and makes r[1] and r[0] true; the second
    // makes r[2] true.
    for (int i = n - 1; i >= 0; --i) {
      const bool next = r[w.succ(i)];
      switch (f.op) {
        case OP_GLOBAL:
          r[i] = p[i] && next;
          break;
        case OP_FUTURE:
          r[i] = p[i] || next;
          break;
        case UNTIL:
          // As r starts false, a loop on which p holds forever but q never does leaves U false.
          r[i] = q[i] || (p[i] && next);
          break;
        case RELEASES:
          r[i] = q[i] && (p[i] || next);
          break;
        default:
          break;
      }
    }
  }
  return r;
}

// Draws a formula at most depth operators deep. At depth 0 only choice 0, an atom, is left, which
// ends the recursion; higher up the same choice may end a branch early.
DiagFormula diag_random_formula(std::mt19937& rng, int depth) {
  // No V: the type checker does not take it.
  std::uniform_int_distribution<int> pick(0, depth <= 0 ? 0 : 8);
  // The upper bound 8 above is the last index of ops, so an operator added to the table needs a
  // larger bound too.
  const int choice = pick(rng);
  static const int ops[] = {0, NOT, AND, OR, IMPLIES, OP_NEXT, OP_GLOBAL, OP_FUTURE, UNTIL};
  DiagFormula f{ops[choice], 0, {}};
  if (f.op == 0) {
    f.var = std::uniform_int_distribution<int>(0, 1)(rng);
    return f;
  }
  f.kids.push_back(diag_random_formula(rng, depth - 1));
  if (f.op == AND || f.op == OR || f.op == IMPLIES || f.op == UNTIL || f.op == RELEASES) {
    f.kids.push_back(diag_random_formula(rng, depth - 1));
  }
  return f;
}

// Keeps one small specification loaded, with a flattened problem whose symbol table the traces are
// built on. Spec and comp are borrowed from the command state; fh belongs to the fixture.
class TeldDiagTest : public TeldShellTest {
 protected:
  TeldSpec_ptr spec = nullptr;
  TeldComponent_ptr comp = nullptr;
  FlatHierarchy_ptr fh = nullptr;

  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    char templ[] = "/tmp/teld_diag_XXXXXX.qct";
    // The 4 is the length of the suffix .qct, which mkstemps leaves alone while it fills in the
    // X's before it.
    const int fd = mkstemps(templ, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    file = templ;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // go_teld reads the file.
    std::ofstream(file) << "COMPONENT Sys system\nINTERFACE\n  INPUT PORT a : boolean;\n  OUTPUT PORT b : boolean;\n"
                           "  CONTRACT c assume : TRUE; guarantee : G (a -> F b);\n";
    ASSERT_EQ(run({"go_teld", "-i", file.c_str()}, teld_cmd_go_teld), 0) << w.errors();
    spec = TeldCmdState_get_teld(state());
    comp = TeldSpec_get_system_component(spec);
    // The traces are written over a problem of their own, as a check would.
    ASSERT_TRUE(w.guarded([&] { fh = Teld2Hrc_flatten_problem(spec, comp, Teld2Hrc_build_refinement_problem_hrc); }))
        << w.errors();
  }
  void TearDown() override {
    // Still null when SetUp stopped at an earlier assertion. The symbol table is fetched first
    // because it can't be asked of a destroyed hierarchy, and it is released separately.
    if (fh != nullptr) {
      SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
      FlatHierarchy_destroy(fh);
      TeldSymbTable_destroy(st);
    }
    std::remove(file.c_str());
    TeldShellTest::TearDown();
  }

  // The full name of a port in the flattened problem, Sys.a or Sys.b. make_trace uses it both to
  // declare the variables and to store their values, so the two agree.
  node_ptr var_name(int v) {
    node_ptr s = w.atom("Sys");
    return CompileFlatten_concat_contexts(w.env, Nil, NodeMgr_find_node(w.nodes, DOT, s, w.atom(v == 0 ? "a" : "b")));
  }

  // The lasso as a trace of k+1 steps whose last repeats step l.
  Trace_ptr make_trace(const DiagLasso& lasso) {
    SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
    NodeList_ptr vars = NodeList_create();
    NodeList_append(vars, var_name(0));
    NodeList_append(vars, var_name(1));
    Trace_ptr t = Trace_create(st, "lasso", TRACE_TYPE_CNTEXAMPLE, vars, false);
    NodeList_destroy(vars);
    auto exprs = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(w.env, ENV_EXPR_MANAGER));
    auto put = [&](TraceIter step, std::pair<bool, bool> s) {
      Trace_step_put_value(t, step, var_name(0), s.first ? ExprMgr_true(exprs) : ExprMgr_false(exprs));
      Trace_step_put_value(t, step, var_name(1), s.second ? ExprMgr_true(exprs) : ExprMgr_false(exprs));
    };
    // The new trace already has its first step, so state 0 goes there and only the later states
    // append one.
    TraceIter first = Trace_first_iter(t);
    put(first, lasso.states[0]);
    for (size_t i = 1; i < lasso.states.size(); ++i) put(Trace_append_step(t), lasso.states[i]);
    // States s0, s1, s2 with loop 1 become the steps s0, s1, s2, s1. Even a single state gives two
    // steps.
    put(Trace_append_step(t), lasso.states[lasso.loop]);
    return t;
  }

  // Atoms stay the bare a and b, as a contract of the component would write them, unlike the full
  // names in the trace.
  node_ptr to_node(const DiagFormula& f) {
    if (f.op == 0) return w.atom(f.var == 0 ? "a" : "b");
    node_ptr l = to_node(f.kids[0]);
    node_ptr r = f.kids.size() > 1 ? to_node(f.kids[1]) : Nil;
    return NodeMgr_find_node(w.nodes, f.op, l, r);
  }

  std::string file;
};

TEST_F(TeldDiagTest, EvaluationOnATraceAgreesWithBruteForce) {
  int holds = 0;
  int cases = 0;
  for (unsigned seed : tool_harness_seeds({7})) {
    std::mt19937 rng(seed);
    for (int c = 0; c < 150; ++c, ++cases) {
      DiagLasso lasso;
      const int n = std::uniform_int_distribution<int>(1, 4)(rng);
      for (int i = 0; i < n; ++i) {
        // C++ leaves the evaluation order of function arguments open; with both draws inside the
        // call, one seed could give different lassos under different compilers.
        const bool first = std::uniform_int_distribution<int>(0, 1)(rng) == 1;  // drawn before the second
        lasso.states.emplace_back(first, std::uniform_int_distribution<int>(0, 1)(rng) == 1);
      }
      lasso.loop = std::uniform_int_distribution<int>(0, n - 1)(rng);
      const DiagFormula f = diag_random_formula(rng, 3);
      // A formula holds on the trace when it is true at position 0.
      const bool expected = diag_eval(f, lasso)[0];
      Trace_ptr trace = make_trace(lasso);
      Prop_ptr p = Prop_create_partial(w.env, to_node(f), Prop_Ltl);
      // Neither of the two answers, so a result that was never assigned can't pass for one.
      int result = -1;
      ASSERT_TRUE(w.guarded([&] {
        result = teld_diag_prop_check_formula_on_trace(spec, comp, p, trace, lasso.loop, false);
      })) << w.errors();
      // The check answers 0 for a formula that holds and 1 for one that fails, the reverse of a
      // bool.
      EXPECT_EQ(result, expected ? 0 : 1) << "seed " << seed << " case " << c << ": " << w.show(Prop_get_expr(p))
                                          << " loop " << lasso.loop << w.errors();
      holds += expected;
      Prop_destroy(p);
      Trace_destroy(trace);
      output();
    }
  }
  // Both answers are reached.
  EXPECT_GT(holds, 0);
  // Together with the line above this rules out a run in which a constant answer would agree with
  // every case.
  EXPECT_LT(holds, cases);
}

TEST_F(TeldDiagTest, AVariableTheProblemLacksIsRefused) {
  DiagLasso lasso{{{true, false}}, 0};
  Trace_ptr trace = make_trace(lasso);
  Prop_ptr p = Prop_create_partial(w.env, w.atom("nope"), Prop_Ltl);
  EXPECT_FALSE(w.guarded([&] { teld_diag_prop_check_formula_on_trace(spec, comp, p, trace, 0, false); }));
  w.errors();
  // The environment is whole again: the next evaluation works.
  Prop_ptr q = Prop_create_partial(w.env, NodeMgr_find_node(w.nodes, OP_GLOBAL, w.atom("a"), Nil), Prop_Ltl);
  int result = -1;
  // On the one state, looping to itself with a true, G a holds, hence the 0 expected below.
  EXPECT_TRUE(w.guarded([&] { result = teld_diag_prop_check_formula_on_trace(spec, comp, q, trace, 0, false); }))
      << w.errors();
  EXPECT_EQ(result, 0);
  EXPECT_NE(output().find("is satisfied on trace"), std::string::npos);
  Prop_destroy(p);
  Prop_destroy(q);
  Trace_destroy(trace);
}

// Compares printed text, so the order of the list and the printer's spacing count: a temporal
// operator is printed with a space before it, which gives two spaces in "(a &  G b)".
TEST_F(TeldDiagTest, SubFormulasWorthReporting) {
  // Each case: a formula and the sub-formulas listed, in order.
  struct Case {
    node_ptr f;
    std::vector<std::string> subs;
  };
  NodeMgr_ptr m = w.nodes;
  node_ptr a = w.atom("a");
  node_ptr b = w.atom("b");
  node_ptr cc = w.atom("c");
  auto G = [&](node_ptr x) { return NodeMgr_find_node(m, OP_GLOBAL, x, Nil); };
  auto F = [&](node_ptr x) { return NodeMgr_find_node(m, OP_FUTURE, x, Nil); };
  auto op = [&](int k, node_ptr x, node_ptr y) { return NodeMgr_find_node(m, k, x, y); };
  // A conjunction yields its two sides, but the walk does not enter G b to list b alone. G is
  // distributed over a conjunction and F over a disjunction, while G of an equivalence yields both
  // implications. Formulas come level by level: G (b & c) is listed before its parts G b and G c.
  // Nil yields an empty list.
  const std::vector<Case> cases = {
      {Nil, {}},
      {a, {"a"}},
      {op(AND, a, G(b)), {"(a &  G b)", "a", " G b"}},
      {G(op(IFF, a, b)), {" G (a <-> b)", " G (a -> b)", " G (b -> a)"}},
      {G(op(AND, a, op(AND, b, cc))), {" G (a & (b & c))", " G a", " G (b & c)", " G b", " G c"}},
      {F(op(OR, a, b)), {" F (a | b)", " F a", " F b"}},
      // A formula seen twice is listed once.
      {op(AND, a, a), {"(a & a)", "a"}},
  };
  for (const Case& c : cases) {
    Olist_ptr subs = teld_diag_prop_collect_sub_formulas(w.env, c.f);
    std::vector<std::string> got;
    for (Oiter i = Olist_first(subs); !Oiter_is_end(i); i = Oiter_next(i)) {
      got.push_back(w.show(static_cast<node_ptr>(Oiter_element(i))));
    }
    Olist_destroy(subs);
    EXPECT_EQ(got, c.subs);
  }
}

}  // namespace
