// Counterexample formulas a finite prefix witnesses: which shapes the
// syntactic test takes, and which step constraints leave a formula for the
// machine while the machine stays total.
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/ltl/ltlSafety.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/whole_env_fixture.h"

namespace {

class LtlSafetyTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = SymbTable_create(env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    for (const char* v : {"a", "b"}) {
      SymbLayer_declare_state_var(layer, var(v), SymbType_create(env, TAG_BOOLEAN, Nil));
    }
    SymbLayer_declare_state_var(layer, var("v"), SymbType_create(env, TAG_INTEGER, Nil));
    SymbLayer_declare_state_var(layer, var("w"), SymbType_create(env, TAG_INTEGER, Nil));
    SymbLayer_declare_input_var(layer, var("i"), SymbType_create(env, TAG_BOOLEAN, Nil));
    SymbLayer_declare_frozen_var(layer, var("p"), SymbType_create(env, TAG_INTEGER, Nil));
    em = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
  }
  void TearDown() override {
    SymbTable_destroy(st);
    WholeEnvTest::TearDown();
  }
  node_ptr var(const char* name) { return SymbTable_get_symbol_from_str(st, name); }
  std::string text(node_ptr n) {
    char* s = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string out(s);
    MMfree(s);
    return out;
  }
  node_ptr G(node_ptr x) { return op(OP_GLOBAL, x); }
  node_ptr F(node_ptr x) { return op(OP_FUTURE, x); }
  node_ptr X(node_ptr x) { return op(OP_NEXT, x); }
  node_ptr next(node_ptr x) { return op(NEXT, x); }
  node_ptr no(node_ptr x) { return op(NOT, x); }
  node_ptr both(node_ptr x, node_ptr y) { return op(AND, x, y); }
  node_ptr eq(node_ptr x, node_ptr y) { return op(EQUAL, x, y); }
  node_ptr plus(node_ptr x, int n) { return op(PLUS, x, num(n)); }

  SymbTable_ptr st = nullptr;
  ExprMgr_ptr em = nullptr;
};

TEST_F(LtlSafetyTest, FinitelyWitnessedFormulasHaveNoObligationForEver) {
  node_ptr a = var("a"), b = var("b");
  const struct {
    node_ptr f;
    bool finite;
  } cases[] = {
      {F(a), true},
      {op(UNTIL, a, b), true},
      {X(a), true},
      {no(G(a)), true},
      {op(IMPLIES, G(a), b), true},  // F !a | b
      {op(OP_ONCE, a), true},
      {op(OP_HISTORICAL, a), true},
      {op(SINCE, a, b), true},
      {both(F(a), op(OP_PREC, b)), true},
      {G(a), false},
      {no(F(a)), false},
      {op(IMPLIES, F(a), b), false},  // G !a | b
      {op(IFF, a, F(b)), false},      // both ways
      {no(op(SINCE, a, b)), false},   // T in negation normal form
      {op(RELEASES, a, b), false},
      {op(GE, op(AT_NEXT, var("v"), a), num(0)), false},  // time hides below the relation
  };
  for (const auto& c : cases) EXPECT_EQ(LtlSafety_is_finitely_witnessed(c.f), c.finite) << text(c.f);
}

