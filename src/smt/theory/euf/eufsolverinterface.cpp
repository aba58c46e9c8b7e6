// The EUF theory solver's atoms, literals, interface equalities, checks,
// conflicts, explanations, levels, statistics and external proofs.
#include "smt/theory/euf/eufsolverinterface.h"
#include "smt/terms/termstream.h"

#include "smt/dpll/dpllproof.h"
#include "smt/dpll/theorycombinationproof.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/proofmanager.h"
#include "smt/theory/euf/eufinterpolator.h"
#include "smt/terms/termmanager.h"

#include <string>

namespace zolt {

namespace {

// A literal as the log shows it: the atom, wrapped in "(not ...)" when
// negated.
std::string euf_lit_text(TheoryLit l) {
  std::string a = tlit_atom(l)->to_str();
  return tlit_negated(l) ? std::string("(not ").append(a).append(")") : a;
}

// Names the kinds of proof that get_external_proof has no rule for, so that the error it throws
// can say what it met.
const char* proof_kind(const proof::Proof* p) {
  if (dynamic_cast<const euf::EqNumericRel*>(p)) {
    return "a numeric relation proof";
  }
  if (dynamic_cast<const euf::EqDynAck*>(p)) {
    return "a dynamic Ackermann lemma proof";
  }
  return "a proof of a foreign kind";
}

}  // namespace

// An equality the closure found, sent to the other theories; it explains
// itself by the closure's reasons for as long as its terms stay merged.
class EufEq : public TheoryEq {
 public:
  // Puts the term with the smaller id on the left, so a = b and b = a become the same pair: ids 7
  // and 3 give the term with id 3 as lhs_ whichever way the caller passes them.
  EufEq(const Term_* a, const Term_* b, EufSolverInterface* o)
      : TheoryEq(a->get_id() <= b->get_id() ? a : b, a->get_id() <= b->get_id() ? b : a), owner(o) {}
  bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof** proof) override;
  TheoryEq* new_copy() const override { return new EufEq(lhs_, rhs_, owner); }
  // Deletes the object itself, so it may be called only on equalities made with new, as new_copy
  // makes them, and not on the local one in EufEqPropagator::propagate.
  void destroy() override { delete this; }

  // Not owned. It leads explain to the closure and to the table of received equalities, so the
  // solver interface has to outlive the equality and its copies.
  EufSolverInterface* owner;
};

class EufEqPropagator : public euf::EqPropagator {
 public:
  EufEqPropagator(EufSolverInterface* o, TheoryEqPropagator* t) : owner(o), target(t) {}
  // The equality lives on the stack and ends with this call; a receiver that wants to keep it has
  // to take a new_copy.
  void propagate(const Term_* a, const Term_* b, std::size_t) override {
    EufEq eq(a, b, owner);
    target->propagate(owner, &eq);
  }

  EufSolverInterface* owner;
  TheoryEqPropagator* target;
};

