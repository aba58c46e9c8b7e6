// The Avy engine and the IC3 engine it drives: the unrolled frames with
// their activation literals and the interpolation sequence of the first
// refutation; the rebuilt property solver of each level, blocking and
// forward propagation.
#include "aig/engines/itp/avy.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "aig/graph/miscutils.h"
#include "kit/Assert.h"

namespace brenlox {

// ------------------------------------------------------------ Avy's IC3

AvyIC3::AvyIC3(const Options& o, Model* m, unsigned long index) : IC3(o, m, index) {
  // The property solver asks for a violating state of its frame itself,
  // and one frame solver serves every frame. A blocked obligation is not
  // pursued one frame higher: blocking at a level shows a cube unreached
  // within that many steps, and a longer path to it (which the
  // interpolants allow) would end the blocking with nothing shown; longer
  // counterexamples are the unrolled query's to find.
  opts.ic3_unroll = 0;
  opts.ic3_max_solvers = 1;
  opts.ic3_stack = true;
  if (verbosity > 0) --verbosity;
  // Its statistics are never reported, and the clock reads of its many
  // short queries would cost a fifth of the run.
  timed = false;
  init_cube_check = true;
}

Aig AvyIC3::frame(unsigned long k) {
  if (k == 0) return model->init_relation();
  AigManager& m = *model->aigmgr();
  Aig f = m.aig_true();
  for (unsigned long l = k; l < frames.size(); ++l) {
    for (const FrameCube& fc : frames[l]) {
      if (!fc.active) continue;
      Aig c = m.aig_true();
      for (const Aig x : fc.cube) c = m.aig_and(c, x);
      f = m.aig_and(f, AigManager::aig_not(c));
    }
  }
  return f;
}

void AvyIC3::new_frame() {
  IC3::new_frame();
  // IC3 has built its own property solver afresh; kept instead, the
  // loaded one would gather the dead clauses of every cube pushed.
  prop_loaded = false;
}

void AvyIC3::load_prop_solver() {
  IC3Solver& s = solvers.back();
  prop_loaded = false;
  s.init(model, factory, opts);
  send_statevars(s);
  send_inputvars(s);
  // The constraint is guarded as in IC3's own property solver: with it
  // asserted outright, predecessor cubes would drop the latch values the
  // constraint needs, and blocking could end at a spurious path.
  prop_constraint_label = get_prop_constraint_label(s);
  send_constraint(s, 0, &unroll, prop_constraint_label);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    s.addlabel();
    send_frame(s, f, s.labels[f]);
  }
  chain_frame_labels();
  prop_loaded = true;
  prop_levels = 0;
}

void AvyIC3::chain_frame_labels() {
  IC3Solver& s = solvers.back();
  from_frame.assign(s.labels.size() + 1, satLit_Undef);
  for (std::size_t f = s.labels.size(); f-- > 0;) {
    const SatLit v = s.sat->new_var();
    s.sat->set_frozen(v, true);
    s.sat->add_clause(std::vector<SatLit>{-v, s.labels[f]});
    if (from_frame[f + 1] != satLit_Undef) s.sat->add_clause(std::vector<SatLit>{-v, from_frame[f + 1]});
    from_frame[f] = v;
  }
}

void AvyIC3::add_prop_frame_clause(int k, const FrameCube& fc) {
  // Unloaded, the solver gets every frame when it is loaded next.
  if (!prop_loaded) return;
  IC3Solver& s = solvers.back();
  TELD_ASSERT(k >= 0 && std::size_t(k) < s.labels.size());
  add_guarded_cube(s, s.labels[std::size_t(k)], fc.cube);
}

IC3Solver& AvyIC3::get_prop_solver(bool bad) {
  IC3Solver& s = solvers.back();
  if (bad) {
    assumps.push_back(from_frame[prop_level]);
    if (prop_constraint_label != satLit_Undef) assumps.push_back(prop_constraint_label);
    assumps.push_back(bad_lits[0]);
    assumps.push_back(bad_lits[1]);
  } else {
    // The frames are left free: P's literal switches on those it needs.
    if (prop_constraint_label != satLit_Undef) assumps.push_back(-prop_constraint_label);
    assumps.push_back(prop_lit);
  }
  return s;
}

