// The BMC options: registration once per environment, the checks that keep
// the default bound and loopback compatible, and the loopback vocabulary
// the checks rest on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/opt/OptsHandler.h"
#include "teld_test_capture.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

namespace {

// Each test gets its own environment, with the error stream sent to a capture so that a refusal
// can be judged by its exact text. Bmc_init_opt comes last in SetUp because it registers into the
// handler of the option package.
class BmcOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    opts = OptsHandler_get_instance(env);
    StreamMgr_set_error_stream(static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER)), errors.give());
    Bmc_init_opt(env);
  }
  void TearDown() override {
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);  // closes the errors' file
    MarvoEnv_destroy(env);
  }
  // The error stream's text since the last call.
  std::string err() { return errors.take(); }
  bool set(const char* name, const char* value) { return OptsHandler_set_option_value(opts, name, value); }

  MarvoEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  TeldCapture errors;
};

TEST_F(BmcOptionsTest, RegisteredOnceWithTheirDefaultsAndVisibility) {
  const struct {
    const char* name;
    const char* value;
    bool is_public;
  } table[] = {
      {"bmc_mode", "0", false},
      {"bmc_dimacs_filename", "@f_k@k_l@l_n@n", true},
      {"bmc_invar_dimacs_filename", "@f_invar_n@n", true},
      {"bmc_length", "10", true},
      {"bmc_loopback", "*", true},
      {"bmc_invar_alg", "classic", true},
      {"bmc_inc_invar_alg", "dual", true},
      {"bmc_optimized_tableau", "1", true},
      {"bmc_force_pltl_tableau", "0", true},
      {"bmc_sbmc_il_opt", "1", false},
      {"bmc_sbmc_gf_fg_opt", "1", true},
      {"bmc_sbmc_cache_opt", "1", false},
      {"__bmc_opt_initialized__", "1", false},
  };
  for (const auto& o : table) {
    ASSERT_TRUE(OptsHandler_is_option_registered(opts, o.name)) << o.name;
    char* value = OptsHandler_get_string_representation_option_value(opts, o.name);
    EXPECT_STREQ(value, o.value) << o.name;
    free(value);
    EXPECT_EQ(OptsHandler_is_option_public(opts, o.name), o.is_public) << o.name;
  }
  EXPECT_EQ(get_bmc_pb_length(opts), 10);
  EXPECT_STREQ(get_bmc_invar_alg(opts), "classic");

  // A second registration changes nothing, values set in between included.
  set_bmc_pb_length(opts, 7);
  // Both values now differ from the table's defaults, 10 and 0, so a second registration that put
  // the defaults back would show in the two checks after it.
  set_bmc_mode(opts);
  Bmc_init_opt(env);
  EXPECT_EQ(get_bmc_pb_length(opts), 7);
  EXPECT_TRUE(opt_bmc_mode(opts));
}

// A bound k is taken when it is not negative and a numeric loop start falls inside 0..k-1. A
// negative loop counts back from the bound: -1 with bound 1 starts at 0 and passes, with bound 0
// it is refused. "*" and "X" allow even bound 0.
TEST_F(BmcOptionsTest, BoundAndLoopbackAreCheckedAgainstEachOther) {
  const char* incompatible = "Given value is not compatible with current loopback value set to %s.\n";
  auto refused_length = [&](const char* loop) {
    char text[128];
    std::snprintf(text, sizeof text, incompatible, loop);
    return std::string(text);
  };
  const struct {
    const char* loop;    // set first (with a bound that allows it)
    const char* length;  // then this bound
    bool accepted;
  } cases[] = {
      {"*", "0", true},   {"*", "25", true}, {"*", "-1", false},    {"X", "0", true},
      {"X", "-3", false}, {"-1", "1", true}, {"-1", "0", false},    {"5", "5", false},
      {"5", "2", false},  {"5", "6", true},  {"*", "12abc", false}, {"*", "", false},
  };
  for (const auto& c : cases) {
    // The bound goes back to 10 before the loopback changes, since each is checked against the
    // other; 10 admits all four loop texts of the table.
    ASSERT_TRUE(set("bmc_length", "10"));
    ASSERT_TRUE(set("bmc_loopback", c.loop)) << c.loop;
    err();
    EXPECT_EQ(set("bmc_length", c.length), c.accepted) << c.loop << " " << c.length;
    // A bound that is no integer is not blamed on the loopback: the
    // command that set it says that an integer is wanted.
    const bool integer = c.length[0] != '\0' && std::strspn(c.length, "-0123456789") == std::strlen(c.length);
    // With loop "*", bound "-1" must yield the message naming "*", while "12abc" and the empty
    // text are refused in silence.
    EXPECT_EQ(err(), c.accepted || !integer ? "" : refused_length(c.loop)) << c.loop << " " << c.length;
    if (!c.accepted) {
      EXPECT_EQ(get_bmc_pb_length(opts), 10);
    }
  }

  ASSERT_TRUE(set("bmc_loopback", "*"));
  set_bmc_pb_length(opts, 5);
  // 7 is not below the bound 5, so the loopback is refused and stays "*".
  EXPECT_FALSE(set("bmc_loopback", "7"));
  EXPECT_EQ(err(), "Invalid value for the bmc_loopback variable.\n");
  EXPECT_STREQ(get_bmc_pb_loop(opts), "*");
  EXPECT_TRUE(set("bmc_loopback", "-3"));  // absolute loop 2
  // Refused in turn: a lower-case x, trailing text, the number INT_MIN + 2 that stands for no
  // loopback inside the program, and a loop start equal to the bound. None may disturb the -3 set
  // before.
  for (const char* bad : {"x", "3x", "-2147483646", "5"}) {
    EXPECT_FALSE(set("bmc_loopback", bad)) << bad;
  }
  EXPECT_STREQ(get_bmc_pb_loop(opts), "-3");
}

