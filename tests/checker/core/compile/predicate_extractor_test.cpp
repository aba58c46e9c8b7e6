// Predicate extraction: recorded predicates and markers, the product
// limit, clusters, the registry, and a brute-force check that the
// predicates found decide every random expression and that value sets hold
// every value an expression takes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "flat_model_fixture.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/pne/pne.h"
#include "teld_test_join.h"

namespace {

// The extractor gathers predicates over all calls of a test, so preds() returns everything
// recorded so far and not just what the last expression added. Expected sets therefore grow from
// step to step.
class PredicateExtractorTest : public FlatModelTest {
 protected:
  void TearDown() override {
    if (extractor != nullptr) MasterCompilePredicateExtractor_destroy(extractor);
    FlatModelTest::TearDown();
  }
  // Has to come before extract(), as it creates the extractor from the table filled by flattening.
  // Passing false for limit lifts the bound on products of value sets.
  void model(const std::string& vars, bool limit = true) {
    ASSERT_EQ(flatten("MODULE main\nVAR\n" + vars), 0) << err_text();
    extractor = MasterCompilePredicateExtractor_create(st, limit);
  }
  node_ptr parsed(const std::string& text) {
    node_ptr tree = Nil;
    EXPECT_EQ(Parser_ReadNextExprFromString(env, text.c_str(), &tree), 0) << text;
    // The parser wraps the expression in a top node; its left child is the expression itself.
    return car(tree);
  }
  // The result is either one of the EXTRACT_ markers, compared by identity, or a set of value
  // expressions for an expression that is not boolean. Only the latter may be iterated.
  Set_t extract(const std::string& text) {
    return MasterCompilePredicateExtractor_compute_preds(extractor, parsed(text));
  }
  // Comparing texts makes the expectations independent of the order of the set and of how its
  // nodes were built.
  std::set<std::string> texts(Set_t s) {
    std::set<std::string> out;
    Set_Iterator_t it;
    SET_FOREACH(s, it) out.insert(text_of(static_cast<node_ptr>(Set_GetMember(s, it))));
    return out;
  }
  std::set<std::string> preds() { return texts(MasterCompilePredicateExtractor_get_all_preds(extractor)); }

  MasterCompilePredicateExtractor_ptr extractor = nullptr;
};

using Strings = std::set<std::string>;

TEST_F(PredicateExtractorTest, ComparisonsAreRecordedAndConstantsDecided) {
  model("x : 0..7; y : 0..7; a : 0..7; b : 0..7; c : boolean; p : boolean; w : unsigned word[4];\n");
  EXPECT_EQ(extract("x = 3"), EXTRACT_ANY);
  EXPECT_EQ(preds(), (Strings{"x = 3"}));
  // The case is expanded into the values of its branches.
  EXPECT_EQ(extract("(c ? a : b) = 3"), EXTRACT_ANY);
  EXPECT_EQ(preds(), (Strings{"x = 3", "a = 3", "b = 3"}));
  // Comparisons of constants are evaluated on the spot and yield TRUE or FALSE instead of a
  // predicate.
  EXPECT_EQ(extract("3 = 3"), EXTRACT_TRUE);
  EXPECT_EQ(extract("3 = 4 | 2 > 5"), EXTRACT_FALSE);
  EXPECT_EQ(extract("p"), EXTRACT_ANY);
  // Both sides are decided without knowing x: x = x holds and 3 < 2 does not, so the implication
  // is false.
  EXPECT_EQ(extract("(x = x) -> (3 < 2)"), EXTRACT_FALSE);
  // The constant condition selects the first branch, so y < 5 is recorded below and a < 5 is not.
  EXPECT_EQ(extract("(TRUE ? y : a) < 5"), EXTRACT_ANY);
  EXPECT_EQ(extract("bool(w)"), EXTRACT_ANY);
  const Strings after = preds();
  EXPECT_EQ(after.count("y < 5"), 1u);
  EXPECT_EQ(after.count("a < 5"), 0u);
  // The conversion bool(w) is recorded as a comparison of the word with one.
  EXPECT_EQ(after.count("w = 0ud1_1"), 1u);
  // A boolean variable is undecided but is not recorded as a predicate, which is why the
  // brute-force test adds such variables to its signature.
  EXPECT_EQ(after.count("p"), 0u);
  // Values of a non-boolean expression.
  EXPECT_EQ(texts(extract("(c ? a : b) + 1")), (Strings{"a + 1", "b + 1"}));
}

TEST_F(PredicateExtractorTest, VariablesOfACommonPredicateShareACluster) {
  model("x : 0..3; y : 0..3; z : 0..3; u : 0..3; v : 0..3;\n");
  // The two comparisons have y in common, which is enough to put x, y and z together although no
  // predicate mentions both x and z. With u and v that makes two clusters.
  extract("x < y & y < z");
  extract("u = v");
  EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_clusters(extractor)), 2);
  Set_t cx = MasterCompilePredicateExtractor_get_var_cluster(extractor, qualified("x"));
  // Variables of one cluster are given the same set object, so comparing pointers is enough.
  EXPECT_EQ(MasterCompilePredicateExtractor_get_var_cluster(extractor, qualified("z")), cx);
  EXPECT_NE(MasterCompilePredicateExtractor_get_var_cluster(extractor, qualified("u")), cx);
  EXPECT_EQ(texts(cx), (Strings{"x", "y", "z"}));
  // A later predicate over z alone joins that cluster's predicates; one
  // over z and u merges the two clusters.
  extract("z = 2");
  // The cluster is looked up again after the new predicate instead of relying on the earlier
  // pointer.
  cx = MasterCompilePredicateExtractor_get_var_cluster(extractor, qualified("x"));
  EXPECT_EQ(texts(MasterCompilePredicateExtractor_get_preds_of_a_cluster(extractor, cx)),
            (Strings{"x < y", "y < z", "z = 2"}));
  extract("z < u");
  // v is not mentioned in z < u. It joins because u = v had already tied it to u.
  Set_t all = MasterCompilePredicateExtractor_get_var_cluster(extractor, qualified("v"));
  EXPECT_EQ(texts(all), (Strings{"x", "y", "z", "u", "v"}));
  EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_clusters(extractor)), 1);
  // The merged cluster keeps the predicates of both parts: x < y, y < z, z = 2, u = v and z < u.
  EXPECT_EQ(Set_GiveCardinality(MasterCompilePredicateExtractor_get_preds_of_a_cluster(extractor, all)), 5);
}