void AvyIC3::reset_prop_solver(unsigned long i, const std::vector<Aig>& interpolants) {
  IC3Solver& s = solvers.back();
  // One solver serves the levels one after the other: it holds every
  // frame under a label of its own, and a level adds only the literals of
  // its interpolant and its frame below. After many levels it is loaded
  // afresh to drop what the old ones left.
  if (!prop_loaded || prop_levels >= kPropLevelsPerSolver) load_prop_solver();
  ++prop_levels;
  AigManager& m = *model->aigmgr();
  TimeKeeper t(timer(&clausify_time));
  auto frozen = [&](SatLit l) {
    s.sat->set_frozen(std::abs(l), true);
    return l;
  };
  const SatLit itp = frozen(s.conv->clausify(interpolants.at(i - 1)));
  // The bad states are those of F_i outside F_{i-1}, that is in a cube of
  // frame i - 1 (for i = 1: not initial), and outside the interpolant.
  Aig outside = m.aig_false();
  if (i == 1) {
    outside = AigManager::aig_not(model->init_relation());
  } else {
    for (const FrameCube& fc : frames[i - 1]) {
      if (!fc.active) continue;
      Aig c = m.aig_true();
      for (const Aig x : fc.cube) c = m.aig_and(c, x);
      outside = AigManager::aig_not(m.aig_and(AigManager::aig_not(outside), AigManager::aig_not(c)));
    }
  }
  bad_lits = {frozen(s.conv->clausify(outside)), -itp};
  // P's literal implies F_{i-1} or the interpolant. A cube that P's
  // literal contradicts lies outside both.
  const SatLit below = i == 1 ? frozen(s.conv->clausify(model->init_relation())) : from_frame[i - 1];
  prop_lit = frozen(s.sat->new_var());
  s.sat->add_clause(std::vector<SatLit>{-prop_lit, below, itp});
  prop_level = i;
  depth = i;
  if (!cubegen) coi.init(prop_aig());
}

void AvyIC3::strengthen(unsigned long from, unsigned long to) {
  TimeKeeper t(timer(&propagate_forward_time));
  if (verbosity > 1) std::cout << "forward propagation" << std::endl;
  depth = to;
  // A push that failed is the same query again while no frame from k on
  // gained a cube: each level pushes from its own level to the last, so
  // most of those queries would be asked again unchanged. changed_from[k]
  // is the count of the latest addition to the frames from k on; the
  // cubes pushed here count for every level up to the highest they reach.
  std::vector<uint64_t> changed_from(frames.size() + 1, 0);
  for (std::size_t l = frame_added_at.size(); l-- > 0;) {
    changed_from[l] = std::max(changed_from[l + 1], frame_added_at[l]);
  }
  unsigned long pushed_upto = 0;
  for (unsigned long k = from; k < to; ++k) {
    std::vector<std::pair<AigList, int>> kept;
    const uint64_t changed = k <= pushed_upto ? frame_adds : changed_from[k];
    for (FrameCube& fc : frames[k]) {
      if (!fc.active || (fc.push_failed_at != 0 && changed <= fc.push_failed_at)) continue;
      AigList g;
      int lvl = 0;
      if (try_blocking(fc.cube, int(k) + 1, &g, &lvl, false, nullptr)) {
        kept.emplace_back(std::move(g), lvl);
      } else if (opts.ic3_sat_approx == 0) {
        // An approximate query may give up without a failure; only an
        // exact one is the same answer next time.
        fc.push_failed_at = frame_adds;
      }
    }
    if (!kept.empty() && verbosity > 1) {
      std::cout << "propagating " << kept.size() << "/" << frames[k].size() << " cubes from " << k << " to " << k + 1
                << std::endl;
    }
    for (auto& [g, lvl] : kept) {
      add_blocked_cube(g, lvl);
      pushed_upto = std::max(pushed_upto, (unsigned long)lvl);
    }
  }
}

