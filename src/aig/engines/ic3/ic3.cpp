// The IC3 engine: the frame store, the loading of its solvers, the single
// entry point of its SAT queries, the main loop with recursive blocking and
// forward propagation, and its results (completed traces, the invariant
// read off the frames) and statistics.
#include "aig/engines/ic3/ic3.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>

#include "aig/engines/bmc/bmc.h"
#include "aig/model/tsim.h"
#include "kit/Assert.h"

namespace brenlox {

namespace {

Aig literal_of(Aig x, SatValue v) { return v == SAT_TRUE ? x : AigManager::aig_not(x); }

// The unit clause [l], or [not label, l] under a label.
void add_guarded(SatSolver& s, SatLit label, SatLit l) {
  if (label == satLit_Undef) {
    s.add_clause(l);
  } else {
    s.add_clause({-label, l});
  }
}

}  // namespace

void IC3Solver::init(Model* model, SatSolverFactory* factory, const Options& opts) {
  conv.reset();
  sat.reset(factory->new_satsolver(false));
  sat->set_random_seed(opts.seed);
  conv = std::make_unique<CnfConv>(model->aigmgr(), sat.get(), opts.cnf_algo, false);
  labels.clear();
  temp_clauses = 0;
  first_frame = 0;
}

void IC3Solver::addlabel() {
  const int v = sat->new_var();
  sat->set_frozen(v, true);
  labels.push_back(v);
}

IC3::IC3(const Options& o, Model* m, unsigned long index)
    : opts(o), model(m), prop_idx(index), rng(uint64_t(int64_t(o.seed))), unroll(m, false), verbosity(o.verb), coi(m) {
  if (prop_idx >= model->properties().size()) throw error("no property " + std::to_string(prop_idx));
  if (SatSolverFactory::get(opts.solver) == nullptr) throw error("unknown solver `" + opts.solver + "'");
  // The initial check unrolls the property this many steps.
  if (opts.ic3_unroll < 0) {
    throw error("negative value for option -ic3-unroll: " + std::to_string(opts.ic3_unroll));
  }
}

IC3::~IC3() {
  klive_bmc.reset();
  solvers.clear();
}

int IC3::prop_kind() const { return model->properties()[prop_idx].kind; }

Aig IC3::prop_aig() { return prop_kind() == Property::LIVE ? klive_counter.lit : model->prop_formula(prop_idx); }

bool IC3::set_search_bound_callback(const SearchBoundCallback* cb) {
  search_bound_cb = cb;
  return true;
}

bool IC3::set_initial_clauses(const std::vector<std::vector<unsigned long>>& clauses) {
  // The literals may come from another manager (the loaded model's): they
  // are taken by variable index into this model's.
  AigManager& m = *model->aigmgr();
  for (const auto& c : clauses) {
    std::vector<unsigned long> cube;
    for (const unsigned long l : c) {
      const AigManager::Aig_* node = AigManager::get_node(l);
      if (node->right != 0) throw error("initial clause literal is not a variable");
      const Aig v = m.aig_var(int(int64_t(node->left)));
      if (!model->is_statevar(v) && !model->is_inputvar(v)) {
        throw error("initial clause literal names no input or latch of the model");
      }
      cube.push_back(AigManager::is_negated(l) ? v : AigManager::aig_not(v));
    }
    std::sort(cube.begin(), cube.end(), cube_lt);
    initial_clauses.push_back(std::move(cube));
  }
  return true;
}

void IC3::check_initial_clauses() {
  if (initial_clauses.empty()) return;
  // Taken on trust they could prove a false property: the initial states
  // must satisfy them and together they must be closed under a step.
  IC3Solver s;
  s.init(model, factory, opts);
  ModelUnroll u(model, false);
  send_init(s, satLit_Undef);
  if (model->constraint() != model->aigmgr()->aig_true()) s.sat->add_clause(s.conv->clausify(model->constraint()));
  std::vector<SatLit> all;
  for (const auto& cube : initial_clauses) {
    assumps.clear();
    for (const Aig l : cube) assumps.push_back(s.conv->clausify(l));
    if (solve(s)) throw error("an initial clause does not hold in the initial states");
  }
  IC3Solver t;
  t.init(model, factory, opts);
  if (model->constraint() != model->aigmgr()->aig_true()) t.sat->add_clause(t.conv->clausify(model->constraint()));
  std::vector<SatLit> clause;
  for (const auto& cube : initial_clauses) {
    clause.clear();
    for (const Aig l : cube) clause.push_back(-t.conv->clausify(l));
    t.sat->add_clause(clause);
  }
  for (const auto& cube : initial_clauses) {
    assumps.clear();
    for (const Aig l : cube) assumps.push_back(t.conv->clausify(u.unroll(l, 1)));
    if (solve(t)) throw error("the initial clauses are not inductive");
  }
}

// ---------------------------------------------------------------- frames

void IC3::add_frame_clause(int k, FrameCube& fc) {
  frames[std::size_t(k)].push_back(fc);
  if (frame_added_at.size() < frames.size()) frame_added_at.resize(frames.size(), 0);
  frame_added_at[std::size_t(k)] = ++frame_adds;
  for (std::size_t i = 1; i + 1 < solvers.size(); ++i) {
    if (solvers[i].first_frame <= unsigned(k)) add_guarded_cube(solvers[i], solvers[i].labels[std::size_t(k)], fc.cube);
  }
  add_prop_frame_clause(k, fc);
  for (const Aig l : fc.cube) activity[AigManager::positive(l)] += 1.0f;
}

void IC3::add_prop_frame_clause(int k, const FrameCube& fc) {
  if (unsigned(k) == depth) add_guarded_cube(solvers.back(), solvers.back().labels[0], fc.cube);
}

void IC3::add_guarded_cube(IC3Solver& s, SatLit label, const AigList& cube) {
  std::vector<SatLit> clause{-label};
  for (const Aig l : cube) clause.push_back(-s.conv->clausify(l));
  s.sat->add_clause(clause);
}

void IC3::add_blocked_cube(AigList& c, int k) {
  // The cube is blocked in F_1..F_k by being stored at k, the subsumed
  // ones of those frames going inactive (frame 0, Init, is never scanned).
  TELD_ASSERT(k >= 0 && unsigned(k) <= depth);
  FrameCube n(c);
  for (int i = 1; i <= k; ++i) {
    std::vector<FrameCube>& f = frames[std::size_t(i)];
    if (f.empty()) {
      if (frame_gc) gc_frame(i);
      continue;
    }
    for (FrameCube& m : f) {
      if (!m.active || !n.subsumes(m)) continue;
      ++num_subsumed_cubes;
      m.active = false;
      ++frame_inactive[std::size_t(i)];
      // The clause stays in the solvers of frames i and above, dead.
      for (unsigned long j = unsigned(i); j <= depth; ++j) ++solver_of_frame(j).temp_clauses;
      for (const Aig l : m.cube) activity[AigManager::positive(l)] -= 1.0f;
    }
    if (frame_gc && 2 * frame_inactive[std::size_t(i)] >= f.size()) gc_frame(i);
  }
  add_frame_clause(k, n);
  ++num_added_cubes;
  TELD_ASSERT(frame_inactive[std::size_t(k)] <= frames[std::size_t(k)].size());
}

void IC3::gc_frame(int i) {
  std::vector<FrameCube>& f = frames[std::size_t(i)];
  f.erase(std::remove_if(f.begin(), f.end(), [](const FrameCube& c) { return !c.active; }), f.end());
  frame_inactive[std::size_t(i)] = 0;
  ++num_gc_frame;
}

bool IC3::is_blocked(const AigList& c, int k) const {
  const FrameCube fc(c);
  for (std::size_t i = std::size_t(std::max(k, 0)); i <= depth && i < frames.size(); ++i) {
    for (const FrameCube& m : frames[i]) {
      if (m.active && m.subsumes(fc)) return true;
    }
  }
  return false;
}

// --------------------------------------------------------------- solvers

std::size_t IC3::solver_index_of_frame(unsigned long j) const {
  const long n = long(solvers.size());
  long i;
  if (opts.ic3_max_solvers < 1) {
    i = long(j) + 1;
  } else {
    // Signed: while fewer solvers than frames exist d is negative.
    const long d = long(frames.size()) - n + 1;
    i = long(j) <= d ? 1 : long(j) - d + 1;
  }
  // Frame `depth` itself maps past the frame solvers; its deactivated
  // clauses are counted in the last of them.
  return std::size_t(std::clamp(i, 1L, n - 2));
}

IC3Solver& IC3::solver_of_frame(unsigned long j) { return solvers[solver_index_of_frame(j)]; }

void IC3::send_statevars(IC3Solver& s) {
  for (const Aig x : model->statevars()) s.sat->set_frozen(std::abs(s.conv->clausify(x)), true);
}

void IC3::send_inputvars(IC3Solver& s) {
  for (const Aig x : model->inputs()) s.sat->set_frozen(std::abs(s.conv->clausify(x)), true);
}

void IC3::send_constraint(IC3Solver& s, int K, ModelUnroll* u, SatLit label) {
  if (model->constraint() == model->aigmgr()->aig_true() || K < 0) return;
  ModelUnroll& un = u != nullptr ? *u : unroll;
  for (int i = 0; i <= K; ++i) add_guarded(*s.sat, label, s.conv->clausify(un.unroll(model->constraint(), i)));
}

void IC3::send_init(IC3Solver& s, SatLit label) {
  TimeKeeper t(timer(&clausify_time));
  if (label != satLit_Undef) s.sat->set_frozen(std::abs(label), true);
  for (const Aig x : model->statevars()) add_guarded(*s.sat, label, s.conv->clausify(model->init_formula(x)));
}

void IC3::send_trans(IC3Solver& s, SatLit label) {
  TimeKeeper t(timer(&clausify_time));
  if (label != satLit_Undef) s.sat->set_frozen(std::abs(label), true);
  for (const Aig x : model->statevars()) s.sat->set_frozen(std::abs(s.conv->clausify(model->next_value(x))), true);
  if (prop_kind() == Property::LIVE) s.sat->set_frozen(std::abs(s.conv->clausify(prop_aig())), true);
}

void IC3::send_frame(IC3Solver& s, unsigned long frame, SatLit label) {
  std::vector<SatLit> clause;
  for (const FrameCube& fc : frames[frame]) {
    if (!fc.active) continue;
    clause.clear();
    if (label != satLit_Undef) clause.push_back(-label);
    for (const Aig l : fc.cube) clause.push_back(-s.conv->clausify(l));
    s.sat->add_clause(clause);
  }
}

void IC3::add_cube_as_clause(IC3Solver& s, const AigList& cube, SatLit lit) {
  std::vector<SatLit> clause;
  if (lit != satLit_Undef) clause.push_back(lit);
  for (const Aig l : cube) {
    const SatLit y = s.conv->lookup(l);
    TELD_ASSERT(y != satLit_Undef);
    clause.push_back(-y);
  }
  s.sat->add_clause(clause);
}

SatLit IC3::get_prop(IC3Solver& s, ModelUnroll& u, int K, bool prefix) {
  TimeKeeper t(timer(&clausify_time));
  Aig p = prop_aig();
  if (K > 0 && prefix && opts.ic3_relind) {
    for (int i = 0; i < K; ++i) {
      const SatLit l = s.conv->clausify(u.unroll(p, i));
      s.sat->set_frozen(std::abs(l), true);
      s.sat->add_clause(l);
    }
  }
  p = u.unroll(p, K);
  const SatLit l = s.conv->clausify(p);
  s.sat->set_frozen(std::abs(l), true);
  return l;
}

SatLit IC3::get_prop_constraint_label(IC3Solver& s) {
  if (model->constraint() == model->aigmgr()->aig_true()) return satLit_Undef;
  s.addlabel();
  const SatLit l = s.labels.back();
  s.labels.pop_back();
  return l;
}

IC3Solver& IC3::get_prop_solver(bool bad) {
  IC3Solver& s = solvers.back();
  const SatLit label = s.labels[0];
  if (bad) {
    assumps.push_back(label);
    if (prop_constraint_label != satLit_Undef) assumps.push_back(prop_constraint_label);
    assumps.push_back(-prop_lit);
  } else {
    assumps.push_back(-label);
    if (prop_constraint_label != satLit_Undef) assumps.push_back(-prop_constraint_label);
    assumps.push_back(prop_lit);
  }
  return s;
}

bool IC3::is_initial(const AigList& cube) {
  if (init_is_cube) {
    // The initial states are a cube: the cube meets them unless one of its
    // literals contradicts a reset value.
    bool known = true, meets = true;
    for (const Aig l : cube) {
      const auto it = init_values.find(AigManager::positive(l));
      if (it == init_values.end()) {
        known = false;
        break;
      }
      if (it->second != 2 && (it->second == 1) == AigManager::is_negated(l)) meets = false;
    }
    if (known) return meets;
  }
  assumps.clear();
  IC3Solver& s = solvers[0];
  for (const Aig l : cube) assumps.push_back(s.conv->clausify(l));
  return solve(s);
}

// Everything a frame solver holds apart from its labels: the variables,
// the constraint of the current state, the initial states under label 0
// when it serves frame 0, and the clauses of the frames it serves.
void IC3::load_frame_solver(IC3Solver& s) {
  send_statevars(s);
  send_inputvars(s);
  send_constraint(s, 0, nullptr, satLit_Undef);
  if (s.first_frame == 0) send_init(s, s.labels[0]);
  for (unsigned long f = s.first_frame; f <= depth; ++f) send_frame(s, f, s.labels[f]);
}

void IC3::new_frame() {
  frames.emplace_back();
  frame_inactive.push_back(0);
  depth = frames.size() - 1;
  TELD_ASSERT(frame_inactive.size() == frames.size());
  for (std::size_t i = 1; i + 1 < solvers.size(); ++i) solvers[i].addlabel();
  const long cap = opts.ic3_max_solvers;
  if (cap < 1 || long(solvers.size()) - 2 < cap) {
    // The old property solver becomes the frame solver of the frames from
    // depth - 1 on.
    IC3Solver& s = solvers.back();
    s.init(model, factory, opts);
    for (std::size_t f = 0; f < frames.size(); ++f) s.addlabel();
    s.first_frame = depth == 0 ? 0 : depth - 1;
    load_frame_solver(s);
    if (opts.sat_preproc) {
      send_trans(s, satLit_Undef);
      TimeKeeper t(timer(&preprocess_time));
      s.sat->preprocess();
    }
    s.conv->gc();
    solvers.emplace_back();
  } else {
    // The cap is reached: solver 1 keeps serving the old frames, the others
    // move up one frame.
    for (long i = 1; i < cap; ++i) {
      IC3Solver& s = solvers[std::size_t(i + 1)];
      s.init(model, factory, opts);
      for (std::size_t f = 0; f < frames.size(); ++f) s.addlabel();
      s.first_frame = std::size_t(i + long(depth) - cap);
      load_frame_solver(s);
      s.conv->gc();
    }
  }
  IC3Solver& p = solvers.back();
  p.init(model, factory, opts);
  send_statevars(p);
  send_inputvars(p);
  prop_constraint_label = get_prop_constraint_label(p);
  send_constraint(p, opts.ic3_unroll, nullptr, prop_constraint_label);
  prop_lit = get_prop(p, unroll, opts.ic3_unroll, true);
  p.addlabel();
  p.conv->gc();
}

void IC3::reset_trans_solver(IC3Solver& s, unsigned long j) {
  TimeKeeper t(timer(&reset_time));
  ++num_reset;
  if (verbosity > 2) std::cout << "resetting trans solver " << j << std::endl;
  const unsigned long first = s.first_frame;
  s.init(model, factory, opts);
  s.first_frame = first;
  for (std::size_t f = 0; f < frames.size(); ++f) s.addlabel();
  load_frame_solver(s);
  if (opts.sat_preproc) {
    send_trans(s, satLit_Undef);
    TimeKeeper tp(timer(&preprocess_time));
    s.sat->preprocess();
  }
  s.conv->gc();
}

unsigned long IC3::approx_limit() const {
  const long n = opts.ic3_sat_approx;
  if (n > 0) return (unsigned long)n;
  unsigned long limit = (unsigned long)(-n);
  if (num_solve_unsat_calls > 0) {
    const double dev =
        num_solve_unsat_calls == 1 ? 0.0 : std::sqrt(unsat_decisions_m2 / double(num_solve_unsat_calls - 1));
    limit = std::max(limit, (unsigned long)(unsat_decisions_mean + 2 * dev));
  }
  return limit;
}

bool IC3::solve(IC3Solver& s, bool approx, bool record) {
  const bool limited = approx && opts.ic3_sat_approx != 0;
  const double start = timed ? get_cpu_time_sec() : 0;
  bool sat;
  if (limited) {
    ++num_solve_approx_calls;
    // Only a proof of unsatisfiability counts: giving up reads as a
    // predecessor, which costs work but never a wrong block.
    sat = s.sat->solve_approx(assumps, approx_limit()) != SAT_FALSE;
  } else {
    sat = s.sat->solve(assumps);
  }
  const double elapsed = timed ? std::max(0.0, get_cpu_time_sec() - start) : 0;
  solve_time += elapsed;
  ++num_solve_calls;
  if (sat) {
    solve_sat_time += elapsed;
    ++num_solve_sat_calls;
  } else {
    solve_unsat_time += elapsed;
    if (!limited && record) {
      ++num_solve_unsat_calls;
      const double d = double(s.sat->get_last_decisions());
      const double delta = d - unsat_decisions_mean;
      unsat_decisions_mean += delta / double(num_solve_unsat_calls);
      unsat_decisions_m2 += (d - unsat_decisions_mean) * delta;
    } else if (limited) {
      ++num_solve_approx_unsat_calls;
    }
  }
  num_solve_conflicts += s.sat->get_last_conflicts();
  num_solve_decisions += s.sat->get_last_decisions();
  num_solve_propagations += s.sat->get_last_propagations();
  return sat;
}

// ------------------------------------------------------------- main loop

void IC3::initialize() {
  factory = SatSolverFactory::get(opts.solver);
  if (prop_kind() == Property::LIVE) klive_counter.init(model, model->prop_formula(prop_idx));
  solvers.clear();
  solvers.resize(2);
  IC3Solver& i = solvers[0];
  i.init(model, factory, opts);
  send_statevars(i);
  send_constraint(i, 0, nullptr, satLit_Undef);
  send_init(i, satLit_Undef);
  i.conv->gc();
  // Constant reset values (or none) and no constraint make the initial
  // states a cube, which needs no solver to meet.
  init_values.clear();
  AigManager& m = *model->aigmgr();
  init_is_cube = init_cube_check && model->constraint() == m.aig_true();
  for (const Aig x : model->statevars()) {
    const Aig v = model->init_value(x);
    if (v == m.aig_true() || v == AigManager::aig_not(m.aig_true())) {
      init_values[x] = v == m.aig_true() ? 1 : 0;
    } else if (v == x) {
      init_values[x] = 2;
    } else {
      init_is_cube = false;
    }
  }
  IC3Solver& p = solvers[1];
  p.init(model, factory, opts);
  send_statevars(p);
  send_inputvars(p);
  prop_constraint_label = get_prop_constraint_label(p);
  send_constraint(p, opts.ic3_unroll, nullptr, prop_constraint_label);
  prop_lit = get_prop(p, unroll, opts.ic3_unroll, true);
  p.addlabel();
  p.conv->gc();
  sat_reset_limit = (unsigned long)std::max(0, p.sat->reset_frequency());
  if (opts.ic3_sat_reset >= 0) sat_reset_limit = (unsigned long)opts.ic3_sat_reset;
  const std::size_t n = model->statevars().size();
  for (std::size_t k = 0; k < n; ++k) activity[model->statevars()[k]] = float(n - 1 - k) / float(n);
  cex_complete = false;
  if (opts.ic3_klive_bmc && prop_kind() == Property::LIVE) {
    // The lasso search beside k-liveness, which alone never refutes.
    Options bo(opts);
    bo.verb = 0;
    bo.maxdepth = 0;
    bo.bmc_mindepth = 0;
    bo.bmc_incr_unroll = false;
    klive_bmc = std::make_unique<BMC>(bo, model, prop_idx);
  }
  cubegen = opts.ic3_cubegen;
  if (!cubegen && prop_kind() != Property::LIVE) coi.init(prop_aig());
  lit_marks.assign(std::size_t(std::max(0, model->next_var() - 1)), 0);
}

bool IC3::is_liveness_cex() {
  if (!opts.ic3_klive_bmc || !klive_bmc) return false;
  while (klive_bmc->depth() < opts.ic3_unroll + int(depth)) {
    if (klive_bmc->prove_step() == 0) {
      cex_trace.clear();
      // The counter latches are this engine's own: the lasso leaves them
      // out.
      cex_loop = klive_bmc->get_counterexample_trace(&cex_trace, &klive_counter.latches);
      cex_complete = true;
      return true;
    }
  }
  return false;
}

int IC3::extend_k_liveness() {
  if (is_liveness_cex()) {
    if (verbosity > 1) std::cout << "found lasso-shape cex for liveness property " << prop_idx << std::endl;
    return 0;
  }
  cex_complete = false;
  // The chain that made the counter fail is no counterexample of the
  // liveness property.
  cex_trace.clear();
  if (opts.ic3_klive_max > 0 && klive_counter.count >= unsigned(opts.ic3_klive_max)) {
    if (verbosity > 1) {
      std::cout << "reached bound on k counter for liveness property " << prop_idx << ": " << opts.ic3_klive_max
                << std::endl;
    }
    return -1;
  }
  if (verbosity > 2) {
    std::cout << "extending k counter for liveness property " << prop_idx << " to " << klive_counter.count + 1
              << std::endl;
  }
  const Aig c = klive_counter.increment(model);
  const Aig x = model->init_formula(c);
  // Frames keep their clauses: they speak of the old latches, whose
  // reachable states the new latch does not change.
  {
    TimeKeeper t(timer(&clausify_time));
    for (std::size_t i = 0; i + 1 < solvers.size(); ++i) {
      IC3Solver& s = solvers[i];
      s.sat->set_frozen(std::abs(s.conv->clausify(c)), true);
      if (i > 0) s.sat->set_frozen(std::abs(s.conv->clausify(model->next_value(c))), true);
      if (s.first_frame != 0) continue;
      const SatLit xl = s.conv->clausify(x);
      if (i == 0) {
        s.sat->add_clause(xl);
      } else {
        s.sat->add_clause({xl, -s.labels[0]});
      }
    }
  }
  rebuild_prop_solver();
  return 1;
}

void IC3::rebuild_prop_solver() {
  // The property solver asks for the current counter literal.
  IC3Solver& p = solvers.back();
  p.init(model, factory, opts);
  send_statevars(p);
  send_inputvars(p);
  prop_constraint_label = get_prop_constraint_label(p);
  send_constraint(p, opts.ic3_unroll, nullptr, prop_constraint_label);
  prop_lit = get_prop(p, unroll, opts.ic3_unroll, true);
  p.addlabel();
  send_frame(p, depth, p.labels[0]);
  p.conv->gc();
}

int IC3::prove() {
  TimeKeeper t(timer(&prove_time));
  initialize();
  check_initial_clauses();
  new_frame();
  if (prop_kind() == Property::LIVE) {
    while (!check_init()) {
      const int r = extend_k_liveness();
      if (r < 0) return 2;
      if (r == 0) {
        if (verbosity > 1) std::cout << "property violated by initial states" << std::endl;
        return 0;
      }
    }
  } else if (!check_init()) {
    if (verbosity > 1) std::cout << "property violated by initial states" << std::endl;
    return 0;
  }
  if (search_bound_cb != nullptr) (*search_bound_cb)(opts.ic3_unroll);
  new_frame();
  for (const auto& c : initial_clauses) {
    FrameCube fc(c);
    add_frame_clause(int(depth), fc);
  }
  AigList cube;
  while (true) {
    if (opts.maxdepth != 0 && long(opts.maxdepth) < long(depth)) return 2;
    cube.clear();
    if (!get_bad_cube(&cube)) {
      if (verbosity > 2) std::cout << "current frame satisfies the property, propagate forward" << std::endl;
      rec_block_steps = 0;
      if (search_bound_cb != nullptr) (*search_bound_cb)(opts.ic3_unroll + int(depth));
      new_frame();
      const bool fixpoint = propagate_blocked_cubes();
      print_frames(int(depth));
      if (fixpoint) {
        cex_trace.clear();
        return 1;
      }
      continue;
    }
    if (verbosity > 2) std::cout << "got bad cube of size " << cube.size() << " at depth " << depth << std::endl;
    if (rec_block_cube(cube, int(depth))) continue;
    if (prop_kind() != Property::LIVE) return 0;
    const int r = extend_k_liveness();
    if (r < 0) return 2;
    if (r == 0) return 0;
  }
}

bool IC3::check_init() {
  IC3Solver s;
  s.init(model, factory, opts);
  send_init(s, satLit_Undef);
  for (int i = 0; i <= opts.ic3_unroll; ++i) {
    // The constraint of step i only: a path that violates the property at
    // step i may break the constraint afterwards and still counts.
    if (model->constraint() != model->aigmgr()->aig_true()) {
      s.sat->add_clause(s.conv->clausify(unroll.unroll(model->constraint(), i)));
    }
    assumps.assign(1, -get_prop(s, unroll, i, false));
    if (solve(s)) {
      build_init_cex(s, i);
      return false;
    }
  }
  return true;
}

SatLit IC3::step_lit(IC3Solver& s, ModelUnroll& u, Aig x, int t) { return s.conv->lookup(u.unroll(x, t)); }

void IC3::read_step(IC3Solver& s, ModelUnroll& u, const AigList& vars, int t, AigList* out) {
  for (const Aig x : vars) {
    // Unconverted copies have no value; the solver is never asked about the
    // undefined literal.
    const SatLit l = step_lit(s, u, x, t);
    if (l == satLit_Undef) continue;
    const SatValue v = s.sat->get_model_value(l);
    if (v != SAT_UNDEF) out->push_back(literal_of(x, v));
  }
}

void IC3::build_init_cex(IC3Solver& s, int i) {
  cex_trace.clear();
  for (int t = 0; t <= i; ++t) {
    AigList step;
    read_step(s, unroll, model->statevars(), t, &step);
    read_step(s, unroll, model->inputs(), t, &step);
    std::sort(step.begin(), step.end(), cube_lt);
    cex_trace.push_back(step);
  }
  cex_complete = true;
  cex_loop = -1;
}

bool IC3::get_bad_cube(AigList* out) {
  TimeKeeper t(timer(&get_bad_cube_time));
  assumps.clear();
  IC3Solver& s = get_prop_solver(true);
  if (!solve(s)) return false;
  AigList latches, inputs;
  extract_model(int(depth), &latches, &inputs);
  generalize_model(int(depth), latches, inputs, nullptr, out);
  return true;
}

void IC3::extract_model(int k, AigList* latches, AigList* inputs) {
  const bool prop = unsigned(k) == depth;
  IC3Solver& s = prop ? solvers.back() : solver_of_frame(unsigned(k));
  read_step(s, unroll, model->statevars(), 0, latches);
  const int steps = prop ? opts.ic3_unroll : 0;
  for (int i = 0; i <= steps; ++i) {
    for (const Aig x : model->inputs()) {
      const Aig u = unroll.unroll(x, i);
      const SatLit l = s.conv->lookup(u);
      if (l == satLit_Undef) continue;
      const SatValue v = s.sat->get_model_value(l);
      if (v != SAT_UNDEF) inputs->push_back(literal_of(u, v));
    }
  }
}

void IC3::generalize_model(int k, const AigList& latches, const AigList& inputs, const AigList* next, AigList* out) {
  TimeKeeper t(timer(&generalize_model_time));
  if (!cubegen) {
    *out = latches;
    coi.filter(*out, next);
    std::sort(out->begin(), out->end(), cube_lt);
    return;
  }
  AigList necessary;
  get_model_necessary(k, latches, inputs, next, &necessary);
  assumps.clear();
  IC3Solver* s;
  bool pop_due = false;
  if (next != nullptr) {
    // The frame solver without frames and initial states: what the target
    // needs of the transition alone.
    s = &solver_of_frame(unsigned(k));
    for (const SatLit l : s->labels) assumps.push_back(-l);
    s->sat->push();
    pop_due = true;
    add_cube_as_clause(*s, *next, satLit_Undef);
    ++s->temp_clauses;
  } else {
    s = &get_prop_solver(false);
    if (prop_constraint_label != satLit_Undef) {
      // The constraint is off in the query: the property holds at step K or
      // the constraint fails somewhere.
      assumps.pop_back();
      std::vector<SatLit> clause{prop_lit};
      for (int i = 0; i <= opts.ic3_unroll; ++i) {
        const SatLit c = s->conv->lookup(unroll.unroll(model->constraint(), i));
        TELD_ASSERT(c != satLit_Undef);
        clause.push_back(-c);
      }
      s->sat->push();
      pop_due = true;
      s->sat->add_clause(clause);
    }
  }
  AigList fixed = inputs;
  fixed.insert(fixed.end(), necessary.begin(), necessary.end());
  *out = latches;
  const int maxfail = std::max(1, opts.ic3_cubegen_maxfail), maxiter = std::max(1, opts.ic3_cubegen_maxiter);
  const std::size_t base = assumps.size();
  SatLitSet core;
  for (int iter = 0, fails = 0;; ++iter) {
    assumps.resize(base);
    const std::size_t n = out->size();
    if (iter > 0) {
      random_shuffle(rng, *out);
      random_shuffle(rng, fixed);
    }
    for (const Aig l : fixed) assumps.push_back(s->conv->lookup(l));
    for (const Aig l : *out) assumps.push_back(s->conv->lookup(l));
    if (solve(*s)) break;
    core.clear();
    s->sat->get_unsat_core(core);
    AigList kept;
    for (const Aig l : *out) {
      if (core.count(-s->conv->lookup(l)) != 0) kept.push_back(l);
    }
    out->swap(kept);
    if (out->size() < n) {
      if (fails >= maxfail || iter + 1 >= maxiter) break;
    } else {
      ++fails;
      if (iter + 1 >= maxiter || fails >= maxfail) break;
    }
  }
  if (pop_due) s->sat->pop();
  out->insert(out->end(), necessary.begin(), necessary.end());
  std::sort(out->begin(), out->end(), cube_lt);
  if (!necessary.empty()) out->erase(std::unique(out->begin(), out->end()), out->end());
}

void IC3::get_model_necessary(int /*k*/, const AigList& latches, const AigList& inputs, const AigList* next,
                              AigList* out) {
  out->clear();
  if (next == nullptr || prop_constraint_label == satLit_Undef) return;
  // The property solver holds the constraint at step 0 over the same
  // latches and inputs: which latch values does it need under the inputs?
  IC3Solver& s = get_prop_solver(false);
  assumps.clear();
  for (const Aig l : inputs) assumps.push_back(s.conv->lookup(l));
  assumps.push_back(-s.conv->lookup(model->constraint()));
  for (const Aig l : latches) assumps.push_back(s.conv->lookup(l));
  if (solve(s)) return;
  SatLitSet core;
  s.sat->get_unsat_core(core);
  for (const Aig l : latches) {
    if (core.count(-s.conv->lookup(l)) != 0) out->push_back(l);
  }
}

void IC3::get_next(const AigList& c, AigList* out, int /*k*/) {
  for (const Aig l : c) {
    const Aig f = model->next_value(AigManager::positive(l));
    out->push_back(AigManager::is_negated(l) ? AigManager::aig_not(f) : f);
  }
}

bool IC3::is_cex(ProofObligationQueue& queue) { return queue.top()->frame == 0; }

bool IC3::try_blocking(const AigList& c, int k, AigList* out, int* out_k, bool want_pred, AigList* out_inputs) {
  TimeKeeper t(timer(&try_blocking_time));
  ++num_try_blocking;
  TELD_ASSERT(k >= 1 && unsigned(k) <= depth);
  const unsigned long j = unsigned(k - 1);
  IC3Solver& s = solver_of_frame(j);
  assumps.clear();
  for (std::size_t i = 0; i < frames.size(); ++i) assumps.push_back(i < j ? -s.labels[i] : s.labels[i]);
  AigList next;
  get_next(c, &next, int(j));
  std::vector<SatLit> next_lits;
  {
    TimeKeeper tc(timer(&clausify_time));
    for (const Aig n : next) next_lits.push_back(s.conv->clausify(n));
  }
  // The next-state literals go in from the outermost function (the latest
  // AIG node) inwards: the failed-assumption set favours the assumptions
  // made first, and an outer function (a counter's high bit, say) is the
  // literal that makes a general cube, the inner ones being implied by it.
  // In the cube's own order the core of a counter kept its low bits and
  // the cubes stayed facts of bounded reachability.
  std::vector<std::size_t> by_depth(c.size());
  for (std::size_t i = 0; i < by_depth.size(); ++i) by_depth[i] = i;
  std::stable_sort(by_depth.begin(), by_depth.end(),
                   [&](std::size_t a, std::size_t b) { return cube_lt(next[b], next[a]); });
  for (const std::size_t i : by_depth) assumps.push_back(next_lits[i]);
  if (opts.ic3_relind) {
    s.sat->push();
    add_cube_as_clause(s, c, satLit_Undef);
    ++s.temp_clauses;
  }
  const bool sat = solve(s, !want_pred, true);
  if (sat) {
    if (want_pred) {
      AigList latches, inputs;
      extract_model(int(j), &latches, &inputs);
      if (opts.ic3_relind) s.sat->pop();
      out->clear();
      generalize_model(int(j), latches, inputs, &next, out);
      if (out_inputs != nullptr) *out_inputs = inputs;
    } else if (opts.ic3_relind) {
      s.sat->pop();
    }
    return false;
  }
  if (out == nullptr) {
    if (opts.ic3_relind) s.sat->pop();
    return true;
  }
  SatLitSet core;
  if (opts.ic3_indgen_core) s.sat->get_unsat_core(core);
  if (opts.ic3_relind) s.sat->pop();
  auto used = [&](std::size_t i) { return core.count(-next_lits[i]) != 0; };
  AigList r;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (!opts.ic3_indgen_core || used(i)) r.push_back(c[i]);
  }
  assumps.clear();
  IC3Solver& init = solvers[0];
  for (const Aig l : r) assumps.push_back(init.conv->clausify(l));
  if (!solve(init, true, true)) {
    *out = r;
    if (opts.ic3_indgen_core) {
      // The proof needs only the frames from the lowest one whose label
      // it used: the cube is blocked one frame above that.
      unsigned long nk = depth;
      for (unsigned long i = j; i < depth; ++i) {
        if (core.count(-s.labels[i]) != 0) {
          nk = i + 1;
          break;
        }
      }
      *out_k = int(nk);
    } else {
      *out_k = k;
    }
    return true;
  }
  // The reduced cube meets the initial states: put back literals of the
  // whole cube, dropping only those whose next-state assumption the proof
  // did not use and whose absence still keeps the initial states out.
  AigList rest = c;
  bool dropped = true;
  while (dropped) {
    dropped = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const std::size_t ci = std::size_t(std::find(c.begin(), c.end(), rest[i]) - c.begin());
      if (opts.ic3_indgen_core && used(ci)) continue;
      assumps.clear();
      for (std::size_t m = 0; m < rest.size(); ++m) {
        if (m != i) assumps.push_back(init.conv->clausify(rest[m]));
      }
      if (!solve(init, true, true)) {
        rest.erase(rest.begin() + long(i));
        dropped = true;
        break;
      }
    }
  }
  *out = rest;
  *out_k = k;
  return true;
}