TEST_F(BmcOptionsTest, AlgorithmNames) {
  EXPECT_TRUE(set("bmc_invar_alg", "een-sorensson"));
  EXPECT_STREQ(get_bmc_invar_alg(opts), "een-sorensson");
  EXPECT_FALSE(set("bmc_invar_alg", "Classic"));
  EXPECT_EQ(err(), "The available INVAR solving (non-incremental) algorithms are:\nclassic een-sorensson\n");
  // Accepted although the message below lists only two of the three.
  EXPECT_TRUE(set("bmc_inc_invar_alg", "falsification"));
  EXPECT_FALSE(set("bmc_inc_invar_alg", "none"));
  EXPECT_EQ(err(), "The available INVAR solving (incremental) algorithms are:\ndual zigzag falsification\n");
  EXPECT_STREQ(get_bmc_inc_invar_alg(opts), "falsification");
}

// The two special loopbacks are ordinary ints close to INT_MIN, so the number text of one must be
// refused: otherwise "-2147483646" would mean "X". Outcome 5 goes with accepted texts, 0 with
// refused ones; a trailing blank is tolerated after a number but not after "X".
TEST(BmcLoopbacks, TextsValuesAndChecks) {
  const int no = Bmc_Utils_GetNoLoopback(), all = Bmc_Utils_GetAllLoopbacks();
  EXPECT_EQ(no, INT_MIN + 2);
  EXPECT_EQ(all, INT_MIN + 3);
  const struct {
    const char* text;
    int value;
    int outcome;
  } texts[] = {
      {"X", no, 5}, {"*", all, 5}, {"", 0, 5},
      {"3 ", 3, 5}, {"-2", -2, 5}, {"x", 0, 0},
      {"3x", 0, 0}, {"X ", 0, 0},  {"-2147483646", INT_MIN + 2, 0},
  };
  for (const auto& t : texts) {
    int outcome = -1;
    const int value = Bmc_Utils_ConvertLoopFromString(t.text, &outcome);
    EXPECT_EQ(outcome, t.outcome) << "'" << t.text << "'";
    if (t.outcome == 5) {
      EXPECT_EQ(value, t.value) << t.text;
    }
  }
  int outcome = -1;
  EXPECT_EQ(Bmc_Utils_ConvertLoopFromString(nullptr, &outcome), 0);
  EXPECT_EQ(outcome, 0);

  // A loop start must lie strictly below the bound, so 4 fits 5 but 5 does not, and 0 does not fit
  // 0. A negative bound fails even without a loop.
  EXPECT_EQ(Bmc_Utils_Check_k_l(0, 0), 0);
  EXPECT_EQ(Bmc_Utils_Check_k_l(0, all), 5);
  EXPECT_EQ(Bmc_Utils_Check_k_l(-1, no), 0);
  EXPECT_EQ(Bmc_Utils_Check_k_l(5, 4), 5);
  EXPECT_EQ(Bmc_Utils_Check_k_l(5, 5), 0);
  // A relative loop is added to the bound: 5 - 1 = 4. The two special values pass through
  // unchanged; adding 5 to them would turn them into meaningless numbers.
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(-1, 5), 4);
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(no, 5), no);
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(all, 5), all);

  char buf[16];
  for (int l : {INT_MIN, INT_MAX, 0, -7}) {
    Bmc_Utils_ConvertLoopFromInteger(l, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), std::to_string(l));
  }
  Bmc_Utils_ConvertLoopFromInteger(all, buf, sizeof buf);
  EXPECT_STREQ(buf, "*");
  Bmc_Utils_ConvertLoopFromInteger(no, buf, sizeof buf);
  EXPECT_STREQ(buf, "X");
}