// Asks the closure why the two sides are equal and turns the reason atoms into literals. It
// returns false, with out untouched, when the sides are not in one class at the moment of the
// call. With a null proof only the literals are produced.
bool EufEq::explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof** proof) {
  euf::Solver* s = owner->solver;
  const Term_* rl = s->get_representative(lhs_);
  const Term_* rr = s->get_representative(rhs_);
  // The null test comes first because two terms unknown to the closure would both give null and so
  // look merged.
  if (!rl || rl != rr) {
    return false;
  }
  out.clear();
  std::vector<const Term_*> atoms;
  euf::EqProof* p = s->get_congruence_reason(lhs_, rhs_, atoms);
  // The proofs of received equalities in the reasons are chained after
  // ours, so that each reference is held once and released once.
  std::vector<std::pair<TheoryEq*, dpll::proof::TheoryProof*>> nested;
  // Until the chain below takes them over, the congruence proof and the nested pairs are held by
  // plain pointers, so an exception from append_received has to release them by hand before it
  // goes on.
  try {
    for (const Term_* a : atoms) {
      owner->append_received(a, out, proof, proof ? &nested : nullptr);
    }
  } catch (...) {
    proof::release(p);
    for (auto& n : nested) {
      n.first->destroy();
      proof::release(n.second);
    }
    throw;
  }
  // Without a proof request append_received got no nested list, so the congruence proof is the one
  // thing left to release.
  if (!proof) {
    proof::release(p);
    return true;
  }
  TermManager* mgr = owner->get_term_manager();
  euf::EqProof* inner = p;
  // For terms that are not Boolean the proof is wrapped with the interface equality atom, which
  // ties the congruence to the atom other theories see. For Boolean terms the congruence proof is
  // used as it is.
  if (lhs_->get_symbol()->get_output_type() != mgr->get_bool_type()) {
    inner = new euf::EqNeq(make_interface_equality(mgr, lhs_, rhs_), p, nullptr);
  }
  auto* own = new dpll::proof::TheoryProof(owner, inner);
  if (nested.empty()) {
    *proof = own;
    return true;
  }
  // Our own proof starts the chain, and each received equality follows with the proof of its own
  // theory. The chain is wrapped once more so that the caller gets a TheoryProof in both cases.
  auto* chain = new proof::TheoryCombinationChain(own);
  for (auto& n : nested) {
    chain->add_to_chain(n.first, n.second);
  }
  *proof = new dpll::proof::TheoryProof(owner, chain);
  return true;
}

EufSolverInterface::EufSolverInterface(Configuration::Theory::Euf* s, TermManager* mgr)
    : TheorySolver(mgr), settings(s), solver(new euf::Solver(mgr)) {
  // Atoms popped by backtracking are told to the closure again, which is why assume for an
  // equality can't take a known atom for one that holds.
  solver->keep_told = true;
  solver->record_congruences = settings->dyn_ack > 0;
  // Follows the settings up two owners to the global switch; if a link is null, proofs stay off.
  solver->proofs_enabled = settings->owner && settings->owner->owner && settings->owner->owner->proof_generation;
  solver->set_logger(logger_);
}

// The interpolator was built on the solver and the propagator is registered with it, so both go
// before the solver. The table of received equalities owns its copies, which are destroyed here.
EufSolverInterface::~EufSolverInterface() {
  delete interpolator;
  delete eq_propagator;
  delete solver;
  for (proof::Proof* p : export_held) {
    proof::release(p);
  }
  for (auto& e : received_eqs) {
    e.second->destroy();
  }
}

const char* EufSolverInterface::get_name() const { return "euf"; }

bool EufSolverInterface::is_euf_extension() const { return true; }

void EufSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  solver->set_logger(l);
}

void EufSolverInterface::set_eq_propagator(TheoryEqPropagator* p) {
  delete eq_propagator;
  eq_propagator = nullptr;
  // The closure's pointer is cleared before the new propagator is made, so that if the allocation
  // throws, neither the closure nor the destructor is left with the deleted one.
  solver->set_eq_propagator(nullptr);
  eq_propagator = new EufEqPropagator(this, p);
  solver->set_eq_propagator(eq_propagator);
}

// An equality is owned when at least one side applies an uninterpreted function to arguments: f(x)
// = y is owned, while x = y between two constants is not. Any other atom is owned unless its
// symbol is interpreted.
bool EufSolverInterface::owns_atom(const Term_* atom) const {
  const Symbol* s = atom->get_symbol();
  if (mgr_->is_equality(s)) {
    for (std::size_t i = 0; i < 2; ++i) {
      const Symbol* c = atom->get_child(i)->get_symbol();
      if (c->get_arity() > 0 && mgr_->is_uninterpreted_function(c)) {
        return true;
      }
    }
    return false;
  }
  return !mgr_->is_interpreted(s);
}

