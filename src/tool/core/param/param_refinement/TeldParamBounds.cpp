// Bounds of parameter expressions over parameter ranges, and the finite
// forms of iterated formulas and parametric array indexes.
#include "tool/core/param/param_refinement/TeldParamBounds.h"

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/param/TeldParamExprResolver.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// The tool's logger at a verbosity level, when the environment has one.
struct BoundsLog {
  // The key is looked up before the logger is fetched, so an environment without a logger gives a
  // null pointer here, and at() then does nothing. The printer and the options are fetched in
  // either case.
  explicit BoundsLog(MarvoEnv_ptr env)
      : logger(MarvoEnv_has_value(env, TELD_LOGGER_KEY) ? TeldEnv_get_logger(env) : nullptr),
        printer(MarvoEnv_get_wff_printer(env)),
        opts(OptsHandler_get_instance(env)) {}
  // The arguments go on unchecked to a printf-like function, so their types must fit the format: a
  // node_ptr for %N, an int for %d.
  template <typename... Args>
  void at(int level, const char* fmt, Args... args) const {
    if (logger != nullptr) Logger_vnlog(logger, printer, opts, level, fmt, args...);
  }
  Logger_ptr logger;
  MasterPrinter_ptr printer;
  OptsHandler_ptr opts;
};

// A linear expression: sum of coefficient * parameter, plus a constant.
struct BoundsLinear {
  // Keyed by node pointer: a parameter is counted once only if its mentions are the same node,
  // which is why expressions are normalised before they get here.
  std::map<node_ptr, long long> coefficients;
  long long constant = 0;
  // Terms that cancel stay in the map with coefficient 0 (n - n leaves n -> 0). They count as
  // absent here, so that (n - n) * m is still accepted as a linear product.
  bool has_params() const {
    for (const auto& [p, k] : coefficients) {
      if (k != 0) return true;
    }
    return false;
  }
};

// Coefficients stay far below what a long long holds: the values are ints
// and a product is refused once past the int range.
bool bounds_fits(long long v) { return v >= INT_MIN && v <= INT_MAX; }

// Folds e bottom up into coefficients and a constant, or gives nullopt when some part is not
// linear or has no range. 2 * (n + 1) - m becomes {n: 2, m: -1} with constant 2. A nullopt is no
// error: the caller then tries the corners of the ranges instead.
std::optional<BoundsLinear> bounds_linear(hash_ptr ranges, node_ptr e) {
  if (e == Nil) return std::nullopt;
  switch (node_get_type(e)) {
    case NUMBER: {
      BoundsLinear l;
      l.constant = node_get_int(e);
      return l;
    }
    case ATOM:
    case DOT:
    case ARRAY: {
      // The whole name is the key, context and index included. A name without a range has no ends
      // to choose between, so the expression is not treated as linear.
      if (find_assoc(ranges, e) == nullptr) return std::nullopt;
      BoundsLinear l;
      l.coefficients[e] = 1;
      return l;
    }
    case UMINUS: {
      auto a = bounds_linear(ranges, car(e));
      if (!a) return std::nullopt;
      a->constant = -a->constant;
      for (auto& [p, k] : a->coefficients) k = -k;
      return a;
    }
    case PLUS:
    case MINUS: {
      auto a = bounds_linear(ranges, car(e));
      auto b = bounds_linear(ranges, cdr(e));
      if (!a || !b) return std::nullopt;
      const long long sign = node_get_type(e) == PLUS ? 1 : -1;
      a->constant += sign * b->constant;
      // A parameter missing on the left starts at 0 through operator[]: n + n gives 2, and an m
      // met only to the right of a minus gives -1.
      for (const auto& [p, k] : b->coefficients) a->coefficients[p] += sign * k;
      if (!bounds_fits(a->constant)) return std::nullopt;
      return a;
    }
    case TIMES: {
      auto a = bounds_linear(ranges, car(e));
      auto b = bounds_linear(ranges, cdr(e));
      // A product such as n * m or n * n has no single coefficient per parameter, so at least one
      // side must be free of parameters.
      if (!a || !b || (a->has_params() && b->has_params())) return std::nullopt;
      // Puts the constant side in a whichever way the product is written: for (n + 1) * 3 the
      // factor is 3, and the result is 3 for n and 3 for the constant.
      if (a->has_params()) std::swap(a, b);
      // a is the constant factor.
      const long long factor = a->constant;
      b->constant *= factor;
      for (auto& [p, k] : b->coefficients) {
        k *= factor;
        if (!bounds_fits(k)) return std::nullopt;
      }
      if (!bounds_fits(b->constant)) return std::nullopt;
      return b;
    }
    default:
      // Any other operator ends the linear reading of the whole expression, since a nullopt from a
      // part is passed up by the cases above.
      return std::nullopt;
  }
}

