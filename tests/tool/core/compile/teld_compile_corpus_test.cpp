// The QCT corpus of tests/tool/qct read and compiled as the commands do:
// a valid file either compiles and normalises without a message or, when
// valid/NAME.compile.out exists, fails to compile with exactly that
// output; an invalid file is refused by the reader with exactly
// invalid/NAME.out (invalid/NAME.tool.out where the tool's own printers
// show the offending expression differently) and never reaches the
// compiler. Each valid file is compiled over the time domain its
// annotation asks for. With TELD_CORPUS_UPDATE=1 in the environment the
// expected compile outputs that exist are rewritten with what this run
// printed, for a change whose new output has been read and found right.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tool/core/compile/TeldCompile.h"
#include "tool/core/teld_spec_fixture.h"
#include "teld_test_files.h"

namespace {

namespace fs = std::filesystem;

class TeldCompileCorpusTest : public ::testing::Test {
 protected:
  TeldWorld w;

  static std::vector<fs::path> corpus_files(const char* kind) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(fs::path(TELD_SOURCE_DIR) / "tests/tool/qct" / kind)) {
      if (e.path().extension() == ".qct") found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // The expected text of a compile output, or the one printed under
  // TELD_CORPUS_UPDATE=1, which then replaces it.
  static std::string expected_text(const fs::path& expected, const std::string& printed) {
    const char* update = std::getenv("TELD_CORPUS_UPDATE");
    if (update != nullptr && std::string(update) == "1") {
      std::ofstream(expected, std::ios::binary) << printed;
    }
    return teld_read_file(expected);
  }
  int read(const fs::path& path) {
    set_input_file(w.opts, path.filename().c_str());
    marvo_yylineno = 0;
    int status = -1;
    if (!w.guarded([&] { status = TeldParser_ReadQCTFromFile(w.env, path.c_str(), 0); })) status = -1;
    return status;
  }
};

TEST_F(TeldCompileCorpusTest, ValidFilesCompileOrGiveTheirExpectedOutput) {
  const auto valid = corpus_files("valid");
  ASSERT_FALSE(valid.empty());
  for (const fs::path& path : valid) {
    ASSERT_EQ(read(path), 0) << path << w.errors();
    // Read over the time domain the file asks for, as its user would.
    const std::string text = teld_read_file(path);
    w.set_option(TELD_OPT_DISCRETE_TIME, text.find("@requires discrete-time") != std::string::npos);
    w.set_option(TELD_OPT_TIMED, text.find("@requires timed-domain") != std::string::npos);
    TeldSpec_ptr spec = TeldCompile_compile(TeldSpec_create(w.env), teld_parsed);
    fs::path expected = path;
    expected.replace_extension(".compile.out");
    if (fs::exists(expected)) {
      EXPECT_EQ(spec, nullptr) << path;
      const std::string printed = w.errors();
      EXPECT_EQ(printed, expected_text(expected, printed)) << path;
    } else {
      ASSERT_NE(spec, nullptr) << path << w.errors();
      EXPECT_TRUE(w.guarded([&] { TeldSpec_normalize(spec); })) << path;
      EXPECT_EQ(w.errors(), "") << path;
    }
    TeldSpec_destroy(spec);
  }
}

TEST_F(TeldCompileCorpusTest, InvalidFilesNeverReachTheCompiler) {
  const auto invalid = corpus_files("invalid");
  ASSERT_FALSE(invalid.empty());
  for (const fs::path& path : invalid) {
    EXPECT_NE(read(path), 0) << path;
    EXPECT_EQ(teld_parsed, Nil) << path;
    fs::path expected = path;
    expected.replace_extension(".tool.out");
    if (!fs::exists(expected)) expected.replace_extension("").replace_extension(".out");
    // The reports name the file as it was given; the expected texts give
    // its bare name.
    std::string text = w.errors();
    for (std::size_t at; (at = text.find(path.string())) != std::string::npos;) {
      text.replace(at, path.string().size(), path.filename().string());
    }
    EXPECT_EQ(text, teld_read_file(expected)) << path;
  }
}

// invalid/compile/NAME.qct is read but refused by the static checks, or
// compiled with warnings when its first line says "-- compiles with
// warnings". NAME.out is what compilation prints; where a warning is
// involved NAME.ignore.out and NAME.strict.out hold what it prints under
// "teld_ignore_warnings" and under "teld_make_warnings_errors" (which
// always refuses the file). A line "-- with: OPTION ..." sets boolean
// options first.
TEST_F(TeldCompileCorpusTest, StaticChecksGiveTheirExpectedOutput) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(fs::path(TELD_SOURCE_DIR) / "tests/tool/qct/invalid/compile")) {
    if (e.path().extension() == ".qct") found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  ASSERT_FALSE(found.empty());
  struct Mode {
    const char* suffix;
    bool ignore;
    bool strict;
  };
  const Mode modes[] = {{".out", false, false}, {".ignore.out", true, false}, {".strict.out", false, true}};
  for (const fs::path& path : found) {
    const std::string text = teld_read_file(path);
    const bool compiles = text.rfind("-- compiles with warnings\n", 0) == 0;
    for (const Mode& m : modes) {
      fs::path expected = path;
      expected.replace_extension(m.suffix);
      if (!fs::exists(expected)) {
        if (!m.ignore && !m.strict) ADD_FAILURE() << "missing " << expected;
        continue;
      }
      ASSERT_EQ(read(path), 0) << path << w.errors();
      const size_t with = text.find("-- with:");
      const std::string options = with == std::string::npos ? "" : text.substr(with, text.find('\n', with) - with);
      for (const char* option : {TELD_OPT_DISCRETE_TIME, TELD_OPT_TIMED}) {
        w.set_option(option, options.find(option) != std::string::npos);
      }
      w.set_option(TELD_OPT_IGNORE_WARNINGS, m.ignore);
      w.set_option(TELD_OPT_MAKE_WARNINGS_ERRORS, m.strict);
      TeldSpec_ptr spec = TeldCompile_compile(TeldSpec_create(w.env), teld_parsed);
      EXPECT_EQ(spec != nullptr, compiles && !m.strict) << expected;
      const std::string printed = w.errors();
      EXPECT_EQ(printed, expected_text(expected, printed)) << expected;
      TeldSpec_destroy(spec);
    }
  }
}

}  // namespace
