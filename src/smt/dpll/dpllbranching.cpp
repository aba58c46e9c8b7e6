// Branching of the CDCL engine: the activity-ordered variable heap, decision
// and preferred variables, the phase of a decision (imposed phase, phase
// cache, initial phase, random polarity) and random decisions.
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/dpllpreprocessor.h"
#include "smt/dpll/ghostfilter.h"

namespace zolt {

using namespace dpll;

namespace {

// One step of the engine's linear congruential generator; bit 49 is cleared
// after every step.
uint64_t rng_step(uint64_t& state) {
  state = (state * 25214903917ULL + 11) & 0xFFFDFFFFFFFFFFFFULL;
  return state;
}

double rng_real(uint64_t& state) {
  const uint32_t x = static_cast<uint32_t>(rng_step(state) >> 16);
  return static_cast<double>(x % 2147483647u) / 2147483647.0;
}

}  // namespace

void DpllSolver::insert_var_order(int v) {
  if (decision[v] && !order_heap.in_heap(v)) {
    order_heap.insert(v);
  }
}

void DpllSolver::set_decision_var(int v, bool yes) {
  // Most variables have no dependants (every literal of every clause
  // added comes here): no walk for them.
  if (decision_deps.empty() || decision_deps.find(v) == decision_deps.end()) {
    decision[v] = yes ? 1 : 0;
    if (yes) {
      insert_var_order(v);
    }
    return;
  }
  // The dependencies may form cycles: each variable is visited once.
  std::vector<int> work{v};
  hsh::HashSet<int> done;
  while (!work.empty()) {
    const int x = work.back();
    work.pop_back();
    if (done.count(x)) {
      continue;
    }
    done.insert(x);
    decision[x] = yes ? 1 : 0;
    if (yes) {
      insert_var_order(x);
    }
    auto it = decision_deps.find(x);
    if (it != decision_deps.end()) {
      for (int d : it->second) {
        work.push_back(d);
      }
    }
  }
}

void DpllSolver::reset_var_order() {
  order_heap.clear();
  for (double& a : activity) {
    a = 0.0;
  }
  // All activities equal: the order is the index order, in which every
  // variable stays where it is appended.
  for (int v = 0; v < next_var(); ++v) {
    order_heap.append_in_order(v);
  }
}

Lit DpllSolver::pick_branch_lit() {
  const int nvars = next_var();
  auto phase_negative = [this](int v) {
    const lbool ph = saved_phase[v];
    return (ph & 2) != 0 || ph == l_False;
  };

  auto settled = [this](int v) {
    return !is_undef(assignment[v]) || (preprocessor && preprocessor->has_been_eliminated(v));
  };
  if constexpr (teld::kInvariantChecks) {
    for (std::size_t i = 0; i < preferred_head && i < preferred_vars.size(); ++i) {
      const int v = preferred_vars[i];
      TELD_ASSERT(v < nvars && settled(v));
    }
  }
  // The variables before the head stay assigned until a backtrack below the
  // level they were assigned at, which restores the head of that level.
  while (preferred_head < preferred_vars.size() && preferred_vars[preferred_head] < nvars &&
         settled(preferred_vars[preferred_head])) {
    ++preferred_head;
  }
  for (std::size_t i = preferred_head; i < preferred_vars.size(); ++i) {
    const int v = preferred_vars[i];
    if (v < nvars && !settled(v)) {
      bool negative;
      if (preferred_phase[v] == l_True) {
        negative = false;
      } else if (preferred_phase[v] == l_False) {
        negative = true;
      } else {
        negative = phase_negative(v);
      }
      return mk_lit(v, negative);
    }
  }

  int next = -1;
  bool random_polarity = false;
  const double r = rng_real(random_state);
  if (config->branching_random_frequency > r && !order_heap.empty()) {
    const uint32_t x = static_cast<uint32_t>(rng_step(random_state) >> 16);
    const int v = order_heap[x % order_heap.size()];
    if (v < nvars && is_undef(assignment[v]) && decision[v]) {
      ++stats.random_decisions;
      random_polarity = config->branching_random_ignore_polarity;
      if (config->branching_random_invalidate_phase_cache) {
        saved_phase[v] = 4;
      }
      next = v;
    }
  }

  bool negative = false;
  for (;;) {
    if (next >= 0 && is_undef(assignment[next]) && decision[next]) {
      if (!is_undef(preferred_phase[next])) {
        negative = preferred_phase[next] == l_False;
      } else if (random_polarity) {
        negative = ((rng_step(random_state) >> 16) & 1) != 0;
      } else {
        negative = phase_negative(next);
      }
      // A variable no clause needs now is set aside until the next
      // backtrack, when its clauses may need it again.
      if (config->ghost_filtering && ghost_filter && ghost_filter->is_ghost(next)) {
        ghost_deferred.push_back(next);
        next = -1;
        continue;
      }
      break;
    }
    if (order_heap.empty()) {
      return lit_Undef;
    }
    next = order_heap.remove_min();
    if (next >= nvars) {
      next = -1;
    }
  }

  TELD_ASSERT(next >= 0 && next < nvars && is_undef(assignment[next]) && decision[next]);
  const Lit p = mk_lit(next, negative);
  if (logger->get_verbosity() >= 3) {
    log(3) << "branching on: " << lit_out(p) << endlog;
  }
  return p;
}

}  // namespace zolt