// Returns whether the atom is owned and whether its assignments are wanted. For x = y between
// constants that is false and true, since equalities are wanted even when not owned. The closure
// is told the atom in all cases, even when both answers are false.
std::pair<bool, bool> EufSolverInterface::tell_atom(const Term_* atom) {
  if (shown(4)) {
    log(4) << "tell_atom: " << outtermtext(atom) << endlog;
  }
  const bool owned = owns_atom(atom);
  const bool wanted = owned || settings->take_all_atoms || mgr_->is_equality(atom->get_symbol());
  solver->tell_atom(atom);
  return {owned, wanted};
}

void EufSolverInterface::retract_atom(const Term_* atom) {
  // An atom without a representative is not in the closure, so there is nothing to retract.
  if (solver->get_representative(atom)) {
    if (shown(4)) {
      log(4) << "retract_atom: " << outtermtext(atom) << endlog;
    }
    solver->retract_atom(atom);
  }
}

bool EufSolverInterface::is_alien(const Term_* t) { return is_alien(t, true); }

// The flag top is true only for the term the caller asked about, and the sides of an equality are
// judged with it false. So x / y alone is not alien, but x / y = z is, unless the division has an
// enum type.
bool EufSolverInterface::is_alien(const Term_* t, bool top) const {
  const Symbol* s = t->get_symbol();
  if (mgr_->is_equality(s)) {
    return is_alien(t->get_child(0), false) || is_alien(t->get_child(1), false);
  }
  const Type* type = s->get_output_type();
  if (mgr_->is_term_ite(s)) {
    return mgr_->is_finite_domain_type(type);
  }
  if (top && mgr_->is_interpreted(s)) {
    SymbolTag::tag tag = mgr_->get_tag(s);
    if (tag == SymbolTag::DIVIDE || tag == SymbolTag::EXP || tag == SymbolTag::SIN || tag == SymbolTag::LOG) {
      return false;
    }
  }
  // Must come before the test for interpreted symbols, which would otherwise make interpreted
  // terms of an enum type alien.
  if (mgr_->is_enum_type(type)) {
    return false;
  }
  if (mgr_->is_interpreted(s)) {
    return true;
  }
  // Past this point only uninterpreted symbols remain. Applications with arguments are not alien
  // whatever their type; constants are alien just when their type has a finite domain.
  if (s->get_arity() > 0) {
    return false;
  }
  return mgr_->is_finite_domain_type(type);
}

// The table keeps ownership of the equality returned, and a later assume of the same literal
// destroys it. Null means the literal was not received from another theory.
TheoryEq* EufSolverInterface::get_teq(TheoryLit lit) const {
  auto it = received_eqs.find(lit);
  return it == received_eqs.end() ? nullptr : it->second;
}

// Only queues the literal; the closure sees it at the next check, so a conflict can't show here
// and the result is true in every case.
bool EufSolverInterface::assume(TheoryLit lit) {
  if (shown(4)) {
    log(4) << "assume lit: " << euf_lit_text(lit) << endlog;
  }
  pending.push_back(lit);
  // Without theory combination no equality is ever received: every
  // literal of the search would pay a lookup in an empty table.
  if (received_eqs.empty()) {
    return true;
  }
  // A literal that the search now assigns itself replaces the equality received earlier under the
  // same literal. From here on reasons name the literal directly instead of asking the other
  // theory to explain it.
  auto it = received_eqs.find(lit);
  if (it != received_eqs.end()) {
    TheoryEq* old = it->second;
    received_eqs.erase(lit);
    old->destroy();
  }
  return true;
}

