// Univariate polynomials over expression nodes and their invariant
// encodings.
#include "hybrid/core/utils/brelan_poly.h"

#include <algorithm>
#include <limits>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "bdd/util.h"
#include "hybrid/core/utils/brelan_exact.h"

namespace {

// The managers every operation builds through.
struct Poly {
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;    // hash-conses the monomials, powers and sums
  ExprMgr_ptr exprs;    // folds the coefficients
  ErrorMgr_ptr errors;  // reports a term outside the normal form

  explicit Poly(MarvoEnv_ptr e)
      : env(e), nodes(MarvoEnv_get_node_mgr(e)), exprs(MarvoEnv_get_expr_mgr(e)), errors(MarvoEnv_get_error_mgr(e)) {}

  node_ptr find(int kind, node_ptr a, node_ptr b = Nil) const { return NodeMgr_find_node(nodes, kind, a, b); }
  node_ptr zero() const { return ExprMgr_number(exprs, 0); }
  node_ptr number(int v) const { return ExprMgr_number(exprs, v); }
  node_ptr monomial(node_ptr coef, node_ptr var, int degree) const {
    return find(BRELAN_COEF_TIMES, coef, find(BRELAN_POWER, var, number(degree)));
  }

  // A flow term that a user wrote reaches these operations through the
  // dynamics, so a term outside the normal form is an error of the model.
  [[noreturn]] void not_normal(node_ptr p) const;
};

std::string printed(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string result = text != nullptr ? text : "";
  MMfree(text);
  return result;
}

bool is_zero(node_ptr p);
bool is_sum(node_ptr p);
bool is_monomial(node_ptr p);

// The text of a polynomial: monomials as the coefficient, "*" and the
// power, the power as the variable, "^" and the degree. The formula
// printer has no printer of these two kinds.
std::string poly_text(MarvoEnv_ptr env, node_ptr p) {
  if (p == Nil) return "";
  // Built by appending: GCC 12 warns falsely on a literal joined to a
  // string once inlined.
  std::string text;
  if (is_sum(p)) {
    text.append("(").append(poly_text(env, car(p)));
    text.append(node_get_type(p) == PLUS ? " + " : " - ").append(poly_text(env, cdr(p))).append(")");
    return text;
  }
  if (is_monomial(p)) {
    text.append(printed(env, car(p))).append(" * ").append(printed(env, car(cdr(p))));
    text.append("^").append(std::to_string(node_get_int(cdr(cdr(p)))));
    return text;
  }
  return printed(env, p);
}

void Poly::not_normal(node_ptr p) const {
  ErrorMgr_rpterr(errors, "Expression is not a normalized polynomial!\nIn the term: %s\n", poly_text(env, p).c_str());
}

bool is_zero(node_ptr p) { return p != Nil && node_get_type(p) == NUMBER && node_get_int(p) == 0; }
bool is_sum(node_ptr p) { return p != Nil && (node_get_type(p) == PLUS || node_get_type(p) == MINUS); }

bool is_monomial(node_ptr p) {
  if (p == Nil || node_get_type(p) != BRELAN_COEF_TIMES) return false;
  node_ptr power = cdr(p);
  return power != Nil && node_get_type(power) == BRELAN_POWER && cdr(power) != Nil &&
         node_get_type(cdr(power)) == NUMBER;
}

node_ptr coef_of(node_ptr m) { return car(m); }
node_ptr var_of(node_ptr m) { return car(cdr(m)); }
int degree_of(node_ptr m) { return node_get_int(cdr(cdr(m))); }

// Names compare by structure: a name built with new_node is the same name
// as its hash-consed twin.
bool same_name(node_ptr a, node_ptr b) {
  if (a == b) return true;
  if (a == Nil || b == Nil || node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case ATOM:
      return car(a) == car(b);
    case NUMBER:
      return node_get_int(a) == node_get_int(b);
    case DOT:
    case ARRAY:
      return same_name(car(a), car(b)) && same_name(cdr(a), cdr(b));
    default:
      return false;
  }
}

bool holds_var(node_ptr e, node_ptr var) {
  if (e == Nil) return false;
  if (same_name(e, var)) return true;
  switch (node_get_type(e)) {
    case ATOM:
    case NUMBER:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case TRUE:
    case FALSE:
      return false;
    default:
      return holds_var(car(e), var) || holds_var(cdr(e), var);
  }
}

// Sums drop a zero operand, so that no bare 0 is left inside a sum that
// integration would refuse.
node_ptr sum(const Poly& P, node_ptr a, node_ptr b) {
  if (is_zero(a)) return b;
  if (is_zero(b)) return a;
  return P.find(PLUS, a, b);
}

node_ptr negate(const Poly& P, node_ptr p);

node_ptr difference(const Poly& P, node_ptr a, node_ptr b) {
  if (is_zero(b)) return a;
  if (is_zero(a)) return negate(P, b);
  return P.find(MINUS, a, b);
}

node_ptr negate(const Poly& P, node_ptr p) {
  if (is_zero(p)) return p;
  if (is_sum(p)) {
    if (node_get_type(p) == MINUS) return P.find(MINUS, cdr(p), car(p));
    return P.find(PLUS, negate(P, car(p)), negate(P, cdr(p)));
  }
  if (!is_monomial(p)) P.not_normal(p);
  return P.find(BRELAN_COEF_TIMES, brelan_exact_unary_minus(P.exprs, P.nodes, coef_of(p)), cdr(p));
}

int add_degrees(const Poly& P, int a, int b, node_ptr where) {
  const long long d = static_cast<long long>(a) + b;
  if (d > std::numeric_limits<int>::max()) {
    ErrorMgr_rpterr_node(P.errors, where, "The degree of a polynomial product is too large in: ");
  }
  return static_cast<int>(d);
}

node_ptr product(const Poly& P, node_ptr p, node_ptr q) {
  if (is_zero(p)) return p;
  if (is_zero(q)) return q;
  if (is_sum(p)) {
    node_ptr l = product(P, car(p), q), r = product(P, cdr(p), q);
    return node_get_type(p) == PLUS ? sum(P, l, r) : difference(P, l, r);
  }
  if (is_sum(q)) {
    node_ptr l = product(P, p, car(q)), r = product(P, p, cdr(q));
    return node_get_type(q) == PLUS ? sum(P, l, r) : difference(P, l, r);
  }
  if (!is_monomial(p)) P.not_normal(p);
  if (!is_monomial(q)) P.not_normal(q);
  node_ptr coef = brelan_exact_times(P.exprs, P.nodes, coef_of(p), coef_of(q));
  return P.monomial(coef, var_of(p), add_degrees(P, degree_of(p), degree_of(q), p));
}

// A number written with a zero value: the integer 0, or a fraction or a
// decimal all of whose digits are 0 (the solving of the ODEs starts every
// rate and coefficient from the fraction 0).
bool is_zero_number(node_ptr e) {
  switch (node_get_type(e)) {
    case NUMBER:
      return node_get_int(e) == 0;
    case NUMBER_FRAC:
    case NUMBER_REAL: {
      const std::string text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(e)));
      const std::size_t start = node_get_type(e) == NUMBER_FRAC ? 2 : 0;
      const std::size_t end = node_get_type(e) == NUMBER_FRAC ? text.find('/') : text.size();
      if (end == std::string::npos || end <= start) return false;
      for (std::size_t i = start; i < end; ++i) {
        if (text[i] != '0' && text[i] != '.') return false;
      }
      return true;
    }
    default:
      return false;
  }
}

