// Floating-point operators of the term manager: types of any format, the
// rounding modes, one cached symbol per operator and format (or pair of
// formats), constructors, recognisers and constants given by bit pattern,
// by rational value or as infinities and NaN.

#include "smt/terms/termmanager.h"

#include <cstdint>

namespace zolt {

namespace {

using Format = IEEEFloat::format;

// Separate bits, so make_fp_symbol can test each with &. A flags value of 0 describes an operator
// from F, F to F.
constexpr int result_bool = 1;
constexpr int rounding_first = 2;

// Builds an operator term from a ready symbol. The symbol argument is evaluated before the body
// runs, so any use its construction makes of the scratch lists is over when the operands are
// copied in.
const Term_* make_with_args(TermManager& m, TermManager::TermList& scratch, const Symbol* s, const char* context,
                            std::initializer_list<const Term_*> args) {
  scratch.assign(args.begin(), args.end());
  m.set_context_name(context);
  return m.make_term(s, scratch);
}

// Being noreturn, it lets callers such as operand_format go on after the check as if the operand
// were right. The ending is appended directly to the printed term, so it brings its own leading
// space.
[[noreturn]] void throw_operand(const Term_* x, const char* ending) {
  throw TermManager::error("type error. term " + x->to_shallow_str() + ending);
}

// The format of x's floating-point type; otherwise the operand error.
Format operand_format(const TermManager& m, const Term_* x) {
  // Asking for the widths makes is_fp_type also demand a registered format. An FP pair around an
  // unknown width type is therefore refused here, although the plain test accepts it.
  std::size_t e = 0, mw = 0;
  if (!m.is_fp_type(x->get_symbol()->get_output_type(), &e, &mw)) {
    throw_operand(x, " is not a FP");
  }
  return Format(e, mw);
}

// Bit-vector counterpart of operand_format: the width comes from the operand's type, so the caller
// need not pass it.
unsigned long operand_bv_width(const TermManager& m, const Term_* x) {
  unsigned long w = 0;
  if (!m.is_bv_type(x->get_symbol()->get_output_type(), &w)) {
    throw_operand(x, " is not a BV");
  }
  return w;
}

// Looks up the key of a conversion symbol and hands out selected parts of it. fields[i] is the
// index, 0 to 3, of the key number that goes to outs[i], so fields needs at least as many entries
// as outs. If s is not in the table, nothing is written.
bool cast_key(const hsh::HashMap<const Symbol*, TermManager::FPFormatCast>& table, const Symbol* s,
              std::initializer_list<std::size_t*> outs, std::initializer_list<int> fields) {
  auto it = table.find(s);
  if (it == table.end()) {
    return false;
  }
  const TermManager::FPFormatCast& k = it->second;
  const std::size_t values[4] = {k.first, k.second, k.third, k.fourth};
  auto f = fields.begin();
  for (std::size_t* out : outs) {
    if (out) {
      *out = values[*f];
    }
    // Advances even when the caller passed null for this output; otherwise later outputs would
    // receive the wrong field.
    ++f;
  }
  return true;
}

// Shared by the check in get_fp_type, which depends on type checking, and the unconditional one in
// require_float_format, so both report the same text.
std::string too_small_message(std::size_t e, std::size_t m) {
  return "too small exponent and/or mantissa width for FP numbers: " + std::to_string(e) + ", " + std::to_string(m) +
         " (min is 2, 2)";
}

// Values computed by the float package need a format it can hold, whether
// or not types are checked: below (2, 2) there is no room for a NaN and an
// exponent of no bits breaks the rounding.
void require_float_format(std::size_t e, std::size_t m) {
  if (e <= 1 || m <= 1) {
    throw TermManager::error(too_small_message(e, m));
  }
}

// True when e + m + 1 can be computed without wrapping: e < SIZE_MAX - m means e + m is at most
// SIZE_MAX - 1, which leaves room for the added one. The subtraction itself cannot wrap, since m
// is at most SIZE_MAX.
bool bits_fit_word(std::size_t e, std::size_t m) { return e < SIZE_MAX - m; }

// e + m + 1, the number of bits of a value of the format; a sum past the
// word would name a small bit-vector.
std::size_t format_bits(std::size_t e, std::size_t m) {
  // For format (8, 23) the result is 32: one bit on top of the exponent and mantissa widths.
  if (!bits_fit_word(e, m)) {
    throw TermManager::error("floating-point format " + std::to_string(e) + ", " + std::to_string(m) + " is too wide");
  }
  return e + m + 1;
}

}  // namespace

// ---------------------------------------------------------------------- types

const Type* TermManager::get_fp_type(std::size_t e, std::size_t m) {
  // The lower bound is enforced only while type checking is on. Code that computes values calls
  // require_float_format instead of relying on this test.
  if (typecheck_enabled_ && (e <= 1 || m <= 1)) {
    throw error(too_small_message(e, m));
  }
  // A floating-point type is a pair of fp_type_ and a width type. The width type is named after
  // the format, "8:23" for (8, 23), and is created once per format.
  Format f(e, m);
  const Type* wt = nullptr;
  auto it = fp_width_types_.find(f);
  if (it != fp_width_types_.end()) {
    wt = it->second;
  } else {
    // name_buffer is shared with the symbol builders, so old text is dropped first. For the same
    // reason callers must set their own names after calling get_fp_type.
    name_buffer.str(std::string());
    name_buffer << e << ':' << m;
    wt = universe_->make_type(name_buffer.str());
    fp_width_types_[f] = wt;
    // The reverse map lets is_fp_type recover the widths from the type without parsing its name.
    fp_format_of_type_[wt] = f;
  }
  // The pair is requested anew on each call. make_fp_constant_term compares such types by pointer,
  // so it relies on make_type giving the same object for the same components.
  type_scratch.clear();
  type_scratch.push_back(fp_type_);
  type_scratch.push_back(wt);
  return universe_->make_type(type_scratch);
}

bool TermManager::is_fp_type(const Type* t, std::size_t* exp_width, std::size_t* mant_width) const {
  // The component count is tested first, so indexing the components is valid for types that are
  // not pairs.
  if (t->get_num_components() != 2 || t->get_components()[0] != fp_type_) {
    return false;
  }
  // With no outputs requested only the shape is checked. A pair with an unregistered width type
  // thus gives true here, but false once a width is asked for.
  if (!exp_width && !mant_width) {
    return true;
  }
  // An FP pair put together by hand around a type that names no format
  // has no widths to report.
  auto it = fp_format_of_type_.find(t->get_components()[1]);
  if (it == fp_format_of_type_.end()) {
    return false;
  }
  if (exp_width) {
    *exp_width = it->second.exp_width;
  }
  if (mant_width) {
    *mant_width = it->second.mant_width;
  }
  return true;
}

// ------------------------------------------------------------- rounding modes

const Term_* TermManager::make_fprounding_even() { return make_constant(fprounding_even_); }

// The modes are constants built from fixed symbols, and make_fp_rat_number tells them apart by
// comparing with those same symbols.
const Term_* TermManager::make_fprounding_zero() { return make_constant(fprounding_zero_); }

const Term_* TermManager::make_fprounding_plus_inf() { return make_constant(fprounding_plus_inf_); }

const Term_* TermManager::make_fprounding_minus_inf() { return make_constant(fprounding_minus_inf_); }

// ------------------------------------------------------------ symbol builders

const Symbol* TermManager::make_fp_symbol(const char* prefix, SymbolTag::tag tag, int flags,
                                          hsh::HashMap<Format, const Symbol*, Hasher<Format>>& key_to_symbol,
                                          hsh::HashMap<const Symbol*, Format>& symbol_to_key, std::size_t e,
                                          std::size_t m) {
  // Finds or creates the symbol for one operator and format. The caller supplies the two maps of
  // the operator's cache, so symbols of different operators with equal formats stay apart.
  Format f(e, m);
  auto it = key_to_symbol.find(f);
  if (it != key_to_symbol.end()) {
    return it->second;
  }
  // Must come before type_scratch is cleared and filled below, because get_fp_type builds its own
  // pair in that list.
  const Type* F = get_fp_type(e, m);
  // Layout is the application type, the arguments, then the result. With rounding_first this gives
  // rounding, F, F, result; without it F, F, result. The second F is pushed only in the rounding
  // case because the slot before it then holds the rounding type.
  type_scratch.clear();
  type_scratch.push_back(universe_->get_application_type());
  type_scratch.push_back((flags & rounding_first) ? fprounding_type_ : F);
  type_scratch.push_back(F);
  if (flags & rounding_first) {
    type_scratch.push_back(F);
  }
  type_scratch.push_back((flags & result_bool) ? bool_type_ : F);
  const Type* ft = universe_->make_type(type_scratch);
  // Set only after get_fp_type, which may have left text such as "8:23" in the buffer. For fpadd
  // and (8, 23) the name becomes fpadd_8_23, and the next call reads it from the buffer.
  name_buffer.str(std::string());
  name_buffer << prefix << '_' << e << '_' << m;
  const Symbol* s = add_interpreted_symbol_from_buffer(ft, tag);
  // symbol_to_key answers the recognisers and key_to_symbol answers the next request, so each new
  // symbol is entered in both.
  symbol_to_key[s] = f;
  key_to_symbol[f] = s;
  return s;
}

// Variant of make_fp_symbol for the classification tests, whose symbols take one F and return a
// Boolean.
const Symbol* TermManager::make_fp_is_symbol(const char* prefix, SymbolTag::tag tag,
                                             hsh::HashMap<Format, const Symbol*, Hasher<Format>>& key_to_symbol,
                                             hsh::HashMap<const Symbol*, Format>& symbol_to_key, std::size_t e,
                                             std::size_t m) {
  Format f(e, m);
  auto it = key_to_symbol.find(f);
  if (it != key_to_symbol.end()) {
    return it->second;
  }
  const Type* F = get_fp_type(e, m);
  const Type* ft = make_function_type_scratch({F}, bool_type_);
  // The type is finished by now, so the buffer can be reused for the name, for instance
  // fpisnan_8_23.
  name_buffer.str(std::string());
  name_buffer << prefix << '_' << e << '_' << m;
  const Symbol* s = add_interpreted_symbol_from_buffer(ft, tag);
  symbol_to_key[s] = f;
  key_to_symbol[f] = s;
  return s;
}

// Common body of the recognisers for operators keyed by a single format. Either output may be
// null, and neither is written when s is not in the map.
bool TermManager::is_fp_symbol(const hsh::HashMap<const Symbol*, Format>& symbol_to_key, const Symbol* s,
                               std::size_t* exp_width, std::size_t* mant_width) const {
  auto it = symbol_to_key.find(s);
  if (it == symbol_to_key.end()) {
    return false;
  }
  if (exp_width) {
    *exp_width = it->second.exp_width;
  }
  if (mant_width) {
    *mant_width = it->second.mant_width;
  }
  return true;
}

// ------------------------------------------------------ operators of a format

// Operators of two floating-point operands, with or without a rounding mode
// first.
#define ZOLT_FP_BINARY(NAME, PREFIX, TAG, FLAGS)                                                           \
  const Symbol* TermManager::make_fp_##NAME##_symbol(std::size_t e, std::size_t m) {                       \
    return make_fp_symbol(PREFIX, SymbolTag::TAG, FLAGS, fp_##NAME##_cache_.key_to_symbol,                 \
                          fp_##NAME##_cache_.symbol_to_key, e, m);                                         \
  }                                                                                                        \
  bool TermManager::is_fp_##NAME(const Symbol* s, std::size_t* exp_width, std::size_t* mant_width) const { \
    return is_fp_symbol(fp_##NAME##_cache_.symbol_to_key, s, exp_width, mant_width);                       \
  }

// Comparisons return a Boolean, min and max stay in F without a rounding mode, and the four
// arithmetic operators take the mode first. The first macro argument also selects the cache,
// fp_add_cache_ for add, so a new operator needs a member named that way.
ZOLT_FP_BINARY(equal, "fpeq", FP_EQ, result_bool)
ZOLT_FP_BINARY(lt, "fplt", FP_LT, result_bool)
ZOLT_FP_BINARY(le, "fple", FP_LE, result_bool)
ZOLT_FP_BINARY(min, "fpmin", FP_MIN, 0)
ZOLT_FP_BINARY(max, "fpmax", FP_MAX, 0)
ZOLT_FP_BINARY(add, "fpadd", FP_ADD, rounding_first)
ZOLT_FP_BINARY(sub, "fpsub", FP_SUB, rounding_first)
ZOLT_FP_BINARY(mul, "fpmul", FP_MUL, rounding_first)
ZOLT_FP_BINARY(div, "fpdiv", FP_DIV, rounding_first)

#undef ZOLT_FP_BINARY

#define ZOLT_FP_COMPARE(NAME)                                                                    \
  const Term_* TermManager::make_fp_##NAME(const Term_* x, const Term_* y) {                     \
    Format f = operand_format(*this, x);                                                         \
    return make_bin(make_fp_##NAME##_symbol(f.exp_width, f.mant_width), x, y, "make_fp_" #NAME); \
  }

ZOLT_FP_COMPARE(equal)
ZOLT_FP_COMPARE(lt)
ZOLT_FP_COMPARE(le)
ZOLT_FP_COMPARE(min)
ZOLT_FP_COMPARE(max)

#undef ZOLT_FP_COMPARE

#define ZOLT_FP_ARITH(NAME)                                                                            \
  const Term_* TermManager::make_fp_##NAME(const Term_* rounding, const Term_* x, const Term_* y) {    \
    Format f = operand_format(*this, x);                                                               \
    return make_with_args(*this, argument_scratch, make_fp_##NAME##_symbol(f.exp_width, f.mant_width), \
                          "make_fp_" #NAME, {rounding, x, y});                                         \
  }

ZOLT_FP_ARITH(add)
ZOLT_FP_ARITH(sub)
ZOLT_FP_ARITH(mul)
ZOLT_FP_ARITH(div)

#undef ZOLT_FP_ARITH

// Operators of one operand: negation, absolute value, square root, rounding
// to integral and the classification tests.
#define ZOLT_FP_UNARY(NAME, PREFIX, TAG, WITH_ROUNDING, RESULT_BOOL)                                               \
  const Symbol* TermManager::make_fp_##NAME##_symbol(std::size_t e, std::size_t m) {                               \
    Format f(e, m);                                                                                                \
    auto it = fp_##NAME##_cache_.key_to_symbol.find(f);                                                            \
    if (it != fp_##NAME##_cache_.key_to_symbol.end()) {                                                            \
      return it->second;                                                                                           \
    }                                                                                                              \
    const Type* F = get_fp_type(e, m);                                                                             \
    const Type* R = RESULT_BOOL ? bool_type_ : F;                                                                  \
    const Type* ft =                                                                                               \
        WITH_ROUNDING ? make_function_type_scratch({fprounding_type_, F}, R) : make_function_type_scratch({F}, R); \
    name_buffer.str(std::string());                                                                                \
    name_buffer << PREFIX << '_' << e << '_' << m;                                                                 \
    const Symbol* s = add_interpreted_symbol_from_buffer(ft, SymbolTag::TAG);                                      \
    fp_##NAME##_cache_.symbol_to_key[s] = f;                                                                       \
    fp_##NAME##_cache_.key_to_symbol[f] = s;                                                                       \
    return s;                                                                                                      \
  }                                                                                                                \
  bool TermManager::is_fp_##NAME(const Symbol* s, std::size_t* exp_width, std::size_t* mant_width) const {         \
    return is_fp_symbol(fp_##NAME##_cache_.symbol_to_key, s, exp_width, mant_width);                               \
  }

