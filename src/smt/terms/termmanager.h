/*
 * Declares the manager that builds terms over Booleans, numbers, bit-vectors, floating point,
 * arrays and enumerated types, the hook that may rewrite them, and the scoped switches that steer
 * both. Most operators come as a family: a maker for the symbol, a maker for the term and a
 * recogniser, backed by a cache that leads from a key, such as a width, to the symbol and back.
 * Symbols and types are compared by pointer, so those of one manager have to be copied before
 * another can use them. Scratch lists, name buffer and mark bits are members, which ties a manager
 * to one thread at a time.
 */
#ifndef ZOLT_TERMS_TERMMANAGER_H
#define ZOLT_TERMS_TERMMANAGER_H

// The term manager: owner of the types, symbols and terms of one SMT
// vocabulary. Every term is built through make_term, which type-checks the
// application, offers it to the installed simplifier and hash-conses it.

#include "smt/terms/signature.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/term.h"
#include "smt/terms/termbank.h"
#include "smt/terms/typeuniverse.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/numbers.h"
#include "smt/terms/utils/ieeefloat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolt {

class TermManager;

// A hook that may replace an application by an equivalent term. Returning
// null declines; a hook that declines must leave args unchanged.
class TermSimplifier {
 public:
  // Virtual so that a hook can be destroyed through this base class. The manager holds a plain
  // pointer to its hook and does not destroy it.
  virtual ~TermSimplifier();
  // Called by make_term after the type check, with a copy of the arguments that belongs to the
  // current nesting level, so the hook may build terms through the same manager. Its result
  // replaces the application as it is and therefore has to fit wherever a term of that type is
  // expected.
  virtual const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) = 0;
};

// Hands out terms, symbols and types as plain pointers. They belong to the universe, the signature
// and the bank, and end with the manager or earlier through gc, free_symbol and free_type.
class TermManager {
 public:
  // Thrown when a term, a name or a type is refused, so callers can tell such a refusal from other
  // exceptions.
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  using TermList = std::vector<const Term_*>;

  // Keys of the numeral cache point at the numbers of the numerals map and
  // compare by value.
  struct NumberCache_hash_eq {
    // One struct serves the table as hash and as equality: the call with one argument hashes, the
    // call with two compares. Both look through the pointer, so a local number finds the entry of
    // an equal one stored in numerals_.
    uint64_t operator()(const QNumber* q) const { return q->hash(); }
    bool operator()(const QNumber* a, const QNumber* b) const { return *a == *b; }
  };

  TermManager();
  virtual ~TermManager();
  // A copy would hold the same universe, signature and bank, and both destructors would delete
  // them.
  TermManager(const TermManager&) = delete;
  TermManager& operator=(const TermManager&) = delete;

  // Term making.
  virtual const Term_* make_term(const Symbol* s, const TermList& args);
  // Builds the application without type check and without simplifier, so a hook can use it for a
  // term it does not want to see again. The number of arguments is still tested.
  const Term_* do_make_term(const Symbol* s, const TermList& args);
  // Uses up the context name: after a successful check it is empty again. With checking switched
  // off the method returns at once and leaves the name as it is.
  void typecheck(const Symbol* s, const TermList& args);
  // Accepts the expected type or a subtype of it, so an Int term passes for Real. The text in
  // where ends the message, in parentheses.
  void typecheck(const Term_* t, const Type* expected, const char* where) const;
  // Calls make_term with an empty list, so a symbol that takes arguments is refused for its arity.
  const Term_* make_constant(const Symbol* s);
  // Sets its own name as context before calling make_term, so a type error quotes this constructor
  // and not the symbol.
  const Term_* make_uninterpreted_function(const Symbol* s, const TermList& args);
  // Puts a and b into the shared scratch list and calls make_term. Only the pointer context is
  // kept, so the text must last until the call returns, as a string literal does.
  const Term_* make_bin(const Symbol* s, const Term_* a, const Term_* b, const char* context);

  // Boolean connectives.
  const Term_* make_and(const Term_* a, const Term_* b);
  // The built-in symbols for and, or and iff take exactly two Bool arguments, so a conjunction of
  // three terms has to be nested as two applications.
  const Term_* make_or(const Term_* a, const Term_* b);
  const Term_* make_iff(const Term_* a, const Term_* b);
  const Term_* make_not(const Term_* a);

  // Arithmetic: the integer operator when both sides are Int, else the
  // rational one. Division is always rational.
  const Term_* make_plus(const Term_* a, const Term_* b);
  // A mixed pair fits the rational symbol, whose arguments are typed Real, because Int is accepted
  // there as a subtype. The integer symbol would refuse the Real side.
  const Term_* make_times(const Term_* a, const Term_* b);
  const Term_* make_leq(const Term_* a, const Term_* b);
  // The standard signature holds a division symbol for Real alone, so the quotient of two Int
  // terms is a Real term.
  const Term_* make_divide(const Term_* a, const Term_* b);
  // The way back from Real to Int: the floor symbol takes a Real argument and has result type Int.
  const Term_* make_floor(const Term_* a);

  // Transcendental functions.
  const Term_* make_exp(const Term_* a);
  // The symbols behind these functions take and return Real, and an Int argument passes by the
  // subtype rule. The pow symbol takes two arguments, the pi symbol none.
  const Term_* make_sin(const Term_* a);
  const Term_* make_log(const Term_* a);
  const Term_* make_asin(const Term_* a);
  const Term_* make_pow(const Term_* a, const Term_* b);
  const Term_* make_pi();

  // Equality, if-then-else and quantifiers: one symbol per type, made on
  // first use.
  const Term_* make_equal(const Term_* a, const Term_* b);
  // Real and Int have their entries from the start, made by initialize_standard_signature, so a
  // request for them needs no new symbol.
  const Symbol* make_equality_symbol(const Type* t);
  const Term_* make_term_ite(const Term_* c, const Term_* t, const Term_* e);
  const Symbol* make_term_ite_symbol(const Type* t);
  const Term_* make_forall(const Term_* var, const Term_* body);
  const Term_* make_exists(const Term_* var, const Term_* body);
  const Term_* make_quantifier(SymbolTag::tag kind, const Term_* var, const Term_* body);
  const Symbol* make_forall_symbol(const Type* t);
  const Symbol* make_exists_symbol(const Type* t);
  const Symbol* make_quantifier_symbol(SymbolTag::tag kind, const Type* t);
  // Binds every term of xs by an existential over a fresh variable named
  // after it; the first term of xs is bound outermost.
  const Term_* existentially_quantify(const Term_* f, const TermList& xs);

