// The dynamics utilities: guessing, distribution into sums of products,
// normal forms, separation, constant splitting, ODEs and solutions.
#include "hybrid/core/dynamics/brelan_dyn_utils.h"

#include <map>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

using Addends = std::vector<node_ptr>;

// The code below counts on ExprMgr_resolve to fold 0 + t into t. The separation starts both of its
// sums from the number 0, and a 0 left standing as an addend would have no variable factor, so the
// split would return null.
node_ptr build(ExprMgr_ptr mgr, SymbTable_ptr st, int kind, node_ptr a, node_ptr b) {
  return ExprMgr_resolve(mgr, st, kind, a, b);
}

node_ptr one(ExprMgr_ptr mgr) { return ExprMgr_number(mgr, 1); }
node_ptr zero(ExprMgr_ptr mgr) { return ExprMgr_number(mgr, 0); }
node_ptr frac_one(ExprMgr_ptr mgr) { return brelan_utils_num_frac(mgr, "1", "1"); }

// True for the integer node 0 alone; a rational zero is a NUMBER_FRAC and gives false. That is
// enough for the separation, whose sums start from this very node and keep it when no term is
// added.
bool is_zero_number(node_ptr e) { return e != Nil && node_get_type(e) == NUMBER && NODE_TO_INT(car(e)) == 0; }

bool is_number(node_ptr e) {
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case NUMBER_SIGNED_WORD:
    case NUMBER_UNSIGNED_WORD:
      return true;
    default:
      return false;
  }
}

// Numbers and names: what the scans keep whole.
bool is_leaf(node_ptr e) {
  const int kind = node_get_type(e);
  return is_number(e) || kind == ATOM || kind == DOT || kind == ARRAY;
}

bool is_comparison(int kind) { return kind == EQUAL || kind == LT || kind == GT || kind == LE || kind == GE; }

bool is_continuous_var(SymbTable_ptr st, node_ptr v) {
  return SymbTable_is_symbol_var(st, v) && SymbType_is_continuous(SymbTable_get_var_type(st, v));
}

// The addends of a sum, split at its PLUS nodes, right operand first.
void addends_of(node_ptr sum, Addends* out) {
  // An explicit stack keeps a long chain of PLUS from deepening the call stack. (a + b) + c gives
  // c, b, a. A MINUS is not split and would count as one addend; distribute has already turned
  // differences into sums of negated addends.
  std::vector<node_ptr> stack{sum};
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (node_get_type(e) == PLUS) {
      stack.push_back(car(e));
      stack.push_back(cdr(e));
    } else {
      out->push_back(e);
    }
  }
}

Addends addends(node_ptr sum) {
  Addends out;
  addends_of(sum, &out);
  return out;
}

node_ptr sum_of(ExprMgr_ptr mgr, SymbTable_ptr st, const Addends& terms) {
  // Terms are joined from the left. Starting from Nil and not from 0 keeps a lone term as it is,
  // and an empty list gives the number 0.
  node_ptr s = Nil;
  for (node_ptr t : terms) s = s == Nil ? t : build(mgr, st, PLUS, s, t);
  return s == Nil ? zero(mgr) : s;
}

// A unary minus is taken off, anything else wrapped in one.
node_ptr negate(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr e) {
  if (node_get_type(e) == UMINUS) return car(e);
  return build(mgr, st, UMINUS, e, Nil);
}

// The minus is pushed down to the addends so that the result is again a chain of PLUS; -(a + b) as
// one node would count as a single addend in prod. For a + (-b) the result is b + (-a).
node_ptr negate_addends(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr sum) {
  Addends terms = addends(sum);
  for (node_ptr& t : terms) t = negate(mgr, st, t);
  return sum_of(mgr, st, terms);
}

// Every addend of a times every addend of b, added up.
node_ptr prod(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr a, node_ptr b) {
  // With m addends on one side and n on the other this makes m * n products, so nested products of
  // sums grow fast. (p + q) * (r + s) gives q * s, q * r, p * s and p * r.
  Addends out;
  for (node_ptr x : addends(a)) {
    for (node_ptr y : addends(b)) out.push_back(build(mgr, st, TIMES, x, y));
  }
  return sum_of(mgr, st, out);
}

struct Fraction {
  node_ptr num;
  node_ptr den;
};

