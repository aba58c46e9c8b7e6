// ADD operations over expression leaves, on a stand-in leaf set.
#include <vector>

#include "bdd/ops/leafFixture.h"

using namespace leaftest;

namespace {

std::vector<bool> bits(unsigned row, int n) {
  std::vector<bool> a(static_cast<std::size_t>(n));
  for (int i = 0; i < n; i++) a[static_cast<std::size_t>(i)] = (row >> i) & 1;
  return a;
}

TEST_F(LeafTest, ApplyCombinesLeafByLeaf) {
  // f = x0 ? 10 : 20, g = x1 ? 1 : 2.
  DiagramNode* f = node(0, num(10), num(20));
  DiagramNode* g = node(1, num(1), num(2));
  DiagramNode* s = keep(Bdx_addApply(dd, plusOp, f, g, &env));
  for (unsigned row = 0; row < 4; row++) {
    auto a = bits(row, 4);
    long want = (a[0] ? 10 : 20) + (a[1] ? 1 : 2);
    EXPECT_EQ(show(at(s, a)), std::to_string(want));
  }
  // Equal results on both sides make no node.
  DiagramNode* same = keep(Bdx_addApply(dd, plusOp, node(0, num(3), num(4)), node(0, num(4), num(3)), &env));
  EXPECT_EQ(same, num(7));
  // A leaf operation that refuses a pair fails the whole operation.
  EXPECT_EQ(Bdx_addApply(dd, pickyOp, f, node(1, num(1), num(-1)), &env), nullptr);
  EXPECT_NE(Bdx_addApply(dd, pickyOp, f, g, &env), nullptr);
}

// The division's result depends on an option and on the current line (the
// line of the failure it makes); changing either must never give back a
// result memoised under the other setting.
TEST_F(LeafTest, LeafOperationResultsFollowTheirSettings) {
  DiagramNode* f = node(0, num(-7), num(7));
  DiagramNode* g = node(1, num(2), num(0));
  auto divide = [&] { return keep(Bdx_addApply(dd, divOp, f, g, &env)); };
  std::vector<bool> neg{true, true}, byZero{false, false};
  DiagramNode* ansi = divide();
  EXPECT_EQ(show(at(ansi, neg)), "-3");
  EXPECT_EQ(show(at(ansi, byZero)), "fail(Division by zero:1)");

  double hits = Bdx_ReadCacheHits(dd);
  EXPECT_EQ(divide(), ansi);  // same settings: served from the computed table
  EXPECT_GT(Bdx_ReadCacheHits(dd), hits);

  env.ansiDiv = false;
  DiagramNode* old = divide();
  EXPECT_EQ(show(at(old, neg)), "-4");
  env.ansiDiv = true;
  EXPECT_EQ(divide(), ansi);

  env.line = 42;
  DiagramNode* later = divide();
  EXPECT_EQ(show(at(later, neg)), "-3");
  EXPECT_EQ(show(at(later, byZero)), "fail(Division by zero:42)");

  // Abstraction memoises under the same settings.
  DiagramNode* cube = x[1];
  env.line = 5;
  DiagramNode* a5 = keep(Bdx_addAbstract(dd, divOp, g, cube, &env));
  EXPECT_EQ(show(Bdx_V(a5)), "fail(Division by zero:5)");
  env.line = 6;
  DiagramNode* a6 = keep(Bdx_addAbstract(dd, divOp, g, cube, &env));
  EXPECT_EQ(show(Bdx_V(a6)), "fail(Division by zero:6)");
}

TEST_F(LeafTest, AbstractCombinesCofactors) {
  DiagramNode* f = node(0, node(1, num(1), num(2)), num(10));
  // Over x0: (x1 ? 1 : 2) + 10.
  DiagramNode* r = keep(Bdx_addAbstract(dd, plusOp, f, x[0], &env));
  EXPECT_EQ(r, node(1, num(11), num(12)));
  // Over x0 and x1: 1 + 2 + 10 + 10.
  DiagramNode* cube01 = keep(Bdx_addAnd(dd, x[0], x[1]));
  EXPECT_EQ(keep(Bdx_addAbstract(dd, plusOp, f, cube01, &env)), num(23));
  // A variable f does not depend on combines f with itself.
  EXPECT_EQ(keep(Bdx_addAbstract(dd, plusOp, f, x[2], &env)), node(0, node(1, num(2), num(4)), num(20)));
  EXPECT_EQ(Bdx_addAbstract(dd, plusOp, f, T, &env), f);
  // Apply and abstraction of one operation on the same pair stay apart
  // (TRUE counts as 1 for this operation).
  DiagramNode* applied = keep(Bdx_addApply(dd, plusOp, f, x[0], &env));
  EXPECT_EQ(show(at(applied, {true, true})), "2");
  EXPECT_EQ(keep(Bdx_addAbstract(dd, plusOp, f, x[0], &env)), r);
}

TEST_F(LeafTest, AbstractRejectsNonCubes) {
  DiagramNode* f = node(0, num(1), num(2));
  DiagramNode* notCube = keep(Bdx_addOr(dd, x[0], x[1]));
  EXPECT_EQ(Bdx_addAbstract(dd, plusOp, f, notCube, &env), nullptr);
  EXPECT_EQ(Bdx_addAbstract(dd, plusOp, f, Bdx_Not(x[0]), &env), nullptr);
  EXPECT_EQ(errText(), "Error: Can only abstract cubesError: Can only abstract cubes");
  EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_NO_ERROR);
}

