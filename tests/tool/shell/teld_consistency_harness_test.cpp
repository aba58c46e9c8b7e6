// The consistency check against brute force: random contracts over the
// free boolean ports of a system without refinement. An assumption or a
// guarantee is satisfiable exactly when some lasso over the two ports
// satisfies it; the generator's formulas are small enough for lassos of
// at most five states, which are all tried.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tool/shell/teldCmd.h"
#include "tool/shell/teld_shell_fixture.h"
#include "tool/tool_seeds.h"
#include "teld_test_tmpdir.h"

namespace {

namespace cfs = std::filesystem;

struct ConsFormula {
  enum Kind { kVar, kNot, kAnd, kOr, kX, kG, kF, kU } kind;
  int var = 0;  // 0: a, 1: b
  std::vector<ConsFormula> kids;
};

ConsFormula cons_random(std::mt19937& rng, int depth) {
  const int k = std::uniform_int_distribution<int>(0, depth <= 0 ? 0 : 7)(rng);
  ConsFormula f{static_cast<ConsFormula::Kind>(k), std::uniform_int_distribution<int>(0, 1)(rng), {}};
  if (k == ConsFormula::kVar) return f;
  f.kids.push_back(cons_random(rng, depth - 1));
  if (k == ConsFormula::kAnd || k == ConsFormula::kOr || k == ConsFormula::kU)
    f.kids.push_back(cons_random(rng, depth - 1));
  return f;
}

// f with one subformula replaced by a random one.
ConsFormula cons_mutate(std::mt19937& rng, ConsFormula f) {
  if (f.kids.empty() || std::uniform_int_distribution<int>(0, 2)(rng) == 0) return cons_random(rng, 1);
  const size_t k = std::uniform_int_distribution<size_t>(0, f.kids.size() - 1)(rng);
  f.kids[k] = cons_mutate(rng, f.kids[k]);
  return f;
}

// A random formula, half of the time the conjunction of one and the
// negation of a near copy: unsatisfiable often enough.
ConsFormula cons_random_contract_formula(std::mt19937& rng) {
  ConsFormula f = cons_random(rng, 3);
  if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) return f;
  ConsFormula negated{ConsFormula::kNot, 0, {cons_mutate(rng, f)}};
  return ConsFormula{ConsFormula::kAnd, 0, {f, negated}};
}

std::string cons_text(const ConsFormula& f) {
  switch (f.kind) {
    case ConsFormula::kVar:
      return f.var == 0 ? "a" : "b";
    case ConsFormula::kNot:
      return "!(" + cons_text(f.kids[0]) + ")";
    case ConsFormula::kAnd:
      return "(" + cons_text(f.kids[0]) + " & " + cons_text(f.kids[1]) + ")";
    case ConsFormula::kOr:
      return "(" + cons_text(f.kids[0]) + " | " + cons_text(f.kids[1]) + ")";
    case ConsFormula::kX:
      return "X (" + cons_text(f.kids[0]) + ")";
    case ConsFormula::kG:
      return "G (" + cons_text(f.kids[0]) + ")";
    case ConsFormula::kF:
      return "F (" + cons_text(f.kids[0]) + ")";
    case ConsFormula::kU:
      return "(" + cons_text(f.kids[0]) + " U " + cons_text(f.kids[1]) + ")";
  }
  return "";
}

// The formula at position i of the lasso whose states are the bit pairs
// word[0..n-1] (bit 0: a, bit 1: b) and whose last state goes back to
// position loop.
bool cons_eval(const ConsFormula& f, const std::vector<int>& word, int loop, int i) {
  const int n = static_cast<int>(word.size());
  auto next = [&](int p) { return p + 1 < n ? p + 1 : loop; };
  // The positions from i on, each once, in path order.
  auto path = [&](int from) {
    std::vector<int> out;
    std::vector<bool> seen(n, false);
    for (int p = from; !seen[p]; p = next(p)) {
      seen[p] = true;
      out.push_back(p);
    }
    return out;
  };
  switch (f.kind) {
    case ConsFormula::kVar:
      return ((word[i] >> f.var) & 1) != 0;
    case ConsFormula::kNot:
      return !cons_eval(f.kids[0], word, loop, i);
    case ConsFormula::kAnd:
      return cons_eval(f.kids[0], word, loop, i) && cons_eval(f.kids[1], word, loop, i);
    case ConsFormula::kOr:
      return cons_eval(f.kids[0], word, loop, i) || cons_eval(f.kids[1], word, loop, i);
    case ConsFormula::kX:
      return cons_eval(f.kids[0], word, loop, next(i));
    case ConsFormula::kG:
      for (int p : path(i)) {
        if (!cons_eval(f.kids[0], word, loop, p)) return false;
      }
      return true;
    case ConsFormula::kF:
      for (int p : path(i)) {
        if (cons_eval(f.kids[0], word, loop, p)) return true;
      }
      return false;
    case ConsFormula::kU:
      for (int p : path(i)) {
        if (cons_eval(f.kids[1], word, loop, p)) return true;
        if (!cons_eval(f.kids[0], word, loop, p)) return false;
      }
      return false;
  }
  return false;
}

// Some lasso of at most five states satisfies the formula.
bool cons_satisfiable(const ConsFormula& f) {
  for (int n = 1; n <= 5; ++n) {
    std::vector<int> word(n, 0);
    for (int code = 0; code < (1 << (2 * n)); ++code) {
      for (int i = 0; i < n; ++i) word[i] = (code >> (2 * i)) & 3;
      for (int loop = 0; loop < n; ++loop) {
        if (cons_eval(f, word, loop, 0)) return true;
      }
    }
  }
  return false;
}

class TeldConsistencyHarnessTest : public TeldShellTest {
 protected:
  cfs::path dir;
  TeldTempDir tmp_dir_{"teld_consharness"};
  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override { TeldShellTest::TearDown(); }
};

TEST_F(TeldConsistencyHarnessTest, RandomContractsAreConsistentExactlyWhenALassoSatisfiesThem) {
  int consistent = 0, cases = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})) {
    std::mt19937 rng(seed);
    const ConsFormula a = cons_random_contract_formula(rng);
    const ConsFormula g = cons_random_contract_formula(rng);
    const std::string text =
        "COMPONENT System system\nINTERFACE\n  INPUT PORT a : boolean;\n"
        "  OUTPUT PORT b : boolean;\n  CONTRACT c\n    assume : " +
        cons_text(a) + ";\n    guarantee : " + cons_text(g) + ";\n";
    SCOPED_TRACE(text);
    const std::string file = (dir / ("random_" + std::to_string(seed) + ".qct")).string();
    std::ofstream(file) << text;
    TeldPkg_state_env_reset(w.env);
    EXPECT_EQ(run({"teld_check_consistency", "-i", file.c_str()}, teld_cmd_teld_validate_contracts), 0) << w.errors();
    const std::string said = output();
    w.errors();
    const bool expected = cons_satisfiable(a) && cons_satisfiable(g);
    EXPECT_EQ(said == "Success: all the contracts are consistent\n", expected) << said;
    ++cases;
    consistent += expected;
  }
  // Both answers are reached.
  EXPECT_GT(consistent, 0);
  EXPECT_LT(consistent, cases);
}

}  // namespace
