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
    // A stand-in preprocessor: logs how many temporary files exist beside
    // its input, then copies the input.
    script = write_file("pp.sh",
                        "#!/bin/sh\n"
                        "ls \"$(dirname \"$1\")\" | grep -c '^Marvo' >> '" + dir + "/log'\n"
                        "cat -- \"$1\"\n");
    chmod(script.c_str(), 0755);
    OptsHandler_set_option_value(opts, OPT_PP_CPP_PATH, script.c_str());
    OptsHandler_set_option_value(opts, OPT_OPEN_PATH, dir.c_str());
  }
  void use(const char* list) {
    set_pp_list(opts, list, env);
    ASSERT_STREQ(get_pp_list(opts), list);
  }
  std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int temp_files() {
    std::string cmd = "ls '" + dir + "' | grep -c '^Marvo' > '" + dir + "/count'";
    if (std::system(cmd.c_str()) < 0) return -1;
    return std::stoi(slurp(dir + "/count"));
  }
  std::string script;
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
  EXPECT_EQ(slurp(dir + "/log"), "0\n");
  EXPECT_EQ(stat((dir + "/" + name).c_str(), &st), 0);
}

TEST_F(PreprocessorTest, ChainsKeepOneTemporaryFileAndRemoveIt) {
  use("cpp cpp");
  EXPECT_EQ(read_model("MODULE main VAR x : boolean;"), 0) << err_text();
  // The first stage writes the temporary file, the last one reads it while
  // the model is parsed: one file each time.
  EXPECT_EQ(slurp(dir + "/log"), "1\n1\n");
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