// The definitions of an instance are walked in its context, the same
// expressions over flat names without one: both give the same values and
// predicates, and an expression asked again has the answer it had.
TEST_F(PredicateExtractorTest, ContextsAndTheTopLevelAgree) {
  // In the instance i the parameter p stands for x and q is the variable i.q, so d must yield x =
  // 2 and i.q < 3, with no trace of the local names.
  ASSERT_EQ(flatten("MODULE m(p)\nVAR q : 0..3;\nDEFINE d := p = 2 & q < 3; s := q + 1;\n"
                    "MODULE main\nVAR x : 0..3; i : m(x);\n"),
            0)
      << err_text();
  extractor = MasterCompilePredicateExtractor_create(st, true);
  EXPECT_EQ(extract("i.d"), EXTRACT_ANY);
  const Strings in_context = preds();
  EXPECT_EQ(in_context, (Strings{"x = 2", "i.q < 3"}));
  Set_t sums = extract("i.s");
  EXPECT_EQ(texts(sums), (Strings{"i.q + 1"}));
  // A repeated question returns the same set object, not just an equal one.
  EXPECT_EQ(extract("i.s"), sums);
  EXPECT_EQ(extract("x = 2 & i.q < 3"), EXTRACT_ANY);
  // The two forms are compared as text, since only their contents have to agree.
  EXPECT_EQ(texts(extract("i.q + 1")), texts(sums));
  // The flat forms added nothing: they led to exactly the predicates found through the instance.
  EXPECT_EQ(preds(), in_context);
}

// A case over c with the values 0 .. n-1.
std::string many_values(int n) {
  // For n = 3 this gives "case c : 0; c : 1; TRUE : 2; esac". Repeating the condition does no
  // harm, as the extractor collects the value of each branch without asking whether it can be
  // reached.
  std::string text = "case ";
  for (int i = 0; i + 1 < n; ++i) text += "c : " + std::to_string(i) + "; ";
  return text + "TRUE : " + std::to_string(n - 1) + "; esac";
}

TEST_F(PredicateExtractorTest, ProductsAboveTheLimitGiveUp) {
  model("c : boolean; x : 0..3;\n");
  const std::string thousand = many_values(1000);
  // 1000 x 601 pairs exceed 600000; 1000 x 600 are exactly the limit.
  EXPECT_EQ(extract("(" + thousand + ") + (" + many_values(601) + ")"), EXTRACT_GAVE_UP);
  Set_t sums = extract("(" + thousand + ") + (" + many_values(600) + ")");
  ASSERT_FALSE(sums == EXTRACT_GAVE_UP);
  // Sums of constants are folded and equal ones fall together: 0..999 plus 0..599 gives 0..1598,
  // hence 1599 values out of 600000 pairs.
  EXPECT_EQ(Set_GiveCardinality(sums), 1599);
  // A comparison whose own product is too large is unknown and records
  // nothing; one over an operand that gave up gives up too.
  const size_t before = preds().size();
  // Here the operands are fine on their own and only the comparison would need 601000 pairs. Its
  // result is boolean, so it can still be answered as unknown.
  EXPECT_EQ(extract("(" + thousand + ") = (" + many_values(601) + ")"), EXTRACT_ANY);
  EXPECT_EQ(preds().size(), before);
  EXPECT_EQ(extract("(" + thousand + ") + (" + many_values(601) + ") = x"), EXTRACT_GAVE_UP);
}

