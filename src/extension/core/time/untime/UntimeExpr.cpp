// The untiming walker: timed operators of a source expression rewritten
// into LTL over `time`, `__delta`, `__is_timed_trans` and `__iota` of the
// discretised environment, with its monitor variables, and the untiming of
// single expressions and of properties.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <utility>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/psynth/PSynthWalkers.h"
#include "extension/core/time/untime/ClockAnalyses.h"
#include "extension/core/time/untime/TranslateUntime_private.h"

UntimeCmpsScope::UntimeCmpsScope(cmp_struct* record) : held(cmps) { cmps = record; }
UntimeCmpsScope::~UntimeCmpsScope() { cmps = held; }

namespace {

MarvoEnv_ptr src_env(UntimeWalker* w) { return EnvObject_get_environment(ENV_OBJECT(w->translation)); }
MarvoEnv_ptr dst_env(UntimeWalker* w) { return w->translation->disc_env; }
ExprMgr_ptr dem(UntimeWalker* w) { return MarvoEnv_get_expr_mgr(dst_env(w)); }
ExprMgr_ptr sem(UntimeWalker* w) { return MarvoEnv_get_expr_mgr(src_env(w)); }
SymbTable_ptr dst_st(UntimeWalker* w) { return MarvoEnv_get_symb_table(dst_env(w)); }
SymbTable_ptr src_st(UntimeWalker* w) { return MarvoEnv_get_symb_table(src_env(w)); }
ErrorMgr_ptr errmgr(UntimeWalker* w) { return MarvoEnv_get_error_mgr(src_env(w)); }

node_ptr dnode(UntimeWalker* w, int kind, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(dst_env(w)), kind, a, b);
}
node_ptr snode(UntimeWalker* w, int kind, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(src_env(w)), kind, a, b);
}

// The flattened name of a monitor variable of the discretised
// environment: the prefix and the printed expression. The core printer does
// not know the time_until and time_since nodes, so they are spelled here
// around their printed operand.
node_ptr monitor_name(UntimeWalker* w, node_ptr expr, const char* prefix) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(src_env(w));
  if (expr != Nil && (node_get_type(expr) == TIME_UNTIL || node_get_type(expr) == TIME_SINCE)) {
    char* printed = sprint_node(printer, car(expr));
    std::string text = printed != nullptr ? printed : "";
    MMfree(printed);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    const char* op = node_get_type(expr) == TIME_UNTIL ? "time_until(" : "time_since(";
    return dnode(
        w, DOT, Nil,
        sym_intern(dst_env(w), (std::string(prefix) + op + translate_util_symbol_text(text) + ")__\"").c_str()));
  }
  return dnode(w, DOT, Nil, translate_util_symbol_from_expr(dst_env(w), expr, prefix, printer));
}

bool is_comparison(int kind) {
  return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE;
}
bool is_marker(node_ptr n) {
  if (n == Nil) return false;
  const int k = node_get_type(n);
  return k == PSYNTH_MONOPOS || k == PSYNTH_MONONEG || k == PSYNTH_MONONONE;
}
bool is_time_like(node_ptr n) {
  if (n == Nil) return false;
  const int k = node_get_type(n);
  return k == TIME || ((k == AT_NEXT || k == AT_LAST) && car(n) != Nil && node_get_type(car(n)) == TIME);
}
bool is_time_at(node_ptr n) { return n != Nil && (node_get_type(n) == TIME_UNTIL || node_get_type(n) == TIME_SINCE); }
bool is_zero(node_ptr n) { return n != Nil && node_get_type(n) == NUMBER && node_get_int(n) == 0; }
bool is_plus_infinity(node_ptr n) { return n != Nil && node_get_type(n) == PLUS_INFINITY; }

// The untimed form of a visited child; a child the walk did not visit is
// ported as it is.
node_ptr t(UntimeWalker* w, node_ptr n) {
  if (n == Nil) return Nil;
  node_ptr r = static_cast<node_ptr>(find_assoc(w->memo, n));
  return r != Nil ? r : E2E_port_node(src_env(w), dst_env(w), n);
}

void record(PairVector_ptr list, node_ptr first, node_ptr second) { PairVector_push(list, Pair_create(first, second)); }

void conjoin_threshold(UntimeWalker* w, node_ptr c) {
  node_ptr gt = ExprMgr_gt(dem(w), w->translation->time_var, c);
  w->threshold = w->threshold == Nil ? gt : ExprMgr_and(dem(w), w->threshold, gt);
}

// Untimes a formula built in the middle of a walk with a clone that shares
// the lists and the memo and starts from a copy of the accumulator.
node_ptr untime_by_clone(UntimeWalker* w, node_ptr expr) {
  UntimeWalker clone;
  base_node_walker_init(BASE_NODE_WALKER(&clone), dst_env(w), "untime expression walker clone");
  BASE_NODE_WALKER(&clone)->get_children_code = get_children_code;
  BASE_NODE_WALKER(&clone)->visit = visit_untime_expression;
  clone.translation = w->translation;
  clone.layer = w->layer;
  clone.threshold = w->threshold;
  clone.comparisons = w->comparisons;
  clone.time_at = w->time_at;
  clone.lemmas = w->lemmas;
  clone.responses = w->responses;
  clone.memo = w->memo;
  clone.owner = false;
  struct Release {
    UntimeWalker* c;
    ~Release() { base_node_walker_deinit(BASE_NODE_WALKER(c)); }
  } release{&clone};
  return untime_expression_walker_untime(&clone, expr);
}

// Whether the other side of a time comparison stays constant while time
// passes: no clock in it, no non-continuous variable under it.
bool is_time_constant(UntimeWalker* w, node_ptr other) {
  if (tavox_has_clock_subexpr(src_st(w), other)) return false;
  Set_t deps = Formula_GetDependencies(src_st(w), other, Nil);
  bool ok = true;
  Set_Iterator_t it;
  SET_FOREACH(deps, it) {
    ok = ok && !SymbTable_is_var_non_continuous(src_st(w), static_cast<node_ptr>(Set_GetMember(deps, it)));
  }
  Set_ReleaseSet(deps);
  return ok;
}

// Whether every integer or real variable under other is frozen.
bool infinite_deps_frozen(UntimeWalker* w, node_ptr other) {
  Set_t deps = Formula_GetDependencies(src_st(w), other, Nil);
  bool ok = true;
  Set_Iterator_t it;
  SET_FOREACH(deps, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
    if (!SymbTable_is_symbol_var(src_st(w), v) || SymbTable_is_var_finite(src_st(w), v)) continue;
    ok = ok && SymbTable_is_symbol_frozen_var(src_st(w), v);
  }
  Set_ReleaseSet(deps);
  return ok;
}

