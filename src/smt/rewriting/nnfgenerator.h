#ifndef ZOLT_REWRITING_NNFGENERATOR_H
#define ZOLT_REWRITING_NNFGENERATOR_H

// Negation normal form of the Boolean structure of a formula: equivalences
// eliminated (all of them, or all but the top-level conjuncts that define an
// uninterpreted constant), then negations pushed down to the atoms. Atoms are
// never entered.

#include "smt/terms/termmanager.h"
#include "smt/terms/theorylit.h"
#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt {

class NNFGenerator {
 public:
  explicit NNFGenerator(TermManager* mgr);
  NNFGenerator(const NNFGenerator&) = delete;
  NNFGenerator& operator=(const NNFGenerator&) = delete;

  // Full conversion: no equivalence is left.
  const Term_* operator()(const Term_* t) { return push_not(elim_iff<false>(t)); }
  // Partial conversion: an equivalence reached from the root through
  // conjunctions only, with an uninterpreted constant on one side, stays.
  const Term_* apply_partial(const Term_* t) { return push_not(elim_iff<true>(t)); }

  template <bool PARTIAL>
  const Term_* elim_iff(const Term_* t);
  const Term_* push_not(const Term_* t);

 private:
  bool is_connective(const Term_* t) const;

  TermManager* mgr_;
  // Keyed by the term with the polarity (negative set) in its low bit.
  hsh::HashMap<TheoryLit, const Term_*> neg_cache_;
  // Keyed by the term with the top-level-conjunct flag in its low bit: in
  // the partial pass a term's result depends on where it stands.
  hsh::HashMap<TheoryLit, const Term_*> elim_cache_;
  std::vector<const Term_*> stack_;
  std::vector<bool> flags_;
  std::vector<const Term_*> args_;
};

}  // namespace zolt

#endif
