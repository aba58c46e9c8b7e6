// The conflicts over equalities from other theories: the failed equality,
// the explanations of assumed equalities and their combination chain.

#include "smt/dpll/theoryeqconflict.h"

namespace zolt {

void drop_assumed_eqs(std::vector<TheoryEq*>& eqs, std::size_t n, TheoryEqMap& map, TermManager* tm) {
  while (eqs.size() > n) {
    TheoryEq* q = eqs.back();
    eqs.pop_back();
    auto it = map.find(mk_tlit(make_interface_equality(tm, q->lhs(), q->rhs())));
    // The entry is erased only if it names this very copy, since another copy of the same equality
    // may stand behind the literal. This comes before the destroy, so that the map is not left
    // with a dangling pointer.
    if (it != map.end() && it->second == q) {
      map.erase(it);
    }
    q->destroy();
  }
}

TheoryEqConflict::~TheoryEqConflict() {
  proof::release(proof_);
  if (failed_) {
    failed_->destroy();
  }
}

bool TheoryEqConflict::fail(const TheoryEq* eq) {
  if (!failed_) {
    failed_ = eq->new_copy();
  }
  return false;
}

bool TheoryEqConflict::start(std::vector<TheoryLit>& out, bool proofs) {
  // Only proof_ is released: own_ and chain_ are further pointers into what it owns, so they are
  // just cleared.
  proof::release(proof_);
  proof_ = nullptr;
  proofs_ = proofs;
  solver_ = nullptr;
  own_ = nullptr;
  chain_ = nullptr;
  if (!failed_) {
    return false;
  }
  dpll::proof::TheoryProof* p = nullptr;
  failed_->explain(out, proofs ? &p : nullptr);
  failed_->destroy();
  failed_ = nullptr;
  proof_ = p;
  return true;
}

// Belongs after start, which has released the last proof and cleared the chain. Both own_ and
// proof_ then point at the same single reference.
void TheoryEqConflict::set_own_proof(TheorySolver* solver, proof::Proof* own) {
  solver_ = solver;
  own_ = own;
  proof_ = own;
}

void TheoryEqConflict::drop_failed() {
  if (failed_) {
    failed_->destroy();
    failed_ = nullptr;
  }
}

void TheoryEqConflict::append(TheoryLit l, const TheoryEqMap& eqs, std::vector<TheoryLit>& out) {
  auto it = eqs.find(l);
  if (it == eqs.end() || !append_explained(it->second, out)) {
    out.push_back(l);
  }
}

bool TheoryEqConflict::append_explained(TheoryEq* eq, std::vector<TheoryLit>& out) {
  // The explanation is gathered in scratch_ first, so that a refusal leaves out as it was and
  // append can fall back to the literal itself.
  scratch_.clear();
  dpll::proof::TheoryProof* p = nullptr;
  if (!eq->explain(scratch_, proofs_ ? &p : nullptr)) {
    return false;
  }
  out.insert(out.end(), scratch_.begin(), scratch_.end());
  if (proofs_) {
    if (!chain_) {
      // The chain takes over the solver's reference on its own proof.
      chain_ = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(solver_, own_));
      // Nothing is released here, because the reference proof_ had on own_ now belongs to the
      // chain. Later equalities of the same conflict extend this chain.
      proof_ = chain_;
    }
    chain_->add_to_chain(eq->new_copy(), p);
  }
  return true;
}

// Clearing proof_ hands the reference over, so neither the next start nor the destructor releases
// it again.
proof::Proof* TheoryEqConflict::take_proof() {
  proof::Proof* p = proof_;
  proof_ = nullptr;
  return p;
}

}  // namespace zolt
