// The BE encoding's index layout: positions of untimed and timed variables,
// timed blocks made on demand, reuse of freed indices, the index queries,
// the shifts and their memo, and the bound on 32-bit indices.
#include <climits>

#include "be_enc_fixture.h"

namespace {

class BeEncLayoutTest : public BeEncTest {
 protected:
  // S = 2, F = 1, I = 1.
  void small_model() {
    declare("m", 2, 1, 1);
    commit("m");
    s0 = var("ms0");
    s1 = var("ms1");
    f0 = var("mf0");
    i0 = var("mi0");
  }
  node_ptr s0 = Nil, s1 = Nil, f0 = Nil, i0 = Nil;
};

TEST_F(BeEncLayoutTest, TimedPositionsFollowTheBlockLayout) {
  small_model();
  ASSERT_EQ(T(), -1);
  ASSERT_EQ(U(), 6);
  ASSERT_EQ(B(), 4);
  // Untimed blocks: current, frozen, input, next.
  EXPECT_EQ(log_of(index(s0)), 0);
  EXPECT_EQ(log_of(index(s1)), 1);
  EXPECT_EQ(log_of(index(f0)), 2);
  EXPECT_EQ(log_of(index(i0)), 3);
  EXPECT_EQ(log_of(index(next(s0))), 4);
  EXPECT_EQ(log_of(index(next(s1))), 5);

  be_ptr s1_at_1 = BeEnc_name_to_timed(enc, s1, 1);
  EXPECT_EQ(T(), 1);
  EXPECT_EQ(log_of(Be_Var2Index(be, s1_at_1)), 11);
  EXPECT_EQ(s1_at_1, at(11));
  // The frozen variable at time 0 is the untimed one.
  EXPECT_EQ(phy(8), phy(2));
  EXPECT_EQ(BeEnc_name_to_timed(enc, f0, 0), BeEnc_name_to_untimed(enc, f0));
  EXPECT_EQ(BeEnc_name_to_timed(enc, i0, 0), at(9));

  // Back to untimed and the time of each index.
  EXPECT_EQ(BeEnc_var_to_untimed(enc, s1_at_1), BeEnc_name_to_untimed(enc, s1));
  EXPECT_EQ(BeEnc_index_to_time(enc, Be_Var2Index(be, s1_at_1)), 1);
  EXPECT_EQ(BeEnc_index_to_time(enc, index(s0)), -1);
  EXPECT_EQ(BeEnc_index_to_time(enc, index(next(s0))), -1);
  EXPECT_EQ(BeEnc_index_to_time(enc, phy(8)), -1);
  EXPECT_EQ(BeEnc_index_to_untimed_index(enc, index(next(s1))), index(s1));
  EXPECT_EQ(BeEnc_index_to_name(enc, index(next(s1))), next(s1));
  EXPECT_EQ(BeEnc_index_to_name(enc, phy(9)), Nil);

  // Current and next are one block apart.
  EXPECT_EQ(BeEnc_var_curr_to_next(enc, BeEnc_name_to_untimed(enc, s0)), BeEnc_name_to_untimed(enc, next(s0)));
  EXPECT_EQ(BeEnc_var_curr_to_next(enc, at(6)), at(10));
  EXPECT_EQ(BeEnc_var_next_to_curr(enc, at(11)), at(7));
}

TEST_F(BeEncLayoutTest, NextStateIndexAtTimeTIsTheStateVariableAtTPlusOne) {
  small_model();
  be_ptr v = BeEnc_index_to_timed(enc, index(next(s0)), 3);
  EXPECT_EQ(T(), 4);
  EXPECT_EQ(v, BeEnc_name_to_timed(enc, s0, 4));
  EXPECT_EQ(BeEnc_index_to_time(enc, Be_Var2Index(be, v)), 4);
}

TEST_F(BeEncLayoutTest, CommittingAtTimeTwoMakesEveryTimedCopy) {
  small_model();
  BeEnc_name_to_timed(enc, s0, 2);
  const int before = used();
  declare("n", 1, 0, 0);
  commit("n");
  EXPECT_EQ(used() - before, 5);  // current, next and three timed
  // The new variable stands after the old state variables in every block,
  // and the old variables kept their physical indices.
  EXPECT_EQ(log_of(index(var("ns0"))), 2);
  EXPECT_EQ(log_of(index(next(var("ns0")))), U() - 1);
  for (int t = 0; t <= 2; ++t) {
    EXPECT_EQ(log_of(Be_Var2Index(be, BeEnc_name_to_timed(enc, var("ns0"), t))), U() + t * B() + 2);
    EXPECT_EQ(phy(U() + t * B() + 3), index(f0)) << t;
  }
  EXPECT_EQ(T(), 2);
}

TEST_F(BeEncLayoutTest, FreedIndicesAreReusedOldestFirst) {
  declare("a", 1, 0, 1);
  commit("a");
  declare("b", 1, 0, 0);
  commit("b");
  const int a_s = index(var("as0")), a_next = index(next(var("as0"))), a_i = index(var("ai0"));
  remove("a");
  EXPECT_EQ(S(), 1);
  EXPECT_EQ(I(), 0);
  EXPECT_EQ(log_of(index(var("bs0"))), 0);
  EXPECT_EQ(log_of(index(next(var("bs0")))), 1);
  EXPECT_EQ(BeEnc_name_to_untimed(enc, var("as0")), nullptr);

  // Removal frees the state variable, its next copy, then the input: a
  // new input then a new state variable take them in that order.
  declare("c", 1, 0, 1);
  commit("c");
  EXPECT_EQ(index(var("ci0")), a_s);
  EXPECT_EQ(index(var("cs0")), a_next);
  EXPECT_EQ(index(next(var("cs0"))), a_i);
}

TEST_F(BeEncLayoutTest, QueriesOverKindsAndIndices) {
  EXPECT_EQ(BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_ALL), -1);
  EXPECT_FALSE(BeEnc_is_index_untimed(enc, 1));
  declare("m", 0, 1, 2);
  commit("m");
  EXPECT_EQ(BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_NEXT), -1);
  EXPECT_EQ(BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR | BE_VAR_TYPE_INPUT), index(var("mi0")));

  // Walking every untimed variable of the kinds asked for, in layout order.
  auto walk = [&](int kinds) {
    std::vector<int> logs;
    for (int i = BeEnc_get_first_untimed_var_index(enc, kinds); BeEnc_is_var_index_valid(enc, i);
         i = BeEnc_get_next_var_index(enc, i, kinds)) {
      logs.push_back(log_of(i));
    }
    return logs;
  };
  declare("n", 2, 0, 0);
  commit("n");
  EXPECT_EQ(walk(BE_VAR_TYPE_ALL & ~BE_VAR_TYPE_TIMED), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(walk(BE_VAR_TYPE_CURR | BE_VAR_TYPE_NEXT), (std::vector<int>{0, 1, 5, 6}));
  EXPECT_EQ(walk(BE_VAR_TYPE_FROZEN), (std::vector<int>{2}));
  EXPECT_EQ(BeEnc_get_var_index_with_offset(enc, index(var("ns0")), 2, BE_VAR_TYPE_ALL), index(var("mf0")));

  BeEnc_name_to_timed(enc, var("ns0"), 0);
  const int timed_s1 = phy(U() + 1), timed_i1 = phy(U() + 4);
  struct Case {
    int index;
    bool state, frozen, input, untimed, curr, next;
  };
  const Case cases[] = {
      {index(var("ns1")), true, false, false, true, true, false},
      {index(next(var("ns1"))), true, false, false, true, false, true},
      {index(var("mf0")), false, true, false, true, false, false},
      {index(var("mi1")), false, false, true, true, false, false},
      {timed_s1, true, false, false, false, false, false},
      {timed_i1, false, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(log_of(c.index));
    EXPECT_EQ(BeEnc_is_index_state_var(enc, c.index), c.state);
    EXPECT_EQ(BeEnc_is_index_frozen_var(enc, c.index), c.frozen);
    EXPECT_EQ(BeEnc_is_index_input_var(enc, c.index), c.input);
    EXPECT_EQ(BeEnc_is_index_untimed(enc, c.index), c.untimed);
    EXPECT_EQ(BeEnc_is_index_untimed_curr(enc, c.index), c.curr);
    EXPECT_EQ(BeEnc_is_index_untimed_next(enc, c.index), c.next);
    EXPECT_EQ(BeEnc_is_index_untimed_input(enc, c.index), c.input && c.untimed);
    EXPECT_EQ(BeEnc_is_index_untimed_curr_frozen_input(enc, c.index), c.untimed && !c.next);
  }
  EXPECT_EQ(BeEnc_get_var_index_with_offset(enc, timed_s1, 3, BE_VAR_TYPE_TIMED), timed_i1);
}

TEST_F(BeEncLayoutTest, ShiftsSendEachKindToItsTime) {
  small_model();
  auto u = [&](node_ptr n) { return BeEnc_name_to_untimed(enc, n); };
  auto at_t = [&](node_ptr n, int t) { return BeEnc_name_to_timed(enc, n, t); };
  be_ptr e = Be_And(be, Be_Or(be, u(s0), u(f0)), Be_And(be, u(i0), Be_Not(be, u(next(s1)))));

  EXPECT_EQ(BeEnc_untimed_expr_to_timed(enc, e, 2),
            Be_And(be, Be_Or(be, at_t(s0, 2), u(f0)), Be_And(be, at_t(i0, 2), Be_Not(be, at_t(s1, 3)))));
  EXPECT_EQ(T(), 3);
  EXPECT_EQ(BeEnc_untimed_expr_to_times(enc, e, 1, 0, 4, 2),
            Be_And(be, Be_Or(be, at_t(s0, 1), u(f0)), Be_And(be, at_t(i0, 4), Be_Not(be, at_t(s1, 2)))));
  EXPECT_EQ(BeEnc_shift_curr_to_next(enc, e),
            Be_And(be, Be_Or(be, u(next(s0)), u(f0)), Be_And(be, u(i0), Be_Not(be, u(next(s1))))));
  // Negative codes name the untimed blocks: -2 sends next-state variables
  // to the current ones and leaves current ones in place.
  EXPECT_EQ(BeEnc_untimed_expr_to_times(enc, e, -2, -3, -4, -2),
            Be_And(be, Be_Or(be, u(s0), u(f0)), Be_And(be, u(i0), Be_Not(be, u(s1)))));

  be_ptr x = u(s0);
  EXPECT_EQ(BeEnc_untimed_to_timed_and_interval(enc, x, 1, 3),
            Be_And(be, Be_And(be, at_t(s0, 1), at_t(s0, 2)), at_t(s0, 3)));
  EXPECT_EQ(BeEnc_untimed_to_timed_or_interval(enc, x, 1, 3),
            Be_Or(be, at_t(s0, 1), Be_Or(be, at_t(s0, 2), at_t(s0, 3))));
  EXPECT_EQ(BeEnc_untimed_to_timed_and_interval(enc, x, 3, 2), Be_Truth(be));
  EXPECT_EQ(BeEnc_untimed_to_timed_or_interval(enc, x, 3, 2), Be_Falsity(be));
  EXPECT_EQ(BeEnc_untimed_expr_to_timed(enc, Be_Truth(be), 9), Be_Truth(be));
  EXPECT_EQ(T(), 4);
}

// An expression over a removed variable reads, once its physical index is
// reused, as the new variable: a shift memoised before the removal must
// not be returned.
TEST_F(BeEncLayoutTest, CommitAndRemovalEmptyTheShiftMemo) {
  declare("a", 1, 0, 0);
  commit("a");
  be_ptr e = BeEnc_name_to_untimed(enc, var("as0"));
  be_ptr before = BeEnc_untimed_expr_to_timed(enc, e, 0);
  remove("a");
  declare("b", 0, 0, 1);
  commit("b");
  ASSERT_EQ(BeEnc_name_to_untimed(enc, var("bi0")), e);
  be_ptr after = BeEnc_untimed_expr_to_timed(enc, e, 0);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, BeEnc_name_to_timed(enc, var("bi0"), 0));
}

// The index arithmetic is done wide: a time whose blocks need more than
// 32-bit indices is a fatal report, and the encoding stays as it was.
TEST_F(BeEncLayoutTest, TimeBeyondThirtyTwoBitIndicesIsAFatalError) {
  small_model();
  BeEnc_name_to_timed(enc, s0, 1);
  const int s0_at_1 = Be_Var2Index(be, BeEnc_name_to_timed(enc, s0, 1));
  for (int t : {INT_MAX / 4, INT_MAX - 1}) {
    EXPECT_TRUE(reports([&] { BeEnc_name_to_timed(enc, s0, t); })) << t;
    EXPECT_TRUE(reports([&] { BeEnc_untimed_expr_to_timed(enc, BeEnc_name_to_untimed(enc, i0), t); })) << t;
  }
  EXPECT_NE(errors().find("more indices than 32 bits can hold"), std::string::npos);
  EXPECT_EQ(T(), 1);
  EXPECT_EQ(Be_Var2Index(be, BeEnc_name_to_timed(enc, s0, 1)), s0_at_1);
}

}  // namespace
