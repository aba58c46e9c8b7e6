#ifndef ZOLT_OPT_PARETOENGINE_H
#define ZOLT_OPT_PARETOENGINE_H

// Pareto optimisation: the points where no objective can get better
// without another getting worse, one per check (or all of them to a
// handler in one check). The GIA engine climbs from a model to a point by
// asking for dominating models until there is none; the lexicographic
// engine finds each point by a lexicographic search in a random order.
// Both exclude what the points found so far dominate, and start a new
// enumeration when none is left or the problem changes.

#include "smt/opt/optengine.h"

#include <vector>

namespace zolt {

class ModelStore;
class Term_;

namespace opt {

// Any change to what is asserted, and a check in another mode, restart
// the enumeration.
class ParetoEngine : public Engine {
 public:
  using Engine::Engine;

  void notify_check() override;
  void notify_assert_formula() override { do_reset_search(); }
  void notify_assert_objective() override { do_reset_search(); }
  void notify_assert_soft_formula() override { do_reset_search(); }
  void notify_push_backtrack_point() override { do_reset_search(); }
  void notify_pop_backtrack_point() override { do_reset_search(); }
  void reset() override { do_reset_search(); }
  // By pareto_search_mode: 0 the next point, 1 every point to the handler.
  int check(OptSearchIterator first, OptSearchIterator last) override;
  using Engine::check;
  virtual void set_pareto_model_handler(OptModelFoundHook* hook) { pareto_model_handler = hook; }

 protected:
  virtual void do_reset_search() = 0;
  virtual int do_check_incremental(OptSearchIterator first, OptSearchIterator last) = 0;
  virtual int do_check_callback(OptSearchIterator first, OptSearchIterator last) = 0;
  // Delivers the points of incremental checks to the handler while it
  // wants more.
  int deliver(OptSearchIterator first, OptSearchIterator last);

  OptModelFoundHook* pareto_model_handler = nullptr;
};

class ParetoGiaEngine : public ParetoEngine {
 public:
  using ParetoEngine::ParetoEngine;
  ~ParetoGiaEngine() override;

 private:
  void do_reset_search() override;
  void reset_model();
  void save_model();
  void restore_model();
  void get_search_cuts(OptSearchIterator first, OptSearchIterator last, const Term_*& weak, const Term_*& strict);
  bool do_find_pareto_front_model(OptSearchIterator first, OptSearchIterator last);
  int do_first_pareto_search_step(OptSearchIterator first, OptSearchIterator last);
  int do_pareto_search_step(OptSearchIterator first, OptSearchIterator last);
  int do_check_incremental(OptSearchIterator first, OptSearchIterator last) override;
  int do_check_callback(OptSearchIterator first, OptSearchIterator last) override;
  void restore_objectives(OptSearchIterator first, OptSearchIterator last, int status);

  bool first_step = true;
  const Term_* front_constraint = nullptr;
  ModelStore* saved_model = nullptr;
};

class ParetoLexEngine : public ParetoEngine {
 public:
  explicit ParetoLexEngine(OptEnvironment* env);
  ~ParetoLexEngine() override;

 private:
  void do_reset_search() override;
  void reset_model();
  void save_model();
  void save_model(OptSearchIterator it);
  void restore_model();
  void get_none_worse_cut(OptSearchIterator first, OptSearchIterator last, const Term_*& out, bool skip_unbounded);
  void get_some_better_cut(OptSearchIterator first, OptSearchIterator last, const Term_*& out, bool skip_unbounded);
  bool validate_box_optimize_result(OptSearchIterator it);
  int do_first_pareto_search_step(OptSearchIterator first, OptSearchIterator last);
  int do_pareto_search_step(OptSearchIterator first, OptSearchIterator last);
  int do_find_pareto_front_model(OptSearchIterator first, OptSearchIterator last);
  int do_check_incremental(OptSearchIterator first, OptSearchIterator last) override;
  int do_check_callback(OptSearchIterator first, OptSearchIterator last) override;

  bool first_step = true;
  const Term_* front_constraint;
  std::vector<OptSearch*> primary;
  std::vector<OptSearch*> secondary;
  ModelStore* saved_model = nullptr;
};

}  // namespace opt
}  // namespace zolt

#endif
