// The Pexa corpus of tests/hybrid/pexa: every valid file reads without a
// message into its expected tree, every invalid one is rejected with
// exactly its expected output, and the files without hybrid sections give
// the model reader's tree.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "checker/core/parser/parser.h"
#include "pexa_fixture.h"
#include "teld_test_files.h"

namespace {

namespace fs = std::filesystem;

class PexaCorpusTest : public PexaTest {
 protected:
  static std::vector<fs::path> files(const char* kind) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(fs::path(TELD_SOURCE_DIR) / "tests/hybrid/pexa" / kind)) {
      if (e.path().extension() == ".pexa") found.push_back(e.path());
    }
    // Directory iteration has no fixed order, so sorting keeps runs and their failure output
    // repeatable.
    std::sort(found.begin(), found.end());
    return found;
  }
  int read(const fs::path& path) {
    set_input_file(opts, path.filename().c_str());
    // Cleared first so that a failed read cannot show the tree of the file before it.
    parsed = Nil;
    return guarded([&] { return BrelanParser_ReadPexaFromFile(env, path.c_str(), &parsed); });
  }
  static std::string expected(const fs::path& path) {
    fs::path out = path;
    // sexp ends without a newline, so those at the end of the file are dropped. The invalid files
    // are compared without this trimming.
    std::string text = teld_read_file(out.replace_extension(".out"));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Equal trees: kinds, atoms, numbers and constants alike; case failures
  // match by kind.
  static bool same(node_ptr a, node_ptr b) {
    // If either side is empty, the trees match only when both are; this also ends the recursion.
    if (a == Nil || b == Nil) return a == b;
    const int kind = node_get_type(a);
    if (kind != node_get_type(b)) return false;
    switch (kind) {
      case ATOM:
      case NUMBER:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
        // Leaves are compared by their stored value and not followed, since it is not a child
        // node.
        return car(a) == car(b);
      case FAILURE:
        return true;
      default:
        return same(car(a), car(b)) && same(cdr(a), cdr(b));
    }
  }
};

TEST_F(PexaCorpusTest, ValidFilesGiveTheirExpectedTrees) {
  const auto valid = files("valid");
  ASSERT_FALSE(valid.empty());
  for (const fs::path& path : valid) {
    EXPECT_EQ(read(path), 0) << path;
    EXPECT_EQ(err_text(), "") << path;
    EXPECT_EQ(sexp(parsed), expected(path)) << path;
  }
}

TEST_F(PexaCorpusTest, InvalidFilesGiveTheirExpectedOutput) {
  const auto invalid = files("invalid");
  ASSERT_FALSE(invalid.empty());
  for (const fs::path& path : invalid) {
    EXPECT_NE(read(path), 0) << path;
    EXPECT_EQ(parsed, Nil) << path;
    fs::path out = path;
    EXPECT_EQ(err_text(), teld_read_file(out.replace_extension(".out"))) << path;
  }
}

TEST_F(PexaCorpusTest, ModelLanguageFilesGiveTheModelReadersTree) {
  int compared = 0;
  for (const fs::path& path : files("valid")) {
    if (path.filename().string().rfind("model_", 0) != 0) continue;
    ASSERT_EQ(read(path), 0) << path;
    // Kept aside because the model reader delivers its own tree separately and both are needed
    // below.
    node_ptr pexa = parsed;
    int status = -1;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { status = Parser_read_model(env, path.c_str()); })) << err_text();
    ASSERT_EQ(status, 0) << path;
    EXPECT_EQ(err_text(), "") << path;
    EXPECT_TRUE(same(pexa, Parser_get_parsed_tree())) << path << "\n"
                                                      << sexp(pexa) << "\n"
                                                      << sexp(Parser_get_parsed_tree());
    ++compared;
  }
  // Guards against the test passing with hardly any model_ files found.
  EXPECT_GE(compared, 2);
}

}  // namespace
