// Flattening a model: processes and their selector, assignments in the
// variable table, what a failure leaves behind, lax parsing, and the
// compiler package's build checks.
#include <gtest/gtest.h>

#include "flat_model_fixture.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/trace/TraceMgr.h"

namespace {

// Runs small model texts through the flattener and checks what it leaves in the symbol table, the
// flat hierarchy, the instance tree, the message streams and the record `cmps`. A test calls
// `flatten`, which gives 0 on success and 1 on failure, and then looks symbols up by qualified
// name. `restart` separates models within a test, except where carrying on in the same session
// after a failure is the point. The build-check test flattens nothing: it sets flags of `cmps` one
// by one, so its expectations hold only in that order. `cmps` is shared by every environment,
// which the last test relies on.
class FlattenModelTest : public FlatModelTest {};

TEST_F(FlattenModelTest, AProcessGetsTheSelectorAndRunningDefines) {
  ASSERT_EQ(flatten("MODULE q(v)\nASSIGN\n  next(v) := !v;\n"
                    "MODULE main\nVAR\n  x : boolean;\n  p : process q(x);\n"),
            0)
      << err_text();
  node_ptr selector = qualified("_process_selector_");
  ASSERT_TRUE(SymbTable_is_symbol_input_var(st, selector));
  char* type = SymbType_sprint(SymbTable_get_var_type(st, selector), printer);
  EXPECT_EQ(std::string(type), "{main, p}");
  // The printed type belongs to the caller, who frees it with MMfree; the expectation has already
  // copied it into a std::string.
  MMfree(type);
  EXPECT_TRUE(SymbTable_is_symbol_define(st, qualified("running")));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, qualified("p.running")));
  // Symbols of the top instance carry no prefix, so its define is plain `running`, even though the
  // selector's value for it is `main`.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, qualified("main.running")));
  EXPECT_EQ(text_of(SymbTable_get_define_body(st, qualified("p.running"))), "_process_selector_ = p");
  // A process that does not run keeps x.
  node_ptr next_x = NodeMgr_find_node(nodes, NEXT, qualified("x"), Nil);
  // q assigns its parameter v, but the assignment is filed under the actual variable: v stands for
  // x, so next(v) := !v is found under next(x), guarded by p.running.
  EXPECT_EQ(text_of(FlatHierarchy_lookup_assign(flat(), next_x)), "case\np.running : !x;\nTRUE : x;\nesac");
  EXPECT_TRUE(has(err_text(), "WARNING *** Processes are still supported, but deprecated.      ***\n"));
}

// Each row must fail with 1 and have its fragment in the report. Rows three and four reach the
// same report by different ways: two plain instances both assign next(x), while two processes both
// assign init(x), which no `running` guard separates.
TEST_F(FlattenModelTest, ReportsOfFlatteningNameTheirCause) {
  struct Case {
    const char* model;
    const char* report;
  } cases[] = {
      {"MODULE q\nMODULE main\nVAR\n  p : process q;\nDEFINE\n  running := TRUE;\n",
       "operational symbol \"running\" is redefined by a user"},
      {"MODULE q\nMODULE main\nVAR\n  p : process q;\nIVAR\n  _process_selector_ : boolean;\n",
       "operational symbol \"_process_selector_\" is redefined by a user"},
      {"MODULE c(v)\nASSIGN\n  next(v) := !v;\nMODULE main\nVAR\n  x : boolean;\n  a : c(x);\n  b : c(x);\n",
       "variable is assigned more than once: x"},
      {"MODULE c(v)\nASSIGN\n  init(v) := TRUE;\nMODULE main\nVAR\n  x : boolean;\n  a : process c(x);\n"
       "  b : process c(x);\n",
       "variable is assigned more than once: x"},
      {"MODULE main\nVAR\n  x : boolean;\nINIT x = 3\n", "Type System Violation detected"},
  };
  for (const Case& c : cases) {
    restart();
    EXPECT_EQ(flatten(c.model), 1) << c.model;
    // Reading the error text also uses it up, as the bare err_text() calls in other tests rely on,
    // so it is read once and kept for both the check and the failure message.
    const std::string text = err_text();
    EXPECT_TRUE(has(text, c.report)) << c.model << text;
  }
  // Under processes two next assignments nest over `running`.
  restart();
  ASSERT_EQ(flatten("MODULE c(v)\nASSIGN\n  next(v) := !v;\nMODULE main\nVAR\n  x : boolean;\n"
                    "  a : process c(x);\n  b : process c(x);\n"),
            0)
      << err_text();
  // The later instance b ends up outermost. The selector has one value at a time, so at most one
  // guard is true: with b selected x flips through the first branch, with a through the second,
  // and with main neither holds and x keeps its value.
  EXPECT_EQ(text_of(FlatHierarchy_lookup_assign(flat(), NodeMgr_find_node(nodes, NEXT, qualified("x"), Nil))),
            "case\nb.running : !x;\na.running : !x;\nTRUE : x;\nesac");
}

