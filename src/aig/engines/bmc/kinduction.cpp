// k-induction with lazy simple-path constraints over the BMC unroller: the
// initial states hang on an activation literal that the base case assumes
// and the step case assumes false.
#include "aig/engines/bmc/kinduction.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include "aig/engines/bmc/bmc.h"
#include "aig/graph/miscutils.h"

namespace brenlox {

// Both checks run here so that prove() can look up the solver factory and index the properties
// without testing either again.
KInduction::KInduction(const Options& o, Model* m, unsigned long index)
    : opts(o), model(m), prop_index(index), verbosity(o.verb), max_depth(o.maxdepth) {
  if (SatSolverFactory::get(opts.solver) == nullptr) throw error("unknown solver `" + opts.solver + "'");
  if (prop_index >= model->properties().size()) throw error("no property " + std::to_string(prop_index));
}

bool KInduction::set_search_bound_callback(const SearchBoundCallback* cb) {
  search_bound_cb = cb;
  return true;
}

// The result is the loop-back step in the convention of the BMC engine: -1 for a trace without a
// loop, -2 for no counterexample, in which case the output is left untouched.
int KInduction::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) {
  if (cex.empty()) return -2;
  *out = cex;
  return -1;
}

int KInduction::prove() {
  if (model->properties()[prop_index].kind != Property::INVAR) return 2;
  TimeKeeper total(&prove_time);
  factory = SatSolverFactory::get(opts.solver);
  // Owned by this run only; the unroller, whose converters write into the
  // solver, is declared after it and so goes first, also when an exception
  // leaves.
  std::unique_ptr<SatSolver> solver(factory->new_satsolver(false));
  auto unroll = std::make_unique<BmcCnfUnroll>(model, solver.get(), opts.bmc_incr_unroll, opts.cnf_algo);
  cex.clear();
  const bool preprocess = opts.sat_preproc && opts.bmc_incr_unroll;
  SatLit a;
  {
    TimeKeeper t(&clausify_time);
    a = unroll->get_init();
    // Every later query assumes this literal or its negation, so preprocessing must not eliminate
    // its variable.
    solver->set_frozen(std::abs(a), true);
  }
  std::vector<SatLit> assumptions;
  for (int k = 0;; ++k) {
    reached_depth = uint64_t(k);
    if (verbosity > 0) std::cout << "checking bound " << k << std::endl;
    SatLit p;
    {
      TimeKeeper t(&clausify_time);
      p = unroll->get_prop(prop_index);
    }
    {
      TimeKeeper t(&base_time);
      // Steps 0 to k-1 already carry the property as clauses, so a model here is a path from an
      // initial state whose first violation is at step k.
      assumptions.assign({a, -p});
      if (solver->solve(assumptions)) {
        extract_cex(*solver, *unroll, k);
        return 0;
      }
    }
    if (search_bound_cb != nullptr) (*search_bound_cb)(k);
    while (true) {
      bool proved = false, more = false;
      {
        TimeKeeper t(&step_time);
        // With the activation literal false the path may start in any state. At k = 0 this asks
        // whether any state at all violates the property.
        assumptions.assign({-a, -p});
        if (!solver->solve(assumptions)) {
          proved = true;
        } else {
          TimeKeeper tc(&clausify_time);
          more = add_simple_path_constraints(*solver, *unroll, k);
        }
      }
      if (proved) return 1;
      if (!more) break;
    }
    {
      TimeKeeper t(&clausify_time);
      // The base case has just ruled out a violation at step k, so asserting the property for good
      // loses no counterexample and gives the next step case its hypothesis.
      solver->add_clause(p);
      const SatLit tr = unroll->get_trans();
      if (tr != satLit_Undef) solver->add_clause(tr);
      // The inputs of every step stay frozen: a later base case reads them
      // into its trace.
      unroll->next();
    }
    if (preprocess) {
      TimeKeeper t(&preprocess_time);
      solver->preprocess();
    }
    // The limit is inclusive and 0 or less means none: with max_depth 3, bounds 0 to 3 are checked
    // and k = 3 returns 2.
    if (max_depth > 0 && max_depth < k + 1) return 2;
  }
}

// The constraints do not depend on the activation literal, so they bind later base cases too. That
// is sound because a shortest path to a bad state never repeats a state.
bool KInduction::add_simple_path_constraints(SatSolver& solver, BmcCnfUnroll& unroll, int k) {
  const AigList& latches = model->statevars();
  std::vector<std::pair<int, int>> pairs;
  for (int j = 0; j < k; ++j) {
    for (int i = j + 1; i <= k; ++i) {
      // A pair counts as equal unless some latch has known, opposite values at the two steps; a
      // missing literal or value proves no difference.
      bool differ = false;
      for (const Aig x : latches) {
        const SatLit o = unroll.lit(x, j, false), q = unroll.lit(x, i, false);
        if (o == satLit_Undef || q == satLit_Undef) continue;
        const SatValue vo = solver.get_model_value(o), vq = solver.get_model_value(q);
        if (vo != SAT_UNDEF && vq != SAT_UNDEF && vo != vq) {
          differ = true;
          break;
        }
      }
      if (!differ) pairs.emplace_back(j, i);
    }
  }
  // The pairs are all collected before the loop below adds variables and clauses, so each is
  // judged on the same model.
  if (pairs.empty()) return false;
  std::vector<SatLit> any;
  for (const auto& [j, i] : pairs) {
    any.clear();
    for (const Aig x : latches) {
      const SatLit o = unroll.lit(x, j, true), q = unroll.lit(x, i, true);
      if (std::abs(o) == std::abs(q)) continue;
      // One direction is enough: d true forces o and q apart (o = q = 1 breaks the second clause),
      // and the clause over all d needs one of them true. Without latches that clause is empty, as
      // two states are then always the same.
      const int d = solver.new_var();
      solver.add_clause({-d, o, q});
      solver.add_clause({-d, -o, -q});
      any.push_back(d);
    }
    solver.add_clause(any);
    ++num_simple_path_constraints;
  }
  return true;
}

void KInduction::extract_cex(SatSolver& solver, BmcCnfUnroll& unroll, int k) {
  for (int i = 0; i <= k; ++i) {
    cex.emplace_back();
    std::vector<unsigned long>& step = cex.back();
    for (const AigList* vars : {&model->statevars(), &model->inputs()}) {
      for (const Aig x : *vars) {
        // Nothing is created while reading the trace, and variables without a literal or value are
        // left out, so a step may be partial.
        const SatLit l = unroll.lit(x, i, false);
        if (l == satLit_Undef) continue;
        const SatValue v = solver.get_model_value(l);
        if (v == SAT_UNDEF) continue;
        step.push_back(v == SAT_FALSE ? AigManager::aig_not(x) : x);
      }
    }
    std::sort(step.begin(), step.end(), aig_lt);
  }
}

ProverStats KInduction::get_stats() {
  ProverStats stats;
  add_stat(stats, "reached_depth", (unsigned long)reached_depth);
  add_stat(stats, "num_simple_path_constraints", (unsigned long)num_simple_path_constraints);
  add_stat(stats, "clausify_time", clausify_time);
  add_stat(stats, "base_time", base_time);
  add_stat(stats, "step_time", step_time);
  if (opts.sat_preproc && opts.bmc_incr_unroll) add_stat(stats, "preprocess_time", preprocess_time);
  add_stat(stats, "prove_time", prove_time);
  add_stat(stats, "memory_used_mb", (unsigned long)(get_mem_used_bytes() >> 20));
  return stats;
}

}  // namespace brenlox
