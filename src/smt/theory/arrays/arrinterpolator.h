// Interpolants of array lemmas: a constant when all the lemma's atoms lie on
// one side, else equality-substitution interpolation of its negation split
// into A and B facts.
#ifndef ZOLT_THEORY_ARRAYS_ARRINTERPOLATOR_H
#define ZOLT_THEORY_ARRAYS_ARRINTERPOLATOR_H

#include "smt/dpll/theorysolver.h"
#include "smt/terms/utils/exception.h"

#include <string>
#include <vector>

namespace zolt {

namespace itp {
class TheoryAtomClassifier;
}
namespace proof {
class Proof;
}

namespace arr {

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  explicit Interpolator(TermManager* mgr) : mgr(mgr) {}
  ~Interpolator() {}

  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p);
  const Term_* get_trivial_interpolant(itp::TheoryAtomClassifier* classifier, const std::vector<TheoryLit>& lits);
  const Term_* get_trivial_interpolant(itp::TheoryAtomClassifier* classifier, const Term_* atom1, const Term_* atom2);

 private:
  TermManager* mgr;
};

}  // namespace arr
}  // namespace zolt

#endif
