// Whole traces: copies, concatenation, equality and completeness, with
// properties checked over random traces of the fixture's language.
#include <functional>
#include <random>

#include "checker/core/trace/trace_fixture.h"

namespace {

// Copies, joins and compares whole traces, and checks them for missing values and wrong defines.
// random_trace() supplies inputs and slice() cuts out a range of steps, so that a copied prefix
// joined with the matching slice must equal its source. Both set variables and leave defines
// alone; defines come from Trace_Eval_evaluate_defines or are put by hand. A successful
// Trace_concat consumes its second trace and nulls the pointer, whereas copies stay with the test
// to destroy. The random tests use fixed seeds, so they draw the same numbers on every run.
class TraceWholeTest : public TraceEnvTest {
 protected:
  // A random thawed trace: f, x and y at every step, i from the second.
  Trace_ptr random_trace(std::mt19937& rng, int steps) {
    Trace_ptr t = make();
    Trace_step_put_value(t, Trace_first_iter(t), n("f"), num(static_cast<int>(rng() % 4)));
    for (int k = 0; k < steps; ++k) {
      // The trace starts with one step, so a step is appended from the second round on.
      TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, step, n("x"), num(static_cast<int>(rng() % 3)));
      Trace_step_put_value(t, step, n("y"), boolean(rng() % 2 == 0));
      if (k > 0) Trace_step_put_value(t, step, n("i"), boolean(rng() % 2 == 0));
    }
    return t;
  }
  // A new trace of the steps from..to (1-based) of t, variables only.
  Trace_ptr slice(Trace_ptr t, int from, int to) {
    Trace_ptr out = make();
    // A frozen value is shared by all steps, so copying it once at the first step is enough.
    Trace_step_put_value(out, Trace_first_iter(out), n("f"), Trace_step_get_value(t, Trace_first_iter(t), n("f")));
    for (int k = from; k <= to; ++k) {
      TraceIter src = Trace_ith_iter(t, k);
      TraceIter dst = k == from ? Trace_first_iter(out) : Trace_append_step(out);
      for (const char* v : {"x", "y", "i"}) {
        node_ptr value = Trace_step_get_value(t, src, n(v));
        // The input stored at step `from` belongs to the transition arriving there, which lies
        // outside the slice. It is dropped because the first step has no transition into it; the
        // trace that the slice is joined to still holds it.
        if (value != Nil && (k != from || std::string(v) != "i")) Trace_step_put_value(out, dst, n(v), value);
      }
    }
    return out;
  }
};

TEST_F(TraceWholeTest, CopyOfAPrefixKeepsIdentityAndFrozenLoopbacks) {
  Trace_ptr t = make(TRACE_TYPE_EXECUTION, false, "source");
  fill(t, {1, 2, 1, 1});
  Trace_freeze(t);
  Trace_step_force_loopback(t, Trace_first_iter(t));
  TraceMgr_register_trace(mgr, t);
  Trace_ptr c = Trace_copy(t, Trace_ith_iter(t, 2), false);
  EXPECT_TRUE(Trace_is_frozen(c));
  EXPECT_EQ(Trace_get_length(c), 1);
  // The copy ends at x 2, which does not repeat step 1's x 1. The loopback is therefore carried
  // over from the frozen source and not worked out again from the states.
  EXPECT_TRUE(Trace_step_is_loopback(c, Trace_first_iter(c)));
  EXPECT_EQ(Trace_get_type(c), TRACE_TYPE_EXECUTION);
  EXPECT_STREQ(Trace_get_desc(c), "source");
  // The source is registered, but its id is not passed on: the copy starts unregistered and the
  // test destroys it.
  EXPECT_EQ(Trace_get_id(c), -1);
  EXPECT_EQ(Trace_step_get_value(c, Trace_last_iter(c), n("x")), num(2));
  Trace_destroy(c);
}

