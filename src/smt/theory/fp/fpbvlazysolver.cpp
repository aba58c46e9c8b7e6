// The lazy floating-point solver: queued atoms, encodings with their side
// conditions, the assumed literals and equalities with their levels, the
// complete check through the inner solver, conflicts mapped back to the
// main manager, model values and proof export.

#include "smt/theory/fp/fpbvlazysolver.h"

#include "smt/theory/fp/fpbvlazyinterpolator.h"

#include "kit/Assert.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/theorycombinationproof.h"
#include "smt/itp/proofmanager.h"
#include "smt/terms/termstream.h"
#include "smt/theory/fp/fpsolverhelpers.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace zolt::fp {

// Decides sets of floating-point literals by encoding each atom as a bit-vector formula in a
// private term manager and passing it to an inner bit-vector solver. Telling an atom only queues
// it, and assuming one only records it under the current level. A complete check, or a push, first
// encodes the queue; the check then replays the recorded literals into the inner solver on a
// temporary level. The replay fills the maps that get_conflict uses to translate the inner
// conflict back, so a conflict has to be fetched before the next check or retraction.
FpBvLazySolver::FpBvLazySolver(Configuration::Theory::Fp* config, TermManager* mgr)
    : BlastingSolver(mgr, "FP", "FP:BV - "), config_(config), simplifier_(&bvmgr_), encoder_(mgr, &bvmgr_, config) {
  bvmgr_.set_simplifier(&simplifier_);
  bvmgr_.set_simplify_enabled(true);
  inner_ = std::make_unique<bv::lazy::LazyBVSolverInterface>(&config->bv, &bvmgr_);
  inner_->set_handle_boolean_connectives(true);
  inner_->set_logger(logger_, "FP");
  encoder_.set_logger(logger_);
}

// The inner solver works on bvmgr_, so it goes first. The equalities in assumed_eqs_ are copies
// made by assume(TheoryEq*) and owned here, hence the explicit destroy.
FpBvLazySolver::~FpBvLazySolver() {
  inner_.reset();
  for (TheoryEq* q : assumed_eqs_) {
    q->destroy();
  }
  bvmgr_.set_simplifier(nullptr);
}

void FpBvLazySolver::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  inner_->set_logger(l, "FP");
  encoder_.set_logger(l);
}

void FpBvLazySolver::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  inner_->set_termination_test(t);
  encoder_.set_termination_test(t);
}

bool FpBvLazySolver::should_handle(const Term_* t) const { return fp::should_handle(mgr_, t); }

bool FpBvLazySolver::is_alien(const Term_* t) { return fp::is_alien(mgr_, t); }

std::pair<bool, bool> FpBvLazySolver::tell_atom(const Term_* t) {
  if (logger_->get_verbosity() >= 4) {
    log(4) << "tell_atom: " << t->to_shallow_str() << endlog;
  }
  if (!takes(t, should_handle(t))) {
    return {false, false};
  }
  pending_.push_back(t);
  return {true, true};
}

const Term_* FpBvLazySolver::encode(const Term_* t) {
  // Asked before the encoding call, since afterwards the cache has an entry for t either way.
  // encoded_ thus lists each term once, in encoding order, which retraction and pop rely on.
  const bool fresh = encoder_.get_cached(t) == nullptr;
  // side_ holds the conditions of the latest encoding only; a caller must use them before it
  // encodes anything else.
  side_.clear();
  const Term_* e = encoder_.get_bv_encoding(t, &side_);
  if (fresh) {
    encoded_.push_back(t);
  }
  std::vector<const Term_*> shared;
  if (encoder_.get_new_bv_terms(shared)) {
    // A fresh copy of a bit-vector term would let the two theories
    // disagree on it: this solver has no combination to share it.
    std::ostringstream text;
    text << "the lazy floating-point solver cannot share the bit-vector term " << outterm(mgr_, shared.front())
         << " (theory.fp.mode 0 has no FP<->BV combination)";
    throw Exception(text.str());
  }
  return e;
}

