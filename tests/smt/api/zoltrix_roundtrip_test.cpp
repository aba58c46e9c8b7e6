// Flat interface round trips: random terms of every theory built with the
// zolt_make_ functions and taken apart with the predicates, the head
// declaration and the arguments, printed as SMT-LIB 2 and read back;
// numbers against GMP; handles of an env and of a sibling sharing its term
// manager.

#include "smt/api/zoltrix.h"
#include "zoltrix_test_util.h"

#include <gmpxx.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace zolt::testutil;

namespace {

// The values also index types_ and leaves_, so their order must match the type table in the
// RoundTrip constructor, and SORT_COUNT must stay last. F and F2 are floating-point sorts with the
// sizes 3, 4 and 4, 3; either takes 8 bits with the sign, which is why F converts to and from BV8
// bit for bit.
enum Sort { B, I, R, BV8, BV4, BV1, F, F2, RM, A, SORT_COUNT };

using Args = std::vector<zolt_term>;
using Pred = int (*)(zolt_env, zolt_term);

// One operator: its result and argument sorts, how to build it, the
// predicate that must recognise it and the tag of its declaration.
struct Op {
  // Only labels failures, through SCOPED_TRACE and the messages in gen.
  const char* name;
  Sort result;
  // gen draws one term for each entry, in this order, so the length must equal the number of
  // arguments that make reads.
  std::vector<Sort> args;
  std::function<zolt_term(zolt_env, const Args&)> make;
  Pred is;
  // Not unique to an entry: leq_int and leq_rat share one, as do fp_cast and fp_cast_back.
  int tag;
};

// The operator predicates that no two operators below share.
const Pred kExclusive[] = {
    zolt_term_is_and,
    zolt_term_is_or,
    zolt_term_is_not,
    zolt_term_is_iff,
    zolt_term_is_leq,
    zolt_term_is_plus,
    zolt_term_is_times,
    zolt_term_is_divide,
    zolt_term_is_floor,
    zolt_term_is_exp,
    zolt_term_is_sin,
    zolt_term_is_log,
    zolt_term_is_pow,
    zolt_term_is_asin,
    zolt_term_is_equal,
    zolt_term_is_term_ite,
    zolt_term_is_uf,
    zolt_term_is_array_read,
    zolt_term_is_array_write,
    zolt_term_is_array_const,
    zolt_term_is_bv_concat,
    zolt_term_is_bv_or,
    zolt_term_is_bv_xor,
    zolt_term_is_bv_and,
    zolt_term_is_bv_not,
    zolt_term_is_bv_plus,
    zolt_term_is_bv_minus,
    zolt_term_is_bv_times,
    zolt_term_is_bv_neg,
    zolt_term_is_bv_udiv,
    zolt_term_is_bv_urem,
    zolt_term_is_bv_sdiv,
    zolt_term_is_bv_srem,
    zolt_term_is_bv_ult,
    zolt_term_is_bv_uleq,
    zolt_term_is_bv_slt,
    zolt_term_is_bv_sleq,
    zolt_term_is_bv_lshl,
    zolt_term_is_bv_lshr,
    zolt_term_is_bv_ashr,
    zolt_term_is_bv_comp,
    zolt_term_is_fp_equal,
    zolt_term_is_fp_lt,
    zolt_term_is_fp_leq,
    zolt_term_is_fp_neg,
    zolt_term_is_fp_plus,
    zolt_term_is_fp_minus,
    zolt_term_is_fp_times,
    zolt_term_is_fp_div,
    zolt_term_is_fp_sqrt,
    zolt_term_is_fp_abs,
    zolt_term_is_fp_min,
    zolt_term_is_fp_max,
    zolt_term_is_fp_round_to_int,
    zolt_term_is_fp_cast,
    zolt_term_is_fp_to_sbv,
    zolt_term_is_fp_to_ubv,
    zolt_term_is_fp_from_sbv,
    zolt_term_is_fp_from_ubv,
    zolt_term_is_fp_as_ieeebv,
    zolt_term_is_fp_from_ieeebv,
    zolt_term_is_fp_isnan,
    zolt_term_is_fp_isinf,
    zolt_term_is_fp_iszero,
    zolt_term_is_fp_issubnormal,
    zolt_term_is_fp_isnormal,
    zolt_term_is_fp_isneg,
    zolt_term_is_fp_ispos,
    zolt_term_is_int_to_bv,
    zolt_term_is_int_from_ubv,
    zolt_term_is_int_from_sbv,
    zolt_term_is_quantifier,
    zolt_term_is_constant,
    zolt_term_is_variable,
    zolt_term_is_number,
};

// The predicates for indexed operators take extra pointers for the indices. These wrappers pass
// null for them to fit the Pred signature. None of them is in kExclusive, so they are asked only
// about terms of their own operator.
int rt_is_extract(zolt_env e, zolt_term t) { return zolt_term_is_bv_extract(e, t, nullptr, nullptr); }
int rt_is_zext(zolt_env e, zolt_term t) { return zolt_term_is_bv_zext(e, t, nullptr); }
int rt_is_sext(zolt_env e, zolt_term t) { return zolt_term_is_bv_sext(e, t, nullptr); }
int rt_is_rol(zolt_env e, zolt_term t) { return zolt_term_is_bv_rol(e, t, nullptr); }
int rt_is_ror(zolt_env e, zolt_term t) { return zolt_term_is_bv_ror(e, t, nullptr); }

using Bin = zolt_term (*)(zolt_env, zolt_term, zolt_term);
using Un = zolt_term (*)(zolt_env, zolt_term);

// Both operands have sort a, while the result may differ: bv_concat takes two BV4 and gives a BV8.
// The function pointer is captured by value, as the lambda outlives this call.
Op bin(const char* n, Sort r, Sort a, Bin f, Pred p, int tag) {
  return {n, r, {a, a}, [f](zolt_env e, const Args& x) { return f(e, x[0], x[1]); }, p, tag};
}

Op un(const char* n, Sort r, Sort a, Un f, Pred p, int tag) {
  return {n, r, {a}, [f](zolt_env e, const Args& x) { return f(e, x[0]); }, p, tag};
}

// For arithmetic that rounds: the rounding mode is argument 0 and the two F operands follow.
Op rm2(const char* n, zolt_term (*f)(zolt_env, zolt_term, zolt_term, zolt_term), Pred p, int tag) {
  return {n, F, {RM, F, F}, [f](zolt_env e, const Args& x) { return f(e, x[0], x[1], x[2]); }, p, tag};
}

// The order of the entries carries no meaning for the checks, but gen picks by position among
// those with a fitting result, so adding or moving an entry changes the terms that a seed
// produces.
std::vector<Op> make_ops() {
  std::vector<Op> ops = {
      bin("and", B, B, zolt_make_and, zolt_term_is_and, ZOLT_TAG_AND),
      bin("or", B, B, zolt_make_or, zolt_term_is_or, ZOLT_TAG_OR),
      bin("iff", B, B, zolt_make_iff, zolt_term_is_iff, ZOLT_TAG_IFF),
      un("not", B, B, zolt_make_not, zolt_term_is_not, ZOLT_TAG_NOT),
      bin("leq_int", B, I, zolt_make_leq, zolt_term_is_leq, ZOLT_TAG_LEQ),
      bin("leq_rat", B, R, zolt_make_leq, zolt_term_is_leq, ZOLT_TAG_LEQ),
      bin("eq_int", B, I, zolt_make_equal, zolt_term_is_equal, ZOLT_TAG_EQ),
      bin("eq_bv", B, BV8, zolt_make_equal, zolt_term_is_equal, ZOLT_TAG_EQ),
      bin("bv_ult", B, BV8, zolt_make_bv_ult, zolt_term_is_bv_ult, ZOLT_TAG_BV_ULT),
      bin("bv_uleq", B, BV8, zolt_make_bv_uleq, zolt_term_is_bv_uleq, ZOLT_TAG_BV_ULE),
      bin("bv_slt", B, BV8, zolt_make_bv_slt, zolt_term_is_bv_slt, ZOLT_TAG_BV_SLT),
      bin("bv_sleq", B, BV8, zolt_make_bv_sleq, zolt_term_is_bv_sleq, ZOLT_TAG_BV_SLE),
      bin("fp_equal", B, F, zolt_make_fp_equal, zolt_term_is_fp_equal, ZOLT_TAG_FP_EQ),
      bin("fp_lt", B, F, zolt_make_fp_lt, zolt_term_is_fp_lt, ZOLT_TAG_FP_LT),
      bin("fp_leq", B, F, zolt_make_fp_leq, zolt_term_is_fp_leq, ZOLT_TAG_FP_LE),
      un("fp_isnan", B, F, zolt_make_fp_isnan, zolt_term_is_fp_isnan, ZOLT_TAG_FP_ISNAN),
      un("fp_isinf", B, F, zolt_make_fp_isinf, zolt_term_is_fp_isinf, ZOLT_TAG_FP_ISINF),
      un("fp_iszero", B, F, zolt_make_fp_iszero, zolt_term_is_fp_iszero, ZOLT_TAG_FP_ISZERO),
      un("fp_issubnormal", B, F, zolt_make_fp_issubnormal, zolt_term_is_fp_issubnormal, ZOLT_TAG_FP_ISSUBNORMAL),
      un("fp_isnormal", B, F, zolt_make_fp_isnormal, zolt_term_is_fp_isnormal, ZOLT_TAG_FP_ISNORMAL),
      un("fp_isneg", B, F, zolt_make_fp_isneg, zolt_term_is_fp_isneg, ZOLT_TAG_FP_ISNEG),
      un("fp_ispos", B, F, zolt_make_fp_ispos, zolt_term_is_fp_ispos, ZOLT_TAG_FP_ISPOS),

      bin("plus_int", I, I, zolt_make_plus, zolt_term_is_plus, ZOLT_TAG_PLUS),
      bin("times_int", I, I, zolt_make_times, zolt_term_is_times, ZOLT_TAG_TIMES),
      un("floor", I, R, zolt_make_floor, zolt_term_is_floor, ZOLT_TAG_FLOOR),
      un("int_from_ubv", I, BV8, zolt_make_int_from_ubv, zolt_term_is_int_from_ubv, ZOLT_TAG_INT_FROM_UBV),
      un("int_from_sbv", I, BV8, zolt_make_int_from_sbv, zolt_term_is_int_from_sbv, ZOLT_TAG_INT_FROM_SBV),

      bin("plus_rat", R, R, zolt_make_plus, zolt_term_is_plus, ZOLT_TAG_PLUS),
      bin("times_rat", R, R, zolt_make_times, zolt_term_is_times, ZOLT_TAG_TIMES),
      bin("divide", R, R, zolt_make_divide, zolt_term_is_divide, ZOLT_TAG_DIVIDE),
      bin("pow", R, R, zolt_make_pow, zolt_term_is_pow, ZOLT_TAG_POW),
      un("exp", R, R, zolt_make_exp, zolt_term_is_exp, ZOLT_TAG_EXP),
      un("sin", R, R, zolt_make_sin, zolt_term_is_sin, ZOLT_TAG_SIN),
      un("log", R, R, zolt_make_log, zolt_term_is_log, ZOLT_TAG_LOG),
      un("asin", R, R, zolt_make_asin, zolt_term_is_asin, ZOLT_TAG_ASIN),

      bin("bv_and", BV8, BV8, zolt_make_bv_and, zolt_term_is_bv_and, ZOLT_TAG_BV_AND),
      bin("bv_or", BV8, BV8, zolt_make_bv_or, zolt_term_is_bv_or, ZOLT_TAG_BV_OR),
      bin("bv_xor", BV8, BV8, zolt_make_bv_xor, zolt_term_is_bv_xor, ZOLT_TAG_BV_XOR),
      bin("bv_plus", BV8, BV8, zolt_make_bv_plus, zolt_term_is_bv_plus, ZOLT_TAG_BV_ADD),
      bin("bv_minus", BV8, BV8, zolt_make_bv_minus, zolt_term_is_bv_minus, ZOLT_TAG_BV_SUB),
      bin("bv_times", BV8, BV8, zolt_make_bv_times, zolt_term_is_bv_times, ZOLT_TAG_BV_MUL),
      bin("bv_udiv", BV8, BV8, zolt_make_bv_udiv, zolt_term_is_bv_udiv, ZOLT_TAG_BV_UDIV),
      bin("bv_urem", BV8, BV8, zolt_make_bv_urem, zolt_term_is_bv_urem, ZOLT_TAG_BV_UREM),
      bin("bv_sdiv", BV8, BV8, zolt_make_bv_sdiv, zolt_term_is_bv_sdiv, ZOLT_TAG_BV_SDIV),
      bin("bv_srem", BV8, BV8, zolt_make_bv_srem, zolt_term_is_bv_srem, ZOLT_TAG_BV_SREM),
      bin("bv_lshl", BV8, BV8, zolt_make_bv_lshl, zolt_term_is_bv_lshl, ZOLT_TAG_BV_LSHL),
      bin("bv_lshr", BV8, BV8, zolt_make_bv_lshr, zolt_term_is_bv_lshr, ZOLT_TAG_BV_LSHR),
      bin("bv_ashr", BV8, BV8, zolt_make_bv_ashr, zolt_term_is_bv_ashr, ZOLT_TAG_BV_ASHR),
      un("bv_not", BV8, BV8, zolt_make_bv_not, zolt_term_is_bv_not, ZOLT_TAG_BV_NOT),
      un("bv_neg", BV8, BV8, zolt_make_bv_neg, zolt_term_is_bv_neg, ZOLT_TAG_BV_NEG),
      bin("bv_concat", BV8, BV4, zolt_make_bv_concat, zolt_term_is_bv_concat, ZOLT_TAG_BV_CONCAT),
      bin("bv_comp", BV1, BV8, zolt_make_bv_comp, zolt_term_is_bv_comp, ZOLT_TAG_BV_COMP),
      {"bv_extract",
       BV4,
       {BV8},
       [](zolt_env e, const Args& x) { return zolt_make_bv_extract(e, 5, 2, x[0]); },
       rt_is_extract,
       ZOLT_TAG_BV_EXTRACT},
      {"bv_zext",
       BV8,
       {BV4},
       [](zolt_env e, const Args& x) { return zolt_make_bv_zext(e, 4, x[0]); },
       rt_is_zext,
       ZOLT_TAG_BV_ZEXT},
      {"bv_sext",
       BV8,
       {BV4},
       [](zolt_env e, const Args& x) { return zolt_make_bv_sext(e, 4, x[0]); },
       rt_is_sext,
       ZOLT_TAG_BV_SEXT},
      {"bv_rol",
       BV8,
       {BV8},
       [](zolt_env e, const Args& x) { return zolt_make_bv_rol(e, 3, x[0]); },
       rt_is_rol,
       ZOLT_TAG_BV_ROL},
      {"bv_ror",
       BV8,
       {BV8},
       [](zolt_env e, const Args& x) { return zolt_make_bv_ror(e, 3, x[0]); },
       rt_is_ror,
       ZOLT_TAG_BV_ROR},
      {"int_to_bv",
       BV8,
       {I},
       [](zolt_env e, const Args& x) { return zolt_make_int_to_bv(e, 8, x[0]); },
       zolt_term_is_int_to_bv,
       ZOLT_TAG_INT_TO_BV},
      {"fp_to_sbv",
       BV8,
       {RM, F},
       [](zolt_env e, const Args& x) { return zolt_make_fp_to_sbv(e, 8, x[0], x[1]); },
       zolt_term_is_fp_to_sbv,
       ZOLT_TAG_FP_TO_SBV},
      {"fp_to_ubv",
       BV8,
       {RM, F},
       [](zolt_env e, const Args& x) { return zolt_make_fp_to_ubv(e, 8, x[0], x[1]); },
       zolt_term_is_fp_to_ubv,
       ZOLT_TAG_FP_TO_UBV},
      un("fp_as_ieeebv", BV8, F, zolt_make_fp_as_ieeebv, zolt_term_is_fp_as_ieeebv, ZOLT_TAG_FP_AS_IEEEBV),
      {"array_read",
       BV8,
       {A, I},
       [](zolt_env e, const Args& x) { return zolt_make_array_read(e, x[0], x[1]); },
       zolt_term_is_array_read,
       ZOLT_TAG_ARRAY_READ},
      {"array_write",
       A,
       {A, I, BV8},
       [](zolt_env e, const Args& x) { return zolt_make_array_write(e, x[0], x[1], x[2]); },
       zolt_term_is_array_write,
       ZOLT_TAG_ARRAY_WRITE},
      {"array_const",
       A,
       {BV8},
       [](zolt_env e, const Args& x) {
         // The type is passed whole because the element x[0] fixes only the element sort, not the
         // index sort.
         return zolt_make_array_const(e, zolt_get_array_type(e, zolt_get_integer_type(e), zolt_get_bv_type(e, 8)),
                                      x[0]);
       },
       zolt_term_is_array_const,
       ZOLT_TAG_ARRAY_CONST},

      un("fp_neg", F, F, zolt_make_fp_neg, zolt_term_is_fp_neg, ZOLT_TAG_FP_NEG),
      un("fp_abs", F, F, zolt_make_fp_abs, zolt_term_is_fp_abs, ZOLT_TAG_FP_ABS),
      bin("fp_min", F, F, zolt_make_fp_min, zolt_term_is_fp_min, ZOLT_TAG_FP_MIN),
      bin("fp_max", F, F, zolt_make_fp_max, zolt_term_is_fp_max, ZOLT_TAG_FP_MAX),
      rm2("fp_plus", zolt_make_fp_plus, zolt_term_is_fp_plus, ZOLT_TAG_FP_ADD),
      rm2("fp_minus", zolt_make_fp_minus, zolt_term_is_fp_minus, ZOLT_TAG_FP_SUB),
      rm2("fp_times", zolt_make_fp_times, zolt_term_is_fp_times, ZOLT_TAG_FP_MUL),
      rm2("fp_div", zolt_make_fp_div, zolt_term_is_fp_div, ZOLT_TAG_FP_DIV),
      {"fp_sqrt",
       F,
       {RM, F},
       [](zolt_env e, const Args& x) { return zolt_make_fp_sqrt(e, x[0], x[1]); },
       zolt_term_is_fp_sqrt,
       ZOLT_TAG_FP_SQRT},
      {"fp_round_to_int",
       F,
       {RM, F},
       [](zolt_env e, const Args& x) { return zolt_make_fp_round_to_int(e, x[0], x[1]); },
       zolt_term_is_fp_round_to_int,
       ZOLT_TAG_FP_ROUND_TO_INT},
      {"fp_cast",
       F,
       {RM, F2},
       [](zolt_env e, const Args& x) { return zolt_make_fp_cast(e, 3, 4, x[0], x[1]); },
       zolt_term_is_fp_cast,
       ZOLT_TAG_FP_CAST},
      {"fp_cast_back",
       F2,
       {RM, F},
       [](zolt_env e, const Args& x) { return zolt_make_fp_cast(e, 4, 3, x[0], x[1]); },
       zolt_term_is_fp_cast,
       ZOLT_TAG_FP_CAST},
      {"fp_from_sbv",
       F,
       {RM, BV8},
       [](zolt_env e, const Args& x) { return zolt_make_fp_from_sbv(e, 3, 4, x[0], x[1]); },
       zolt_term_is_fp_from_sbv,
       ZOLT_TAG_FP_FROM_SBV},
      {"fp_from_ubv",
       F,
       {RM, BV8},
       [](zolt_env e, const Args& x) { return zolt_make_fp_from_ubv(e, 3, 4, x[0], x[1]); },
       zolt_term_is_fp_from_ubv,
       ZOLT_TAG_FP_FROM_UBV},
      {"fp_from_ieeebv",
       F,
       {BV8},
       [](zolt_env e, const Args& x) { return zolt_make_fp_from_ieeebv(e, 3, 4, x[0]); },
       zolt_term_is_fp_from_ieeebv,
       ZOLT_TAG_FP_FROM_IEEEBV},
  };
  // If-then-else of every sort but Bool.
  for (Sort s : {I, R, BV8, BV4, F, A}) {
    // The lambda needs no capture of s: the sort of the result follows from the two branches, and
    // args makes gen draw both of that sort.
    ops.push_back({"ite",
                   s,
                   {B, s, s},
                   [](zolt_env e, const Args& x) { return zolt_make_term_ite(e, x[0], x[1], x[2]); },
                   zolt_term_is_term_ite,
                   ZOLT_TAG_ITE});
  }
  return ops;
}

// Builds random terms over a few constants per sort and checks each new
// application as it is made.
class RoundTrip {
 public:
  // The env is borrowed: it must outlive this object, and the test destroys it.
  RoundTrip(zolt_env e, unsigned seed) : env_(e), rng_(seed), ops_(make_ops()) {
    zolt_type types[SORT_COUNT] = {
        zolt_get_bool_type(e),
        zolt_get_integer_type(e),
        zolt_get_rational_type(e),
        zolt_get_bv_type(e, 8),
        zolt_get_bv_type(e, 4),
        zolt_get_bv_type(e, 1),
        zolt_get_fp_type(e, 3, 4),
        zolt_get_fp_type(e, 4, 3),
        zolt_get_fp_roundingmode_type(e),
        zolt_get_array_type(e, zolt_get_integer_type(e), zolt_get_bv_type(e, 8)),
    };
    for (int s = 0; s < SORT_COUNT; ++s) {
      types_[s] = types[s];
      // Rounding modes get no free constants, as their leaves are the four fixed modes set after
      // the loop.
      if (s == RM) {
        continue;
      }
      for (int k = 0; k < 3; ++k) {
        // The sort's number is part of the name, so no two sorts declare the same name: the
        // integer constants, for example, are c1_0, c1_1 and c1_2.
        std::string name = "c" + std::to_string(s) + "_" + std::to_string(k);
        leaves_[s].push_back(zolt_make_constant(e, zolt_declare_function(e, name.c_str(), types[s])));
      }
    }
    leaves_[RM] = {zolt_make_fp_roundingmode_nearest_even(e), zolt_make_fp_roundingmode_zero(e),
                   zolt_make_fp_roundingmode_plus_inf(e), zolt_make_fp_roundingmode_minus_inf(e)};
    // The one uninterpreted function maps an integer and a BV8 to a rational, so gen can use it
    // only where a rational is wanted.
    zolt_type params[] = {types_[I], types_[BV8]};
    uf_ = zolt_declare_function(e, "uf", zolt_get_function_type(e, params, 2, types_[R]));
  }

