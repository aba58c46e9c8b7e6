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
  if (logging(3)) {
    log(3) << "wordt ult " << endlog;
  }
  if (logging(4)) {
    log(4) << list_str(*a) << " < " << list_str(*b) << endlog;
  }
  TELD_ASSERT(a->size() == b->size());
  Aig w = aig_manager_.aig_false();
  for (std::size_t i = 0; i < a->size(); ++i) {
    w = aig_manager_.aig_ite(aig_manager_.aig_iff((*a)[i], (*b)[i]), w, (*b)[i]);
  }
  return copy({w});
}

AigList* AigWordClausifier::word_ule(const AigList* a, const AigList* b) {
  if (logging(3)) {
    log(3) << "word_ule " << endlog;
  }
  if (logging(4)) {
    log(4) << list_str(*a) << " <=u " << list_str(*b) << endlog;
  }
  TELD_ASSERT(a->size() == b->size());
  Aig w = aig_manager_.aig_true();
  for (std::size_t i = 0; i < a->size(); ++i) {
    w = aig_manager_.aig_ite(aig_manager_.aig_iff((*a)[i], (*b)[i]), w, (*b)[i]);
  }
  return copy({w});
}

void AigWordClausifier::word_ult(const Term_* term) {
  if (logging(3)) {
    log(3) << "word ult " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_ult(&arg(term, 0), &arg(term, 1)));
}

void AigWordClausifier::word_ule(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_ule B.." << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_ule(&arg(term, 0), &arg(term, 1)));
}

void AigWordClausifier::word_signed_compare(const Term_* term, bool strict) {
  const AigList& a = arg(term, 0);
  const AigList& b = arg(term, 1);
  if (logging(4) && strict) {
    log(4) << list_str(a) << " <s " << list_str(b) << endlog;
  }
  const Aig sa = a.back();
  const Aig sb = b.back();
  // Words of equal sign compare as unsigned words; otherwise the negative
  // one is below.
  AigList* r = strict ? word_ult(&a, &b) : word_ule(&a, &b);
  (*r)[0] = aig_manager_.aig_ite(aig_manager_.aig_iff(sa, sb), (*r)[0], sa);
  add_to_cache(term, r);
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
