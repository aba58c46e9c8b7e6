// Fair states on hand-made machines (no justice, a FALSE constraint, the
// cache and its logs, a chain that dies one state per round, a round cut
// short by a constraint no pair meets), the
// justice-emptiness algorithm names and the saving and restoring of the
// forward Emerson-Lei options.
#include "checker/core/fsm/bdd/bdd.h"
#include "checker/core/fsm/bdd/fsm_fixture.h"
#include "checker/core/opt/opt.h"
#include "teld_test_logged.h"

namespace {

class BddFsmFairTest : public FsmTest {
 protected:
  // Everything the machine check printed on the output stream.
  std::string check(BddFsm_ptr m) {
    TeldStreamCapture out(TeldStreamCapture::output_of(streams));
    BddFsm_check_machine(m);
    return out.text();
  }
  const std::string rule = std::string(58, '#') + "\n";
};

TEST_F(BddFsmFairTest, FairPairsOfSmallMachines) {
  declare(2, 1);
  // The counter moves when i0 holds and stays otherwise: every pair has a
  // successor, so without justice the fair pairs are the working space.
  std::vector<bdd_handle> rs = counter();
  for (size_t k = 0; k < rs.size(); ++k) rs[k] = keep(bdd_ite(dd, in[0], rs[k], IFF(nxt[k], cur[k])));
  BddFsm_ptr m = machine(state(0), tt(), tt(), rs);
  bdd_handle space = keep(BddFsm_get_states_inputs_constraints(m, false));
  EXPECT_EQ(space, tt());
  EXPECT_EQ(keep(BddFsm_get_fair_states_inputs(m)), space);
  BddFsm_destroy(m);

  // Justice "state 2" on a machine that can stop counting at 3 forever:
  // every state can still come round to 2, except 3 with i0 = 0 alone is
  // no obstacle since i0 = 1 moves on. Forbid i0 in 3: it is a trap.
  m = machine(state(0), tt(), NOT(AND(state(3), in[0])), rs);
  JusticeList_append_p(BddFsm_get_justice(m), state(2));
  EXPECT_EQ(keep(BddFsm_get_fair_states(m)), NOT(state(3)));
  // Pairs into the trap are not fair: 2 with i0 = 1 goes to 3.
  EXPECT_EQ(keep(BddFsm_get_fair_states_inputs(m)), AND(NOT(state(3)), NOT(AND(state(2), in[0]))));
  EXPECT_TRUE(BddFsm_is_fair_states(m, OR(state(0), state(1))));
  EXPECT_FALSE(BddFsm_is_fair_states(m, OR(state(0), state(3))));
  // Reverse: the only cycle through 2 is its self-loop, so only 2 and what
  // it leads to have an infinite backward path through 2.
  EXPECT_EQ(keep(BddFsm_get_revfair_states(m)), OR(state(2), state(3)));
  BddFsm_destroy(m);

  // A FALSE justice constraint leaves no fair pair; it is cached, shared by
  // a copy and dropped by a change.
  m = machine(state(0), tt(), tt(), rs);
  JusticeList_append_p(BddFsm_get_justice(m), ff());
  log();
  set_verbose_level(opts, 6);
  EXPECT_EQ(keep(BddFsm_get_fair_states_inputs(m)), ff());
  set_verbose_level(opts, 0);
  const std::string text = log();
  for (const char* line :
       {"Computing the set of fair <state>x<input> pairs\n", "\n  size of res0 = 8 <states>x<input>, 1 BDD nodes\n",
        "\n  size of res1 = 0 <states>x<input>, 1 BDD nodes\n", "\n    justice constraint 1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.substr(text.size() - 5), "done\n");
  BddFsm_ptr copy = BddFsm_copy(m);
  set_verbose_level(opts, 2);
  EXPECT_EQ(keep(BddFsm_get_fair_states(copy)), ff());
  EXPECT_EQ(log(), "");  // from the shared cache
  BddFsm_set_justice(copy, JusticeList_create(dd));
  EXPECT_EQ(keep(BddFsm_get_fair_states(copy)), tt());
  EXPECT_EQ(log(), "Computing the set of fair <state>x<input> pairs\ndone\n");
  set_verbose_level(opts, 0);
  BddFsm_destroy(copy);
  BddFsm_destroy(m);
}

TEST_F(BddFsmFairTest, DyingChainLosesOneStatePerRound) {
  // 0 -> 1 -> ... -> 6, and 7 outside the constraints: every path dies.
  // Under a justice constraint that holds everywhere Z is cut by the Pre
  // the inner steps have imaged already; the rounds still remove one state
  // each, the last of the chain first, and leave nothing.
  declare(3, 0);
  for (bdd_handle p : {tt(), NOT(state(7))}) {
    BddFsm_ptr m = machine(state(0), NOT(state(7)), tt(), counter());
    JusticeList_append_p(BddFsm_get_justice(m), p);
    log();
    set_verbose_level(opts, 6);
    EXPECT_EQ(keep(BddFsm_get_fair_states_inputs(m)), ff());
    set_verbose_level(opts, 0);
    const std::string text = log();
    EXPECT_NE(text.find("size of res1 = 6 <states>x<input>"), std::string::npos) << text;
    EXPECT_NE(text.find("size of res6 = 1 <states>x<input>"), std::string::npos) << text;
    EXPECT_NE(text.find("size of res7 = 0 <states>x<input>"), std::string::npos) << text;
    EXPECT_EQ(text.find("size of res8"), std::string::npos) << text;
    BddFsm_destroy(m);
  }
  // The chain closed into a cycle (6 -> 0) through the justice state 2:
  // every state is fair again.
  std::vector<bdd_handle> rs = counter();
  for (size_t k = 0; k < rs.size(); ++k) rs[k] = keep(bdd_ite(dd, state(6), NOT(nxt[k]), rs[k]));
  BddFsm_ptr m = machine(state(0), NOT(state(7)), tt(), rs);
  JusticeList_append_p(BddFsm_get_justice(m), state(2));
  EXPECT_EQ(keep(BddFsm_get_fair_states(m)), NOT(state(7)));
  BddFsm_destroy(m);
}

TEST_F(BddFsmFairTest, RoundEndsOnceNoPairMeetsTheConstraintsSoFar) {
  // The counter of the first test under justice constraints, listed in the
  // order the fixpoint meets them (each appended one goes first). After
  // one that no pair meets the round stops: the constraints after it are
  // never imaged, and no pair is fair. Met by every state, the list runs
  // whole in every round.
  declare(2, 1);
  std::vector<bdd_handle> rs = counter();
  for (size_t k = 0; k < rs.size(); ++k) rs[k] = keep(bdd_ite(dd, in[0], rs[k], IFF(nxt[k], cur[k])));
  const struct {
    std::vector<bdd_handle> met;  // in the order they are met
    bdd_handle fair;
    const char* unseen;  // a line the log never shows, or nullptr
  } cases[] = {
      {{ff(), state(2), state(1)}, ff(), "justice constraint 2\n"},
      {{state(2), ff(), state(1)}, ff(), "justice constraint 3\n"},
      {{state(2), state(1)}, tt(), nullptr},
  };
  for (const auto& c : cases) {
    BddFsm_ptr m = machine(state(0), tt(), tt(), rs);
    for (auto p = c.met.rbegin(); p != c.met.rend(); ++p) JusticeList_append_p(BddFsm_get_justice(m), *p);
    log();
    set_verbose_level(opts, 3);
    EXPECT_EQ(keep(BddFsm_get_fair_states(m)), c.fair);
    set_verbose_level(opts, 0);
    const std::string text = log();
    const std::string last = "justice constraint " + std::to_string(c.met.size()) + "\n";
    if (c.unseen != nullptr) {
      EXPECT_EQ(text.find(c.unseen), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(last), std::string::npos) << text;
    }
    BddFsm_destroy(m);
  }
}

TEST_F(BddFsmFairTest, FixpointStopsAtTheConstraintThatLastMovedIt) {
  // The trap of the first test under "state 2" and two constraints every
  // pair meets, listed after it. The first constraint cuts Z to the fair
  // pairs at once; the other two leave it as it is, and so does the first
  // one met again, which ends the fixpoint: the second round images the
  // first constraint alone. Listed first, a constraint met everywhere moves
  // nothing but the first Z, so the round runs whole twice.
  declare(2, 1);
  std::vector<bdd_handle> rs = counter();
  for (size_t k = 0; k < rs.size(); ++k) rs[k] = keep(bdd_ite(dd, in[0], rs[k], IFF(nxt[k], cur[k])));
  const bdd_handle fair = AND(NOT(state(3)), NOT(AND(state(2), in[0])));
  const struct {
    std::vector<bdd_handle> met;  // in the order they are met
    std::vector<int> seen;        // how often the log shows constraint 1, 2, 3
  } cases[] = {
      {{state(2), tt(), tt()}, {2, 1, 1}},
      {{tt(), state(2), tt()}, {2, 2, 1}},
  };
  for (const auto& c : cases) {
    BddFsm_ptr m = machine(state(0), tt(), NOT(AND(state(3), in[0])), rs);
    for (auto p = c.met.rbegin(); p != c.met.rend(); ++p) JusticeList_append_p(BddFsm_get_justice(m), *p);
    log();
    set_verbose_level(opts, 3);
    EXPECT_EQ(keep(BddFsm_get_fair_states_inputs(m)), fair);
    set_verbose_level(opts, 0);
    const std::string text = log();
    for (int k = 0; k < 3; ++k) {
      const std::string line = "justice constraint " + std::to_string(k + 1) + "\n";
      int seen = 0;
      for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++seen;
      EXPECT_EQ(seen, c.seen[k]) << line << text;
    }
    BddFsm_destroy(m);
  }
}

TEST_F(BddFsmFairTest, MachineCheckReports) {
  declare(2, 0);
  // Total: exactly the three lines; a FALSE justice constraint warns.
  BddFsm_ptr m = machine(state(0), tt(), tt(), counter());
  errors();
  EXPECT_EQ(check(m), "\n" + rule + "The transition relation is total: No deadlock state exists\n" + rule);
  EXPECT_EQ(errors(), "");
  JusticeList_append_p(BddFsm_get_justice(m), ff());
  BddFsm_set_justice(m, BddFsm_get_justice(m));
  check(m);
  std::string text = errors();
  EXPECT_NE(text.find("Fair states set of the finite state machine is empty.\n"
                      "This might make results of model checking not trustable.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("intersection"), std::string::npos);
  BddFsm_destroy(m);

  // Fair states that miss init: 0 has no move, 1 -> 2 -> 3 -> 3; over
  // all states (the reachable ones would leave no fair state at all).
  std::vector<bdd_handle> stay3 = counter();
  for (size_t k = 0; k < stay3.size(); ++k) stay3[k] = keep(bdd_ite(dd, state(3), IFF(nxt[k], cur[k]), stay3[k]));
  std::vector<bdd_handle> stuck0 = stay3;
  stuck0.push_back(NOT(state(0)));
  unset_use_reachable_states(opts);
  m = machine(state(0), tt(), tt(), stuck0);
  check(m);
  set_use_reachable_states(opts);
  text = errors();
  EXPECT_NE(text.find("The intersection of initial set of states and the set of fair states of the finite state "
                      "machine is empty.\n"),
            std::string::npos)
      << text;
  BddFsm_destroy(m);

  // 0 -> 1 -> 2 -> 3 -> 3, 3 outside the constraints: 2 has no successor.
  // Without reachable states the verdict is left open.
  unset_use_reachable_states(opts);
  m = machine(state(0), NOT(state(3)), tt(), stay3);
  const std::string head = "\n" + rule + "The transition relation is not total. A state without\nsuccessors is:\n" +
                           "s0 = FALSE\ns1 = TRUE\n";
  EXPECT_EQ(check(m), head +
                          "NOTE: No-successor states could be non-reachable, so\n"
                          "      the machine could still be deadlock-free.\n"
                          "      Reachable states have to be computed to check this.\n" +
                          rule);
  set_use_reachable_states(opts);
  EXPECT_EQ(
      check(m),
      head + "The transition relation is not deadlock-free.\nA deadlock state is:\ns0 = FALSE\ns1 = TRUE\n" + rule);
  BddFsm_destroy(m);
  // From 3 nothing reaches 0, which lost its move to 1.
  m = machine(state(3), NOT(state(1)), tt(), stay3);
  EXPECT_EQ(check(m), "\n" + rule + "The transition relation is not total. A state without\nsuccessors is:\n" +
                          "s0 = FALSE\ns1 = FALSE\n" + "However, all the states without successors are\n" +
                          "non-reachable, so the machine is deadlock-free.\n" + rule);
  BddFsm_destroy(m);
}

TEST_F(BddFsmFairTest, AlgorithmNames) {
  const struct {
    const char* name;
    int kind;
  } cases[] = {{"EL_bwd", 0}, {"EL_fwd", 1}, {"el_bwd", -1}, {"EL_bwd ", -1}, {"", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(c.name), c.kind) << c.name;
  }
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(0), "EL_bwd");
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(1), "EL_fwd");
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(2), "Unknown");
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(-1), "Unknown");
  Bdd_print_available_BddOregJusticeEmptinessBddAlgorithms(err.file());
  EXPECT_EQ(errors(), "The available algorithms are: EL_bwd EL_fwd \n");
  // The option goes through the names.
  set_oreg_justice_emptiness_bdd_algorithm(opts, 1);
  EXPECT_EQ(get_oreg_justice_emptiness_bdd_algorithm(opts), 1);
}

TEST_F(BddFsmFairTest, ForwardEmersonLeiOptions) {
  // Defaults: forward_search on, the tableau's off, reachable on,
  // counterexamples on.
  errors();
  EXPECT_TRUE(Bdd_elfwd_check_options(env, 1 | 4, true));
  EXPECT_FALSE(Bdd_elfwd_check_options(env, 15, false));
  EXPECT_EQ(errors(), "");
  EXPECT_FALSE(Bdd_elfwd_check_options(env, 15, true));
  EXPECT_EQ(errors(),
            "Forward Emerson-Lei must be used with option ltl_tableau_forward_search enabled.\n"
            "Forward Emerson-Lei must be used with counterexamples disabled (feature not implemented yet).\n");

  // Turning "forward_search" off turns "use_reachable_states" off with it.
  unset_forward_search(opts);
  Bdd_elfwd_opt_values_ptr saved = Bdd_elfwd_check_set_and_save_options(env, 1 | 8);
  EXPECT_EQ(errors(), "");  // quiet at verbosity 0
  EXPECT_TRUE(opt_forward_search(opts));
  EXPECT_FALSE(opt_counter_examples(opts));
  EXPECT_FALSE(opt_ltl_tableau_forward_search(opts));  // not selected
  Bdd_elfwd_restore_options(env, 1 | 8, saved);
  EXPECT_FALSE(opt_forward_search(opts));
  EXPECT_TRUE(opt_counter_examples(opts));

  set_verbose_level(opts, 1);
  saved = Bdd_elfwd_check_set_and_save_options(env, 15);
  EXPECT_EQ(errors(),
            "Forward Emerson-Lei must be used with option forward_search enabled.\n"
            "Forward Emerson-Lei must be used with option ltl_tableau_forward_search enabled.\n"
            "Forward Emerson-Lei must be used with option use_reachable_states enabled.\n"
            "Forward Emerson-Lei must be used with counterexamples disabled (feature not implemented yet).\n"
            "Temporarily (un)setting options as required for forward Emerson-Lei.\n");
  EXPECT_TRUE(Bdd_elfwd_check_options(env, 15, true));
  Bdd_elfwd_restore_options(env, 15, saved);
  EXPECT_FALSE(opt_forward_search(opts));
  EXPECT_FALSE(opt_ltl_tableau_forward_search(opts));
  EXPECT_TRUE(opt_counter_examples(opts));
  set_verbose_level(opts, 0);
}

}  // namespace
