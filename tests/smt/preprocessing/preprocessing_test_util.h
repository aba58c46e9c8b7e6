// A term manager with the standard simplifier installed and the vocabulary
// the propagator tests share.
#ifndef TELD_TESTS_SMT_PREPROCESSING_PREPROCESSING_TEST_UTIL_H
#define TELD_TESTS_SMT_PREPROCESSING_PREPROCESSING_TEST_UTIL_H

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/term_test_util.h"

namespace zolt {

// Terms in failure messages as text rather than addresses.
inline void PrintTo(const Term_* t, std::ostream* os) { *os << (t ? t->to_str() : std::string("null")); }

}  // namespace zolt

namespace zolt::testutil {

class PropagatorTest : public TermManagerTest {
 protected:
  PropagatorTest() {
    m.set_simplifier(&simp);
    m.set_simplify_enabled(true);
  }
  ~PropagatorTest() override { m.set_simplifier(nullptr); }

  const Term_* num(long n, long d = 1) { return m.make_number(QNumber(n, d)); }
  const Term_* bv(const char* name, unsigned long w) { return cnst(name, m.get_bv_type(w)); }
  // The application as it is, past the simplifier.
  const Term_* raw(const Symbol* s, std::vector<const Term_*> args) { return m.do_make_term(s, args); }
  const Term_* raw_eq(const Term_* a, const Term_* b) {
    TermManager::SimplifySwitch off(m, false);
    return m.make_equal(a, b);
  }
  const Term_* gt(const Term_* a, const Term_* b) { return m.make_not(m.make_leq(a, b)); }

  StdTermSimplifier simp{&m};
  const Symbol* f = m.make_symbol("f", m.get_function_type({I}, I));
  const Symbol* g = m.make_symbol("g", m.get_function_type({I}, I));
  const Term_* x = cnst("x", I);
  const Term_* y = cnst("y", I);
  const Term_* z = cnst("z", I);
};

}  // namespace zolt::testutil

#endif
