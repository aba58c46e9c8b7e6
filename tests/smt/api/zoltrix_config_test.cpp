// Flat interface: configurations, the creation of envs from them, the last
// error text, result buffers and versions.

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "zoltrix_test_util.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace zolt::testutil;

using ZoltrixEnv = ZoltEnvTest;

namespace {

// Creates an env from cfg and reports whether that worked, destroying it.
bool env_from_config_works(zolt_config cfg) {
  // The result is read before the env is destroyed. A failed env is passed to the destroy function
  // as well, which accepts it.
  zolt_env e = zolt_create_env(cfg);
  bool ok = !ZOLT_ERROR_ENV(e);
  zolt_destroy_env(e);
  return ok;
}

// Whether an env made from cfg refuses Boolean arguments of a function,
// the effect of "allow_bool_function_args" on its own term manager.
bool cfg_env_refuses_bool_args(zolt_config cfg) {
  // Asks for the type of a function from one Bool to Bool; an error type means the option is off
  // in this env. &b serves as an argument array of length 1.
  zolt_env e = zolt_create_env(cfg);
  EXPECT_FALSE(ZOLT_ERROR_ENV(e));
  zolt_type b = zolt_get_bool_type(e);
  bool refused = ZOLT_ERROR_TYPE(zolt_get_function_type(e, &b, 1, b));
  zolt_destroy_env(e);
  return refused;
}

}  // namespace

TEST(ZoltrixConfig, SetOptionChecksKeyAndTypeAndLeavesRangesToCreation) {
  zolt_config c = zolt_create_config();
  // Three kinds of refusal at the time of setting: an unknown key, a word that is no Boolean, and
  // a negative number for an unsigned option.
  EXPECT_EQ(zolt_set_option(c, "no_such_key", "1"), -1);
  EXPECT_EQ(zolt_set_option(c, "model_generation", "maybe"), -1);
  EXPECT_EQ(zolt_set_option(c, "random_seed", "-3"), -1);
  EXPECT_TRUE(env_from_config_works(c)) << "refused values leave the config as it was";

  // 0 is a well-formed number, so setting it succeeds and the range check at creation rejects it.
  // Setting 7 afterwards replaces the value, and the same config works again.
  EXPECT_EQ(zolt_set_option(c, "random_seed", "0"), 0);
  zolt_env e = zolt_create_env(c);
  EXPECT_TRUE(ZOLT_ERROR_ENV(e));
  EXPECT_EQ(zolt_set_option(c, "random_seed", "7"), 0);
  EXPECT_TRUE(env_from_config_works(c));

  EXPECT_EQ(zolt_set_option(c, "unsat_core_generation", "7"), 0);
  EXPECT_FALSE(env_from_config_works(c));
  zolt_destroy_config(c);
}

TEST(ZoltrixConfig, ParseConfigRefusesBadTextAndNull) {
  // Broken section headers: a trailing comma, a lone bracket, no name at all, no closing bracket,
  // and an empty name between two commas.
  for (const char* bad : {"[a,]", "[", "[]", "[a", "[a,,b]"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(ZOLT_ERROR_CONFIG(zolt_parse_config(bad)));
  }
  EXPECT_TRUE(ZOLT_ERROR_CONFIG(zolt_parse_config(nullptr)));
  EXPECT_TRUE(ZOLT_ERROR_CONFIG(zolt_parse_config_file(nullptr)));
  EXPECT_TRUE(ZOLT_ERROR_CONFIG(zolt_create_default_config(nullptr)));
  // Destroying error handles does nothing.
  zolt_destroy_config(zolt_error_config);
  // Lets callers run their clean-up without first checking whether creation worked.
  zolt_destroy_env(zolt_error_env);
}

// The env of a failed creation reaches no instance: the functions that
// take it give their error values, and the last error says why.
TEST(ZoltrixConfig, AFailedEnvGivesErrorValues) {
  zolt_config c = zolt_create_config();
  // Accepted here because only creation checks the range, which makes this a handy way to get a
  // failed env.
  ASSERT_EQ(zolt_set_option(c, "unsat_core_generation", "7"), 0);
  zolt_env e = zolt_create_env(c);
  zolt_destroy_config(c);
  ASSERT_TRUE(ZOLT_ERROR_ENV(e));
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_from_smtlib2(e, "(declare-fun x () Bool)(assert x)")));
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_from_string(e, "x")));
  // The error value follows the return type: an error term, -1 for a status, and ZOLT_UNKNOWN for
  // a solver result, so that a failure is not taken for an answer.
  EXPECT_EQ(zolt_assert_formula(e, zolt_error_term), -1);
  EXPECT_EQ(zolt_solve(e), ZOLT_UNKNOWN);
  EXPECT_EQ(zolt_set_termination_test(e, nullptr, nullptr), -1);
  // Even without an instance the handle can be asked for its message, which is how a caller learns
  // why the other calls failed.
  EXPECT_STREQ(zolt_last_error_message(e), "no environment: its creation failed");
}

