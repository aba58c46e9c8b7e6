#ifndef ZOLT_DPLL_DPLLCLAUSE_H
#define ZOLT_DPLL_DPLLCLAUSE_H

// Literals, truth values and the clause record of the CDCL engine. A clause
// is one block of 32-bit words: size and LBD, the literals inline, then the
// identity, the reference count with the learnt and theory bits, the
// activity or abstraction, and optionally the two preprocessor words.

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace zolt {

// One-byte truth value; any value with bit 1 set counts as unassigned.
typedef uint8_t lbool;
constexpr lbool l_True = 0;
constexpr lbool l_False = 1;
constexpr lbool l_Undef = 2;

inline bool is_undef(lbool b) { return (b & 2) != 0; }

namespace dpll {

// 2 * variable + sign (sign 1 = negative).
typedef int32_t Lit;
constexpr Lit lit_Undef = -2;
constexpr Lit lit_Error = -1;

inline Lit mk_lit(int var, bool negative = false) { return 2 * var + (negative ? 1 : 0); }
inline int var(Lit p) { return p >> 1; }
inline bool sign(Lit p) { return (p & 1) != 0; }
inline Lit neg(Lit p) { return p ^ 1; }

constexpr uint32_t MAX_CLAUSE_SIZE = 16777215;

class Clause {
 public:
  uint32_t size() const { return header_ & 0xFFFFFFu; }
  uint32_t lbd() const { return header_ >> 24; }
  void set_lbd(uint32_t l) { header_ = (header_ & 0xFFFFFFu) | ((l > 255 ? 255 : l) << 24); }

  Lit& operator[](uint32_t i) { return lits()[i]; }
  Lit operator[](uint32_t i) const { return lits()[i]; }
  Lit* begin() { return lits(); }
  Lit* end() { return lits() + size(); }
  const Lit* begin() const { return lits(); }
  const Lit* end() const { return lits() + size(); }

  bool has_extra() const { return (body_[size()] & 1u) != 0; }
  // Signed: the placeholder clause reads -1.
  int32_t id() const { return static_cast<int32_t>(body_[size()]) >> 1; }

  uint32_t ref_count() const { return body_[size() + 1] & 0x3FFFFFFFu; }
  void inc_ref() { ++body_[size() + 1]; }
  // Drops one reference; true when none is left.
  bool dec_ref() { return (--body_[size() + 1] & 0x3FFFFFFFu) == 0; }
  bool learnt() const { return (body_[size() + 1] >> 30) & 1u; }
  bool theory() const { return (body_[size() + 1] >> 31) & 1u; }
  void set_theory(bool t) {
    uint32_t& w = body_[size() + 1];
    w = t ? (w | 0x80000000u) : (w & 0x7FFFFFFFu);
  }

  float activity() const {
    float f;
    std::memcpy(&f, &body_[size() + 2], sizeof f);
    return f;
  }
  void set_activity(float f) { std::memcpy(&body_[size() + 2], &f, sizeof f); }
  uint32_t abstraction() const { return body_[size() + 2]; }
  // Recomputes the abstraction, leaving out the guard variable (-1: none).
  void calc_abstraction(int guard_var = -1);

  // Only with has_extra().
  uint32_t prep_state() const { return body_[size() + 3] & 0x3FFFFFFFu; }
  void set_prep_state(uint32_t s) { body_[size() + 3] = (body_[size() + 3] & 0x80000000u) | s; }
  bool gather_mark() const { return (body_[size() + 3] >> 31) != 0; }
  void set_gather_mark(bool m) { body_[size() + 3] = (body_[size() + 3] & 0x7FFFFFFFu) | (m ? 0x80000000u : 0u); }
  int32_t guard_var() const { return static_cast<int32_t>(body_[size() + 4]); }
  void set_guard_var(int32_t v) { body_[size() + 4] = static_cast<uint32_t>(v); }

  // Takes out literal i in place: the later literals and the trailing
  // words move down one word; the block keeps its allocation.
  void remove_lit_at(uint32_t i) {
    const uint32_t n = size();
    const uint32_t trailing = has_extra() ? 5 : 3;
    std::memmove(&body_[i], &body_[i + 1], (n - i - 1 + trailing) * sizeof(uint32_t));
    header_ = (header_ & 0xFF000000u) | (n - 1);
  }

  // Number of 32-bit words of a record.
  static std::size_t words(uint32_t n, bool extra) { return n + (extra ? 6 : 4); }

 private:
  friend Clause* Clause_new(bool, int, const std::vector<Lit>&, bool, bool);
  Lit* lits() { return reinterpret_cast<Lit*>(body_); }
  const Lit* lits() const { return reinterpret_cast<const Lit*>(body_); }

  uint32_t header_;
  uint32_t body_[];  // the literals, then the trailing words
};

// A new record with one reference; throws zolt::Exception past the maximum
// size and std::bad_alloc when memory runs out.
Clause* Clause_new(bool extended, int id, const std::vector<Lit>& lits, bool learnt, bool theory);
// Drops one reference and frees the record when none is left.
void Clause_release(Clause* c);

std::ostream& operator<<(std::ostream& out, const Clause& c);

// Prints a literal as the variable number, "~" before it when negative.
struct LitPrinter {
  Lit lit;
};
inline LitPrinter lit_out(Lit p) { return LitPrinter{p}; }
std::ostream& operator<<(std::ostream& out, LitPrinter p);

}  // namespace dpll
}  // namespace zolt

#endif
