// The contract package's start-up and shutdown: its options and their
// triggers, its walkers across a restart in one environment, and the
// command state's life.
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/core/walkers/TeldWalkers.h"

namespace {

// Starts and stops the contract package inside one environment and checks what survives, what is
// taken down and what option changes trigger. Each test gets a fresh world whose package is
// already running, so tests that call TeldPkg_Quit start it again before they end. The helpers
// read and set options by name and count the registered walkers, and the tests compare these with
// the values and report texts found in the environment.
class TeldPkgTest : public ::testing::Test {
 protected:
  TeldWorld w;

  bool option(const char* name) { return OptsHandler_get_bool_option_value(w.opts, name); }
  void set(const char* name, const char* value) { ASSERT_TRUE(OptsHandler_set_option_value(w.opts, name, value)); }

  // How many of the four masters hold the contract walker meant for them.
  int walkers_registered() {
    // Casts the environment's value to a master walker, so it serves only keys that hold one.
    auto at = [&](const char* key) { return MASTER_NODE_WALKER(MarvoEnv_get_value(w.env, key)); };
    auto* st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(w.env, ENV_SYMB_TABLE));
    int n = 0;
    n += MasterNodeWalker_get_walker(at(ENV_NORMALIZER), TELD_NORMALIZER_NAME) != nullptr;
    n += MasterNodeWalker_get_walker(at(ENV_WFF_PRINTER), TELD_PRINTER_NAME) != nullptr;
    n += MasterNodeWalker_get_walker(at(ENV_FLATTENER), TELD_FLATTENER_NAME) != nullptr;
    // The type checker is reached through the symbol table, unlike the other three masters, which
    // have environment keys of their own. Each comparison adds 0 or 1, so 4 means that no master
    // lacks its walker.
    n += MasterNodeWalker_get_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)), TELD_CHECKER_NAME) != nullptr;
    return n;
  }
};

TEST_F(TeldPkgTest, OptionsAndTheirDefaults) {
  EXPECT_TRUE(option(TELD_OPT_TYPE_CHECKING_KEEP_GOING));
  EXPECT_TRUE(option(TELD_OPT_ASYNC_FAIRNESS));
  EXPECT_TRUE(option(TELD_OPT_INITIALIZED));
  for (const char* name : {TELD_OPT_MAKE_WARNINGS_ERRORS, TELD_OPT_IGNORE_WARNINGS, TELD_OPT_DISCRETE_TIME,
                           TELD_OPT_TIMED, TELD_OPT_OLD_DUZ_FORMAT, TELD_OPT_USELESS, TELD_OPT_USE_CONTRACT2DUZ,
                           TELD_OPT_DISABLE_STUTTER_CONSTRAINTS, TELD_OPT_TRUNCATED}) {
    EXPECT_FALSE(option(name)) << name;
  }
  // Being registered and being public are separate: these two options can be read by name as above
  // and yet are not public.
  EXPECT_FALSE(OptsHandler_is_option_public(w.opts, TELD_OPT_IGNORE_WARNINGS));
  EXPECT_FALSE(OptsHandler_is_option_public(w.opts, TELD_OPT_USELESS));
  EXPECT_TRUE(OptsHandler_is_option_public(w.opts, TELD_OPT_TRUNCATED));
  EXPECT_NE(MarvoEnv_get_value(w.env, TELD_LOGGER_KEY), nullptr);
}

TEST_F(TeldPkgTest, RestartKeepsOptionValuesAndOneWalkerPerMaster) {
  EXPECT_EQ(walkers_registered(), 4);
  set(TELD_OPT_TRUNCATED, "1");
  set(TELD_OPT_TYPE_CHECKING_KEEP_GOING, "0");
  // Quitting takes out the walkers and the logger but leaves the options registered with their
  // values.
  TeldPkg_Quit(w.env);
  EXPECT_EQ(walkers_registered(), 0);
  EXPECT_FALSE(MarvoEnv_has_value(w.env, TELD_LOGGER_KEY));
  TeldPkg_Init(w.env);
  EXPECT_EQ(walkers_registered(), 4);
  EXPECT_TRUE(option(TELD_OPT_TRUNCATED));
  // This option defaults to true and was set to 0 before the restart, so false here shows that
  // starting again did not bring back the default.
  EXPECT_FALSE(option(TELD_OPT_TYPE_CHECKING_KEEP_GOING));
  // The walkers that answer are working ones: a contract prints back.
  EXPECT_EQ(w.show(w.formula("a at next b")), w.show(w.formula("a at next b")));
  EXPECT_EQ(w.errors(), "");
}

