// The Pareto engines.

#include "smt/opt/paretoengine.h"

#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/termination.h"

namespace zolt::opt {

namespace {

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void drop(ModelStore*& m) {
  if (m) {
    m->unref();
    m = nullptr;
  }
}

// Keeps store, computed now: a store computes its values lazily from the
// engine's assignment, which the next check replaces.
void keep(OptEnvironment* env, ModelStore*& m, ModelStore* store) {
  // The previous model is given up even when store is null, so afterwards m never shows a model
  // from an earlier step.
  drop(m);
  if (store) {
    // compute_model takes no store and works on the environment's own, so it is called only when
    // that is the store being kept.
    if (store->get_mode() == 0) {
      ModelStore* current = env->get_model_store();
      if (current == store) {
        env->compute_model();
      }
    }
    store->ref();
    m = store;
  }
}

}  // namespace

// ParetoEngine.

void ParetoEngine::notify_check() {
  // Enumeration state carries over to the next check only in mode 2. In other modes each check
  // starts from the first step.
  if (env->get_config()->optimization.multi_objective_mode != 2) {
    do_reset_search();
  }
}

// The engines share one result code: 1 for a point found, 0 for none (left), and -1 for undecided,
// which also covers a disabled solver and an unlisted search mode.
int ParetoEngine::check(OptSearchIterator first, OptSearchIterator last) {
  if (!env->get_config()->debug.solver_enabled) {
    return -1;
  }
  switch (env->get_config()->optimization.pareto_search_mode) {
    case 0:
      return do_check_incremental(first, last);
    case 1:
      return do_check_callback(first, last);
    default:
      return -1;
  }
}

// Repeats incremental steps and hands each point to the handler. A first result of 0 or -1 is
// returned unchanged, so 0 means there was no point at all. Once a point has been delivered,
// running out of points counts as success: two points followed by 0 mean two handler calls and the
// result 1.
int ParetoEngine::deliver(OptSearchIterator first, OptSearchIterator last) {
  int r = do_check_incremental(first, last);
  if (r != 1) {
    return r;
  }
  while (r == 1) {
    ModelStore* m = env->get_model_store();
    if (m && m->get_mode() == 0) {
      env->compute_model();
    }
    // The handler stops the enumeration by returning false, which still gives 1. Without a model
    // it receives an empty range.
    if (!(*pareto_model_handler)(first, last, m ? m->begin() : ModelStore::ModelIterator(nullptr, 0),
                                 m ? m->end() : ModelStore::ModelIterator(nullptr, 0))) {
      return 1;
    }
    r = do_check_incremental(first, last);
  }
  // The last step found nothing, so the searches are cleared of its outcome.
  if (r == 0) {
    OptSearch::reset(first, last);
    return 1;
  }
  return -1;
}

// ParetoGiaEngine.

ParetoGiaEngine::~ParetoGiaEngine() { drop(saved_model); }

// front_constraint is left alone because the first step of a multi-objective search sets it back
// to true.
void ParetoGiaEngine::do_reset_search() {
  first_step = true;
  reset_model();
}

void ParetoGiaEngine::reset_model() { drop(saved_model); }

void ParetoGiaEngine::save_model() { keep(env, saved_model, env->get_model_store()); }

void ParetoGiaEngine::restore_model() { env->install_model_store(saved_model); }

// Nothing is reset here, so the enumeration goes on from the state that earlier checks left.
int ParetoGiaEngine::do_check_callback(OptSearchIterator first, OptSearchIterator last) {
  if (!pareto_model_handler) {
    throw Environment::error("pareto optimizer: pareto handler was not set.");
  }
  return deliver(first, last);
}

// Builds the two halves of domination from the current model: weak asks for no objective to be
// worse, strict for at least one to be better. Minimising x and y at (3, 5) gives x <= 3 and y <=
// 5 for weak, and x < 3 or y < 5 for strict. A null argument starts from the neutral term; a given
// one is extended.
void ParetoGiaEngine::get_search_cuts(OptSearchIterator first, OptSearchIterator last, const Term_*& weak,
                                      const Term_*& strict) {
  if (!weak) {
    weak = term_manager->get_true_term();
  }
  if (!strict) {
    strict = term_manager->get_false_term();
  }
  for (OptSearchIterator it = first; it != last; ++it) {
    const Term_* v = env->current_value((*it)->get_objective()->cost_term);
    weak = term_manager->make_and(weak, (*it)->make_not_worse_than(v));
    strict = term_manager->make_or(strict, (*it)->make_better_than(v));
  }
}

// Expects the environment to hold a model. It moves from model to dominating model until none is
// left, and the last one saved is then Pareto optimal. Minimising from (3, 5), a step may reach
// (2, 5); if nothing dominates that, (2, 5) stays saved and strict is x < 2 or y < 5. Returns
// false when a check is undecided, as optimality is then not established.
bool ParetoGiaEngine::do_find_pareto_front_model(OptSearchIterator first, OptSearchIterator last) {
  env->push_backtrack_point();
  const Term_* strict = nullptr;
  int a;
  do {
    // Climb: the next model must dominate this one.
    save_model();
    const Term_* weak = nullptr;
    strict = nullptr;
    // The cuts read values from the current model, so they are built before the next search
    // replaces it.
    get_search_cuts(first, last, weak, strict);
    env->assert_formula(weak);
    env->assert_formula(strict);
    OptSearch::reset(first, last);
    // Any dominating model will do for the climb, so the searches are limited to one sat step
    // instead of being driven to their optima.
    for (OptSearchIterator it = first; it != last; ++it) {
      (*it)->search_impose_limit_on_sat_steps(1);
    }
    a = env->do_lex_optimize(first, last);
  } while (a == 1);
  // This removes the cuts of the climb. What must outlast it is kept as a term in
  // front_constraint.
  env->pop_backtrack_point();
  // Later points must beat this one somewhere.
  front_constraint = term_manager->make_and(front_constraint, strict);
  return a != -1;
}

int ParetoGiaEngine::do_first_pareto_search_step(OptSearchIterator first, OptSearchIterator last) {
  OptSearch::reset(first, last);
  for (OptSearchIterator it = first; it != last; ++it) {
    (*it)->search_impose_limit_on_sat_steps(1);
  }
  if (last - first == 1) {
    const int r = env->do_box_optimize(first, last);
    if (r == 1) {
      reset_model();
      if (ModelStore* m = (*first)->get_model()) {
        m->ref();
        saved_model = m;
      }
    }
    return r;
  }
  // A new enumeration forgets the cuts of earlier points.
  front_constraint = term_manager->get_true_term();
  const int r = env->do_lex_optimize(first, last);
  if (r == 1) {
    // An undecided climb turns into -1 although a model exists, since the model may still be
    // dominated.
    return do_find_pareto_front_model(first, last) ? 1 : -1;
  }
  return r;
}

int ParetoGiaEngine::do_pareto_search_step(OptSearchIterator first, OptSearchIterator last) {
  if (last - first == 1) {
    // One objective has one Pareto point, found by the first step.
    return 0;
  }
  OptSearch::reset(first, last);
  for (OptSearchIterator it = first; it != last; ++it) {
    (*it)->search_impose_limit_on_sat_steps(1);
  }
  // The assertion lives inside the caller's backtrack point and vanishes with it, so the whole
  // accumulated conjunction is asserted anew at each step.
  env->assert_formula(front_constraint);
  const int r = env->do_lex_optimize(first, last);
  if (r == 1) {
    return do_find_pareto_front_model(first, last) ? 1 : -1;
  }
  return r;
}

int ParetoGiaEngine::do_check_incremental(OptSearchIterator first, OptSearchIterator last) {
  return popping_back(
      [&] {
        // The order of the objectives is shuffled on a copy, which leaves the caller's sequence as
        // it was.
        std::vector<OptSearch*> copy(first, last);
        env->shuffle(copy.begin(), copy.end());
        env->push_backtrack_point();
        const int r = first_step ? do_first_pareto_search_step(copy.begin(), copy.end())
                                 : do_pareto_search_step(copy.begin(), copy.end());
        env->pop_backtrack_point();
        if (r == 1) {
          first_step = false;
          // A climb ends with a failed search, so the point's model has to be installed again.
          // This comes before restore_objectives, which reads the objective values from it.
          restore_model();
        } else {
          first_step = true;
          env->reset_model();
          reset_model();
        }
        restore_objectives(first, last, r);
        return r;
      },
      [&] {
        first_step = true;
        reset_model();
      });
}

// Makes the caller's searches report the outcome of the step instead of the traces of the climb.
// For several objectives, a found point is replayed as a sat step with its value followed by an
// unsat step, a result of 0 as an unsat step alone, and an undecided one leaves them reset.
void ParetoGiaEngine::restore_objectives(OptSearchIterator first, OptSearchIterator last, int status) {
  if (last - first == 1) {
    OptSearch* s = *first;
    if (status == 0 && s->search_should_start()) {
      s->search_start();
      s->search_step_unsat();
    }
    return;
  }
  OptSearch::reset(first, last);
  if (status == -1) {
    return;
  }
  for (OptSearchIterator it = first; it != last; ++it) {
    OptSearch* s = *it;
    s->search_start();
    if (status == 1) {
      s->candidate_optimum_store(env->current_value(s->get_objective()->cost_term));
      s->search_step_sat(false);
    }
    if (s->search_should_continue()) {
      s->search_step_unsat();
    }
  }
}

// ParetoLexEngine.

ParetoLexEngine::ParetoLexEngine(OptEnvironment* env)
    : ParetoEngine(env), front_constraint(env->get_term_manager()->get_true_term()) {}

ParetoLexEngine::~ParetoLexEngine() { drop(saved_model); }

// The two lists must be emptied because the first step appends to them; otherwise a new
// enumeration would hold its objectives twice.
void ParetoLexEngine::do_reset_search() {
  first_step = true;
  front_constraint = term_manager->get_true_term();
  primary.clear();
  secondary.clear();
  reset_model();
}

void ParetoLexEngine::reset_model() { drop(saved_model); }

void ParetoLexEngine::save_model() { keep(env, saved_model, env->get_model_store()); }

// Takes the model from the search itself, as needed after box optimisation of a single objective.
void ParetoLexEngine::save_model(OptSearchIterator it) { keep(env, saved_model, (*it)->get_model()); }

void ParetoLexEngine::restore_model() { env->install_model_store(saved_model); }

int ParetoLexEngine::do_check_callback(OptSearchIterator first, OptSearchIterator last) {
  if (!pareto_model_handler) {
    throw Environment::error("pareto optimizer: pareto handler was not set.");
  }
  // Every callback check enumerates from the start.
  do_reset_search();
  return deliver(first, last);
}

void ParetoLexEngine::get_none_worse_cut(OptSearchIterator first, OptSearchIterator last, const Term_*& out,
                                         bool skip_unbounded) {
  out = term_manager->get_true_term();
  bool any = false;
  for (OptSearchIterator it = first; it != last; ++it) {
    if (skip_unbounded && (*it)->value_is_unbounded(OptSearch::API_OPTIMUM)) {
      continue;
    }
    any = true;
    out =
        term_manager->make_and(out, (*it)->make_not_worse_than(env->current_value((*it)->get_objective()->cost_term)));
  }
  // With no objective contributing, the cut becomes false instead of an empty conjunction that
  // would hold everywhere.
  if (!any) {
    out = term_manager->get_false_term();
  }
}

// An unbounded objective can be skipped because no finite value of it is worth beating. If nothing
// contributes, the cut stays false, and adding it to front_constraint ends the enumeration.
void ParetoLexEngine::get_some_better_cut(OptSearchIterator first, OptSearchIterator last, const Term_*& out,
                                          bool skip_unbounded) {
  out = term_manager->get_false_term();
  for (OptSearchIterator it = first; it != last; ++it) {
    if (skip_unbounded && (*it)->value_is_unbounded(OptSearch::API_OPTIMUM)) {
      continue;
    }
    out = term_manager->make_or(out, (*it)->make_better_than(env->current_value((*it)->get_objective()->cost_term)));
  }
}

// Works mainly by throwing, and its caller ignores the result. Whether an objective is unbounded
// can be relied on only after its search has reached the optimum.
bool ParetoLexEngine::validate_box_optimize_result(OptSearchIterator it) {
  switch ((*it)->get_status()) {
    case OptSearch::STATUS_SAT_OPTIMAL:
      return true;
    case OptSearch::STATUS_UNKNOWN:
      throw Exception("pareto optimization: failed to optimize objective.");
    case OptSearch::STATUS_SAT_PARTIAL:
    case OptSearch::STATUS_SAT_APPROX:
      throw Exception("pareto optimization: partial/incomplete optimization unsupported.");
    case OptSearch::STATUS_UNSAT:
      throw Exception("pareto optimization: unsat when sat was expected.");
    default:
      return false;
  }
}

// Sorts several objectives into primary and secondary before looking for the first point.
// Bit-vector and floating-point objectives have finitely many values and go straight to primary,
// while arithmetic ones are first optimised independently to learn which are unbounded.
int ParetoLexEngine::do_first_pareto_search_step(OptSearchIterator first, OptSearchIterator last) {
  if (last - first == 1) {
    OptSearch::reset(first, last);
    const int r = env->do_box_optimize(first, last);
    if (r == 1) {
      save_model(first);
    }
    return r;
  }
  std::vector<OptSearch*> arithmetic;
  for (OptSearchIterator it = first; it != last; ++it) {
    const Type* t = (*it)->get_objective()->term->get_symbol()->get_output_type();
    std::size_t a = 0;
    std::size_t b = 0;
    if (term_manager->is_bv_type(t, &a) || term_manager->is_fp_type(t, &a, &b)) {
      primary.push_back(*it);
    } else if (t == term_manager->get_int_type() || t == term_manager->get_real_type()) {
      arithmetic.push_back(*it);
    } else {
      throw Exception("pareto engine: unsupported objective type.");
    }
  }
  if (arithmetic.empty()) {
    return do_find_pareto_front_model(first, last);
  }
  OptSearch::reset(arithmetic.begin(), arithmetic.end());
  const int r = env->do_box_optimize(arithmetic.begin(), arithmetic.end());
  if (r == 0) {
    return 0;
  }
  if (r == -1) {
    do_reset_search();
    return -1;
  }
  // Unboundedness is read now because do_find_pareto_front_model resets the searches.
  if (r == 1) {
    // An objective unbounded on its own is searched last.
    for (OptSearchIterator it = arithmetic.begin(); it != arithmetic.end(); ++it) {
      validate_box_optimize_result(it);
      ((*it)->value_is_unbounded(OptSearch::API_OPTIMUM) ? secondary : primary).push_back(*it);
    }
  }
  return do_find_pareto_front_model(first, last);
}

int ParetoLexEngine::do_pareto_search_step(OptSearchIterator first, OptSearchIterator last) {
  if (last - first == 1) {
    OptSearch* s = *first;
    s->reset();
    s->search_start();
    s->search_step_unsat();
    return 0;
  }
  return do_find_pareto_front_model(first, last);
}

// Finds one point by lexicographic optimisation under the cuts gathered so far and adds a cut that
// excludes it. Primary objectives come first in random order and secondary ones last, so that
// bounded objectives are settled before unbounded ones.
int ParetoLexEngine::do_find_pareto_front_model(OptSearchIterator first, OptSearchIterator last) {
  std::vector<OptSearch*> order(primary);
  env->shuffle(order.begin(), order.end());
  order.insert(order.end(), secondary.begin(), secondary.end());
  env->assert_formula(front_constraint);
  OptSearch::reset(first, last);
  int r = env->do_pareto_lex_optimize(order.begin(), order.end());
  if (r == -1) {
    do_reset_search();
    return -1;
  }
  if (r == 0) {
    return 0;
  }
  bool unbounded = false;
  for (OptSearchIterator it = first; it != last; ++it) {
    unbounded = unbounded || (*it)->value_is_unbounded(OptSearch::API_OPTIMUM);
  }
  const Term_* better = nullptr;
  // With finite optima throughout, one pass is enough: minimising x and y to (2, 5) adds x < 2 or
  // y < 5.
  if (!unbounded) {
    save_model();
    get_some_better_cut(first, last, better, false);
    front_constraint = term_manager->make_and(front_constraint, better);
    return 1;
  }
  // Again under the point's weak cut, to pin the bounded objectives.
  const Term_* weak = nullptr;
  // Built before the next run replaces the model it reads.
  get_none_worse_cut(first, last, weak, false);
  // Searches again with the weak cut asserted temporarily and saves the model. The model that
  // produced the cut satisfies it, so an unsat answer is a contradiction and throws.
  auto again = [&] {
    env->push_backtrack_point();
    env->assert_formula(weak);
    OptSearch::reset(first, last);
    const int c = env->do_pareto_lex_optimize(order.begin(), order.end());
    save_model();
    env->pop_backtrack_point();
    if (c == -1) {
      do_reset_search();
      return -1;
    }
    if (c == 0) {
      throw Exception("pareto engine: unsat when sat was expected.");
    }
    return 1;
  };
  if (again() == -1) {
    return -1;
  }
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < secondary.size(); ++i) {
    if (secondary[i]->value_is_unbounded(OptSearch::API_OPTIMUM)) {
      open.push_back(i);
    }
  }
  // The cut reads current values, so the saved model is installed first.
  if (open.empty()) {
    restore_model();
    get_some_better_cut(first, last, better, false);
    front_constraint = term_manager->make_and(front_constraint, better);
    return 1;
  }
  // With two or more objectives still unbounded, the engine gives up as undecided and discards the
  // enumeration.
  if (open.size() > 1) {
    do_reset_search();
    return -1;
  }
  // The one unbounded objective should come last. With three secondary objectives and open[0] = 0,
  // 1 differs from 3, so it moves to the end of order and the search is repeated. The primary part
  // is shuffled, so its place is found by scanning.
  if (open[0] + 1 != secondary.size()) {
    OptSearch* moved = secondary[open[0]];
    for (auto it = order.begin(); it != order.end(); ++it) {
      if (*it == moved) {
        order.erase(it);
        break;
      }
    }
    order.push_back(moved);
    if (again() == -1) {
      return -1;
    }
  }
  restore_model();
  // The unbounded objective is left out, so a later point has to improve on one of the others.
  get_some_better_cut(first, last, better, true);
  front_constraint = term_manager->make_and(front_constraint, better);
  return 1;
}

int ParetoLexEngine::do_check_incremental(OptSearchIterator first, OptSearchIterator last) {
  return popping_back(
      [&] {
        env->push_backtrack_point();
        const int r = first_step ? do_first_pareto_search_step(first, last) : do_pareto_search_step(first, last);
        env->pop_backtrack_point();
        // Results other than 1 also discard the gathered cuts, so the check after an exhausted
        // enumeration starts over. The searches keep the state that the optimisation left in them.
        if (r == 1) {
          first_step = false;
          restore_model();
        } else {
          env->reset_model();
          do_reset_search();
        }
        return r;
      },
      [&] { do_reset_search(); });
}

}  // namespace zolt::opt
