// The consistency check against brute force: random contracts over the
// free boolean ports of a system without refinement. An assumption or a
// guarantee is satisfiable exactly when some lasso over the two ports
// satisfies it; the generator's formulas are small enough for lassos of
// at most five states, which are all tried. Then guarantees G f over
// ports of ranges that divide by a port that may be 0: f is read
// three-valued, a comparison over a division by 0 unknown.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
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

// A formula over a, d and q (each -2..2) whose terms divide, read in one
// state: terms and comparisons have no value where a division they take
// has its divisor at 0; a case takes the value of its branch only; the
// connectives between comparisons are Kleene's.
struct DivTerm {
  enum Kind { kVar, kConst, kDiv, kMod, kPlus, kCase } kind;
  int value = 0;  // the variable (0 a, 1 d, 2 q) or the constant
  std::vector<DivTerm> kids;
};

struct DivFormula {
  enum Kind { kCmp, kNot, kAnd, kOr, kImplies } kind;
  int op = 0;  // of a comparison: 0 =, 1 !=, 2 <, 3 >=
  std::vector<DivTerm> terms;
  std::vector<DivFormula> kids;
};

DivTerm div_term(std::mt19937& rng, int depth) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const int k = depth <= 0 ? pick(2) : pick(6);
  DivTerm t{static_cast<DivTerm::Kind>(k), k == DivTerm::kVar ? pick(3) : pick(5) - 2, {}};
  if (k == DivTerm::kConst && t.value == 0) t.value = 1;
  if (k >= DivTerm::kDiv) {
    t.kids.push_back(div_term(rng, depth - 1));
    // Mostly a divisor that may be 0: d itself, else a port, d + 1 or a
    // constant (never 0, which the syntax check refuses).
    DivTerm d{DivTerm::kVar, 1, {}};
    switch (k == DivTerm::kPlus || k == DivTerm::kCase ? 0 : pick(5)) {
      case 0:
        t.kids.push_back(div_term(rng, depth - 1));
        break;
      case 1:
        t.kids.push_back(DivTerm{DivTerm::kVar, pick(3), {}});
        break;
      case 2:
        t.kids.push_back(DivTerm{DivTerm::kPlus, 0, {d, DivTerm{DivTerm::kConst, 1, {}}}});
        break;
      default:
        t.kids.push_back(d);
    }
  }
  return t;
}

DivFormula div_formula(std::mt19937& rng, int depth) {
  const int k = std::uniform_int_distribution<int>(0, depth <= 0 ? 0 : 4)(rng);
  DivFormula f{static_cast<DivFormula::Kind>(k), std::uniform_int_distribution<int>(0, 3)(rng), {}, {}};
  if (k == DivFormula::kCmp) {
    f.terms = {div_term(rng, 2), div_term(rng, 1)};
    return f;
  }
  f.kids.push_back(div_formula(rng, depth - 1));
  if (k != DivFormula::kNot) f.kids.push_back(div_formula(rng, depth - 1));
  return f;
}

std::string div_text(const DivTerm& t) {
  switch (t.kind) {
    case DivTerm::kVar:
      return t.value == 0 ? "a" : t.value == 1 ? "d" : "q";
    case DivTerm::kConst:
      return t.value < 0 ? "(0 - " + std::to_string(-t.value) + ")" : std::to_string(t.value);
    case DivTerm::kDiv:
      return "(" + div_text(t.kids[0]) + " / " + div_text(t.kids[1]) + ")";
    case DivTerm::kMod:
      return "(" + div_text(t.kids[0]) + " mod " + div_text(t.kids[1]) + ")";
    case DivTerm::kPlus:
      return "(" + div_text(t.kids[0]) + " + " + div_text(t.kids[1]) + ")";
    case DivTerm::kCase:
      return "case d = 0 : " + div_text(t.kids[0]) + "; TRUE : " + div_text(t.kids[1]) + "; esac";
  }
  return "";
}

std::string div_text(const DivFormula& f) {
  static const char* const ops[] = {" = ", " != ", " < ", " >= "};
  switch (f.kind) {
    case DivFormula::kCmp:
      return "(" + div_text(f.terms[0]) + ops[f.op] + div_text(f.terms[1]) + ")";
    case DivFormula::kNot:
      return "!" + div_text(f.kids[0]);
    case DivFormula::kAnd:
      return "(" + div_text(f.kids[0]) + " & " + div_text(f.kids[1]) + ")";
    case DivFormula::kOr:
      return "(" + div_text(f.kids[0]) + " | " + div_text(f.kids[1]) + ")";
    case DivFormula::kImplies:
      return "(" + div_text(f.kids[0]) + " -> " + div_text(f.kids[1]) + ")";
  }
  return "";
}

