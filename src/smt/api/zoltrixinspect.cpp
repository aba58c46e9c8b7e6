// Flat interface: the structure of terms and declarations, the operator
// predicates, numbers read back, and the depth-first walk with a visitor.

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"

using namespace zolt;
using namespace zolt::flat;

namespace {

// Answers questions about terms and declarations, mostly by taking the symbol at a term's root and
// comparing it with the term manager's own symbols or passing it to one of the manager's tests.
// Macros stamp out the predicates from that one pattern. Names and numbers are copied out under a
// guard that turns solver exceptions into error values. The walk runs over the term graph with an
// explicit stack instead of recursion, and keeps two mark bits per term identifier so that a
// shared subterm is visited once before and once after its arguments.
const Symbol* head(zolt_term t) { return T(t)->get_symbol(); }

// The marks of one walk: the env's scratch vector when it is free, else a
// vector of the walk's own (a walk started from inside a visitor). Only the
// marks this walk set are cleared at its end, on every path out.
class WalkMarks {
 public:
  explicit WalkMarks(EnvRecord* r) : rec_(r) {
    // A walk started by a visitor must not see the outer walk's marks, or it would skip terms the
    // outer walk has finished. The flag is therefore taken here and given back in the destructor.
    if (r->marks_free) {
      r->marks_free = false;
      bits_ = &r->marks;
      borrowed_ = true;
    } else {
      bits_ = &own_;
    }
  }
  ~WalkMarks() {
    for (const Term_* t : marked_) {
      // The cost follows the number of terms visited, not the size of the vector. Both indexes
      // exist because walk asks done(), which reaches the higher bit, before it marks a term.
      std::size_t i = 2 * t->get_id();
      (*bits_)[i] = false;
      (*bits_)[i + 1] = false;
    }
    // Only the walk that borrowed the scratch vector may release it; a nested walk ending first
    // leaves the flag alone.
    if (borrowed_) {
      rec_->marks_free = true;
    }
  }
  WalkMarks(const WalkMarks&) = delete;
  WalkMarks& operator=(const WalkMarks&) = delete;

  bool in_progress(const Term_* t) { return bit(t, 0); }
  bool done(const Term_* t) { return bit(t, 1); }
  // Records the term for the destructor as well. It is called once for each term, as walk marks
  // only terms that are neither in progress nor done.
  void set_in_progress(const Term_* t) {
    bit(t, 0) = true;
    marked_.push_back(t);
  }
  // A term goes from no bit set, to bit 0 while its arguments are pending, to bit 1 when finished.
  void set_done(const Term_* t) {
    bit(t, 0) = false;
    bit(t, 1) = true;
  }
  bool uses_own_vector() const { return !borrowed_; }

 private:
  std::vector<bool>::reference bit(const Term_* t, int which) {
    // Term 5 uses bits 10 and 11.
    std::size_t i = 2 * t->get_id() + static_cast<std::size_t>(which);
    if (i >= bits_->size()) {
      // Growth at least doubles, so rising identifiers do not resize each time. From empty, index
      // 11 gives 12 bits; index 15 then gives 24, the larger of 16 and 24. New bits start as
      // false.
      bits_->resize(std::max(i + 1, 2 * bits_->size()), false);
    }
    return (*bits_)[i];
  }

