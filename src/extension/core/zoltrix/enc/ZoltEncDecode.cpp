// Decoding of solver terms into model expressions: the inverse of the
// translation over the term kinds the solver produces, with the caller's
// reading of bit-vectors (signed or unsigned) and of variables (ATTIME of
// their step, or current and next).
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gmp.h>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc_private.h"
#include "extension/core/zoltrix/zoltrixCompat.h"

namespace {

MarvoEnv_ptr dec_env(ZoltEnc_ptr self) { return ENV_OBJ_GET_ENV(self); }
SymbTable_ptr dec_table(ZoltEnc_ptr self) { return BaseEnc_get_symb_table(BASE_ENC(self)); }

// Copies the solver's printed text into a std::string and hands the buffer back through zolt_free,
// so callers own nothing. A null text becomes an empty string. Callers pass term_text(t).c_str()
// straight into a call: the temporary lives until that full expression ends, so the pointer must
// not be kept for later.
std::string term_text(zolt_term t) {
  char* s = zolt_term_repr(t);
  std::string out = s != nullptr ? s : "";
  zolt_free(s);
  return out;
}

// Same pattern as term_text, but this buffer comes from the model's printer and is released with
// MMfree. The two release functions belong to different allocators and must not be swapped.
std::string node_text(ZoltEnc_ptr self, node_ptr n) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(dec_env(self)), n);
  std::string out = s != nullptr ? s : "";
  MMfree(s);
  return out;
}

// A number node whose text is kept as a string (NUMBER_REAL, NUMBER_FRAC).
node_ptr text_number(ZoltEnc_ptr self, int kind, const std::string& text) {
  // The left child of the node is the address of a string held by the string manager, not a node.
  // Code that walks expressions has to look at the node kind before it descends into it.
  auto strings = MarvoEnv_get_string_mgr(dec_env(self));
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(dec_env(self)), kind,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text.c_str())), Nil);
}

// Wraps a word number by pointer, with the signedness carried by the node kind alone. The same bit
// pattern can therefore be given either reading: 1111 in width 4 is 15 under NUMBER_UNSIGNED_WORD
// and -1 under NUMBER_SIGNED_WORD.
node_ptr word_node(ZoltEnc_ptr self, WordNumber_ptr wn, bool is_signed) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(dec_env(self)), is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                           reinterpret_cast<node_ptr>(wn), Nil);
}

// Types the expression without a context (Nil). The result may be null, and callers test for that
// before they ask about the type.
SymbType_ptr type_of_expr(ZoltEnc_ptr self, node_ptr e) {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(dec_table(self)), e, Nil);
}

bool is_word_const(node_ptr e) {
  return e != Nil && (node_get_type(e) == NUMBER_UNSIGNED_WORD || node_get_type(e) == NUMBER_SIGNED_WORD);
}

// Carries the settings of one decoding step: the symbol table and the plain or optimised mode stay
// fixed for a whole term, while the wanted signedness is passed call by call because some
// operators impose their own. Recursion goes through dec, which re-enters
// zolt_enc_term_to_expr_recur instead of calling decode, so a subterm shared by several parents is
// decoded once per mode and then taken from the cache.
struct Decoder {
  ZoltEnc_ptr self;
  zolt_env e;
  SymbTable_ptr st;
  bool optimized;
  ExprMgr_ptr em;

  node_ptr dec(zolt_term t, bool sgn) { return zolt_enc_term_to_expr_recur(self, t, sgn, st, optimized); }
  zolt_term arg(zolt_term t, size_t i) { return zolt_term_get_arg(t, i); }

