#ifndef ZOLT_IC3_ENVIRONMENT_H
#define ZOLT_IC3_ENVIRONMENT_H

// The IC3 engine object behind a flat handle: the model as the caller
// builds it, the options, the working model the provers read, the prover
// of the last prove with its answer and witness, and the model exchange
// as VMT text and Horn clauses.

#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/transitionsystem.h"
#include "smt/terms/utils/logger.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
class Environment;
}

namespace zolt::ic3 {

// The working model (the base) and everything else an engine object holds.
class ProverState : public ModelManager {
 public:
  ProverState(zolt::Environment* solver, TermManager* tm);
  ~ProverState();

  // Makes the prover of the next prove, or keeps the last one when the
  // options ask for incremental BMC, and clears the last answer.
  void reset();

  // The solver instance the handle was made over; its termination test
  // reaches every solver of the provers.
  zolt::Environment* solver;
  Logger logger;
  OptionsManager options;
  int mode = -1;
  std::unique_ptr<Prover> prover;
  bool initialised = false;
  TransitionSystem model;
  lbool result = l_Undef;
  int result_property = -1;
  Prover::Trace witness_lits;
  int loopback = -1;
  double prove_time = 0;
  uint64_t prove_memory = 0;
  std::unique_ptr<Prover::LearntInfo> learnt;
  // Not owned: the flat interface keeps the adapters.
  const Prover::SearchBoundCallback* search_bound_cb = nullptr;
  Prover::ParamRegionCallback* param_region_cb = nullptr;
};

class Environment {
 public:
  enum PropKind { PROP_INVALID = 0, PROP_INVAR = 1, PROP_LIVE = 2 };
  enum Mode {
    MODE_IC3 = 0,
    MODE_IC3_ABSTRACT = 1,
    MODE_PARAMS = 2,
    MODE_PARAMS_ABSTRACT = 3,
    MODE_BMC = 4,
    MODE_CTIGAR = 5,
    MODE_KINDUCTION = 6,
  };

  explicit Environment(zolt::Environment* solver);
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  void set_verbosity(uint64_t level);
  void set_option(const std::string& name, const std::string& value);
  void parse_options(const std::string& text);
  std::string options_help();

  // Building the model.
  void add_state_var(const Term_* cur, const Term_* next);
  void set_init(const Term_* f);
  void set_trans(const Term_* f);
  // The index of the new property.
  std::size_t add_property(const Term_* f, int kind);
  void add_init_constraint(const Term_* f);
  void add_step_constraint(const Term_* f, int step);
  void add_trans_constraint(const Term_* f);
  void add_param(const Term_* p);
  void add_predicate(const Term_* p);
  void set_kzeno_time_var(const Term_* v);
  void set_kzeno_bound(uint64_t index, const Term_* bound);
  void add_diverging_var_predicate(const Term_* var, const Term_* pred);
  void set_search_bound_callback(const Prover::SearchBoundCallback* cb);
  void set_param_region_callback(Prover::ParamRegionCallback* cb);

  void initialize(int mode);
  // True when the property holds, false when it is violated.
  bool prove(uint64_t index);

  // The witness of the last decided prove as groups of terms, each ended
  // by a null term, and one more null after the last group.
  std::vector<const Term_*> witness();
  int witness_loopback();
  std::pair<const Term_*, const Term_*> witness_klive_data();
  std::vector<const Term_*> witness_diverging_vars();
  Prover::Stats stats();

  // Reading the model back.
  std::size_t num_state_vars();
  std::pair<const Term_*, const Term_*> get_state_var(uint64_t index);
  const Term_* get_init();
  const Term_* get_trans();
  std::size_t num_properties();
  const Term_* get_property(uint64_t index);
  int get_property_kind(uint64_t index);
  std::size_t num_params();
  const Term_* get_param(uint64_t index);
  std::size_t num_predicates();
  const Term_* get_predicate(uint64_t index);

  // A new record owned by the caller, or null.
  Prover::LearntInfo* get_learnt_info();
  void set_learnt_info(const Prover::LearntInfo* info);

  // The model as VMT text and as Horn clauses; nothing is written on a
  // failure. from_vmt replaces the model by the one read.
  void to_vmt(std::ostream& out);
  void from_vmt(std::istream& in);
  void to_horn(std::ostream& out);

 private:
  ProverState* checked_state() const;
  // The state for a constraint: initialised, and the formula given.
  ProverState* constraint_state(const Term_* f) const;
  // Puts the environment's witness builder first in the working model's
  // chain: the abstract one or the one over the visible variables.
  static void install_witness_builder(ProverState* s);

  ProverState* state_;
};

}  // namespace zolt::ic3

#endif
