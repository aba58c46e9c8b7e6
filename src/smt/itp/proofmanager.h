#ifndef ZOLT_ITP_PROOFMANAGER_H
#define ZOLT_ITP_PROOFMANAGER_H

// Exported proofs: records with an id, either the leaf of a term or a rule
// name with its children, each one block from the C allocator; and the
// manager that exports the engine's proof into them, owns them all and
// holds a reference on every proof node it has a record for. The theory
// manager and the theory solvers export their own steps through it.

#include "smt/dpll/theorysolver.h"
#include "smt/itp/proof.h"
#include "smt/terms/utils/hashtable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolt {

class DpllSolver;
class Term_;
class TermManager;
class TheoryManager;
namespace dpll {
class Clause;
}

// Laid out as id, tagged word, then for rule records only the name and the
// children inline. The tagged word is the term's address with bit 0 set for
// a leaf, the arity shifted left by one for a rule record.
class ExternalProof {
 public:
  ExternalProof() = delete;
  ExternalProof(const ExternalProof&) = delete;
  ExternalProof& operator=(const ExternalProof&) = delete;

  uint64_t get_id() const { return id_; }
  bool is_term() const { return (tagged_ & 1u) != 0; }
  const Term_* get_term() const {
    return is_term() ? reinterpret_cast<const Term_*>(static_cast<uintptr_t>(tagged_ & ~uint64_t(1))) : nullptr;
  }
  const char* get_name() const { return is_term() ? nullptr : tail()->name; }
  std::size_t get_arity() const { return is_term() ? 0 : static_cast<std::size_t>(tagged_ >> 1); }
  ExternalProof* get_child(std::size_t i) const { return i < get_arity() ? tail()->children[i] : nullptr; }

 private:
  friend class ProofManager;
  struct Tail {
    const char* name;
    ExternalProof* children[1];
  };
  const Tail* tail() const { return reinterpret_cast<const Tail*>(this + 1); }
  Tail* tail() { return reinterpret_cast<Tail*>(this + 1); }

  uint64_t id_;
  uint64_t tagged_;
};

class ProofManager {
 public:
  // Takes a reference on root (which may be null: a manager that only
  // serves theory exports).
  ProofManager(TermManager* mgr, DpllSolver* dpll, TheoryManager* theories, proof::Proof* root);
  ~ProofManager();
  ProofManager(const ProofManager&) = delete;
  ProofManager& operator=(const ProofManager&) = delete;

  // The record of the root, exported on first call; null without a root.
  ExternalProof* get();
  // A rule record; name is not copied and must outlive the manager.
  ExternalProof* new_ExternalProof(const char* name, std::size_t n, ExternalProof* const* children);
  // The one leaf of t in this manager.
  ExternalProof* get_term_proof(const Term_* t);
  ExternalProof* find_in_cache(const proof::Proof* p) const {
    auto it = proof_cache_.find(p);
    return it == proof_cache_.end() ? nullptr : it->second;
  }
  // Takes a reference on p, so that its record stays meaningful after the
  // owner of p lets it go. Only for a node without a record.
  void store_in_cache(proof::Proof* p, ExternalProof* x);
  // The record of a theory conflict p over literals of tm's terms: the rule
  // with each literal's term record as a child, made once per node.
  ExternalProof* export_conflict(proof::Proof* p, TermManager* tm, const std::vector<TheoryLit>& lits,
                                 const char* rule);

  std::size_t num_records() const { return records_.size(); }
  uint64_t next_id() const { return next_id_; }

 private:
  ExternalProof* allocate(std::size_t bytes);
  ExternalProof* export_clause(const char* rule, const dpll::Clause* clause, ExternalProof* last);

  TermManager* mgr_;
  DpllSolver* dpll_;
  TheoryManager* theories_;
  proof::Held<> root_;
  uint64_t next_id_ = 1;
  hsh::HashMap<const proof::Proof*, ExternalProof*> proof_cache_;
  hsh::HashMap<const Term_*, ExternalProof*> term_cache_;
  std::vector<ExternalProof*> records_;
};

}  // namespace zolt

#endif
