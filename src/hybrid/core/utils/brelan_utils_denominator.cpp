// Comparisons of the hybrid layer rewritten over a common denominator: a
// comparison of two rational expressions becomes one of a numerator with
// zero, for back ends that take no division.
#include <string>
#include <utility>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ustring.h"
#include "hybrid/core/utils/brelan_exact.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// A value num/den held as two expressions that contain no division. The pair is not reduced, and
// den can be negative or even zero until comparison has it checked.
struct Fraction {
  node_ptr num;
  node_ptr den;
};

// Works on two levels: walk rebuilds the boolean structure and hands each comparison to
// comparison, which turns both sides into a single Fraction through the recursive fraction. The
// sign of the denominator is looked at once per comparison, at the end, so the arithmetic steps in
// between can let it float.
class DenominatorNormaliser {
 public:
  DenominatorNormaliser(MarvoEnv_ptr env, ZoltEnc_ptr enc, bool allow_var)
      : env_(env),
        enc_(enc),
        exprs_(MarvoEnv_get_expr_mgr(env)),
        nodes_(MarvoEnv_get_node_mgr(env)),
        errors_(MarvoEnv_get_error_mgr(env)),
        table_(MarvoEnv_get_symb_table(env)),
        allow_var_(allow_var) {}

  node_ptr walk(node_ptr e) {
    if (e == Nil) return Nil;
    const int kind = node_get_type(e);
    switch (kind) {
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
        // The operands are not walked: arithmetic is legal only below a comparison, and fraction
        // does that descent itself.
        return comparison(e);
      case TRUE:
      case FALSE:
      case ATOM:
      case NUMBER:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case DOT:
      case ARRAY:
      case BIT:
      case BOOLEAN:
      case TWODOTS:
      case SCALAR:
        return e;
      case ATTIME:
      case NOT:
      case NEXT:
        // Only the first child is walked; the second, the time in the case of ATTIME, is passed on
        // as it stands.
        return ExprMgr_resolve(exprs_, table_, kind, walk(car(e)), cdr(e));
      case AND:
      case OR:
      case CONS:
      case IMPLIES:
      case IFF:
      case XOR:
      case XNOR:
        return ExprMgr_resolve(exprs_, table_, kind, walk(car(e)), walk(cdr(e)));
      case MOD:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case UMINUS:
      case NUMBER_FRAC:
        // Arithmetic reached here stands outside a comparison, so there is no zero to compare its
        // numerator with.
        ErrorMgr_internal_error(errors_, "%s:%d:%s: Unexpected node type %d\n", __FILE__, __LINE__, __func__, kind);
      default:
        ErrorMgr_internal_error(errors_, "%s:%d:%s: Unknown node type %d\n", __FILE__, __LINE__, __func__, kind);
    }
  }

 private:
  // For x/2 < y/3 the difference is (3x - 2y)/6, and since 6 is positive the result is 3x - 2y <
  // 0.
  node_ptr comparison(node_ptr e) {
    const Fraction f = fraction(NodeMgr_find_node(nodes_, MINUS, car(e), cdr(e)));
    node_ptr num = f.num;
    // Multiplying by a negative denominator would reverse an ordering. Negating the numerator
    // instead lets the operator stay the same for all six kinds: -x <= 3 gives (x + 3)/-1, hence
    // -(x + 3) <= 0.
    if (is_negative(constant_denominator(f.den))) num = brelan_exact_unary_minus(exprs_, nodes_, num);
    return NodeMgr_find_node(nodes_, node_get_type(e), num, ExprMgr_number(exprs_, 0));
  }

  // The denominator as a constant, or the report of what it is not.
  node_ptr constant_denominator(node_ptr den) {
    // Products of constants such as 2 * 3 are still expressions here; normalising folds them so
    // that the kind test below can recognise a constant.
    node_ptr d = ZoltEnc_normalize_expr(enc_, den);
    node_ptr magnitude = d != Nil && node_get_type(d) == UMINUS ? car(d) : d;
    const int kind = magnitude != Nil ? node_get_type(magnitude) : 0;
    if (kind != NUMBER && kind != NUMBER_FRAC && kind != NUMBER_REAL) {
      // The flag selects only the message; a denominator that is not constant ends in an internal
      // error either way.
      if (allow_var_) {
        ErrorMgr_internal_error(errors_, "%s:%d:%s: Variable in the denominator are not currently handled!\n", __FILE__,
                                __LINE__, __func__);
      }
      ErrorMgr_internal_error(errors_, "%s:%d:%s: Variable in the denominator!\n", __FILE__, __LINE__, __func__);
    }
    // The sign was stripped only for the kind test; is_negative needs it, so d is returned and not
    // magnitude.
    return d;
  }

