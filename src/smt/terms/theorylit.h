#ifndef ZOLT_TERMS_THEORYLIT_H
#define ZOLT_TERMS_THEORYLIT_H

// A theory literal in one word: the atom's term pointer with the negation
// in bit 0, shared by the theory solvers and the rewritings that key their
// caches by a term and a polarity.

#include "smt/terms/term.h"

#include <cstdint>

namespace zolt {

// Terms are at least 2-byte aligned, so the bit is free.
typedef uintptr_t TheoryLit;
constexpr TheoryLit tlit_Undef = 0;

inline TheoryLit mk_tlit(const Term_* atom, bool negated = false) {
  return reinterpret_cast<uintptr_t>(atom) | (negated ? 1u : 0u);
}
inline const Term_* tlit_atom(TheoryLit l) { return reinterpret_cast<const Term_*>(l & ~uintptr_t(1)); }
inline bool tlit_negated(TheoryLit l) { return (l & 1u) != 0; }
inline TheoryLit tlit_neg(TheoryLit l) { return l ^ 1u; }

}  // namespace zolt

#endif