// The finitely witnessed part: what needs an infinite run goes to the
// constant that keeps the part implying the formula, by the polarity it
// is met with; what is left is finitely witnessed, and whole formulas
// that already are come back as they are.
TEST_F(LtlSafetyTest, TheWitnessedPartDropsWhatNeedsAnInfiniteRun) {
  node_ptr a = var("a"), b = var("b");
  node_ptr falsity = ExprMgr_false(em);
  node_ptr either = op(OR, G(a), b);
  const struct {
    const char* what;
    node_ptr f;
    node_ptr part;
  } cases[] = {
      {"already witnessed", both(F(a), X(b)), both(F(a), X(b))},
      {"a disjunct for ever", either, b},
      {"a conjunct for ever", both(G(a), F(b)), falsity},
      {"under a negation", no(both(F(a), no(b))), b},
      {"the left of an implication", op(IMPLIES, F(a), b), b},
      {"below a future operator", F(either), F(b)},
      {"below a previous operator", op(OP_PREC, G(a)), op(OP_PREC, falsity)},
      {"an until whose goal never shows", op(UNTIL, a, G(b)), falsity},
      {"an equivalence", op(IFF, a, F(b)), falsity},
      {"an obligation for ever under an or", op(OR, both(a, G(b)), X(a)), X(a)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    node_ptr part = LtlSafety_finitely_witnessed_part(env, c.f);
    EXPECT_TRUE(LtlSafety_is_finitely_witnessed(part)) << text(part);
    EXPECT_EQ(text(part), text(c.part));
  }
}

// What leaves the formula for the machine, and what stays, given the
// model's own constraints.
TEST_F(LtlSafetyTest, OnlyStepConstraintsThatKeepTheMachineTotalLeave) {
  node_ptr a = var("a"), b = var("b"), v = var("v"), w = var("w"), i = var("i");
  node_ptr truth = ExprMgr_true(em);
  node_ptr step = eq(next(v), plus(v, 1));
  node_ptr reach = F(op(GE, v, num(3)));
  // next() of an output a case picks among counters, as an array sized by
  // a parameter connects it: the frozen parameter picks the same counter in
  // the next state, whose next value the constraint sets alone.
  auto pick = [&](node_ptr cond) { return op(CASE, op(COLON, cond, v), w); };
  auto picked_step = [&](node_ptr cond) { return G(eq(next(pick(cond)), plus(pick(cond), 1))); };
  node_ptr by_parameter = eq(var("p"), num(1));
  const struct {
    const char* what;
    node_ptr f;
    node_ptr model_trans;
    bool finite;      // what is left is finitely witnessed
    bool invar_kept;  // an invariant left the formula
    bool trans_kept;  // a transition constraint left the formula
  } cases[] = {
      {"a counter of its own", both(G(step), reach), truth, true, false, true},
      {"a counter the model drives too", both(G(step), reach), eq(next(v), v), false, false, false},
      {"a counter set twice", both(both(G(step), G(eq(next(v), plus(v, 2)))), reach), truth, false, false, false},
      {"a counter that must stay below 5", both(G(both(step, op(LT, v, num(5)))), reach), truth, false, false, false},
      {"a counter bound by an invariant", both(both(G(op(LT, v, num(5))), G(step)), reach), truth, false, false, true},
      {"a free invariant", both(G(op(GE, w, num(0))), F(op(LT, w, num(0)))), truth, true, true, false},
      {"a step every state can take", both(G(op(IMPLIES, a, X(b))), F(no(b))), truth, true, false, true},
      {"steps that clash when both apply", both(G(both(op(IMPLIES, a, X(b)), op(IMPLIES, a, X(no(b))))), F(a)), truth,
       false, false, false},
      {"a constraint over an input", both(G(op(IMPLIES, i, X(b))), F(b)), truth, false, false, false},
      {"a counter a parameter picks", both(picked_step(by_parameter), reach), truth, true, false, true},
      {"a counter a state variable picks", both(picked_step(a), reach), truth, false, false, false},
      {"a picked counter also set on its own", both(both(picked_step(by_parameter), G(eq(next(w), plus(w, 2)))), reach),
       truth, false, false, false},
      // A bound on the next value leaves some value above, below or apart
      // from it in every state of an unbounded number.
      {"a counter that must grow", both(G(op(GT, next(v), v)), reach), truth, true, false, true},
      {"growth read from the right", both(G(op(LT, v, next(v))), reach), truth, true, false, true},
      {"growth by a difference", both(G(op(GE, op(MINUS, next(v), v), num(1))), reach), truth, true, false, true},
      {"a negated bound", both(G(no(op(LE, next(v), v))), reach), truth, true, false, true},
      {"a next value apart from the current", both(G(op(NOTEQUAL, next(v), v)), reach), truth, true, false, true},
      {"growth the model drives too", both(G(op(GT, next(v), v)), reach), eq(next(v), v), false, false, false},
      {"growth bounded from both sides", both(G(both(op(GT, next(v), v), op(LT, next(v), plus(v, 3)))), reach), truth,
       false, false, false},
      {"an equality through a sum", both(G(eq(op(MINUS, next(v), v), num(1))), reach), truth, false, false, false},
      {"an equality negated twice over a sum", both(G(no(op(NOTEQUAL, op(MINUS, next(v), v), num(1)))), reach), truth,
       false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    node_ptr invar = truth;
    node_ptr trans = truth;
    node_ptr rest = LtlSafety_take_total_step_constraints(st, c.f, truth, c.model_trans, &invar, &trans);
    EXPECT_EQ(LtlSafety_is_finitely_witnessed(rest), c.finite) << text(rest);
    EXPECT_EQ(!ExprMgr_is_true(em, invar), c.invar_kept) << text(invar);
    EXPECT_EQ(!ExprMgr_is_true(em, trans), c.trans_kept) << text(trans);
  }
  // Without the model's constraints to respect, every step constraint
  // leaves the formula.
  node_ptr invar = truth;
  node_ptr trans = truth;
  node_ptr rest = LtlSafety_take_step_constraints(st, both(G(both(step, op(LT, v, num(5)))), reach), &invar, &trans);
  EXPECT_TRUE(LtlSafety_is_finitely_witnessed(rest)) << text(rest);
  EXPECT_FALSE(ExprMgr_is_true(em, trans));
}

TEST_F(LtlSafetyTest, BoundedConjunctsAreWatchedBehindAtTheDeepestDepth) {
  node_ptr a = var("a"), i = var("i");
  node_ptr truth = ExprMgr_true(em);
  auto Y = [&](node_ptr x, int times) {
    for (int k = 0; k < times; ++k) x = op(OP_PREC, x);
    return x;
  };
  auto Xs = [&](node_ptr x, int times) {
    for (int k = 0; k < times; ++k) x = X(x);
    return x;
  };
  // The G read an input, so they are no step constraints; G (a -> X a) is
  // one.
  node_ptr premise = G(op(IMPLIES, i, Xs(a, 2)));
  node_ptr deep = G(op(IMPLIES, i, Xs(a, 7)));
  node_ptr step = G(op(IMPLIES, a, X(a)));
  node_ptr conclusion = F(both(i, no(Xs(a, 3))));
  node_ptr started = Y(truth, 3);
  node_ptr violation = F(both(started, both(Y(i, 3), no(a))));
  const struct {
    const char* what;
    node_ptr f;
    bool globals;
    node_ptr rest;
    int window;  // the deepest depth read behind
  } cases[] = {
      // The F at its own depth, the G left to the tableau.
      {"F alone", both(both(premise, step), conclusion), false, both(premise, violation), 3},
      // Both at the depth of the F: the G reads its window one step later.
      {"G and F together", both(both(premise, step), conclusion), true,
       both(G(op(IMPLIES, started, op(IMPLIES, Y(i, 3), Y(a, 1)))), violation), 3},
      // A G deeper than twice the F would lengthen every lasso: it stays.
      {"a G far deeper", both(both(deep, step), conclusion), true, both(deep, violation), 3},
      // With no F to meet, a G is watched nowhere.
      {"G alone", both(premise, step), true, premise, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    node_ptr invar = truth;
    node_ptr trans = truth;
    int window = -1;
    node_ptr rest = LtlSafety_take_step_constraints(st, c.f, &invar, &trans, c.globals, &window);
    EXPECT_EQ(rest, c.rest) << text(rest);
    EXPECT_EQ(window, c.window);
    EXPECT_FALSE(ExprMgr_is_true(em, trans)) << "the step constraint stays the machine's";
  }
}

}  // namespace
