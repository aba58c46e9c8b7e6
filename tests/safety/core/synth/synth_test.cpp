// Synthesis automata (labels with observations, locations with
// invariants, the move of next observations into invariants) and the
// release of the synthesis records at shutdown.
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/kinds.h"
#include "safety/core/diag/diag_fixture.h"
#include "safety/core/synth/synth.h"
#include "safety/core/synth/synthAutomaton.h"

namespace {

// Both shutdown tests check this whole list after Synth_quit, so an entry left under a key missing
// from it would go unnoticed.
const char* const kSynthKeys[] = {SYNTH_SPECIFICATION_KEY, SYNTH_BELIEF_EXPLORER_KEY,    SYNTH_DIAGNOSER_KEY,
                                  SYNTH_EXT_FSM_KEY,       SYNTH_HISTORY_LAYERS_CNT_KEY, SYNTH_DOUBLE_FSM_KEY,
                                  SYNTH_FDIR_KEY};

}  // namespace

class SynthTest : public DiagTest {
 protected:
  // The location joins the automaton's list before it is returned. The conversion test later finds
  // its locations in that list and releases them through SynthAutomaton_destroy alone.
  SynthAutomatonLoc_ptr location(SynthAutomaton_ptr a) {
    SynthAutomatonLoc_ptr loc = SynthAutomatonLoc_create();
    AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(a), AUTOMATA_LOC(loc));
    return loc;
  }
  // curr fills both the current and the input observation, so a test can read either one back
  // after the conversion. Nil as next means that the edge contributes nothing to the invariant of
  // its target.
  SynthAutomatonLabel_ptr edge(SynthAutomatonLoc_ptr from, SynthAutomatonLoc_ptr to, node_ptr curr, node_ptr next) {
    SynthAutomatonLabel_ptr label = SynthAutomatonLabel_create();
    SynthAutomatonLabel_set_curr_obs(label, curr);
    SynthAutomatonLabel_set_next_obs(label, next);
    SynthAutomatonLabel_set_input_obs(label, curr);
    AutomataLoc_create_transition(AUTOMATA_LOC(from), AUTOMATA_LOC(to), AUTOMATA_LABEL(label), errmgr);
    return label;
  }
};

TEST_F(SynthTest, NextObservationsBecomeInvariants) {
  SynthAutomaton_ptr a = SynthAutomaton_create();
  EXPECT_EQ(SynthAutomaton_get_sink_location(a), nullptr);
  SynthAutomatonLoc_ptr l0 = location(a);
  SynthAutomatonLoc_ptr l1 = location(a);
  SynthAutomatonLoc_ptr l2 = location(a);
  SynthAutomatonLoc_ptr l3 = location(a);
  SynthAutomaton_set_sink_location(a, AUTOMATA_LOC(l3));
  EXPECT_EQ(SynthAutomaton_get_sink_location(a), AUTOMATA_LOC(l3));
  node_ptr obs_a = qualified("a");
  node_ptr obs_b = qualified("b");
  node_ptr obs_c = qualified("c");
  // e1 and e2 enter l1 from different sources, so l1 has to collect two observations, a and b.
  // Which one comes first does not follow from the order in which the edges are created.
  SynthAutomatonLabel_ptr e1 = edge(l0, l1, obs_c, obs_a);
  SynthAutomatonLabel_ptr e2 = edge(l2, l1, obs_c, obs_b);
  SynthAutomatonLabel_ptr e3 = edge(l0, l2, obs_a, Nil);
  // l3 already has an invariant when e4 brings in another observation. The conversion must extend
  // it, giving c AND a with the older part on the left, and not overwrite it.
  SynthAutomatonLoc_set_invar(l3, obs_c);
  SynthAutomatonLabel_ptr e4 = edge(l1, l3, Nil, obs_a);
  EXPECT_TRUE(SynthAutomaton_convert_next_obs_to_invariant(env, a));
  // Conjoined in the order of the automaton's location list.
  Slist_ptr order = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
  // Only l0 and l2 have edges into l1, so whichever of them the list names first supplies the left
  // operand. With l0 first the result is a AND b, otherwise b AND a.
  bool l0_first = false;
  for (Siter it = Slist_first(order); !Siter_is_end(it); it = Siter_next(it)) {
    if (Siter_element(it) == l0 || Siter_element(it) == l2) {
      l0_first = Siter_element(it) == l0;
      break;
    }
  }
  // This compares node pointers, so operand order counts: a AND b is a different node from b AND
  // a.
  EXPECT_EQ(SynthAutomatonLoc_get_invar(l1), l0_first ? op(AND, obs_a, obs_b) : op(AND, obs_b, obs_a));
  EXPECT_EQ(SynthAutomatonLoc_get_invar(l2), Nil);
  EXPECT_EQ(SynthAutomatonLoc_get_invar(l0), Nil);
  EXPECT_EQ(SynthAutomatonLoc_get_invar(l3), op(AND, obs_c, obs_a));
  // The observations are moved, not copied: each label ends with Nil as its next observation,
  // while the current and input observations checked below stay as they were.
  for (SynthAutomatonLabel_ptr e : {e1, e2, e3, e4}) EXPECT_EQ(SynthAutomatonLabel_get_next_obs(e), Nil);
  EXPECT_EQ(SynthAutomatonLabel_get_curr_obs(e1), obs_c);
  EXPECT_EQ(SynthAutomatonLabel_get_input_obs(e3), obs_a);
  EXPECT_EQ(AutomataLabel_get_label_type(AUTOMATA_LABEL(e1)), SYNTH_LABEL_TYPE);
  SynthAutomaton_destroy(a);
}

