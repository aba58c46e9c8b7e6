// Word constants: a width and a value below 2^width, unique per (width,
// value) within their manager so that equal constants are one pointer.
// Whether a word is read as unsigned or two's complement is decided by the
// node that holds it.
#ifndef TELD_CHECKER_CORE_UTILS_WORDNUMBER_H
#define TELD_CHECKER_CORE_UTILS_WORDNUMBER_H

#include <cstdint>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/QNumber.h"

// Opaque handles: the structs are only declared here, so callers reach a word through the
// functions below. Within one manager a pointer comparison already decides whether two words have
// the same width and value.
typedef struct WordNumber_TAG* WordNumber_ptr;
typedef struct WordNumberMgr_TAG* WordNumberMgr_ptr;

// An unchecked cast that accepts a pointer of another type, or an integer. The caller must know
// that the operand really began as a word number.
#define WORD_NUMBER(x) (reinterpret_cast<WordNumber_ptr>(x))
#define WORD_NUMBER_MGR(x) (reinterpret_cast<WordNumberMgr_ptr>(x))

// A (width, value) pair before it is interned; owns its value.
struct WordNumberValue {
  // Unsigned here, while the functions below take widths as int. A negative int assigned to it
  // wraps to a huge width, -1 becoming 4294967295.
  uint32_t width;
  // Holds no sign. At width 4 the number -6 is kept as 16 - 6 = 10, the same pair as unsigned 10.
  BigNumber value;
};

// Package and manager.
void WordNumber_init(MarvoEnv_ptr env);
void WordNumber_quit(MarvoEnv_ptr env);
// Uniqueness stops at the manager: equal constants from two managers may be different pointers, so
// compare those by width and value.
WordNumberMgr_ptr WordNumberMgr_create(MarvoEnv_ptr env);
void WordNumberMgr_destroy(WordNumberMgr_ptr self);
int WordNumberMgr_max_width();
int WordNumber_max_width();
WordNumber_ptr WordNumberMgr_normalize_word_number(WordNumberMgr_ptr self, WordNumber_ptr word);

// Making word numbers.
// The word of a word-constant token ("0ub_1010", "0sd8_128", ...), or null
// with *error (when error is not null) set to the reason.
WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(WordNumberMgr_ptr self, const char* token,
                                                          const char** error);
// Width 8 can represent 0 to 255 only; a larger value has no equal word of that width.
WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr self, uint64_t value, int width);
// A negative value has to become its two's-complement pattern, since words store no sign: -3 at
// width 8 is 256 - 3 = 253.
WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(WordNumberMgr_ptr self, int64_t value, int width);
WordNumber_ptr WordNumberMgr_max_unsigned_value(WordNumberMgr_ptr self, int width);
// The sign bit is clear and the others are set: 127 at width 8, against 255 for the unsigned
// maximum.
WordNumber_ptr WordNumberMgr_max_signed_value(WordNumberMgr_ptr self, int width);
// Only the sign bit is set. At width 8 the stored value is 128, read as -128, so it sorts above
// the signed maximum under the unsigned comparisons.
WordNumber_ptr WordNumberMgr_min_signed_value(WordNumberMgr_ptr self, int width);
// There is no width argument, so a caller that must fix the width needs the sized form below.
WordNumber_ptr WordNumberMgr_string_to_word_number(WordNumberMgr_ptr self, const char* digits, int base);
WordNumber_ptr WordNumberMgr_sized_string_to_word_number(WordNumberMgr_ptr self, const char* digits, int base,
                                                         int width);