ZOLT_FP_UNARY(neg, "fpneg", FP_NEG, false, false)
ZOLT_FP_UNARY(abs, "fpabs", FP_ABS, false, false)
ZOLT_FP_UNARY(sqrt, "fpsqrt", FP_SQRT, true, false)
ZOLT_FP_UNARY(round_to_int, "fproundtoint", FP_ROUND_TO_INT, true, false)

#undef ZOLT_FP_UNARY

#define ZOLT_FP_TEST(NAME, PREFIX, TAG)                                                                    \
  const Symbol* TermManager::make_fp_##NAME##_symbol(std::size_t e, std::size_t m) {                       \
    return make_fp_is_symbol(PREFIX, SymbolTag::TAG, fp_##NAME##_cache_.key_to_symbol,                     \
                             fp_##NAME##_cache_.symbol_to_key, e, m);                                      \
  }                                                                                                        \
  bool TermManager::is_fp_##NAME(const Symbol* s, std::size_t* exp_width, std::size_t* mant_width) const { \
    return is_fp_symbol(fp_##NAME##_cache_.symbol_to_key, s, exp_width, mant_width);                       \
  }

ZOLT_FP_TEST(isnan, "fpisnan", FP_ISNAN)
ZOLT_FP_TEST(isinf, "fpisinf", FP_ISINF)
ZOLT_FP_TEST(iszero, "fpiszero", FP_ISZERO)
ZOLT_FP_TEST(issubnormal, "fpissubnormal", FP_ISSUBNORMAL)
ZOLT_FP_TEST(isnormal, "fpisnormal", FP_ISNORMAL)
ZOLT_FP_TEST(isneg, "fpisneg", FP_ISNEG)
ZOLT_FP_TEST(ispos, "fpispos", FP_ISPOS)