bool IC3::rec_block_cube(const AigList& c, int k) {
  TimeKeeper t(timer(&rec_block_cube_time));
  // Every obligation and predecessor cube of this run, freed with it on
  // every exit.
  std::vector<std::unique_ptr<ProofObligation>> obligations;
  std::vector<std::unique_ptr<AigList>> cubes;
  ProofObligationQueue queue;
  obligations.push_back(std::make_unique<ProofObligation>(&c, k, 1));
  queue.push(obligations.back().get());
  int next_id = 2;
  bool first = true;
  AigList pred, inputs;
  while (!queue.empty()) {
    if (rec_block_steps == 200) {
      rec_block_steps = 0;
      print_frames(0);
    } else {
      ++rec_block_steps;
    }
    if (sat_reset_limit != 0 && depth > 0) {
      for (unsigned long i = 0; i < depth; ++i) {
        IC3Solver& s = solver_of_frame(i);
        if (s.temp_clauses >= sat_reset_limit) reset_trans_solver(s, i);
      }
    }
    if (is_cex(queue)) {
      if (verbosity > 1) std::cout << "found counterexample" << std::endl;
      if (!cex_complete) {
        cex_trace.clear();
        const ProofObligation* p = queue.top();
        AigList step = *p->cube;
        step.insert(step.end(), p->inputs.begin(), p->inputs.end());
        cex_trace.push_back(step);
        for (p = p->next; p != nullptr; p = p->next) cex_trace.push_back(p->inputs);
      }
      return false;
    }
    // A hook that empties the queue (an abstract counterexample refined or
    // dropped) ends the run as blocked.
    if (queue.empty()) break;
    ProofObligation* p = queue.top();
    if (!first && is_blocked(*p->cube, p->frame)) {
      if (verbosity > 2) {
        std::cout << "cube of size " << p->cube->size() << " at depth " << p->frame << " is already blocked, dequeuing"
                  << std::endl;
      }
      queue.pop();
      continue;
    }
    first = false;
    int k2 = 0;
    pred.clear();
    inputs.clear();
    if (!try_blocking(*p->cube, p->frame, &pred, &k2, true, &inputs)) {
      if (verbosity > 2) {
        std::cout << "enqueuing proof obligation for cube of size " << pred.size() << " at depth " << (p->frame - 1)
                  << std::endl;
      }
      cubes.push_back(std::make_unique<AigList>(pred));
      obligations.push_back(std::make_unique<ProofObligation>(cubes.back().get(), p->frame - 1, next_id++));
      obligations.back()->next = p;
      obligations.back()->inputs = inputs;
      queue.push(obligations.back().get());
      continue;
    }
    queue.pop();
    generalize_and_push_forward(pred, k2);
    add_blocked_cube(pred, k2);
    if (!opts.ic3_stack && unsigned(p->frame) < depth) {
      // The same cube is pursued one frame higher.
      obligations.push_back(std::make_unique<ProofObligation>(p->cube, p->frame + 1, next_id++));
      obligations.back()->next = p->next;
      obligations.back()->inputs = p->inputs;
      queue.push(obligations.back().get());
    }
  }
  return true;
}

