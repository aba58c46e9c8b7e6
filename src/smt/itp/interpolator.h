#ifndef ZOLT_ITP_INTERPOLATOR_H
#define ZOLT_ITP_INTERPOLATOR_H

// Craig interpolants of the A and B groups of a refutation, computed over
// the engine's resolution proof bottom-up: clause hypotheses by projection
// onto the variables of one colour, resolution chains by combining their
// premises per pivot colour under McMillan's, the symmetric or the inverse
// McMillan system, theory lemmas by their theories, and ie-local subproofs
// through split theory lemmas.

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <string>
#include <vector>

namespace zolt {
class DpllSolver;
class Term_;
class TheoryManager;
namespace proof {
class Proof;
}
namespace dpll {
class Clause;
namespace proof {
class ClauseHyp;
class BooleanResolutionChain;
}  // namespace proof
}  // namespace dpll
}  // namespace zolt

namespace zolt::itp {

class AtomClassifier;

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  enum Color { COLOR_NONE = 0, COLOR_A = 1, COLOR_B = 2, COLOR_AB = 3 };
  enum Algorithm { MCMILLAN = 0, SYMMETRIC = 1, MCMILLAN_PRIME = 2 };

  // The classifier's A groups must be chosen before a query.
  Interpolator(DpllSolver* solver, TheoryManager* theory_manager, AtomClassifier* classifier);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  const Term_* get_interpolant(proof::Proof* root, Algorithm algorithm);

  Color color(int var) const;
  Color color_mcmillan(int var) const;
  Color color_symmetric(int var) const;
  Color color_mcmillan_prime(int var) const;
  static bool leq(Color c1, Color c2) { return c1 == c2 || c1 == COLOR_NONE || c2 == COLOR_AB; }
  static Color join(Color c1, Color c2);
  static Color meet(Color c1, Color c2);
  const Term_* get_projection(dpll::proof::ClauseHyp* hyp, Color c) const;
  const Term_* get_term(const dpll::Clause& clause) const;
  const Term_* find_in_cache(proof::Proof* p) const;
  void store_in_cache(proof::Proof* p, const Term_* t);
  // The partial interpolant of an ie-local subproof rooted at the chain.
  const Term_* get_ie_local_interpolant(dpll::proof::BooleanResolutionChain* chain);

 private:
  bool is_btpoint(int var) const;
  // The atom of a variable, null for none.
  const Term_* atom_of(int var) const;
  bool is_ie_local_root(dpll::proof::BooleanResolutionChain* chain) const;
  const Term_* hyp_interpolant(dpll::proof::ClauseHyp* hyp) const;
  const Term_* chain_interpolant(dpll::proof::BooleanResolutionChain* chain) const;
  void release_split_proofs();

  DpllSolver* solver;
  TheoryManager* theory_manager;
  AtomClassifier* classifier;
  Algorithm algorithm = MCMILLAN;
  hsh::HashMap<proof::Proof*, const Term_*> cache;
  std::vector<proof::Proof*> split_proofs;
};

}  // namespace zolt::itp

#endif