  // Recognisers; the type, when asked for, is reported only on success.
  bool is_equality(const Symbol* s, const Type** type = nullptr) const;
  bool is_term_ite(const Symbol* s, const Type** type = nullptr) const;
  bool is_forall(const Symbol* s, const Type** type = nullptr) const;
  bool is_exists(const Symbol* s, const Type** type = nullptr) const;
  bool is_quantifier(const Symbol* s, const Type** type = nullptr) const;
  bool is_quantifier(SymbolTag::tag kind, const Symbol* s, const Type** type = nullptr) const;

  // Numerals: one symbol and one term per rational value, named by the
  // value's text, of type Int when integral and Real otherwise.
  const Term_* make_number(const QNumber& value);
  // Names such as 5, -7 or 1/3 are refused by make_symbol, so a declared symbol cannot be mistaken
  // for a value.
  const Term_* make_number(int value);

  // ==== Bit-vectors, floating point and type queries (bvops.cpp, fpops.cpp,
  // typequeries.cpp) ====

  // Bit-vector types: BV(w) is the compound type ("BitVec" marker, width
  // type of w); the width type of w is the simple type named by w in decimal.
  const Type* get_type_from_width(unsigned long w);
  // Component 0, the marker, is what tells such a type from a function type, which has the
  // application type in that place.
  const Type* get_bv_type(unsigned long w);
  // The width a registered width type stands for; throws for another type.
  unsigned long get_width_from_type(const Type* t) const;
  bool is_bv_type(const Type* t, unsigned long* w = nullptr) const;