  bool is_negative(node_ptr d) {
    char* num = nullptr;
    char* den = nullptr;
    // No encoder is passed because d has already been normalised. The sign of the whole constant
    // is carried by the numerator text, so den is fetched only to be freed.
    brelan_utils_get_num_den_from_node(env_, nullptr, d, &num, &den);
    const std::string n = num;
    MMfree(num);
    MMfree(den);
    // Dividing by zero has no value: n OP 0 would say something false.
    if (n == "0" || n == "-0") ErrorMgr_rpterr(errors_, "brelan_utils_normalize_denominator: division by zero\n");
    return n[0] == '-';
  }

  // Callers pass the text of temporaries, so the node has to hold the string manager's string and
  // not the pointer received.
  node_ptr real_of(const char* text) {
    string_ptr s = UStringMgr_find_string(MarvoEnv_get_string_mgr(env_), text);
    return NodeMgr_find_node(nodes_, NUMBER_REAL, reinterpret_cast<node_ptr>(s), Nil);
  }

  node_ptr plus(node_ptr a, node_ptr b) { return brelan_exact_plus(exprs_, nodes_, a, b); }
  node_ptr minus(node_ptr a, node_ptr b) { return brelan_exact_minus(exprs_, nodes_, a, b); }
  node_ptr times(node_ptr a, node_ptr b) { return brelan_exact_times(exprs_, nodes_, a, b); }

  // Brings e to one numerator over one denominator, bottom up, by the schoolbook rules and without
  // cancelling: x/2 + x/2 becomes (2x + 2x)/4.
  Fraction fraction(node_ptr e) {
    node_ptr one = ExprMgr_number(exprs_, 1);
    switch (node_get_type(e)) {
      case PLUS:
      case MINUS: {
        const Fraction a = fraction(car(e)), c = fraction(cdr(e));
        node_ptr ad = times(a.num, c.den), bc = times(a.den, c.num);
        return {node_get_type(e) == PLUS ? plus(ad, bc) : minus(ad, bc), times(a.den, c.den)};
      }
      case TIMES: {
        const Fraction a = fraction(car(e)), c = fraction(cdr(e));
        return {times(a.num, c.num), times(a.den, c.den)};
      }
      case DIVIDE: {
        const Fraction a = fraction(car(e)), c = fraction(cdr(e));
        // The divisor's numerator moves into the denominator. That is how a variable gets there,
        // and how x/0 yields the zero that is_negative reports.
        return {times(a.num, c.den), times(a.den, c.num)};
      }
      case UMINUS: {
        const Fraction a = fraction(car(e));
        // The minus goes to the denominator, and comparison later moves it back to the numerator
        // if the overall sign is still negative.
        return {a.num, brelan_exact_unary_minus(exprs_, nodes_, a.den)};
      }
      case NUMBER_FRAC: {
        const std::string text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(e)));
        const std::size_t slash = text.find('/');
        // Skips the two characters "f'" and splits at the slash: in f'3/4 the slash is at index 3,
        // which gives "3" and "4".
        return {real_of(text.substr(2, slash - 2).c_str()), real_of(text.substr(slash + 1).c_str())};
      }
      case ATOM:
      case NUMBER:
      case NUMBER_REAL:
      case ARRAY:
      case DOT:
      case ATTIME:
        // These are leaves, taken whole over 1; a timed name keeps its ATTIME wrapper.
        return {e, one};
      default:
        ErrorMgr_internal_error(errors_, "%s:%d:%s: Unknown node type %d\n", __FILE__, __LINE__, __func__,
                                node_get_type(e));
    }
  }

  MarvoEnv_ptr env_;
  ZoltEnc_ptr enc_;
  ExprMgr_ptr exprs_;
  NodeMgr_ptr nodes_;
  ErrorMgr_ptr errors_;
  SymbTable_ptr table_;
  bool allow_var_;
};

}  // namespace

// Each comparison gets its own denominator, so those of different comparisons in one formula never
// mix. A Nil expression comes back as Nil.
node_ptr brelan_utils_normalize_denominator(MarvoEnv_ptr env, ZoltEnc_ptr enc, node_ptr expr,
                                            bool allow_var_denominators) {
  DenominatorNormaliser normaliser(env, enc, allow_var_denominators);
  return normaliser.walk(expr);
}