// Given the end iterator a copy takes every step instead of walking past
// the last one.
TEST_F(TraceWholeTest, CopyToTheEndIteratorCopiesEverything) {
  Trace_ptr t = make();
  fill(t, {1, 2, 3}, {}, {false, true, false});
  Trace_Eval_evaluate_defines(t);
  Trace_ptr c = Trace_copy(t, TRACE_END_ITER, true);
  EXPECT_EQ(Trace_get_length(c), 2);
  EXPECT_TRUE(Trace_equals(c, t));
  // Trace_equals does not look at define values, so the copied defines are read separately: dn is
  // the x of this step, 3, and d is x + 1, 4.
  EXPECT_EQ(Trace_step_get_value(c, Trace_last_iter(c), n("dn")), num(3));
  EXPECT_EQ(Trace_step_get_value(c, Trace_last_iter(c), n("d")), num(4));
  Trace_destroy(c);
  Trace_destroy(t);
}

TEST_F(TraceWholeTest, ConcatDropsTheSecondTracesFirstStep) {
  Trace_ptr a = make();
  fill(a, {1, 2, 3});
  Trace_ptr b = make();
  fill(b, {3, 4}, {}, {false, true});
  // The first trace is frozen on purpose: joining must thaw it again, which is checked below.
  Trace_freeze(a);
  EXPECT_EQ(Trace_concat(a, &b), a);
  EXPECT_EQ(b, nullptr);
  // Three steps plus two, less the dropped one, make four steps and so length 3.
  EXPECT_EQ(Trace_get_length(a), 3);
  EXPECT_TRUE(Trace_is_thawed(a));
  EXPECT_EQ(Trace_step_get_value(a, Trace_last_iter(a), n("x")), num(4));
  EXPECT_EQ(Trace_step_get_value(a, Trace_last_iter(a), n("i")), T());
  // The appended steps must also be linked backwards, from the new last step to the step kept at
  // the join.
  EXPECT_EQ(TraceIter_get_prev(Trace_last_iter(a)), Trace_ith_iter(a, 3));
  Trace_ptr none = nullptr;
  // A null second trace is accepted and leaves the first one as the result.
  EXPECT_EQ(Trace_concat(a, &none), a);
  Trace_destroy(a);
}

// The kept step keeps its own values; only its unassigned slots take the
// dropped step's, including the defines of the transition it leaves.
TEST_F(TraceWholeTest, ConcatFillsOnlyUnassignedSlotsOfTheKeptStep) {
  Trace_ptr a = make();
  fill(a, {1, 5});
  Trace_ptr b = make();
  fill(b, {6, 7}, {true});
  Trace_step_put_value(b, Trace_first_iter(b), n("f"), num(2));
  // This define is held by the record of b's first step, the one that gets dropped. It reaches the
  // joined trace only if that record is merged into the kept step.
  Trace_step_put_value(b, Trace_last_iter(b), n("dn"), num(7));
  Trace_concat(a, &b);
  TraceIter kept = Trace_ith_iter(a, 2);
  // x was assigned on both sides, 5 and 6, and the kept step wins. y and f were unassigned in a
  // and are taken from b.
  EXPECT_EQ(Trace_step_get_value(a, kept, n("x")), num(5));
  EXPECT_EQ(Trace_step_get_value(a, kept, n("y")), T());
  EXPECT_EQ(Trace_step_get_value(a, kept, n("f")), num(2));
  EXPECT_EQ(Trace_step_get_value(a, Trace_last_iter(a), n("dn")), num(7));
  Trace_destroy(a);
}

TEST_F(TraceWholeTest, ConcatRefusesOtherLanguagesAndRegisteredTraces) {
  Trace_ptr a = make();
  NodeList_ptr small = NodeList_create();
  NodeList_append(small, n("x"));
  Trace_ptr b = Trace_create(st, "b", TRACE_TYPE_CNTEXAMPLE, small, true);
  EXPECT_TRUE(reports([&] { Trace_concat(a, &b); }));
  EXPECT_NE(err_text().find("Trace languages mismatch detected. [L(t1) != L(t2)]"), std::string::npos);
  // A refused join does not consume its second trace, so b is still there to be destroyed.
  Trace_destroy(b);
  NodeList_destroy(small);
  Trace_ptr c = make();
  TraceMgr_register_trace(mgr, c);
  EXPECT_TRUE(reports([&] { Trace_concat(a, &c); }));
  EXPECT_NE(err_text().find("Cannot concatenate a registered trace"), std::string::npos);
  Trace_destroy(a);
}

