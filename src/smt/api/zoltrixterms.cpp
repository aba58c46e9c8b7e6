// Flat interface: types, declarations, bound variables, numbers and the
// term constructors of every theory, each a guarded call of one term-manager
// operation.

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/smtlib/smtlibtermparser.h"

#include <algorithm>

using namespace zolt;
using namespace zolt::flat;

namespace {

// Common path of the term constructors: f gets the term manager, and whatever it throws ends as
// the error term. The cast brings each result to const Term_*, so that H makes a term handle and
// not a type or declaration handle.
template <class F>
zolt_term mk(zolt_env e, F&& f) {
  return guarded(e, zolt_error_term, [&] { return H(static_cast<const Term_*>(f(tmgr(e)))); });
}

// The counterpart of mk for types, with zolt_error_type as the failure value.
template <class F>
zolt_type mk_type(zolt_env e, F&& f) {
  return guarded(e, zolt_error_type, [&] { return H(static_cast<const Type*>(f(tmgr(e)))); });
}

// Builds the rational z/1, since QNumber is made from a numerator and a denominator: the integer 5
// becomes 5/1.
QNumber mpz_number(mpz_srcptr z) {
  mpz_class one(1);
  return QNumber(z, one.get_mpz_t(), true);
}

// The length comes from the declaration's arity, not from the caller. The array must hold at least
// that many terms, further ones are ignored, and for arity 0 it is not read and may be null.
std::vector<const Term_*> arg_list(zolt_decl d, const zolt_term* args) {
  std::vector<const Term_*> v(S(d)->get_arity());
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = T(args[i]);
  }
  return v;
}

}  // namespace

// In these macros NAME is the exported C function and OP the term-manager method it calls. Handles
// are unwrapped inside the lambda, so this too happens under the guard of mk. The suffix gives the
// parameter shape, here no operands.
#define ZOLT_MK0(NAME, OP)                                 \
  zolt_term NAME(zolt_env e) {                             \
    return mk(e, [&](TermManager* m) { return m->OP(); }); \
  }
#define ZOLT_MK1(NAME, OP)                                     \
  zolt_term NAME(zolt_env e, zolt_term t) {                    \
    return mk(e, [&](TermManager* m) { return m->OP(T(t)); }); \
  }
#define ZOLT_MK2(NAME, OP)                                             \
  zolt_term NAME(zolt_env e, zolt_term t1, zolt_term t2) {             \
    return mk(e, [&](TermManager* m) { return m->OP(T(t1), T(t2)); }); \
  }
// R stands for a leading term r, the rounding mode in the uses below. It is passed as an ordinary
// first operand, so the call has the same form as in ZOLT_MK2.
#define ZOLT_MK_R1(NAME, OP)                                         \
  zolt_term NAME(zolt_env e, zolt_term r, zolt_term t) {             \
    return mk(e, [&](TermManager* m) { return m->OP(T(r), T(t)); }); \
  }
#define ZOLT_MK_R2(NAME, OP)                                                 \
  zolt_term NAME(zolt_env e, zolt_term r, zolt_term t1, zolt_term t2) {      \
    return mk(e, [&](TermManager* m) { return m->OP(T(r), T(t1), T(t2)); }); \
  }
// N is a plain size, not a term, and precedes the operand in both the C function and the manager
// call.
#define ZOLT_MK_N1(NAME, OP)                                      \
  zolt_term NAME(zolt_env e, size_t n, zolt_term t) {             \
    return mk(e, [&](TermManager* m) { return m->OP(n, T(t)); }); \
  }
#define ZOLT_MK_N1R(NAME, OP)                                           \
  zolt_term NAME(zolt_env e, size_t n, zolt_term r, zolt_term t) {      \
    return mk(e, [&](TermManager* m) { return m->OP(n, T(r), T(t)); }); \
  }
// EM passes the exponent width first and the mantissa width second; both are plain sizes, so
// swapping them would still compile.
#define ZOLT_MK_EM(NAME, OP)                                     \
  zolt_term NAME(zolt_env e, size_t ew, size_t mw) {             \
    return mk(e, [&](TermManager* m) { return m->OP(ew, mw); }); \
  }