  // Turns a constant into a number node according to the code of its sort: 2 takes the integer
  // branch, 3 the fraction branch, 0 is refused, and other codes are read as bit-vectors. sgn
  // matters for the last case alone.
  node_ptr number(zolt_term t, bool sgn) {
    zolt_type sort = zolt_term_get_type(t);
    const int code = zolt_type_to_enum(e, sort);
    mpq_t q;
    mpq_init(q);
    // Bit-vectors skip the rational conversion because they are read from their printed text
    // further down. q is initialised in every case, so each way out has to clear it.
    const bool ok = (code != 2 && code != 3) || zolt_term_to_number(e, t, q) == 0;
    node_ptr out = Nil;
    if (!ok) {
      // The error report does not come back to this function, so q is released first. The other
      // error exits below keep the same order.
      mpq_clear(q);
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dec_env(self)), "ZoltEnc: unreadable number %s",
                              term_text(t).c_str());
    }
    if (code == 2) {
      // Integers beyond the model's int range come back as reals.
      if (mpz_cmp_si(mpq_numref(q), -2147483647L) >= 0 && mpz_cmp_si(mpq_numref(q), 2147483646L) <= 0) {
        out = ExprMgr_number(em, static_cast<int>(mpz_get_si(mpq_numref(q))));
      } else {
        char* digits = mpz_get_str(nullptr, 10, mpq_numref(q));
        // 2147483647 lies just above the upper bound tested above, so it becomes the real constant
        // 2147483647.0. A minus sign stays inside the text here, unlike in the fraction branch.
        out = text_number(self, NUMBER_REAL, std::string(digits) + ".0");
        // GMP allocated the digits itself because mpz_get_str was given a null buffer. They must
        // go back through GMP's current free function, which also wants the block size: the string
        // length plus the terminating zero.
        void (*free_fn)(void*, size_t);
        mp_get_memory_functions(nullptr, nullptr, &free_fn);
        free_fn(digits, std::strlen(digits) + 1);
      }
    } else if (code == 3) {
      // The sign is taken off before printing and put back as a UMINUS node at the end, so the
      // text of the number is unsigned. For example, -3/4 becomes UMINUS over f'3/4.
      const bool negative = mpq_sgn(q) < 0;
      mpq_abs(q, q);
      node_ptr magnitude;
      OptsHandler_ptr opts = OptsHandler_get_instance(dec_env(self));
      if (OptsHandler_is_option_registered(opts, "zolt_dump_frac_as_float") &&
          OptsHandler_get_bool_option_value(opts, "zolt_dump_frac_as_float")) {
        // Room for any double: the largest has 309 digits before the point
        // (a rational near 10^200 has 201), then the point and 10 more.
        char text[DBL_MAX_10_EXP + 32];
        // This form has ten decimals and can lose precision: 3/4 gives 0.7500000000 exactly, but
        // 1/3 gives 0.3333333333. The f' form in the other branch keeps numerator and denominator
        // exact.
        std::snprintf(text, sizeof text, "%.10f", mpq_get_d(q));
        magnitude = text_number(self, NUMBER_REAL, text);
      } else {
        char* num = mpz_get_str(nullptr, 10, mpq_numref(q));
        char* den = mpz_get_str(nullptr, 10, mpq_denref(q));
        magnitude = text_number(self, NUMBER_FRAC, std::string("f'") + num + "/" + den);
        void (*free_fn)(void*, size_t);
        mp_get_memory_functions(nullptr, nullptr, &free_fn);
        free_fn(num, std::strlen(num) + 1);
        free_fn(den, std::strlen(den) + 1);
      }
      out = negative ? NodeMgr_find_node(MarvoEnv_get_node_mgr(dec_env(self)), UMINUS, magnitude, Nil) : magnitude;
    } else if (code == 0) {
      mpq_clear(q);
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dec_env(self)), "unexpected boolean constant");
    } else {
      // The word value is parsed from the printed form of the term, so this branch depends on the
      // solver's way of printing bit-vector constants. A text that cannot be parsed gives null and
      // is reported.
      WordNumber_ptr wn = zolt_term_repr_bv(dec_env(self), term_text(t).c_str());
      if (wn == nullptr) {
        mpq_clear(q);
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dec_env(self)), "ZoltEnc: unreadable bit-vector %s",
                                term_text(t).c_str());
      }
      auto normalizer = MarvoEnv_get_normalizer(dec_env(self));
      out = MasterNormalizer_normalize_node(normalizer, word_node(self, wn, sgn));
    }
    mpq_clear(q);
    return out;
  }

  // Looks the constant up among the encoder's timed variables and expresses its step in the way
  // the mode asks for. Plain mode accepts the step as it is: x at step 3 becomes ATTIME(x, 3).
  // Optimised mode has a form for steps 0 and 1 alone, so any other step is an internal error.
  node_ptr variable(zolt_term t) {
    node_ptr var = Nil;
    int time = -1;
    ZoltEnc_timed_var_from_term(self, t, &var, &time);
    if (var == Nil) {
      // A constant the encoder did not make has no variable to stand for.
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(dec_env(self)),
                      "ZoltEnc: the solver constant %s is no variable of the encoding\n", term_text(t).c_str());
    }
    if (!optimized) return ExprMgr_attime(em, var, time, st);
    if (time == 0) return var;
    if (time == 1) return ExprMgr_next(em, var, st);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dec_env(self)),
                            "%s:%d:%s: Invalid time variable (%s)\nFound %d, expected 0 or 1", __FILE__, __LINE__,
                            "zolt_enc_term_to_expr_recur", node_text(self, var).c_str(), time);
  }

  // Rebuilds a function application from the symbol table entry of its name. The declared argument
  // types are walked in step with the term's arguments, because the solver term does not show
  // which arguments were boolean in the model.
  node_ptr function(zolt_term t, bool sgn) {
    node_ptr name = ZoltEnc_function_term_to_function_name(self, t);
    if (name == Nil) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(dec_env(self)),
                      "ZoltEnc: the solver function of %s is no function of the encoding\n", term_text(t).c_str());
    }
    NFunction_ptr fun = SymbTable_get_function(st, name);
    const bool word_main = SymbType_is_word(NFunction_get_main_type(fun));
    NodeList_ptr types = NFunction_get_args(fun);
    std::vector<node_ptr> args;
    const size_t n = zolt_term_arity(t);
    ListIter it = NodeList_get_first_iter(types);
    for (size_t i = 0; i < n; ++i) {
      node_ptr a = dec(arg(t, i), sgn);
      auto type = static_cast<SymbType_ptr>(static_cast<void*>(NodeList_get_elem_at(types, it)));
      if (type != nullptr && SymbType_is_boolean(type)) {
        // Booleans were passed as 1 and 0 (Part of the translation).
        node_ptr zero =
            word_main
                ? word_node(self,
                            WordNumberMgr_integer_to_word_number(MarvoEnv_get_word_number_mgr(dec_env(self)), 0, 2),
                            false)
                : ExprMgr_number(em, 0);
        // Undoes the numeric passing of a boolean: an argument equal to zero reads as FALSE,
        // anything else as TRUE. Without this the rebuilt call would have a number where the
        // declaration wants a boolean.
        a = ExprMgr_ite(em, ExprMgr_equal(em, a, zero, st), ExprMgr_false(em), ExprMgr_true(em), st);
      }
      args.push_back(a);
      it = ListIter_get_next(it);
    }
    // Cells are added at the front, so the arguments are visited backwards to keep their order: a,
    // b gives CONS(a, CONS(b, Nil)).
    node_ptr list = Nil;
    for (auto r = args.rbegin(); r != args.rend(); ++r)
      list = NodeMgr_find_node(MarvoEnv_get_node_mgr(dec_env(self)), CONS, *r, list);
    return ExprMgr_function(em, name, list);
  }

  // Builds the constant array from a type node, wrapped in ITYPE, and the element value. For
  // nested constant arrays the type node already describes the nesting, so the loop strips the
  // inner CONST_ARRAY nodes and keeps just the innermost value.
  node_ptr const_array(zolt_term t, bool sgn) {
    node_ptr type = zolt_enc_get_array_type_node(self, zolt_term_get_type(t), sgn);
    node_ptr value = dec(arg(t, 0), sgn);
    while (value != Nil && node_get_type(value) == CONST_ARRAY) value = cdr(value);
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dec_env(self));
    return NodeMgr_find_node(nodes, CONST_ARRAY, NodeMgr_find_node(nodes, ITYPE, type, Nil), value);
  }

  node_ptr ensure(node_ptr x, bool sgn) { return zolt_enc_word_ensure_sign(self, x, sgn); }

  // Shared path for binary word operators whose operands must agree in signedness. Both sides are
  // decoded as the caller asked, then brought to one signedness, then joined by build. Builders
  // that also need the symbol table, such as ExprMgr_equal, do not fit this signature, so decode
  // handles them itself.
  node_ptr fixed(zolt_term t, bool sgn, Expr_ptr (*build)(ExprMgr_ptr, Expr_ptr, Expr_ptr)) {
    node_ptr l = dec(arg(t, 0), sgn);
    node_ptr r = dec(arg(t, 1), sgn);
    zolt_enc_fix_word_number_sign(self, &l, &r);
    return build(em, l, r);
  }

  // Decodes bit-vector division, with special treatment for a divisor that is the constant zero.
  // There the SMT-LIB result is written out directly, so no division by a literal zero is handed
  // to ExprMgr_divide. The operator, not the caller's sgn, fixes the signedness of the operands.
  node_ptr division(zolt_term t, bool signed_op) {
    node_ptr divisor = dec(arg(t, 1), signed_op);
    if (is_word_const(divisor) && WordNumber_get_unsigned_value(WORD_NUMBER(car(divisor))) == 0) {
      // Negating the zero word gives all ones at the right width and signedness: in width 4, 0000
      // becomes 1111. For unsigned division that is the whole answer, so the dividend is not even
      // decoded.
      node_ptr all_ones = ExprMgr_not(em, divisor);
      if (!signed_op) return all_ones;
      // SMT-LIB divides a negative dividend by zero into 1, any other into
      // all ones: the dividend's sign decides.
      node_ptr dividend = ensure(dec(arg(t, 0), true), true);
      const int width = WordNumber_get_width(WORD_NUMBER(car(divisor)));
      node_ptr one = word_node(
          self, WordNumberMgr_integer_to_word_number(MarvoEnv_get_word_number_mgr(dec_env(self)), 1, width), true);
      if (is_word_const(dividend)) {
        const uint64_t v = WordNumber_get_unsigned_value(WORD_NUMBER(car(dividend)));
        // The top bit of the raw value is the sign. In width 4, 1010 is 10 and 10 >> 3 is 1, so
        // the dividend is negative and the result is one; 0101 is 5 and 5 >> 3 is 0, so the result
        // is all ones.
        return ((v >> (width - 1)) & 1u) != 0 ? one : all_ones;
      }
      // The divisor is known to be zero here, so comparing the dividend with it is a test for a
      // negative value. The sign of a non-constant dividend is unknown now, so the choice is left
      // in the expression.
      return ExprMgr_ite(em, ExprMgr_lt(em, dividend, divisor), one, all_ones, st);
    }
    node_ptr dividend = ensure(dec(arg(t, 0), signed_op), signed_op);
    return ExprMgr_divide(em, dividend, ensure(divisor, signed_op));
  }

  // Asks the solver about one term kind after another; the first test that matches decides, and a
  // term that matches none ends in the internal error at the bottom. sgn is the reading for
  // bit-vector constants beneath this term. It is passed down even through boolean operators,
  // since words may occur below them, and is replaced where an operator or position dictates its
  // own signedness.
  node_ptr decode(zolt_term t, bool sgn) {
    size_t msb = 0, lsb = 0, amount = 0;
    if (zolt_term_is_true(e, t)) return ExprMgr_true(em);
    if (zolt_term_is_false(e, t)) return ExprMgr_false(em);
    if (zolt_term_is_number(e, t)) return number(t, sgn);
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dec_env(self));
    if (zolt_term_is_array_write(e, t)) {
      node_ptr a = dec(arg(t, 0), sgn);
      // Array indices are read as unsigned whatever the caller asked for; sgn applies to the array
      // and its elements.
      node_ptr i = dec(arg(t, 1), false);
      node_ptr v = dec(arg(t, 2), sgn);
      // A write has three operands but a node has two children, so a second WAWRITE cell holds the
      // index and the value. ZoltEnc_normalize_expr takes writes apart by this same shape, so the
      // two must change together.
      return NodeMgr_find_node(nodes, WAWRITE, a, NodeMgr_find_node(nodes, WAWRITE, i, v));
    }
    if (zolt_term_is_array_read(e, t)) {
      node_ptr a = dec(arg(t, 0), sgn);
      return NodeMgr_find_node(nodes, WAREAD, a, dec(arg(t, 1), false));
    }
    if (zolt_term_is_array_const(e, t)) return const_array(t, sgn);
    if (zolt_term_is_and(e, t)) return ExprMgr_and(em, dec(arg(t, 0), sgn), dec(arg(t, 1), sgn));
    if (zolt_term_is_or(e, t)) return ExprMgr_or(em, dec(arg(t, 0), sgn), dec(arg(t, 1), sgn));
    if (zolt_term_is_bv_and(e, t)) return fixed(t, sgn, ExprMgr_and);
    if (zolt_term_is_bv_or(e, t)) return fixed(t, sgn, ExprMgr_or);
    if (zolt_term_is_not(e, t) || zolt_term_is_bv_not(e, t)) return ExprMgr_not(em, dec(arg(t, 0), sgn));
    if (zolt_term_is_iff(e, t)) return ExprMgr_iff(em, dec(arg(t, 0), sgn), dec(arg(t, 1), sgn));
    if (zolt_term_is_bv_xor(e, t)) return fixed(t, sgn, ExprMgr_xor);
    if (zolt_term_is_term_ite(e, t)) {
      node_ptr a = dec(arg(t, 1), sgn);
      node_ptr b = dec(arg(t, 2), sgn);
      // The branches may come back with different signedness, for instance a signed variable
      // against a constant read as unsigned. They are aligned so that the conditional has one
      // type.
      zolt_enc_fix_word_number_sign(self, &a, &b);
      return ExprMgr_ite(em, dec(arg(t, 0), sgn), a, b, st);
    }
    if (zolt_term_is_constant(e, t)) return variable(t);
    if (zolt_term_is_sin(e, t)) return NodeMgr_find_node(nodes, MATH_SIN, dec(arg(t, 0), sgn), Nil);
    if (zolt_term_is_exp(e, t)) return NodeMgr_find_node(nodes, MATH_EXP, dec(arg(t, 0), sgn), Nil);
    if (zolt_term_is_log(e, t)) return NodeMgr_find_node(nodes, MATH_LN, dec(arg(t, 0), sgn), Nil);
    if (zolt_term_is_asin(e, t)) return NodeMgr_find_node(nodes, MATH_ASIN, dec(arg(t, 0), sgn), Nil);
    if (zolt_term_is_pow(e, t)) {
      return NodeMgr_find_node(nodes, MATH_POW, dec(arg(t, 0), sgn), dec(arg(t, 1), sgn));
    }
    if (zolt_term_is_pi(e, t)) return NodeMgr_find_node(nodes, MATH_PI, Nil, Nil);
    if (zolt_term_is_uf(e, t)) return function(t, sgn);
    if (zolt_term_is_equal(e, t)) {
      node_ptr l = dec(arg(t, 0), sgn);
      node_ptr r = dec(arg(t, 1), sgn);
      zolt_enc_fix_word_number_sign(self, &l, &r);
      return ExprMgr_equal(em, l, r, st);
    }
    // The strict comparisons are tried first, then the non-strict ones. The term kind says which
    // reading the operands need, and sgn is ignored: with 1111 and 0001 in width 4, the signed
    // test compares -1 with 1 and the unsigned one 15 with 1, giving opposite answers.
    for (bool strict : {true, false}) {
      const bool u = strict ? zolt_term_is_bv_ult(e, t) : zolt_term_is_bv_uleq(e, t);
      const bool s = strict ? zolt_term_is_bv_slt(e, t) : zolt_term_is_bv_sleq(e, t);
      if (u || s) {
        node_ptr l = ensure(dec(arg(t, 0), s), s);
        node_ptr r = ensure(dec(arg(t, 1), s), s);
        return strict ? ExprMgr_lt(em, l, r) : ExprMgr_le(em, l, r, st);
      }
    }
    if (zolt_term_is_leq(e, t)) return ExprMgr_le(em, dec(arg(t, 0), sgn), dec(arg(t, 1), sgn), st);
    if (zolt_term_is_plus(e, t)) return ExprMgr_plus(em, dec(arg(t, 0), sgn), dec(arg(t, 1), sgn));
    if (zolt_term_is_times(e, t)) return ExprMgr_times(em, dec(arg(t, 0), sgn), dec(arg(t, 1), sgn));
    if (zolt_term_is_bv_plus(e, t)) return fixed(t, sgn, ExprMgr_plus);
    if (zolt_term_is_bv_minus(e, t)) return fixed(t, sgn, ExprMgr_minus);
    if (zolt_term_is_bv_times(e, t)) return fixed(t, sgn, ExprMgr_times);
    if (zolt_term_is_bv_neg(e, t)) {
      // Negation is expressed as zero minus the operand. The zero takes its width from the term's
      // sort and its signedness from the decoded operand's real type, not from sgn, because a
      // variable keeps its declared type and both sides of the subtraction must agree.
      node_ptr x = dec(arg(t, 0), sgn);
      SymbType_ptr type = type_of_expr(self, x);
      size_t width = 0;
      zolt_is_bv_type(e, zolt_term_get_type(t), &width);
      const bool s = type != nullptr && SymbType_is_signed_word(type);
      node_ptr zero = word_node(
          self,
          WordNumberMgr_integer_to_word_number(MarvoEnv_get_word_number_mgr(dec_env(self)), 0, static_cast<int>(width)),
          s);
      return ExprMgr_minus(em, zero, x);
    }
    if (zolt_term_is_divide(e, t)) return ExprMgr_divide(em, dec(arg(t, 0), sgn), dec(arg(t, 1), sgn));
    if (zolt_term_is_bv_concat(e, t)) return fixed(t, sgn, ExprMgr_word_concatenate);
    // The test also fills in msb and lsb, so they hold the bounds of this extraction once it
    // succeeds. Bits 7 down to 4 become the range COLON(7, 4).
    if (zolt_term_is_bv_extract(e, t, &msb, &lsb)) {
      node_ptr range = NodeMgr_find_node(nodes, COLON, ExprMgr_number(em, static_cast<int>(msb)),
                                         ExprMgr_number(em, static_cast<int>(lsb)));
      return ExprMgr_word_bit_select(em, dec(arg(t, 0), sgn), range);
    }
    if (zolt_term_is_bv_lshl(e, t)) {
      return ExprMgr_word_left_shift(em, dec(arg(t, 0), sgn), ensure(dec(arg(t, 1), false), false));
    }
    if (zolt_term_is_bv_lshr(e, t) || zolt_term_is_bv_ashr(e, t)) {
      return ExprMgr_word_right_shift(em, dec(arg(t, 0), sgn), ensure(dec(arg(t, 1), false), false));
    }
    if (zolt_term_is_bv_zext(e, t, &amount) || zolt_term_is_bv_sext(e, t, &amount)) {
      return ExprMgr_word_extend(em, dec(arg(t, 0), sgn), ExprMgr_number(em, static_cast<int>(amount)), st);
    }
    if (zolt_term_is_bv_udiv(e, t)) return division(t, false);
    if (zolt_term_is_bv_sdiv(e, t)) return division(t, true);
    if (zolt_term_is_bv_urem(e, t) || zolt_term_is_bv_srem(e, t)) {
      // As for division, the operator decides the signedness of both operands, so they are decoded
      // and then converted to it if a variable has the other type.
      const bool s = zolt_term_is_bv_srem(e, t);
      return ExprMgr_mod(em, ensure(dec(arg(t, 0), s), s), ensure(dec(arg(t, 1), s), s));
    }
    if (zolt_term_is_floor(e, t)) return ExprMgr_simplify_floor(em, st, dec(arg(t, 0), sgn));
    if (zolt_term_is_int_to_bv(e, t)) {
      size_t width = 0;
      // The target width is not an operand of the term; it is read from the term's own sort.
      zolt_is_bv_type(e, zolt_term_get_type(t), &width);
      return ExprMgr_cast_to_unsigned_word(em, ExprMgr_number(em, static_cast<int>(width)), dec(arg(t, 0), sgn));
    }
    // The inverse of the translation of toint.
    if (zolt_term_is_int_from_ubv(e, t)) return ExprMgr_cast_toint(em, ensure(dec(arg(t, 0), false), false));
    // The term kind fixes the reading here as well: 1111 in width 4 converts to 15 through the
    // unsigned kind and to -1 through the signed kind.
    if (zolt_term_is_int_from_sbv(e, t)) return ExprMgr_cast_toint(em, ensure(dec(arg(t, 0), true), true));
    zolt_decl d = zolt_term_get_decl(t);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dec_env(self)),
                            "%s:%d:%s unsupported term (%s)\nThe TAG for the term is: %d\n", __FILE__, __LINE__,
                            "zolt_enc_term_to_expr_recur", term_text(t).c_str(),
                            ZOLT_ERROR_DECL(d) ? 0 : static_cast<int>(zolt_decl_get_tag(e, d)));
  }
};