  EnvRecord* rec_;
  std::vector<bool>* bits_ = nullptr;
  std::vector<bool> own_;
  std::vector<const Term_*> marked_;
  bool borrowed_ = false;
};

// Any status other than these two ends the walk, unknown numbers included.
bool goes_on(int status) { return status == ZOLT_VISIT_PROCESS || status == ZOLT_VISIT_SKIP; }

void walk(zolt_env e, const Term_* root, zolt_visit_term_fn func, void* user_data) {
  WalkMarks marks(rec(e));
  // Terms wait here both before their pre-visit and, while their arguments are handled, for their
  // post-visit. The marks tell which of the two applies to the top entry.
  std::vector<const Term_*> stack{root};
  // Post-visit of t; false when the visitor ends the walk.
  auto leave = [&](const Term_* t) {
    // Expects t on top of the stack. Both callers ensure this: one has just read it there, the
    // other has pushed nothing above it.
    stack.pop_back();
    int status = func(e, H(t), 0, user_data);
    marks.set_done(t);
    return goes_on(status);
  };
  while (!stack.empty()) {
    const Term_* t = stack.back();
    // A term can be pushed several times before its first visit, as in f(a, a). The first copy
    // handled does the visiting and the others are dropped here.
    if (marks.done(t)) {
      stack.pop_back();
    } else if (marks.in_progress(t)) {
      if (!leave(t)) {
        return;
      }
    } else {
      int status = func(e, H(t), 1, user_data);
      // Marked before the status is tested and before arguments are pushed, so that the next sight
      // of this entry leads to its post-visit.
      marks.set_in_progress(t);
      if (!goes_on(status)) {
        return;
      }
      bool pushed = false;
      // On SKIP the arguments are not pushed, but the term still gets its post-visit and counts as
      // done. A subterm below it can still be reached by another path.
      if (status == ZOLT_VISIT_PROCESS) {
        // Arguments are pushed first to last and popped last to first: for f(a, b), b is visited
        // before a, and f's post-visit comes after both.
        for (const Term_* a : *t) {
          if (!marks.done(a)) {
            stack.push_back(a);
            pushed = true;
          }
        }
      }
      // With nothing pushed, for a leaf, a skipped term or one whose arguments are all done, the
      // post-visit follows at once.
      if (!pushed && !leave(t)) {
        return;
      }
    }
  }
}

}  // namespace

// EXPR is written in terms of s, the root symbol of t, and m, the env's term manager. The
// parentheses around it keep the conditional operator from binding to part of an expression that
// contains || or &&.
#define ZOLT_IS(NAME, EXPR)           \
  int NAME(zolt_env e, zolt_term t) { \
    const Symbol* s = head(t);        \
    TermManager* m = tmgr(e);         \
    return (EXPR) ? 1 : 0;            \
  }
// Covers tests that take just the symbol: is_variable, for example, expands to m->is_variable(s).
#define ZOLT_IS_TM(NAME, TEST) ZOLT_IS(NAME, m->TEST(s))