#undef ZOLT_FP_TEST

#define ZOLT_FP_ONE_OPERAND(NAME)                                                                      \
  const Term_* TermManager::make_fp_##NAME(const Term_* x) {                                           \
    Format f = operand_format(*this, x);                                                               \
    return make_with_args(*this, argument_scratch, make_fp_##NAME##_symbol(f.exp_width, f.mant_width), \
                          "make_fp_" #NAME, {x});                                                      \
  }

ZOLT_FP_ONE_OPERAND(neg)
ZOLT_FP_ONE_OPERAND(abs)
ZOLT_FP_ONE_OPERAND(isnan)
ZOLT_FP_ONE_OPERAND(isinf)
ZOLT_FP_ONE_OPERAND(iszero)
ZOLT_FP_ONE_OPERAND(issubnormal)
ZOLT_FP_ONE_OPERAND(isnormal)
ZOLT_FP_ONE_OPERAND(isneg)
ZOLT_FP_ONE_OPERAND(ispos)

#undef ZOLT_FP_ONE_OPERAND

const Term_* TermManager::make_fp_sqrt(const Term_* rounding, const Term_* x) {
  // The format comes from x, not from the rounding operand, so an x that is not floating-point is
  // reported before any symbol is made.
  Format f = operand_format(*this, x);
  return make_with_args(*this, argument_scratch, make_fp_sqrt_symbol(f.exp_width, f.mant_width), "make_fp_sqrt",
                        {rounding, x});
}