// Turns an equality from another theory into an atom, stores a copy that can explain it later, and
// queues the literal for check. Trivial equalities and those the closure already holds are
// dropped.
bool EufSolverInterface::assume(TheoryEq* eq) {
  const Term_* atom = make_interface_equality(mgr_, eq->lhs(), eq->rhs());
  if (shown(4)) {
    log(4) << "assume eq: " << outtermtext(atom) << endlog;
  }
  if (atom == mgr_->get_true_term()) {
    return true;
  }
  // An atom the closure knows may still not hold: keep-told tells atoms
  // popped by backtracking again without their assertion. Only an
  // equality that already holds is dropped.
  if (solver->get_representative(atom)) {
    // The null test keeps two unknown sides, which both give null, from passing as an equality
    // that holds.
    const Term_* ra = solver->get_representative(eq->lhs());
    if (ra && ra == solver->get_representative(eq->rhs())) {
      return true;
    }
  } else {
    solver->tell_atom(atom);
  }
  const TheoryLit lit = mk_tlit(atom);
  // The table needs an object of its own, since the caller keeps the one passed in. A copy stored
  // earlier for the same literal is destroyed before its slot is reused.
  TheoryEq* copy = eq->new_copy();
  auto it = received_eqs.find(lit);
  if (it != received_eqs.end()) {
    it->second->destroy();
    it->second = copy;
  } else {
    received_eqs.insert({lit, copy});
  }
  pending.push_back(lit);
  return true;
}

// Feeds the queued literals to the closure in the order they arrived and stops at the first
// inconsistency; what is left stays queued until a later check or until cancel_until clears it.
// The flag approx does not change the closure's work, it only lets a failed check count towards
// dynamic Ackermann lemmas.
bool EufSolverInterface::check(bool approx) {
  conflict_ready = false;
  if (!pending.empty() && termination_test_) {
    (*termination_test_)();
  }
  // Runs before any literal is pushed, so that a closure that is already inconsistent gets nothing
  // more and its conflict is the one reported.
  bool consistent = solver->check();
  while (consistent && !pending.empty()) {
    const TheoryLit lit = pending.front();
    if (shown(4)) {
      log(4) << "assume: " << euf_lit_text(lit) << endlog;
    }
    const Term_* atom = tlit_atom(lit);
    // The atom may never have been told or may have left the closure since it was queued, and a
    // constraint needs its atom there.
    if (!solver->get_representative(atom)) {
      solver->tell_atom(atom);
    }
    solver->push_constraint(atom, !tlit_negated(lit));
    pending.pop_front();
    consistent = solver->check();
  }
  if (shown(4)) {
    log(4) << "check(" << (approx ? 1 : 0) << "): " << (consistent ? 1 : 0) << endlog;
  }
  if (approx && !consistent && settings->dyn_ack != 0) {
    enqueue_dyn_ack_lemmas();
  }
  return consistent;
}

void EufSolverInterface::set_last_proof(euf::EqProof* p) { last_proof.reset(p); }

// Adds the reason for one atom to out. An atom with no received equality is its own literal;
// otherwise the theory that sent the equality explains it, and its literals take the atom's place.
// With nested given, a copy of the equality and its proof are added there, and the caller then
// owns both.
void EufSolverInterface::append_received(const Term_* atom, std::vector<TheoryLit>& out,
                                         dpll::proof::TheoryProof** proof,
                                         std::vector<std::pair<TheoryEq*, dpll::proof::TheoryProof*>>* nested) {
  auto it = received_eqs.empty() ? received_eqs.end() : received_eqs.find(mk_tlit(atom));
  if (it == received_eqs.end()) {
    out.push_back(mk_tlit(atom));
    return;
  }
  TheoryEq* eq = it->second;
  // explain may empty the vector it is given, so it gets its own.
  std::vector<TheoryLit> lits;
  dpll::proof::TheoryProof* p = nullptr;
  eq->explain(lits, proof ? &p : nullptr);
  out.insert(out.end(), lits.begin(), lits.end());
  if (nested && p) {
    // The copy and the proof belong to nobody until push_back succeeds, so a failure in either
    // step gives both back.
    TheoryEq* copy = nullptr;
    try {
      copy = eq->new_copy();
      nested->push_back({copy, p});
    } catch (...) {
      if (copy) {
        copy->destroy();
      }
      proof::release(p);
      throw;
    }
  } else {
    proof::release(p);
  }
}

