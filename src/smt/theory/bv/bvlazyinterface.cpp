// The lazy bit-vector solver: telling atoms into the inner engine, the
// assumption trail with its levels, the two-phase complete check, conflicts
// with their proofs, model values, statistics and the objective bias.

#include "smt/theory/bv/bvlazyinterface.h"

#include "kit/Assert.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/theorycombinationproof.h"
#include "smt/itp/proofmanager.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/bveagerinterface.h"
#include "smt/theory/bv/bveagermodelevaluator.h"
#include "smt/theory/bv/bvinterpolator.h"

#include <sstream>
#include <string>

namespace zolt::bv::lazy {

LazyBVSolverInterface::LazyBVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm)
    : BlastingSolver(tm, "BV", "BV - "), bv_config_(config), clausifier_(make_clausifier(tm, config)) {
  // The inner engine's own settings; the rest of its configuration is the
  // default one, proof generation off.
  config->lazydpll.copy_to(&inner_config_.dpll);
  inner_engine_ = std::make_unique<DpllSolver>(&inner_config_.dpll, tm);
  inner_engine_->set_logger(logger_, log_section_, std::string(log_section_) + ": ");
  sink_ = std::make_unique<LazyClauseSink>(inner_engine_.get());
  atom_map_.set_logger(logger_);
  // The inner engine learns the literal of true once.
  const BvLit t = clausifier_->bit_blast(tm->get_true_term(), sink_.get());
  sink_->add(t);
}

LazyBVSolverInterface::~LazyBVSolverInterface() {
  for (TheoryEq* q : assumed_eqs_) {
    q->destroy();
  }
}

void LazyBVSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  inner_engine_->set_logger(l, log_section_, "");
  clausifier_->set_logger(l);
  atom_map_.set_logger(l);
}

void LazyBVSolverInterface::set_logger(Logger* l, const char* prefix) {
  log_section_ = prefix;
  log_prefix_ = std::string(prefix) + " - ";
  set_logger(l);
}

void LazyBVSolverInterface::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  clausifier_->set_termination_test(t);
  inner_engine_->set_termination_test(t);
}

bool LazyBVSolverInterface::should_handle(const Term_* t) const {
  // The Boolean constants and connectives, from true to iff.
  const SymbolTag::tag tag = mgr_->get_tag(t->get_symbol());
  if (tag >= SymbolTag::TRUE && tag <= SymbolTag::IFF) {
    return handle_boolean_connectives_;
  }
  return is_bv_atom(mgr_, t);
}

std::pair<bool, bool> LazyBVSolverInterface::tell_atom(const Term_* t) {
  if (logger_->get_verbosity() >= 4) {
    log(4) << "tell_atom: " << t->to_shallow_str() << endlog;
  }
  if (!takes(t, should_handle(t))) {
    return {false, false};
  }
  tell_or_retell(t);
  return {true, true};
}

void LazyBVSolverInterface::tell_or_retell(const Term_* t) {
  if (atom_map_.has_atom(t) && clausifier_->is_cached(t)) {
    retold_atoms_.push_back(t);
  } else {
    do_tell_atom(t);
  }
}

void LazyBVSolverInterface::do_tell_atom(const Term_* t) {
  if (atom_map_.has_atom(t)) {
    if (clausifier_->is_cached(t)) {
      return;
    }
    // The retraction of an older atom took its bits with it: the entry
    // names clauses over words no later atom shares, so it is made anew.
    atom_map_.remove_atom(t);
  }
  refuse_unblastable(mgr_, t, fp_combination_ != nullptr);
  const bool fresh = !clausifier_->is_cached(t);
  BvLit b = clausifier_->bit_blast(t, sink_.get());
  if (fresh) {
    blasted_.insert(t);
  }
  note(4, "   is represented by ", b, ": ", b.var());
  if (atom_map_.has_var(b.var())) {
    // One variable per atom, so that a conflict over a variable names one
    // atom: a fresh variable equivalent to the encoding stands for this one.
    const BvLit a = sink_->new_atom();
    sink_->equate(a, b);
    b = a;
  }
  atom_map_.add_atom(t, b);
}

