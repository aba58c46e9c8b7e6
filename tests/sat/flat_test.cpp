// The flat TinSat_ interface over both kinds of handle.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "SatTestUtil.h"
#include "sat/Solver.h"
#include "sat/TinSat.h"

using sattest::Cnf;

namespace {

// The two kinds of handle share one interface, so most tests below run their body once for each.
TinSat_ptr create(bool proof) { return proof ? TinSat_CreateExt(1) : TinSat_Create(); }

// Variables are created first because the clauses refer to them by number. A clause is passed as a
// pointer and a count, without a closing 0.
void load(TinSat_ptr h, const Cnf& cnf) {
  while (TinSat_Nof_Variables(h) < cnf.nvars) TinSat_New_Variable(h);
  for (const auto& c : cnf.clauses) TinSat_Add_Clause(h, c.data(), (unsigned)c.size());
}

TEST(TinSatFlat, NullHandlesAndRanges) {
  TinSat_Delete(nullptr);
  // A proof handle is marked by its lowest bit, as checked below. The address 1 is therefore a
  // null pointer carrying that mark, and deleting it must do nothing either.
  TinSat_Delete(reinterpret_cast<TinSat_ptr>(1));
  for (bool proof : {false, true}) {
    TinSat_ptr h = create(proof);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(((uintptr_t)h & 1) != 0, proof);
    EXPECT_EQ(TinSat_New_Variable(h), 1);
    EXPECT_EQ(TinSat_New_Variable(h), 2);
    // Numbers outside 1 to the variable count give -1. A variable in range reads 0 before the
    // first solve, so a 0 there does not mean that a model exists.
    EXPECT_EQ(TinSat_Get_Value(h, TinSat_Nof_Variables(h) + 1), -1);
    EXPECT_EQ(TinSat_Get_Value(h, 0), -1);
    EXPECT_EQ(TinSat_Get_Value(h, 1), 0);  // before any answer
    int c[] = {1, -2};
    EXPECT_EQ(TinSat_Add_Clause(h, c, 2), 1);
    EXPECT_EQ(TinSat_Nof_Clauses(h), 1u);
    EXPECT_EQ(TinSat_Out_Of_Memory(h), 0);
    TinSat_Delete(h);
  }
}

TEST(TinSatFlat, PolarityModes) {
  for (bool proof : {false, true}) {
    TinSat_ptr h = create(proof);
    EXPECT_EQ(TinSat_Get_Polarity_Mode(h), 1);
    TinSat_New_Variable(h);
    TinSat_New_Variable(h);
    int c[] = {1, 2};
    TinSat_Add_Clause(h, c, 2);
    struct Case {
      int mode, reported;
      int trues;  // variables true in the model, -1 when random
    };
    // False first: the first decision is false and (1 2) forces the other.
    const Case cases[] = {{1, 1, 1}, {0, 0, 2}, {2, 2, 1}, {7, 2, 1}, {3, 3, -1}};
    for (const Case& k : cases) {
      TinSat_Set_Polarity_Mode(h, k.mode);
      EXPECT_EQ(TinSat_Get_Polarity_Mode(h), k.reported) << k.mode;
      ASSERT_EQ(TinSat_Solve_Assume(h, 0, nullptr), 1);
      // Values are 0 or 1 here, so the sum counts the true variables. The clause requires at least
      // one, whatever the mode.
      int trues = TinSat_Get_Value(h, 1) + TinSat_Get_Value(h, 2);
      if (k.trues >= 0) {
        EXPECT_EQ(trues, k.trues) << k.mode << " proof " << proof;
      }
      EXPECT_GE(trues, 1);
    }
    // Random polarity draws from the seed: some seed gives variable 1 true.
    bool seen_true = false;
    // The last case left the handle in mode 3, so the seed influences the decisions. The search
    // ends at the first seed that makes variable 1 true and fails after 39 attempts.
    for (int seed = 1; seed < 40 && !seen_true; seed++) {
      TinSat_Set_Random_Seed(h, seed * 1000.0 + 1);
      ASSERT_EQ(TinSat_Solve(h), 1);
      seen_true = TinSat_Get_Value(h, 1) == 1;
    }
    EXPECT_TRUE(seen_true);
    TinSat_Delete(h);
  }
}

TEST(TinSatFlat, EmptyClauseMakesEverySolveFail) {
  for (bool proof : {false, true}) {
    TinSat_ptr h = create(proof);
    TinSat_New_Variable(h);
    // A null pointer is accepted together with a count of 0. The result 0 says that the clauses
    // are now contradictory, and no later choice of assumptions can undo that.
    EXPECT_EQ(TinSat_Add_Clause(h, nullptr, 0), 0);
    int a[] = {1};
    EXPECT_EQ(TinSat_Solve_Assume(h, 1, a), 0);
    EXPECT_EQ(TinSat_Solve_Assume(h, 0, nullptr), 0);
    EXPECT_EQ(TinSat_simplifyDB(h), 0);
    TinSat_Delete(h);
  }
}

TEST(TinSatFlat, ConflictListsTheFailingAssumptionFirst) {
  for (bool proof : {false, true}) {
    TinSat_ptr h = create(proof);
    TinSat_New_Variable(h);
    TinSat_New_Variable(h);
    int c[] = {-1, 2};
    TinSat_Add_Clause(h, c, 2);
    int a[] = {1, -2};
    // Assuming 1 forces 2 through (-1 2), so the assumption -2 fails. The conflict reports -2
    // first and then 1, with the signs they were assumed with, not negated.
    EXPECT_EQ(TinSat_Solve_Assume(h, 2, a), 0);
    ASSERT_EQ(TinSat_Get_Nof_Conflict_Lits(h), 2);
    int out[2];
    TinSat_Get_Conflict_Lits(h, out);
    EXPECT_EQ(out[0], -2);
    EXPECT_EQ(out[1], 1);
    // The count of 1 passes just the first element of the array. The earlier failure came from the
    // assumptions, so the same handle can be satisfied again.
    EXPECT_EQ(TinSat_Solve_Assume(h, 1, a), 1);
    EXPECT_EQ(TinSat_Get_Value(h, 2), 1);
    TinSat_Delete(h);
  }
}

// A dormant variable is left out of the decisions (the model gives it no
// value) unless it is preferred or propagated; woken, it is decided again.
TEST(TinSatFlat, DormantVariablesAreNotDecided) {
  TinSat_ptr h = TinSat_Create();
  for (int i = 0; i < 4; i++) TinSat_New_Variable(h);
  int c[] = {1, 2};
  TinSat_Add_Clause(h, c, 2);
  int d[] = {-1, 3};
  TinSat_Add_Clause(h, d, 2);
  // Dormancy takes variable numbers from 1, whereas preferred variables are given as indices from
  // 0. Variable 4 is therefore 4 in this call and 3 in TinSat_Set_Preferred_Variable below.
  TinSat_Set_Dormant(h, 3, 1);
  TinSat_Set_Dormant(h, 4, 1);
  TinSat_Set_Polarity_Mode(h, 0);  // decisions true: variable 1 true forces 3
  ASSERT_EQ(TinSat_Solve(h), 1);
  EXPECT_EQ(TinSat_Get_Value(h, 3), 1);
  // Variable 4 occurs in no clause, so nothing propagates it and it stays without a value.
  // Variable 3 is dormant too but receives one through (-1 3).
  EXPECT_EQ(TinSat_Get_Value(h, 4), -1);
  TinSat_Set_Preferred_Variable(h, 3);  // variable 4, preferred while dormant
  ASSERT_EQ(TinSat_Solve(h), 1);
  EXPECT_NE(TinSat_Get_Value(h, 4), -1);
  TinSat_Clear_Preferred_Variables(h);
  ASSERT_EQ(TinSat_Solve(h), 1);
  EXPECT_EQ(TinSat_Get_Value(h, 4), -1);
  TinSat_Set_Dormant(h, 4, 0);
  ASSERT_EQ(TinSat_Solve(h), 1);
  EXPECT_NE(TinSat_Get_Value(h, 4), -1);
  TinSat_Delete(h);
}

TEST(TinSatFlat, PreferredVariablesAreZeroBased) {
  TinSat_ptr h = TinSat_Create();
  for (int i = 0; i < 3; i++) TinSat_New_Variable(h);
  int c[] = {1, 2, 3};
  TinSat_Add_Clause(h, c, 3);
  TinSat_Set_Preferred_Variable(h, 0);  // variable 1, decided false first
  TinSat_Set_Preferred_Variable(h, 1);  // then variable 2
  ASSERT_EQ(TinSat_Solve(h), 1);
  // Both preferred variables are decided false in turn, which leaves variable 3 as the one literal
  // that can satisfy the clause.
  EXPECT_EQ(TinSat_Get_Value(h, 1), 0);
  EXPECT_EQ(TinSat_Get_Value(h, 2), 0);
  EXPECT_EQ(TinSat_Get_Value(h, 3), 1);
  TinSat_Clear_Preferred_Variables(h);
  TinSat_Set_Preferred_Variable(h, 2);
  TinSat_Set_Polarity_Mode(h, 0);
  ASSERT_EQ(TinSat_Solve(h), 1);
  EXPECT_EQ(TinSat_Get_Value(h, 3), 1);
  TinSat_Delete(h);
}

// Checks a refutation through the proof accessors alone: every resolution
// step joins two clauses on a pivot occurring with both signs, and the root
// derives the empty clause from input clauses and assumption units.
std::set<int> derive(TinSat_ptr h, TinSat_proof_node node, std::map<void*, std::set<int>>& memo,
                     const std::set<std::set<int>>& allowed_leaves, bool& ok) {
  // Proof nodes can be shared by several steps. The memo derives each of them once; without it the
  // work could grow exponentially with the depth of the proof.
  auto it = memo.find(node);
  if (it != memo.end()) return it->second;
  std::set<int> clause;
  int n = TinSat_Proof_Size(h, node);
  // A leaf is compared as a set, so the order of its literals does not matter. It must equal an
  // input clause or an assumption unit.
  if (!TinSat_Proof_IsRes(h, node)) {
    for (int i = 0; i < n; i++) clause.insert(TinSat_Proof_Lit(h, node, i));
    if (!allowed_leaves.count(clause)) ok = false;
  } else {
    // A resolution node is a chain: the first antecedent is the starting clause and has pivot 0,
    // and each later one is resolved into the result so far. For example, {1, 2} with {-1, 3} on
    // pivot 1 gives {2, 3}.
    for (int i = 0; i < n; i++) {
      int pivot = -1;
      TinSat_proof_node ante = nullptr;
      TinSat_Proof_Res(h, node, i, &pivot, &ante);
      std::set<int> other = derive(h, ante, memo, allowed_leaves, ok);
      if (i == 0) {
        if (pivot != 0) ok = false;
        clause = other;
        continue;
      }
      // Each sign of the pivot must occur in exactly one of the two clauses. Any violation sets ok
      // to false for good, while the derivation carries on.
      bool pos = clause.count(pivot) + other.count(pivot) == 1;
      bool neg = clause.count(-pivot) + other.count(-pivot) == 1;
      if (!pos || !neg) ok = false;
      clause.insert(other.begin(), other.end());
      clause.erase(pivot);
      clause.erase(-pivot);
    }
  }
  memo[node] = clause;
  return clause;
}

TEST(TinSatFlat, RandomProblemsWithAssumptions) {
  std::mt19937 rng(21);
  for (bool proof : {false, true}) {
    int unsat = 0;
    for (unsigned seed = 0; seed < 25; seed++) {
      // Twelve variables keep the brute-force check down to 4096 assignments per call.
      Cnf cnf = sattest::random3Sat(12, 44, 7000 + seed);
      TinSat_ptr h = create(proof);
      load(h, cnf);
      // Four rounds share one handle, so assumptions left over from an earlier round would show up
      // as a wrong answer.
      for (int round = 0; round < 4; round++) {
        std::vector<int> as;
        // Literals are drawn independently, so an assumption may repeat or contradict another,
        // such as 3 and -3.
        for (int k = 0; k < 4; k++) {
          int v = (int)(rng() % 12) + 1;
          as.push_back((rng() & 1) ? v : -v);
        }
        // The reference problem states the assumptions as unit clauses, which lets brute force
        // decide the same question.
        Cnf with = cnf;
        for (int l : as) with.clauses.push_back({l});
        int got = TinSat_Solve_Assume(h, (int)as.size(), as.data());
        ASSERT_EQ(got == 1, sattest::bruteForce(with)) << "seed " << seed;
        if (got == 1) {
          std::vector<bool> values(13);
          for (int v = 1; v <= 12; v++) values[v] = TinSat_Get_Value(h, v) == 1;
          ASSERT_TRUE(sattest::satisfies(with, values));
          continue;
        }
        unsat++;
        std::vector<int> conflict(TinSat_Get_Nof_Conflict_Lits(h));
        TinSat_Get_Conflict_Lits(h, conflict.data());
        // The reported conflict has to consist of assumptions and, together with the clauses
        // alone, be unsatisfiable. It may be empty if the clauses already contradict each other.
        Cnf core = cnf;
        for (int l : conflict) {
          ASSERT_NE(std::find(as.begin(), as.end(), l), as.end());
          core.clauses.push_back({l});
        }
        ASSERT_FALSE(sattest::bruteForce(core));
        if (proof) {
          std::set<std::set<int>> leaves;
          for (const auto& c : cnf.clauses) leaves.insert(std::set<int>(c.begin(), c.end()));
          for (int l : as) leaves.insert({l});
          TinSat_proof_node root = TinSat_Get_Unsat_Proof(h);
          ASSERT_NE(root, nullptr);
          std::map<void*, std::set<int>> memo;
          bool ok = true;
          std::set<int> derived = derive(h, root, memo, leaves, ok);
          EXPECT_TRUE(ok) << "seed " << seed;
          // Both checks are needed: ok covers the individual steps and leaves, while the empty set
          // shows that the chain really ends in the empty clause.
          EXPECT_TRUE(derived.empty()) << "seed " << seed;
        }
      }
      TinSat_Delete(h);
    }
    // This keeps the test meaningful: with few unsatisfiable rounds among the 100, the conflict
    // and proof checks would hardly run.
    EXPECT_GT(unsat, 10);
  }
}

TEST(TinSatFlat, ExhaustedHandleReportsAndCanBeDeleted) {
  TinSat_ptr h = TinSat_Create();
  TinSat_New_Variable(h);
  // The flag is set by hand to reach the exhausted state without using up memory. The direct cast
  // works because a handle from TinSat_Create has no mark in its lowest bit.
  reinterpret_cast<Tinsat::Solver*>(h)->memory_exhausted = true;
  EXPECT_EQ(TinSat_Out_Of_Memory(h), 1);
  int c[] = {1};
  EXPECT_EQ(TinSat_Add_Clause(h, c, 1), TINSAT_OUT_OF_MEMORY);
  EXPECT_EQ(TinSat_Solve_Assume(h, 0, nullptr), TINSAT_OUT_OF_MEMORY);
  EXPECT_EQ(TinSat_New_Variable(h), TINSAT_OUT_OF_MEMORY);
  TinSat_Delete(h);
}

#if defined(__SANITIZE_ADDRESS__)
#define TINSAT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test is nested because a preprocessor without __has_feature could not parse the call in a
// combined condition.
#define TINSAT_UNDER_ASAN 1
#endif
#endif

// A real shortage of memory: in a child limited to a small address space,
// the flat interface answers TINSAT_OUT_OF_MEMORY instead of terminating.
[[maybe_unused]] void exhaustMemory() {
  struct rlimit rl;
  getrlimit(RLIMIT_AS, &rl);
  // The limit of 256 MiB applies to the whole process and stays in force, so this function must
  // run in a child of its own.
  rl.rlim_cur = 256ul * 1024 * 1024;
  setrlimit(RLIMIT_AS, &rl);
  std::vector<TinSat_ptr> handles;
  for (int i = 0; i < 1000; i++) {
    TinSat_ptr h = TinSat_Create();
    if (h == nullptr) _exit(42);
    // The handles are kept and never deleted, so their memory adds up until the limit is reached.
    handles.push_back(h);
    for (int k = 0; k < 20000; k++) {
      int v = TinSat_New_Variable(h);
      // Exit status 42 means that the shortage was reported properly. Status 3 means that the call
      // reported it but the handle's own query did not agree, and 2 at the end that memory never
      // ran out.
      if (v == TINSAT_OUT_OF_MEMORY) _exit(TinSat_Out_Of_Memory(h) == 1 ? 42 : 3);
      int c[2];
      c[0] = v;
      // Each variable is linked to the one before it: v = 5 gives the clause (5 -4). The first has
      // no predecessor and gives (1 1).
      c[1] = v > 1 ? 1 - v : 1;
      if (TinSat_Add_Clause(h, c, 2) == TINSAT_OUT_OF_MEMORY) _exit(42);
    }
  }
  _exit(2);
}

TEST(TinSatFlat, OutOfMemoryIsCaught) {
#ifdef TINSAT_UNDER_ASAN
  GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
#else
  EXPECT_EXIT(exhaustMemory(), testing::ExitedWithCode(42), "");
#endif
}

}  // namespace
