#ifndef ZOLT_IC3_CEXUTILS_H
#define ZOLT_IC3_CEXUTILS_H

// Literals of counterexample states: a Boolean term read as a literal, the
// assignment of a model value to a variable or function application, and
// the function applications a trace reports.

#include "ic3/model/modelmanager.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/termmanager.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace zolt::ic3 {

// A negation at the root becomes the sign of the literal of its argument,
// so that an atom never is a negation.
inline TheoryLit term_lit(TermManager* tm, const Term_* t) {
  bool neg = false;
  while (t->get_symbol() == tm->get_not_symbol()) {
    neg = !neg;
    t = t->get_child(0);
  }
  return mk_tlit(t, neg);
}

// x = value as a literal: a Boolean x itself or its negation.
inline TheoryLit assignment_lit(const ModelManager* mm, const Term_* x, const Term_* value) {
  return term_lit(mm->term_manager(), mm->make_eq(x, value));
}

// The applications of uninterpreted functions a trace reports, each list
// sorted by term order: those of the transition formula and the
// properties, and those found only in the initial formula.
inline void trace_applications(ModelManager* mm, std::vector<const Term_*>& init_only,
                               std::vector<const Term_*>& trans) {
  std::vector<const Term_*> init;
  mm->get_init_uninterpreted_functions(init);
  mm->get_trans_uninterpreted_functions(trans, true);
  std::set_difference(init.begin(), init.end(), trans.begin(), trans.end(), std::back_inserter(init_only), term_lt);
}

}  // namespace zolt::ic3

#endif
