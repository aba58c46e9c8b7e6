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

#include <cstdint>

#include <iosfwd>
#include <string>
#include <utility>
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
class TheoryLemma;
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
  struct Lit_hash {
    uint64_t operator()(int l) const { return static_cast<uint64_t>(static_cast<uint32_t>(l)); }
  };
  using LitSet = hsh::HashSet<int, Lit_hash>;
  using LitSets = hsh::HashMap<proof::Proof*, LitSet>;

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

  // Aids for checking a partial interpolant by hand; nothing above calls
  // them.
  LitSet get_lit_set(const dpll::Clause& clause) const;
  // The resolvent of the chain over the premises' sets (a premise without
  // one counts as empty and gets an empty entry).
  LitSet get_resolution(dpll::proof::BooleanResolutionChain* chain, LitSets& sets) const;
  // The conjunctions of the A clauses and of the B clauses under the chain.
  std::pair<const Term_*, const Term_*> get_AB(dpll::proof::BooleanResolutionChain* chain) const;
  // Writes res_a.NNNN.smt and res_b.NNNN.smt into dir, two formulas that
  // are unsatisfiable when itp is a correct partial interpolant of the
  // chain; files are never opened through a link or over an existing one.
  void debug_dump_res_check(const std::string& dir, const Term_* a, const Term_* b,
                            dpll::proof::BooleanResolutionChain* chain, LitSets& sets, const Term_* itp) const;
  void dump_lit_set(const LitSet& set) const;
  void dump_lit_set(const LitSet& set, std::ostream& out) const;
  void debug_dump_contra_check(dpll::proof::TheoryLemma*, const Term_*) const {}

 private:
  bool is_btpoint(int var) const;
  // The atom of a variable, null for none.
  const Term_* atom_of(int var) const;
  bool is_ie_local_root(dpll::proof::BooleanResolutionChain* chain) const;
  const Term_* hyp_interpolant(dpll::proof::ClauseHyp* hyp) const;
  const Term_* chain_interpolant(dpll::proof::BooleanResolutionChain* chain) const;
  void release_split_proofs();
  const Term_* pin_common_literals(dpll::proof::TheoryLemma* lemma, const Term_* j) const;

  DpllSolver* solver;
  TheoryManager* theory_manager;
  AtomClassifier* classifier;
  Algorithm algorithm = MCMILLAN;
  hsh::HashMap<proof::Proof*, const Term_*> cache;
  std::vector<proof::Proof*> split_proofs;
};

// Creates path afresh, never through a symbolic link nor over an existing
// file, and writes text into it. Gives the failure's text, empty on success.
std::string write_new_file(const std::string& path, const std::string& text);

}  // namespace zolt::itp

#endif
