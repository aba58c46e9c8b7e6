// The bounded model checker: set-up of the unrolling for an invariant, a
// live property or a k-liveness bound, the check of one depth with the
// incremental mode's observations and back-off, the search up to the
// depth bound, and counterexample traces with their loop-back step.

#include "ic3/provers/bmc.h"

#include "ic3/model/cexutils.h"
#include "ic3/core/ic3solver.h"
#include "ic3/core/ic3util.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/model/unroller.h"
#include "kit/Assert.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/rusage.h"

#include <algorithm>
#include <iomanip>

namespace zolt::ic3 {

#define BMC_DEBUG(msg) IC3_LOG_DEBUG_TEXT(logger_, msg)

namespace {

// The value of t at step k in the solver's last model. An application of
// an uninterpreted function is rebuilt over the values of its arguments,
// so that a trace names the point at which the function was evaluated;
// null when a value is missing.
const Term_* eval_in_model(TermManager* tm, IC3SatSolver* solver, Unroller* unroller, const Term_* t, int k) {
  if (!tm->is_uninterpreted_function(t->get_symbol()) || t->get_arity() == 0) {
    return solver->get_smt_model_value(unroller->at_time(t, k));
  }
  std::vector<const Term_*> args;
  args.reserve(t->get_arity());
  for (const Term_* a : *t) {
    const Term_* v = eval_in_model(tm, solver, unroller, a, k);
    if (v == nullptr) {
      return nullptr;
    }
    args.push_back(v);
  }
  return tm->make_term(t->get_symbol(), args);
}

const char* mode_name(BmcProver::LiveMode mode) {
  switch (mode) {
    case BmcProver::LIVE_LASSO:
      return "LIVE_LASSO";
    case BmcProver::LIVE_KLIVE:
      return "LIVE_KLIVE";
    case BmcProver::LIVE_OFF:
      break;
  }
  return "LIVE_OFF";
}

}  // namespace

BmcProver::BmcProver(Logger& logger, ModelManager* model, OptionsManager* options)
    : logger_(&logger),
      model_(model),
      options_(options),
      num_statevars_(model->statevars().size()),
      total_start_(get_cpu_time_sec()),
      max_k_(options->bmc().max_k) {}

BmcProver::~BmcProver() = default;

bool BmcProver::use_kzeno() const { return model_->kzeno_time_var() != nullptr && options_->live().use_kzeno; }

TheoryLit BmcProver::new_label() { return mk_tlit(solver_->new_var()); }

void BmcProver::assert_at(const Term_* t, int k) { solver_->add_formula(unroller_->at_time(t, k), tlit_Undef); }

void BmcProver::clear() {
  unroller_.reset();
  solver_.reset();
  prop_ = nullptr;
  trans_ = nullptr;
  live_mode_ = LIVE_OFF;
  reached_k_ = -1;
  live_reached_k_ = -1;
  violation_k_ = -1;
  undecided_ = false;
  assumptions_.clear();
  loop_vars_.clear();
  loop_excluded_.clear();
  loop_labels_.clear();
  loop_started_ = loop_violated_ = loop_zeno_step_ = loop_time_advanced_ = tlit_Undef;
  loop_start_time_ = nullptr;
  diverging_labels_.clear();
  solve_time_ = 0;
  prove_time_ = 0;
  total_start_ = get_cpu_time_sec();
}

void BmcProver::initialize(int index) {
  clear();
  if (index < 0 || static_cast<std::size_t>(index) >= model_->properties().size()) {
    throw Prover::error("no property of index " + std::to_string(index), -1);
  }
  const std::size_t i = static_cast<std::size_t>(index);
  const Term_* formula = model_->properties()[i].formula;
  if (model_->properties()[i].kind != Property::KIND_LIVE) {
    initialize(formula, LIVE_OFF, ModelManager::KLiveData());
    return;
  }
  LiveMode mode = LIVE_LASSO;
  ModelManager::KLiveData rec;
  if (options_->bmc().use_kliveness) {
    mode = LIVE_KLIVE;
    model_->setup_klive(i, use_kzeno(), true);
    rec = model_->get_klive_data(i);
  } else {
    rec = model_->get_klive_data(i);
    // A non-Zeno lasso needs the property's k-zeno step signal.
    if (use_kzeno() && !rec.initialized) {
      model_->setup_klive(i, true, true);
      rec = model_->get_klive_data(i);
    }
  }
  initialize(formula, mode, rec);
}

void BmcProver::initialize(const Term_* prop, LiveMode mode, const ModelManager::KLiveData& klive) {
  clear();
  // Caller errors of the step-by-step interface: the encodings below read
  // these entries of the record.
  if (mode == LIVE_KLIVE && klive.counter == nullptr) {
    throw Prover::error("no k-liveness counter for the property", -1);
  }
  if (mode == LIVE_LASSO && use_kzeno() && klive.trigger == nullptr) {
    throw Prover::error("no kzeno step signal for the property", -1);
  }
  klive_ = klive;
  live_mode_ = mode;
  prop_ = prop;
  live_reached_k_ = mode == LIVE_KLIVE ? 0 : -1;
  IC3SolverFactory* factory = IC3SolverFactory::get(*options_);
  if (factory == nullptr) {
    throw Prover::error("unknown ic3 solver: " + options_->ic3core().solver, -1);
  }
  solver_.reset(factory->new_satsolver(model_, options_, false, true));
  unroller_ = std::make_unique<Unroller>(model_);
  trans_ = model_->trans_formula();
  TermManager* tm = model_->term_manager();
  const Term_* init = model_->init_formula();
  if (mode == LIVE_LASSO && use_kzeno()) {
    // The time at the loop start, kept for the rest of the path once the
    // loop has started; only this prover's initial states fix it.
    loop_start_time_ =
        model_->new_state_var(tm->get_real_type(), ".{kz-bmc-loop-time-start}" + std::to_string(prop->get_id()));
    init = tm->make_and(init, tm->make_equal(loop_start_time_, tm->make_number(0)));
  }
  assert_at(init, 0);
  reached_k_ = -1;
  if (mode == LIVE_LASSO) {
    init_liveness();
  }
}

const Term_* BmcProver::extend_k_liveness() {
  ++live_reached_k_;
  TermManager* tm = model_->term_manager();
  return tm->make_leq(klive_.counter, tm->make_number(live_reached_k_));
}

lbool BmcProver::step() {
  TermManager* tm = model_->term_manager();
  const int k = reached_k_ + 1;
  reached_k_ = k;
  BMC_DEBUG("[BmcProver::step] begining at reached_k = " << k);
  assumptions_.clear();
  violation_k_ = -1;
  undecided_ = false;
  const bool incremental = options_->bmc().incremental;

  if (incremental) {
    hsh::HashMap<int, const Term_*>& observations = model_->step_constraints();
    auto it = observations.find(k);
    if (it == observations.end()) {
      BMC_DEBUG("[BmcProver::step] no new step_constraint injected");
    } else if (it->second != nullptr) {
      assert_at(it->second, k);
      BMC_DEBUG("[BmcProver::step] adding new step_constraint "
                << "(at time " << k << "): " << it->second->to_shallow_str());
      it->second = nullptr;
      // Only a real unsatisfiable answer proves that no path meets the
      // observations; an undecided one leaves the search to go on.
      if (solver_->check(assumptions_) == l_False) {
        BMC_DEBUG("[BmcProver::step] early termination: "
                  << "init + step_constraints is already UNSAT");
        return l_True;
      }
    }
  }

  TheoryLit ending = tlit_Undef;
  if (live_mode_ == LIVE_LASSO) {
    assumptions_.push_back(loop_labels_.back());
    assumptions_.push_back(loop_violated_);
    if (use_kzeno()) {
      assumptions_.push_back(loop_zeno_step_);
      assumptions_.push_back(loop_time_advanced_);
    }
  } else {
    // The violation at k is asserted under a label of its own, so that the
    // check can be retracted without asserting the property as a lemma.
    ending = new_label();
    const Term_* neg_ending = tm->make_not(tlit_atom(ending));
    const Term_* bad = tm->make_or(neg_ending, tm->make_not(unroller_->at_time(prop_, k)));
    solver_->add_formula(bad, tlit_Undef);
    BMC_DEBUG("[BmcProver::step] push ending formula: " << bad->to_shallow_str());
    assumptions_.push_back(ending);
  }

  const double start = get_cpu_time_sec();
  lbool answer = l_False;
  if (incremental && min_k_ > k) {
    // No path shorter than the last observation meets every observation.
    BMC_DEBUG("[BmcProver::step] skipped the SMT solving "
              << "because reached_k (" << k << ") is smaller than min_k (" << min_k_ << ").");
  } else {
    answer = solver_->check(assumptions_);
  }
  (*logger_)("IC3") << loglevel(3) << k << ": " << std::fixed << std::setprecision(3)
                    << get_cpu_time_sec() - total_start_ << endlog;

  if (answer == l_True && live_mode_ != LIVE_KLIVE) {
    violation_k_ = k;
    if (incremental) {
      if (live_mode_ == LIVE_OFF) {
        solver_->add_formula(tm->make_not(tlit_atom(ending)), tlit_Undef);
      }
      // The next step checks this depth again, after the caller's new
      // observations.
      BMC_DEBUG("[BmcProver::step] on SAT, backing off "
                << "reached_k from " << reached_k_);
      --reached_k_;
    }
    solve_time_ += get_cpu_time_sec() - start;
    return l_False;
  }
  if (answer == l_True) {
    // A state where the live signal fails: one failure more is allowed.
    prop_ = extend_k_liveness();
  } else if (is_undef(answer)) {
    undecided_ = true;
    BMC_DEBUG("[BmcProver::step] the solver could not decide depth " << k);
  }
  if (live_mode_ == LIVE_OFF) {
    solver_->add_formula(tm->make_not(tlit_atom(ending)), tlit_Undef);
  }
  assert_at(trans_, k);
  BMC_DEBUG("[BmcProver::step] on UNSAT, unrolling transition relation"
            << " at " << k);
  if (live_mode_ == LIVE_LASSO) {
    step_liveness();
  }
  solve_time_ += get_cpu_time_sec() - start;
  return l_Undef;
}

void BmcProver::pass() {
  TELD_ASSERT(live_mode_ == LIVE_LASSO);
  const int k = reached_k_ + 1;
  reached_k_ = k;
  violation_k_ = -1;
  undecided_ = false;
  assert_at(trans_, k);
  step_liveness();
}

void BmcProver::set_conflict_limit(uint64_t conflicts) { solver_->set_conflict_limit(conflicts); }

lbool BmcProver::prove(int index) {
  // The bound grows by one and the time is counted on every way out.
  struct Leave {
    BmcProver* p;
    double start;
    ~Leave() {
      ++p->max_k_;
      p->prove_time_ += get_cpu_time_sec() - start;
    }
  } leave{this, get_cpu_time_sec()};

  const BmcOptions& opts = options_->bmc();
  if (opts.incremental && prop_ != nullptr) {
    BMC_DEBUG("[BmcProver::prove] skip an initialize()");
  } else {
    initialize(index);
  }
  if (opts.incremental) {
    for (auto& [at, f] : model_->step_constraints()) {
      if (at <= reached_k_ && f != nullptr) {
        assert_at(f, at);
        BMC_DEBUG("[prove_incremental] add new obsevation "
                  << "(at time " << at << "): " << f->to_shallow_str());
        f = nullptr;
      }
    }
    min_k_ = model_->max_step();
  }
  BMC_DEBUG("[BmcProver::prove] live mode = " << mode_name(live_mode_));
  BMC_DEBUG("[BmcProver::prove] use_kzeno() = " << (use_kzeno() ? "true" : "false"));
  for (int r = reached_k_;; ++r) {
    if (opts.max_k > 0 && max_k_ <= r) {
      return l_Undef;
    }
    const lbool result = step();
    if (result != l_Undef) {
      return result;
    }
    if (undecided_) {
      // Without the answer at this depth neither a shortest counterexample
      // nor its absence can be claimed.
      return l_Undef;
    }
    if (search_bound_cb_ != nullptr) {
      (*search_bound_cb_)(reached_k_);
    }
  }
}

int BmcProver::get_counterexample_trace(Trace* out) {
  const int last = violation_k_ >= 0 ? violation_k_ : reached_k_;
  if (last < 0 || solver_ == nullptr) {
    return -1;
  }
  if (!solver_->build_smt_model()) {
    return -2;
  }
  TermManager* tm = model_->term_manager();
  std::vector<const Term_*> init_only;
  std::vector<const Term_*> trans_ufs;
  trace_applications(model_, init_only, trans_ufs);
  const std::size_t nvars = std::min(num_statevars_, model_->statevars().size());
  auto value_at = [&](const Term_* t, int k) { return solver_->get_smt_model_value(unroller_->at_time(t, k)); };
  auto add_applications = [&](const std::vector<const Term_*>& apps, int k, std::vector<TheoryLit>& state) {
    for (const Term_* f : apps) {
      const Term_* c = value_at(f, k);
      const Term_* at = c != nullptr ? eval_in_model(tm, solver_.get(), unroller_.get(), f, k) : nullptr;
      if (at != nullptr) {
        state.push_back(assignment_lit(model_, at, c));
      }
    }
  };

  int loop = -1;
  for (int l = 0; l <= last; ++l) {
    out->emplace_back();
    std::vector<TheoryLit>& state = out->back();
    if (live_mode_ == LIVE_LASSO && loop < 0 && static_cast<std::size_t>(l) < loop_labels_.size() &&
        solver_->get_model_value(loop_labels_[static_cast<std::size_t>(l)]) == l_True) {
      loop = l;
    }
    for (std::size_t i = 0; i < nvars; ++i) {
      const Term_* v = model_->statevars()[i];
      const Term_* c = value_at(v, l);
      if (c == nullptr) {
        continue;
      }
      state.push_back(assignment_lit(model_, v, c));
      if (l == last && loop >= 0 && loop_excluded_.count(v) == 0) {
        auto d = diverging_labels_.find(v);
        const bool diverges =
            d != diverging_labels_.end() && solver_->get_smt_model_value(tlit_atom(d->second)) == tm->get_true_term();
        // The lasso closes: the last state is the loop-back state again.
        if (!diverges && value_at(v, loop) != c) {
          return -2;
        }
      }
    }
    if (l < last) {
      for (const Term_* u : model_->inputs()) {
        if (const Term_* c = value_at(u, l)) {
          state.push_back(assignment_lit(model_, u, c));
        }
      }
    }
    if (l == 0) {
      add_applications(init_only, 0, state);
    }
    add_applications(trans_ufs, l, state);
  }
  return loop;
}

void BmcProver::get_counterexample_diverging_vars(std::vector<const Term_*>& out) {
  if (solver_ == nullptr || diverging_labels_.empty()) {
    return;
  }
  const Term_* yes = model_->term_manager()->get_true_term();
  const std::size_t nvars = std::min(num_statevars_, model_->statevars().size());
  for (std::size_t i = 0; i < nvars; ++i) {
    const Term_* v = model_->statevars()[i];
    auto d = diverging_labels_.find(v);
    if (d != diverging_labels_.end() && solver_->get_smt_model_value(tlit_atom(d->second)) == yes) {
      out.push_back(v);
    }
  }
}

Prover::Stats BmcProver::get_stats() {
  Stats out;
  add_stat(out, "reached_k", reached_k_);
  add_stat(out, "solve_time", solve_time_);
  add_stat(out, "prove_time", prove_time_);
  if (live_reached_k_ >= 0) {
    add_stat(out, "live_reached_k", live_reached_k_);
  }
  return out;
}

}  // namespace zolt::ic3
