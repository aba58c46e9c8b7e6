// Bit-vector operators of the term manager: width types, bit-vector types,
// one cached symbol per operator and width (or parameters), constructors,
// recognisers, constants, the integer conversions and the congruence atom.

#include "smt/terms/termmanager.h"
#include "smt/terms/opsutil.h"

namespace zolt {

namespace {

using ops::make_unary;

// The width of t's bit-vector type; otherwise the type error with the
// given ending (" is not a bit-vector" or " is not a bit vector").
unsigned long operand_width(const TermManager& m, const Term_* t, const char* ending) {
  // Passing &w makes is_bv_type demand a registered width as well as the right shape, so a true
  // answer guarantees that w was filled in. The test looks at the output type, so a compound term
  // counts by its result: a bvadd_8 application gives 8, while a bvult_8 application has type Bool
  // and ends in the error.
  unsigned long w = 0;
  if (!m.is_bv_type(t->get_symbol()->get_output_type(), &w)) {
    throw TermManager::error("type error. term " + t->to_shallow_str() + ending);
  }
  return w;
}

// a + b as the width of a result; a sum past 64 bits would name a small type.
unsigned long width_sum(unsigned long a, unsigned long b) {
  // Unsigned addition wraps around, and a wrapped sum is smaller than either operand. With 64-bit
  // values, 2^64-1 plus 2 gives 1, which is below a, so the error is raised instead of a one-bit
  // result type.
  unsigned long sum = a + b;
  if (sum < a) {
    throw TermManager::error("bit-vector width " + std::to_string(a) + " + " + std::to_string(b) + " is too large");
  }
  return sum;
}

// The two endings differ only in the hyphen, and both are part of the error text that callers see.
// Negation, rotation, extension and extraction use this one; the two-operand operators,
// concatenation and the bit-vector to integer conversions use the other.
constexpr const char* not_a_bitvector = " is not a bit-vector";
constexpr const char* not_a_bit_vector = " is not a bit vector";

}  // namespace

// ---------------------------------------------------------------------- types

const Type* TermManager::get_type_from_width(unsigned long w) {
  // Each width gets one type object, named by its decimal digits: width 32 is the simple type
  // "32". Later calls return the stored pointer, and the lookups below compare and hash types by
  // pointer.
  auto it = width_types_.find(w);
  if (it != width_types_.end()) {
    return it->second;
  }
  // This overwrites the shared name_buffer whenever a width is new. A caller composing a symbol
  // name must therefore build its types first and start the name afterwards.
  name_buffer.str(std::string());
  name_buffer << w;
  const Type* t = universe_->make_type(name_buffer.str());
  // The two maps are inverses and must be filled together. is_bv_type and get_width_from_type read
  // only the second one, so a width missing there would make its bit-vector type unrecognisable.
  width_types_[w] = t;
  width_of_type_[t] = w;
  return t;
}

// A bit-vector type is the pair of bv_type_ and the width type, which is the shape is_bv_type
// takes apart. The call clears and refills type_scratch, so it must not run while a caller is
// collecting components there.
const Type* TermManager::get_bv_type(unsigned long w) {
  const Type* wt = get_type_from_width(w);
  type_scratch.clear();
  type_scratch.push_back(bv_type_);
  type_scratch.push_back(wt);
  return universe_->make_type(type_scratch);
}

// Expects the width type itself, that is, the second component of a bit-vector type. The whole
// type BV(8) is not a key of the map and raises the error, unlike is_bv_type, which answers false
// for a type it does not know.
unsigned long TermManager::get_width_from_type(const Type* t) const {
  auto it = width_of_type_.find(t);
  if (it == width_of_type_.end()) {
    throw error("type " + t->to_str() + " does not stand for a bit-vector width");
  }
  return it->second;
}

// With a null w only the shape is tested; with a non-null w the width must be known too, so the
// same type can pass the first test and fail the second. On false, *w is left as it was.
bool TermManager::is_bv_type(const Type* t, unsigned long* w) const {
  // The component count is tested first because both component accesses rely on there being
  // exactly two.
  if (t->get_num_components() != 2 || t->get_components()[0] != bv_type_) {
    return false;
  }
  if (w) {
    // A BitVec pair put together by hand around a type that stands for
    // no width has no width to report.
    auto it = width_of_type_.find(t->get_components()[1]);
    if (it == width_of_type_.end()) {
      return false;
    }
    *w = it->second;
  }
  return true;
}

// ------------------------------------------------------------ symbol builders

const Symbol* TermManager::add_interpreted_symbol_from_buffer(const Type* t, SymbolTag::tag tag) {
  // add_interpreted_symbol composes the quoted name in name_buffer itself.
  std::string name = name_buffer.str();
  return add_interpreted_symbol(name.c_str(), t, tag);
}

// Builds the symbol of an operator whose operands all have type BV(w). The function type lists the
// application marker, the operand type arity times, then the result, so "bvult" with w = 8 and two
// operands becomes bvult_8 of type (BV(8), BV(8)) to Bool. A null result stands for BV(w). The two
// maps must belong to the operator being built, since the cache check looks at nothing else.
const Symbol* TermManager::make_bv_symbol(const char* base, SymbolTag::tag tag, unsigned long w, std::size_t arity,
                                          hsh::HashMap<const Symbol*, unsigned long>& symbol_to_width,
                                          hsh::HashMap<unsigned long, const Symbol*>& width_to_symbol,
                                          const Type* result) {
  auto it = width_to_symbol.find(w);
  if (it != width_to_symbol.end()) {
    return it->second;
  }
  // The operand type comes before the scratch list is cleared, because get_bv_type builds its own
  // pair in the same type_scratch and would destroy a half-filled list.
  const Type* T = get_bv_type(w);
  type_scratch.clear();
  type_scratch.push_back(universe_->get_application_type());
  for (std::size_t i = 0; i < arity; ++i) {
    type_scratch.push_back(T);
  }
  type_scratch.push_back(result ? result : T);
  const Type* ft = universe_->make_type(type_scratch);
  // The name is started only now that all types exist: making the type of a new width writes its
  // digits into name_buffer.
  name_buffer.str(std::string());
  name_buffer << base << '_' << w;
  const Symbol* s = add_interpreted_symbol_from_buffer(ft, tag);
  // Both directions are recorded after the symbol has been added. If adding it throws, neither map
  // has an entry and the next call tries again from the start.
  symbol_to_width[s] = w;
  width_to_symbol[w] = s;
  return s;
}

// The variant for operators with a parameter k besides the operand width. k appears in the key and
// in the name but not in the operand types: "bvrol" with k = 3 and w = 8 gives bvrol_3_8 over
// BV(8). Both numbers are needed in the name, as bvrol_3_8 and bvrol_3_16 are different symbols.
const Symbol* TermManager::make_bv_symbol(const char* base, SymbolTag::tag tag, unsigned long k, unsigned long w,
                                          std::size_t arity, hsh::HashMap<const Symbol*, BVIndex1>& symbol_to_key,
                                          hsh::HashMap<BVIndex1, const Symbol*, Hasher<BVIndex1>>& key_to_symbol,
                                          const Type* result) {
  BVIndex1 key{k, w};
  auto it = key_to_symbol.find(key);
  if (it != key_to_symbol.end()) {
    return it->second;
  }
  // As in the builder above, T must be made before type_scratch is cleared. A widened result type
  // was already made by the caller as an argument, so it does not disturb the list either.
  const Type* T = get_bv_type(w);
  if (!result) {
    result = T;
  }
  type_scratch.clear();
  type_scratch.push_back(universe_->get_application_type());
  for (std::size_t i = 0; i < arity; ++i) {
    type_scratch.push_back(T);
  }
  type_scratch.push_back(result);
  const Type* ft = universe_->make_type(type_scratch);
  name_buffer.str(std::string());
  name_buffer << base << '_' << k << '_' << w;
  const Symbol* s = add_interpreted_symbol_from_buffer(ft, tag);
  symbol_to_key[s] = key;
  key_to_symbol[key] = s;
  return s;
}

// Recognition is membership in the operator's own map; the symbol's name is never parsed. The
// width pointer may be null, and on false it is not written to.
bool TermManager::is_bv_symbol(const hsh::HashMap<const Symbol*, unsigned long>& symbol_to_width, const Symbol* s,
                               unsigned long* w) const {
  auto it = symbol_to_width.find(s);
  if (it == symbol_to_width.end()) {
    return false;
  }
  if (w) {
    *w = it->second;
  }
  return true;
}

// Hands back the key in the order the makers take it, amount first and operand width second.
// Either pointer may be null.
bool TermManager::is_bv_symbol(const hsh::HashMap<const Symbol*, BVIndex1>& symbol_to_key, const Symbol* s,
                               unsigned long* k, unsigned long* w) const {
  auto it = symbol_to_key.find(s);
  if (it == symbol_to_key.end()) {
    return false;
  }
  if (k) {
    *k = it->second.first;
  }
  if (w) {
    *w = it->second.second;
  }
  return true;
}

// Serves both concatenation and extraction, whose keys hold three numbers. What the numbers mean
// depends on the map passed in: two widths and their sum, or the high bit, low bit and operand
// width.
bool TermManager::is_bv_symbol(const hsh::HashMap<const Symbol*, BVIndex2>& symbol_to_key, const Symbol* s,
                               unsigned long* a, unsigned long* b, unsigned long* c) const {
  auto it = symbol_to_key.find(s);
  if (it == symbol_to_key.end()) {
    return false;
  }
  if (a) {
    *a = it->second.first;
  }
  if (b) {
    *b = it->second.second;
  }
  if (c) {
    *c = it->second.third;
  }
  return true;
}

// --------------------------------------------------- operators keyed by width

// Symbol maker, constructor and recogniser of a binary operator of result
// type RESULT (null for BV(w)), which is made only for a new width.
#define ZOLT_BV_BINARY(NAME, BASE, TAG, RESULT)                                                                 \
  const Symbol* TermManager::make_##NAME##_symbol(unsigned long w) {                                            \
    auto it = NAME##_cache_.key_to_symbol.find(w);                                                              \
    if (it != NAME##_cache_.key_to_symbol.end()) {                                                              \
      return it->second;                                                                                        \
    }                                                                                                           \
    return make_bv_symbol(BASE, SymbolTag::TAG, w, 2, NAME##_cache_.symbol_to_key, NAME##_cache_.key_to_symbol, \
                          RESULT);                                                                              \
  }                                                                                                             \
  const Term_* TermManager::make_##NAME(const Term_* t1, const Term_* t2) {                                     \
    unsigned long w = operand_width(*this, t1, not_a_bit_vector);                                               \
    return make_bin(make_##NAME##_symbol(w), t1, t2, "make_" #NAME);                                            \
  }                                                                                                             \
  bool TermManager::is_##NAME(const Symbol* s, unsigned long* w) const {                                        \
    return is_bv_symbol(NAME##_cache_.symbol_to_key, s, w);                                                     \
  }

