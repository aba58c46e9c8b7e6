#ifndef ZOLT_IC3_WITCHECK_H
#define ZOLT_IC3_WITCHECK_H

// The independent check of a stored witness: an inductive invariant of a
// proved property, or the counterexample trace (a lasso for a live
// property) of a violated one, each confirmed with a fresh SMT solver.

#include "ic3/modelmanager.h"

namespace zolt {
class Logger;
}

namespace zolt::ic3 {

class IC3SolverFactory;
class OptionsManager;

class WitnessChecker {
 public:
  // Neither is owned; the factory is kept for the checker's users but the
  // checks make their own solver.
  WitnessChecker(ModelManager* model, IC3SolverFactory* factory) : model_(model), factory_(factory) {}

  // The record's witness is an invariant when the property holds and a
  // trace otherwise; a property without a witness fails.
  bool check(int property);
  bool check_safe(int property, const Property::Witness* clauses);
  bool check_unsafe(int property, const Property::Witness* trace);

  IC3SolverFactory* factory() const { return factory_; }

 private:
  ModelManager* model_;
  IC3SolverFactory* factory_;
};

// What the engine does with ic3core.debug_check_witness on: logs that it
// checks and fails with "invalid witness" when the stored witness of the
// property is not confirmed.
void check_stored_witness(Logger& logger, ModelManager* model, OptionsManager* options, std::size_t property);

}  // namespace zolt::ic3

#endif