node_ptr normalize(const Poly& P, node_ptr e, node_ptr var) {
  if (e == Nil) return P.zero();
  if (same_name(e, var)) return P.monomial(P.number(1), var, 1);
  // A zero term is the polynomial 0 whatever its form: kept as a monomial
  // it would be multiplied into every product and integral, and the terms
  // of a chain of rates (der(c2) = c1, der(c1) = c0, ...) would double at
  // every link.
  if (is_zero_number(e)) return P.zero();
  switch (node_get_type(e)) {
    case NUMBER:
      return P.monomial(e, var, 0);
    case PLUS:
      return sum(P, normalize(P, car(e), var), normalize(P, cdr(e), var));
    case MINUS:
      return sum(P, normalize(P, car(e), var), negate(P, normalize(P, cdr(e), var)));
    case TIMES:
      return product(P, normalize(P, car(e), var), normalize(P, cdr(e), var));
    default:
      break;
  }
  // Every other term is a constant coefficient. A negation or a quotient by
  // a constant that holds the variable is taken apart, since as a
  // coefficient it would make the variable constant; any other term over
  // the variable is no polynomial in it.
  if (!holds_var(e, var)) return P.monomial(e, var, 0);
  if (node_get_type(e) == UMINUS) return negate(P, normalize(P, car(e), var));
  if (node_get_type(e) == DIVIDE && !holds_var(cdr(e), var)) {
    node_ptr inverse = P.find(DIVIDE, P.number(1), cdr(e));
    return product(P, normalize(P, car(e), var), P.monomial(inverse, var, 0));
  }
  P.not_normal(e);
}

