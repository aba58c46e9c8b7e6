// The engines of the AIG collection as the framework sees them (prove one
// property, give statistics, a counterexample trace or an invariant) and
// the factory that builds them by algorithm name.
#ifndef BRENLOX_AIG_PROVER_H
#define BRENLOX_AIG_PROVER_H

#include <string>
#include <utility>
#include <vector>

#include "aig/model/opts.h"

namespace brenlox {

class Model;

// Statistics: (name, value as text) pairs in an order fixed per engine.
typedef std::vector<std::pair<std::string, std::string>> ProverStats;

// Appends a count in decimal or a time in seconds with three decimals.
void add_stat(ProverStats& stats, const std::string& name, int value);
void add_stat(ProverStats& stats, const std::string& name, unsigned value);
void add_stat(ProverStats& stats, const std::string& name, unsigned long value);
void add_stat(ProverStats& stats, const std::string& name, double value);

class Prover {
 public:
  // What an engine throws to give up a run, with a one-line message.
  class error : public Error {
   public:
    using Error::Error;
  };

  // Progress reports: called with each new search bound.
  class SearchBoundCallback {
   public:
    virtual ~SearchBoundCallback() = default;
    virtual void operator()(int bound) const = 0;
  };

  // Parameter regions found bad, and layers of the parametric searches;
  // false stops the search.
  class ParamRegionCallback {
   public:
    virtual ~ParamRegionCallback() = default;
    virtual bool operator()(const std::vector<unsigned long>& region) = 0;
    virtual bool operator()(int layer) = 0;
  };

  virtual ~Prover() = default;
  // 1 the property holds, 0 it is violated, anything else unknown.
  virtual int prove() = 0;
  virtual ProverStats get_stats() = 0;
  // The callbacks stay the caller's; an engine that uses one answers true.
  virtual bool set_search_bound_callback(const SearchBoundCallback* /*cb*/) { return false; }
  virtual bool set_param_region_callback(ParamRegionCallback* /*cb*/) { return false; }
  // -2 without a trace, -1 for a trace without a loop, else the step where
  // the loop of a lasso begins. Steps are lists of AIG literals.
  virtual int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) = 0;
  // False when the engine has no invariant to give.
  virtual bool get_final_invariant(std::vector<std::vector<unsigned long>>* out) = 0;
  virtual bool set_initial_clauses(const std::vector<std::vector<unsigned long>>& /*clauses*/) { return false; }

  // The algorithm names, in a fixed order.
  static std::vector<std::string> getnames();
  // A new engine of that name for the property, owned by the caller; null
  // for a name that is not an algorithm name.
  static Prover* get(const std::string& name, const Options& options, Model* model, unsigned long property_index);
};

}  // namespace brenlox

#endif