// Only the width of t1 selects the symbol; t2 then goes to make_bin with that symbol. With nullptr
// the result is as wide as the operands, the four order comparisons give Bool, and bvcomp gives a
// one-bit vector. The macro pastes RESULT into the call after the cache check, so get_bv_type(1)
// runs only on a miss, and it finishes before make_bv_symbol starts using the scratch list.
ZOLT_BV_BINARY(bv_and, "bvand", BV_AND, nullptr)
ZOLT_BV_BINARY(bv_or, "bvor", BV_OR, nullptr)
ZOLT_BV_BINARY(bv_xor, "bvxor", BV_XOR, nullptr)
ZOLT_BV_BINARY(bv_ult, "bvult", BV_ULT, bool_type_)
ZOLT_BV_BINARY(bv_slt, "bvslt", BV_SLT, bool_type_)
ZOLT_BV_BINARY(bv_ule, "bvule", BV_ULE, bool_type_)
ZOLT_BV_BINARY(bv_sle, "bvsle", BV_SLE, bool_type_)
ZOLT_BV_BINARY(bv_comp, "bvcomp", BV_COMP, get_bv_type(1))
ZOLT_BV_BINARY(bv_add, "bvadd", BV_ADD, nullptr)
ZOLT_BV_BINARY(bv_sub, "bvsub", BV_SUB, nullptr)
ZOLT_BV_BINARY(bv_mul, "bvmul", BV_MUL, nullptr)
ZOLT_BV_BINARY(bv_udiv, "bvudiv", BV_UDIV, nullptr)
ZOLT_BV_BINARY(bv_sdiv, "bvsdiv", BV_SDIV, nullptr)
ZOLT_BV_BINARY(bv_urem, "bvurem", BV_UREM, nullptr)
ZOLT_BV_BINARY(bv_srem, "bvsrem", BV_SREM, nullptr)
ZOLT_BV_BINARY(bv_lshl, "bvlshl", BV_LSHL, nullptr)
ZOLT_BV_BINARY(bv_lshr, "bvlshr", BV_LSHR, nullptr)
ZOLT_BV_BINARY(bv_ashr, "bvashr", BV_ASHR, nullptr)

