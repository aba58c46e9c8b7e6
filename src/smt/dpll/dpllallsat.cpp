// All-SAT enumeration of the CDCL engine: models projected on important
// variables, each reported to a callback and excluded by a blocking clause,
// optionally shrunk through the ghost filter's occurrence lists; and the
// minimisation of the Boolean model after a satisfiable solve.
#include "smt/dpll/dpllsolver.h"

#include "smt/dpll/ghostfilter.h"
#include "smt/dpll/theorysolver.h"

#include <algorithm>

namespace zolt {

using namespace dpll;

bool AllSatModelFoundHook::operator()(const std::vector<TheoryLit>&) const { return true; }

bool AllSatModelFoundHook::has_new_clauses() const { return false; }

void AllSatModelFoundHook::get_new_clause(std::vector<TheoryLit>&) const {}

bool DpllSolver::allsat_has_hook_clauses() const {
  return allsat_active && allsat_hook && allsat_hook->has_new_clauses();
}

int DpllSolver::allsat(const AllSatModelFoundHook* hook, const std::vector<int>& important) {
  allsat_vars = important;
  allsat_hook = hook;
  allsat_active = true;
  allsat_count = 0;
  // The mode ends with the call, also when the callback stops it.
  struct Reset {
    DpllSolver& s;
    ~Reset() {
      s.allsat_active = false;
      s.allsat_hook = nullptr;
      s.allsat_count = 0;
      s.allsat_vars.clear();
    }
  } reset{*this};
  if (next_var() == 0) {
    return -2;
  }
  // A variable the SAT preprocessor eliminates has no value in the
  // search's models: the projection would lose it.
  if (allsat_vars.empty()) {
    for (int v = 0; v < next_var(); ++v) {
      if (term_of_var(v)) {
        set_frozen(v, true);
      }
    }
  } else {
    for (int v : allsat_vars) {
      if (v >= 0 && v < next_var()) {
        set_frozen(v, true);
      }
    }
  }
  const bool sat = solve();
  return sat ? -2 : allsat_count;
}

// Whether some clause of the list has no literal true in m other than
// through variable skip (unassigned in m).
static bool some_clause_needs(const std::vector<Clause*>* list, const std::vector<lbool>& m) {
  if (!list) {
    return false;
  }
  for (const Clause* c : *list) {
    bool other = false;
    for (Lit q : *c) {
      const std::size_t v = static_cast<std::size_t>(var(q));
      if (v < m.size() && (m[v] ^ (q & 1)) == l_True) {
        other = true;
        break;
      }
    }
    if (!other) {
      return true;
    }
  }
  return false;
}

bool DpllSolver::allsat_backjump_and_learn() {
  ++allsat_count;
  std::vector<Lit> block;
  auto consider = [&](int v) {
    if (v >= 0 && v < next_var() && term_of_var(v) && !is_undef(assignment[v])) {
      block.push_back(mk_lit(v, assignment[v] == l_True));
    }
  };
  if (allsat_vars.empty()) {
    for (int v = 0; v < next_var(); ++v) {
      consider(v);
    }
  } else {
    for (int v : allsat_vars) {
      consider(v);
    }
  }

  if (config->allsat_minimize_model && ghost_filter) {
    model = assignment;
    const std::size_t before = block.size();
    std::size_t j = 0;
    for (Lit b : block) {
      const int v = var(b);
      // Values fixed at level 0 or by a backtrack point are part of
      // the problem, not of the model: they always stay.
      if (level[v] <= num_btpoints()) {
        block[j++] = b;
        continue;
      }
      const lbool saved = model[v];
      model[v] = l_Undef;
      if (some_clause_needs(ghost_filter->get_clauses_of(neg(b)), model)) {
        model[v] = saved;
        block[j++] = b;
      }
    }
    block.resize(j);
    if (logger->get_verbosity() >= 4) {
      log(4) << "allsat minimization, orig: " << before << ", now: " << block.size() << endlog;
    }
  }

  if (allsat_hook) {
    allsat_model.clear();
    for (Lit b : block) {
      allsat_model.push_back(mk_tlit(term_of_var(var(b)), !sign(b)));
    }
    if (!(*allsat_hook)(allsat_model)) {
      throw interrupted("AllSat hook returned false, aborting");
    }
  }

  if (!btpoint_lits.empty()) {
    block.push_back(neg(btpoint_lits.back()));
  }
  if (block.empty()) {
    return false;
  }
  sort_theory_clause(block);
  Clause* c = make_clause(block, true, false);
  if (!config->allsat_allow_duplicates) {
    c->inc_ref();
    clauses.push_back(c);
    if (proof_logging) {
      store_hyp_proof(c);
    }
    if (c->size() >= 2) {
      attach_clause(c);
    }
    if (config->allsat_minimize_model && ghost_filter) {
      ghost_filter->tell_clause(c);
    }
  }
  return backjump_and_learn(c, false);
}

int DpllSolver::minimize_model() {
  if (!ghost_filter) {
    return 0;
  }
  int dropped = 0;
  // The assumed literals stay: the caller asked for a model in which
  // they hold, whether a clause needs them or not.
  std::vector<char> assumed(model.size(), 0);
  for (Lit a : assumptions) {
    if (var(a) < static_cast<int>(assumed.size())) {
      assumed[var(a)] = 1;
    }
  }
  for (int v = 0; v < static_cast<int>(model.size()); ++v) {
    if (is_undef(model[v]) || level[v] <= num_btpoints() || assumed[v]) {
      continue;
    }
    const Lit p = mk_lit(v, model[v] == l_False);
    const lbool saved = model[v];
    model[v] = l_Undef;
    if (some_clause_needs(ghost_filter->get_clauses_of(p), model)) {
      model[v] = saved;
    } else {
      ++dropped;
    }
  }
  return dropped;
}

}  // namespace zolt
