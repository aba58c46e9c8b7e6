// The ordering analysis: its registry and names, the dynamic subtrees of
// ordering implicants, the ordering graph, and whole analyses on models
// whose event needs one failure before the other, either order, or both
// together, checked against the orders of the model's runs.
#include <string>
#include <vector>

#include "checker/core/compile/compile.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/fmea/fmeaOrder.h"
#include "safety/core/sa/kesp.h"
#include "safety/core/sa/saFmea.h"
#include "safety/core/sa/sa_model_fixture.h"
#include "safety/core/sa/utils/saUtils.h"

namespace {

bool shows_text(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Failures f and g (they stay once they happen) and m.f of a submodule;
// first records whether f happened strictly before g.
std::string order_model(const std::string& event) {
  // next(first) looks at the current f and g. If f fails in step 1 and g in step 2, state 1 has f
  // without g, so first is already TRUE in state 2, where f & g first holds. If both fail in one
  // step, or g fails earlier, f & !g never holds and first stays FALSE. The event text becomes the
  // definition of tle.
  return "MODULE main\n"
         "VAR f : boolean; g : boolean; first : boolean; m : sub;\n"
         "ASSIGN init(f) := FALSE; init(g) := FALSE; init(first) := FALSE;\n"
         "  next(f) := f ? TRUE : {TRUE, FALSE}; next(g) := g ? TRUE : {TRUE, FALSE};\n"
         "  next(first) := first | (f & !g);\n"
         "DEFINE tle := " +
         event +
         ";\n"
         "MODULE sub\n"
         "VAR f : boolean;\n";
}

class FmeaOrderTest : public SaModelTest {
 protected:
  // The vectors are cleared because one test calls TearDown itself between cases; a second run
  // must not destroy the same lists and trees again. They are released before the base class takes
  // down its environment.
  void TearDown() override {
    for (lsList l : lists) fmea_lsDestroy(l);
    for (FaultTree_ptr t : trees) ft_destroy_tree(t);
    lists.clear();
    trees.clear();
    SaModelTest::TearDown();
  }
  // Returns false at the first step that fails. The machines are stored in the environment before
  // the task is read, and the built model is checked last.
  bool load_model(const std::string& event) {
    if (!load(order_model(event))) return false;
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    if (read_task("<vestrel><fmlist><fm name=\"f\" nominal_value=\"FALSE\" history=\"f\"/>"
                  "<fm name=\"g\" nominal_value=\"FALSE\" history=\"g\"/></fmlist></vestrel>") != 0) {
      return false;
    }
    return CheckModelBuilt(env, 7, false, true, false, false) == 0;
  }
  // Each name becomes a literal with the value TRUE. The list belongs to the fixture, which
  // destroys it in TearDown, so callers must not.
  lsList cut(std::initializer_list<const char*> names) {
    lsList l = fmea_lsCreate();
    for (const char* n : names) {
      ImplicantLiteral literal{};
      std::snprintf(literal.name, sizeof literal.name, "%s", n);
      std::snprintf(literal.value, sizeof literal.value, "TRUE");
      fmea_lsNewEnd(l, &literal, sizeof literal, nullptr);
    }
    lists.push_back(l);
    return l;
  }
  // One ordering implicant: (order variable printed, value) pairs.
  lsList implicant(const std::vector<std::pair<std::string, std::string>>& literals) {
    lsList l = fmea_lsCreate();
    for (const auto& [order, value] : literals) {
      ImplicantLiteral literal{};
      std::snprintf(literal.name, sizeof literal.name, "%s", order.c_str());
      std::snprintf(literal.value, sizeof literal.value, "%s", value.c_str());
      fmea_lsNewEnd(l, &literal, sizeof literal, nullptr);
    }
    lists.push_back(l);
    return l;
  }
  // The static tree: an OR over one AND gate per cut set.
  FaultTree_ptr static_tree(int cut_sets) {
    // The gates have no inputs, so shape prints an untouched one as "AND()", which tells it apart
    // from the dynamic gates built during a test.
    ft_list_ptr gates = ft_list_init();
    for (int i = 0; i < cut_sets; ++i) gates = ft_list_cons(ft_make_and(env, "static", "", ft_list_init()), gates);
    FaultTree_ptr t = ft_make_or(env, "Top_Level_Event", "", gates);
    trees.push_back(t);
    return t;
  }
  // The tree's shape: gates with their types and inputs, events by name.
  std::string shape(FaultTree_ptr t) {
    if (ft_get_type(t) == FT_TYPE_BASIC) return ft_get_name(t);
    // The table is indexed by the numeric gate type, so it has to follow the order of the FT_TYPE
    // constants. Basic events have returned before this point. Gate names are left out, so two
    // trees that differ only in naming have the same shape.
    const char* kinds[] = {"", "", "AND", "PAND", "OR", "NULL"};
    std::string s = std::string(kinds[ft_get_type(t)]) + "(";
    ft_list_ptr c = ft_get_children(t);
    for (int i = 0; c != nullptr && i < ft_list_get_size(c); ++i) s += (i > 0 ? "," : "") + shape(ft_list_get(c, i));
    return s + ")";
  }
  std::vector<lsList> lists;
  std::vector<FaultTree_ptr> trees;
};

TEST_F(FmeaOrderTest, RegistryAndNames) {
  ASSERT_TRUE(load_model("f & g")) << problems;
  // Without a registry the queries for order and comparison variables answer false and the list is
  // null. Auxiliary names are told by their form, so "x_def_failure" is recognised even now.
  EXPECT_FALSE(is_order_var(env, "anything"));
  EXPECT_FALSE(is_comparison_var(env, "anything"));
  EXPECT_TRUE(is_auxiliary_var(env, "x_def_failure"));
  EXPECT_FALSE(is_auxiliary_var(env, "f"));
  EXPECT_EQ(OrderPackage_order_vars(env), nullptr);

  OrderPackage_Init(env);
  node_ptr module = Nil;
  ASSERT_TRUE(guarded([&] { module = OrderPackage_make_monitor(env, cut({"m.f", "f", "g"})); }));
  EXPECT_NE(module, Nil);
  const auto* cons = OrderPackage_cons_vars(env);
  // Three literals give three consistency variables and 3*2/2 = 3 order variables, one for each
  // unordered pair.
  ASSERT_EQ(cons->size(), 3u);
  // The dot of m.f becomes an underscore in the variable's name, followed by the value and a
  // number counted from 1.
  EXPECT_EQ(text_of((*cons)[0].var), "m_f_#_TRUE_#_1_consistency_aux");
  const auto* orders = OrderPackage_order_vars(env);
  ASSERT_EQ(orders->size(), 3u);
  // Each literal is paired with those after it in the cut set, so the pairs follow the order of
  // the names given to cut.
  const std::pair<std::string, std::string> pairs[] = {{"m.f", "f"}, {"m.f", "g"}, {"f", "g"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*orders)[i].first_name, pairs[i].first);
    EXPECT_EQ((*orders)[i].second_name, pairs[i].second);
    EXPECT_TRUE(is_order_var(env, text_of((*orders)[i].order).c_str()));
    EXPECT_TRUE(is_order_var(env, text_of((*orders)[i].order_aux).c_str()));
    EXPECT_TRUE(is_comparison_var(env, text_of((*orders)[i].comparison).c_str()));
    // The auxiliary twin of an order variable answers to both queries, whereas the order variable
    // itself is not auxiliary.
    EXPECT_TRUE(is_auxiliary_var(env, text_of((*orders)[i].order_aux).c_str()));
    EXPECT_FALSE(is_auxiliary_var(env, text_of((*orders)[i].order).c_str()));
  }
  EXPECT_EQ(text_of((*orders)[2].order), "f_#_TRUE_#_g_#_TRUE_#_3_order");
  // The constituents of an order variable; an unknown name leaves them.
  std::string a = "-", x = "-", b = "-", y = "-";
  get_order_var_constituents(env, "nothing", &a, &x, &b, &y);
  EXPECT_EQ(a + x + b + y, "----");
  get_order_var_constituents(env, text_of((*orders)[2].order).c_str(), &a, &x, &b, &y);
  EXPECT_EQ(a + x + b + y, "fTRUEgTRUE");
  // The name is copied out before OrderPackage_Quit, so that the check after it does not read from
  // the registry.
  const std::string first = text_of((*orders)[0].order);
  OrderPackage_Quit(env);
  EXPECT_FALSE(is_order_var(env, first.c_str()));
}

TEST_F(FmeaOrderTest, DynamicSubtreesAndTheOrderingGraph) {
  ASSERT_TRUE(load_model("f & g")) << problems;
  OrderPackage_Init(env);
  lsList fg = cut({"f", "g"});
  ASSERT_TRUE(guarded([&] { OrderPackage_make_monitor(env, fg); }));
  const std::string order = text_of(OrderPackage_order_vars(env)->front().order);
  VestrelTask_ptr t = task();
  // Starting both counters above zero shows that they are advanced from the caller's value and not
  // restarted: the four calls below name their subtrees from fault_cfg_5 to fault_cfg_8.
  int cfg = 4;
  int gates = 7;
  FaultTree_ptr child = ft_make_and(env, "static", "", ft_list_init());
  trees.push_back(child);

  Set_t before = Set_MakeSingleton(implicant({{order, "before"}}));
  FaultTree_ptr sub = PrimesSet2DynamicFT(t, before, fg, child, &cfg, &gates);
  trees.push_back(sub);
  EXPECT_STREQ(ft_get_name(sub), "fault_cfg_5");
  EXPECT_EQ(shape(sub), "PAND(E1,E2)");
  EXPECT_EQ(gates, 7) << "the single gate's name is given back";

  // The order variable stands for the pair (f, g), so "after" means that g comes first. The gate
  // stays a PAND and only its inputs swap, with E1 for f and E2 for g.
  Set_t after = Set_MakeSingleton(implicant({{order, "after"}}));
  sub = PrimesSet2DynamicFT(t, after, fg, child, &cfg, &gates);
  trees.push_back(sub);
  EXPECT_EQ(shape(sub), "PAND(E2,E1)");

  Set_t simult = Set_MakeSingleton(implicant({{order, "simult"}}));
  sub = PrimesSet2DynamicFT(t, simult, fg, child, &cfg, &gates);
  trees.push_back(sub);
  // Failing together is expressed as both orders holding at once, an AND over two PANDs. The gate
  // counter goes from 7 to 9, while a single PAND leaves it where it was.
  EXPECT_EQ(shape(sub), "AND(PAND(E1,E2),PAND(E2,E1))");
  EXPECT_STREQ(ft_get_name(sub), "fault_cfg_7");
  EXPECT_EQ(gates, 9);

  // An implicant without literals sets no order, so the static gate itself comes back under a new
  // name. It is already in trees and must not be added again, or TearDown would destroy it twice.
  Set_t none = Set_MakeSingleton(implicant({}));
  EXPECT_EQ(PrimesSet2DynamicFT(t, none, fg, child, &cfg, &gates), child);
  EXPECT_STREQ(ft_get_name(child), "fault_cfg_8");

  out_text();
  // lists.back() is the empty implicant made for none, which holds only while no other list is
  // built in between. The set thus has one ordered and one unconstrained member, printed as 1) and
  // 2).
  Set_t both = Set_AddMember(Set_Copy(after), lists.back());
  print_ordering_graph(env, nullptr, both);
  const std::string graph = out_text();
  EXPECT_TRUE(shows_text(graph, "\n************  ORDERING ANALYSIS OUTPUT  **********\n")) << graph;
  EXPECT_TRUE(shows_text(graph, "\n1) -------------------------\n    g = TRUE  **before**  f = TRUE\n")) << graph;
  EXPECT_TRUE(shows_text(graph, "\n2) -------------------------\n\n    [No constraint on possible orderings]\n"))
      << graph;
  for (Set_t s : {before, after, simult, none, both}) Set_ReleaseSet(s);
  OrderPackage_Quit(env);
}

TEST_F(FmeaOrderTest, CutSetsWithoutOrderingKeepTheirInputs) {
  ASSERT_TRUE(load_model("f & g")) << problems;
  FaultTree_ptr tree = static_tree(3);
  // A null cut set has nothing to order: each result is the static gate at the same position,
  // renamed with the next number. The gates still belong to tree, so they are not added to trees.
  lsList cuts[3] = {nullptr, nullptr, nullptr};
  FaultTree_ptr out[3] = {};
  int cfg = 0, gates = 0;
  EXPECT_EQ(compute_orderings(env, fsm, qualified("tle"), cuts, 3, tree, out, &cfg, &gates), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i], ft_list_get(ft_get_children(tree), i));
    EXPECT_EQ(std::string(ft_get_name(out[i])), "fault_cfg_" + std::to_string(i + 1));
  }
  EXPECT_FALSE(SymbTable_has_layer(st, SA_COMPARISON_LAYER));
}

