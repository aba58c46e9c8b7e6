// The lemma-lifting engine and its clause sink.

#include "smt/opt/lemliftengine.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/opt/optenvironment.h"
#include "smt/opt/pbmanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/termination.h"

#include <limits>
#include <map>
#include <string>
#include <unordered_set>

namespace zolt {

MaxSATDpllClauseSink::MaxSATDpllClauseSink(TermManager* mgr, DpllSolver* dpll, PolarityChecker* polarity,
                                           dpll::MaxSatInterface* maxsat, bool* passed)
    : DpllClauseSink(mgr, dpll, polarity, true), maxsat_interface(maxsat), passed(passed) {}

void MaxSATDpllClauseSink::to_exchange(const dpll::Lit* begin, const dpll::Lit* end, std::vector<int32_t>& out) {
  out.clear();
  for (const dpll::Lit* l = begin; l != end; ++l) {
    const int32_t v = *l / 2 + 1;
    out.push_back(*l % 2 ? -v : v);
  }
  out.push_back(0);
}

dpll::Clause* MaxSATDpllClauseSink::end_clause() {
  dpll::Clause* c = DpllClauseSink::end_clause();
  if (c) {
    to_exchange(c->begin(), c->end(), buffer);
    maxsat_interface->add_clause(buffer.data(), true);
    *passed = true;
  }
  return c;
}

namespace opt {

namespace {

void log_env(Logger& logger, const std::string& text) { logger("ENV") << loglevel(2) << text << endlog; }

}  // namespace

bool LemLiftEngine::should_handle(OptSearchIterator it) {
  return env->get_pb_manager()->is_tracked_pseudo_boolean((*it)->get_objective()->term) &&
         env->get_config()->optimization.maxsat_engine == 2;
}

void LemLiftEngine::set_maxsat_interface(dpll::MaxSatInterface* maxsat) {
  if (!env->get_assertion_stack().empty()) {
    throw Environment::error("can't set maxsat assistent, assertion stack is not empty");
  }
  maxsat_interface = maxsat;
  passed = false;
  stale = false;
  given.clear();
  env->do_reset();
  env->init();
}

DpllClauseSink* LemLiftEngine::make_clause_sink(TermManager* mgr, DpllSolver* dpll, PolarityChecker* polarity) {
  if (!maxsat_interface) {
    return nullptr;
  }
  return new MaxSATDpllClauseSink(mgr, dpll, polarity, maxsat_interface, &passed);
}

void LemLiftEngine::init() {
  // A rebuilt engine numbers its variables afresh, while the solver keeps
  // the clauses of the old one: it can no longer be trusted.
  if (maxsat_interface && passed) {
    stale = true;
  }
}

int LemLiftEngine::check(OptSearchIterator first, OptSearchIterator) {
  if (!env->get_config()->debug.solver_enabled) {
    return -1;
  }
  if (!maxsat_interface) {
    throw Environment::error("external maxsat engine not set");
  }
  if (stale) {
    throw Environment::error(
        "external maxsat engine holds the clauses of a solver that was rebuilt: set a new one on an empty assertion "
        "stack");
  }
  return popping_back(
      [&] {
        env->push_backtrack_point();
        const int r = do_lemma_lifting_search(first);
        env->pop_backtrack_point();
        return r;
      },
      [&] { reset(); });
}

int LemLiftEngine::do_lemma_lifting_search(OptSearchIterator it) {
  OptSearch* s = *it;
  const Objective* o = s->get_objective();
  goal = o->goal;
  // Each check reports its own optimum.
  offset = QNumber(0);
  s->search_start();
  int64_t w = 0;
  const int r = do_check_with_external_maxsat_solver(o->term, w);
  if (r == 0) {
    s->search_step_unsat();
    return 0;
  }
  if (r == -1) {
    return -1;
  }
  // The solver's weight is checked against the model's: the soft literals
  // assumed false are those the model falsifies.
  int64_t violated = 0;
  for (std::size_t i = 0; i < assumptions.size(); ++i) {
    if (assumptions[i] != soft_lits[i]) {
      violated += soft_weights[i];
    }
  }
  const QNumber value = goal == Objective::GOAL_MINIMIZE ? offset + QNumber(violated) : offset - QNumber(violated);
  s->candidate_optimum_store(term_manager->make_number(value));
  s->search_step_sat(false);
  // A weight the model does not bear out proves nothing: the search ends
  // at the model's value, partial.
  if (violated == w && s->search_should_continue()) {
    s->search_step_unsat();
  }
  return 1;
}

int LemLiftEngine::do_check_with_external_maxsat_solver(const Term_* t, int64_t& weight) {
  // The instance's own check, with the lemma-lifting search in place of
  // the CDCL search.
  OptEnvironment& e = *env;
  if (!e.config.debug.solver_enabled) {
    return -1;
  }
  if (e.interrupted) {
    e.reset_after_interrupted();
  }
  e.do_assert_stack();
  e.reset_model();
  e.status = -1;
  e.release_itp_proof();
  if (e.unsat_level >= 0) {
    e.status = 0;
    return 0;
  }
  e.logger("ENV") << loglevel(1) << "searching..." << endlog;
  const int r = do_check_with_external_maxsat_solver_search(t, weight);
  if (r == 1) {
    // The store is the instance's; the caller's reference goes.
    e.build_model_store(false)->unref();
    e.status = 1;
  } else if (r == 0) {
    e.unsat_level = e.open_levels();
    e.status = 0;
  }
  return e.status;
}

int LemLiftEngine::do_check_with_external_maxsat_solver_search(const Term_* t, int64_t& weight) {
  OptEnvironment& e = *env;
  DpllSolver* dpll = e.get_dpll();
  PBManager* pb = e.get_pb_manager();
  // Every weight is checked before the solver hears of any soft clause:
  // a refusal half way would leave it half loaded.
  struct Soft {
    const Term_* formula;
    int64_t weight;
  };
  std::vector<Soft> softs;
  QNumber shift(0);
  for (auto it = pb->softclauses_begin(t); it != pb->softclauses_end(t); ++it) {
    const Term_* f = it->first;
    QNumber x(0);
    term_manager->is_number(it->second->get_symbol(), &x);
    if (x < 0) {
      shift += x;
      x = QNumber(0) - x;
      f = term_manager->make_not(f);
    }
    if (goal == Objective::GOAL_MAXIMIZE) {
      shift += x;
      f = term_manager->make_not(f);
    }
    if (!x.is_integer() || QNumber(std::numeric_limits<long>::max()) < x) {
      throw Environment::error("external maxsat engine requires weights that can be represented with a long variable.");
    }
    // A compound soft formula is encoded by clauses of the definitions
    // frame, whose selector the solver may set at will: its variable would
    // be free for the solver, and the search could not converge.
    const Term_* g = f;
    while (g->get_symbol() == term_manager->get_not_symbol()) {
      g = g->get_child(0);
    }
    if (g->get_symbol()->get_arity() != 0) {
      throw Environment::error(
          "external maxsat engine needs soft formulas that are Boolean constants, or labels of their own (clear bit 5 "
          "of pb_sum_flags)");
    }
    softs.push_back({f, static_cast<int64_t>(std::stoll(x.to_str()))});
  }
  offset += shift;
  std::vector<int32_t> clause;
  soft_lits.clear();
  soft_weights.clear();
  std::map<std::pair<int32_t, int64_t>, int64_t> wanted;
  for (const Soft& soft : softs) {
    const Term_* g = soft.formula;
    bool negated = false;
    while (g->get_symbol() == term_manager->get_not_symbol()) {
      g = g->get_child(0);
      negated = !negated;
    }
    int v = -1;
    dpll->make_proxy(g, &v);
    soft_lits.push_back(dpll::mk_lit(v, negated));
    soft_weights.push_back(soft.weight);
    ++wanted[{negated ? -(v + 1) : v + 1, soft.weight}];
  }
  // The solver keeps every soft clause it was given: a later check gives
  // it only those it lacks, and one whose soft clauses it does not all
  // hold any more cannot be answered by it.
  for (const auto& [key, count] : given) {
    auto it = wanted.find(key);
    if (it == wanted.end() || it->second < count) {
      throw Environment::error(
          "external maxsat engine holds soft clauses this check does not have: set a new one on an empty assertion "
          "stack");
    }
  }
  for (const auto& [key, count] : wanted) {
    for (int64_t k = given[key]; k < count; ++k) {
      clause = {key.first, 0};
      maxsat_interface->add_soft_clause(clause.data(), key.second);
      passed = true;
    }
    given[key] = count;
  }
  assumptions = soft_lits;
  std::vector<dpll::Lit> labels;
  if (e.config.shallow_incrementality) {
    for (const Term_* label : e.label_stack) {
      labels.push_back(dpll::mk_lit(dpll->proxy_for_term(label), true));
    }
  }
  std::unordered_set<const dpll::Clause*> learnt_passed;
  bool consulted = false;
  weight = 0;
  for (;;) {
    std::vector<dpll::Lit> all(labels);
    all.insert(all.end(), assumptions.begin(), assumptions.end());
    double t0 = get_cpu_time_sec();
    const bool sat = dpll->solve(all);
    double t1 = get_cpu_time_sec();
    log_env(e.logger, "SMT call took " + std::to_string(t1 - t0) + " seconds ..");
    if (sat) {
      return 1;
    }
    bool news = false;
    const std::vector<dpll::Clause*>& lemmas = dpll->get_stored_tlemmas();
    for (; lifted_lemmas < lemmas.size(); ++lifted_lemmas) {
      // A lemma learnt inside a backtrack point carries the point's
      // selector, which the solver would set to drop it: the lemma holds
      // in the theory whatever is asserted, so it goes without.
      std::vector<dpll::Lit> lits;
      for (const dpll::Lit* l = lemmas[lifted_lemmas]->begin(); l != lemmas[lifted_lemmas]->end(); ++l) {
        if (!dpll->is_btpoint_var(dpll::var(*l))) {
          lits.push_back(*l);
        }
      }
      MaxSATDpllClauseSink::to_exchange(lits.data(), lits.data() + lits.size(), clause);
      maxsat_interface->add_clause(clause.data(), true);
      news = true;
    }
    if (e.config.optimization.maxdpll.maxsat_use_learnt_clauses) {
      for (const dpll::Clause* c : dpll->get_learnts()) {
        MaxSATDpllClauseSink::to_exchange(c->begin(), c->end(), clause);
        maxsat_interface->add_clause(clause.data(), false);
        news = learnt_passed.insert(c).second || news;
      }
    }
    // Once consulted, a solver told nothing new since would answer with
    // the same choice again, and the check would fail for ever.
    if (consulted && !news) {
      return -1;
    }
    consulted = true;
    t0 = get_cpu_time_sec();
    weight = maxsat_interface->solve();
    t1 = get_cpu_time_sec();
    log_env(e.logger, "MaxSAT call took " + std::to_string(t1 - t0) + " seconds ..");
    if (weight < 0) {
      log_env(e.logger, "No optimum exists ..");
      return 0;
    }
    log_env(e.logger, "Found a model with weight: " + std::to_string(weight) + " ..");
    for (std::size_t i = 0; i < assumptions.size(); ++i) {
      const int v = dpll::var(soft_lits[i]);
      const dpll::Lit positive = dpll::mk_lit(v, false);
      assumptions[i] = maxsat_interface->model_value(v + 1) > 0 ? positive : dpll::mk_lit(v, true);
    }
  }
}

}  // namespace opt
}  // namespace zolt
