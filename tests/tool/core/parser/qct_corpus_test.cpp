// The QCT corpus of tests/tool/qct: every valid file reads without a
// message, every invalid one is rejected with exactly its expected output.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qct_fixture.h"
#include "teld_test_files.h"

namespace {

namespace fs = std::filesystem;

// The reports print the offending formula with the printers the tool has.
class QctCorpusTest : public QctToolTest {
 protected:
  static std::vector<fs::path> files(const char* kind) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(fs::path(TELD_SOURCE_DIR) / "tests/tool/qct" / kind)) {
      if (e.path().extension() == ".qct") found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  int read(const fs::path& path) {
    set_input_file(opts, path.filename().c_str());
    marvo_yylineno = 0;
    return guarded([&] { return TeldParser_ReadQCTFromFile(env, path.c_str(), 0); });
  }
};

TEST_F(QctCorpusTest, ValidFilesReadWithoutMessages) {
  const auto valid = files("valid");
  ASSERT_FALSE(valid.empty());
  for (const fs::path& path : valid) {
    EXPECT_EQ(read(path), 0) << path;
    EXPECT_NE(teld_parsed, Nil) << path;
    EXPECT_EQ(err_text(), "") << path;
  }
}

TEST_F(QctCorpusTest, InvalidFilesGiveTheirExpectedOutput) {
  const auto invalid = files("invalid");
  ASSERT_FALSE(invalid.empty());
  for (const fs::path& path : invalid) {
    EXPECT_NE(read(path), 0) << path;
    EXPECT_EQ(teld_parsed, Nil) << path;
    // NAME.tool.out where the tool's printers show the expression otherwise.
    fs::path expected = path;
    expected.replace_extension(".tool.out");
    if (!fs::exists(expected)) expected.replace_extension("").replace_extension(".out");
    // The reports name the file as it was given; the expected texts give
    // its bare name.
    std::string text = err_text();
    for (std::size_t at; (at = text.find(path.string())) != std::string::npos;) {
      text.replace(at, path.string().size(), path.filename().string());
    }
    EXPECT_EQ(text, teld_read_file(expected)) << path;
  }
}

}  // namespace
