// Formula trees built from LTL expressions: polarity map, expansion of
// implications and equivalences, refused operators that leave nothing
// behind, and the expressions rebuilt from trees.
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/whole_env_fixture.h"
#include "extension/core/cores/cores.h"

namespace {

// Formula trees are built from expressions, and their text, polarities and rebuilt expressions are
// checked. The tests make expressions with op, atom and num, pass them to
// property_utils_build_cformula and turn trees back with property_utils_build_sexpr. Rebuilt
// expressions are compared by pointer, which works because equal expressions are one shared node.
// A test destroys the trees it gets, and where a polarity map was filled, the tree goes before the
// map.
class CoresBuildTest : public WholeEnvTest {
 protected:
  node_ptr a = nullptr, b = nullptr, c = nullptr;
  // The base class sets up first, because the atoms are made in the environment it creates.
  void SetUp() override {
    WholeEnvTest::SetUp();
    a = atom("a");
    b = atom("b");
    c = atom("c");
  }
  static std::string text(Cnode_ptr n) {
    char* s = Cnode_sprint(n);
    std::string out = s;
    MMfree(s);
    return out;
  }
  // A null list gives an empty vector, so a test that must tell a missing list from an empty one
  // compares the pointer instead.
  std::vector<std::string> names(Olist_ptr list) {
    std::vector<std::string> out;
    if (list == nullptr) return out;
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
      out.push_back(text(static_cast<Cnode_ptr>(Oiter_element(it))));
    }
    return out;
  }
  std::string printed(node_ptr n) {
    char* s = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string out = s;
    MMfree(s);
    return out;
  }
};

using Strings = std::vector<std::string>;