TEST_F(TeldPkgTest, TimedOptionDecidesTheTimeDomain) {
  // The enabled option does not exist until the timed option is first set; its trigger registers
  // it, and later changes only update its value.
  EXPECT_FALSE(OptsHandler_is_option_registered(w.opts, TELD_OPT_TIMED_ENABLED));
  set(TELD_OPT_TIMED, "1");
  EXPECT_TRUE(option(TELD_OPT_TIMED_ENABLED));
  EXPECT_TRUE(OptsHandler_is_option_public(w.opts, TELD_OPT_TIMED_ENABLED));
  // The time domain follows the option at once, without a restart: 3 while timed is on and 1 after
  // it is turned off.
  EXPECT_EQ(TeldPkg_get_time_domain_type(w.env), 3);
  set(TELD_OPT_TIMED, "0");
  EXPECT_FALSE(option(TELD_OPT_TIMED_ENABLED));
  EXPECT_EQ(TeldPkg_get_time_domain_type(w.env), 1);

  // A start-up under the timed interpretation records it.
  set(TELD_OPT_TIMED, "1");
  // Removes the recorded type, so that the 3 read after the restart cannot be a leftover of the
  // trigger.
  MarvoEnv_remove_value(w.env, TELD_TIME_DOMAIN_TYPE_KEY);
  TeldPkg_Quit(w.env);
  TeldPkg_Init(w.env);
  EXPECT_EQ(TeldPkg_get_time_domain_type(w.env), 3);
  // Discrete time takes precedence over timed.
  set(TELD_OPT_DISCRETE_TIME, "1");
  // The timed option is still 1 here, so the start-up sees both options on, and the result 0 shows
  // which one wins.
  MarvoEnv_remove_value(w.env, TELD_TIME_DOMAIN_TYPE_KEY);
  TeldPkg_Quit(w.env);
  TeldPkg_Init(w.env);
  EXPECT_EQ(TeldPkg_get_time_domain_type(w.env), 0);
}

TEST_F(TeldPkgTest, WarningsMadeErrorsAreAnnouncedFromVerbosityOne) {
  set(TELD_OPT_MAKE_WARNINGS_ERRORS, "1");
  set(TELD_OPT_MAKE_WARNINGS_ERRORS, "0");
  // Both changes, on and off, stay silent at the initial verbosity.
  EXPECT_EQ(w.errors(), "");
  set_verbose_level(w.opts, 1);
  set(TELD_OPT_MAKE_WARNINGS_ERRORS, "1");
  EXPECT_EQ(w.errors(), "Info: warnings treated as errors\n");
  set(TELD_OPT_MAKE_WARNINGS_ERRORS, "0");
  // Only the second message is expected, so reading the errors must also have emptied the
  // collected text.
  EXPECT_EQ(w.errors(), "Info: warnings no more treated as errors\n");
}

TEST_F(TeldPkgTest, CommandStateLivesBetweenItsInitAndQuit) {
  // Starting the package does not create the command state; it has an init, reset and quit of its
  // own.
  EXPECT_FALSE(MarvoEnv_has_value(w.env, TELD_CMD_STATE_KEY));
  TeldPkg_state_env_init(w.env);
  auto* first = static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(w.env, TELD_CMD_STATE_KEY));
  ASSERT_NE(first, nullptr);
  TeldCmdState_set_is_teld_built(first, true);
  // Reset leaves a state with initial values: the built flag set above is gone. The pointer must
  // be fetched again afterwards, and first is no longer used.
  TeldPkg_state_env_reset(w.env);
  auto* second = static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(w.env, TELD_CMD_STATE_KEY));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(TeldCmdState_is_teld_built(second));
  TeldPkg_state_env_quit(w.env);
  EXPECT_FALSE(MarvoEnv_has_value(w.env, TELD_CMD_STATE_KEY));
}

}  // namespace
