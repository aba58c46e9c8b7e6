// The compatibility shims over the solver's flat interface, the sort codes,
// the model-language conversions and the infix printer of terms.
#include "extension/core/zoltrix/zoltrixCompat.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "bdd/util.h"
#include "checker/core/utils/utils.h"

namespace {

// The pending call-trace file name. It is the one piece of module state
// the interface keeps; it is a copy, so the caller's buffer may go.
std::string* pending_trace_name = nullptr;

}  // namespace

// Built as !a | b: with a true and b false both sides are false, the one case where an implication
// fails.
zolt_term zolt_make_implies(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_or(e, zolt_make_not(e, a), b); }
// Exclusive or is the negated equivalence: with a true and b false, a <-> b is false and its
// negation true.
zolt_term zolt_make_xor(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_not(e, zolt_make_iff(e, a, b)); }

// The sort of t alone picks the form; f is not inspected, so both branches must have the same
// sort. The boolean form is (!c | t) & (c | f): with c true the second clause holds and the first
// comes down to t; with c false the first holds and f is left.
zolt_term zolt_make_ite(zolt_env e, zolt_term c, zolt_term t, zolt_term f) {
  // The error test stands first so that no type is asked of an error term; such a t goes on to the
  // term-level builder.
  if (ZOLT_ERROR_TERM(t) || !zolt_is_bool_type(e, zolt_term_get_type(t))) return zolt_make_term_ite(e, c, t, f);
  zolt_term either_c = zolt_make_or(e, zolt_make_not(e, c), t);
  return zolt_make_and(e, either_c, zolt_make_or(e, c, f));
}

// a - b becomes a + (-1 * b): 5 - 3 is built as 5 + (-1 * 3).
zolt_term zolt_make_minus(zolt_env e, zolt_term a, zolt_term b) {
  return zolt_make_plus(e, a, zolt_make_times(e, zolt_make_number(e, "-1"), b));
}
zolt_term zolt_make_negate(zolt_env e, zolt_term a) { return zolt_make_times(e, zolt_make_number(e, "-1"), a); }
// Number comparisons are reduced to <=. In a total order a < b is the negation of b <= a: for 2 <
// 2, 2 <= 2 holds, so the negation is false, as a strict comparison needs.
zolt_term zolt_make_lt(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_not(e, zolt_make_leq(e, b, a)); }
zolt_term zolt_make_gt(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_not(e, zolt_make_leq(e, a, b)); }
zolt_term zolt_make_geq(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_leq(e, b, a); }
zolt_term zolt_make_bv_lsl(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_bv_lshl(e, a, b); }
zolt_term zolt_make_bv_lsr(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_bv_lshr(e, a, b); }
zolt_term zolt_make_bv_asr(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_bv_ashr(e, a, b); }
// The greater-than forms swap the operands of the less-than ones. Signed and unsigned must not be
// mixed, since the same bits order differently: at width 4, 1111 is -1 signed and 15 unsigned.
zolt_term zolt_make_bv_sgt(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_bv_slt(e, b, a); }
zolt_term zolt_make_bv_ugt(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_bv_ult(e, b, a); }
zolt_term zolt_make_bv_sgeq(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_bv_sleq(e, b, a); }
zolt_term zolt_make_bv_ugeq(zolt_env e, zolt_term a, zolt_term b) { return zolt_make_bv_uleq(e, b, a); }
// Uses ceil(a) = -floor(-a): for 2.5, floor(-2.5) is -3 and the result is 3.
zolt_term zolt_make_ceil(zolt_env e, zolt_term a) {
  return zolt_make_negate(e, zolt_make_floor(e, zolt_make_negate(e, a)));
}