// Passes the result through unchanged. The expression is printed to text inside the level check,
// so large formulas cost nothing extra at lower verbosity.
node_ptr logged(ZoltEnc_ptr self, node_ptr result) {
  OptsHandler_ptr opts = OptsHandler_get_instance(dec_env(self));
  if (opt_verbose_level_gt(opts, 5)) {
    Logger_log(MarvoEnv_get_logger(dec_env(self)), "\nFormula from term \n%s\n", node_text(self, result).c_str());
  }
  return result;
}

}  // namespace

// Entry point of the recursion and owner of the cache lookup. The symbol table is not part of the
// key, so callers have to decode with the same table each time; the ones here pass the encoder's
// own. An error term is refused before its id is used.
node_ptr zolt_enc_term_to_expr_recur(ZoltEnc_ptr self, zolt_term term, bool is_signed, SymbTable_ptr st,
                                     bool optimized) {
  if (ZOLT_ERROR_TERM(term))
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dec_env(self)), "ZoltEnc: no term to decode");
  // The mode is part of the key: a term decoded plain must not come back
  // plain to an optimised caller.
  const size_t key = zolt_term_id(term) * 4 + (is_signed ? 2 : 0) + (optimized ? 1 : 0);
  // Four consecutive keys belong to each term id. For id 7, plain unsigned is 28, optimised
  // unsigned 29, plain signed 30 and optimised signed 31.
  auto found = self->term2expr.find(key);
  if (found != self->term2expr.end()) return found->second;
  Decoder d{self, self->env, st, optimized, MarvoEnv_get_expr_mgr(dec_env(self))};
  node_ptr result = d.decode(term, is_signed);
  // An empty result is reported before it can be stored, so a cache hit can be returned without a
  // further check.
  if (result == Nil) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dec_env(self)), "ZoltEnc: the term %s decodes to nothing",
                            term_text(term).c_str());
  }
  self->term2expr[key] = result;
  return result;
}

