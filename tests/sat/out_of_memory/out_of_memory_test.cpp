// The SAT solver when memory runs out: allocations above a size fail as the
// system's do (null with ENOMEM), so the solver's growth paths meet a real
// failure in every build, the sanitizer builds included.
#include <gtest/gtest.h>

#include <vector>

#include "sat/TinSat.h"
#include "teld_test_alloc_limit.h"

namespace {

TEST(TinSatOutOfMemory, CreatingWithoutRoomForTheArenaGivesNoHandle) {
  AllocationLimit limit(kMiB);  // the clause arena starts at four mebibytes
  for (int proof : {0, 1}) {
    TinSat_ptr h = TinSat_CreateExt(proof);
    EXPECT_EQ(h, nullptr) << "proof " << proof;
    if (h != nullptr) TinSat_Delete(h);
  }
}

// Long clauses fill the arena until it must grow past the limit: the call
// that meets the failure answers TINSAT_OUT_OF_MEMORY, so does every later
// call, and the handle can still be deleted (the leak check sees the rest).
TEST(TinSatOutOfMemory, GrowthFailureMarksTheHandle) {
  for (int proof : {0, 1}) {
    AllocationLimit limit(6 * kMiB);
    TinSat_ptr h = TinSat_CreateExt(proof);
    ASSERT_NE(h, nullptr) << "proof " << proof;
    constexpr int kVars = 400;
    for (int v = 0; v < kVars; ++v) ASSERT_EQ(TinSat_New_Variable(h), v + 1);
    std::vector<int> clause;
    int result = 0;
    // Each clause takes 200 variables with signs from a fixed pattern; the
    // problem stays satisfiable (every clause holds positive literals).
    for (int i = 0; i < 100000 && result != TINSAT_OUT_OF_MEMORY; ++i) {
      clause.clear();
      for (int k = 0; k < 200; ++k) {
        const int var = (i * 7 + k * 2) % kVars + 1;
        clause.push_back((i + k) % 3 == 0 ? -var : var);
      }
      result = TinSat_Add_Clause(h, clause.data(), static_cast<unsigned>(clause.size()));
    }
    EXPECT_EQ(result, TINSAT_OUT_OF_MEMORY) << "proof " << proof;
    EXPECT_EQ(TinSat_Out_Of_Memory(h), 1);
    EXPECT_EQ(TinSat_New_Variable(h), TINSAT_OUT_OF_MEMORY);
    EXPECT_EQ(TinSat_Solve(h), TINSAT_OUT_OF_MEMORY);
    TinSat_Delete(h);
  }
}

}  // namespace