  // Returns a random term of sort s with at most depth nested applications. Arguments are
  // generated first, by recursion with depth - 1, so each subterm has gone through check before
  // the term around it is built.
  zolt_term gen(Sort s, int depth) {
    std::uniform_int_distribution<int> coin(0, 3);
    // Beyond depth 0, one draw in four still ends in a leaf, which varies the shapes. RM must stop
    // here in any case: no operator yields it, so fitting would be empty below and fitting.size()
    // - 1 would wrap around.
    if (depth == 0 || s == RM || coin(rng_) == 0) {
      return pick(leaves_[s]);
    }
    if (s == R && coin(rng_) == 0) {
      // A braced list is evaluated from left to right, so the two calls use the random generator
      // in a fixed order.
      Args a = {gen(I, depth - 1), gen(BV8, depth - 1)};
      zolt_term t = zolt_make_uf(env_, uf_, a.data());
      // A declared function has no built-in operator behind it, hence the unknown tag.
      check("uf", t, a, zolt_term_is_uf, ZOLT_TAG_UNKNOWN);
      return t;
    }
    if (s == B && coin(rng_) == 0) {
      zolt_term v = zolt_make_variable(env_, "v", types_[I]);
      zolt_term body = zolt_make_leq(env_, v, gen(I, depth - 1));
      // Two of the four coin values choose forall, so both quantifiers are equally likely.
      bool forall = coin(rng_) < 2;
      zolt_term t = forall ? zolt_make_forall(env_, v, body) : zolt_make_exists(env_, v, body);
      // A quantifier comes apart like an application of two arguments, the bound variable at 0 and
      // the body at 1.
      check("quantifier", t, {v, body}, forall ? zolt_term_is_forall : zolt_term_is_exists,
            forall ? ZOLT_TAG_FORALL : ZOLT_TAG_EXISTS);
      EXPECT_TRUE(zolt_term_is_variable(env_, v));
      return t;
    }
    std::vector<const Op*> fitting;
    for (const Op& op : ops_) {
      if (op.result == s) {
        fitting.push_back(&op);
      }
    }
    // The bounds of the distribution are inclusive, hence the - 1. The pointers in fitting stay
    // valid because ops_ is not changed after construction.
    const Op& op = *fitting[std::uniform_int_distribution<std::size_t>(0, fitting.size() - 1)(rng_)];
    // Distinct arguments: the constructors fold an operator over equal
    // operands (an if-then-else with equal branches is its branch).
    Args a;
    for (Sort as : op.args) {
      zolt_term x = gen(as, depth - 1);
      // A draw equal to an earlier argument is repeated up to eight times, and then kept whatever
      // it is. The limit matters at depth 1, where the arguments are leaves and a sort has only
      // three or four of them.
      for (int tries = 0;
           tries < 8 && std::find_if(a.begin(), a.end(), [&](zolt_term y) { return same(x, y); }) != a.end(); ++tries) {
        x = gen(as, depth - 1);
      }
      a.push_back(x);
    }
    zolt_term t = op.make(env_, a);
    check(op.name, t, a, op.is, op.tag);
    // A failed ASSERT in check returns from check alone, so gen still gets here with an error term
    // and must not ask for its type.
    if (!ZOLT_ERROR_TERM(t)) {
      EXPECT_TRUE(zolt_type_equals(zolt_term_get_type(t), types_[s])) << op.name;
    }
    return t;
  }

