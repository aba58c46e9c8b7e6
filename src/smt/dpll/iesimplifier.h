#ifndef ZOLT_DPLL_IESIMPLIFIER_H
#define ZOLT_DPLL_IESIMPLIFIER_H

// The term simplifier installed for the construction of one interface
// equality: it folds trivial equalities and orders the arguments of the
// others, and builds every other application as it is.

#include "smt/terms/termmanager.h"

namespace zolt {

class InterfaceEqSimplifier : public TermSimplifier {
 public:
  explicit InterfaceEqSimplifier(TermManager* tm) : mgr_(tm) {}
  ~InterfaceEqSimplifier() override;
  const Term_* operator()(const Symbol* symbol, const std::vector<const Term_*>& args) override;

 private:
  TermManager* mgr_;
};

}  // namespace zolt

#endif
