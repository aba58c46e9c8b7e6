// Failure-variable predicates and the collectors of the variables they
// accept: in formulas, in the symbol table and as BDD cubes.
#include <string>
#include <vector>

#include "checker/core/node/kinds.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/sa_model_fixture.h"

namespace {

bool any_name(MarvoEnv_ptr, const char*) { return true; }
// Of the names in the test model this accepts f1 and f2 and rejects a, b and i. An empty name is
// rejected too, since its first character is the terminator.
bool f_name(MarvoEnv_ptr, const char* name) { return name[0] == 'f'; }

class SaFailureVarsTest : public SaModelTest {
 protected:
  void SetUp() override {
    SaModelTest::SetUp();
    ASSERT_TRUE(load("MODULE main\nVAR a : boolean; b : boolean; f1 : boolean; f2 : boolean;\nIVAR i : boolean;\n"))
        << problems;
  }
  void TearDown() override {
    // The lists handed to names() are released here, before the base fixture takes down the rest.
    for (Olist_ptr l : lists) Olist_destroy(l);
    SaModelTest::TearDown();
  }
  // Takes over the list: it is recorded for TearDown to destroy, so a test must neither destroy it
  // nor pass the same list twice. The elements are rendered in list order, duplicates kept.
  std::vector<std::string> names(Olist_ptr list) {
    lists.push_back(list);
    std::vector<std::string> out;
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
      out.push_back(text_of(static_cast<node_ptr>(Oiter_element(it))));
    }
    return out;
  }
  std::vector<Olist_ptr> lists;
};

using Names = std::vector<std::string>;

TEST_F(SaFailureVarsTest, FormulaListsEveryAcceptedOccurrenceInOrder) {
  node_ptr f1 = qualified("f1"), f2 = qualified("f2"), a = qualified("a");
  // f2 & (a | f1) -> f1: the left operand first, f1 twice.
  node_ptr formula = op(IMPLIES, op(AND, f2, op(OR, a, f1)), f1);
  // The walk meets f2, then a, which f_name rejects, then the f1 under the OR, and last the f1
  // right of the implication.
  EXPECT_EQ(names(ComputeVariableListExpr(env, formula, f_name, nullptr)), (Names{"f2", "f1", "f1"}));
  // Appended to a given list.
  Olist_ptr given = Olist_create();
  Olist_append(given, a);
  EXPECT_EQ(names(ComputeVariableListExpr(env, f2, any_name, given)), (Names{"a", "f2"}));
  // Leaves give an empty list, and a bare atom is never offered.
  node_ptr atom = NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(name("f1")), Nil);
  // any_name accepts everything, so an empty result here comes from the walk itself and not from
  // the predicate. The AND of two atoms shows that this also holds below a connective.
  for (node_ptr leaf : {num(3), atom, T(), op(AND, atom, atom)}) {
    EXPECT_EQ(names(ComputeVariableListExpr(env, leaf, any_name, nullptr)), Names{}) << text_of(leaf);
  }
}

TEST_F(SaFailureVarsTest, NameFragmentPredicates) {
  struct Case {
    const char* name;
    bool future_failure;
    bool define_future;
  };
  // The second name stops one letter short of the fragment and matches neither predicate; the last
  // holds both fragments, so the two predicates do not exclude each other.
  for (const Case& c : std::vector<Case>{{"x_def_failure_1", true, false},
                                         {"x_def_futur", false, false},
                                         {"m.x_def_future", false, true},
                                         {"_def_failure_def_future", true, true}}) {
    EXPECT_EQ(is_future_failure_var(env, c.name), c.future_failure) << c.name;
    EXPECT_EQ(is_define_future_failure_var(env, c.name), c.define_future) << c.name;
  }
}

