// Small builders shared by the files of the term manager's operators.
#ifndef TELD_SMT_TERMS_OPSUTIL_H
#define TELD_SMT_TERMS_OPSUTIL_H

#include "smt/terms/termmanager.h"

namespace zolt::ops {

// s applied to a, built through the manager's scratch list; context names
// the operation in type errors.
inline const Term_* make_unary(TermManager& m, TermManager::TermList& scratch, const Symbol* s, const Term_* a,
                               const char* context) {
  scratch.clear();
  scratch.push_back(a);
  m.set_context_name(context);
  return m.make_term(s, scratch);
}

}  // namespace zolt::ops

#endif