extern "C" {

// ---- structure ----

size_t zolt_term_id(zolt_term t) { return T(t)->get_id(); }

size_t zolt_term_arity(zolt_term t) { return T(t)->get_arity(); }

zolt_term zolt_term_get_arg(zolt_term t, size_t index) {
  // An index at or past the arity gives the error term, so a constant gives it for every index.
  return index < T(t)->get_arity() ? H(T(t)->get_child(index)) : zolt_error_term;
}

zolt_type zolt_term_get_type(zolt_term t) { return H(head(t)->get_output_type()); }

zolt_decl zolt_term_get_decl(zolt_term t) { return H(head(t)); }

zolt_decl zolt_find_decl(zolt_env e, const char* name) {
  if (!name) {
    return zolt_error_decl;
  }
  const Symbol* s = rec(e)->instance->get_symbol(name);
  // An unknown name gives the error declaration, the same answer as a null name.
  return s ? H(s) : zolt_error_decl;
}

size_t zolt_decl_id(zolt_decl d) { return S(d)->get_id(); }

zolt_symbol_tag zolt_decl_get_tag(zolt_env e, zolt_decl d) {
  // The manager's tag number passes through unchanged, so both enumerations have to number their
  // tags alike.
  return static_cast<zolt_symbol_tag>(tmgr(e)->get_tag(S(d)));
}

zolt_type zolt_decl_get_return_type(zolt_decl d) { return H(S(d)->get_output_type()); }

size_t zolt_decl_get_arity(zolt_decl d) { return S(d)->get_arity(); }

zolt_type zolt_decl_get_arg_type(zolt_decl d, size_t index) {
  const Symbol* s = S(d);
  // Argument types start at slot 1 of the components, so argument 0 is read from slot 1. The arity
  // test keeps index + 1 within the arguments.
  return index < s->get_arity() ? H(s->get_type()->get_components()[index + 1]) : zolt_error_type;
}

char* zolt_decl_get_name(zolt_decl d) {
  // The caller owns the malloc copy. No env is at hand here, so on failure there is only null and
  // no stored message.
  return guarded_silent<char*>(nullptr, [&] { return copy_text(S(d)->get_name()); });
}

char* zolt_decl_repr(zolt_decl d) {
  // The text is the name, a colon and the type, in a malloc copy the caller owns.
  return guarded_silent<char*>(
      nullptr, [&] { return copy_text(std::string(S(d)->get_name()).append(":").append(S(d)->get_type()->to_str())); });
}

// ---- numbers ----

int zolt_term_to_number(zolt_env e, zolt_term t, mpq_ptr out) {
  // guarded_silent, unlike guarded, does not look at the env, so the null handle has to be caught
  // here.
  if (e.impl == nullptr) return -1;
  return guarded_silent(-1, [&] {
    QNumber value;
    if (!tmgr(e)->is_number(head(t), &value)) {
      return -1;
    }
    // mpq_set copies into the caller's initialized number; out is left untouched when the term is
    // not a number.
    mpq_set(out, value.to_mpq().get_mpq_t());
    return 0;
  });
}

int zolt_term_is_int_modular_congruence(zolt_env e, zolt_term t, mpz_ptr out_modulus) {
  // Three answers are possible: 1 for a match, 0 for none, and -1 for a failure whose message is
  // kept in the env.
  return guarded(e, -1, [&] {
    QNumber modulus;
    if (!tmgr(e)->is_int_modular_congruence(head(t), &modulus)) {
      return 0;
    }
    // Only the numerator is copied, since the output is an integer.
    mpz_set(out_modulus, modulus.to_mpq().get_num_mpz_t());
    return 1;
  });
}

// ---- predicates ----

ZOLT_IS(zolt_term_is_true, s == m->get_true_symbol())
ZOLT_IS(zolt_term_is_false, s == m->get_false_symbol())
ZOLT_IS(zolt_term_is_and, s == m->get_and_symbol())
ZOLT_IS(zolt_term_is_or, s == m->get_or_symbol())
ZOLT_IS(zolt_term_is_not, s == m->get_not_symbol())
ZOLT_IS(zolt_term_is_iff, s == m->get_iff_symbol())
ZOLT_IS(zolt_term_is_leq, s == m->get_rat_leq_symbol() || s == m->get_int_leq_symbol())
ZOLT_IS(zolt_term_is_plus, s == m->get_rat_plus_symbol() || s == m->get_int_plus_symbol())
ZOLT_IS(zolt_term_is_times, s == m->get_rat_times_symbol() || s == m->get_int_times_symbol())
ZOLT_IS(zolt_term_is_divide, s == m->get_rat_divide_symbol())
ZOLT_IS(zolt_term_is_floor, s == m->get_floor_symbol())
ZOLT_IS(zolt_term_is_pi, s == m->get_pi_symbol())
ZOLT_IS(zolt_term_is_exp, s == m->get_exp_symbol())
ZOLT_IS(zolt_term_is_sin, s == m->get_sin_symbol())
ZOLT_IS(zolt_term_is_log, s == m->get_log_symbol())
ZOLT_IS(zolt_term_is_pow, s == m->get_pow_symbol())
ZOLT_IS(zolt_term_is_asin, s == m->get_asin_symbol())
ZOLT_IS(zolt_term_is_boolean_constant, m->is_constant(s) && s->get_output_type() == m->get_bool_type())
ZOLT_IS(zolt_term_is_atom, s->get_output_type() == m->get_bool_type() && s != m->get_and_symbol() &&
                               s != m->get_or_symbol() && s != m->get_not_symbol() && s != m->get_iff_symbol() &&
                               s != m->get_true_symbol() && s != m->get_false_symbol())
ZOLT_IS(zolt_term_is_number, m->get_numerals().count(s) != 0)
ZOLT_IS(zolt_term_is_equal, m->get_equality_symbols().count(s) != 0)
ZOLT_IS_TM(zolt_term_is_constant, is_constant)
ZOLT_IS_TM(zolt_term_is_uf, is_uninterpreted_function)
ZOLT_IS_TM(zolt_term_is_enum_value, is_enum_value)
ZOLT_IS_TM(zolt_term_is_variable, is_variable)
ZOLT_IS_TM(zolt_term_is_term_ite, is_term_ite)
ZOLT_IS_TM(zolt_term_is_quantifier, is_quantifier)
ZOLT_IS_TM(zolt_term_is_forall, is_forall)
ZOLT_IS_TM(zolt_term_is_exists, is_exists)
ZOLT_IS_TM(zolt_term_is_array_read, is_array_read)
ZOLT_IS_TM(zolt_term_is_array_write, is_array_write)
ZOLT_IS_TM(zolt_term_is_array_const, is_array_const)
ZOLT_IS_TM(zolt_term_is_bv_concat, is_bv_concat)
ZOLT_IS_TM(zolt_term_is_bv_or, is_bv_or)
ZOLT_IS_TM(zolt_term_is_bv_xor, is_bv_xor)
ZOLT_IS_TM(zolt_term_is_bv_and, is_bv_and)
ZOLT_IS_TM(zolt_term_is_bv_not, is_bv_not)
ZOLT_IS_TM(zolt_term_is_bv_plus, is_bv_add)
ZOLT_IS_TM(zolt_term_is_bv_minus, is_bv_sub)
ZOLT_IS_TM(zolt_term_is_bv_times, is_bv_mul)
ZOLT_IS_TM(zolt_term_is_bv_neg, is_bv_neg)
ZOLT_IS_TM(zolt_term_is_bv_udiv, is_bv_udiv)
ZOLT_IS_TM(zolt_term_is_bv_urem, is_bv_urem)
ZOLT_IS_TM(zolt_term_is_bv_sdiv, is_bv_sdiv)
ZOLT_IS_TM(zolt_term_is_bv_srem, is_bv_srem)
ZOLT_IS_TM(zolt_term_is_bv_ult, is_bv_ult)
ZOLT_IS_TM(zolt_term_is_bv_uleq, is_bv_ule)
ZOLT_IS_TM(zolt_term_is_bv_slt, is_bv_slt)
ZOLT_IS_TM(zolt_term_is_bv_sleq, is_bv_sle)
ZOLT_IS_TM(zolt_term_is_bv_lshl, is_bv_lshl)
ZOLT_IS_TM(zolt_term_is_bv_lshr, is_bv_lshr)
ZOLT_IS_TM(zolt_term_is_bv_ashr, is_bv_ashr)
ZOLT_IS_TM(zolt_term_is_bv_comp, is_bv_comp)

int zolt_term_is_bv_extract(zolt_env e, zolt_term t, size_t* out_msb, size_t* out_lsb) {
  // Read into unsigned long because the manager takes pointers to that type, and size_t is a
  // different type on some platforms. The results are then assigned to the outputs the caller
  // asked for; either may be null.
  unsigned long msb = 0;
  unsigned long lsb = 0;
  if (!tmgr(e)->is_bv_extract(head(t), &msb, &lsb)) {
    return 0;
  }
  if (out_msb) {
    *out_msb = msb;
  }
  if (out_lsb) {
    *out_lsb = lsb;
  }
  return 1;
}

// The pattern for operators with a single index: out_amount may be null and is written only on a
// match.
#define ZOLT_IS_INDEXED(NAME, TEST)                       \
  int NAME(zolt_env e, zolt_term t, size_t* out_amount) { \
    unsigned long k = 0;                                  \
    if (!tmgr(e)->TEST(head(t), &k)) {                    \
      return 0;                                           \
    }                                                     \
    if (out_amount) {                                     \
      *out_amount = k;                                    \
    }                                                     \
    return 1;                                             \
  }

ZOLT_IS_INDEXED(zolt_term_is_bv_zext, is_bv_zero_extend)
ZOLT_IS_INDEXED(zolt_term_is_bv_sext, is_bv_sign_extend)
ZOLT_IS_INDEXED(zolt_term_is_bv_rol, is_bv_rotate_left)
ZOLT_IS_INDEXED(zolt_term_is_bv_ror, is_bv_rotate_right)

ZOLT_IS_TM(zolt_term_is_fp_roundingmode_nearest_even, is_fprounding_even)
ZOLT_IS_TM(zolt_term_is_fp_roundingmode_zero, is_fprounding_zero)
ZOLT_IS_TM(zolt_term_is_fp_roundingmode_plus_inf, is_fprounding_plus_inf)
ZOLT_IS_TM(zolt_term_is_fp_roundingmode_minus_inf, is_fprounding_minus_inf)
ZOLT_IS_TM(zolt_term_is_fp_equal, is_fp_equal)
ZOLT_IS_TM(zolt_term_is_fp_lt, is_fp_lt)
ZOLT_IS_TM(zolt_term_is_fp_leq, is_fp_le)
ZOLT_IS_TM(zolt_term_is_fp_neg, is_fp_neg)
ZOLT_IS_TM(zolt_term_is_fp_plus, is_fp_add)
ZOLT_IS_TM(zolt_term_is_fp_minus, is_fp_sub)
ZOLT_IS_TM(zolt_term_is_fp_times, is_fp_mul)
ZOLT_IS_TM(zolt_term_is_fp_div, is_fp_div)
ZOLT_IS_TM(zolt_term_is_fp_sqrt, is_fp_sqrt)
ZOLT_IS_TM(zolt_term_is_fp_abs, is_fp_abs)
ZOLT_IS_TM(zolt_term_is_fp_min, is_fp_min)
ZOLT_IS_TM(zolt_term_is_fp_max, is_fp_max)
ZOLT_IS_TM(zolt_term_is_fp_round_to_int, is_fp_round_to_int)
ZOLT_IS_TM(zolt_term_is_fp_cast, is_fp_cast)
ZOLT_IS_TM(zolt_term_is_fp_to_bv, is_fp_to_sbv)
ZOLT_IS_TM(zolt_term_is_fp_to_sbv, is_fp_to_sbv)
ZOLT_IS_TM(zolt_term_is_fp_to_ubv, is_fp_to_ubv)
ZOLT_IS_TM(zolt_term_is_fp_from_sbv, is_fp_from_sbv)
ZOLT_IS_TM(zolt_term_is_fp_from_ubv, is_fp_from_ubv)
ZOLT_IS_TM(zolt_term_is_fp_as_ieeebv, is_fp_as_ieeebv)
ZOLT_IS_TM(zolt_term_is_fp_from_ieeebv, is_fp_from_ieeebv)
ZOLT_IS_TM(zolt_term_is_fp_isnan, is_fp_isnan)
ZOLT_IS_TM(zolt_term_is_fp_isinf, is_fp_isinf)
ZOLT_IS_TM(zolt_term_is_fp_iszero, is_fp_iszero)
ZOLT_IS_TM(zolt_term_is_fp_issubnormal, is_fp_issubnormal)
ZOLT_IS_TM(zolt_term_is_fp_isnormal, is_fp_isnormal)
ZOLT_IS_TM(zolt_term_is_fp_isneg, is_fp_isneg)
ZOLT_IS_TM(zolt_term_is_fp_ispos, is_fp_ispos)
ZOLT_IS_TM(zolt_term_is_int_to_bv, is_int_to_bv)
ZOLT_IS_TM(zolt_term_is_int_from_ubv, is_int_from_ubv)
ZOLT_IS_TM(zolt_term_is_int_from_sbv, is_int_from_sbv)

// ---- the walk ----

int zolt_visit_term(zolt_env e, zolt_term t, zolt_visit_term_fn func, void* user_data) {
  // The result is 0 even when the visitor ended the walk early; -1 means a solver exception, a
  // requested stop or a null env.
  return guarded(e, -1, [&] {
    walk(e, T(t), func, user_data);
    return 0;
  });
}

}  // extern "C"