TEST_F(PredicateExtractorTest, WithoutTheLimitLargeProductsAreComputed) {
  model("c : boolean;\n", false);
  Set_t sums = extract("(" + many_values(1000) + ") + (" + many_values(601) + ")");
  ASSERT_FALSE(sums == EXTRACT_GAVE_UP);
  // The same sum that gave up under the limit now yields 0..1599, which is 1600 values.
  EXPECT_EQ(Set_GiveCardinality(sums), 1600);
}

TEST_F(PredicateExtractorTest, TheRegistryBuildsExtractorsFromItsFactories) {
  model("x : 0..3;\n");
  // Without its core factory an extractor has no walker for anything.
  EXPECT_FALSE(PnePkg_unregister_predicate_extractor_walker(env, "no such walker"));
  EXPECT_TRUE(PnePkg_unregister_predicate_extractor_walker(env, "Predicate Extractor core"));
  // Created while the factory is missing, so it has no walker; the extractor from model() was
  // created before that.
  MasterCompilePredicateExtractor_ptr bare = MasterCompilePredicateExtractor_create(st, true);
  // Parsed outside the protected call, so that the error caught next can only come from the
  // extraction.
  node_ptr e = parsed("x = 1");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { MasterCompilePredicateExtractor_compute_preds(bare, e); }));
  EXPECT_NE(err_text().find("Error: no compatible predicate extractor found for expression:\n"), std::string::npos);
  MasterCompilePredicateExtractor_destroy(bare);
  // Puts the factory back under its old name. The function receives the environment and that name
  // and returns a new walker.
  PnePkg_register_predicate_extractor_walker(
      env, PneWalkerFactory{"Predicate Extractor core", [](MarvoEnv_ptr e, const char* n) {
                              return NODE_WALKER(PredicateExtractorCore_create(e, n));
                            }});
  // This uses the extractor made by model() before the factory was removed, and it still answers.
  EXPECT_EQ(extract("x = 1"), EXTRACT_ANY);
}

// ---- Brute force ----------------------------------------------------------------------

// Random expressions over x0..x2 : 0..3 and b0, b1 : boolean.
struct PexRandomExpr {
  // Seeding with a given number makes a failing expression repeatable with the same standard
  // library.
  std::mt19937 rng;
  explicit PexRandomExpr(unsigned seed) : rng(seed) {}
  // The distribution includes both ends, hence n - 1: pick(4) gives 0 to 3.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  std::string integer(int depth) {
    // With no depth left only the first two choices remain, a variable or a constant, and this
    // ends the recursion.
    const int k = depth <= 0 ? pick(2) : pick(4);
    if (k == 0) return "x" + std::to_string(pick(3));
    if (k == 1) return std::to_string(pick(4));
    if (k == 2) return "(" + integer(depth - 1) + " + " + integer(depth - 1) + ")";
    return "(case " + boolean(depth - 1) + " : " + integer(depth - 1) + "; TRUE : " + integer(depth - 1) + "; esac)";
  }
  std::string boolean(int depth) {
    // At depth 0 comparisons are still possible. They call integer() with -1, which can only
    // return a leaf, so the text stays finite.
    const int k = depth <= 0 ? pick(3) : pick(7);
    switch (k) {
      case 0:
        return "b" + std::to_string(pick(2));
      case 1:
        // The parts stand in a braced list, which is evaluated from left to right, so the random
        // draws are made in the order of the text.
        return teld_join({"(", integer(depth - 1), " = ", integer(depth - 1), ")"});
      case 2:
        return teld_join({"(", integer(depth - 1), " < ", integer(depth - 1), ")"});
      case 3:
        return teld_join({"(", boolean(depth - 1), " & ", boolean(depth - 1), ")"});
      case 4:
        return teld_join({"(", boolean(depth - 1), " | ", boolean(depth - 1), ")"});
      case 5:
        return "!" + boolean(depth - 1);
      default:
        return pick(2) ? "TRUE" : "FALSE";
    }
  }
};

class PredicateExtractorBruteForceTest : public PredicateExtractorTest {
 protected:
  // Keys are the qualified name nodes, found by pointer; eval() therefore has to arrive at the
  // same nodes for every spelling of a name.
  std::map<node_ptr, int> values;  // current assignment by variable name

