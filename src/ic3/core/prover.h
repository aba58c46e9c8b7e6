#ifndef ZOLT_IC3_PROVER_H
#define ZOLT_IC3_PROVER_H

// The interface every IC3 engine prover offers the environment, the
// engine's error with its code, the operating modes, the choice of a
// prover from the mode and the model's features, and the version texts.

#include "ic3/core/ic3result.h"
#include "smt/dpll/dpllclause.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"

#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
class Logger;
}

namespace zolt::ic3 {

class ModelManager;
class OptionsManager;

class Prover {
 public:
  // A failure of the engine with the code the flat interface returns
  // (zolt_ic3_result).
  class error : public Exception {
   public:
    error(const std::string& message, int code) : Exception(message), code_(code) {}
    int code() const { return code_; }

   private:
    int code_;
  };

  // Told each bound a prover finished without an answer.
  class SearchBoundCallback {
   public:
    virtual ~SearchBoundCallback() = default;
    virtual void operator()(int bound) const = 0;
  };

  // Told the parameter regions, and the layers, that parameter synthesis
  // finds; false stops the search.
  class ParamRegionCallback {
   public:
    virtual ~ParamRegionCallback() = default;
    virtual bool operator()(const Term_* region) = 0;
    virtual bool operator()(int layer) = 0;
  };

  // What one prover learnt that a later one may start from.
  class LearntInfo {
   public:
    virtual ~LearntInfo() = default;
    virtual LearntInfo* clone() const = 0;
  };

  using Trace = std::vector<std::vector<TheoryLit>>;
  using Stats = std::vector<std::pair<std::string, std::string>>;

  Prover() = default;
  Prover(const Prover&) = delete;
  Prover& operator=(const Prover&) = delete;
  virtual ~Prover() = default;

  // True when property index holds, false when it is violated, undefined
  // without an answer.
  virtual lbool prove(int index) = 0;
  virtual void get_counterexample_diverging_vars(std::vector<const Term_*>&) {}
  // Fills the states of the last counterexample; the state a lasso loops
  // back to, -1 without a loop, -2 when no trace can be built.
  virtual int get_counterexample_trace(Trace* out) = 0;
  // Fills the clauses of the last proof's inductive invariant.
  virtual bool get_final_invariant(Trace* out) = 0;
  virtual Stats get_stats() = 0;
  virtual void set_search_bound_callback(const SearchBoundCallback* cb) = 0;
  virtual bool set_param_region_callback(ParamRegionCallback*) { return false; }
  // The prover copies what it needs; the argument stays the caller's.
  virtual void set_learnt_info(LearntInfo*) {}
  // A new record owned by the caller; null without one.
  virtual LearntInfo* get_learnt_info() { return nullptr; }

  // Whether the class takes parameter-region callbacks and learnt
  // information; the environment calls those operations only then.
  virtual bool supports_param_region_callback() const { return false; }
  virtual bool supports_learnt_info() const { return false; }
};

// Appends (name, value) to a statistics list, the value in fixed notation
// with three decimals for a real and in plain digits for an integer.
template <class T>
void add_stat(Prover::Stats& stats, const std::string& name, const T& value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(3) << value;
  stats.emplace_back(name, text.str());
}

struct ProverMode {
  enum Mode : int { IC3 = 0, IC3_ABSTRACT = 1, PARAMS = 2, PARAMS_ABSTRACT = 3, BMC = 4, CTIGAR = 5, KINDUCTION = 6 };
};

// A new prover for the mode and the model's features, owned by the
// caller. Features no prover of the mode handles, and provers not built,
// are refused with a zolt::Exception.
Prover* new_ic3_prover(Logger& logger, ModelManager* mm, OptionsManager* opts, ProverMode::Mode mode);

// The engine's version text, and the source revision identifier alone.
std::string get_version();
std::string get_version_id();

}  // namespace zolt::ic3

#endif
