#ifndef ZOLT_SMTLIB_APITRACER_H
#define ZOLT_SMTLIB_APITRACER_H

// The interface between a solver instance and the recorder of its calls: one
// operation per traced call, made by the instance's public operations, so
// that the recorder can write a text that repeats the same calls.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Every traced call once, as X(name, parameters): the interface below and
// each recorder's header declare theirs from this list, so that a call added
// here reaches them all. The optimisation calls come from the optimising
// instance only; the weight of a soft formula may be null; trace_ignore(true)
// suspends the recording of the calls that follow, false resumes it.
#define ZOLT_API_TRACER_CALLS(X)                                                                              \
  X(trace_type_declaration, (const Type* type))                                                               \
  X(trace_symbol_declaration, (const Symbol* symbol))                                                         \
  X(trace_push_backtrack_point, ())                                                                           \
  X(trace_pop_backtrack_point, ())                                                                            \
  X(trace_assert_formula, (const Term_* term))                                                                \
  X(trace_check, ())                                                                                          \
  X(trace_check_allsat, (const std::vector<const Term_*>& terms))                                             \
  X(trace_check_with_assumptions, (const std::vector<Lit>& lits))                                             \
  X(trace_reset_assertions, ())                                                                               \
  X(trace_new_interpolation_group, ())                                                                        \
  X(trace_set_interpolation_group, (int group))                                                               \
  X(trace_get_interpolant, (const std::vector<int>& groups))                                                  \
  X(trace_get_unsat_core, ())                                                                                 \
  X(trace_get_unsat_assumptions, ())                                                                          \
  X(trace_get_model, ())                                                                                      \
  X(trace_get_model_value, (const Term_* term))                                                               \
  X(trace_make_minimize, (opt::OptSearch * search, const Term_* term, const std::string& id, bool is_signed)) \
  X(trace_make_maximize, (opt::OptSearch * search, const Term_* term, const std::string& id, bool is_signed)) \
  X(trace_make_minmax,                                                                                        \
    (opt::OptSearch * search, const std::vector<const Term_*>& terms, const std::string& id, bool is_signed)) \
  X(trace_make_maxmin,                                                                                        \
    (opt::OptSearch * search, const std::vector<const Term_*>& terms, const std::string& id, bool is_signed)) \
  X(trace_assert_optsearch, (opt::OptSearch * search))                                                        \
  X(trace_destroy_optsearch, (opt::OptSearch * search))                                                       \
  X(trace_assert_soft_formula, (const Term_* term, const Term_* weight, const std::string& id))               \
  X(trace_load_objective_model, (int index))                                                                  \
  X(trace_load_objective_model, (opt::OptSearch * search))                                                    \
  X(trace_get_objectives, ())                                                                                 \
  X(trace_ignore, (bool flag))

#define ZOLT_API_TRACER_PURE(name, params) virtual void name params = 0;
#define ZOLT_API_TRACER_OVERRIDE(name, params) void name params override;
// In a recorder's class: an override of every traced call.
#define ZOLT_API_TRACER_OVERRIDES ZOLT_API_TRACER_CALLS(ZOLT_API_TRACER_OVERRIDE)

namespace zolt {

class Configuration;
class Symbol;
class Term_;
class TermManager;
class Type;
namespace opt {
class OptSearch;
}

class ApiTracer {
 public:
  // A literal: the atom's term with the negation in bit 0.
  using Lit = uintptr_t;

  // None of the three is owned: the instance keeps its configuration and
  // term manager, and opens and closes the stream.
  ApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out) : config(config), mgr(mgr), out(out) {}
  virtual ~ApiTracer() = default;
  ApiTracer(const ApiTracer&) = delete;
  ApiTracer& operator=(const ApiTracer&) = delete;

  ZOLT_API_TRACER_CALLS(ZOLT_API_TRACER_PURE)

 protected:
  const Configuration* config;
  TermManager* mgr;
  std::ostream& out;
};

}  // namespace zolt

#endif
