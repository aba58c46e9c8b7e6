#ifndef ZOLT_IC3_LINEARIZATION_H
#define ZOLT_IC3_LINEARIZATION_H

// Linearisation of a model for IC3 with implicit abstraction: the
// abstractor that copies a model's transition system with its non-linear
// products and transcendental applications replaced by uninterpreted
// functions, and the refiner that checks an abstract counterexample on an
// unrolling of the linearised model and either confirms it, with a
// concrete trace, or learns the linear lemmas that exclude it.

#include "ic3/linearization/axioms.h"
#include "ic3/core/ic3types.h"
#include "ic3/linearization/linutils.h"
#include "ic3/model/transitionsystem.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/preprocessing/constructencoders.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/na/approximators.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
class Logger;
}

namespace zolt::ic3 {

class LinearizationRefiner;
class ModelManager;
class OptionsManager;
class Unroller;

// Adds to ts the definitions v = d of the naming variables of an
// abstraction: as transition constraints, or (as_state) as state variables
// of the given sort, defined in the initial states and in both states of a
// step (next_of gains each variable's next copy); empties defs.
void define_naming_vars(TermManager* tm, TransitionSystem& ts, std::vector<std::pair<const Term_*, const Term_*>>& defs,
                        const Type* sort, bool as_state, TermManager::TermMap& next_of);

// Whether the trace is a path of the model from an initial state to a
// state that violates prop, decided without a solver: the values of the
// trace (rationals, or terms such as exp(1)) put into the unrolling, and
// the closed formula settled by rational enclosures of exp, sin, cos,
// tan and pi. False when they cannot settle it.
bool transcendental_trace_replays(ModelManager* mm, const CubeList& trace, const Term_* prop);

// Empties abs, a copy of ts, of its formulas (its variables stay) and gives
// each state variable's next-state variable: the frame both abstractions
// fill with their abstracted formulas.
TermManager::TermMap keep_variables_only(TransitionSystem& abs, const TransitionSystem& ts, TermManager* tm);

// The abstraction of non-linear products and divisions: a product of two
// non-numerals becomes an application of the binary function ".{fmul_nra}"
// (named by a fresh integer variable when both factors are integers), a
// division one of ".{fdiv_nra}", pinned down by its axioms.
class NraAbstractor {
 public:
  NraAbstractor(Logger* logger, OptionsManager* options, ModelManager* model);
  ~NraAbstractor();
  NraAbstractor(const NraAbstractor&) = delete;
  NraAbstractor& operator=(const NraAbstractor&) = delete;

  // With force, also a model without non-linear features: the rewrite
  // axioms of tangents multiply.
  void init(const TransitionSystem& ts, ModelManager* mm, bool force = false);
  const TransitionSystem* abstract_ts() const { return abstract_ts_.get(); }
  const Term_* abstract(const Term_* t);
  const Term_* conc(const Term_* t);
  // The concrete version of an abstract formula in the model's own terms:
  // quotients, divisions by zero and the integer names of products too.
  const Term_* to_model(const Term_* t);
  // The conjunction of the axioms of every division in t.
  const Term_* get_div_axioms(const Term_* t);
  const Symbol* fmul_symbol() const { return fmul_symbol_; }
  const Symbol* fdiv_symbol() const { return fdiv_symbol_; }
  std::vector<const Term_*> get_fmuls(TermManager* tm, const Term_* t) const;

 private:
  class Abstractor;
  class Concretizer;
  // The symbol of that name and type, unless the model speaks of a symbol
  // of that name itself: then a name no symbol has yet.
  const Symbol* own_symbol(ModelManager* model, const std::string& name, const Type* type);
  // Defines the fresh integer variables made since the last call: state
  // variables equal to their products in the initial states and in both
  // states of a step (inputs defined by the step alone when not state).
  void define_product_vars(bool as_state, TermManager::TermMap& next_of);

