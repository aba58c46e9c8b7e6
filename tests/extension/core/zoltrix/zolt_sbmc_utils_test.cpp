// The records and utilities of SMT SBMC: time indices, names that carry a
// per-environment identifier and never get cut, the node-info and
// state-variable records, the formula to check (justice as G F conjuncts,
// compassion refused), the variables the simple paths compare, the
// loop-variable layer, and counterexamples read from the solver's model
// (inputs one step later, the loop-back where l selects it).
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/wff/wff.h"
#include "teld_test_capture.h"
#include "zolt_sbmc_fixture.h"

namespace {

// The tests below compare exact texts that depend on these names and on the order of the two
// JUSTICE lines. The integer n has no finite range, and x, b, i and f cover the scalar, boolean,
// input and frozen kinds of variable.
const char* const kSbmcUtilsModel =
    "MODULE main\n"
    "VAR x : 0..3; b : boolean; n : integer;\n"
    "IVAR i : boolean;\n"
    "FROZENVAR f : boolean;\n"
    "INIT x = 0\n"
    "TRANS next(x) = (i ? (x + 1) mod 4 : x)\n"
    "JUSTICE b\n"
    "JUSTICE x = 2\n";

class ZoltSbmcUtilsTest : public ZoltSbmcTest {
 protected:
  node_ptr p() { return name("b"); }
};

TEST_F(ZoltSbmcUtilsTest, TimeIndicesAndTheirNames) {
  // The indices 0 and 1 are taken by L and E, so model state k sits at index k + 2: state 3 is at
  // 5, and model_k turns 5 back into 3.
  EXPECT_EQ(zolt_sbmc_L_state(), 0);
  EXPECT_EQ(zolt_sbmc_E_state(), 1);
  EXPECT_EQ(zolt_sbmc_real_k(3), 5);
  EXPECT_EQ(zolt_sbmc_model_k(5), 3);
  // The last case lies above the largest signed 32-bit number. Its text is 4000000002 - 2 =
  // 4000000000, which a signed conversion would turn negative.
  const std::vector<std::pair<unsigned, std::string>> cases = {
      {0, "L"}, {1, "E"}, {2, "0"}, {5, "3"}, {4000000002U, "4000000000"}};
  for (const auto& [t, text] : cases) {
    char* s = zolt_sbmc_real_k_string(t);
    EXPECT_EQ(std::string(s), text);
    // The string is allocated for the caller, who releases it with MMfree.
    MMfree(s);
  }
}

TEST_F(ZoltSbmcUtilsTest, EachEnvironmentNamesItsFirstCheckZero) {
  model(kSbmcUtilsModel);
  // The count stands at -1 before the first check, because creating the state variables raises it
  // before any name is made. That is how the first check gets 0.
  EXPECT_EQ(zolt_sbmc_get_unique_id(env), -1);
  node_ptr f = node(OP_GLOBAL, p());
  encode(f, true);
  EXPECT_EQ(text_of(zolt_sbmc_state_vars_get_l_var(vars)), "0_#LTL_l");
  EXPECT_EQ(text_of(zolt_sbmc_state_vars_get_LoopExists_var(vars)), "0_#LTL_LoopExists");
  EXPECT_EQ(text_of(simple_path), "0_#LTL_ass_SimplePath");
  EXPECT_EQ(text_of(zolt_sbmc_state_vars_get_LastState_var(vars)), "0_#LTL_LastState");
  EXPECT_EQ(text_of(tv(f, 0)), "0_#LTL_t0");
  // The auxiliary variable of G b is kept in the record of the operand b, not in that of G b. It
  // draws on the same counter as the translation variables, so it is t1 after t0.
  EXPECT_EQ(text_of(sbmc_node_info_get_aux_G_node(info(p()))), "0_#LTL_t1");
  // Encoding the same formula again yields new names: the identifier moves on to 1, while the
  // counter behind #LTL_t starts at 0 again.
  encode(f, true);
  EXPECT_EQ(text_of(zolt_sbmc_state_vars_get_l_var(vars)), "1_#LTL_l");
  EXPECT_EQ(text_of(tv(f, 0)), "1_#LTL_t0");
  // A second environment counts from the start: its nodes never meet the
  // first one's count.
  drop();
  restart();
  model(kSbmcUtilsModel);
  encode(node(OP_GLOBAL, p()), true);
  EXPECT_EQ(text_of(zolt_sbmc_state_vars_get_l_var(vars)), "0_#LTL_l");
  // A reset goes back to the state before any check, -1 and not 0, so two increments lead to 1.
  zolt_sbmc_reset_unique_id(env);
  EXPECT_EQ(zolt_sbmc_get_unique_id(env), -1);
  zolt_sbmc_increment_unique_id(env);
  zolt_sbmc_increment_unique_id(env);
  EXPECT_EQ(zolt_sbmc_get_unique_id(env), 1);
}

TEST_F(ZoltSbmcUtilsTest, FreshNamesOfAnyLengthAndRedefinitions) {
  model(kSbmcUtilsModel);
  SymbLayer_ptr own = SymbTable_create_layer(st, "sbmc names", SYMB_LAYER_POS_BOTTOM);
  // Brings the identifier from -1 to 0, since no state-variable record is created here that would
  // do it. The names below start with 0_ for this reason.
  zolt_sbmc_increment_unique_id(env);
  // "#LTL_t4000000000" needs 17 bytes with its end: no fixed buffer cuts it
  // or ends the program.
  unsigned counter = 4000000000U;
  array_t* fresh = nullptr;
  ASSERT_TRUE(guarded([&] { fresh = zolt_sbmc_n_fresh_state_vars(env, own, 3, &counter); }));
  // The counter is passed by address and moves on by the number of variables made, so a later call
  // continues without a clash. It stays unsigned past the signed range.
  EXPECT_EQ(counter, 4000000003U);
  ASSERT_EQ(array_n(fresh), 3);
  EXPECT_EQ(text_of(array_fetch(node_ptr, fresh, 0)), "0_#LTL_t4000000000");
  EXPECT_EQ(text_of(array_fetch(node_ptr, fresh, 2)), "0_#LTL_t4000000002");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, array_fetch(node_ptr, fresh, 1)));
  EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_var_type(st, array_fetch(node_ptr, fresh, 1))));
  // The array belongs to the caller. The variables named in it stay declared in the layer.
  array_free(fresh);
  const std::string long_name(300, 'v');
  node_ptr v = Nil;
  ASSERT_TRUE(guarded([&] { v = zolt_sbmc_add_new_state_variable(env, own, long_name.c_str()); }));
  EXPECT_EQ(text_of(v), "0_" + long_name);
  // The same name again is the redefinition report.
  EXPECT_NE(report([&] { zolt_sbmc_add_new_state_variable(env, own, long_name.c_str()); }), "");

  // Depth 2: variable 0 to the front of pd0, 1 and 2 each to the front of
  // pdx.
  SbmcNodeInfo record = sbmc_alloc_node_info();
  // The depth must be set before the allocation, which reads it from the record to decide how many
  // variables to make: depth 2 gives three, for the depths 0, 1 and 2.
  sbmc_node_info_set_past_depth(record, 2);
  NodeList_ptr pd0 = NodeList_create();
  NodeList_ptr pdx = NodeList_create();
  // An entry already in the list shows the direction of insertion: the new variable has to appear
  // before b.
  NodeList_append(pd0, p());
  counter = 0;
  ASSERT_TRUE(guarded([&] { zolt_sbmc_allocate_trans_vars(env, record, own, pd0, pdx, &counter); }));
  array_t* trans = sbmc_node_info_get_trans_vars(record);
  ASSERT_EQ(array_n(trans), 3);
  EXPECT_EQ(names(items(pd0)), "0_#LTL_t0,b");
  EXPECT_EQ(names(items(pdx)), "0_#LTL_t2,0_#LTL_t1");
  NodeList_destroy(pd0);
  NodeList_destroy(pdx);
  sbmc_node_info_free(record);
}

