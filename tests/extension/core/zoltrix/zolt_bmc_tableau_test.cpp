// The SMT BMC tableaux on a fixed model: the edge cases of the future- and
// past-time forms, the dispatch over loop values with loop conditions and
// fairness, the past depth, the errors (reports, never an exit) and the
// memo and iteration that keep deep formulas and long bounds cheap.
#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/node/kinds.h"
#include "extension/core/zoltrix/bmc/zoltBmcTableau.h"
#include "zolt_bmc_fixture.h"

namespace {

const char* const kTableauModel =
    "MODULE main\n"
    "VAR p : boolean; q : boolean; x : 0..3;\n"
    "FROZENVAR c : boolean;\n"
    "IVAR i : boolean;\n"
    "TRANS next(x) = x\n";

class ZoltBmcTableauTest : public ZoltBmcTest {
 protected:
  void SetUp() override {
    ZoltBmcTest::SetUp();
    NL = Bmc_Utils_GetNoLoopback();
    ALL = Bmc_Utils_GetAllLoopbacks();
  }
  void load(const char* text = kTableauModel) {
    model(text);
    p = expr("p");
    q = expr("q");
  }
  node_ptr op(int kind, node_ptr a, node_ptr b = Nil) { return node(kind, a, b); }
  node_ptr future(node_ptr f, int t, int k, int l) { return ZoltBmcInt_Tableau_GetAtTime(zenc, f, t, k, l); }
  node_ptr past(node_ptr f, int t, int k, int l) { return getTableauAtTime(nullptr, zenc, f, t, k, l); }
  // The error text of a tableau call that must fail with a report.
  std::string report(const std::function<void()>& body) {
    EXPECT_FALSE(ErrorMgr_protect(errmgr, body));
    return err_text();
  }

  int NL = 0;
  int ALL = 0;
  node_ptr p = Nil;
  node_ptr q = Nil;
};

TEST_F(ZoltBmcTableauTest, FutureFormsAtTheEndsOfThePath) {
  load();
  const int k = 3;
  // Open path: F p at k is p[k], G p never holds, X p at k has no successor.
  EXPECT_EQ(future(op(OP_FUTURE, p), k, k, NL), at(p, k));
  EXPECT_EQ(future(op(OP_GLOBAL, p), 0, k, NL), F());
  EXPECT_EQ(future(op(OP_NEXT, p), k, k, NL), F());
  // Loop at l: the step after k - 1 is l.
  for (int l = 0; l < k; ++l) EXPECT_EQ(future(op(OP_NEXT, p), k - 1, k, l), at(p, l)) << l;
  EXPECT_EQ(future(op(UNTIL, p, q), 0, 0, NL), at(q, 0));
  // One remaining step of a release: discharged on the open path, kept
  // by b alone on a lasso.
  EXPECT_EQ(zolt_bmc_tableauGetReleasesAtTime_aux(zenc, p, q, 2, k, NL, 1), ExprMgr_and(em, at(p, 2), at(q, 2)));
  EXPECT_EQ(zolt_bmc_tableauGetReleasesAtTime_aux(zenc, p, q, 2, k, 1, 1), at(q, 2));
  EXPECT_EQ(future(op(RELEASES, p, q), k, k, NL), ExprMgr_and(em, at(p, k), at(q, k)));
  // F on a lasso looks at min(t, l)..k - 1.
  EXPECT_EQ(future(op(OP_FUTURE, p), 2, k, 1), ExprMgr_or(em, at(p, 1), ExprMgr_or(em, at(p, 2), F())));
  // Inputs have no value at the last step of an open path.
  node_ptr in = expr("i");
  EXPECT_EQ(future(in, k, k, NL), F());
  EXPECT_EQ(future(op(NOT, in), k, k, NL), F());
  EXPECT_EQ(future(in, 1, k, NL), at(in, 1));
  EXPECT_EQ(past(in, k, k, NL), F());
}

TEST_F(ZoltBmcTableauTest, LoopValuesLoopConditionsAndFairness) {
  load();
  node_ptr gp = op(OP_GLOBAL, p);
  // The loop condition: every state variable but the frozen one.
  node_ptr x = name("x");
  node_ptr lc = ExprMgr_and(
      em,
      ExprMgr_and(em, ExprMgr_and(em, T(), ExprMgr_iff(em, at(p, 1), at(p, 3))), ExprMgr_iff(em, at(q, 1), at(q, 3))),
      ExprMgr_equal(em, at(x, 1), at(x, 3), st));
  EXPECT_EQ(ZoltBmc_Tableau_GetLoopCondition(zenc, fsm, 3, 1), lc);
  EXPECT_EQ(ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, gp, 3, 1),
            ExprMgr_and(em, lc, ExprMgr_and(em, future(gp, 0, 3, 1), T())));
  // Bound 0: no loop exists, the all-loops tableau is the open path's.
  node_ptr fp = op(OP_FUTURE, p);
  EXPECT_EQ(ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, fp, 0, ALL), ZoltBmc_Tableau_GetNoLoop(zenc, fsm, fp, 0));
  EXPECT_EQ(ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, fp, 0, ALL), at(p, 0));
  // All loops: the open path or one of the loops.
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  unset_bmc_optimized_tableau(opts);
  EXPECT_EQ(ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, gp, 2, ALL),
            ExprMgr_or(em, F(), ZoltBmc_Tableau_GetAllLoops(zenc, fsm, gp, 2, 0)));
  set_bmc_optimized_tableau(opts);
  // Depth 0 needs no loop part; depth 1 one tableau under "some loop".
  EXPECT_EQ(ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, p, 2, ALL), at(p, 0));
  node_ptr some = ExprMgr_or(em, ZoltBmc_Tableau_GetLoopCondition(zenc, fsm, 2, 1),
                             ExprMgr_or(em, ZoltBmc_Tableau_GetLoopCondition(zenc, fsm, 2, 0), F()));
  EXPECT_EQ(ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, gp, 2, ALL),
            ExprMgr_or(em, F(), ExprMgr_and(em, some, future(gp, 0, 2, 0))));
  EXPECT_EQ(ZoltBmc_Tableau_GetAllLoopsDepth1(zenc, fsm, fp, 2), F());
  unset_bmc_optimized_tableau(opts);
  EXPECT_TRUE(sat(ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, gp, 2, ALL)));

  // With justice the open path witnesses nothing, and a loop must meet it.
  restart();
  load("MODULE main\nVAR p : boolean; q : boolean;\nJUSTICE q\n");
  EXPECT_EQ(ZoltBmc_Tableau_GetNoLoop(zenc, fsm, op(OP_FUTURE, p), 3), F());
  EXPECT_EQ(ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, op(OP_FUTURE, p), 3, NL), F());
  node_ptr lasso = ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, op(OP_GLOBAL, p), 2, 1);
  EXPECT_FALSE(sat(ExprMgr_and(em, lasso, at(expr("!q"), 1))));
  EXPECT_TRUE(sat(lasso));
}

