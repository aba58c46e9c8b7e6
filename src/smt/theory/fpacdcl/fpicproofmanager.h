#ifndef ZOLT_FPACDCL_FPICPROOFMANAGER_H
#define ZOLT_FPACDCL_FPICPROOFMANAGER_H

// The proofs of the interval search: literals over bounds, the proof nodes
// (hypotheses, lemmas valid in floating-point arithmetic, resolution chains)
// and the manager that keeps the proof of every constraint, assembles the
// chain of each conflict analysis and shares equal lemmas.

#include "smt/dpll/theorysolver.h"
#include "smt/itp/proof.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class TermManager;

namespace fp {

struct FpBoundElement;
class FpConstraint;
class FpTLitConstraint;
class FpIntervalDomain;

// With var: var >= the value of the numeral in lit (bit 0: negated), in the
// packed order. With var null: lit is a theory literal.
struct FpBoundLit {
  const Term_* var;
  uintptr_t lit;

  bool operator==(const FpBoundLit& o) const { return var == o.var && lit == o.lit; }
  bool operator!=(const FpBoundLit& o) const { return !(*this == o); }
  bool negated() const { return (lit & 1u) != 0; }
  FpBoundLit negation() const { return FpBoundLit{var, lit ^ uintptr_t(1)}; }
  const Term_* lit_term() const { return reinterpret_cast<const Term_*>(lit & ~uintptr_t(1)); }

  // The literal over IEEE comparisons: NaN bounds nothing, at +0 the
  // disequality to -0 is added, at -0 both zeros are in.
  TheoryLit to_lit(TermManager* mgr) const;
  std::string to_str() const;
  std::string to_term_str() const;
};

inline constexpr FpBoundLit boundlit_Undef{nullptr, 0};

// The order of literals inside a lemma: negated first, then by value term
// on one var, theory literals before bounds, then by var id.
bool Lemma_lt(const FpBoundLit& a, const FpBoundLit& b);

class FpIntervalProof : public proof::Proof {
 public:
  ~FpIntervalProof() override;
  virtual void debug_dump_rec(std::ostream& out, int indent, bool as_terms) const;
  // On standard output at indentation 0.
  void debug_dump(bool as_terms) const;
};

class FpIntervalHyp : public FpIntervalProof {
 public:
  explicit FpIntervalHyp(TheoryLit l) : lit(l) {}
  ~FpIntervalHyp() override;
  void debug_dump_rec(std::ostream& out, int indent, bool as_terms) const override;

  TheoryLit lit;
};

class FpIntervalLemma : public FpIntervalProof {
 public:
  explicit FpIntervalLemma(std::vector<FpBoundLit> l) : lits(std::move(l)) {}
  ~FpIntervalLemma() override;
  void debug_dump_rec(std::ostream& out, int indent, bool as_terms) const override;

  std::vector<FpBoundLit> lits;
};

using FpProofStep = std::pair<FpBoundLit, FpIntervalProof*>;

// Holds one reference to first and to every premise of the chain.
class FpIntervalRes : public FpIntervalProof {
 public:
  FpIntervalRes(FpIntervalProof* f, std::vector<FpProofStep> c) : first(f), chain(std::move(c)) {}
  ~FpIntervalRes() override;
  void debug_dump_rec(std::ostream& out, int indent, bool as_terms) const override;

  FpIntervalProof* first;
  std::vector<FpProofStep> chain;
};

struct Lemma_hash_eq {
  uint64_t operator()(const FpIntervalLemma* l) const;
  bool operator()(const FpIntervalLemma* a, const FpIntervalLemma* b) const;
};

class FpIntervalProofManager {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
    ~error() override;
  };

  FpIntervalProofManager(TermManager* mgr, FpIntervalDomain* domain);
  virtual ~FpIntervalProofManager();
  FpIntervalProofManager(const FpIntervalProofManager&) = delete;
  FpIntervalProofManager& operator=(const FpIntervalProofManager&) = delete;

  FpBoundLit make_pivot_lit(FpBoundElement const* const& e, bool negate);
  // not p or q; a new reference for the caller.
  FpIntervalLemma* new_tlemma(FpBoundElement const* const& p, FpBoundElement const* const& q);
  // not c, not premises, q (nothing for bottom); a new reference.
  FpIntervalLemma* new_tlemma(FpBoundElement const* const& q, const std::vector<FpBoundElement const*>& premises,
                              const FpTLitConstraint* c);
  // Takes over the caller's references to first and second.
  FpIntervalProof* new_res(FpIntervalProof* first, FpBoundLit pivot, FpIntervalProof* second);

  void set_proof(const FpConstraint& c);
  // No reference added; a constraint without proof is refused.
  FpIntervalProof* get_proof(const FpConstraint* c);

  void begin_proof();
  void add_res_proof(std::size_t pos, FpBoundElement const* const& p, FpBoundElement const* const& q,
                     const FpConstraint& reason, const std::vector<FpBoundElement const*>& premises);
  void add_marking_proof(std::size_t pos, FpBoundElement const* const& p, FpBoundElement const* const& q);
  // Refused with no step recorded.
  void end_proof();

  // p, implied by q on the same term and direction, leaves the clause being
  // learned: current is resolved with not p or q. Either element may be a
  // temporary that dies with the call: nothing keeps the pointers.
  virtual void notify_redundant(FpBoundElement const* const& p, FpBoundElement const* const& q);

  void set_unsat_proof();
  FpIntervalProof* get_unsat_proof() { return unsat_proof; }

  void debug_dump_proof(FpIntervalProof* p, std::ostream& out, int indent);
  void debug_dump_proof(FpIntervalProof* p);
  // Whether root derives expected (the empty clause when null); prints the
  // difference on standard output when not.
  bool debug_check_unsat_proof(FpIntervalProof* root, std::vector<FpBoundLit>* expected);
  static void debug_sort_for_check(std::vector<FpBoundLit>& lits);
  // Writes every lemma below root as a query "iclemma_<i>.smt2" into dir,
  // unsatisfiable exactly when the lemma is valid. The files are created
  // new (an existing file or link is refused); answers the count written.
  std::size_t debug_dump_lemmas(FpIntervalProof* root, const std::string& dir);

  TermManager* const manager;
  FpIntervalDomain* const domain;
  std::vector<FpProofStep> chain;
  hsh::HashMap<std::size_t, std::vector<FpProofStep>> pending;
  hsh::HashSet<FpIntervalProof*> marked;
  hsh::HashMap<const FpConstraint*, FpIntervalProof*> proofs;
  FpIntervalProof* current;
  FpIntervalProof* unsat_proof;
  hsh::HashSet<FpIntervalLemma*, Lemma_hash_eq, Lemma_hash_eq> lemmas;

 protected:
  // For a listener of the domain's redundancy removal that builds no proof.
  FpIntervalProofManager();

 private:
  FpIntervalLemma* hash_cons(FpIntervalLemma* l);
  void release_steps(std::vector<FpProofStep>& steps);
};

}  // namespace fp
}  // namespace zolt

#endif