void AvyIC3::mksafe(AvyFrames& avy_frames, unsigned long j, const std::vector<Aig>& interpolants) {
  const unsigned long n = avy_frames.size();
  while (frames.size() < n) {
    new_frame();
    // At depth 0 the cubes reach the frame solvers only; the property
    // solver is rebuilt for each level below.
    depth = 0;
    const int k = int(frames.size()) - 1;
    for (const auto& c : avy_frames[std::size_t(k)]) {
      FrameCube fc(c);
      add_frame_clause(k, fc);
    }
  }
  AigList cube;
  // The cubes of frame j that are inductive relative to F_j move up to
  // frame j + 1 first: each is one query there, where finding its states
  // again as bad states of level j + 1 and blocking them would take a
  // search and a generalisation each.
  if (j >= 1 && j + 1 < n) strengthen(j, j + 1);
  for (unsigned long i = j + 1; i < n; ++i) {
    reset_prop_solver(i, interpolants);
    while (true) {
      cube.clear();
      if (!get_bad_cube(&cube)) break;
      // Obligations keep to their levels, so a path from the initial
      // states to a state of F_i outside F_{i-1} and interpolant i has i
      // steps, which the interpolants exclude: going on could empty a
      // frame falsely.
      if (!rec_block_cube(cube, int(i))) {
        throw error("internal error: Avy cannot block a cube of level " + std::to_string(i) +
                    " that the interpolants exclude");
      }
    }
    strengthen(i, n - 1);
  }
  for (unsigned long k = 1; k < n; ++k) {
    auto& out = avy_frames[std::size_t(k)];
    out.clear();
    for (const FrameCube& fc : frames[k]) {
      if (fc.active) out.push_back(fc.cube);
    }
  }
}

// ------------------------------------------------------------------ Avy

Avy::Avy(const Options& o, Model* m, unsigned long index)
    : opts(o), model(m), prop_index(index), factory(SatSolverFactory::get(o.solver)), verbosity(o.verb) {
  if (factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  if (prop_index >= model->properties().size()) throw error("no property " + std::to_string(prop_index));
  unroller = std::make_unique<ItpUnroll>(model);
  setup_solvers();
}

Avy::~Avy() {
  itp.reset();
  proof_solver.reset();
  unroller.reset();
}

void Avy::set_solver_factory(SatSolverFactory* f) {
  factory = f;
  setup_solvers();
}

void Avy::setup_solvers() {
  itp.reset();
  proof_solver.reset(factory->new_satsolver(true));
  if (!proof_solver) throw error("no proof generation available for solver " + opts.solver);
  itp = std::make_unique<ItpManager>(unroller->aigmgr(), proof_solver.get(), opts.cnf_algo);
}

bool Avy::init_has_inputs() {
  std::unordered_set<Aig> visited;
  std::vector<Aig> stack{AigManager::positive(init)};
  while (!stack.empty()) {
    const Aig n = stack.back();
    stack.pop_back();
    if (!visited.insert(n).second) continue;
    if (model->is_inputvar(n)) return true;
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right != 0) {
      stack.push_back(AigManager::positive(node->left));
      stack.push_back(AigManager::positive(node->right));
    }
  }
  return false;
}

bool Avy::setup_init_trans() {
  if (init == 0) {
    init = model->init_relation();
    if (init_has_inputs()) {
      if (verbosity != 0) std::cout << "Avy does not support inputs in init" << std::endl;
      return false;
    }
  }
  if (trans == 0) trans = model->trans_relation();
  good = model->prop_formula(prop_index);
  return true;
}

bool Avy::check_init() {
  TimeKeeper t(&clausify_time);
  std::unique_ptr<SatSolver> s(factory->new_satsolver(false));
  CnfConv conv(model->aigmgr(), s.get(), opts.cnf_algo, false);
  s->add_clause(conv.clausify(init));
  s->add_clause(-conv.clausify(good));
  bool sat;
  {
    TimeKeeper ts(&solve_time);
    sat = s->solve({});
  }
  if (!sat) return true;
  cex.assign(1, {});
  for (const AigList* vars : {&model->statevars(), &model->inputs()}) {
    for (const Aig v : *vars) {
      const SatLit l = conv.lookup(v);
      if (l == satLit_Undef) continue;
      const SatValue val = s->get_model_value(l);
      if (val == SAT_UNDEF) continue;
      cex[0].push_back(val == SAT_FALSE ? AigManager::aig_not(v) : v);
    }
  }
  std::sort(cex[0].begin(), cex[0].end(), aig_lt);
  return false;
}

