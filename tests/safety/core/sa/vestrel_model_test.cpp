// The Vestrel task over a model: the history map filled from the history
// variables the fault modes name, and the latent variables that stand for
// the latent events of a fault tree.
#include <string>

#include "checker/core/enc/BaseEnc.h"
#include "safety/core/sa/sa_model_fixture.h"

namespace {

const char* const kLatentModel =
    "MODULE main\n"
    "VAR h1 : boolean; h2 : boolean; f1 : boolean; x : 0..3;\n"
    "IVAR i : boolean;\n"
    "ASSIGN init(h1) := FALSE; next(h1) := h1 | f1;\n";

const char* const kLatentTask =
    "<vestrel><fmlist>"
    "<fm name=\"f1\" nominal_value=\"FALSE\" probability=\"0.1\" history=\"h1\"/>"
    "<fm name=\"\" nominal_value=\"FALSE\" probability=\"0.2\" history=\"h2\"><latent probability=\"0.4\"/></fm>"
    "</fmlist></vestrel>";

}  // namespace

TEST_F(SaModelTest, HistoryMapHoldsTheHistoryVariablesTheTaskNames) {
  ASSERT_TRUE(load(kLatentModel)) << problems;
  ASSERT_EQ(read_task(kLatentTask), 0);
  EXPECT_TRUE(task()->history_map.empty());
  EXPECT_EQ(CheckModelBuilt(env, 7, false, true, false, false), 0) << err_text();
  EXPECT_TRUE(VESTREL_history_vars_added(env, 7));
  EXPECT_EQ(task()->history_map.size(), 2u);
  EXPECT_EQ(VESTREL_get_name_from_history(task(), name("h1")), name("f1"));
  // The miter's form: a fault mode named by its history variable alone.
  EXPECT_EQ(VESTREL_get_name_from_history(task(), name("h2")), name("h2"));
  EXPECT_EQ(VESTREL_get_probability_from_history(task(), name("h2")), 0.2);
  EXPECT_EQ(VESTREL_get_number_from_history(task(), name("h2")), 2);
}

// Every fault mode the history map cannot take is reported, then the call
// ends as a fatal report; the map is not used.
TEST_F(SaModelTest, HistoryVariablesTheModelDoesNotHaveAreRefused) {
  ASSERT_TRUE(load(kLatentModel)) << problems;
  ASSERT_EQ(read_task("<vestrel><fmlist>"
                      "<fm name=\"f1\" nominal_value=\"TRUE\" history=\"h1\"/>"
                      "<fm name=\"f1\" nominal_value=\"FALSE\"/>"
                      "<fm name=\"nofault\" nominal_value=\"FALSE\" history=\"h1\"/>"
                      "<fm name=\"x\" nominal_value=\"FALSE\" history=\"h1\"/>"
                      "<fm name=\"f1\" nominal_value=\"FALSE\" history=\"nohist\"/>"
                      "<fm name=\"f1\" nominal_value=\"FALSE\" history=\"i\"/>"
                      "<fm name=\"f1\" nominal_value=\"FALSE\" history=\"x\"/>"
                      "<fm name=\"f1\" nominal_value=\"FALSE\" history=\"h1 h2\"/>"
                      "</fmlist></vestrel>"),
            0);
  err_text();
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { CheckModelBuilt(env, 7, false, true, false, false); }));
  const std::string messages = err_text();
  for (const char* expected : {
           "\nError: fault variable \"f1\" must have a FALSE default value\n",
           "\nError: Fault variable not found: \"nofault\"\n",
           "Error: Fault variable is not boolean: x\n",
           "History variable not found: nohist\n",
           "History variable not a state boolean var: i\n",
           "History variable not a state boolean var: x\n",
           "History variable not found: h1 h2\n",
           "VESTREL_add_history_vars: an error occured, aborting the processing\n",
       }) {
    EXPECT_NE(messages.find(expected), std::string::npos) << expected << "\nin:\n" << messages;
  }
  EXPECT_FALSE(VESTREL_history_vars_added(env, 7));
}

