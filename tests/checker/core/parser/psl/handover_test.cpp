// PSL properties inside model files: the model scanner hands the stream to
// the PSL grammar at "PSLSPEC" and takes it back right after the ";".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_fixture.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "psl_fixture.h"

namespace {

class PslHandoverTest : public ParserEnvTest {
 protected:
  // Every node of kind in the tree, in the order of a left-first walk.
  static void collect(node_ptr n, int kind, std::vector<node_ptr>* out) {
    if (n == Nil || psl_node_is_leaf(n) || node_get_type(n) == DOT) return;
    if (node_get_type(n) == kind) out->push_back(n);
    collect(car(n), kind, out);
    collect(cdr(n), kind, out);
  }
};

TEST_F(PslHandoverTest, PropertiesInAModelFileAreReadAndTheModelGoesOn) {
  ASSERT_EQ(read_model("MODULE main\n"
                       "VAR a : boolean; b : boolean;\n"
                       "PSLSPEC always (a -> next b);\n"
                       "PSLSPEC NAME p := {a ; b} |->\n"
                       "   {a}!;LTLSPEC G a\n"
                       "PSLSPEC forall i in {1:2} : b;\n"),
            0)
      << err_text();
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
  EXPECT_EQ(err_text(), "");
}

TEST_F(PslHandoverTest, AModelEndingInsideAPropertySetEndsTheParse) {
  EXPECT_NE(read_model("MODULE main\nPSLSPEC forall i in {"), 0);
  EXPECT_NE(err_text().find("syntax error"), std::string::npos);
  const char* argv[] = {"forall i [", nullptr};
  node_ptr tree = Nil;
  EXPECT_EQ(Parser_read_psl_from_string(env, 2, argv, &tree), 1);
  std::string path = write_file("open.psl", "forall i in {1,");
  EXPECT_EQ(Parser_read_psl_from_file(env, path.c_str(), &tree), 1);
}

TEST_F(PslHandoverTest, AnErrorInAPropertyNamesItsLineInTheFile) {
  EXPECT_NE(read_model("MODULE main\n"
                       "VAR a : boolean;\n"
                       "PSLSPEC always (a ->\n"
                       "  );\n"),
            0);
  EXPECT_NE(err_text().find("PSL parse error line 4: syntax error"), std::string::npos) << err_text();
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
  EXPECT_NE(err_text().find("line 8"), std::string::npos) << err_text();
}

TEST_F(PslHandoverTest, TheNewlineRightAfterTheKeywordCounts) {
  EXPECT_NE(read_model("MODULE main\n"
                       "VAR a : boolean;\n"
                       "PSLSPEC\n"
                       "  always a;\n"
                       "VAR b : ;\n"),
            0);
  EXPECT_NE(err_text().find("line 5"), std::string::npos) << err_text();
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
      << err_text();
  std::vector<node_ptr> psl, ltl, invar;
  collect(Parser_get_parsed_tree(), PSLSPEC, &psl);
  collect(Parser_get_parsed_tree(), LTLSPEC, &ltl);
  collect(Parser_get_parsed_tree(), INVARSPEC, &invar);
  EXPECT_EQ(psl.size(), 2u);
  EXPECT_EQ(ltl.size(), 1u);
  EXPECT_EQ(invar.size(), 1u);
  EXPECT_EQ(err_text(), "");
}

// The PSL scanner reads a word at a time too: a name longer than its
// buffer comes through whole, comments of any length are skipped, a NUL
// ends a comment, and the model goes on after the ";" in every case.
TEST_F(PslHandoverTest, LongWordsAndCommentsInAPropertyComeThroughAFile) {
  const std::string name = "n" + std::string(40000, 'a');
  const struct {
    std::string property;
    const char* warning;
  } cases[] = {
      {"always " + name + ";", ""},
      {"always" + std::string(40000, ' ') + name + ";", ""},
      {"always -- " + std::string(40000, 'c') + "\n " + name + ";", ""},
      {"always -- " + std::string(40000, ' ') + "c\n" + name + ";", ""},
      {"always /-- " + std::string(40000, '-') + " c\n\v --/" + name + ";", ""},
      {"always -- c" + std::string(1, '\0') + name + ";", ""},
      {"always /-- c" + std::string(1, '\0') + name + ";",
       "\n Warning: There is no terminator for multiline comment!\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(read_model("MODULE main\nPSLSPEC " + c.property + "LTLSPEC G " + name + "\n"), 0)
        << c.property.substr(0, 12) << "\n"
        << err_text();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.warning) << c.property.substr(0, 12);
    std::vector<node_ptr> psl, ltl;
    collect(Parser_get_parsed_tree(), PSLSPEC, &psl);
    collect(Parser_get_parsed_tree(), LTLSPEC, &ltl);
    ASSERT_EQ(psl.size(), 1u);
    ASSERT_EQ(ltl.size(), 1u);
    node_ptr atom = car(car(psl[0]));
    ASSERT_EQ(node_get_type(atom), ATOM) << c.property.substr(0, 12);
    EXPECT_TRUE(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom))) == name);
    EXPECT_EQ(node_get_lineno(ltl[0]), 2 + (c.property.find('\n') != std::string::npos ? 1 : 0));
  }
}

}  // namespace