node_ptr ZoltEnc_term_to_timed_expr(ZoltEnc_ptr self, zolt_term term) {
  return ZoltEnc_term_to_timed_expr_with_sign(self, term, false);
}

node_ptr ZoltEnc_term_to_timed_expr_with_sign(ZoltEnc_ptr self, zolt_term term, bool is_signed) {
  return logged(self, zolt_enc_term_to_expr_recur(self, term, is_signed, dec_table(self), false));
}

// Decodes in plain mode first, then removes the times from the finished expression. The cache
// therefore holds the timed form, and the removal runs again on each call.
node_ptr ZoltEnc_term_to_untimed_expr(ZoltEnc_ptr self, zolt_term term) {
  return logged(
      self, ZoltEnc_expr_to_untimed_expr(self, zolt_enc_term_to_expr_recur(self, term, false, dec_table(self), false)));
}

node_ptr ZoltEnc_term_to_untimed_expr_optimized(ZoltEnc_ptr self, zolt_term term) {
  return ZoltEnc_term_to_untimed_expr_with_sign_optimized(self, term, false);
}

// Produces current and next variables directly during decoding, with no second pass over the
// expression. The term may mention steps 0 and 1 only; variable reports any other step as an
// internal error.
node_ptr ZoltEnc_term_to_untimed_expr_with_sign_optimized(ZoltEnc_ptr self, zolt_term term, bool is_signed) {
  return logged(self, zolt_enc_term_to_expr_recur(self, term, is_signed, dec_table(self), true));
}