  Logger* logger_;
  OptionsManager* options_;
  TermManager* term_manager_;
  const TransitionSystem* concrete_ts_ = nullptr;
  std::unique_ptr<TransitionSystem> abstract_ts_;
  const Symbol* fmul_symbol_;
  const Symbol* fdiv_symbol_;
  std::vector<std::pair<const Term_*, const Term_*>> product_vars_;
  // Every fresh integer variable with the product it names.
  hsh::HashMap<const Term_*, const Term_*> product_of_;
  hsh::HashSet<const Symbol*> div_by_zero_;
  hsh::HashMap<const Term_*, const Term_*> abs_cache_;
  hsh::HashMap<const Term_*, const Term_*> conc_cache_;
  // One encoder for every division: one function of the dividend stands
  // for every division by zero.
  std::unique_ptr<DivideEncoder> div_encoder_;
  std::vector<const Term_*> scratch_;
};

// The abstraction of exponentials, sines, logarithms and pi: applications
// of ".{fexp}", ".{fsin}" and ".{flog}", pi a variable ".{pi}" that a
// step never changes, cosines and tangents tied to the abstract sine by
// rewrite axioms, nested arguments named by fresh variables, and a shift
// variable for every sine that brings its argument into [-pi, pi).
class NtaAbstractor {
 public:
  NtaAbstractor(Logger* logger, OptionsManager* options, ModelManager* model);
  ~NtaAbstractor();
  NtaAbstractor(const NtaAbstractor&) = delete;
  NtaAbstractor& operator=(const NtaAbstractor&) = delete;

  void init(const TransitionSystem& ts, ModelManager* mm);
  const TransitionSystem* abstract_ts() const { return abstract_ts_.get(); }
  const Term_* abstract(const Term_* t);
  const Term_* conc(const Term_* t);
  // Null for a model without transcendental functions.
  const Symbol* fexp_symbol() const { return fexp_symbol_; }
  const Symbol* fsin_symbol() const { return fsin_symbol_; }
  const Symbol* flog_symbol() const { return flog_symbol_; }
  const Symbol* pi_symbol() const { return pi_symbol_; }
  const Term_* pi_var() const { return pi_; }
  std::vector<const Term_*> get_fexps(TermManager* tm, const Term_* t) const;
  std::vector<const Term_*> get_fsins(TermManager* tm, const Term_* t) const;
  bool contains_trig_fun(const Term_* t) const;
  // The rewrite axioms of the cosines, tangents and logarithms of t.
  const Term_* get_rewrite_axioms(const Term_* t);
  // Each abstract sine with the sine of its shift variable.
  const hsh::HashMap<const Term_*, const Term_*>& sin_shift_map() const { return sin_shift_map_; }

 private:
  class Abstractor;
  class Concretizer;
  // Makes the argument names of the last formula state variables (or
  // transition inputs), each equal to what it names.
  void define_args(bool as_state, TermManager::TermMap& next_of);
  void add_pi();
  void add_shift_vars();
  const Term_* half_pi_shift(const Term_* x);

  Logger* logger_;
  OptionsManager* options_;
  TermManager* term_manager_;
  ModelManager* model_;
  const TransitionSystem* concrete_ts_ = nullptr;
  std::unique_ptr<TransitionSystem> abstract_ts_;
  const Symbol* fexp_symbol_ = nullptr;
  const Symbol* fsin_symbol_ = nullptr;
  const Symbol* cos_symbol_ = nullptr;
  const Symbol* tan_symbol_ = nullptr;
  const Symbol* flog_symbol_ = nullptr;
  const Symbol* pi_symbol_ = nullptr;
  const Term_* pi_ = nullptr;
  const Term_* pi_next_ = nullptr;
  std::vector<std::pair<const Term_*, const Term_*>> arg_definitions_;
  hsh::HashMap<const Term_*, const Term_*> sin_shift_map_;
  hsh::HashMap<const Term_*, const Term_*> abs_cache_;
  hsh::HashMap<const Term_*, const Term_*> conc_cache_;
};

class LinearizationAbstractor {
 public:
  LinearizationAbstractor(Logger* logger, ModelManager* model, OptionsManager* options);
  ~LinearizationAbstractor();
  LinearizationAbstractor(const LinearizationAbstractor&) = delete;
  LinearizationAbstractor& operator=(const LinearizationAbstractor&) = delete;

  // Builds the abstract system of the model for the property.
  void init(const Term_* prop);
  const TransitionSystem* abstract_ts() const { return abstract_ts_.get(); }
  ModelManager* model() const { return model_; }
  OptionsManager* options() const { return options_; }
  // Whether the model has non-linear or transcendental terms at all.
  bool nonlinear() const;

