// The LA theory solver over integer variables, with its integer solver
// made on demand and a log captured at full verbosity: the fixture of the
// integer solver's tests.
#ifndef TELD_TESTS_SMT_THEORY_LAZ_LAZ_FIXTURE_H
#define TELD_TESTS_SMT_THEORY_LAZ_LAZ_FIXTURE_H

#include "smt/dpll/theory_test_util.h"

#include "smt/terms/utils/configuration.h"
#include "smt/theory/la/lasolverinterface.h"
#include "smt/theory/laz/lazsolver.h"

#include <memory>
#include <sstream>

class LazFixture : public ::testing::Test {
 protected:
  theory_test::Terms t;
  zolt::Configuration cfg;
  zolt::Logger logger;
  std::ostringstream log_text;
  std::unique_ptr<zolt::LaSolverInterface> la;
  const zolt::Term_* x = t.cnst("x", t.I);
  const zolt::Term_* y = t.cnst("y", t.I);

  void make() {
    la = std::make_unique<zolt::LaSolverInterface>(&cfg.theory.la, &t.m);
    logger.set_stream(log_text);
    logger.set_verbosity(4);
    logger.enable_all_sections(true);
    la->set_logger(&logger);
  }
  zolt::laz::Solver& laz() {
    la->create_laz_solver_if_needed();
    return *la->laz_solver;
  }
  const zolt::Term_* num(long n) { return t.m.make_number(n); }
  const zolt::Term_* leq(const zolt::Term_* a, const zolt::Term_* b) { return t.m.make_leq(a, b); }
  const zolt::Term_* eq(const zolt::Term_* a, const zolt::Term_* b) { return t.m.make_equal(a, b); }
  const zolt::Term_* plus(const zolt::Term_* a, const zolt::Term_* b) { return t.m.make_plus(a, b); }
  const zolt::Term_* times(long k, const zolt::Term_* a) { return t.m.make_times(num(k), a); }
  // Tells the atom and assumes it true.
  bool assert_atom(const zolt::Term_* a) {
    EXPECT_EQ(la->tell_atom(a), std::make_pair(true, true)) << a->to_str();
    return la->assume(zolt::mk_tlit(a));
  }
  // A complete check after the pending split lemmas are handed out.
  bool complete_check() {
    bool ok = la->check(false);
    std::vector<zolt::TheoryLit> lemma;
    while (ok && !la->eqs_to_split.empty()) {
      la->get_lemma(lemma);
      ok = la->check(false);
    }
    return ok;
  }
  int var(const zolt::Term_* v) { return la->mapper.variable(v, true); }
  int constraint(const zolt::Term_* atom) { return la->mapper.lit_to_constraint(zolt::mk_tlit(atom)); }
};

#endif
