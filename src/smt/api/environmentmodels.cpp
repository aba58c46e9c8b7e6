// What a solver instance tells about its last check: the model, the unsat
// core, the failed assumptions, the stored theory lemmas, and interpolants
// between groups; and the clause sink that feeds cores and groups.

#include "smt/api/environment.h"

#include "smt/dpll/dpllclausesink.h"
#include "smt/itp/classifier.h"
#include "smt/itp/classifiersink.h"
#include "smt/itp/ielocalproof.h"
#include "smt/itp/interpolator.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/rewriting/termaig.h"
#include "smt/smtlib/apitracer.h"
#include "smt/terms/termmanager.h"

namespace zolt {

// Answers questions about the last check and passes clauses on to the engine's clause sink. The
// nested sink sends a clause under construction through the atom classifier's sink if there is a
// classifier, otherwise straight to the engine's sink, and gives the finished clause to the core
// store. Models are computed on the first query after a check, not by the check itself.
// Interpolants come from an unsatisfiability proof that is converted once, kept in the instance
// and combined with the A groups of each query. Queries for a feature that was not enabled throw.
Environment::ClassifierSink::ClassifierSink(TermManager* mgr, itp::AtomClassifier* classifier, UnsatCoreStore* store,
                                            DpllClauseSink* sink)
    : sink_(sink), store_(store) {
  if (classifier) {
    classifier_sink_ = new itp::AtomClassifierSink(mgr, classifier, sink);
  }
}

// Only the classifying wrapper is owned here, so the engine's sink and the core store must be
// released elsewhere. Without a classifier the pointer has to be null, since the forwarding
// methods branch on it.
Environment::ClassifierSink::~ClassifierSink() { delete classifier_sink_; }

void Environment::ClassifierSink::begin_clause(bool flag) {
  if (classifier_sink_) {
    classifier_sink_->begin_clause(flag);
  } else {
    sink_->begin_clause(flag);
  }
}

void Environment::ClassifierSink::add_literal(const Term_* t, bool negated) {
  if (classifier_sink_) {
    classifier_sink_->add_literal(t, negated);
  } else {
    sink_->add_literal(t, negated);
  }
}

void Environment::ClassifierSink::create_label(const Term_* t) {
  if (classifier_sink_) {
    classifier_sink_->create_label(t);
  } else {
    sink_->create_label(t);
  }
}

dpll::Clause* Environment::ClassifierSink::end_clause() {
  dpll::Clause* c = classifier_sink_ ? classifier_sink_->end_clause() : sink_->end_clause();
  // The sink may return null instead of a clause, and such a result must not reach the core store.
  // The null is still passed back to the caller.
  if (c && store_) {
    store_->add_clause(c);
  }
  return c;
}

// Gives up this instance's reference and clears the pointer, so a second call does nothing and
// model queries throw until a store is set again.
void Environment::reset_model() {
  if (model_store) {
    model_store->unref();
    model_store = nullptr;
  }
}

void Environment::compute_model() {
  // Assertions are handed to the store only when model generation is configured, while the
  // computation runs in either case. Callers must have checked that the store exists.
  if (config.model_generation) {
    for (const Term_* t : assertion_stack) {
      // Null entries on the stack are level marks, not formulas; the stack dump prints them as
      // separators.
      if (t) {
        model_store->add_formula(t);
      }
    }
  }
  model_store->compute();
}

const Term_* Environment::get_model_value(const Term_* term) {
  if (ApiTracer* t = traced()) {
    t->trace_get_model_value(term);
  }
  if (!model_store) {
    throw error("model generation not enabled");
  }
  // Mode 0 means that no model has been computed yet, so the first query pays for the computation.
  if (model_store->get_mode() == 0) {
    compute_model();
  }
  return model_store->get_value(term);
}

ModelStore::ModelIterator Environment::model_begin() {
  if (ApiTracer* t = traced()) {
    t->trace_get_model();
  }
  if (!model_store) {
    throw error("model generation not enabled");
  }
  if (model_store->get_mode() == 0) {
    compute_model();
  }
  return model_store->begin();
}

// Repeats the lazy computation because a caller may evaluate the end before the beginning. It
// records no trace entry, so a begin/end pair shows up once in a trace.
ModelStore::ModelIterator Environment::model_end() {
  if (!model_store) {
    throw error("model generation not enabled");
  }
  if (model_store->get_mode() == 0) {
    compute_model();
  }
  return model_store->end();
}

void Environment::set_external_core_extractor(BooleanUnsatCoreExtractor* extractor) {
  if (!unsat_core_store) {
    throw error("unsat core generation not enabled");
  }
  unsat_core_store->set_external_core_extractor(extractor);
}

UnsatCoreStore::iterator Environment::unsat_core_begin() {
  if (ApiTracer* t = traced()) {
    t->trace_get_unsat_core();
  }
  if (!unsat_core_store) {
    throw error("unsat core generation not enabled");
  }
  return unsat_core_store->begin();
}

UnsatCoreStore::iterator Environment::unsat_core_end() {
  if (!unsat_core_store) {
    throw error("unsat core generation not enabled");
  }
  return unsat_core_store->end();
}

Environment::theory_lemmas_iterator Environment::theory_lemmas_end() const {
  return theory_lemmas_iterator(this, dpll->get_stored_tlemmas().size());
}

// Rebuilds the lemma as a term, starting from false, the neutral element of a disjunction: the
// clause {a, not b} becomes (false or a) or (not b). The returned reference is to a member of the
// iterator, so the next dereference overwrites it.
const Term_* const& Environment::theory_lemmas_iterator::operator*() {
  const DpllSolver* d = env_->dpll;
  TermManager* mgr = env_->term_manager;
  const dpll::Clause* c = d->get_stored_tlemmas()[pos_];
  const Term_* t = mgr->get_false_term();
  for (dpll::Lit l : *c) {
    const Term_* a = d->term_of_var(dpll::var(l));
    if (!a) {
      continue;
    }
    t = mgr->make_or(t, dpll::sign(l) ? mgr->make_not(a) : a);
  }
  term_ = t;
  return term_;
}

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_begin() const {
  if (ApiTracer* t = traced()) {
    t->trace_get_unsat_assumptions();
  }
  return unsat_assumptions_iterator(this, 0);
}

const TheoryLit& Environment::unsat_assumptions_iterator::operator*() {
  // The engine keeps the negation of each failed assumption.
  const dpll::Lit l = env_->failed_assumptions[pos_];
  const Term_* t = env_->dpll->term_of_var(dpll::var(l));
  // The low bit of the result marks negation, and the stored literal is flipped back here. A
  // stored "not a" has its sign set and yields a with bit 0; a stored "a" yields bit 1, which is
  // "not a".
  lit_ = reinterpret_cast<TheoryLit>(t) | (dpll::sign(l) ? 0 : 1);
  return lit_;
}

int Environment::new_interpolation_group() {
  if (ApiTracer* t = traced()) {
    t->trace_new_interpolation_group();
  }
  if (!config.interpolation) {
    throw error("Interpolation not enabled in this environment");
  }
  return classifier->new_group_index();
}

void Environment::set_interpolation_group(int group) {
  if (ApiTracer* t = traced()) {
    t->trace_set_interpolation_group(group);
  }
  if (!config.interpolation) {
    throw error("Interpolation not enabled in this environment");
  }
  // Valid groups run from 0 to num_groups() - 1; with three groups, 2 is accepted while 3 and -1
  // throw.
  if (group < 0 || static_cast<std::size_t>(group) >= classifier->num_groups()) {
    throw error("Invalid interpolation group");
  }
  classifier->set_current_group(group);
}

const Term_* Environment::get_interpolant(const std::vector<int>& A_groups) {
  if (ApiTracer* t = traced()) {
    t->trace_get_interpolant(A_groups);
  }
  if (!config.interpolation) {
    throw error("Interpolation not enabled in this environment");
  }
  if (status != 0) {
    throw error("the environment status is not UNSAT");
  }
  // A non-negative false_group names a group that is contradictory by itself, so no proof is
  // needed. If it is on the A side, A implies false and false is the interpolant; otherwise B
  // alone is contradictory and true is enough.
  if (false_group >= 0) {
    for (int g : A_groups) {
      if (g == false_group) {
        return term_manager->get_false_term();
      }
    }
    return term_manager->get_true_term();
  }
  if (!itp_proof) {
    proof::Proof* p = dpll->get_unsat_proof();
    if (!p) {
      throw error("no unsat proof for computing the interpolant");
    }
    // The ie-local form does not depend on the A groups, so it is made
    // once per unsatisfiable result and kept for every later query.
    itp::IeLocalProofBuilder builder(classifier);
    itp_proof = builder.make_ie_local(p);
  }
  // The A side has to be set before interpolating, because the kept proof says nothing about which
  // groups belong to it.
  classifier->set_A_groups(A_groups);
  const int mode = config.dpll.interpolation_mode;
  // Mode 1 selects the symmetric algorithm and mode 2 the McMillan prime one; any other value
  // falls back to McMillan.
  const itp::Interpolator::Algorithm algorithm = mode == 1   ? itp::Interpolator::SYMMETRIC
                                                 : mode == 2 ? itp::Interpolator::MCMILLAN_PRIME
                                                             : itp::Interpolator::MCMILLAN;
  itp::Interpolator interpolator(dpll, theory_manager, classifier);
  const Term_* itp = interpolator.get_interpolant(itp_proof, algorithm);
  TermAigSimplifier simplifier(term_manager, nullptr);
  return simplifier(itp);
}

}  // namespace zolt
