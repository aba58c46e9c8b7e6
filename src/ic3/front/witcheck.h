#ifndef ZOLT_IC3_WITCHECK_H
#define ZOLT_IC3_WITCHECK_H

// The independent check of a stored witness: an inductive invariant of a
// proved property, or the counterexample trace (a lasso for a live
// property) of a violated one, each confirmed with a fresh SMT solver.

#include "ic3/model/modelmanager.h"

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
  // A witness not stored yet, in the model's own variables: an invariant
  // for STATUS_TRUE, a trace (a lasso from loopback) otherwise.
  bool check(int property, Property::Status status, const Property::Witness& witness, int loopback);

  IC3SolverFactory* factory() const { return factory_; }

 private:
  bool check_trace(int property, const Property::Witness* trace, int loop);

  ModelManager* model_;
  IC3SolverFactory* factory_;
};

// What the engine does with ic3core.debug_check_witness on: logs that it
// checks and fails with "invalid witness" when the stored witness of the
// property is not confirmed.
void check_stored_witness(Logger& logger, ModelManager* model, OptionsManager* options, std::size_t property);

// The same for a witness the prover found, before the model's witness
// builders translate it: the model it is checked against is the one it
// is expressed in, with every transformation still applied (a translated
// trace has lost the reset state the model's initial formula names).
void check_witness(Logger& logger, ModelManager* model, OptionsManager* options, std::size_t property,
                   Property::Status status, const Property::Witness& witness, int loopback);

}  // namespace zolt::ic3

#endif