// Builds both roundings of the quotient and lets an if-then-else on the signs choose, since a and
// b may be symbolic. For 7 / 2 the signs agree and floor(3.5) gives 3; for -7 / 2 they differ and
// ceil(-3.5) gives -3.
zolt_term zolt_make_int_divide(zolt_env e, zolt_term a, zolt_term b) {
  zolt_term q = zolt_make_divide(e, a, b);
  zolt_term zero = zolt_make_number(e, "0");
  // Zero counts as non-negative. With a = 0 and b = -2 the signs then differ, yet floor and ceil
  // of 0 are equal, so the choice does not matter.
  zolt_term a_pos = zolt_make_leq(e, zero, a);
  zolt_term b_pos = zolt_make_leq(e, zero, b);
  // Same signs: the quotient is not negative and floor truncates toward
  // zero; otherwise ceil does.
  zolt_term both_a_pos = zolt_make_and(e, a_pos, b_pos);
  zolt_term neg_a_pos = zolt_make_not(e, a_pos);
  zolt_term same = zolt_make_or(e, both_a_pos, zolt_make_and(e, neg_a_pos, zolt_make_not(e, b_pos)));
  // Naming this term fixes the order of creation, floor before ceil; as two arguments of one call,
  // C++ would leave that order unspecified.
  zolt_term floor_q = zolt_make_floor(e, q);
  return zolt_make_ite(e, same, floor_q, zolt_make_ceil(e, q));
}

// Uses cos x = sin(pi/2 - x): for x = 0 this is sin(pi/2), which is 1.
zolt_term zolt_make_cos(zolt_env e, zolt_term x) {
  zolt_term pi = zolt_make_pi(e);
  return zolt_make_sin(e, zolt_make_minus(e, zolt_make_divide(e, pi, zolt_make_number(e, "2")), x));
}
// The cosine is itself a shifted sine, so the finished term is a quotient of two sines.
zolt_term zolt_make_tan(zolt_env e, zolt_term x) {
  zolt_term sin_x = zolt_make_sin(e, x);
  return zolt_make_divide(e, sin_x, zolt_make_cos(e, x));
}
// Uses acos x = pi/2 - asin x: for x = 1, asin is pi/2 and the result 0.
zolt_term zolt_make_acos(zolt_env e, zolt_term x) {
  zolt_term num = zolt_make_number(e, "1/2");
  zolt_term prod = zolt_make_times(e, num, zolt_make_pi(e));
  return zolt_make_minus(e, prod, zolt_make_asin(e, x));
}
zolt_term zolt_make_sqrt(zolt_env e, zolt_term x) { return zolt_make_pow(e, x, zolt_make_number(e, "1/2")); }
// Uses atan x = asin(x / sqrt(1 + x * x)): for x = 1 this is asin(1/sqrt(2)), or pi/4. The sum
// under the root is at least 1 for a real x, so the divisor cannot be zero.
zolt_term zolt_make_atan(zolt_env e, zolt_term x) {
  zolt_term num = zolt_make_number(e, "1");
  zolt_term root = zolt_make_sqrt(e, zolt_make_plus(e, num, zolt_make_times(e, x, x)));
  return zolt_make_asin(e, zolt_make_divide(e, x, root));
}

// A variable is a function declaration whose type is a plain sort; zolt_declare_uif ends in the
// same call with a function type.
zolt_decl zolt_declare_variable(zolt_env e, const char* name, zolt_type sort) {
  return zolt_declare_function(e, name, sort);
}

zolt_decl zolt_declare_uif(zolt_env e, const char* name, zolt_type result, size_t n, const zolt_type* args) {
  zolt_type ft = zolt_get_function_type(e, args, n, result);
  if (ZOLT_ERROR_TYPE(ft)) return zolt_error_decl;
  return zolt_declare_function(e, name, ft);
}

zolt_term zolt_make_uif(zolt_env e, zolt_decl decl, const zolt_term* args) { return zolt_make_uf(e, decl, args); }
// Keeps the declaration of t and swaps its arguments. No count is passed, so args must hold as
// many terms as the declaration takes, in the same order.
zolt_term zolt_replace_args(zolt_env e, zolt_term t, const zolt_term* args) {
  return zolt_make_term(e, zolt_term_get_decl(t), args);
}

char* zolt_term_get_name(zolt_env, zolt_term t) {
  zolt_decl d = zolt_term_get_decl(t);
  if (ZOLT_ERROR_DECL(d)) return nullptr;
  return zolt_decl_get_name(d);
}

