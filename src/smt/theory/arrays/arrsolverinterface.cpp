// The array theory solver front: forwards the theory-solver operations to
// the array solver of its mode and answers atom ownership, alien terms,
// proofs and interpolants itself.
#include "smt/theory/arrays/arrsolverinterface.h"

#include "smt/theory/arrays/arrinterpolator.h"

#include "smt/itp/proofmanager.h"
#include "smt/terms/symboltag.h"
#include "smt/theory/euf/eufsolverinterface.h"

namespace zolt {

// Picks one of two array solvers for good and routes the solving calls to it: after construction
// exactly one of lod_solver and arr_solver is set, so the methods test one pointer and may then
// use the other. Mode 1 takes the on-demand solver, which can do without an EUF solver; any other
// mode throws if there is none. The flag abstract_model_built is set by build_abstract_model,
// cleared by a new level or a backtrack, and tells check whether it must prepare the model itself.
// Interpolants and external proofs are made here from the proof objects of the lemmas.
ArrSolverInterface::ArrSolverInterface(Configuration::Theory::Arr* s, TermManager* mgr, TheorySolver* euf)
    : TheorySolver(mgr), settings(s), mode(s->mode) {
  auto* e = dynamic_cast<EufSolverInterface*>(euf);
  if (mode == 1) {
    lod_solver = new arr::ArraySolverLOD(settings, mgr, e);
    lod_solver->set_logger(logger_);
    return;
  }
  if (!e) {
    throw error("arr: the array solver needs the EUF theory solver");
  }
  arr_solver = new arr::Solver(settings, mgr, e->get_solver());
  arr_solver->set_logger(logger_);
}

ArrSolverInterface::~ArrSolverInterface() {
  // One of the solvers is null and the interpolator may be too; deleting a null pointer does
  // nothing.
  delete interpolator;
  delete arr_solver;
  delete lod_solver;
}

const char* ArrSolverInterface::get_name() const { return "arr"; }
bool ArrSolverInterface::is_euf_extension() const { return true; }

void ArrSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  if (lod_solver) {
    lod_solver->set_logger(l);
  } else {
    arr_solver->set_logger(l);
  }
}

void ArrSolverInterface::set_termination_test(const TerminationTest* t) {
  if (lod_solver) {
    lod_solver->set_termination_test(t);
  } else {
    arr_solver->set_termination_test(t);
  }
}

void ArrSolverInterface::set_polarity_checker(const PolarityChecker* p) {
  TheorySolver::set_polarity_checker(p);
  // Only the axiom solver takes a polarity checker, so in mode 1 just the base class learns of it.
  if (arr_solver) {
    arr_solver->set_polarity_checker(p);
  }
}

void ArrSolverInterface::set_classifier(itp::AtomClassifier* c) {
  TheorySolver::set_classifier(c);
  if (lod_solver) {
    lod_solver->set_classifier(c);
  } else {
    arr_solver->set_classifier(c);
  }
}

void ArrSolverInterface::set_model_computer(arr::ModelComputer* mc) {
  if (lod_solver) {
    lod_solver->set_model_computer(mc);
  } else if (settings->owner->owner->model_generation) {
    arr_solver->set_model_computer(mc);
  }
}

bool ArrSolverInterface::shown(int level) const {
  return logger_->get_verbosity() >= level && logger_->section_enabled("ARR");
}

// Both sides of an equality have one sort, so testing the left side is enough. For integer
// elements, read(a, i) = read(b, i) is not owned, whereas a = b is.
bool ArrSolverInterface::should_own(const Term_* atom) const {
  return mgr_->is_equality(atom->get_symbol()) && arr::is_array_sort(mgr_, arr::sort_of(atom->get_child(0)));
}

