// The atoms over one frozen integer variable read through its thresholds:
// at every value of the variable the rewritten formula says what the
// formula says, the thresholds are ordered frozen booleans of the
// hierarchy, each goes with the model variables its atoms are read with,
// and what is no atom of a single variable is left as it was; a run of
// the rewriting is shown with the variable at a value its thresholds tell,
// a timed run with its times.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "tool/core/checks/TeldThresholds.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

constexpr int kLeast = 1;
constexpr int kGreatest = 5;

class ThresholdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<TeldWorld>();
    st = SymbTable_create(w->env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    n = w->top("n");
    m = w->top("m");
    a = w->top("a");
    b = w->top("b");
    SymbLayer_declare_frozen_var(layer, n, SymbType_create_range(w->env, kLeast, kGreatest));
    SymbLayer_declare_frozen_var(layer, m, SymbType_create_range(w->env, kLeast, kGreatest));
    SymbLayer_declare_state_var(layer, a, SymbTablePkg_boolean_type(w->env));
    SymbLayer_declare_state_var(layer, b, SymbTablePkg_boolean_type(w->env));
    fh = FlatHierarchy_create(st);
    exprs = MarvoEnv_get_expr_mgr(w->env);
  }
  void TearDown() override {
    FlatHierarchy_destroy(fh);
    SymbTable_destroy(st);
    w.reset();
  }

  node_ptr rewrite(node_ptr f, bool with_variable = false) {
    node_ptr result = Nil;
    EXPECT_TRUE(w->guarded([&] { result = TeldThresholds_rewrite(st, fh, f, &companions, &made, with_variable); }))
        << w->errors();
    return result;
  }
  node_ptr threshold(int c) { return w->op(DOT, n, w->atom(("__at_least_" + std::to_string(c)).c_str())); }
  // f with the identifiers of to replaced, simplified.
  node_ptr put(node_ptr f, const std::map<node_ptr, node_ptr>& to) {
    std::function<node_ptr(node_ptr)> run = [&](node_ptr e) -> node_ptr {
      if (e == Nil) return Nil;
      auto found = to.find(e);
      if (found != to.end()) return found->second;
      switch (node_get_type(e)) {
        case NUMBER:
        case ATOM:
        case DOT:
        case TRUE:
        case FALSE:
          return e;
        default:
          return w->op(node_get_type(e), run(car(e)), run(cdr(e)));
      }
    };
    return ExprMgr_simplify(exprs, st, run(f));
  }
  bool reads(node_ptr f, node_ptr v) {
    if (f == Nil) return false;
    if (f == v) return true;
    const int kind = node_get_type(f);
    if (kind == NUMBER || kind == ATOM || kind == DOT || kind == TRUE || kind == FALSE) return false;
    return reads(car(f), v) || reads(cdr(f), v);
  }

  std::unique_ptr<TeldWorld> w;
  SymbTable_ptr st = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  ExprMgr_ptr exprs = nullptr;
  LtlPlacedCompanions companions;
  TeldThresholdsMade made;
  node_ptr n = Nil, m = Nil, a = Nil, b = Nil;
};