node_ptr untime_comparison(UntimeWalker* w, node_ptr node) {
  node_ptr l = car(node);
  node_ptr r = cdr(node);
  if (is_time_like(l) || is_time_like(r)) {
    node_ptr other = is_time_like(l) ? r : l;
    if (!is_time_constant(w, other)) {
      ErrorMgr_rpterr_node(errmgr(w), node,
                           "Error: `time` can be compared only to expressions that are constant with respect to "
                           "time\n");
    }
    node_ptr c = t(w, other);
    record(w->comparisons, w->translation->time_var, c);
    if (infinite_deps_frozen(w, other)) conjoin_threshold(w, c);
  } else if (is_time_at(l) || is_time_at(r)) {
    node_ptr op = is_time_at(l) ? l : r;
    node_ptr other = op == l ? r : l;
    if (!is_time_constant(w, other)) {
      ErrorMgr_rpterr_node(errmgr(w), node,
                           "Error: `time_until` and `time_since` can be compared only to expressions that are "
                           "constant with respect to time\n");
    }
    node_ptr x = t(w, op);
    node_ptr c = t(w, other);
    // The untimed time_until is -r: the pair holds r itself.
    if (node_get_type(op) == TIME_UNTIL) {
      record(w->comparisons, car(x), ExprMgr_unary_minus(dem(w), c));
    } else {
      record(w->comparisons, x, c);
    }
  }
  return dnode(w, node_get_type(node), t(w, l), t(w, r));
}

// Declares a monitor variable of the walker's layer unless the discretised
// table has it; true when it is new. Without a layer nothing is declared.
bool declare_monitor(UntimeWalker* w, node_ptr name, SymbType_ptr type, bool* needs_layer) {
  if (SymbTable_is_symbol_declared(dst_st(w), name)) return false;
  if (w->layer == nullptr) {
    *needs_layer = true;
    return false;
  }
  SymbLayer_declare_state_var(w->layer, name, type);
  return true;
}

