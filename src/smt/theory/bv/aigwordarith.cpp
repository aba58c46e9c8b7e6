// The AIG word clausifier's arithmetic cells, its comparison chains and
// full adder, and its front to the adders, multipliers and dividers both
// bit-blasters share (wordcircuits.h). Fixed cells per position; the
// graph's simplification and hashing do the folding.

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/wordkits.h"

namespace zolt::bv {

using Aig = AigManager::Aig;
using AigList = AigWordClausifier::AigList;

// ==== Comparators ====

AigList* AigWordClausifier::word_ult(const AigList* a, const AigList* b) {
  AigGates k{this};
  return copy({circuits::less(k, *a, *b, true, k.none())});
}

AigList* AigWordClausifier::word_ule(const AigList* a, const AigList* b) {
  AigGates k{this};
  return copy({circuits::less(k, *a, *b, false, k.none())});
}

// ==== Adders ====

void AigWordClausifier::full_adder(Aig& sum, Aig& carry, Aig x, Aig y, Aig cin) {
  if (logging(3)) {
    log(3) << "full adder " << endlog;
  }
  const Aig p = aig_xor(x, y);
  const Aig q = aig_manager_.aig_and(p, cin);
  const Aig g = aig_manager_.aig_and(x, y);
  carry = aig_not(aig_manager_.aig_and(aig_not(g), aig_not(q)));
  sum = aig_xor(p, cin);
}

// ==== Fronts to the circuits both bit-blasters share ====

AigList* AigWordClausifier::word_add(const AigList* a, const AigList* b) {
  AigGates k{this};
  return circuits::add(k, *a, *b);
}

AigList* AigWordClausifier::word_neg(const AigList* a) {
  AigGates k{this};
  return circuits::negate(k, *a);
}

void AigWordClausifier::word_udiv_simple(const AigList* a, const AigList* b, AigList* q, AigList* r) {
  AigGates k{this};
  circuits::udiv(k, *a, *b, *q, *r);
}

void AigWordClausifier::word_sdiv_simple(const AigList* a, const AigList* b, AigList* q, AigList* r) {
  AigGates k{this};
  circuits::sdiv(k, *a, *b, *q, *r);
}

void AigWordClausifier::word_div_complete_semantics(const AigList* b, AigList* res) {
  AigGates k{this};
  circuits::div_complete_semantics(k, *b, *res);
}

}  // namespace zolt::bv
