// The AIG word clausifier's front to the bitwise and shift circuits both
// bit-blasters share (wordcircuits.h), built from AIG cells that fold and
// share through the graph's own simplification and hashing.

#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/wordkits.h"

namespace zolt::bv {

void AigWordClausifier::word_and(AigList& out, const AigList* a, const AigList* b) {
  AigGates k{this};
  circuits::and_into(k, out, *a, *b);
}

AigWordClausifier::AigList* AigWordClausifier::word_sr(const AigList* x, const AigList* s, bool arithmetic) {
  AigGates k{this};
  return circuits::shift_right(k, *x, *s, arithmetic);
}

AigWordClausifier::AigList* AigWordClausifier::word_sl(const AigList* x, const AigList* s) {
  AigGates k{this};
  return circuits::shift_left(k, *x, *s);
}

}  // namespace zolt::bv