// A boolean sort is not enough: an application with arguments, such as p(x), is not a variable.
int zolt_term_is_boolean_var(zolt_env e, zolt_term t) {
  return zolt_term_is_constant(e, t) && zolt_is_bool_type(e, zolt_term_get_type(t)) ? 1 : 0;
}
int zolt_term_is_bv_lsl(zolt_env e, zolt_term t) { return zolt_term_is_bv_lshl(e, t); }
int zolt_term_is_bv_lsr(zolt_env e, zolt_term t) { return zolt_term_is_bv_lshr(e, t); }
int zolt_term_is_bv_asr(zolt_env e, zolt_term t) { return zolt_term_is_bv_ashr(e, t); }
// Code that walks a term cannot recover these operators, because the builders above rewrite them.
// For a < b, built as !(b <= a), it has to look for the negation and the <=.
int zolt_term_is_implies(zolt_env, zolt_term) { return 0; }
int zolt_term_is_xor(zolt_env, zolt_term) { return 0; }
int zolt_term_is_bool_ite(zolt_env, zolt_term) { return 0; }
int zolt_term_is_lt(zolt_env, zolt_term) { return 0; }
int zolt_term_is_gt(zolt_env, zolt_term) { return 0; }
int zolt_term_is_geq(zolt_env, zolt_term) { return 0; }
int zolt_term_is_minus(zolt_env, zolt_term) { return 0; }
int zolt_term_is_negate(zolt_env, zolt_term) { return 0; }
int zolt_term_is_bv_ugt(zolt_env, zolt_term) { return 0; }
int zolt_term_is_bv_sgt(zolt_env, zolt_term) { return 0; }
int zolt_term_is_bv_ugeq(zolt_env, zolt_term) { return 0; }
int zolt_term_is_bv_sgeq(zolt_env, zolt_term) { return 0; }
int zolt_term_is_ceil(zolt_env, zolt_term) { return 0; }
int zolt_term_is_int_divide(zolt_env, zolt_term) { return 0; }
int zolt_term_is_cos(zolt_env, zolt_term) { return 0; }
int zolt_term_is_tan(zolt_env, zolt_term) { return 0; }
int zolt_term_is_acos(zolt_env, zolt_term) { return 0; }
int zolt_term_is_atan(zolt_env, zolt_term) { return 0; }
int zolt_term_is_sqrt(zolt_env, zolt_term) { return 0; }

// These stubs give fixed answers and ignore their arguments, so the result tells a caller nothing
// about the theory code it passed.
int zolt_add_theory(zolt_env, int) { return 0; }
int zolt_tcc_add_theory(zolt_tcc_env, int) { return 0; }
int zolt_set_theory_combination() { return 0; }
int zolt_tcc_has_implied() { return 0; }
int zolt_tcc_get_reason() { return -1; }
int zolt_tcc_get_implied() { return -1; }
int zolt_tcc_all_sat() { return -1; }
int zolt_to_zolt() { return 0; }
int zolt_to_zolt_file() { return -1; }

// There is one name for the whole process, not one per environment, so a second call before the
// name is used replaces the first.
void zolt_set_tracing_filename(const char* name) {
  delete pending_trace_name;
  pending_trace_name = name != nullptr ? new std::string(name) : nullptr;
}

const char* zolt_get_tracing_filename() {
  return pending_trace_name != nullptr ? pending_trace_name->c_str() : nullptr;
}

zolt_term zolt_get_unsat_core_term(zolt_env e) {
  size_t n = 0;
  zolt_term* core = zolt_get_unsat_core(e, &n);
  if (core == nullptr) return zolt_error_term;
  // TRUE is the neutral start: an empty core gives TRUE, which stays distinct from the error term
  // for no core. Two formulas give (TRUE & f0) & f1.
  zolt_term result = zolt_make_true(e);
  for (size_t i = 0; i < n; ++i) result = zolt_make_and(e, result, core[i]);
  zolt_free(core);
  return result;
}

int zolt_retrieve_theory_lemmas(zolt_env e, zolt_term** lemmas) {
  size_t n = 0;
  zolt_term* got = zolt_get_theory_lemmas(e, &n);
  // On this path the caller's pointer is left untouched, so the result must be tested before the
  // array is read or freed.
  if (got == nullptr) return -1;
  *lemmas = got;
  return static_cast<int>(n);
}

void zolt_print_last_error(FILE* file, zolt_env e) {
  // A null message is printed as empty text, because passing null to %s is undefined.
  const char* msg = zolt_last_error_message(e);
  std::fprintf(file, "Zoltrix error: %s\n", msg != nullptr ? msg : "");
}

