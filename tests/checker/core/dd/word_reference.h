// C++ two's-complement reference of the word operations on w-bit values
// (w at most 8), and bit-parallel truth values over every assignment of up
// to 10 variables (one bit per assignment) with a failure mark.
#ifndef TELD_TESTS_CHECKER_CORE_DD_WORD_REFERENCE_H
#define TELD_TESTS_CHECKER_CORE_DD_WORD_REFERENCE_H

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

namespace wordref {

constexpr int kMaxAssignments = 1024;
typedef std::bitset<kMaxAssignments> Lanes;

// A truth value per assignment, and where it is a failure instead.
struct Val {
  Lanes value;
  Lanes fail;
};

inline Lanes all_lanes() { return Lanes().set(); }

// Lanes where bit `bit` of the assignment number is set.
inline Lanes variable_lanes(int bit) {
  Lanes l;
  for (int n = 0; n < kMaxAssignments; n++) l[n] = ((n >> bit) & 1) != 0;
  return l;
}

inline Val constant(bool b) { return Val{b ? all_lanes() : Lanes(), Lanes()}; }
inline Val failure() { return Val{Lanes(), all_lanes()}; }
inline Val vnot(const Val& a) { return Val{~a.value, a.fail}; }
inline Val vand(const Val& a, const Val& b) { return Val{a.value & b.value, a.fail | b.fail}; }
inline Val vor(const Val& a, const Val& b) { return Val{a.value | b.value, a.fail | b.fail}; }
inline Val vxor(const Val& a, const Val& b) { return Val{a.value ^ b.value, a.fail | b.fail}; }
// Only the branch taken is looked at.
inline Val vite(const Val& c, const Val& t, const Val& e) {
  return Val{(c.value & t.value) | (~c.value & e.value), c.fail | (c.value & t.fail) | (~c.value & e.fail)};
}

inline std::uint64_t mask(int w) { return (std::uint64_t(1) << w) - 1; }
inline std::int64_t as_signed(std::uint64_t x, int w) {
  return (x >> (w - 1)) & 1 ? static_cast<std::int64_t>(x) - (std::int64_t(1) << w) : static_cast<std::int64_t>(x);
}
inline std::uint64_t as_bits(std::int64_t v, int w) { return static_cast<std::uint64_t>(v) & mask(w); }

// The expected word, or nothing where the operation fails.
typedef std::optional<std::uint64_t> Result;

enum class Op {
  kPlus,
  kMinus,
  kTimes,
  kUDiv,
  kUMod,
  kSDiv,
  kSMod,
  kULess,
  kULessEq,
  kUGreater,
  kUGreaterEq,
  kSLess,
  kSLessEq,
  kSGreater,
  kSGreaterEq,
  kEqual,
  kNotEqual,
  kAnd,
  kOr,
  kXor,
  kXnor,
  kImplies,
  kIff,
};

inline const char* name(Op op) {
  static const char* names[] = {"plus", "minus", "times", "udiv", "umod", "sdiv",    "smod", "ult",
                                "ule",  "ugt",   "uge",   "slt",  "sle",  "sgt",     "sge",  "eq",
                                "neq",  "and",   "or",    "xor",  "xnor", "implies", "iff"};
  return names[static_cast<int>(op)];
}

inline bool is_predicate(Op op) { return op >= Op::kULess && op <= Op::kNotEqual; }

inline Result reference(Op op, std::uint64_t x, std::uint64_t y, int w) {
  const std::int64_t sx = as_signed(x, w), sy = as_signed(y, w);
  switch (op) {
    case Op::kPlus:
      return (x + y) & mask(w);
    case Op::kMinus:
      return (x - y) & mask(w);
    case Op::kTimes:
      return (x * y) & mask(w);
    case Op::kUDiv:
      if (y == 0) return std::nullopt;
      return x / y;
    case Op::kUMod:
      if (y == 0) return std::nullopt;
      return x % y;
    case Op::kSDiv:
      if (y == 0) return std::nullopt;
      return as_bits(sx / sy, w);
    case Op::kSMod:
      if (y == 0) return std::nullopt;
      return as_bits(sx % sy, w);
    case Op::kULess:
      return x < y;
    case Op::kULessEq:
      return x <= y;
    case Op::kUGreater:
      return x > y;
    case Op::kUGreaterEq:
      return x >= y;
    case Op::kSLess:
      return sx < sy;
    case Op::kSLessEq:
      return sx <= sy;
    case Op::kSGreater:
      return sx > sy;
    case Op::kSGreaterEq:
      return sx >= sy;
    case Op::kEqual:
      return x == y;
    case Op::kNotEqual:
      return x != y;
    case Op::kAnd:
      return x & y;
    case Op::kOr:
      return x | y;
    case Op::kXor:
      return x ^ y;
    case Op::kXnor:
      return ~(x ^ y) & mask(w);
    case Op::kImplies:
      return (~x | y) & mask(w);
    case Op::kIff:
      return ~(x ^ y) & mask(w);
  }
  return std::nullopt;
}

enum class Shift { kLeft, kURight, kSRight, kLRotate, kRRotate };

inline const char* name(Shift s) {
  static const char* names[] = {"lshift", "urshift", "srshift", "lrotate", "rrotate"};
  return names[static_cast<int>(s)];
}

// Amounts outside 0..w fail.
inline Result reference(Shift s, std::uint64_t x, std::int64_t amount, int w) {
  if (amount < 0 || amount > w) return std::nullopt;
  const int n = static_cast<int>(amount);
  switch (s) {
    case Shift::kLeft:
      return (x << n) & mask(w);
    case Shift::kURight:
      return x >> n;
    case Shift::kSRight:
      return as_bits(as_signed(x, w) >> n, w);
    case Shift::kLRotate:
      return n % w == 0 ? x : ((x << n) | (x >> (w - n))) & mask(w);
    case Shift::kRRotate:
      return n % w == 0 ? x : ((x >> n) | (x << (w - n))) & mask(w);
  }
  return std::nullopt;
}

// Checks bit-parallel results against the reference on the lanes
// [0, lanes): result[i] is bit i of the word (a predicate has one bit).
// expected(n) gives the reference for assignment n. Returns the first
// mismatch described, or "".
template <typename Expected, typename Skip>
std::string compare(const Val* bits, int width, int lanes, Expected expected, Skip skip) {
  for (int n = 0; n < lanes; n++) {
    if (skip(n)) continue;
    const Result r = expected(n);
    for (int i = 0; i < width; i++) {
      const bool failed = bits[i].fail[n];
      if (!r) {
        if (!failed) return "lane " + std::to_string(n) + " bit " + std::to_string(i) + ": expected a failure";
        continue;
      }
      if (failed) return "lane " + std::to_string(n) + " bit " + std::to_string(i) + ": unexpected failure";
      if (bits[i].value[n] != (((*r >> i) & 1) != 0)) {
        return "lane " + std::to_string(n) + " bit " + std::to_string(i) + ": expected " +
               std::to_string((*r >> i) & 1);
      }
    }
  }
  return "";
}

template <typename Expected>
std::string compare(const Val* bits, int width, int lanes, Expected expected) {
  return compare(bits, width, lanes, expected, [](int) { return false; });
}

}  // namespace wordref

#endif
