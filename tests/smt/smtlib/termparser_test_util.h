// A term manager with constants of every theory and term parsers of both
// vocabularies, shared by the term parser's tests.
#ifndef TELD_TESTS_SMT_SMTLIB_TERMPARSER_TEST_UTIL_H
#define TELD_TESTS_SMT_SMTLIB_TERMPARSER_TEST_UTIL_H

#include "smt/smtlib/smtlibtermparser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolt::testutil {

class TermParserTest : public ::testing::Test {
 protected:
  using TL = std::vector<const Term_*>;
  using IL = std::vector<QNumber>;

  const Term_* cnst(const char* name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* n(long v) { return m.make_number(QNumber(v)); }
  const Term_* bv(long v, unsigned long w) { return m.make_bv_number(QNumber(v), w); }

  // An application in SMT-LIB 2 (p2) or SMT-LIB 1 (p1) vocabulary.
  const Term_* app(const std::string& name, TL args) { return p2.make_term(name, nullptr, {}, args); }
  const Term_* app1(const std::string& name, TL args) { return p1.make_term(name, nullptr, {}, args); }
  const Term_* sym(const std::string& name) { return p2.make_term(name, nullptr, {}, {}); }
  const Term_* idx(const std::string& name, IL indices, TL args = {}) {
    return p2.make_term(name, nullptr, indices, args);
  }

  // The message of the exception E that f throws, or "<no error>".
  template <class E = Exception>
  static std::string error_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const E& e) {
      return e.get_msg();
    }
    return "<no error>";
  }

  TermManager m;
  SmtLibTermParser p2{&m, false};
  SmtLibTermParser p1{&m, true};
  const Type* B = m.get_bool_type();
  const Type* I = m.get_int_type();
  const Type* R = m.get_real_type();
  const Type* BV8 = m.get_bv_type(8);
  const Type* F32 = m.get_fp_type(8, 23);
  const Type* RM = m.get_fprounding_type();
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  const Term_* r = cnst("r", B);
  const Term_* x = cnst("x", I);
  const Term_* y = cnst("y", I);
  const Term_* z = cnst("z", I);
  const Term_* u = cnst("u", R);
  const Term_* s = cnst("s", BV8);
  const Term_* t = cnst("t", BV8);
  const Term_* f = cnst("f", F32);
  const Term_* g = cnst("g", F32);
  const Term_* rm = cnst("rm", RM);
};

}  // namespace zolt::testutil

#endif
