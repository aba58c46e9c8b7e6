// The automata package's objects: automata and their locations, the
// manager's alphabets and the algorithm chooser, the package's start-up.
#include "checker/core/automata/AbstractAutomaton_private.h"
#include "checker/core/automata/AutomataLoc_private.h"
#include "checker/core/automata/automata_fixture.h"
#include "checker/core/opt/opt.h"
#include "teld_test_logged.h"

namespace {

// Runs the package's objects through small hand-built cases. Each test adds locations to an
// automaton made fresh for it, gives them transitions labelled by expressions over a few boolean
// variables, and checks counts, identifiers, list order and labels. Labels are mostly compared as
// masks of the assignments they accept, so the form of an expression does not matter. The manager
// tests depend on setting an option before making the object that reads it, and the chooser tests
// compare the cost of enumerating letters with that of intersecting labels.
class AutomataObjectsTest : public AutomataTest {
 protected:
  // The base fixture is set up first and torn down last, so the automaton lives wholly inside the
  // environment the base provides.
  void SetUp() override {
    AutomataTest::SetUp();
    automaton = AbstractAutomaton_create();
  }
  void TearDown() override {
    AbstractAutomaton_destroy(automaton);
    AutomataTest::TearDown();
  }

  // The targets of a location's transitions, in list order.
  std::vector<int> targets(AutomataLoc_ptr l) {
    // Identifiers start at 1 in order of addition to the automaton, and a new transition goes to
    // the front of the list. A location that gains transitions to 3, then 2, then 1 therefore
    // reads {1, 2, 3}.
    std::vector<int> out;
    Slist_ptr ts = AutomataLoc_get_transitions(l);
    for (Siter i = Slist_first(ts); !Siter_is_end(i); i = Siter_next(i)) {
      out.push_back(AutomataLoc_get_id(
          AutomataTransition_get_end_location(static_cast<AutomataTransition_ptr>(Siter_element(i)))));
    }
    return out;
  }
  // The label of the location's first transition in list order.
  AutomataLabel_ptr first_label(AutomataLoc_ptr l) {
    // The top of the list is the transition added last, which after a completion is the one into
    // the sink. The location must have at least one transition.
    return AutomataTransition_get_label(static_cast<AutomataTransition_ptr>(Slist_top(AutomataLoc_get_transitions(l))));
  }