void Avy::new_frame() {
  frame_list.emplace_back();
  const int p = itp->new_group();
  partitions.push_back(p);
  const int a = proof_solver->new_var();
  proof_solver->set_frozen(a, true);
  itp->set_group(a, p);
  act.push_back(a);
  const SatLit tl = itp->clausify(unroller->unroll(trans, int(frame_list.size()) - 1), p);
  itp->add_clause({-a, tl}, p);
}

void Avy::unroll_frames() {
  TimeKeeper t(&clausify_time);
  const std::size_t n = frame_list.size();
  if (n < 2) return;
  for (std::size_t k = n - 1; k >= 1; --k) {
    for (const auto& c : frame_list[k]) {
      // A cube of frame k is blocked in F_1 ... F_k: its clause holds at
      // each of those steps while the step is switched on. The steps up to
      // the highest frame the cube was sent for already hold the very same
      // clauses (cubes stay in the frames from one iteration to the next,
      // and move up as they are pushed).
      std::size_t& upto = sent_upto[c];
      for (std::size_t step = upto + 1; step <= k; ++step) {
        clause.clear();
        for (const unsigned long l : c)
          clause.push_back(-itp->clausify(unroller->unroll(l, int(step)), partitions[step]));
        clause.push_back(-act[step]);
        itp->add_clause(clause, partitions[step]);
      }
      upto = std::max(upto, k);
    }
  }
}

int Avy::get_interpolants() {
  unroll_frames();
  const std::size_t n = frame_list.size();
  const int last = partitions[n - 1];
  const SatLit d = itp->clausify(unroller->unroll(good, int(n) - 1), last);
  const int e = proof_solver->new_var();
  proof_solver->set_frozen(e, true);
  itp->set_group(e, last);
  itp->add_clause({-e, -d}, last);
  // The query of step i activates steps i ... N - 1, so each step added
  // only constrains it: the refuted queries are those of the steps up to
  // some j. That j is found by galloping from just above the j of the
  // last iteration (down while the queries are satisfiable, up while they
  // are refuted) and then bisecting, in place of trying every step from
  // the last one down; the refutation of j is the last query solved.
  auto query = [&](long i) {
    assumptions.assign(1, e);
    for (std::size_t t = n; t-- > std::size_t(i);) assumptions.push_back(act[t]);
    ++num_proof_queries;
    TimeKeeper t(&solve_time);
    return itp->solve(assumptions);
  };
  // Known so far: the queries from sat_from on are satisfiable, those up
  // to unsat_at refuted (-1: none).
  long sat_from = long(n), unsat_at = -1;
  const long start = std::min(last_refuted_step + 2, long(n) - 1);
  bool last_refuted = !query(start);
  if (last_refuted) {
    unsat_at = start;
    for (long stride = 1; unsat_at + 1 < sat_from; stride *= 2) {
      const long i = std::min(unsat_at + stride, long(n) - 1);
      last_refuted = !query(i);
      if (!last_refuted) {
        sat_from = i;
        break;
      }
      unsat_at = i;
    }
  } else {
    sat_from = start;
    for (long stride = 1; sat_from > 0; stride *= 2) {
      const long i = std::max(sat_from - stride, 0L);
      last_refuted = !query(i);
      if (last_refuted) {
        unsat_at = i;
        break;
      }
      sat_from = i;
    }
    if (unsat_at < 0) {
      extract_cex();
      return -1;
    }
  }
  while (sat_from - unsat_at > 1) {
    const long mid = unsat_at + (sat_from - unsat_at) / 2;
    last_refuted = !query(mid);
    (last_refuted ? unsat_at : sat_from) = mid;
  }
  TELD_ASSERT(unsat_at >= 0 && sat_from == unsat_at + 1);
  if (!last_refuted && query(unsat_at)) throw error("internal error: Avy's refuted query became satisfiable");
  last_refuted_step = unsat_at;
  const std::size_t i = std::size_t(unsat_at);
  if (verbosity != 0) std::cout << "[" << i << "] " << std::flush;
  // The steps before i took no part in the refutation: their cuts are
  // true.
  itps.assign(i, model->aigmgr()->aig_true());
  std::vector<int> b_list(partitions.rbegin(), partitions.rend() - long(i) - 1);
  const unsigned long proof = proof_solver->get_unsat_proof();
  if (proof == 0 && !b_list.empty()) throw error("no proof generation available for solver " + opts.solver);
  if (!b_list.empty()) {
    TimeKeeper t(&itp_time);
    const std::vector<Aig> cuts = itp->interpolant_sequence(proof, b_list, unroller.get());
    num_interpolants += int(cuts.size());
    itps.insert(itps.end(), cuts.begin(), cuts.end());
  }
  return int(i);
}