// Whole analyses: the orders the subtree admits are the orders of the
// runs that reach the event with both failures (f strictly first, g
// strictly first, or both in one step).
TEST_F(FmeaOrderTest, AnalysesGiveTheOrdersOfTheRuns) {
  struct Case {
    const char* event;
    const char* shape;  // of the subtree of the cut set {f, g}
  };
  // With first the only order left is f before g. With !first either g comes before f or both fail
  // in one step, hence an OR over these two. Plain f & g admits all three orders, which is no
  // constraint, so the static gate "AND()" is kept.
  const Case cases[] = {
      {"f & g & first", "PAND(E1,E2)"},
      {"f & g & !first", "OR(PAND(E2,E1),AND(PAND(E1,E2),PAND(E2,E1)))"},
      {"f & g", "AND()"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load_model(c.event)) << problems;
    FaultTree_ptr tree = static_tree(1);
    lsList cuts[1] = {cut({"f", "g"})};
    FaultTree_ptr out[1] = {};
    int cfg = 0, gates = 0;
    int status = -1;
    out_text();
    ASSERT_TRUE(
        guarded([&] { status = compute_orderings(env, fsm, qualified("tle"), cuts, 1, tree, out, &cfg, &gates); }));
    EXPECT_EQ(status, 0);
    const std::string listing = out_text();
    ASSERT_NE(out[0], nullptr) << listing;
    // A newly built subtree has to be released by the fixture, but the static gate goes with its
    // own tree and would otherwise be destroyed twice.
    if (out[0] != ft_list_get(ft_get_children(tree), 0)) trees.push_back(out[0]);
    EXPECT_EQ(shape(out[0]), c.shape) << c.event << "\n" << listing;
    EXPECT_TRUE(shows_text(listing, "ORDERING ANALYSIS OUTPUT")) << listing;
    EXPECT_FALSE(SymbTable_has_layer(st, SA_COMPARISON_LAYER));
    EXPECT_EQ(OrderPackage_order_vars(env), nullptr);
    // Each case needs a fresh environment, since a model is loaded into it. The closing SetUp also
    // leaves one for the TearDown that the framework runs after the test.
    TearDown();
    SetUp();
  }
}

TEST_F(FmeaOrderTest, AnErrorLeavesNoComparisonLayer) {
  ASSERT_TRUE(load_model("f & g")) << problems;
  FaultTree_ptr tree = static_tree(1);
  // "nowhere" is no variable of the model, so the analysis ends with a fatal report. The
  // comparison layer and the registry must be gone on this way out too, just as after a normal
  // return.
  lsList cuts[1] = {cut({"f", "nowhere"})};
  FaultTree_ptr out[1] = {};
  int cfg = 0, gates = 0;
  EXPECT_FALSE(ErrorMgr_protect(
      errmgr, [&] { compute_orderings(env, fsm, qualified("tle"), cuts, 1, tree, out, &cfg, &gates); }));
  err_text();
  out_text();
  EXPECT_FALSE(SymbTable_has_layer(st, SA_COMPARISON_LAYER));
  EXPECT_EQ(OrderPackage_order_vars(env), nullptr);
}

}  // namespace