// The pair is read without a test, so p must be a key of ranges. Both uses keep to this: the names
// come from bounds_linear, which looks them up first, or from the table's own entries.
int bounds_range_end(hash_ptr ranges, node_ptr p, bool greatest) {
  auto* pair = static_cast<node_ptr>(find_assoc(ranges, p));
  return node_get_int(greatest ? cdr(pair) : car(pair));
}

// v is narrowed to int, so it has to lie in the int range already.
node_ptr bounds_number(NodeMgr_ptr nodes, long long v) {
  return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(static_cast<int>(v)), Nil);
}

// The kinds that stand for one name. The walks below stop at them, as going into car and cdr would
// take a name such as s[n].x apart and rebuild its pieces as if they were formulas.
bool bounds_is_symbol(node_ptr n) {
  if (n == Nil) return false;
  const int kind = node_get_type(n);
  return kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT;
}

// The most values an index is spelt out over, as for the other expansions.
constexpr long long kBoundsMaxIndexValues = 1LL << 20;

}  // namespace

node_ptr TeldParamRefinement_resolve_bounds_with_assoc(TeldComponent_ptr comp, hash_ptr ranges, node_ptr expr,
                                                       bool upper) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const BoundsLog log(env);
  const char* which = upper ? "upper bound" : "lower bound";
  log.at(3, "%s: ", "TeldParamRefinement_resolve_bounds_with_assoc");
  log.at(3, "input value: '%N'\n", expr);
  log.at(3, "calculating %s of '%N'\n", which, expr);
  // Defines are replaced first, so that parameters hidden behind them are seen. The result is
  // normalised because the table is searched by node.
  node_ptr e = teld_param_normal(env, TeldComponent_replace_define_in_expr(comp, expr));

  // The parameters of the table that the expression reads, in the order
  // the table yields them.
  TeldParamHeldSet symbols(TeldNode_get_symbols_in_expr(e, Set_MakeEmpty()));
  std::vector<node_ptr> params;
  for (const auto& [name, pair] : assoc_entries<node_ptr, node_ptr>(ranges)) {
    if (Set_IsMember(symbols.set, name)) params.push_back(name);
  }
  const int n = static_cast<int>(params.size());
  // 1 << 31 would overflow an int, so from 31 parameters on the count is logged as a power.
  if (n < 31) {
    log.at(3, "Found %d combinations\n", 1 << n);
  } else {
    log.at(3, "Found 2^%d combinations\n", n);
  }

  long long extreme = 0;
  if (const auto linear = bounds_linear(ranges, e)) {
    // Exact: each coefficient takes the end of its parameter's range that
    // pushes the sum the asked way.
    extreme = linear->constant;
    for (const auto& [p, k] : linear->coefficients) {
      // With 2 * n - m + 1, n in 1..3 and m in 0..2, the upper bound takes n = 3 and m = 0, giving
      // 7; the lower takes n = 1 and m = 2, giving 1. A positive coefficient takes the end on the
      // asked side, a negative one the opposite end.
      extreme += k * bounds_range_end(ranges, p, (k > 0) == upper);
    }
    // The sum is kept in a long long, so a result outside the int range is noticed here, before
    // bounds_number narrows it.
    if (!bounds_fits(extreme)) {
      Teld_warning_or_error_message(env, false, "Error: the %s of '%N' is beyond the integers.\n", which, expr);
    }
  } else {
    // Not linear: the corners of the box, which are 2^n.
    if (n > TeldParamBounds_kMaxCornerParams) {
      Teld_warning_or_error_message(env, false,
                                    "Error: '%N' is not linear in its parameters and has %d of them, more than the %d "
                                    "whose combinations are tried.\n",
                                    expr, n, TeldParamBounds_kMaxCornerParams);
    }
    ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
    SymbTable_ptr st = MarvoEnv_get_symb_table(env);
    bool first = true;
    // Bit k of j chooses the end for params[k]: with two parameters, j = 1 takes the greatest
    // value of the first and the least of the second. With no parameters there is one round, which
    // just evaluates e.
    for (long long j = 0; j < (1LL << n); ++j) {
      node_ptr corner = e;
      for (int k = 0; k < n; ++k) {
        corner = TeldNode_substitute(nodes, corner, params[k],
                                     bounds_number(nodes, bounds_range_end(ranges, params[k], ((j >> k) & 1) != 0)));
      }
      node_ptr value = ExprMgr_simplify(exprs, st, corner);
      // A corner that is no number has no place in the comparison.
      if (value == Nil || node_get_type(value) != NUMBER) {
        Teld_warning_or_error_message(env, false,
                                      "Error: the %s of '%N' is no number where its parameters take the values of "
                                      "'%N'.\n",
                                      which, expr, corner);
      }
      const long long v = node_get_int(value);
      // The first value is taken whatever it is. Compared with the initial 0, an upper bound over
      // -3 and -5 would come out as 0 instead of -3.
      if (first || (upper ? v > extreme : v < extreme)) extreme = v;
      first = false;
    }
  }
  node_ptr result = bounds_number(nodes, extreme);
  log.at(3, "Found numerical %s bound for '%N': %d\n", upper ? "upper " : "lower", expr, static_cast<int>(extreme));
  log.at(3, "Return value: '%N'\n", result);
  return result;
}