void IC3::generalize_and_push_forward(AigList& c, int& k) {
  TimeKeeper t(timer(&generalize_and_push_time));
  if (opts.ic3_indgen_mic) {
    if (opts.ic3_indgen_mic_iter) {
      AigList copy = c;
      generalize_iter(copy, k);
      push_forward(copy, k);
      add_blocked_cube(copy, k);
    }
    generalize_mic(c, k, 0);
  } else {
    generalize_iter(c, k);
  }
  push_forward(c, k);
}

unsigned char& IC3::mark(Aig l) {
  const std::size_t v = std::size_t(int64_t(AigManager::get_node(l)->left));
  if (v >= lit_marks.size()) lit_marks.resize(v + 1, 0);
  return lit_marks[v];
}

AigList IC3::literal_order(const AigList& c) {
  AigList order = c;
  if (opts.ic3_indgen_order == 1) {
    std::stable_sort(order.begin(), order.end(), ActLt{this});
  } else if (opts.ic3_indgen_order >= 2) {
    random_shuffle(rng, order);
  }
  return order;
}

namespace {

AigList without(const AigList& c, Aig l) {
  AigList r;
  for (const Aig x : c) {
    if (x != l) r.push_back(x);
  }
  return r;
}

bool contains(const AigList& c, Aig l) { return std::find(c.begin(), c.end(), l) != c.end(); }

// The bit of a nesting level in a mark byte: levels from 8 on (mod 32) have
// none and mark nothing.
unsigned char level_bit(int level) { return (unsigned char)(1u << (unsigned(level) % 32u)); }

}  // namespace

