// Abstraction-refinement IC3: the visible sets, the check of an abstract
// counterexample, and its two refinements (a frame-guided BMC query over
// recorded transition equalities, and a concrete IC3 run on a copy of the
// model seeded with the frames).
#include "aig/engines/ic3/aic3.h"

#include <algorithm>
#include <cmath>

#include "aig/graph/miscutils.h"

namespace brenlox {

namespace {

// Thrown when an abstract counterexample keeps coming back too long to be
// refined; `prove` answers unknown.
struct GiveUp {};

Aig liff(AigManager& m, Aig a, Aig b) {
  Aig aig_not_a = AigManager::aig_not(m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
  return AigManager::aig_not(m.aig_and(aig_not_a, AigManager::aig_not(m.aig_and(a, b))));
}

// A literal taken by variable index into another manager.
Aig by_index(AigManager& dst, Aig l) {
  const Aig v = dst.aig_var(int(AigManager::get_node(l)->left));
  return AigManager::is_negated(l) ? AigManager::aig_not(v) : v;
}

AigList by_index(AigManager& dst, const AigList& c) {
  AigList out;
  for (const Aig l : c) out.push_back(by_index(dst, l));
  return out;
}

// The concrete IC3 of the inner refinement: IC3 itself, opened for the
// abstract engine.
class RefIC3 : public IC3 {
 public:
  using IC3::IC3;
  ~RefIC3() override = default;
  using IC3::add_blocked_cube;
  using IC3::depth;
  using IC3::frame_gc;
  using IC3::frames;
  using IC3::get_bad_cube;
  using IC3::initialize;
  using IC3::klive_counter;
  using IC3::new_frame;
  using IC3::rec_block_cube;
};

}  // namespace

AbsIC3::AbsIC3(const Options& o, Model* m, unsigned long index) : IC3(o, m, index) {}

AbsIC3::~AbsIC3() = default;

int AbsIC3::prove() {
  try {
    return IC3::prove();
  } catch (const GiveUp&) {
    return 2;
  }
}

void AbsIC3::new_frame() {
  IC3::new_frame();
  if (visible.empty()) {
    visible.emplace_back();
  } else {
    visible.push_back(visible.back());
  }
}

void AbsIC3::get_next(const AigList& c, AigList* out, int k) {
  const AigManager& m = *model->aigmgr();
  for (const Aig l : c) {
    const Aig x = AigManager::positive(l);
    if (std::size_t(k) < visible.size() && visible[std::size_t(k)].count(x) != 0) {
      const Aig f = model->next_value(x);
      out->push_back(AigManager::is_negated(l) ? AigManager::aig_not(f) : f);
    } else {
      out->push_back(m.aig_true());
    }
  }
}

bool AbsIC3::meets_init(const AigList& cube) {
  IC3Solver& init = solvers[0];
  assumps.clear();
  for (const Aig l : cube) assumps.push_back(init.conv->clausify(l));
  return solve(init, false, false);
}

bool AbsIC3::is_cex(ProofObligationQueue& queue) {
  ProofObligation* ob = queue.top();
  // Over the concrete model an obligation above frame 0 never holds an
  // initial state. Over the abstraction it may: an initial state reaches
  // the bad cube by abstract steps sooner than the frames say. Blocking
  // such a cube would put a lemma into the frames that excludes an
  // initial state, so it is an abstract counterexample too; any real path
  // of that many steps from an initial state passes through the frames the
  // refinement puts its steps in.
  if (ob->frame != 0 && !meets_init(*ob->cube)) return false;
  // A chain longer than depth + 1 (obligations moved up on the way) is
  // refined too: dropped, it would hide a real counterexample that only
  // such chains reach.
  grew = false;
  if (refine_cex(ob)) {
    if (!grew) {
      // Spurious for a reason the abstraction does not name (a lifted cube
      // larger than the states that really lead on): the same chain would
      // come back. The concrete model everywhere, then, and if even that
      // does not help, count it.
      for (const Aig x : model->statevars()) make_visible(x, 0);
    }
    if (grew) {
      last_unrefined.clear();
      unrefined = 0;
    } else {
      note_unrefined(ob);
    }
    while (!queue.empty()) queue.pop();
    return false;
  }
  return true;
}

void AbsIC3::note_unrefined(const ProofObligation* ob) {
  // The same bad cube coming back with such chains again and again would
  // never end.
  while (ob->next != nullptr) ob = ob->next;
  if (*ob->cube == last_unrefined) {
    ++unrefined;
  } else {
    last_unrefined = *ob->cube;
    unrefined = 1;
  }
  if (unrefined > kMaxUnrefined) throw GiveUp();
}

int AbsIC3::extend_k_liveness() {
  // The recorded equalities no longer cover the model once it has one more
  // latch.
  bmc_sink.reset();
  eq_lits.clear();
  return IC3::extend_k_liveness();
}

bool AbsIC3::refine_cex(ProofObligation* ob) { return opts.aic3_ref_bmc ? refine_cex_bmc(ob) : refine_cex_ic3(ob); }

void AbsIC3::make_visible(Aig x, std::size_t f) {
  for (std::size_t i = f; i < visible.size(); ++i) grew |= visible[i].insert(x).second;
}

int AbsIC3::template_var(Aig v) {
  const int i = int(AigManager::get_node(v)->left);
  std::vector<int>& vm = bmc_sink->var_map;
  if (std::size_t(i) >= vm.size()) vm.resize(std::size_t(i) + 1, 0);
  if (vm[std::size_t(i)] == 0) vm[std::size_t(i)] = bmc_sink->new_var();
  return vm[std::size_t(i)];
}

void AbsIC3::init_bmc_sink() {
  if (bmc_sink) return;
  bmc_sink = std::make_unique<BmcCnfSink>();
  CnfConv conv(model->aigmgr(), bmc_sink.get(), opts.cnf_algo, false);
  for (const Aig x : model->statevars()) {
    conv.set_label(x, template_var(x));
    conv.set_label(model->next(x), template_var(model->next(x)));
  }
  for (const Aig x : model->inputs()) conv.set_label(x, template_var(x));
  eq_lits.clear();
  AigManager& m = *model->aigmgr();
  // Definitions only: no unit clause asserts an equality, each step
  // decides which of them hold.
  for (const Aig x : model->statevars())
    eq_lits.push_back(conv.clausify(liff(m, model->next(x), model->next_value(x))));
}

void AbsIC3::refine_bmc_add_frame(SatSolver* sink, CnfConv* conv, int a) {
  if (a == 0) {
    for (const Aig x : model->statevars()) sink->add_clause(conv->clausify(model->init_formula(x)));
    return;
  }
  if (std::size_t(a) >= frames.size()) return;
  std::vector<SatLit> clause;
  for (std::size_t j = std::size_t(a); j <= depth; ++j) {
    for (const FrameCube& fc : frames[j]) {
      if (!fc.active) continue;
      clause.clear();
      for (const Aig l : fc.cube) clause.push_back(-conv->clausify(l));
      sink->add_clause(clause);
    }
  }
}

bool AbsIC3::refine_cex_bmc(ProofObligation* ob) {
  TimeKeeper t(&refinement_time);
  ++num_refinements;
  const int L = ob->length();
  const int n = L + opts.ic3_unroll - 1;
  // A chain whose last obligation lies in frame j > 0 (its cube holds an
  // initial state) puts the step i transitions from the initial state into
  // frame j + i, as the chain did; frames grow upwards, so a real path
  // still passes through them.
  const int shift = ob->frame;
  // Owned by this call and released on every exit.
  std::unique_ptr<SatSolver> solver(factory->new_satsolver(false));
  init_bmc_sink();
  const AigList& latches = model->statevars();
  const AigList& inputs = model->inputs();
  const AigManager& m = *model->aigmgr();
  const bool constrained = model->constraint() != m.aig_true();
  std::vector<std::vector<SatLit>> lvar(std::size_t(n) + 1), ivar(std::size_t(n) + 1);
  auto fresh = [&solver]() {
    const int v = solver->new_var();
    solver->set_frozen(v, true);
    return v;
  };
  auto label_step = [&](CnfConv& conv, int s) {
    for (std::size_t j = 0; j < latches.size(); ++j) conv.set_label(latches[j], lvar[std::size_t(s)][j]);
    for (std::size_t j = 0; j < inputs.size(); ++j) conv.set_label(inputs[j], ivar[std::size_t(s)][j]);
  };
  for (std::size_t j = 0; j < latches.size(); ++j) lvar[0].push_back(fresh());
  for (std::size_t j = 0; j < inputs.size(); ++j) ivar[0].push_back(fresh());
  {
    CnfConv conv(model->aigmgr(), solver.get(), opts.cnf_algo, true);
    label_step(conv, 0);
    solver->add_clause(-conv.clausify(prop_aig()));
    if (constrained) solver->add_clause(conv.clausify(model->constraint()));
  }
  assumps.clear();
  abstraction_entries.clear();
  // Per block of abstraction entries, the frame its step lies in.
  std::vector<std::size_t> block_frames;
  bool spurious = false;
  std::vector<SatLit> clause;
  for (int r = n; r >= 1 && !spurious; --r) {
    const int s = n - r + 1;
    CnfConv conv(model->aigmgr(), solver.get(), opts.cnf_algo, true);
    std::vector<int>& lm = bmc_sink->lit_map;
    for (std::size_t j = 0; j < latches.size(); ++j) {
      template_var(latches[j]);
      template_var(model->next(latches[j]));
    }
    for (const Aig x : inputs) template_var(x);
    std::fill(lm.begin(), lm.end(), 0);
    for (std::size_t j = 0; j < latches.size(); ++j) {
      lm[std::size_t(template_var(model->next(latches[j]))) - 1] = lvar[std::size_t(s) - 1][j];
      lvar[std::size_t(s)].push_back(fresh());
      lm[std::size_t(template_var(latches[j])) - 1] = lvar[std::size_t(s)][j];
    }
    for (std::size_t j = 0; j < inputs.size(); ++j) {
      ivar[std::size_t(s)].push_back(fresh());
      lm[std::size_t(template_var(inputs[j])) - 1] = ivar[std::size_t(s)][j];
    }
    label_step(conv, s);
    const int fa = r - 1 + shift;
    refine_bmc_add_frame(solver.get(), &conv, r == 1 ? 0 : fa);
    if (constrained) solver->add_clause(conv.clausify(model->constraint()));
    for (const std::vector<SatLit>& c : bmc_sink->clauses) {
      clause.clear();
      for (const SatLit l : c) {
        int& e = lm[std::size_t(std::abs(l)) - 1];
        if (e == 0) e = solver->new_var();
        clause.push_back(l < 0 ? -e : e);
      }
      solver->add_clause(clause);
    }
    const bool below_last = std::size_t(fa) + 1 < visible.size();
    if (below_last) block_frames.push_back(std::size_t(fa));
    for (std::size_t j = 0; j < latches.size(); ++j) {
      int& ev = lm[std::size_t(std::abs(eq_lits[j])) - 1];
      if (ev == 0) ev = solver->new_var();
      const SatLit e = eq_lits[j] < 0 ? -ev : ev;
      if (below_last && visible[std::size_t(fa)].count(latches[j]) == 0) {
        solver->set_frozen(std::abs(e), true);
        abstraction_entries.push_back(e);
        assumps.push_back(e);
      } else {
        solver->add_clause(e);
        if (below_last) abstraction_entries.push_back(satLit_Undef);
      }
    }
    // Asked after every step: a chain already infeasible near the bad
    // state needs no further unrolling.
    if (!solver->solve(assumps)) spurious = true;
  }
  if (!spurious && !solver->solve(assumps)) spurious = true;
  if (!spurious) {
    cex_trace.clear();
    cex_complete = true;
    cex_loop = -1;
    for (int s = n; s >= 0; --s) {
      AigList step;
      auto read = [&](const AigList& vars, const std::vector<SatLit>& lits) {
        for (std::size_t j = 0; j < vars.size(); ++j) {
          const SatValue v = solver->get_model_value(lits[j]);
          if (v == SAT_UNDEF) continue;
          step.push_back(v == SAT_FALSE ? AigManager::aig_not(vars[j]) : vars[j]);
        }
      };
      read(inputs, ivar[std::size_t(s)]);
      read(latches, lvar[std::size_t(s)]);
      std::sort(step.begin(), step.end(), aig_lt);
      cex_trace.push_back(step);
    }
    return false;
  }
  SatLitSet core;
  solver->get_unsat_core(core);
  const int maxiter = opts.aic3_ref_bmc_maxiter;
  if (maxiter != 1) {
    for (int i = 1;;) {
      if (assumps.empty()) break;
      const std::size_t before = assumps.size();
      assumps.erase(std::remove_if(assumps.begin(), assumps.end(), [&core](SatLit l) { return core.count(-l) == 0; }),
                    assumps.end());
      if (assumps.size() == before) break;
      core.clear();
      random_shuffle(rng, assumps);
      solver->solve(assumps);
      solver->get_unsat_core(core);
      ++i;
      if (!(maxiter <= 0 || i < maxiter)) break;
    }
  }
  // A latch whose transition in a step the core used becomes visible from
  // that step's frame up (for a chain from frame 0 of depth + 1
  // obligations, block b lies in frame L - 2 - b).
  const std::size_t nl = latches.size();
  if (L >= 2 && nl > 0) {
    for (std::size_t b = 0; b < block_frames.size(); ++b) {
      const std::size_t f = block_frames[b];
      for (std::size_t j = 0; j < nl; ++j) {
        const SatLit e = abstraction_entries[b * nl + j];
        if (e != satLit_Undef && core.count(-e) != 0) make_visible(latches[j], f);
      }
    }
  }
  return true;
}

Aig AbsIC3::get_frame_formula(const std::vector<std::vector<FrameCube>>& fr, int start, bool next) {
  AigManager& m = *model->aigmgr();
  Aig f = m.aig_true();
  if (start == 0) {
    for (const Aig x : model->statevars()) f = m.aig_and(f, model->init_formula(x));
    return f;
  }
  for (std::size_t j = std::size_t(start); j < fr.size(); ++j) {
    for (const FrameCube& fc : fr[j]) {
      if (!fc.active) continue;
      Aig c = m.aig_false();
      for (const Aig l : fc.cube) {
        Aig v = l;
        if (next) {
          v = model->next(AigManager::positive(l));
          if (AigManager::is_negated(l)) v = AigManager::aig_not(v);
        }
        c = AigManager::aig_not(m.aig_and(AigManager::aig_not(c), v));
      }
      f = m.aig_and(f, c);
    }
  }
  return f;
}

bool AbsIC3::refine_cex_ic3(ProofObligation* /*ob*/) {
  TimeKeeper t(&refinement_time);
  ++num_refinements;
  // The concrete run works on a copy of the model: for a liveness property
  // its counter would otherwise grow latches under this engine. Its counter
  // mirrors this engine's (the copy has the counter latches as ordinary
  // latches), and cubes cross between the two by variable index.
  Model copy(nullptr);
  model->copy_to(copy);
  AigManager& cm = *copy.aigmgr();
  AigManager& m = *model->aigmgr();
  Options o(opts);
  o.verb = 0;
  o.ic3_max_solvers = 1;
  o.ic3_klive_bmc = false;
  // The property unrolled as in this engine: its bad cubes are states that
  // reach a bad state in that many steps. Without the unrolling the inner
  // run would look for other bad cubes, find none, refine nothing, and the
  // same abstract counterexample would come back for ever.
  RefIC3 inner(o, &copy, prop_idx);
  inner.frame_gc = false;
  inner.initialize();
  if (prop_kind() == Property::LIVE && klive_counter.count > 0) {
    inner.klive_counter.count = klive_counter.count;
    inner.klive_counter.latches = by_index(cm, klive_counter.latches);
    inner.klive_counter.lit = cm.import(klive_counter.lit, m);
  }
  // Each new frame rebuilds the property solver over the counter literal.
  for (unsigned long k = 0; k <= depth; ++k) inner.new_frame();
  for (unsigned long k = 1; k <= depth && depth > 0; ++k) {
    for (const FrameCube& fc : frames[k]) {
      if (!fc.active) continue;
      AigList c = by_index(cm, fc.cube);
      inner.add_blocked_cube(c, int(k));
    }
  }
  std::vector<std::size_t> initial;
  for (const auto& f : inner.frames) initial.push_back(f.size());
  AigList bad;
  while (true) {
    bad.clear();
    if (!inner.get_bad_cube(&bad)) break;
    if (!inner.rec_block_cube(bad, int(inner.depth))) {
      std::vector<std::vector<unsigned long>> trace;
      const int loop = inner.get_counterexample_trace(&trace);
      cex_trace.clear();
      for (const auto& step : trace) cex_trace.push_back(by_index(m, step));
      cex_complete = true;
      cex_loop = loop;
      return false;
    }
  }
  // The lemmas the concrete run added to frames 1..depth, over this
  // engine's manager.
  std::vector<std::vector<FrameCube>> inner_frames(inner.frames.size());
  for (std::size_t k = 0; k < inner.frames.size(); ++k) {
    for (const FrameCube& fc : inner.frames[k]) {
      inner_frames[k].emplace_back(by_index(m, fc.cube));
      inner_frames[k].back().active = fc.active;
    }
  }
  std::unique_ptr<SatSolver> solver(factory->new_satsolver(false));
  solver->set_random_seed(opts.seed);
  CnfConv conv(&m, solver.get(), opts.cnf_algo, false);
  const AigList& latches = model->statevars();
  assumps.clear();
  for (const Aig x : latches) {
    solver->set_frozen(std::abs(conv.clausify(x)), true);
    solver->set_frozen(std::abs(conv.clausify(model->next(x))), true);
    assumps.push_back(conv.clausify(liff(m, model->next(x), model->next_value(x))));
  }
  // The frames follow one from the other only under the constraint.
  if (model->constraint() != m.aig_true()) solver->add_clause(conv.clausify(model->constraint()));
  const std::size_t nl = latches.size();
  SatLitSet core;
  for (unsigned long k = depth; k >= 1; --k) {
    if (inner.frames[k].size() <= initial[k]) continue;
    const SatLit a = conv.clausify(get_frame_formula(inner_frames, int(k) - 1, false));
    const SatLit b = conv.clausify(get_frame_formula(inner_frames, int(k), true));
    assumps.push_back(a);
    assumps.push_back(-b);
    core.clear();
    const bool sat = solver->solve(assumps);
    if (!sat) solver->get_unsat_core(core);
    assumps.resize(nl);
    for (std::size_t j = 0; j < nl; ++j) {
      // A satisfiable query has no core to read: every latch becomes
      // visible.
      if (sat || core.count(-assumps[j]) != 0) make_visible(latches[j], k - 1);
    }
    for (std::size_t i = initial[k]; i < inner_frames[k].size(); ++i) {
      if (!inner_frames[k][i].active) continue;
      AigList c = inner_frames[k][i].cube;
      add_blocked_cube(c, int(k));
      grew = true;
    }
  }
  return true;
}

ProverStats AbsIC3::get_stats() {
  ProverStats st = IC3::get_stats();
  const auto tail = std::vector<std::pair<std::string, std::string>>(st.end() - 2, st.end());
  st.resize(st.size() - 2);
  add_stat(st, "num_refinements", num_refinements);
  add_stat(st, "refinement_time", refinement_time);
  // Before the first frame there is no visible set: nothing is visible.
  unsigned long min = 0, max = 0, avg = 0;
  if (!visible.empty()) {
    min = visible.front().size();
    max = visible.back().size();
    unsigned long sum = 0;
    for (const auto& v : visible) sum += v.size();
    avg = (sum + visible.size() - 1) / visible.size();
  }
  add_stat(st, "min_refinement_vars", min);
  add_stat(st, "max_refinement_vars", max);
  add_stat(st, "avg_refinement_vars", avg);
  st.insert(st.end(), tail.begin(), tail.end());
  return st;
}

}  // namespace brenlox