#undef ZOLT_BV_BINARY

// The same for operators of one operand, with their own context name and the
// ending of their operand error.
#define ZOLT_BV_UNARY(NAME, BASE, TAG, RESULT, CONTEXT, ENDING)                                                 \
  const Symbol* TermManager::make_##NAME##_symbol(unsigned long w) {                                            \
    return make_bv_symbol(BASE, SymbolTag::TAG, w, 1, NAME##_cache_.symbol_to_key, NAME##_cache_.key_to_symbol, \
                          RESULT);                                                                              \
  }                                                                                                             \
  const Term_* TermManager::make_##NAME(const Term_* t) {                                                       \
    unsigned long w = operand_width(*this, t, ENDING);                                                          \
    return make_unary(*this, argument_scratch, make_##NAME##_symbol(w), t, CONTEXT);                            \
  }                                                                                                             \
  bool TermManager::is_##NAME(const Symbol* s, unsigned long* w) const {                                        \
    return is_bv_symbol(NAME##_cache_.symbol_to_key, s, w);                                                     \
  }

ZOLT_BV_UNARY(bv_not, "bvnot", BV_NOT, nullptr, "make_bv_not", not_a_bitvector)
ZOLT_BV_UNARY(bv_neg, "bvneg", BV_NEG, nullptr, "make_bv_neg", not_a_bitvector)
ZOLT_BV_UNARY(int_from_ubv, "ubv2int", INT_FROM_UBV, int_type_, "make_int_fromubv", not_a_bit_vector)
ZOLT_BV_UNARY(int_from_sbv, "sbv2int", INT_FROM_SBV, int_type_, "make_int_fromsbv", not_a_bit_vector)

