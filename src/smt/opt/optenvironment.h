#ifndef ZOLT_OPT_OPTENVIRONMENT_H
#define ZOLT_OPT_OPTENVIRONMENT_H

// The solver instance that optimises: besides formulas it takes objective
// searches, weighted soft formulas and objective backtrack points, and a
// check with objectives runs the engine that the optimisation settings
// choose (box, lexicographic or Pareto) over all asserted searches. It
// owns the searches' stack, their factory, the engines and the
// pseudo-Boolean manager, tells them of every change to what is asserted,
// builds the counted model stores the searches keep of their optima, and
// records its calls with the optimising tracer when the debug options ask
// for a trace.

#include "smt/api/environment.h"
#include "smt/opt/optsearchfactory.h"
#include "smt/opt/optsearchstack.h"

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace zolt::dpll {
class MaxSatInterface;
}

namespace zolt::opt {

class BoxEngine;
class Engine;
class IteLexEngine;
class LemLiftEngine;
class MaxResEngine;
class OptNotify;
class ParetoGiaEngine;
class ParetoLexEngine;
class PBManager;
class UniLexEngine;

namespace detail {

// The record the instance is built on: the caller's with model generation
// on and top-level propagation off. It comes first among the bases, so
// that the base instance copies it rather than the caller's record, which
// stays as the caller left it.
class PreparedConfiguration {
 protected:
  explicit PreparedConfiguration(const Configuration* config);
  Configuration prepared;
};

}  // namespace detail

class OptEnvironment : private detail::PreparedConfiguration, public Environment {
 public:
  using NotifyIterator = std::vector<OptNotify*>::iterator;

  // Builds the instance on its own copy of config with model generation
  // on and top-level propagation off; the caller's record is not written.
  explicit OptEnvironment(Configuration* config);
  // Shares the caller's term manager and takes config as it is.
  OptEnvironment(Configuration* config, TermManager* manager);
  ~OptEnvironment() override;

  void assert_formula(const Term_* term) override;
  int check() override;
  int allsat(const AllSatModelFoundHook* hook, const std::vector<const Term_*>& important) override;
  void init() override;
  void do_reset() override;
  void reset_after_interrupted() override;

  // Objectives: each search made is the caller's (one reference), and is
  // not asserted. make_maxmin of no term answers null.
  virtual OptSearch* make_minimize(const Term_* term, const std::string& id, bool is_signed);
  virtual OptSearch* make_maximize(const Term_* term, const std::string& id, bool is_signed);
  virtual OptSearch* make_minmax(const std::vector<const Term_*>& terms, const std::string& id, bool is_signed);
  virtual OptSearch* make_maxmin(const std::vector<const Term_*>& terms, const std::string& id, bool is_signed);
  virtual void assert_optsearch(OptSearch* search);
  // Gives back the caller's reference; an asserted search stays asserted.
  virtual void destroy_optsearch(OptSearch* search);
  virtual void assert_soft_formula(const Term_* formula, const Term_* weight, const std::string& id);
  virtual void get_objectives(std::ostream& out);
  // index is taken modulo the number of asserted searches (-1: the last).
  virtual void load_objective_model(int index);
  virtual void load_objective_model(OptSearch* search, bool force);
  virtual OptSearchIterator optsearch_begin() { return objectives.begin(); }
  virtual OptSearchIterator optsearch_end() { return objectives.end(); }
  virtual void push_obj_backtrack_point();
  virtual void pop_obj_backtrack_point();
  virtual void set_maxsat_interface(dpll::MaxSatInterface* maxsat);
  virtual void set_pareto_model_handler(OptModelFoundHook* hook);
  virtual void set_partial_model_handler(OptModelFoundHook* hook);
  virtual bool is_optimizing() const { return optimizing; }
  // The models optimal for every objective (lexicographic mode, or one
  // objective), enumerated inside a backtrack point of their own.
  virtual int do_allsat(const AllSatModelFoundHook* hook, const std::vector<const Term_*>& important);
  // The model store of the last check with one reference for the caller,
  // computed when it was not; reset drops the cached store first.
  virtual ModelStore* build_model_store(bool reset);
  virtual NotifyIterator notify_begin() { return listeners.begin(); }
  virtual NotifyIterator notify_end() { return listeners.end(); }

