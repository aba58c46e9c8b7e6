#ifndef ZOLT_IC3_OPTIONSMANAGER_H
#define ZOLT_IC3_OPTIONSMANAGER_H

// The settings of the IC3 engine: one record per option section, read by
// the provers, filled from built-in defaults, option text and single
// settings, and the five SMT solver configurations derived from them, one
// per job the engine runs the solver for.

#include "ic3/core/ic3solver.h"
#include "smt/terms/utils/configuration.h"
#include "smt/terms/utils/configurationsetter.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/optparse.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace zolt::ic3 {

// Section ic3core: the generic IC3 loop and the solver it runs on.
struct IC3CoreOptions {
  bool use_relind = true;
  bool try_norelind = false;
  bool short_cex = false;
  bool use_ctg = false;
  int genmodel_maxfail = 2;
  int genmodel_maxiter = 32;
  bool genmodel_dr = false;
  std::string solver = "zoltrix";
  int solve_approx_limit = 0;
  int max_frames = 0;
  int indgen_down_maxfail = 3;
  int indgen_maxiter = 0;
  bool debug_check_witness = false;
  // 0 off; 1 reduce the invariant; above 1 the reducer's stronger mode.
  int reduce_inv = 0;
};

struct SmtPreimageOptions {
  bool preimage_use_qelim = true;
  bool preimage_split_eq = true;
  int preimage_diseq_mode = 0;
  int preimage_qelim_maxpivots = 1000;
  bool preimage_use_vts = true;
};

struct SmtGeneralizerOptions {
  bool cubegen_use_itp = true;
};

// Section ic3smt: the SMT IC3 prover with its pre-image and generaliser.
struct IC3SmtOptions : SmtPreimageOptions, SmtGeneralizerOptions {
  bool cube_semsub = true;
};

struct AbsRefinerOptions {
  bool refine_consider_trace = true;
  bool refine_minimize_preds = true;
  int max_init_preds = 0;
  int refine_minimize_preds_maxiter = 1;
  int refine_minimize_preds_maxfail = 1;
  int refinement_mode = 0;
};

// Section varnic: implicit predicate abstraction.
struct IC3SmtAbsOptions : AbsRefinerOptions {
  bool add_initial_reset = false;
  bool make_simple_property = false;
  bool abstract_bool_vars = true;
  bool abstract_cex = false;
};

struct ParamRegionOptions {
  // Regions are projected by Fourier-Motzkin elimination, else by
  // model-based virtual term substitution. No key sets it.
  bool use_fm_elim = true;
  int param_blktrace_maxlen = 0;
  int param_blktrace_maxpiv = 0;
  bool param_minreg = true;
  bool param_monotonic = false;
  bool param_monotonic_layering = false;
  // -1: no bound (the key itself takes only non-negative values).
  int param_monotonic_atmost = -1;
};

// Section ic3param: parameter synthesis.
struct IC3SmtParamOptions : ParamRegionOptions {
  bool param_blk_ptrace = true;
  bool param_blk_preg_qflush = false;
};

// Section ctigar.
struct CTIGAROptions {
  int refine_caf_threshold = 3;
  bool refine_add_extra_preds = true;
  bool use_lifting = true;
  int max_init_preds = 0;
  int refine_max_steps = 1;
};

// Section kind: k-induction.
struct KInductionOptions {
  bool use_abstraction = false;
  int max_k = 0;
};

// Section horn: reading constrained Horn clauses.
struct HornClausesOptions {
  int optimization_level = 2;
};

// Section live: liveness in IC3 and BMC.
struct LivenessOptions {
  int mode = 2;
  bool l2s_use_ranking = true;
  bool l2s_use_klive = true;
  int l2s_max_unroll = 10;
  int l2s_max_lassos = 20;
  bool l2s_eager_refine = true;
  bool l2s_use_bmc = true;
  bool l2s_refine_ranktemplates = true;
  bool klive_use_bmc = false;
  // The depth of one lasso search made before K grows, when IC3 has not
  // proved the property within a few frames (0: none).
  int klive_bmc_first_k = 0;
  // Live properties of a model with a k-zeno time variable are set up for
  // k-zeno, else for plain k-liveness. No key sets it.
  bool use_kzeno = true;
  int klive_min_k = 0;
  int klive_max_k = 0;
  int kzeno_increment = -1;
  int kzeno_increment_frequency = -1;
  bool klive_use_counter = true;
};

// Section bmc.
struct BmcOptions {
  bool use_kliveness = false;
  bool incremental = false;
  int max_k = 0;
};