// The size includes the terminator: two bytes hold "*" but not "-1", seven hold six digits but not
// seven. Clearing the buffer on failure keeps the earlier text from being read as the new result.
TEST(BmcLoopbacks, ATextThatDoesNotFitLeavesTheBufferEmpty) {
  // Once a too small buffer ended the program.
  char small[2];
  EXPECT_TRUE(Bmc_Utils_ConvertLoopFromInteger(Bmc_Utils_GetAllLoopbacks(), small, sizeof small));
  EXPECT_STREQ(small, "*");
  EXPECT_FALSE(Bmc_Utils_ConvertLoopFromInteger(-1, small, sizeof small));
  EXPECT_STREQ(small, "");
  char exact[7];
  EXPECT_TRUE(Bmc_Utils_ConvertLoopFromInteger(123456, exact, sizeof exact));
  EXPECT_STREQ(exact, "123456");
  EXPECT_FALSE(Bmc_Utils_ConvertLoopFromInteger(1234567, exact, sizeof exact));
  EXPECT_STREQ(exact, "");
  EXPECT_EQ(Bmc_Utils_ConvertLoopFromInteger(INT_MIN), "-2147483648");
  EXPECT_EQ(Bmc_Utils_ConvertLoopFromInteger(Bmc_Utils_GetNoLoopback()), "X");
}

// With bound 4 and loop start 1, time 4 is the same as time 1, so the successor of 3 is 1. Without
// a loop 3 goes on to 4, and 4, having no successor, gives the no-loopback value.
TEST(BmcLoopbacks, SuccessorTimes) {
  const int no = Bmc_Utils_GetNoLoopback();
  EXPECT_EQ(Bmc_Utils_GetSuccTime(3, 4, 1), 1);
  EXPECT_EQ(Bmc_Utils_GetSuccTime(2, 4, 1), 3);
  EXPECT_EQ(Bmc_Utils_GetSuccTime(3, 4, no), 4);
  EXPECT_EQ(Bmc_Utils_GetSuccTime(4, 4, no), no);
}

TEST(BmcFileNames, MacrosExpandInTableOrderWithoutLimits) {
  const std::string model(300, 'm');  // longer than any fixed buffer once was
  StringMacroSubst table[4] = {};
  table[0].name = "@f";
  table[0].kind = 0;
  table[0].value.text = model.c_str();
  table[0].format = "%s";
  table[1].name = "@k";
  table[1].kind = 1;
  table[1].value.integer = 12;
  table[1].format = "%d";
  table[2].name = "@l";
  table[2].kind = 0;
  table[2].value.text = "@k@l";  // expands later entries' symbols, never its own
  table[2].format = "%s";
  table[3].name = "@n";
  table[3].kind = 4;
  table[3].format = "%d";
  // The entries are applied one after the other. "@k" becomes 12 first; the "@k" that the value of
  // "@l" brings in comes too late for it and stays. "@n" has kind 4 and is left as it stands.
  const std::string name = Bmc_Utils_ExpandMacrosInFilename("@f_k@k_l@l_n@n", table, 4);
  EXPECT_EQ(name, model + "_k12_l@k@l_n@n");
  std::vector<char> big(5000);
  EXPECT_TRUE(Bmc_Utils_ExpandMacrosInFilename("@f_k@k_l@l_n@n", table, 4, big.data(), big.size()));
  EXPECT_EQ(std::string(big.data()), name);
  char small[16];
  // The name has over 300 characters; the buffer form gives nothing rather than a cut name, which
  // could point at another file.
  EXPECT_FALSE(Bmc_Utils_ExpandMacrosInFilename("@f_k@k_l@l_n@n", table, 4, small, sizeof small));
  EXPECT_STREQ(small, "");
  // Longer than a 4096-byte buffer: still the whole name.
  const std::string huge(5000, 'h');
  table[0].value.text = huge.c_str();
  EXPECT_EQ(Bmc_Utils_ExpandMacrosInFilename("@f@f", table, 1), huge + huge);
}

}  // namespace
