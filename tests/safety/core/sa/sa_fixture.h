// A whole core environment with the safety layer started, its output and
// error streams captured, and helpers for task files.
#ifndef TELD_TESTS_SAFETY_CORE_SA_SA_FIXTURE_H
#define TELD_TESTS_SAFETY_CORE_SA_SA_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "safety/core/sa/kesp.h"
#include "safety/core/sa/saOpt.h"
#include "teld_test_logged.h"
#include "teld_test_tmpdir.h"

class SaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    CInit_init(env);
    KESP_init(env);
    streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
    strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    out.emplace(TeldStreamCapture::output_of(streams));
    err.emplace(TeldStreamCapture::error_of(streams));
  }

  void TearDown() override {
    KESP_quit(env);
    out.reset();
    err.reset();
    CInit_end(env);
    MarvoEnv_destroy(env);
  }

  // What the stream received since the last call.
  std::string output() { return out->take(); }
  std::string errors() { return err->take(); }

  string_ptr name(const char* text) { return UStringMgr_find_string(strings, text); }

  // Writes text to a file of the test directory and returns its path.
  std::string write_file(const std::string& file, const std::string& text) {
    const std::string path = dir.file(file);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  MarvoEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  UStringMgr_ptr strings = nullptr;
  TeldTempDir dir{"sa_test"};

 private:
  std::optional<TeldStreamCapture> out;
  std::optional<TeldStreamCapture> err;
};

#endif
