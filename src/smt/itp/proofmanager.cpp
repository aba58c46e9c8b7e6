// The proof exporter: one walk over the engine's proof that gives every node
// and every literal term one record, and the records' own storage.

#include "smt/itp/proofmanager.h"

#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/terms/termmanager.h"

#include <cstdlib>
#include <new>

namespace zolt {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

ProofManager::ProofManager(TermManager* mgr, DpllSolver* dpll, TheoryManager* theories, proof::Proof* root)
    : mgr_(mgr), dpll_(dpll), theories_(theories), root_(proof::incref(root)) {}

ProofManager::~ProofManager() {
  for (auto& entry : proof_cache_) {
    proof::release(const_cast<proof::Proof*>(entry.first));
  }
  for (ExternalProof* x : records_) {
    std::free(x);
  }
}

ExternalProof* ProofManager::allocate(std::size_t bytes) {
  records_.push_back(nullptr);
  void* block = std::malloc(bytes);
  if (!block) {
    records_.pop_back();
    throw std::bad_alloc();
  }
  records_.back() = static_cast<ExternalProof*>(block);
  return records_.back();
}

ExternalProof* ProofManager::new_ExternalProof(const char* name, std::size_t n, ExternalProof* const* children) {
  ExternalProof* x =
      allocate(sizeof(ExternalProof) + offsetof(ExternalProof::Tail, children) + n * sizeof(ExternalProof*));
  x->id_ = next_id_++;
  x->tagged_ = static_cast<uint64_t>(n) << 1;
  ExternalProof::Tail* t = x->tail();
  t->name = name;
  for (std::size_t i = 0; i < n; ++i) {
    t->children[i] = children[i];
  }
  return x;
}

ExternalProof* ProofManager::get_term_proof(const Term_* t) {
  auto it = term_cache_.find(t);
  if (it != term_cache_.end()) {
    return it->second;
  }
  ExternalProof* x = allocate(sizeof(ExternalProof));
  x->id_ = next_id_++;
  x->tagged_ = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t)) | 1u;
  term_cache_.insert({t, x});
  return x;
}

ExternalProof* ProofManager::export_conflict(proof::Proof* p, TermManager* tm, const std::vector<TheoryLit>& lits,
                                             const char* rule) {
  if (ExternalProof* done = find_in_cache(p)) {
    return done;
  }
  std::vector<ExternalProof*> children;
  for (TheoryLit l : lits) {
    const Term_* a = tlit_atom(l);
    children.push_back(get_term_proof(tlit_negated(l) ? tm->make_not(a) : a));
  }
  ExternalProof* x = new_ExternalProof(rule, children.size(), children.data());
  store_in_cache(p, x);
  return x;
}

void ProofManager::store_in_cache(proof::Proof* p, ExternalProof* x) {
  if (!p) {
    return;
  }
  if (proof_cache_.insert({p, x}).second) {
    proof::incref(p);
  }
}

// The leaves of a clause's literals that stand for atoms (the engine's own
// variables, labels and definitions, have none), and last, when given, the
// theory's record.
ExternalProof* ProofManager::export_clause(const char* rule, const dpll::Clause* clause, ExternalProof* last) {
  std::vector<ExternalProof*> kids;
  for (dpll::Lit l : *clause) {
    const Term_* atom = dpll_ ? dpll_->term_of_var(dpll::var(l)) : nullptr;
    if (!atom) {
      continue;
    }
    kids.push_back(get_term_proof(dpll::sign(l) ? mgr_->make_not(atom) : atom));
  }
  if (last) {
    kids.push_back(last);
  }
  return new_ExternalProof(rule, kids.size(), kids.data());
}

ExternalProof* ProofManager::get() {
  if (!root_) {
    return nullptr;
  }
  // Proofs of long searches are deep: an explicit stack, and a node may
  // stand on it more than once (a premise shared by several chains).
  std::vector<proof::Proof*> stack{root_.get()};
  std::vector<ExternalProof*> kids;
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    if (find_in_cache(n)) {
      stack.pop_back();
      continue;
    }
    if (auto* hyp = dynamic_cast<ClauseHyp*>(n)) {
      stack.pop_back();
      store_in_cache(n, export_clause("clause-hyp", hyp->clause(), nullptr));
    } else if (auto* chain = dynamic_cast<BooleanResolutionChain*>(n)) {
      const std::size_t height = stack.size();
      if (!find_in_cache(chain->start())) {
        stack.push_back(chain->start());
      }
      for (const auto& step : chain->steps()) {
        if (!find_in_cache(step.second)) {
          stack.push_back(step.second);
        }
      }
      if (stack.size() != height) {
        continue;
      }
      stack.pop_back();
      kids.assign(1, find_in_cache(chain->start()));
      for (const auto& step : chain->steps()) {
        // The pivot's sign is not exported: the leaf is the atom's.
        const Term_* atom = dpll_ ? dpll_->term_of_var(dpll::var(step.first)) : nullptr;
        if (!atom) {
          continue;
        }
        kids.push_back(get_term_proof(atom));
        kids.push_back(find_in_cache(step.second));
      }
      store_in_cache(n, new_ExternalProof("res-chain", kids.size(), kids.data()));
    } else if (auto* lemma = dynamic_cast<TheoryLemma*>(n)) {
      stack.pop_back();
      ExternalProof* theory = nullptr;
      if (theories_ && lemma->theory_proof()) {
        theory = theories_->get_external_proof(this, lemma->theory_proof());
      }
      store_in_cache(n, export_clause("theory-lemma", lemma->clause(), theory));
    } else {
      // The engine's refutations hold no other kind; a foreign node has
      // nothing to export and makes the whole proof have none.
      return nullptr;
    }
  }
  return find_in_cache(root_.get());
}

}  // namespace zolt
