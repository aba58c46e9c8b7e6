// The tool's commands called as the shell calls them: what they return,
// print and leave in the command state.
#include <string>

#include "checker/core/opt/opt.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdImpl.h"
#include "tool/shell/teldCmdPeriph.h"
#include "tool/shell/teldCmdRecept.h"
#include "tool/shell/teld_shell_fixture.h"

namespace {

// Runs whole command handlers against the command state, in discrete time. A test looks at the
// status, at both streams and at whether a specification was built, since a built one changes how
// later commands answer.
class TeldCmdTest : public TeldShellTest {
 protected:
  // Two different specifications are needed, because the commands treat the file already read and
  // another file differently.
  std::string ok_file = std::string(TELD_SOURCE_DIR) + "/tests/tool/qct/valid/refinement.qct";
  std::string other_file = std::string(TELD_SOURCE_DIR) + "/tests/tool/qct/valid/behaviour.qct";
  void SetUp() override {
    // The base class goes first: the option below is set on the environment that it prepares.
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
  }
};

// The parser itself returns 2 after a usage text. go_teld passes that on, while the syntax check,
// the information and the XML validation turn it into 1.
TEST_F(TeldCmdTest, UsageGivesTwoForGoTeldAndFailsTheOthers) {
  EXPECT_EQ(run({"go_teld", "-h"}, teld_cmd_go_teld), 2);
  EXPECT_EQ(w.errors(),
            "usage: go_teld [-h] [-i <file>]\n -h\t\tPrint the command usage\n"
            " -i <file>\tRead the specification from the specified file [default=stdin]\n");
  EXPECT_EQ(run({"teld_check_syntax", "-h"}, teld_cmd_teld_check_syntax), 1);
  EXPECT_EQ(w.errors(),
            "usage: teld_check_syntax (-i <file> | -p <string>) [-Q]\n -h\t\tPrint the command usage\n"
            " -i <file>\tRead the specification from the specified file [default=stdin]\n"
            " -p <string>\tRead the specification from a string as an assertion\n"
            " -Q \t\tSkip instantiation check [default=false]\n");
  EXPECT_EQ(run({"_teld_print_info", "-x"}, teld_cmd_teld_print_info), 1);
  EXPECT_EQ(run({"_teld_validate_xml", "-h"}, teld_cmd_teld_validate_xml), 1);
  // Drops the two usage texts, so that the next comparison sees only the message about the missing
  // file.
  w.errors();
  // Failures stay inside the handlers: they return 1, never unwind.
  EXPECT_EQ(run({"go_teld", "-i", "/no/such.qct"}, teld_cmd_go_teld), 1);
  EXPECT_EQ(w.errors(), "Error: file /no/such.qct does not exist\n");
  EXPECT_FALSE(TeldCmdState_is_teld_built(state()));
}

// Every command that reads its options from a table: -h and a letter the
// command does not take both print its usage and end it with the status it
// gives after the usage, never 0, and without running it.
TEST_F(TeldCmdTest, EveryCommandAnswersAForeignLetterWithItsUsage) {
  struct Case {
    const char* name;
    int (*handler)(MarvoEnv_ptr, int, const char**);
    // The status after the usage text, which is 1 or 2 depending on the command.
    int status;
  };
  // The name is what the usage must print, and it can differ from that of the handler:
  // teld_check_consistency is served by teld_cmd_teld_validate_contracts. A new command needs its
  // own row here.
  const Case cases[] = {
      {"teld_check_refinement", Teld_Cmd_teld_check_refinement, 1},
      {"teld_print_proof_obligations", Teld_Cmd_teld_dump_proof_obligations, 2},
      {"teld_check_syntax", teld_cmd_teld_check_syntax, 1},
      {"_teld_print_info", teld_cmd_teld_print_info, 1},
      {"teld_check_consistency", teld_cmd_teld_validate_contracts, 2},
      {"_teld_validate_xml", teld_cmd_teld_validate_xml, 1},
      {"go_teld", teld_cmd_go_teld, 2},
      {"teld_check_implementation", teld_cmd_teld_check_implementation, 1},
      {"teld_check_validation_prop", Teld_Cmd_teld_check_validation_prop, 1},
      {"teld_debug_property", teld_cmd_teld_debug_property, 2},
      {"teld_show_property", teld_cmd_teld_show_property, 2},
      {"teld_check_receptiveness", teld_cmd_teld_check_receptiveness, 1},
      {"teld_write_anonymized_models", teld_cmd_teld_write_anononymized_models, 1},
      {"_teld_split_contracts", teld_cmd_teld_split_contracts, 2},
      {"teld_print_implementation_template", teld_cmd_teld_print_implementation_template, 1},
      {"teld_print_system_implementation", teld_cmd_teld_print_system_implementation, 1},
      {"teld_check_composite_impl", teld_cmd_teld_compositional_check, 1},
      {"_teld_write_constraint_2_behaviour_model", teld_cmd_write_constraint2behaviour_model, 1},
      {"_teld_generate_miter", Teld_Cmd_teld_generate_miter, 1},
      {"_teld_validate_async", teld_cmd_teld_validate_async_contract, 1},
  };
  for (const Case& c : cases) {
    // The space at the end makes the name match as a whole, so a longer name that begins the same
    // way is not accepted.
    const std::string usage = std::string("usage: ") + c.name + " ";
    for (const char* letter : {"-h", "-Z"}) {
      EXPECT_EQ(run({c.name, letter}, c.handler), c.status) << c.name << " " << letter;
      const std::string errors = w.errors();
      // rfind with position 0 can match only at the very start, so nothing may be printed before
      // the usage line.
      EXPECT_EQ(errors.rfind(usage, 0), 0u) << c.name << " " << letter << "\n" << errors;
      EXPECT_NE(errors.find(" -h\t\tPrint the command usage\n"), std::string::npos) << c.name;
      output();  // the -T line of teld_check_validation_prop goes there
    }
    EXPECT_FALSE(TeldCmdState_is_teld_built(state())) << c.name;
  }
}

// The steps build on each other: the first call builds the specification, and the later ones show
// how commands behave once it is there. They cannot be reordered.
TEST_F(TeldCmdTest, GoTeldBuildsTheSpecificationOnce) {
  EXPECT_EQ(run({"go_teld", "-i", ok_file.c_str()}, teld_cmd_go_teld), 0);
  EXPECT_EQ(w.errors(), "");
  ASSERT_TRUE(TeldCmdState_is_teld_built(state()));
  // Kept to be compared with the stored pointer later. Equal pointers show that no later command
  // replaced the specification.
  TeldSpec_ptr spec = TeldCmdState_get_teld(state());
  EXPECT_STREQ(TeldCmdState_get_qct_model(state()), ok_file.c_str());
  // Built: the options are still read, the same file is taken silently
  // and another one refused.
  EXPECT_EQ(run({"go_teld", "-h"}, teld_cmd_go_teld), 2);
  EXPECT_EQ(w.errors().rfind("usage: go_teld [-h] [-i <file>]\n", 0), 0u);
  EXPECT_EQ(run({"go_teld", "-i", ok_file.c_str()}, teld_cmd_go_teld), 0);
  EXPECT_EQ(w.errors(), "");
  EXPECT_EQ(run({"go_teld", "-i", other_file.c_str()}, teld_cmd_go_teld), 1);
  EXPECT_EQ(w.errors(), "Error: " + other_file + " is not the qct model already read (" + ok_file +
                            "): issue reset to read a new model\n");
  // The information command refuses a foreign file just as go_teld does, but without -i it works
  // on the stored specification, as shown further down.
  EXPECT_EQ(run({"_teld_print_info", "-i", other_file.c_str()}, teld_cmd_teld_print_info), 1);
  w.errors();
  // The warning about a model already built is printed at this level. The level goes back to 0
  // before the comparison, so that the remaining steps stay quiet.
  OptsHandler_set_option_value(w.opts, "verbose_level", "1");
  EXPECT_EQ(run({"go_teld"}, teld_cmd_go_teld), 0);
  OptsHandler_set_option_value(w.opts, "verbose_level", "0");
  EXPECT_EQ(w.errors(), "warning: the teld model has already been built\n");
  EXPECT_EQ(TeldCmdState_get_teld(state()), spec);

  // Another reading is refused; the information uses the stored one.
  EXPECT_EQ(run({"teld_check_syntax", "-i", ok_file.c_str()}, teld_cmd_teld_check_syntax), 1);
  EXPECT_EQ(w.errors(),
            "Warning: i option ignored. An qct model has already been read: issue reset to read a new model\n"
            "An qct model has already been read: issue reset to read a new model\n");
  EXPECT_EQ(run({"_teld_print_info"}, teld_cmd_teld_print_info), 0);
  EXPECT_NE(output().find("Number of components: 2\n"), std::string::npos);
  EXPECT_EQ(TeldCmdState_get_teld(state()), spec);
}

// An assertion given with -p is only parsed and leaves the command state as it was. A file given
// with -i is also stored as the built specification.
TEST_F(TeldCmdTest, SyntaxCheckOfAFileAndOfAnAssertion) {
  EXPECT_EQ(run({"teld_check_syntax", "-p", "G (a -> F b)"}, teld_cmd_teld_check_syntax), 0);
  // The warning goes to the error stream and the success line to the output, so a script can read
  // the result without the warning.
  EXPECT_EQ(w.errors(),
            "warning: the assertion is checked only for compliance to the language, no type or identifiers checking "
            "is performed\n");
  EXPECT_EQ(output(), "Success: the qct specification is syntactically correct\n");
  EXPECT_FALSE(TeldCmdState_is_teld_built(state()));
  EXPECT_EQ(TeldCmdState_get_qct_model(state()), nullptr);
  // One assertion and nothing after it.
  EXPECT_EQ(run({"teld_check_syntax", "-p", "G a G b"}, teld_cmd_teld_check_syntax), 1);
  EXPECT_EQ(output(), "");
  w.errors();

  for (bool skip : {true, false}) {
    // The check of a file leaves the specification built, and a second check would then be refused
    // with 1. Each round has to start from an empty state.
    TeldPkg_state_env_reset(w.env);
    const int status = skip ? run({"teld_check_syntax", "-i", ok_file.c_str(), "-Q"}, teld_cmd_teld_check_syntax)
                            : run({"teld_check_syntax", "-i", ok_file.c_str()}, teld_cmd_teld_check_syntax);
    EXPECT_EQ(status, 0) << w.errors();
    EXPECT_EQ(output(), "Success: the qct specification is syntactically correct\n");
    // Holds with -Q too: skipping the instantiation check does not keep the specification from
    // being stored.
    EXPECT_TRUE(TeldCmdState_is_teld_built(state()));
  }
}

}  // namespace
