#ifndef ZOLT_BV_BVLIT_H
#define ZOLT_BV_BVLIT_H

// Bit literals of the bit-blasters: a signed integer naming a SAT variable
// (offset by 2, negative for the negated literal) or one of the constants
// true (1), false (-1) and unknown (0). A word is a vector of them, bit 0 at
// index 0.

#include "smt/dpll/dpllclause.h"

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace zolt::bv {

struct BvLit {
  int32_t lit = 0;

  constexpr BvLit() = default;
  constexpr explicit BvLit(int32_t v) : lit(v) {}

  constexpr BvLit operator-() const { return BvLit(-lit); }
  friend constexpr bool operator==(BvLit a, BvLit b) { return a.lit == b.lit; }
  friend constexpr bool operator!=(BvLit a, BvLit b) { return a.lit != b.lit; }

  // True for l_true and l_false.
  constexpr bool is_constant() const { return lit == 1 || lit == -1; }
  // A literal and its negation sum to 0.
  constexpr bool complements(BvLit o) const { return lit + o.lit == 0; }
  // The SAT variable of a literal that names one.
  int var() const { return std::abs(lit) - 2; }
};

inline constexpr BvLit l_undef{0};
inline constexpr BvLit l_true{1};
inline constexpr BvLit l_false{-1};

// The positive literal of SAT variable v.
inline BvLit lit_of_var(int v) { return BvLit(v + 2); }

// The engine literal of a literal that names a variable.
inline dpll::Lit engine_lit(BvLit l) { return dpll::mk_lit(l.var(), l.lit < 0); }

// "?", "T", "F", or the variable number after "~" when negated.
std::ostream& operator<<(std::ostream& out, BvLit l);
// Most significant bit first: "[ ~4, 3 ]".
std::ostream& operator<<(std::ostream& out, const std::vector<BvLit>& word);

}  // namespace zolt::bv

#endif