// Whether a source expression holds a temporal operator, each shared
// node looked at once.
bool untime_is_temporal(node_ptr root) {
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{root};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_leaf(n) || !seen.insert(n).second) continue;
    const int kind = node_get_type(n);
    if (kind == DOT || kind == ATOM || kind == ARRAY || kind == BIT) continue;
    if (Node_is_temporal_op(n) || kind == RELEASES || kind == TRIGGERED || kind == X_TILDE || kind == Y_TILDE) {
      return true;
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

// The untimed form of an operand its rule reads twice: itself where it is
// propositional, else a monitor variable that equals it at every step
// (its constraint, G (v <-> operand), goes with the others).
node_ptr untime_read_twice(UntimeWalker* w, node_ptr operand) {
  node_ptr untimed = t(w, operand);
  if (!untime_is_temporal(operand)) return untimed;
  node_ptr v = monitor_name(w, operand, "\"__untimed_");
  bool needs_layer = false;
  const bool made = declare_monitor(w, v, SymbTablePkg_boolean_type(dst_env(w)), &needs_layer);
  // Without a layer to declare it in, the operand stays as it is.
  if (!made && needs_layer) return untimed;
  // Also where an earlier property declared it: the constraint goes with
  // each property that reads the monitor.
  record(w->time_at, v, ExprMgr_iff(dem(w), v, untimed));
  return v;
}

node_ptr untime_at_next(UntimeWalker* w, node_ptr node) {
  const bool next = node_get_type(node) == AT_NEXT;
  const int step = next ? OP_NEXT : OP_PREC;
  ExprMgr_ptr em = dem(w);
  node_ptr iota = w->translation->iota_var;
  node_ptr a = t(w, car(node));
  node_ptr b = t(w, cdr(node));
  node_ptr point_b = ExprMgr_and(em, ExprMgr_not(em, iota), b);
  node_ptr wv = ExprMgr_or(em, point_b, dnode(w, step, point_b, Nil));
  node_ptr v = monitor_name(w, cdr(node), "\"__at_trigger_");
  bool needs_layer = false;
  if (declare_monitor(w, v, SymbTablePkg_boolean_type(dst_env(w)), &needs_layer)) {
    record(w->time_at, v, ExprMgr_iff(em, v, wv));
  } else if (needs_layer) {
    record(w->time_at, v, Nil);
  }
  node_ptr later = dnode(w, node_get_type(node), a, ExprMgr_or(em, b, dnode(w, step, point_b, Nil)));
  return ExprMgr_ite(em, v, a, later, dst_st(w));
}

// The interval's bound in the discretised environment: lo of [lo, +oo),
// max(0, up) of [0, up].
node_ptr interval_bound(UntimeWalker* w, node_ptr interval) {
  if (is_plus_infinity(cdr(interval))) return t(w, car(interval));
  node_ptr up = cdr(interval);
  if (up != Nil && node_get_type(up) == NUMBER)
    return ExprMgr_number(dem(w), node_get_int(up) < 0 ? 0 : node_get_int(up));
  return ExprMgr_max(dem(w), ExprMgr_number(dem(w), 0), t(w, up), dst_st(w));
}

// The comparisons keep the distance to p on one side of the bound over
// each interval, read at the interval's ends; but at an instant where p
// holds the monitor tells the distance to the next p after it, not the 0
// the interval's end reaches. An interval that ends (begins) at such an
// instant and lies at the bound or more from it at its sample would cross
// the bound inside (the operator would change its value within it): it is
// refused, and the run splits the interval instead.
void refuse_crossing(UntimeWalker* w, node_ptr monitor, node_ptr tp, node_ptr bound, bool future) {
  ExprMgr_ptr de = dem(w);
  node_ptr iota = w->translation->iota_var;
  node_ptr step_to_p = dnode(w, future ? OP_NEXT : OP_PREC, ExprMgr_and(de, iota, tp), Nil);
  node_ptr far = future ? dnode(w, LE, monitor, ExprMgr_unary_minus(de, bound)) : dnode(w, GE, monitor, bound);
  node_ptr crossing = ExprMgr_and(de, ExprMgr_and(de, ExprMgr_not(de, iota), far), step_to_p);
  node_ptr positive = ExprMgr_gt(de, bound, ExprMgr_number(de, 0));
  record(w->time_at, monitor, ExprMgr_implies(de, positive, ExprMgr_not(de, crossing)));
}

node_ptr untime_bounded(UntimeWalker* w, node_ptr node) {
  const int kind = node_get_type(node);
  const bool binary = kind == BOUNDED_U || kind == BOUNDED_S;
  node_ptr interval = cdr(node);
  if (interval == Nil) return dnode(w, kind, t(w, car(node)), Nil);
  ExprMgr_ptr se = sem(w);
  ExprMgr_ptr de = dem(w);
  const bool open = is_plus_infinity(cdr(interval));
  if (!(is_zero(car(interval)) || open)) {
    ErrorMgr_rpterr_node(errmgr(w), node, "Unsupported bounded operator: ");
  }
  if (is_zero(car(interval)) && open) {
    // [0, +oo) is no interval at all.
    return binary ? t(w, car(node)) : dnode(w, kind, t(w, car(node)), Nil);
  }
  if (kind == OP_GLOBAL || kind == OP_HISTORICAL) {
    const int dual = kind == OP_GLOBAL ? OP_FUTURE : OP_ONCE;
    return untime_by_clone(w, ExprMgr_not(se, snode(w, dual, ExprMgr_not(se, car(node)), interval)));
  }
  const bool future = kind == OP_FUTURE || kind == BOUNDED_U;
  node_ptr a = binary ? car(car(node)) : ExprMgr_true(se);
  node_ptr p = binary ? cdr(car(node)) : car(node);
  const bool a_true = !binary || ExprMgr_is_true(se, a);
  node_ptr bound = interval_bound(w, interval);
  node_ptr not_p = ExprMgr_not(se, p);
  node_ptr a_not_p = ExprMgr_and(se, a, not_p);
  const int plain = future ? UNTIL : SINCE;
  if (!open && future && a_true) {
    // The general form below gives p | (U1 & r <= c) | (U2 & r < c) here,
    // where U1 says that the first p ahead comes with iota and U2 that it
    // comes without iota, or with iota and right before a step into p
    // without it: U1 | U2 is F p. So F [0, c] p is
    // p | (F p & (r < c | (r <= c & W))), with W the weak form of U1 ("no
    // first p ahead without iota", F p holding its eventuality). F p and W
    // are the same for every bound on p, and no until reads the next state
    // in its target any more (measured: three stages of bounded responses
    // check five times faster, with three tableau variables less).
    node_ptr r = untime_by_clone(w, snode(w, TIME_UNTIL, p, Nil));
    node_ptr tp = t(w, p);
    node_ptr no_iota = ExprMgr_not(de, w->translation->iota_var);
    node_ptr first_without =
        dnode(w, UNTIL, ExprMgr_or(de, ExprMgr_not(de, tp), no_iota), ExprMgr_and(de, tp, no_iota));
    node_ptr in_time =
        ExprMgr_or(de, dnode(w, LT, r, bound), ExprMgr_and(de, dnode(w, LE, r, bound), ExprMgr_not(de, first_without)));
    record(w->comparisons, car(r), ExprMgr_unary_minus(de, bound));
    refuse_crossing(w, car(r), tp, bound, true);
    node_ptr response = ExprMgr_or(de, tp, ExprMgr_and(de, dnode(w, OP_FUTURE, tp, Nil), in_time));
    // A constant target folds the response into a constant, no response.
    if (!ExprMgr_is_true(de, tp) && !ExprMgr_is_false(de, tp)) {
      record(w->responses, response, dnode(w, CONS, tp, dnode(w, CONS, r, bound)));
    }
    return response;
  }
  if (!open) {
    node_ptr r = untime_by_clone(w, snode(w, future ? TIME_UNTIL : TIME_SINCE, p, Nil));
    node_ptr m1 = untime_by_clone(w, snode(w, plain, a_not_p, p));
    node_ptr inner = snode(w, future ? X_TILDE : Y_TILDE, ExprMgr_and(se, a, p), Nil);
    node_ptr m2 = untime_by_clone(w, snode(w, plain, a_not_p, ExprMgr_and(se, a, inner)));
    node_ptr within = ExprMgr_and(de, m1, dnode(w, LE, r, bound));
    node_ptr before = ExprMgr_and(de, m2, dnode(w, LT, r, bound));
    node_ptr monitor = future ? car(r) : r;
    if (future) {
      record(w->comparisons, monitor, ExprMgr_unary_minus(de, bound));
    } else {
      record(w->comparisons, monitor, bound);
    }
    node_ptr tp = t(w, p);
    refuse_crossing(w, monitor, tp, bound, future);
    return ExprMgr_or(de, tp, ExprMgr_or(de, within, before));
  }
  node_ptr lo = car(interval);
  node_ptr zero_zero = snode(w, TWODOTS, ExprMgr_number(se, 0), ExprMgr_number(se, 0));
  node_ptr up_to_lo = snode(w, TWODOTS, ExprMgr_number(se, 0), lo);
  node_ptr phi = binary ? car(node) : snode(w, future ? OP_FUTURE : OP_ONCE, p, Nil);
  node_ptr beta = ExprMgr_true(se);
  node_ptr psi = ExprMgr_true(se);
  if (!a_true) {
    node_ptr not_a = ExprMgr_not(se, a);
    node_ptr at_once = snode(w, future ? OP_ONCE : OP_FUTURE, not_a, zero_zero);
    beta = ExprMgr_not(se, ExprMgr_or(se, snode(w, future ? OP_PREC : OP_NEXT, at_once, Nil),
                                      snode(w, future ? Y_TILDE : X_TILDE, at_once, Nil)));
    node_ptr always = snode(w, future ? OP_GLOBAL : OP_HISTORICAL, a, Nil);
    node_ptr since = snode(w, GE, snode(w, future ? TIME_UNTIL : TIME_SINCE, not_a, Nil), lo);
    psi = ExprMgr_or(se, always, ExprMgr_and(se, a, since));
  }
  node_ptr held = snode(w, future ? OP_ONCE : OP_FUTURE, ExprMgr_and(se, beta, phi), zero_zero);
  node_ptr ta = untime_by_clone(w, ExprMgr_and(se, psi, snode(w, future ? OP_GLOBAL : OP_HISTORICAL, held, up_to_lo)));
  node_ptr tp = binary ? t(w, car(node)) : dnode(w, future ? OP_FUTURE : OP_ONCE, t(w, p), Nil);
  node_ptr zero = ExprMgr_number(de, 0);
  node_ptr positive = ExprMgr_gt(de, bound, zero);
  node_ptr none = ExprMgr_le(de, bound, zero, dst_st(w));
  if (future) return ExprMgr_and(de, ExprMgr_implies(de, positive, ta), ExprMgr_implies(de, none, tp));
  node_ptr time = w->translation->time_var;
  record(w->comparisons, time, bound);
  conjoin_threshold(w, bound);
  return ExprMgr_and(de, ExprMgr_implies(de, positive, ExprMgr_and(de, dnode(w, GE, time, bound), ta)),
                     ExprMgr_implies(de, none, tp));
}

bool is_event_clock(node_ptr n) {
  return n != Nil && (node_get_type(n) == HRELTL_TIME_UNTIL || node_get_type(n) == HRELTL_TIME_SINCE);
}

// A contract's relation over time_until(e) or time_since(e) means what it
// means over hybrid time: at an occurrence of e, time_until counts that
// occurrence (0) and time_since measures from the one before; where there
// is no such occurrence (after the last e, before the first) the relation
// is false. The monitors of the model language's operators measure from
// the occurrence after (before) the current one and are free where there
// is none, so the relation is untimed over them and guarded: time_since
// by an occurrence strictly before, time_until by 0 at an occurrence and
// by an occurrence ahead elsewhere. Null for any other node.
//
// The monitor of time_until falls to 0 inside an interval that ends at an
// occurrence, while at the occurrence it tells the distance to the next
// one: an interval whose sample lies at the relation's constant or further
// from the occurrence would take one value of the relation where it
// changes inside. Such an interval is refused, so that the run splits it
// at the constant. time_since needs no such refusal: an occurrence is
// followed by a discrete step, so the interval after it starts at an
// instant whose monitor reads 0.
node_ptr untime_event_clock_relation(UntimeWalker* w, node_ptr node) {
  const int kind = node_get_type(node);
  if (!is_comparison(kind)) return Nil;
  node_ptr l = car(node);
  node_ptr r = cdr(node);
  const bool left = is_event_clock(l);
  if (!left && !is_event_clock(r)) return Nil;
  node_ptr op = left ? l : r;
  const bool until = node_get_type(op) == HRELTL_TIME_UNTIL;
  auto over = [&](node_ptr side) { return left ? snode(w, kind, side, r) : snode(w, kind, l, side); };
  node_ptr clock = snode(w, until ? TIME_UNTIL : TIME_SINCE, car(op), Nil);
  node_ptr measured = untime_by_clone(w, over(clock));
  node_ptr p = untime_by_clone(w, car(op));
  ExprMgr_ptr de = dem(w);
  if (!until) return ExprMgr_and(de, dnode(w, OP_PREC, dnode(w, OP_ONCE, p, Nil), Nil), measured);
  // The untimed time_until is -r (see visit_untime_time_at): r is the monitor.
  node_ptr monitor = car(untime_by_clone(w, clock));
  node_ptr bound = untime_by_clone(w, left ? r : l);
  refuse_crossing(w, monitor, p, bound, true);
  node_ptr at_zero = untime_by_clone(w, over(ExprMgr_number(sem(w), 0)));
  node_ptr ahead = ExprMgr_and(de, dnode(w, OP_FUTURE, p, Nil), measured);
  return ExprMgr_or(de, ExprMgr_and(de, p, at_zero), ExprMgr_and(de, ExprMgr_not(de, p), ahead));
}

// Checks on the direct operands of a node before its children are walked.
void check_operands(UntimeWalker* w, node_ptr node) {
  const int kind = node_get_type(node);
  if (is_comparison(kind) || is_marker(node)) return;
  const int code = BASE_NODE_WALKER(w)->get_children_code(node);
  node_ptr operands[2] = {(code & BASE_NODE_WALKER_LEFT) != 0 ? car(node) : Nil,
                          (code & BASE_NODE_WALKER_RIGHT) != 0 ? cdr(node) : Nil};
  for (node_ptr o : operands) {
    if (o == Nil) continue;
    if (kind != TIME && kind != AT_NEXT && kind != AT_LAST && is_time_like(o)) {
      ErrorMgr_rpterr_node(errmgr(w), node,
                           "Error: usage of builtin `time` allowed only as operand of: `<`, `>`, `<=`, `>=`, `=`, "
                           "`!=` and as first operand of `@F~`, `@O~` only in comparisons\n");
    }
    if (kind != TIME_UNTIL && kind != TIME_SINCE && is_time_at(o)) {
      ErrorMgr_rpterr_node(errmgr(w), node,
                           "Error: usage of LTL operator `%s` allowed only as operand of: `<`, `>`, `<=`, `>=`, "
                           "`=`, `!=`\n",
                           node_get_type(o) == TIME_UNTIL ? "time_until" : "time_since");
    }
  }
}

node_ptr untime_node(UntimeWalker* w, node_ptr node) {
  ExprMgr_ptr em = dem(w);
  TranslateUntime_ptr tr = w->translation;
  const int kind = node_get_type(node);
  node_ptr iota = tr->iota_var;
  node_ptr timed = tr->is_timed_var;
  switch (kind) {
    case AND:
      return ExprMgr_and_nil(em, t(w, car(node)), t(w, cdr(node)));
    case OR:
      return ExprMgr_or_nil(em, t(w, car(node)), t(w, cdr(node)));
    case SINCE:
    case UNTIL: {
      // Both operands are read twice: one that holds a temporal operator
      // (an until nested in another) is named by a monitor, or each level
      // of a nesting would double the formula.
      node_ptr a = untime_read_twice(w, car(node));
      node_ptr b = untime_read_twice(w, cdr(node));
      return ExprMgr_or(em, b, dnode(w, kind, a, ExprMgr_and(em, b, ExprMgr_or(em, a, iota))));
    }
    case OP_NEXT:
      return ExprMgr_and(em, dnode(w, OP_NEXT, t(w, car(node)), Nil), ExprMgr_not(em, timed));
    case OP_PREC:
    case OP_NOTPRECNOT:
      if (cdr(node) != Nil) break;
      return dnode(w, kind, ExprMgr_and(em, t(w, car(node)), ExprMgr_not(em, timed)), Nil);
    case X_TILDE:
    case Y_TILDE: {
      node_ptr point = ExprMgr_and(em, ExprMgr_not(em, iota), t(w, car(node)));
      return ExprMgr_or(em, point, dnode(w, kind == X_TILDE ? OP_NEXT : OP_PREC, point, Nil));
    }
    case TIME:
      return tr->time_var;
    case TIME_UNTIL:
    case TIME_SINCE:
      return visit_untime_time_at(w, node);
    case AT_NEXT:
    case AT_LAST:
      return untime_at_next(w, node);
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE:
    case BOUNDED_U:
    case BOUNDED_S:
      return untime_bounded(w, node);
    case CLOCK:
      return E2E_port_node(src_env(w), dst_env(w), node);
    default:
      if (is_comparison(kind)) return untime_comparison(w, node);
      break;
  }
  const int code = BASE_NODE_WALKER(w)->get_children_code(node);
  if (code == BASE_NODE_WALKER_NO_CHILD) return E2E_port_node(src_env(w), dst_env(w), node);
  node_ptr l = (code & BASE_NODE_WALKER_LEFT) != 0 ? t(w, car(node)) : E2E_port_node(src_env(w), dst_env(w), car(node));
  node_ptr r =
      (code & BASE_NODE_WALKER_RIGHT) != 0 ? t(w, cdr(node)) : E2E_port_node(src_env(w), dst_env(w), cdr(node));
  return dnode(w, kind, l, r);
}

}  // namespace