// Evaluation (operands of binary operations have the same width).
WordNumber_ptr WordNumberMgr_unary_minus(WordNumberMgr_ptr self, WordNumber_ptr a);
// Word arithmetic wraps to keep the value below 2^width: at width 8, 200 + 100 = 300 becomes 300 -
// 256 = 44.
WordNumber_ptr WordNumberMgr_plus(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
// A difference below zero wraps as well: 3 - 5 at width 8 is 254, which reads as -2 when signed.
WordNumber_ptr WordNumberMgr_minus(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_times(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_unsigned_divide(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_unsigned_mod(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
// Signedness changes the resulting bits. At width 8, 248 / 2 is 124 unsigned, but signed it is -8
// / 2 = -4, stored as 252.
WordNumber_ptr WordNumberMgr_signed_divide(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_signed_mod(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_not(WordNumberMgr_ptr self, WordNumber_ptr a);
WordNumber_ptr WordNumberMgr_and(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_or(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_xor(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_xnor(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_iff(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
// Works on each bit as (not a) or b: 1100 implies 1010 gives 0011 or 1010 = 1011.
WordNumber_ptr WordNumberMgr_implies(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
// The result is wider than either operand: two 8-bit words make a 16-bit one, so the maximum width
// can be exceeded even when both operands respect it.
WordNumber_ptr WordNumberMgr_concatenate(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
// Both bounds are included and bit 0 is the lowest, so the result has high - low + 1 bits: bits 5
// to 2 of 10110100 are 1101.
WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr self, WordNumber_ptr a, int high, int low);
WordNumber_ptr WordNumberMgr_left_shift(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_unsigned_right_shift(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
// Copies of the sign bit enter from the left. At width 8, 144 reads as -112; shifted by 2 it is
// -28, stored as 228, where the unsigned shift gives 36.
WordNumber_ptr WordNumberMgr_signed_right_shift(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_left_rotate(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_right_rotate(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
// Repeating the sign bit keeps the signed reading: 1010 (-6) extended to 8 bits is 11111010,
// stored as 250. Unsigned extension fills with zeros and keeps 10.
WordNumber_ptr WordNumberMgr_signed_extend(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_unsigned_extend(WordNumberMgr_ptr self, WordNumber_ptr a, int n);

// Reading.
int WordNumber_get_width(WordNumber_ptr self);
bool WordNumber_get_bit(WordNumber_ptr self, int n);
bool WordNumber_get_sign(WordNumber_ptr self);
bool WordNumber_is_zero(WordNumber_ptr self);
// A word wider than 64 bits can hold a value outside this return type.
uint64_t WordNumber_get_unsigned_value(WordNumber_ptr self);
// The two's-complement reading; a wide word whose reading leaves the
// signed 64-bit range gives the nearest bound (INT64_MIN or INT64_MAX).
int64_t WordNumber_get_signed_value(WordNumber_ptr self);
const char* WordNumber_get_parsed_string(WordNumber_ptr self);
// The text of the word in base 2, 8, 10 or 16; valid until the next call.
const char* WordNumber_to_based_string(WordNumber_ptr self, int base, bool is_signed);
int WordNumber_based_print(FILE* out, WordNumber_ptr self, int base, bool is_signed);
bool WordNumber_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_not_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_less(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_less_or_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_greater(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b);
// The same pair can order differently under the two readings: at width 8, 200 is above 100
// unsigned, but reads as -56 and is below it signed.
bool WordNumber_signed_less(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_less_or_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_greater(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b);
// The flag picks the ordering: for 200 and 100 at width 8 the maximum is 200 unsigned and 100
// signed.
WordNumber_ptr WordNumber_max(WordNumber_ptr a, WordNumber_ptr b, bool is_signed);
WordNumber_ptr WordNumber_min(WordNumber_ptr a, WordNumber_ptr b, bool is_signed);

// Value-level evaluation (fresh pairs the caller owns).
WordNumberValue WordNumber_evaluate_unary_minus(WordNumberValue a);
// No manager takes part in these functions, so equal results are separate pairs and must be
// compared by width and value, not by address.
WordNumberValue WordNumber_evaluate_plus(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_minus(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_mul(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_udiv(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_sdiv(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_urem(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_srem(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_not(WordNumberValue a);
WordNumberValue WordNumber_evaluate_and(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_or(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_xor(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_xnor(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_implies(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_concat(WordNumberValue a, WordNumberValue b);
WordNumberValue WordNumber_evaluate_select(WordNumberValue a, int high, int low);
WordNumberValue WordNumber_evaluate_left_shift(WordNumberValue a, int n);
WordNumberValue WordNumber_evaluate_uright_shift(WordNumberValue a, int n);
WordNumberValue WordNumber_evaluate_sright_shift(WordNumberValue a, int n);
WordNumberValue WordNumber_evaluate_left_rotate(WordNumberValue a, int n);
WordNumberValue WordNumber_evaluate_right_rotate(WordNumberValue a, int n);
WordNumberValue WordNumber_evaluate_signed_extend(WordNumberValue a, int n);
WordNumberValue WordNumber_evaluate_unsigned_extend(WordNumberValue a, int n);

#endif