  // Holds the locations added to it until TearDown, so a test destroys only the locations it never
  // added.
  AbstractAutomaton_ptr automaton = nullptr;
};

TEST_F(AutomataObjectsTest, IdentifiersAreGivenInOrderOfAddition) {
  // Created before the other two but added after them: the identifier counts additions, not
  // creations, and stays -1 until the location joins an automaton.
  AutomataLoc_ptr loose = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
  EXPECT_EQ(AutomataLoc_get_id(loose), -1);
  AutomataLoc_ptr first = new_loc(automaton, true);
  AutomataLoc_ptr second = new_loc(automaton);
  EXPECT_EQ(AutomataLoc_get_id(first), 1);
  EXPECT_EQ(AutomataLoc_get_id(second), 2);
  EXPECT_TRUE(AutomataLoc_is_final(first));
  EXPECT_FALSE(AutomataLoc_is_final(second));
  // From here the automaton holds the location, so the test must not destroy it.
  AbstractAutomaton_add_location(automaton, loose);
  EXPECT_EQ(AutomataLoc_get_id(loose), 3);
  EXPECT_EQ(AbstractAutomaton_get_location_count(automaton), 3);
  // The list is a stack: the last added first.
  EXPECT_EQ(Slist_top(AbstractAutomaton_get_location_list(automaton)), loose);

  // A copy has no transitions, identifier, type or completeness.
  add(first, second, vars[0]);
  // Type and completeness are moved off the values expected of the copy, so that a copy carrying
  // them over would show.
  AutomataLoc_set_type(first, AUTOMATA_NONDETERMINISTIC);
  AutomataLoc_set_is_complete(first, true);
  AutomataLoc_ptr copy = AutomataLoc_copy(first, true, AUTOMATA_LABEL_HYBRID, true);
  EXPECT_EQ(AutomataLoc_get_id(copy), -1);
  EXPECT_TRUE(AutomataLoc_is_final(copy));
  EXPECT_EQ(AutomataLoc_get_transitions_count(copy), 0);
  EXPECT_EQ(AutomataLoc_get_type(copy), AUTOMATA_DETERMINISTIC);
  EXPECT_FALSE(AutomataLoc_is_complete(copy));
  EXPECT_EQ(copy->label_type, AUTOMATA_LABEL_HYBRID);
  EXPECT_TRUE(copy->keep_support_set);
  // The source is final, so this shows that passing false leaves the flag off in the copy.
  AutomataLoc_ptr unfinal = AutomataLoc_copy(first, false, AUTOMATA_LABEL_BDD, false);
  EXPECT_FALSE(AutomataLoc_is_final(unfinal));
  // The copies joined no automaton, so they are the test's to destroy.
  AutomataLoc_destroy(copy);
  AutomataLoc_destroy(unfinal);
}

TEST_F(AutomataObjectsTest, NamedLocations) {
  // This call also adds the location to the automaton, whereas the next one only creates it,
  // leaving b to the test.
  AutomataNamedLoc_ptr a = AutomataNamedLoc_create_and_add_to_automaton(manager, automaton, true, "start");
  AutomataNamedLoc_ptr b = AutomataNamedLoc_create_from_manager(manager);
  EXPECT_EQ(AutomataLoc_get_id(AUTOMATA_LOC(a)), 1);
  EXPECT_TRUE(AutomataLoc_is_final(AUTOMATA_LOC(a)));
  EXPECT_STREQ(AutomataNamedLoc_get_name(a), "start");
  // A location without a name gives null, and comparing it with a named one is simply false.
  EXPECT_EQ(AutomataNamedLoc_get_name(b), nullptr);
  EXPECT_FALSE(AutomataNamedLoc_have_same_name(a, b));
  std::string name = "start";
  AutomataNamedLoc_set_name(b, name.c_str());
  name[0] = 'S';  // the location keeps its own copy
  // Had b kept the caller's pointer, it would now read "Start" and the names would differ.
  EXPECT_TRUE(AutomataNamedLoc_have_same_name(a, b));
  AutomataNamedLoc_set_name(b, "other");
  EXPECT_FALSE(AutomataNamedLoc_have_same_name(a, b));
  add(AUTOMATA_LOC(b), AUTOMATA_LOC(a), vars[0]);
  // Destroyed while it still has a transition into a; the target stays with the automaton, which
  // TearDown destroys.
  AutomataNamedLoc_destroy(b);
}

TEST_F(AutomataObjectsTest, TransitionsCountsAndDuplicates) {
  AutomataLoc_ptr p = new_loc(automaton);
  AutomataLoc_ptr q = new_loc(automaton);
  add(p, q, vars[0]);
  add(p, p, vars[1]);
  add(p, q, AND_(vars[1], vars[2]));
  add(q, q, T());
  EXPECT_EQ(AutomataLoc_get_transitions_count(p), 3);
  EXPECT_EQ(targets(p), (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(AbstractAutomaton_get_transitions_count(automaton), 4);
  // Counts the transitions beyond the first to the same target: p reaches q twice, which makes one
  // duplicate, although the two labels differ.
  EXPECT_EQ(AbstractAutomaton_get_transitions_duplicate_count(automaton), 1);

  // Merged: one transition per target, the union of their labels, in reverse
  // of the kept order.
  AutomataLoc_merge_duplicates(p);
  EXPECT_EQ(AutomataLoc_get_transitions_count(p), 2);
  // Walking the targets 2, 1, 2 keeps q and then p; reversed, that is {1, 2}, so the merged
  // transition to q is now second.
  EXPECT_EQ(targets(p), (std::vector<int>{1, 2}));
  Slist_ptr ts = AutomataLoc_get_transitions(p);
  auto to_q = static_cast<AutomataTransition_ptr>(Siter_element(Siter_next(Slist_first(ts))));
  // The union accepts 5 of the 8 assignments of v0 to v2: the four with v0 true, and the one with
  // v0 false and both others true.
  EXPECT_EQ(letters_of(AutomataTransition_get_label(to_q), 3),
            letters_of_expr(OR_(vars[0], AND_(vars[1], vars[2])), 3));
  EXPECT_EQ(AbstractAutomaton_get_transitions_duplicate_count(automaton), 0);

  AutomataLoc_reset_transitions(p);
  EXPECT_EQ(AutomataLoc_get_transitions_count(p), 0);
  EXPECT_TRUE(Slist_is_empty(AutomataLoc_get_transitions(p)));
}

TEST_F(AutomataObjectsTest, TypeIsNondeterministicWhenTwoLabelsShareALetter) {
  AutomataLoc_ptr p = new_loc(automaton);
  AutomataLoc_ptr q = new_loc(automaton);
  add(p, q, vars[0]);
  add(p, p, NOT_(vars[0]));
  // A variable and its negation share no letter, so two transitions still make a deterministic
  // location.
  EXPECT_EQ(AutomataLoc_update_type(p), AUTOMATA_DETERMINISTIC);
  // Overlaps the first label wherever v0 and v1 are both true. Both transitions lead to q, so it
  // is the labels that decide, not the targets.
  add(p, q, AND_(vars[0], vars[1]));
  EXPECT_EQ(AutomataLoc_update_type(p), AUTOMATA_NONDETERMINISTIC);
  // The update stores the type as well as returning it.
  EXPECT_EQ(AutomataLoc_get_type(p), AUTOMATA_NONDETERMINISTIC);
}

TEST_F(AutomataObjectsTest, CompletionAddsTheMissingLettersIntoTheSink) {
  // Added first, so the sink has identifier 1 in the target lists below.
  AutomataLoc_ptr sink = new_loc(automaton);
  AbstractAutomaton_set_sink_location(automaton, sink);
  EXPECT_EQ(AbstractAutomaton_get_sink_location(automaton), sink);
  // The sink without transitions: nothing added.
  EXPECT_FALSE(AutomataLoc_update_is_complete(sink, sink, enc));
  // The result of the update tells whether a transition was added, not whether the location is
  // complete: here it is false and the location is complete.
  EXPECT_TRUE(AutomataLoc_is_complete(sink));
  EXPECT_EQ(AutomataLoc_get_transitions_count(sink), 0);

  // Another location without transitions: one TRUE transition into the sink.
  AutomataLoc_ptr empty = new_loc(automaton);
  EXPECT_TRUE(AutomataLoc_update_is_complete(empty, sink, enc));
  EXPECT_EQ(targets(empty), std::vector<int>{1});
  EXPECT_TRUE(AutomataLabel_is_true(first_label(empty)));

  // Partly covered: the rest goes to the sink.
  AutomataLoc_ptr part = new_loc(automaton);
  // The two labels cover three of the four assignments of v0 and v1, leaving only the one with
  // both false for the sink.
  add(part, part, vars[0]);
  add(part, empty, AND_(NOT_(vars[0]), vars[1]));
  EXPECT_TRUE(AutomataLoc_update_is_complete(part, sink, enc));
  EXPECT_EQ(targets(part), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(letters_of(first_label(part), 2), letters_of_expr(AND_(NOT_(vars[0]), NOT_(vars[1])), 2));

  // Already covering every letter: complete without a new transition.
  AutomataLoc_ptr full = new_loc(automaton);
  add(full, full, vars[2]);
  add(full, sink, NOT_(vars[2]));
  EXPECT_FALSE(AutomataLoc_update_is_complete(full, sink, enc));
  EXPECT_TRUE(AutomataLoc_is_complete(full));
  EXPECT_EQ(AutomataLoc_get_transitions_count(full), 2);
}

TEST_F(AutomataObjectsTest, AHybridLabelOnABddLocationIsRefused) {
  AutomataLoc_ptr p = new_loc(automaton);
  AutomataLabel_ptr h = automata_create_label(AUTOMATA_LABEL_HYBRID, enc);
  // ErrorMgr_protect gives false when the call inside raises an error. The refused label was not
  // taken over by the location, so the test destroys it below.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { AutomataLoc_create_transition(p, p, h, errmgr); }));
  EXPECT_NE(errors().find("Different label types used in an operation- old 0 and new 1"), std::string::npos);
  EXPECT_EQ(AutomataLoc_get_transitions_count(p), 0);
  AutomataLabel_destroy(h);
}

TEST_F(AutomataObjectsTest, SupportSetsKeptOrComputed) {
  AutomataLoc_ptr computed = new_loc(automaton);
  // The second argument asks the location to maintain its support as transitions arrive. Both
  // locations get the same transitions, so both ways must give the same set.
  AutomataLoc_ptr kept = AutomataLoc_create(AUTOMATA_LABEL_BDD, true);
  AbstractAutomaton_add_location(automaton, kept);
  for (AutomataLoc_ptr l : {computed, kept}) {
    add(l, l, AND_(vars[0], vars[2]));
    add(l, l, OR_(vars[2], vars[3]));
  }
  for (AutomataLoc_ptr l : {computed, kept}) {
    Set_t s = AutomataLoc_get_support_set(l);
    // v2 occurs in both labels and counts once, leaving v0, v2 and v3.
    EXPECT_EQ(Set_GiveCardinality(s), 3);
    // The support holds the cdr of the fixture's variable nodes, not the nodes themselves, so
    // membership is tested on the cdr.
    for (int v : {0, 2, 3}) EXPECT_TRUE(Set_IsMember(s, cdr(vars[v]))) << "v" << v;
  }
  // A kept support follows every new transition.
  add(kept, kept, vars[4]);
  EXPECT_TRUE(Set_IsMember(AutomataLoc_get_support_set(kept), cdr(vars[4])));
}

// ---- Manager and chooser ---------------------------------------------------------

TEST_F(AutomataObjectsTest, ManagerDefaultsAndEncodings) {
  EXPECT_EQ(AutomataManager_get_bdd_enc(manager), enc);
  EXPECT_EQ(AutomataManager_get_bool_enc(manager), bool_enc);
  // Intersection is the default, so a test of enumeration or of the free choice must set the
  // algorithm type itself.
  EXPECT_EQ(AutomataManager_get_algorithm_type(manager), AUTOMATA_ALGO_INTERSECT);
  EXPECT_EQ(AutomataManager_get_label_type(manager), AUTOMATA_LABEL_BDD);
  EXPECT_EQ(AutomataManager_get_reduction_algo_type(manager), 0);
  EXPECT_FALSE(AutomataManager_is_keep_automaton_type(manager));
  EXPECT_FALSE(AutomataManager_is_keep_complete(manager));
  EXPECT_FALSE(AutomataManager_is_keep_support_set_in_location(manager));
  EXPECT_FALSE(AutomataManager_is_minimize_automaton(manager));
  EXPECT_TRUE(AutomataManager_is_use_sim_reduction(manager));
  EXPECT_FALSE(AutomataManager_is_use_length_abstraction(manager));
  // Locations made from the manager take its options.
  AutomataManager_set_keep_support_set_in_location(manager, true);
  // The option is set before this call because a location takes it from the manager when it is
  // made.
  AutomataLoc_ptr l = AutomataLoc_create_from_manager(manager);
  EXPECT_TRUE(l->keep_support_set);
  EXPECT_EQ(l->label_type, AUTOMATA_LABEL_BDD);
  AutomataLoc_destroy(l);
}

TEST_F(AutomataObjectsTest, AlphabetsAreTheMintermsInOrder) {
  // Returns the letters in the iteration order of the set, which the comparisons below rely on.
  // The alphabet set is the caller's to release; the nodes in it stay usable afterwards.
  auto alphabet = [&](const std::vector<node_ptr>& support) {
    Set_t s = Set_MakeEmpty();
    for (node_ptr v : support) s = Set_AddMember(s, v);
    Set_t a = AutomataManager_get_alphabet(manager, s);
    std::vector<node_ptr> out;
    Set_Iterator_t it;
    SET_FOREACH(a, it) out.push_back(static_cast<node_ptr>(Set_GetMember(a, it)));
    Set_ReleaseSet(a);
    Set_ReleaseSet(s);
    return out;
  };
  // No variables still give one letter, TRUE, the empty conjunction, so an enumeration over an
  // empty support has one letter to try.
  EXPECT_EQ(alphabet({}), std::vector<node_ptr>{T()});
  node_ptr v = vars[0];
  EXPECT_EQ(alphabet({v}), (std::vector<node_ptr>{v, ExprMgr_not(exprs, v)}));
  // Over {a, b}: the letters over {b}, each with a and then with NOT a.
  node_ptr a = vars[1], b = vars[2];
  // The vectors compare node pointers, so the expected letters are built through the same
  // expression manager, which shares equal nodes.
  node_ptr na = ExprMgr_not(exprs, a), nb = ExprMgr_not(exprs, b);
  EXPECT_EQ(alphabet({a, b}), (std::vector<node_ptr>{ExprMgr_and(exprs, b, a), ExprMgr_and(exprs, b, na),
                                                     ExprMgr_and(exprs, nb, a), ExprMgr_and(exprs, nb, na)}));
  // Over all five: 32 letters, one per assignment.
  std::vector<node_ptr> all = alphabet(vars);
  ASSERT_EQ(all.size(), 32U);
  // Mask of the assignments seen so far, one bit for each of the 32. One bit per letter, no
  // overlap and a full mask at the end together prove that the letters partition the assignments.
  unsigned seen = 0;
  for (node_ptr letter : all) {
    const unsigned set = letters_of_expr(letter);
    EXPECT_EQ(__builtin_popcount(set), 1) << show(letter);
    EXPECT_EQ(seen & set, 0U);
    seen |= set;
  }
  EXPECT_EQ(seen, ~0U);
}

TEST_F(AutomataObjectsTest, AlphabetOfALargeSupportIsRefused) {
  Set_t s = Set_MakeEmpty();
  // The inclusive bound makes one variable more than the limit allows.
  for (int i = 0; i <= AUTOMATA_MAX_ALPHABET_SUPPORT; ++i) s = Set_AddMember(s, numbered("w", i));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { AutomataManager_get_alphabet(manager, s); }));
  EXPECT_NE(errors().find("too large to enumerate"), std::string::npos);
  Set_ReleaseSet(s);
}

TEST_F(AutomataObjectsTest, ChooserWeighsLettersAgainstLabelProducts) {
  // Two locations of two transitions each over a support of 3 or 5
  // variables: 8 letters against 16 products enumerates, 32 intersects.
  struct Case {
    int support;
    int algorithm;
    int expected;
  };
  // The products are the square of the number of transitions involved, here (2 + 2)^2 = 16, and
  // the letters are 2 to the size of the support: 8, 16 or 32. A forced algorithm is returned
  // whatever the costs are.
  const Case cases[] = {{3, AUTOMATA_ALGO_CHOOSE, AUTOMATA_ALGO_ALPHABET},
                        {5, AUTOMATA_ALGO_CHOOSE, AUTOMATA_ALGO_INTERSECT},
                        {4, AUTOMATA_ALGO_CHOOSE, AUTOMATA_ALGO_ALPHABET},  // 16 against 16: a tie enumerates
                        {5, AUTOMATA_ALGO_ALPHABET, AUTOMATA_ALGO_ALPHABET},
                        {3, AUTOMATA_ALGO_INTERSECT, AUTOMATA_ALGO_INTERSECT}};
  for (const Case& c : cases) {
    AbstractAutomaton_ptr a = AbstractAutomaton_create();
    AutomataLoc_ptr p = new_loc(a);
    AutomataLoc_ptr q = new_loc(a);
    // p over v0 v1, q over v1 .. v(support-1).
    add(p, q, vars[0]);
    add(p, p, vars[1]);
    add(q, q, vars[1]);
    // One label takes all the remaining variables, so the support grows from case to case while
    // the number of transitions stays at four. With a support of 3 the loop adds nothing and the
    // label is v2 alone.
    node_ptr rest = vars[2];
    for (int i = 3; i < c.support; ++i) rest = AND_(rest, vars[i]);
    add(q, p, rest);
    AutomataManager_set_algorithm_type(manager, c.algorithm);
    AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
    EXPECT_EQ(AutomataAlgoChooser_choose_from_location_couple(chooser, manager, p, q), c.expected)
        << c.support << " variables, algorithm " << c.algorithm;
    const int size = Set_GiveCardinality(AutomataAlgoChooser_get_last_support(chooser));
    // v1 occurs in both locations and counts once. Forced enumeration still computes the support,
    // since the letters are built from it; forced intersection has no use for it and leaves it
    // empty.
    EXPECT_EQ(size, c.algorithm == AUTOMATA_ALGO_INTERSECT ? 0 : c.support);

    // The same locations as a set, and one transition alone.
    AutomataLocSet_ptr both = AutomataLocSet_create(env);
    AutomataLocSet_add_element(both, p);
    AutomataLocSet_add_element(both, q);
    EXPECT_EQ(AutomataAlgoChooser_choose_from_location_set(chooser, manager, both), c.expected);
    // Destroying the set leaves its locations alone: q is read again just below.
    AutomataLocSet_destroy(both);
    auto t = static_cast<AutomataTransition_ptr>(Slist_top(AutomataLoc_get_transitions(q)));
    // Its label's support of at least one variable: 2 or more letters
    // against the one product of a transition alone.
    EXPECT_EQ(AutomataAlgoChooser_choose_from_trans(chooser, manager, t),
              c.algorithm == AUTOMATA_ALGO_CHOOSE ? AUTOMATA_ALGO_INTERSECT : c.algorithm);
    AutomataAlgoChooser_destroy(chooser);
    AbstractAutomaton_destroy(a);
  }
}

TEST_F(AutomataObjectsTest, ChooserWithAPermanentLocation) {
  // Must come before the permanent location is set, because with intersection forced that call
  // records nothing, as the end of this test shows.
  AutomataManager_set_algorithm_type(manager, AUTOMATA_ALGO_CHOOSE);
  AutomataLoc_ptr perm = new_loc(automaton);
  AutomataLoc_ptr p = new_loc(automaton);
  add(perm, perm, AND_(vars[0], vars[1]));
  add(p, p, vars[2]);
  AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
  AutomataAlgoChooser_set_permanent_location(chooser, manager, perm);
  // The permanent location's support joins every choice: {v2} and {v0, v1}
  // give 8 letters against (1 + 1)^2 products.
  auto t = static_cast<AutomataTransition_ptr>(Slist_top(AutomataLoc_get_transitions(p)));
  EXPECT_EQ(AutomataAlgoChooser_choose_from_trans(chooser, manager, t), AUTOMATA_ALGO_INTERSECT);
  // The transition alone would also choose intersection, 2 letters against 1 product, so it is
  // this size that proves the permanent location was counted.
  EXPECT_EQ(Set_GiveCardinality(AutomataAlgoChooser_get_last_support(chooser)), 3);
  // The permanent location's own support recomputed: the chooser keeps its copy.
  AutomataLoc_get_support_set(perm);
  EXPECT_EQ(AutomataAlgoChooser_choose_from_trans(chooser, manager, t), AUTOMATA_ALGO_INTERSECT);
  AutomataAlgoChooser_destroy(chooser);

  // With the intersection forced, nothing is recorded nor computed.
  AutomataManager_set_algorithm_type(manager, AUTOMATA_ALGO_INTERSECT);
  chooser = AutomataAlgoChooser_create();
  AutomataAlgoChooser_set_permanent_location(chooser, manager, perm);
  EXPECT_FALSE(chooser->has_permanent_location);
  EXPECT_EQ(AutomataAlgoChooser_choose_from_trans(chooser, manager, t), AUTOMATA_ALGO_INTERSECT);
  EXPECT_TRUE(Set_IsEmpty(AutomataAlgoChooser_get_last_support(chooser)));
  AutomataAlgoChooser_destroy(chooser);
}

TEST_F(AutomataObjectsTest, ChooserIntersectsWhenTheSupportIsTooLargeToEnumerate) {
  // Many transitions would favour the alphabet; too many variables do not.
  AutomataManager_set_algorithm_type(manager, AUTOMATA_ALGO_CHOOSE);
  AutomataLoc_ptr p = new_loc(automaton);
  AutomataLoc_ptr sink = new_loc(automaton);
  // Unlike the names in the alphabet test, these variables label real transitions, so they must be
  // declared and encoded before a label can be made from them.
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_DEFAULT);
  std::vector<node_ptr> wide;
  for (int i = 0; i <= AUTOMATA_MAX_ALPHABET_SUPPORT; ++i) {
    wide.push_back(op(DOT, Nil, numbered("w", i)));
    SymbLayer_declare_state_var(extra, wide.back(), SymbType_create(env, TAG_BOOLEAN, Nil));
  }
  // The boolean encoding takes the layer first, as the BDD encoding builds on it.
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "extra");
  BaseEnc_commit_layer(BASE_ENC(enc), "extra");
  for (node_ptr w : wide) {
    // Repeating each variable raises the number of transitions, and with it the products, without
    // widening the support.
    for (int k = 0; k < 40; ++k) add(p, sink, w);
  }
  AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
  EXPECT_EQ(AutomataAlgoChooser_choose_from_location_couple(chooser, manager, p, sink), AUTOMATA_ALGO_INTERSECT);
  AutomataAlgoChooser_destroy(chooser);
}

// ---- Package -----------------------------------------------------------------------

TEST_F(AutomataObjectsTest, PackageLogsOnlyWhenVerbose) {
  EXPECT_EQ(teld_logged(env, [&] { Automata_reset(env); }), "");
  set_verbose_level(opts, 1);
  // A reset is a quit followed by an initialisation, and the expected text fixes that order.
  EXPECT_EQ(teld_logged(env, [&] { Automata_reset(env); }),
            "Quitting the Automata package... \nInitializing the Automata package... \n");
  // Put back so that TearDown runs at the quiet level again.
  set_verbose_level(opts, 0);
}

using AutomataObjectsDeathTest = AutomataObjectsTest;

TEST_F(AutomataObjectsDeathTest, AbstractPrintingIsUnreachable) {
  // A bare abstract automaton has no printing of its own, so the call ends the process.
  // EXPECT_EXIT runs it in a child process, which leaves this one's automaton intact for the
  // second check and for TearDown.
  EXPECT_EXIT(AbstractAutomaton_print(automaton, env, stdout), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(AbstractAutomaton_print_dot(automaton, env, stdout), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

}  // namespace
