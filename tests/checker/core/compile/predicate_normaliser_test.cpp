// Predicate normalisation: case structure lifted above non-boolean
// operators, boolean conversions, the predicates of a normalised
// expression and their marks, the registry, and a brute-force check that a
// normalised random expression keeps its value under every assignment and
// has no case below a predicate.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "flat_model_fixture.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/pne/PredicateNormaliser_private.h"
#include "checker/core/compile/pne/pne.h"
#include "teld_test_join.h"

namespace {

// Builds small models, normalises expressions over them and checks the shape, the collected
// predicates and the value of what comes back. Each test starts with model(), which flattens the
// declarations and creates the normaliser on the resulting symbol table; parsed() turns text into
// a node and normalised() passes it through. The normaliser keeps its cache and marks from call to
// call within a test, so the order of calls matters where predicates are collected twice. The last
// test writes random expressions, then evaluates the parsed and the normalised tree under one
// shared table of variable values.
class PredicateNormaliserTest : public FlatModelTest {
 protected:
  // The normaliser goes before the base fixture is torn down, because it was created on that
  // fixture's symbol table. It is still null when model() stopped at a failed flatten.
  void TearDown() override {
    if (normaliser != nullptr) MasterCompilePredicateNormaliser_destroy(normaliser);
    FlatModelTest::TearDown();
  }
  // Takes only the declarations, as the module header is put in front here. Call it once per test:
  // a second call would overwrite the pointer to the first normaliser.
  void model(const std::string& text) {
    ASSERT_EQ(flatten("MODULE main\n" + text), 0) << err_text();
    normaliser = MasterCompilePredicateNormaliser_create(st);
  }
  node_ptr parsed(const std::string& text) {
    node_ptr tree = Nil;
    EXPECT_EQ(Parser_ReadNextExprFromString(env, text.c_str(), &tree), 0) << text;
    return car(tree);
  }
  node_ptr normalised(const std::string& text, bool expand = true) {
    return MasterCompilePredicateNormaliser_normalise_expr(normaliser, parsed(text), expand);
  }
  std::string shown(const std::string& text, bool expand = true) { return text_of(normalised(text, expand)); }
  // Returns only what this walk adds, since the marks left in the normaliser make it skip nodes an
  // earlier call has seen. The texts are copied out before the set is released, and the sorted
  // result makes comparisons independent of collection order.
  std::set<std::string> predicates(node_ptr e) {
    Set_t preds = Set_MakeEmpty();
    MasterCompilePredicateNormaliser_get_predicates_only(normaliser, &preds, e);
    std::set<std::string> out;
    Set_Iterator_t it;
    SET_FOREACH(preds, it) out.insert(text_of(static_cast<node_ptr>(Set_GetMember(preds, it))));
    Set_ReleaseSet(preds);
    return out;
  }

