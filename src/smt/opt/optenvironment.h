#ifndef ZOLT_OPT_OPTENVIRONMENT_H
#define ZOLT_OPT_OPTENVIRONMENT_H

// The solver instance that optimises. So far it builds the counted model
// stores that objective searches keep of their optima, lets the objective
// factory protect objective terms from substitution, and records its calls
// with the optimising tracer when the debug options ask for a trace.

#include "smt/api/environment.h"

namespace zolt::opt {

class OptEnvironment : public Environment {
 public:
  // Builds the instance on a copy of config, then turns model generation
  // on and top-level propagation off in the caller's record (the copy keeps
  // the caller's values).
  explicit OptEnvironment(Configuration* config);
  // Shares the caller's term manager; the caller's record is not written.
  OptEnvironment(Configuration* config, TermManager* manager);
  ~OptEnvironment() override;

  // The model store of the last check with one reference for the caller,
  // computed when it was not; reset drops the cached store first.
  ModelStore* build_model_store(bool reset);

  // Opens the trace stream as the plain instance does and attaches the
  // optimising SMT-LIB 2 tracer (the constructors call it).
  void init_api_tracer();

  // Null when top-level propagation is off.
  ToplevelPropagator* get_toplevel_propagator() const { return toplevel_propagator; }
};

}  // namespace zolt::opt

#endif
