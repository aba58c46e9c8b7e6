#ifndef ZOLT_OPT_OPTSEARCH_H
#define ZOLT_OPT_OPTSEARCH_H

// The search of one objective: it owns the objective, keeps the outcome so
// far, proposes linear steps (better than the optimum found) and binary
// steps (better than a pivot between the bounds), turns step formulas into
// cached literals of the CDCL engine, counts its steps, holds a counted
// reference to the model store of its last optimum, and writes its log and
// its report line. Everything that depends on the objective's sort is left
// to the subclasses.

#include "smt/dpll/dpllclause.h"
#include "smt/dpll/searchobjective.h"
#include "smt/opt/objective.h"
#include "smt/opt/optsearchstats.h"
#include "smt/preprocessing/modelstore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class Configuration;
class DpllSolver;
class Environment;
class Logger;
class SmtLib2TermPrinter;
class TermManager;
class Term_;

namespace opt {
class OptEnvironment;
class OptSearch;
using OptSearchIterator = std::vector<OptSearch*>::iterator;
}  // namespace opt

// The callback of the user of an optimising instance: the first form hears
// of the Pareto points, the second of every model a search stores.
class OptModelFoundHook {
 public:
  virtual ~OptModelFoundHook();
  virtual bool operator()(opt::OptSearchIterator first, opt::OptSearchIterator last, ModelStore::ModelIterator begin,
                          ModelStore::ModelIterator end) const;
  virtual bool operator()(opt::OptSearch* search) const;
};

namespace opt {

class OptSearch : public SearchObjective {
 public:
  enum search_step { STEP_LINEAR = 0, STEP_BINARY = 1 };
  enum search_status {
    STATUS_UNKNOWN = 0,
    STATUS_SAT_PARTIAL = 1,
    STATUS_SAT_APPROX = 2,
    STATUS_SAT_OPTIMAL = 3,
    STATUS_UNSAT = 4
  };
  enum api_code : int { API_OPTIMUM = 0, API_LOWER = 1, API_UPPER = 2, API_ERROR = 3 };

  // The search takes over objective once it is built; when the
  // construction fails the objective stays the caller's.
  OptSearch(Environment* env, const Objective* objective);
  OptSearch(const OptSearch&) = delete;
  OptSearch& operator=(const OptSearch&) = delete;

  virtual void reset();
  virtual bool search_should_start() const;
  virtual bool search_had_some_progress() const;
  virtual bool search_was_sat() const;
  virtual bool search_should_continue() const;
  virtual void search_impose_limit_on_sat_steps(unsigned long n);
  virtual bool theory_solver_enabled() const = 0;
  virtual void search_start() = 0;
  virtual search_step search_propose_next_step() = 0;
  virtual void search_step_start(search_step kind);
  virtual void search_step_unsat_pivot() = 0;
  virtual void search_step_unsat() = 0;
  virtual void search_step_sat(bool rebuild) = 0;
  virtual const Term_* search_get_linear_step_term(bool previous) const;
  virtual dpll::Lit search_get_linear_step_lit(bool previous);
  virtual const Term_* search_get_binary_step_term(bool previous) const;
  virtual dpll::Lit search_get_binary_step_lit(bool previous);
  virtual bool is_bounded() const = 0;
  virtual bool is_lower_bounded() const = 0;
  virtual bool is_upper_bounded() const = 0;
  virtual void candidate_optimum_store(const Term_* value) = 0;
  virtual void candidate_optimum_store();
  virtual bool candidate_optimum_valid() const;
  virtual void candidate_optimum_discard();
  virtual bool value_is_unbounded(api_code code) const = 0;
  virtual bool value_is_minus_inf(api_code code) const = 0;
  virtual bool value_is_plus_inf(api_code code) const = 0;
  virtual bool value_is_strict(api_code code) const = 0;
  // The sign of the infinitesimal part: -1, 0 or 1.
  virtual int value_get_epsilon(api_code code) const = 0;
  virtual const Term_* value_to_term(api_code code, const Term_* inf, const Term_* eps) const = 0;
  virtual std::string value_to_str(api_code code) = 0;
  virtual const Term_* make_equal(const Term_* v) const = 0;
  virtual const Term_* make_worse_than(const Term_* v) const = 0;
  virtual const Term_* make_not_worse_than(const Term_* v) const = 0;
  virtual const Term_* make_better_than(const Term_* v) const = 0;
  virtual const Term_* make_not_better_than(const Term_* v) const = 0;
  // Offers the model of the last check to every search of the range that
  // can still take it: a search without a model takes any, one with a
  // model only a model that satisfies its improving literal.
  virtual void distribute_modelstore_values(OptSearchIterator first, OptSearchIterator last, bool rebuild,
                                            bool skip_self);
  virtual ~OptSearch();

  virtual bool has_solution() const = 0;
  // An optimum is recorded and the bounds have met, or the threshold holds.
  virtual bool has_reached_goal() const = 0;