TEST(ZoltrixConfig, TextValuesApplyAndLoseToSetOption) {
  // Parsing just reads the text; the effect is observed on an env created from the config.
  zolt_config c = zolt_parse_config("allow_bool_function_args = true\n");
  ASSERT_FALSE(ZOLT_ERROR_CONFIG(c));
  EXPECT_FALSE(cfg_env_refuses_bool_args(c));
  zolt_destroy_config(c);

  // A value set directly wins over text (priority 0 against 2).
  c = zolt_create_config();
  ASSERT_EQ(zolt_set_option(c, "allow_bool_function_args", "false"), 0);
  EXPECT_TRUE(cfg_env_refuses_bool_args(c));
  zolt_destroy_config(c);
}

TEST(ZoltrixConfig, UnknownKeyInTextFailsAtCreationAfterApplyingTheRest) {
  // The bad key comes first on purpose: the valid entry behind it is applied only if the loop over
  // entries goes on after a failure. Parsing succeeds because the line is well formed; keys are
  // looked up at creation.
  zolt_config c = zolt_parse_config("no_such_key = 1\nallow_bool_function_args = true\n");
  ASSERT_FALSE(ZOLT_ERROR_CONFIG(c));
  EXPECT_FALSE(env_from_config_works(c));
  // The valid entry stays applied in the config's record; the failing
  // entry keeps every later creation failing.
  EXPECT_TRUE(static_cast<zolt::flat::ConfigRecord*>(c.impl)->config.allow_bool_function_args);
  // The second attempt must fail too. If the text were dropped after the first one, this creation
  // would quietly succeed without the bad entry having been corrected.
  EXPECT_FALSE(env_from_config_works(c));
  zolt_destroy_config(c);
}

TEST(ZoltrixConfig, ParseConfigFileReadsToTheEndAndLeavesTheStreamOpen) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::string text = "# comment\n";
  // Longer than one read block.
  for (int i = 0; i < 800; ++i) {
    // Each line is 16 bytes, so 800 of them make 12800. Repeating a key is allowed. The entry that
    // is checked comes last, behind all of them.
    text += "random_seed = 5\n";
  }
  text += "allow_bool_function_args = true\n";
  std::fputs(text.c_str(), f);
  // The text was just written, so the stream must be repositioned before it can be read, and
  // reading starts at the current position.
  std::rewind(f);
  zolt_config c = zolt_parse_config_file(f);
  ASSERT_FALSE(ZOLT_ERROR_CONFIG(c));
  EXPECT_FALSE(cfg_env_refuses_bool_args(c));
  // End of file here means the parser consumed everything.
  EXPECT_EQ(std::fgetc(f), EOF);
  EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0) << "the stream is still usable";
  // The caller opened the stream and closes it; parsing does not take ownership.
  std::fclose(f);
  zolt_destroy_config(c);

  f = std::tmpfile();
  // Bad syntax from a stream is refused in the same way as from a string.
  std::fputs("[a,]\n", f);
  std::rewind(f);
  EXPECT_TRUE(ZOLT_ERROR_CONFIG(zolt_parse_config_file(f)));
  std::fclose(f);
}

