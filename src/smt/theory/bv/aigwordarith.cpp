// The AIG word clausifier's comparators, over the comparison chains both
// bit-blasters share (wordcircuits.h), and its full adder: fixed cells
// per position, folded and shared by the graph's simplification and
// hashing.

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

}  // namespace zolt::bv