TEST_F(ZoltSbmcUtilsTest, RecordsStartEmptyAndFreeWhatTheyHold) {
  model(kSbmcUtilsModel);
  SbmcNodeInfo record = sbmc_alloc_node_info();
  EXPECT_EQ(sbmc_node_info_get_past_depth(record), 0U);
  EXPECT_EQ(sbmc_node_info_get_trans_vars(record), nullptr);
  // The array of vectors exists from the start with one empty entry for time 0, so code that looks
  // at the first vector finds null rather than reading past the end.
  ASSERT_EQ(array_n(sbmc_node_info_get_trans_bes(record)), 1);
  EXPECT_EQ(array_fetch(array_t*, sbmc_node_info_get_trans_bes(record), 0), nullptr);
  EXPECT_EQ(sbmc_node_info_get_aux_F_node(record), Nil);
  EXPECT_EQ(sbmc_node_info_get_aux_G_node(record), Nil);
  EXPECT_EQ(sbmc_node_info_get_aux_F_trans(record), nullptr);
  EXPECT_EQ(sbmc_node_info_get_aux_G_trans(record), nullptr);
  // Whatever the record holds goes with it when the map is cleared (the
  // sanitizer sees a leak).
  array_insert(array_t*, sbmc_node_info_get_trans_bes(record), 0, array_alloc(node_ptr, 2));
  sbmc_node_info_set_aux_G_trans(record, array_alloc(node_ptr, 1));
  sbmc_node_info_set_past_trans_vars(record, array_alloc(node_ptr, 1));
  hash_ptr records = new_assoc();
  insert_assoc(records, p(), record);
  // An entry may have no record at all, and clearing the map has to cope with the null.
  insert_assoc(records, name("x"), nullptr);
  clear_assoc_and_free_entries(records, sbmc_node_info_free_func);
  // Clearing empties the table but does not free it: it can still be searched, and needs its own
  // free_assoc.
  EXPECT_EQ(find_assoc(records, p()), nullptr);
  free_assoc(records);

  zolt_sbmc_state_vars sv = zolt_sbmc_state_vars_create(env);
  // Creating the record is what starts a new check, so it alone has moved the identifier from -1
  // to 0.
  EXPECT_EQ(zolt_sbmc_get_unique_id(env), 0);
  EXPECT_EQ(zolt_sbmc_state_vars_get_env(sv), env);
  for (NodeList_ptr list :
       {zolt_sbmc_state_vars_get_trans_state_vars(sv), zolt_sbmc_state_vars_get_translation_vars_pd0(sv),
        zolt_sbmc_state_vars_get_translation_vars_pdx(sv), zolt_sbmc_state_vars_get_translation_vars_aux(sv),
        zolt_sbmc_state_vars_get_formula_state_vars(sv), zolt_sbmc_state_vars_get_formula_input_vars(sv),
        zolt_sbmc_state_vars_get_simple_path_system_vars(sv)}) {
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(NodeList_is_empty(list));
  }
  EXPECT_EQ(zolt_sbmc_state_vars_get_l_var(sv), Nil);
  EXPECT_EQ(zolt_sbmc_state_vars_get_LoopExists_var(sv), Nil);
  EXPECT_EQ(zolt_sbmc_state_vars_get_LastState_var(sv), Nil);
  // A setter keeps what it is given and leaves the old list to the caller.
  NodeList_ptr old = zolt_sbmc_state_vars_get_trans_state_vars(sv);
  NodeList_ptr mine = NodeList_create();
  zolt_sbmc_state_vars_set_trans_state_vars(sv, mine);
  EXPECT_EQ(zolt_sbmc_state_vars_get_trans_state_vars(sv), mine);
  NodeList_destroy(old);
  zolt_sbmc_state_vars_destroy(sv);
  // Destroying null is allowed, which lets clean-up code call this without a test.
  zolt_sbmc_state_vars_destroy(nullptr);
}

