// Reading the command line against the option table: requires, excludes,
// repetitions, refused values and the usage listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/cinit/cinitOptions.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "teld_test_capture.h"

namespace {

// Each test gets a fresh environment with the core's options plus two of its own, feeds it words
// through parse, and then looks at the status, the captured error text and the option values.
class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    MarvoCore_init_data();
    MarvoCore_set_tool_name("teld");
    env_ = MarvoEnv_create();
    MarvoCore_init(env_, nullptr, 0);
    MarvoCore_init_cmd_options(env_);
    // Two options of a package above the core: one needs the other.
    OptsHandler_ptr opts = OptsHandler_get_instance(env_);
    OptsHandler_register_bool_option(opts, "test_mode", false, true);
    OptsHandler_register_int_option(opts, "test_depth", 3, true);
    // An option with a null argument name, like -tm, stands alone on the command line, while -td
    // takes the word after it. The second to last argument names the option required, here -tm for
    // -td.
    MarvoCore_add_env_command_line_option("-tm", "test mode", nullptr, "test_mode", true, false, nullptr, nullptr);
    MarvoCore_add_env_command_line_option("-td", "test depth", "d", "test_depth", true, false, "-tm", nullptr);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env_, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err_.give());
  }
  void TearDown() override {
    MarvoCore_quit(env_);
    MarvoEnv_destroy(env_);
  }

  // Parses the words (after the program name); returns the status and
  // keeps the error output.
  int parse(std::vector<std::string> words, bool* go_on = nullptr) {
    // The words were taken by value, so argv can point into writable strings that live until the
    // parser returns. The first entry stands for the program name.
    std::vector<char*> argv{const_cast<char*>("teld")};
    for (std::string& w : words) argv.push_back(w.data());
    int status = 0;
    bool ok = cinit_parse_command_line(env_, static_cast<int>(argv.size()), argv.data(), &status);
    if (go_on != nullptr) *go_on = ok;
    // Taking the text after every call means text_ holds the messages of the latest parse only, so
    // one test can parse several times.
    text_ = err_.take();
    return status;
  }

  MarvoEnv_ptr env_ = nullptr;
  TeldCapture err_;  // given to the streams, which close it
  std::string text_;
};

TEST_F(CommandLine, RequiredOptionMissingOrGiven) {
  EXPECT_EQ(parse({"-td", "5"}), -1);
  EXPECT_EQ(text_, "Option \"-td\" requires option \"-tm\"\n");
  bool go_on = false;
  // The required option comes after the one that needs it and is still accepted, so requirements
  // are judged once all words are read. The last word, belonging to no option, becomes the input
  // file.
  EXPECT_EQ(parse({"-td", "5", "-tm", "model.qct"}, &go_on), 0);
  EXPECT_TRUE(go_on);
  OptsHandler_ptr opts = OptsHandler_get_instance(env_);
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "test_depth"), 5);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "test_mode"));
  EXPECT_STREQ(get_input_file(opts), "model.qct");
}

TEST_F(CommandLine, ExclusionsAreReportedOnceInListOrder) {
  EXPECT_EQ(parse({"-thresh", "10", "-mono"}), -1);
  EXPECT_EQ(text_, "Option -thresh cannot be used with option -mono\n");
  // The excluded options are reported in the order of the exclusion list, -thresh then -iwls95,
  // although the command line has them the other way round.
  EXPECT_EQ(parse({"-mono", "-iwls95", "5", "-thresh", "10"}), -1);
  EXPECT_EQ(text_, "Option -mono cannot be used with options -thresh -iwls95\n");
}

TEST_F(CommandLine, WordErrorsAndWarnings) {
  struct Case {
    std::vector<std::string> words;
    int status;
    const char* message;
  };
  // Status -1 refuses the command line, while 0 with a message is only a warning. In the second
  // case the word model is not last, so it is taken for an unknown option and not for the input
  // file.
  const Case cases[] = {
      {{"-v"}, -1, "The \"-v\" command line option requires an argument.\n"},
      {{"model", "-s"}, -1, "The command line option \"model\" is unknown\n"},
      {{"-sin", "maybe"}, -1, "Cannot set value \"maybe\" to option \"-sin\"\n"},
      {{"-dp"}, -1, "WARNING: Disjunctive partitioning is no longer supported.\nCannot use option \"-dp\"\n"},
      {{"-v", "x"}, -1, "Cannot set value \"x\" to option \"-v\"\n"},
      {{"-cp", "7"}, 0, "Warning: -cp is deprecated\n"},
      {{"-v", "2", "-v", "3"},
       0,
       "Warning: Option \"-v\" given more than once.\n"
       "Warning: Only the first occurrence will be taken into account\n"},
  };
  // All cases run on one environment, and the check after the loop depends on the order: the last
  // case sets the verbose level to 2, and its second -v is ignored.
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.words), c.status) << c.message;
    EXPECT_EQ(text_, c.message);
  }
  EXPECT_EQ(get_verbose_level(OptsHandler_get_instance(env_)), 2);  // the first -v kept
}

TEST_F(CommandLine, PreprocessorListsPutLaterOptionsFirst) {
  // Each preprocessor is put at the front of the list: m4 first, then cpp before it.
  EXPECT_EQ(parse({"-pre", "m4", "-cpp"}), 0);
  EXPECT_STREQ(get_pp_list(OptsHandler_get_instance(env_)), "cpp m4");
}

TEST_F(CommandLine, HelpStopsWithStatusTwoAfterEarlierOptions) {
  set_quiet_mode(OptsHandler_get_instance(env_));
  // Reading stops at -h. The verbose level given before it has taken effect, and the unknown word
  // after it is never reported, which would have given -1 instead of 2.
  EXPECT_EQ(parse({"-v", "3", "-h", "-no_such"}), 2);
  EXPECT_EQ(get_verbose_level(OptsHandler_get_instance(env_)), 3);
  // Searching backwards from position 0 can match only at the very start, so nothing may be
  // printed before the usage line.
  EXPECT_EQ(text_.rfind("Usage:  teld [-h | -help] [options]* [input_file]\n", 0), 0u);
  // Listed without regard to case; hidden options are not listed.
  EXPECT_LT(text_.find("   -AG\n"), text_.find("   -bdd_soh heuristics\n"));
  // The argument name and the note about -tm both come from the registration in SetUp.
  EXPECT_NE(text_.find("   -td d\n      test depth\n      NOTE: Requires option \"-tm\"\n"), std::string::npos);
  EXPECT_EQ(text_.find("-quiet"), std::string::npos);
  EXPECT_EQ(text_.find("-dp"), std::string::npos);
}

}  // namespace
