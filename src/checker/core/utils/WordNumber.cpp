// Word constants, their manager, parsing, printing and evaluation.
#include "checker/core/utils/WordNumber.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"

// An interned constant: the manager keeps one object for a width and value, and that object owns
// its value. The bits are stored unsigned; a signed meaning is computed when asked for.
struct WordNumber_TAG {
  uint32_t width;
  BigNumber value;
};

// The parent must stay the first member, because the manager's pointer is cast to Object_ptr and
// back.
struct WordNumberMgr_TAG {
  EnvObject_TAG parent;
  hash_ptr words;          // unique key text -> WordNumber
  UStringMgr_ptr strings;  // makes the keys
};

namespace {

// The widest word. Every word of a width costs a value and printed texts
// of up to width bits or characters (the printing buffer grows to the
// width, complements and extreme values fill every bit): wider words would
// let a constant of a few bytes ask for gigabytes.
constexpr int kMaxWidth = (1 << 24) - 1;

// Module-wide buffers: printed text, parsed digits, formatted errors.
char* g_print_buf = nullptr;
// Bytes allocated for g_print_buf, which grows and is reused by the next printed text.
size_t g_print_size = 0;
char* g_digits = nullptr;
size_t g_digits_size = 0;
char g_error_buf[200];

// ---- GMP helpers ----------------------------------------------------------------

struct Z {
  // Owns one GMP integer for the length of a scope, so early returns release it too. Copying is
  // deleted because two objects sharing the same limbs would clear them twice.
  mpz_t z;
  Z() { mpz_init(z); }
  explicit Z(const BigNumber& b) {
    mpz_init(z);
    BigNumber_to_mpz(&b, z);
  }
  ~Z() { mpz_clear(z); }
  Z(const Z&) = delete;
  Z& operator=(const Z&) = delete;
};

// value mod 2^width, as a fresh pair.
WordNumberValue reduced(const mpz_t v, uint32_t width) {
  Z r;
  // The floor remainder is never negative, which turns a negative v into its two's complement: -3
  // at width 4 becomes 13. The evaluations below rely on this to wrap their results.
  mpz_fdiv_r_2exp(r.z, v, width);
  return WordNumberValue{width, BigNumber_from_mpz(r.z)};
}

bool sign_of(const WordNumberValue& a) { return BigNumber_test_bit(&a.value, a.width - 1); }

void free_value(WordNumberValue& v) { BigNumber_free_number(&v.value); }

// ---- Printing ---------------------------------------------------------------------

void ensure_print_buf(size_t width) {
  // Grows but never shrinks. The first call for an 8-bit word passes 8 + 12 = 20 and allocates 40
  // bytes.
  if (width + 19 >= g_print_size) {
    size_t need = width + 20;
    g_print_buf = static_cast<char*>(MMrealloc(g_print_buf, need));
    g_print_size = need;
  }
}

// Writes the word as a constant: 253 at width 8 gives "0uh8_FD" in unsigned hexadecimal and
// "-0sd8_3" in signed decimal. A minus sign appears in signed decimal only; the other bases show
// the raw bits. The result lies in the shared buffer and lasts until the next call.
const char* value_to_based_string(uint32_t width, const BigNumber& value, int base, bool is_signed) {
  char c;
  switch (base) {
    case 2:
      c = 'b';
      break;
    case 8:
      c = 'o';
      break;
    case 10:
      c = 'd';
      break;
    case 16:
      c = 'h';
      break;
    default:
      error_unreachable_code();
  }
  Z v(value);
  bool negative = false;
  if (base == 10 && is_signed && mpz_tstbit(v.z, width - 1)) {
    // magnitude: 2^width - value
    Z p;
    mpz_setbit(p.z, width);
    mpz_sub(v.z, p.z, v.z);
    negative = true;
  }
  // Digits need at most width characters (plus one for a decimal magnitude).
  ensure_print_buf(static_cast<size_t>(width) + 12);
  // With a null buffer GMP allocates the text itself, and its letters are lower case for base 16.
  char* digits = mpz_get_str(nullptr, base, v.z);
  for (char* s = digits; *s != '\0'; ++s) {
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  }
  // 32 spare bytes cover the sign, "0", the two letters, a width of up to 10 digits, "_" and the
  // terminator.
  const size_t need = std::strlen(digits) + 32;
  if (need >= g_print_size) {
    g_print_buf = static_cast<char*>(MMrealloc(g_print_buf, need + 1));
    g_print_size = need + 1;
  }
  const int n = std::snprintf(g_print_buf, g_print_size, "%s0%s%c%u_%s", negative ? "-" : "", is_signed ? "s" : "u", c,
                              width, digits);
  // The digits came from GMP's allocator, which a program can replace, so they go back through
  // GMP's own free function with their exact size.
  void (*gmp_free)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &gmp_free);
  gmp_free(digits, std::strlen(digits) + 1);
  SNPRINTF_CHECK(n, g_print_size);
  return g_print_buf;
}