  MasterCompilePredicateNormaliser_ptr normaliser = nullptr;
};

TEST_F(PredicateNormaliserTest, CasesRiseAboveNonBooleanOperators) {
  model(
      "VAR a : 0..7; b : 0..7; c : boolean; p : boolean; w : unsigned word[1];\n"
      "DEFINE d := a = 2 & p;\n");
  node_ptr sum = normalised("(c ? a : b) + 1");
  // A case is CASE(COLON(condition, then), else), so car(car()) is the condition, cdr(car()) the
  // first branch and cdr() the other.
  ASSERT_EQ(node_get_type(sum), CASE);
  EXPECT_EQ(node_get_type(car(sum)), COLON);
  EXPECT_EQ(text_of(car(car(sum))), "c");
  EXPECT_EQ(text_of(cdr(car(sum))), "a + 1");
  EXPECT_EQ(text_of(cdr(sum)), "b + 1");
  // The comparison is boolean but its operands are not, so the case rises above it as well and
  // leaves a plain comparison in each branch.
  node_ptr cmp = normalised("(c ? a : b) = 3");
  ASSERT_EQ(node_get_type(cmp), CASE);
  EXPECT_EQ(text_of(cdr(car(cmp))), "a = 3");
  EXPECT_EQ(text_of(cdr(cmp)), "b = 3");
  // Next is pushed into the condition too, not only into the branches; otherwise the choice would
  // be made on the current value of c.
  node_ptr nx = normalised("next(c ? a : b)");
  ASSERT_EQ(node_get_type(nx), CASE);
  EXPECT_EQ(text_of(car(car(nx))), "next(c)");
  EXPECT_EQ(text_of(cdr(car(nx))), "next(a)");
  EXPECT_EQ(text_of(cdr(nx)), "next(b)");
  EXPECT_EQ(node_get_type(normalised("case c : a; TRUE : b; esac < b")), CASE);
  // A boolean compared with a word of width 1 casts the word.
  node_ptr bw = normalised("p = w");
  EXPECT_EQ(node_get_type(bw), EQUAL);
  EXPECT_EQ(node_get_type(cdr(bw)), CAST_BOOL);
  // A DEFINE is expanded only on request.
  EXPECT_EQ(shown("d", false), "d");
  EXPECT_EQ(shown("d", true), "(a = 2 & p)");
}

TEST_F(PredicateNormaliserTest, AnAssignmentOfAnIntegerToABooleanBecomesAMembership) {
  model("VAR p : boolean; x : 0..1;\n");
  node_ptr n = MasterCompilePredicateNormaliser_normalise_expr(
      normaliser, NodeMgr_find_node(nodes, EQDEF, qualified("p"), qualified("x")), true);
  EXPECT_EQ(node_get_type(n), SETIN);
}

TEST_F(PredicateNormaliserTest, PredicatesAreCollectedOnceAndMarksStayApart) {
  model("VAR x : 0..7; y : 0..7; b : boolean; q : boolean;\n");
  node_ptr e = normalised("(x = 3 | y < 2) & b");
  // The plain boolean b is not reported, only the two comparisons.
  EXPECT_EQ(predicates(e), (std::set<std::string>{"x = 3", "y < 2"}));
  // Marked now: a second walk over the same table adds nothing.
  EXPECT_EQ(predicates(e), std::set<std::string>{});
  // Marks do not land in the normalisation cache, whose expanded entries
  // are keyed by EU nodes like E [b U q] itself.
  node_ptr until = NodeMgr_find_node(nodes, EU, qualified("b"), qualified("q"));
  // Both operands are boolean variables, so the set is empty, but the walk has still passed over
  // the EU node by the time the cache is looked at.
  EXPECT_EQ(predicates(until), std::set<std::string>{});
  EXPECT_EQ(find_assoc(reinterpret_cast<MasterCompilePredicateNormaliser_TAG*>(normaliser)->support.cache, until),
            nullptr);
}

TEST_F(PredicateNormaliserTest, UnsupportedKindsAndMissingWalkersEndTheProcess) {
  model("VAR w : unsigned word[4];\n");
  node_ptr rot =
      NodeMgr_find_node(nodes, LROTATE, qualified("w"), NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(1), Nil));
  // The statement runs in a child process, so its exit leaves this process and its normaliser
  // usable for the checks below.
  EXPECT_EXIT(MasterCompilePredicateNormaliser_normalise_expr(normaliser, rot, true), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_TRUE(PnePkg_unregister_predicate_normaliser_walker(env, "Predicate Normaliser core"));
  EXPECT_FALSE(PnePkg_unregister_predicate_normaliser_walker(env, "Predicate Normaliser core"));
  // Created after the core walker was unregistered, so unlike the fixture's normaliser it has none
  // to handle w.
  MasterCompilePredicateNormaliser_ptr bare = MasterCompilePredicateNormaliser_create(st);
  node_ptr w = qualified("w");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { MasterCompilePredicateNormaliser_normalise_expr(bare, w, true); }));
  EXPECT_NE(err_text().find("Error: no compatible predicate normaliser found for expression:\n"), std::string::npos);
  MasterCompilePredicateNormaliser_destroy(bare);
}