// Maps a solver sort to a model type node, recursing into array elements. Solver bit-vectors have
// no sign, so is_signed supplies it for the words found at every level. An array from 4-bit words
// to 8-bit words, read as signed, gives WORDARRAY_TYPE(4, SIGNED_WORD 8). A sort outside the
// handled kinds, such as boolean, ends in the error.
node_ptr zolt_enc_get_array_type_node(ZoltEnc_ptr self, zolt_type sort, bool is_signed) {
  zolt_env e = self->env;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dec_env(self));
  size_t width = 0;
  zolt_type index{}, element{};
  // Width nodes are fresh cells, as the parser makes them.
  auto width_node = [nodes](size_t w) {
    return NodeMgr_new_node(nodes, NUMBER, NODE_FROM_INT(static_cast<int>(w)), Nil);
  };
  if (zolt_is_integer_type(e, sort)) return NodeMgr_find_node(nodes, INT, Nil, Nil);
  if (zolt_is_rational_type(e, sort)) return NodeMgr_find_node(nodes, REAL, Nil, Nil);
  if (zolt_is_bv_type(e, sort, &width)) {
    return NodeMgr_find_node(nodes, is_signed ? SIGNED_WORD : UNSIGNED_WORD, width_node(width), Nil);
  }
  if (zolt_is_array_type(e, sort, &index, &element)) {
    node_ptr elem = zolt_enc_get_array_type_node(self, element, is_signed);
    // A bit-vector index makes a word array and its width is recorded. Any other index sort is
    // taken as an integer index, which has no width to store.
    if (zolt_is_bv_type(e, index, &width)) return NodeMgr_find_node(nodes, WORDARRAY_TYPE, width_node(width), elem);
    return NodeMgr_find_node(nodes, INTARRAY_TYPE, elem, Nil);
  }
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dec_env(self)), "Wrong type, or not supported type");
}