namespace {

// Works from the outside in: an iterated formula is expanded first and the walk then goes on into
// the result. An iterated formula still nested there is thus met with numbers in place of the
// outer index, which its own bounds may read and for which ranges has no entry.
node_ptr bounds_remove_quantifiers(TeldInstantiator_ptr inst, TeldComponent_ptr comp, hash_ptr ranges, node_ptr f) {
  if (f == Nil || node_is_leaf(f) || bounds_is_symbol(f)) return f;
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  if (TeldNode_is_iterative_formula(f)) {
    const int kind = node_get_type(f);
    // The node holds its body in car and CONS(left, right) in cdr, where left relates the lower
    // bound to the index and right relates the index to the upper bound.
    node_ptr body = car(f);
    node_ptr left = car(cdr(f));
    node_ptr right = cdr(cdr(f));
    node_ptr index = cdr(left);
    node_ptr lower = TeldParamRefinement_resolve_bounds_with_assoc(comp, ranges, car(left), false);
    node_ptr upper = TeldParamRefinement_resolve_bounds_with_assoc(comp, ranges, cdr(right), true);
    // Each instance holds only where the range as written holds. The
    // relations keep their kinds: i <= N - 1 over N up to 3 must reach i = 2.
    node_ptr range = NodeMgr_find_node(nodes, AND, left, right);
    node_ptr bound = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, node_get_type(left), lower, index),
                                       NodeMgr_find_node(nodes, node_get_type(right), index, upper));
    node_ptr guarded = Nil;
    // An instance outside the written range must be neutral: true in a conjunction, hence the
    // implication, and false otherwise, hence AND. For 0 <= i < n with n in 1..3 the instances are
    // i = 0, 1, 2; at n = 1 the one for i = 2 reads (0 <= 2 & 2 < 1) -> body, which is true.
    if (kind == TELD_BIG_AND) {
      guarded = NodeMgr_find_node(nodes, IMPLIES, range, body);
    } else if (body != Nil && node_get_type(body) == CONS) {
      // count's arguments, each guarded.
      std::vector<node_ptr> args;
      for (node_ptr l = body; l != Nil; l = cdr(l)) args.push_back(NodeMgr_find_node(nodes, AND, range, car(l)));
      // Built from the last argument back, since a CONS list grows at its head; this keeps the
      // arguments in their order.
      for (auto it = args.rbegin(); it != args.rend(); ++it) guarded = NodeMgr_find_node(nodes, CONS, *it, guarded);
    } else {
      guarded = NodeMgr_find_node(nodes, AND, range, body);
    }
    node_ptr finite = NodeMgr_find_node(nodes, kind, guarded, bound);
    f = TeldParamExprResolver_resolve_iterative_node(inst, comp, finite);
    f = ExprMgr_simplify(exprs, st, f);
    // The simplified expansion can be a constant or a single name, which has no parts to walk
    // into.
    if (f == Nil || node_is_leaf(f) || bounds_is_symbol(f)) return f;
  }
  node_ptr r = bounds_remove_quantifiers(inst, comp, ranges, cdr(f));
  node_ptr l = bounds_remove_quantifiers(inst, comp, ranges, car(f));
  // An untouched subtree is returned as the same node, so callers can compare pointers to see
  // whether anything changed.
  if (l == car(f) && r == cdr(f)) return f;
  return NodeMgr_find_node(nodes, node_get_type(f), l, r);
}

}  // namespace