// Appends to out without clearing it. With negate_first the first atom enters negated and is not
// looked up among the received equalities: atoms a, b, c give not a, b, c.
void EufSolverInterface::reason_literals(bool negate_first, std::vector<TheoryLit>& out) {
  const std::size_t n = reason_atoms.size();
  std::size_t i = 0;
  if (negate_first && n > 0) {
    out.push_back(mk_tlit(reason_atoms[0], true));
    i = 1;
  }
  if (received_eqs.empty()) {
    // No equality was received from another theory: each atom is its own
    // literal (the common case, on every conflict).
    out.reserve(out.size() + (n - i));
    for (; i < n; ++i) {
      out.push_back(mk_tlit(reason_atoms[i]));
    }
    return;
  }
  for (; i < n; ++i) {
    append_received(reason_atoms[i], out, nullptr, nullptr);
  }
}

void EufSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  out.clear();
  // When the failed check already had the conflict explained, reason_atoms and last_proof hold it
  // and the closure is not asked again.
  if (!conflict_ready) {
    reason_atoms.clear();
    set_last_proof(nullptr);
    bool nf = false;
    set_last_proof(solver->get_conflict(reason_atoms, nf));
    conflict_negate_first = nf;
  }
  // The prepared conflict is used once; a second call asks the closure afresh.
  conflict_ready = false;
  reason_literals(conflict_negate_first, out);
  if (shown(4)) {
    Logger& l = log(4) << "get_conflict: [ ";
    for (TheoryLit x : out) {
      l << euf_lit_text(x) << " ";
    }
    l << "]" << endlog;
  }
}

// Gives the caller a reference of its own to the proof left by the last get_conflict or
// get_explanation, so it has to be fetched before either runs again.
proof::Proof* EufSolverInterface::get_conflict_proof() { return proof::incref(last_proof.get()); }

TheoryLit EufSolverInterface::get_next_implied() {
  const Term_* atom = nullptr;
  bool negated = false;
  std::size_t reason = 0;
  while (solver->get_next_implied(&atom, &negated, &reason)) {
    const TheoryLit lit = mk_tlit(atom, negated);
    // An equality that came from another theory is not reported back as an implication of this
    // one.
    if (!received_eqs.empty() && received_eqs.count(lit)) {
      continue;
    }
    // Kept by atom, without the sign, for get_explanation, which takes the sign from the literal
    // it is asked about. A newer implication of the same atom overwrites the older reason.
    implied_reasons[atom] = reason;
    if (shown(4)) {
      log(4) << "get_next_implied: " << euf_lit_text(lit) << endlog;
    }
    return lit;
  }
  return tlit_Undef;
}

// Explains a literal that get_next_implied returned before. A call that is not eager returns false
// and does nothing. The reason literals are appended, so out is not cleared as it is in
// get_conflict.
bool EufSolverInterface::get_explanation(TheoryLit lit, bool eager, std::vector<TheoryLit>& out) {
  if (!eager) {
    return false;
  }
  // The explanation overwrites reason_atoms and last_proof, which a prepared conflict would use,
  // so that conflict must no longer count as ready.
  conflict_ready = false;
  const Term_* atom = tlit_atom(lit);
  auto it = implied_reasons.find(atom);
  if (it == implied_reasons.end()) {
    throw error(std::string("euf: no implication recorded for ").append(euf_lit_text(lit)));
  }
  reason_atoms.clear();
  set_last_proof(nullptr);
  bool nf = false;
  set_last_proof(solver->get_implied_reason(atom, it->second, tlit_negated(lit), reason_atoms, nf));
  reason_literals(nf, out);
  return true;
}

// The literal is ignored: the proof is that of the last explanation, so get_explanation for this
// literal has to come directly before.
proof::Proof* EufSolverInterface::get_implied_proof(TheoryLit) { return proof::incref(last_proof.get()); }