// Rewrites e from the leaves up as num / den. Numerators are multiplied out into sums of products,
// but denominators are collected as plain products, so a den such as (y + 1) * (z + 1) stays whole
// and can carry a sum into an addend; AddendSplit has a branch for that. Leaves and derivatives
// get the den 1.
Fraction distribute(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr e) {
  switch (node_get_type(e)) {
    case PLUS:
    case MINUS: {
      const Fraction a = distribute(mgr, st, car(e));
      const Fraction b = distribute(mgr, st, cdr(e));
      // a / b + c / d becomes (a * d + c * b) / (b * d): x / 2 + y / 3 gives x * 3 + y * 2 over 2
      // * 3. For MINUS the right product is negated addend by addend, which keeps the numerator a
      // chain of PLUS.
      node_ptr right = prod(mgr, st, b.num, a.den);
      if (node_get_type(e) == MINUS) right = negate_addends(mgr, st, right);
      return {build(mgr, st, PLUS, prod(mgr, st, a.num, b.den), right), build(mgr, st, TIMES, a.den, b.den)};
    }
    case TIMES: {
      const Fraction a = distribute(mgr, st, car(e));
      const Fraction b = distribute(mgr, st, cdr(e));
      return {prod(mgr, st, a.num, b.num), build(mgr, st, TIMES, a.den, b.den)};
    }
    case DIVIDE: {
      const Fraction a = distribute(mgr, st, car(e));
      const Fraction b = distribute(mgr, st, cdr(e));
      return {prod(mgr, st, a.num, b.den), build(mgr, st, TIMES, a.den, b.num)};
    }
    case UMINUS: {
      const Fraction a = distribute(mgr, st, car(e));
      return {negate_addends(mgr, st, a.num), a.den};
    }
    case NEXT: {
      const Fraction a = distribute(mgr, st, car(e));
      Addends terms = addends(a.num);
      for (node_ptr& t : terms) t = ExprMgr_next(mgr, t, st);
      return {sum_of(mgr, st, terms), a.den};
    }
    case NUMBER_REAL:
    case NUMBER_EXP:
      // Decimal and exponent literals become rational constants before they enter a product, so
      // the arithmetic stays exact.
      return {brelan_utils_num_frac_from_node(mgr, e), one(mgr)};
    case BRELAN_DERIVATIVE:
      return {e, one(mgr)};
    default:
      if (is_leaf(e)) return {e, one(mgr)};
      error_unreachable_code();
  }
}

[[noreturn]] void unexpected_kind(MarvoEnv_ptr env, node_ptr p, const char* where) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d:%s: Unexpected node type found %d.", __FILE__, __LINE__,
                          where, node_get_type(p));
}

// The kind one conjunct of a flow or explicit flow adds.
int guess_predicate(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr p, bool is_explicit, bool* accurate) {
  // The kind follows from the operator, from whether the predicate is linear and from the plain
  // variables, those outside a derivative. *accurate is cleared in some cases but not set to true,
  // so the caller has to start it at true.
  const int kind = node_get_type(p);
  if (is_explicit) {
    if (!is_comparison(kind)) unexpected_kind(env, p, "brelan_dyn_utils_guess_expr_dynamics");
    if (brelan_compile_utils_is_pred_linear(env, st, p)) return BRELAN_DYN_LINEAR_SOLUTION;
    if (kind != EQUAL) *accurate = false;
    return BRELAN_DYN_POLYNOMIAL_SOLUTION;
  }
  if (kind == TRUE || kind == FALSE) return BRELAN_DYN_CONSTANT_RATE;
  if (!is_comparison(kind)) unexpected_kind(env, p, "brelan_dyn_utils_guess_expr_dynamics");
  const bool linear = brelan_compile_utils_is_pred_linear(env, st, p);
  Pair_ptr flow_vars = brelan_compile_utils_get_flow_var(env, st, p);
  auto ders = static_cast<Set_t>(Pair_get_first(flow_vars));
  auto plain = static_cast<Set_t>(Pair_get_second(flow_vars));
  int result = BRELAN_DYN_NON_LINEAR;
  // der(x) <= 2 is linear without plain variables and has a constant rate. der(x) <= y is linear
  // as well, but its plain variable y makes it BRELAN_DYN_NON_LINEAR.
  if (kind != EQUAL) {
    result = linear && Set_IsEmpty(plain) ? BRELAN_DYN_CONSTANT_RATE : BRELAN_DYN_NON_LINEAR;
  } else if (linear) {
    if (Set_IsEmpty(plain)) {
      result = BRELAN_DYN_CONSTANT_RATE;
    } else if (!brelan_utils_set_has_vars_of_type(st, plain, SymbType_is_continuous)) {
      result = BRELAN_DYN_LINEAR_SYMBOLIC;
    } else {
      *accurate = false;
      // Continuous variables are present here, and a real one beside them decides: der(x) = y + k,
      // with y continuous and k real, is symbolic, while der(x) = y is a linear ODE.
      result = brelan_utils_set_has_vars_of_type(st, plain, SymbType_is_real) ? BRELAN_DYN_LINEAR_SYMBOLIC
                                                                              : BRELAN_DYN_LINEAR_ODE;
    }
  }
  Set_ReleaseSet(ders);
  Set_ReleaseSet(plain);
  Pair_destroy(flow_vars);
  return result;
}

