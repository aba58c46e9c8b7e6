// The box engine: each objective on its own.

#include "smt/opt/boxengine.h"

#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <vector>

namespace zolt::opt {

namespace {

// Undoes on every way out what a joint search did to the instance: the
// searches installed in the CDCL engine and the backtrack point pushed.
class JointSearchFrame {
 public:
  explicit JointSearchFrame(OptEnvironment* env) : env_(env) {}
  // May run while another exception is unwinding, so nothing may escape from here. After an
  // explicit close() both flags are clear and this does nothing.
  ~JointSearchFrame() {
    try {
      close();
    } catch (...) {
    }
  }
  // A copy would pop and uninstall a second time.
  JointSearchFrame(const JointSearchFrame&) = delete;
  JointSearchFrame& operator=(const JointSearchFrame&) = delete;

  void install(OptSearchIterator first, OptSearchIterator last) {
    env_->get_dpll()->optimization_set(first, last);
    // Set only after the call returned, so a failed installation is not undone.
    installed_ = true;
  }
  void push() {
    env_->push_backtrack_point();
    pushed_ = true;
  }
  // Pops, then uninstalls (the order of a check that ends well).
  void close() {
    // Each flag is cleared before its call, so no step is tried twice. If the pop throws, the
    // destructor calls close() again, skips the pop and still uninstalls the searches.
    if (pushed_) {
      pushed_ = false;
      env_->pop_backtrack_point();
    }
    uninstall();
  }
  void uninstall() {
    if (installed_) {
      installed_ = false;
      env_->get_dpll()->optimization_unset();
    }
  }

