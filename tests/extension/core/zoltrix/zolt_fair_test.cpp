// The FAIR search on small models: fair paths found and refuted by both
// reachability methods and several radii, the early answers, a failed
// reachability engine, the cap on iterations, the satisfiability of LTL
// properties on fair paths, and the layers that go when a search ends.
#include "extension/core/zoltrix/bmc/zoltFair.h"
#include "zolt_bmc_driver_fixture.h"

namespace {

class ZoltFairTest : public ZoltBmcDriverTest {
 protected:
  // The search's answer, with the output and error texts.
  struct Answer {
    int result = -7;
    std::string out, err;
  };
  Answer fair(int d, int method, SexpFsm_ptr machine = nullptr) {
    Answer a;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      a.result = ZoltFair_GenSolve(env, machine != nullptr ? machine : fsm, zenc, d, 6, 0, 0, method);
    })) << err_text();
    a.out = out_text();
    a.err = err_text();
    return a;
  }
  // The layers of the symbol table but the encoder's own (its
  // determinisation layer lives as long as the encoder).
  int layers() {
    int n = 0;
    NodeList_ptr list = SymbTable_get_layers(st);
    ListIter it;
    NODE_LIST_FOREACH(list, it) {
      const std::string name = SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(list, it)));
      n += name.compare(0, 11, "ZOLT_determ") != 0;
    }
    return n;
  }
};

constexpr int kMethods[] = {ZOLT_FAIR_REACH_BDD, ZOLT_FAIR_REACH_SMT};

TEST_F(ZoltFairTest, FairPathsFoundAndRefuted) {
  struct Case {
    const char* what;
    const char* model;
    int expected;
  };
  const Case cases[] = {
      {"b blinks once the counter settles",
       "MODULE main\nVAR x : 0..3; b : boolean;\nINIT x = 0 & !b\n"
       "TRANS next(x) = (x < 3 ? x + 1 : x) & next(b) = (x = 3 ? !b : b)\n"
       "JUSTICE b\nJUSTICE !b\n",
       1},
      {"b is set once and for all: !b is visited finitely often",
       "MODULE main\nVAR b : boolean;\nINIT !b\nTRANS next(b) = TRUE\nJUSTICE b\nJUSTICE !b\n", 0},
      {"the justice state is reached but never again",
       "MODULE main\nVAR x : 0..3;\nINIT x = 0\nTRANS next(x) = (x < 3 ? x + 1 : x)\nJUSTICE x = 2\n", 0},
      {"an unreachable fair loop",
       "MODULE main\nVAR x : 0..3;\nINIT x = 0\n"
       "TRANS case x = 3 : next(x) = 2; x = 2 : next(x) = 3; TRUE : next(x) = 0; esac\n"
       "JUSTICE x = 3\n",
       0},
      {"integers: y comes back to 0 every third step",
       "MODULE main\nVAR y : integer;\nINIT y = 0\nTRANS next(y) = (y < 2 ? y + 1 : 0)\nJUSTICE y = 2\nJUSTICE y = 0\n",
       1},
  };
  for (const Case& c : cases) {
    restart();
    load(c.model);
    const bool finite = std::string(c.model).find("integer") == std::string::npos;
    for (int method : kMethods) {
      for (int d : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << c.what << ", method " << method << ", radius " << d);
        const int before = layers();
        if (method == ZOLT_FAIR_REACH_BDD && !finite) continue;
        const Answer a = fair(d, method);
        EXPECT_EQ(a.result, c.expected) << a.out << a.err;
        EXPECT_EQ(layers(), before) << "the choice layers stay";
        const std::string line =
            c.expected == 1 ? "\nFAIR: fair path exists.\n" : "\nFAIR: fair path does not exists.\n";
        EXPECT_NE(a.out.find(line), std::string::npos) << a.out;
      }
    }
  }
}