TEST_F(SaFailureVarsTest, TaskPredicatesAndFaultConfigurations) {
  // No task read: nothing is a failure.
  EXPECT_FALSE(is_failure_var(env, "f1"));
  EXPECT_FALSE(is_fault_var(env, "a"));
  // Fault modes a and b, with histories f1 and f2.
  ASSERT_EQ(read_task("<vestrel><fmlist>"
                      "<fm name=\"a\" nominal_value=\"FALSE\" history=\"f1\"/>"
                      "<fm name=\"b\" nominal_value=\"FALSE\" history=\"f2\"/>"
                      "</fmlist></vestrel>"),
            0);
  ASSERT_EQ(CheckModelBuilt(env, 7, false, true, false, false), 0) << err_text();
  EXPECT_TRUE(is_failure_var(env, "f1"));
  EXPECT_FALSE(is_failure_var(env, "a"));
  EXPECT_TRUE(is_fault_var(env, "b"));
  EXPECT_FALSE(is_fault_var(env, "f2"));
  // f1 is declared before f2, so the reversed listing puts f2 first.
  EXPECT_EQ(names(ComputeVariableListEnv(env, is_failure_var, nullptr)), (Names{"f2", "f1"}));
  // Each history variable is replaced by its fault mode and the compared value is kept: f1 = TRUE
  // becomes a = TRUE, and f2 = TRUE becomes b = TRUE.
  node_ptr config = op(AND, op(EQUAL, qualified("f1"), T()), op(EQUAL, qualified("f2"), T()));
  node_ptr mapped = Nil;
  ASSERT_TRUE(guarded([&] { mapped = fault_config_map_history(env, config); }));
  EXPECT_EQ(text_of(mapped), "(a = TRUE & b = TRUE)");
  // With no history variable to replace, the same node comes back.
  EXPECT_EQ(fault_config_map_history(env, T()), T());
}

TEST_F(SaFailureVarsTest, SymbolTableListsInReverseOfStateThenInputOrder) {
  EXPECT_EQ(names(ComputeVariableListEnv(env, any_name, nullptr)), (Names{"i", "f2", "f1", "b", "a"}));
}

TEST_F(SaFailureVarsTest, BddListAndCubes) {
  node_ptr vars = Nil;
  bdd_handle cube = nullptr, rest = nullptr;
  // With the last argument false only the count and the list are produced; both cubes stay null,
  // so there is nothing to free but the list.
  EXPECT_EQ(ComputeVariableListBdd(enc, f_name, &vars, &cube, &rest, false), 2);
  EXPECT_EQ(cube, nullptr);
  EXPECT_EQ(rest, nullptr);
  EXPECT_EQ(text_of(vars), text_of(op(CONS, qualified("f2"), op(CONS, qualified("f1"), Nil))));
  // The list must be freed before the next call overwrites vars.
  free_list(nodes, vars);
  EXPECT_EQ(ComputeVariableListBdd(enc, f_name, &vars, &cube, &rest, true), 2);
  free_list(nodes, vars);
  // Starts from TRUE, so an empty list of names would give TRUE.
  auto conj = [&](std::vector<const char*> vs, bool negated) {
    node_ptr c = T();
    for (const char* v : vs) c = op(AND, c, negated ? op(NOT, qualified(v)) : qualified(v));
    return c;
  };
  // The support of the conjunction is the cube of the variables it depends on. The intermediate
  // BDD is freed here, while the returned handle is the caller's to free.
  auto support_of = [&](std::vector<const char*> vs) {
    bdd_handle b = BddEnc_expr_to_bdd(enc, conj(vs, false), Nil);
    bdd_handle s = bdd_support(dd, b);
    bdd_free(dd, b);
    return s;
  };
  bdd_handle failures = support_of({"f1", "f2"});
  bdd_handle others = support_of({"a", "b", "i"});
  // BDDs are canonical within one manager, so comparing handles compares the functions.
  EXPECT_EQ(cube, failures);
  EXPECT_EQ(rest, others);
  // Nothing failed: every failure bit FALSE; the empty cube gives TRUE.
  bdd_handle none = get_bdd_not_failed_from_cube(enc, cube);
  bdd_handle expected = BddEnc_expr_to_bdd(enc, conj({"f1", "f2"}, true), Nil);
  EXPECT_EQ(none, expected);
  bdd_handle t = bdd_true(dd);
  bdd_handle from_true = get_bdd_not_failed_from_cube(enc, t);
  EXPECT_TRUE(bdd_is_true(dd, from_true));
  // Equal handles, such as failures and cube, still carry one reference each, so every name is
  // freed once.
  for (bdd_handle b : {failures, others, cube, rest, none, expected, t, from_true}) bdd_free(dd, b);
}

}  // namespace