void LazyBVSolverInterface::tell_unlabeled_atom(const Term_* t) {
  const bool negated = mgr_->get_tag(t->get_symbol()) == SymbolTag::NOT;
  const Term_* atom = negated ? t->get_child(0) : t;
  // A second telling is recorded like a retold atom, so that each of the
  // two retractions finds its own entry.
  tell_or_retell(atom);
  const BvLit b = atom_map_.get_lit(atom);
  sink_->add(negated ? -b : b);
}

void LazyBVSolverInterface::retract_atom(const Term_* t) {
  if (logger_->get_verbosity() >= 4) {
    log(4) << "retract_atom: " << t->to_shallow_str() << endlog;
  }
  if (atom_map_.has_atom(t)) {
    if (!retold_atoms_.empty() && retold_atoms_.back() == t) {
      retold_atoms_.pop_back();
    } else {
      atom_map_.remove_atom(t);
      if (blasted_.count(t)) {
        blasted_.erase(t);
        if (clausifier_->is_cached(t)) {
          clausifier_->retract_upto(t);
        }
      }
    }
  }
  forget_told(t);
}

void LazyBVSolverInterface::new_decision_level() {
  note(2, "creating new level: ", level_marks_.size() + 1);
  TELD_ASSERT(level_marks_.empty() || level_marks_.back() <= trail_.size());
  level_marks_.push_back(trail_.size());
}

void LazyBVSolverInterface::cancel_until(int level) {
  note(2, "canceling until: ", level);
  const std::size_t n = level < 0 ? 0 : static_cast<std::size_t>(level);
  if (level_marks_.size() <= n) {
    return;
  }
  const std::size_t keep = level_marks_[n];
  std::size_t markers = 0;
  for (std::size_t i = keep; i < trail_.size(); ++i) {
    markers += trail_[i] == tlit_Undef;
  }
  trail_.resize(keep);
  TELD_ASSERT(markers <= assumed_eqs_.size());
  drop_assumed_eqs(assumed_eqs_, assumed_eqs_.size() - markers, eq_atoms_, mgr_);
  level_marks_.resize(n);
}

void LazyBVSolverInterface::push_backtrack_point() {
  atom_map_.push_backtrack_point();
  clausifier_->push_backtrack_point();
  inner_engine_->push_backtrack_point();
}

void LazyBVSolverInterface::pop_backtrack_point() {
  inner_engine_->pop_backtrack_point();
  clausifier_->pop_backtrack_point();
  atom_map_.pop_backtrack_point();
  // Atoms told again or bit-blasted since the point went with it.
  while (!retold_atoms_.empty() && !atom_map_.has_atom(retold_atoms_.back())) {
    retold_atoms_.pop_back();
  }
  // The levels the pop keeps may hold what came in after the point: the
  // literals of atoms it retracted, which go with their atoms, and
  // equalities of the other theories, which stay (they follow from what
  // stays) but whose atoms this solver told itself and the atom map forgot
  // with the point; those are told again, so that every entry of the trail
  // names an atom of the map.
  std::size_t kept = 0, mark = 0;
  for (std::size_t i = 0; i < trail_.size(); ++i) {
    for (; mark < level_marks_.size() && level_marks_[mark] == i; ++mark) level_marks_[mark] = kept;
    if (trail_[i] != tlit_Undef && !atom_map_.has_atom(tlit_atom(trail_[i]))) {
      continue;
    }
    trail_[kept++] = trail_[i];
  }
  for (; mark < level_marks_.size(); ++mark) level_marks_[mark] = kept;
  trail_.resize(kept);
  for (const TheoryEq* q : assumed_eqs_) {
    const Term_* e = make_interface_equality(mgr_, q->lhs(), q->rhs());
    if (e != mgr_->get_true_term() && e != mgr_->get_false_term()) {
      do_tell_atom(e);
    }
  }
}