void EufSolverInterface::new_decision_level() {
  if (shown(3)) {
    log(3) << "new decision level: " << endlog;
  }
  solver->push_checkpoint();
  ++decision_level;
}

void EufSolverInterface::cancel_until(int level) {
  if (shown(3)) {
    log(3) << "canceling until: " << level << endlog;
  }
  conflict_ready = false;
  if (level >= 0 && decision_level >= static_cast<uint32_t>(level)) {
    // The closure may hold fewer checkpoints than levels counted here, and it can't pop more than
    // it has. With level count 5, 4 checkpoints and target 2, the count first drops to 4 and then
    // 2 checkpoints are popped.
    if (solver->checkpoint_level < decision_level) {
      decision_level = static_cast<uint32_t>(solver->checkpoint_level);
    }
    if (static_cast<uint32_t>(level) < decision_level) {
      solver->backtrack(decision_level - static_cast<uint32_t>(level));
      decision_level = static_cast<uint32_t>(level);
    }
  }
  // Runs even when nothing is popped, so literals queued but not yet checked are forgotten on
  // every cancel.
  pending.clear();
}

void EufSolverInterface::push_backtrack_point() {
  ++backtrack_points;
  solver->set_backtrack_keep_told_checkpoint_limit(backtrack_points);
}

// Must be paired with an earlier push_backtrack_point, since the count is unsigned and would wrap
// below zero.
void EufSolverInterface::pop_backtrack_point() {
  --backtrack_points;
  solver->set_backtrack_keep_told_checkpoint_limit(backtrack_points);
}

TheorySolver::Stats EufSolverInterface::get_stats() const {
  const euf::Solver::Stats& s = solver->stats;
  Stats out = {
      {"egraph nodes created", std::to_string(s.nodes_created)},
      {"egraph nodes deleted", std::to_string(s.nodes_deleted)},
      {"num asserted equalities", std::to_string(s.asserted_eqs)},
      {"num asserted inequalities", std::to_string(s.asserted_neqs)},
      {"num merges", std::to_string(s.merges)},
      {"num merges undone", std::to_string(s.merges_undone)},
      {"num atoms retold", std::to_string(s.atoms_retold)},
  };
  if (settings->dyn_ack != 0) {
    out.emplace_back("dynamic ackermann lemmas generated", std::to_string(num_dyn_ack_generated));
    out.emplace_back("dynamic ackermann lemmas deleted", std::to_string(num_dyn_ack_deleted));
  }
  return out;
}

const Term_* EufSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  if (!interpolator) {
    interpolator = new euf::Interpolator(mgr_, solver);
  }
  // A proof that is not an EqProof reaches the interpolator as null.
  return interpolator->get_interpolant(c, dynamic_cast<euf::EqProof*>(p));
}

std::pair<proof::Proof*, proof::Proof*> EufSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c,
                                                                              proof::Proof* p, itp::EqItpMap& eqs) {
  if (!interpolator) {
    interpolator = new euf::Interpolator(mgr_, solver);
  }
  std::pair<euf::EqProof*, euf::EqProof*> parts =
      interpolator->split_mixed_proof(c, dynamic_cast<euf::EqProof*>(p), eqs);
  return {parts.first, parts.second};
}