// The result keeps x's floating-point format. Conversion to a bit-vector is a different operator,
// reached through make_fp_to_sbv or make_fp_to_ubv.
const Term_* TermManager::make_fp_round_to_int(const Term_* rounding, const Term_* x) {
  Format f = operand_format(*this, x);
  return make_with_args(*this, argument_scratch, make_fp_round_to_int_symbol(f.exp_width, f.mant_width),
                        "make_fp_round_to_int", {rounding, x});
}

// ---------------------------------------------------------------- conversions

const Symbol* TermManager::make_fp_conversion_symbol(const char* prefix, SymbolTag::tag tag, FPCastCache& cache,
                                                     const FPFormatCast& key, const Type* from, const Type* to) {
  // The two IEEE bit-vector conversions take one operand. The other conversions take a rounding
  // mode before it, and the function type has to agree with the operand lists of the term makers.
  bool with_rounding = tag != SymbolTag::FP_AS_IEEEBV && tag != SymbolTag::FP_FROM_IEEEBV;
  const Type* ft =
      with_rounding ? make_function_type_scratch({fprounding_type_, from}, to) : make_function_type_scratch({from}, to);
  // The name holds the widths of the key; the zero that marks a
  // bit-vector side is left out.
  bool from_bv = tag == SymbolTag::FP_FROM_SBV || tag == SymbolTag::FP_FROM_UBV || tag == SymbolTag::FP_FROM_IEEEBV;
  // Key {8, 23, 11, 52} of a cast gives fpcast__8_23_11_52. Key {0, 32, 8, 23} gives
  // fpfromsbv__32_8_23, and {8, 23, 0, 32} gives fptosbv__8_23_32.
  bool to_bv = tag == SymbolTag::FP_TO_SBV || tag == SymbolTag::FP_TO_UBV || tag == SymbolTag::FP_AS_IEEEBV;
  // The callers obtained from and to beforehand, and doing so may have overwritten the buffer, so
  // the name starts from empty here.
  name_buffer.str(std::string());
  name_buffer << prefix << "__";
  if (!from_bv) {
    name_buffer << key.first << '_';
  }
  name_buffer << key.second << '_';
  if (!to_bv) {
    name_buffer << key.third << '_';
  }
  name_buffer << key.fourth;
  const Symbol* s = add_interpreted_symbol_from_buffer(ft, tag);
  // The whole key is stored, zero marker included, and cast_key later picks the meaningful fields
  // by position.
  cache.symbol_to_key[s] = key;
  cache.key_to_symbol[key] = s;
  return s;
}