  // Computes an expression under the current assignment, independently of the extractor. Booleans
  // are 0 and 1. It covers the node kinds the generator and the recorded predicates need, and
  // reports others as a failure.
  int eval(node_ptr e) {
    switch (node_get_type(e)) {
      case CONTEXT:
        // The context can be skipped, because all variables here are declared in main.
        return eval(cdr(e));
      case TRUE:
        return 1;
      case FALSE:
        return 0;
      case NUMBER:
        return NODE_TO_INT(car(e));
      case ATOM:
        // Parsed text has bare names, which are qualified first; a DOT node is already in the form
        // used as key. An unknown name makes at() throw.
        return values.at(qualified(text_of(e)));
      case DOT:
        return values.at(e);
      case PLUS:
        return eval(car(e)) + eval(cdr(e));
      case EQUAL:
        return eval(car(e)) == eval(cdr(e));
      case LT:
        return eval(car(e)) < eval(cdr(e));
      case AND:
        return eval(car(e)) && eval(cdr(e));
      case OR:
        return eval(car(e)) || eval(cdr(e));
      case NOT:
        return !eval(car(e));
      case CASE:
      case IFTHENELSE:
        // The left child pairs a condition with its value and the right child is the rest of the
        // case. The rest is evaluated only when the condition fails, so nothing after the TRUE
        // branch is touched.
        return eval(car(car(e))) ? eval(cdr(car(e))) : eval(cdr(e));
      default:
        ADD_FAILURE() << "no evaluation for " << text_of(e);
        return 0;
    }
  }
  template <typename Body>
  void for_each_assignment(Body&& body) {
    // Runs through all 256 assignments by reading code as digits, x0 first. Code 27 gives x0 = 3,
    // x1 = 2, x2 = 1 and both booleans 0.
    for (int code = 0; code < 4 * 4 * 4 * 2 * 2; ++code) {
      int c = code;
      for (const char* x : {"x0", "x1", "x2"}) {
        values[qualified(x)] = c % 4;
        c /= 4;
      }
      for (const char* b : {"b0", "b1"}) {
        values[qualified(b)] = c % 2;
        c /= 2;
      }
      body();
    }
  }
};

TEST_F(PredicateExtractorBruteForceTest, PredicatesDecideExpressionsAndValueSetsHoldEveryValue) {
  // The limit is off, so giving up is not an acceptable answer for any of the expressions.
  model("x0 : 0..3; x1 : 0..3; x2 : 0..3; b0 : boolean; b1 : boolean;\n", false);
  for (unsigned seed = 1; seed <= 150; ++seed) {
    PexRandomExpr gen(seed);
    // Every third seed produces an integer expression, checked through its value set; the others
    // are boolean and checked through the predicates.
    const bool as_integer = seed % 3 == 0;
    const std::string text = as_integer ? gen.integer(3) : gen.boolean(3);
    node_ptr e = parsed(text);
    Set_t result = MasterCompilePredicateExtractor_compute_preds(extractor, e);
    ASSERT_FALSE(result == EXTRACT_GAVE_UP) << text;
    // The one extractor serves all seeds, so this set also holds predicates found for earlier
    // expressions.
    Set_t all = MasterCompilePredicateExtractor_get_all_preds(extractor);
    // Remembers, for this expression only, the value first seen with each signature.
    std::map<std::vector<int>, int> decided;
    for_each_assignment([&] {
      const int value = eval(e);
      if (as_integer) {
        bool found = false;
        Set_Iterator_t it;
        // The members are expressions themselves, so each is evaluated under the same assignment,
        // and one of them has to give the expression's value.
        SET_FOREACH(result, it) found = found || eval(static_cast<node_ptr>(Set_GetMember(result, it))) == value;
        EXPECT_TRUE(found) << text << " misses the value " << value;
        return;
      }
      if (result == EXTRACT_TRUE) {
        EXPECT_EQ(value, 1) << text;
      } else if (result == EXTRACT_FALSE) {
        EXPECT_EQ(value, 0) << text;
      }
      // The predicates and the boolean variables decide the expression.
      std::vector<int> signature{values[qualified("b0")], values[qualified("b1")]};
      Set_Iterator_t it;
      // The set does not change during the loop, so each position of the signature belongs to the
      // same predicate in every assignment.
      SET_FOREACH(all, it) signature.push_back(eval(static_cast<node_ptr>(Set_GetMember(all, it))));
      // An existing entry is left as it is, so where points to the earlier value. If x0 < 2 were
      // the only predicate, x0 = 0 and x0 = 1 would share a signature and would have to give the
      // same result.
      auto [where, fresh] = decided.emplace(signature, value);
      EXPECT_TRUE(fresh || where->second == value) << text << ": the predicates do not decide it";
    });
    // Stops at the first failing expression, which may already have reported up to 256
    // assignments.
    if (HasFailure()) return;
  }
}

}  // namespace
