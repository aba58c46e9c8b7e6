// Traces: creation, sections and where values live, iteration, step
// access, loopbacks and rigid-function values.
#include <climits>

#include "checker/core/trace/trace_fixture.h"

namespace {

// Examines single traces: the section a symbol is sorted into, the record that holds a value,
// where iterators end and which steps count as loopbacks. A test gets a trace from make() or
// Trace_create, gives it values with fill() or Trace_step_put_value, and looks at it through the
// accessors; loopbacks_text() turns the printed loopback list into a string. Whether the trace is
// thawed or frozen matters throughout: a thawed one finds loopbacks by comparing states, a frozen
// one reports those kept or forced on it.
class TraceTest : public TraceEnvTest {
 protected:
  std::string loopbacks_text(Trace_ptr t) {
    return teld_ostream_text([&](OStream_ptr out) { Trace_print_loopbacks(t, out); });
  }
};

TEST_F(TraceTest, NewTraceIsEmptyUnregisteredAndGeneric) {
  Trace_ptr t = Trace_create(st, nullptr, TRACE_TYPE_CNTEXAMPLE, lang, false);
  // Length counts transitions, not states: a new trace already has one step, so first and last
  // iterator agree while the length is 0.
  EXPECT_EQ(Trace_get_length(t), 0);
  EXPECT_TRUE(Trace_is_empty(t));
  EXPECT_EQ(Trace_get_id(t), -1);
  EXPECT_FALSE(Trace_is_registered(t));
  EXPECT_STREQ(Trace_get_desc(t), "<generic trace>");
  EXPECT_TRUE(Trace_is_thawed(t));
  EXPECT_EQ(Trace_first_iter(t), Trace_last_iter(t));
  // A private table unless volatile.
  EXPECT_NE(Trace_get_symb_table(t), st);
  EXPECT_TRUE(SymbTable_is_symbol_define(Trace_get_symb_table(t), n("d")));
  // No step is appended here, so a single stored value is enough to end emptiness.
  Trace_step_put_value(t, Trace_first_iter(t), n("x"), num(1));
  EXPECT_FALSE(Trace_is_empty(t));
  Trace_destroy(t);
}

TEST_F(TraceTest, SymbolsAreSortedIntoSectionsInLanguageOrder) {
  Trace_ptr t = make();
  std::vector<node_ptr> seen;
  TraceSymbolsIter it;
  node_ptr sym;
  Trace_symbols_iter(&it, t, ~0u);
  while (Trace_symbols_iter_fetch(&it, &sym)) seen.push_back(sym);
  // Sections come out as frozen, state and input variables, then the defines over state, input,
  // state-input and next.
  EXPECT_EQ(seen, (std::vector<node_ptr>{n("f"), n("x"), n("y"), n("i"), n("d"), n("di"), n("dsi"), n("dn")}));
  seen.clear();
  Trace_symbols_iter(&it, t, SECTS_TRANSITION);
  while (Trace_symbols_iter_fetch(&it, &sym)) seen.push_back(sym);
  EXPECT_EQ(seen, (std::vector<node_ptr>{n("di"), n("dsi"), n("dn")}));
  EXPECT_EQ(NodeList_get_length(Trace_get_s_vars(t)), 2);
  // The sf list is the two state variables x and y together with the frozen f.
  EXPECT_EQ(NodeList_get_length(Trace_get_sf_vars(t)), 3);
  EXPECT_EQ(NodeList_get_length(Trace_get_i_vars(t)), 1);
  for (int c = 1; c <= 11; ++c) {
    const TraceSection s = trace_category_to_section(c);
    // Category 1 comes back as 5, and so does 5 itself; the others up to 11 survive the way there
    // and back.
    EXPECT_EQ(trace_section_to_category(s), c == 1 ? 5 : c) << c;
  }
  EXPECT_STREQ(trace_symb_category_to_string(7), "state-input define");
  Trace_destroy(t);
}

TEST_F(TraceTest, ValuesLiveInTheirStepsAndTransitionRecords) {
  Trace_ptr t = make();
  TraceIter s1 = Trace_first_iter(t);
  TraceIter s2 = Trace_append_step(t);
  EXPECT_TRUE(Trace_step_put_value(t, s1, n("f"), num(7)));
  EXPECT_TRUE(Trace_step_put_value(t, s2, n("x"), num(2)));
  EXPECT_TRUE(Trace_step_put_value(t, s2, n("i"), T()));
  EXPECT_TRUE(Trace_step_put_value(t, s2, n("di"), F()));
  // Frozen values are shared by all steps.
  EXPECT_EQ(Trace_step_get_value(t, s2, n("f")), num(7));
  EXPECT_EQ(Trace_step_get_value(t, s2, n("di")), F());
  // The define of the transition into step 2 is held by step 1's record.
  ASSERT_NE(s1->own_record[SECT_INPUT_DEFINES - SECT_STATE_DEFINES], nullptr);
  EXPECT_EQ(s1->own_record[SECT_INPUT_DEFINES - SECT_STATE_DEFINES][0], F());
  // No transition leaves step 2 yet, so it has no record for one.
  EXPECT_EQ(s2->own_record[SECT_INPUT_DEFINES - SECT_STATE_DEFINES], nullptr);
  // Step 1's record does hold a value for di, but it belongs to the transition into step 2; asked
  // at step 1, where no transition arrives, the answer is Nil.
  EXPECT_EQ(Trace_step_get_value(t, s1, n("di")), Nil);
  EXPECT_EQ(Trace_step_get_value(t, s1, n("x")), Nil);
  // A value that does not type-check is stored all the same.
  EXPECT_FALSE(Trace_step_put_value(t, s1, n("y"), num(5)));
  EXPECT_EQ(Trace_step_get_value(t, s1, n("y")), num(5));
  // A symbol outside the language is refused; reading it is an internal error.
  EXPECT_FALSE(Trace_step_put_value(t, s1, n("nowhere"), num(1)));
  EXPECT_TRUE(reports([&] { Trace_step_get_value(t, s1, n("nowhere")); }));
  EXPECT_NE(err_text().find("symbol not in language (nowhere)"), std::string::npos);

  std::vector<std::pair<node_ptr, node_ptr>> pairs;
  TraceStepIter it;
  node_ptr sym, value;
  Trace_step_iter(&it, t, s2, SECTS_INPUT_ALL | TRACE_SECTION_MASK(SECT_STATE_VARS));
  while (Trace_step_iter_fetch(&it, &sym, &value)) pairs.emplace_back(sym, value);
  // The unassigned y is skipped although its section was asked for, and f and d stay out because
  // the mask leaves their sections out.
  EXPECT_EQ(pairs, (std::vector<std::pair<node_ptr, node_ptr>>{{n("x"), num(2)}, {n("i"), T()}, {n("di"), F()}}));
  EXPECT_FALSE(Trace_step_iter_fetch(nullptr, &sym, &value));
  Trace_destroy(t);
}

// The first step has no transition into it: a define of one is refused
// instead of being written to a record that does not exist.
TEST_F(TraceTest, TransitionValueIntoTheFirstStepIsRefused) {
  Trace_ptr t = make();
  for (const char* define : {"di", "dsi", "dn"}) {
    EXPECT_FALSE(Trace_step_put_value(t, Trace_first_iter(t), n(define), T())) << define;
    EXPECT_EQ(Trace_step_get_value(t, Trace_first_iter(t), n(define)), Nil) << define;
  }
  TraceStepIter it;
  node_ptr sym, value;
  Trace_step_iter(&it, t, Trace_first_iter(t), ~0u);
  // The mask covers all sections, so an empty iteration shows that the refused values were not
  // stored elsewhere in the step.
  EXPECT_FALSE(Trace_step_iter_fetch(&it, &sym, &value));
  Trace_destroy(t);
}

// Step numbers outside 1..length+2 give the end iterator rather than a
// walk off either end of the list.
TEST_F(TraceTest, IthIterNamesStepsAndNeverWalksOffTheList) {
  Trace_ptr t = make();
  fill(t, {0, 1, 2, 3, 4});
  std::vector<TraceIter> steps;
  for (TraceIter it = Trace_first_iter(t); !TraceIter_is_end(it); it = TraceIter_get_next(it)) steps.push_back(it);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(Trace_ith_iter(t, i), steps[static_cast<std::size_t>(i - 1)]) << i;
  // Five steps make 6 the first number past the end. INT_MAX and INT_MIN are there for the
  // arithmetic on the index, which must not overflow.
  for (int i : {6, 7, 100, INT_MAX, 0, -1, INT_MIN}) EXPECT_EQ(Trace_ith_iter(t, i), TRACE_END_ITER) << i;
  EXPECT_EQ(TraceIter_get_prev(Trace_first_iter(t)), TRACE_END_ITER);
  Trace_destroy(t);
}

TEST_F(TraceTest, LoopbacksOfThawedFrozenAndSimulationTraces) {
  Trace_ptr t = make();
  // The states are (1, T), (2, T), (3, F), (2, T) for x and y. The fourth equals the second, which
  // makes step 2 the one loopback.
  fill(t, {1, 2, 3, 2}, {true, true, false, true});
  TraceIter s1 = Trace_ith_iter(t, 1), s2 = Trace_ith_iter(t, 2), s4 = Trace_ith_iter(t, 4);
  EXPECT_FALSE(Trace_step_is_loopback(t, s1));
  EXPECT_TRUE(Trace_step_is_loopback(t, s2));
  EXPECT_FALSE(Trace_step_is_loopback(t, s4));  // the last step never is
  EXPECT_FALSE(Trace_step_is_loopback(t, TRACE_END_ITER));
  EXPECT_EQ(Trace_get_loopback_count(t), 1);

  Trace_freeze(t);
  // Freezing does not carry over the loopback found by comparing states; from here on, loopbacks
  // have to be forced.
  EXPECT_FALSE(Trace_has_loopback(t));
  Trace_step_force_loopback(t, s2);
  EXPECT_EQ(err_text(), "");
  Trace_step_force_loopback(t, s1);
  // Step 1 holds x 1 and the last state x 2, hence the warning. It does not stop the loopback from
  // being set, as the next check shows.
  EXPECT_EQ(err_text(), "WARNING: state not a loopback state\n");
  EXPECT_TRUE(Trace_step_is_loopback(t, s1));
  // Indices are zero-based here: 1 means step 2, 2 means step 3, which has no loopback, and 9 lies
  // past the end.
  EXPECT_TRUE(Trace_validate_loopback(t, 1));
  EXPECT_FALSE(Trace_validate_loopback(t, 2));
  EXPECT_FALSE(Trace_validate_loopback(t, 9));
  TraceIter from = s2;
  // The search includes the step it starts from, so beginning at step 2 finds index 1 and leaves
  // the iterator there. With a null pointer it begins at the first step and finds index 0.
  EXPECT_EQ(Trace_get_first_loopback_from(t, &from), 1);
  EXPECT_EQ(from, s2);
  EXPECT_EQ(Trace_get_first_loopback_from(t, nullptr), 0);
  EXPECT_EQ(loopbacks_text(t), "The available loopbacks are: 0, 1. \n");

  Trace_set_type(t, TRACE_TYPE_SIMULATION);
  // Just the type has changed, yet a simulation reports no loopbacks, even those forced before.
  EXPECT_FALSE(Trace_has_loopback(t));
  EXPECT_EQ(loopbacks_text(t), "The trace does not contain any loopback. \n");
  Trace_destroy(t);
}

TEST_F(TraceTest, PrintLoopbacksListsZeroBasedIndices) {
  Trace_ptr t = make();
  fill(t, {5, 1, 5, 2, 5});
  // The last state, x 5, also occurs at steps 1 and 3, printed as 0 and 2. The last step itself,
  // index 4, is not listed.
  EXPECT_EQ(loopbacks_text(t), "The available loopbacks are: 0, 2. \n");
  Trace_destroy(t);
}

// A thawed trace whose last state repeats twice keeps the first of its
// loops once frozen; a frozen one keeps its own, one without repeats none.
TEST_F(TraceTest, FreezingOnTheFirstLoopbackKeepsOneLoop) {
  Trace_ptr t = make();
  fill(t, {5, 1, 5, 2, 5});
  Trace_freeze_on_first_loopback(t);
  EXPECT_TRUE(Trace_is_frozen(t));
  EXPECT_EQ(loopbacks_text(t), "The available loopbacks are: 0. \n");
  // Moving replaces the loop at index 0 instead of adding a second one. The freeze that follows
  // meets an already frozen trace and must leave index 2 in place.
  Trace_move_loopback(t, Trace_ith_iter(t, 3));
  Trace_freeze_on_first_loopback(t);
  EXPECT_EQ(loopbacks_text(t), "The available loopbacks are: 2. \n");
  Trace_destroy(t);

  Trace_ptr u = make();
  fill(u, {1, 2, 3});
  Trace_freeze_on_first_loopback(u);
  EXPECT_TRUE(Trace_is_frozen(u));
  EXPECT_FALSE(Trace_has_loopback(u));
  Trace_destroy(u);
}

TEST_F(TraceTest, RigidFunctionValuesKeepTheFirst) {
  Trace_ptr t = make();
  // The application g(1), built as a function node over an argument list that ends in Nil.
  node_ptr app = op(NFUNCTION, n("g"), op(CONS, num(1), Nil));
  EXPECT_TRUE(Trace_rigidfunctions_put_value(t, app, num(3)));
  EXPECT_TRUE(Trace_rigidfunctions_put_value(t, app, num(3)));
  // Repeating the same value is accepted, a different one is refused. Neither adds an entry, so
  // the list below has length 1.
  EXPECT_FALSE(Trace_rigidfunctions_put_value(t, app, num(4)));
  NodeList_ptr values = Trace_rigidfunctions_get_values(t);
  ASSERT_EQ(NodeList_get_length(values), 1);
  node_ptr eq = static_cast<node_ptr>(NodeList_get_elem_at(values, NodeList_get_first_iter(values)));
  // Entries are equations with the application on the left and its value on the right; cdr takes
  // the value. The list belongs to the caller, who destroys it, unlike the nodes in it.
  EXPECT_EQ(cdr(eq), num(3));
  NodeList_destroy(values);
  Trace_destroy(t);
}

TEST_F(TraceTest, LanguageLeavesOutArtifactLayersAndBits) {
  SymbLayer_ptr art = SymbTable_create_layer(st, "artifacts", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(art, n("hidden"), SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbTable_layer_add_to_class(st, "artifacts", "Artifacts Class");
  SymbLayer_declare_state_var(layer, op(BIT, n("w"), NODE_FROM_INT(0)), SymbType_create(env, TAG_BOOLEAN, Nil));
  // The names must be in lang before make() builds the trace from it; otherwise their absence
  // would prove nothing about layers or bits.
  NodeList_append(lang, n("hidden"));
  NodeList_append(lang, op(BIT, n("w"), NODE_FROM_INT(0)));
  Trace_ptr t = make();
  EXPECT_FALSE(Trace_symbol_in_language(t, n("hidden")));
  EXPECT_FALSE(Trace_symbol_in_language(t, op(BIT, n("w"), NODE_FROM_INT(0))));
  // Coverage fails because lang now names two symbols that the trace left out.
  EXPECT_FALSE(Trace_covers_language(t, lang));
  Trace_destroy(t);
  t = Trace_create_allow_bits(st, "b", TRACE_TYPE_CNTEXAMPLE, lang, true);
  EXPECT_TRUE(Trace_symbol_in_language(t, op(BIT, n("w"), NODE_FROM_INT(0))));
  Trace_destroy(t);
}

TEST_F(TraceTest, TypeNamesAndDescriptions) {
  const std::pair<TraceType, const char*> cases[] = {
      {TRACE_TYPE_CNTEXAMPLE, "Counterexample"}, {TRACE_TYPE_SIMULATION, "Simulation"},
      {TRACE_TYPE_EXECUTION, "Execution"},       {TRACE_TYPE_INDUCTION_SEQUENCE, "Induction Sequence"},
      {TRACE_TYPE_UNSPECIFIED, "Unspecified"},
  };
  for (auto& [type, name] : cases) EXPECT_STREQ(TraceType_to_string(env, type), name);
  // 9 is none of the enumerators, so the conversion reports an internal error instead of returning
  // a name.
  EXPECT_TRUE(reports([&] { TraceType_to_string(env, static_cast<TraceType>(9)); }));
  EXPECT_NE(err_text().find("unexpected trace type. (9)"), std::string::npos);
  Trace_ptr t = make();
  Trace_set_desc(t, "other");
  EXPECT_STREQ(Trace_get_desc(t), "other");
  Trace_set_desc(t, nullptr);
  EXPECT_STREQ(Trace_get_desc(t), "<generic trace>");
  Trace_destroy(t);
}

}  // namespace