// The connectives agree with the BDD operations on every pair of functions
// of two variables.
TEST_F(LeafTest, ConnectivesMatchBdds) {
  BdxManager* m = dd;
  std::vector<DiagramNode*> bdds;
  for (unsigned table = 0; table < 16; table++) {
    DiagramNode* f = Bdx_ReadLogicFalse(m);
    Bdx_Ref(f);
    for (unsigned row = 0; row < 4; row++) {
      if (!((table >> row) & 1)) continue;
      DiagramNode* v0 = Bdx_NotCond(Bdx_bddIthVar(m, 0), !(row & 1));
      DiagramNode* v1 = Bdx_NotCond(Bdx_bddIthVar(m, 1), !(row & 2));
      DiagramNode* mt = Bdx_bddAnd(m, v0, v1);
      Bdx_Ref(mt);
      DiagramNode* nf = Bdx_bddOr(m, f, mt);
      Bdx_Ref(nf);
      Bdx_RecursiveDeref(m, mt);
      Bdx_RecursiveDeref(m, f);
      f = nf;
    }
    bdds.push_back(keep(f));
    Bdx_RecursiveDeref(m, f);
  }
  auto add = [&](DiagramNode* b) { return keep(Bdx_BddToAdd(m, b)); };
  for (std::size_t i = 0; i < bdds.size(); i++) {
    DiagramNode* f = bdds[i];
    EXPECT_EQ(keep(Bdx_addNot(m, add(f))), add(Bdx_Not(f)));
    for (std::size_t j = 0; j < bdds.size(); j++) {
      DiagramNode* g = bdds[j];
      DiagramNode* h = bdds[(3 * i + j + 5) % bdds.size()];
      EXPECT_EQ(keep(Bdx_addAnd(m, add(f), add(g))), add(keep(Bdx_bddAnd(m, f, g))));
      EXPECT_EQ(keep(Bdx_addOr(m, add(f), add(g))), add(keep(Bdx_bddOr(m, f, g))));
      EXPECT_EQ(keep(Bdx_addXor(m, add(f), add(g))), add(keep(Bdx_bddXor(m, f, g))));
      EXPECT_EQ(keep(Bdx_addIte(m, add(f), add(g), add(h))), add(keep(Bdx_bddIte(m, f, g, h))));
      EXPECT_EQ(keep(Bdx_addElse(m, keep(Bdx_addIfThen(m, add(f), add(g))), add(h))),
                add(keep(Bdx_bddIte(m, f, g, h))));
    }
  }
  EXPECT_TRUE(env.typeErrors.empty());
}