  // Counts the applications that were built without error; leaves are not included.
  std::size_t checked() const { return checked_; }

 private:
  // xs must not be empty, or the upper bound would wrap around.
  zolt_term pick(const Args& xs) { return xs[std::uniform_int_distribution<std::size_t>(0, xs.size() - 1)(rng_)]; }

  // Takes t apart and puts it together again in two ways, from its declaration and arguments and
  // from its printed text, and expects the same handle each time. It returns void because the
  // ASSERT macros need that.
  void check(const char* name, zolt_term t, const Args& a, Pred is, int tag) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env_);
    ++checked_;
    EXPECT_EQ(is(env_, t), 1);
    // Apart from its own predicate, each one in the list must reject t. For an operator outside
    // the list, such as bv_extract, all of them must. Quantifiers skip the comparison, since the
    // list holds the general zolt_term_is_quantifier while is names forall or exists.
    for (Pred p : kExclusive) {
      if (p != is && !(is == zolt_term_is_forall || is == zolt_term_is_exists)) {
        EXPECT_EQ(p(env_, t), 0);
      }
    }
    zolt_decl d = zolt_term_get_decl(t);
    EXPECT_EQ(zolt_decl_get_tag(env_, d), tag);
    // Both arities are asserted, not just expected, because the loop below uses a.size() as the
    // bound for the term and for its declaration.
    ASSERT_EQ(zolt_term_arity(t), a.size());
    ASSERT_EQ(zolt_decl_get_arity(d), a.size());
    Args back;
    for (std::size_t i = 0; i < a.size(); ++i) {
      back.push_back(zolt_term_get_arg(t, i));
      EXPECT_TRUE(same(back[i], a[i])) << "argument " << i;
      // The declared argument types must agree with those of the actual arguments, except for
      // quantifiers, where this is not required.
      EXPECT_TRUE(zolt_type_equals(zolt_decl_get_arg_type(d, i), zolt_term_get_type(a[i])) ||
                  is == zolt_term_is_forall || is == zolt_term_is_exists);
    }
    // The first index past the end must give an error term.
    EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_term_get_arg(t, a.size())));
    // Rebuilt from its declaration and arguments, the term is itself.
    EXPECT_TRUE(same(zolt_make_term(env_, d, back.data()), t));
    // Printed as an SMT-LIB 2 term and read back, the term is itself
    // (a quantifier read back binds a fresh variable of its own).
    char* text = zolt_to_smtlib2_term(env_, t);
    ASSERT_NE(text, nullptr) << zolt_last_error_message(env_);
    zolt_term read = zolt_from_string(env_, text);
    // The whole text is searched, so a quantifier deep inside an argument also relaxes the
    // comparison: the term read back then only has to be free of errors.
    bool binds = std::strstr(text, "(exists ") || std::strstr(text, "(forall ");
    EXPECT_TRUE(binds ? !ZOLT_ERROR_TERM(read) : same(read, t))
        << text << ": " << (ZOLT_ERROR_TERM(read) ? zolt_last_error_message(env_) : "");
    // The text belongs to the caller and is still needed for the failure message above, so it is
    // freed last.
    zolt_free(text);
  }

  zolt_env env_;
  std::mt19937 rng_;
  std::vector<Op> ops_;
  zolt_type types_[SORT_COUNT];
  // Indexed by Sort like types_: three constants for each sort, but four modes for RM.
  Args leaves_[SORT_COUNT];
  zolt_decl uf_{};
  std::size_t checked_ = 0;
};

