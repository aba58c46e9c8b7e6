#ifndef ZOLT_OPT_BOXENGINE_H
#define ZOLT_OPT_BOXENGINE_H

// Box optimisation: every objective on its own. A search that a
// single-objective engine claims goes to that engine; the others are
// optimised together by searches installed in the CDCL engine around its
// checks (one joint search, or one objective at a time).

#include "smt/opt/optengine.h"

#include <cstddef>

namespace zolt {

class ModelStore;
class Term_;

namespace opt {

// The refusal of a floating-point objective's settings (the engine chosen
// for it, "theory.fp.mode" and "theory.fp.bv_combination_enabled"), or
// null when they work together.
const char* fp_config_error(int fp_opt_engine, int fp_mode, bool bv_combination);

class BoxEngine : public Engine {
 public:
  explicit BoxEngine(OptEnvironment* env) : Engine(env) {}
  ~BoxEngine() override;

  // Drops the saved model only.
  void reset() override;
  int check(OptSearchIterator first, OptSearchIterator last) override;
  using Engine::check;

  void reset_model();
  void save_model(OptSearch* search);
  void restore_model();
  const Term_* get_model_value(const Term_* term);
  void check_config_is_supported(OptSearchIterator it);
  int do_box_search(OptSearchIterator first, OptSearchIterator last);
  int do_box_dpll_search(OptSearchIterator first, OptSearchIterator last, bool shuffle);
  int do_incr_dpll_search(OptSearchIterator first, OptSearchIterator last, std::size_t sat_step_limit, bool shuffle);
  OptSearchIterator next_objective(OptSearchIterator first, OptSearchIterator last, std::size_t sat_step_limit,
                                   bool shuffle);

 private:
  ModelStore* saved_model = nullptr;
};

}  // namespace opt
}  // namespace zolt

#endif