// At each value c of n, the formula with n = c and the rewriting with each
// threshold at c >= its value are the same formula.
TEST_F(ThresholdsTest, EachValueReadsAsTheVariable) {
  auto lt = [&](node_ptr l, node_ptr r) { return w->op(LT, l, r); };
  auto eq = [&](node_ptr l, node_ptr r) { return w->op(EQUAL, l, r); };
  node_ptr pick =
      w->op(CASE, w->op(COLON, eq(w->num(2), w->op(MINUS, n, w->num(1))), a),
            w->op(CASE, w->op(COLON, eq(n, w->num(5)), b), w->op(COLON, w->op(TRUE, Nil), w->op(AND, a, b))));
  const std::vector<node_ptr> formulas = {
      w->op(OR, w->op(NOT, lt(w->num(2), n)), w->op(OP_GLOBAL, a)),
      w->op(OP_FUTURE, pick),
      // Values that hold in runs apart (n = 2 or n = 4), and a temporal
      // operator over an atom: the atom inside is rewritten.
      w->op(AND, w->op(OR, eq(n, w->num(2)), eq(w->op(TIMES, n, w->num(1)), w->num(4))),
            w->op(OP_GLOBAL, w->op(GE, n, w->num(3)))),
      // Every value, and none.
      w->op(AND, w->op(LE, w->num(kLeast), n), w->op(IMPLIES, w->op(GT, n, w->num(kGreatest)), a)),
  };
  for (node_ptr f : formulas) {
    node_ptr r = rewrite(f);
    EXPECT_FALSE(reads(r, n)) << w->show(r);
    for (int c = kLeast; c <= kGreatest; ++c) {
      std::map<node_ptr, node_ptr> at;
      for (int v = kLeast + 1; v <= kGreatest; ++v) at[threshold(v)] = w->op(c >= v ? TRUE : FALSE, Nil);
      EXPECT_EQ(put(f, {{n, w->num(c)}}), put(r, at)) << w->show(f) << " at n = " << c << ": " << w->show(r);
    }
  }
}

// The thresholds are frozen booleans of the hierarchy, each implying the
// one below it in its constraints; each goes with the model variables of
// the least subformula around its atom that reads any.
TEST_F(ThresholdsTest, ThresholdsAreOrderedAndGoWithTheirStages) {
  node_ptr f = w->op(
      AND, w->op(OR, w->op(NOT, w->op(LT, w->num(2), n)), w->op(OP_GLOBAL, a)),
      w->op(OP_FUTURE, w->op(CASE, w->op(COLON, w->op(EQUAL, n, w->num(5)), b), w->op(COLON, w->op(TRUE, Nil), a))));
  rewrite(f);
  for (int c : {3, 5}) {
    EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, threshold(c))) << c;
    EXPECT_TRUE(Set_IsMember(FlatHierarchy_get_vars(fh), threshold(c))) << c;
  }
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, threshold(4))) << "only the thresholds read are made";
  // Threshold 5 implies 3 in every state: the states that stand for no
  // value of n are none of the model's.
  node_ptr invar = FlatHierarchy_get_invar(fh);
  std::map<node_ptr, node_ptr> none{{threshold(5), w->op(TRUE, Nil)}, {threshold(3), w->op(FALSE, Nil)}};
  EXPECT_TRUE(ExprMgr_is_false(exprs, put(invar, none))) << w->show(invar);
  std::map<node_ptr, std::vector<node_ptr>> with(companions.of.begin(), companions.of.end());
  EXPECT_EQ(with[threshold(3)], std::vector<node_ptr>{a});
  EXPECT_EQ(with[threshold(5)], std::vector<node_ptr>{b});
}

// No atom of one variable alone: two variables, a model variable, a
// division (which may lack a value); and a variable read also past its
// atoms, by the formula or by the model, keeps them all. The formula comes
// back as it was.
TEST_F(ThresholdsTest, OtherAtomsStayAsTheyWere) {
  node_ptr below3 = w->op(LT, n, w->num(3));
  const std::vector<node_ptr> formulas = {
      w->op(OP_GLOBAL, w->op(LT, n, m)),
      w->op(OR, w->op(EQUAL, w->op(CASE, w->op(COLON, a, n), w->op(COLON, w->op(TRUE, Nil), w->num(1))), w->num(2)), b),
      w->op(EQUAL, w->op(DIVIDE, w->num(4), w->op(MINUS, n, w->num(2))), w->num(2)),
      w->op(AND, below3, w->op(OP_GLOBAL, w->op(IMPLIES, a, w->op(EQUAL, n, m)))),
  };
  for (node_ptr f : formulas) {
    EXPECT_EQ(rewrite(f), f) << w->show(f);
  }
  FlatHierarchy_set_invar(fh, w->op(NOTEQUAL, n, w->num(2)));
  node_ptr guarded = w->op(OR, w->op(NOT, below3), w->op(OP_GLOBAL, a));
  EXPECT_EQ(rewrite(guarded), guarded);
  EXPECT_TRUE(companions.of.empty());
  Set_t vars = FlatHierarchy_get_vars(fh);
  EXPECT_TRUE(vars == nullptr || Set_IsEmpty(vars));
}

