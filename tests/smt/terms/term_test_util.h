// Helpers shared by the term manager's tests.
#ifndef TELD_TESTS_SMT_TERMS_TERM_TEST_UTIL_H
#define TELD_TESTS_SMT_TERMS_TERM_TEST_UTIL_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "smt/terms/termmanager.h"

namespace zolt::testutil {

// The message of the E that f throws, or "<no error>".
template <class E = TermManager::error>
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "<no error>";
}

// A manager with the three basic types and a way to make constants.
class TermManagerTest : public ::testing::Test {
 protected:
  const Term_* cnst(const char* name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }

  TermManager m;
  const Type* B = m.get_bool_type();
  const Type* R = m.get_real_type();
  const Type* I = m.get_int_type();
};

}  // namespace zolt::testutil

#endif