TEST_F(FlattenModelTest, AFailureUndoesTheFlatteningAndLeavesTheRestStanding) {
  // A second layer with its own constant shows that the undo removes the model's layer alone and
  // not whatever else the table holds.
  SymbLayer_ptr other = SymbTable_create_layer(st, "other", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_constant(other, atom_named("kept"));
  cmp_struct_set_read_model(cmps);
  HrcNode_ptr root = static_cast<HrcNode_ptr>(MarvoEnv_get_value(env, ENV_HRC_HIERARCHY));
  // INIT x = 3 is a type error, which can be found only once x has a type, so there are
  // declarations to take back.
  ASSERT_EQ(flatten("MODULE c\nVAR\n  y : boolean;\nMODULE main\nVAR\n  x : boolean;\n  k : c;\nINIT x = 3\n"), 1);
  EXPECT_FALSE(SymbTable_has_layer(st, "model"));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, qualified("x")));
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, atom_named("kept")));
  EXPECT_EQ(flat(), nullptr);
  // The root node is emptied in place, not replaced: the pointer taken before the failure stays
  // valid, but has no children and no name.
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_HRC_HIERARCHY), root);
  EXPECT_TRUE(HrcNode_is_leaf(root));
  EXPECT_EQ(HrcNode_get_name(root), Nil);
  EXPECT_FALSE(cmp_struct_get_flatten_hrc(cmps));
  EXPECT_TRUE(cmp_struct_get_read_model(cmps));
  // The environment is not reset: the same session flattens a sound model.
  err_text();
  // This works only if the failed run freed the layer name "model" and the name x.
  ASSERT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\nINIT x\n"), 0) << err_text();
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, qualified("x")));
  EXPECT_TRUE(SymbTable_has_layer(st, "other"));
  EXPECT_TRUE(cmp_struct_get_flatten_hrc(cmps));
  EXPECT_TRUE(cmp_struct_get_hrc_built(cmps));
  EXPECT_STREQ(SymbTable_get_default_layers_class_name(st), "Model Class");
  EXPECT_TRUE(SymbTable_is_layer_in_class(st, "model", "Model Class"));
  // Flattening again fails and leaves the first model as it was.
  FlatHierarchy_ptr first = flat();
  err_text();
  // Calls the flattener directly, without reading a model again, so the refusal concerns the
  // hierarchy that is already flattened. The undo of a failed run must not touch the results of
  // the earlier, successful one.
  EXPECT_EQ(CompileFlatten_flatten_duz(env, true), 1);
  EXPECT_NE(err_text(), "");
  EXPECT_EQ(flat(), first);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, qualified("x")));
  EXPECT_EQ(HrcNode_get_name(root), atom_named("main"));
  EXPECT_NE(lookup_module_hash(env, atom_named("main")), Nil);
}

TEST_F(FlattenModelTest, TheModelLayerIsRegisteredForTraces) {
  // The trace package gives every environment its manager.
  auto traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
  ASSERT_NE(traces, nullptr);
  // The failing model goes first, so that a registration left behind by it would show before the
  // good model registers the same layer name.
  EXPECT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\nINIT x = 3\n"), 1);
  EXPECT_FALSE(TraceMgr_is_layer_registered(traces, "model"));
  ASSERT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\n"), 0) << err_text();
  EXPECT_TRUE(TraceMgr_is_layer_registered(traces, "model"));
}

TEST_F(FlattenModelTest, LaxParsingWithSyntaxErrorsKeepsThePartialTreeAndFails) {
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", true);
  ASSERT_EQ(read_model("MODULE main\nVAR\n  x : boolean;\nINIT x\nTRANS x +\nINVAR x\n"), 0) << err_text();
  ASSERT_NE(Parser_get_syntax_errors_list(env), Nil);
  // Drops the parser's own messages, because the next check compares the whole text and not a
  // fragment.
  err_text();
  EXPECT_EQ(CompileFlatten_flatten_duz(env, true), 1);
  EXPECT_EQ(err_text(),
            "\nWarning! Syntax errors have been found, no flattening is possible.\n"
            "However, as option 'parser_is_lax' is set, a partial construction\nof the HRC was done.\n"
            "This allows you to dump the HRC.\n");
  // The two flags part here: the tree counts as built while the flattening does not, so code that
  // needs the flat model must test the second.
  EXPECT_TRUE(cmp_struct_get_hrc_built(cmps));
  EXPECT_FALSE(cmp_struct_get_flatten_hrc(cmps));
  EXPECT_EQ(flat(), nullptr);
  HrcNode_ptr root = static_cast<HrcNode_ptr>(MarvoEnv_get_value(env, ENV_HRC_HIERARCHY));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(HrcNode_get_name(root), atom_named("main"));
  EXPECT_EQ(HrcNode_get_state_vars_num(root), 1);
}