#undef ZOLT_BV_UNARY

const Symbol* TermManager::make_int_to_bv_symbol(unsigned long w) {
  // The common builder does not fit here, since it gives every operand the type BV(w) and this
  // operand is an Int. The steps keep the same order: types first, then the name, then both maps.
  auto it = int_to_bv_cache_.key_to_symbol.find(w);
  if (it != int_to_bv_cache_.key_to_symbol.end()) {
    return it->second;
  }
  const Type* ft = make_function_type_scratch({int_type_}, get_bv_type(w));
  name_buffer.str(std::string());
  name_buffer << "int2bv_" << w;
  const Symbol* s = add_interpreted_symbol_from_buffer(ft, SymbolTag::INT_TO_BV);
  int_to_bv_cache_.symbol_to_key[s] = w;
  int_to_bv_cache_.key_to_symbol[w] = s;
  return s;
}

// The width has to be passed in because an integer operand does not determine one.
const Term_* TermManager::make_int_to_bv(unsigned long w, const Term_* t) {
  return make_unary(*this, argument_scratch, make_int_to_bv_symbol(w), t, "make_int_to_bv");
}

bool TermManager::is_int_to_bv(const Symbol* s, unsigned long* w) const {
  return is_bv_symbol(int_to_bv_cache_.symbol_to_key, s, w);
}

// --------------------------------------------- rotations and extensions

#define ZOLT_BV_PARAM(NAME, BASE, TAG, WIDENS)                                                                     \
  const Symbol* TermManager::make_##NAME##_symbol(unsigned long k, unsigned long w) {                              \
    auto it = NAME##_cache_.key_to_symbol.find(BVIndex1{k, w});                                                    \
    if (it != NAME##_cache_.key_to_symbol.end()) {                                                                 \
      return it->second;                                                                                           \
    }                                                                                                              \
    return make_bv_symbol(BASE, SymbolTag::TAG, k, w, 1, NAME##_cache_.symbol_to_key, NAME##_cache_.key_to_symbol, \
                          WIDENS ? get_bv_type(width_sum(w, k)) : nullptr);                                        \
  }                                                                                                                \
  const Term_* TermManager::make_##NAME(unsigned long k, const Term_* t) {                                         \
    unsigned long w = operand_width(*this, t, not_a_bitvector);                                                    \
    return make_unary(*this, argument_scratch, make_##NAME##_symbol(k, w), t, "make_" #NAME);                      \
  }                                                                                                                \
  bool TermManager::is_##NAME(const Symbol* s, unsigned long* k, unsigned long* w) const {                         \
    return is_bv_symbol(NAME##_cache_.symbol_to_key, s, k, w);                                                     \
  }