// Needed because a variable keeps its declared type while a constant takes the caller's reading.
// If x is a signed word and the term was decoded as unsigned, the constant in x = 5 arrives
// unsigned and is converted here. Both expressions stay as they are when a type is unknown, when
// either is not a word, or when the signs already agree.
void zolt_enc_fix_word_number_sign(ZoltEnc_ptr self, node_ptr* left, node_ptr* right) {
  SymbType_ptr l = type_of_expr(self, *left);
  SymbType_ptr r = type_of_expr(self, *right);
  if (l == nullptr || r == nullptr || !SymbType_is_word(l) || !SymbType_is_word(r)) return;
  if (SymbType_is_signed_word(l) == SymbType_is_signed_word(r)) return;
  if (SymbType_is_unsigned_word(l)) {
    *left = ExprMgr_unsigned_word_to_signed(MarvoEnv_get_expr_mgr(dec_env(self)), *left);
  } else {
    *right = ExprMgr_unsigned_word_to_signed(MarvoEnv_get_expr_mgr(dec_env(self)), *right);
  }
}

node_ptr ZoltEnc_read_smt_formula(ZoltEnc_ptr self, std::FILE* file, bool smtlib2) {
  zolt_term t = smtlib2 ? zolt_from_smtlib2_file(self->env, file) : zolt_from_smtlib1_file(self->env, file);
  if (ZOLT_ERROR_TERM(t)) return Nil;
  return ZoltEnc_term_to_untimed_expr(self, t);
}