// A run of the rewriting, its thresholds at those of each value of n, is
// shown without them: n at a value where the formula says what the
// rewriting says (the least of the values the thresholds made keep apart),
// the model's values and the loop as they were.
TEST_F(ThresholdsTest, RunsShowTheVariableAtTheValueOfItsThresholds) {
  // Thresholds 3 and 5: the values 1-2, 3-4 and 5 read alike.
  node_ptr f = w->op(AND, w->op(OP_GLOBAL, w->op(OR, w->op(LT, n, w->num(3)), a)),
                     w->op(OP_FUTURE, w->op(AND, w->op(EQUAL, n, w->num(5)), b)));
  node_ptr r = rewrite(f);
  ASSERT_EQ(made.variables.size(), 1u);
  EXPECT_EQ(made.variables[0].var, n);
  const std::map<int, int> shown = {{1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}};
  for (const auto& [shown_value, expected] : shown) {
    const int value = shown_value;  // a lambda may not capture a structured binding
    NodeList_ptr symbols = NodeList_create();
    for (node_ptr s : {n, a, b, threshold(3), threshold(5)}) NodeList_append(symbols, s);
    Trace_ptr run = nullptr;
    Trace_ptr copy = nullptr;
    ASSERT_TRUE(w->guarded([&] {
      run = Trace_create(st, "run", TRACE_TYPE_CNTEXAMPLE, symbols, false);
      TraceIter first = Trace_first_iter(run);
      // n is read by nothing: the engine left it at its least value.
      Trace_step_put_value(run, first, n, w->num(kLeast));
      for (int c : {3, 5}) Trace_step_put_value(run, first, threshold(c), w->op(value >= c ? TRUE : FALSE, Nil));
      Trace_step_put_value(run, first, a, w->op(TRUE, Nil));
      Trace_step_put_value(run, first, b, w->op(FALSE, Nil));
      TraceIter second = Trace_append_step(run);
      Trace_step_put_value(run, second, a, w->op(TRUE, Nil));
      Trace_step_put_value(run, second, b, w->op(TRUE, Nil));
      TraceIter third = Trace_append_step(run);
      Trace_step_put_value(run, third, a, w->op(TRUE, Nil));
      Trace_step_put_value(run, third, b, w->op(TRUE, Nil));
      copy = TeldThresholds_trace(made, run);
    })) << w->errors();
    NodeList_destroy(symbols);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(Trace_symbol_in_language(copy, threshold(3)));
    EXPECT_FALSE(Trace_symbol_in_language(copy, threshold(5)));
    TraceIter first = Trace_first_iter(copy);
    EXPECT_EQ(Trace_step_get_value(copy, first, n), w->num(expected)) << "at n = " << value;
    EXPECT_EQ(Trace_get_length(copy), Trace_get_length(run));
    EXPECT_EQ(Trace_step_get_value(copy, TraceIter_get_next(first), b), w->op(TRUE, Nil));
    EXPECT_EQ(Trace_step_is_loopback(copy, TraceIter_get_next(first)),
              Trace_step_is_loopback(run, TraceIter_get_next(Trace_first_iter(run))));
    // The rewriting at the run's thresholds and the formula at the value
    // shown say the same.
    std::map<node_ptr, node_ptr> at{{threshold(3), w->op(value >= 3 ? TRUE : FALSE, Nil)},
                                    {threshold(5), w->op(value >= 5 ? TRUE : FALSE, Nil)}};
    EXPECT_EQ(put(f, {{n, w->num(expected)}}), put(r, at)) << "at n = " << value;
    Trace_destroy(copy);
    Trace_destroy(run);
  }
}