// The key lists the source format first and the target second, so a cast from (8, 23) to (11, 52)
// and its reverse are two symbols.
const Symbol* TermManager::make_fp_cast_symbol(std::size_t e, std::size_t m, std::size_t e2, std::size_t m2) {
  FPFormatCast key{e, m, e2, m2};
  auto it = fp_cast_cache_.key_to_symbol.find(key);
  if (it != fp_cast_cache_.key_to_symbol.end()) {
    return it->second;
  }
  const Type* from = get_fp_type(e, m);
  const Type* to = get_fp_type(e2, m2);
  return make_fp_conversion_symbol("fpcast", SymbolTag::FP_CAST, fp_cast_cache_, key, from, to);
}

// The caller names only the target format; the source format is read from x.
const Term_* TermManager::make_fp_cast(std::size_t e2, std::size_t m2, const Term_* rounding, const Term_* x) {
  Format f = operand_format(*this, x);
  return make_with_args(*this, argument_scratch, make_fp_cast_symbol(f.exp_width, f.mant_width, e2, m2), "make_fp_cast",
                        {rounding, x});
}

bool TermManager::is_fp_cast(const Symbol* s, std::size_t* e, std::size_t* m, std::size_t* e2, std::size_t* m2) const {
  return cast_key(fp_cast_cache_.symbol_to_key, s, {e, m, e2, m2}, {0, 1, 2, 3});
}