void IC3::generalize_iter(AigList& c, int& k) {
  const AigList order = literal_order(c);
  if (opts.ic3_indgen_mic_up >= 0) {
    AigList imp;
    implicate_init(order, imp);
    for (const Aig l : imp) mark(l) = 1;
  }
  const std::size_t n = order.size();
  std::size_t fails = 0, start = 0;
  while (fails < n && c.size() >= 2) {
    const std::size_t idx = (fails + start) % n;
    const Aig l = order[idx];
    if (mark(l) != 0 || !contains(c, l)) {
      ++fails;
      continue;
    }
    AigList cand = without(c, l);
    if (is_initial(cand)) {
      // Dropping l lets an initial state in: l stays for good.
      mark(l) = 1;
      ++fails;
      continue;
    }
    AigList out;
    int k2 = 0;
    if (try_blocking(cand, k, &out, &k2, false, nullptr)) {
      c = out;
      k = k2;
      if (opts.ic3_indgen_iter_single) {
        ++fails;
      } else {
        fails = 1;
        start = idx;
      }
    } else {
      ++fails;
    }
  }
  for (const Aig l : order) mark(l) = 0;
}

void IC3::generalize_mic(AigList& c, int& k, int level) {
  up(c, k);
  const AigList order = literal_order(c);
  const unsigned char bit = level_bit(level);
  if (opts.ic3_indgen_mic_up == 0) {
    AigList imp;
    implicate_init(order, imp);
    for (const Aig l : imp) mark(l) |= bit;
  }
  int fails = 0;
  for (std::size_t i = 0; c.size() >= 2 && i < order.size(); ++i) {
    const Aig l = order[i];
    if (!contains(c, l)) continue;
    ++num_mic_down_calls;
    AigList cand = without(c, l);
    bool ok;
    if (opts.ic3_indgen_mic_ctg) {
      ok = do_ctg_down(cand, k, level, 3, 0);
    } else {
      int kk = k;
      ok = do_ctg_down(cand, kk, 0, 0, -1);
    }
    if (ok) {
      ++num_mic_down_good;
      c = cand;
      up(c, k);
      fails = 0;
    } else {
      mark(l) |= bit;
      ++fails;
      if (opts.ic3_indgen_mic_down != 0 && fails == opts.ic3_indgen_mic_down) {
        ++num_mic_abort;
        break;
      }
    }
  }
  for (const Aig l : order) mark(l) &= (unsigned char)~bit;
}

