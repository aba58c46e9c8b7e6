// Default bodies of the theory-solver operations: harmless answers for what
// a theory may ignore, and refusals for what a theory must supply before the
// manager may ask for it.
#include "smt/dpll/theorysolver.h"

namespace zolt {

// Answers every call of the solver interface for a theory that does not override it. With nothing
// overridden, a solver registers no atom, accepts each assumption, passes each check, implies
// nothing and announces no lemmas, so the calls that would follow a conflict, an implied literal
// or a lemma throw error. The bodies therefore go in pairs: a solver that changes the first answer
// must also override the operation it leads to, for instance get_conflict once check can return
// false.
TheorySolver::TheorySolver(TermManager* mgr)
    : mgr_(mgr),
      own_logger_(new Logger()),
      logger_(own_logger_.get()),
      termination_test_(nullptr),
      polarity_checker_(nullptr),
      classifier_(nullptr) {}

TheorySolver::~TheorySolver() = default;

const char* TheorySolver::get_name() const { return ""; }

bool TheorySolver::is_euf_extension() const { return false; }

// The solver borrows l and never deletes it, so l must outlive its use here and must not be null,
// because log dereferences it. The own logger dies in this call, and pointers taken earlier from
// get_logger die with it.
void TheorySolver::set_logger(Logger* l) {
  own_logger_.reset();
  logger_ = l;
}

void TheorySolver::set_termination_test(const TerminationTest* t) { termination_test_ = t; }

void TheorySolver::set_eq_propagator(TheoryEqPropagator*) {}

void TheorySolver::set_polarity_checker(const PolarityChecker* p) { polarity_checker_ = p; }

// The second false means that nothing was registered, which is why retract_atom may throw. A
// solver that returns true there has to override retract_atom as well.
std::pair<bool, bool> TheorySolver::tell_atom(const Term_*) { return {false, false}; }

void TheorySolver::retract_atom(const Term_* atom) { throw error("can't retract atom: " + atom->to_shallow_str()); }

void TheorySolver::new_decision_level() {}

void TheorySolver::cancel_until(int) {}

void TheorySolver::push_backtrack_point() {}

void TheorySolver::pop_backtrack_point() {}

bool TheorySolver::assume(TheoryLit) { return true; }

bool TheorySolver::assume(TheoryEq*) { return true; }

bool TheorySolver::check(bool) { return true; }

void TheorySolver::get_conflict(std::vector<TheoryLit>&) { throw error("can't be in conflict"); }

proof::Proof* TheorySolver::get_conflict_proof() { throw error("can't produce proofs"); }

// tlit_Undef ends the one-literal-per-call sequence. A solver that returns anything else needs its
// own get_explanation, since the default throws even when required is false.
TheoryLit TheorySolver::get_next_implied() { return tlit_Undef; }

bool TheorySolver::get_explanation(TheoryLit, bool, std::vector<TheoryLit>&) { throw error("can't explain"); }

proof::Proof* TheorySolver::get_implied_proof(TheoryLit) { throw error("can't produce proofs"); }

bool TheorySolver::has_lemmas() { return false; }

TheoryLemmaInfo TheorySolver::get_lemma(std::vector<TheoryLit>&) { throw error("can't generate lemmas"); }

proof::Proof* TheorySolver::get_lemma_proof(void*) { throw error("can't produce proofs"); }

void TheorySolver::retract_lemma(void*) { throw error("can't retract lemmas"); }

void TheorySolver::build_model() {}

const Term_* TheorySolver::get_model_value(const Term_*) { return nullptr; }

int TheorySolver::get_model_value_hint(const Term_*) { return -1; }

void TheorySolver::build_abstract_model() { throw error("can't build abstract model"); }

lbool TheorySolver::equal_in_model(const Term_* a, const Term_* b) {
  throw error("can't check equality of " + a->to_shallow_str() + " and " + b->to_shallow_str());
}

// TManagerModelComputer asks this of enabled solvers that are not EUF extensions, so such a solver
// must override it before array models are built.
bool TheorySolver::is_alien(const Term_*) { throw error("can't detect alien terms"); }

void TheorySolver::notify_interface_term(const Term_*) {}

void TheorySolver::retract_interface_term(const Term_*) {}

bool TheorySolver::is_interesting_interface_equality(const Term_*, const Term_*) { return false; }

TheorySolver::Stats TheorySolver::get_stats() const { return Stats(); }

void TheorySolver::set_classifier(itp::AtomClassifier* c) { classifier_ = c; }

const Term_* TheorySolver::get_theory_interpolant(itp::TheoryAtomClassifier*, proof::Proof*) {
  throw error(std::string(get_name()) + ": interpolation not supported");
}

std::pair<proof::Proof*, proof::Proof*> TheorySolver::split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof*,
                                                                        itp::EqItpMap&) {
  throw error(std::string(get_name()) + ": proof splitting not supported");
}

// Null reports that there is no exported proof, so the caller can go on, unlike the interpolation
// defaults, which throw.
ExternalProof* TheorySolver::get_external_proof(ProofManager*, proof::Proof*) { return nullptr; }

bool TheorySolver::optimization_set(const SearchObjective*) { return false; }

bool TheorySolver::optimization_unset() { return false; }

bool TheorySolver::optimization_store_optimum() { return false; }

Logger& TheorySolver::log(int level, const char* section) {
  // The logger writes the pieces only when the message is enabled, and
  // clears a pending progress line before the first of them.
  return (*logger_)(section) << loglevel(level) << section << " - ";
}

}  // namespace zolt
