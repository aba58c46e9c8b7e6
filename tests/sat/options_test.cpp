// Solver options: parsing, range errors and help lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sat/Options.h"
#include "sat/Solver.h"

using namespace Tinsat;

namespace {

// Checks the globally registered solver options through their order, parsing, range errors and
// help text. The option objects are shared by the whole process, so a value parsed in one case
// stays set for later cases and for each Solver constructed afterwards. ParseForms therefore ends
// with luby on again, and leaves rnd-freq and min-learnts at 0, the values HelpLines expects to
// see printed as defaults.
TEST(SatOptions, RegistryOrder) {
  vec<Option*>& list = Option::getOptionList();
  std::vector<std::string> names;
  for (int i = 0; i < list.size(); i++) names.push_back(list[i]->getName());
  EXPECT_EQ(names,
            (std::vector<std::string>{"var-decay", "cla-decay", "rnd-freq", "rnd-seed", "ccmin-mode", "phase-saving",
                                      "rnd-init", "luby", "rfirst", "rinc", "gc-frac", "min-learnts", "asymm", "rcheck",
                                      "elim", "grow", "cl-lim", "sub-lim", "simp-gc-frac"}));
  EXPECT_STREQ(list[0]->getCategory(), "CORE");
  // Index 18 is the last of the nineteen names, simp-gc-frac; a new option moves these positions.
  EXPECT_STREQ(list[18]->getCategory(), "SIMP");
}

TEST(SatOptions, RangeErrorsEndTheProgram) {
  struct Case {
    const char* arg;
    const char* message;
  };
  const Case cases[] = {
      {"-var-decay=1", "ERROR! value <1> is too large for option \"var-decay\".\n"},
      {"-var-decay=0", "ERROR! value <0> is too small for option \"var-decay\".\n"},
      {"-rfirst=0", "ERROR! value <0> is too small for option \"rfirst\".\n"},
      {"-ccmin-mode=3", "ERROR! value <3> is too large for option \"ccmin-mode\".\n"},
      {"-cl-lim=-2", "ERROR! value <-2> is too small for option \"cl-lim\".\n"},
  };
  for (const Case& c : cases) {
    // A range error exits the process, so each parse runs in a death-test child and the parent's
    // options keep their values. The name is the text between the dash and the equals sign: for
    // "-var-decay=1" the sign is at index 10, giving 9 characters.
    EXPECT_EXIT(
        {
          const char* arg = c.arg;
          std::string name(arg + 1, std::strchr(arg, '=') - arg - 1);
          findOption(name.c_str())->parse(arg);
        },
        testing::ExitedWithCode(1), testing::HasSubstr(c.message))
        << c.arg;
  }
}

TEST(SatOptions, ParseForms) {
  EXPECT_TRUE(opt::random_var_freq.parse("-rnd-freq=1"));  // inclusive end
  EXPECT_EQ((double)opt::random_var_freq, 1.0);
  EXPECT_TRUE(opt::random_var_freq.parse("-rnd-freq=0"));
  EXPECT_TRUE(opt::min_learnts_lim.parse("-min-learnts=0"));
  // A missing value, a non-number or another option's name returns false, unlike an out-of-range
  // number, which exits.
  EXPECT_FALSE(opt::var_decay.parse("-var-decay"));
  EXPECT_FALSE(opt::var_decay.parse("-var-decay=x"));
  EXPECT_FALSE(opt::var_decay.parse("-cla-decay=0.5"));
  // A flag takes no value and needs the hyphen in "-no-"; both rejected forms leave it on.
  EXPECT_FALSE(opt::luby_restart.parse("-luby=1"));
  EXPECT_FALSE(opt::luby_restart.parse("-noluby"));
  EXPECT_TRUE((bool)opt::luby_restart);
  EXPECT_TRUE(opt::luby_restart.parse("-no-luby"));
  EXPECT_FALSE((bool)opt::luby_restart);
  {
    Solver s;  // takes the option values at construction
    EXPECT_FALSE(s.luby);
  }
  EXPECT_TRUE(opt::luby_restart.parse("-luby"));
  EXPECT_TRUE((bool)opt::luby_restart);
  // A new solver is needed to see the restored value.
  Solver s;
  EXPECT_TRUE(s.luby);
}

TEST(SatOptions, HelpLines) {
  struct Case {
    Option* option;
    const char* line;
  };
  // Round brackets mark excluded ends and square brackets included ones; imin and imax stand for
  // an unbounded side.
  const Case cases[] = {
      {&opt::min_learnts_lim, "  -min-learnts  = <int32>  [   0 .. imax] (default: 0)\n"},
      {&opt::grow, "  -grow         = <int32>  [imin .. imax] (default: 0)\n"},
      {&opt::ccmin_mode, "  -ccmin-mode   = <int32>  [   0 ..    2] (default: 2)\n"},
      {&opt::var_decay, "  -var-decay    = <double> (   0 ..    1) (default: 0.95)\n"},
      {&opt::random_var_freq, "  -rnd-freq     = <double> [   0 ..    1] (default: 0)\n"},
      {&opt::luby_restart, "  -luby, -no-luby                         (default: on)\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    c.option->help(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
  testing::internal::CaptureStderr();
  opt::use_elim.help(true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  -elim, -no-elim                         (default: on)\n\n        Perform variable "
            "elimination.\n\n");
}

}  // namespace
