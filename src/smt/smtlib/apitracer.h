#ifndef ZOLT_SMTLIB_APITRACER_H
#define ZOLT_SMTLIB_APITRACER_H

// The interface between a solver instance and the recorder of its calls: one
// operation per traced call, made by the instance's public operations, so
// that the recorder can write a text that repeats the same calls.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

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

  virtual void trace_type_declaration(const Type* type) = 0;
  virtual void trace_symbol_declaration(const Symbol* symbol) = 0;
  virtual void trace_push_backtrack_point() = 0;
  virtual void trace_pop_backtrack_point() = 0;
  virtual void trace_assert_formula(const Term_* term) = 0;
  virtual void trace_check() = 0;
  virtual void trace_check_allsat(const std::vector<const Term_*>& terms) = 0;
  virtual void trace_check_with_assumptions(const std::vector<Lit>& lits) = 0;
  virtual void trace_reset_assertions() = 0;
  virtual void trace_new_interpolation_group() = 0;
  virtual void trace_set_interpolation_group(int group) = 0;
  virtual void trace_get_interpolant(const std::vector<int>& groups) = 0;
  virtual void trace_get_unsat_core() = 0;
  virtual void trace_get_unsat_assumptions() = 0;
  virtual void trace_get_model() = 0;
  virtual void trace_get_model_value(const Term_* term) = 0;
  // The calls of the optimising instance; the plain instance makes none.
  virtual void trace_make_minimize(opt::OptSearch* search, const Term_* term, const std::string& id,
                                   bool is_signed) = 0;
  virtual void trace_make_maximize(opt::OptSearch* search, const Term_* term, const std::string& id,
                                   bool is_signed) = 0;
  virtual void trace_make_minmax(opt::OptSearch* search, const std::vector<const Term_*>& terms, const std::string& id,
                                 bool is_signed) = 0;
  virtual void trace_make_maxmin(opt::OptSearch* search, const std::vector<const Term_*>& terms, const std::string& id,
                                 bool is_signed) = 0;
  virtual void trace_assert_optsearch(opt::OptSearch* search) = 0;
  virtual void trace_destroy_optsearch(opt::OptSearch* search) = 0;
  // weight may be null.
  virtual void trace_assert_soft_formula(const Term_* term, const Term_* weight, const std::string& id) = 0;
  virtual void trace_load_objective_model(int index) = 0;
  virtual void trace_load_objective_model(opt::OptSearch* search) = 0;
  virtual void trace_get_objectives() = 0;
  // True suspends the recording of the calls that follow, false resumes it.
  virtual void trace_ignore(bool flag) = 0;

 protected:
  const Configuration* config;
  TermManager* mgr;
  std::ostream& out;
};

}  // namespace zolt

#endif