// Conversions from a bit-vector use the key {0, w, e, m}, where the zero fills the place of the
// missing exponent width; hence the recogniser reads fields 1, 2 and 3. Mind the parameter orders:
// the symbol maker takes w, e, m, while the term maker takes the target format first and gets w
// from the operand.
#define ZOLT_FP_FROM_BV(NAME, PREFIX, TAG)                                                                             \
  const Symbol* TermManager::make_fp_##NAME##_symbol(std::size_t w, std::size_t e, std::size_t m) {                    \
    FPFormatCast key{0, w, e, m};                                                                                      \
    auto it = fp_##NAME##_cache_.key_to_symbol.find(key);                                                              \
    if (it != fp_##NAME##_cache_.key_to_symbol.end()) {                                                                \
      return it->second;                                                                                               \
    }                                                                                                                  \
    const Type* from = get_bv_type(w);                                                                                 \
    const Type* to = get_fp_type(e, m);                                                                                \
    return make_fp_conversion_symbol(PREFIX, SymbolTag::TAG, fp_##NAME##_cache_, key, from, to);                       \
  }                                                                                                                    \
  const Term_* TermManager::make_fp_##NAME(std::size_t e, std::size_t m, const Term_* rounding, const Term_* x) {      \
    unsigned long w = operand_bv_width(*this, x);                                                                      \
    return make_with_args(*this, argument_scratch, make_fp_##NAME##_symbol(w, e, m), "make_fp_" #NAME, {rounding, x}); \
  }                                                                                                                    \
  bool TermManager::is_fp_##NAME(const Symbol* s, std::size_t* w, std::size_t* e, std::size_t* m) const {              \
    return cast_key(fp_##NAME##_cache_.symbol_to_key, s, {w, e, m}, {1, 2, 3});                                        \
  }

// Signed and unsigned conversions have a cache each, so the same widths give two different
// symbols.
ZOLT_FP_FROM_BV(from_sbv, "fpfromsbv", FP_FROM_SBV)
ZOLT_FP_FROM_BV(from_ubv, "fpfromubv", FP_FROM_UBV)

#undef ZOLT_FP_FROM_BV

#define ZOLT_FP_TO_BV(NAME, PREFIX, TAG)                                                                  \
  const Symbol* TermManager::make_fp_##NAME##_symbol(std::size_t e, std::size_t m, std::size_t w) {       \
    FPFormatCast key{e, m, 0, w};                                                                         \
    auto it = fp_##NAME##_cache_.key_to_symbol.find(key);                                                 \
    if (it != fp_##NAME##_cache_.key_to_symbol.end()) {                                                   \
      return it->second;                                                                                  \
    }                                                                                                     \
    const Type* from = get_fp_type(e, m);                                                                 \
    const Type* to = get_bv_type(w);                                                                      \
    return make_fp_conversion_symbol(PREFIX, SymbolTag::TAG, fp_##NAME##_cache_, key, from, to);          \
  }                                                                                                       \
  const Term_* TermManager::make_fp_##NAME(std::size_t w, const Term_* rounding, const Term_* x) {        \
    Format f = operand_format(*this, x);                                                                  \
    return make_with_args(*this, argument_scratch, make_fp_##NAME##_symbol(f.exp_width, f.mant_width, w), \
                          "make_fp_" #NAME, {rounding, x});                                               \
  }                                                                                                       \
  bool TermManager::is_fp_##NAME(const Symbol* s, std::size_t* e, std::size_t* m, std::size_t* w) const { \
    return cast_key(fp_##NAME##_cache_.symbol_to_key, s, {e, m, w}, {0, 1, 3});                           \
  }

ZOLT_FP_TO_BV(to_sbv, "fptosbv", FP_TO_SBV)
ZOLT_FP_TO_BV(to_ubv, "fptoubv", FP_TO_UBV)

#undef ZOLT_FP_TO_BV