  const Term_* abstract(const Term_* t);
  const Term_* conc(const Term_* t);
  // conc, then every name of the product abstraction replaced by what it
  // stands for in the model: a formula the model itself can check.
  const Term_* to_model(const Term_* t) { return nra_.to_model(nta_.conc(t)); }
  std::vector<const Term_*> get_fmuls(const Term_* t) const;
  std::vector<const Term_*> get_fexps(const Term_* t) const;
  std::vector<const Term_*> get_fsins(const Term_* t) const;
  const Symbol* fmul_symbol() const { return nra_.fmul_symbol(); }
  const Symbol* fdiv_symbol() const { return nra_.fdiv_symbol(); }
  void print_ts_stats();

  NraAbstractor& nra() { return nra_; }
  NtaAbstractor& nta() { return nta_; }

 private:
  Logger* logger_;
  ModelManager* model_;
  std::unique_ptr<TransitionSystem> abstract_ts_;
  OptionsManager* options_;
  const Term_* property_ = nullptr;
  NraAbstractor nra_;
  NtaAbstractor nta_;
};

// The lemmas of products: for every abstract product whose value in the
// model of the refinement check differs from the product of its factors'
// values, monotonicity lemmas against the other products and tangent
// planes at points near the model's; initial axioms and tangents at the
// model's bounds up front.
class NraRefiner {
 public:
  struct FmulData {
    const Term_* term = nullptr;
    QNumber x_value;
    QNumber y_value;
    QNumber value;
    QNumber error;
    uint64_t step = 0;
  };
  // The box of the tangent points used so far for one timed product.
  struct TangentFrontier {
    QNumber x_lo;
    QNumber x_hi;
    QNumber y_lo;
    QNumber y_hi;
  };
  using Point = std::pair<QNumber, QNumber>;

  NraRefiner(Logger* logger, OptionsManager* options, LinearizationRefiner* r);
  void init();
  void repopulate_fmul_terms();
  bool requires_refinement() const;
  // True when lemmas were asserted for the model of the refiner's check.
  bool smt_refine(std::size_t k);
  bool smt_refine_monotone(std::size_t k);
  static bool is_monotone_conflict(const FmulData& d1, const FmulData& d2);
  FmulData get_fmul_data(const Term_* t, std::size_t i);
  // True when a model of the concrete products was found along the lines
  // of the abstract one (in the refiner's second solver).
  bool try_find_model(std::size_t k);
  void add_starting_lemma(std::size_t k);
  void print_stats();

  bool smt_refine_tangent(const FmulData& d);
  Point mult_point_rat_approx(const Point& p, const QNumber& v, unsigned precision);
  void update_tangent_frontier(const Term_* t, std::size_t i, const QNumber& a, const QNumber& b);
  void cover_tangent_frontier(const Term_* t, std::size_t i, const std::vector<Point>& points);
  void add_bound_tangent_lemma(std::size_t k);

  MultAxioms& axioms() { return axioms_; }
  const std::vector<const Term_*>& fmul_terms() const { return fmul_terms_; }
  const hsh::HashMap<const Term_*, TangentFrontier>& tangent_frontiers() const { return tangent_frontiers_; }
  uint32_t tangent_lemmas_cnt() const { return tangent_lemmas_cnt_; }
  uint32_t mono_lemmas_cnt() const { return mono_lemmas_cnt_; }
  // The size in bits of the largest factor value of a wrong product in the
  // model of the last refinement step.
  uint64_t largest_factor_bits() const { return largest_factor_bits_; }

 private:
  bool nonlinear() const;
  bool relevant(const Term_* t, std::size_t i);
  void add_tangent_lemma(const Term_* t, std::size_t i, const QNumber& a, const QNumber& b);

  Logger* logger_;
  OptionsManager* options_;
  LinearizationRefiner* refiner_;
  MultAxioms axioms_;
  hsh::HashMap<const Term_*, FmulData> fmul_data_;
  std::vector<const Term_*> fmul_terms_;
  hsh::HashSet<const Term_*> path_fmuls_;
  hsh::HashSet<const Term_*> reduced_fmuls_;
  hsh::HashMap<const Term_*, TangentFrontier> tangent_frontiers_;
  uint32_t tangent_lemmas_cnt_ = 0;
  uint32_t mono_lemmas_cnt_ = 0;
  uint64_t largest_factor_bits_ = 0;
};

// The lemmas of exponentials, sines and pi: the model value of every
// abstract application against rational series bounds of the true value
// at its argument's model value, with shift, tangent, secant and
// monotonicity lemmas and tighter bounds of pi where it is wrong; and the
// check that a model is real for every value within those bounds.
class NtaRefiner {
 public:
  using Bounds = std::pair<QNumber, QNumber>;
  struct FData {
    const Term_* fterm = nullptr;
    QNumber point;
    QNumber model_value;
    Bounds bounds;
    Bounds der_bounds;
    uint64_t step = 0;
  };