// A count flattens to a sum of boolean casts, whose cases the normaliser
// lifts above the sum and the comparison: a case per element and partial
// sum, each met on every path through those before it. Lifted, flattened
// and checked for next, the graph stays of that size (a walk of its 2^40
// paths would not end), and a path leads to the count of its assignment.
TEST_F(PredicateNormaliserTest, ACountsLiftedCasesStayAGraphThroughFlatteningAndChecks) {
  const int n = 40;
  model("VAR a : array 0.." + std::to_string(n - 1) + " of boolean; c : 0.." + std::to_string(n) + ";\n");
  std::string items;
  for (int i = 0; i < n; ++i) items += (i > 0 ? ", a[" : "a[") + std::to_string(i) + "]";
  node_ptr flat = Compile_FlattenSexp(st, parsed("c = count(" + items + ")"), Nil);
  node_ptr lifted = MasterCompilePredicateNormaliser_normalise_expr(normaliser, flat, true);
  // The cases of a graph, each once.
  auto cases = [](node_ptr e) {
    // Shared cases are entered once. Without this set the walk would go down every path instead of
    // every node.
    std::set<node_ptr> seen;
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr x = todo.back();
      todo.pop_back();
      if (x == Nil || node_get_type(x) != CASE || !seen.insert(x).second) continue;
      todo.push_back(cdr(car(x)));
      todo.push_back(cdr(x));
    }
    return seen.size();
  };
  // The case on a[i] is needed once for each partial sum 0..i, that is i + 1 times. Two elements
  // give 1 + 2 = 3 cases, and forty give 40 * 41 / 2 = 820.
  EXPECT_EQ(cases(lifted), static_cast<std::size_t>(n * (n + 1) / 2));
  node_ptr copy = Compile_FlattenSexp(st, lifted, Nil);
  // A different root shows that flattening rebuilt the graph, so the next line really compares two
  // of them.
  EXPECT_NE(copy, lifted);
  EXPECT_EQ(cases(copy), cases(lifted));
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { Compile_check_next(st, copy, Nil, false); })) << err_text();
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    std::map<std::string, bool> value;
    int trues = 0;
    for (int i = 0; i < n; ++i) {
      // Keyed by the printed form of the element, which is how the walk below looks up each
      // condition.
      value["a[" + std::to_string(i) + "]"] = random() % 2 == 0;
      trues += value["a[" + std::to_string(i) + "]"] ? 1 : 0;
    }
    for (node_ptr path : {lifted, copy}) {
      while (node_get_type(path) == CASE) path = value.at(text_of(car(car(path)))) ? cdr(car(path)) : cdr(path);
      EXPECT_EQ(text_of(path), "c = " + std::to_string(trues)) << seed;
    }
  }
}

// ---- Brute force ----------------------------------------------------------------------