void FpBvLazySolver::do_tell_atom(const Term_* t) {
  const Term_* e = encode(t);
  // Stays null when the encoding brought no conditions, and retract_atom then knows that there is
  // none to withdraw.
  const Term_* side = nullptr;
  if (!side_.empty()) {
    side = bvmgr_.get_true_term();
    for (const Term_* c : side_) {
      side = bvmgr_.make_and(side, c);
    }
  }
  if (!inner_->should_handle(e)) {
    throw Exception("the lazy floating-point solver cannot decide the encoding of " + t->to_shallow_str());
  }
  if (teq_atoms_.count(t)) {
    // An equality is told without a retraction of its own to come.
    inner_->do_tell_atom(e);
  } else {
    inner_->tell_atom(e);
  }
  if (side) {
    inner_->tell_unlabeled_atom(side);
  }
  // Keyed by the encoding: if two atoms share one, the later entry replaces the earlier.
  back_map_[e] = Source{t, side};
}

void FpBvLazySolver::tell_pending() {
  while (!pending_.empty()) {
    const Term_* t = pending_.front();
    pending_.pop_front();
    // A cached encoding is enough to skip an ordinary atom. For an interface equality it is not:
    // without a back_map_ entry the inner solver has not been told of it through do_tell_atom.
    if (!encoder_.get_cached(t) || (teq_atoms_.count(t) && !back_map_.count(encoder_.get_cached(t)))) {
      do_tell_atom(t);
    }
  }
}

// Cannot fail: the literal reaches the inner solver only in check(false), where a contradiction
// shows up.
bool FpBvLazySolver::assume(TheoryLit l) {
  if (logger_->get_verbosity() >= 4) {
    const Term_* a = tlit_atom(l);
    log(4) << "Assumming: (" << a->get_id() << ") " << (tlit_negated(l) ? "(not " : "") << outterm(mgr_, a)
           << (tlit_negated(l) ? ")" : "") << endlog;
  }
  assumed_.push_back(l);
  constraints_.insert(tlit_atom(l));
  return true;
}

// Unlike an atom, an interface term is encoded at once instead of being queued. A term that has no
// encoding and is neither floating-point nor a rounding mode is ignored.
void FpBvLazySolver::notify_interface_term(const Term_* t) {
  const Type* type = t->get_symbol()->get_output_type();
  const bool fp_sorted = mgr_->is_fp_type(type) || type == mgr_->get_fprounding_type();
  if (const Term_* e = encoder_.get_cached(t)) {
    inner_->notify_interface_term(e);
  } else if (fp_sorted) {
    const Term_* e = encode(t);
    if (!side_.empty()) {
      const Term_* side = bvmgr_.get_true_term();
      for (const Term_* c : side_) {
        side = bvmgr_.make_and(side, c);
      }
      // No atom carries these conditions, so they are told directly and get no back_map_ entry.
      inner_->tell_unlabeled_atom(side);
    }
    if (e) {
      inner_->notify_interface_term(e);
    }
  }
  if (fp_sorted) {
    note_interface_term();
  }
}

bool FpBvLazySolver::assume(TheoryEq* eq) {
  if (!has_interface_terms_) {
    return true;
  }
  const Term_* a = eq->lhs();
  const Term_* b = eq->rhs();
  const Type* type = a->get_symbol()->get_output_type();
  if (!mgr_->is_fp_type(type) && type != mgr_->get_fprounding_type()) {
    note(4, "not my problem ..");
    return true;
  }
  note(4, "Asserting theory eq: ", a->get_id(), " = ", b->get_id());
  // The equality may simplify to a constant. True adds nothing to assert; false is a conflict
  // resting on eq alone, reported at once without the inner solver.
  const Term_* E = make_interface_equality(mgr_, a, b);
  if (E == mgr_->get_true_term()) {
    return true;
  }
  if (E == mgr_->get_false_term()) {
    return conflicts_.fail(eq);
  }
  teq_atoms_.insert(E);
  pending_.push_back(E);
  const TheoryLit l = mk_tlit(E);
  assumed_.push_back(l);
  constraints_.insert(E);
  // The copy outlives the caller's object and stays until its level is cancelled. eq_map_ leads
  // from the literal to it, so that a conflict can name the equality.
  TheoryEq* copy = eq->new_copy();
  assumed_eqs_.push_back(copy);
  eq_map_[l] = copy;
  return true;
}