// C's truncated division: the remainder has the dividend's sign.
std::optional<int> div_eval(const DivTerm& t, const int* state) {
  switch (t.kind) {
    case DivTerm::kVar:
      return state[t.value];
    case DivTerm::kConst:
      return t.value;
    case DivTerm::kCase:
      return div_eval(state[1] == 0 ? t.kids[0] : t.kids[1], state);
    default:
      break;
  }
  const std::optional<int> l = div_eval(t.kids[0], state);
  const std::optional<int> r = div_eval(t.kids[1], state);
  if (!l || !r) return std::nullopt;
  if (t.kind == DivTerm::kPlus) return *l + *r;
  if (*r == 0) return std::nullopt;
  return t.kind == DivTerm::kDiv ? *l / *r : *l % *r;
}

// Kleene's value of f in the state: 1 true, 0 false, -1 unknown.
int div_eval(const DivFormula& f, const int* state) {
  switch (f.kind) {
    case DivFormula::kCmp: {
      const std::optional<int> l = div_eval(f.terms[0], state);
      const std::optional<int> r = div_eval(f.terms[1], state);
      if (!l || !r) return -1;
      const bool v = f.op == 0 ? *l == *r : f.op == 1 ? *l != *r : f.op == 2 ? *l < *r : *l >= *r;
      return v ? 1 : 0;
    }
    case DivFormula::kNot: {
      const int v = div_eval(f.kids[0], state);
      return v < 0 ? v : 1 - v;
    }
    default:
      break;
  }
  int l = div_eval(f.kids[0], state);
  const int r = div_eval(f.kids[1], state);
  if (f.kind == DivFormula::kImplies) l = l < 0 ? l : 1 - l;
  if (f.kind == DivFormula::kAnd) return (l == 0 || r == 0) ? 0 : (l == 1 && r == 1) ? 1 : -1;
  return (l == 1 || r == 1) ? 1 : (l == 0 && r == 0) ? 0 : -1;
}

TEST_F(TeldConsistencyHarnessTest, DivisionsByAZeroDivisorDecideWhereNoValueOfThemMatters) {
  int answers[3] = {0, 0, 0};  // consistent, not consistent, undecided
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})) {
    std::mt19937 rng(seed);
    DivFormula f = div_formula(rng, 2);
    // Half of the time f & !f: no value, or none that a division by 0
    // leaves open.
    if (seed % 2 == 0) f = DivFormula{DivFormula::kAnd, 0, {}, {f, DivFormula{DivFormula::kNot, 0, {}, {f}}}};
    const std::string text =
        "COMPONENT System system\nINTERFACE\n  INPUT PORT a : -2..2;\n  INPUT PORT d : -2..2;\n"
        "  OUTPUT PORT q : -2..2;\n  CONTRACT c\n    assume : TRUE;\n    guarantee : G " +
        div_text(f) + ";\n";
    SCOPED_TRACE(text);
    // G f holds on some run when f surely holds in some state, on none
    // when it possibly holds in none; else the answer depends on a value
    // of a division by 0.
    bool surely = false, possibly = false;
    for (int a = -2; a <= 2; ++a) {
      for (int d = -2; d <= 2; ++d) {
        for (int q = -2; q <= 2; ++q) {
          const int state[] = {a, d, q};
          const int v = div_eval(f, state);
          surely = surely || v == 1;
          possibly = possibly || v != 0;
        }
      }
    }
    const std::string file = (dir / ("division_" + std::to_string(seed) + ".qct")).string();
    std::ofstream(file) << text;
    TeldPkg_state_env_reset(w.env);
    run({"teld_check_consistency", "-i", file.c_str()}, teld_cmd_teld_validate_contracts);
    const std::string said = output();
    const std::string errors = w.errors();
    if (surely) {
      EXPECT_EQ(said, "Success: all the contracts are consistent\n") << errors;
      ++answers[0];
    } else if (!possibly) {
      EXPECT_NE(said.find("is not satisfiable"), std::string::npos) << said << errors;
      ++answers[1];
    } else {
      EXPECT_NE(errors.find("Division by zero: '"), std::string::npos) << said << errors;
      EXPECT_EQ(said.find("Success"), std::string::npos) << said;
      ++answers[2];
    }
  }
  // Each answer is reached.
  EXPECT_GT(answers[0], 0);
  EXPECT_GT(answers[1], 0);
  EXPECT_GT(answers[2], 0);
}

}  // namespace