std::pair<bool, bool> ArrSolverInterface::tell_atom(const Term_* atom) {
  if (shown(4)) {
    log(4, "ARR") << "tell_atom: " << atom->to_str() << endlog;
  }
  if (lod_solver) {
    return lod_solver->tell_atom(atom);
  }
  // Owning and handling are separate answers: read(a, i) = 3 over integers is not owned, yet it is
  // handled because it contains a read.
  bool owned = should_own(atom);
  bool handled = arr_solver->tell_atom(atom);
  if (shown(4)) {
    log(4, "ARR") << "tell_atom: " << atom->to_str() << ": " << (owned ? "owned" : "pass")
                  << (handled ? "/handled" : "") << endlog;
  }
  return {owned, handled};
}

void ArrSolverInterface::retract_atom(const Term_* atom) {
  if (lod_solver) {
    lod_solver->retract_atom(atom);
  } else {
    arr_solver->retract_atom(atom);
  }
}

void ArrSolverInterface::new_decision_level() {
  // A model requested earlier does not count for the new level; a complete check there prepares
  // its own unless another request comes first.
  abstract_model_built = false;
  if (lod_solver) {
    lod_solver->new_decision_level();
  }
}

void ArrSolverInterface::cancel_until(int level) {
  abstract_model_built = false;
  if (lod_solver) {
    lod_solver->cancel_until(level);
  } else {
    // The axiom solver keeps no trail to unwind, so backtracking merely bars it from searching
    // until it is made ready again.
    arr_solver->set_ready(false);
  }
}

void ArrSolverInterface::push_backtrack_point() {
  if (lod_solver) {
    lod_solver->push_backtrack_point();
  }
}

void ArrSolverInterface::pop_backtrack_point() {
  if (lod_solver) {
    lod_solver->pop_backtrack_point();
  }
}

// Literals do not reach the axiom solver, which asks the EUF solver for its classes instead. No
// conflict is reported here in either mode; it can only come from check.
bool ArrSolverInterface::assume(TheoryLit lit) {
  if (lod_solver) {
    lod_solver->assume(lit);
  }
  return true;
}

bool ArrSolverInterface::assume(TheoryEq*) { return true; }

bool ArrSolverInterface::check(bool approx) {
  // In an interpolation query, lemmas stay within one partition unless the
  // check follows an abstract-model request of model-based combination.
  if (settings->owner->owner->interpolation) {
    const bool local = approx || !abstract_model_built;
    if (lod_solver) {
      lod_solver->set_only_local_lemmas(local);
    } else {
      arr_solver->set_only_local_lemmas(local);
    }
  }
  // The axiom solver waits for the abstract model that model-based
  // combination asks for; the theory manager asks for none while it knows
  // no interface terms, and a complete check must take its lemmas then too.
  if (arr_solver && !approx && !abstract_model_built) {
    // Without this the check below would return with no lemmas. abstract_model_built stays false,
    // so the next complete check on the same level builds the model anew.
    arr_solver->set_ready(true);
    arr_solver->build_abstract_model();
  }
  return lod_solver ? lod_solver->check(approx) : arr_solver->check(approx);
}

// The axiom solver's check cannot fail, so it has no conflict to give and out stays as it was.
void ArrSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  if (lod_solver) {
    lod_solver->get_conflict(out);
  }
}

bool ArrSolverInterface::has_lemmas() { return lod_solver ? lod_solver->has_lemmas() : arr_solver->has_lemmas(); }

TheoryLemmaInfo ArrSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  return lod_solver ? lod_solver->get_lemma(out) : arr_solver->get_lemma(out);
}

// Neither solver looks at the key: the proof is that of the lemma handed out last, so it must be
// fetched before the next get_lemma.
proof::Proof* ArrSolverInterface::get_lemma_proof(void* key) {
  return lod_solver ? lod_solver->get_lemma_proof(key) : arr_solver->get_last_lemma_proof();
}

void ArrSolverInterface::retract_lemma(void* key) {
  if (lod_solver) {
    lod_solver->retract_lemma(key);
  } else {
    arr_solver->retract_lemma(key);
  }
}