node_ptr remove_quantifiers_using_bounds(TeldInstantiator_ptr inst, TeldComponent_ptr comp, hash_ptr ranges,
                                         node_ptr formula) {
  const BoundsLog log(TeldComponent_get_environment(comp));
  log.at(3, "%s: ", "remove_quantifiers_using_bounds");
  log.at(3, "input value: '%N'\n", formula);
  node_ptr result = bounds_remove_quantifiers(inst, comp, ranges, formula);
  log.at(3, "Return value: '%N'\n", result);
  return result;
}

node_ptr remove_params_from_index_var(TeldInstantiator_ptr, TeldComponent_ptr comp, hash_ptr ranges, node_ptr element,
                                      node_ptr symbol, bool to_elements) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  const BoundsLog log(env);
  log.at(3, "%s: ", "remove_params_from_index_var");
  log.at(3, "input values: array_var= '%N', orig_symb='%N'\n", element, symbol);
  // An index that simplifies to a number leaves the symbol as it is. The same node comes back, and
  // the caller's r != q test then skips the substitution.
  node_ptr index = ExprMgr_simplify(exprs, st, cdr(element));
  if (index != Nil && node_get_type(index) == NUMBER) {
    log.at(3, "Return value: '%N'\n", symbol);
    return symbol;
  }
  int lo = node_get_int(TeldParamRefinement_resolve_bounds_with_assoc(comp, ranges, index, false));
  int hi = node_get_int(TeldParamRefinement_resolve_bounds_with_assoc(comp, ranges, index, true));
  // An element of a SUB array lies in 0 .. size - 1: beyond them (s[i -
  // 1].y under 1 <= i < n, written for i = n - 1 at n = 1) the term is
  // read as the first element rather than as one that does not exist.
  if (to_elements && TeldComponent_is_subcomponent_array(comp, car(element))) {
    // Clamping happens before the chain is built: with a size of n in 1..3 the last element is 2,
    // so an index reaching -1..5 is spelt out over 0..2.
    lo = std::max(lo, 0);
    node_ptr size = TeldComponent_get_sub_array_size_node(comp, car(element));
    if (size != Nil) {
      hi = std::min(hi, node_get_int(TeldParamRefinement_resolve_bounds_with_assoc(comp, ranges, size, true)) - 1);
    }
  }
  // The clamps can empty the range as well: an index of 2..4 into an array of size 2 leaves lo = 2
  // and hi = 1.
  if (hi < lo) {
    Teld_warning_or_error_message(env, false, "Error: index '%N' of '%N' is out of range: it takes no value.\n", index,
                                  element);
  }
  // Widened before the subtraction, because the distance between two ints may not fit in an int.
  if (static_cast<long long>(hi) - lo + 1 > kBoundsMaxIndexValues) {
    Teld_warning_or_error_message(env, false,
                                  "Error: index '%N' of '%N' takes %lld values, more than the %lld allowed.\n", index,
                                  element, static_cast<long long>(hi) - lo + 1, kBoundsMaxIndexValues);
  }
  // Replaces the element inside the symbol, which may be longer than it: for element s[n] and
  // symbol s[n].y, the value 2 gives s[2].y.
  auto with = [&](int v) {
    return TeldNode_substitute(nodes, symbol, element,
                               NodeMgr_find_node(nodes, ARRAY, car(element), bounds_number(nodes, v)));
  };
  // The last value is tested first.
  node_ptr result = with(lo);
  // Each round wraps the chain so far. For x[n] with n in 1..3 the result is n = 3 ? x[3] : (n = 2
  // ? x[2] : x[1]). The least value carries no test, so it also stands for index values outside
  // lo..hi.
  for (int v = lo + 1; v <= hi; ++v) {
    result = ExprMgr_ite(exprs, ExprMgr_equal(exprs, bounds_number(nodes, v), index, st), with(v), result, st);
  }
  log.at(3, "Return value: '%N'\n", result);
  return result;
}

