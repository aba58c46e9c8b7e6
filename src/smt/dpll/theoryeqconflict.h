#ifndef ZOLT_DPLL_THEORYEQCONFLICT_H
#define ZOLT_DPLL_THEORYEQCONFLICT_H

// The conflicts of a theory solver that takes equalities from the others
// and answers over their atoms: an equality that failed outright is the
// conflict through its explanation, and a conflict literal that stands for
// an assumed equality is replaced by the equality's explanation, with the
// equality and its proof recorded in a combination chain over the solver's
// own proof. Also the copies of the assumed equalities, dropped on
// backjump.

#include "smt/dpll/theorycombinationproof.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/terms/utils/hashtable.h"

#include <cstddef>
#include <vector>

namespace zolt {

// The copy of the assumed equality behind each literal that stands for one.
using TheoryEqMap = hsh::HashMap<TheoryLit, TheoryEq*>;

// Destroys the copies past the first n, newest first, and the entries of
// map (by the literal of a copy's interface-equality atom in tm) that name
// them.
void drop_assumed_eqs(std::vector<TheoryEq*>& eqs, std::size_t n, TheoryEqMap& map, TermManager* tm);

class TheoryEqConflict {
 public:
  TheoryEqConflict() = default;
  ~TheoryEqConflict();
  TheoryEqConflict(const TheoryEqConflict&) = delete;
  TheoryEqConflict& operator=(const TheoryEqConflict&) = delete;

  // Records a copy of eq as the failed equality, unless one is pending
  // already; false, for the caller to answer.
  bool fail(const TheoryEq* eq);
  bool failed() const { return failed_ != nullptr; }
  // Forgets the failed equality pending, if any (a backjump past it).
  void drop_failed();
  // Starts a conflict, the last one's proof released. With a failed
  // equality pending, its explanation goes to out (its proof, with proofs,
  // is the conflict's) and the answer is true: the conflict is complete.
  bool start(std::vector<TheoryLit>& out, bool proofs);
  // The solver's own proof of the conflict being made (one reference,
  // taken over; null without proofs), the chain's base when an equality
  // is explained.
  void set_own_proof(TheorySolver* solver, proof::Proof* own);
  // Appends l to out, or the explanation of the equality eqs names for it
  // when it has one, recorded with its proof in the chain.
  void append(TheoryLit l, const TheoryEqMap& eqs, std::vector<TheoryLit>& out);
  // Appends the explanation of eq to out, recorded with its proof in the
  // chain; false, out untouched, when eq has none.
  bool append_explained(TheoryEq* eq, std::vector<TheoryLit>& out);
  // The proof of the last conflict, one reference for the caller.
  proof::Proof* take_proof();

 private:
  // The failed equality pending (owned copy), null without one.
  TheoryEq* failed_ = nullptr;
  // The proof of the last conflict (one reference, owned), null without
  // proofs or once taken.
  proof::Proof* proof_ = nullptr;
  // Of the conflict being made: whether proofs are asked, the solver and
  // its own proof, and the chain once an equality was explained (the
  // chain is proof_ then).
  bool proofs_ = false;
  TheorySolver* solver_ = nullptr;
  proof::Proof* own_ = nullptr;
  proof::TheoryCombinationChain* chain_ = nullptr;
  // The explanation of one equality.
  std::vector<TheoryLit> scratch_;
};

}  // namespace zolt

#endif