node_ptr evaluate(const Poly& P, node_ptr p, node_ptr value) {
  if (is_zero(p)) return p;
  if (is_sum(p)) {
    node_ptr l = evaluate(P, car(p), value), r = evaluate(P, cdr(p), value);
    return node_get_type(p) == PLUS ? brelan_exact_plus(P.exprs, P.nodes, l, r)
                                    : brelan_exact_minus(P.exprs, P.nodes, l, r);
  }
  if (!is_monomial(p)) P.not_normal(p);
  node_ptr power = P.number(1);
  for (int k = degree_of(p); k > 0; --k) power = brelan_exact_times(P.exprs, P.nodes, power, value);
  return brelan_exact_times(P.exprs, P.nodes, coef_of(p), power);
}

node_ptr derive(const Poly& P, node_ptr p) {
  if (is_zero(p)) return p;
  if (is_sum(p)) {
    node_ptr l = derive(P, car(p)), r = derive(P, cdr(p));
    return node_get_type(p) == PLUS ? sum(P, l, r) : difference(P, l, r);
  }
  if (!is_monomial(p)) P.not_normal(p);
  const int k = degree_of(p);
  if (k == 0) return P.zero();
  return P.monomial(brelan_exact_times(P.exprs, P.nodes, P.number(k), coef_of(p)), var_of(p), k - 1);
}

node_ptr real_number(const Poly& P, long long value) {
  string_ptr text = UStringMgr_find_string(MarvoEnv_get_string_mgr(P.env), std::to_string(value).c_str());
  return P.find(NUMBER_REAL, reinterpret_cast<node_ptr>(text));
}

node_ptr integrate_terms(const Poly& P, node_ptr p) {
  if (is_sum(p)) {
    node_ptr l = integrate_terms(P, car(p)), r = integrate_terms(P, cdr(p));
    return P.find(node_get_type(p), l, r);
  }
  if (!is_monomial(p)) P.not_normal(p);
  const int k = degree_of(p);
  if (k == std::numeric_limits<int>::max()) P.not_normal(p);
  // The divisor is a real number so that the quotient is exact.
  node_ptr coef = ExprMgr_divide(P.exprs, coef_of(p), real_number(P, static_cast<long long>(k) + 1));
  return P.monomial(coef, var_of(p), k + 1);
}

node_ptr to_expr(const Poly& P, node_ptr p) {
  if (is_zero(p)) return p;
  if (is_sum(p)) {
    node_ptr l = to_expr(P, car(p)), r = to_expr(P, cdr(p));
    return node_get_type(p) == PLUS ? brelan_exact_plus(P.exprs, P.nodes, l, r)
                                    : brelan_exact_minus(P.exprs, P.nodes, l, r);
  }
  if (!is_monomial(p)) P.not_normal(p);
  node_ptr power = P.number(1);
  for (int k = degree_of(p); k > 0; --k) power = brelan_exact_times(P.exprs, P.nodes, power, var_of(p));
  return brelan_exact_times(P.exprs, P.nodes, coef_of(p), power);
}

node_ptr get_var(node_ptr p) {
  if (p == Nil || is_zero(p)) return Nil;
  if (is_monomial(p)) return var_of(p);
  if (is_sum(p)) {
    node_ptr v = get_var(car(p));
    return v != Nil ? v : get_var(cdr(p));
  }
  return Nil;
}

int order(const Poly& P, node_ptr p) {
  if (is_zero(p)) return 0;
  if (is_sum(p)) return std::max(order(P, car(p)), order(P, cdr(p)));
  if (!is_monomial(p)) P.not_normal(p);
  return degree_of(p);
}

// p at the start of the elapse, as a polynomial again.
node_ptr at_start(const Poly& P, node_ptr p, node_ptr var) {
  if (var == Nil) return P.zero();
  return normalize(P, evaluate(P, p, P.zero()), var);
}

