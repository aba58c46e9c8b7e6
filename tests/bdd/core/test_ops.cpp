// Boolean operations and quantification, checked against truth tables on
// random functions, plus the identities and failure paths.
#include <cstdio>
#include <array>
#include <functional>
#include <random>
#include <string>

#include "bdxFixture.h"

using namespace bdxtest;

namespace {

// Checks the diagram operations on functions of six variables by computing each result a second
// time on truth tables, where bit i of the row number is the value of variable i. fillPool grows
// random functions with the operations under test, and drawSigned picks operands from them,
// complemented or not. Results pass through keep, which takes a reference and records it, and
// TearDown gives back one reference per entry before it checks the manager. A reference lost or
// left over therefore shows up at the end of a test. Further tests cover node limits and
// reordering in the middle of an operation.
constexpr int kVars = 6;
using Table = std::vector<bool>;

class BdxOpsTest : public BdxTest {
 protected:
  void SetUp() override {
    dd = newManager(kVars);
    one = Bdx_ReadTrue(dd);
    zero = Bdx_ReadLogicFalse(dd);
    for (int i = 0; i < kVars; i++) x[i] = Bdx_ReadVars(dd, i);
  }
  void TearDown() override {
    // The same node can be in the pool many times; each entry has its own reference and needs its
    // own release.
    for (DiagramNode* f : pool) Bdx_RecursiveDeref(dd, f);
    EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
    EXPECT_EQ(Bdx_DebugCheck(dd), 0);
    // Comes last because the checks above still need the manager.
    BdxTest::TearDown();
  }
  // A result carries no reference of its own, so it is taken at once, before a later operation
  // could reclaim the node.
  DiagramNode* keep(DiagramNode* f) {
    EXPECT_NE(f, nullptr);
    Bdx_Ref(f);
    pool.push_back(f);
    return f;
  }
  // Random functions built from literals by the operations under test.
  void fillPool(unsigned seed, int count) {
    std::mt19937 rng(seed);
    // Constants and literals make the first eight entries, so the draws below never divide by an
    // empty pool. Each round then adds exactly one entry.
    keep(one);
    keep(zero);
    for (int i = 0; i < kVars; i++) keep(x[i]);
    while (static_cast<int>(pool.size()) < count) {
      DiagramNode* a = pool[rng() % pool.size()];
      DiagramNode* b = drawSigned(rng);
      DiagramNode* c = pool[rng() % pool.size()];
      switch (rng() % 4) {
        case 0:
          keep(Bdx_bddAnd(dd, a, b));
          break;
        case 1:
          keep(Bdx_bddOr(dd, a, b));
          break;
        case 2:
          keep(Bdx_bddXor(dd, a, b));
          break;
        default:
          keep(Bdx_bddIte(dd, a, b, c));
          break;
      }
    }
  }
  // The positive cube of the variables whose bit is set in mask.
  DiagramNode* cube(unsigned mask) {
    DiagramNode* c = one;
    // Goes from the last variable to the first, so that each new node sits above those already
    // built. Mask 5 makes the node for variable 2, then the one for variable 0 on top; mask 0
    // gives the constant one.
    for (int i = kVars - 1; i >= 0; i--) {
      if (mask & (1u << i)) c = bdxUniqueInter(dd, i, c, zero);
    }
    return keep(c);
  }
  // A row becomes true if some row that differs from it only in the masked variables is true. With
  // mask 5, sub takes the values 0, 1, 4 and 5, so row 2 looks at rows 2, 3, 6 and 7.
  static Table exists(const Table& t, unsigned mask) {
    Table out(t.size());
    for (std::size_t row = 0; row < t.size(); row++) {
      bool any = false;
      for (std::size_t sub = 0; sub < t.size(); sub++) {
        if ((sub & ~mask) == 0) any = any || t[(row & ~static_cast<std::size_t>(mask)) | sub];
      }
      out[row] = any;
    }
    return out;
  }
  // Works row by row and needs tables of equal length. For an operation on one table, callers pass
  // a second table that the function ignores.
  static Table map2(const Table& a, const Table& b, const std::function<bool(bool, bool)>& op) {
    Table out(a.size());
    for (std::size_t i = 0; i < a.size(); i++) out[i] = op(a[i], b[i]);
    return out;
  }

