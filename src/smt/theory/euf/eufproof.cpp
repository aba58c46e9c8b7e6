// Equality proof nodes: what each one releases, and the deferred conflict
// that asks its solver for the proof.

#include "smt/theory/euf/eufproof.h"

#include "smt/theory/euf/eufsolver.h"

#include <utility>

namespace zolt::euf {

EqTrans::~EqTrans() {
  for (EqProof* p : steps) {
    proof::release(p);
  }
}

// An entry is null where the two arguments are identical, and it goes to release like the others.
EqCongr::~EqCongr() {
  for (EqProof* p : args) {
    proof::release(p);
  }
}

EqNeq::~EqNeq() { proof::release(proof); }

// With right set, the atom as a whole is the left side; otherwise an atom a = b yields its
// children a and b, and a missing child yields null.
const Term_* EqNeq::get_left() const {
  if (right) {
    return atom;
  }
  return atom->get_arity() > 0 ? atom->get_child(0) : nullptr;
}

const Term_* EqNeq::get_right() const {
  if (right) {
    return right;
  }
  return atom->get_arity() > 1 ? atom->get_child(1) : nullptr;
}

EqNumericNeq::~EqNumericNeq() { proof::release(proof); }

EqNumericRel::~EqNumericRel() {
  proof::release(proof_a);
  proof::release(proof_b);
}

EqConflict::EqConflict(Solver* s, const std::vector<const Term_*>& lits) : solver(s), literals(lits) {
  // front and back are undefined on an empty vector. Literals {a, b, c} become {c, b, a}.
  if (!literals.empty()) {
    std::swap(literals.front(), literals.back());
  }
}

// No swap here: lits {a, b} with lit c give {a, b, not c}.
EqConflict::EqConflict(Solver* s, const Term_* lit, const std::vector<const Term_*>& lits) : solver(s), literals(lits) {
  literals.push_back(s->get_term_manager()->make_not(lit));
}

// The result is not kept here, so each call asks the solver again.
EqProof* EqConflict::compute() { return solver->get_real_proof(this); }

}  // namespace zolt::euf