// The scan of the derivative test: 0 constant, 1 derivative of a
// continuous variable, 2 anything else.
int der_scan(SymbTable_ptr st, node_ptr e, bool denominator) {
  // Results are joined with a bitwise or, and the caller wants exactly 1. 3 * der(x) is 0 | 1 = 1
  // and passes; k * der(x) is 2 | 1 = 3 and fails, even when k is a parameter. der(x) * der(z) is
  // 1 | 1 = 1 and passes here, but the split refuses it for having two factors.
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case ARRAY:
    case NEXT:
      return 2;
    case BRELAN_DERIVATIVE:
      return !denominator && is_continuous_var(st, car(e)) ? 1 : 2;
    case UMINUS:
      return der_scan(st, car(e), denominator);
    case TIMES:
      return der_scan(st, car(e), denominator) | der_scan(st, cdr(e), denominator);
    case DIVIDE:
      return der_scan(st, car(e), false) | der_scan(st, cdr(e), true);
    default:
      if (is_number(e)) return 0;
      error_unreachable_code();
  }
}

bool depends_on_continuous(SymbTable_ptr st, node_ptr term, bool next_only) {
  // With the next filter, y * next(x) is found through x, while y * 2 is not, even when y is
  // continuous.
  Set_t deps = Formula_GetDependenciesByType(st, term, Nil,
                                             next_only ? DEPENDENCY_FILTER_NEXT : DEPENDENCY_FILTER_ALL_VARS, false);
  const bool found = brelan_utils_set_has_vars_of_type(st, deps, SymbType_is_continuous);
  Set_ReleaseSet(deps);
  return found;
}

// Splits one addend into its variable factors (counted in factors) and
// the coefficient left; false when a sum that passes the test stands in it.
class AddendSplit {
 public:
  AddendSplit(ExprMgr_ptr mgr, SymbTable_ptr st, BrelanDynTermTest test) : mgr_(mgr), st_(st), test_(test) {}
  bool scan(node_ptr e, bool numerator, node_ptr* coefficient) {
    const int kind = node_get_type(e);
    if (is_leaf(e) || kind == NEXT || kind == BRELAN_DERIVATIVE) {
      // A leaf that fails the test stays in the coefficient; one that passes is counted and leaves
      // a 1 in its place. For 3 * next(x) / 4 the coefficient is 3 * (1/1) / 4 and factors holds
      // next(x). Nodes are shared, so the pointer is enough to recognise a factor met before.
      if (!test_(mgr_, st_, e)) {
        *coefficient = e;
        return true;
      }
      factors[e] += numerator ? 1 : -1;
      // The rational one, never the integer: 1 / 4 must stay a quarter.
      *coefficient = frac_one(mgr_);
      return true;
    }
    switch (kind) {
      case PLUS:
      case MINUS:
        // A sum without a variable factor can stay whole: (k + 1) * next(x) has the coefficient (k
        // + 1) * (1/1). If the sum passes the test, its variable cannot be taken out as one factor
        // and the scan gives up.
        if (test_(mgr_, st_, e)) return false;
        *coefficient = e;
        return true;
      case TIMES:
      case DIVIDE: {
        node_ptr a = Nil;
        node_ptr b = Nil;
        if (!scan(car(e), numerator, &a) || !scan(cdr(e), kind == TIMES ? numerator : !numerator, &b)) return false;
        *coefficient = build(mgr_, st_, kind, a, b);
        return true;
      }
      case UMINUS: {
        node_ptr a = Nil;
        if (!scan(car(e), numerator, &a)) return false;
        *coefficient = build(mgr_, st_, UMINUS, a, Nil);
        return true;
      }
      default:
        error_unreachable_code();
    }
  }
  // The power each factor has (counted, not checked).
  std::map<node_ptr, int> factors;

 private:
  ExprMgr_ptr mgr_;
  SymbTable_ptr st_;
  BrelanDynTermTest test_;
};