  // The factories' way to build a search S over objective: when the
  // construction fails no search owns the objective, so it is deleted here.
  template <class S, class... Args>
  static S* create(Environment* env, const Objective* objective, Args&&... args) {
    try {
      return new S(env, objective, std::forward<Args>(args)...);
    } catch (...) {
      delete objective;
      throw;
    }
  }

  static void reset(OptSearchIterator first, OptSearchIterator last);

  const Objective* get_objective() const { return objective; }
  ModelStore* get_model() { return model; }
  void reset_model();
  void store_model(bool rebuild);
  void set_partial_model_handler(OptModelFoundHook* hook) { partial_model_handler = hook; }
  static void set_partial_model_handler(OptModelFoundHook* hook, OptSearchIterator first, OptSearchIterator last);

  // References are kept by the holders of the search: the creator holds the
  // first; the holder that drops the last one deletes the search.
  void add_reference() { ++refcount; }
  static void release(OptSearch* search);
  uint64_t get_refcount() const { return refcount; }

  int get_status() const { return status; }
  const OptSearchStats& get_stats() const { return stats; }

  // Texts: the cost term, the objective's term, the bounds and the report
  // line of the result.
  std::string label();
  std::string obj_fun();
  std::string interval_to_str();
  std::string to_str();

 protected:
  virtual bool compute_pivot() = 0;
  virtual bool abs_threshold_condition() const;
  virtual const Term_* make_better_than_optvalue(bool previous) const = 0;
  virtual const Term_* make_better_than_pivot(bool previous) const = 0;
  virtual bool adaptive_heuristic_requires_linear_step() const;
  virtual void log_search_start();
  virtual void log_search_step_start();
  virtual void log_search_step_learn_pivot(const Term_* pivot_term);
  virtual void log_search_step_unsat();
  virtual void log_search_step_sat();
  virtual void log_search_terminated();
  virtual void log_update_lower_bound();
  virtual void log_update_upper_bound();
  virtual std::string log_additional_info();
  virtual dpll::Lit term_to_lit(const Term_* t) const;

  void init();
  void do_search_start();
  void do_search_step_start(search_step kind);
  void do_search_step_unsat_pivot();
  void do_search_step_unsat();
  void do_search_step_sat();
  void do_check_termination();
  // The step the settings' strategy chooses (the rule every subclass's
  // search_propose_next_step applies after its own questions).
  search_step propose_step_by_strategy();
  // Raises "Unrecognized code value." for a code outside API_OPTIMUM ..
  // API_ERROR; every operation that takes a code calls it first.
  static void check_code(api_code code);
  // A subclass whose own construction fails gives the objective back to
  // the caller before the base destructor runs.
  void disown_objective() { objective = nullptr; }
  std::string print_term(const Term_* t);

  // The measure of the adaptive strategy, kept alike for every theory: the
  // engine's conflicts spent in linear and in binary steps (from 1, so that
  // a rate never divides by zero) and the engine's count when the last
  // step ended.
  enum step_charge { CHARGED_NONE, CHARGED_LINEAR, CHARGED_BINARY };
  uint64_t engine_conflicts() const;
  void reset_step_conflicts();
  // Charges the conflicts since the last step to the satisfiable step just
  // taken and says which kind it was: the first model of a linear search
  // narrows an infinite side and measures nothing.
  step_charge charge_sat_step();
  // Charges them to the binary step whose pivot was refuted.
  void charge_unsat_pivot();
  uint64_t lin_conflicts = 1;
  uint64_t bin_conflicts = 1;
  uint64_t last_conflicts = 0;

  Environment* env;
  OptEnvironment* opt_env = nullptr;
  const Configuration* config = nullptr;
  DpllSolver* dpll = nullptr;
  TermManager* mgr = nullptr;
  Logger* logger = nullptr;
  std::unique_ptr<SmtLib2TermPrinter> printer;
  int status = STATUS_UNKNOWN;
  int step = STEP_LINEAR;
  int strategy = 1;
  uint64_t unsat_pivot_steps = 0;
  bool log_enabled = false;
  bool started = false;
  ModelStore* model = nullptr;
  const Objective* objective;
  OptSearchStats stats;
  uint64_t sat_step_limit = 0;
  uint64_t sat_steps_at_limit = 0;
  struct CachedLit {
    bool valid = false;
    dpll::Lit literal = dpll::lit_Undef;
  };
  // 0: linear step, last optimum; 1: linear step, optimum before it;
  // 2 and 3: binary step with the flag false and true.
  CachedLit step_lit_cache[4];
  bool candidate_valid = false;
  OptModelFoundHook* partial_model_handler = nullptr;
  uint64_t refcount = 1;

 private:
  void write_log(const std::string& tail);
  void clear_step_lit_cache();
};

}  // namespace opt
}  // namespace zolt

#endif