  // Engine entry points.
  int do_box_optimize(OptSearchIterator first, OptSearchIterator last);
  int do_lex_optimize(OptSearchIterator first, OptSearchIterator last);
  int do_par_optimize(OptSearchIterator first, OptSearchIterator last);
  int do_pareto_lex_optimize(OptSearchIterator first, OptSearchIterator last);
  int do_maxres_optimize(OptSearchIterator it);
  int do_lemlift_optimize(OptSearchIterator it);
  int do_obvbs_optimize(OptSearchIterator it);
  int do_obvwa_optimize(OptSearchIterator it);
  int do_ofpbs_optimize(OptSearchIterator it);
  int do_ofpbls_optimize(OptSearchIterator it);
  int do_check_optimize();
  // Opens the trace stream and attaches the optimising tracer, SMT-LIB 2
  // or C (the constructors call it). The trace file is made anew: an
  // existing file or a link in its place refuses the trace.
  void init_api_tracer();

  // What the engines need of the instance besides its public operations.
  // Asks the single-objective engines in turn (MaxRes, lemma lifting, the
  // bit-vector and the floating-point bit searches) whether they claim the
  // search at it; the first that does optimises it, and its answer comes
  // back with *claimed set.
  int single_objective_optimize(OptSearchIterator it, bool* claimed);
  // Makes store (which may be null) the instance's model, with a
  // reference of its own.
  void install_model_store(ModelStore* store);
  void mark_interrupted() { interrupted = true; }
  // The settings an engine changes for the time of its own check.
  Configuration* mutable_config() { return &config; }
  // The pseudo-Boolean manager raises the flag around its own operations.
  void set_optimizing(bool on) { optimizing = on; }
  // The instance's backtrack points; outside an optimisation they close
  // the definitions frame of the soft formulas first, so that a point of
  // the caller's never lies inside it.
  void push_backtrack_point();
  void pop_backtrack_point();
  // The value of t in the instance's model, computed when it was not;
  // raises when there is no model or it has no value for t.
  const Term_* current_value(const Term_* t);
  // A fresh Boolean constant under an internal name made unique from
  // name.
  const Term_* make_label(const std::string& name);
  // Randomises the order of a range: each position from the second on
  // swaps with a position drawn at or before it. The draws come from a
  // generator seeded with random_seed, so runs repeat.
  void shuffle(OptSearchIterator first, OptSearchIterator last);
  PBManager* get_pb_manager() const { return pb_manager; }
  OptSearchFactory& get_factory() { return factory; }
  // Null when top-level propagation is off.
  ToplevelPropagator* get_toplevel_propagator() const { return toplevel_propagator; }

 protected:
  // The MaxSAT solver's sink while lemma lifting has one.
  DpllClauseSink* make_clause_sink() override;

 private:
  // It drives the instance's own check with its search in place of the
  // CDCL search.
  friend class LemLiftEngine;

  void construct_members();
  void destroy_members();
  template <class F>
  void notify(F f);
  // Recovers from an interrupted check before the instance is changed.
  void recover();

  OptSearchStack objectives;
  OptSearchFactory factory;
  bool optimizing = false;
  bool clear_objectives_on_reset = true;
  BoxEngine* box_engine = nullptr;
  UniLexEngine* unilex_engine = nullptr;
  IteLexEngine* itelex_engine = nullptr;
  ParetoGiaEngine* paretogia_engine = nullptr;
  ParetoLexEngine* paretolex_engine = nullptr;
  MaxResEngine* maxres_engine = nullptr;
  LemLiftEngine* lemlift_engine = nullptr;
  Engine* obvbs_engine = nullptr;
  Engine* obvwa_engine = nullptr;
  Engine* ofpbs_engine = nullptr;
  Engine* ofpbls_engine = nullptr;
  PBManager* pb_manager = nullptr;
  std::vector<OptNotify*> listeners;
  std::mt19937 shuffle_rng;
  // How many labels each name has given, so that the next unique name is
  // found at once.
  std::unordered_map<std::string, uint64_t> label_counts;
};

}  // namespace zolt::opt

#endif