node_ptr remove_parameters_from_index_variables(TeldInstantiator_ptr inst, TeldComponent_ptr comp, hash_ptr ranges,
                                                node_ptr formula, bool to_elements) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const BoundsLog log(env);
  log.at(3, "%s: ", "remove_parameters_from_index_variables");
  log.at(3, "input value: '%N'\n", formula);
  node_ptr d = formula;
  TeldParamHeldSet symbols(TeldNode_get_symbols_in_expr(formula, Set_MakeEmpty()));
  // The symbols are collected once from the formula as given, while the replacements gather in d,
  // so the set being walked does not change under the iterator.
  for (Set_Iterator_t it = Set_GetFirstIter(symbols.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* q = static_cast<node_ptr>(Set_GetMember(symbols.set, it));
    node_ptr r = q;
    node_ptr context = node_get_type(q) == DOT || node_get_type(q) == ARRAY ? TeldNode_pop_context(env, q) : Nil;
    if (context != Nil && node_get_type(context) == ARRAY) {
      r = remove_params_from_index_var(inst, comp, ranges, context, q, to_elements);
      // Spelt out over the context's index, each branch holds the symbol
      // with a number there, whose own index is taken in its turn.
      if (!bounds_is_symbol(r)) {
        r = remove_parameters_from_index_variables(inst, comp, ranges, r, to_elements);
      } else if (node_get_type(q) == ARRAY) {
        r = remove_params_from_index_var(inst, comp, ranges, q, r, to_elements);
      }
    } else if (node_get_type(q) == ARRAY) {
      // Its own index (x[N], or sub.p[N] of a plain subcomponent, which
      // the engines would otherwise meet with a parameter in it).
      r = remove_params_from_index_var(inst, comp, ranges, q, q, to_elements);
    }
    if (r != q) d = TeldNode_substitute(nodes, d, q, r);
  }
  log.at(3, "Return value: '%N'\n", d);
  return d;
}