void Avy::extract_cex() {
  cex.clear();
  for (std::size_t i = 0; i < frame_list.size(); ++i) {
    cex.emplace_back();
    auto& step = cex.back();
    for (const AigList* vars : {&model->statevars(), &model->inputs()}) {
      for (const Aig v : *vars) {
        const Aig u = unroller->unroll(v, int(i));
        SatLit l = itp->lookup(u, partitions[i]);
        // A latch that no formula of its step reads has its value in the
        // shared variable of the step before.
        if (l == satLit_Undef) l = itp->shared_var(u);
        if (l == satLit_Undef) continue;
        const SatValue val = proof_solver->get_model_value(l);
        if (val == SAT_UNDEF) continue;
        step.push_back(val == SAT_FALSE ? AigManager::aig_not(v) : v);
      }
    }
    std::sort(step.begin(), step.end(), aig_lt);
  }
}

void Avy::print_frames() {
  for (const auto& f : frame_list) std::cout << f.size() << " ";
  std::cout << std::flush;
}

int Avy::prove() {
  TimeKeeper total(&prove_time);
  if (model->properties()[prop_index].kind == Property::LIVE) {
    if (verbosity != 0) std::cout << "Avy does not support liveness properties yet" << std::endl;
    return 2;
  }
  if (!setup_init_trans()) return 2;
  if (!check_init()) {
    status = 0;
    return 0;
  }
  new_frame();
  new_frame();
  {
    const SatLit i0 = itp->clausify(unroller->unroll(init, 0), partitions[0]);
    itp->add_clause({-act[0], i0}, partitions[0]);
  }
  status = 2;
  reached_depth = 0;
  AvyIC3 ic3(opts, model, prop_index);
  ic3.init();
  while (status == 2) {
    if (verbosity != 0) std::cout << reached_depth << ": " << std::flush;
    if (search_bound_cb != nullptr) (*search_bound_cb)(reached_depth);
    ++reached_depth;
    const int j = get_interpolants();
    if (j < 0) {
      if (verbosity != 0) std::cout << "*" << std::endl;
      status = 0;
      break;
    }
    if (on_interpolants) on_interpolants(j);
    {
      TimeKeeper t(&ic3_time);
      ic3.mksafe(frame_list, (unsigned long)j, itps);
    }
    if (on_frames) on_frames();
    if (verbosity != 0) {
      print_frames();
      std::cout << std::endl;
    }
    for (std::size_t k = 1; k < frame_list.size(); ++k) {
      if (frame_list[k].empty()) status = 1;
    }
    new_frame();
  }
  return status;
}

int Avy::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) {
  if (cex.empty()) return -2;
  *out = cex;
  return -1;
}

bool Avy::get_final_invariant(std::vector<std::vector<unsigned long>>* out) {
  if (!cex.empty()) return false;
  std::size_t k = 1;
  while (k < frame_list.size() && !frame_list[k].empty()) ++k;
  for (std::size_t l = k + 1; l < frame_list.size(); ++l) {
    for (const auto& c : frame_list[l]) {
      std::vector<unsigned long> cl;
      for (const unsigned long x : c) cl.push_back(AigManager::aig_not(x));
      out->push_back(std::move(cl));
    }
  }
  return true;
}

