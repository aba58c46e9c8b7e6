// Lasso search of the bounded model checker for live properties, encoded
// incrementally in the unrolling's solver: a saved state that some earlier
// state and the current one both equal, the live signal false inside the
// loop, divergence labels for variables that need not recur, and the
// non-Zeno condition that time advances inside the loop.
//
// The saved state is the untimed copy of each compared variable: the
// unrolling uses timed copies only, so the untimed ones are free in the
// solver. S(i) says that state i equals the saved state; F that some
// earlier state did; G that the live signal failed at a state m with a
// loop start j and j + 2 <= m. A one-step loop is therefore found once it
// is unrolled twice.

#include "ic3/provers/bmc.h"

#include "ic3/core/ic3solver.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/model/unroller.h"

#include <initializer_list>

namespace zolt::ic3 {

namespace {

const Term_* lit_term(TermManager* tm, TheoryLit l) {
  return tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
}

const Term_* disjunction(TermManager* tm, std::initializer_list<const Term_*> terms) {
  const Term_* out = tm->get_false_term();
  for (const Term_* t : terms) {
    out = tm->make_or(out, t);
  }
  return out;
}

}  // namespace

void BmcProver::init_liveness() {
  TermManager* tm = model_->term_manager();
  auto add = [&](std::initializer_list<const Term_*> clause) {
    solver_->add_formula(disjunction(tm, clause), tlit_Undef);
  };
  auto no = [&](TheoryLit l) { return lit_term(tm, tlit_neg(l)); };

  // Time, the k-liveness counters and the k-zeno copies grow along a path
  // and never recur: they are left out of the comparison.
  loop_vars_.clear();
  const Term_* time = model_->kzeno_time_var();
  if (time != nullptr) {
    if (use_kzeno()) {
      loop_excluded_.insert(loop_start_time_);
    }
    loop_excluded_.insert(time);
  }
  for (std::size_t i = 0; i < model_->properties().size(); ++i) {
    if (model_->properties()[i].kind != Property::KIND_LIVE) {
      continue;
    }
    const ModelManager::KLiveData rec = model_->get_klive_data(i);
    for (const Term_* e : {rec.counter, rec.time_copy, rec.bound_var, rec.bound}) {
      if (e != nullptr) {
        loop_excluded_.insert(e);
      }
    }
  }
  for (std::size_t i = 0; i < num_statevars_ && i < model_->statevars().size(); ++i) {
    const Term_* v = model_->statevars()[i];
    if (loop_excluded_.count(v) == 0) {
      loop_vars_.push_back(v);
    }
  }

  const TheoryLit s0 = new_label();
  loop_labels_.push_back(s0);
  for (const auto& [w, preds] : model_->diverging_preds()) {
    if (w == time) {
      for (const Term_* p : preds) {
        add({no(s0), unroller_->at_time(p, 0)});
      }
      continue;
    }
    const TheoryLit d = new_label();
    diverging_labels_[w] = d;
    for (const Term_* p : preds) {
      add({no(d), no(s0), unroller_->at_time(p, 0)});
    }
  }
  loop_started_ = new_label();
  add({no(loop_started_)});
  loop_violated_ = loop_started_;
  if (use_kzeno()) {
    loop_zeno_step_ = loop_started_;
    loop_time_advanced_ = loop_started_;
  }
  for (const Term_* v : loop_vars_) {
    const Term_* e = model_->make_eq(v, unroller_->at_time(v, 0));
    auto d = diverging_labels_.find(v);
    if (d != diverging_labels_.end()) {
      add({no(s0), e, tlit_atom(d->second)});
    } else {
      add({no(s0), e});
    }
  }
}

void BmcProver::step_liveness() {
  TermManager* tm = model_->term_manager();
  auto add = [&](std::initializer_list<const Term_*> clause) {
    solver_->add_formula(disjunction(tm, clause), tlit_Undef);
  };
  auto yes = [&](TheoryLit l) { return lit_term(tm, l); };
  auto no = [&](TheoryLit l) { return lit_term(tm, tlit_neg(l)); };
  // x <-> (old or (started and now)), one clause at a time.
  auto define_or_and = [&](TheoryLit x, TheoryLit old, TheoryLit started, const Term_* now) {
    add({no(x), yes(old), yes(started)});
    add({no(x), yes(old), now});
    add({no(old), yes(x)});
    add({no(started), tm->make_not(now), yes(x)});
  };

  const int k = reached_k_;
  const int n = k + 1;
  const Term_* failing = tm->make_not(unroller_->at_time(prop_, n));
  const TheoryLit s_k = loop_labels_.back();
  const TheoryLit started = loop_started_;
  const TheoryLit violated = loop_violated_;
  const TheoryLit s_n = new_label();
  const TheoryLit started_n = new_label();
  const TheoryLit violated_n = new_label();

  for (const Term_* v : loop_vars_) {
    const Term_* e = model_->make_eq(v, unroller_->at_time(v, n));
    auto d = diverging_labels_.find(v);
    if (d != diverging_labels_.end()) {
      add({no(s_n), e, tlit_atom(d->second)});
    } else {
      add({no(s_n), e});
    }
  }
  // Once the loop has started, the predicates of the time variable, and of
  // every diverging variable whose label is set, hold at every state.
  const Term_* time = model_->kzeno_time_var();
  const Term_* outside = tm->make_and(no(s_n), no(started_n));
  for (const auto& [w, preds] : model_->diverging_preds()) {
    for (const Term_* p : preds) {
      if (w == time) {
        add({outside, unroller_->at_time(p, n)});
      } else {
        add({no(diverging_labels_.find(w)->second), outside, unroller_->at_time(p, n)});
      }
    }
  }
  add({no(started), yes(started_n)});
  add({no(s_k), yes(started_n)});
  add({no(started_n), yes(started), yes(s_k)});
  define_or_and(violated_n, violated, started, failing);

  if (use_kzeno()) {
    const TheoryLit zeno_n = new_label();
    const TheoryLit advanced_n = new_label();
    const TheoryLit signal = new_label();
    add({model_->make_eq(tlit_atom(signal), unroller_->at_time(klive_.trigger, n))});
    define_or_and(zeno_n, loop_zeno_step_, started, yes(signal));
    const Term_* sum_time = tm->make_plus(time, tm->make_times(tm->make_number(-1), loop_start_time_));
    const Term_* later = tm->make_not(tm->make_leq(sum_time, tm->make_number(0)));
    add({no(s_k), unroller_->at_time(tm->make_equal(time, loop_start_time_), k)});
    add({no(started_n), unroller_->at_time(tm->make_equal(model_->next(loop_start_time_), loop_start_time_), k)});
    define_or_and(advanced_n, loop_time_advanced_, started, unroller_->at_time(later, n));
    loop_zeno_step_ = zeno_n;
    loop_time_advanced_ = advanced_n;
  }
  loop_labels_.push_back(s_n);
  loop_started_ = started_n;
  loop_violated_ = violated_n;
}

}  // namespace zolt::ic3