 private:
  OptEnvironment* env_;
  bool installed_ = false;
  bool pushed_ = false;
};

}  // namespace

// Engine 1 accepts only mode 1. Engines 0 and 2 refuse mode 2 always and mode 0 only together with
// the bit-vector combination: (0, 0, true) gives a message, (0, 0, false) gives null. Other engine
// numbers are not refused.
const char* fp_config_error(int fp_opt_engine, int fp_mode, bool bv_combination) {
  switch (fp_opt_engine) {
    case 1:
      return fp_mode != 1 ? "OFPBS requires eager FP engine (-theory.fp.mode=1)" : nullptr;
    case 2:
      if (fp_mode == 2) {
        return "OFPBLS is not supported with the ACDCL FP T-Solver.";
      }
      return fp_mode == 0 && bv_combination ? "OFPBLS with lazy FP engine is supported only when bv combination "
                                              "disabled (-theory.fp.bv_combination_enabled=False)"
                                            : nullptr;
    case 0:
      if (fp_mode == 2) {
        return "OMT-based optimization is not supported with the ACDCL FP T-Solver.";
      }
      return fp_mode == 0 && bv_combination ? "OMT-based optimization with lazy FP engine is supported only when bv "
                                              "combination disabled (-theory.fp.bv_combination_enabled=False)"
                                            : nullptr;
    default:
      return nullptr;
  }
}

BoxEngine::~BoxEngine() { reset_model(); }

void BoxEngine::reset() { reset_model(); }

int BoxEngine::check(OptSearchIterator first, OptSearchIterator last) {
  if (!env->get_config()->debug.solver_enabled) {
    return -1;
  }
  reset_model();
  const int r = do_box_search(first, last);
  // Each objective may end with a model of its own; the instance is left showing the one of the
  // first objective in the caller's order.
  if (first != last && (*first)->search_was_sat()) {
    env->load_objective_model(*first, false);
  }
  reset_model();
  return r;
}

// Gives back the reference taken by save_model. Clearing the pointer makes repeated calls
// harmless, as check, reset and the destructor all come through here.
void BoxEngine::reset_model() {
  if (saved_model) {
    saved_model->unref();
    saved_model = nullptr;
  }
}

void BoxEngine::save_model(OptSearch* search) {
  reset_model();
  saved_model = search->get_model();
  if (saved_model) {
    saved_model->ref();
  }
}

void BoxEngine::restore_model() { env->install_model_store(saved_model); }

// A missing store is an error, whereas a null result comes from the store itself, and
// do_incr_dpll_search skips it. A store in mode 0 has its model computed before the value is read.
const Term_* BoxEngine::get_model_value(const Term_* term) {
  ModelStore* m = env->get_model_store();
  if (!m) {
    throw Exception("box optimization: no model");
  }
  if (m->get_mode() == 0) {
    env->compute_model();
  }
  return m->get_value(term);
}

// Objectives of other types pass unchecked. For a floating-point one a bad combination of settings
// throws before any engine is started on it.
void BoxEngine::check_config_is_supported(OptSearchIterator it) {
  std::size_t exp = 0;
  std::size_t mant = 0;
  if (!term_manager->is_fp_type((*it)->get_objective()->term->get_symbol()->get_output_type(), &exp, &mant)) {
    return;
  }
  const auto& fp = env->get_config()->theory.fp;
  if (const char* msg = fp_config_error(fp.fp_opt_engine, fp.mode, fp.bv_combination_enabled)) {
    throw Exception(msg);
  }
}

// First offers each objective to the single-objective engines, then runs one joint search if some
// objective was left unclaimed, and last merges the results into 1, 0 or -1.
int BoxEngine::do_box_search(OptSearchIterator first, OptSearchIterator last) {
  if (first == last) {
    return -1;
  }
  int answer = -1;
  bool open = true;
  bool unsat_seen = false;
  bool sat_seen = false;
  bool unknown_seen = false;
  bool joint_needed = false;
  for (OptSearchIterator it = first; it != last; ++it) {
    OptSearch* s = *it;
    // Once closed, the walk stays closed: each later objective is started and ended as
    // unsatisfiable without a check.
    if (!open) {
      s->search_start();
      s->search_step_unsat();
      continue;
    }
    if (!s->search_should_start() || !s->theory_solver_enabled()) {
      open = true;
      continue;
    }
    check_config_is_supported(it);
    bool claimed = false;
    // The result counts only when claimed comes back true; otherwise the objective waits for the
    // joint search.
    const int r = env->single_objective_optimize(it, &claimed);
    if (claimed) {
      answer = r;
      sat_seen |= r == 1;
      unknown_seen |= r == -1;
    } else {
      joint_needed = true;
    }
    // Once one objective is unsatisfiable so are the assertions, and the
    // later objectives end without a model; only a floating-point
    // objective leaves the walk open.
    if ((claimed && r == 0) || unsat_seen) {
      unsat_seen = true;
      std::size_t exp = 0;
      std::size_t mant = 0;
      open = term_manager->is_fp_type(s->get_objective()->term->get_symbol()->get_output_type(), &exp, &mant);
    } else {
      open = true;
    }
  }
  if (joint_needed && open) {
    // The joint search may shuffle its range. Working on a copy keeps the caller's order, on which
    // check relies when it loads the model of the first objective.
    std::vector<OptSearch*> copy(first, last);
    const auto& o = env->get_config()->optimization;
    // Modes 1 and 2 differ only in the step limit they pass, 0 or 1. With any other mode no search
    // runs and answer keeps the last claimed result, or -1 if there was none.
    switch (o.box_search_mode) {
      case 0:
        answer = do_box_dpll_search(copy.begin(), copy.end(), o.box_shuffle_objectives);
        break;
      case 1:
        answer = do_incr_dpll_search(copy.begin(), copy.end(), 0, o.box_shuffle_objectives);
        break;
      case 2:
        answer = do_incr_dpll_search(copy.begin(), copy.end(), 1, o.box_shuffle_objectives);
        break;
      default:
        break;
    }
    unsat_seen |= answer == 0;
    sat_seen |= answer == 1;
    unknown_seen |= answer == -1;
  }
  // One satisfiable result outweighs the others: results 1 and -1 give 1, while 0 and -1 give -1.
  // With no result at all the answer is -1 too.
  if (sat_seen) {
    return 1;
  }
  if (unknown_seen || !unsat_seen) {
    return -1;
  }
  // Ends objectives that never got a search, such as an unclaimed one that came before the
  // objective found unsatisfiable.
  for (OptSearchIterator it = first; it != last; ++it) {
    if ((*it)->search_should_start()) {
      (*it)->search_start();
      (*it)->search_step_unsat();
    }
  }
  return 0;
}

// Installs all searches at once and leaves their optimisation to a single check. The backtrack
// point is pushed before the installation, so the searches are uninstalled before it is popped.
int BoxEngine::do_box_dpll_search(OptSearchIterator first, OptSearchIterator last, bool shuffle) {
  if (shuffle) {
    env->shuffle(first, last);
  }
  JointSearchFrame frame(env);
  frame.push();
  frame.install(first, last);
  const int r = env->do_check();
  // A check that ends well uninstalls first, then pops.
  frame.uninstall();
  frame.close();
  return r;
}

// Returns the first unfinished objective, or last when none is left. Without shuffling the same
// objective comes back until it is finished; with it each call reorders the range and may pick
// another. Iterators into the range then point to different objectives.
OptSearchIterator BoxEngine::next_objective(OptSearchIterator first, OptSearchIterator last, std::size_t sat_step_limit,
                                            bool shuffle) {
  if (first == last) {
    return last;
  }
  if (shuffle) {
    env->shuffle(first, last);
  }
  for (OptSearchIterator it = first; it != last; ++it) {
    (*it)->search_impose_limit_on_sat_steps(sat_step_limit);
  }
  for (OptSearchIterator it = first; it != last; ++it) {
    if ((*it)->search_should_continue()) {
      return it;
    }
  }
  return last;
}

// Checks one objective at a time, each inside a frame of its own, and lets every model found also
// advance the other unfinished objectives.
int BoxEngine::do_incr_dpll_search(OptSearchIterator first, OptSearchIterator last, std::size_t sat_step_limit,
                                   bool shuffle) {
  for (OptSearchIterator it = first; it != last; ++it) {
    if ((*it)->search_should_start() && (*it)->theory_solver_enabled()) {
      (*it)->search_start();
    }
  }
  OptSearchIterator cur = next_objective(first, last, sat_step_limit, shuffle);
  if (cur == last) {
    return 1;
  }
  const bool label_others = env->get_config()->optimization.box_incr_label_others;
  for (;;) {
    OptSearch* s = *cur;
    int r;
    {
      JointSearchFrame frame(env);
      // Only the current search is installed; the others take part through the labels below and
      // through the model read after the check.
      frame.install(cur, cur + 1);
      frame.push();
      if (label_others) {
        // Every unfinished objective prefers a model that improves it too.
        for (OptSearchIterator it = first; it != last; ++it) {
          if ((*it)->search_should_continue()) {
            const Term_* label = env->make_label(".incr_dpll_");
            const Term_* neg_label = term_manager->make_not(label);
            // The clause reads "label implies improvement". The label is merely preferred true, so
            // the engine can set it false when an objective cannot improve, and the clause never
            // makes the check unsatisfiable.
            env->assert_formula(term_manager->make_or(neg_label, (*it)->search_get_linear_step_term(false)));
            env->add_preferred_for_branching(label, l_True);
          }
        }
      }
      r = env->do_check();
      // Closed explicitly so that an error from the pop reaches the caller; the destructor would
      // swallow it.
      frame.close();
    }
    if (r == -1) {
      return -1;
    }
    if (r == 0) {
      // A model was found for this objective before, so the failure ends this objective alone and
      // the others go on.
      if (s->search_was_sat()) {
        if (s->search_should_continue()) {
          s->search_step_unsat();
        }
      } else {
        // Nothing satisfies the assertions: no objective has a model.
        for (OptSearchIterator it = first; it != last; ++it) {
          if ((*it)->search_should_continue()) {
            (*it)->search_step_unsat();
          }
        }
      }
    } else {
      // The model of s has to be installed before the loop, because get_model_value reads from the
      // instance's current store.
      save_model(s);
      restore_model();
      for (OptSearchIterator it = first; it != last; ++it) {
        // This model satisfies the assertions for the other objectives as well, so their cost in
        // it is a value they can reach. The current search is left out, as its value came from its
        // own check.
        if (*it != s && (*it)->search_should_continue()) {
          if (const Term_* v = get_model_value((*it)->get_objective()->cost_term)) {
            (*it)->candidate_optimum_store(v);
            (*it)->search_step_sat(false);
          }
        }
      }
      for (OptSearchIterator it = first; it != last; ++it) {
        (*it)->search_impose_limit_on_sat_steps(0);
      }
    }
    // Chosen again after every check, since the steps above may have finished several objectives
    // at once.
    cur = next_objective(first, last, sat_step_limit, shuffle);
    if (cur == last) {
      return r;
    }
  }
}

}  // namespace zolt::opt