Aig Avy::frame_formula(const AvyFrames& frames, std::size_t k) {
  AigManager& m = *model->aigmgr();
  Aig f = m.aig_true();
  for (std::size_t l = k; l < frames.size(); ++l) {
    for (const auto& c : frames[l]) {
      Aig q = m.aig_true();
      for (const unsigned long x : c) q = m.aig_and(q, x);
      f = m.aig_and(f, AigManager::aig_not(q));
    }
  }
  return f;
}

bool Avy::debug_check_safe(const std::vector<Aig>& sequence) {
  if (sequence.empty()) return true;
  ItpUnroll u(model);
  AigManager& g = *u.aigmgr();
  std::unique_ptr<SatSolver> s(factory->new_satsolver(false));
  CnfConv conv(&g, s.get(), opts.cnf_algo, false);
  auto holds = [&](Aig premise, Aig conclusion) {
    return !s->solve({conv.clausify(g.aig_and(premise, AigManager::aig_not(conclusion)))});
  };
  const Aig t0 = u.unroll(model->trans_relation(), 0);
  const Aig unroll_init = u.unroll(model->init_relation(), 0);
  if (!holds(unroll_init, u.unroll(sequence[0], 0))) return false;
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    const Aig aig_and_t0 = g.aig_and(u.unroll(sequence[i - 1], 0), t0);
    if (!holds(aig_and_t0, u.unroll(sequence[i], 1))) return false;
  }
  const Aig unroll_last = u.unroll(sequence.back(), 0);
  return holds(unroll_last, u.unroll(model->prop_formula(prop_index), 0));
}

bool Avy::debug_check_trace(const AvyFrames& frames) {
  if (frames.empty()) return true;
  if (!frames[0].empty()) return false;
  std::vector<Aig> seq{model->init_relation()};
  for (std::size_t k = 1; k < frames.size(); ++k) seq.push_back(frame_formula(frames, k));
  return debug_check_safe(seq);
}

bool Avy::debug_check_interpolants(const std::vector<Aig>& interpolants) {
  const std::size_t n = frame_list.size();
  ItpUnroll u(model);
  AigManager& g = *u.aigmgr();
  std::unique_ptr<SatSolver> s(factory->new_satsolver(false));
  CnfConv conv(&g, s.get(), opts.cnf_algo, false);
  std::vector<SatLit> a;
  for (std::size_t t = 0; t < n; ++t) {
    a.push_back(s->new_var());
    s->set_frozen(a.back(), true);
    s->add_clause({-a.back(), conv.clausify(u.unroll(model->trans_relation(), int(t)))});
  }
  s->add_clause({-a[0], conv.clausify(u.unroll(model->init_relation(), 0))});
  for (std::size_t t = 1; t < n; ++t) {
    s->add_clause({-a[t], conv.clausify(u.unroll(frame_formula(frame_list, t), int(t)))});
  }
  s->add_clause({-a[n - 1], -conv.clausify(u.unroll(model->prop_formula(prop_index), int(n) - 1))});
  for (std::size_t m = 0; m < interpolants.size(); ++m) {
    const std::size_t t = m + 1;
    const SatLit l = conv.clausify(u.unroll(interpolants[m], int(t)));
    std::vector<SatLit> before(a.begin(), a.begin() + long(t)), after(a.begin() + long(t), a.end());
    before.push_back(-l);
    after.push_back(l);
    if (s->solve(before) || s->solve(after)) return false;
  }
  return true;
}

ProverStats Avy::get_stats() {
  ProverStats stats;
  add_stat(stats, "reached_depth", reached_depth);
  add_stat(stats, "num_interpolants", num_interpolants);
  add_stat(stats, "clausify_time", clausify_time);
  add_stat(stats, "solve_time", solve_time);
  add_stat(stats, "itp_time", itp_time);
  add_stat(stats, "ic3_time", ic3_time);
  add_stat(stats, "prove_time", prove_time);
  add_stat(stats, "memory_used_mb", (unsigned long)(get_mem_used_bytes() >> 20));
  return stats;
}

}  // namespace brenlox