// ---- Interning ----------------------------------------------------------------------

WordNumber_ptr intern(WordNumberMgr_ptr self, WordNumberValue v) {
  // The key includes the width, so 3 at width 4 ("0uh4_3") and 3 at width 8 ("0uh8_3") are
  // separate words. The text must be turned into a unique string at once, before the buffer is
  // used again.
  const char* key_text = value_to_based_string(v.width, v.value, 16, false);
  string_ptr key = UStringMgr_find_string(self->strings, key_text);
  WordNumber_ptr found = static_cast<WordNumber_ptr>(find_assoc(self->words, key));
  if (found != nullptr) {
    // intern takes over v. A second copy of a known value is released, but the stored word's own
    // value can also arrive here, as when a word is sign-extended by 0 bits, and freeing that
    // would destroy the word.
    if (found->value != v.value) free_value(v);
    return found;
  }
  WordNumber_ptr w = static_cast<WordNumber_ptr>(MMalloc(sizeof(WordNumber_TAG)));
  w->width = v.width;
  // The value moves into the new word without a copy, so the caller must not free v.
  w->value = v.value;
  insert_assoc(self->words, key, w);
  return w;
}

// A borrowed view of a word as a pair (not to be freed).
WordNumberValue view(WordNumber_ptr w) { return WordNumberValue{w->width, w->value}; }

// Callback for the table walk: frees one word with its number and has the walk drop the entry, so
// that no dangling pointer stays in the table.
assoc_retval free_word(void*, void* value, void*) {
  WordNumber_ptr w = static_cast<WordNumber_ptr>(value);
  BigNumber_free_number(&w->value);
  MMfree(w);
  return ASSOC_DELETE;
}

// Tears down in order of dependence: the words while the table can still reach them, then the
// table, then the strings that served as its keys, and last the object itself. Word pointers
// handed out earlier are invalid afterwards.
void word_number_mgr_finalize(Object_ptr object, void*) {
  WordNumberMgr_ptr self = reinterpret_cast<WordNumberMgr_ptr>(object);
  assoc_foreach(self->words, free_word, nullptr);
  free_assoc(self->words);
  UStringMgr_destroy(self->strings);
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

// Callers may pass a null error to ignore the message. The text is a literal or the shared error
// buffer, so it is not to be freed, and the next formatted error may overwrite it.
const char* set_error(const char** error, const char* text) {
  if (error != nullptr) *error = text;
  return text;
}

// value (an integer of any sign) as a word of width: its low width bits.
WordNumber_ptr from_mpz(WordNumberMgr_ptr self, const mpz_t v, int width) {
  return intern(self, reduced(v, static_cast<uint32_t>(width)));
}

}  // namespace

// ---- Package and manager --------------------------------------------------------------

void WordNumber_init(MarvoEnv_ptr env) { MarvoEnv_set_value(env, ENV_WORD_NUMBER_MGR, WordNumberMgr_create(env)); }

void WordNumber_quit(MarvoEnv_ptr env) {
  // The manager is taken out of the environment before it is destroyed, so the environment does
  // not keep a pointer to freed memory.
  WordNumberMgr_ptr mgr = WORD_NUMBER_MGR(MarvoEnv_remove_value(env, ENV_WORD_NUMBER_MGR));
  if (mgr != nullptr) WordNumberMgr_destroy(mgr);
}