// The inverse of zolt_enum_to_type except for code 1, which stands for several sorts and so cannot
// be turned back into one.
int zolt_type_to_enum(zolt_env e, zolt_type sort) {
  if (zolt_type_equals(sort, zolt_get_bool_type(e))) return 0;
  if (zolt_type_equals(sort, zolt_get_integer_type(e))) return 2;
  if (zolt_type_equals(sort, zolt_get_rational_type(e))) return 3;
  size_t width = 0;
  // The offset keeps widths clear of the fixed codes: width 1 gives 6 and width 8 gives 13.
  if (zolt_is_bv_type(e, sort, &width)) return static_cast<int>(width) + 5;
  return 1;
}

zolt_type zolt_enum_to_type(zolt_env e, int code) {
  switch (code) {
    case 0:
      return zolt_get_bool_type(e);
    case 2:
      return zolt_get_integer_type(e);
    case 3:
      return zolt_get_rational_type(e);
    default:
      // Undoes the offset: 13 gives width 8. The test starts at 6 because 5 would mean width 0.
      if (code >= 6) return zolt_get_bv_type(e, static_cast<size_t>(code - 5));
      return zolt_error_type;
  }
}

// Swaps the two halves of the text into the word syntax of the model language: 5_8, value 5 at
// width 8, becomes 0d8_5. The parser's error message is dropped; the caller sees just the returned
// pointer.
WordNumber_ptr zolt_term_repr_bv(MarvoEnv_ptr env, const char* text) {
  const char* sep = std::strchr(text, '_');
  if (sep == nullptr) return nullptr;
  const std::string value(text, sep);
  const std::string word = "0d" + std::string(sep + 1) + "_" + value;
  auto words = MarvoEnv_get_word_number_mgr(env);
  const char* error = nullptr;
  return WordNumberMgr_parsed_string_to_word_number(words, word.c_str(), &error);
}

// Goes through the printed form of the node and splits it at the exponent mark. For 2.5e3 the
// mantissa is 2.5 and the power 1000, and the result is their product as a solver term.
zolt_term zolt_term_make_exp_number(MarvoEnv_ptr env, zolt_env e, node_ptr expr) {
  auto printer = MarvoEnv_get_wff_printer(env);
  char* printed = sprint_node(printer, expr);
  const std::string text = printed != nullptr ? printed : "";
  MMfree(printed);
  std::size_t cut = text.find('e');
  if (cut == std::string::npos) cut = text.find('E');
  // Without an exponent mark cut is npos, and substr then takes the whole text as mantissa.
  const std::string mantissa = text.substr(0, cut);
  // Expanded into an exact rational: an exponent beyond the bound would
  // ask for a number of that many digits.
  int exponent = 0;
  if (!Utils_decimal_exponent(text.c_str(), &exponent)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env),
                    "The exponent of the number %s is out of the range the SMT engine supports\n", text.c_str());
  }
  // The zeros are appended to this start, so for a negative exponent they land in the denominator:
  // -3 gives 1/1000, while 3 gives 1000 and 0 gives plain 1.
  std::string power = exponent < 0 ? "1/1" : "1";
  power.append(static_cast<std::size_t>(exponent < 0 ? -exponent : exponent), '0');
  zolt_term num = zolt_make_number(e, mantissa.c_str());
  return zolt_make_times(e, num, zolt_make_number(e, power.c_str()));
}

namespace {

// Copies the solver's string and releases it at once, so the printer below holds no solver memory
// while it walks.
std::string solver_text(zolt_term t) {
  char* s = zolt_term_repr(t);
  std::string out = s != nullptr ? s : "";
  zolt_free(s);
  return out;
}

std::string decl_name(zolt_term t) {
  char* s = zolt_decl_get_name(zolt_term_get_decl(t));
  std::string out = s != nullptr ? s : "";
  zolt_free(s);
  return out;
}

// The walk keeps an explicit stack of pending pieces (text or a term still
// to print), so deep terms cannot exhaust the call stack.
struct PrettyItem {
  // Says which of the two other fields counts. It must be tested before term, because text pieces
  // carry the error term as filler and would otherwise print as NULL.
  bool is_text;
  std::string text;
  zolt_term term;
};

}  // namespace

