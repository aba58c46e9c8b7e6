#ifndef ZOLT_NA_TRANSCENDENTAL_H
#define ZOLT_NA_TRANSCENDENTAL_H

// The solver of exp, sin and pi inside the non-linear solver. No
// transcendental term is tracked yet: such terms are refused before they
// reach the engine, so the solver is never needed.

#include "smt/api/configuration.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/na/axioms.h"
#include "smt/theory/na/linutils.h"

#include <vector>

namespace zolt {

class LaSolverInterface;

namespace na {

class NtaSolver {
 public:
  NtaSolver(Configuration::Theory::Na* config, TermManager* mgr, Logger* logger, LaSolverInterface* la,
            ModelEvaluator* evaluator)
      : config_(config), mgr_(mgr), logger_(logger), la_(la), evaluator_(evaluator) {}
  NtaSolver(const NtaSolver&) = delete;
  NtaSolver& operator=(const NtaSolver&) = delete;

  void set_axioms_filter(AxiomsFilter*) {}
  void set_logger(Logger* l) { logger_ = l; }
  bool needed() const { return false; }
  void tell_atom(const Term_*) {}
  void retract_atom(const Term_*) {}
  bool check(bool, const std::vector<TheoryLit>&, LemmaList&, ProofList*) { return true; }
  TheorySolver::Stats get_stats() const { return {}; }

 private:
  [[maybe_unused]] Configuration::Theory::Na* config_;
  [[maybe_unused]] TermManager* mgr_;
  [[maybe_unused]] Logger* logger_;
  [[maybe_unused]] LaSolverInterface* la_;
  [[maybe_unused]] ModelEvaluator* evaluator_;
};

}  // namespace na
}  // namespace zolt

#endif
