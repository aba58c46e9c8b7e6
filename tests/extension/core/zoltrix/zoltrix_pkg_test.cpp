// The SMT package: options registered once per environment, the global
// encoder made on demand and its built flag, and the pending call-trace
// name consumed by the first encoder only.
#include <cstdio>
#include <string>

#include "extension/core/zoltrix/zoltrixPkg.h"
#include "teld_test_capture.h"
#include "teld_test_files.h"
#include "zolt_enc_fixture.h"

namespace {

class ZoltrixPkgTest : public ZoltEncTest {
 protected:
  void TearDown() override {
    Zoltrix_quit(env);
    ZoltEncTest::TearDown();
  }
};

TEST_F(ZoltrixPkgTest, OptionsAreRegisteredOnceAndKeepTheUsersValues) {
  Zoltrix_init(env);
  EXPECT_TRUE(opt_zolt_native_word_support(opts));
  EXPECT_FALSE(opt_zolt_dump_frac_as_float(opts));
  EXPECT_EQ(get_zolt_dump_format(opts), 2);
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "zolt_constant_array_expand_type"));
  unset_zolt_native_word_support(opts);
  set_zolt_dump_format(opts, 1);
  // A reset keeps what the user set.
  Zoltrix_quit(env);
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "zolt_constant_array_expand_type"));
  Zoltrix_init(env);
  Zoltrix_init(env);
  EXPECT_FALSE(opt_zolt_native_word_support(opts));
  EXPECT_EQ(get_zolt_dump_format(opts), 1);
  reset_zolt_dump_format(opts);
  EXPECT_EQ(get_zolt_dump_format(opts), 2);
  // The option reaches every new encoder.
  build("MODULE main\nVAR u : unsigned word[3];\n");
  zenc = ZoltEnc_create(enc, true);
  EXPECT_FALSE(ZoltEnc_get_native_word_support(zenc));
}

TEST_F(ZoltrixPkgTest, GlobalEncoderIsMadeWhenMissingAndFlaggedBuilt) {
  Zoltrix_init(env);
  build("MODULE main\nVAR b : boolean; i : integer;\n");
  EXPECT_EQ(teld_written_text([&](std::FILE* hint) {
              EXPECT_EQ(Zoltrix_check_if_model_was_built(env, hint), 1);
              EXPECT_EQ(Zoltrix_check_if_model_was_built(env, nullptr), 1);
            }),
            "SMT model not built. Use the 'go_zolt' command.\n");

  EXPECT_EQ(Zoltrix_compile_encode_variables(env), 0);
  EXPECT_EQ(Zoltrix_check_if_model_was_built(env, nullptr), 0);
  ZoltEnc_ptr global = Zolt_get_zolt_encoding(env);
  ASSERT_NE(global, nullptr);
  // The layers of the boolean encoding were committed to it.
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(global), "model"));
  EXPECT_FALSE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(global, name("i"), 1)));
  // An encoder already there is kept; one removed by someone else is made
  // again although the flag still says built.
  Zoltrix_compile_encode_variables(env);
  EXPECT_EQ(Zolt_get_zolt_encoding(env), global);
  Zolt_quit_encodings(env);
  EXPECT_EQ(Zolt_get_zolt_encoding(env), nullptr);
  Zoltrix_compile_encode_variables(env);
  EXPECT_NE(Zolt_get_zolt_encoding(env), nullptr);
  Zoltrix_quit(env);
  EXPECT_EQ(Zolt_get_zolt_encoding(env), nullptr);
  EXPECT_EQ(Zoltrix_check_if_model_was_built(env, nullptr), 1);
}

TEST_F(ZoltrixPkgTest, OnlyTheFirstEncoderTakesThePendingTraceName) {
  build("MODULE main\nVAR b : boolean;\n");
  const std::string path = std::string(dir) + "/calls.trace";
  zolt_set_tracing_filename(path.c_str());
  ZoltEnc_ptr first = ZoltEnc_create(enc, true);
  EXPECT_EQ(zolt_get_tracing_filename(), nullptr);
  // The first encoder's solver writes its calls there, with global
  // declarations; the second records nothing.
  const std::string head = teld_read_file(path);
  EXPECT_EQ(head.rfind(";; Zoltrix API call trace\n", 0), 0u) << head;
  EXPECT_NE(head.find("(set-option :global-declarations true)\n"), std::string::npos) << head;
  ZoltEnc_ptr second = ZoltEnc_create(enc, true);
  ZoltEnc_destroy(second);
  EXPECT_EQ(teld_read_file(path), head);
  ZoltEnc_destroy(first);
}

}  // namespace