TEST_F(ZoltFairTest, EarlyAnswersAndFailures) {
  // No justice: a fair path without a search.
  load("MODULE main\nVAR x : 0..3;\nINIT x = 0\nTRANS next(x) = x\n");
  for (int method : kMethods) {
    const Answer a = fair(1, method);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.out, "\n-- FAIR: No fairness constraints in a model.\n");
  }
  // No initial state.
  restart();
  load("MODULE main\nVAR x : 0..3;\nINIT FALSE\nJUSTICE x = 1\n");
  const Answer none = fair(1, ZOLT_FAIR_REACH_BDD);
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.out + none.err, "");
  // A model the interpolation engine refuses: the reachability failed,
  // which is no answer about fair paths.
  restart();
  load("MODULE main\nVAR x : integer; r : real;\nINIT x = 0 & r = 0\nTRANS next(x) = x & next(r) = r\nJUSTICE x = 0\n");
  const Answer failed = fair(0, ZOLT_FAIR_REACH_SMT);
  EXPECT_EQ(failed.result, -1);
  EXPECT_NE(failed.err.find("FSM language is not compatible"), std::string::npos);
  // Another method answers unknown: never a fair path.
  const Answer unknown = fair(0, 7);
  EXPECT_EQ(unknown.result, 2);
  EXPECT_NE(unknown.out.find("\nFAIR: existence of fair path is undecided.\n"), std::string::npos);
}

TEST_F(ZoltFairTest, IterationCap) {
  load("MODULE main\nVAR x : 0..7;\nINIT x = 0\nTRANS next(x) = (x < 7 ? x + 1 : x)\nJUSTICE x = 5\n");
  OptsHandler_register_int_option(opts, ZOLT_FAIR_MAX_ITERATIONS_OPTION, 1, false);
  const Answer a = fair(0, ZOLT_FAIR_REACH_BDD);
  EXPECT_EQ(a.result, 2);
  EXPECT_NE(a.err.find("Warning: FAIR reached 1 iterations: the search is undecided"), std::string::npos) << a.err;
  OptsHandler_unregister_option(opts, ZOLT_FAIR_MAX_ITERATIONS_OPTION);
  EXPECT_EQ(fair(0, ZOLT_FAIR_REACH_BDD).result, 0);
}

TEST_F(ZoltFairTest, NoLoopCondition) {
  load("MODULE main\nVAR x : 0..3; b : boolean;\n");
  ExprMgr_ptr e = em;
  EXPECT_EQ(fair_get_expr_no_loop(zenc, fsm, 2, 2), T());
  EXPECT_EQ(fair_get_expr_no_loop(zenc, fsm, 3, 1), T());
  node_ptr two = fair_get_expr_no_loop(zenc, fsm, 1, 2);
  // Distinct states at 1 and 2; three steps differ pairwise.
  auto same = [&](int i, int j) {
    return ExprMgr_and(e, ExprMgr_equal(e, at(expr("x"), i), at(expr("x"), j), st),
                       ExprMgr_iff(e, at(expr("b"), i), at(expr("b"), j)));
  };
  EXPECT_TRUE(sat(two));
  EXPECT_FALSE(sat(ExprMgr_and(e, two, same(1, 2))));
  node_ptr three = fair_get_expr_no_loop(zenc, fsm, 0, 2);
  EXPECT_FALSE(sat(ExprMgr_and(e, three, same(0, 2))));
  EXPECT_TRUE(sat(ExprMgr_and(e, two, same(0, 2))));
}

TEST_F(ZoltFairTest, LtlOnFairPaths) {
  load("MODULE main\nVAR x : 0..3;\nINIT x = 0\nTRANS next(x) = (x < 3 ? x + 1 : x)\n");
  struct Case {
    const char* formula;
    Prop_Status status;
  };
  // Some path satisfies the formula: True; none: False.
  const Case cases[] = {
      {"F G x = 3", Prop_True},
      {"G x < 3", Prop_False},
      {"F x = 2", Prop_True},
      {"G F x = 1", Prop_False},
      {"X x = 1", Prop_True},
      // No tableau variable: the initial condition alone.
      {"x = 1", Prop_False},
      {"x = 0", Prop_True},
  };
  const int before = layers();
  for (int method : kMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.formula << ", method " << method);
      Prop_ptr p = ltl(c.formula);
      int r = -7;
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = ZoltFair_GenSolveLtl(env, zenc, p, method, 1, 8, 0, 0); }))
          << err_text();
      out_text();
      EXPECT_EQ(Prop_get_status(p), c.status);
      EXPECT_EQ(r, c.status == Prop_True ? 1 : 0);
      EXPECT_EQ(layers(), before);
      EXPECT_EQ(SymbTable_get_layer(st, "___LTLSPEC_LAYER___"), nullptr);
    }
  }
  // A property with a verdict is left alone.
  Prop_ptr done = ltl("G x < 3");
  Prop_set_status(done, Prop_True);
  int r = -7;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = ZoltFair_GenSolveLtl(env, zenc, done, 2, 1, 8, 0, 0); }));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Prop_get_status(done), Prop_True);
  EXPECT_EQ(out_text(), "");
}

}  // namespace
