// A core environment with captured streams for the fault-extension tests,
// and the reading of libraries from the corpus or from a text.
#ifndef TELD_TESTS_SAFETY_CORE_FAULT_EXT_FE_FIXTURE_H
#define TELD_TESTS_SAFETY_CORE_FAULT_EXT_FE_FIXTURE_H

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/OptsHandler.h"
#include "safety/core/fault_ext/FeLibDoc.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "teld_test_logged.h"

// Gives each test a fresh checker environment and turns fault libraries into FeMaps inside it.
// SetUp fetches the stream, option and string managers from that environment, and the read helpers
// pass them on to FeMaps_create, so a library can be read only between SetUp and TearDown.
// TearDown does not destroy the maps a helper returned; that is left to the test.
class FeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    CInit_init(env);
    streams = MarvoEnv_get_stream_mgr(env);
    opts = MarvoEnv_get_opts_handler(env);
    strings = MarvoEnv_get_string_mgr(env);
    out.emplace(TeldStreamCapture::output_of(streams));
    err.emplace(TeldStreamCapture::error_of(streams));
  }

  void TearDown() override {
    // The captures were made from the stream manager of env, so they end before env is torn down.
    out.reset();
    err.reset();
    CInit_end(env);
    MarvoEnv_destroy(env);
  }

  std::string output() { return out->take(); }
  std::string errors() { return err->take(); }

  static std::string lib_path(const std::string& name) { return std::string(TELD_TEST_DATA_DIR) + "/libs/" + name; }

  // The maps of a corpus library, or NULL.
  FeMaps_ptr read_lib(const std::string& name) {
    FeLibDoc_ptr doc = FeLibDoc_create(lib_path(name).c_str());
    if (doc == nullptr) return nullptr;
    return FeMaps_create(doc, strings, streams, opts);
  }

  FeMaps_ptr read_text(const std::string& text) {
    FeLibDoc_ptr doc = FeLibDoc_create_from_memory(text.data(), text.size(), "library.xml");
    // Null also comes back when FeMaps_create fails, so the result alone does not tell which step
    // refused the text.
    if (doc == nullptr) return nullptr;
    return FeMaps_create(doc, strings, streams, opts);
  }

  string_ptr name(const char* text) { return UStringMgr_find_string(strings, text); }

  MarvoEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  UStringMgr_ptr strings = nullptr;

 private:
  // Optional because a capture needs the stream manager, which is null until SetUp runs; output()
  // and errors() dereference it unchecked.
  std::optional<TeldStreamCapture> out;
  std::optional<TeldStreamCapture> err;
};

#endif