bool IC3::do_ctg_down(AigList& c, int& k, int level, int max_ctgs, int max_level) {
  const unsigned char bit = level_bit(level);
  int ctgs = 0;
  while (true) {
    if (is_initial(c)) return false;
    AigList pred;
    int k2 = 0;
    bool blocked;
    {
      // Predecessors are lifted only where a CTG may be blocked, in one
      // query; both settings come back on every path.
      struct Restore {
        IC3& e;
        bool cubegen;
        int maxiter;
        ~Restore() {
          e.cubegen = cubegen;
          e.opts.ic3_cubegen_maxiter = maxiter;
        }
      } restore{*this, cubegen, opts.ic3_cubegen_maxiter};
      cubegen = opts.ic3_indgen_mic_cubegen || (max_level >= level && ctgs < max_ctgs && k >= 2);
      opts.ic3_cubegen_maxiter = 1;
      blocked = try_blocking(c, k, &pred, &k2, true, nullptr);
    }
    if (blocked) {
      c = pred;
      k = k2;
      return true;
    }
    if (max_level < level) return false;
    if (ctgs < max_ctgs && k >= 2) {
      TimeKeeper t(timer(&ctg_time));
      AigList p2;
      int k3 = 0;
      if (!is_initial(pred) && try_blocking(pred, k - 1, &p2, &k3, false, nullptr)) {
        ++num_added_ctgs;
        push_forward(p2, k3);
        generalize_mic(p2, k3, level + 1);
        add_blocked_cube(p2, k3);
        ++ctgs;
        continue;
      }
    }
    // Join with the predecessor: keep what c and pred share.
    AigList kept;
    std::size_t j = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
      while (j < pred.size() && cube_lt(pred[j], c[i])) ++j;
      // Once pred is exhausted the rest of c goes without the mark test.
      if (j >= pred.size()) break;
      if (pred[j] == c[i]) {
        kept.push_back(c[i]);
        ++j;
      } else if ((mark(c[i]) & bit) != 0) {
        return false;
      }
    }
    c = kept;
    ctgs = 0;
  }
}

