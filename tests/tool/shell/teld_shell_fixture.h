// One environment with the contract package and the command state up, its
// output and error streams captured, for the tool's command layer.
#ifndef TELD_TESTS_TOOL_SHELL_TELD_SHELL_FIXTURE_H
#define TELD_TESTS_TOOL_SHELL_TELD_SHELL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "teld_test_logged.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/shell/TeldCmdOpts.h"

class TeldShellTest : public ::testing::Test {
 protected:
  TeldWorld w;
  TeldStreamCapture out{TeldStreamCapture::output_of(w.streams)};

  void SetUp() override { TeldPkg_state_env_init(w.env); }
  void TearDown() override { TeldPkg_state_env_quit(w.env); }
  // What the output stream received so far (and forgets it).
  std::string output() { return out.take(); }
  // Runs a command line's words through f(argc, argv); -1 when an error
  // unwound it.
  template <typename F>
  int run(std::initializer_list<const char*> words, F f) {
    std::vector<const char*> argv(words);
    int status = -1;
    if (!w.guarded([&] { status = f(static_cast<int>(argv.size()), argv.data()); })) status = -1;
    return status;
  }
  // Runs a command handler as the shell does.
  int run(std::initializer_list<const char*> words, int (*handler)(MarvoEnv_ptr, int, const char**)) {
    return run(words, [&](int argc, const char** argv) { return handler(w.env, argc, argv); });
  }
  TeldCmdState_ptr state() { return static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(w.env, TELD_CMD_STATE_KEY)); }
};

#endif