struct PnRandomExpr {
  std::mt19937 rng;
  explicit PnRandomExpr(unsigned seed) : rng(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  // At depth 0 only the first two kinds, a variable or a number, can be picked, which ends the
  // recursion.
  std::string integer(int depth) {
    const int k = depth <= 0 ? pick(2) : pick(5);
    if (k == 0) return "x" + std::to_string(pick(2));
    if (k == 1) return std::to_string(pick(4));
    // The elements of a braced list are evaluated left to right, so the random draws come in a
    // fixed order and a seed always gives the same text. Operands of a chained + would not promise
    // that.
    if (k == 2) return teld_join({"(", integer(depth - 1), " + ", integer(depth - 1), ")"});
    if (k == 3) return teld_join({"(", boolean(depth - 1), " ? ", integer(depth - 1), " : ", integer(depth - 1), ")"});
    return teld_join(
        {"(case ", boolean(depth - 1), " : ", integer(depth - 1), "; TRUE : ", integer(depth - 1), "; esac)"});
  }
  // Colours are combined only by case and compared only by equality, so no symbolic value ends up
  // under + or <.
  std::string colour(int depth) {
    const char* names[] = {"r", "g", "y"};
    if (depth <= 0 || pick(2)) return pick(2) ? "s" : names[pick(3)];
    return teld_join(
        {"(case ", boolean(depth - 1), " : ", colour(depth - 1), "; TRUE : ", colour(depth - 1), "; esac)"});
  }
  std::string boolean(int depth) {
    const int k = depth <= 0 ? pick(2) : pick(8);
    switch (k) {
      case 0:
        return "b" + std::to_string(pick(2));
      case 1:
        return pick(2) ? "TRUE" : "FALSE";
      case 2:
        return teld_join({"(", integer(depth - 1), " = ", integer(depth - 1), ")"});
      case 3:
        return teld_join({"(", integer(depth - 1), " < ", integer(depth - 1), ")"});
      case 4:
        return teld_join({"(", colour(depth - 1), " = ", colour(depth - 1), ")"});
      case 5:
        return teld_join({"(", boolean(depth - 1), " & ", boolean(depth - 1), ")"});
      case 6:
        return teld_join({"!(", boolean(depth - 1), " -> ", boolean(depth - 1), ")"});
      default:
        return teld_join({"(", boolean(depth - 1), " ? ", boolean(depth - 1), " : ", boolean(depth - 1), ")"});
    }
  }
};

class PredicateNormaliserBruteForceTest : public PredicateNormaliserTest {
 protected:
  // Keyed by the node of the qualified name, so a bare atom and a resolved DOT reach the same
  // entry.
  std::map<node_ptr, int> values;
  // Works on both the parsed tree, with its contexts and bare names, and the normalised one.
  // Booleans are 0 and 1.
  int eval(node_ptr e) {
    switch (node_get_type(e)) {
      case CONTEXT:
        return eval(cdr(e));
      case TRUE:
        return 1;
      case FALSE:
        return 0;
      case NUMBER:
        return NODE_TO_INT(car(e));
      case ATOM: {
        const std::string name = text_of(e);
        // These codes must agree with the value the test stores for s, which is 100 plus the
        // position in {r, g, y}.
        if (name == "r") return 100;
        if (name == "g") return 101;
        if (name == "y") return 102;
        return values.at(qualified(name));
      }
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
      case IMPLIES:
        return !eval(car(e)) || eval(cdr(e));
      case NOT:
        return !eval(car(e));
      case CASE:
      case IFTHENELSE:
        return eval(car(car(e))) ? eval(cdr(car(e))) : eval(cdr(e));
      default:
        // An operator without a rule is recorded as a failure instead of passing unnoticed as 0 on
        // both sides.
        ADD_FAILURE() << "no evaluation for " << text_of(e);
        return 0;
    }
  }
  // No case expression below a comparison or an arithmetic operator.
  bool cases_on_top(node_ptr e, bool below = false) {
    if (e == Nil) return true;
    const int k = node_get_type(e);
    // Leaves stop here because the car of a NUMBER is an integer, not a node to descend into.
    if (k == NUMBER || k == ATOM || k == DOT) return true;
    if ((k == CASE || k == IFTHENELSE) && below) return false;
    // Once set, the flag holds for the whole subtree. Boolean operators do not set it: b0 & (b1 ?
    // x0 = 1 : x1 = 1) passes, while (b0 ? x0 : x1) = 1 fails at the case.
    const bool now = below || k == EQUAL || k == LT || k == PLUS;
    return cases_on_top(car(e), now) && cases_on_top(cdr(e), now);
  }
};

TEST_F(PredicateNormaliserBruteForceTest, NormalisedExpressionsKeepTheirValue) {
  model("VAR x0 : 0..3; x1 : 0..3; b0 : boolean; b1 : boolean; s : {r, g, y};\n");
  for (unsigned seed = 1; seed <= 200; ++seed) {
    PnRandomExpr gen(seed);
    // Every third seed gives an integer expression, so cases at the top of a non-boolean result
    // are covered too.
    const bool as_integer = seed % 3 == 0;
    const std::string text = as_integer ? gen.integer(3) : gen.boolean(3);
    node_ptr e = parsed(text);
    node_ptr n = MasterCompilePredicateNormaliser_normalise_expr(normaliser, e, true);
    EXPECT_TRUE(cases_on_top(n)) << text << "\n" << text_of(n);
    // Each code is one of the 192 assignments, read as mixed-radix digits. Code 100 gives x0 = 0,
    // x1 = 1, b0 = 0, b1 = 1 and s = 101, which is g.
    for (int code = 0; code < 4 * 4 * 2 * 2 * 3; ++code) {
      int c = code;
      values[qualified("x0")] = c % 4;
      c /= 4;
      values[qualified("x1")] = c % 4;
      c /= 4;
      values[qualified("b0")] = c % 2;
      c /= 2;
      values[qualified("b1")] = c % 2;
      c /= 2;
      values[qualified("s")] = 100 + c;
      ASSERT_EQ(eval(n), eval(e)) << text << "\n" << text_of(n) << " at " << code;
    }
  }
}

}  // namespace