void IC3::up(AigList& c, int k) {
  const int n = opts.ic3_indgen_mic_up;
  if (n <= 0 || c.size() < std::size_t(n)) return;
  TimeKeeper t(timer(&mic_up_time));
  ++num_mic_up_calls;
  AigList s;
  implicate_init(c, s);
  const std::size_t m = c.size();
  AigList tcube;
  while (true) {
    IC3Solver& f = solver_of_frame(unsigned(k - 1));
    // Every next-state literal is converted before the push: clauses made
    // inside it would go with the pop.
    AigList nc;
    get_next(c, &nc, k);
    for (const Aig l : nc) f.conv->clausify(l);
    assumps.clear();
    for (std::size_t i = 0; i < frames.size(); ++i) assumps.push_back(i + 1 < unsigned(k) ? -f.labels[i] : f.labels[i]);
    f.sat->push();
    add_cube_as_clause(f, s, satLit_Undef);
    ++f.temp_clauses;
    AigList ns;
    get_next(s, &ns, k);
    tcube = s;
    std::sort(tcube.begin(), tcube.end(), cube_lt);
    AigList d;
    for (const Aig l : c) {
      if (!contains(tcube, l)) d.push_back(l);
    }
    if (!d.empty()) {
      const std::size_t base = assumps.size();
      for (const Aig l : ns) assumps.push_back(f.conv->lookup(l));
      if (solve(f)) {
        assumps.resize(base);
        AigList nd;
        get_next(d, &nd, k);
        SatLitSet core;
        implicate_rec(f, ns, d, nd, tcube, core);
      }
    }
    f.sat->pop();
    if (tcube.size() == s.size()) break;
    s = tcube;
  }
  std::sort(tcube.begin(), tcube.end(), cube_lt);
  c = tcube;
  if (tcube.size() < m) ++num_mic_up_good;
}

void IC3::implicate_init(const AigList& c, AigList& out) {
  assumps.clear();
  AigList support;
  SatLitSet core;
  implicate_rec(solvers[0], support, c, c, out, core);
  std::sort(out.begin(), out.end(), cube_lt);
}