  DiagramNode* one = nullptr;
  DiagramNode* zero = nullptr;
  DiagramNode* x[kVars] = {};
  std::vector<DiagramNode*> pool;
  // A node of the pool, then its sign: two draws in a fixed order (the
  // operands of one call are evaluated in no fixed order).
  DiagramNode* drawSigned(std::mt19937& rng) {
    DiagramNode* n = pool[rng() % pool.size()];
    return Bdx_NotCond(n, rng() & 1);
  }
};

TEST_F(BdxOpsTest, BinaryOperationsMatchTruthTables) {
  fillPool(7, 60);
  std::mt19937 rng(11);
  for (int round = 0; round < 300; round++) {
    DiagramNode* f = drawSigned(rng);
    DiagramNode* g = drawSigned(rng);
    DiagramNode* h = drawSigned(rng);
    Table tf = table(f, kVars), tg = table(g, kVars), th = table(h, kVars);
    EXPECT_EQ(table(keep(Bdx_bddAnd(dd, f, g)), kVars), map2(tf, tg, [](bool a, bool b) { return a && b; }));
    EXPECT_EQ(table(keep(Bdx_bddOr(dd, f, g)), kVars), map2(tf, tg, [](bool a, bool b) { return a || b; }));
    EXPECT_EQ(table(keep(Bdx_bddNand(dd, f, g)), kVars), map2(tf, tg, [](bool a, bool b) { return !(a && b); }));
    EXPECT_EQ(table(keep(Bdx_bddNor(dd, f, g)), kVars), map2(tf, tg, [](bool a, bool b) { return !(a || b); }));
    EXPECT_EQ(table(keep(Bdx_bddXor(dd, f, g)), kVars), map2(tf, tg, [](bool a, bool b) { return a != b; }));
    EXPECT_EQ(table(keep(Bdx_bddXnor(dd, f, g)), kVars), map2(tf, tg, [](bool a, bool b) { return a == b; }));
    Table ite(tf.size());
    for (std::size_t i = 0; i < ite.size(); i++) ite[i] = tf[i] ? tg[i] : th[i];
    EXPECT_EQ(table(keep(Bdx_bddIte(dd, f, g, h)), kVars), ite);
    bool leq = true;
    // f is below g when no row has f true and g false.
    for (std::size_t i = 0; i < tf.size(); i++) leq = leq && (!tf[i] || tg[i]);
    EXPECT_EQ(Bdx_bddLeq(dd, f, g), leq ? 1 : 0);
  }
}

TEST_F(BdxOpsTest, ResultsAreCanonical) {
  fillPool(3, 80);
  // Equal functions built in different ways are the same edge.
  for (int i = 0; i < 40; i++) {
    DiagramNode* f = pool[i];
    // Pairs each of the first 40 entries with one of the next 40. The pool grows during the loop,
    // but these positions keep their nodes.
    DiagramNode* g = pool[i + 40];
    DiagramNode* viaOr = keep(Bdx_bddOr(dd, f, g));
    DiagramNode* viaAnd = keep(Bdx_Not(Bdx_bddAnd(dd, Bdx_Not(f), Bdx_Not(g))));
    DiagramNode* viaIte = keep(Bdx_bddIte(dd, f, one, g));
    // Compares the edges themselves, not their tables: equal functions must share one node and one
    // sign.
    EXPECT_EQ(viaOr, viaAnd);
    EXPECT_EQ(viaOr, viaIte);
    EXPECT_EQ(keep(Bdx_bddXor(dd, f, g)), keep(Bdx_bddIte(dd, f, Bdx_Not(g), g)));
  }
}

TEST_F(BdxOpsTest, Identities) {
  fillPool(5, 30);
  // Nothing may be added to the pool inside this loop, since growing the vector would invalidate
  // its iterators. The results are therefore compared at once and not kept.
  for (DiagramNode* f : pool) {
    EXPECT_EQ(Bdx_bddAnd(dd, f, Bdx_Not(f)), zero);
    EXPECT_EQ(Bdx_bddAnd(dd, f, f), f);
    EXPECT_EQ(Bdx_bddAnd(dd, f, one), f);
    EXPECT_EQ(Bdx_bddOr(dd, f, Bdx_Not(f)), one);
    EXPECT_EQ(Bdx_bddXor(dd, f, f), zero);
    EXPECT_EQ(Bdx_bddXor(dd, f, Bdx_Not(f)), one);
    EXPECT_EQ(Bdx_bddXor(dd, f, zero), f);
    EXPECT_EQ(Bdx_bddXnor(dd, f, f), one);
    EXPECT_EQ(Bdx_bddIte(dd, f, x[1], x[1]), x[1]);
    EXPECT_EQ(Bdx_bddIte(dd, one, f, zero), f);
    EXPECT_EQ(Bdx_bddLeq(dd, zero, f), 1);
    EXPECT_EQ(Bdx_bddLeq(dd, f, one), 1);
    // The zero function is the one function that implies its own complement.
    if (f != zero) {
      EXPECT_EQ(Bdx_bddLeq(dd, f, Bdx_Not(f)), 0);
    }
  }
  for (int i = 0; i < kVars; i++) {
    EXPECT_EQ(Bdx_bddIte(dd, x[i], one, zero), x[i]);
    EXPECT_EQ(Bdx_bddIte(dd, x[i], zero, one), Bdx_Not(x[i]));
  }
}

TEST_F(BdxOpsTest, NodeWithAVariableBelowItsChildren) {
  DiagramNode* t = keep(Bdx_bddXor(dd, x[0], x[1]));
  DiagramNode* e = keep(Bdx_bddAnd(dd, x[1], Bdx_Not(x[3])));
  // Variable 4 comes after the variables of both children in the order, so it cannot simply become
  // the top node of the result.
  DiagramNode* r = keep(bdxUniqueInterIVO(dd, 4, t, e));
  Table tt = table(t, kVars), te = table(e, kVars), expected(tt.size());
  for (std::size_t row = 0; row < tt.size(); row++) expected[row] = (row >> 4) & 1 ? tt[row] : te[row];
  EXPECT_EQ(table(r, kVars), expected);
}

TEST_F(BdxOpsTest, QuantificationMatchesTruthTables) {
  fillPool(9, 50);
  std::mt19937 rng(13);
  for (int round = 0; round < 150; round++) {
    DiagramNode* f = drawSigned(rng);
    DiagramNode* g = drawSigned(rng);
    // The mask may be 0; the cube is then the constant one and nothing is quantified.
    unsigned mask = rng() % (1u << kVars);
    DiagramNode* c = cube(mask);
    Table tf = table(f, kVars), tg = table(g, kVars);
    EXPECT_EQ(table(keep(Bdx_bddExistAbstract(dd, f, c)), kVars), exists(tf, mask));
    Table notF = map2(tf, tf, [](bool a, bool) { return !a; });
    // For all is computed as not exists not.
    Table forall = map2(exists(notF, mask), tf, [](bool a, bool) { return !a; });
    EXPECT_EQ(table(keep(Bdx_bddUnivAbstract(dd, f, c)), kVars), forall);
    Table conj = map2(tf, tg, [](bool a, bool b) { return a && b; });
    DiagramNode* rel = keep(Bdx_bddAndAbstract(dd, f, g, c));
    EXPECT_EQ(table(rel, kVars), exists(conj, mask));
    // With a limit too high to matter, the result must be the very same edge.
    EXPECT_EQ(keep(Bdx_bddAndAbstractLimit(dd, f, g, c, 1000000)), rel);
    int v = static_cast<int>(rng() % kVars);
    Table diff(tf.size());
    // The difference is true where flipping v changes f, so its value does not depend on v itself.
    for (std::size_t row = 0; row < tf.size(); row++) diff[row] = tf[row | (1u << v)] != tf[row & ~(1u << v)];
    EXPECT_EQ(table(keep(Bdx_bddBooleanDiff(dd, f, v)), kVars), diff);
  }
}

TEST_F(BdxOpsTest, QuantificationEdgeCases) {
  DiagramNode* xy = keep(Bdx_bddAnd(dd, x[0], x[1]));
  DiagramNode* xOrY = keep(Bdx_bddOr(dd, x[0], x[1]));
  EXPECT_EQ(Bdx_bddExistAbstract(dd, xy, one), xy);
  // Some x0 makes x0 and x1 true exactly when x1 is true.
  EXPECT_EQ(Bdx_bddExistAbstract(dd, xy, x[0]), x[1]);
  EXPECT_EQ(Bdx_bddUnivAbstract(dd, xOrY, x[0]), x[1]);
  EXPECT_EQ(Bdx_bddUnivAbstract(dd, x[0], x[0]), zero);
  // Quantifying a variable the function does not depend on returns it unchanged.
  EXPECT_EQ(Bdx_bddExistAbstract(dd, xy, x[3]), xy);
  EXPECT_EQ(Bdx_bddAndAbstract(dd, xy, Bdx_Not(xy), x[0]), zero);
  EXPECT_EQ(Bdx_bddAndAbstract(dd, xOrY, one, x[1]), Bdx_bddExistAbstract(dd, xOrY, x[1]));
  // An index past the last variable gives zero, as does variable 4 below, which exists but does
  // not occur in xy.
  EXPECT_EQ(Bdx_bddBooleanDiff(dd, xy, kVars), zero);
  EXPECT_EQ(Bdx_bddBooleanDiff(dd, xy, kVars + 7), zero);
  EXPECT_EQ(Bdx_bddBooleanDiff(dd, xy, 4), zero);
  EXPECT_EQ(Bdx_bddBooleanDiff(dd, x[2], 2), one);
}

TEST_F(BdxOpsTest, AbstractionRejectsCubesThatAreNotPositive) {
  TeldCapture err;
  Bdx_SetStderr(dd, err.file());
  DiagramNode* f = keep(Bdx_bddXor(dd, x[0], x[2]));
  DiagramNode* negated = keep(Bdx_bddAnd(dd, x[0], Bdx_Not(x[1])));
  // A complemented literal, a product with one complemented literal, a disjunction and the
  // constant false.
  DiagramNode* bad[] = {Bdx_Not(x[0]), negated, keep(Bdx_bddOr(dd, x[0], x[1])), Bdx_ReadFalse(dd)};
  for (DiagramNode* c : bad) {
    // Cleared before each call, so the code read afterwards comes from that call and not from an
    // earlier one.
    Bdx_ClearErrorCode(dd);
    EXPECT_EQ(Bdx_bddExistAbstract(dd, f, c), nullptr);
    EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_INVALID_ARG);
    Bdx_ClearErrorCode(dd);
    EXPECT_EQ(Bdx_bddUnivAbstract(dd, f, c), nullptr);
    EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_INVALID_ARG);
  }
  std::string eight;
  // Four bad cubes with two calls each give eight messages.
  for (int i = 0; i < 8; i++) eight += "Error: Can only abstract positive cubes\n";
  EXPECT_EQ(err.text(), eight);
  Bdx_SetStderr(dd, stderr);
}

