// Helpers of the difference-logic tests: a term manager with arithmetic
// constants standing for the LA variables 1..n, constraint ids named by the
// atoms they stand for, and difference rows.
#ifndef TELD_TESTS_SMT_THEORY_DL_DL_TEST_UTIL_H
#define TELD_TESTS_SMT_THEORY_DL_DL_TEST_UTIL_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/dl/dlsolver.h"
#include "smt/theory/la/deltanumber.h"
#include "smt/theory/la/laequation.h"
#include "smt/theory/la/termmapper.h"
#include "smt/terms/termmanager.h"

#include <memory>
#include <string>
#include <vector>

namespace dl_test {

using zolt::QNumber;
using zolt::Term_;
using zolt::TermManager;
using zolt::la::DNumber;
using zolt::la::Equation;

struct World {
  explicit World(int nvars, bool ints = false) {
    x.push_back(nullptr);
    for (int i = 1; i <= nvars; ++i) {
      x.push_back(m.make_constant(
          m.make_symbol(std::string("x").append(std::to_string(i)), ints ? m.get_int_type() : m.get_real_type())));
      mapper.set_variable(i, x[i]);
    }
  }

  // The term of node n (0 is the number 0).
  const Term_* node(int n) { return n == 0 ? m.make_number(0) : x[n]; }

  // The atom x[to] - x[from] <= w (strict when w has a delta part) as the
  // literal of constraint c.
  void name_edge(int c, int from, int to, const DNumber& w) {
    const Term_* sum = m.make_plus(node(from), m.make_number(w.get_c()));
    if (w.get_k().sign() == 0) {
      mapper.map_constr_to_lit(c, zolt::mk_tlit(m.make_leq(node(to), sum)));
    } else {
      mapper.map_constr_to_lit(c, zolt::mk_tlit(m.make_leq(sum, node(to)), true));
    }
  }

  // The row x[a] - x[b].
  static Equation diff(int a, int b) {
    Equation e;
    e.add_var(QNumber(1L), a);
    e.add_var(QNumber(-1L), b);
    return e;
  }

  zolt::Configuration cfg;
  TermManager m;
  zolt::la::LinearTermMapper mapper{&m};
  std::vector<const Term_*> x;
  zolt::dl::Solver solver{&cfg.theory.la, &mapper, &m};
};

}  // namespace dl_test

#endif
