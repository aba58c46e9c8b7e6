// Bounded model checking of AIG models: the unrolling of a model into one
// incremental SAT solver, step by step, and the engine that searches the
// bounds for a bad state (safety) or a lasso through the target (liveness).
#ifndef BRENLOX_AIG_BMC_H
#define BRENLOX_AIG_BMC_H

#include <memory>
#include <vector>

#include "aig/cnf/cnf.h"
#include "aig/model/model.h"
#include "aig/model/prover.h"
#include "aig/sat/satsolver.h"
#include "aig/model/unroll.h"

namespace brenlox {

// A sink that stores clauses over variables of its own (a template) for
// its user to copy into a solver with the variables mapped: `var_map` from
// AIG variable index to template variable, `lit_map` from template
// variable minus one to the solver literal of the copy being made.
class BmcCnfSink : public CnfSink {
 public:
  using CnfSink::add_clause;
  int new_var() override {
    lit_map.push_back(0);
    return next_var++;
  }
  void add_clause(const std::vector<SatLit>& clause) override { clauses.push_back(clause); }
  void set_frozen(int, bool) override {}

  int next_var = 1;
  std::vector<int> var_map;
  std::vector<int> lit_map = std::vector<int>(1, 0);
  std::vector<std::vector<SatLit>> clauses;
};

// The model's steps as clauses of one solver. Incremental mode converts the
// transition relation once into a template and adds a copy per step, each
// step with a converter of its own over that step's latch and input
// variables (all frozen); whole-formula mode unrolls formulas in a graph of
// its own and converts them with one converter that freezes everything.
class BmcCnfUnroll {
 public:
  BmcCnfUnroll(Model* model, CnfSink* sink, bool incremental, bool simple_cnf);
  ~BmcCnfUnroll();
  BmcCnfUnroll(const BmcCnfUnroll&) = delete;
  BmcCnfUnroll& operator=(const BmcCnfUnroll&) = delete;

  // Once, first: a fresh literal that implies the initial states and the
  // constraint at step 0. A second call throws Prover::error: it would give
  // every latch and input a second step 0.
  SatLit get_init();
  // The clauses of the transition from the current step to the next;
  // always the undefined literal.
  SatLit get_trans();
  void next();
  // A formula over latches and inputs at the current step.
  SatLit get_target(Aig formula);
  SatLit get_prop(std::size_t i);
  // Latch or input `x` at a step reached so far, undefined for a later
  // step; without `create`, in whole-formula mode, undefined when never
  // converted.
  SatLit lit(Aig x, int t, bool create);
  int current_step() const { return step; }

 private:
  static int index(Aig v) { return int(int64_t(AigManager::get_node(v)->left)); }
  void new_step_converter();
  int template_var(Aig v);

  // The model (the caller's) and where the clauses go (the engine's
  // solver).
  Model* model;
  CnfSink* sink;
  // The mode (incremental: one template copied per step; otherwise whole
  // formulas unrolled) and whether the converter writes plain Tseitin.
  bool incremental;
  bool simple_cnf;
  // The converter of the current step (incremental) or of every step.
  std::unique_ptr<CnfConv> conv;
  // The unrolled graph of whole-formula mode; null in incremental mode.
  std::unique_ptr<ModelUnroll> unroller;
  // The transition relation's clauses over template variables, made at
  // the first get_trans.
  std::unique_ptr<BmcCnfSink> trans_template;
  // By AIG variable index: the solver variable of that latch or input at
  // each step 0..step reached (incremental mode), one per step.
  std::vector<std::vector<SatLit>> step_lits;
  // The current step, from 0.
  int step = 0;
  // Whether get_init was called.
  bool initialized = false;
  // A scratch clause.
  std::vector<SatLit> clause;
};

class BMC : public Prover {
 public:
  BMC(const Options& opts, Model* model, unsigned long prop_index);
  ~BMC() override;

  // The property's bounded search: 0 violated, 2 unknown at the bound.
  int prove() override;
  ProverStats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* cb) override;
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override {
    return get_counterexample_trace(out, nullptr);
  }
  // The trace without the literals of the given (positive) variables.
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out,
                               const std::vector<unsigned long>* leave_out);
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* /*out*/) override { return false; }

  // Bounds 0, 1, ... up to max_depth (none when 0 or less) for a path to a
  // state with `target`, or in the liveness form a lasso that meets it
  // inside its loop; bounds below min_depth are encoded, not solved.
  int do_prove(unsigned long target, bool live);
  // One bound k of that search.
  int do_prove_step(unsigned long target, int k, bool live);
  // One more bound of the engine's own property.
  int prove_step();
  // Whether a state with all of `cube` is reachable within the bound.
  bool check_reachable(const std::vector<unsigned long>& cube);

  int depth() const { return depth_; }

  int min_depth;
  int max_depth;

 protected:
  void extract_cex(int k, bool live);
  void init_liveness(Aig target);
  void step_liveness(Aig target, int k);

  // The engine's options (a copy), the model (the caller's), the index of
  // the property checked, and where the solver came from (not owned).
  Options opts;
  Model* model;
  unsigned long prop_index;
  SatSolverFactory* factory;
  // The one incremental solver of all bounds, and the unrolling into it.
  std::unique_ptr<SatSolver> solver;
  std::unique_ptr<BmcCnfUnroll> unroll;
  // 0 once a counterexample is found, 2 while none is.
  int status = 2;
  // The assumptions of the current bound's query.
  std::vector<SatLit> assumptions = std::vector<SatLit>(1, satLit_Undef);
  // Told each bound finished without an answer; the caller's.
  const SearchBoundCallback* search_bound_cb = nullptr;
  // The counterexample, the variable values of each step, and its
  // loop-back step (-1 without a loop, -2 without a counterexample).
  std::vector<std::vector<unsigned long>> cex;
  int loop_index = -2;
  // How much the engine logs.
  int verbosity;
  // The lasso encoding: a saved copy of the state, a selector per step
  // (state j equals the saved one) and two running flags.
  std::vector<SatLit> saved_state;
  AigList loop_latches;
  std::vector<SatLit> loop_selectors;
  SatLit in_loop = satLit_Undef;
  SatLit seen_in_loop = satLit_Undef;
  // The next bound to check; whether step 0 is in the solver.
  int depth_ = 0;
  bool init_sent = false;
  // Whether the solver has simplified (once, after the first bound
  // solved with preprocessing on).
  bool preprocessed = false;
  // CPU seconds of the search, of clause conversion and of preprocessing.
  double prove_time = 0;
  double clausify_time = 0;
  double preprocess_time = 0;
};

}  // namespace brenlox

#endif