TEST_F(BdxOpsTest, LimitedOperationsHonourTheirNodeLimit) {
  // The free list already holds nodes; the limit must still apply.
  ASSERT_NE(dd->freeList, nullptr);
  DiagramNode* f = keep(Bdx_bddXor(dd, x[0], x[1]));
  DiagramNode* g = keep(Bdx_bddXor(dd, x[2], x[3]));
  unsigned int maxLive = Bdx_ReadMaxLive(dd);
  // Keys include dead nodes, so the dead ones are subtracted to get the count that must stay the
  // same after a failure.
  unsigned int live = Bdx_ReadKeys(dd) - Bdx_ReadDead(dd);
  EXPECT_EQ(Bdx_bddAndLimit(dd, f, g, 0), nullptr);
  EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_TOO_MANY_NODES);
  // The limit holds for the one call; the manager's own maximum must be back even when the call
  // fails.
  EXPECT_EQ(Bdx_ReadMaxLive(dd), maxLive);
  EXPECT_EQ(Bdx_ReadKeys(dd) - Bdx_ReadDead(dd), live);
  Bdx_ClearErrorCode(dd);
  // The result needs three new nodes, one for x0 and one for x1 under each of its branches, so a
  // limit of one also fails.
  EXPECT_EQ(Bdx_bddAndLimit(dd, f, g, 1), nullptr);
  Bdx_ClearErrorCode(dd);
  DiagramNode* h = keep(Bdx_bddAndLimit(dd, f, g, 100));
  EXPECT_EQ(h, Bdx_bddAnd(dd, f, g));
  EXPECT_EQ(Bdx_bddAndAbstractLimit(dd, Bdx_Not(f), Bdx_Not(g), x[4], 0), nullptr);
  EXPECT_EQ(Bdx_ReadMaxLive(dd), maxLive);
  Bdx_ClearErrorCode(dd);
}