TEST_F(SaModelTest, LatentEventsGetOneVariablePerExpression) {
  ASSERT_TRUE(load(kLatentModel)) << problems;
  ASSERT_EQ(read_task(kLatentTask), 0);
  ASSERT_EQ(CheckModelBuilt(env, 7, false, true, false, false), 0) << err_text();
  VestrelTask_ptr t = task();

  // e1 and e3 stand for one expression; e4 is not latent; a shared event
  // is visited once.
  FaultTree_ptr e1 = ft_set_latent_prob(ft_make_leaf(env, "e1", "h1", "h1", "TRUE"), 0.3);
  FaultTree_ptr e2 = ft_set_latent_prob(ft_make_leaf(env, "e2", "h2", "h2", "TRUE"), 0.4);
  FaultTree_ptr e3 = ft_set_latent_prob(ft_make_leaf(env, "e3", "h1", "h1", "TRUE"), 0.3);
  FaultTree_ptr e4 = ft_make_leaf(env, "e4", "h2", "h2", "TRUE");
  ft_list_ptr inner = ft_list_init();
  ft_list_cons(e1, inner);
  ft_list_cons(e2, inner);
  FaultTree_ptr g = ft_make_and(env, "g", "g", inner);
  ft_list_ptr top_list = ft_list_init();
  for (FaultTree_ptr n : {g, e3, e4, e2}) ft_list_cons(n, top_list);
  FaultTree_ptr top = ft_make_or(env, "top", "top", top_list);

  VESTREL_init_ft_latent_info(t, enc, top);
  EXPECT_TRUE(t->latent.active);
  EXPECT_EQ(t->latent.var_map.size(), 2u);
  EXPECT_EQ(e1->expr, e3->expr);
  EXPECT_NE(e1->expr, "h1");
  EXPECT_NE(e2->expr, e1->expr);
  EXPECT_EQ(e4->expr, "h2");
  SymbLayer_ptr layer = SymbTable_get_layer(st, VESTREL_LATENT_LAYER);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), VESTREL_LATENT_LAYER));
  // The variables are boolean state variables the encoding knows.
  for (FaultTree_ptr e : {e1, e2}) {
    node_ptr var = SymbTable_get_symbol_from_str(st, e->expr.c_str());
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, var)) << e->expr;
    EXPECT_TRUE(SymbTable_is_symbol_bool_var(st, var)) << e->expr;
    bdd_handle b = BddEnc_expr_to_bdd(enc, var, Nil);
    EXPECT_FALSE(bdd_is_true(dd, b) || bdd_is_false(dd, b));
    bdd_free(dd, b);
  }
  // The lookups follow a latent variable to its expression.
  string_ptr l1 = name(e1->expr.c_str());
  string_ptr l2 = name(e2->expr.c_str());
  EXPECT_TRUE(VESTREL_is_internal_latent_var(t, l1));
  EXPECT_FALSE(VESTREL_is_internal_latent_var(t, name("h1")));
  EXPECT_FALSE(VESTREL_is_internal_latent_var(t, name("nobody")));
  EXPECT_EQ(VESTREL_get_name_from_history(t, l1), name("f1"));
  EXPECT_EQ(VESTREL_get_probability_from_history(t, l2), 0.2);
  EXPECT_TRUE(VESTREL_is_fault_latent(t, l2));
  EXPECT_EQ(VESTREL_get_fm_struct_from_history(t, name("nobody")), nullptr);

  VESTREL_deinit_ft_latent_info(t);
  EXPECT_FALSE(t->latent.active);
  EXPECT_EQ(SymbTable_get_layer(st, VESTREL_LATENT_LAYER), nullptr);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), VESTREL_LATENT_LAYER));
  EXPECT_FALSE(VESTREL_is_internal_latent_var(t, l1));
  EXPECT_EQ(VESTREL_get_fm_struct_from_history(t, l1), nullptr);

  // A tree without latent events makes no layer; a second init gives the
  // first state up.
  VESTREL_init_ft_latent_info(t, enc, e4);
  EXPECT_EQ(SymbTable_get_layer(st, VESTREL_LATENT_LAYER), nullptr);
  VESTREL_init_ft_latent_info(t, enc, top);
  EXPECT_EQ(t->latent.var_map.size(), 2u);
  VESTREL_init_ft_latent_info(t, enc, e4);
  EXPECT_EQ(t->latent.var_map.size(), 0u);
  EXPECT_EQ(SymbTable_get_layer(st, VESTREL_LATENT_LAYER), nullptr);
  VESTREL_deinit_ft_latent_info(t);
  ft_destroy_tree(top);
}
