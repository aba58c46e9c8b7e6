// A term manager with the standard simplifier installed, shared by the
// simplification tests.
#ifndef TELD_TESTS_SMT_REWRITING_SIMPLIFIER_TEST_UTIL_H
#define TELD_TESTS_SMT_REWRITING_SIMPLIFIER_TEST_UTIL_H

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/rewriting/termsimplifications.h"
#include "smt/terms/term_test_util.h"

#include <memory>

namespace zolt::testutil {

class SimplifierTest : public TermManagerTest {
 protected:
  SimplifierTest() {
    simp = std::make_unique<StdTermSimplifier>(&m);
    m.set_simplifier(simp.get());
    m.set_simplify_enabled(true);
  }
  ~SimplifierTest() override { m.set_simplifier(nullptr); }

  const Term_* num(long n, long d = 1) { return m.make_number(QNumber(n, d)); }
  // The application as it is, past the simplifier.
  const Term_* raw(const Symbol* s, std::vector<const Term_*> args) { return m.do_make_term(s, args); }

  std::unique_ptr<StdTermSimplifier> simp;
};

}  // namespace zolt::testutil

#endif