TEST_F(BdxOpsTest, OperationsRestartAfterAutomaticReordering) {
  fillPool(21, 40);
  std::vector<DiagramNode*> expected;
  std::vector<Table> tables;
  std::mt19937 rng(4);
  std::vector<std::array<DiagramNode*, 3>> args;
  for (int i = 0; i < 60; i++) {
    // A braced list is evaluated from left to right, so the draws come in a fixed order here.
    args.push_back({pool[rng() % pool.size()], drawSigned(rng), pool[rng() % pool.size()]});
    auto& a = args.back();
    Table tf = table(a[0], kVars), tg = table(a[1], kVars), th = table(a[2], kVars);
    Table ite(tf.size());
    for (std::size_t r = 0; r < ite.size(); r++) ite[r] = tf[r] ? tg[r] : th[r];
    tables.push_back(ite);
  }
  // Every few new nodes now trigger a (content-preserving) reordering.
  Bdx_AutodynEnable(dd, BDX_REORDER_SIFT);
  for (std::size_t i = 0; i < args.size(); i++) {
    // Sets the threshold to the present number of keys, so that the next growth of the tables can
    // set off a reordering within the operation.
    Bdx_SetNextReordering(dd, Bdx_ReadKeys(dd));
    DiagramNode* r = keep(Bdx_bddIte(dd, args[i][0], args[i][1], args[i][2]));
    // Tables are compared because they do not depend on the variable order, which may have
    // changed.
    EXPECT_EQ(table(r, kVars), tables[i]);
  }
  // Makes sure reordering really took place, as the loop would pass without it too.
  EXPECT_GT(Bdx_ReadReorderings(dd), 0);
}

