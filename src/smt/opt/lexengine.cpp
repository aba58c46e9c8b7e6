// The lexicographic engines.

#include "smt/opt/lexengine.h"

#include "smt/opt/optenvironment.h"
#include "smt/opt/pbmanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/termination.h"

#include <string>
#include <vector>

namespace zolt::opt {

namespace {

void drop(ModelStore*& m) {
  if (m) {
    m->unref();
    m = nullptr;
  }
}

void take(ModelStore*& m, ModelStore* store) {
  drop(m);
  if (store) {
    store->ref();
    m = store;
  }
}

// The value of the objective's cost term in the instance's current model.
const Term_* cost_value(OptEnvironment* env, const OptSearch* s) {
  return env->current_value(s->get_objective()->cost_term);
}

// The frame of a lexicographic check: what the search asserts lives in a
// backtrack point of its own, and a failure pops back to the depth it
// started from before it goes on.
template <class Search, class Reset, class Restore, class HasModel>
int lex_frame(OptEnvironment* env, Search search, Reset reset_model, Restore restore_model, HasModel has_model) {
  const unsigned n = env->num_backtrack_points();
  auto pop_back = [&] {
    while (env->num_backtrack_points() > n) {
      env->pop_backtrack_point();
    }
  };
  if (!env->get_config()->debug.solver_enabled) {
    return -1;
  }
  try {
    reset_model();
    env->push_backtrack_point();
    const int r = search();
    env->pop_backtrack_point();
    if (has_model()) {
      restore_model();
    } else {
      env->reset_model();
    }
    return r;
  } catch (const TerminationTest::terminated&) {
    env->mark_interrupted();
    pop_back();
    if (has_model()) {
      restore_model();
    }
    throw;
  } catch (const Exception& e) {
    pop_back();
    throw Exception(e.get_msg());
  }
}

}  // namespace

// UniLexEngine.

UniLexEngine::~UniLexEngine() { reset_model(); }

void UniLexEngine::reset() { reset_model(); }

void UniLexEngine::reset_model() { drop(saved_model); }

void UniLexEngine::save_model() { take(saved_model, env->get_model_store()); }

void UniLexEngine::restore_model() { env->install_model_store(saved_model); }

int UniLexEngine::check(OptSearchIterator first, OptSearchIterator last) {
  return lex_frame(
      env, [&] { return do_lex_search(first, last); }, [&] { reset_model(); }, [&] { restore_model(); },
      [&] { return saved_model != nullptr; });
}

int UniLexEngine::do_lex_search(OptSearchIterator first, OptSearchIterator last) {
  // On a real objective the next model may lie just past the last value
  // rather than at the optimum, and the chain would approach a supremum
  // for ever: only integer objectives and sums of soft formulas (which
  // take finitely many values) are taken. The search engine of lex_engine
  // 1 takes real objectives.
  for (OptSearchIterator it = first; it != last; ++it) {
    const Objective* o = (*it)->get_objective();
    if (o->cost_term->get_symbol()->get_output_type() != term_manager->get_int_type() &&
        !env->get_pb_manager()->is_tracked_pseudo_boolean(o->term)) {
      throw Exception(
          "lexicographic optimization by the chain of labels (lex_engine 0) takes integer and pseudo-Boolean "
          "objectives only: on a real objective the chain may not end; use lex_engine 1");
    }
  }
  const std::size_t k = static_cast<std::size_t>(last - first);
  std::vector<const Term_*> labels;
  for (std::size_t i = 0; i < k; ++i) {
    labels.push_back(env->make_label(".unilex_" + std::to_string(i)));
  }
  labels.push_back(term_manager->get_false_term());
  int r;
  bool chain_open = false;
  while ((r = env->do_check()) == 1) {
    save_model();
    std::vector<const Term_*> values;
    for (OptSearchIterator it = first; it != last; ++it) {
      values.push_back(cost_value(env, *it));
    }
    // A model better than this one is better than every earlier one, so
    // the chain of the last model alone is asserted, in a backtrack point
    // of its own. Earlier chains left in place would also bind the later
    // objectives of a model that already beats theirs on an earlier one,
    // and cut off the optimum.
    if (chain_open) {
      env->pop_backtrack_point();
    }
    env->push_backtrack_point();
    chain_open = true;
    // L(i-1) holds: objective i-1 must not get worse, and must get better
    // unless L(i) hands the obligation on; L(0) asserted and L(k) false
    // ask for a strictly better model in the lexicographic order.
    env->assert_formula(labels[0]);
    for (std::size_t i = 1; i <= k; ++i) {
      OptSearch* s = first[static_cast<long>(i - 1)];
      const Term_* v = values[i - 1];
      const Term_* neg_labels = term_manager->make_not(labels[i - 1]);
      const Term_* not_worse_than_v = s->make_not_worse_than(v);
      env->assert_formula(term_manager->make_or(
          neg_labels,
          term_manager->make_and(not_worse_than_v, term_manager->make_or(s->make_better_than(v), labels[i]))));
    }
  }
  if (chain_open) {
    env->pop_backtrack_point();
  }
  if (!saved_model) {
    return r;
  }
  restore_model();
  for (OptSearchIterator it = first; it != last; ++it) {
    OptSearch* s = *it;
    const Term_* v = cost_value(env, s);
    s->search_start();
    s->candidate_optimum_store(v);
    s->search_step_sat(false);
    // After an unknown check a better model may exist: the search ends at
    // the best value found, not proven optimal.
    if (r == 0 && s->search_should_continue()) {
      s->search_step_unsat();
    }
  }
  return 1;
}

// IteLexEngine.

IteLexEngine::~IteLexEngine() { reset_model(); }

void IteLexEngine::reset() { reset_model(); }

void IteLexEngine::reset_model() { drop(saved_model); }

void IteLexEngine::save_model(OptSearch* search) {
  drop(saved_model);
  take(saved_model, search->get_model());
}

void IteLexEngine::restore_model() { env->install_model_store(saved_model); }

int IteLexEngine::check(OptSearchIterator first, OptSearchIterator last) { return do_check(first, last, false); }

int IteLexEngine::check_pareto(OptSearchIterator first, OptSearchIterator last) { return do_check(first, last, true); }

int IteLexEngine::do_check(OptSearchIterator first, OptSearchIterator last, bool pareto) {
  return lex_frame(
      env, [&] { return do_lex_search(first, last, pareto); }, [&] { reset_model(); }, [&] { restore_model(); },
      [&] { return saved_model != nullptr; });
}

int IteLexEngine::do_lex_search(OptSearchIterator first, OptSearchIterator last, bool pareto) {
  const int r = env->do_check();
  if (first == last) {
    return r;
  }
  if (r == 0) {
    for (OptSearchIterator it = first; it != last; ++it) {
      (*it)->search_start();
      (*it)->search_step_unsat();
    }
    return 0;
  }
  for (OptSearchIterator cur = first; cur != last; ++cur) {
    const int rc = env->do_box_optimize(cur, cur + 1);
    if (rc == -1) {
      return -1;
    }
    if (rc == 0) {
      for (OptSearchIterator it = cur + 1; it != last; ++it) {
        (*it)->search_start();
        (*it)->search_step_unsat();
      }
      return 0;
    }
    save_model(*cur);
    restore_model();
    if (!pareto && (*cur)->value_is_unbounded(OptSearch::API_OPTIMUM)) {
      return 1;
    }
    // The objective is fixed at its optimum; the next one must at least
    // keep the value it has in this model.
    const Term_* v = cost_value(env, *cur);
    const Term_* weak = nullptr;
    if (cur + 1 != last) {
      weak = (*(cur + 1))->make_not_worse_than(cost_value(env, *(cur + 1)));
    }
    const Term_* not_worse = (*cur)->make_not_worse_than(v);
    env->assert_formula(term_manager->make_and(not_worse, (*cur)->make_not_better_than(v)));
    if (weak) {
      env->assert_formula(weak);
    }
  }
  return 1;
}

}  // namespace zolt::opt
