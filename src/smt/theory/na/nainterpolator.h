#ifndef ZOLT_NA_NAINTERPOLATOR_H
#define ZOLT_NA_NAINTERPOLATOR_H

// Partial interpolants of non-linear and transcendental lemmas: a lemma is
// valid in the theory, so its interpolant depends only on the side of its
// atoms: false when all are A-local or shared, true when all are B-local;
// a lemma that mixes A-local and B-local atoms cannot be coloured.

#include "smt/terms/utils/exception.h"
#include "smt/theory/na/axioms.h"

#include <string>

namespace zolt {

class TermManager;
namespace itp {
class TheoryAtomClassifier;
}

namespace na {

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  explicit Interpolator(TermManager* mgr) : mgr_(mgr) {}

  const Term_* get_interpolant(itp::TheoryAtomClassifier* c, const NaProof* proof);
  const Term_* get_trivial_interpolant(itp::TheoryAtomClassifier* c, const Clause& clause);

 private:
  TermManager* mgr_;
};

}  // namespace na
}  // namespace zolt

#endif