TEST_F(ZoltSbmcUtilsTest, TheRecordPrintsTenLines) {
  model(kSbmcUtilsModel);
  node_ptr f = node(AND, node(OP_FUTURE, p()), node(OP_PREC, name("i")));
  encode(f, true);
  // The transition relation's variables are entered by hand and before the search for relevant
  // variables, which starts the simple-path list from them. That gives x, b and then the input i
  // from the formula. b occurs in both sources but is listed once, hence three.
  NodeList_append(zolt_sbmc_state_vars_get_trans_state_vars(vars), name("x"));
  NodeList_append(zolt_sbmc_state_vars_get_trans_state_vars(vars), p());
  ASSERT_TRUE(guarded([&] { zolt_sbmc_find_relevant_vars(env, vars, fsm, f); }));
  // One counter numbers the three translation lists together, so t0 to t4 each appear in just one
  // of them. New variables go to the front, which is why the first list reads t3, t2, t0.
  EXPECT_EQ(teld_written_text([&](std::FILE* out) { zolt_sbmc_state_vars_print(vars, out); }),
            "The 2 state variables in transition relation are: x,b\n"
            "The l variable is: 0_#LTL_l\n"
            "The LoopExists variable is: 0_#LTL_LoopExists\n"
            "The LastState variable is: 0_#LTL_LastState\n"
            "Translation state variables at depth 0 are: 0_#LTL_t3,0_#LTL_t2,0_#LTL_t0\n"
            "Translation state variables at depth d>0 are: 0_#LTL_t1\n"
            "Translation state variables for aux translation are: 0_#LTL_t4\n"
            "State variables in formula are: b\n"
            "Input variables in formula are: i\n"
            "The 3 system variables in the simple path constraint are: x,b,i\n");
}

