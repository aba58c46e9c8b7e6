// The safety layer's start-up: its options, checks and triggers, the reset,
// the project hooks, the model preconditions, and a second environment
// beside the first.
#include <cstdint>
#include <string>

#include "checker/core/compile/cmp_struct.h"
#include "checker/core/trace/TraceMgr.h"
#include "safety/core/sa/kesp.h"
#include "safety/core/sa/saOpt.h"
#include "safety/core/sa/sa_fixture.h"
#include "safety/core/sa/vestrel/vestrel.h"

namespace {

// Checks how the safety layer starts, stops and resets in an environment, and what state survives
// each step. The tests set options or flags, run the start, quit or check functions, and compare
// the values left behind and the messages written. Reading the captured errors also empties them,
// so an exact comparison covers what was written since the last read. This task text, with one
// failure mode, serves where a readable task file is needed.
const char* const kTaskText =
    "<vestrel><fmlist>"
    "<fm name=\"f1\" nominal_value=\"FALSE\" probability=\"1e-3\"><latent probability=\"0.5\"/></fm>"
    "</fmlist></vestrel>\n";

}  // namespace

// An unset failure mode file reads as an empty string, whereas an unset task file reads as a null
// pointer, so callers have to test them differently.
TEST_F(SaTest, OptionsAreRegisteredOnceWithTheirDefaults) {
  EXPECT_FALSE(opt_sa_ft_layering(opts));
  EXPECT_FALSE(opt_sa_ft_dcoi(opts));
  EXPECT_STREQ(get_sa_fm_file(opts), "");
  EXPECT_FALSE(opt_sa_vestrel(opts));
  EXPECT_EQ(get_sa_vestrel_task_file(opts), nullptr);
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS), 2);
  EXPECT_FALSE(OptsHandler_is_option_public(opts, SA_OPT_INITIALIZED));

  set_sa_ft_layering(opts);
  set_sa_fm_file(opts, "faults.xml");
  // A reset runs the pair again: the options keep their values and are not
  // registered a second time.
  KESP_reset(env);
  EXPECT_TRUE(opt_sa_ft_layering(opts));
  EXPECT_STREQ(get_sa_fm_file(opts), "faults.xml");
  EXPECT_TRUE(Sa_init_opt(env));
  unset_sa_ft_layering(opts);
  reset_sa_fm_file(opts);
  EXPECT_FALSE(opt_sa_ft_layering(opts));
  EXPECT_STREQ(get_sa_fm_file(opts), "");
}

// Accepts plain digits from 0 to 30; signs, blanks, trailing letters, empty text and overflowing
// numbers are refused.
TEST_F(SaTest, ProbabilityDigitsAreSmallNonNegativeIntegers) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {{"5", true},   {"0", true}, {"30", true},  {"31", false}, {"-1", false},
                        {"3x", false}, {"", false}, {" 4", false}, {"+4", false}, {"99999999999", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(OptsHandler_set_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS, c.text), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(OptsHandler_get_int_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS), std::stoi(c.text));
    }
  }
  // 30 was the last accepted value, so the refused texts after it left the option untouched.
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS), 30);
  EXPECT_EQ(sa_opt_get_nonnegative_integer(opts, "3x", nullptr), OPTS_VALUE_ERROR);
}

TEST_F(SaTest, VestrelSelectsTheXmlTraceDumper) {
  TraceMgr_ptr traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
  const int before = TraceMgr_get_default_plugin(traces);
  // The environment stores the dumper's index plus one as a pointer-sized integer, so index 0 can
  // be told from a missing entry, which gives -1 here.
  const int xml = static_cast<int>(reinterpret_cast<intptr_t>(MarvoEnv_get_value(env, "env_trace_xml_dumper"))) - 1;
  ASSERT_GE(xml, 0);
  // If the XML dumper were already the default, the switch below would prove nothing.
  ASSERT_NE(before, xml);
  EXPECT_TRUE(OptsHandler_set_option_value(opts, SA_OPT_VESTREL, "0"));
  EXPECT_EQ(TraceMgr_get_default_plugin(traces), before);
  EXPECT_TRUE(OptsHandler_set_option_value(opts, SA_OPT_VESTREL, "1"));
  EXPECT_EQ(TraceMgr_get_default_plugin(traces), xml);
  EXPECT_TRUE(opt_sa_vestrel(opts));
}