// Section linearization: abstraction of non-linear and transcendental
// arithmetic and its refinement.
struct LinearizationOptions {
  int refine_mode = 0;
  // Bit set of the groups of initial axioms, all thirteen by default.
  int refine_add_initial_axioms = 8191;
  bool refine_monotone = true;
  bool refine_tangent = true;
  bool refine_tangent_triple = true;
  bool refine_tangent_rounding = true;
  bool refine_tangent_frontier = true;
  bool refine_secant = true;
  bool refine_preprocess_bounds = true;
  bool refine_sat_strategy = true;
  bool refine_sat_strategy_reduced_assignment = true;
  bool refine_reduced_assignment = false;
  bool refine_axioms_unsatcore = true;
  bool refine_reduce_axioms = true;
  bool refine_reuse_axioms = true;
  int refine_rational_approx = 0;
  int refine_trig_initial_precision = 1;
  int refine_exp_initial_precision = 1;
};

// What a component that makes a solver takes from the manager: the
// adapter's settings and the configuration of its job, its own copy.
struct ZoltrixOptions : IC3SatSolverOptions {
  ZoltrixOptions() = default;
  ZoltrixOptions(const ZoltrixOptions& other);
  ZoltrixOptions& operator=(const ZoltrixOptions& other);

  Configuration config;
};

class OptionsManager : public ConfigurationSetter {
 public:
  // The jobs of the solver, each with a configuration of its own.
  enum ZoltrixMode { SOLVER = 0, QELIM = 1, ITP = 2, ITPGEN = 3, IC3SOLVER = 4 };
  static constexpr int NUM_MODES = 5;

  OptionsManager();
  ~OptionsManager() override;

  // Records one setting; for a solver section ("zoltrix" or a job's) it is
  // checked at the next update_options, for an IC3 section now.
  void set_option(const std::string& section, const std::string& key, const std::string& value);

  // Read an option text and bring the records and configurations up to
  // date; false when anything failed. A file that cannot be read fails; an
  // empty file name stands for an empty text.
  bool load(std::istream& in);
  bool load(const std::string& file_name);

  // Copies every setting into the records and derives the configurations;
  // features is the model's feature word (0: not classified).
  void update_options(unsigned features);

  void print_help(std::ostream& out, bool ic3, bool zoltrix);

  const IC3CoreOptions& ic3core() const { return ic3core_; }
  const IC3SmtOptions& ic3smt() const { return ic3smt_; }
  const IC3SmtAbsOptions& varnic() const { return varnic_; }
  const IC3SmtParamOptions& ic3param() const { return ic3param_; }
  const CTIGAROptions& ctigar() const { return ctigar_; }
  const KInductionOptions& kind() const { return kind_; }
  const HornClausesOptions& horn() const { return horn_; }
  const LivenessOptions& live() const { return live_; }
  const BmcOptions& bmc() const { return bmc_; }
  const LinearizationOptions& linearization() const { return linearization_; }
  // A prover that changes a setting for one call of another restores it
  // (see OptionOverride); the next update_options rewrites every record.
  IC3SmtAbsOptions& varnic() { return varnic_; }
  IC3SmtOptions& ic3smt() { return ic3smt_; }
  LivenessOptions& live() { return live_; }
  BmcOptions& bmc() { return bmc_; }

  // The settings for a solver of the job, copied: the copy stays what it
  // is whatever the manager does afterwards.
  ZoltrixOptions zoltrixopts(ZoltrixMode mode) const;
  // The name of a job's configuration, also its section's name.
  static const char* config_name(ZoltrixMode mode);

  // Puts the solver's defaults in place of the five configurations.
  void reset();

 private:
  template <class F>
  void for_each_section(F&& f);

  void initialize_ic3_options();
  void initialize_zolt_options();
  void update_ic3_options(unsigned features);
  void update_zolt_options(ZoltrixMode mode, unsigned features);
  void do_parse_config(const char* section);
  void activate_zolt_config(const std::string& name);
  static void init_config(Configuration* config, ZoltrixMode mode, unsigned features);
  static void finish_config(Configuration* config, ZoltrixMode mode, unsigned features);

  IC3CoreOptions ic3core_;
  IC3SmtOptions ic3smt_;
  IC3SmtAbsOptions varnic_;
  IC3SmtParamOptions ic3param_;
  CTIGAROptions ctigar_;
  KInductionOptions kind_;
  std::unique_ptr<Configuration> configs_[NUM_MODES];
  // The adapter's reset frequency handed out with every configuration.
  int reset_frequency_ = 1000;
  HornClausesOptions horn_;
  LivenessOptions live_;
  BmcOptions bmc_;
  LinearizationOptions linearization_;
  hsh::HashMap<std::string, OptionParser> section_parsers_;
};

// Sets a field of an option record for the life of the guard and puts the
// old value back on every way out.
template <class T>
class OptionOverride {
 public:
  OptionOverride(T& field, T value) : field_(field), saved_(field) { field_ = value; }
  ~OptionOverride() { field_ = saved_; }
  OptionOverride(const OptionOverride&) = delete;
  OptionOverride& operator=(const OptionOverride&) = delete;

 private:
  T& field_;
  T saved_;
};

}  // namespace zolt::ic3

#endif