// An ODE or a solution: the one term that passes the test isolated.
Pair_ptr build_isolated(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr pred, BrelanDynTermTest test) {
  // Addends that pass go to p, the others, negated, to q; p is split into a variable and a
  // coefficient c, and each addend of q is divided by c. For 2 * der(x) + 1 = y this gives p = 2 *
  // der(x), q = y - 1, c = 2 and the pair (der(x), y / 2 - 1 / 2). The operator of pred is not
  // looked at, and dividing by a negative c would not turn an inequality round, so pred has to be
  // an equality.
  Pair_ptr separated = brelan_dyn_utils_separate(mgr, st, pred, test);
  auto p = static_cast<node_ptr>(Pair_get_first(separated));
  auto q = static_cast<node_ptr>(Pair_get_second(separated));
  Pair_destroy(separated);
  // No addend passed, so p is still the 0 it started from and there is nothing to isolate.
  if (is_zero_number(p)) return nullptr;
  Pair_ptr split = brelan_dyn_utils_split_constants(mgr, st, p, test);
  if (split == nullptr) return nullptr;
  auto var = static_cast<node_ptr>(Pair_get_first(split));
  // Times the rational one, so that dividing by it stays exact.
  node_ptr c = build(mgr, st, TIMES, static_cast<node_ptr>(Pair_get_second(split)), frac_one(mgr));
  Pair_destroy(split);
  Addends terms = addends(q);
  for (node_ptr& t : terms) t = build(mgr, st, DIVIDE, t, c);
  return Pair_create(var, sum_of(mgr, st, terms));
}

}  // namespace

Set_t brelan_dyn_utils_guess_expr_dynamics(MarvoEnv_ptr env, ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr expr,
                                           bool is_explicit, bool* accurate) {
  (void)mgr;
  // Predicates are gathered first and classified afterwards, so both iterators are already
  // destroyed if guess_predicate raises an error.
  std::vector<node_ptr> predicates;
  BrelanExprIter_ptr it = BrelanExprIter_create(expr);
  for (; !BrelanExprIter_is_empty(it); BrelanExprIter_next(it)) {
    node_ptr c = BrelanExprIter_get_expr(it);
    switch (node_get_type(c)) {
      case IMPLIES: {
        // The condition on the left of an implication has no influence on the kind. (m -> der(x) =
        // 2) & der(y) = x, with x continuous, gives BRELAN_DYN_CONSTANT_RATE and
        // BRELAN_DYN_LINEAR_ODE.
        BrelanExprIter_ptr inner = BrelanExprIter_create(cdr(c));
        for (; !BrelanExprIter_is_empty(inner); BrelanExprIter_next(inner)) {
          predicates.push_back(BrelanExprIter_get_expr(inner));
        }
        BrelanExprIter_destroy(inner);
        break;
      }
      case TRUE:
        break;
      case OR:
        // The compiler accepts no disjunction of flows.
        BrelanExprIter_destroy(it);
        error_unreachable_code();
      default:
        predicates.push_back(c);
    }
  }
  BrelanExprIter_destroy(it);
  Set_t kinds = Set_MakeEmpty();
  for (node_ptr p : predicates) {
    const int kind = guess_predicate(env, st, p, is_explicit, accurate);
    kinds = Set_AddMember(kinds, reinterpret_cast<Set_Element_t>(static_cast<intptr_t>(kind)));
  }
  // An expression that is just TRUE leaves no predicate. It counts as a constant rate, for
  // explicit flows too, so the set returned is not empty.
  if (Set_IsEmpty(kinds)) {
    kinds = Set_AddMember(kinds, reinterpret_cast<Set_Element_t>(static_cast<intptr_t>(BRELAN_DYN_CONSTANT_RATE)));
  }
  return kinds;
}

Pair_ptr brelan_dyn_utils_distribute_sum(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr expr) {
  const Fraction f = distribute(mgr, st, ExprMgr_simplify(mgr, st, expr));
  return Pair_create(f.num, f.den);
}

node_ptr brelan_dyn_utils_normalize_pred(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr pred) {
  // Multiplying by both denominators makes them disappear: der(x) / 2 = y has der(x) over 2 and y
  // over 1, and becomes der(x) * 1 + (-y) * 2 = 0.
  const Fraction l = distribute(mgr, st, ExprMgr_simplify(mgr, st, car(pred)));
  const Fraction r = distribute(mgr, st, ExprMgr_simplify(mgr, st, cdr(pred)));
  node_ptr sum =
      build(mgr, st, PLUS, prod(mgr, st, l.num, r.den), prod(mgr, st, negate_addends(mgr, st, r.num), l.den));
  return build(mgr, st, node_get_type(pred), sum, zero(mgr));
}