TEST_F(SaTest, TaskFileKeepsItsValueOnceAModelIsRead) {
  EXPECT_TRUE(set_sa_vestrel_task_file(opts, "first.xml"));
  ASSERT_NE(cmps, nullptr);
  // Marks a model as read without reading one. The first file name has to be set before this,
  // since later changes are refused.
  cmp_struct_set_read_model(cmps);
  EXPECT_FALSE(set_sa_vestrel_task_file(opts, "second.xml"));
  EXPECT_EQ(output(),
            "***** Warning: a model is already loaded -- sa_vestrel_task_file not changed.\n"
            "***** The model should be reset (e.g., using command \"reset\")\n"
            "***** before the sa_vestrel_task_file can be changed.\n");
  EXPECT_STREQ(get_sa_vestrel_task_file(opts), "first.xml");
  reset_sa_vestrel_task_file(opts);  // always allowed
  EXPECT_EQ(get_sa_vestrel_task_file(opts), nullptr);
  // The mark was set by hand with no model behind it, so it is taken back by hand.
  cmp_struct_unset_read_model(cmps);
}

TEST_F(SaTest, ProjectHooksReportTheirFlags) {
  // With neither flag set, both hooks quit without a message.
  Jorv_quit(env);
  Peldrin_quit(env);
  EXPECT_EQ(errors(), "");
  MarvoEnv_set_flag(env, "PELDRIN_KEEP_SPEC", true);
  MarvoEnv_set_flag(env, "JORV_KEEP_SPEC", true);
  // Quitting the layer runs both hooks, JORV before PELDRIN, whatever order the flags were set in.
  KESP_quit(env);
  EXPECT_EQ(errors(),
            "JORV_KEEP_SPEC: Resetting but keeping the JORV Specification.\n"
            "PELDRIN_KEEP_SPEC: Resetting but keeping the PELDRIN Specification.\n");
  MarvoEnv_set_flag(env, "PELDRIN_KEEP_SPEC", false);
  MarvoEnv_set_flag(env, "JORV_KEEP_SPEC", false);
  // Starts the layer again, so the test leaves the environment as it found it; the flags are
  // cleared first so that a later quit stays silent.
  KESP_init(env);
}

TEST_F(SaTest, CheckModelBuiltNeedsTheModelAndTheTaskFile) {
  EXPECT_EQ(CheckRuntimeOptions(env), 0);
  // No model: each engine's own check refuses, before the task file.
  for (int engine : {SA_ENGINE_BDD, SA_ENGINE_BMC, SA_ENGINE_SMT}) {
    EXPECT_EQ(CheckModelBuilt(env, engine, false, false, false, false), 1) << engine;
    // This read also drops the engine's own messages, which the exact comparison after the loop
    // relies on.
    EXPECT_EQ(errors().find("VESTREL"), std::string::npos) << engine;
  }
  // Another engine goes straight to the task file.
  EXPECT_EQ(CheckModelBuilt(env, 7, false, false, false, false), 1);
  EXPECT_EQ(errors(), "Warning: VESTREL task file not set\nError: the VESTREL task file could not be read\n");
  set_sa_vestrel_task_file(opts, write_file("task.xml", kTaskText).c_str());
  EXPECT_EQ(CheckModelBuilt(env, 7, false, false, false, false), 0);
  ASSERT_NE(VESTREL_get_task_info(env), nullptr);
}

// An implementation check starts and stops a second environment with its
// own safety layer: the first environment's task stays.
TEST_F(SaTest, SecondEnvironmentKeepsItsOwnTask) {
  set_sa_vestrel_task_file(opts, write_file("task.xml", kTaskText).c_str());
  ASSERT_EQ(VESTREL_read_task_file(env), 0);
  VestrelTask_ptr first = VESTREL_get_task_info(env);

  // cmps is shared, not kept per environment. It is saved before the second environment starts and
  // put back once that one is gone, so later code works on the first environment's structure.
  cmp_struct_ptr held = cmps;
  MarvoEnv_ptr second = MarvoEnv_create();
  CInit_init(second);
  KESP_init(second);
  auto* second_opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(second, ENV_OPTS_HANDLER));
  set_sa_vestrel_task_file(second_opts, write_file("other.xml", kTaskText).c_str());
  ASSERT_EQ(VESTREL_read_task_file(second), 0);
  // Both records are alive at this point, so different addresses mean different records even
  // though the task texts are equal.
  EXPECT_NE(VESTREL_get_task_info(second), first);
  // The layer is quit before the core ends and the environment is destroyed, the reverse of the
  // start. The task is looked up in between to show that quitting drops it.
  KESP_quit(second);
  EXPECT_EQ(VESTREL_get_task_info(second), nullptr);
  CInit_end(second);
  MarvoEnv_destroy(second);
  cmps = held;

  ASSERT_EQ(VESTREL_get_task_info(env), first);
  VestrelFaultMode* fm = VESTREL_get_fm_struct_from_fm(first, name("f1"));
  ASSERT_NE(fm, nullptr);
  EXPECT_EQ(fm->latent_probability, 0.5);
  EXPECT_EQ(VESTREL_read_task_file(env), 0);  // the same name: the record stays
  EXPECT_EQ(VESTREL_get_task_info(env), first);
}