// The setting has to be in the configuration before the env is created. The caller destroys the
// env.
zolt_env roundtrip_env(bool simplifications) {
  zolt_config c = zolt_create_config();
  EXPECT_EQ(zolt_set_option(c, "debug.term_simplifications", simplifications ? "true" : "false"), 0);
  zolt_env e = zolt_create_env(c);
  zolt_destroy_config(c);
  return e;
}

}  // namespace

TEST(ZoltrixRoundTrip, RandomTermsOfEveryTheoryComeApartAsBuilt) {
  // Without the automatic simplifications every constructor gives its
  // own operator over the given arguments.
  zolt_env e = roundtrip_env(false);
  ASSERT_FALSE(ZOLT_ERROR_ENV(e));
  // The fixed seed lets a failing run be repeated with the same standard library.
  RoundTrip rt(e, 20261217);
  // A failed ASSERT inside check does not leave this test, so the loop asks for fatal failures
  // itself and starts no further round after one.
  for (int round = 0; round < 60 && !::testing::Test::HasFatalFailure(); ++round) {
    for (int s = 0; s < SORT_COUNT; ++s) {
      rt.gen(static_cast<Sort>(s), 4);
    }
  }
  // Guards against a run that passes because gen returned little but leaves.
  EXPECT_GT(rt.checked(), 1000u);
  zolt_destroy_env(e);
}

