// The settings of the AIG engine collection: one field per option, and the
// table that names them, sets and reads them as text and prints their help.
#ifndef BRENLOX_AIG_OPTS_H
#define BRENLOX_AIG_OPTS_H

#include <cstring>
#include <exception>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace brenlox {

// What the AIG layers throw: a one-line message.
class Error : public std::exception {
 public:
  explicit Error(const std::string& msg) : message(msg) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;
};

// The values apart from the table that names them: a copy of a record
// copies these and builds a table over its own fields.
struct OptionValues {
  int verb = 0;
  int seed = 42;
  // "-a": the engine the factory builds.
  std::string algorithm = "ic3";
  // "-s": the SAT solver's factory name.
  std::string solver = "tinsat";
  bool ic3_relind = true;
  bool ic3_stack = false;
  int ic3_unroll = 4;
  int ic3_sat_reset = -1;
  int ic3_max_solvers = 1;
  // "-sat-preproc": let solvers that can preprocess do so.
  bool sat_preproc = true;
  // "-cnf-algo": the simple conversion instead of the cut-based one.
  bool cnf_algo = false;
  int ic3_indgen_order = 1;
  bool ic3_indgen_mic = false;
  int ic3_indgen_mic_up = -1;
  bool ic3_indgen_mic_ctg = true;
  int ic3_indgen_mic_down = 3;
  bool ic3_indgen_mic_cubegen = false;
  bool ic3_indgen_mic_iter = false;
  bool ic3_indgen_iter_single = false;
  bool ic3_cubegen = true;
  int ic3_cubegen_maxfail = 2;
  int ic3_cubegen_maxiter = 32;
  bool ic3_indgen_core = true;
  // "-bmc-mindepth" and "-maxdepth" (0: no bound) of the bounded searches.
  int bmc_mindepth = 0;
  int maxdepth = 0;
  // "-bmc-incr-unroll": BMC adds a copy of the transition clauses per step
  // instead of unrolling the formulas in the graph.
  bool bmc_incr_unroll = true;
  bool aic3_ref_bmc = true;
  int aic3_ref_bmc_maxiter = 1;
  bool full_cex = true;
  int simpl = 0;
  int simpl_td = 0;
  int simpl_td_min = 0;
  int simpl_td_factor = 100;
  int simpl_ve_sat = 0;
  int simpl_ve_max_iter = 20;
  int simpl_ve_sat_max_calls = 1000;
  bool ic3_klive_bmc = true;
  int ic3_klive_max = 0;
  int simpl_live_extract = 0;
  int simpl_live_extract_max = 0;
  int ic3_sat_approx = 0;
  int itp_bad_window = 3;
  int l2s_kind = 0;
  std::string paramic3_params_list;
  bool paramic3_monotonic = false;
  int paramic3_monotonic_layering = 0;
  // Below 0: no bound.
  int paramic3_monotonic_atmost = -1;
  int parambmc_maxdepth = 0;
  std::string paramic3_params_prob;
  double paramic3_params_prob_err = 0;
  int paramic3_params_prob_interval = 1000;
  bool paramic3_params_monotonic_preferred = true;
  bool paramic3_card_adder = false;
  int rarity_frame_num = 20;
  int rarity_round_num = 0;
  int rarity_restarts = 0;
  bool rarity_relenc_opt = false;
  // "-live-single-fairness-encoding": how the model folds several fairness
  // conditions into one (0 with a free reset input, 1 and 2 without, 2 in
  // a fixed order).
  int live_single_fairness_encoding = 0;
  int live_extract_encoding = 0;
  bool reduce_inv = false;
  // Settings without an option name.
  // Ternary-simulation steps after which the simulation abstracts states.
  int tsim_abstract_after = 200;
  // The steps that temporal decomposition cuts off are checked by BMC
  // instead of being folded into the property.
  bool td_prefix_bmc = true;
};

class Options : public OptionValues {
 public:
  class error : public Error {
   public:
    using Error::Error;
  };

  Options();
  Options(const Options& other);
  Options& operator=(const Options& other);
  ~Options() = default;

  void add_opt(int& field, const char* name, const char* help);
  void add_opt(bool& field, const char* name, const char* help);
  void add_opt(double& field, const char* name, const char* help);
  void add_opt(std::string& field, const char* name, const char* help);
  void add_alias(const char* name, const char* alias);

  // Sets one option from its text, or throws `error`; always true.
  bool set(const std::string& name, const std::string& value);
  std::string get(const std::string& name) const;
  // Name-value pairs as on a command line; the arguments `set` did not take.
  std::vector<std::string> parse(const std::vector<std::string>& args);
  std::vector<std::string> parse(int argc, const char** argv);
  // The help of every option, with the built-in defaults.
  void print_help(std::ostream& os, const std::string& header) const;

 private:
  enum Kind { INT = 0, BOOL = 1, TEXT = 2, DOUBLE = 3 };
  struct OptElem {
    Kind kind;
    void* field;
    const char* help;
  };
  struct OptName_lt {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
  };

  void add_elem(Kind kind, void* field, const char* name, const char* help);
  void register_options();
  const OptElem* find(const std::string& name) const;

  std::vector<OptElem> table_;
  // Primary name -> position + 1, alias -> -(position + 1).
  std::map<const char*, int, OptName_lt> names_;
};

}  // namespace brenlox

#endif