  NtaRefiner(Logger* logger, OptionsManager* options, LinearizationRefiner* r);
  void init();
  void repopulate_f_terms();
  bool requires_refinement() const;
  bool smt_refine(std::size_t k);
  FData get_fterm_data(const Term_* t, std::size_t i);
  bool smt_refine_exp_lin(std::size_t k);
  bool smt_refine_sin_lin(std::size_t k);
  bool smt_refine_sin_shift(const Term_* s, const Term_* s2, std::size_t i);
  bool is_sin_shift_conflict(const Term_* s_i, const Term_* s2_i, QNumber* n);
  bool smt_refine_tangent(const Term_* t, std::size_t i);
  bool smt_refine_secant(const Term_* t, std::size_t i);
  bool smt_refine_monotone(const Symbol* f, std::size_t k);
  bool smt_refine_sin_monotone(std::size_t k);
  bool is_monotone_conflict(const Term_* t1, const Term_* t2);
  void add_starting_lemma(std::size_t k);
  void print_stats();
  QNumber get_pi_num();
  QNumber get_pi_lb();
  QNumber get_pi_ub();
  void smt_refine_pi();
  // True when the Boolean assignment of the check holds for every value
  // of the transcendental applications within their bounds (the model of
  // the refinement check, or that of its second solver): the
  // counterexample is real.
  bool try_check_sat(std::size_t k, bool smt);
  bool contains_shift_vars(const Term_* t, const hsh::HashSet<const Term_*>& vars);
  // After a confirming check: the timed variables that the check took as
  // terms of the transcendental values, each with its value on the real
  // path (a term of the model, such as exp(1)).
  const hsh::HashMap<const Term_*, const Term_*>& confirmed_values() const { return confirmed_values_; }

  int exp_precision() const { return exp_precision_; }
  int trig_precision() const { return trig_precision_; }
  uint32_t exp_tangent_lemmas() const { return exp_tangent_lemmas_; }

 private:
  // The series precision (decimal digits) beyond which the refinement
  // gives up on a counterexample.
  static constexpr int kMaxPrecision = 16;

  bool transcendental() const;
  void raise_precision(int& precision);
  bool relevant(const Term_* t, std::size_t i);
  QNumber value(const Term_* t, std::size_t i);
  Bounds series(const Symbol* f, const QNumber& x, bool derivative);

  Logger* logger_;
  OptionsManager* options_;
  LinearizationRefiner* refiner_;
  ExpAxioms exp_axioms_;
  SinAxioms sin_axioms_;
  PiAxioms pi_axioms_;
  na::PowerSeriesApproximator power_series_;
  int exp_precision_ = 1;
  int trig_precision_ = 1;
  bool pi_refinement_needed_ = false;
  bool pi_in_model_ = false;
  hsh::HashSet<const Term_*> path_fterms_;
  hsh::HashSet<const Term_*> reduced_fterms_;
  std::vector<const Term_*> exp_terms_;
  // The pairs in the order of the abstraction's map, kept as a list so
  // that the lemmas come in one order on every run.
  std::vector<std::pair<const Term_*, const Term_*>> sin_pairs_;
  hsh::HashMap<const Term_*, FData> fterm_cache_;
  hsh::HashMap<const Term_*, std::set<QNumber>> secant_points_;
  hsh::HashMap<const Term_*, std::vector<QNumber>> approx_points_;
  uint32_t exp_tangent_lemmas_ = 0;
  uint32_t exp_secant_lemmas_ = 0;
  uint32_t exp_mono_lemmas_ = 0;
  uint32_t sin_shift_lemmas_ = 0;
  uint32_t sin_mono_lemmas_ = 0;
  uint32_t sin_tangent_lemmas_ = 0;
  uint32_t sin_secant_lemmas_ = 0;
  hsh::HashMap<const Term_*, const Term_*> confirmed_values_;
};

class LinearizationRefiner {
 public:
  using Trace = CubeList;