const Symbol* TermManager::make_fp_as_ieeebv_symbol(std::size_t e, std::size_t m) {
  // The sum in the key may wrap for huge widths, but this method stores no such key: format_bits
  // below throws before the symbol is made.
  FPFormatCast key{e, m, 0, e + m + 1};
  auto it = fp_as_ieeebv_cache_.key_to_symbol.find(key);
  if (it != fp_as_ieeebv_cache_.key_to_symbol.end()) {
    return it->second;
  }
  const Type* from = get_fp_type(e, m);
  const Type* to = get_bv_type(format_bits(e, m));
  return make_fp_conversion_symbol("fpasbv", SymbolTag::FP_AS_IEEEBV, fp_as_ieeebv_cache_, key, from, to);
}

// An operand of format (8, 23) gives a 32-bit vector. No rounding operand is taken.
const Term_* TermManager::make_fp_as_ieeebv(const Term_* x) {
  Format f = operand_format(*this, x);
  return make_with_args(*this, argument_scratch, make_fp_as_ieeebv_symbol(f.exp_width, f.mant_width),
                        "make_fp_as_ieeebv", {x});
}

// Only the format is reported, since the vector's width follows from it as e + m + 1.
bool TermManager::is_fp_as_ieeebv(const Symbol* s, std::size_t* e, std::size_t* m) const {
  return cast_key(fp_as_ieeebv_cache_.symbol_to_key, s, {e, m}, {0, 1});
}

const Symbol* TermManager::make_fp_from_ieeebv_symbol(std::size_t e, std::size_t m) {
  // The vector's width takes the second field and the format the last two, as in the other
  // conversions from bit-vectors. format_bits again guards against a wrapped sum before the symbol
  // is stored.
  FPFormatCast key{0, e + m + 1, e, m};
  auto it = fp_from_ieeebv_cache_.key_to_symbol.find(key);
  if (it != fp_from_ieeebv_cache_.key_to_symbol.end()) {
    return it->second;
  }
  const Type* from = get_bv_type(format_bits(e, m));
  const Type* to = get_fp_type(e, m);
  return make_fp_conversion_symbol("fpfromieeebv", SymbolTag::FP_FROM_IEEEBV, fp_from_ieeebv_cache_, key, from, to);
}

const Term_* TermManager::make_fp_from_ieeebv(std::size_t e, std::size_t m, const Term_* x) {
  unsigned long w = 0;
  // The order matters: is_bv_type fills w, and bits_fit_word must hold before the sum is compared,
  // or a wrapped sum could match a narrow vector. For (8, 23) the operand must be exactly 32 bits
  // wide.
  if (!is_bv_type(x->get_symbol()->get_output_type(), &w) || !bits_fit_word(e, m) || w != e + m + 1) {
    throw_operand(x, " is not of the correct BV type");
  }
  return make_with_args(*this, argument_scratch, make_fp_from_ieeebv_symbol(e, m), "make_fp_from_ieeebv", {x});
}

// The format lies in fields 2 and 3 here, not 0 and 1 as for make_fp_as_ieeebv_symbol, because the
// source is the bit-vector side.
bool TermManager::is_fp_from_ieeebv(const Symbol* s, std::size_t* e, std::size_t* m) const {
  return cast_key(fp_from_ieeebv_cache_.symbol_to_key, s, {e, m}, {2, 3});
}

// ------------------------------------------------------------------ constants

const Term_* TermManager::make_fp_bits_number(const QNumber& bits, std::size_t e, std::size_t m) {
  // A working copy, as normalisation below may replace the pattern.
  QNumber pattern(bits);
  // With type checking off, the pattern is neither checked nor normalised and goes into the name
  // as given.
  if (typecheck_enabled_) {
    if (!pattern.is_integer()) {
      throw error("can't make a FP number from a fractional number: " + pattern.to_str());
    }
    if (pattern.sign() < 0) {
      throw error("can't make a FP number from a negative number: " + pattern.to_str());
    }
    // For (5, 10) the width is 16, so the pattern 65536 is rejected.
    std::size_t width = format_bits(e, m);
    if (!pattern.fits(width)) {
      throw error("the number " + pattern.to_str() + " doesn't fit in " + std::to_string(width) + " bits");
    }
    // The float package needs a format it can hold: the width check
    // comes before the normalisation.
    get_fp_type(e, m);
    try {
      // The round trip through the float package gives the pattern that names the constant.
      // Patterns which it maps to the same bits therefore end up as one symbol.
      pattern = IEEEFloat::from_bits(pattern, Format(e, m)).get_bits();
    } catch (const Exception& ex) {
      // Failures of the float package are turned into the manager's own error type, so callers
      // have one kind to handle.
      throw error(ex.get_msg());
    }
  }
  name_buffer.str(std::string());
  // The name carries the format as well as the pattern: pattern 1 in (8, 23) is called 1_8_23,
  // which keeps equal patterns of different formats apart.
  name_buffer << pattern.to_str() << '_' << e << '_' << m;
  // Copied out because get_fp_type below writes to name_buffer when the format is new.
  std::string name = name_buffer.str();
  return make_fp_constant_term(name, pattern, get_fp_type(e, m));
}