// For a model untimed before its check the thresholds are declared in
// their variable's layer, the one the untiming keeps; a timed run of the
// rewriting is shown as a timed run, each step at its time, delta and
// iota, with its diverging symbols, n at the value of its thresholds.
TEST_F(ThresholdsTest, TimedRunsKeepTheirTimes) {
  node_ptr f = w->op(OP_GLOBAL, w->op(OR, w->op(LT, n, w->num(3)), a));
  rewrite(f, true);
  ASSERT_EQ(made.variables.size(), 1u);
  EXPECT_EQ(SymbTable_symbol_get_layer(st, threshold(3)), SymbTable_get_layer(st, "model"));
  EXPECT_EQ(SymbTable_get_layer(st, "__teld_thresholds"), nullptr);
  NodeList_ptr symbols = NodeList_create();
  for (node_ptr s : {n, a, b, threshold(3)}) NodeList_append(symbols, s);
  NodeList_ptr diverging = NodeList_create();
  NodeList_append(diverging, b);
  Trace_ptr run = nullptr;
  Trace_ptr copy = nullptr;
  const node_ptr times[] = {w->num(0), w->num(2)};
  const node_ptr deltas[] = {w->num(2), w->num(1)};
  ASSERT_TRUE(w->guarded([&] {
    run = TimedTrace_create(st, "run", TRACE_TYPE_CNTEXAMPLE, symbols, diverging, false, false);
    TraceIter step = Trace_first_iter(run);
    Trace_step_put_value(run, step, n, w->num(kLeast));
    Trace_step_put_value(run, step, threshold(3), w->op(TRUE, Nil));
    for (int k = 0; k < 2; ++k) {
      if (k > 0) step = Trace_append_step(run);
      Trace_step_put_value(run, step, a, w->op(k == 0 ? TRUE : FALSE, Nil));
      TimedTrace_set_time(run, step, times[k]);
      TimedTrace_set_delta(run, step, deltas[k]);
      TimedTrace_set_iota(run, step, w->op(k == 0 ? TRUE : FALSE, Nil));
    }
    copy = TeldThresholds_trace(made, run);
  })) << w->errors();
  NodeList_destroy(symbols);
  NodeList_destroy(diverging);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(TimedTrace_is_timed(copy));
  EXPECT_FALSE(Trace_symbol_in_language(copy, threshold(3)));
  EXPECT_EQ(NodeList_get_length(InfiniteTrace_get_diverging_symbs(copy)), 1);
  EXPECT_TRUE(NodeList_belongs_to(InfiniteTrace_get_diverging_symbs(copy), b));
  EXPECT_EQ(Trace_step_get_value(copy, Trace_first_iter(copy), n), w->num(3));
  ASSERT_EQ(Trace_get_length(copy), Trace_get_length(run));
  TraceIter from = Trace_first_iter(run);
  TraceIter to = Trace_first_iter(copy);
  for (int k = 0; k < 2; ++k, from = TraceIter_get_next(from), to = TraceIter_get_next(to)) {
    EXPECT_EQ(TimedTrace_get_time(copy, to), times[k]) << "at step " << k;
    EXPECT_EQ(TimedTrace_get_delta(copy, to), deltas[k]) << "at step " << k;
    EXPECT_EQ(TimedTrace_get_iota(copy, to), TimedTrace_get_iota(run, from)) << "at step " << k;
    EXPECT_EQ(Trace_step_get_value(copy, to, a), Trace_step_get_value(run, from, a)) << "at step " << k;
  }
  Trace_destroy(copy);
  Trace_destroy(run);
}

}  // namespace