  LinearizationRefiner(Logger* logger, LinearizationAbstractor* abstractor, ModelManager* model,
                       OptionsManager* options);
  ~LinearizationRefiner();
  LinearizationRefiner(const LinearizationRefiner&) = delete;
  LinearizationRefiner& operator=(const LinearizationRefiner&) = delete;

  void init();
  // True when the counterexample was spurious and lemmas were learnt.
  bool refine(const Trace& cex);
  bool refine_initial(const Term_* bad);
  // -2 without a real counterexample, else -1 and the concrete trace.
  int get_counterexample_trace(Trace* out) const;
  void print_stats();

  void add_lemma(const std::vector<const Term_*>& lemmas, std::size_t step);
  const Term_* get_model_value(const Term_* t, bool smt);
  QNumber get_model_num(const Term_* t, bool smt);
  const Term_* eval_in_model(const Term_* t, std::size_t step, bool smt);
  bool is_cur(const Term_* t);
  bool has_input(const Term_* t);
  const Term_* lin_init_relation() const;
  const Term_* lin_trans_relation() const;
  const Term_* lin_prop() const { return lin_property; }
  const Term_* cube2term(const Cube& cube, int step);
  const Term_* get_prop(const Cube& cube) { return term_manager->make_not(cube2term(cube, -1)); }
  const Term_* create_assumption_label(std::size_t i) { return labels_made.get(term_manager, i); }

  const std::vector<const Term_*>& get_init_lemmas() const { return init_lemmas; }
  // The lemmas asserted in the current refinement, one per instance.
  const std::vector<const Term_*>& asserted_lemmas() const { return lemmas; }
  NraRefiner& nra() { return nra_refiner; }
  NtaRefiner& nta() { return nta_refiner; }
  const std::vector<const Term_*>& get_trans_lemmas() const { return trans_lemmas; }

  // Read by the product and transcendental refiners.
  Logger* logger;
  LinearizationAbstractor* abstractor;
  ModelManager* model_manager;
  OptionsManager* options;
  TermManager* term_manager;
  const Term_* path_formula = nullptr;
  std::vector<const Term_*> bool_assignment;
  std::vector<const Term_*> reduced_assignment;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> simple_bounds;
  Unroller* unroller;
  std::unique_ptr<zolt::Environment> sat_strategy_env;
  na::RationalApproximator approximator;

 private:
  // Where a model value is read: the refinement check or the second
  // solver of the product refiner.
  enum class Source { SMT, SAT_STRATEGY };

  bool do_refine(std::size_t k);
  bool check_unsat(std::size_t k);
  void add_starting_lemma(std::size_t k);
  void collect_simp_bounds();
  void collect_bool_assignment();
  std::vector<const Term_*> get_atoms(const Term_* t);
  void extract_init_trans_lemmas(std::size_t k);
  void update_lin_model();
  void build_cex_trace(std::size_t k, Source source);
  void add_to_cex(const std::vector<const Term_*>& vars, Cube& c, std::size_t step, Source source);
  const Term_* value_in(const Term_* t, Source source);
  const Term_* eval_in(const Term_* t, std::size_t step, Source source);
  void classify(const Term_* t);

  friend class NraRefiner;
  friend class NtaRefiner;

  NraRefiner nra_refiner;
  NtaRefiner nta_refiner;
  hsh::HashMap<const Term_*, bool> is_cur_cache;
  hsh::HashMap<const Term_*, bool> has_input_cache;
  Configuration solver_config;
  std::unique_ptr<zolt::Environment> smt_env;
  const Term_* lin_property = nullptr;
  Trace cex_trace;
  // The lemmas given to the model so far, in the order given.
  hsh::HashSet<const Term_*> init_lemmas_added;
  hsh::HashSet<const Term_*> trans_lemmas_added;
  std::vector<const Term_*> init_lemmas_order;
  std::vector<const Term_*> trans_lemmas_order;
  hsh::HashSet<const Term_*> lemma_instances;
  std::vector<TheoryLit> labels;
  std::vector<const Term_*> lemmas;
  std::vector<const Term_*> init_lemmas;
  std::vector<const Term_*> trans_lemmas;
  AssumptionLabels labels_made{".lr"};
};

}  // namespace zolt::ic3

#endif
