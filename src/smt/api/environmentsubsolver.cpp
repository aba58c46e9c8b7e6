// The nested instances of the theory solvers as environments, and the
// preprocessor's arithmetic rewrites handed to the non-linear solver.

#include "smt/api/environmentsubsolver.h"

#include "smt/api/environment.h"
#include "smt/preprocessing/modelstore.h"
#include "smt/preprocessing/prepnormalizations.h"

namespace zolt {

namespace {

// The transcendental check trusts only an unsatisfiable answer, which stays
// true however its terms are abstracted: it takes exp, sin and pi
// applications (and anything else) as plain leaves.
class LeafEnvironment : public Environment {
 public:
  LeafEnvironment(Configuration* c, TermManager* m, bool allow_tracer) : Environment(c, m, allow_tracer) {}

 protected:
  void refuse_unbuilt_theories(const Term_*) const override {}
};

class EnvironmentSubSolver : public SubSolver {
 public:
  explicit EnvironmentSubSolver(std::unique_ptr<Environment> env) : env_(std::move(env)) {}

  void assert_formula(const Term_* term) override { env_->assert_formula(term); }
  int check() override { return env_->check(); }
  void reset_assertions() override { env_->reset_assertions(); }
  void set_termination_test(const TerminationTest* test) override { env_->set_termination_test(test); }
  const Term_* get_model_value(const Term_* term) override {
    // The model store's refusal is the interface's own, so that callers
    // below tell it from other failures without knowing the store.
    try {
      return env_->get_model_value(term);
    } catch (const ModelStore::error& e) {
      throw no_value(e.get_msg());
    }
  }
  int new_interpolation_group() override { return env_->new_interpolation_group(); }
  void set_interpolation_group(int group) override { env_->set_interpolation_group(group); }
  const Term_* get_interpolant(const std::vector<int>& A_groups) override { return env_->get_interpolant(A_groups); }
  const DpllSolver* get_dpll() const override { return env_->get_dpll(); }

 private:
  std::unique_ptr<Environment> env_;
};

class EnvironmentSubSolvers : public SubSolverFactory {
 public:
  std::unique_ptr<SubSolver> make(Configuration* config, TermManager* mgr, bool allow_tracer,
                                  bool unbuilt_as_leaves) const override {
    std::unique_ptr<Environment> env;
    if (unbuilt_as_leaves) {
      env = std::make_unique<LeafEnvironment>(config, mgr, allow_tracer);
    } else {
      env = std::make_unique<Environment>(config, mgr, allow_tracer);
    }
    return std::make_unique<EnvironmentSubSolver>(std::move(env));
  }

  void fill_product_normalizer(TermNormalizer* norm) const override {
    Configuration only_products;
    only_products.preprocessor.simplification = 16;
    register_preprocessing_normalizations(&only_products, norm, nullptr);
  }
};

}  // namespace

const SubSolverFactory& environment_sub_solvers() {
  static const EnvironmentSubSolvers factory;
  return factory;
}

}  // namespace zolt
