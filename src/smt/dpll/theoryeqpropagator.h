#ifndef ZOLT_DPLL_THEORYEQPROPAGATOR_H
#define ZOLT_DPLL_THEORYEQPROPAGATOR_H

// Equalities exchanged between theory solvers without the Boolean engine:
// the equality value, the broadcaster that delivers one solver's equalities
// to all the others (queueing them while the solvers backtrack), and the
// canonical atom of an equality between two interface terms.

#include "smt/dpll/theorysolver.h"

#include <string>
#include <utility>
#include <vector>

namespace zolt {

namespace dpll::proof {
class TheoryProof;
}

class TheoryEq {
 public:
  TheoryEq(const Term_* lhs, const Term_* rhs) : lhs_(lhs), rhs_(rhs) {}
  virtual ~TheoryEq();

  // Appends the literals implying the equality and, when proof is not
  // null, stores its proof there. The base equality cannot explain itself.
  virtual bool explain(std::vector<TheoryLit>& lits, dpll::proof::TheoryProof** proof);
  // A plain equality of the same two terms, the one with the smaller
  // identifier first.
  virtual TheoryEq* new_copy() const;
  // Every owner releases an equality this way.
  virtual void destroy();

  const Term_* lhs() const { return lhs_; }
  const Term_* rhs() const { return rhs_; }
  // "Teq(= lhs rhs)" with both terms in full.
  std::string to_str() const;

 protected:
  const Term_* lhs_;
  const Term_* rhs_;
};

class TheoryEqPropagator {
 public:
  TheoryEqPropagator() = default;
  ~TheoryEqPropagator();
  TheoryEqPropagator(const TheoryEqPropagator&) = delete;
  TheoryEqPropagator& operator=(const TheoryEqPropagator&) = delete;

  void subscribe(TheorySolver* s);
  // Removes the first occurrence; nothing when absent.
  void unsubscribe(TheorySolver* s);
  // Delivers eq (still owned by the caller) to every subscriber but the
  // source, or queues a copy while held or while older ones wait. False:
  // a receiver became inconsistent.
  bool propagate(TheorySolver* source, TheoryEq* eq);
  void hold();
  // Releases the hold and delivers the queue, including what receivers
  // propagate meanwhile. False: some delivery reported inconsistency.
  bool flush();

  bool held() const { return held_; }
  std::size_t queued() const { return queue_.size(); }
  const std::vector<TheorySolver*>& subscribers() const { return subscribers_; }

 private:
  std::vector<TheorySolver*> subscribers_;
  std::vector<std::pair<TheorySolver*, TheoryEq*>> queue_;
  bool held_ = false;
};

// The atom of a = b in canonical form: the same term for (a, b) and (b, a),
// true for a term with itself, true or false for two numerals, a numeral
// second against an uninterpreted term. Works whatever the term manager's
// simplification settings, and leaves them as they were.
const Term_* make_interface_equality(TermManager* tm, const Term_* a, const Term_* b);

}  // namespace zolt

#endif