TEST_F(ZoltSbmcUtilsTest, RelevantVariablesSortStateInputAndFrozen) {
  model(kSbmcUtilsModel);
  zolt_sbmc_state_vars sv = zolt_sbmc_state_vars_create(env);
  NodeList_append(zolt_sbmc_state_vars_get_trans_state_vars(sv), name("n"));
  NodeList_append(zolt_sbmc_state_vars_get_trans_state_vars(sv), p());
  // The formula holds a state variable, a frozen one and an input below X and a negation, so the
  // search has to pass through temporal and boolean operators alike. The frozen f shows up in none
  // of the three lists.
  node_ptr f = node(UNTIL, node(AND, p(), name("f")), node(OP_NEXT, node(NOT, name("i"))));
  ASSERT_TRUE(guarded([&] { zolt_sbmc_find_relevant_vars(env, sv, fsm, f); }));
  EXPECT_EQ(names(items(zolt_sbmc_state_vars_get_formula_state_vars(sv))), "b");
  EXPECT_EQ(names(items(zolt_sbmc_state_vars_get_formula_input_vars(sv))), "i");
  // The transition relation's variables come first in their own order, then those the formula
  // adds. b is already there, so only i is new.
  EXPECT_EQ(names(items(zolt_sbmc_state_vars_get_simple_path_system_vars(sv))), "n,b,i");
  // A second call starts from empty lists.
  ASSERT_TRUE(guarded([&] { zolt_sbmc_find_relevant_vars(env, sv, fsm, expr("x = 2")); }));
  EXPECT_EQ(names(items(zolt_sbmc_state_vars_get_formula_state_vars(sv))), "x");
  EXPECT_EQ(names(items(zolt_sbmc_state_vars_get_formula_input_vars(sv))), "");
  // The transition list is left as it was, so n and b return, while i from the first formula is
  // gone and x takes its place.
  EXPECT_EQ(names(items(zolt_sbmc_state_vars_get_simple_path_system_vars(sv))), "n,b,x");
  zolt_sbmc_state_vars_destroy(sv);
}

TEST_F(ZoltSbmcUtilsTest, TheFormulaToCheckAddsJusticeAndRefusesCompassion) {
  model(kSbmcUtilsModel);
  Prop_ptr prop = Prop_create_partial(env, expr("b"), Prop_Ltl);
  // The justice constraints are read from the machine attached to the property, so it must be set
  // before the formula is made.
  Prop_set_scalar_sexp_fsm(prop, fsm);
  node_ptr got = Nil;
  ASSERT_TRUE(guarded([&] { got = zolt_sbmc_make_boolean_formula(env, prop); }));
  // The property b is negated, because a path that satisfies the result is a counterexample. Each
  // justice constraint then adds one G F conjunct, in the order of the model.
  EXPECT_EQ(text_of(got), "((!b &  G ( F b)) &  G ( F x = 2))");
  Prop_destroy(prop);
  // In negation normal form: the negation reaches the atoms.
  prop = Prop_create_partial(env, node(OP_GLOBAL, node(IMPLIES, p(), node(OP_NEXT, node(NOT, p())))), Prop_Ltl);
  Prop_set_scalar_sexp_fsm(prop, fsm);
  ASSERT_TRUE(guarded([&] { got = zolt_sbmc_make_boolean_formula(env, prop); }));
  // The property is G (b -> X !b). Its negation is F (b & !X !b), and moving the inner negation
  // through X cancels it against the one on b, leaving F (b & X b).
  EXPECT_EQ(text_of(got), "(( F (b &  X b) &  G ( F b)) &  G ( F x = 2))");
  Prop_destroy(prop);

  // The compassion pair needs a model of its own, and the earlier one has to go before main can be
  // read again.
  restart();
  model("MODULE main\nVAR b : boolean; c : boolean;\nCOMPASSION (b, c)\n");
  prop = Prop_create_partial(env, node(OP_GLOBAL, p()), Prop_Ltl);
  Prop_set_scalar_sexp_fsm(prop, fsm);
  // The report leaves the call early without a formula. The property is still the test's to
  // destroy.
  const std::string text = report([&] { zolt_sbmc_make_boolean_formula(env, prop); });
  EXPECT_NE(text.find("core/zoltrix/bmc/sbmc/sbmcUtils:"), std::string::npos) << text;
  EXPECT_NE(text.find(": Compassion not handled"), std::string::npos) << text;
  Prop_destroy(prop);
}