TEST(ZoltrixRoundTrip, NumbersAgreeWithGmp) {
  zolt_env e = roundtrip_env(true);
  std::mt19937_64 rng(4242);
  gmp_randclass gr(gmp_randinit_default);
  gr.seed(17);
  for (int k = 0; k < 300; ++k) {
    // Small, word-sized and multi-word numerators and denominators.
    unsigned bits = 8 + 40 * (k % 4);
    // bits runs through 8, 48, 88 and 128 as k grows. The difference of two draws gives numerators
    // of either sign and may be zero.
    mpz_class num = gr.get_z_bits(bits) - gr.get_z_bits(bits);
    // Adding 1 keeps the denominator above zero, which canonicalize requires.
    mpz_class den = gr.get_z_bits(bits) + 1;
    mpq_class q(num, den);
    q.canonicalize();
    // Every third text keeps the fraction as drawn, so the reader has to reduce it: 6/4 must
    // become 3/2. The others are in lowest terms already, and GMP writes a whole number without a
    // denominator.
    std::string text = (k % 3 == 0) ? num.get_str() + "/" + den.get_str() : q.get_str();
    zolt_term t = zolt_make_number(e, text.c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << text;
    // Equal values must give the same handle, whether they come from text or from a GMP rational.
    EXPECT_TRUE(same(t, zolt_make_mpq_number(e, q.get_mpq_t()))) << text;
    mpq_class back;
    ASSERT_EQ(zolt_term_to_number(e, t, back.get_mpq_t()), 0);
    EXPECT_EQ(back, q) << text;
    // The type follows the reduced value, not the way it is written: 6/3 is an integer, 3/2 is
    // not.
    EXPECT_EQ(zolt_is_integer_type(e, zolt_term_get_type(t)), q.get_den() == 1) << text;

    // Decimal texts with exponents: d.f e x.
    long ip = static_cast<long>(rng() % 100000);
    long fp = static_cast<long>(rng() % 1000);
    // The remainder lies between 0 and 12, so the exponent lies between -6 and 6.
    int ex = static_cast<int>(rng() % 13) - 6;
    std::string dec = std::to_string(ip) + "." + std::to_string(fp) + "e" + std::to_string(ex);
    // The value is the digits read as one integer over ten to the number
    // of fraction digits written, times ten to the exponent.
    mpz_class frac_den;
    // The length of the written fraction counts, as to_string adds no leading zeros: 7 is written
    // as .7 and means seven tenths, not seven thousandths.
    mpz_ui_pow_ui(frac_den.get_mpz_t(), 10, std::to_string(fp).size());
    mpz_class scale;
    // The power function takes an unsigned exponent, so the size is used here and the sign later
    // chooses between dividing and multiplying.
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(ex < 0 ? -ex : ex));
    // For 12.7e-2, ip is 12, fp is 7 and frac_den is 10, which gives (12 * 10 + 7) / 10 = 127/10.
    // The scale is 100, so the expected value is 127/1000.
    mpq_class expect(mpz_class(ip) * frac_den + fp, frac_den);
    expect.canonicalize();
    // GMP's operators return expression objects whose types differ between / and *, so both
    // branches are converted to mpq_class to give the conditional one type.
    expect = ex < 0 ? mpq_class(expect / scale) : mpq_class(expect * scale);
    zolt_term d = zolt_make_number(e, dec.c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(d)) << dec;
    ASSERT_EQ(zolt_term_to_number(e, d, back.get_mpq_t()), 0);
    EXPECT_EQ(back, expect) << dec;
  }
  zolt_destroy_env(e);
}