TEST_F(FlattenModelTest, WarningsOfTheFlattening) {
  ASSERT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\nCOMPASSION (x, !x)\n"), 0) << err_text();
  EXPECT_EQ(out_text(),
            "WARNING *** The model contains COMPASSION declarations.        ***\n"
            "WARNING *** Full fairness is not yet fully supported in Marvo. ***\n"
            "WARNING *** Currently, COMPASSION declarations are only        ***\n"
            "WARNING *** supported for BDD-based LTL Model Checking.        ***\n"
            "WARNING *** Results of CTL Model Checking and of Bounded       ***\n"
            "WARNING *** Model Checking may be wrong.                       ***\n");
  restart();
  opt_disable_syntactic_checks(opts);
  // The same INIT x = 3 that is a type violation in the tests above is accepted once the checks
  // are off; the warning is the only sign of it.
  ASSERT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\nINIT x = 3\n"), 0) << err_text();
  EXPECT_EQ(out_text(), "WARNING *** Input model well-formance check skipped ***\n");
  // A tree with processes is of no use: it goes.
  restart();
  ASSERT_EQ(flatten("MODULE q\nMODULE main\nVAR\n  p : process q;\n"), 0) << err_text();
  EXPECT_TRUE(has(out_text(),
                  "WARNING *** The model contains PROCESSes or ISAs. ***\n"
                  "WARNING *** The HRC hierarchy will not be usable. ***\n"));
  // Flattening returned 0, yet the tree's entry is gone, so a reader of ENV_HRC_HIERARCHY must
  // expect null even after a success.
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_HRC_HIERARCHY), nullptr);
}

TEST_F(FlattenModelTest, BuildChecksNameTheMissingStep) {
  // Runs a check against a temporary stream and joins status and text, so a passing, silent check
  // gives "0:" and a failing one "1:" followed by its message.
  auto hint = [&](auto check) {
    int status = 0;
    const std::string text = teld_written_text([&](std::FILE* f) { status = check(f); });
    return std::to_string(status) + ":" + text;
  };
  const std::string no_model = "1:A model must be read before. Use the \"read_model\" command.\n";
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_flat_model_was_built(env, e, false); }), no_model);
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_model_was_built(env, e, true); }), no_model);
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_bool_model_was_built(env, e, false); }), no_model);
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_model_layer_is_in_bddenc(env, e); }), no_model);
  // With a null stream the check still returns its status and has nowhere to print.
  EXPECT_EQ(Compile_check_if_flattening_was_built(env, nullptr), 1);
  cmp_struct_set_read_model(cmps);
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_encoding_was_built(env, e); }),
            "1:The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  cmp_struct_set_flatten_hrc(cmps);
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_flat_model_was_built(env, e, true); }),
            "1:The flat model must be built before (Use the command \"build_flat_model\")\n");
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_model_was_built(env, e, false); }),
            "1:The variables must be built before. Use the \"encode_variables\" command.\n");
  set_cone_of_influence(opts);
  // The last argument tells whether the model must really exist. With cone of influence on,
  // building is put off, so false accepts a model that is not built yet, while true still refuses
  // it below.
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_flat_model_was_built(env, e, false); }), "0:");
  cmp_struct_set_encode_variables(cmps);
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_model_was_built(env, e, false); }), "0:");
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_model_was_built(env, e, true); }),
            "1:Model construction was delayed due to the use of Cone Of Influence.\n"
            "Use the command \"build_model -f\" to force the model construction.\n");
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_bool_model_was_built(env, e, true); }),
            "1:The boolean model must be built before.\n"
            "(Use the command \"build_boolean_model -f\" as Cone Of Influence is enabled.)\n");
  unset_cone_of_influence(opts);
  // The same missing boolean model as before, but with the option off the advice names the command
  // without -f.
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_bool_model_was_built(env, e, true); }),
            "1:The boolean model must be built before.\n(Use the command \"build_boolean_model\")\n");
  // Without cone of influence nothing counts as delayed, so false no longer excuses the missing
  // model, although the variables are encoded.
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_model_was_built(env, e, false); }),
            "1:A model must be built before. Use the \"build_model\" command.\n");
  cmp_struct_set_build_model(cmps);
  EXPECT_EQ(hint([&](std::FILE* e) { return Compile_check_if_model_was_built(env, e, false); }), "0:");
}

TEST_F(FlattenModelTest, QuitReleasesTheCompilersEntriesAndThePrivateRecordIsRestored) {
  ASSERT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\n"), 0) << err_text();
  // A private environment for a sub-problem keeps the main record aside.
  cmp_struct_ptr main_record = cmps;
  // Must be taken before CInit_init, which points the shared `cmps` at a new record for the inner
  // environment.
  cmp_struct_ptr saved = cmps;
  MarvoEnv_ptr inner = MarvoEnv_create();
  CInit_init(inner);
  EXPECT_NE(cmps, main_record);
  EXPECT_FALSE(cmp_struct_get_flatten_hrc(cmps));
  CInit_end(inner);
  MarvoEnv_destroy(inner);
  // CInit_end leaves null and does not bring back the outer record, so the caller has to restore
  // it before using the outer environment again.
  EXPECT_EQ(cmps, nullptr);
  cmps = saved;
  EXPECT_TRUE(cmp_struct_get_flatten_hrc(cmps));
  Compile_quit(env);
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY));
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_BOOLEANIZE_HASH));
  EXPECT_EQ(cmps, nullptr);
  // Compile_quit dropped the record and the package's entries, so the package is set up again for
  // whatever still uses `env` after the test body.
  Compile_init(env);
}

}  // namespace