int visit_untime_expression(BaseNodeWalker_ptr walker, node_ptr node, int phase) {
  UntimeWalker* w = reinterpret_cast<UntimeWalker*>(walker);
  if (node == Nil) return BASE_NODE_WALKER_CONTINUE;
  if (phase == BASE_NODE_WALKER_PRE_VISIT) {
    if (find_assoc(w->memo, node) != Nil) return BASE_NODE_WALKER_SKIP;
    // A contract's event clocks are untimed with their relation, which
    // leaves their nodes unwalked.
    if (node_ptr relation = untime_event_clock_relation(w, node)) {
      insert_assoc(w->memo, node, relation);
      return BASE_NODE_WALKER_SKIP;
    }
    check_operands(w, node);
    return BASE_NODE_WALKER_CONTINUE;
  }
  if (find_assoc(w->memo, node) == Nil) insert_assoc(w->memo, node, untime_node(w, node));
  return BASE_NODE_WALKER_CONTINUE;
}

node_ptr visit_untime_time_at(UntimeWalker* w, node_ptr node) {
  node_ptr found = static_cast<node_ptr>(find_assoc(w->memo, node));
  if (found != Nil) return found;
  TranslateUntime_ptr tr = w->translation;
  ExprMgr_ptr em = dem(w);
  SymbTable_ptr st = dst_st(w);
  const bool until = node_get_type(node) == TIME_UNTIL;
  node_ptr p = t(w, car(node));
  node_ptr r = monitor_name(w, node, "\"__time_at_");
  bool needs_layer = false;
  if (declare_monitor(w, r, tr->clock_type, &needs_layer)) {
    tr->untiming_symbols = Set_AddMember(tr->untiming_symbols, r);
    node_ptr iota = tr->iota_var;
    node_ptr delta = tr->delta_var;
    auto X = [&](node_ptr e) { return dnode(w, OP_NEXT, e, Nil); };
    node_ptr not_iota = ExprMgr_not(em, iota);
    node_ptr not_p = ExprMgr_not(em, p);
    node_ptr next_r = ExprMgr_next(em, r, st);
    node_ptr grow = ExprMgr_equal(em, next_r, ExprMgr_plus(em, r, delta), st);
    node_ptr at_point = ExprMgr_or(em, ExprMgr_and(em, not_iota, p), ExprMgr_and(em, X(not_iota), X(p)));
    node_ptr c1, c2, c3;
    if (until) {
      c1 = ExprMgr_implies(em, at_point, ExprMgr_equal(em, r, ExprMgr_number(em, 0), st));
      c2 = ExprMgr_implies(em, ExprMgr_and(em, ExprMgr_and(em, ExprMgr_or(em, iota, not_p), X(iota)), X(p)),
                           ExprMgr_equal(em, r, ExprMgr_unary_minus(em, delta), st));
      c3 = ExprMgr_implies(em, ExprMgr_and(em, ExprMgr_or(em, iota, not_p), X(not_p)), grow);
      // r > 0 says that p never comes again: then p is false at the next
      // state and r is above 0 there too. c1 and c2 refute p at the next
      // state (they make r 0 or -delta), c1 and c3 give r + delta next, and
      // delta is never negative. The step follows from c1..c3 alone, but
      // the lasso search finds it only by long case splits.
      node_ptr never = ExprMgr_gt(em, r, ExprMgr_number(em, 0));
      record(w->lemmas, r, ExprMgr_implies(em, never, X(ExprMgr_and(em, not_p, never))));
    } else {
      node_ptr leaving = ExprMgr_or(em, X(iota), X(not_p));
      c1 = ExprMgr_implies(em, at_point, ExprMgr_equal(em, next_r, ExprMgr_number(em, 0), st));
      c2 =
          ExprMgr_implies(em, ExprMgr_and(em, ExprMgr_and(em, iota, p), leaving), ExprMgr_equal(em, next_r, delta, st));
      c3 = ExprMgr_implies(em, ExprMgr_and(em, not_p, leaving), grow);
    }
    record(w->time_at, r, ExprMgr_and(em, c3, ExprMgr_and(em, c2, c1)));
  } else if (needs_layer) {
    record(w->time_at, r, Nil);
  }
  node_ptr result = until ? dnode(w, UMINUS, r, Nil) : r;
  insert_assoc(w->memo, node, result);
  return result;
}