WordNumberMgr_ptr WordNumberMgr_create(MarvoEnv_ptr env) {
  WordNumberMgr_ptr self = static_cast<WordNumberMgr_ptr>(MMalloc(sizeof(WordNumberMgr_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  // Stored in the object so that code holding just an Object_ptr can destroy the manager;
  // WordNumberMgr_destroy calls the same function directly.
  reinterpret_cast<Object_ptr>(self)->finalize = word_number_mgr_finalize;
  self->words = new_assoc();
  self->strings = UStringMgr_create();
  return self;
}

void WordNumberMgr_destroy(WordNumberMgr_ptr self) {
  word_number_mgr_finalize(reinterpret_cast<Object_ptr>(self), nullptr);
}

int WordNumberMgr_max_width() { return kMaxWidth; }
int WordNumber_max_width() { return kMaxWidth; }

// Words are already unique for their width and value, so there is nothing to convert.
WordNumber_ptr WordNumberMgr_normalize_word_number(WordNumberMgr_ptr, WordNumber_ptr word) { return word; }

// ---- Making -------------------------------------------------------------------------------

WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(WordNumberMgr_ptr self, const char* token,
                                                          const char** error) {
  // Expects a token already checked for form: "0", an optional s or u, a base letter, an optional
  // width, "_" and the digits. For "0uh8_F_F" it finds base 16, width 8 and the digits FF, giving
  // 255.
  const char* p = token + 1;  // the leading "0" is not examined
  bool is_signed = false;
  if (*p == 's' || *p == 'u') {
    is_signed = *p == 's';
    ++p;
  }
  int base;
  switch (*p) {
    case 'b':
    case 'B':
      base = 2;
      break;
    case 'o':
    case 'O':
      base = 8;
      break;
    case 'd':
    case 'D':
      base = 10;
      break;
    case 'h':
    case 'H':
      base = 16;
      break;
    default:
      error_unreachable_code();
  }
  ++p;
  // -1 marks a missing width, as in "0b_101", until the digits have been counted.
  long width = -1;
  if (*p != '_') {
    char* end = nullptr;
    // strtol reports overflow through errno and does not reset it on success, so an old error must
    // be cleared first.
    errno = 0;
    width = std::strtol(p, &end, 10);
    if ((errno == ERANGE && (width == LONG_MAX || width == LONG_MIN)) || (errno != 0 && width == 0)) {
      set_error(error, "overflow or underflow in the width specifier of a Word constant");
      return nullptr;
    }
    if (*end != '_') error_unreachable_code();
    // p now stands on the "_" after the width, which the digit loop drops like the others.
    p = end;
  }
  // the digits, without any "_"
  const size_t len = std::strlen(p);
  // len still counts the separators, so the buffer is at least as large as needed, terminator
  // included.
  if (len + 1 > g_digits_size) {
    g_digits = static_cast<char*>(MMrealloc(g_digits, len + 1));
    g_digits_size = len + 1;
  }
  size_t n = 0;
  for (; *p != '\0'; ++p) {
    if (*p != '_') g_digits[n++] = *p;
  }
  g_digits[n] = '\0';
  if (width < 0) {
    // A decimal digit does not stand for a whole number of bits, so no width can be derived from
    // the digit count.
    if (base == 10) {
      set_error(error, "decimal Word constant without width specifier");
      return nullptr;
    }
    // Leading zeros count: "0b_0011" is 4 bits wide and "0h_1F" is 8.
    width = static_cast<long>(n) * (base == 2 ? 1 : base == 8 ? 3 : 4);
  }
  // Checked before any conversion, so that the later casts of width to int and to the unsigned bit
  // counts lose nothing.
  if (width < 1 || width > kMaxWidth) {
    std::snprintf(g_error_buf, sizeof(g_error_buf), "width of a Word constant is out of range 1..%i", kMaxWidth);
    set_error(error, g_error_buf);
    return nullptr;
  }
  Z v;
  if (n == 0 || mpz_set_str(v.z, g_digits, base) != 0) {
    set_error(error, "undefined error with a Word constant");
    return nullptr;
  }
  // In base 2 the size is exact, and it is 1 for the value 0, so zero fits every valid width.
  // "0ub3_1000" needs 4 bits and is refused rather than cut.
  if (mpz_sizeinbase(v.z, 2) > static_cast<size_t>(width)) {
    // A token too long for the buffer is cut short in the message.
    std::snprintf(g_error_buf, sizeof(g_error_buf), "value of a Word constant %s is outside of its width", token);
    set_error(error, g_error_buf);
    return nullptr;
  }
  // The bound itself is allowed because negating it gives the smallest signed value: "0sd8_128" is
  // accepted and its negation is -128, while 129 is refused. Signed constants in other bases spell
  // out the bits, so all of them may be used.
  if (is_signed && base == 10) {
    Z bound;
    mpz_setbit(bound.z, static_cast<mp_bitcnt_t>(width - 1));
    if (mpz_cmp(v.z, bound.z) > 0) {
      std::snprintf(g_error_buf, sizeof(g_error_buf),
                    "value of a decimal Signed Word constant %s is outside of its width", token);
      set_error(error, g_error_buf);
      return nullptr;
    }
  }
  return from_mpz(self, v.z, static_cast<int>(width));
}

// The value is stored as given, without reduction, so it must already be below 2^width.
WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr self, uint64_t value, int width) {
  return intern(self,
                WordNumberValue{static_cast<uint32_t>(width), BigNumber_make_number_from_unsigned_long_long(value)});
}

WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(WordNumberMgr_ptr self, int64_t value, int width) {
  // Bits above the width are cut and missing ones are filled with the sign: 300 at width 8 becomes
  // 44, and -1 becomes all ones at any width.
  Z v;
  mpz_set_si(v.z, value);
  return from_mpz(self, v.z, width);  // two's complement at any width
}

WordNumber_ptr WordNumberMgr_max_unsigned_value(WordNumberMgr_ptr self, int width) {
  return intern(self,
                WordNumberValue{static_cast<uint32_t>(width), BigNumber_max_unsigned_int(static_cast<size_t>(width))});
}

WordNumber_ptr WordNumberMgr_max_signed_value(WordNumberMgr_ptr self, int width) {
  // One bit fewer than the width leaves the sign bit clear: 127 at width 8.
  return intern(
      self, WordNumberValue{static_cast<uint32_t>(width), BigNumber_max_unsigned_int(static_cast<size_t>(width) - 1)});
}

WordNumber_ptr WordNumberMgr_min_signed_value(WordNumberMgr_ptr self, int width) {
  // Just the sign bit is set: 128 at width 8, which reads as -128.
  return intern(self, WordNumberValue{static_cast<uint32_t>(width), BigNumber_pow2(static_cast<size_t>(width) - 1)});
}

WordNumber_ptr WordNumberMgr_sized_string_to_word_number(WordNumberMgr_ptr self, const char* digits, int base,
                                                         int width) {
  if (base != 2 && base != 8 && base != 10 && base != 16) error_unreachable_code();
  if (digits == nullptr) return nullptr;
  Z v;
  // Unreadable digits give null, but a value that is too large is silently cut to its low bits,
  // unlike in the token parser: "1FF" in base 16 at width 8 becomes 255.
  if (mpz_set_str(v.z, digits, base) != 0) return nullptr;
  return from_mpz(self, v.z, width);
}

// The width follows from the text, leading zeros included: "0FF" in base 16 makes a 12-bit word.
// Base 10 is not accepted because its digits have no fixed bit count.
WordNumber_ptr WordNumberMgr_string_to_word_number(WordNumberMgr_ptr self, const char* digits, int base) {
  int bits;
  switch (base) {
    case 2:
      bits = 1;
      break;
    case 8:
      bits = 3;
      break;
    case 16:
      bits = 4;
      break;
    default:
      error_unreachable_code();
  }
  if (digits == nullptr) return nullptr;
  return WordNumberMgr_sized_string_to_word_number(self, digits, base, static_cast<int>(std::strlen(digits)) * bits);
}

// ---- Value-level evaluation -------------------------------------------------------------

WordNumberValue WordNumber_evaluate_unary_minus(WordNumberValue a) {
  // The operand is copied into a GMP integer and stays untouched; the caller owns the new value
  // returned. At width 4, negating 3 gives 13, and negating 8 gives 8 again.
  Z v(a.value);
  mpz_neg(v.z, v.z);
  return reduced(v.z, a.width);
}

WordNumberValue WordNumber_evaluate_plus(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  // The carry out of the top bit is lost: 9 + 8 at width 4 gives 1. As in the other arithmetic
  // below, the result has a's width, so both operands should have the same one.
  mpz_add(x.z, x.z, y.z);
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_minus(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  // A negative difference wraps: 3 - 5 at width 4 gives 14.
  mpz_sub(x.z, x.z, y.z);
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_mul(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  // The full product may need twice the width. Its low half is the same for signed and unsigned
  // operands, so one multiplication serves both.
  mpz_mul(x.z, x.z, y.z);
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_udiv(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  // b must not be 0, since GMP stops the program on a division by zero; the same holds for the
  // three other division functions.
  mpz_fdiv_q(x.z, x.z, y.z);
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_urem(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  mpz_fdiv_r(x.z, x.z, y.z);
  return reduced(x.z, a.width);
}

namespace {
// The two's-complement reading of a pair.
void signed_reading(const WordNumberValue& a, mpz_t out) {
  BigNumber_to_mpz(&a.value, out);
  // A set top bit weighs -2^(width-1), which equals subtracting 2^width from the unsigned value:
  // 13 at width 4 reads as 13 - 16 = -3.
  if (mpz_tstbit(out, a.width - 1)) {
    Z p;
    mpz_setbit(p.z, a.width);
    mpz_sub(out, out, p.z);
  }
}
}  // namespace

WordNumberValue WordNumber_evaluate_sdiv(WordNumberValue a, WordNumberValue b) {
  Z x, y;
  signed_reading(a, x.z);
  signed_reading(b, y.z);
  // At width 4, 9 reads as -7, and -7 / 2 gives -3, stored as 13; rounding down would give -4. The
  // one quotient that does not fit, -8 / -1 = 8, wraps back to -8.
  mpz_tdiv_q(x.z, x.z, y.z);  // toward zero
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_srem(WordNumberValue a, WordNumberValue b) {
  Z x, y;
  signed_reading(a, x.z);
  signed_reading(b, y.z);
  // Matches the signed division, so a = q * b + r holds: -7 by 2 leaves -1, stored as 15 at width
  // 4.
  mpz_tdiv_r(x.z, x.z, y.z);  // sign of the dividend
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_not(WordNumberValue a) {
  Z v(a.value);
  // GMP's complement of v is -v - 1, and the reduction turns it into flipped bits: 5 becomes -6,
  // then 10 at width 4.
  mpz_com(v.z, v.z);
  return reduced(v.z, a.width);
}

WordNumberValue WordNumber_evaluate_and(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  mpz_and(x.z, x.z, y.z);
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_or(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  mpz_ior(x.z, x.z, y.z);
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_xor(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  mpz_xor(x.z, x.z, y.z);
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_xnor(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  mpz_xor(x.z, x.z, y.z);
  // The complement is negative until reduced: 12 and 10 at width 4 differ in 6, which becomes -7
  // and then 9.
  mpz_com(x.z, x.z);
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_implies(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  // Bitwise "not a, or b": 12 and 10 at width 4 give 11. The negative intermediate acts as an
  // endless run of leading ones that the reduction cuts.
  mpz_com(x.z, x.z);
  mpz_ior(x.z, x.z, y.z);
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_concat(WordNumberValue a, WordNumberValue b) {
  Z x(a.value), y(b.value);
  // a supplies the high bits: 2 at width 4 followed by 5 at width 3 gives 2 * 8 + 5 = 21 at width
  // 7.
  mpz_mul_2exp(x.z, x.z, b.width);
  mpz_ior(x.z, x.z, y.z);
  return reduced(x.z, a.width + b.width);
}

WordNumberValue WordNumber_evaluate_select(WordNumberValue a, int high, int low) {
  Z x(a.value);
  // Both ends are included, and high must not be below low: bits 5 to 2 of 181 are 181 / 4 = 45,
  // cut to 4 bits, which is 13.
  mpz_fdiv_q_2exp(x.z, x.z, static_cast<mp_bitcnt_t>(low));
  return reduced(x.z, static_cast<uint32_t>(high - low + 1));
}

WordNumberValue WordNumber_evaluate_left_shift(WordNumberValue a, int n) {
  Z x(a.value);
  // Shifting out all bits is decided up front, so a huge count does not build a huge number first.
  if (static_cast<uint32_t>(n) >= a.width)
    mpz_set_ui(x.z, 0);
  else
    mpz_mul_2exp(x.z, x.z, static_cast<mp_bitcnt_t>(n));
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_uright_shift(WordNumberValue a, int n) {
  Z x(a.value);
  if (static_cast<uint32_t>(n) >= a.width)
    mpz_set_ui(x.z, 0);
  else
    mpz_fdiv_q_2exp(x.z, x.z, static_cast<mp_bitcnt_t>(n));
  return reduced(x.z, a.width);
}

WordNumberValue WordNumber_evaluate_sright_shift(WordNumberValue a, int n) {
  // A single bit is its own sign, so no shift count can change it.
  if (a.width == 1) return WordNumberValue{1, BigNumber_copy(&a.value)};
  Z x;
  signed_reading(a, x.z);
  // floor division by 2^n is the arithmetic shift; n >= w gives 0 or all ones
  const mp_bitcnt_t k = static_cast<uint32_t>(n) >= a.width ? a.width : static_cast<mp_bitcnt_t>(n);
  // At width 4, 9 reads as -7; a shift by 1 floors to -4, stored as 12. Truncating would give -3
  // and the wrong bits.
  mpz_fdiv_q_2exp(x.z, x.z, k);
  return reduced(x.z, a.width);
}

namespace {
// Rotation toward the high bits by r (0 < r < w).
WordNumberValue rotate_left(WordNumberValue a, uint32_t r) {
  Z x(a.value), hi;
  // The top r bits are saved before the shift pushes them past the width, where the reduction
  // drops them: 9 at width 4 rotated by 1 is 18 | 1 = 19, reduced to 3.
  mpz_fdiv_q_2exp(hi.z, x.z, a.width - r);
  mpz_mul_2exp(x.z, x.z, r);
  mpz_ior(x.z, x.z, hi.z);
  return reduced(x.z, a.width);
}
}  // namespace

WordNumberValue WordNumber_evaluate_left_rotate(WordNumberValue a, int n) {
  const int r = n % static_cast<int>(a.width);
  // Full turns leave the word as it is and would break rotate_left's condition 0 < r. A copy is
  // returned so that the result is owned like the others.
  if (r <= 0) return WordNumberValue{a.width, BigNumber_copy(&a.value)};
  return rotate_left(a, static_cast<uint32_t>(r));
}

WordNumberValue WordNumber_evaluate_right_rotate(WordNumberValue a, int n) {
  const int r = n % static_cast<int>(a.width);
  if (r <= 0) return WordNumberValue{a.width, BigNumber_copy(&a.value)};
  // Going right by r equals going left by width - r: 9 at width 4 rotated right by 1 is rotated
  // left by 3, giving 12.
  return rotate_left(a, a.width - static_cast<uint32_t>(r));
}

WordNumberValue WordNumber_evaluate_signed_extend(WordNumberValue a, int n) {
  // No copy is made here, so the caller must not free both a and the result; intern allows for
  // this case.
  if (n == 0) return a;  // the operand's own value
  Z x(a.value);
  if (sign_of(a)) {
    Z hi;
    // Builds n ones just above the old top bit: for 9 at width 4 and n = 3, (8 - 1) * 16 = 112,
    // and 112 | 9 = 121 at width 7.
    mpz_setbit(hi.z, static_cast<mp_bitcnt_t>(n));
    mpz_sub_ui(hi.z, hi.z, 1);
    mpz_mul_2exp(hi.z, hi.z, a.width);
    mpz_ior(x.z, x.z, hi.z);
  }
  return reduced(x.z, a.width + static_cast<uint32_t>(n));
}

WordNumberValue WordNumber_evaluate_unsigned_extend(WordNumberValue a, int n) {
  // The new high bits are zeros, so the number stays the same and just the width grows.
  return WordNumberValue{a.width + static_cast<uint32_t>(n), BigNumber_copy(&a.value)};
}

// ---- Manager evaluation -------------------------------------------------------------------

#define WN_UNARY(name, eval) \
  WordNumber_ptr name(WordNumberMgr_ptr self, WordNumber_ptr a) { return intern(self, eval(view(a))); }
// The operands are lent as views, the evaluation makes a new pair, and intern either stores that
// pair or releases it in favour of the known word.
#define WN_BINARY(name, eval)                                                       \
  WordNumber_ptr name(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) { \
    return intern(self, eval(view(a), view(b)));                                    \
  }
#define WN_COUNT(name, eval) \
  WordNumber_ptr name(WordNumberMgr_ptr self, WordNumber_ptr a, int n) { return intern(self, eval(view(a), n)); }

WN_UNARY(WordNumberMgr_unary_minus, WordNumber_evaluate_unary_minus)
WN_UNARY(WordNumberMgr_not, WordNumber_evaluate_not)
WN_BINARY(WordNumberMgr_plus, WordNumber_evaluate_plus)
WN_BINARY(WordNumberMgr_minus, WordNumber_evaluate_minus)
WN_BINARY(WordNumberMgr_times, WordNumber_evaluate_mul)
WN_BINARY(WordNumberMgr_unsigned_divide, WordNumber_evaluate_udiv)
WN_BINARY(WordNumberMgr_unsigned_mod, WordNumber_evaluate_urem)
WN_BINARY(WordNumberMgr_signed_divide, WordNumber_evaluate_sdiv)
WN_BINARY(WordNumberMgr_signed_mod, WordNumber_evaluate_srem)
WN_BINARY(WordNumberMgr_and, WordNumber_evaluate_and)
WN_BINARY(WordNumberMgr_or, WordNumber_evaluate_or)
WN_BINARY(WordNumberMgr_xor, WordNumber_evaluate_xor)
WN_BINARY(WordNumberMgr_xnor, WordNumber_evaluate_xnor)
WN_BINARY(WordNumberMgr_iff, WordNumber_evaluate_xnor)
WN_BINARY(WordNumberMgr_implies, WordNumber_evaluate_implies)
WN_BINARY(WordNumberMgr_concatenate, WordNumber_evaluate_concat)
WN_COUNT(WordNumberMgr_left_shift, WordNumber_evaluate_left_shift)
WN_COUNT(WordNumberMgr_unsigned_right_shift, WordNumber_evaluate_uright_shift)
WN_COUNT(WordNumberMgr_signed_right_shift, WordNumber_evaluate_sright_shift)
WN_COUNT(WordNumberMgr_left_rotate, WordNumber_evaluate_left_rotate)
WN_COUNT(WordNumberMgr_right_rotate, WordNumber_evaluate_right_rotate)
WN_COUNT(WordNumberMgr_signed_extend, WordNumber_evaluate_signed_extend)
WN_COUNT(WordNumberMgr_unsigned_extend, WordNumber_evaluate_unsigned_extend)

WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr self, WordNumber_ptr a, int high, int low) {
  return intern(self, WordNumber_evaluate_select(view(a), high, low));
}

// ---- Reading ---------------------------------------------------------------------------------

int WordNumber_get_width(WordNumber_ptr self) { return static_cast<int>(self->width); }

// Bit 0 is the lowest; n is not checked against the width.
bool WordNumber_get_bit(WordNumber_ptr self, int n) { return BigNumber_test_bit(&self->value, static_cast<size_t>(n)); }

bool WordNumber_get_sign(WordNumber_ptr self) { return WordNumber_get_bit(self, self->width - 1); }

bool WordNumber_is_zero(WordNumber_ptr self) { return QNumber_sgn(self->value) == 0; }

uint64_t WordNumber_get_unsigned_value(WordNumber_ptr self) {
  unsigned long long v = 0;
  BigNumber_to_unsigned_long_long(&self->value, &v);
  return v;
}

int64_t WordNumber_get_signed_value(WordNumber_ptr self) {
  Z x;
  signed_reading(view(self), x.z);
  // Words wider than 64 bits may hold more than the result can, and are then clamped to the
  // nearest limit: -2^69 gives INT64_MIN.
  if (mpz_fits_slong_p(x.z)) return mpz_get_si(x.z);
  return mpz_sgn(x.z) < 0 ? INT64_MIN : INT64_MAX;
}

// Words do not remember the text they were parsed from.
const char* WordNumber_get_parsed_string(WordNumber_ptr) { return nullptr; }

// Use or copy the text before calling the manager again: making any word prints its key into the
// same buffer.
const char* WordNumber_to_based_string(WordNumber_ptr self, int base, bool is_signed) {
  return value_to_based_string(self->width, self->value, base, is_signed);
}

int WordNumber_based_print(FILE* out, WordNumber_ptr self, int base, bool is_signed) {
  const char* text = WordNumber_to_based_string(self, base, is_signed);
  if (text == nullptr) return -1;
  return std::fprintf(out, "%s", text);
}

// Widths are not compared: 3 at width 4 equals 3 at width 8, although they are different objects.
bool WordNumber_equal(WordNumber_ptr a, WordNumber_ptr b) { return BigNumber_equal(&a->value, &b->value); }
bool WordNumber_not_equal(WordNumber_ptr a, WordNumber_ptr b) { return !WordNumber_equal(a, b); }

bool WordNumber_unsigned_less(WordNumber_ptr a, WordNumber_ptr b) { return BigNumber_less_than(&a->value, &b->value); }
// The other orderings are derived from "less" by swapping or negating, so they cannot disagree
// with it.
bool WordNumber_unsigned_less_or_equal(WordNumber_ptr a, WordNumber_ptr b) { return !WordNumber_unsigned_less(b, a); }
bool WordNumber_unsigned_greater(WordNumber_ptr a, WordNumber_ptr b) {
  return !WordNumber_unsigned_less_or_equal(a, b);
}
bool WordNumber_unsigned_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b) {
  return !WordNumber_unsigned_less(a, b);
}

bool WordNumber_signed_less(WordNumber_ptr a, WordNumber_ptr b) {
  const bool sa = WordNumber_get_sign(a), sb = WordNumber_get_sign(b);
  // With different signs the negative word is the smaller. With equal signs the unsigned order is
  // right as well: at width 4, -3 and -2 are stored as 13 and 14. This assumes equal widths.
  if (sa != sb) return sa;
  return WordNumber_unsigned_less(a, b);
}
bool WordNumber_signed_less_or_equal(WordNumber_ptr a, WordNumber_ptr b) { return !WordNumber_signed_less(b, a); }
bool WordNumber_signed_greater(WordNumber_ptr a, WordNumber_ptr b) { return !WordNumber_signed_less_or_equal(a, b); }
bool WordNumber_signed_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b) { return !WordNumber_signed_less(a, b); }

WordNumber_ptr WordNumber_max(WordNumber_ptr a, WordNumber_ptr b, bool is_signed) {
  const bool less = is_signed ? WordNumber_signed_less(a, b) : WordNumber_unsigned_less(a, b);
  // Returns one of the operands, not a new word; on a tie max gives a and min gives b.
  return less ? b : a;
}

WordNumber_ptr WordNumber_min(WordNumber_ptr a, WordNumber_ptr b, bool is_signed) {
  const bool less = is_signed ? WordNumber_signed_less(a, b) : WordNumber_unsigned_less(a, b);
  return less ? a : b;
}
