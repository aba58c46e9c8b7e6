// The check and model handling shared by the bit-search engines.

#include "smt/opt/bitsearch.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <vector>

namespace zolt::opt {

BitSearchEngine::~BitSearchEngine() { reset_model(); }

void BitSearchEngine::reset() { reset_model(); }

int BitSearchEngine::check(OptSearchIterator first, OptSearchIterator) {
  if (!env->get_config()->debug.solver_enabled) {
    return -1;
  }
  // The bit constants, their definitions and every constraint of the
  // search belong to this check alone: the backtrack point takes them
  // away, popping_back brings the stack back after an error, and the
  // caller's preferred variables come back on every exit.
  DpllSolver* dpll = env->get_dpll();
  const std::vector<int32_t> preferred = dpll->get_preferred_for_branching();
  struct Restore {
    OptEnvironment* env;
    const std::vector<int32_t>& preferred;
    ~Restore() { env->get_dpll()->set_preferred_for_branching(preferred); }
  } restore{env, preferred};
  return popping_back(
      [&] {
        reset_model();
        env->push_backtrack_point();
        const int r = do_search(first);
        env->pop_backtrack_point();
        // The instance shows the last model that was sat, as the search does.
        if (saved_model) {
          restore_model();
        }
        reset_model();
        return r;
      },
      [&] {
        if (saved_model) {
          restore_model();
        }
        reset_model();
      });
}

bool BitSearchEngine::get_model_value(const Term_* t) {
  const Term_* v = env->current_value(t);
  if (v == term_manager->get_true_term()) {
    return true;
  }
  if (v == term_manager->get_false_term()) {
    return false;
  }
  // Reading anything else as false would fix a bit the model never had.
  throw Exception("bit search: the model has no truth value for a bit or a bound of the objective");
}

bool BitSearchEngine::do_store_solution(OptSearch* search, const Term_* t) {
  search->candidate_optimum_store(env->current_value(t));
  search->search_step_sat(false);
  return search->search_should_continue();
}

void BitSearchEngine::keep(ModelStore* store) {
  reset_model();
  saved_model = store;
  if (saved_model) {
    saved_model->ref();
  }
}

void BitSearchEngine::save_model() { keep(env->get_model_store()); }

void BitSearchEngine::save_model(OptSearch* search) { keep(search->get_model()); }

void BitSearchEngine::restore_model() {
  env->reset_model();
  env->install_model_store(saved_model);
}

void BitSearchEngine::reset_model() {
  if (saved_model) {
    saved_model->unref();
    saved_model = nullptr;
  }
}

}  // namespace zolt::opt
