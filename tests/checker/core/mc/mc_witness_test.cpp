// Witness explanation: single steps, untils, conjunctions, fair lassos and
// the values the trace builders read out of BDDs.
#include "mc_fixture.h"

namespace {

class McWitnessTest : public McTest {
 protected:
  // A path holding one initial state.
  node_ptr start() {
    bdd_handle init = BddFsm_get_init(fsm);
    bdd_handle s = BddEnc_pick_one_state(enc, init);
    bdd_free(dd, init);
    return NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(s), Nil);
  }
  int length(node_ptr path) {
    int n = 0;
    for (node_ptr l = path; l != Nil; l = cdr(l)) ++n;
    return n;
  }
  node_ptr explained(node_ptr formula, node_ptr path) {
    node_ptr r = Nil;
    if (!guarded([&] { r = explain(fsm, enc, path, formula, Nil); })) return Nil;
    return r;
  }
};

TEST_F(McWitnessTest, OneStepOfEXAndNoStepForAnUntilThatHoldsAlready) {
  ASSERT_TRUE(
      load("MODULE main\nVAR b : boolean; c : 0..2;\nIVAR i : boolean;\n"
           "INIT c = 0 & !b\nTRANS next(c) = (i ? 1 : 2) & next(b) = b\n"
           "CTLSPEC EX c > 0\nCTLSPEC E [ b U c = 0 ]\n"))
      << problems;
  std::vector<node_ptr> p = ctl_props();
  node_ptr path = explained(p[0], start());
  ASSERT_NE(path, Nil);
  EXPECT_EQ(length(path), 3) << "state, input, state";
  path = reverse(path);
  Trace_ptr t = Mc_create_trace_from_bdd_state_input_list(enc, symbols, "w", TRACE_TYPE_CNTEXAMPLE, path);
  ASSERT_NE(t, nullptr);
  node_ptr c = Trace_step_get_value(t, Trace_last_iter(t), qualified("c"));
  node_ptr i = Trace_step_get_value(t, Trace_last_iter(t), qualified("i"));
  ASSERT_NE(i, Nil) << "one input leading to the chosen state";
  EXPECT_EQ(c, i == T() ? num(1) : num(2));
  Trace_destroy(t);
  mc_free_path(dd, path);
  path = explained(p[1], start());
  ASSERT_NE(path, Nil);
  EXPECT_EQ(length(path), 1);
  mc_free_path(dd, path);
}

TEST_F(McWitnessTest, AConjunctionOfTwoStepsKeepsTheRightExtension) {
  ASSERT_TRUE(
      load("MODULE main\nVAR c : 0..3;\nASSIGN init(c) := 0; next(c) := {1, 2};\n"
           "CTLSPEC EX c = 1 & EX c = 2\n"))
      << problems;
  node_ptr path = explained(ctl_props()[0], start());
  ASSERT_NE(path, Nil);
  ASSERT_EQ(length(path), 3);
  path = reverse(path);
  Trace_ptr t = Mc_create_trace_from_bdd_state_input_list(enc, symbols, "w", TRACE_TYPE_CNTEXAMPLE, path);
  EXPECT_EQ(Trace_step_get_value(t, Trace_last_iter(t), qualified("c")), num(2));
  Trace_destroy(t);
  mc_free_path(dd, path);
}

TEST_F(McWitnessTest, EGTrueUnderJusticeEndsWhereItsLoopStarts) {
  ASSERT_TRUE(
      load("MODULE main\nVAR c : 0..3;\nASSIGN init(c) := 0; next(c) := c = 3 ? 1 : c + 1;\n"
           "JUSTICE c = 2\nCTLSPEC EG TRUE\n"))
      << problems;
  node_ptr path = explained(ctl_props()[0], start());
  ASSERT_NE(path, Nil);
  ASSERT_GT(length(path), 1);
  // Newest first: the newest state is the loop start, met earlier too, and
  // the loop passes c = 2.
  bdd_handle newest = reinterpret_cast<bdd_handle>(car(path));
  bool again = false;
  bool justice = false;
  bdd_handle two = BddEnc_expr_to_bdd(enc, op(EQUAL, qualified("c"), num(2)), Nil);
  for (node_ptr l = cdr(cdr(path)); l != Nil; l = cdr(l) == Nil ? Nil : cdr(cdr(l))) {
    bdd_handle s = reinterpret_cast<bdd_handle>(car(l));
    justice = justice || (!again && bdd_intersected(dd, s, two));
    if (s == newest) again = true;
  }
  EXPECT_TRUE(again);
  EXPECT_TRUE(justice);
  bdd_free(dd, two);
  mc_free_path(dd, path);
}