void untime_expression_walker_init(UntimeWalker* self, TranslateUntime_ptr translation, SymbLayer_ptr layer) {
  base_node_walker_init(BASE_NODE_WALKER(self), translation->disc_env, "untime expression walker");
  BASE_NODE_WALKER(self)->get_children_code = get_children_code;
  BASE_NODE_WALKER(self)->visit = visit_untime_expression;
  self->translation = translation;
  self->layer = layer;
  self->threshold = Nil;
  self->comparisons = PairVector_create();
  self->time_at = PairVector_create();
  self->lemmas = PairVector_create();
  self->responses = PairVector_create();
  self->memo = new_assoc();
  self->owner = true;
}

void untime_expression_walker_deinit(UntimeWalker* self) {
  if (self->owner) {
    for (PairVector_ptr list : {self->comparisons, self->time_at, self->lemmas, self->responses}) {
      for (std::size_t i = 0; i < list->count; ++i) Pair_destroy(list->items[i]);
      PairVector_destroy(list);
    }
    free_assoc(self->memo);
  }
  self->comparisons = nullptr;
  self->time_at = nullptr;
  self->lemmas = nullptr;
  self->responses = nullptr;
  self->memo = nullptr;
  base_node_walker_deinit(BASE_NODE_WALKER(self));
}

node_ptr untime_expression_walker_untime(UntimeWalker* self, node_ptr expr) {
  if (expr == Nil) return Nil;
  // The untimed forms are built by the discretised environment: a report of
  // its own becomes one of the source environment, whose callers hold the
  // protected regions.
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(dst_env(self)),
                        [&] { BaseNodeWalker_walk(BASE_NODE_WALKER(self), expr); })) {
    ErrorMgr_rpterr(errmgr(self), "The expression cannot be untimed\n");
  }
  return static_cast<node_ptr>(find_assoc(self->memo, expr));
}