Pair_ptr brelan_dyn_utils_separate(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr pred, BrelanDynTermTest test) {
  node_ptr normal = brelan_dyn_utils_normalize_pred(mgr, st, pred);
  // The comparison may come back with its 0 on the left, so the sum is taken from the side that is
  // not the number 0.
  node_ptr side = is_zero_number(car(normal)) ? cdr(normal) : car(normal);
  node_ptr passed = zero(mgr);
  node_ptr others = zero(mgr);
  std::vector<std::pair<node_ptr, bool>> stack{{side, true}};
  while (!stack.empty()) {
    // The flag is the sign the part has in the whole sum, flipped for the right operand of a
    // MINUS: a - (b - c) yields a, -b and c. The right operand is pushed first, so terms come out
    // from left to right.
    auto [e, positive] = stack.back();
    stack.pop_back();
    if (node_get_type(e) == PLUS || node_get_type(e) == MINUS) {
      stack.push_back({cdr(e), node_get_type(e) == PLUS ? positive : !positive});
      stack.push_back({car(e), positive});
      continue;
    }
    node_ptr term = positive ? e : negate(mgr, st, e);
    if (test(mgr, st, term)) {
      passed = build(mgr, st, PLUS, passed, term);
    } else {
      // These addends change sides in the comparison, hence the negation: from der(x) + y = 0 the
      // other side gets -y.
      others = build(mgr, st, PLUS, others, negate(mgr, st, term));
    }
  }
  return Pair_create(passed, others);
}

Pair_ptr brelan_dyn_utils_split_constants(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr expr, BrelanDynTermTest test) {
  std::vector<node_ptr> stack{expr};
  node_ptr variable = Nil;
  node_ptr coefficients = Nil;
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (node_get_type(e) == PLUS) {
      stack.push_back(car(e));
      stack.push_back(cdr(e));
      continue;
    }
    if (node_get_type(e) == MINUS) {
      stack.push_back(car(e));
      stack.push_back(build(mgr, st, UMINUS, cdr(e), Nil));
      continue;
    }
    // A new split for each addend, so that counts do not carry over. Each addend needs exactly one
    // distinct factor, the same one throughout: 2 * next(x) + next(x) gives next(x) with 2 + 1,
    // while next(x) + 5 and next(x) + next(y) give null.
    AddendSplit split(mgr, st, test);
    node_ptr coefficient = Nil;
    if (!split.scan(e, true, &coefficient) || split.factors.size() != 1) return nullptr;
    node_ptr factor = split.factors.begin()->first;
    if (variable != Nil && factor != variable) return nullptr;
    variable = factor;
    coefficients = coefficients == Nil ? coefficient : build(mgr, st, PLUS, coefficients, coefficient);
  }
  if (variable == Nil) return nullptr;
  return Pair_create(variable, coefficients);
}

// A name as coefficient prevents the isolation: in k * der(x) = 3 the term fails the derivative
// test, no addend passes and the result is null.
Pair_ptr brelan_dyn_utils_build_ode(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr pred) {
  return build_isolated(mgr, st, pred, brelan_dyn_utils_term_is_der);
}

// Unlike for an ODE, a name may stand in the coefficient: k * next(x) = 4 gives (next(x), 4 / k).
Pair_ptr brelan_dyn_utils_build_sol(ExprMgr_ptr mgr, SymbTable_ptr st, node_ptr pred) {
  return build_isolated(mgr, st, pred, brelan_dyn_utils_term_is_cont_var_next);
}

// Meant for one addend at a time. A sum at the top ends in error_unreachable_code, so the caller
// takes PLUS and MINUS apart first, as the separation does.
bool brelan_dyn_utils_term_is_der(ExprMgr_ptr, SymbTable_ptr st, node_ptr term) {
  switch (node_get_type(term)) {
    case ATOM:
    case DOT:
    case ARRAY:
    case NEXT:
      return false;
    case BRELAN_DERIVATIVE:
      return is_continuous_var(st, car(term));
    case UMINUS:
    case TIMES:
    case DIVIDE:
      return der_scan(st, term, false) == 1;
    default:
      if (is_number(term)) return false;
      error_unreachable_code();
  }
}

bool brelan_dyn_utils_term_is_cont_var(ExprMgr_ptr, SymbTable_ptr st, node_ptr term) {
  return depends_on_continuous(st, term, false);
}

bool brelan_dyn_utils_term_is_cont_var_next(ExprMgr_ptr, SymbTable_ptr st, node_ptr term) {
  return depends_on_continuous(st, term, true);
}