TEST_F(SynthTest, LabelExpressionIsNotSetDirectly) {
  SynthAutomatonLabel_ptr label = SynthAutomatonLabel_create();
  // The death test runs the call in a child process. The label in this process is untouched and
  // still has to be destroyed afterwards.
  EXPECT_EXIT(AutomataLabel_set_expr(AUTOMATA_LABEL(label), qualified("a")), ::testing::ExitedWithCode(4),
              "reached invalid code");
  SynthAutomatonLabel_destroy(label);
}

TEST_F(SynthTest, QuitWithoutRecordsDoesNothing) {
  int marker = 0;
  // The entry holds the address of a local variable, so it is taken out again before the test
  // returns.
  MarvoEnv_set_value(env, "unrelated", &marker);
  Synth_quit(env);
  EXPECT_EQ(MarvoEnv_get_value(env, "unrelated"), &marker);
  for (const char* key : kSynthKeys) EXPECT_FALSE(MarvoEnv_has_value(env, key));
  MarvoEnv_remove_value(env, "unrelated");
}

// Every record stored through the package is released with what it owns
// (the sanitizer build's leak checker sees what is not); a value stored
// under a key by anyone else stays where it is, and the three entries
// without records are removed.
TEST_F(SynthTest, QuitReleasesThePackagesRecords) {
  ASSERT_TRUE(load("MODULE main\nVAR x : boolean;\n")) << problems;
  // The record is raw memory, so each slot of lists gets a list of its own before the record is
  // handed over; the shutdown would otherwise work on indeterminate pointers.
  auto* parts = static_cast<SynthSpecParts_ptr>(MMalloc(sizeof(SynthSpecParts_TAG)));
  for (NodeList_ptr& l : parts->lists) l = NodeList_create();
  auto* spec = static_cast<SynthSpecification_ptr>(MMalloc(sizeof(SynthSpecification_TAG)));
  *spec = {NodeList_create(), nullptr, parts};
  // From here on the test does not free spec, its list or parts. That is left to Synth_quit.
  Synth_set_specification(env, spec);
  // The explorer deliberately mixes filled and null members, one null among the tables and one
  // among the BDDs, so the release has to cope with both.
  auto* explorer = static_cast<SynthBeliefExplorer_ptr>(MMalloc(sizeof(SynthBeliefExplorer_TAG)));
  *explorer = {SynthAutomaton_create(), {new_assoc(), nullptr}, {bdd_true(dd), nullptr, bdd_false(dd)}};
  Synth_set_belief_explorer(env, explorer);
  auto* diagnoser = static_cast<SynthDiagnoser_ptr>(MMalloc(sizeof(SynthDiagnoser_TAG)));
  *diagnoser = {Nil, new_assoc()};
  // Two lists under separate keys make the release go through the values of the table; freeing
  // just the table would leak them.
  insert_assoc(diagnoser->lists_by_key, qualified("k1"), NodeList_create());
  insert_assoc(diagnoser->lists_by_key, qualified("k2"), NodeList_create());
  Synth_set_diagnoser(env, diagnoser);
  int foreign = 0;
  // This value goes in through the plain environment call, not through a Synth setter. It is the
  // address of a stack integer, so releasing it as a record would be an invalid free.
  MarvoEnv_set_value(env, SYNTH_EXT_FSM_KEY, &foreign);
  // These three entries hold the same stack address. Synth_quit may drop them from the environment
  // but must not free what they point to.
  for (const char* key : {SYNTH_HISTORY_LAYERS_CNT_KEY, SYNTH_DOUBLE_FSM_KEY, SYNTH_FDIR_KEY}) {
    MarvoEnv_set_value(env, key, &foreign);
  }
  Synth_quit(env);
  EXPECT_EQ(MarvoEnv_get_value(env, SYNTH_EXT_FSM_KEY), &foreign);
  // The foreign entry survives the shutdown by design, so the test removes it by hand; the loop
  // below expects all seven keys to be gone.
  MarvoEnv_remove_value(env, SYNTH_EXT_FSM_KEY);
  for (const char* key : kSynthKeys) EXPECT_FALSE(MarvoEnv_has_value(env, key)) << key;
  // A second quit has nothing left to do.
  Synth_quit(env);
}