// Finds or creates the symbol of a constant by name and makes sure that numerals_ holds its
// pattern. Callers must pass a name that determines both the bits and the type.
const Term_* TermManager::make_fp_constant_term(const std::string& name, const QNumber& bits, const Type* F) {
  const Symbol* s = signature_->get_symbol(name.c_str());
  if (!s) {
    s = signature_->add_symbol(name.c_str(), F);
    numerals_[s] = bits;
  } else {
    // An existing symbol can be reused only if its type is exactly F; the types are compared by
    // pointer.
    if (s->get_output_type() != F) {
      throw error("a symbol for " + name +
                  " already exists, but it has the wrong type: " + s->get_output_type()->to_str());
    }
    if (!numerals_.count(s)) {
      // A plain symbol declared under the constant's name: its name
      // says its pattern, which every constant must carry.
      numerals_[s] = bits;
    }
  }
  // A constant has no arguments, hence the null list. The term comes directly from the bank,
  // without argument_scratch or a context name.
  return bank_->make_term(s, nullptr);
}

const Term_* TermManager::make_fp_rat_number(const QNumber& value, std::size_t e, std::size_t m,
                                             const Term_* rounding) {
  // The value is computed now, so the mode must be one of the four known constants. A variable of
  // the rounding type names no definite mode and ends in the error below.
  const Symbol* r = rounding->get_symbol();
  IEEEFloat::rounding_mode mode;
  if (r == fprounding_even_) {
    mode = IEEEFloat::ROUND_EVEN;
  } else if (r == fprounding_zero_) {
    mode = IEEEFloat::ROUND_ZERO;
  } else if (r == fprounding_plus_inf_) {
    mode = IEEEFloat::ROUND_PLUS_INF;
  } else if (r == fprounding_minus_inf_) {
    mode = IEEEFloat::ROUND_MINUS_INF;
  } else {
    throw error("unsupported rounding mode: " + rounding->to_shallow_str());
  }
  // Needed here because the conversion runs before get_fp_type, whose own check depends on type
  // checking.
  require_float_format(e, m);
  QNumber bits;
  try {
    bits = IEEEFloat::from_number(value, Format(e, m), mode).get_bits();
  } catch (const Exception& ex) {
    throw error(ex.get_msg());
  }
  // Going through the bit pattern makes a value and its pattern meet in one symbol: 1 in (8, 23)
  // has the bits 1065353216, so its constant is 1065353216_8_23.
  return make_fp_bits_number(bits, e, m);
}

namespace {

enum class Special { plus_inf, minus_inf, nan };

// Computes the bit pattern of an infinity or NaN for the format. Callers run require_float_format
// first, as nothing in here checks the widths.
QNumber special_bits(Special which, std::size_t e, std::size_t m) {
  IEEEFloat v(Format(e, m), IEEEFloat::ROUND_EVEN);
  switch (which) {
    case Special::plus_inf:
      // The argument is the sign: false for plus infinity, true for minus infinity.
      v.self_inf(false);
      break;
    case Special::minus_inf:
      v.self_inf(true);
      break;
    case Special::nan:
      v.self_nan();
      break;
  }
  return v.get_bits();
}

}  // namespace

const Term_* TermManager::make_fp_plus_inf(std::size_t e, std::size_t m) {
  // Has to precede special_bits, which hands the widths directly to the float package.
  require_float_format(e, m);
  // For (8, 23) plus infinity has the bits 2139095040, so its constant is named 2139095040_8_23,
  // the same symbol that the pattern itself would give.
  return make_fp_bits_number(special_bits(Special::plus_inf, e, m), e, m);
}

const Term_* TermManager::make_fp_minus_inf(std::size_t e, std::size_t m) {
  require_float_format(e, m);
  // Differs from plus infinity only in the top bit: in (8, 23) the pattern is 4286578688, which is
  // 2139095040 plus 2 to the power 31.
  return make_fp_bits_number(special_bits(Special::minus_inf, e, m), e, m);
}

// The payload is the one chosen by self_nan, so repeated calls for a format return the constant of
// one fixed pattern.
const Term_* TermManager::make_fp_nan(std::size_t e, std::size_t m) {
  require_float_format(e, m);
  return make_fp_bits_number(special_bits(Special::nan, e, m), e, m);
}

}  // namespace zolt
