// Random PSL formulas: the draws and the texts they make.
#include <regex>
#include <set>

#include "extension/core/sugar/SugarRandom.h"
#include "psl_rewrite_fixture.h"

namespace {

// Owns one generator from construction to destruction. Copying is deleted because two copies would
// hold the same r and destroy it twice.
struct Rng {
  explicit Rng(unsigned seed) : r(SugarRandom_create(seed)) {}
  ~Rng() { SugarRandom_destroy(r); }
  Rng(const Rng&) = delete;
  Rng& operator=(const Rng&) = delete;
  // The text is copied into a std::string before MMfree releases the C buffer, so callers keep a
  // value of their own.
  std::string formula(int size, int props, int kind) {
    char* s = Sugar_FormulaRandom(r, size, props, kind);
    std::string out = s;
    MMfree(s);
    return out;
  }
  SugarRandom_ptr r;
};

TEST(SugarRandomTest, DrawsStayBelowTheirBound) {
  Rng rng(7);
  for (long n : {1L, 2L, 3L, 10L, 1000L}) {
    for (int i = 0; i < 2000; ++i) {
      const long v = SugarRand(rng.r, n);
      EXPECT_GE(v, 0);
      EXPECT_LT(v, n);
    }
  }
}

TEST(SugarRandomTest, OneSeedGivesOneText) {
  std::set<std::string> texts;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    // Two separate generators from one seed, so equal texts cannot come from shared state.
    Rng a(seed), b(seed);
    const std::string t = a.formula(8, 3, 1);
    EXPECT_EQ(t, b.formula(8, 3, 1)) << seed;
    texts.insert(t);
  }
  // At least 21 of the 30 texts must differ. This fails if the seed is ignored, yet tolerates some
  // collisions.
  EXPECT_GT(texts.size(), 20u);
}

TEST(SugarRandomTest, SmallSizesAndKinds) {
  const std::regex next_atom(R"(X!\((!?p[0-2]|TRUE|FALSE)\))");
  const std::regex plain_atom(R"(p[0-2]|TRUE)");
  for (unsigned seed = 1; seed <= 50; ++seed) {
    Rng rng(seed);
    const std::string next = rng.formula(2, 3, 1);
    EXPECT_TRUE(std::regex_match(next, next_atom)) << next;
    const std::string atom = rng.formula(1, 3, -1);
    EXPECT_TRUE(std::regex_match(atom, plain_atom)) << atom;
    // Without propositions every atom is a constant.
    const std::string constant = rng.formula(1, 0, 1);
    EXPECT_TRUE(constant == "TRUE" || constant == "FALSE") << constant;
    // With no propositions, and with kind -1 leaving out FALSE, TRUE is the one text left.
    EXPECT_EQ(rng.formula(0, 0, -1), "TRUE");
  }
}

// Texts of the PSL syntax the parser shares (no V, no ".." ranges, no &&
// between temporal operands) read back.
class SugarRandomParseTest : public PslRewriteTest {};

TEST_F(SugarRandomParseTest, TextsInTheParsersSyntaxParse) {
  int parsed = 0, tried = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    Rng rng(seed);
    const std::string t = rng.formula(6, 2, 1);
    if (t.find("..") != std::string::npos || t.find("V(") != std::string::npos || t.find("&&") != std::string::npos ||
        t.find("||") != std::string::npos) {
      continue;
    }
    ++tried;
    node_ptr tree = Nil;
    clear_errors();
    // A zero return is not enough: tree was reset to Nil above, so the parser must also have
    // stored a result.
    if (PslParser_read_string(env, (t + ";").c_str(), &tree) == 0 && tree != Nil)
      ++parsed;
    else
      ADD_FAILURE() << t << "\n" << error_text();
  }
  // Without this bound, a filter that skipped every text would still pass the next check as 0 ==
  // 0.
  EXPECT_GT(tried, 50);
  EXPECT_EQ(parsed, tried);
}

}  // namespace
