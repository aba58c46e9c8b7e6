// The BMC unroller and engine: one incremental solver for all bounds, in
// which a bound's target is only assumed and, once refuted, excluded by a
// unit clause; nothing is ever retracted.
#include "aig/engines/bmc/bmc.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <unordered_set>

#include "aig/graph/miscutils.h"
#include "kit/Assert.h"

namespace brenlox {

BmcCnfUnroll::BmcCnfUnroll(Model* m, CnfSink* s, bool incr, bool simple)
    : model(m), sink(s), incremental(incr), simple_cnf(simple) {
  if (!incremental) {
    unroller = std::make_unique<ModelUnroll>(model, true);
    // One converter for all steps: whatever it creates may be read again
    // later, so it freezes everything.
    conv = std::make_unique<CnfConv>(unroller->target(), sink, simple_cnf, true);
  }
}

BmcCnfUnroll::~BmcCnfUnroll() = default;

// A converter for the current step, with every latch and input of the step
// labelled by its variable; the next-state variables of the latches come
// from the previous step's converter when it converted them.
void BmcCnfUnroll::new_step_converter() {
  std::unique_ptr<CnfConv> old = std::move(conv);
  conv = std::make_unique<CnfConv>(model->aigmgr(), sink, simple_cnf, false);
  step_lits.resize(std::max<std::size_t>(step_lits.size(), std::size_t(model->next_var())));
  for (const Aig s : model->statevars()) {
    SatLit v = old ? old->lookup(model->next(s)) : satLit_Undef;
    if (v == satLit_Undef) v = sink->new_var();
    v = std::abs(v);
    step_lits[index(s)].push_back(v);
    conv->set_label(s, v);
    sink->set_frozen(v, true);
  }
  for (const Aig x : model->inputs()) {
    const int v = sink->new_var();
    step_lits[index(x)].push_back(v);
    conv->set_label(x, v);
    sink->set_frozen(v, true);
  }
  // Each latch and input has one variable per step reached, which lit()
  // indexes by step.
  for (const Aig x : model->inputs()) TELD_ASSERT(step_lits[index(x)].size() == std::size_t(step) + 1);
}

SatLit BmcCnfUnroll::get_init() {
  if (initialized) throw Prover::error("the initial states of an unrolling are encoded once");
  initialized = true;
  const SatLit a = sink->new_var();
  auto guarded = [this, a](SatLit l) {
    clause.assign({-a, l});
    sink->add_clause(clause);
  };
  if (incremental) {
    step_lits.resize(std::size_t(model->next_var()));
    conv.reset();
    new_step_converter();
    for (const Aig s : model->statevars()) guarded(conv->clausify(model->init_formula(s)));
    guarded(conv->clausify(model->constraint()));
  } else {
    for (const Aig s : model->statevars()) guarded(conv->clausify(unroller->unroll(model->init_formula(s), 0)));
    guarded(conv->clausify(unroller->unroll(model->constraint(), 0)));
  }
  return a;
}

int BmcCnfUnroll::template_var(Aig v) {
  const int i = index(v);
  std::vector<int>& vm = trans_template->var_map;
  if (std::size_t(i) >= vm.size()) vm.resize(std::size_t(i) + 1, 0);
  if (vm[i] == 0) vm[i] = trans_template->new_var();
  return vm[i];
}

SatLit BmcCnfUnroll::get_trans() {
  if (!incremental) return satLit_Undef;
  if (!trans_template) {
    // The transition relation is converted once, over template variables
    // for the latches, their next-state variables and the inputs; each
    // step copies the stored clauses.
    trans_template = std::make_unique<BmcCnfSink>();
    CnfConv tmp(model->aigmgr(), trans_template.get(), simple_cnf, false);
    for (const Aig s : model->statevars()) {
      tmp.set_label(s, template_var(s));
      tmp.set_label(model->next(s), template_var(model->next(s)));
    }
    for (const Aig x : model->inputs()) tmp.set_label(x, template_var(x));
    trans_template->add_clause(tmp.clausify(model->trans_relation()));
  }
  std::vector<int>& lm = trans_template->lit_map;
  std::fill(lm.begin(), lm.end(), 0);
  for (const Aig s : model->statevars()) {
    lm[template_var(s) - 1] = step_lits[index(s)].back();
    const int n = std::abs(conv->clausify(model->next(s)));
    lm[template_var(model->next(s)) - 1] = n;
    sink->set_frozen(n, true);
  }
  for (const Aig x : model->inputs()) lm[template_var(x) - 1] = step_lits[index(x)].back();
  // Every other template variable gets a fresh variable of this step,
  // shared by all clauses of the copy.
  for (const std::vector<SatLit>& c : trans_template->clauses) {
    clause.clear();
    for (const SatLit l : c) {
      int& e = lm[std::abs(l) - 1];
      if (e == 0) e = sink->new_var();
      clause.push_back(l < 0 ? -e : e);
    }
    sink->add_clause(clause);
  }
  return satLit_Undef;
}

void BmcCnfUnroll::next() {
  ++step;
  if (incremental) {
    new_step_converter();
  } else {
    sink->add_clause(conv->clausify(unroller->unroll(model->constraint(), step)));
    conv->gc();
  }
}

SatLit BmcCnfUnroll::get_target(Aig formula) {
  return incremental ? conv->clausify(formula) : conv->clausify(unroller->unroll(formula, step));
}

SatLit BmcCnfUnroll::get_prop(std::size_t i) { return get_target(model->prop_formula(i)); }

SatLit BmcCnfUnroll::lit(Aig x, int t, bool create) {
  if (t < 0 || t > step) return satLit_Undef;
  if (!incremental) {
    const Aig u = unroller->unroll(x, t);
    return create ? conv->clausify(u) : conv->lookup(u);
  }
  const int i = index(x);
  if (std::size_t(i) >= step_lits.size()) step_lits.resize(std::size_t(i) + 1);
  const std::vector<SatLit>& lits = step_lits[i];
  if (t < 0 || std::size_t(t) >= lits.size()) return satLit_Undef;
  return AigManager::is_negated(x) ? -lits[t] : lits[t];
}

BMC::BMC(const Options& o, Model* m, unsigned long index)
    : min_depth(o.bmc_mindepth),
      max_depth(o.maxdepth),
      opts(o),
      model(m),
      prop_index(index),
      factory(SatSolverFactory::get(o.solver)),
      verbosity(o.verb) {
  if (factory == nullptr) throw error("unknown solver `" + o.solver + "'");
  if (prop_index >= model->properties().size()) throw error("no property " + std::to_string(prop_index));
  solver.reset(factory->new_satsolver(false));
  unroll = std::make_unique<BmcCnfUnroll>(model, solver.get(), opts.bmc_incr_unroll, opts.cnf_algo);
}

BMC::~BMC() {
  // The unroller's converters refer to the solver.
  unroll.reset();
}

int BMC::prove() {
  const bool live = model->properties()[prop_index].kind == Property::LIVE;
  return do_prove(AigManager::aig_not(model->prop_formula(prop_index)), live);
}

int BMC::do_prove(unsigned long target, bool live) {
  TimeKeeper t(&prove_time);
  depth_ = 0;
  while (!(max_depth > 0 && max_depth < depth_) && status == 2) {
    if (depth_ >= min_depth && verbosity > 0) std::cout << "checking bound " << depth_ << std::endl;
    if (do_prove_step(target, depth_, live) == 0) extract_cex(depth_, live);
    ++depth_;
  }
  return status;
}

int BMC::do_prove_step(unsigned long target, int k, bool live) {
  if (status != 2) return status;
  const bool preprocess = opts.sat_preproc && opts.bmc_incr_unroll;
  // Step 0 is encoded once: a search may ask the same bound again (a
  // blocked parameter region) or start over from bound 0.
  if (k == 0 && !init_sent) {
    init_sent = true;
    TimeKeeper t(&clausify_time);
    solver->add_clause(unroll->get_init());
    if (live) init_liveness(target);
  }
  SatLit t = satLit_Undef;
  {
    TimeKeeper tk(&clausify_time);
    if (live) {
      assumptions.assign({loop_selectors.back(), seen_in_loop});
    } else {
      t = unroll->get_target(target);
      assumptions.assign(1, t);
    }
  }
  if (k >= min_depth) {
    if (solver->solve(assumptions)) {
      status = 0;
      return 0;
    }
    if (search_bound_cb != nullptr) (*search_bound_cb)(k);
    // Refuted at this bound: later bounds need not meet the target here.
    if (!live) solver->add_clause(-t);
  }
  {
    TimeKeeper tk(&clausify_time);
    const SatLit tr = unroll->get_trans();
    if (tr != satLit_Undef) solver->add_clause(tr);
    if (!live) unroll->next();
  }
  if (live) step_liveness(target, k);
  // The solver simplifies once, after the first bound solved: each later
  // round makes the next solve start cold and removes problem clauses,
  // and the solver's learnt-clause limit of every solve is a share of
  // those, so on a deep unrolling the binary learnt clauses it never drops
  // come to exceed the limit and the database is reduced before every
  // decision.
  if (k >= min_depth && preprocess && !preprocessed) {
    TimeKeeper tk(&preprocess_time);
    solver->preprocess();
    preprocessed = true;
  }
  status = 2;
  return 2;
}

int BMC::prove_step() {
  const int k = depth_++;
  const Property& p = model->properties()[prop_index];
  const bool live = p.kind == Property::LIVE;
  const bool open = status == 2;
  const int r = do_prove_step(AigManager::aig_not(p.lit), k, live);
  if (r == 0 && open) extract_cex(k, live);
  return r;
}

bool BMC::check_reachable(const std::vector<unsigned long>& cube) {
  AigManager& m = *model->aigmgr();
  Aig c = m.aig_true();
  for (const unsigned long l : cube) c = m.aig_and(c, l);
  return do_prove(c, false) == 0;
}

void BMC::init_liveness(Aig /*target*/) {
  TimeKeeper t(&clausify_time);
  // The loop is over the latches of now: an engine that runs this search
  // beside its own (IC3's k-liveness) adds latches of its own later.
  loop_latches = model->statevars();
  for (std::size_t i = 0; i < loop_latches.size(); ++i) {
    const int v = solver->new_var();
    solver->set_frozen(v, true);
    saved_state.push_back(v);
  }
  const int x0 = solver->new_var();
  loop_selectors.push_back(x0);
  solver->set_frozen(x0, true);
  const SatLit f = unroll->get_target(model->aigmgr()->aig_false());
  solver->set_frozen(std::abs(f), true);
  in_loop = f;
  seen_in_loop = f;
  for (std::size_t i = 0; i < loop_latches.size(); ++i) {
    const SatLit m = unroll->lit(loop_latches[i], 0, true);
    solver->set_frozen(std::abs(m), true);
    solver->add_clause({-x0, -m, saved_state[i]});
    solver->add_clause({-x0, m, -saved_state[i]});
  }
}

void BMC::step_liveness(Aig target, int k) {
  TimeKeeper tk(&clausify_time);
  const SatLit t = unroll->get_target(target);
  unroll->next();
  const int x = solver->new_var(), y = solver->new_var(), z = solver->new_var();
  for (const int v : {x, y, z}) solver->set_frozen(v, true);
  // x: the state after this step equals the saved one.
  for (std::size_t i = 0; i < loop_latches.size(); ++i) {
    const SatLit m = unroll->lit(loop_latches[i], k + 1, true);
    solver->set_frozen(std::abs(m), true);
    solver->add_clause({-x, -m, saved_state[i]});
    solver->add_clause({-x, m, -saved_state[i]});
  }
  // y = in_loop or x_k: the loop has started by the next step.
  const SatLit sel = loop_selectors.back();
  solver->add_clause({-in_loop, y});
  solver->add_clause({-sel, y});
  solver->add_clause({-y, in_loop, sel});
  // z = seen_in_loop or (in_loop and t): the target met inside the loop.
  solver->add_clause({-z, seen_in_loop, in_loop});
  solver->add_clause({-z, seen_in_loop, t});
  solver->add_clause({z, -seen_in_loop});
  solver->add_clause({z, -in_loop, -t});
  loop_selectors.push_back(x);
  in_loop = y;
  seen_in_loop = z;
}

void BMC::extract_cex(int k, bool live) {
  loop_index = live ? -2 : -1;
  const int last = live ? k - 1 : k;
  for (int i = 0; i <= last; ++i) {
    cex.emplace_back();
    std::vector<unsigned long>& step = cex.back();
    for (const AigList* vars : {&model->statevars(), &model->inputs()}) {
      for (const Aig x : *vars) {
        const SatLit l = unroll->lit(x, i, false);
        if (l == satLit_Undef) continue;
        const SatValue v = solver->get_model_value(l);
        if (v == SAT_UNDEF) continue;
        step.push_back(v == SAT_FALSE ? AigManager::aig_not(x) : x);
      }
    }
    if (live && loop_index == -2 && solver->get_model_value(loop_selectors[i]) == SAT_TRUE) loop_index = i;
    std::sort(step.begin(), step.end(), aig_lt);
  }
}

int BMC::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out,
                                  const std::vector<unsigned long>* leave_out) {
  if (cex.empty()) return -2;
  *out = cex;
  if (leave_out != nullptr) {
    const std::unordered_set<unsigned long> drop(leave_out->begin(), leave_out->end());
    for (auto& step : *out) {
      step.erase(std::remove_if(step.begin(), step.end(),
                                [&drop](unsigned long l) { return drop.count(AigManager::positive(l)) != 0; }),
                 step.end());
    }
  }
  return loop_index;
}

bool BMC::set_search_bound_callback(const SearchBoundCallback* cb) {
  search_bound_cb = cb;
  return true;
}

ProverStats BMC::get_stats() {
  ProverStats stats;
  add_stat(stats, "reached_depth", depth_);
  add_stat(stats, "clausify_time", clausify_time);
  if (opts.sat_preproc && opts.bmc_incr_unroll) add_stat(stats, "preprocess_time", preprocess_time);
  add_stat(stats, "prove_time", prove_time);
  add_stat(stats, "memory_used_mb", int(get_mem_used_bytes() >> 20));
  return stats;
}

}  // namespace brenlox