TEST(ZoltrixConfig, DefaultConfigOfALogic) {
  // The argument is an SMT-LIB logic name; the config for it must also pass the checks made at
  // creation.
  zolt_config c = zolt_create_default_config("QF_LRA");
  ASSERT_FALSE(ZOLT_ERROR_CONFIG(c));
  EXPECT_TRUE(env_from_config_works(c));
  zolt_destroy_config(c);
}

TEST(ZoltrixConfig, OptionsSetAfterCreationReachOnlyLaterEnvs) {
  zolt_config c = zolt_create_config();
  ASSERT_EQ(zolt_set_option(c, "allow_bool_function_args", "false"), 0);
  // Created while the option is false. The change to true below must reach the env made inside the
  // helper but not this one.
  zolt_env first = zolt_create_env(c);
  ASSERT_EQ(zolt_set_option(c, "allow_bool_function_args", "true"), 0);
  EXPECT_FALSE(cfg_env_refuses_bool_args(c));
  zolt_destroy_config(c);

  zolt_type b = zolt_get_bool_type(first);
  // The config has been changed and destroyed by now, yet this env still refuses, so it keeps its
  // settings on its own.
  EXPECT_TRUE(ZOLT_ERROR_TYPE(zolt_get_function_type(first, &b, 1, b)));
  EXPECT_EQ(zolt_last_error_message(first), std::string("Functions with Bool arguments not supported"));
  zolt_destroy_env(first);
}

TEST_F(ZoltrixEnv, LastErrorMessageKeepsTheLastFailure) {
  EXPECT_EQ(last_error(), "");
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_make_number(env, "1/0")));
  EXPECT_EQ(last_error(), "invalid argument to Number::from_str: 1/0");
  EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_make_number(env, "2")));
  // A success does not clear the message. Callers must therefore judge a call by its return value
  // and read the message only after a failure.
  EXPECT_EQ(last_error(), "invalid argument to Number::from_str: 1/0");
}

TEST_F(ZoltrixEnv, SharedEnvSeesTheSameTermsAndDeclarations) {
  zolt_config c = zolt_create_config();
  // The config can go right after creation, as with an ordinary env. The terms below are made
  // after the sharing, so the test covers later additions, not a snapshot.
  zolt_env shared = zolt_create_shared_env(c, env);
  zolt_destroy_config(c);
  ASSERT_FALSE(ZOLT_ERROR_ENV(shared));

  zolt_term x = constant("x", zolt_get_integer_type(env));
  zolt_term sum = zolt_make_plus(env, x, num("3"));
  // x was declared through env, yet shared finds it by name and gets the very same term.
  zolt_term x2 = zolt_make_constant(shared, zolt_find_decl(shared, "x"));
  EXPECT_TRUE(same(x, x2));
  EXPECT_TRUE(same(sum, zolt_make_plus(shared, x2, zolt_make_number(shared, "3"))));
  // Copying between envs that share their terms has nothing to rebuild and gives back the same
  // term.
  EXPECT_TRUE(same(zolt_make_copy_from(shared, sum, env), sum));
  EXPECT_TRUE(zolt_type_equals(zolt_get_bv_type(env, 5), zolt_get_bv_type(shared, 5)));
  // The other env is left to the fixture and must survive this.
  zolt_destroy_env(shared);
}

TEST(ZoltrixBuffers, VersionsAndEmptyBuffers) {
  std::string v = take_text(zolt_get_version());
  EXPECT_NE(v.find("version"), std::string::npos) << v;
  const char* id = zolt_get_version_id();
  ASSERT_EQ(std::strlen(id), 12u);
  // strspn counts the leading characters from the set. With a length of 12, a count of 12 means
  // that the whole id is lower-case hexadecimal.
  EXPECT_EQ(std::strspn(id, "0123456789abcdef"), 12u);
  // Like free, it accepts null, so callers can release a result without testing it.
  zolt_free(nullptr);
}