bool LazyBVSolverInterface::assume(TheoryLit lit) {
  const Term_* a = tlit_atom(lit);
  note(2, "Assumming: (", a->get_id(), ") ", tlit_negated(lit) ? "(not " : "", outterm(mgr_, a),
       tlit_negated(lit) ? ")" : "");
  trail_.push_back(lit);
  return true;
}

bool LazyBVSolverInterface::assume(TheoryEq* eq) {
  if (!has_interface_terms_) {
    return true;
  }
  const Term_* lhs = eq->lhs();
  const Term_* rhs = eq->rhs();
  if (!is_bv_term(mgr_, lhs)) {
    note(2, "not my problem ..");
    return true;
  }
  note(2, "Asserting theory eq: ", lhs->get_id(), " = ", rhs->get_id());
  const Term_* e = make_interface_equality(mgr_, lhs, rhs);
  if (e == mgr_->get_true_term()) {
    return true;
  }
  BvLit v = l_false;
  if (e != mgr_->get_false_term()) {
    do_tell_atom(e);
    v = atom_map_.get_lit(e);
  }
  if (v == l_true) {
    return true;
  }
  if (v == l_false) {
    return conflicts_.fail(eq);
  }
  TheoryEq* copy = eq->new_copy();
  assumed_eqs_.push_back(copy);
  trail_.push_back(tlit_Undef);
  if (bv_config_->delay_propagated_eqs) {
    return true;
  }
  eq_atoms_[mk_tlit(e)] = copy;
  note(2, "Assuming the following tlit:");
  note(2, "\tTheoryLit: ", outterm(mgr_, e));
  note(2, "\tSatlit: ", v.var());
  return true;
}

bool LazyBVSolverInterface::check(bool approx) {
  note(2, "Checking theory, approximation:", (approx ? 1 : 0));
  if (conflicts_.failed()) {
    return false;
  }
  if (approx || atom_map_.empty()) {
    return true;
  }
  conflict_.clear();
  assumptions_.clear();
  const bool delay = bv_config_->delay_propagated_eqs;
  // Assumes the inner literal of l, by its atom's entry; false: a literal
  // whose encoding is the constant false, now in conflict.
  auto add = [&](TheoryLit l) {
    const BvLit a = atom_map_.get_lit(tlit_atom(l));
    const BvLit v = tlit_negated(l) ? -a : a;
    if (v == l_false) {
      conflict_.push_back(l);
      return false;
    }
    if (v != l_true) {
      assumptions_.push_back(engine_lit(v));
    }
    return true;
  };
  bool ok = true;
  std::size_t k = 0;
  for (std::size_t i = 0; ok && i < trail_.size(); ++i) {
    if (trail_[i] == tlit_Undef) {
      const TheoryEq* q = assumed_eqs_[k++];
      if (!delay) {
        ok = add(mk_tlit(make_interface_equality(mgr_, q->lhs(), q->rhs())));
      }
    } else {
      ok = add(trail_[i]);
    }
  }
  if (ok) {
    bool sat = inner_engine_->solve(assumptions_);
    if (sat && delay && !assumed_eqs_.empty()) {
      // The other theories' equalities only once this solver's own
      // literals are consistent: conflicts among those then name none.
      for (TheoryEq* q : assumed_eqs_) {
        const TheoryLit e = mk_tlit(make_interface_equality(mgr_, q->lhs(), q->rhs()));
        eq_atoms_[e] = q;
        if (!add(e)) {
          ok = false;
          break;
        }
      }
      if (ok) {
        sat = inner_engine_->solve(assumptions_);
      }
    }
    if (ok && sat) {
      return true;
    }
  }
  note(2, "Found conflict");
  if (!conflict_.empty()) {
    return false;
  }
  for (dpll::Lit p : inner_engine_->get_final_conflict()) {
    const Term_* t = atom_map_.get_atom(dpll::var(p));
    // The clause holds the negation of the assumed inner literal.
    const bool clause_negative = dpll::sign(p);
    const bool atom_negative = atom_map_.get_lit(t).lit < 0;
    conflict_.push_back(mk_tlit(t, clause_negative == atom_negative));
  }
  return false;
}

void LazyBVSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  const bool proofs = proofs_asked(bv_config_->owner);
  if (conflicts_.start(out, proofs)) {
    return;
  }
  conflicts_.set_own_proof(this, proofs ? new BvProof(conflict_) : nullptr);
  for (TheoryLit l : conflict_) {
    conflicts_.append(l, eq_atoms_, out);
  }
  if (bv_config_->delay_propagated_eqs) {
    eq_atoms_.clear();
  }
}

const Term_* LazyBVSolverInterface::do_get_model_value(const Term_* t, bool eval_uncached) {
  eager::EagerBVModelEvaluator evaluate(mgr_, clausifier_.get(), inner_engine_.get());
  return evaluate(t, eval_uncached, true, false);
}

lbool LazyBVSolverInterface::equal_in_model(const Term_* a, const Term_* b) {
  const Term_* va = do_get_model_value(a, true);
  return same_value(va, do_get_model_value(b, true));
}

bool LazyBVSolverInterface::is_alien(const Term_* t) { return is_alien_to_bv(mgr_, t, handle_boolean_connectives_); }

void LazyBVSolverInterface::notify_interface_term(const Term_* t) {
  if (!is_bv_term(mgr_, t)) {
    return;
  }
  clausifier_->notify_interface_term(t, sink_.get());
  note_interface_term();
}

TheorySolver::Stats LazyBVSolverInterface::get_stats() const {
  const DpllSolver::Stats s = inner_engine_->get_stats();
  return {{"num sat vars", std::to_string(inner_engine_->next_var())},
          {"num sat clauses", std::to_string(sink_->get_clause_count())},
          {"dpll restarts", std::to_string(s.restarts)},
          {"dpll decisions", std::to_string(s.decisions)},
          {"dpll propagations", std::to_string(s.propagations)},
          {"dpll conflicts", std::to_string(s.conflicts)}};
}

namespace {

BvProof* as_bv_proof(proof::Proof* p, const char* slot) {
  auto* own = dynamic_cast<BvProof*>(p);
  if (!own) {
    throw TheorySolver::error(std::string("LazyBVSolverInterface::") + slot + ": not a bit-vector conflict proof");
  }
  return own;
}

}  // namespace

Interpolator& LazyBVSolverInterface::interpolator() {
  if (!interpolator_) {
    interpolator_ = std::make_unique<Interpolator>(mgr_, Interpolator::mode_of_key(bv_config_->interpolation_mode),
                                                   bv_config_->proof_simplification, bv_config_);
  }
  return *interpolator_;
}

const Term_* LazyBVSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  BvProof* own = as_bv_proof(p, "get_theory_interpolant");
  return interpolator().get_interpolant(c, own);
}

std::pair<proof::Proof*, proof::Proof*> LazyBVSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c,
                                                                                 proof::Proof* p, itp::EqItpMap& eqs) {
  BvProof* own = as_bv_proof(p, "split_mixed_proof");
  return {interpolator().split_mixed_proof(c, own, eqs), nullptr};
}

ExternalProof* LazyBVSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p) {
  return pm->export_conflict(p, mgr_, as_bv_proof(p, "get_external_proof")->lits, "bv-conflict");
}

bool LazyBVSolverInterface::optimization_set(const SearchObjective* search) {
  bias_objective_bits(clausifier_.get(), inner_engine_.get(), search, bv_config_->bv_opt_polarity,
                      bv_config_->bv_opt_branching);
  return true;
}

void LazyBVSolverInterface::set_fp_bv_combination(FpBvCombination* c) {
  fp_combination_ = c;
  clausifier_->set_fp_combination(c);
}

}  // namespace zolt::bv::lazy
