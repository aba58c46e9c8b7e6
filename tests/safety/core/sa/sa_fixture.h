// A whole core environment with the safety layer started, its output and
// error streams captured, and helpers for task files.
#ifndef TELD_TESTS_SAFETY_CORE_SA_SA_FIXTURE_H
#define TELD_TESTS_SAFETY_CORE_SA_SA_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "safety/core/sa/kesp.h"
#include "safety/core/sa/saOpt.h"
#include "teld_test_files.h"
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
    out_file = std::tmpfile();
    err_file = std::tmpfile();
    held_out = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, out_file);
    held_err = StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, err_file);
  }

  void TearDown() override {
    KESP_quit(env);
    StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, held_out);
    StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, held_err);
    std::fclose(out_file);
    std::fclose(err_file);
    CInit_end(env);
    MarvoEnv_destroy(env);
  }

  // What the stream received since the last call.
  std::string output() { return take(out_file, &out_seen); }
  std::string errors() { return take(err_file, &err_seen); }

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
  std::string take(std::FILE* file, long* seen) {
    std::string text = teld_read_back(file, *seen);
    *seen += static_cast<long>(text.size());
    return text;
  }

  std::FILE* out_file = nullptr;
  std::FILE* err_file = nullptr;
  std::FILE* held_out = nullptr;
  std::FILE* held_err = nullptr;
  long out_seen = 0;
  long err_seen = 0;
};

#endif
