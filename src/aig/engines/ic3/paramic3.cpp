// Parametric IC3: the parameter and probability lists, the at-most
// constraint, the solvers extended by the blocking clauses, bad regions
// from counterexamples and from initial states, the final invariant and
// the statistics.
#include "aig/engines/ic3/paramic3.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

#include "aig/model/card.h"
#include "aig/engines/ic3/ic3helpers.h"

namespace brenlox {

namespace {

// Compares by size alone, for the pass in get_final_invariant that drops subsumed clauses: a
// clause can be subsumed only by one no longer than itself, so shorter clauses have to come first.
bool param_lt(const AigList& a, const AigList& b) { return a.size() < b.size(); }

}  // namespace

ParamIC3::ParamIC3(const Options& o, Model* m, unsigned long prop)
    : IC3(o, m, prop), atmost_lit(m->aigmgr()->aig_true()), prefer_params(o.paramic3_params_monotonic_preferred) {
  // add_blocking_clause adds a new clause only to solvers[0] and to the solver of frame 0, so one
  // frame solver has to serve all the frames.
  opts.ic3_max_solvers = 1;
  const std::string& list = o.paramic3_params_list;
  if (!list.empty()) {
    std::istringstream in(list);
    std::string tok;
    while (in >> tok) {
      // Every token must be a variable index of the model: a list read up
      // to its first bad token would silently declare fewer parameters.
      std::size_t used = 0;
      long v = 0;
      try {
        v = std::stol(tok, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // stol stops at the first character that is not part of the number: for "12x" `used` is 2
      // and the size is 3. A token that makes stol throw leaves `used` at 0 and fails here too.
      if (used != tok.size()) throw error("invalid parameter `" + tok + "'");
      // The range is checked on the long, before the cast to int below could change the value.
      if (v < 1 || v > long(m->maxvar())) throw error("parameter `" + tok + "' is not a variable of the model");
      const Aig l = m->aigmgr()->aig_var(int(v));
      if (!m->is_statevar(l)) throw error("parameter is not a state var");
      // A parameter keeps its initial value along a whole path, so the parameter literals of one
      // state describe every state of that path. Turning a counterexample into a region rests on
      // this.
      if (m->next_value(l) != l) throw error("parameter is not a frozen var");
      if (param_set.count(l) != 0) throw error("duplicate parameter");
      param_set.insert(l);
      params.push_back(l);
    }
    // Probabilities pair with parameters by their position in the list as written, so this has to
    // run before the sort below. The list "7 3" with "0.2 0.9" gives 0.2 to 7 and 0.9 to 3.
    if (!o.paramic3_params_prob.empty()) {
      std::istringstream pin(o.paramic3_params_prob);
      double p;
      std::size_t i = 0;
      while (pin >> p) {
        if (i >= params.size()) throw error("too many probabilities");
        if (p < 0.0 || p > 1.0) throw error("invalid probability value");
        param_probs[int(int64_t(AigManager::get_node(params[i])->left))] = p;
        ++i;
      }
      if (i < params.size()) throw error("too few probabilities");
    }
    std::sort(params.begin(), params.end(), aig_lt);
  }
  const bool mono = o.paramic3_monotonic;
  const int atmost = o.paramic3_monotonic_atmost;
  // A negative limit means no bound and leaves `atmost_lit` true. With layering the bound is left
  // to the inner engines, which are built with layering 0 and a limit of their own.
  if (mono && o.paramic3_monotonic_layering == 0 && atmost >= 0) {
    AigList negs;
    for (const Aig p : params) negs.push_back(AigManager::aig_not(p));
    // At most `atmost` negations true: at most that many parameters false.
    atmost_lit = make_atmost(m, negs, atmost, o.paramic3_card_adder);
  } else if (mono && o.paramic3_monotonic_layering != 0) {
    // First bound of the layered search: a limit of 3 runs bounds 1, 2 and 3, while a limit of 0
    // or a negative one starts at 0.
    atmost_bound = atmost >= 1 ? 1 : 0;
  }
}

ParamIC3::~ParamIC3() = default;

int ParamIC3::prove() {
  if (opts.paramic3_monotonic && opts.paramic3_monotonic_layering != 0) return prove_layered();
  return IC3::prove();
}

// Raises the bound on false parameters by one per layer until the limit is reached or
// invariant_is_ok finds that the bound no longer matters. A layer that does not return 1 ends the
// search with its own result.
int ParamIC3::prove_layered() {
  // invariant_is_ok builds a solver from `factory` on this object, whose own IC3::prove is not run
  // in a layered search.
  factory = SatSolverFactory::get(opts.solver);
  const int layering = opts.paramic3_monotonic_layering;
  std::vector<std::vector<unsigned long>> found, handed;
  int result = 1;
  {
    // Every layer's regions restrict the model for the later layers; the
    // model's own constraint is back on every way out.
    struct RestoreConstraint {
      Model* model;
      Aig constraint;
      ~RestoreConstraint() { model->set_aiger_constraint(constraint); }
    } restore{model, model->constraint()};
    AigManager& m = *model->aigmgr();
    while (true) {
      const int k = atmost_bound;
      layer_bounds.push_back(k);
      Options o(opts);
      // Layering 0 makes the inner prove() run IC3 itself instead of starting another layered
      // search.
      o.paramic3_monotonic_layering = 0;
      o.paramic3_monotonic_atmost = k;
      std::unique_ptr<ParamIC3> inner = std::make_unique<ParamIC3>(o, model, prop_idx);
      // The inner engine needs the earlier layers' clauses to tell whether any valuation is left.
      // The pointer stays valid and its list unchanged during the inner run, as `regions` grows
      // only afterwards.
      inner->parent_regions = &regions;
      // `handed` holds the invariant clauses of the layer before, filled by invariant_is_ok; it is
      // empty for the first layer.
      if (layering == 1) inner->set_initial_clauses(handed);
      if (region_cb != nullptr) inner->set_param_region_callback(region_cb);
      int r;
      try {
        r = inner->prove();
      } catch (const Interrupted&) {
        update_stats(*inner);
        if (verbosity != 0) std::cout << "interrupted by callback function" << std::endl;
        break;
      }
      update_stats(*inner);
      if (r != 1) {
        result = r;
        break;
      }
      found.clear();
      handed.clear();
      inner->get_final_invariant(&found);
      for (const auto& c : found) {
        regions.push_back(c);
        // Builds the clause as an and-inverter formula: d OR l is written NOT(NOT d AND NOT l),
        // starting from false.
        Aig d = m.aig_false();
        for (const Aig l : c) d = AigManager::aig_not(m.aig_and(AigManager::aig_not(d), AigManager::aig_not(l)));
        model->add_aiger_constraint(d);
      }
      // This call passes the finished bound, not a region; a false answer ends the search between
      // two layers.
      if (region_cb != nullptr && !(*region_cb)(k)) {
        if (verbosity != 0) std::cout << "interrupted by callback function" << std::endl;
        break;
      }
      // A negative limit never equals k, so then only the test below or an interruption ends a
      // search whose layers all return 1.
      if (opts.paramic3_monotonic_atmost == k) break;
      if (invariant_is_ok(*inner, regions, handed)) break;
      ++atmost_bound;
      if (!opts.paramic3_params_prob.empty()) compute_current_prob();
    }
  }
  if (!opts.paramic3_params_prob.empty() && verbosity != 0) compute_current_prob();
  return result;
}

// Both tests leave out the at-most bound. Without layering 1, a plain IC3 run must prove the
// property on the model, whose constraint by now includes the region clauses. With layering 1, one
// query asks whether the layer's invariant and the region clauses still admit a state that breaks
// the property.
bool ParamIC3::invariant_is_ok(ParamIC3& inner, const std::vector<std::vector<unsigned long>>& clauses,
                               std::vector<std::vector<unsigned long>>& out) {
  out.clear();
  if (opts.paramic3_monotonic_layering != 1) {
    IC3 check(opts, model, prop_idx);
    return check.prove() == 1;
  }
  // The at-most constraint goes only to the solver of the bad-state queries and to check_init, not
  // to the transition solver. What remains to be tested is therefore whether these clauses imply
  // the property without it.
  inner.get_invariant_clauses(&out);
  IC3Solver t;
  t.sat.reset(factory->new_satsolver(false));
  t.sat->set_random_seed(opts.seed);
  t.conv = std::make_unique<CnfConv>(model->aigmgr(), t.sat.get(), false, false);
  const SatLit p = get_prop(t, unroll, opts.ic3_unroll, true);
  std::vector<SatLit> lits;
  auto add_all = [&](const std::vector<std::vector<unsigned long>>& list) {
    for (const auto& c : list) {
      lits.clear();
      for (const Aig l : c) lits.push_back(t.conv->clausify(l));
      t.sat->add_clause(lits);
    }
  };
  add_all(clauses);
  add_all(out);
  t.sat->add_clause(-p);
  const bool sat = solve(t);
  // The converter was built on the raw solver pointer, so it is released first.
  t.conv.reset();
  t.sat.reset();
  return !sat;
}

// Runs for an inner engine that finished and for one interrupted by the callback, so the totals
// include the work of a stopped layer.
void ParamIC3::update_stats(ParamIC3& o) {
  num_solve_calls += o.num_solve_calls;
  num_solve_sat_calls += o.num_solve_sat_calls;
  num_solve_unsat_calls += o.num_solve_unsat_calls;
  num_solve_approx_calls += o.num_solve_approx_calls;
  num_solve_approx_unsat_calls += o.num_solve_approx_unsat_calls;
  num_solve_conflicts += o.num_solve_conflicts;
  num_solve_decisions += o.num_solve_decisions;
  num_solve_propagations += o.num_solve_propagations;
  num_added_cubes += o.num_added_cubes;
  num_subsumed_cubes += o.num_subsumed_cubes;
  num_mic_down_calls += o.num_mic_down_calls;
  num_mic_down_good += o.num_mic_down_good;
  num_mic_up_calls += o.num_mic_up_calls;
  num_mic_up_good += o.num_mic_up_good;
  num_mic_abort += o.num_mic_abort;
  num_added_ctgs += o.num_added_ctgs;
  num_gc_frame += o.num_gc_frame;
  num_reset += o.num_reset;
  num_try_blocking += o.num_try_blocking;
  get_bad_cube_time += o.get_bad_cube_time;
  rec_block_cube_time += o.rec_block_cube_time;
  propagate_forward_time += o.propagate_forward_time;
  generalize_model_time += o.generalize_model_time;
  generalize_and_push_time += o.generalize_and_push_time;
  mic_up_time += o.mic_up_time;
  ctg_time += o.ctg_time;
  try_blocking_time += o.try_blocking_time;
  reset_time += o.reset_time;
  clausify_time += o.clausify_time;
  preprocess_time += o.preprocess_time;
  solve_time += o.solve_time;
  solve_sat_time += o.solve_sat_time;
  solve_unsat_time += o.solve_unsat_time;
  prove_time += o.prove_time;
  num_bad_regions += o.num_bad_regions;
}

double ParamIC3::compute_current_prob() { throw error("probability estimation requires CuDD support"); }

double ParamIC3::estimate_missing_prob(unsigned long /*bound*/) {
  throw error("probability estimation requires CuDD support");
}

bool ParamIC3::set_param_region_callback(ParamRegionCallback* cb) {
  region_cb = cb;
  return true;
}

// With a label the clauses bind only while that label is assumed: {a, b} under g becomes (-g, a,
// b). With satLit_Undef they hold permanently.
void ParamIC3::add_clauses(IC3Solver& s, const std::vector<AigList>& clauses, SatLit label) {
  std::vector<SatLit> lits;
  for (const AigList& c : clauses) {
    lits.clear();
    if (label != satLit_Undef) lits.push_back(-label);
    for (const Aig l : c) lits.push_back(s.conv->clausify(l));
    s.sat->add_clause(lits);
  }
}

void ParamIC3::send_init(IC3Solver& s, SatLit label) {
  IC3::send_init(s, label);
  add_clauses(s, regions, label);
}

// A rebuilt solver has lost the clauses that add_blocking_clause gave its predecessor, so all of
// them are sent again.
void ParamIC3::reset_trans_solver(IC3Solver& s, unsigned long n) {
  IC3::reset_trans_solver(s, n);
  add_clauses(s, regions, satLit_Undef);
}

SatLit ParamIC3::clausify_atmost(IC3Solver& s) { return s.conv->clausify(atmost_lit); }

void ParamIC3::new_frame() {
  IC3::new_frame();
  IC3Solver& p = solvers.back();
  if (opts.paramic3_monotonic) {
    // Preferring true makes the solver set few parameters false. In monotonic mode the region
    // consists of the false ones, so fewer of them make a shorter clause that excludes more
    // valuations.
    p.sat->clear_preferred();
    for (const Aig x : params) {
      const int v = std::abs(p.conv->clausify(x));
      if (prefer_params) p.sat->add_preferred(v, SAT_TRUE);
      // Frozen variables are kept through the solver's simplification; the parameters are needed
      // again in later clauses and when a model is read.
      p.sat->set_frozen(v, true);
    }
    if (atmost_lit != model->aigmgr()->aig_true()) {
      const SatLit g = clausify_atmost(p);
      p.sat->set_frozen(std::abs(g), true);
      p.sat->add_clause(g);
    }
  }
  // Only this engine's own regions are sent: those of earlier layers are already in the model's
  // constraint.
  add_clauses(p, regions, satLit_Undef);
}

bool ParamIC3::get_bad_cube(AigList* out) {
  TimeKeeper t(&get_bad_cube_time);
  // `assumps` is shared by the queries, so what an earlier one left there has to go before the
  // property solver is prepared.
  assumps.clear();
  IC3Solver& s = get_prop_solver(true);
  if (!solve(s)) return false;
  AigList latches, inputs;
  extract_model(int(depth), &latches, &inputs);
  if (prop_constraint_label == satLit_Undef) {
    generalize_model(int(depth), latches, inputs, nullptr, out);
  } else {
    // Every latch, parameters included: the region needs their values.
    *out = latches;
  }
  return true;
}

// A path that IC3 takes for a counterexample ends the search only when its region cannot be
// blocked; otherwise the answer is false and the search goes on.
bool ParamIC3::is_cex(ProofObligationQueue& queue) {
  if (!IC3::is_cex(queue)) return false;
  return block_bad_region(queue);
}

// Has to run before the callers negate the literals: the callback receives the region itself,
// while `regions` afterwards keeps the blocking clause.
void ParamIC3::report_region() {
  if (region_cb == nullptr) return;
  if (!(*region_cb)(regions.back())) {
    // Never blocked: the final invariant holds blocking clauses only.
    regions.pop_back();
    throw Interrupted{1};
  }
}

void ParamIC3::count_region(std::size_t n) {
  ++num_bad_regions;
  if (!opts.paramic3_monotonic) return;
  // Zero stands for "no region yet", which is unambiguous because both callers count only
  // non-empty regions. Sizes 3 and then 2 give a minimum of 2 and a maximum of 3.
  if (min_region_size == 0 || min_region_size > n) min_region_size = n;
  if (max_region_size < n) max_region_size = n;
}

bool ParamIC3::add_blocking_clause(AigList& clause) {
  if (verbosity > 1) std::cout << "R: " << cube2str(clause) << std::endl;
  IC3Solver& s0 = solvers[0];
  std::vector<SatLit> lits;
  for (const Aig l : clause) lits.push_back(s0.conv->clausify(l));
  s0.sat->add_clause(lits);
  // With no assumptions the query asks only whether any initial state survives the new clause.
  assumps.clear();
  // No initial state left need not mean no valuation left: under the
  // circuit's constraint the valuations that remain may have no initial
  // state, and then no path breaks the property under them.
  if (!solve(s0) && !param_space_left()) return false;
  IC3Solver& f = solver_of_frame(0);
  lits.clear();
  for (const Aig l : clause) lits.push_back(f.conv->clausify(l));
  f.sat->add_clause(lits);
  return true;
}

// Uses a fresh solver holding nothing but conditions on the parameters, without initial states,
// transitions or the model's constraint. With a single parameter p, the clauses {p} and {-p}
// together leave no valuation.
bool ParamIC3::param_space_left() {
  std::unique_ptr<SatSolver> sat(factory->new_satsolver(false));
  CnfConv conv(model->aigmgr(), sat.get(), false, false);
  std::vector<SatLit> lits;
  auto add = [&](const std::vector<AigList>& clauses) {
    for (const AigList& c : clauses) {
      lits.clear();
      for (const Aig l : c) lits.push_back(conv.clausify(l));
      sat->add_clause(lits);
    }
  };
  add(regions);
  // The model's constraint is not loaded here, so the clauses of earlier layers have to be added
  // explicitly.
  if (parent_regions != nullptr) add(*parent_regions);
  if (atmost_lit != model->aigmgr()->aig_true()) sat->add_clause(conv.clausify(atmost_lit));
  return sat->solve(std::vector<SatLit>());
}

// Returns true when the counterexample stands: the region is empty, so no parameter value avoids
// it, or its clause removed the last valuation. False means it was blocked and the search
// continues.
bool ParamIC3::block_bad_region(ProofObligationQueue& q) {
  const AigList& c = *q.top()->cube;
  if (verbosity > 1) std::cout << "C: " << cube2str(c) << std::endl;
  regions.emplace_back();
  for (const Aig l : c) {
    if (param_set.count(AigManager::positive(l)) == 0) continue;
    // For the cube {-p1, p2, -p3, x} with x no parameter, monotonic mode keeps {-p1, -p3} and
    // blocks it with (p1, p3). Otherwise the region is {-p1, p2, -p3} and the clause (p1, -p2,
    // p3).
    if (opts.paramic3_monotonic && !AigManager::is_negated(l)) continue;
    regions.back().push_back(l);
  }
  report_region();
  AigList& r = regions.back();
  for (Aig& l : r) l = AigManager::aig_not(l);
  if (r.empty() || !add_blocking_clause(r)) return true;
  // The queue is emptied next because its obligations led to the path just blocked; the search
  // resumes from a new bad cube. `c` refers to a cube of that queue and must not be used from
  // there on.
  count_region(r.size());
  while (!q.empty()) q.pop();
  if (parent_regions != nullptr && opts.paramic3_params_prob_interval > 0 &&
      num_bad_regions % uint64_t(opts.paramic3_params_prob_interval) == 0 && !opts.paramic3_params_prob.empty()) {
    throw error("probability estimation requires CuDD support");
  }
  return false;
}

// The result is the reverse of block_bad_region's: true means the region was blocked and the
// caller may query again, false that the counterexample stands.
bool ParamIC3::block_bad_init_region(IC3Solver& s) {
  regions.emplace_back();
  for (const Aig p : params) {
    const SatValue v = s.sat->get_model_value(s.conv->clausify(p));
    // A parameter without a value in the model is left out, which widens the region.
    if (v == SAT_UNDEF) continue;
    if (opts.paramic3_monotonic && v != SAT_FALSE) continue;
    regions.back().push_back(v == SAT_TRUE ? p : AigManager::aig_not(p));
  }
  report_region();
  AigList& r = regions.back();
  for (Aig& l : r) l = AigManager::aig_not(l);
  if (r.empty()) return false;
  std::vector<SatLit> lits;
  // lookup is enough, since the loop above has already clausified every parameter in this solver.
  for (const Aig l : r) lits.push_back(s.conv->lookup(l));
  // The caller's solver is separate from those that add_blocking_clause updates; without the
  // clause here its next query could return the same region.
  s.sat->add_clause(lits);
  count_region(r.size());
  AigList copy = r;
  return add_blocking_clause(copy);
}

// Looks for violations within the first ic3_unroll steps in a solver of its own. A satisfiable
// query blocks one region and repeats the same step; `i` advances only once no violation is left
// there.
bool ParamIC3::check_init() {
  IC3Solver t;
  t.sat.reset(factory->new_satsolver(false));
  t.sat->set_random_seed(opts.seed);
  t.conv = std::make_unique<CnfConv>(model->aigmgr(), t.sat.get(), false, false);
  send_init(t, satLit_Undef);
  assumps.assign(1, satLit_Undef);
  if (opts.paramic3_monotonic) {
    for (const Aig x : params) {
      const int v = std::abs(t.conv->clausify(x));
      if (prefer_params) t.sat->add_preferred(v, SAT_TRUE);
      t.sat->set_frozen(v, true);
    }
    if (atmost_lit != model->aigmgr()->aig_true()) {
      const SatLit g = clausify_atmost(t);
      t.sat->set_frozen(std::abs(g), true);
      t.sat->add_clause(g);
    }
  }
  if (verbosity > 0) std::cout << "   0 : 0 [0]" << std::endl;
  int c = 0;
  const bool constrained = model->constraint() != model->aigmgr()->aig_true();
  for (int i = 0, constrained_to = -1; i <= opts.ic3_unroll;) {
    // The constraints up to step i only: a path that violates the property
    // at step i may break the constraint afterwards and still counts, for
    // the region of its parameters too.
    if (constrained && constrained_to < i) {
      t.sat->add_clause(t.conv->clausify(unroll.unroll(model->constraint(), i)));
      constrained_to = i;
    }
    // The negated property is assumed, not added as a clause, so that it can be replaced when the
    // next step is queried.
    assumps.assign(1, -get_prop(t, unroll, i, false));
    if (solve(t)) {
      if (!block_bad_init_region(t)) {
        build_init_cex(t, i);
        return false;
      }
    } else {
      ++i;
    }
    if (verbosity > 0 && ++c == 100) {
      std::cout << " ... : 0";
      print_frames_extra();
      std::cout << std::endl;
      c = 0;
    }
  }
  return true;
}

// Returns the blocking clauses over the parameters, which describe the good valuations, and not
// the inductive invariant of IC3; get_invariant_clauses gives that one.
bool ParamIC3::get_final_invariant(std::vector<std::vector<unsigned long>>* out) {
  std::vector<AigList> inv = regions;
  // Layered searches and their inner engines return their lists unreduced; only a standalone
  // search drops subsumed clauses. Of {a} and {a, b} it keeps {a}.
  if (opts.paramic3_monotonic_layering == 0 && parent_regions == nullptr) {
    std::stable_sort(inv.begin(), inv.end(), param_lt);
    std::vector<AigList> kept;
    for (const AigList& c : inv) {
      bool subsumed = false;
      for (const AigList& k : kept) {
        if (subsumes(k, c)) {
          subsumed = true;
          break;
        }
      }
      if (!subsumed) kept.push_back(c);
    }
    // No clause at all when no region was blocked: every valuation is
    // good. An empty clause would be false, the region of no valuation.
    inv = kept;
  }
  *out = inv;
  return true;
}

// Calls the base version explicitly, since the override would return the parameter clauses. The
// unroll option is 0 for this call only; invariant_is_ok reads the restored value afterwards.
void ParamIC3::get_invariant_clauses(std::vector<std::vector<unsigned long>>* out) {
  const int u = opts.ic3_unroll;
  opts.ic3_unroll = 0;
  IC3::get_final_invariant(out);
  opts.ic3_unroll = u;
}

ProverStats ParamIC3::get_stats() {
  ProverStats st = IC3::get_stats();
  add_stat(st, "num_bad_regions", (unsigned long)num_bad_regions);
  return st;
}

// Prints the region count and, in monotonic mode, the smallest and largest region size: 7 regions
// of 1 to 3 literals appear as [7<1,3>].
void ParamIC3::print_frames_extra() {
  std::cout << " [" << num_bad_regions;
  if (opts.paramic3_monotonic) std::cout << "<" << min_region_size << "," << max_region_size << ">";
  std::cout << "]";
}

}  // namespace brenlox