node_ptr compare(const Poly& P, int op, node_ptr p) { return P.find(op, p, P.zero()); }

node_ptr lemmas(const Poly& P, node_ptr p) {
  node_ptr var = get_var(p);
  node_ptr p0 = at_start(P, p, var);
  node_ptr d = derive(P, p);
  node_ptr d0 = at_start(P, d, var);
  auto implies = [&](node_ptr a, node_ptr b) { return P.find(IMPLIES, a, b); };
  node_ptr increasing =
      P.find(AND, implies(compare(P, GE, p0), compare(P, GE, p)), implies(compare(P, LE, p), compare(P, LE, p0)));
  node_ptr decreasing =
      P.find(AND, implies(compare(P, LE, p0), compare(P, LE, p)), implies(compare(P, GE, p), compare(P, GE, p0)));
  return P.find(AND, implies(P.find(OR, compare(P, LT, d), compare(P, LT, d0)), decreasing),
                implies(P.find(OR, compare(P, GT, d), compare(P, GT, d0)), increasing));
}

bool is_comparison(int op) { return op == EQUAL || op == NOTEQUAL || op == LT || op == GT || op == LE || op == GE; }

// The relation at both ends of the elapse, with the lemmas when asked.
node_ptr ends(const Poly& P, node_ptr p, int op, bool with_lemmas) {
  node_ptr r = P.find(AND, compare(P, op, at_start(P, p, get_var(p))), compare(P, op, p));
  return with_lemmas ? P.find(AND, r, lemmas(P, p)) : r;
}

node_ptr recursive_encoding(const Poly& P, node_ptr p, int op, bool with_lemmas) {
  // p != 0 along the elapse needs one sign throughout: two ends of opposite
  // signs joined monotonically cross zero.
  if (op == NOTEQUAL) {
    return P.find(OR, recursive_encoding(P, p, GT, with_lemmas), recursive_encoding(P, p, LT, with_lemmas));
  }
  node_ptr r = ends(P, p, op, with_lemmas);
  node_ptr d = derive(P, p);
  // At most linear: monotone, so the two ends decide.
  if (is_zero(d) || order(P, d) == 0) return r;
  // Otherwise p is monotone when its derivative keeps one sign.
  return P.find(
      AND, r,
      P.find(OR, recursive_encoding(P, d, GE, with_lemmas), recursive_encoding(P, negate(P, d), GE, with_lemmas)));
}

node_ptr linear_encoding(const Poly& P, node_ptr p, int op, bool with_lemmas) {
  if (op == NOTEQUAL) {
    return P.find(OR, linear_encoding(P, p, GT, with_lemmas), linear_encoding(P, p, LT, with_lemmas));
  }
  node_ptr var = get_var(p);
  node_ptr r = ends(P, p, op, with_lemmas);
  // Each derivative of degree one or more keeps its sign between its own
  // value at the start and at the end; read from the highest one down, each
  // is then monotone, so each keeps its sign throughout, and p is monotone.
  // (A sign taken once from the first derivative would let a higher one
  // change sign inside the elapse.)
  for (node_ptr d = derive(P, p); !is_zero(d) && order(P, d) >= 1; d = derive(P, d)) {
    node_ptr s = at_start(P, d, var);
    node_ptr same_sign = P.find(OR, P.find(AND, compare(P, GE, s), compare(P, GE, d)),
                                P.find(AND, compare(P, LE, s), compare(P, LE, d)));
    r = P.find(AND, r, same_sign);
    if (with_lemmas) r = P.find(AND, r, lemmas(P, d));
  }
  return r;
}

node_ptr be_to_expr(const Poly& P, node_ptr f) {
  switch (node_get_type(f)) {
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      return P.find(node_get_type(f), be_to_expr(P, car(f)), be_to_expr(P, cdr(f)));
    case NOT:
      return ExprMgr_not(P.exprs, be_to_expr(P, car(f)));
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
      return P.find(node_get_type(f), to_expr(P, car(f)), to_expr(P, cdr(f)));
    default:
      ErrorMgr_internal_error(P.errors, "%s:%d:%s: Unexpected node type %d\n", __FILE__, __LINE__, __func__,
                              node_get_type(f));
  }
}

}  // namespace