TEST_F(LeafTest, FailureLeavesPassThroughConnectives) {
  DiagramNode* fail = leaf(env.pool.failure("Division by zero", 3));
  DiagramNode* seven = num(7);
  struct Case {
    const char* what;
    DiagramNode* got;
    DiagramNode* want;
  };
  const Case cases[] = {
      {"and(fail, FALSE)", Bdx_addAnd(dd, fail, F), F},
      {"and(FALSE, fail)", Bdx_addAnd(dd, F, fail), F},
      {"and(fail, TRUE)", Bdx_addAnd(dd, fail, T), fail},
      {"and(x0, fail)", Bdx_addAnd(dd, x[0], fail), fail},
      {"and(fail, x0)", Bdx_addAnd(dd, fail, x[0]), fail},
      {"or(fail, TRUE)", Bdx_addOr(dd, fail, T), T},
      {"or(7, TRUE)", Bdx_addOr(dd, seven, T), T},
      {"or(fail, FALSE)", Bdx_addOr(dd, fail, F), fail},
      {"and(7, TRUE)", Bdx_addAnd(dd, seven, T), seven},
      {"and(7, fail)", Bdx_addAnd(dd, seven, fail), fail},
      {"xor(fail, fail)", Bdx_addXor(dd, fail, fail), fail},
      {"xor(TRUE, fail)", Bdx_addXor(dd, T, fail), fail},
      {"not(fail)", Bdx_addNot(dd, fail), fail},
      {"not(TRUE)", Bdx_addNot(dd, T), F},
      {"not(FALSE)", Bdx_addNot(dd, F), T},
      {"ifthen(fail, 7)", Bdx_addIfThen(dd, fail, seven), fail},
      {"ifthen(x0, fail)", Bdx_addIfThen(dd, x[0], fail), fail},
      {"ite(fail, 7, 7)", Bdx_addIte(dd, fail, seven, seven), fail},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_TRUE(env.typeErrors.empty());
  // With a failure g, if-then then else gives the failure as a whole; ite
  // keeps the condition.
  DiagramNode* partial = keep(Bdx_addElse(dd, keep(Bdx_addIfThen(dd, x[0], fail)), seven));
  EXPECT_EQ(partial, fail);
  EXPECT_EQ(keep(Bdx_addIte(dd, x[0], fail, seven)), node(0, fail, seven));
}

TEST_F(LeafTest, NonBooleanLeavesAreTypeErrors) {
  DiagramNode* seven = num(7);
  DiagramNode* eight = num(8);
  struct Case {
    const char* what;
    DiagramNode* got;
    std::vector<BdxValue> reported;
  };
  const Case cases[] = {
      {"and(7, x0)", Bdx_addAnd(dd, seven, x[0]), {Bdx_V(seven)}},
      {"and(x0, 7)", Bdx_addAnd(dd, x[0], seven), {Bdx_V(seven)}},
      {"or(7, 8)", Bdx_addOr(dd, seven, eight), {Bdx_V(seven), Bdx_V(eight)}},
      {"xor(7, x0)", Bdx_addXor(dd, seven, x[0]), {Bdx_V(seven)}},
      {"xor(7, 8)", Bdx_addXor(dd, seven, eight), {bdxWord(seven) > bdxWord(eight) ? Bdx_V(seven) : Bdx_V(eight)}},
      {"ifthen(7, x0)", Bdx_addIfThen(dd, seven, x[0]), {Bdx_V(seven)}},
      {"ite(7, x0, x1)", Bdx_addIte(dd, seven, x[0], x[1]), {Bdx_V(seven)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, nullptr) << c.what;
  }
  std::vector<BdxValue> all;
  for (const Case& c : cases) all.insert(all.end(), c.reported.begin(), c.reported.end());
  EXPECT_EQ(env.typeErrors, all);
  EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_INVALID_ARG);
  Bdx_ClearErrorCode(dd);
}

TEST_F(LeafTest, PartialDefinitionsAndValues) {
  DiagramNode* seven = num(7);
  DiagramNode* part = keep(Bdx_addIfThen(dd, x[0], seven));
  EXPECT_EQ(Bdx_V(part->E), BDX_UNDEFINED_VALUE);
  EXPECT_EQ(Bdx_add_value(part), Bdx_V(seven));
  EXPECT_EQ(Bdx_add_value(keep(Bdx_addIfThen(dd, F, seven))), BDX_UNDEFINED_VALUE);
  // Else-first: the value on the else side wins.
  EXPECT_EQ(Bdx_add_value(node(0, num(1), num(2))), Bdx_V(num(2)));
  // Else fills only the undefined part; if-then-else of (c, g) is g.
  DiagramNode* filled = keep(Bdx_addElse(dd, part, num(9)));
  EXPECT_EQ(filled, node(0, seven, num(9)));
  EXPECT_EQ(keep(Bdx_addIfThenElse(dd, x[1], filled)), filled);
  // The undefined leaf reaches neither the failure test nor the type check
  // of if-then.
  EXPECT_EQ(keep(Bdx_addIfThen(dd, x[1], part)), node(1, part, keep(Bdx_addIfThen(dd, F, T))));
  EXPECT_TRUE(env.typeErrors.empty());
  // Where a truth value is needed the undefined leaf is a fatal error, never
  // a value handed to the type-error report.
  EXPECT_EQ(Bdx_addAnd(dd, keep(Bdx_addIfThen(dd, x[0], T)), x[1]), nullptr);
  EXPECT_TRUE(env.typeErrors.empty());
  EXPECT_EQ(env.fatalErrors, (std::vector<std::string>{"undefined ADD leaf where a truth value is expected"}));
  Bdx_ClearErrorCode(dd);
}

TEST_F(LeafTest, AccumulateAndKeepsTheHeldReference) {
  DiagramNode* acc = x[0];
  Bdx_Ref(acc);
  Bdx_addAccumulateAnd(dd, &acc, x[1]);
  DiagramNode* want = keep(Bdx_addAnd(dd, x[0], x[1]));
  ASSERT_EQ(acc, want);
  Bdx_addAccumulateAnd(dd, &acc, num(5));
  EXPECT_EQ(acc, nullptr);  // the type error fails it; the held ADD is released (no leak at tear-down)
  EXPECT_EQ(want->ref, 1u);
  Bdx_ClearErrorCode(dd);
}

TEST_F(LeafTest, CubeDifference) {
  DiagramNode* c012 = keep(Bdx_addAnd(dd, keep(Bdx_addAnd(dd, x[0], x[1])), x[2]));
  DiagramNode* c02 = keep(Bdx_addAnd(dd, x[0], x[2]));
  EXPECT_EQ(Bdx_addCubeDiff(dd, c012, c012), T);
  EXPECT_EQ(Bdx_addCubeDiff(dd, c012, T), c012);
  EXPECT_EQ(keep(Bdx_addCubeDiff(dd, c012, x[1])), c02);
  EXPECT_EQ(keep(Bdx_addCubeDiff(dd, c02, keep(Bdx_addAnd(dd, x[1], x[3])))), c02);
  EXPECT_TRUE(env.fatalErrors.empty());
  EXPECT_EQ(Bdx_addCubeDiff(dd, c012, F), nullptr);
  // A leaf that is no truth value is no cube: reported, not followed.
  EXPECT_EQ(Bdx_addCubeDiff(dd, num(3), T), nullptr);
  EXPECT_EQ(env.fatalErrors, (std::vector<std::string>{"bdx_addCubeDiff: f == FALSE || g == FALSE",
                                                       "bdx_addCubeDiff: not a positive cube"}));
  Bdx_ClearErrorCode(dd);
}

TEST_F(LeafTest, WalkLeavesVisitsEachLeafOnceThenFirst) {
  DiagramNode* f = node(0, node(1, num(1), num(2)), node(1, num(2), num(3)));
  std::vector<std::string> seen;
  Bdx_addWalkLeaves(
      dd, [](void* user, BdxValue v) { static_cast<std::vector<std::string>*>(user)->push_back(show(v)); }, f, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace

namespace {

// f = x0 ? (x1 ? 1 : 2) : (x2 ? 3 : 1), a function of three variables.
class AddSubstTest : public LeafTest {
 protected:
  void SetUp() override {
    LeafTest::SetUp();
    f = node(0, node(1, num(1), num(2)), node(2, num(3), num(1)));
  }
  // Expects g(a) == f(rename(a)) for every assignment of four variables.
  template <typename Rename>
  void expectRenamed(DiagramNode* g, Rename rename) {
    for (unsigned row = 0; row < 16; row++) {
      auto a = bits(row, 4);
      EXPECT_EQ(show(at(g, a)), show(at(f, rename(a)))) << row;
    }
  }
  DiagramNode* f = nullptr;
};

TEST_F(AddSubstTest, ComposeReplacesOneVariable) {
  DiagramNode* g = keep(Bdx_addAnd(dd, x[1], x[3]));
  DiagramNode* r = keep(Bdx_addCompose(dd, f, g, 0));
  expectRenamed(r, [](std::vector<bool> a) {
    a[0] = a[1] && a[3];
    return a;
  });
  EXPECT_EQ(Bdx_addCompose(dd, f, g, 3), f);  // f does not depend on x3
  EXPECT_EQ(Bdx_addCompose(dd, f, g, 4), nullptr);
  EXPECT_EQ(Bdx_addCompose(dd, f, g, -1), nullptr);
  // A failure leaf in g reaches the result where it is selected.
  DiagramNode* fail = leaf(env.pool.failure("Division by zero", 9));
  DiagramNode* withFailure = keep(Bdx_addCompose(dd, f, node(3, fail, T), 0));
  EXPECT_EQ(at(withFailure, {false, false, false, true}), Bdx_V(fail));
  EXPECT_TRUE(env.typeErrors.empty());
}

TEST_F(AddSubstTest, PermuteAndSwap) {
  int identity[] = {0, 1, 2, 3};
  EXPECT_EQ(Bdx_addPermute(dd, f, identity), f);
  int rotate[] = {1, 2, 3, 0};  // variable i becomes variable rotate[i]
  DiagramNode* r = keep(Bdx_addPermute(dd, f, rotate));
  expectRenamed(r, [](const std::vector<bool>& a) { return std::vector<bool>{a[1], a[2], a[3], a[0]}; });
  DiagramNode* xs[] = {x[0]};
  DiagramNode* ys[] = {x[2]};
  DiagramNode* s = keep(Bdx_addSwapVariables(dd, f, xs, ys, 1));
  expectRenamed(s, [](std::vector<bool> a) {
    bool a0 = a[0];
    a[0] = a[2];
    a[2] = a0;
    return a;
  });
  DiagramNode* back = keep(Bdx_addSwapVariables(dd, s, xs, ys, 1));
  EXPECT_EQ(back, f);
}

TEST_F(AddSubstTest, RestrictAgreesOnTheCareSetAndNeverGrows) {
  EXPECT_EQ(Bdx_addRestrict(dd, f, T), f);
  EXPECT_EQ(Bdx_addRestrict(dd, f, F), f);  // a leaf shares no variable with f
  EXPECT_EQ(Bdx_addRestrict(dd, f, x[3]), f);
  // Where x0 holds only the then-side matters.
  EXPECT_EQ(keep(Bdx_addRestrict(dd, f, x[0])), node(1, num(1), num(2)));
  std::vector<DiagramNode*> cares = {x[1], keep(Bdx_addNot(dd, x[0])), keep(Bdx_addAnd(dd, x[0], x[2])),
                                     keep(Bdx_addOr(dd, x[1], x[3])), keep(Bdx_addXor(dd, x[0], x[2]))};
  for (DiagramNode* c : cares) {
    DiagramNode* r = keep(Bdx_addRestrict(dd, f, c));
    EXPECT_LE(Bdx_DagSize(r), Bdx_DagSize(f));
    for (unsigned row = 0; row < 16; row++) {
      auto a = bits(row, 4);
      if (at(c, a) == Bdx_V(T)) {
        EXPECT_EQ(at(r, a), at(f, a)) << row;
      }
    }
  }
}

}  // namespace