void FpBvLazySolver::new_decision_level() {
  note(4, "creating new level");
  lit_levels_.push_back(assumed_.size());
  eq_levels_.push_back(assumed_eqs_.size());
}

// The marks hold the sizes from before each level. With marks 2 and 5 and seven literals assumed,
// cancel_until(1) keeps the first five and leaves one mark. A negative level counts as 0, and a
// level not yet reached changes nothing.
void FpBvLazySolver::cancel_until(int level) {
  note(4, "canceling until: ", level);
  const std::size_t n = level < 0 ? 0 : static_cast<std::size_t>(level);
  if (lit_levels_.size() <= n) {
    return;
  }
  const std::size_t keep = lit_levels_[n];
  while (assumed_.size() > keep) {
    constraints_.erase(tlit_atom(assumed_.back()));
    assumed_.pop_back();
  }
  lit_levels_.resize(n);
  drop_assumed_eqs(assumed_eqs_, eq_levels_[n], eq_map_, mgr_);
  eq_levels_.resize(n);
  // A literal assumed twice keeps its atom among the constraints.
  for (TheoryLit l : assumed_) {
    constraints_.insert(tlit_atom(l));
  }
}

void FpBvLazySolver::retract_atom(const Term_* t) {
  if (logger_->get_verbosity() >= 4) {
    log(4) << "retract_atom: " << t->to_shallow_str() << endlog;
  }
  if (const Term_* e = encoder_.get_cached(t)) {
    auto it = back_map_.find(e);
    // Another atom with the same encoding may have taken over the entry; the inner atom is then
    // left in place for it.
    if (it != back_map_.end() && it->second.atom == t) {
      // The side condition was told after the encoding, so it is retracted before it.
      if (it->second.side) {
        inner_->retract_atom(it->second.side);
      }
      inner_->retract_atom(e);
      back_map_.erase(e);
    }
    forget_told(t);
    auto pos = std::find(encoded_.begin(), encoded_.end(), t);
    if (pos != encoded_.end()) {
      // Terms encoded after t go with it: retracting b from a, b, c leaves only a. Should c be
      // assumed again, do_assume encodes it anew.
      encoded_.erase(pos, encoded_.end());
      encoder_.retract_upto(t);
    }
  }
  // Atoms go in the reverse order of telling: t, when still queued, is the
  // newest atom there, with at most interface equalities behind it.
  auto queued = std::find(pending_.rbegin(), pending_.rend(), t);
  if (queued != pending_.rend()) {
    // base() points one past the element found, hence the step back. With x, t, E queued, both t
    // and E are erased and x stays.
    pending_.erase(std::prev(queued.base()), pending_.end());
  }
}

void FpBvLazySolver::push_backtrack_point() {
  // Atoms queued so far belong below the new point. Encoded after the mark, they would be lost at
  // the matching pop.
  tell_pending();
  push_marks_.push_back(encoded_.size());
  inner_->push_backtrack_point();
}

void FpBvLazySolver::pop_backtrack_point() {
  inner_->pop_backtrack_point();
  if (push_marks_.empty()) {
    return;
  }
  const std::size_t mark = push_marks_.back();
  push_marks_.pop_back();
  if (encoded_.size() > mark) {
    // The inner engine dropped the side conditions of these encodings:
    // made again, they get theirs anew.
    const Term_* first = encoded_[mark];
    encoded_.resize(mark);
    encoder_.retract_upto(first);
    for (auto it = back_map_.begin(); it != back_map_.end();) {
      if (!encoder_.get_cached(it->second.atom)) {
        // The key is saved and the iterator moved on before the erase, so the loop does not step
        // from a removed entry.
        const Term_* k = it->first;
        ++it;
        back_map_.erase(k);
      } else {
        ++it;
      }
    }
  }
}