// Converts the proof graph bottom up with an explicit stack, so deep proofs don't use up the call
// stack. A node stays on the stack until its children are in the manager's cache: a transitivity
// step over s1 and s2 first pushes both and is converted when it comes up again. The cache also
// makes shared nodes convert once.
ExternalProof* EufSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* root) {
  if (!root) {
    return nullptr;
  }
  // Deferred conflicts are proved here; the proofs made are held until
  // the conversion ends, so that their nodes stay valid as cache keys.
  std::vector<proof::Proof*>& made = export_held;
  // A node's children are listed again on each visit, so the proof computed for a deferred
  // conflict is remembered here; computing it anew would give a new address that the cache doesn't
  // know.
  hsh::HashMap<const proof::Proof*, proof::Proof*> computed;
  // A step's children in order; a null entry stands for the true term.
  auto children = [&](proof::Proof* p, std::vector<proof::Proof*>& kids) -> bool {
    kids.clear();
    if (dynamic_cast<euf::EqHyp*>(p)) {
      return true;
    }
    if (auto* t = dynamic_cast<euf::EqTrans*>(p)) {
      kids.assign(t->steps.begin(), t->steps.end());
      return true;
    }
    if (auto* c = dynamic_cast<euf::EqCongr*>(p)) {
      kids.assign(c->args.begin(), c->args.end());
      return true;
    }
    if (auto* n = dynamic_cast<euf::EqNeq*>(p)) {
      kids.push_back(n->proof);
      return true;
    }
    if (auto* n = dynamic_cast<euf::EqNumericNeq*>(p)) {
      kids.push_back(n->proof);
      return true;
    }
    if (auto* c = dynamic_cast<euf::EqConflict*>(p)) {
      auto it = computed.find(p);
      if (it == computed.end()) {
        proof::Proof* q = c->compute();
        if (!q) {
          throw error("euf: a deferred conflict has no proof to export");
        }
        made.push_back(q);
        it = computed.insert({p, q}).first;
      }
      kids.push_back(it->second);
      return true;
    }
    return false;
  };
  std::vector<proof::Proof*> stack{root};
  std::vector<proof::Proof*> kids;
  std::vector<ExternalProof*> ext;
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    // Two parents can push the same child before it is converted, so a later copy on the stack is
    // simply dropped.
    if (pm->find_in_cache(p)) {
      stack.pop_back();
      continue;
    }
    if (!children(p, kids)) {
      throw error(std::string("euf: no external proof rule for ").append(proof_kind(p)));
    }
    bool ready = true;
    for (proof::Proof* k : kids) {
      if (k && !pm->find_in_cache(k)) {
        stack.push_back(k);
        ready = false;
      }
    }
    if (!ready) {
      continue;
    }
    stack.pop_back();
    ext.clear();
    // Used only once the children are in the cache; a null child becomes the proof term of true.
    auto kid = [&](proof::Proof* k) { return k ? pm->find_in_cache(k) : pm->get_term_proof(mgr_->get_true_term()); };
    const char* rule = nullptr;
    if (auto* h = dynamic_cast<euf::EqHyp*>(p)) {
      rule = "euf-hyp";
      ext.push_back(pm->get_term_proof(h->atom));
    } else if (dynamic_cast<euf::EqTrans*>(p)) {
      rule = "euf-trans";
      for (proof::Proof* k : kids) {
        ext.push_back(kid(k));
      }
    } else if (dynamic_cast<euf::EqCongr*>(p)) {
      rule = "euf-congr";
      for (proof::Proof* k : kids) {
        ext.push_back(kid(k));
      }
    } else if (auto* n = dynamic_cast<euf::EqNeq*>(p)) {
      rule = "euf-neq";
      // The atom comes before the proof of its sides, and the argument order is part of what the
      // rule means to a reader of the external proof.
      ext.push_back(pm->get_term_proof(n->atom));
      ext.push_back(kid(kids[0]));
    } else if (auto* n = dynamic_cast<euf::EqNumericNeq*>(p)) {
      rule = "euf-numneq";
      ext.push_back(pm->get_term_proof(n->left));
      ext.push_back(pm->get_term_proof(n->right));
      ext.push_back(kid(kids[0]));
    } else {
      // A deferred conflict stands for the proof it computes.
      pm->store_in_cache(p, pm->find_in_cache(kids[0]));
      continue;
    }
    pm->store_in_cache(p, pm->new_ExternalProof(rule, ext.size(), ext.data()));
  }
  return pm->find_in_cache(root);
}

}  // namespace zolt