// WIDENS selects the result type. A rotation keeps the operand width, while an extension adds k to
// it: bvzext with k = 4 on 8 bits is bvzext_4_8 with a 12-bit result. width_sum raises its error
// before any symbol is made, so an overflowing extension leaves nothing in the cache. k = 0 is
// accepted and gives an extension whose result is as wide as its operand.
ZOLT_BV_PARAM(bv_rotate_left, "bvrol", BV_ROL, false)
ZOLT_BV_PARAM(bv_rotate_right, "bvror", BV_ROR, false)
ZOLT_BV_PARAM(bv_zero_extend, "bvzext", BV_ZEXT, true)
ZOLT_BV_PARAM(bv_sign_extend, "bvsext", BV_SEXT, true)

#undef ZOLT_BV_PARAM

// ------------------------------------------------ concatenation and extraction

const Symbol* TermManager::make_bv_concat_symbol(unsigned long w1, unsigned long w2) {
  // The third number follows from the first two, so it never separates two keys; widths 8 and 16
  // give {8, 16, 24}. It may wrap here, but such a key cannot be found, because width_sum throws
  // below before anything is stored.
  BVIndex2 key{w1, w2, w1 + w2};
  auto it = bv_concat_cache_.key_to_symbol.find(key);
  if (it != bv_concat_cache_.key_to_symbol.end()) {
    return it->second;
  }
  unsigned long sum = width_sum(w1, w2);
  // All three types are finished before the name is begun, since each new width among them writes
  // to name_buffer.
  const Type* a = get_bv_type(w1);
  const Type* b = get_bv_type(w2);
  const Type* r = get_bv_type(sum);
  const Type* ft = make_function_type_scratch({a, b}, r);
  name_buffer.str(std::string());
  name_buffer << "bvconcat_" << w1 << '_' << w2;
  const Symbol* s = add_interpreted_symbol_from_buffer(ft, SymbolTag::BV_CONCAT);
  bv_concat_cache_.symbol_to_key[s] = key;
  bv_concat_cache_.key_to_symbol[key] = s;
  return s;
}

// Unlike the other two-operand operators, this one reads the width of both operands, as they may
// differ. The order matters: widths 8 and 16 give bvconcat_8_16, a different symbol from
// bvconcat_16_8.
const Term_* TermManager::make_bv_concat(const Term_* t1, const Term_* t2) {
  unsigned long w1 = operand_width(*this, t1, not_a_bit_vector);
  unsigned long w2 = operand_width(*this, t2, not_a_bit_vector);
  return make_bin(make_bv_concat_symbol(w1, w2), t1, t2, "make_bv_concat");
}

bool TermManager::is_bv_concat(const Symbol* s, unsigned long* w1, unsigned long* w2) const {
  // The sum is stored in the key as well, but callers can add the two widths themselves, so it is
  // not reported.
  return is_bv_symbol(bv_concat_cache_.symbol_to_key, s, w1, w2, nullptr);
}

// Needs lsb <= msb < w, which make_bv_extract establishes before calling. The operand width is
// part of the key because the same bit range taken from 16 and from 32 bits needs two symbols with
// different operand types.
const Symbol* TermManager::make_bv_extract_symbol(unsigned long msb, unsigned long lsb, unsigned long w) {
  BVIndex2 key{msb, lsb, w};
  auto it = bv_extract_cache_.key_to_symbol.find(key);
  if (it != bv_extract_cache_.key_to_symbol.end()) {
    return it->second;
  }
  const Type* a = get_bv_type(w);
  // Both ends of the range belong to it, hence the + 1: bits 7 to 4 give a 4-bit result, and msb
  // equal to lsb gives a single bit.
  const Type* r = get_bv_type(msb - lsb + 1);
  const Type* ft = make_function_type_scratch({a}, r);
  name_buffer.str(std::string());
  name_buffer << "bvextract_" << msb << '_' << lsb << '_' << w;
  const Symbol* s = add_interpreted_symbol_from_buffer(ft, SymbolTag::BV_EXTRACT);
  bv_extract_cache_.symbol_to_key[s] = key;
  bv_extract_cache_.key_to_symbol[key] = s;
  return s;
}

const Term_* TermManager::make_bv_extract(unsigned long msb, unsigned long lsb, const Term_* t) {
  // An inverted range is refused first; otherwise the unsigned subtraction in the symbol maker
  // would wrap around.
  if (msb < lsb) {
    throw error("bv extraction of an empty range: [" + std::to_string(msb) + ":" + std::to_string(lsb) + "]");
  }
  unsigned long w = operand_width(*this, t, not_a_bitvector);
  // Bits count from 0, so the highest one in a width of 8 is 7, and msb = 8 is already out of
  // range. As lsb <= msb holds by now, this single test covers both ends.
  if (msb >= w) {
    throw error("range too large in bv extraction. arg has width " + std::to_string(w) + ", but range is [" +
                std::to_string(msb) + ":" + std::to_string(lsb) + "]");
  }
  return make_unary(*this, argument_scratch, make_bv_extract_symbol(msb, lsb, w), t, "make_bv_extract");
}