// Makes sure the atom is encoded and known to the inner solver, then assumes the encoding with the
// polarity of l.
bool FpBvLazySolver::do_assume(TheoryLit l) {
  const Term_* atom = tlit_atom(l);
  const Term_* e = encoder_.get_cached(atom);
  if (!e || !back_map_.count(e)) {
    // Forgotten with an older atom's retraction (an equality's encoding)
    // or never told: encoded now.
    do_tell_atom(atom);
    e = encoder_.get_cached(atom);
  }
  const TheoryLit inner = mk_tlit(e, tlit_negated(l));
  // Recorded before the inner assume, so that a conflict raised by that very call can already be
  // mapped back.
  assumed_of_[inner] = l;
  return inner_->assume(inner);
}

// An approximate check does no solving: it answers true unless a conflict is already recorded. The
// complete one encodes the queue before opening the inner level, so the atoms outlast the cancel
// on exit.
bool FpBvLazySolver::check(bool approx) {
  note(4, "Checking theory, approximation:", (approx ? 1 : 0));
  if (conflicts_.failed()) {
    return false;
  }
  if (approx) {
    return true;
  }
  ++calls_;
  // The inner solver goes back to level 0 on every exit, a termination
  // included: the next check must not solve under these assumptions.
  struct Cancel {
    bv::lazy::LazyBVSolverInterface* inner;
    ~Cancel() { inner->cancel_until(0); }
  } cancel{inner_.get()};
  tell_pending();
  inner_->new_decision_level();
  assumed_of_.clear();
  for (TheoryLit l : assumed_) {
    if (!do_assume(l)) {
      auto it = eq_map_.find(l);
      if (it != eq_map_.end()) {
        conflicts_.fail(it->second);
      }
      return false;
    }
  }
  return inner_->check(false);
}

void FpBvLazySolver::get_conflict(std::vector<TheoryLit>& out) {
  const bool proofs = proofs_asked(config_->owner);
  if (conflicts_.start(out, proofs)) {
    return;
  }
  out.clear();
  inner_conflict_.clear();
  inner_->get_conflict(inner_conflict_);
  // The inner proof speaks of bit-vector terms and is not used; the proof made here consists of
  // the mapped literals alone.
  proof::release(inner_->get_conflict_proof());
  FpBvProof* own = proofs ? new FpBvProof() : nullptr;
  conflicts_.set_own_proof(this, own);
  for (TheoryLit l : inner_conflict_) {
    TheoryLit m = l;
    // This map comes first because it knows the exact literal assumed in the last check, while
    // back_map_ knows only the atom last told for an encoding.
    auto assumed = assumed_of_.find(l);
    if (assumed != assumed_of_.end()) {
      m = assumed->second;
    } else {
      auto it = back_map_.find(tlit_atom(l));
      TELD_ASSERT(it != back_map_.end());
      if (it != back_map_.end()) {
        m = mk_tlit(it->second.atom, tlit_negated(l));
      }
    }
    if (own) {
      // The interpolator later classifies and re-proves exactly these literals, so an interface
      // equality is kept here as its own literal.
      own->lits.push_back(m);
    }
    conflicts_.append(m, eq_map_, out);
  }
}

// Gives null when t has no encoding or the inner model has no usable value for it. A numeral is
// its own value and needs no encoding.
const Term_* FpBvLazySolver::get_model_value(const Term_* t) {
  const Type* type = t->get_symbol()->get_output_type();
  std::size_t e = 0, s = 0;
  if (mgr_->is_fp_type(type, &e, &s)) {
    if (mgr_->is_number(t->get_symbol())) {
      return t;
    }
    const Term_* enc = encoder_.get_cached(t);
    const Term_* c = enc ? inner_->get_model_value(enc) : nullptr;
    QNumber value;
    if (!c || !bvmgr_.is_number(c->get_symbol(), &value)) {
      return nullptr;
    }
    return mgr_->make_fp_bits_number(value, e, s);
  }
  if (type == mgr_->get_fprounding_type()) {
    const Term_* enc = encoder_.get_cached(t);
    const Term_* c = enc ? inner_->get_model_value(enc) : nullptr;
    if (!c) {
      return nullptr;
    }
    // The two arrays run in parallel: the term at an index must stand for the rounding mode at the
    // same index. Reordering one alone would return wrong model values.
    const IEEEFloat::rounding_mode modes[4] = {IEEEFloat::ROUND_EVEN, IEEEFloat::ROUND_ZERO, IEEEFloat::ROUND_PLUS_INF,
                                               IEEEFloat::ROUND_MINUS_INF};
    const Term_* terms[4] = {mgr_->make_fprounding_even(), mgr_->make_fprounding_zero(),
                             mgr_->make_fprounding_plus_inf(), mgr_->make_fprounding_minus_inf()};
    for (int i = 0; i < 4; ++i) {
      if (encoder_.rounding_number(modes[i]) == c) {
        return terms[i];
      }
    }
  }
  return nullptr;
}