// A lasso after a long transient part. Without justice the loop starts at
// the first state of the path on a cycle, each start before it failing to
// close; with justice each start first visits the justice set: from 0 the
// path runs to 35 and cannot close, so the next start is 36, and the loop
// runs 36..40, 30..35 back to it (from 0 to 40 and then 39 with c = 40).
struct TransientCase {
  const char* next;
  const char* justice;
  int loop_start;
  int states;  // on the path, the loop start counted twice
};

class McTransientWitnessTest : public McWitnessTest, public ::testing::WithParamInterface<TransientCase> {};

TEST_P(McTransientWitnessTest, TheLoopStartsAtTheFirstStateOnACycle) {
  const TransientCase& k = GetParam();
  ASSERT_TRUE(load(std::string("MODULE main\nVAR c : 0..40;\nASSIGN init(c) := 0; next(c) := ") + k.next + ";\n" +
                   k.justice + "CTLSPEC EG TRUE\n"))
      << problems;
  node_ptr path = explained(ctl_props()[0], start());
  ASSERT_NE(path, Nil);
  EXPECT_EQ(length(path), 2 * k.states - 1);
  bdd_handle at = BddEnc_expr_to_bdd(enc, op(EQUAL, qualified("c"), num(k.loop_start)), Nil);
  EXPECT_TRUE(bdd_entailed(dd, reinterpret_cast<bdd_handle>(car(path)), at));
  bdd_free(dd, at);
  mc_free_path(dd, path);
}

INSTANTIATE_TEST_SUITE_P(Chains, McTransientWitnessTest,
                         ::testing::Values(TransientCase{"c < 40 ? c + 1 : 40", "", 40, 42},
                                           TransientCase{"c < 40 ? c + 1 : 30", "", 30, 42},
                                           TransientCase{"c < 40 ? c + 1 : 30", "JUSTICE c = 35\n", 36, 48},
                                           TransientCase{"c < 40 ? c + 1 : 39", "JUSTICE c = 40\n", 39, 44},
                                           TransientCase{"c < 40 ? c + 1 : 0", "", 0, 42}));

TEST_F(McWitnessTest, WordsAreReadMostSignificantBitFirst) {
  set_keep_single_value_vars(opts);
  ASSERT_TRUE(
      load("MODULE main\nVAR w : unsigned word[4]; s : signed word[4]; b : boolean;\n"
           "INIT w = 0ud4_11 & s = -0sd4_3\n"))
      << problems;
  bdd_handle init = BddFsm_get_init(fsm);
  node_ptr list = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(init), Nil);
  Trace_ptr t = Mc_create_trace_from_bdd_state_input_list(enc, symbols, "w", TRACE_TYPE_CNTEXAMPLE, list);
  EXPECT_EQ(text_of(Trace_step_get_value(t, Trace_first_iter(t), qualified("w"))), "0ud4_11");
  EXPECT_EQ(text_of(Trace_step_get_value(t, Trace_first_iter(t), qualified("s"))), "-0sd4_3");
  EXPECT_NE(Trace_step_get_value(t, Trace_first_iter(t), qualified("b")), Nil)
      << "free in every state, kept with keep_single_value_vars";
  Trace_destroy(t);
  mc_free_path(dd, list);
}

// Names in a formula are followed through defines; an unknown one is
// reported.
TEST_F(McWitnessTest, DefinesAreFollowedAndUnknownNamesReported) {
  ASSERT_TRUE(
      load("MODULE main\nVAR c : 0..3;\nASSIGN init(c) := 0; next(c) := c < 3 ? c + 1 : 3;\n"
           "DEFINE high := c = 3;\nCTLSPEC EF high\n"))
      << problems;
  node_ptr path = explained(ctl_props()[0], start());
  ASSERT_NE(path, Nil);
  EXPECT_EQ(length(path), 7) << "three steps to c = 3";
  mc_free_path(dd, path);
  node_ptr unknown = op(DOT, Nil, atom_named("nowhere"));
  node_ptr first = start();
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { explain(fsm, enc, first, unknown, Nil); }));
  EXPECT_TRUE(has(err_text(), "nowhere")) << "the undefined name is named";
  mc_free_path(dd, first);
}

TEST_F(McWitnessTest, AnEmptyListMakesNoTrace) {
  ASSERT_TRUE(load("MODULE main\nVAR b : boolean;\n")) << problems;
  EXPECT_EQ(Mc_create_trace_from_bdd_state_input_list(enc, symbols, "w", TRACE_TYPE_CNTEXAMPLE, Nil), nullptr);
}

}  // namespace