// Pops one piece at a time: text goes to the output, a term is replaced by its own pieces. For a &
// b the stack receives "(", a, ") & (", b, ")" and the output reads (a) & (b). The first matching
// test decides how a term is printed, so the order of the branches matters wherever a term could
// satisfy two of them.
char* zolt_term_pretty_repr(zolt_env e, zolt_term root) {
  std::string out;
  std::vector<PrettyItem> todo;
  todo.push_back({false, {}, root});
  // Pieces are pushed in reverse so they pop in reading order.
  auto push_seq = [&todo](std::vector<PrettyItem> seq) {
    for (auto it = seq.rbegin(); it != seq.rend(); ++it) todo.push_back(*it);
  };
  auto txt = [](const char* s) { return PrettyItem{true, s, zolt_error_term}; };
  auto sub = [](zolt_term t) { return PrettyItem{false, {}, t}; };
  while (!todo.empty()) {
    // Taken as a copy, since pop_back destroys the stacked item and later pushes may move the
    // vector's storage.
    PrettyItem item = todo.back();
    todo.pop_back();
    if (item.is_text) {
      out += item.text;
      continue;
    }
    zolt_term t = item.term;
    if (ZOLT_ERROR_TERM(t)) {
      out += "NULL";
    } else if (zolt_term_is_and(e, t)) {
      push_seq({txt("("), sub(zolt_term_get_arg(t, 0)), txt(") & ("), sub(zolt_term_get_arg(t, 1)), txt(")")});
    } else if (zolt_term_is_or(e, t)) {
      push_seq({txt("("), sub(zolt_term_get_arg(t, 0)), txt(") | ("), sub(zolt_term_get_arg(t, 1)), txt(")")});
    } else if (zolt_term_is_not(e, t)) {
      push_seq({txt("!("), sub(zolt_term_get_arg(t, 0)), txt(")")});
    } else if (zolt_term_is_iff(e, t)) {
      push_seq({txt("("), sub(zolt_term_get_arg(t, 0)), txt(") <-> ("), sub(zolt_term_get_arg(t, 1)), txt(")")});
    } else if (zolt_term_is_true(e, t)) {
      out += "TRUE";
    } else if (zolt_term_is_false(e, t)) {
      out += "FALSE";
    } else if (zolt_term_is_equal(e, t)) {
      push_seq({sub(zolt_term_get_arg(t, 0)), txt(" = "), sub(zolt_term_get_arg(t, 1))});
    } else if (zolt_term_is_leq(e, t)) {
      push_seq({sub(zolt_term_get_arg(t, 0)), txt(" <= "), sub(zolt_term_get_arg(t, 1))});
    } else if (zolt_term_is_plus(e, t)) {
      push_seq({sub(zolt_term_get_arg(t, 0)), txt(" + "), sub(zolt_term_get_arg(t, 1))});
    } else if (zolt_term_is_times(e, t)) {
      push_seq({sub(zolt_term_get_arg(t, 0)), txt(" * "), sub(zolt_term_get_arg(t, 1))});
    } else if (zolt_term_is_number(e, t)) {
      out += solver_text(t);
    } else if (zolt_term_is_constant(e, t)) {
      out += decl_name(t);
    } else if (zolt_term_is_uf(e, t)) {
      std::vector<PrettyItem> seq;
      // The number of arguments varies, so the sequence is built in a loop: f with x and y gives
      // "f(", x, ", ", y, ")". The first piece is made by hand because txt takes a C string, not a
      // std::string.
      seq.push_back(PrettyItem{true, decl_name(t) + "(", zolt_error_term});
      const size_t n = zolt_term_arity(t);
      for (size_t i = 0; i < n; ++i) {
        if (i > 0) seq.push_back(txt(", "));
        seq.push_back(sub(zolt_term_get_arg(t, i)));
      }
      seq.push_back(txt(")"));
      push_seq(seq);
    } else if (zolt_term_is_term_ite(e, t)) {
      push_seq({txt("ITE("), sub(zolt_term_get_arg(t, 0)), txt(", "), sub(zolt_term_get_arg(t, 1)), txt(", "),
                sub(zolt_term_get_arg(t, 2)), txt(")")});
    } else {
      // An operator without an infix form: the solver's own text says it.
      out += solver_text(t);
    }
  }
  // The extra byte holds the terminating zero that c_str supplies. The result belongs to free,
  // unlike the strings from zolt_term_get_name, which go to zolt_free.
  char* result = static_cast<char*>(std::malloc(out.size() + 1));
  std::memcpy(result, out.c_str(), out.size() + 1);
  return result;
}
