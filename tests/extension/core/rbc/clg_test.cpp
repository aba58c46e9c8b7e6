// Clause graphs: sizes, the order and form of extracted clauses, and the
// errors of extraction.
#include "extension/core/rbc/clg.h"

#include "rbc_fixture.h"

using namespace rbctest;

namespace {

// Builds small clause graphs under a fresh manager for each test and checks what extraction makes
// of them. Graph nodes belong to the manager that made them, so a test builds and extracts between
// SetUp and TearDown. Extraction hands clauses to a callback one at a time, and the tests compare
// the collected list exactly, so clause order and literal order both count.
class ClgTest : public EnvTest {
 protected:
  void SetUp() override {
    EnvTest::SetUp();
    g = Clg_CreateManager();
  }
  void TearDown() override {
    // The manager goes before the environment, the reverse of how SetUp made them.
    Clg_DestroyManager(g);
    EnvTest::TearDown();
  }
  ClgVertex_ptr lit(int l) { return Clg_Lit(g, l); }
  ClgVertex_ptr conj(ClgVertex_ptr a, ClgVertex_ptr b) { return Clg_Conj(g, a, b); }
  ClgVertex_ptr disj(ClgVertex_ptr a, ClgVertex_ptr b) { return Clg_Disj(g, a, b); }
  std::vector<std::vector<int>> extract(ClgVertex_ptr graph, int type = CLG_NUSMV) {
    std::vector<std::vector<int>> out;
    Clg_Extract(
        env, graph, type,
        [](void* d, int* c, int n) {
          // The lambda captures nothing so that it can be passed as a plain function pointer; the
          // output list travels through the void pointer instead. The n literals are copied out of
          // c.
          static_cast<std::vector<std::vector<int>>*>(d)->push_back(std::vector<int>(c, c + n));
        },
        &out);
    return out;
  }
  ClgManager_ptr g = nullptr;
};

using Clauses = std::vector<std::vector<int>>;

TEST_F(ClgTest, NullIsAbsorbedAndSizesCountClauses) {
  ClgVertex_ptr a = lit(1);
  EXPECT_EQ(conj(nullptr, a), a);
  EXPECT_EQ(disj(a, nullptr), a);
  EXPECT_EQ(conj(nullptr, nullptr), nullptr);
  // Distributing the disjunction pairs every clause of one side with every clause of the other, 2
  // * 2 = 4; a conjunction adds instead, 1 + 1 = 2.
  EXPECT_EQ(Clg_Size(disj(conj(lit(1), lit(2)), conj(lit(3), lit(4)))), 4);
  EXPECT_EQ(Clg_Size(conj(disj(lit(1), lit(2)), lit(3))), 2);
}

TEST_F(ClgTest, ExtractionOrderTautologiesAndRepeats) {
  struct Case {
    const char* what;
    ClgVertex_ptr graph;
    Clauses want;
  };
  // In the nested case 1 | 2 is a tie, so 2 comes first; that one clause then meets -1 and 3 in
  // turn. {2, 1, -1} is a tautology and vanishes, leaving {2, 1, 3} after {5}.
  const Case cases[] = {
      {"smaller side outside", disj(lit(1), conj(lit(2), lit(3))), {{1, 2}, {1, 3}}},
      {"right side outside on a tie",
       disj(conj(lit(1), lit(2)), conj(lit(3), lit(4))),
       {{3, 1}, {3, 2}, {4, 1}, {4, 2}}},
      {"tautology dropped", disj(lit(1), lit(-1)), {}},
      {"repeat written once", disj(lit(1), lit(1)), {{1}}},
      {"literals 10 and 11 are leaves", conj(lit(10), lit(11)), {{10}, {11}}},
      {"nested", conj(lit(5), disj(disj(lit(1), lit(2)), conj(lit(-1), lit(3)))), {{5}, {2, 1, 3}}},
  };
  for (const Case& k : cases) EXPECT_EQ(extract(k.graph), k.want) << k.what;
  // In this format a literal is twice its variable, plus one when negated: 5 becomes 10 and -5
  // becomes 11.
  EXPECT_EQ(extract(conj(lit(5), lit(-5)), CLG_ZCHAFF), (Clauses{{10}, {11}}));
  EXPECT_EQ(extract(disj(lit(5), lit(-5)), CLG_ZCHAFF), Clauses{});
}

TEST_F(ClgTest, LongClausesGrowTheBuffer) {
  ClgVertex_ptr c = lit(1);
  for (int i = 2; i <= 600; i++) c = disj(c, lit(i));
  Clauses out = extract(c);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 600u);
}

// Each conversion owns its nodes: freeing one owner leaves the graphs of
// another intact (a process-wide registry freed them all).
TEST_F(ClgTest, OwnersAreIndependent) {
  ClgManager_ptr other = Clg_CreateManager();
  ClgVertex_ptr mine = disj(lit(1), conj(lit(2), lit(3)));
  ClgVertex_ptr theirs = Clg_Disj(other, Clg_Lit(other, 4), Clg_Lit(other, 5));
  Clg_Free(other);
  EXPECT_EQ(extract(mine), (Clauses{{1, 2}, {1, 3}}));
  // The old nodes went with Clg_Free, so theirs is built anew; the manager itself can still be
  // used.
  theirs = Clg_Conj(other, Clg_Lit(other, 6), Clg_Lit(other, 7));
  EXPECT_EQ(extract(theirs), (Clauses{{6}, {7}}));
  Clg_DestroyManager(other);
}

TEST_F(ClgTest, BadGraphsAndTypesAreReported) {
  EXPECT_TRUE(reports([&] { extract(lit(1), 23); }));
  EXPECT_NE(error_text().find("Clg_Extract: Bad extract type"), std::string::npos);
  ClgVertex_ptr bad = conj(lit(1), lit(2));
  // Overwrites the label of a valid conjunction so that extraction meets a vertex of no known
  // kind.
  bad->label = 12;
  EXPECT_TRUE(reports([&] { extract(bad); }));
  EXPECT_NE(error_text().find("Clg_Extract: Nonsense clause graph vertex"), std::string::npos);
}

}  // namespace
