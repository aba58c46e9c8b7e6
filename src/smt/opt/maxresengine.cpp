// The MaxRes engine.

#include "smt/opt/maxresengine.h"

#include "kit/Assert.h"
#include "smt/opt/optenvironment.h"
#include "smt/opt/pbmanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/termination.h"

#include <algorithm>

namespace zolt::opt {

bool TermIdLess::operator()(const Term_* a, const Term_* b) const { return a->get_id() < b->get_id(); }

void MaxResEngine::reset() {
  soft_map.clear();
  hard_clauses.clear();
  cost = QNumber(0);
}

bool MaxResEngine::should_handle(OptSearchIterator it) {
  return env->get_pb_manager()->is_tracked_pseudo_boolean((*it)->get_objective()->term) &&
         env->get_config()->optimization.maxsat_engine == 1;
}

bool MaxResEngine::update_soft_clause(const Term_* f, const QNumber& w) {
  auto [pos, inserted] = soft_map.emplace(f, w);
  if (!inserted) {
    pos->second += w;
  }
  return !inserted;
}

void MaxResEngine::replace_soft_clause(const Term_* f, const QNumber& w) { soft_map[f] = w; }

std::vector<const Term_*>::const_iterator MaxResEngine::hard_find(const Term_* f) const {
  return std::find(hard_clauses.begin(), hard_clauses.end(), f);
}

SoftClauseIter MaxResEngine::soft_find(const Term_* f) const {
  for (SoftClauseIter it = soft_begin(); it != soft_end(); ++it) {
    if (it->first == f) {
      return it;
    }
  }
  return soft_end();
}

void MaxResEngine::assert_hard_clauses() {
  const Term_* h = term_manager->get_true_term();
  for (const Term_* c : hard_clauses) {
    h = term_manager->make_and(h, c);
  }
  env->assert_formula(h);
  hard_clauses.clear();
}

void MaxResEngine::assert_soft_clauses() {
  // One assertion each, so that each can be a member of a core.
  for (const auto& [f, w] : soft_map) {
    env->assert_formula(f);
  }
}

void MaxResEngine::do_init_maxres_search(OptSearch* search) {
  reset();
  const Objective* o = search->get_objective();
  goal = o->goal;
  PBManager* pb = env->get_pb_manager();
  for (auto it = pb->softclauses_begin(o->term); it != pb->softclauses_end(o->term); ++it) {
    const Term_* f = it->first;
    QNumber w(0);
    term_manager->is_number(it->second->get_symbol(), &w);
    // w·[f false] = w + (-w)·[not f false]: negative weights become
    // positive weights of the negation, and maximising minimises the
    // weight of the negations left false.
    if (w < 0) {
      cost += w;
      w = QNumber(0) - w;
      f = term_manager->make_not(f);
    }
    if (goal == Objective::GOAL_MAXIMIZE) {
      cost += w;
      f = term_manager->make_not(f);
    }
    update_soft_clause(f, w);
  }
}

QNumber MaxResEngine::compute_unsat_core_progress(UnsatCoreStore::iterator begin, UnsatCoreStore::iterator end,
                                                  std::vector<std::pair<const Term_*, QNumber>>& out) {
  out.clear();
  // The core is a set: its members are taken in the order of their
  // identity numbers, so that the relaxation repeats from run to run.
  std::vector<const Term_*> core(begin, end);
  std::sort(core.begin(), core.end(), TermIdLess());
  QNumber m(0);
  for (const Term_* c : core) {
    auto pos = soft_map.find(c);
    if (pos == soft_map.end()) {
      continue;
    }
    if (out.empty() || pos->second < m) {
      m = pos->second;
    }
    out.emplace_back(c, pos->second);
  }
  return m;
}

bool MaxResEngine::do_maxres_search_step(UnsatCoreStore::iterator begin, UnsatCoreStore::iterator end) {
  std::vector<std::pair<const Term_*, QNumber>> p;
  const QNumber m = compute_unsat_core_progress(begin, end, p);
  if (m == 0) {
    return false;
  }
  if (goal == Objective::GOAL_MINIMIZE) {
    cost += m;
  } else {
    cost -= m;
  }
  TermManager* tm = term_manager;
  const Term_* d = tm->get_false_term();
  std::vector<const Term_*> l;
  for (const auto& [f, w] : p) {
    const QNumber rest = w - m;
    if (QNumber(0) < rest) {
      replace_soft_clause(f, rest);
    } else {
      soft_map.erase(f);
    }
    d = tm->make_or(d, tm->make_not(f));
    l.push_back(f);
  }
  // At least one soft formula of the core is false.
  hard_clauses.push_back(d);
  if (l.size() == 1) {
    return true;
  }
  // The relaxation: f1 or f2, then for each later fi, fi or b(i) with b(i)
  // implying f1 and ... and f(i-1), each of weight m.
  update_soft_clause(tm->make_or(l[1], l[0]), m);
  const Term_* c = tm->make_and(l[0], l[1]);
  for (std::size_t i = 2; i < l.size(); ++i) {
    const Term_* b = env->make_label(".maxres");
    hard_clauses.push_back(tm->make_or(tm->make_not(b), c));
    c = tm->make_and(c, l[i]);
    update_soft_clause(tm->make_or(l[i], b), m);
  }
  return true;
}

int MaxResEngine::do_maxres_search(OptSearchIterator it) {
  OptSearch* s = *it;
  do_init_maxres_search(s);
  s->search_start();
  for (;;) {
    assert_hard_clauses();
    env->push_backtrack_point();
    assert_soft_clauses();
    const int r = env->do_check();
    env->reset_model();
    if (r == -1) {
      env->pop_backtrack_point();
      return -1;
    }
    if (r == 1) {
      // Before the pop: the search builds its model from the engine's
      // assignment, which the pop would undo.
      s->candidate_optimum_store(term_manager->make_number(cost));
      s->search_step_sat(false);
      if (s->search_should_continue()) {
        s->search_step_unsat();
      }
      env->pop_backtrack_point();
      return 1;
    }
    const bool progress = do_maxres_search_step(env->unsat_core_begin(), env->unsat_core_end());
    env->pop_backtrack_point();
    if (!progress) {
      s->search_step_unsat();
      return 0;
    }
  }
}

int MaxResEngine::check(OptSearchIterator first, OptSearchIterator) {
  const Configuration* config = env->get_config();
  if (!config->debug.solver_enabled) {
    return -1;
  }
  if (config->unsat_core_generation == 0) {
    throw Exception("maximum resolution requires`unsat_core_generation' to be enabled");
  }
  return popping_back(
      [&] {
        env->push_backtrack_point();
        const int r = do_maxres_search(first);
        env->pop_backtrack_point();
        return r;
      },
      [&] { reset(); });
}

}  // namespace zolt::opt
