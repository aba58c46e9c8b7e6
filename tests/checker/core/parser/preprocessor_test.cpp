// The preprocessor chain of option "pp_list": no shell between the file
// name and the preprocessor, and one temporary file at a time that never
// outlives the read.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "parser_fixture.h"

namespace {

class PreprocessorTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    install_stand_in_preprocessor("cat --");
  }
};

TEST_F(PreprocessorTest, FileNamesReachThePreprocessorAsOneArgument) {
  use("cpp");
  const std::string name = "a\"b$(touch pwned);c 'd'.duz";
  EXPECT_EQ(read_model("MODULE main VAR x : boolean;", name), 0) << err_text();
  EXPECT_EQ(show(Parser_get_parsed_tree()), "[MODULE(MODTYPE(main, -), [VAR([COLON(x, BOOLEAN)], -)])]");
  struct stat st;
  EXPECT_NE(stat((dir + "/pwned").c_str(), &st), 0);
  EXPECT_NE(stat("pwned", &st), 0);
  // One stage: no temporary file, and the user's file stays.
  EXPECT_EQ(teld_read_file(dir + "/log"), "0\n");
  EXPECT_EQ(stat((dir + "/" + name).c_str(), &st), 0);
}

TEST_F(PreprocessorTest, ChainsKeepOneTemporaryFileAndRemoveIt) {
  use("cpp cpp");
  EXPECT_EQ(read_model("MODULE main VAR x : boolean;"), 0) << err_text();
  // The first stage writes the temporary file, the last one reads it while
  // the model is parsed: one file each time.
  EXPECT_EQ(teld_read_file(dir + "/log"), "1\n1\n");
  EXPECT_EQ(temp_files(), 0);

  EXPECT_EQ(read_model("MODULE main VAR x : ;"), 1);
  EXPECT_EQ(temp_files(), 0);
  EXPECT_EQ(read_model("MODULE main VAR x : 2147483648..3;"), -1);
  EXPECT_EQ(temp_files(), 0);
  EXPECT_NE(err_text().find("Parser error"), std::string::npos);
}

TEST_F(PreprocessorTest, LineDirectivesOfThePreprocessorSetTheLines) {
  use("cpp");
  EXPECT_EQ(read_model("MODULE main\n# 40 \"orig.duz\"\nVAR x : ;\n"), 1);
  EXPECT_NE(err_text().find("line 40: at token \";\": syntax error"), std::string::npos);
}

}  // namespace
