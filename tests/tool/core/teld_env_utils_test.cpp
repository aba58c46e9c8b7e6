// The second environment of the implementation checks: the first one's
// specification file compiled again there, and the refusal of a
// specification that came from standard input.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool/core/TeldCmdState.h"
#include "tool/core/TeldEnvUtils.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

namespace fs = std::filesystem;

// Checks that a specification compiled in the first environment can be built again in the second
// from the file name recorded in the command state. The fixture creates that state in the first
// environment on demand, and setup runs the call with the global cmps switched to the second
// environment's record. One test records a real file and inspects the result; the other records
// none and expects a refusal.
class TeldEnvUtilsTest : public TeldTwoWorldsTest {
 protected:
  // Set only when first_state created the command state, so that TearDown quits just what this
  // fixture started.
  bool own_state = false;
  void TearDown() override {
    // Must come before the base TearDown, since it still uses the first world's environment.
    if (own_state) TeldPkg_state_env_quit(first->env);
    TeldTwoWorldsTest::TearDown();
  }
  TeldCmdState_ptr first_state() {
    if (!MarvoEnv_has_value(first->env, TELD_CMD_STATE_KEY)) {
      TeldPkg_state_env_init(first->env);
      own_state = true;
    }
    return static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(first->env, TELD_CMD_STATE_KEY));
  }
  // Compiled in the second environment, with its build-state record in place.
  bool setup(TeldSpec_ptr first_spec, TeldSpec_ptr* out) {
    cmp_struct_ptr held = cmps;
    cmps = second_cmps;
    bool done = first->guarded([&] { *out = TeldEnvUtils_create_and_setup_teld_for_impl(first->env, second->env, first_spec); });
    // Reached on failure too, because guarded reports an error as false; the first environment's
    // record is therefore back in place for the caller.
    cmps = held;
    return done;
  }
};

TEST_F(TeldEnvUtilsTest, TheSpecificationFileIsCompiledAgainInTheSecondEnvironment) {
  char templ[] = "/tmp/teld_env_XXXXXX";
  // mkdtemp overwrites the X characters in place, so the template is a writable array and the path
  // is built only afterwards.
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path path = fs::path(templ) / "model.qct";
  const std::string text =
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G a;\n";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // file is compiled again.
  std::ofstream(path) << text;
  TeldSpec_ptr spec = first->compile(text);
  ASSERT_NE(spec, nullptr) << first->errors();
  // The time port is set by hand and does not appear in the file, so finding it in the second
  // specification shows that it was carried over.
  TeldSpec_set_time_port(spec, first->top("a"));
  TeldCmdState_set_qct_model(first_state(), path.c_str());

  TeldSpec_ptr again = nullptr;
  ASSERT_TRUE(setup(spec, &again)) << first->errors() << second->errors();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(TeldSpec_get_environment(again), second->env);
  EXPECT_NE(TeldComponent_get_contract(TeldSpec_get_system(again), second->atom("c")), nullptr);
  EXPECT_EQ(TeldSpec_get_time_port(again), second->top("a"));
  // The second specification belongs to the second environment, so that environment's build-state
  // record is put in place while it is destroyed.
  cmp_struct_ptr held = cmps;
  cmps = second_cmps;
  TeldSpec_destroy(again);
  cmps = held;
  TeldSpec_destroy(spec);
  fs::remove_all(templ);
}

TEST_F(TeldEnvUtilsTest, ASpecificationFromStandardInputIsRefused) {
  TeldSpec_ptr spec = first->compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G a;\n");
  ASSERT_NE(spec, nullptr) << first->errors();
  first_state();  // no file name recorded
  TeldSpec_ptr again = nullptr;
  EXPECT_FALSE(setup(spec, &again));
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(first->errors(), "The contract specification must be read from a file\n");
  TeldSpec_destroy(spec);
}

}  // namespace