bool TermManager::is_bv_extract(const Symbol* s, unsigned long* msb, unsigned long* lsb, unsigned long* w) const {
  return is_bv_symbol(bv_extract_cache_.symbol_to_key, s, msb, lsb, w);
}

// -------------------------------------------------------- modular congruence

const Symbol* TermManager::make_int_modular_congruence_symbol(const QNumber& m) {
  // The cache can be asked before the modulus is checked, because only moduli that passed the
  // check are ever stored.
  auto it = int_mod_congr_by_modulus_.find(m);
  if (it != int_mod_congr_by_modulus_.end()) {
    return it->second;
  }
  // The modulus must be a positive integer: 0, -3 and 1/2 all end here. A modulus of 1 is
  // accepted.
  if (!m.is_integer() || m.sign() <= 0) {
    throw error("invalid modulus in make_int_modular_congruence_symbol: " + m.to_str());
  }
  // The atom takes two integers and gives a Bool. The modulus is not an operand but part of the
  // symbol, so modulus 5 has its own symbol int_mod_congr_5 and copies must carry the modulus
  // over.
  const Type* ft = make_function_type_scratch({int_type_, int_type_}, bool_type_);
  name_buffer.str(std::string());
  name_buffer << "int_mod_congr_" << m.to_str();
  const Symbol* s = add_interpreted_symbol_from_buffer(ft, SymbolTag::INT_MOD_CONGR);
  int_mod_congr_modulus_[s] = m;
  int_mod_congr_by_modulus_[m] = s;
  return s;
}

const Term_* TermManager::make_int_modular_congruence(const QNumber& m, const Term_* a, const Term_* b) {
  return make_bin(make_int_modular_congruence_symbol(m), a, b, "make_int_modular_congruence");
}

bool TermManager::is_int_modular_congruence(const Symbol* s, QNumber* m) const {
  auto it = int_mod_congr_modulus_.find(s);
  if (it == int_mod_congr_modulus_.end()) {
    return false;
  }
  if (m) {
    *m = it->second;
  }
  return true;
}

// ------------------------------------------------------------------ constants

const Term_* TermManager::make_bv_number(int n, unsigned long w) {
  // A negative n is not turned into its two's complement pattern. With type checking on, -1 raises
  // the error for negative numbers, so the caller has to pass the unsigned value, such as 255 for
  // eight one bits.
  return make_bv_number(QNumber(static_cast<long>(n)), w);
}

const Term_* TermManager::make_bv_number(const QNumber& n, unsigned long w) {
  // The value checks run only while type checking is enabled. With it off, the caller must make
  // sure that n is a non-negative integer that fits in w bits.
  if (typecheck_enabled_) {
    if (!n.is_integer()) {
      throw error("can't make a bv number from a fractional number: " + n.to_str());
    }
    if (n.sign() < 0) {
      throw error("can't make a bv number from a negative number: " + n.to_str());
    }
    // Zero is let through without asking fits, so it is accepted for every width.
    if (!n.is_zero() && !n.fits(w)) {
      throw error("the number " + n.to_str() + " doesn't fit in " + std::to_string(w) + " bits");
    }
  }
  // The constant's name joins value and width, so 5 in 8 bits is 5_8 and 5 in 16 bits is 5_16.
  // Without the width, the two would claim one name with two types.
  std::string name = n.to_str() + "_" + std::to_string(w);
  const Symbol* s = signature_->get_symbol(name.c_str());
  const Type* T = get_bv_type(w);
  if (s) {
    // The name may already be taken by a symbol of another type. Returning that one would give the
    // caller a term of the wrong width or kind, so it is an error.
    if (s->get_output_type() != T) {
      throw error("a symbol for " + name +
                  " already exists, but it has the wrong type: " + s->get_output_type()->to_str());
    }
    if (!numerals_.count(s)) {
      // A plain symbol declared under the constant's name: its name
      // says its value, which every constant must carry.
      numerals_[s] = n;
    }
  } else {
    // A new constant is entered in numerals_ at once, so its value can be looked up from the
    // symbol without reading the name.
    s = signature_->add_symbol(name.c_str(), T);
    numerals_[s] = n;
  }
  return bank_->make_term(s, nullptr);
}

}  // namespace zolt