void IC3::implicate_rec(IC3Solver& s, AigList& support, const AigList& cand, const AigList& cand_assume, AigList& out,
                        SatLitSet& core) {
  if (cand.size() == 1) {
    out.push_back(cand[0]);
    return;
  }
  // Literals are looked up, never converted: this may run inside a push.
  auto lit = [&](Aig l) {
    const SatLit x = s.conv->lookup(l);
    TELD_ASSERT(x != satLit_Undef);
    return x;
  };
  AigList c1, a1, c2, a2;
  for (std::size_t i = 0; i < cand.size(); ++i) {
    (i % 2 == 0 ? c1 : c2).push_back(cand[i]);
    (i % 2 == 0 ? a1 : a2).push_back(cand_assume[i]);
  }
  const std::size_t base = assumps.size();
  auto refuted_with = [&](AigList& cc, AigList& aa) {
    assumps.resize(base);
    for (const Aig l : support) assumps.push_back(lit(l));
    for (const Aig l : aa) assumps.push_back(lit(l));
    const bool sat = solve(s);
    assumps.resize(base);
    if (sat) return false;
    if (opts.ic3_indgen_core) {
      core.clear();
      s.sat->get_unsat_core(core);
      auto used = [&](Aig l) { return core.count(-lit(l)) != 0; };
      support.erase(std::remove_if(support.begin(), support.end(), [&](Aig l) { return !used(l); }), support.end());
      AigList fc, fa;
      for (std::size_t i = 0; i < cc.size(); ++i) {
        if (used(aa[i])) {
          fc.push_back(cc[i]);
          fa.push_back(aa[i]);
        }
      }
      cc.swap(fc);
      aa.swap(fa);
    }
    if (!cc.empty()) implicate_rec(s, support, cc, aa, out, core);
    return true;
  };
  if (refuted_with(c2, a2)) return;
  if (refuted_with(c1, a1)) return;
  // Both halves are needed: the second with all of the first assumed, then
  // the first with what the second needed.
  const std::size_t size = support.size();
  support.insert(support.end(), a1.begin(), a1.end());
  const std::size_t out_size = out.size();
  implicate_rec(s, support, c2, a2, out, core);
  if (!opts.ic3_indgen_core) {
    support.resize(size);
  } else {
    std::vector<SatLit> a1_lits;
    for (const Aig l : a1) a1_lits.push_back(lit(l));
    support.erase(
        std::remove_if(support.begin(), support.end(),
                       [&](Aig l) { return std::find(a1_lits.begin(), a1_lits.end(), lit(l)) != a1_lits.end(); }),
        support.end());
  }
  // What the second half needed joins the support, as it is assumed.
  for (std::size_t i = out_size; i < out.size(); ++i) {
    const auto pos = std::find(c2.begin(), c2.end(), out[i]);
    support.push_back(pos == c2.end() ? out[i] : a2[std::size_t(pos - c2.begin())]);
  }
  implicate_rec(s, support, c1, a1, out, core);
}

void IC3::push_forward(AigList& c, int& k) {
  AigList out;
  while (long(k) < long(depth) - 1) {
    int k2 = 0;
    out.clear();
    if (!try_blocking(c, k + 1, &out, &k2, false, nullptr)) break;
    if (verbosity > 2) {
      std::cout << "pushed forward from size " << c.size() << " at depth " << k << " to size " << out.size()
                << " at depth " << k2 << std::endl;
    }
    TELD_ASSERT(k2 > k);
    c = out;
    k = k2;
  }
}

bool IC3::propagate_blocked_cubes() {
  TimeKeeper t(timer(&propagate_forward_time));
  if (verbosity > 2) std::cout << "forward propagation" << std::endl;
  if (depth < 2) return false;
  for (unsigned long i = 1;; ++i) {
    std::vector<std::pair<AigList, int>> pushed;
    // A copy: blocking queries leave the frames alone, but the cubes are
    // added only after the scan.
    const std::vector<FrameCube> cubes = frames[i];
    for (const FrameCube& fc : cubes) {
      if (!fc.active) continue;
      AigList out;
      int k2 = 0;
      if (try_blocking(fc.cube, int(i) + 1, &out, &k2, false, nullptr)) {
        // A propagated clause holds in the next frame (or above).
        TELD_ASSERT(k2 >= int(i) + 1);
        pushed.emplace_back(out, k2);
      }
    }
    if (!pushed.empty()) {
      if (verbosity > 2) {
        std::cout << "propagating " << pushed.size() << "/" << frames[i].size() << " cubes from " << i << " to "
                  << i + 1 << std::endl;
      }
      for (auto& [cube, k2] : pushed) add_blocked_cube(cube, k2);
    }
    // Every cube of frame i went up: F_i equals F_i+1.
    if (frame_inactive[i] >= frames[i].size()) return true;
    if (i + 1 >= depth) return false;
  }
}

void IC3::print_frames(int n) {
  if (verbosity <= 0) return;
  if (n != 0) {
    std::cout << std::setw(4) << n << " :";
  } else {
    std::cout << " ... :";
  }
  for (unsigned long i = 1; i <= depth; ++i) std::cout << ' ' << frames[i].size() - frame_inactive[i];
  if (prop_kind() == Property::LIVE) std::cout << " (" << klive_counter.count << ")";
  print_frames_extra();
  std::cout << std::endl;
}

// --------------------------------------------------------------- results

int IC3::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) {
  if (cex_trace.empty()) return -2;
  if (cex_complete) {
    *out = cex_trace;
    return cex_loop;
  }
  // The stored chain: step 0 a cube of latches with its inputs, every later
  // step inputs only. Ternary simulation fills in the latches it forces.
  const AigManager& m = *model->aigmgr();
  std::unordered_map<Aig, uint8_t> given;
  for (const Aig l : cex_trace[0]) given[AigManager::positive(l)] = AigManager::is_negated(l) ? 0 : 1;
  // The latches the first cube leaves open get the values of some initial
  // state in it: every state of the cube leads along the chain, and left
  // unknown the final SAT query could fix their later values against any
  // initial one. (An initial value may be a function of inputs, as after
  // temporal decomposition, so a SAT query picks the state.)
  std::unordered_map<Aig, uint8_t> start;
  {
    IC3Solver s0;
    s0.init(model, factory, opts);
    send_init(s0, satLit_Undef);
    if (model->constraint() != m.aig_true()) s0.sat->add_clause(s0.conv->clausify(model->constraint()));
    for (const Aig l : cex_trace[0]) s0.sat->add_clause(s0.conv->clausify(l));
    if (s0.sat->solve({})) {
      for (const Aig x : model->statevars()) {
        const SatLit l = s0.conv->lookup(x);
        const SatValue v = l == satLit_Undef ? SAT_UNDEF : s0.sat->get_model_value(l);
        if (v != SAT_UNDEF) start[x] = v == SAT_TRUE ? 1 : 0;
      }
    }
  }
  const AigList& sv = model->statevars();
  std::vector<xbool::value> latches;
  for (const Aig s : sv) {
    const Aig iv = model->init_value(s);
    xbool::value v = iv == m.aig_true() ? 1 : 0;
    if (start.count(s) != 0) v = start[s];
    if (given.count(s) != 0) v = given[s];
    latches.push_back(v);
  }
  GenModelSim<xbool::ValueMgr> sim(model);
  sim.init(latches);
  std::unordered_map<Aig, std::size_t> input_pos;
  for (std::size_t i = 0; i < model->inputs().size(); ++i) input_pos[model->inputs()[i]] = i;
  std::vector<std::vector<unsigned long>> steps;
  for (std::size_t i = 0; i < cex_trace.size(); ++i) {
    AigList step;
    std::vector<xbool::value> inputs(model->inputs().size(), 2);
    for (const Aig l : cex_trace[i]) {
      const auto it = input_pos.find(AigManager::positive(l));
      if (it == input_pos.end()) continue;
      step.push_back(l);
      inputs[it->second] = AigManager::is_negated(l) ? 0 : 1;
    }
    for (const Aig s : sv) {
      xbool::value v;
      sim.get(s, v);
      if (v != 2) step.push_back(v == 1 ? s : AigManager::aig_not(s));
    }
    std::sort(step.begin(), step.end(), cube_lt);
    steps.push_back(step);
    sim.step(inputs);
  }
  // The last state reaches a bad state within the unrolling: a SAT query
  // over a fresh unrolling gives the path.
  IC3Solver s;
  s.init(model, factory, opts);
  ModelUnroll u(model, false);
  for (const Aig l : steps.back()) {
    if (model->is_statevar(AigManager::positive(l))) s.sat->add_clause(s.conv->clausify(l));
  }
  const int K = opts.ic3_unroll;
  const bool has_constraint = model->constraint() != m.aig_true();
  int j = opts.ic3_relind ? K : 0;
  int c = 0;
  bool found = false;
  for (; j <= K; ++j) {
    // As in the initial check, the constraint reaches only the step checked.
    for (; has_constraint && c <= j; ++c) s.sat->add_clause(s.conv->clausify(u.unroll(model->constraint(), c)));
    assumps.assign(1, -get_prop(s, u, j, true));
    if (s.sat->solve(assumps)) {
      found = true;
      break;
    }
  }
  if (!found) {
    // The cube may also hold states that fail the property before step K
    // (lifting keeps the unrolled property's prefix as it is): look for the
    // first failing step without it.
    s.init(model, factory, opts);
    ModelUnroll v(model, false);
    for (const Aig l : steps.back()) {
      if (model->is_statevar(AigManager::positive(l))) s.sat->add_clause(s.conv->clausify(l));
    }
    for (j = 0; j <= K && !found; ++j) {
      if (has_constraint) s.sat->add_clause(s.conv->clausify(v.unroll(model->constraint(), j)));
      assumps.assign(1, -s.conv->clausify(v.unroll(prop_aig(), j)));
      found = s.sat->solve(assumps);
    }
    --j;
    if (!found) throw error("the counterexample trace cannot be completed");
    return finish_trace(s, v, j, steps, out);
  }
  return finish_trace(s, u, j, steps, out);
}