TEST_F(TraceWholeTest, EqualityComparesValuesLoopbacksAndRigidFunctions) {
  const struct {
    const char* change;
    // The fixture is passed as an argument so that the lambdas can reach n(), num(), T() and F()
    // without capturing anything.
    std::function<void(TraceWholeTest*, Trace_ptr)> apply;
    bool equal;
  } cases[] = {
      {"nothing", [](TraceWholeTest*, Trace_ptr) {}, true},
      {"description", [](TraceWholeTest*, Trace_ptr t) { Trace_set_desc(t, "other"); }, true},
      {"define value",
       [](TraceWholeTest* f, Trace_ptr t) { Trace_step_put_value(t, Trace_first_iter(t), f->n("d"), f->num(9)); },
       true},
      {"frozen value",
       [](TraceWholeTest* f, Trace_ptr t) { Trace_step_put_value(t, Trace_first_iter(t), f->n("f"), f->num(9)); },
       false},
      {"state value",
       [](TraceWholeTest* f, Trace_ptr t) { Trace_step_put_value(t, Trace_last_iter(t), f->n("y"), f->F()); }, false},
      {"input value",
       [](TraceWholeTest* f, Trace_ptr t) { Trace_step_put_value(t, Trace_last_iter(t), f->n("i"), f->T()); }, false},
      {"length", [](TraceWholeTest*, Trace_ptr t) { Trace_append_step(t); }, false},
      {"loopback",
       [](TraceWholeTest*, Trace_ptr t) {
         Trace_freeze(t);
         // States 1 and 2 hold x 1 and x 2, so the loopback draws a warning, which is read away
         // after the loop.
         Trace_step_force_loopback(t, Trace_first_iter(t));
       },
       false},
      {"rigid function",
       [](TraceWholeTest* f, Trace_ptr t) { Trace_rigidfunctions_put_value(t, f->n("g"), f->num(1)); }, false},
  };
  for (const auto& c : cases) {
    Trace_ptr a = make();
    fill(a, {1, 2}, {true, true}, {false, false});
    Trace_freeze(a);
    Trace_ptr b = Trace_copy(a, TRACE_END_ITER, true);
    c.apply(this, b);
    EXPECT_EQ(Trace_equals(a, b), c.equal) << c.change;
    // Comparing in both directions catches a comparison that walks just the first trace, for
    // example when the copy has an extra step.
    EXPECT_EQ(Trace_equals(b, a), c.equal) << c.change;
    Trace_destroy(a);
    Trace_destroy(b);
  }
  err_text();  // the forced loopback warns
}

TEST_F(TraceWholeTest, CompletenessReportsEveryStepMissingAValue) {
  Trace_ptr t = make();
  fill(t, {1, 2, 3}, {true}, {false, false, true});
  Trace_step_put_value(t, Trace_first_iter(t), n("f"), num(0));
  NodeList_ptr vars = NodeList_create();
  for (const char* v : {"i", "f", "y"}) NodeList_append(vars, n(v));
  // i has no value at step 1 and is not reported there, since no transition leads into that step.
  // f was put once and counts for all three steps.
  EXPECT_FALSE(Trace_is_complete(t, vars, true));
  EXPECT_EQ(err_text(),
            "Trace is missing a value for variable at step 2 : y\n"
            "Trace is missing a value for variable at step 3 : y\n");
  EXPECT_FALSE(Trace_is_complete(t, vars, false));
  // With the last argument false the answer is the same, but nothing is printed.
  EXPECT_EQ(err_text(), "");
  NodeList_append(vars, n("nowhere"));
  Trace_step_put_value(t, Trace_ith_iter(t, 2), n("y"), T());
  Trace_step_put_value(t, Trace_ith_iter(t, 3), n("y"), T());
  // y has just been filled in at steps 2 and 3, so the unknown name is the one reason left for the
  // trace to be incomplete.
  EXPECT_FALSE(Trace_is_complete(t, vars, true));
  EXPECT_NE(err_text().find("Variable does not belong to trace language : nowhere\n"), std::string::npos);
  NodeList_destroy(vars);
  vars = NodeList_create();
  for (const char* v : {"i", "f", "x", "y"}) NodeList_append(vars, n(v));
  EXPECT_TRUE(Trace_is_complete(t, vars, true));
  NodeList_destroy(vars);
  Trace_destroy(t);
}