// Returning 0 from this hook reports failure, so the reordering fails and takes the operation that
// started it down too.
int refuseReordering(BdxManager*, const char*, void*) { return 0; }

TEST_F(BdxOpsTest, FailedReorderingFailsTheOperationAndReleasesIntermediates) {
  DiagramNode* f = keep(Bdx_bddXor(dd, x[0], x[5]));
  DiagramNode* g = keep(Bdx_bddAnd(dd, x[2], Bdx_Not(x[4])));
  // Worked out before the failure, to be compared with the retry at the end.
  Table expected = map2(table(f, kVars), table(g, kVars), [](bool a, bool b) { return a != b; });
  unsigned int live = Bdx_ReadKeys(dd) - Bdx_ReadDead(dd);
  Bdx_AddHook(dd, refuseReordering, BDX_PRE_REORDERING_HOOK);
  Bdx_AutodynEnable(dd, BDX_REORDER_SIFT);
  Bdx_SetNextReordering(dd, Bdx_ReadKeys(dd));
  DiagramNode* r = Bdx_bddXor(dd, f, g);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(dd->reordered, 2);
  // The live count is back to its earlier value, so the nodes made along the way were released.
  EXPECT_EQ(Bdx_ReadKeys(dd) - Bdx_ReadDead(dd), live);
  // With the hook removed and automatic reordering off, the same call must succeed, which shows
  // that the failure left the operands and the manager usable.
  Bdx_RemoveHook(dd, refuseReordering, BDX_PRE_REORDERING_HOOK);
  Bdx_AutodynDisable(dd);
  r = keep(Bdx_bddXor(dd, f, g));
  EXPECT_EQ(table(r, kVars), expected);
}

}  // namespace