namespace {

// The conjunction of the parts present; null when neither is.
node_ptr and_present(ExprMgr_ptr em, node_ptr a, node_ptr b) {
  if (a == Nil) return b;
  if (b == Nil) return a;
  return ExprMgr_and(em, a, b);
}

// A walker set up over a translation and released on every way out.
struct ScopedUntimeWalker {
  ScopedUntimeWalker(TranslateUntime_ptr translation, SymbLayer_ptr layer) {
    untime_expression_walker_init(&w, translation, layer);
  }
  ~ScopedUntimeWalker() { untime_expression_walker_deinit(&w); }
  ScopedUntimeWalker(const ScopedUntimeWalker&) = delete;
  ScopedUntimeWalker& operator=(const ScopedUntimeWalker&) = delete;
  UntimeWalker w;
};

bool needs_monitor(const UntimeWalker& w) {
  for (std::size_t i = 0; i < w.time_at->count; ++i) {
    if (Pair_get_second(w.time_at->items[i]) == nullptr) return true;
  }
  return false;
}

// The clock of the source that e names, through defines that only rename
// it; null for anything else.
node_ptr named_clock(UntimeWalker* w, node_ptr e) {
  SymbTable_ptr st = src_st(w);
  while (e != Nil && SymbTable_is_symbol_define(st, e)) e = SymbTable_get_define_flatten_body(st, e);
  if (e == Nil || !SymbTable_is_symbol_var(st, e)) return Nil;
  SymbType_ptr type = SymbTable_get_var_type(st, e);
  return type != nullptr && SymbType_is_clock(type) ? e : Nil;
}

// How a source expression moves while time passes: kConstant when it does
// not, kRising or kFalling when it is one clock plus, minus or times
// parts constant in time, kOther for any other shape.
enum Slope { kConstant, kRising, kFalling, kOther };

Slope flipped(Slope s) { return s == kRising ? kFalling : s == kFalling ? kRising : s; }

// The sign of an integer constant, 0 for anything else.
int constant_sign(node_ptr e) {
  if (e == Nil) return 0;
  if (node_get_type(e) == UMINUS) return -constant_sign(car(e));
  if (node_get_type(e) != NUMBER) return 0;
  const int v = node_get_int(e);
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

Slope slope_of(UntimeWalker* w, node_ptr e) {
  if (e == Nil) return kOther;
  SymbTable_ptr st = src_st(w);
  while (e != Nil && SymbTable_is_symbol_define(st, e)) e = SymbTable_get_define_flatten_body(st, e);
  if (e == Nil) return kOther;
  if (named_clock(w, e) != Nil) return kRising;
  if (is_time_constant(w, e)) return kConstant;
  const Slope a = slope_of(w, car(e));
  switch (node_get_type(e)) {
    case PLUS:
    case MINUS: {
      Slope b = slope_of(w, cdr(e));
      if (node_get_type(e) == MINUS) b = flipped(b);
      if (a == kConstant && (b == kRising || b == kFalling)) return b;
      if (b == kConstant && (a == kRising || a == kFalling)) return a;
      return kOther;
    }
    case UMINUS:
      return flipped(a);
    case TIMES: {
      const int k = constant_sign(car(e)) != 0 ? constant_sign(car(e)) : constant_sign(cdr(e));
      const Slope other = constant_sign(car(e)) != 0 ? slope_of(w, cdr(e)) : a;
      if (k == 0 || (other != kRising && other != kFalling)) return kOther;
      return k > 0 ? other : flipped(other);
    }
    default:
      return kOther;
  }
}

// Records the comparisons of a clock with an expression constant in time
// that the source expression e makes, in the defines it reads as well
// (the clock possibly shifted or scaled by constants). Evaluated at the
// sampled states alone, such a comparison could change inside an elapse
// unseen (a run would pass c = 3 between two samples): recorded, it keeps
// its value over each open interval, as the time comparisons do. The
// pair holds the rising side first, the form those constraints take.
void record_clock_comparisons(UntimeWalker* w, node_ptr e, std::unordered_set<node_ptr>& seen) {
  if (e == Nil) return;
  SymbTable_ptr st = src_st(w);
  const int kind = node_get_type(e);
  if ((kind == DOT || kind == ATOM || kind == ARRAY) && SymbTable_is_symbol_define(st, e)) {
    if (seen.insert(e).second) record_clock_comparisons(w, SymbTable_get_define_flatten_body(st, e), seen);
    return;
  }
  switch (kind) {
    case DOT:
    case ATOM:
    case ARRAY:
    case BIT:
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case TRUE:
    case FALSE:
    case FAILURE:
      return;
    default:
      break;
  }
  if (is_comparison(kind)) {
    node_ptr moving = car(e);
    node_ptr fixed = cdr(e);
    Slope s = slope_of(w, moving);
    if (slope_of(w, fixed) != kConstant) {
      std::swap(moving, fixed);
      s = slope_of(w, moving);
    }
    if ((s == kRising || s == kFalling) && slope_of(w, fixed) == kConstant) {
      if (s == kFalling) {
        moving = ExprMgr_unary_minus(sem(w), moving);
        fixed = ExprMgr_unary_minus(sem(w), fixed);
      }
      record(w->comparisons, E2E_port_node(src_env(w), dst_env(w), moving),
             E2E_port_node(src_env(w), dst_env(w), fixed));
      return;
    }
  }
  record_clock_comparisons(w, car(e), seen);
  record_clock_comparisons(w, cdr(e), seen);
}

// A chain of bounded responses gives a lemma that the engines would find
// only along the path, step by step and at every place of the path: where
// x -> F [0, c] y holds at every state and x has a clock of its own (x is
// the target of another bounded response), the time until the next y is at
// most the time until the next x plus c wherever x is still to come:
//
//   G (... & (x -> F [0, c] y) & ...)  ==  G (... & ((F x & !x) -> Ry <= Rx + c))
//
// (the right side keeps every conjunct of the left), with Rx and Ry the
// untimed time_until of x and of y. It holds on every run that meets the
// clocks' definitions: with x false now and first true at state j, the
// clock of x is the time from now to x's first moment (the instant j, or
// the instant j - 1 where the open interval j begins), and the clock of y at
// most the time to any later moment of y. At j either y holds (a moment of
// y no later than x's), or y's clock is at most c there; on an open
// interval j the comparison with c holds at the instant j - 1 as well (the
// comparison is kept across the interval's ends), and from that instant y
// comes within c. Either G may stand for the other wherever it stands.
class ResponseLemmas {
 public:
  ResponseLemmas(UntimeWalker* w, ExprMgr_ptr em, NodeMgr_ptr nodes) : w_(w), em_(em), nodes_(nodes) {
    std::unordered_set<node_ptr> defined;
    for (std::size_t i = 0; i < w->time_at->count; ++i) {
      if (Pair_get_second(w->time_at->items[i]) != nullptr) {
        defined.insert(static_cast<node_ptr>(Pair_get_first(w->time_at->items[i])));
      }
    }
    for (std::size_t i = 0; i < w->responses->count; ++i) {
      node_ptr info = static_cast<node_ptr>(Pair_get_second(w->responses->items[i]));
      node_ptr clock = car(cdr(info));
      // Only a clock whose definition this property's assumptions hold.
      if (node_get_type(clock) != UMINUS || defined.count(car(clock)) == 0) continue;
      responses_[static_cast<node_ptr>(Pair_get_first(w->responses->items[i]))] = info;
      clock_of_[car(info)] = clock;
    }
  }

  // The property with the lemmas in the G that its counterexamples must
  // meet (under an odd number of negations): a G whose violation is sought
  // would only gain a disjunct that no run takes.
  node_ptr rewrite(node_ptr e) { return responses_.empty() ? e : rewrite(e, false); }

 private:
  node_ptr rewrite(node_ptr e, bool negated) {
    if (e == Nil) return e;
    auto found = memo_[negated].find(e);
    if (found != memo_[negated].end()) return found->second;
    node_ptr out = e;
    node_ptr l = car(e);
    node_ptr r = cdr(e);
    switch (node_get_type(e)) {
      case NOT:
        l = rewrite(l, !negated);
        break;
      case AND:
      case OR:
        l = rewrite(l, negated);
        r = rewrite(r, negated);
        break;
      case IMPLIES:
        l = rewrite(l, !negated);
        r = rewrite(r, negated);
        break;
      case OP_GLOBAL:
        if (negated) out = strengthen(e);
        break;
      default:
        break;
    }
    if (out == e && (l != car(e) || r != cdr(e))) out = NodeMgr_find_node(nodes_, node_get_type(e), l, r);
    memo_[negated][e] = out;
    return out;
  }

  node_ptr strengthen(node_ptr g) {
    const std::vector<node_ptr> conjuncts = tavox_conjuncts(car(g));
    node_ptr lemmas = Nil;
    std::unordered_set<node_ptr> seen;
    for (node_ptr c : conjuncts) {
      if (node_get_type(c) != IMPLIES) continue;
      auto response = responses_.find(cdr(c));
      node_ptr x = car(c);
      auto clock = clock_of_.find(x);
      if (response == responses_.end() || clock == clock_of_.end()) continue;
      node_ptr y_clock = car(cdr(response->second));
      node_ptr bound = cdr(cdr(response->second));
      node_ptr to_come = ExprMgr_and(em_, dnode(w_, OP_FUTURE, x, Nil), ExprMgr_not(em_, x));
      node_ptr lemma = ExprMgr_implies(em_, to_come, dnode(w_, LE, y_clock, ExprMgr_plus(em_, clock->second, bound)));
      if (!seen.insert(lemma).second) continue;
      lemmas = lemmas == Nil ? lemma : ExprMgr_and(em_, lemmas, lemma);
    }
    if (lemmas == Nil) return g;
    return NodeMgr_find_node(nodes_, OP_GLOBAL, ExprMgr_and(em_, car(g), lemmas), Nil);
  }

  UntimeWalker* w_;
  ExprMgr_ptr em_;
  NodeMgr_ptr nodes_;
  std::unordered_map<node_ptr, node_ptr> responses_;  // untimed F [0, c] y -> CONS(y, CONS(Ry, c))
  std::unordered_map<node_ptr, node_ptr> clock_of_;   // y -> Ry
  std::unordered_map<node_ptr, node_ptr> memo_[2];    // by polarity: under an even, an odd number of negations
};

// The clocks an untimed formula compares with each other through a linear
// form of the two (c - e < 1, c <= e, c + e < 2, 2 * c < e), in the order
// met.
std::vector<node_ptr> compared_clock_pairs(TranslateUntime_ptr self, node_ptr formula) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(self->disc_env);
  auto member = [&](node_ptr v) {
    return v != self->time_var && self->diverging != nullptr && find_assoc(self->diverging, v) != Nil;
  };
  std::vector<node_ptr> clocks;
  // The untimed formula names the model's defines as written: flattened,
  // they are the symbols of the table.
  std::vector<node_ptr> pending{Compile_FlattenSexp(st, formula, Nil)};
  std::unordered_set<node_ptr> seen;
  while (!pending.empty()) {
    node_ptr e = pending.back();
    pending.pop_back();
    if (e == Nil || !seen.insert(e).second) continue;
    const int kind = node_get_type(e);
    if ((kind == DOT || kind == ATOM || kind == ARRAY) && SymbTable_is_symbol_define(st, e)) {
      pending.push_back(SymbTable_get_define_flatten_body(st, e));
      continue;
    }
    TavoxTwoClockForm form{};
    if (tavox_two_clock_form(st, e, member, &form)) {
      for (node_ptr c : {form.first, form.second}) {
        if (std::find(clocks.begin(), clocks.end(), c) == clocks.end()) clocks.push_back(c);
      }
      continue;
    }
    // Constants (a word's children are no nodes) and names hold no comparison.
    if (node_is_leaf(e) || kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT) continue;
    pending.push_back(car(e));
    pending.push_back(cdr(e));
  }
  return clocks;
}

// For each clock the formula compares with another, a monitor that may
// become true once the clock keeps its value at every discrete transition,
// and stays true: along a loop where both monitors of a pair hold, the two
// clocks move by the same elapses, so a * c + b * e moves by (a + b) times
// them, and the loop analysis decides the comparison by that sum.
void declare_kept_clock_monitors(UntimeWalker* w, node_ptr formula) {
  TranslateUntime_ptr self = w->translation;
  ExprMgr_ptr em = dem(w);
  SymbTable_ptr st = dst_st(w);
  for (node_ptr clock : compared_clock_pairs(self, formula)) {
    node_ptr kept = tavox_kept_clock_monitor(dst_env(w), clock);
    bool needs_layer = false;
    if (!declare_monitor(w, kept, SymbTablePkg_boolean_type(dst_env(w)), &needs_layer)) continue;
    node_ptr keeps = ExprMgr_implies(em, ExprMgr_not(em, self->is_timed_var),
                                     ExprMgr_equal(em, ExprMgr_next(em, clock, st), clock, st));
    record(w->time_at, kept, ExprMgr_implies(em, kept, ExprMgr_and(em, dnode(w, OP_NEXT, kept, Nil), keeps)));
  }
}

// The untimed formula of a property of the source, and its assumptions.
Prop_ptr translate_property(TranslateUntime_ptr self, Prop_ptr property, SymbLayer_ptr layer) {
  MarvoEnv_ptr src = EnvObject_get_environment(ENV_OBJECT(self));
  MarvoEnv_ptr dst = self->disc_env;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dst);
  const PropType type = Prop_get_type(property);
  // The bounds of timed operators are lengths of time: the property is read
  // with them, not with the core's expansion into as many discrete steps.
  node_ptr expr = Prop_get_expr_core_keep_ltl_bop(property);
  if (expr != Nil && node_get_type(expr) == CONTEXT) {
    expr = Compile_FlattenSexp(MarvoEnv_get_symb_table(src), cdr(expr), car(expr));
  }
  const bool layer_given = layer != nullptr;
  if (layer == nullptr) layer = SymbTable_get_layer(MarvoEnv_get_symb_table(dst), "model");
  ScopedUntimeWalker scoped(self, layer);
  UntimeWalker& w = scoped.w;
  node_ptr body = untime_expression_walker_untime(&w, expr);
  if (type == Prop_Ltl && w.layer != nullptr && layer_given) declare_kept_clock_monitors(&w, body);
  // With the lemmas for the engines, kept apart from the property itself.
  node_ptr strengthened = type == Prop_Ltl ? ResponseLemmas(&w, em, nodes).rewrite(body) : body;
  node_ptr theta = and_present(em, w.threshold, self->time_threshold);
  node_ptr phi =
      theta != Nil ? NodeMgr_find_node(nodes, OP_FUTURE, NodeMgr_find_node(nodes, OP_GLOBAL, theta, Nil), Nil) : Nil;
  node_ptr iota = self->iota_var;
  node_ptr formula = body;
  self->step_lemmas = Nil;
  self->strengthened = Nil;
  if (type == Prop_Ltl) {
    for (std::size_t i = 0; i < w.lemmas->count; ++i) {
      self->step_lemmas =
          and_present(em, self->step_lemmas, static_cast<node_ptr>(Pair_get_second(w.lemmas->items[i])));
    }
    std::unordered_set<node_ptr> defines;
    record_clock_comparisons(&w, Compile_FlattenSexp(MarvoEnv_get_symb_table(src), expr, Nil), defines);
    node_ptr d = Nil;
    for (std::size_t i = 0; i < w.time_at->count; ++i) {
      node_ptr var = static_cast<node_ptr>(Pair_get_first(w.time_at->items[i]));
      node_ptr constraint = static_cast<node_ptr>(Pair_get_second(w.time_at->items[i]));
      self->untiming_symbols = Set_AddMember(self->untiming_symbols, var);
      d = and_present(em, d, constraint);
    }
    node_ptr delta = d != Nil ? NodeMgr_find_node(nodes, OP_GLOBAL, d, Nil) : Nil;
    node_ptr sigma = Nil;
    Set_t seen = Set_MakeEmpty();
    for (std::size_t i = 0; i < w.comparisons->count; ++i) {
      node_ptr x = static_cast<node_ptr>(Pair_get_first(w.comparisons->items[i]));
      node_ptr c = static_cast<node_ptr>(Pair_get_second(w.comparisons->items[i]));
      SymbTable_ptr st = MarvoEnv_get_symb_table(dst);
      node_ptr le = NodeMgr_find_node(nodes, LE, x, c);
      if (Set_IsMember(seen, le)) continue;
      seen = Set_AddMember(seen, le);
      node_ptr ge = NodeMgr_find_node(nodes, GE, x, c);
      node_ptr stays = ExprMgr_and(em, ExprMgr_implies(em, le, NodeMgr_find_node(nodes, OP_NEXT, le, Nil)),
                                   ExprMgr_implies(em, ge, NodeMgr_find_node(nodes, OP_PREC, ge, Nil)));
      (void)st;
      node_ptr g = NodeMgr_find_node(nodes, OP_GLOBAL, ExprMgr_implies(em, ExprMgr_not(em, iota), stays), Nil);
      sigma = and_present(em, sigma, g);
    }
    Set_ReleaseSet(seen);
    node_ptr gamma = NodeMgr_find_node(
        nodes, OP_GLOBAL,
        ExprMgr_implies(em, self->is_timed_var, ExprMgr_xor(em, iota, NodeMgr_find_node(nodes, OP_NEXT, iota, Nil))),
        Nil);
    node_ptr assumptions = and_present(em, and_present(em, delta, and_present(em, gamma, sigma)), phi);
    if (assumptions != Nil) formula = NodeMgr_find_node(nodes, IMPLIES, assumptions, body);
    if (strengthened != body) {
      self->strengthened =
          assumptions != Nil ? NodeMgr_find_node(nodes, IMPLIES, assumptions, strengthened) : strengthened;
    }
  } else if (type == Prop_Invar) {
    formula = NodeMgr_find_node(nodes, IMPLIES, iota, body);
  }
  Prop_ptr result = Prop_create_partial(dst, formula, type);
  Prop_set_name(result, E2E_port_node(src, dst, Prop_get_name(property)));
  return result;
}

}  // namespace