TEST_F(TraceWholeTest, RandomTracesCopySplitAndJoinBackToEqualTraces) {
  std::mt19937 rng(36);
  for (int round = 0; round < 40; ++round) {
    const int steps = 1 + static_cast<int>(rng() % 6);
    Trace_ptr t = random_trace(rng, steps);
    Trace_ptr c = Trace_copy(t, TRACE_END_ITER, round % 2 == 0);
    EXPECT_TRUE(Trace_equals(c, t)) << round;
    // A changed frozen value is seen.
    Trace_step_put_value(c, Trace_first_iter(c), n("f"), num(7));
    // random_trace() draws f from 0 to 3, so 7 is sure to be a change.
    EXPECT_FALSE(Trace_equals(c, t)) << round;
    Trace_destroy(c);
    const int k = 1 + static_cast<int>(rng() % static_cast<unsigned>(steps));
    Trace_ptr head = Trace_copy(t, Trace_ith_iter(t, k), true);
    // Head and tail both contain step k, because Trace_concat drops the first step of its second
    // trace. With 5 steps and k 3, steps 1 to 3 and 3 to 5 join to 3 + 3 - 1 = 5.
    Trace_ptr tail = slice(t, k, steps);
    Trace_concat(head, &tail);
    EXPECT_TRUE(Trace_equals(head, t)) << round << " split at " << k;
    Trace_destroy(head);
    Trace_destroy(t);
  }
}

TEST_F(TraceWholeTest, RandomTracesDefinesMatchTheExpressionManagerAndMutationsAreSeen) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    const int steps = 1 + static_cast<int>(rng() % 5);
    Trace_ptr t = random_trace(rng, steps);
    Trace_Eval_evaluate_defines(t);
    int k = 1;
    for (TraceIter s = Trace_first_iter(t); s != nullptr; s = TraceIter_get_next(s), ++k) {
      node_ptr x = Trace_step_get_value(t, s, n("x"));
      // Nodes are compared by address, which works because the expression manager gives back the
      // same node for the same expression.
      EXPECT_EQ(Trace_step_get_value(t, s, n("d")), ExprMgr_plus(em, x, num(1)));
      TraceIter prev = TraceIter_get_prev(s);
      if (prev == nullptr) continue;
      node_ptr i = Trace_step_get_value(t, s, n("i"));
      EXPECT_EQ(Trace_step_get_value(t, s, n("di")), ExprMgr_not(em, i));
      // dsi combines y of the step being left with i of the transition, so y is read from the
      // previous step. dn refers to the next x, which is the x of this step.
      EXPECT_EQ(Trace_step_get_value(t, s, n("dsi")), ExprMgr_and(em, Trace_step_get_value(t, prev, n("y")), i));
      EXPECT_EQ(Trace_step_get_value(t, s, n("dn")), x);
    }
    // Mutate a random subset of the stored defines: each is reported once.
    int mutated = 0;
    NodeList_ptr failures = NodeList_create();
    for (TraceIter s = Trace_first_iter(t); s != nullptr; s = TraceIter_get_next(s)) {
      for (const char* d : {"d", "di", "dsi", "dn"}) {
        node_ptr v = Trace_step_get_value(t, s, n(d));
        if (v == Nil || rng() % 3 != 0) continue;
        // The replacement keeps the type and is certain to differ: a number grows by 10, a boolean
        // is negated.
        node_ptr other = node_get_type(v) == NUMBER ? ExprMgr_plus(em, v, num(10)) : ExprMgr_not(em, v);
        Trace_step_put_value(t, s, n(d), other);
        ++mutated;
      }
    }
    for (TraceIter s = Trace_first_iter(t); s != nullptr; s = TraceIter_get_next(s)) {
      // Checking starts after the last mutation. The defines depend on variables and not on one
      // another, so a changed define gives exactly one failure and the counts can be compared.
      trace_step_check_defines(t, s, failures);
    }
    EXPECT_EQ(NodeList_get_length(failures), mutated) << round;
    NodeList_destroy(failures);
    Trace_destroy(t);
  }
}

}  // namespace