#define ZOLT_MK_EMR1(NAME, OP)                                                 \
  zolt_term NAME(zolt_env e, size_t ew, size_t mw, zolt_term r, zolt_term t) { \
    return mk(e, [&](TermManager* m) { return m->OP(ew, mw, T(r), T(t)); });   \
  }

extern "C" {

// ---- types ----

zolt_type zolt_get_bool_type(zolt_env e) { return H(tmgr(e)->get_bool_type()); }

// The rational type of the interface is the manager's real type; zolt_is_rational_type compares
// against the same one.
zolt_type zolt_get_rational_type(zolt_env e) { return H(tmgr(e)->get_real_type()); }

zolt_type zolt_get_integer_type(zolt_env e) { return H(tmgr(e)->get_int_type()); }

zolt_type zolt_get_bv_type(zolt_env e, size_t width) {
  return mk_type(e, [&](TermManager* m) { return m->get_bv_type(width); });
}

zolt_type zolt_get_array_type(zolt_env e, zolt_type index_type, zolt_type element_type) {
  return mk_type(e, [&](TermManager* m) { return m->get_array_type(Y(index_type), Y(element_type)); });
}

zolt_type zolt_get_fp_roundingmode_type(zolt_env e) { return H(tmgr(e)->get_fprounding_type()); }

zolt_type zolt_get_fp_type(zolt_env e, size_t exp_width, size_t mant_width) {
  return mk_type(e, [&](TermManager* m) { return m->get_fp_type(exp_width, mant_width); });
}

zolt_type zolt_get_simple_type(zolt_env e, const char* name) {
  return mk_type(e, [&](TermManager* m) { return m->get_simple_type(name, false); });
}

zolt_type zolt_get_function_type(zolt_env e, const zolt_type* param_types, size_t num_params, zolt_type return_type) {
  // A function type needs at least one parameter. This case returns before the guard is entered,
  // so no exception is raised for it.
  if (num_params == 0) {
    return zolt_error_type;
  }
  return mk_type(e, [&](TermManager* m) {
    std::vector<const Type*> params(num_params);
    for (std::size_t i = 0; i < num_params; ++i) {
      params[i] = Y(param_types[i]);
    }
    return m->get_function_type(params, Y(return_type));
  });
}

zolt_type zolt_get_enum_type(zolt_env e, const char* name, size_t num_values, const char** values) {
  return mk_type(e, [&](TermManager* m) {
    // Copies the C strings into owned ones before the manager sees them; num_values entries are
    // read, so each must be a valid string.
    std::vector<std::string> names(values, values + num_values);
    return m->get_enum_type(name, names);
  });
}

// Type tests of this kind compare addresses, which works because a type is represented by a single
// object in its manager. A type from another environment's manager therefore does not match.
int zolt_is_bool_type(zolt_env e, zolt_type t) { return Y(t) == tmgr(e)->get_bool_type(); }

int zolt_is_rational_type(zolt_env e, zolt_type t) { return Y(t) == tmgr(e)->get_real_type(); }

int zolt_is_integer_type(zolt_env e, zolt_type t) { return Y(t) == tmgr(e)->get_int_type(); }

// An array type has three components: a marker, the index type and the element type. The count is
// tested first so that the component accesses stay in range. Either output pointer may be null,
// and neither is written when the answer is 0.
int zolt_is_array_type(zolt_env e, zolt_type t, zolt_type* out_index_type, zolt_type* out_element_type) {
  const Type* y = Y(t);
  if (y->get_num_components() != 3 || y->get_components()[0] != tmgr(e)->get_array_marker_type()) {
    return 0;
  }
  if (out_index_type) {
    *out_index_type = H(y->get_components()[1]);
  }
  if (out_element_type) {
    *out_element_type = H(y->get_components()[2]);
  }
  return 1;
}

// A bit-vector type has two components: a marker and a type that encodes the width. For width 8
// the second component is decoded back to the number 8. The output is optional and stays untouched
// for other types.
int zolt_is_bv_type(zolt_env e, zolt_type t, size_t* out_width) {
  const Type* y = Y(t);
  TermManager* m = tmgr(e);
  if (y->get_num_components() != 2 || y->get_components()[0] != m->get_bv_marker_type()) {
    return 0;
  }
  if (out_width) {
    *out_width = m->get_width_from_type(y->get_components()[1]);
  }
  return 1;
}

int zolt_is_fp_roundingmode_type(zolt_env e, zolt_type t) { return Y(t) == tmgr(e)->get_fprounding_type(); }

int zolt_is_fp_type(zolt_env e, zolt_type t, size_t* out_exp_width, size_t* out_mant_width) {
  // The widths go to locals first, so the caller may pass null for either one and sees no change
  // when the type is not floating point.
  std::size_t ew = 0;
  std::size_t mw = 0;
  if (!tmgr(e)->is_fp_type(Y(t), &ew, &mw)) {
    return 0;
  }
  if (out_exp_width) {
    *out_exp_width = ew;
  }
  if (out_mant_width) {
    *out_mant_width = mw;
  }
  return 1;
}

// Answers 1 for an enumeration, 0 for another type and -1 on failure, so a caller must not treat
// every nonzero result as yes. For another type the size is set to 0, but out_values is left as it
// was.
int zolt_is_enum_type(zolt_env e, zolt_type t, size_t* out_size, zolt_decl** out_values) {
  return guarded(e, -1, [&] {
    hsh::HashSet<const Symbol*> values;
    if (!tmgr(e)->is_enum_type(Y(t), &values)) {
      if (out_size) {
        *out_size = 0;
      }
      return 0;
    }
    if (out_size) {
      *out_size = values.size();
    }
    if (out_values) {
      // The hash set has no dependable order, so the values are sorted by symbol id; the caller
      // then gets the same sequence from each call on the same type.
      std::vector<const Symbol*> sorted(values.begin(), values.end());
      std::sort(sorted.begin(), sorted.end(),
                [](const Symbol* a, const Symbol* b) { return a->get_id() < b->get_id(); });
      *out_values = copy_handles<zolt_decl>(sorted);
    }
    return 1;
  });
}

// Needs no environment, as identity of the type objects decides. Two null handles compare equal.
int zolt_type_equals(zolt_type t1, zolt_type t2) { return t1.impl == t2.impl; }

size_t zolt_type_id(zolt_type t) { return Y(t)->get_id(); }

char* zolt_type_repr(zolt_type t) {
  // The string from to_str is a temporary, so its text is copied before it goes out to the caller;
  // on failure the result is null.
  return guarded_silent<char*>(nullptr, [&] { return copy_text(Y(t)->to_str()); });
}

// ---- declarations and bound variables ----

zolt_decl zolt_declare_function(zolt_env e, const char* name, zolt_type t) {
  // Declaring goes through the environment and not the term manager, and it yields a declaration,
  // so neither mk nor mk_type fits and the guard is called directly.
  return guarded(e, zolt_error_decl, [&] { return H(rec(e)->instance->declare_function(name, Y(t))); });
}

zolt_term zolt_make_variable(zolt_env e, const char* name, zolt_type t) {
  return mk(e, [&](TermManager* m) { return m->make_named_variable(name, Y(t)); });
}

// ---- Booleans, arithmetic, arrays ----

zolt_term zolt_make_true(zolt_env e) { return H(tmgr(e)->get_true_term()); }

zolt_term zolt_make_false(zolt_env e) { return H(tmgr(e)->get_false_term()); }

// zolt_make_equal goes straight to make_equal whatever the operand types are; zolt_make_eq below
// is the variant that looks at the type first.
ZOLT_MK2(zolt_make_and, make_and)
ZOLT_MK2(zolt_make_or, make_or)
ZOLT_MK2(zolt_make_iff, make_iff)
ZOLT_MK1(zolt_make_not, make_not)
ZOLT_MK2(zolt_make_equal, make_equal)

zolt_term zolt_make_eq(zolt_env e, zolt_term t1, zolt_term t2) {
  return mk(e, [&](TermManager* m) {
    // Equality of formulas is built as an equivalence, other equality as an equation: Boolean p
    // and q give make_iff(p, q), integer x and y give make_equal(x, y). Only the type of t1 is
    // looked at; t2 is assumed to agree.
    if (T(t1)->get_symbol()->get_output_type() == m->get_bool_type()) {
      return m->make_iff(T(t1), T(t2));
    }
    return m->make_equal(T(t1), T(t2));
  });
}

// This group has no strict comparison and no subtraction. A caller can compose them: a < b is the
// negation of leq(b, a), and a - b is plus(a, times(-1, b)).
ZOLT_MK2(zolt_make_leq, make_leq)
ZOLT_MK2(zolt_make_plus, make_plus)
ZOLT_MK2(zolt_make_times, make_times)
ZOLT_MK2(zolt_make_divide, make_divide)
ZOLT_MK1(zolt_make_floor, make_floor)
ZOLT_MK0(zolt_make_pi, make_pi)
ZOLT_MK1(zolt_make_exp, make_exp)
ZOLT_MK1(zolt_make_sin, make_sin)
ZOLT_MK1(zolt_make_log, make_log)
ZOLT_MK1(zolt_make_asin, make_asin)
ZOLT_MK2(zolt_make_pow, make_pow)

zolt_term zolt_make_term_ite(zolt_env e, zolt_term c, zolt_term tt, zolt_term te) {
  return mk(e, [&](TermManager* m) { return m->make_term_ite(T(c), T(tt), T(te)); });
}

zolt_term zolt_make_constant(zolt_env e, zolt_decl d) {
  // The declaration is used without arguments; zolt_make_uf and zolt_make_term are the ways to
  // apply one to arguments.
  return mk(e, [&](TermManager* m) { return m->make_constant(S(d)); });
}

ZOLT_MK2(zolt_make_array_read, make_array_read)

zolt_term zolt_make_array_write(zolt_env e, zolt_term arr, zolt_term idx, zolt_term elem) {
  return mk(e, [&](TermManager* m) { return m->make_array_write(T(arr), T(idx), T(elem)); });
}

zolt_term zolt_make_array_const(zolt_env e, zolt_type arrtp, zolt_term elem) {
  // The whole array type has to be given, because the element alone fixes the element type but not
  // the index type.
  return mk(e, [&](TermManager* m) { return m->make_array_const(Y(arrtp), T(elem)); });
}

// ---- bit-vectors ----

ZOLT_MK2(zolt_make_bv_concat, make_bv_concat)

zolt_term zolt_make_bv_extract(zolt_env e, size_t msb, size_t lsb, zolt_term t) {
  // The high bit comes first, and both ends are included: msb 7 and lsb 4 select four bits.
  return mk(e, [&](TermManager* m) { return m->make_bv_extract(msb, lsb, T(t)); });
}

// Some exported names differ from the manager's: plus, minus and times map to add, sub and mul,
// and uleq and sleq map to ule and sle. Signed and unsigned operations are separate functions,
// since a bit-vector carries no sign of its own: the four bits 1111 are 15 unsigned and -1 signed.
ZOLT_MK1(zolt_make_bv_not, make_bv_not)
ZOLT_MK1(zolt_make_bv_neg, make_bv_neg)
ZOLT_MK2(zolt_make_bv_and, make_bv_and)
ZOLT_MK2(zolt_make_bv_or, make_bv_or)
ZOLT_MK2(zolt_make_bv_xor, make_bv_xor)
ZOLT_MK2(zolt_make_bv_plus, make_bv_add)
ZOLT_MK2(zolt_make_bv_minus, make_bv_sub)
ZOLT_MK2(zolt_make_bv_times, make_bv_mul)
ZOLT_MK2(zolt_make_bv_udiv, make_bv_udiv)
ZOLT_MK2(zolt_make_bv_urem, make_bv_urem)
ZOLT_MK2(zolt_make_bv_sdiv, make_bv_sdiv)
ZOLT_MK2(zolt_make_bv_srem, make_bv_srem)
ZOLT_MK2(zolt_make_bv_lshl, make_bv_lshl)
ZOLT_MK2(zolt_make_bv_lshr, make_bv_lshr)
ZOLT_MK2(zolt_make_bv_ashr, make_bv_ashr)
ZOLT_MK2(zolt_make_bv_ult, make_bv_ult)
ZOLT_MK2(zolt_make_bv_uleq, make_bv_ule)
ZOLT_MK2(zolt_make_bv_slt, make_bv_slt)
ZOLT_MK2(zolt_make_bv_sleq, make_bv_sle)
ZOLT_MK2(zolt_make_bv_comp, make_bv_comp)
ZOLT_MK_N1(zolt_make_bv_rol, make_bv_rotate_left)
ZOLT_MK_N1(zolt_make_bv_ror, make_bv_rotate_right)
ZOLT_MK_N1(zolt_make_bv_zext, make_bv_zero_extend)
ZOLT_MK_N1(zolt_make_bv_sext, make_bv_sign_extend)
ZOLT_MK_N1(zolt_make_int_to_bv, make_int_to_bv)
ZOLT_MK1(zolt_make_int_from_ubv, make_int_from_ubv)
ZOLT_MK1(zolt_make_int_from_sbv, make_int_from_sbv)

// ---- floating point ----

ZOLT_MK0(zolt_make_fp_roundingmode_nearest_even, make_fprounding_even)
ZOLT_MK0(zolt_make_fp_roundingmode_zero, make_fprounding_zero)
ZOLT_MK0(zolt_make_fp_roundingmode_plus_inf, make_fprounding_plus_inf)
ZOLT_MK0(zolt_make_fp_roundingmode_minus_inf, make_fprounding_minus_inf)
ZOLT_MK2(zolt_make_fp_equal, make_fp_equal)
ZOLT_MK2(zolt_make_fp_lt, make_fp_lt)
ZOLT_MK2(zolt_make_fp_leq, make_fp_le)
ZOLT_MK1(zolt_make_fp_neg, make_fp_neg)
ZOLT_MK1(zolt_make_fp_abs, make_fp_abs)
ZOLT_MK_R2(zolt_make_fp_plus, make_fp_add)
ZOLT_MK_R2(zolt_make_fp_minus, make_fp_sub)
ZOLT_MK_R2(zolt_make_fp_times, make_fp_mul)
ZOLT_MK_R2(zolt_make_fp_div, make_fp_div)
ZOLT_MK_R1(zolt_make_fp_sqrt, make_fp_sqrt)
ZOLT_MK_R1(zolt_make_fp_round_to_int, make_fp_round_to_int)
ZOLT_MK2(zolt_make_fp_min, make_fp_min)
ZOLT_MK2(zolt_make_fp_max, make_fp_max)
ZOLT_MK_EMR1(zolt_make_fp_cast, make_fp_cast)
ZOLT_MK_N1R(zolt_make_fp_to_sbv, make_fp_to_sbv)
ZOLT_MK_N1R(zolt_make_fp_to_ubv, make_fp_to_ubv)
ZOLT_MK_N1R(zolt_make_fp_to_bv, make_fp_to_sbv)
ZOLT_MK_EMR1(zolt_make_fp_from_sbv, make_fp_from_sbv)
ZOLT_MK_EMR1(zolt_make_fp_from_ubv, make_fp_from_ubv)
ZOLT_MK1(zolt_make_fp_as_ieeebv, make_fp_as_ieeebv)

zolt_term zolt_make_fp_from_ieeebv(zolt_env e, size_t exp_w, size_t mant_w, zolt_term t) {
  // Takes the bits of t as they stand, so there is no rounding mode, unlike the conversions from
  // signed and unsigned integers above, which may have to round.
  return mk(e, [&](TermManager* m) { return m->make_fp_from_ieeebv(exp_w, mant_w, T(t)); });
}

// The classification predicates take one operand. The last three lines of this group build special
// values and take only the two widths, as there is no operand to derive the format from.
ZOLT_MK1(zolt_make_fp_isnan, make_fp_isnan)
ZOLT_MK1(zolt_make_fp_isinf, make_fp_isinf)
ZOLT_MK1(zolt_make_fp_iszero, make_fp_iszero)
ZOLT_MK1(zolt_make_fp_issubnormal, make_fp_issubnormal)
ZOLT_MK1(zolt_make_fp_isnormal, make_fp_isnormal)
ZOLT_MK1(zolt_make_fp_isneg, make_fp_isneg)
ZOLT_MK1(zolt_make_fp_ispos, make_fp_ispos)
ZOLT_MK_EM(zolt_make_fp_plus_inf, make_fp_plus_inf)
ZOLT_MK_EM(zolt_make_fp_minus_inf, make_fp_minus_inf)
ZOLT_MK_EM(zolt_make_fp_nan, make_fp_nan)

// ---- quantifiers, applications, copies ----

ZOLT_MK2(zolt_make_forall, make_forall)
ZOLT_MK2(zolt_make_exists, make_exists)

zolt_term zolt_make_uf(zolt_env e, zolt_decl func, const zolt_term* args) {
  // The number of arguments read is the arity of func, so args must match the declaration being
  // applied. The same holds for zolt_make_term, which differs only in the manager operation it
  // calls.
  return mk(e, [&](TermManager* m) { return m->make_uninterpreted_function(S(func), arg_list(func, args)); });
}

zolt_term zolt_make_term(zolt_env e, zolt_decl func, const zolt_term* args) {
  return mk(e, [&](TermManager* m) { return m->make_term(S(func), arg_list(func, args)); });
}

zolt_term zolt_make_copy_from(zolt_env e, zolt_term t, zolt_env src) {
  // Terms belong to a manager. If both environments share one, the term is returned as it is;
  // otherwise it is rebuilt in the manager of e. Failures are handled through e, not through src.
  return mk(e, [&](TermManager* m) {
    TermManager* from = tmgr(src);
    return from == m ? T(t) : m->copy_term(from, T(t));
  });
}

// ---- numbers ----

zolt_term zolt_make_number(zolt_env e, const char* num_repr) {
  return mk(e, [&](TermManager* m) { return m->make_number(QNumber::from_str(num_repr)); });
}

zolt_term zolt_make_int_number(zolt_env e, int32_t value) {
  // The cast selects the QNumber constructor for long, so the full int32_t range, negative values
  // included, is passed on unchanged.
  return mk(e, [&](TermManager* m) { return m->make_number(QNumber(static_cast<long>(value))); });
}

zolt_term zolt_make_mpq_number(zolt_env e, mpq_srcptr value) {
  // Numerator and denominator are handed over separately: for 3/4 these are 3 and 4.
  return mk(e, [&](TermManager* m) { return m->make_number(QNumber(mpq_numref(value), mpq_denref(value), true)); });
}

zolt_term zolt_make_bv_number(zolt_env e, const char* num_repr, size_t width, uint32_t base) {
  return mk(e, [&](TermManager* m) {
    // Base 10 goes through QNumber, and every other base is left to the SMT-LIB reader. The text
    // "10" with width 8 is thus ten in base 10, but two in base 2.
    if (base == 10) {
      return m->make_bv_number(QNumber::from_str(num_repr), width);
    }
    SmtLibTermParser reader(m, false);
    return reader.make_number_term(num_repr, static_cast<uint64_t>(width), base);
  });
}

zolt_term zolt_make_bv_int_number(zolt_env e, int32_t value, size_t width) {
  return mk(e, [&](TermManager* m) { return m->make_bv_number(QNumber(static_cast<long>(value)), width); });
}

zolt_term zolt_make_bv_mpz_number(zolt_env e, mpz_srcptr value, size_t width) {
  // The integer is wrapped as a rational with denominator 1 first, because make_bv_number takes a
  // QNumber.
  return mk(e, [&](TermManager* m) { return m->make_bv_number(mpz_number(value), width); });
}

zolt_term zolt_make_fp_rat_number(zolt_env e, const char* num_repr, size_t exp_w, size_t mant_w, zolt_term rounding) {
  return mk(e, [&](TermManager* m) {
    // A rounding mode is needed because many rationals have no exact binary value, 1/10 for
    // example. Here it is the last argument, while the arithmetic constructors take it first.
    return m->make_fp_rat_number(QNumber::from_str(num_repr), exp_w, mant_w, T(rounding));
  });
}

zolt_term zolt_make_fp_bits_number(zolt_env e, const char* bits_repr, size_t exp_w, size_t mant_w) {
  // The text is read as one number whose binary form is the bit pattern, not as a value to be
  // rounded: in single precision 1065353216 is the pattern of 1.0.
  return mk(e, [&](TermManager* m) { return m->make_fp_bits_number(QNumber::from_str(bits_repr), exp_w, mant_w); });
}

zolt_term zolt_make_int_modular_congruence(zolt_env e, mpz_srcptr modulus, zolt_term t1, zolt_term t2) {
  // The modulus is a plain number and not a term, so it cannot be a variable. The formula says
  // that t1 and t2 differ by a multiple of it: with modulus 12 it holds for 17 and 5.
  return mk(e, [&](TermManager* m) { return m->make_int_modular_congruence(mpz_number(modulus), T(t1), T(t2)); });
}

}  // extern "C"