Prop_ptr tavox_translate_untime_property(TranslateUntime_ptr self, Prop_ptr property, SymbLayer_ptr layer) {
  MarvoEnv_ptr src = EnvObject_get_environment(ENV_OBJECT(self));
  if (self->disc_cmps == nullptr) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(src), "The timed model has not been untimed\n");
  }
  UntimeCmpsScope scope(self->disc_cmps);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(src);
  if (opt_verbose_level_ge(opts, 2)) {
    Logger_log(MarvoEnv_get_logger(src), "%s: %s\n", "TranslateUntime", "translate properties\n");
  }
  return translate_property(self, property, layer);
}

node_ptr TranslateUntime_trans_expression(TranslateUntime_ptr self, node_ptr expression, SymbLayer_ptr layer,
                                          std::FILE* err) {
  ScopedUntimeWalker scoped(self, layer);
  UntimeWalker& w = scoped.w;
  node_ptr result = untime_expression_walker_untime(&w, expression);
  auto refuse = [&](const char* text) {
    if (err != nullptr) std::fputs(text, err);
  };
  const bool compared = w.comparisons->count > 0;
  if (layer == nullptr && needs_monitor(w)) {
    refuse("Constraint cannot contain `time at` operators\n");
    if (compared) refuse("Constraint cannot contain `time` comparisons\n");
    return Nil;
  }
  if (compared) {
    refuse("Constraint cannot contain `time` comparisons\n");
    return Nil;
  }
  return result;
}