TEST_F(ZoltBmcTableauTest, PastFormsAndPastDepth) {
  load();
  const int k = 3;
  EXPECT_EQ(past(op(OP_PREC, p), 0, k, NL), F());
  EXPECT_EQ(past(op(OP_NOTPRECNOT, p), 0, k, 1), T());
  EXPECT_EQ(past(op(OP_PREC, p), 2, k, NL), at(p, 1));
  EXPECT_EQ(past(op(OP_NOTPRECNOT, p), 2, k, 1), at(p, 1));
  // Beyond the path a lasso's points fold back onto the loop: 4 is 2.
  EXPECT_EQ(past(op(OP_PREC, p), 5, k, 1), at(p, 2));
  EXPECT_EQ(past(op(OP_HISTORICAL, p), 2, k, NL),
            ExprMgr_and(em, ExprMgr_and(em, ExprMgr_and(em, T(), at(p, 2)), at(p, 1)), at(p, 0)));
  EXPECT_EQ(past(op(OP_ONCE, p), 1, k, NL), ExprMgr_or(em, ExprMgr_or(em, F(), at(p, 1)), at(p, 0)));
  // Without loop F covers t..k and G never holds.
  EXPECT_EQ(past(op(OP_FUTURE, p), 2, k, NL), ExprMgr_or(em, ExprMgr_or(em, F(), at(p, 2)), at(p, 3)));
  EXPECT_EQ(past(op(OP_GLOBAL, p), 0, k, NL), F());
  // An open path witnesses a release only once it is discharged, as in the
  // future-time form: q at 0..k without p is no witness of p V q.
  node_ptr held = ExprMgr_and(em, ZoltBmc_untimed_to_timed_and_interval(em, q, 0, k),
                              ZoltBmc_untimed_to_timed_and_interval(em, expr("!p"), 0, k));
  EXPECT_FALSE(sat(ExprMgr_and(em, past(op(RELEASES, p, q), 0, k, NL), held)));
  EXPECT_TRUE(sat(ExprMgr_and(em, past(op(RELEASES, p, q), 0, k, NL), at(p, k))));
  // With a loop and no past operator: t..k - 1 before the loop, one period
  // from t after it (4 and 5 folded to 1 and 2).
  EXPECT_EQ(past(op(OP_FUTURE, p), 0, k, 1),
            ExprMgr_or(em, ExprMgr_or(em, ExprMgr_or(em, F(), at(p, 0)), at(p, 1)), at(p, 2)));
  EXPECT_EQ(past(op(OP_FUTURE, p), 5, k, 1), ExprMgr_or(em, ExprMgr_or(em, F(), at(p, 1)), at(p, 2)));
  // F Y p on a lasso reaches k + p - 1 = 4, where Y p reads p at 3, which
  // is the state at 1.
  node_ptr fy = ExprMgr_or(em, ExprMgr_or(em, ExprMgr_or(em, F(), at(p, 0)), at(p, 1)), at(p, 2));
  EXPECT_EQ(past(op(OP_FUTURE, op(OP_PREC, p)), 0, k, 1), ExprMgr_or(em, fy, at(p, 1)));

  struct Depth {
    node_ptr f;
    int tau;
  };
  const Depth depths[] = {
      {p, 0},
      {expr("x = 2"), 0},
      {op(OP_PREC, p), 1},
      {op(OP_PREC, op(SINCE, p, op(OP_PREC, q))), 3},
      {op(OP_GLOBAL, op(OP_PREC, p)), 1},
      {op(UNTIL, op(OP_HISTORICAL, p), op(TRIGGERED, op(OP_ONCE, q), p)), 2},
  };
  for (const Depth& d : depths) EXPECT_EQ(zolt_bmc_pltl_tau(d.f), d.tau) << text_of(d.f);

  // All times of a lasso back to 0: times 0..k-1 without past operators.
  EXPECT_EQ(ZoltBmc_TableauPLTL_GetAllTimeTableau(zenc, p, 2),
            ExprMgr_and(em, ExprMgr_and(em, T(), at(p, 0)), at(p, 1)));
  EXPECT_NE(report([&] { ZoltBmc_TableauPLTL_GetAllTimeTableau(zenc, p, 0); }).find("bound must be positive"),
            std::string::npos);
}