TEST(ZoltrixRoundTrip, SharedSiblingGivesTheSameHandles) {
  zolt_env e = roundtrip_env(false);
  zolt_config c = zolt_create_config();
  // The sibling gets its own configuration but shares the term manager of e, which is why handles
  // can be compared across the two envs.
  zolt_env sib = zolt_create_shared_env(c, e);
  zolt_destroy_config(c);
  ASSERT_FALSE(ZOLT_ERROR_ENV(sib));

  // Every term made in e, rebuilt in the sibling from its declaration and
  // the sibling's copies of its arguments, is the same handle.
  RoundTrip rt(e, 99);
  // The visitor is a plain function pointer, so its lambda can capture nothing, and the sibling
  // and the counters travel through the void pointer.
  struct Rebuild {
    zolt_env sib;
    int mismatches = 0;
    int post_visits = 0;
  } r{sib};
  auto visit = [](zolt_env, zolt_term t, int pre, void* data) -> zolt_visit_status {
    auto* rb = static_cast<Rebuild*>(data);
    // Each term is rebuilt on the visit that is not the pre-visit, so it is not counted on both.
    if (!pre) {
      ++rb->post_visits;
      Args a;
      for (size_t i = 0; i < zolt_term_arity(t); ++i) {
        a.push_back(zolt_term_get_arg(t, i));
      }
      // A term without arguments is rebuilt as a constant from its declaration, the others as an
      // application.
      zolt_term u = zolt_term_arity(t) ? zolt_make_term(rb->sib, zolt_term_get_decl(t), a.data())
                                       : zolt_make_constant(rb->sib, zolt_term_get_decl(t));
      // Adds 1 when the handles differ; the total is checked once after all the terms.
      rb->mismatches += !same(u, t);
    }
    return ZOLT_VISIT_PROCESS;
  };
  for (int k = 0; k < 40; ++k) {
    // The 40 rounds go through the ten sorts four times.
    zolt_term t = rt.gen(static_cast<Sort>(k % SORT_COUNT), 3);
    ASSERT_EQ(zolt_visit_term(e, t, visit, &r), 0);
    // With a shared manager, copying into the sibling must give back the very same handle.
    EXPECT_TRUE(same(zolt_make_copy_from(sib, t, e), t));
  }
  EXPECT_EQ(r.mismatches, 0);
  // One visit for each of the 40 generated terms would give just 40, so a higher count shows that
  // subterms were reached too.
  EXPECT_GT(r.post_visits, 40);
  // The sibling goes first, while the env it was created from still exists.
  zolt_destroy_env(sib);
  zolt_destroy_env(e);
}