node_ptr TranslateUntime_trans_prop_pattern(TranslateUntime_ptr self, node_ptr patterns, SymbLayer_ptr layer,
                                            std::FILE* err) {
  return TranslateUntime_trans_expression(self, patterns, layer, err);
}

namespace {

// The untimed form of an LTL specification of a problem: the property of
// its own, untimed with its assumptions into layer.
node_ptr untime_problem_spec(TranslateUntime_ptr self, node_ptr spec, SymbLayer_ptr layer) {
  MarvoEnv_ptr src = EnvObject_get_environment(ENV_OBJECT(self));
  Prop_ptr property = Prop_create_partial(src, spec, Prop_Ltl);
  struct Destroy {
    Prop_ptr p;
    ~Destroy() {
      if (p != nullptr) Prop_destroy(p);
    }
  } source{property}, untimed{nullptr};
  untimed.p = tavox_translate_untime_property(self, property, layer);
  return Prop_get_expr(untimed.p);
}

// Steps through a problem wrapper and a context node: the context (null
// when there is none) and the node inside.
node_ptr open_context(node_ptr node, int wrapper, node_ptr* context) {
  *context = Nil;
  if (node != Nil && node_get_type(node) == wrapper) node = car(node);
  if (node != Nil && node_get_type(node) == CONTEXT) {
    *context = car(node);
    node = cdr(node);
  }
  return node;
}

}  // namespace

node_ptr TranslateUntime_trans_kltlproblem(TranslateUntime_ptr self, node_ptr problem, SymbLayer_ptr layer) {
  MarvoEnv_ptr src = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->disc_env);
  node_ptr context = Nil;
  node_ptr def = open_context(problem, KLTL_PROB, &context);
  if (def == Nil || node_get_type(def) != EQDEF || cdr(def) == Nil || node_get_type(cdr(def)) != KLTL_PROBLEM) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(src), "Not a KLTL problem\n");
  }
  node_ptr body = cdr(def);
  node_ptr spec = untime_problem_spec(self, cdr(cdr(body)), layer);
  ScopedUntimeWalker scoped(self, layer);
  UntimeCmpsScope scope(self->disc_cmps);
  node_ptr recall = untime_expression_walker_untime(&scoped.w, car(body));
  node_ptr agents = untime_expression_walker_untime(&scoped.w, car(cdr(body)));
  node_ptr rebuilt =
      NodeMgr_find_node(nodes, EQDEF, untime_expression_walker_untime(&scoped.w, car(def)),
                        NodeMgr_find_node(nodes, KLTL_PROBLEM, recall, NodeMgr_find_node(nodes, CONS, agents, spec)));
  rebuilt = NodeMgr_find_node(nodes, CONTEXT, untime_expression_walker_untime(&scoped.w, context), rebuilt);
  return NodeMgr_find_node(nodes, KLTL_PROB, rebuilt, Nil);
}

node_ptr TranslateUntime_trans_psynth(TranslateUntime_ptr self, node_ptr problem, SymbLayer_ptr layer) {
  MarvoEnv_ptr src = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->disc_env);
  node_ptr context = Nil;
  node_ptr inner = open_context(problem, PSYNTH_PROB, &context);
  if (inner == Nil || node_get_type(inner) != PSYNTH_PROBLEM || car(inner) == Nil || car(car(inner)) == Nil) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(src), "Not a parameter synthesis problem\n");
  }
  node_ptr quantifier = car(car(inner));
  node_ptr property = untime_problem_spec(self, cdr(quantifier), layer);
  ScopedUntimeWalker scoped(self, layer);
  UntimeCmpsScope scope(self->disc_cmps);
  node_ptr expression = untime_expression_walker_untime(&scoped.w, car(quantifier));
  node_ptr further = untime_expression_walker_untime(&scoped.w, cdr(car(inner)));
  node_ptr body = NodeMgr_find_node(nodes, COLON,
                                    NodeMgr_find_node(nodes, node_get_type(quantifier), expression, property), further);
  node_ptr rebuilt =
      NodeMgr_find_node(nodes, PSYNTH_PROBLEM, body, untime_expression_walker_untime(&scoped.w, cdr(inner)));
  rebuilt = NodeMgr_find_node(nodes, CONTEXT, untime_expression_walker_untime(&scoped.w, context), rebuilt);
  return NodeMgr_find_node(nodes, PSYNTH_PROB, rebuilt, Nil);
}
