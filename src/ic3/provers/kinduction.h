#ifndef ZOLT_IC3_KINDUCTION_H
#define ZOLT_IC3_KINDUCTION_H

// The IC3 engine's k-induction prover: for growing bounds a base case and
// an induction step over one incremental solver, with simple-path
// constraints added only for the pairs of states a model repeats, and
// optionally over an implicit predicate abstraction refined from spurious
// base-case counterexamples.

#include "ic3/core/prover.h"
#include "smt/terms/utils/hashtable.h"

#include <memory>
#include <vector>

namespace zolt {
class Logger;
}

namespace zolt::ic3 {

class AbsRefiner;
class IC3SatSolver;
class IC3SolverFactory;
class ModelManager;
class OptionsManager;
class SmtAbstractor;
class Unroller;

class KInductionProver : public Prover {
 public:
  // factory: where solvers and the refiner come from; null for the one
  // the options name.
  KInductionProver(Logger& logger, ModelManager* model, OptionsManager* options, IC3SolverFactory* factory = nullptr);
  ~KInductionProver() override;

  lbool prove(int index) override;
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Trace* out) override;
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { search_bound_cb_ = cb; }

 private:
  bool abstraction_active() const;
  IC3SolverFactory* factory() const;
  TheoryLit new_label();
  void clear();
  void initialize(int index);
  lbool step();
  // The answer of one check under the assumptions, its time added to
  // the counter.
  lbool timed_check(double& time);
  bool refine_abstraction();
  void add_new_predicates(const std::vector<const Term_*>& preds);
  // Labels p at step t with a fresh variable.
  void label_predicate(const Term_* p, int t);
  bool states_are_equal(int i, int j);
  void add_simple_path_constraint(int i, int j);
  void add_to_cex(const std::vector<const Term_*>& terms, std::vector<TheoryLit>& step, int t);

  Logger* logger_;
  ModelManager* model_;
  OptionsManager* options_;
  IC3SolverFactory* factory_;
  std::unique_ptr<IC3SatSolver> solver_;
  std::unique_ptr<Unroller> unroller_;
  std::unique_ptr<SmtAbstractor> abstractor_;
  std::unique_ptr<AbsRefiner> refiner_;
  std::vector<TheoryLit> assumptions_;
  int prop_index_ = -1;
  const Term_* prop_ = nullptr;
  const Term_* trans_ = nullptr;
  TheoryLit init_label_ = tlit_Undef;
  double prove_start_;
  const SearchBoundCallback* search_bound_cb_ = nullptr;
  std::vector<const Term_*> predicates_;
  // Predicate p at step t (the timed term) to the Boolean variable that
  // stands for it.
  hsh::HashMap<const Term_*, const Term_*> predicate_labels_;
  // One label, guarding every simple-path constraint added since the
  // predicates last changed.
  std::vector<TheoryLit> simple_path_labels_;
  double solve_init_time_ = 0;
  double solve_step_time_ = 0;
  double refinement_time_ = 0;
  double prove_time_ = 0;
  int k_ = -1;
  int num_simple_path_constraints_ = 0;
  int num_refinements_ = 0;
  // The bound of the last proof, -1 without one.
  int proved_k_ = -1;
  bool undecided_ = false;
};

}  // namespace zolt::ic3

#endif