node_ptr brelan_poly_normalize(MarvoEnv_ptr env, node_ptr expr, node_ptr var) {
  return normalize(Poly(env), expr, var);
}

node_ptr brelan_poly_negate(MarvoEnv_ptr env, node_ptr p) { return negate(Poly(env), p); }

node_ptr brelan_poly_product(MarvoEnv_ptr env, node_ptr p, node_ptr q) { return product(Poly(env), p, q); }

node_ptr brelan_poly_evaluate(MarvoEnv_ptr env, node_ptr p, node_ptr value) { return evaluate(Poly(env), p, value); }

node_ptr brelan_poly_derive(MarvoEnv_ptr env, node_ptr p) { return derive(Poly(env), p); }

node_ptr brelan_poly_integrate(MarvoEnv_ptr env, node_ptr p, node_ptr c) {
  Poly P(env);
  if (is_zero(p)) return c;
  return sum(P, integrate_terms(P, p), c);
}

node_ptr brelan_poly_to_expr(MarvoEnv_ptr env, node_ptr p) { return to_expr(Poly(env), p); }

node_ptr brelan_poly_be_to_expr(MarvoEnv_ptr env, node_ptr f) { return be_to_expr(Poly(env), f); }

node_ptr brelan_poly_get_var(MarvoEnv_ptr env, node_ptr p) {
  Poly P(env);
  order(P, p);  // refuses a term outside the normal form
  return get_var(p);
}

node_ptr brelan_poly_get_order(MarvoEnv_ptr env, node_ptr p) {
  Poly P(env);
  return P.number(order(P, p));
}

int brelan_poly_get_max_degree(MarvoEnv_ptr env, node_ptr p) {
  Poly P(env);
  if (is_zero(p)) ErrorMgr_rpterr(P.errors, "The zero polynomial has no degree\n");
  return order(P, p);
}

node_ptr brelan_poly_build_lemmas(MarvoEnv_ptr env, node_ptr p) { return lemmas(Poly(env), p); }

node_ptr brelan_poly_invariant_encoding(MarvoEnv_ptr env, node_ptr p, int op, bool with_lemmas) {
  Poly P(env);
  if (!is_comparison(op))
    ErrorMgr_internal_error(P.errors, "brelan_poly_invariant_encoding: kind %d is no comparison\n", op);
  return recursive_encoding(P, p, op, with_lemmas);
}

node_ptr brelan_poly_invariant_linear_encoding(MarvoEnv_ptr env, node_ptr p, int op, bool with_lemmas) {
  Poly P(env);
  if (!is_comparison(op)) {
    ErrorMgr_internal_error(P.errors, "brelan_poly_invariant_linear_encoding: kind %d is no comparison\n", op);
  }
  return linear_encoding(P, p, op, with_lemmas);
}

void brelan_poly_unit_test(MarvoEnv_ptr env) {
  Poly P(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  auto read = [&](const char* text) {
    node_ptr tree = Nil;
    if (Parser_ReadSimpExprFromString(env, text, &tree) != 0 || tree == Nil) return Nil;
    if (node_get_type(tree) == SIMPWFF) tree = car(tree);
    if (tree != Nil && node_get_type(tree) == CONTEXT) tree = cdr(tree);
    return MasterNormalizer_normalize_node(normalizer, tree);
  };
  auto show = [&](node_ptr n) {
    print_node(printer, err, n);
    std::fputs("\n", err);
  };
  auto show_poly = [&](node_ptr n) { std::fprintf(err, "%s\n", poly_text(env, n).c_str()); };
  node_ptr x = read("x");
  node_ptr x0 = read("x0");
  node_ptr start = read("x*x*x + 2 * x + (a * a) * (x * b)");
  const char* titles[] = {"TEST 1\n", "TEST 2\n"};
  for (const char* title : titles) {
    std::fputs(title, err);
    show(start);
    node_ptr p = normalize(P, start, x);
    show_poly(p);
    node_ptr d = derive(P, p);
    show_poly(d);
    node_ptr i = brelan_poly_integrate(env, d, normalize(P, x0, x));
    show_poly(i);
    show(to_expr(P, i));
    node_ptr enc = recursive_encoding(P, i, GE, true);
    show(be_to_expr(P, enc));
    start = ExprMgr_divide(P.exprs, P.zero(), enc);
  }
}