TEST_F(ZoltSbmcUtilsTest, TheLoopVariableLayerIsAddedOnceAndRemoved) {
  model(kSbmcUtilsModel);
  auto layers_named = [&](const char* wanted) {
    int count = 0;
    NodeList_ptr layers = SymbTable_get_layers(st);
    ListIter it;
    NODE_LIST_FOREACH(layers, it) {
      // The comparison counts as 0 or 1, so the sum is the number of layers with that name. A
      // replaced layer that was left behind would show as 2.
      count += std::string(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it)))) == wanted;
    }
    return count;
  };
  ASSERT_TRUE(guarded([&] { zolt_sbmc_add_loop_variable(fsm, zenc); }));
  EXPECT_EQ(text_of(zolt_sbmc_loop_var_name_get(env)), "0_#ZOLT_SBMC_LTL_l");
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(zenc), ZOLT_SBMC_LOOP_VAR_LAYER));
  EXPECT_TRUE(SymbTable_is_layer_in_class(st, ZOLT_SBMC_LOOP_VAR_LAYER, ZOLT_SBMC_ARTIFACTS_CLASS));
  // Adding again replaces the layer and its variable.
  ASSERT_TRUE(guarded([&] { zolt_sbmc_add_loop_variable(fsm, zenc); }));
  EXPECT_EQ(layers_named(ZOLT_SBMC_LOOP_VAR_LAYER), 1);
  // The layer keeps its fixed name, but the variable takes the next identifier, so the old and the
  // new variable are told apart by name.
  EXPECT_EQ(text_of(zolt_sbmc_loop_var_name_get(env)), "1_#ZOLT_SBMC_LTL_l");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, zolt_sbmc_loop_var_name_get(env)));
  // Another environment holds no loop variable of this one.
  MarvoEnv_ptr other = MarvoEnv_create();
  EXPECT_EQ(zolt_sbmc_loop_var_name_get(other), Nil);
  EXPECT_EQ(zolt_sbmc_get_unique_id(other), -1);
  MarvoEnv_destroy(other);
  // Booleanising a scalar equation commits the boolean encoding's layers to
  // the BDD encoding: the removal takes the layer out of it too, or the BDD
  // encoding would keep a destroyed layer (the sanitizer sees it at the
  // end).
  ASSERT_TRUE(guarded([&] { ZoltEnc_assert_expr(zenc, at(expr("x = 2"), 0)); }));
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), ZOLT_SBMC_LOOP_VAR_LAYER));
  ASSERT_TRUE(guarded([&] { zolt_sbmc_remove_loop_variable(fsm, zenc); }));
  EXPECT_EQ(layers_named(ZOLT_SBMC_LOOP_VAR_LAYER), 0);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(zenc), ZOLT_SBMC_LOOP_VAR_LAYER));
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), ZOLT_SBMC_LOOP_VAR_LAYER));
  // The remembered name is cleared together with the layer, so nobody can pick up a variable that
  // is no longer declared.
  EXPECT_EQ(zolt_sbmc_loop_var_name_get(env), Nil);
}

