// The hybrid layer's reserved names and the variables built from them,
// fresh symbols and layers, exact rational constants and their
// conversions and synchronisation vectors.
#include "hybrid/core/utils/brelan_utils.h"

#include <gmpxx.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "checker/core/compile/compile.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/fatal.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"

namespace {

// Ties an option's key to the text that stands for it as long as the option is unregistered or
// holds no value. The same text becomes the option's default when set_reserved registers it.
struct ReservedName {
  const char* option;
  const char* fallback;
};

constexpr ReservedName kTimeSymbol{BRELAN_OPT_TIME_SYMBOL, "time"};
constexpr ReservedName kDeltaSymbol{BRELAN_OPT_DELTA_SYMBOL, "delta"};
constexpr ReservedName kEventSymbol{BRELAN_OPT_EVENT_SYMBOL, "EVENT"};
constexpr ReservedName kGlobalTime{BRELAN_OPT_GLOBAL_TIME, "global_time_event"};
constexpr ReservedName kTimeEventValue{BRELAN_OPT_TIME_EVENT_VALUE, "timed"};
constexpr ReservedName kNotTimeEventValue{BRELAN_OPT_NOT_TIME_EVENT_VALUE, "discrete"};
constexpr ReservedName kStutterEventValue{BRELAN_OPT_STUTTER_EVENT_VALUE, "stutter"};

// The hybrid layer registers these options when it loads a model; until
// then a name is its default.
node_ptr reserved_atom(MarvoEnv_ptr env, const ReservedName& name) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const char* text = name.fallback;
  if (OptsHandler_is_option_registered(opts, name.option)) {
    // A registered option may still yield null, and then the fallback stays in place.
    const char* value = OptsHandler_get_string_option_value(opts, name.option);
    if (value != nullptr) text = value;
  }
  // Nothing is cached: the option is read at each call, so a name changed through set_reserved
  // shows up in the next lookup, while nodes built earlier keep the old name.
  return sym_intern(env, text);
}

// The option must exist before it can take a value, so a name set before the model is loaded
// registers the option here first, with its usual default.
void set_reserved(MarvoEnv_ptr env, const ReservedName& name, const char* text) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!OptsHandler_is_option_registered(opts, name.option)) {
    OptsHandler_register_generic_option(opts, name.option, name.fallback, false);
  }
  OptsHandler_set_option_value(opts, name.option, text);
}

node_ptr in_context(MarvoEnv_ptr env, node_ptr context, node_ptr symbol) {
  return CompileFlatten_concat_contexts(env, context, symbol);
}

}  // namespace

// These getters return the bare atom, without a context; the functions ending in _var below place
// it in one.
node_ptr brelan_utils_get_time_symbol(MarvoEnv_ptr env) { return reserved_atom(env, kTimeSymbol); }
node_ptr brelan_utils_get_delta_symbol(MarvoEnv_ptr env) { return reserved_atom(env, kDeltaSymbol); }
node_ptr brelan_utils_get_event_symbol(MarvoEnv_ptr env) { return reserved_atom(env, kEventSymbol); }
node_ptr brelan_utils_get_global_time_symbol(MarvoEnv_ptr env) { return reserved_atom(env, kGlobalTime); }
node_ptr brelan_utils_get_time_event_value(MarvoEnv_ptr env) { return reserved_atom(env, kTimeEventValue); }
node_ptr brelan_utils_get_not_time_event_value(MarvoEnv_ptr env) { return reserved_atom(env, kNotTimeEventValue); }
node_ptr brelan_utils_get_stutter_event_value(MarvoEnv_ptr env) { return reserved_atom(env, kStutterEventValue); }

void brelan_utils_set_stutter_event_value(MarvoEnv_ptr env, const char* text) {
  set_reserved(env, kStutterEventValue, text);
}
void brelan_utils_set_time_symbol(MarvoEnv_ptr env, const char* text) { set_reserved(env, kTimeSymbol, text); }
void brelan_utils_set_delta_symbol(MarvoEnv_ptr env, const char* text) { set_reserved(env, kDeltaSymbol, text); }

node_ptr brelan_utils_get_time_var(MarvoEnv_ptr env, node_ptr context) {
  return in_context(env, context, brelan_utils_get_time_symbol(env));
}
node_ptr brelan_utils_get_delta_var(MarvoEnv_ptr env, node_ptr context) {
  return in_context(env, context, brelan_utils_get_delta_symbol(env));
}
node_ptr brelan_utils_get_event_var(MarvoEnv_ptr env, node_ptr context) {
  return in_context(env, context, brelan_utils_get_event_symbol(env));
}
// The symbol comes from the caller and not from the options, so this also serves an event variable
// whose name differs from the configured one.
node_ptr brelan_utils_get_event_var_from_symbol(MarvoEnv_ptr env, node_ptr context, node_ptr symbol) {
  return in_context(env, context, symbol);
}
// The EQUAL node is made directly by the node manager, so no simplification takes place. Only the
// variable is put in the context; value is used exactly as given.
node_ptr brelan_utils_get_event_eq(MarvoEnv_ptr env, node_ptr context, node_ptr event_symbol, node_ptr value) {
  node_ptr var = brelan_utils_get_event_var_from_symbol(env, context, event_symbol);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), EQUAL, var, value);
}