void ArrSolverInterface::build_model() {
  if (lod_solver) {
    lod_solver->build_model();
  } else {
    arr_solver->build_model();
  }
}

const Term_* ArrSolverInterface::get_model_value(const Term_* t) {
  return lod_solver ? lod_solver->get_model_value(t) : arr_solver->get_model_value(t);
}

void ArrSolverInterface::build_abstract_model() {
  // In mode 1 nothing is built, but the flag still counts: in an interpolation query, check then
  // allows lemmas across partitions.
  abstract_model_built = true;
  if (arr_solver) {
    arr_solver->set_ready(true);
    arr_solver->build_abstract_model();
  }
}

lbool ArrSolverInterface::equal_in_model(const Term_* a, const Term_* b) {
  if (lod_solver) {
    // The on-demand solver leaves the question open; this does not mean that the terms differ.
    return l_Undef;
  }
  return arr_solver->equal_in_model(a, b) ? l_True : l_False;
}

bool ArrSolverInterface::is_alien(const Term_* t) {
  const Symbol* s = t->get_symbol();
  const Type* type = s->get_output_type();
  bool alien;
  // An equality is judged by the sort of its sides, since its own sort is Boolean whatever it
  // compares.
  if (mgr_->is_equality(s)) {
    alien = !arr::is_array_sort(mgr_, arr::sort_of(t->get_child(0)));
  } else if (mgr_->is_term_ite(s) || mgr_->is_constant(s)) {
    alien = mgr_->is_finite_domain_type(type);
  } else {
    SymbolTag::tag tag = mgr_->get_tag(s);
    if (tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE || tag == SymbolTag::ARRAY_CONST) {
      alien = false;
    } else {
      alien = !arr::is_array_sort(mgr_, s->get_type());
    }
  }
  if (shown(4)) {
    log(4, "ARR") << (alien ? "is_alien: " : "is_native: ") << t->to_str() << endlog;
  }
  return alien;
}

TheorySolver::Stats ArrSolverInterface::get_stats() const {
  return lod_solver ? lod_solver->get_stats() : arr_solver->get_stats();
}

const Term_* ArrSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  // Created with the first request and kept for later ones, so a run that asks for no interpolant
  // never has one.
  if (!interpolator) {
    interpolator = new arr::Interpolator(mgr_);
  }
  return interpolator->get_interpolant(c, p);
}

// The proof classes are siblings, so at most one cast succeeds and the order of the tests is free.
// A null proof or one of another class gives null.
ExternalProof* ArrSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p) {
  if (!p) {
    return nullptr;
  }
  std::vector<ExternalProof*> kids;
  const char* rule = nullptr;
  if (auto* w = dynamic_cast<arr::WriteProof*>(p)) {
    rule = "arr-write";
    kids = {pm->get_term_proof(w->write), pm->get_term_proof(w->index)};
  } else if (auto* c = dynamic_cast<arr::ConstProof*>(p)) {
    rule = "arr-const";
    kids = {pm->get_term_proof(c->array_eq), pm->get_term_proof(c->value_eq)};
  } else if (auto* e = dynamic_cast<arr::ExtProof*>(p)) {
    rule = "arr-ext";
    kids = {pm->get_term_proof(e->left), pm->get_term_proof(e->right), pm->get_term_proof(e->witness)};
  } else if (auto* r = dynamic_cast<arr::RoWProof*>(p)) {
    rule = "arr-row";
    // Each literal becomes one child, with a negated literal written out as a term: the clause
    // (not e), x = y gives two children, (not e) and x = y.
    for (TheoryLit l : r->lits) {
      const Term_* a = tlit_atom(l);
      kids.push_back(pm->get_term_proof(tlit_negated(l) ? mgr_->make_not(a) : a));
    }
  } else {
    return nullptr;
  }
  return pm->new_ExternalProof(rule, kids.size(), kids.data());
}

}  // namespace zolt
