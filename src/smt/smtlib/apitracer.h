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
// each recorder's header declare theirs from these lists, so that a call
// added here reaches them all. First the calls of every solver instance.
#define ZOLT_API_TRACER_PLAIN_CALLS(X)                            \
  X(trace_type_declaration, (const Type* type))                   \
  X(trace_symbol_declaration, (const Symbol* symbol))             \
  X(trace_push_backtrack_point, ())                               \
  X(trace_pop_backtrack_point, ())                                \
  X(trace_assert_formula, (const Term_* term))                    \
  X(trace_check, ())                                              \
  X(trace_check_allsat, (const std::vector<const Term_*>& terms)) \
  X(trace_check_with_assumptions, (const std::vector<Lit>& lits)) \
  X(trace_reset_assertions, ())                                   \
  X(trace_new_interpolation_group, ())                            \
  X(trace_set_interpolation_group, (int group))                   \
  X(trace_get_interpolant, (const std::vector<int>& groups))      \
  X(trace_get_unsat_core, ())                                     \
  X(trace_get_unsat_assumptions, ())                              \
  X(trace_get_model, ())                                          \
  X(trace_get_model_value, (const Term_* term))

// Then the calls that come from the optimising instance only, which the
// recorders of the plain instance ignore: an objective is made from the
// search, its term or terms, its identifier and whether bit-vectors read
// signed; a soft formula comes with its weight (which may be null) and
// identifier; a model is loaded by objective index or search;
// trace_ignore(true) suspends the recording of the calls that follow, false
// resumes it.
#define ZOLT_API_TRACER_OPT_CALLS(X)                                                                  \
  X(trace_make_minimize, (opt::OptSearch*, const Term_*, const std::string&, bool))                   \
  X(trace_make_maximize, (opt::OptSearch*, const Term_*, const std::string&, bool))                   \
  X(trace_make_minmax, (opt::OptSearch*, const std::vector<const Term_*>&, const std::string&, bool)) \
  X(trace_make_maxmin, (opt::OptSearch*, const std::vector<const Term_*>&, const std::string&, bool)) \
  X(trace_assert_optsearch, (opt::OptSearch*))                                                        \
  X(trace_destroy_optsearch, (opt::OptSearch*))                                                       \
  X(trace_assert_soft_formula, (const Term_*, const Term_*, const std::string&))                      \
  X(trace_load_objective_model, (int))                                                                \
  X(trace_load_objective_model, (opt::OptSearch*))                                                    \
  X(trace_get_objectives, ())                                                                         \
  X(trace_ignore, (bool))

#define ZOLT_API_TRACER_CALLS(X) ZOLT_API_TRACER_PLAIN_CALLS(X) ZOLT_API_TRACER_OPT_CALLS(X)

#define ZOLT_API_TRACER_PURE(name, params) virtual void name params = 0;
#define ZOLT_API_TRACER_IGNORED(name, params) \
  virtual void name params {}
#define ZOLT_API_TRACER_OVERRIDE(name, params) void name params override;
// In a recorder's class: an override of every traced call, or of the calls
// of every instance only.
#define ZOLT_API_TRACER_OVERRIDES ZOLT_API_TRACER_CALLS(ZOLT_API_TRACER_OVERRIDE)
#define ZOLT_API_TRACER_PLAIN_OVERRIDES ZOLT_API_TRACER_PLAIN_CALLS(ZOLT_API_TRACER_OVERRIDE)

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

  ZOLT_API_TRACER_PLAIN_CALLS(ZOLT_API_TRACER_PURE)
  // Only the recorders of the optimising instance write these.
  ZOLT_API_TRACER_OPT_CALLS(ZOLT_API_TRACER_IGNORED)

 protected:
  const Configuration* config;
  TermManager* mgr;
  std::ostream& out;
};

}  // namespace zolt

#endif