// Without layers, only the symbol table decides whether a name is taken.
node_ptr brelan_utils_get_fresh_symbol(SymbTable_ptr table, node_ptr context, const char* base) {
  return brelan_utils_get_fresh_symbol_layers(table, nullptr, context, base);
}

// Tries base, base1, base2 and so on, each placed in the context, and returns the first that is
// free: with x and x1 taken, base "x" gives x2. The symbol is not declared here, so a second call
// before the caller declares it returns the same one. layers may be null; otherwise the array must
// end with a null pointer.
node_ptr brelan_utils_get_fresh_symbol_layers(SymbTable_ptr table, SymbLayer_ptr* layers, node_ptr context,
                                              const char* base) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  for (long i = 0;; ++i) {
    const std::string name = i == 0 ? std::string(base) : std::string(base) + std::to_string(i);
    node_ptr symbol = in_context(env, context, sym_intern(env, name.c_str()));
    if (SymbTable_is_symbol_declared(table, symbol)) continue;
    bool held = false;
    // A candidate the table does not declare is still refused when one of the given layers holds
    // it. The search stops at the first such layer.
    for (SymbLayer_ptr* l = layers; l != nullptr && *l != nullptr && !held; ++l) {
      held = SymbLayer_is_symbol_in_layer(*l, symbol);
    }
    if (!held) return symbol;
  }
}

// The suffix is there from the first try: base_0, then base_1. The layer is created at once, so
// the next call with the same base moves on to another number.
SymbLayer_ptr brelan_utils_get_new_layer(SymbTable_ptr table, const char* base, LayerInsertPolicy policy) {
  for (long i = 0;; ++i) {
    const std::string name = std::string(base) + "_" + std::to_string(i);
    if (!SymbTable_has_layer(table, name.c_str())) return SymbTable_create_layer(table, name.c_str(), policy);
  }
}

// policy and layer_class matter only when the layer is created; an existing layer is returned as
// it is, whatever the caller passed.
SymbLayer_ptr brelan_utils_get_or_create_layer(SymbTable_ptr table, const char* name, LayerInsertPolicy policy,
                                               const char* layer_class) {
  if (SymbTable_has_layer(table, name)) return SymbTable_get_layer(table, name);
  SymbLayer_ptr layer = SymbTable_create_layer(table, name, policy);
  if (layer_class != nullptr) SymbTable_layer_add_to_class(table, name, layer_class);
  return layer;
}

namespace {

// An empty text also counts as zero, so brelan_utils_num_frac refuses an empty denominator and
// reads an empty numerator as 0.
bool all_zeros(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

// The flag is flipped, not set, so that calls on the numerator and then the denominator combine
// their signs: -3 over -4 ends up positive.
std::string without_sign(const std::string& text, bool* negative) {
  if (!text.empty() && text[0] == '-') {
    *negative = !*negative;
    return text.substr(1);
  }
  return text;
}

// The two characters before the numerator are the ones num_den_texts skips when it reads the text
// back. Nothing is reduced to lowest terms, so 2/4 and 1/2 are different nodes.
node_ptr frac_node(MarvoEnv_ptr env, const std::string& num, const std::string& den) {
  const std::string text = "f'" + num + "/" + den;
  string_ptr s = UStringMgr_find_string(MarvoEnv_get_string_mgr(env), text.c_str());
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NUMBER_FRAC, reinterpret_cast<node_ptr>(s), Nil);
}

// The decimal texts of a NUMBER or NUMBER_REAL text: the point dropped,
// the leading zeros dropped, the denominator a power of ten with one zero
// per digit after the point. An exponent (as in 1.5e-3) moves the point.
void decimal_fraction(const std::string& text, std::string* num, std::string* den) {
  std::string t = text;
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.erase(0, 1);
  }
  long exponent = 0;
  const std::size_t e = t.find_first_of("eE");
  if (e != std::string::npos) {
    exponent = std::strtol(t.c_str() + e + 1, nullptr, 10);
    t.erase(e);
  }
  std::string digits;
  long after_point = 0;
  const std::size_t point = t.find('.');
  if (point == std::string::npos) {
    digits = t;
  } else {
    digits = t.substr(0, point) + t.substr(point + 1);
    after_point = static_cast<long>(t.size() - point - 1);
  }
  // For 1.5e-3 the digits are 15 with one place after the point, and 1 - (-3) = 4 places give
  // 15/10000. For 2.5e3 the count is 1 - 3 = -2, so two zeros are appended instead and the result
  // is 2500/1.
  after_point -= exponent;
  if (after_point < 0) {
    digits.append(static_cast<std::size_t>(-after_point), '0');
    after_point = 0;
  }
  // Joining the two sides of the point can leave zeros in front: 0.05 gives the digits 005 and two
  // places, hence 5/100.
  const std::size_t first = digits.find_first_not_of('0');
  // Built character by character and swapped in: GCC 12 warns falsely on a
  // literal copied into a string behind a pointer once inlined.
  std::string numerator, denominator(1, '1');
  // Any zero becomes exactly 0/1, without sign or decimal places, so -0.00 is 0/1 too. The UMINUS
  // case of num_den_texts relies on this when it compares the numerator with "0".
  if (first == std::string::npos) {
    numerator.push_back('0');
  } else {
    if (negative) numerator.push_back('-');
    numerator.append(digits, first, std::string::npos);
    denominator.append(static_cast<std::size_t>(after_point), '0');
  }
  num->swap(numerator);
  den->swap(denominator);
}