// A negative count means the lemmas could not be retrieved and gives Nil. Otherwise the array of
// terms is released once the lemmas have been decoded; the list holds expressions and does not
// refer to it.
node_ptr ZoltEnc_get_theory_lemmas(ZoltEnc_ptr self) {
  zolt_term* lemmas = nullptr;
  const int n = zolt_retrieve_theory_lemmas(self->env, &lemmas);
  if (n < 0) return Nil;
  node_ptr list = Nil;
  for (int i = 0; i < n; ++i) {
    list = NodeMgr_find_node(MarvoEnv_get_node_mgr(dec_env(self)), CONS, ZoltEnc_term_to_timed_expr(self, lemmas[i]),
                             list);
  }
  zolt_free(lemmas);
  return list;
}

// Translates the expression to a term and decodes it again, then repairs what the round trip
// loses. Solver sorts carry no signedness and no boolean array elements, so the type is taken from
// the original expression beforehand and used to adjust array and real results.
node_ptr ZoltEnc_normalize_expr(ZoltEnc_ptr self, node_ptr expr) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dec_env(self));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dec_env(self));
  SymbType_ptr type = type_of_expr(self, expr);
  // Decides which decoding is used below: an expression that already carries times has to come
  // back with them, while an untimed one is decoded to current and next variables.
  const bool timed = ExprMgr_is_timed(em, expr, nullptr);
  zolt_term term = ZoltEnc_expr_to_term(self, expr);

  // Arrays decode with the sign of their innermost element type.
  bool sgn = false, bool_elements = false;
  const bool array = type != nullptr && (SymbType_is_wordarray(type) || SymbType_is_intarray(type));
  if (array) {
    SymbType_ptr elem = type;
    // Walks down through nested arrays to the first type that is not an array. For an array of
    // arrays of signed words this reaches the signed word, so sgn becomes true.
    while (SymbType_is_wordarray(elem) || SymbType_is_intarray(elem)) {
      elem = SymbType_is_wordarray(elem) ? SymbType_get_wordarray_subtype(elem) : SymbType_get_intarray_subtype(elem);
    }
    sgn = SymbType_is_signed_word(elem);
    bool_elements = SymbType_is_boolean(elem);
  }
  node_ptr result = timed ? ZoltEnc_term_to_timed_expr_with_sign(self, term, sgn)
                          : ZoltEnc_term_to_untimed_expr_with_sign_optimized(self, term, sgn);

  if (array) {
    // A chain of writes over a constant array: the constant array takes the
    // expression's own type, and boolean elements come back from words of
    // width 1.
    auto to_bool = [em](node_ptr v) {
      // The boolean constants are already in the wanted form, and word1_to_bool expects a word, so
      // they are passed through.
      if (v == Nil || node_get_type(v) == TRUE || node_get_type(v) == FALSE) return v;
      return ExprMgr_word1_to_bool(em, v);
    };
    // Collects index and value from the outermost write inwards, leaving n at the array under the
    // writes. If that array is not a constant array, for example a variable, it is kept as it is.
    std::vector<std::pair<node_ptr, node_ptr>> writes;
    node_ptr n = result;
    while (n != Nil && node_get_type(n) == WAWRITE) {
      writes.emplace_back(car(cdr(n)), bool_elements ? to_bool(cdr(cdr(n))) : cdr(cdr(n)));
      n = car(n);
    }
    if (n != Nil && node_get_type(n) == CONST_ARRAY) {
      node_ptr value = bool_elements ? to_bool(cdr(n)) : cdr(n);
      n = NodeMgr_find_node(nodes, CONST_ARRAY, NodeMgr_find_node(nodes, ITYPE, SymbType_to_node(type, nodes), Nil),
                            value);
    }
    // The writes are put back starting from the innermost. The order carries meaning: when two
    // writes use the same index the outer one wins, so reversing the chain would change the array.
    for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
      n = NodeMgr_find_node(nodes, WAWRITE, n, NodeMgr_find_node(nodes, WAWRITE, w->first, w->second));
    }
    return n;
  }
  if (type != nullptr && SymbType_is_real(type)) {
    // The solver may hand back an integer for an expression the model types as real. A number is
    // then rebuilt as a real constant from its printed text, so 5 becomes 5.0 and the result keeps
    // the original type.
    SymbType_ptr got = type_of_expr(self, result);
    if (got != nullptr && SymbType_is_integer(got)) {
      if (zolt_term_is_number(self->env, term)) return text_number(self, NUMBER_REAL, term_text(term) + ".0");
      return ZoltEnc_term_to_timed_expr(self, term);
    }
  }
  return result;
}