int IC3::finish_trace(IC3Solver& s, ModelUnroll& u, int j, std::vector<std::vector<unsigned long>>& steps,
                      std::vector<std::vector<unsigned long>>* out) {
  steps.pop_back();
  for (int i = 0; i <= j; ++i) {
    AigList step;
    read_step(s, u, model->statevars(), i, &step);
    read_step(s, u, model->inputs(), i, &step);
    std::sort(step.begin(), step.end(), cube_lt);
    steps.push_back(step);
  }
  out->insert(out->end(), steps.begin(), steps.end());
  cex_loop = -1;
  return -1;
}

bool IC3::get_final_invariant(std::vector<std::vector<unsigned long>>* out) {
  if (!cex_trace.empty()) return false;
  std::vector<std::vector<unsigned long>> inv;
  bool taking = false;
  for (unsigned long i = 1; i <= depth && i < frames.size(); ++i) {
    if (taking) {
      for (const FrameCube& fc : frames[i]) {
        if (!fc.active) continue;
        std::vector<unsigned long> clause;
        for (const Aig l : fc.cube) clause.push_back(AigManager::aig_not(l));
        inv.push_back(clause);
      }
    } else if (i < depth && frames[i].size() == frame_inactive[i]) {
      taking = true;
    }
  }
  // Without an empty frame below the last there is no fixpoint (an unknown
  // answer): no invariant. The last frame, just opened, may hold nothing
  // yet; taken for the fixpoint it gave a few clauses that miss the
  // property, and a sub-run stopped by the depth bound made them an answer.
  if (!taking) return false;
  out->insert(out->end(), inv.begin(), inv.end());
  if (opts.ic3_unroll == 0) return true;
  // Frames of an unrolled property exclude the states that fail within the
  // unrolling; they need not exclude the bad states themselves.
  IC3Solver s;
  s.init(model, factory, opts);
  for (const auto& clause : inv) {
    std::vector<SatLit> lits;
    for (const Aig l : clause) lits.push_back(s.conv->clausify(l));
    s.sat->add_clause(lits);
  }
  const AigManager& m = *model->aigmgr();
  if (model->constraint() != m.aig_true()) s.sat->add_clause(s.conv->clausify(model->constraint()));
  s.sat->add_clause(-s.conv->clausify(prop_aig()));
  if (!s.sat->solve({})) return true;
  if (verbosity != 0) std::cout << "completing final invariant with sub-IC3 call..." << std::endl;
  Options sub_opts(opts);
  sub_opts.verb = 0;
  sub_opts.ic3_unroll = 0;
  out->clear();
  if (prop_kind() != Property::LIVE) {
    IC3 sub(sub_opts, model, prop_idx);
    sub.set_initial_clauses(inv);
    // Only a proof of the sub-run gives an invariant.
    if (sub.prove() != 1) return false;
    return sub.get_final_invariant(out);
  }
  // For k-liveness the invariant is that of the counter literal, a safety
  // property of its own for the completing run, taken out again after it.
  model->add_aiger_property(klive_counter.lit, Property::INVAR);
  struct PopProperty {
    Model* m;
    ~PopProperty() { m->properties().pop_back(); }
  } pop{model};
  IC3 sub(sub_opts, model, model->properties().size() - 1);
  sub.set_initial_clauses(inv);
  if (sub.prove() != 1) return false;
  return sub.get_final_invariant(out);
}

ProverStats IC3::get_stats() {
  ProverStats st;
  const bool mic = opts.ic3_indgen_mic;
  if (prop_kind() == Property::LIVE) add_stat(st, "live_reached_k", klive_counter.count);
  add_stat(st, "num_solve_calls", num_solve_calls);
  add_stat(st, "num_solve_sat_calls", num_solve_sat_calls);
  add_stat(st, "num_solve_unsat_calls", num_solve_unsat_calls);
  const bool calls = num_solve_calls > 0;
  const bool approx = calls && opts.ic3_sat_approx != 0;
  if (approx) {
    add_stat(st, "num_solve_approx_calls", num_solve_approx_calls);
    add_stat(st, "num_solve_approx_unsat_calls", num_solve_approx_unsat_calls);
  }
  if (calls) {
    add_stat(st, "num_solve_conflicts", (unsigned long)num_solve_conflicts);
    add_stat(st, "num_solve_decisions", (unsigned long)num_solve_decisions);
    add_stat(st, "num_solve_propagations", (unsigned long)num_solve_propagations);
    auto avg = [&](uint64_t sum) { return (unsigned long)((sum + num_solve_calls - 1) / num_solve_calls); };
    add_stat(st, "avg_solve_conflicts", avg(num_solve_conflicts));
    add_stat(st, "avg_solve_decisions", avg(num_solve_decisions));
    add_stat(st, "avg_solve_propagations", avg(num_solve_propagations));
  }
  if (approx) {
    add_stat(st, "avg_solve_unsat_decisions", unsat_decisions_mean);
    const double n = double(std::max<uint32_t>(num_solve_unsat_calls, 2));
    add_stat(st, "stddev_solve_unsat_decisions", std::sqrt(unsat_decisions_m2 / (n - 1)));
  }
  add_stat(st, "num_added_cubes", num_added_cubes);
  add_stat(st, "num_subsumed_cubes", num_subsumed_cubes);
  if (mic) {
    add_stat(st, "num_mic_down_calls", num_mic_down_calls);
    add_stat(st, "num_mic_down_good", num_mic_down_good);
    if (opts.ic3_indgen_mic_up != 0) {
      add_stat(st, "num_mic_up_calls", num_mic_up_calls);
      add_stat(st, "num_mic_up_good", num_mic_up_good);
    }
    if (opts.ic3_indgen_mic_down > 0) add_stat(st, "num_mic_abort", num_mic_abort);
    if (opts.ic3_indgen_mic_ctg) add_stat(st, "num_added_ctgs", num_added_ctgs);
  }
  add_stat(st, "num_gc_frame", num_gc_frame);
  add_stat(st, "num_reset", num_reset);
  add_stat(st, "num_try_blocking", num_try_blocking);
  add_stat(st, "get_bad_cube_time", get_bad_cube_time);
  add_stat(st, "rec_block_cube_time", rec_block_cube_time);
  add_stat(st, "propagate_forward_time", propagate_forward_time);
  add_stat(st, "generalize_model_time", generalize_model_time);
  add_stat(st, "generalize_and_push_time", generalize_and_push_time);
  if (mic && opts.ic3_indgen_mic_up != 0) add_stat(st, "mic_up_time", mic_up_time);
  if (mic && opts.ic3_indgen_mic_ctg) add_stat(st, "ctg_time", ctg_time);
  add_stat(st, "try_blocking_time", try_blocking_time);
  add_stat(st, "reset_time", reset_time);
  add_stat(st, "clausify_time", clausify_time);
  if (opts.sat_preproc) add_stat(st, "preprocess_time", preprocess_time);
  add_stat(st, "solve_time", solve_time);
  add_stat(st, "solve_sat_time", solve_sat_time);
  add_stat(st, "solve_unsat_time", solve_unsat_time);
  add_stat(st, "prove_time", prove_time);
  add_stat(st, "memory_used_mb", (unsigned long)(get_mem_used_bytes() >> 20));
  return st;
}

}  // namespace brenlox