// Reads a constant as two texts, going down through negations until it meets a number; a minus met
// on the way is put on the numerator. A node that is not a numeric constant is a fatal error, so
// expressions must be normalised first.
void num_den_texts(MarvoEnv_ptr env, node_ptr n, std::string* num, std::string* den) {
  switch (node_get_type(n)) {
    case NUMBER:
      decimal_fraction(std::to_string(node_get_int(n)), num, den);
      return;
    case NUMBER_REAL:
    case NUMBER_EXP: {
      // Read as the SMT engine reads a DEFINE's number; an exponent beyond
      // its range would be expanded into that many digits.
      const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
      int exponent = 0;
      if (!Utils_decimal_exponent(text, &exponent)) {
        // The node's line is put in the global line number before the error is reported; a node
        // without a line leaves the current one alone.
        if (node_get_lineno(n) != 0) marvo_yylineno = node_get_lineno(n);
        ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env),
                        "The exponent of the number %s is out of the range the SMT engine supports\n", text);
      }
      decimal_fraction(text, num, den);
      return;
    }
    case UMINUS: {
      // The operand is read first and its sign then turned round: 3 becomes -3, -3 becomes 3, and
      // 0 stays without a sign.
      num_den_texts(env, car(n), num, den);
      // Two negations cancel: the texts stay plain decimal digits.
      if (!num->empty() && (*num)[0] == '-') {
        num->erase(0, 1);
      } else if (*num != "0") {
        *num = "-" + *num;
      }
      return;
    }
    case NUMBER_FRAC: {
      const std::string text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
      const std::size_t slash = text.find('/');
      // Both the prefix and the slash are needed by the cuts below: in f'7/2 the slash is at
      // position 3, so the numerator is the 3 - 2 = 1 character from position 2, and the
      // denominator is what follows the slash.
      if (text.size() < 2 || slash == std::string::npos) error_unreachable_code();
      *num = text.substr(2, slash - 2);
      *den = text.substr(slash + 1);
      return;
    }
    default:
      fatal_unreachable_code(__FILE__, __LINE__, "brelan_utils_get_num_den_from_node");
  }
}

}  // namespace

// Takes decimal digits, each text with an optional leading minus; a null numerator means 0 and a
// null denominator means 1. The fraction is not reduced.
node_ptr brelan_utils_num_frac(ExprMgr_ptr exprs, const char* numerator, const char* denominator) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(exprs);
  bool negative = false;
  std::string num = without_sign(numerator != nullptr ? numerator : "0", &negative);
  std::string den = without_sign(denominator != nullptr ? denominator : "1", &negative);
  // A zero denominator names no value: refused rather than built as n/0.
  if (all_zeros(den)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "brelan_utils_num_frac: zero denominator in the fraction %s/%s\n",
                    numerator != nullptr ? numerator : "0", denominator != nullptr ? denominator : "1");
  }
  // Zero has to leave before the leading zeros are stripped, since that would empty its text. It
  // also loses its sign and denominator: -0/5 is the node 0/1.
  if (all_zeros(num)) return frac_node(env, "0", "1");
  // Leading zeros say nothing of the value: 007/02 is the node of 7/2.
  num.erase(0, num.find_first_not_of('0'));
  den.erase(0, den.find_first_not_of('0'));
  node_ptr frac = frac_node(env, num, den);
  // The sign is applied outside the fraction, whose own text holds digits only.
  return negative ? ExprMgr_unary_minus(exprs, frac) : frac;
}

