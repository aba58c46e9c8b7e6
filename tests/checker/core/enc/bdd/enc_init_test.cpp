// The global encodings of an environment: made once each (a second request
// warns and keeps the first), the BDD encoding's ordering groups from a
// file, the option or the static heuristic, and their destruction.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "bdd_enc_fixture.h"
#include "checker/core/enc/be/BeEnc.h"
#include "teld_test_logged.h"

namespace {

class EncInitTest : public BddEncTest {
 protected:
  void SetUp() override {
    BddEncTest::SetUp();
    package_table = MarvoEnv_set_or_replace_value(env, ENV_SYMB_TABLE, st);
    out.emplace(TeldStreamCapture::output_of(streams));
  }
  void TearDown() override {
    Enc_quit_encodings(env);
    MarvoEnv_set_or_replace_value(env, ENV_SYMB_TABLE, package_table);
    out.reset();
    if (!order_file.empty()) std::remove(order_file.c_str());
    BddEncTest::TearDown();
  }
  std::string output() { return out->text(); }
  std::string write_order(const std::string& text) {
    char name[] = "/tmp/teld_enc_init_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    order_file = name;
    std::ofstream(order_file) << text;
    return order_file;
  }
  void* value(const char* key) { return MarvoEnv_has_value(env, key) ? MarvoEnv_get_value(env, key) : nullptr; }

  void* package_table = nullptr;
  std::optional<TeldStreamCapture> out;
  std::string order_file;
};

TEST_F(EncInitTest, EachEncodingIsMadeOnceAndASecondRequestKeepsIt) {
  Enc_init_bool_encoding(env);
  void* bool_first = value(ENV_BOOL_ENCODER);
  ASSERT_NE(bool_first, nullptr);
  Enc_init_bool_encoding(env);
  EXPECT_EQ(value(ENV_BOOL_ENCODER), bool_first);
  EXPECT_EQ(output(), "Warning: Boolean encoding already initialized for this environment\n");

  // The BE and BDD encodings had no such check: a second one stored over
  // the first lost it with every layer committed to it.
  SymbLayer_declare_state_var(model, var("x"), boolean());
  BaseEnc_commit_layer(BASE_ENC(bool_first), "model");
  Enc_init_be_encoding(env);
  auto be_first = BE_ENC(value(ENV_BE_ENCODER));
  BaseEnc_commit_layer(BASE_ENC(be_first), "model");
  Enc_init_be_encoding(env);
  EXPECT_EQ(value(ENV_BE_ENCODER), be_first);
  EXPECT_EQ(BeEnc_get_state_vars_num(be_first), 1);

  set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
  Enc_init_bdd_encoding(env, nullptr);
  void* bdd_first = value(ENV_BDD_ENCODER);
  ASSERT_NE(bdd_first, nullptr);
  // Nor is the second request's ordering file read.
  Enc_init_bdd_encoding(env, "/nonexistent/order.ord");
  EXPECT_EQ(value(ENV_BDD_ENCODER), bdd_first);
  EXPECT_EQ(output(),
            "Warning: Boolean encoding already initialized for this environment\n"
            "Warning: BE encoding already initialized for this environment\n"
            "Warning: BDD encoding already initialized for this environment\n");

  Enc_quit_encodings(env);
  EXPECT_EQ(value(ENV_BDD_ENCODER), nullptr);
  EXPECT_EQ(value(ENV_BE_ENCODER), nullptr);
  EXPECT_EQ(value(ENV_BOOL_ENCODER), nullptr);
}

TEST_F(EncInitTest, TheBddEncodingTakesItsGroupsFromTheFileOrTheOption) {
  node_ptr a = var("a"), b = var("b");
  SymbLayer_declare_input_var(model, a, boolean());
  SymbLayer_declare_input_var(model, b, boolean());
  Enc_init_bool_encoding(env);
  BaseEnc_commit_layer(BASE_ENC(value(ENV_BOOL_ENCODER)), "model");
  const std::string file = write_order("b\na\n");

  struct Case {
    const char* argument;  // null: from the option
    const char* option;
  };
  const Case cases[] = {{file.c_str(), ""}, {nullptr, file.c_str()}, {"", file.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument != nullptr ? c.argument : "(null)");
    set_input_order_file(opts, c.option);
    Enc_init_bdd_encoding(env, c.argument);
    auto bdd = BDD_ENC(value(ENV_BDD_ENCODER));
    OrdGroups_ptr groups = BddEnc_get_ord_groups(bdd);
    EXPECT_EQ(OrdGroups_get_var_group(groups, b), 0);
    EXPECT_EQ(OrdGroups_get_var_group(groups, a), 1);
    EXPECT_STREQ(get_input_order_file(opts), file.c_str());
    BddEnc_destroy(BDD_ENC(MarvoEnv_remove_value(env, ENV_BDD_ENCODER)));
  }

  // Neither: the static heuristic, which needs the flattened hierarchy.
  set_input_order_file(opts, "");
  set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_BASIC);
  Enc_init_bdd_encoding(env, nullptr);
  EXPECT_EQ(OrdGroups_get_size(BddEnc_get_ord_groups(BDD_ENC(value(ENV_BDD_ENCODER)))), 0);
  EXPECT_NE(errors().find("Warning for addons writers: static BDD variables order heuristics is \n"),
            std::string::npos);
}

}  // namespace

namespace {

// The "BDD." options reach the package when the encoding is made: a good
// value is applied, a bad one and an unknown name are warnings on the output
// stream, and the options are put back for the next test.
TEST_F(EncInitTest, TheBddOptionsAreAppliedWhenTheEncodingIsMade) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  BdxManager* mgr = DDMgr_get_dd_manager(DD_MGR(MarvoEnv_get_value(env, ENV_DD_MGR)));
  const unsigned before = Bdx_ReadMaxCacheHard(mgr);
  const unsigned wanted = before == 4096 ? 8192 : 4096;
  const std::pair<std::string, std::string> options[] = {{"BDD.Hard limit for cache size", std::to_string(wanted)},
                                                         {"BDD.Cache hit threshold for resizing", "12abc"},
                                                         {"BDD.No such parameter", "1"}};
  for (const auto& [name, text] : options) {
    ASSERT_TRUE(OptsHandler_register_generic_option(opts, name.c_str(), text.c_str(), false));
  }
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  EXPECT_EQ(Bdx_ReadMaxCacheHard(mgr), wanted);
  const std::string printed = output();
  EXPECT_NE(printed.find("Warning: In parameter \"Cache hit threshold for resizing\"\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Warning: Parameter No such parameter not recognized. Ignored.\n"), std::string::npos)
      << printed;
  for (const auto& [name, text] : options) OptsHandler_unregister_option(opts, name.c_str());
  Bdx_SetMaxCacheHard(mgr, before);
}

}  // namespace