  // Bit-vector operators keyed by the operand width (make_int_to_bv takes
  // the width of its result).
  const Symbol* make_bv_not_symbol(unsigned long w);
  // The operators below follow one pattern: the symbol maker is given the width, the term maker
  // has just the operands to take it from, and the recogniser can report the width the symbol was
  // made for.
  const Term_* make_bv_not(const Term_* t);
  bool is_bv_not(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_and_symbol(unsigned long w);
  const Term_* make_bv_and(const Term_* t1, const Term_* t2);
  bool is_bv_and(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_or_symbol(unsigned long w);
  const Term_* make_bv_or(const Term_* t1, const Term_* t2);
  bool is_bv_or(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_xor_symbol(unsigned long w);
  const Term_* make_bv_xor(const Term_* t1, const Term_* t2);
  bool is_bv_xor(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_ult_symbol(unsigned long w);
  // The unsigned and signed orders read the same bits differently: at width 8 the pattern 11111111
  // is 255 for ult but -1 for slt, so against 1 the two give opposite answers.
  const Term_* make_bv_ult(const Term_* t1, const Term_* t2);
  bool is_bv_ult(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_slt_symbol(unsigned long w);
  const Term_* make_bv_slt(const Term_* t1, const Term_* t2);
  bool is_bv_slt(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_ule_symbol(unsigned long w);
  const Term_* make_bv_ule(const Term_* t1, const Term_* t2);
  bool is_bv_ule(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_sle_symbol(unsigned long w);
  const Term_* make_bv_sle(const Term_* t1, const Term_* t2);
  bool is_bv_sle(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_comp_symbol(unsigned long w);
  const Term_* make_bv_comp(const Term_* t1, const Term_* t2);
  bool is_bv_comp(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_neg_symbol(unsigned long w);
  const Term_* make_bv_neg(const Term_* t);
  bool is_bv_neg(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_add_symbol(unsigned long w);
  const Term_* make_bv_add(const Term_* t1, const Term_* t2);
  bool is_bv_add(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_sub_symbol(unsigned long w);
  const Term_* make_bv_sub(const Term_* t1, const Term_* t2);
  bool is_bv_sub(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_mul_symbol(unsigned long w);
  const Term_* make_bv_mul(const Term_* t1, const Term_* t2);
  bool is_bv_mul(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_udiv_symbol(unsigned long w);
  const Term_* make_bv_udiv(const Term_* t1, const Term_* t2);
  bool is_bv_udiv(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_sdiv_symbol(unsigned long w);
  const Term_* make_bv_sdiv(const Term_* t1, const Term_* t2);
  bool is_bv_sdiv(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_urem_symbol(unsigned long w);
  const Term_* make_bv_urem(const Term_* t1, const Term_* t2);
  bool is_bv_urem(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_srem_symbol(unsigned long w);
  const Term_* make_bv_srem(const Term_* t1, const Term_* t2);
  bool is_bv_srem(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_lshl_symbol(unsigned long w);
  const Term_* make_bv_lshl(const Term_* t1, const Term_* t2);
  bool is_bv_lshl(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_lshr_symbol(unsigned long w);
  // The two right shifts differ in what they bring in at the top: at width 4, shifting 1000 by one
  // gives 0100 with lshr and 1100 with ashr.
  const Term_* make_bv_lshr(const Term_* t1, const Term_* t2);
  bool is_bv_lshr(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_bv_ashr_symbol(unsigned long w);
  const Term_* make_bv_ashr(const Term_* t1, const Term_* t2);
  bool is_bv_ashr(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_int_from_ubv_symbol(unsigned long w);
  const Term_* make_int_from_ubv(const Term_* t);
  bool is_int_from_ubv(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_int_from_sbv_symbol(unsigned long w);
  const Term_* make_int_from_sbv(const Term_* t);
  bool is_int_from_sbv(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_int_to_bv_symbol(unsigned long w);
  // The width has to be passed because an Int operand has none.
  const Term_* make_int_to_bv(unsigned long w, const Term_* t);
  bool is_int_to_bv(const Symbol* s, unsigned long* w = nullptr) const;

  // Bit-vector operators with parameters.
  const Symbol* make_bv_concat_symbol(unsigned long w1, unsigned long w2);
  // The operand widths may differ, so both belong to the symbol. The result is as wide as the two
  // together: 8 and 24 make 32.
  const Term_* make_bv_concat(const Term_* t1, const Term_* t2);
  bool is_bv_concat(const Symbol* s, unsigned long* w1 = nullptr, unsigned long* w2 = nullptr) const;
  const Symbol* make_bv_extract_symbol(unsigned long msb, unsigned long lsb, unsigned long w);
  // Both ends are included, so the result has msb - lsb + 1 bits: taking 7 down to 0 out of 32
  // gives 8. The symbol maker needs w too, since the operand type depends on it.
  const Term_* make_bv_extract(unsigned long msb, unsigned long lsb, const Term_* t);
  bool is_bv_extract(const Symbol* s, unsigned long* msb = nullptr, unsigned long* lsb = nullptr,
                     unsigned long* w = nullptr) const;
  const Symbol* make_bv_rotate_left_symbol(unsigned long k, unsigned long w);
  // The amount is part of the symbol and not an argument, so rotations by 3 and by 5 have two
  // symbols at the same width.
  const Term_* make_bv_rotate_left(unsigned long k, const Term_* t);
  bool is_bv_rotate_left(const Symbol* s, unsigned long* k = nullptr, unsigned long* w = nullptr) const;
  const Symbol* make_bv_rotate_right_symbol(unsigned long k, unsigned long w);
  const Term_* make_bv_rotate_right(unsigned long k, const Term_* t);
  bool is_bv_rotate_right(const Symbol* s, unsigned long* k = nullptr, unsigned long* w = nullptr) const;
  const Symbol* make_bv_zero_extend_symbol(unsigned long k, unsigned long w);
  // As in SMT-LIB, k counts the added bits and not the final width: width 8 extended by k = 24
  // gives 32.
  const Term_* make_bv_zero_extend(unsigned long k, const Term_* t);
  bool is_bv_zero_extend(const Symbol* s, unsigned long* k = nullptr, unsigned long* w = nullptr) const;
  const Symbol* make_bv_sign_extend_symbol(unsigned long k, unsigned long w);
  const Term_* make_bv_sign_extend(unsigned long k, const Term_* t);
  bool is_bv_sign_extend(const Symbol* s, unsigned long* k = nullptr, unsigned long* w = nullptr) const;
  const Symbol* make_int_modular_congruence_symbol(const QNumber& m);
  // The modulus belongs to the symbol, so congruence modulo 4 and modulo 8 are two symbols, each
  // taking a and b.
  const Term_* make_int_modular_congruence(const QNumber& m, const Term_* a, const Term_* b);
  bool is_int_modular_congruence(const Symbol* s, QNumber* m = nullptr) const;

  // Bit-vector constants, named value_width (5_8).
  const Term_* make_bv_number(const QNumber& n, unsigned long w);
  // The width is part of the name, so one value at two widths has two names, 5_8 and 5_16. Digits
  // with an underscore are refused by make_symbol, which keeps user symbols out of these names.
  const Term_* make_bv_number(int n, unsigned long w);

  // Cache keys of the parametric bit-vector and floating-point operators.
  struct BVIndex1 {
    uint64_t first;   // amount
    uint64_t second;  // operand width
    // Packs both numbers into 64 bits: amount 3 at width 8 gives 3 * 2^32 + 8. Higher bits of a
    // huge amount are shifted out, which costs at most a collision, because equality compares both
    // fields.
    uint64_t hash() const { return (first << 32) + second; }
    bool operator==(const BVIndex1& o) const { return first == o.first && second == o.second; }
  };
  struct BVIndex2 {
    uint64_t first;
    uint64_t second;
    uint64_t third;
    // The fields overlap once third reaches 2^20: (0, 0, 1048576) and (0, 1, 0) have the same
    // hash. Equality must therefore go on comparing all three.
    uint64_t hash() const { return (first << 40) + (second << 20) + third; }
    bool operator==(const BVIndex2& o) const { return first == o.first && second == o.second && third == o.third; }
  };
  // Source and target widths of a conversion; a bit-vector side is (0, width).
  struct FPFormatCast {
    std::size_t first;
    std::size_t second;
    std::size_t third;
    std::size_t fourth;
    // The casts come before the shifts because std::size_t may have 32 bits, where a shift by 32
    // is undefined. Adding the halves gives a cast and its reverse, such as (8, 23, 11, 52) and
    // (11, 52, 8, 23), the same hash; equality tells them apart.
    uint64_t hash() const { return ((uint64_t(first) << 32) | second) + ((uint64_t(third) << 32) | fourth); }
    bool operator==(const FPFormatCast& o) const {
      return first == o.first && second == o.second && third == o.third && fourth == o.fourth;
    }
  };

  // One operator's symbols: key to symbol and its inverse.
  template <class K, class H = hsh::hash<K>>
  struct OperatorCache {
    // The maps must be changed together. The first tells whether a symbol belongs to the operator
    // and with which key, the second finds the symbol to use again; an entry in one alone would
    // give a symbol that is found but not recognised, or the reverse.
    hsh::HashMap<const Symbol*, K> symbol_to_key;
    hsh::HashMap<K, const Symbol*, H> key_to_symbol;
  };
  using BVWidthCache = OperatorCache<unsigned long>;
  using BVIndex1Cache = OperatorCache<BVIndex1, Hasher<BVIndex1>>;
  using BVIndex2Cache = OperatorCache<BVIndex2, Hasher<BVIndex2>>;
  using FPFormatCache = OperatorCache<IEEEFloat::format, Hasher<IEEEFloat::format>>;
  using FPCastCache = OperatorCache<FPFormatCast, Hasher<FPFormatCast>>;

  // Shared builders of the width-keyed and amount-keyed symbols; a null
  // result type stands for BV(w).
  const Symbol* make_bv_symbol(const char* base, SymbolTag::tag tag, unsigned long w, std::size_t arity,
                               hsh::HashMap<const Symbol*, unsigned long>& symbol_to_width,
                               hsh::HashMap<unsigned long, const Symbol*>& width_to_symbol,
                               const Type* result = nullptr);
  // The form for operators with an amount: k and w make up the BVIndex1 key, in that order, and w
  // alone fixes the operand type.
  const Symbol* make_bv_symbol(const char* base, SymbolTag::tag tag, unsigned long k, unsigned long w,
                               std::size_t arity, hsh::HashMap<const Symbol*, BVIndex1>& symbol_to_key,
                               hsh::HashMap<BVIndex1, const Symbol*, Hasher<BVIndex1>>& key_to_symbol,
                               const Type* result = nullptr);
  bool is_bv_symbol(const hsh::HashMap<const Symbol*, unsigned long>& symbol_to_width, const Symbol* s,
                    unsigned long* w) const;
  bool is_bv_symbol(const hsh::HashMap<const Symbol*, BVIndex1>& symbol_to_key, const Symbol* s, unsigned long* k,
                    unsigned long* w) const;
  bool is_bv_symbol(const hsh::HashMap<const Symbol*, BVIndex2>& symbol_to_key, const Symbol* s, unsigned long* a,
                    unsigned long* b, unsigned long* c) const;

  // Floating-point types of format (e, m): the compound type ("FP" marker,
  // width type named e:m).
  const Type* get_fp_type(std::size_t e, std::size_t m);
  bool is_fp_type(const Type* t, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;

  // Rounding modes.
  const Symbol* get_fprounding_even() const { return fprounding_even_; }
  // The four modes are made once with the standard signature, so the get and make forms return the
  // same pointer and recognition is a pointer comparison. Their tag is UNKNOWN, so get_tag cannot
  // identify them.
  const Symbol* make_fprounding_even_symbol() const { return fprounding_even_; }
  const Term_* make_fprounding_even();
  bool is_fprounding_even(const Symbol* s) const { return s == fprounding_even_; }
  const Symbol* get_fprounding_zero() const { return fprounding_zero_; }
  const Symbol* make_fprounding_zero_symbol() const { return fprounding_zero_; }
  const Term_* make_fprounding_zero();
  bool is_fprounding_zero(const Symbol* s) const { return s == fprounding_zero_; }
  const Symbol* get_fprounding_plus_inf() const { return fprounding_plus_inf_; }
  const Symbol* make_fprounding_plus_inf_symbol() const { return fprounding_plus_inf_; }
  const Term_* make_fprounding_plus_inf();
  bool is_fprounding_plus_inf(const Symbol* s) const { return s == fprounding_plus_inf_; }
  const Symbol* get_fprounding_minus_inf() const { return fprounding_minus_inf_; }
  const Symbol* make_fprounding_minus_inf_symbol() const { return fprounding_minus_inf_; }
  const Term_* make_fprounding_minus_inf();
  bool is_fprounding_minus_inf(const Symbol* s) const { return s == fprounding_minus_inf_; }

  // Floating-point operators of one format.
  const Symbol* make_fp_equal_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_equal(const Term_* x, const Term_* y);
  bool is_fp_equal(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_lt_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_lt(const Term_* x, const Term_* y);
  bool is_fp_lt(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_le_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_le(const Term_* x, const Term_* y);
  bool is_fp_le(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_min_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_min(const Term_* x, const Term_* y);
  bool is_fp_min(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_max_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_max(const Term_* x, const Term_* y);
  bool is_fp_max(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_add_symbol(std::size_t e, std::size_t m);
  // Operators whose exact result may not fit the format take the rounding mode as first argument.
  // Comparisons, min, max, neg and abs select or flip existing values and take none.
  const Term_* make_fp_add(const Term_* rounding, const Term_* x, const Term_* y);
  bool is_fp_add(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_sub_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_sub(const Term_* rounding, const Term_* x, const Term_* y);
  bool is_fp_sub(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_mul_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_mul(const Term_* rounding, const Term_* x, const Term_* y);
  bool is_fp_mul(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_div_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_div(const Term_* rounding, const Term_* x, const Term_* y);
  bool is_fp_div(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_neg_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_neg(const Term_* x);
  bool is_fp_neg(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_abs_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_abs(const Term_* x);
  bool is_fp_abs(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_sqrt_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_sqrt(const Term_* rounding, const Term_* x);
  bool is_fp_sqrt(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_round_to_int_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_round_to_int(const Term_* rounding, const Term_* x);
  bool is_fp_round_to_int(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_isnan_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_isnan(const Term_* x);
  bool is_fp_isnan(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_isinf_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_isinf(const Term_* x);
  bool is_fp_isinf(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_iszero_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_iszero(const Term_* x);
  bool is_fp_iszero(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_issubnormal_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_issubnormal(const Term_* x);
  bool is_fp_issubnormal(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_isnormal_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_isnormal(const Term_* x);
  bool is_fp_isnormal(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_isneg_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_isneg(const Term_* x);
  bool is_fp_isneg(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;
  const Symbol* make_fp_ispos_symbol(std::size_t e, std::size_t m);
  const Term_* make_fp_ispos(const Term_* x);
  bool is_fp_ispos(const Symbol* s, std::size_t* exp_width = nullptr, std::size_t* mant_width = nullptr) const;

  // Conversions.
  const Symbol* make_fp_cast_symbol(std::size_t e, std::size_t m, std::size_t e2, std::size_t m2);
  // Only the target format is passed, because x brings the source format in its type. The symbol
  // maker needs both, as the pair is the cache key.
  const Term_* make_fp_cast(std::size_t e2, std::size_t m2, const Term_* rounding, const Term_* x);
  bool is_fp_cast(const Symbol* s, std::size_t* e = nullptr, std::size_t* m = nullptr, std::size_t* e2 = nullptr,
                  std::size_t* m2 = nullptr) const;
  const Symbol* make_fp_from_sbv_symbol(std::size_t w, std::size_t e, std::size_t m);
  // The source width is left out because the bit-vector x carries it. With the source first, the
  // key of the symbol is (0, w, e, m).
  const Term_* make_fp_from_sbv(std::size_t e, std::size_t m, const Term_* rounding, const Term_* x);
  bool is_fp_from_sbv(const Symbol* s, std::size_t* w = nullptr, std::size_t* e = nullptr,
                      std::size_t* m = nullptr) const;
  const Symbol* make_fp_from_ubv_symbol(std::size_t w, std::size_t e, std::size_t m);
  const Term_* make_fp_from_ubv(std::size_t e, std::size_t m, const Term_* rounding, const Term_* x);
  bool is_fp_from_ubv(const Symbol* s, std::size_t* w = nullptr, std::size_t* e = nullptr,
                      std::size_t* m = nullptr) const;
  const Symbol* make_fp_to_sbv_symbol(std::size_t e, std::size_t m, std::size_t w);
  // In this direction the width cannot be read off x and must be passed; the key becomes (e, m, 0,
  // w).
  const Term_* make_fp_to_sbv(std::size_t w, const Term_* rounding, const Term_* x);
  bool is_fp_to_sbv(const Symbol* s, std::size_t* e = nullptr, std::size_t* m = nullptr,
                    std::size_t* w = nullptr) const;
  const Symbol* make_fp_to_ubv_symbol(std::size_t e, std::size_t m, std::size_t w);
  const Term_* make_fp_to_ubv(std::size_t w, const Term_* rounding, const Term_* x);
  bool is_fp_to_ubv(const Symbol* s, std::size_t* e = nullptr, std::size_t* m = nullptr,
                    std::size_t* w = nullptr) const;
  const Symbol* make_fp_as_ieeebv_symbol(std::size_t e, std::size_t m);
  // No width is passed, since the format fixes it: one sign bit, e exponent bits and m mantissa
  // bits, so (8, 23) gives 32.
  const Term_* make_fp_as_ieeebv(const Term_* x);
  bool is_fp_as_ieeebv(const Symbol* s, std::size_t* e = nullptr, std::size_t* m = nullptr) const;
  const Symbol* make_fp_from_ieeebv_symbol(std::size_t e, std::size_t m);
  // The format has to be passed, as one width allows several splits: 32 bits could be (8, 23) or
  // (5, 26).
  const Term_* make_fp_from_ieeebv(std::size_t e, std::size_t m, const Term_* x);
  bool is_fp_from_ieeebv(const Symbol* s, std::size_t* e = nullptr, std::size_t* m = nullptr) const;

  // Floating-point constants, named pattern_e_m (2139095040_8_23).
  const Term_* make_fp_bits_number(const QNumber& bits, std::size_t e, std::size_t m);
  // A rounding mode is needed because some rationals, 1/3 for one, have no exact value in a binary
  // format.
  const Term_* make_fp_rat_number(const QNumber& value, std::size_t e, std::size_t m, const Term_* rounding);
  const Term_* make_fp_plus_inf(std::size_t e, std::size_t m);
  const Term_* make_fp_minus_inf(std::size_t e, std::size_t m);
  const Term_* make_fp_nan(std::size_t e, std::size_t m);

  // Shared builders: flag 1 makes the result Bool, flag 2 puts a rounding
  // mode first.
  const Symbol* make_fp_symbol(const char* prefix, SymbolTag::tag tag, int flags,
                               hsh::HashMap<IEEEFloat::format, const Symbol*, Hasher<IEEEFloat::format>>& key_to_symbol,
                               hsh::HashMap<const Symbol*, IEEEFloat::format>& symbol_to_key, std::size_t e,
                               std::size_t m);
  const Symbol* make_fp_is_symbol(
      const char* prefix, SymbolTag::tag tag,
      hsh::HashMap<IEEEFloat::format, const Symbol*, Hasher<IEEEFloat::format>>& key_to_symbol,
      hsh::HashMap<const Symbol*, IEEEFloat::format>& symbol_to_key, std::size_t e, std::size_t m);
  bool is_fp_symbol(const hsh::HashMap<const Symbol*, IEEEFloat::format>& symbol_to_key, const Symbol* s,
                    std::size_t* exp_width, std::size_t* mant_width) const;

  // Type queries and the checked type constructors.
  const Type* get_simple_type(const std::string& name, bool lookup_only);
  bool is_subtype(const Type* a, const Type* b) const;
  const Type* get_supertype(const Type* a, const Type* b) const;
  bool is_finite_domain_type(const Type* t, QNumber* size = nullptr) const;
  bool is_function_type(const Type* t, std::vector<const Type*>* args = nullptr, const Type** result = nullptr) const;
  const Type* get_compound_type(const std::vector<const Type*>& components);
  const Type* get_array_type(const Type* index, const Type* element);
  const Type* get_function_type(const std::vector<const Type*>& args, const Type* result);

 protected:
  // Makes the interpreted symbol named by name_buffer.
  const Symbol* add_interpreted_symbol_from_buffer(const Type* t, SymbolTag::tag tag);
  // The key and the two types must describe the same conversion: later requests find the symbol by
  // its key and get the types it was made with.
  const Symbol* make_fp_conversion_symbol(const char* prefix, SymbolTag::tag tag, FPCastCache& cache,
                                          const FPFormatCast& key, const Type* from, const Type* to);
  const Term_* make_fp_constant_term(const std::string& name, const QNumber& bits, const Type* t);

  // These two maps are each other's inverse: one finds the width type of a format again, the other
  // leads from that type back to its widths.
  hsh::HashMap<IEEEFloat::format, const Type*, Hasher<IEEEFloat::format>> fp_width_types_;
  hsh::HashMap<const Type*, IEEEFloat::format> fp_format_of_type_;

  // The modulus itself is the key, by value, with the way back from the symbol in the map below.
  hsh::HashMap<QNumber, const Symbol*, Hasher<QNumber>> int_mod_congr_by_modulus_;
  hsh::HashMap<const Symbol*, QNumber> int_mod_congr_modulus_;
  BVIndex2Cache bv_concat_cache_;
  BVIndex2Cache bv_extract_cache_;
  // Each operator has a cache of its own, so the same key leads to different symbols: width 8 has
  // one entry in bv_and_cache_ and another in bv_or_cache_.
  BVWidthCache bv_not_cache_;
  BVWidthCache bv_and_cache_;
  BVWidthCache bv_or_cache_;
  BVWidthCache bv_xor_cache_;
  BVWidthCache bv_ult_cache_;
  BVWidthCache bv_slt_cache_;
  BVWidthCache bv_ule_cache_;
  BVWidthCache bv_sle_cache_;
  BVWidthCache bv_comp_cache_;
  BVWidthCache bv_neg_cache_;
  BVWidthCache bv_add_cache_;
  BVWidthCache bv_sub_cache_;
  BVWidthCache bv_mul_cache_;
  BVWidthCache bv_udiv_cache_;
  BVWidthCache bv_sdiv_cache_;
  BVWidthCache bv_urem_cache_;
  BVWidthCache bv_srem_cache_;
  BVWidthCache bv_lshl_cache_;
  BVWidthCache bv_lshr_cache_;
  BVWidthCache bv_ashr_cache_;
  // Amount and operand width form the key together, so rotating by 3 at width 8 and at width 16
  // are separate symbols.
  BVIndex1Cache bv_rotate_left_cache_;
  BVIndex1Cache bv_rotate_right_cache_;
  BVIndex1Cache bv_zero_extend_cache_;
  BVIndex1Cache bv_sign_extend_cache_;
  // The key is the whole format: (8, 23) and (11, 52) have separate symbols of the same operator.
  FPFormatCache fp_equal_cache_;
  FPFormatCache fp_lt_cache_;
  FPFormatCache fp_le_cache_;
  FPFormatCache fp_neg_cache_;
  FPFormatCache fp_add_cache_;
  FPFormatCache fp_sub_cache_;
  FPFormatCache fp_mul_cache_;
  FPFormatCache fp_div_cache_;
  FPFormatCache fp_sqrt_cache_;
  FPFormatCache fp_abs_cache_;
  FPFormatCache fp_min_cache_;
  FPFormatCache fp_max_cache_;
  FPFormatCache fp_isnan_cache_;
  FPFormatCache fp_isinf_cache_;
  FPFormatCache fp_iszero_cache_;
  FPFormatCache fp_issubnormal_cache_;
  FPFormatCache fp_isnormal_cache_;
  FPFormatCache fp_isneg_cache_;
  FPFormatCache fp_ispos_cache_;
  // A conversion depends on its source and its target, so the key has four numbers. The 0 in the
  // first place of a bit-vector side keeps it apart from a floating-point format.
  FPCastCache fp_cast_cache_;
  FPFormatCache fp_round_to_int_cache_;
  FPCastCache fp_to_sbv_cache_;
  FPCastCache fp_to_ubv_cache_;
  FPCastCache fp_from_ubv_cache_;
  FPCastCache fp_from_sbv_cache_;
  FPCastCache fp_as_ieeebv_cache_;
  FPCastCache fp_from_ieeebv_cache_;
  // One width is enough as key, because the Int side of these conversions has none.
  BVWidthCache int_to_bv_cache_;
  BVWidthCache int_from_sbv_cache_;
  BVWidthCache int_from_ubv_cache_;

 public:
  // ==== end of bit-vectors, floating point and type queries ====

  // Simultaneous substitution. The map holds the replacements and, on
  // return, the image of every subterm reached; the marks are clear before
  // and after every call. A quantifier keeps its bound variable.
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;
  // The map is input and output at once: it comes back with more entries than the replacements put
  // in. Used again for other replacements, it would still answer with the old images, so start
  // such a call with a fresh map.
  const Term_* substitute(const Term_* t, TermMap& map, std::vector<bool>& marks, bool check);
  // The ranges run in parallel: the term at position i of the first is replaced by the term at
  // position i of the second, so both need the same length.
  const Term_* substitute(const Term_* t, TermList::const_iterator from_begin, TermList::const_iterator from_end,
                          TermList::const_iterator to_begin, TermList::const_iterator to_end, TermMap& map,
                          std::vector<bool>& marks);
  const Term_* substitute(const Term_* t, const TermList& from, const TermList& to, TermMap& map,
                          std::vector<bool>& marks);
  const Term_* substitute(const Term_* t, const TermList& from, const TermList& to);
  const Term_* substitute(const Term_* t, TermList::const_iterator from_begin, TermList::const_iterator from_end,
                          TermList::const_iterator to_begin, TermList::const_iterator to_end);

  // Free variables of every subterm; terms without any have no entry.
  using FreeVariableSetMap = hsh::HashMap<const Term_*, hsh::HashSet<const Symbol*>>;
  using FreeVariableMap = hsh::HashMap<const Term_*, std::vector<const Symbol*>>;
  // A subterm that is missing from the result has no free variables, so a failed lookup means the
  // empty set and not an error.
  FreeVariableSetMap get_free_variable_set_map(const Term_* t);
  FreeVariableMap get_free_variable_map(const Term_* t);

  // Text that unfolds atoms below the connectives down to a fixed depth.
  std::string to_shallow_str_literal(const Term_* t) const;
  // Linear search of the bank, for debugging.
  const Term_* debug_get_term(uint64_t id) const;

  // Symbols.
  const Symbol* make_symbol(const std::string& name, const Type* t);
  // Takes the first free name among x, x_0, x_1 and so on, and passes it to make_symbol, whose
  // rules on names apply.
  const Symbol* make_unique_symbol(const std::string& name, const Type* t);
  // An abstract constant: a constant named with a leading "@" that stands
  // for one model value and is marked as such. A plain symbol of that name
  // is refused.
  const Symbol* make_abstract_constant_symbol(const std::string& name, const Type* t);
  // Goes by the mark on the symbol and not by its name: make_symbol accepts a name such as @a
  // without marking the symbol.
  bool is_abstract_constant(const Symbol* s) const { return s->is_abstract_constant(); }
  // Reserves nothing: two calls with the same base return the same name unless a symbol of that
  // name is declared in between.
  std::string get_unused_symbol_name(const std::string& base) const;
  // Expects the bare name and adds the backquotes itself. It overwrites name_buffer, so a name
  // being put together there is lost.
  const Symbol* add_interpreted_symbol(const char* name, const Type* t, SymbolTag::tag tag);
  // Names the variable from a counter, '1, then '2 and so on. Function types are refused, and so
  // is a name that already exists in the signature.
  const Term_* make_fresh_variable(const Type* t);
  // Makes a new variable at each call: asking twice for x gives 'x and then 'x_0. A name starting
  // with a digit is refused, which leaves that series to make_fresh_variable.
  const Term_* make_named_variable(const std::string& name, const Type* t);

  // Classification.
  bool is_variable(const Symbol* s) const;
  // True for symbols without arguments that are left once interpreted ones and variables are taken
  // out: x and @a count, while 'x, the numeral 5 and an enumeration value do not.
  bool is_constant(const Symbol* s) const;
  // For a symbol without arguments this walks through the enumerated types one by one, so its cost
  // grows with their number.
  bool is_interpreted(const Symbol* s) const;
  bool is_uninterpreted_function(const Symbol* s) const;
  // UNKNOWN has two meanings: the symbol has no tag, or it was registered with that one, as the
  // rounding modes are.
  SymbolTag::tag get_tag(const Symbol* s) const;
  // value is written on success alone, so the caller's number keeps its old content when s is no
  // numeral.
  bool is_number(const Symbol* s, QNumber* value = nullptr) const;

  // Release of single declarations (undone by callers of sort definitions).
  void free_symbol(const Symbol* s);
  // Also drops the type from the tables of simple and enumerated types, so a later lookup does not
  // return a dead pointer.
  void free_type(const Type* t);

  // Owned parts.
  TypeUniverse* get_type_universe() const { return universe_; }
  // The manager keeps ownership. A symbol added straight to the signature skips the name checks of
  // make_symbol.
  Signature* get_signature() const { return signature_; }
  TermBank* get_term_bank() const { return bank_; }

  // Standard types.
  const Type* get_bool_type() const { return bool_type_; }
  const Type* get_real_type() const { return real_type_; }
  const Type* get_int_type() const { return int_type_; }
  // A marker serves as first component of compound types, as BitVec does in BV(w).
  const Type* get_array_marker_type() const { return array_type_; }
  const Type* get_bv_marker_type() const { return bv_type_; }
  const Type* get_fprounding_type() const { return fprounding_type_; }
  const Type* get_fp_marker_type() const { return fp_type_; }

  // Built-in symbols and the constant terms.
  const Symbol* get_true_symbol() const { return true_symbol_; }
  // The symbols of the standard vocabulary are made by the constructor and spared by gc, so these
  // pointers can be kept for comparisons.
  const Symbol* get_false_symbol() const { return false_symbol_; }
  const Symbol* get_and_symbol() const { return and_symbol_; }
  const Symbol* get_or_symbol() const { return or_symbol_; }
  const Symbol* get_not_symbol() const { return not_symbol_; }
  const Symbol* get_iff_symbol() const { return iff_symbol_; }
  const Symbol* get_rat_equal_symbol() const { return rat_equal_symbol_; }
  const Symbol* get_rat_leq_symbol() const { return rat_leq_symbol_; }
  const Symbol* get_rat_plus_symbol() const { return rat_plus_symbol_; }
  const Symbol* get_rat_times_symbol() const { return rat_times_symbol_; }
  const Symbol* get_rat_divide_symbol() const { return rat_divide_symbol_; }
  const Symbol* get_int_equal_symbol() const { return int_equal_symbol_; }
  const Symbol* get_int_leq_symbol() const { return int_leq_symbol_; }
  const Symbol* get_int_plus_symbol() const { return int_plus_symbol_; }
  const Symbol* get_int_times_symbol() const { return int_times_symbol_; }
  const Symbol* get_floor_symbol() const { return floor_symbol_; }
  const Symbol* get_pi_symbol() const { return pi_symbol_; }
  const Symbol* get_exp_symbol() const { return exp_symbol_; }
  const Symbol* get_sin_symbol() const { return sin_symbol_; }
  const Symbol* get_log_symbol() const { return log_symbol_; }
  const Symbol* get_pow_symbol() const { return pow_symbol_; }
  const Symbol* get_asin_symbol() const { return asin_symbol_; }
  const Symbol* get_fprounding_even_symbol() const { return fprounding_even_; }
  const Symbol* get_fprounding_zero_symbol() const { return fprounding_zero_; }
  const Symbol* get_fprounding_plus_inf_symbol() const { return fprounding_plus_inf_; }
  const Symbol* get_fprounding_minus_inf_symbol() const { return fprounding_minus_inf_; }
  const Term_* get_true_term() const { return true_term_; }
  // Equal terms are shared, so a test for true or false is a pointer comparison with these two.
  const Term_* get_false_term() const { return false_term_; }

  // Equality symbols and the numerals table.
  const hsh::HashSet<const Symbol*>& get_equality_symbols() const { return equality_symbols_; }
  const hsh::HashMap<const Symbol*, QNumber>& get_numerals() const { return numerals_; }

  // Switches. Whoever changes one restores it afterwards (see the scoped
  // switches below).
  bool typecheck_enabled() const { return typecheck_enabled_; }
  // Switching this off drops the comparison of types alone; do_make_term goes on refusing a wrong
  // number of arguments.
  void set_typecheck_enabled(bool on) { typecheck_enabled_ = on; }
  bool simplify_enabled() const { return simplify_enabled_; }
  // Has an effect only while a simplifier is installed; without one make_term builds the plain
  // application.
  void set_simplify_enabled(bool on) { simplify_enabled_ = on; }
  bool forbid_bool_arguments() const { return forbid_bool_arguments_; }
  void set_forbid_bool_arguments(bool on) { forbid_bool_arguments_ = on; }
  TermSimplifier* get_simplifier() const { return simplifier_; }
  // The hook is borrowed and must live for as long as it is installed. Null uninstalls it.
  void set_simplifier(TermSimplifier* s) { simplifier_ = s; }

  // Name of the public constructor now running, quoted in type errors.
  const char* get_context_name() const { return context_name_; }
  // Keeps the pointer and not the text, so the name must last through the construction. No name is
  // the empty string and not null, because typecheck reads the first character.
  void set_context_name(const char* name) { context_name_ = name; }

  // Mark bits shared by the manager's own term walks.
  std::vector<bool>& get_visit_marks() { return visit_marks_; }

  // Scoped changes of the switches, undone on every path out of a scope.
  class TypecheckSwitch {
   public:
    // The old value is saved in the initialiser list, before the body changes the switch. Nested
    // switches unwind from the innermost out, so each finds the value it has to restore.
    TypecheckSwitch(TermManager& m, bool on) : m_(m), old_(m.typecheck_enabled_) { m.typecheck_enabled_ = on; }
    ~TypecheckSwitch() { m_.typecheck_enabled_ = old_; }
    TypecheckSwitch(const TypecheckSwitch&) = delete;
    TypecheckSwitch& operator=(const TypecheckSwitch&) = delete;

   private:
    TermManager& m_;
    bool old_;
  };

  class SimplifySwitch {
   public:
    // Switching off leaves the simplifier installed but unasked, so terms built in the scope keep
    // the form they are given.
    SimplifySwitch(TermManager& m, bool on) : m_(m), old_(m.simplify_enabled_) { m.simplify_enabled_ = on; }
    ~SimplifySwitch() { m_.simplify_enabled_ = old_; }
    SimplifySwitch(const SimplifySwitch&) = delete;
    SimplifySwitch& operator=(const SimplifySwitch&) = delete;

   private:
    TermManager& m_;
    bool old_;
  };

  class SimplifierSwitch {
   public:
    // Exchanges the hook itself, with null allowed. Neither hook is owned, so s must outlive the
    // scope, and the old one must still exist when it is put back.
    SimplifierSwitch(TermManager& m, TermSimplifier* s) : m_(m), old_(m.simplifier_) { m.simplifier_ = s; }
    ~SimplifierSwitch() { m_.simplifier_ = old_; }
    SimplifierSwitch(const SimplifierSwitch&) = delete;
    SimplifierSwitch& operator=(const SimplifierSwitch&) = delete;

   private:
    TermManager& m_;
    TermSimplifier* old_;
  };

  // ---- Arrays, enumerated types, copying between managers, collection ----

  // Index and element type of an array operator symbol.
  struct ArrIndex {
    const Type* index;
    const Type* element;
    // XOR ignores the order and cancels equal values: (Int, Real) and (Real, Int) collide, and
    // (Int, Int) gives 0. Equality settles such cases. The value depends on addresses and so may
    // differ from run to run.
    uint64_t hash() const { return reinterpret_cast<uintptr_t>(index) ^ reinterpret_cast<uintptr_t>(element); }
    bool operator==(const ArrIndex& o) const { return index == o.index && element == o.element; }
  };

  // One symbol per operator and pair of index and element types.
  const Symbol* make_array_read_symbol(const Type* index, const Type* element);
  const Symbol* make_array_write_symbol(const Type* index, const Type* element);
  const Symbol* make_array_const_symbol(const Type* index, const Type* element);
  const Term_* make_array_read(const Term_* a, const Term_* i);
  const Term_* make_array_write(const Term_* a, const Term_* i, const Term_* e);
  // The whole array type is passed because the element e leaves the index type open: an array
  // filled with 0 could be indexed by Int or by Real.
  const Term_* make_array_const(const Type* array_type, const Term_* e);
  bool is_array_read(const Symbol* s, const Type** index = nullptr, const Type** element = nullptr) const;
  bool is_array_write(const Symbol* s, const Type** index = nullptr, const Type** element = nullptr) const;
  bool is_array_const(const Symbol* s, const Type** index = nullptr, const Type** element = nullptr) const;

  // A named type with a fixed set of constant values, declared once.
  const Type* get_enum_type(const std::string& name, const std::vector<std::string>& values);
  bool is_enum_type(const Type* t, hsh::HashSet<const Symbol*>* values = nullptr) const;
  bool is_enum_value(const Symbol* s) const;

  // Rebuilding terms, symbols and types of another manager in this one.
  using SymbolList = std::vector<const Symbol*>;
  using TypeList = std::vector<const Type*>;
  // A term of another manager cannot be used here directly: typecheck compares type pointers, and
  // each manager has a universe of its own.
  const Term_* copy_term(const TermManager* source, const Term_* t);
  const Term_* copy_term_with_subst(const TermManager* source, const Term_* t, const TermMap& subst);
  void copy_terms(const TermManager* source, const TermList& in, TermList& out, bool use_shared_marks);
  void copy_symbols(const TermManager* source, const SymbolList& in, SymbolList& out);
  void copy_types(const TermManager* source, const TypeList& in, TypeList& out);

  // Frees every term, symbol and type not reachable from the roots or the
  // standard vocabulary.
  void gc(const TermList& roots, const SymbolList& root_symbols, const TypeList& root_types);

 protected:
  const Symbol* make_array_symbol(SymbolTag::tag kind, const Type* index, const Type* element);
  const Term_* make_array_term(SymbolTag::tag kind, const Type* array_type, const Term_* const* args, std::size_t n);
  bool is_array_op(SymbolTag::tag kind, const Symbol* s, const Type** index, const Type** element) const;

  // Each operator has its own table, so one pair of types leads to one symbol for reading, one for
  // writing and one for constant arrays.
  hsh::HashMap<ArrIndex, const Symbol*, Hasher<ArrIndex>> array_read_symbols_;
  hsh::HashMap<ArrIndex, const Symbol*, Hasher<ArrIndex>> array_write_symbols_;
  hsh::HashMap<ArrIndex, const Symbol*, Hasher<ArrIndex>> array_const_symbols_;

 public:
  // ---- end of arrays, enumerated types, copying, collection ----

 protected:
  // Needs universe, signature and bank to exist, so the constructor calls it last.
  void initialize_standard_signature();
  // A compound type whose first component is the application type.
  bool has_application_marker(const Type* t) const;
  // "rat", "int" or the type's text: the suffix of per-type symbol names.
  std::string type_part(const Type* t) const;
  std::string literal_text(const Term_* t, int depth) const;
  // Lays the components out as application type, arguments, result: ({R, R}, B) gives four of
  // them. typecheck relies on this order. The shared type_scratch is overwritten.
  const Type* make_function_type_scratch(std::initializer_list<const Type*> args, const Type* result);

  // Created in this order and deleted in the reverse one. The null defaults matter: when the
  // constructor fails halfway, it deletes all three.
  TypeUniverse* universe_ = nullptr;
  Signature* signature_ = nullptr;
  TermBank* bank_ = nullptr;

  const Type* bool_type_ = nullptr;
  const Type* real_type_ = nullptr;
  const Type* int_type_ = nullptr;
  const Type* array_type_ = nullptr;
  const Type* bv_type_ = nullptr;
  const Type* fprounding_type_ = nullptr;
  const Type* fp_type_ = nullptr;

  // Width to type and back. Both maps need an entry for a width type, or get_width_from_type does
  // not know it.
  hsh::HashMap<uint64_t, const Type*> width_types_;
  hsh::HashMap<const Type*, uint64_t> width_of_type_;
  // By name. An entry can outlast its type's claim to the name, which is why free_type compares
  // the pointer before erasing.
  hsh::HashMap<std::string, const Type*> simple_types_;
  // The value symbols of each enumerated type. is_interpreted depends on these sets, since it
  // cannot tell a value by its name.
  hsh::HashMap<const Type*, hsh::HashSet<const Symbol*>> enum_types_;
  // Filled by add_interpreted_symbol and keyed by pointer; a symbol without entry counts as
  // UNKNOWN.
  hsh::HashMap<const Symbol*, SymbolTag::tag> symbol_tags_;

  const Symbol* true_symbol_ = nullptr;
  const Symbol* false_symbol_ = nullptr;
  const Symbol* and_symbol_ = nullptr;
  const Symbol* or_symbol_ = nullptr;
  const Symbol* not_symbol_ = nullptr;
  const Symbol* iff_symbol_ = nullptr;
  const Symbol* rat_equal_symbol_ = nullptr;
  const Symbol* rat_leq_symbol_ = nullptr;
  const Symbol* rat_plus_symbol_ = nullptr;
  const Symbol* rat_times_symbol_ = nullptr;
  const Symbol* rat_divide_symbol_ = nullptr;
  const Symbol* int_equal_symbol_ = nullptr;
  const Symbol* int_leq_symbol_ = nullptr;
  const Symbol* int_plus_symbol_ = nullptr;
  const Symbol* int_times_symbol_ = nullptr;
  const Symbol* floor_symbol_ = nullptr;
  const Symbol* pi_symbol_ = nullptr;
  const Symbol* exp_symbol_ = nullptr;
  const Symbol* sin_symbol_ = nullptr;
  const Symbol* log_symbol_ = nullptr;
  const Symbol* pow_symbol_ = nullptr;
  const Symbol* asin_symbol_ = nullptr;

  const Term_* true_term_ = nullptr;
  const Term_* false_term_ = nullptr;

  // The set tells whether a symbol is an equality, the map finds the one for a type. A new
  // equality belongs in both, as the constructor does it for Real and Int.
  hsh::HashSet<const Symbol*> equality_symbols_;
  hsh::HashMap<const Type*, const Symbol*> equality_by_type_;
  // The same pair of set and map for if-then-else, empty until the first such symbol is made.
  hsh::HashSet<const Symbol*> ite_symbols_;
  hsh::HashMap<const Type*, const Symbol*> ite_by_type_;

  // is_number and is_interpreted look symbols up here. number_cache_ points at the numbers stored
  // in this map, so an entry must stay while the cache refers to it.
  hsh::HashMap<const Symbol*, QNumber> numerals_;
  hsh::HashMap<const QNumber*, const Term_*, NumberCache_hash_eq, NumberCache_hash_eq> number_cache_;

  const Symbol* fprounding_even_ = nullptr;
  const Symbol* fprounding_zero_ = nullptr;
  const Symbol* fprounding_plus_inf_ = nullptr;
  const Symbol* fprounding_minus_inf_ = nullptr;

  // Universal and existential symbols are kept apart, so a type such as Int can have one of each.
  hsh::HashSet<const Symbol*> forall_symbols_;
  hsh::HashSet<const Symbol*> exists_symbols_;
  hsh::HashMap<const Type*, const Symbol*> forall_by_type_;
  hsh::HashMap<const Type*, const Symbol*> exists_by_type_;

  // Working space of make_function_type_scratch, emptied at the start of each call.
  std::vector<const Type*> type_scratch;
  // Emptied and refilled by make_constant and make_bin, also when a simplifier calls them from
  // inside make_term. Its content is therefore lost once the simplifier has run.
  TermList argument_scratch;
  // Not null at any time, as its first character is read. make_term empties it on every way out.
  const char* context_name_ = "";
  // Emptied by add_interpreted_symbol before each use, so no earlier name runs into the next.
  std::ostringstream name_buffer;
  bool typecheck_enabled_ = true;
  // Off at the start, so installing a simplifier is not enough; this switch must be set as well.
  bool simplify_enabled_ = false;
  bool forbid_bool_arguments_ = true;
  TermSimplifier* simplifier_ = nullptr;
  // Goes up even when make_fresh_variable then throws. Should the 32 bits wrap round, a name still
  // in use is refused there and not shared.
  uint32_t fresh_variable_counter_ = 1;
  // There is one vector for the manager, so a walk must leave it clear and must not start another
  // walk that uses it.
  std::vector<bool> visit_marks_;

 private:
  // Copies of the argument lists handed to the simplifier, one per nesting
  // level of make_term, kept for reuse.
  std::vector<std::unique_ptr<TermList>> simplifier_args_;
  // The number of make_term calls now holding a copy, which is also the index of the next free
  // list. It does not exceed the size of simplifier_args_, because a missing list is added before
  // the count goes up.
  std::size_t simplifier_depth_ = 0;
};

}  // namespace zolt

#endif