// The caller owns both returned strings and must free them. With a null enc the number is read as
// it stands, so it must already be a constant; the numerator carries the sign.
void brelan_utils_get_num_den_from_node(MarvoEnv_ptr env, ZoltEnc_ptr enc, node_ptr number, char** numerator,
                                        char** denominator) {
  node_ptr n = enc != nullptr ? ZoltEnc_normalize_expr(enc, number) : number;
  std::string num, den;
  num_den_texts(env, n, &num, &den);
  *numerator = util_strsav(num.c_str());
  *denominator = util_strsav(den.c_str());
}

// No encoder is involved, so number must already be a constant. The decimal places survive in the
// result: 0.5 becomes 5/10 and 0.50 becomes 50/100, two different nodes.
node_ptr brelan_utils_num_frac_from_node(ExprMgr_ptr exprs, node_ptr number) {
  std::string num, den;
  num_den_texts(ENV_OBJ_GET_ENV(exprs), number, &num, &den);
  return brelan_utils_num_frac(exprs, num.c_str(), den.c_str());
}

double brelan_utils_node_to_double(MarvoEnv_ptr env, ZoltEnc_ptr enc, node_ptr number) {
  node_ptr n = enc != nullptr ? ZoltEnc_normalize_expr(enc, number) : number;
  std::string num, den;
  num_den_texts(env, n, &num, &den);
  // Each text is rounded to a double before the division, so the result approximates the exact
  // value, as for 1/3.
  return std::strtod(num.c_str(), nullptr) / std::strtod(den.c_str(), nullptr);
}

node_ptr brelan_utils_double_to_node(MarvoEnv_ptr env, double x) {
  // Infinities and NaN must be stopped here, because GMP cannot convert them to a rational.
  if (!std::isfinite(x)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "brelan_utils_double_to_node: %g has no rational value\n", x);
  }
  // Every finite double is m * 2^e exactly: the fraction keeps every bit,
  // where a printed decimal would round and small values would vanish.
  mpq_class q(x);
  // The canonical form has no common factor and a positive denominator, so 0.75 gives 3/4 and a
  // minus sits on the numerator, where brelan_utils_num_frac expects it. A value such as 0.1 gives
  // its exact binary fraction over a power of two, not 1/10.
  q.canonicalize();
  const std::string num = q.get_num().get_str();
  const std::string den = q.get_den().get_str();
  return brelan_utils_num_frac(MarvoEnv_get_expr_mgr(env), num.c_str(), den.c_str());
}

node_ptr brelan_utils_divide(ExprMgr_ptr exprs, node_ptr a, node_ptr b) { return ExprMgr_divide(exprs, a, b); }

// The caller owns the returned string and must free it.
char* brelan_utils_int2str(int n) { return util_strsav(std::to_string(n).c_str()); }

// Gives the sign of e as -1, 0 or 1. The 1 is what remains when neither e = 0 nor e < 0 normalises
// to true, so e should be an expression the encoder can reduce to a constant.
int brelan_utils_compare_node_num_zero(ZoltEnc_ptr enc, node_ptr e) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr zero = brelan_utils_num_frac(exprs, "0", "1");
  // Built without the simplifying builders: the encoder alone decides.
  node_ptr eq = NodeMgr_find_node(nodes, EQUAL, e, zero);
  if (ExprMgr_is_true(exprs, ZoltEnc_normalize_expr(enc, eq))) return 0;
  node_ptr lt = NodeMgr_find_node(nodes, LT, e, zero);
  if (ExprMgr_is_true(exprs, ZoltEnc_normalize_expr(enc, lt))) return -1;
  return 1;
}

// The outer list, the rows and the pairs are new, in the same order, but the pairs hold the same
// pointers as the source. The copy can therefore be released with brelan_utils_destroy_sync_vector
// without touching the source's lists.
Olist_ptr brelan_utils_copy_sync_vector(Olist_ptr vector) {
  Olist_ptr copy = Olist_create();
  for (Olist_ptr inner : Olist_range<Olist_ptr>(vector)) {
    Olist_ptr row = Olist_create();
    for (Pair_ptr pair : Olist_range<Pair_ptr>(inner)) {
      Olist_append(row, Pair_create(Pair_get_first(pair), Pair_get_second(pair)));
    }
    Olist_append(copy, row);
  }
  return copy;
}

// Releases from the inside out, as each list must outlive the walk over it: pairs, then their row,
// then the outer list. What the pairs point to is not released here. A null vector is accepted.
void brelan_utils_destroy_sync_vector(Olist_ptr vector) {
  if (vector == nullptr) return;
  for (Olist_ptr inner : Olist_range<Olist_ptr>(vector)) {
    for (Pair_ptr pair : Olist_range<Pair_ptr>(inner)) Pair_destroy(pair);
    Olist_destroy(inner);
  }
  Olist_destroy(vector);
}
