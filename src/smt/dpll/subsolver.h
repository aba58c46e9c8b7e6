#ifndef ZOLT_DPLL_SUBSOLVER_H
#define ZOLT_DPLL_SUBSOLVER_H

// The nested solver instances some theory solvers run (the non-linear
// linearisation and transcendental checks, the bit-vector solver's LIA
// interpolation): the few calls they make, and the factory that makes
// them. The environment implements both; the theory layer only declares
// them, and reaches the factory through its configuration.

#include "smt/terms/term.h"
#include "smt/terms/utils/configuration.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/termination.h"

#include <memory>
#include <vector>

namespace zolt {

class DpllSolver;
class TermManager;
class TermNormalizer;

class SubSolver {
 public:
  // The instance's model has no value for a term (or there is no model).
  class no_value : public Exception {
   public:
    explicit no_value(const std::string& msg) : Exception(msg) {}
  };

  virtual ~SubSolver() = default;

  virtual void assert_formula(const Term_* term) = 0;
  // 1 satisfiable, 0 unsatisfiable, -1 unknown.
  virtual int check() = 0;
  virtual void reset_assertions() = 0;
  virtual void set_termination_test(const TerminationTest* test) = 0;
  // Throws no_value when the model has no value for the term.
  virtual const Term_* get_model_value(const Term_* term) = 0;

  virtual int new_interpolation_group() = 0;
  virtual void set_interpolation_group(int group) = 0;
  virtual const Term_* get_interpolant(const std::vector<int>& A_groups) = 0;

  // The instance's search, read by budgets on its decisions and conflicts.
  virtual const DpllSolver* get_dpll() const = 0;
};

class SubSolverFactory {
 public:
  virtual ~SubSolverFactory() = default;

  // A fresh instance over mgr with its own copy of config. With
  // unbuilt_as_leaves, terms of theories that have no solver are taken as
  // uninterpreted leaves instead of refused.
  virtual std::unique_ptr<SubSolver> make(Configuration* config, TermManager* mgr, bool allow_tracer,
                                          bool unbuilt_as_leaves) const = 0;

  // Fills norm with the preprocessor's arithmetic rewrites (product chains
  // and distributivity).
  virtual void fill_product_normalizer(TermNormalizer* norm) const = 0;
};

// The factory of the record that holds a theory's section (its owner's
// owner); throws when there is none, as for a theory solver built outside
// any environment that was given no factory.
inline const SubSolverFactory& sub_solvers_of(const Configuration* config) {
  if (!config || !config->sub_solvers) {
    throw Exception("no nested solver instances in this configuration");
  }
  return *config->sub_solvers;
}

}  // namespace zolt

#endif