TEST_F(ZoltSbmcUtilsTest, CounterexamplesShowInputsOneStepLaterAndLoopWhereLSelects) {
  model(kSbmcUtilsModel);
  encode(node(OP_GLOBAL, p()), true);
  node_ptr l_var = zolt_sbmc_state_vars_get_l_var(vars);
  NodeList_ptr symbols = NodeList_create();
  for (const char* v : {"x", "b", "n", "i", "f"}) NodeList_append(symbols, name(v));
  const int k = 3;
  // Step s: x = s, b on odd steps, n = 10 s, i on even steps, f throughout.
  auto path = [&](int loop_step) {
    // Clears the previous path, whose values for l would contradict the new ones.
    ZoltEnc_reset_assertions(zenc);
    for (int s = 0; s <= k; ++s) {
      const int t = zolt_sbmc_real_k(s);
      const std::string state = "x = " + std::to_string(s) + " & n = " + std::to_string(10 * s) +
                                (s % 2 == 1 ? " & b" : " & !b") + (s % 2 == 0 ? " & i" : " & !i") + " & f";
      ZoltEnc_assert_expr(zenc, at(expr(state.c_str()), t));
      // l is fixed at each step, true at loop_step and false elsewhere, so the solver has no
      // freedom to place a loop. With -1 no step matches and the path has no loop.
      ZoltEnc_assert_expr(zenc, s == loop_step ? at(l_var, t) : ExprMgr_not(em, at(l_var, t)));
    }
    return ZoltEnc_solve(zenc) == ZOLT_SAT;
  };
  for (int loop_step : {-1, 2}) {
    SCOPED_TRACE(loop_step);
    Trace_ptr trace = Trace_create(st, "t", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    ASSERT_TRUE(guarded([&] {
      // The model can be read only after a satisfiable answer, so the solving comes directly
      // before the trace is filled.
      ASSERT_TRUE(path(loop_step));
      Zolt_Sbmc_Utils_fill_cntexample(zenc, l_var, k, trace);
    }));
    // The length counts transitions: k = 3 stands for the four states that the loop below visits.
    EXPECT_EQ(Trace_get_length(trace), k);
    EXPECT_TRUE(Trace_is_frozen(trace));
    int s = 0;
    for (TraceIter it = Trace_first_iter(trace); !TraceIter_is_end(it); it = TraceIter_get_next(it), ++s) {
      EXPECT_EQ(text_of(Trace_step_get_value(trace, it, name("x"))), std::to_string(s));
      EXPECT_EQ(text_of(Trace_step_get_value(trace, it, name("n"))), std::to_string(10 * s));
      EXPECT_EQ(Trace_step_get_value(trace, it, p()), s % 2 == 1 ? T() : F());
      EXPECT_EQ(Trace_step_get_value(trace, it, name("f")), T());
      // The input read at step s - 1 leads into step s; the one read at
      // the last step is not shown.
      EXPECT_EQ(Trace_step_get_value(trace, it, name("i")), s == 0 ? Nil : ((s - 1) % 2 == 0 ? T() : F())) << s;
    }
    if (loop_step < 0) {
      EXPECT_FALSE(Trace_has_loopback(trace));
    } else {
      // l at step 2: the loop-back is at trace step 2 (counted from 1), the
      // model step the last one copies.
      EXPECT_TRUE(Trace_step_is_loopback(trace, Trace_ith_iter(trace, loop_step)));
      EXPECT_EQ(Trace_get_loopback_count(trace), 1);
    }
    Trace_destroy(trace);
  }

  const int before = TraceMgr_get_size(MarvoEnv_get_trace_mgr(env));
  // Empties the captured output, so that the text read further down starts with what the printing
  // call writes.
  out_text();
  Trace_ptr shown = nullptr;
  ASSERT_TRUE(guarded([&] {
    ASSERT_TRUE(path(1));
    // The function makes the trace itself and registers it with the trace manager, which grows by
    // one. The test therefore does not destroy it, unlike the traces it created above.
    shown = Zolt_Sbmc_Utils_generate_and_print_cntexample(zenc, symbols, l_var, k, "ignored");
  }));
  EXPECT_EQ(TraceMgr_get_size(MarvoEnv_get_trace_mgr(env)), before + 1);
  // The title passed in does not reach the trace, whose description is fixed.
  EXPECT_EQ(std::string(Trace_get_desc(shown)), "ZOLT SBMC Counterexample");
  // rfind with start position 0 can match only at the beginning, so the result 0 means that the
  // output opens with this line.
  EXPECT_EQ(out_text().rfind("-- as demonstrated by the following execution sequence\n", 0), 0U);
  NodeList_destroy(symbols);
}

}  // namespace