TEST_F(ZoltBmcTableauTest, UnexpectedKindsAreReportedNotFatal) {
  load();
  struct Case {
    std::function<void()> call;
    const char* text;
  };
  node_ptr implies = op(IMPLIES, p, q);
  node_ptr ex = op(EX, p);
  node_ptr plus = op(OP_GLOBAL, expr("x + 1"));
  const Case cases[] = {
      {[&] { future(implies, 0, 2, NL); }, "'Implies' should had been nnf-ed away!\n"},
      {[&] { past(implies, 0, 2, NL); }, "'Implies' should had been nnf-ed away!\n"},
      {[&] { future(ex, 0, 2, NL); }, "Unexpected CTL operator, node type 175\n"},
      {[&] { future(plus, 0, 2, 1); }, "unsupported node: "},
      {[&] { future(plus, 0, 2, 1); }, "core/zoltrix/bmc/zoltBmcTableauLTLformula"},
      {[&] { past(ex, 0, 2, NL); }, "Unexpected operator, node type 175"},
      {[&] { ZoltBmc_Tableau_GetAllLoopsDepth1(zenc, fsm, p, 2); },
       "Unexpected formula with depth zero had been found.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(report(c.call).find(c.text), std::string::npos) << c.text;
  }
}

TEST_F(ZoltBmcTableauTest, DeepNestingAndLongBoundsStayCheap) {
  load();
  // Nested eventualities and invariances ask for their operands at every
  // pair of steps: without a memo this is k^depth tableaux.
  node_ptr f = p;
  for (int d = 0; d < 6; ++d) f = op(d % 2 == 0 ? OP_FUTURE : OP_GLOBAL, op(OR, f, q));
  node_ptr g = op(UNTIL, p, op(RELEASES, q, op(OP_FUTURE, f)));
  EXPECT_TRUE(sat(ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, g, 12, ALL)));
  EXPECT_NE(ZoltBmc_TableauPLTL_GetTableau(zenc, op(OP_ONCE, op(SINCE, p, op(OP_HISTORICAL, f))), 12, 4), Nil);
  // An until over a long open path is built without a call per step.
  const int k = 30000;
  node_ptr u = future(op(UNTIL, p, q), 0, k, NL);
  EXPECT_EQ(node_get_type(u), OR);
  node_ptr v = future(op(RELEASES, p, q), 0, k, k / 2);
  EXPECT_EQ(node_get_type(v), AND);
}

}  // namespace
