// PSL properties inside model files: the model scanner hands the stream to
// the PSL grammar at "PSLSPEC" and takes it back right after the ";".
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "checker/core/cinit/cinit.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "psl_fixture.h"

namespace {

class PslHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    CInit_init(env);
    streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    errmgr = ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    err_file = std::tmpfile();
    held = StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, err_file);
    char dir_template[] = "/tmp/teld_psl_XXXXXX";
    dir = mkdtemp(dir_template);
  }
  void TearDown() override {
    StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, held);
    std::fclose(err_file);
    CInit_end(env);
    MarvoEnv_destroy(env);
    unlink(path.c_str());
    rmdir(dir.c_str());
  }

  int read_model(const std::string& text) {
    path = dir + "/m.duz";
    std::ofstream(path) << text;
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = Parser_ReadDUZFromFile(env, path.c_str()); })) {
      status = -1;
    }
    return status;
  }

  std::string errors() {
    std::fflush(err_file);
    std::rewind(err_file);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), err_file)) > 0) text.append(buf, n);
    return text;
  }

  // Every node of kind in the tree, in the order of a left-first walk.
  static void collect(node_ptr n, int kind, std::vector<node_ptr>* out) {
    if (n == Nil || psl_node_is_leaf(n) || node_get_type(n) == DOT) return;
    if (node_get_type(n) == kind) out->push_back(n);
    collect(car(n), kind, out);
    collect(cdr(n), kind, out);
  }

  MarvoEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  std::FILE* err_file = nullptr;
  std::FILE* held = nullptr;
  std::string dir;
  std::string path;
};

TEST_F(PslHandoverTest, PropertiesInAModelFileAreReadAndTheModelGoesOn) {
  ASSERT_EQ(read_model("MODULE main\n"
                       "VAR a : boolean; b : boolean;\n"
                       "PSLSPEC always (a -> next b);\n"
                       "PSLSPEC NAME p := {a ; b} |->\n"
                       "   {a}!;LTLSPEC G a\n"
                       "PSLSPEC forall i in {1:2} : b;\n"),
            0)
      << errors();
  std::vector<node_ptr> specs;
  collect(Parser_get_parsed_tree(), PSLSPEC, &specs);
  ASSERT_EQ(specs.size(), 3u);
  std::vector<std::string> trees;
  for (node_ptr s : specs) trees.push_back(PslTest::kind_name(node_get_type(car(s))));
  // The collection runs over a list the grammar builds by prepending.
  std::sort(trees.begin(), trees.end());
  EXPECT_EQ(trees, (std::vector<std::string>{"REPLICATED", "always", "|->"}));
  std::vector<node_ptr> ltl;
  collect(Parser_get_parsed_tree(), LTLSPEC, &ltl);
  EXPECT_EQ(ltl.size(), 1u);
  EXPECT_EQ(errors(), "");
}

TEST_F(PslHandoverTest, AnErrorInAPropertyNamesItsLineInTheFile) {
  EXPECT_NE(read_model("MODULE main\n"
                       "VAR a : boolean;\n"
                       "PSLSPEC always (a ->\n"
                       "  );\n"),
            0);
  EXPECT_NE(errors().find("PSL parse error line 4: syntax error"), std::string::npos) << errors();
}

TEST_F(PslHandoverTest, LinesAfterAPropertyKeepTheirNumbers) {
  EXPECT_NE(read_model("MODULE main\n"
                       "VAR a : boolean;\n"
                       "PSLSPEC always\n"
                       "  a;\n"
                       "PSLSPEC \n"
                       "\n"
                       "  always a;\n"
                       "VAR b : ;\n"),
            0);
  EXPECT_NE(errors().find("line 8"), std::string::npos) << errors();
}

TEST_F(PslHandoverTest, TheNewlineRightAfterTheKeywordCounts) {
  EXPECT_NE(read_model("MODULE main\n"
                       "VAR a : boolean;\n"
                       "PSLSPEC\n"
                       "  always a;\n"
                       "VAR b : ;\n"),
            0);
  EXPECT_NE(errors().find("line 5"), std::string::npos) << errors();
}

// The model scanner reads a word at a time: text glued to "PSLSPEC" is
// already in its buffer and must reach the PSL grammar, and what follows
// the ";" in that same word must come back to the model grammar.
TEST_F(PslHandoverTest, TextGluedToTheKeywordIsParsed) {
  ASSERT_EQ(read_model("MODULE main\n"
                       "VAR a : boolean;\n"
                       "PSLSPEC(always a);LTLSPEC G a\n"
                       "PSLSPEC{a}|->{a};INVARSPEC a\n"),
            0)
      << errors();
  std::vector<node_ptr> psl, ltl, invar;
  collect(Parser_get_parsed_tree(), PSLSPEC, &psl);
  collect(Parser_get_parsed_tree(), LTLSPEC, &ltl);
  collect(Parser_get_parsed_tree(), INVARSPEC, &invar);
  EXPECT_EQ(psl.size(), 2u);
  EXPECT_EQ(ltl.size(), 1u);
  EXPECT_EQ(invar.size(), 1u);
  EXPECT_EQ(errors(), "");
}

}  // namespace