TEST_F(CoresBuildTest, PolarityMapOfAnImplication) {
  PolarityMap_ptr map = PolarityMap_create();
  node_ptr f = op(IMPLIES, op(AND, a, b), c);
  // The CONTEXT node around the formula does not show up in the tree. The two flags ask for
  // equivalences to be expanded and implications to be kept.
  Cnode_ptr t = property_utils_build_cformula(env, op(CONTEXT, Nil, f), map, true, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(text(t), "((a & b) -> c)");
  // Five nodes: the implication, the conjunction and the leaves a, b and c.
  EXPECT_EQ(Cnode_get_size(t), 5);
  Cnode_ptr la = Cnode_get_left(Cnode_get_left(t));
  Cnode_ptr lb = Cnode_get_right(Cnode_get_left(t));
  Cnode_ptr lc = Cnode_get_right(t);
  EXPECT_EQ(Cnode_get_original(la), a);
  // The left side of an implication counts as negated, so a and b are negative through the
  // conjunction, while c on the right is positive.
  EXPECT_EQ(names(PolarityMap_get_negative_set(map, la)), Strings{"a"});
  EXPECT_EQ(names(PolarityMap_get_negative_set(map, lb)), Strings{"b"});
  EXPECT_EQ(names(PolarityMap_get_positive_set(map, lc)), Strings{"c"});
  // A literal without an occurrence of a polarity has no list at all, so null is expected and not
  // an empty list.
  EXPECT_EQ(PolarityMap_get_positive_set(map, la), nullptr);
  EXPECT_EQ(PolarityMap_get_negative_set(map, lc), nullptr);
  // The simplifying builder writes an implication as a disjunction.
  EXPECT_EQ(printed(property_utils_build_sexpr(t)), "(!(a & b) | c)");
  Cores_Cnode_destroy_tree(t);
  PolarityMap_destroy(map);

  // An empty formula inside the context gives a null tree, so there is nothing to destroy.
  EXPECT_EQ(property_utils_build_cformula(env, op(CONTEXT, Nil, Nil), nullptr, true, false), nullptr);
}

TEST_F(CoresBuildTest, ExpansionsOfImplicationsAndEquivalences) {
  struct ExpandCase {
    // The flags are in the order of the builder's arguments. With both set, the equivalence first
    // becomes two implications and each then a disjunction: a -> F b turns into !a | F b.
    // Expanding implications alone leaves the equivalence untouched.
    bool equivalences, implications;
    const char* text;
  };
  node_ptr f = op(OP_GLOBAL, op(IFF, a, op(OP_FUTURE, b)));
  const std::vector<ExpandCase> cases = {
      {false, false, "(G (a <-> (F b)))"},
      {true, false, "(G ((a -> (F b)) & ((F b) -> a)))"},
      {true, true, "(G (((! a) | (F b)) & ((! (F b)) | a)))"},
      {false, true, "(G (a <-> (F b)))"},
  };
  for (const auto& c : cases) {
    Cnode_ptr t = property_utils_build_cformula(env, f, nullptr, c.equivalences, c.implications);
    EXPECT_EQ(text(t), c.text);
    Cores_Cnode_destroy_tree(t);
  }
  // Without expansion everything below the equivalence is of both polarities.
  Cnode_ptr t = property_utils_build_cformula(env, f, nullptr, false, false);
  // From the G at the root, left leads to the equivalence and right from there to F b; F hands the
  // polarity on to b.
  Cnode_ptr fb = Cnode_get_right(Cnode_get_left(t));
  EXPECT_EQ(Cnode_get_polarity(fb), CNODE_POLARITY_BOTH);
  EXPECT_EQ(Cnode_get_polarity(Cnode_get_left(fb)), CNODE_POLARITY_BOTH);
  Cores_Cnode_destroy_tree(t);
}

TEST_F(CoresBuildTest, RefusedOperatorsReportAndLeaveNothing) {
  struct RefusedCase {
    node_ptr formula;
    const char* message;
  };
  // The refused operator stands on the right, so a literal on the left has been met by the time
  // the report comes: in the first row that is the a below G.
  const std::vector<RefusedCase> cases = {
      {op(AND, op(OP_GLOBAL, a), op(OP_PREC, b)), "Past operators not handled"},
      {op(OR, c, op(SINCE, a, b)), "Past operators not handled"},
      {op(AND, a, op(OP_HISTORICAL, b)), "Past operators not handled"},
      {op(AND, a, op(PLUS, b, c)), "Unhandled operator: 207"},
  };
  for (const auto& c : cases) {
    PolarityMap_ptr map = PolarityMap_create();
    Cnode_ptr t = nullptr;
    const bool finished =
        ErrorMgr_protect(errmgr, [&] { t = property_utils_build_cformula(env, c.formula, map, true, false); });
    EXPECT_FALSE(finished);
    // The report leaves the builder before it returns, so the assignment never happens and t keeps
    // its null.
    EXPECT_EQ(t, nullptr);
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.message;
    // The literals met before the refusal are gone from the map again.
    PolarityMapIter_ptr it = PolarityMap_iter_create(map, nodes);
    // An iterator that is invalid from the start means that the map is empty.
    EXPECT_FALSE(PolarityMap_iter_is_valid(it));
    PolarityMap_iter_destroy(it);
    PolarityMap_destroy(map);
  }
}

TEST_F(CoresBuildTest, RebuiltExpressionsUseTheSimplifyingBuilders) {
  node_ptr f = op(UNTIL, op(OP_NEXT, op(EQUAL, a, num(3))), op(NOT, c));
  Cnode_ptr t = property_utils_build_cformula(env, f, nullptr, true, true);
  EXPECT_EQ(text(t), "((X (a = 3)) U (! c))");
  // No constant occurs in the formula, so nothing is simplified and the rebuilt expression is the
  // node the tree was made from.
  EXPECT_EQ(property_utils_build_sexpr(t), f);
  Cores_Cnode_destroy_tree(t);
  // A constant put in place of a sub-formula simplifies the rebuilt one.
  Cnode_ptr g = property_utils_build_cformula(env, op(AND, op(NOT, c), op(OP_NEXT, a)), nullptr, true, true);
  Cnode_ptr nc = Cnode_get_left(g);
  Cnode_ptr tt = Cores_Cnode_create_boolean_node(env, true);
  // The root comes back unchanged because the node replaced lies below it.
  EXPECT_EQ(Cores_Cnode_replace(g, nc, tt), g);
  // The tree now stands for TRUE & X a, which the simplifying builder reduces to X a.
  EXPECT_EQ(property_utils_build_sexpr(g), op(OP_NEXT, a));
  // After the replacement nc is no longer part of g and has to be destroyed separately, whereas
  // the constant now belongs to g and goes with it.
  Cores_Cnode_destroy_tree(nc);
  Cores_Cnode_destroy_tree(g);
}

}  // namespace
