// Shared fixture of the flat-interface tests: one env over a default
// configuration, destroyed at the end of each test.
#ifndef TELD_TESTS_SMT_API_ZOLTRIX_TEST_UTIL_H
#define TELD_TESTS_SMT_API_ZOLTRIX_TEST_UTIL_H

#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

#include <string>

namespace zolt::testutil {

class ZoltEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zolt_config cfg = zolt_create_config();
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  }
  void TearDown() override { zolt_destroy_env(env); }

  zolt_term num(const char* s) { return zolt_make_number(env, s); }
  zolt_term constant(const char* name, zolt_type t) {
    return zolt_make_constant(env, zolt_declare_function(env, name, t));
  }
  std::string last_error() const { return zolt_last_error_message(env); }

  zolt_env env{};
};

inline bool same(zolt_term a, zolt_term b) { return a.impl == b.impl; }

// A malloc'd text taken over and freed.
inline std::string take_text(char* p) {
  std::string s = p ? p : "<null>";
  zolt_free(p);
  return s;
}

}  // namespace zolt::testutil

#endif
