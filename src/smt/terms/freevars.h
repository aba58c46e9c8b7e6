#ifndef ZOLT_TERMS_FREEVARS_H
#define ZOLT_TERMS_FREEVARS_H

// Term-visitor callback that finds the free variables of every subterm.

#include "smt/terms/termmanager.h"

namespace zolt {

class FreeVariableVisitorCallback {
 public:
  FreeVariableVisitorCallback(TermManager::FreeVariableSetMap& result, TermManager* manager)
      : result_(result), manager_(manager) {}

  // 1 when the term has an entry already (do not descend), 2 otherwise.
  int visit(const Term_* t, bool preorder);

 private:
  TermManager::FreeVariableSetMap& result_;
  hsh::HashSet<const Symbol*> scratch_;
  TermManager* manager_;
};

}  // namespace zolt

#endif