lbool FpBvLazySolver::equal_in_model(const Term_* a, const Term_* b) {
  const Term_* ea = encoder_.get_cached(a);
  const Term_* eb = encoder_.get_cached(b);
  const Term_* va = ea ? inner_->get_model_value(ea) : nullptr;
  return same_value(va, eb ? inner_->get_model_value(eb) : nullptr);
}

TheorySolver::Stats FpBvLazySolver::get_stats() const {
  Stats out;
  for (const auto& entry : inner_->get_stats()) {
    out.emplace_back("fpbv " + entry.first, entry.second);
  }
  // Counts complete checks that got as far as solving; approximate ones, and those stopped by a
  // recorded conflict, return before the counter.
  out.emplace_back("fpbv calls", std::to_string(calls_));
  return out;
}

namespace {

FpBvProof* as_fpbv_proof(proof::Proof* p, const char* slot) {
  // The cast also gives null for a null proof, so that case ends in the same error, with the
  // calling method named by slot.
  auto* own = dynamic_cast<FpBvProof*>(p);
  if (!own) {
    throw TheorySolver::error(std::string("FpBvLazySolver::") + slot + ": not a floating-point conflict proof");
  }
  return own;
}

}  // namespace

const Term_* FpBvLazySolver::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  FpBvProof* own = as_fpbv_proof(p, "get_theory_interpolant");
  // Built on the first query and then kept, so the interpolation mode in force at that moment
  // holds for later queries too. Mode 3, for example, gives the symmetric algorithm without
  // substitution.
  if (!interpolator_) {
    // Even modes try equality substitution first; 0-1 McMillan, 2-3
    // symmetric, 4-5 McMillan-prime, anything else McMillan.
    const int m = config_->interpolation_mode;
    const itp::Interpolator::Algorithm alg = m == 2 || m == 3   ? itp::Interpolator::SYMMETRIC
                                             : m == 4 || m == 5 ? itp::Interpolator::MCMILLAN_PRIME
                                                                : itp::Interpolator::MCMILLAN;
    interpolator_ = std::make_unique<FpLazyBvInterpolator>(mgr_, m % 2 == 0, alg);
  }
  // Passed on at each query, since the test may have been replaced after the interpolator was
  // built.
  interpolator_->set_termination_test(termination_test_);
  return interpolator_->get_interpolant(c, own);
}

std::pair<proof::Proof*, proof::Proof*> FpBvLazySolver::split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof* p,
                                                                          itp::EqItpMap&) {
  as_fpbv_proof(p, "split_mixed_proof");
  throw TheorySolver::error("FpBvLazySolver::split_mixed_proof unimplemented");
}

// Only the literal list is exported, as one conflict step labelled "fp-conflict"; the inner
// solver's reasoning is not part of it.
ExternalProof* FpBvLazySolver::get_external_proof(ProofManager* pm, proof::Proof* p) {
  return pm->export_conflict(p, mgr_, as_fpbv_proof(p, "get_external_proof")->lits, "fp-conflict");
}

void FpBvLazySolver::set_fp_bv_combination(FpBvCombination*) {
  throw Exception("Lazy FPBV solver doesn't support FP<->BV combination");
}

}  // namespace zolt::fp
