// Type checking of timed models: the expression checker (clocks, time,
// time_until and time_since, X~ and Y~, mod over clocks, intervals of the
// temporal operators), the statement checker of URGENT, the finder of
// typed sub-expressions, their packages and the timed symbol table.
#include <cstdint>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/compile/TavoxCompile.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/time/TimedCompile.h"
#include "extension/core/time/TimedSymbTable.h"

namespace {

// Gives timed expressions and URGENT constraints their types by putting three walkers in the place
// of the extension layer's. A check builds a memo key, returns the recorded type if there is one,
// and otherwise applies a rule that types the operands, raises violations and records the result.
// Kinds without a timed rule go on to the extension layer's functions. Reports come from the
// violation handlers, whose answer decides between the error type and a fallback. The walkers
// reach a type checker in two ways: through package initialisation for the environment's own
// table, or through timed_symb_table_init for a new one, after the extension layer's walkers are
// in.
constexpr int kTimedExprFirst = 132;
// Both ends count, hence the + 1: the range runs from 132 up to and including PLUS_INFINITY. A
// node kind added after PLUS_INFINITY would fall outside it.
constexpr size_t kTimedExprCount = PLUS_INFINITY - kTimedExprFirst + 1;
constexpr int kTimedStatementFirst = 100;
// Starting at 100, 31 kinds reach 130, so the statement range ends below the expression range,
// which starts at 132. The two checkers sit in the same master walker, so the ranges must stay
// apart.
constexpr size_t kTimedStatementCount = 31;
// The finder covers the core kinds as well as the timed ones. It has the whole range to itself
// because it lives in a master walker separate from the checkers'.
constexpr size_t kTimedAllCount = PLUS_INFINITY - NODE_CORE_KIND_FIRST + 1;

// These are values of Timed_time_domain. A domain that is neither of the two is treated below as
// timed but not discrete, so real interval bounds are accepted and mod over clocks is not.
constexpr int kUntimed = 1;
constexpr int kDiscrete = 2;

// Lists the operators whose second child is an optional interval. A kind added here is taken over
// by interval_rule in timed models and left to the extension layer in untimed ones.
bool is_interval_operator(int kind) {
  switch (kind) {
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE:
    case BOUNDED_S:
    case BOUNDED_U:
      return true;
    default:
      return false;
  }
}

// Holds what the rules need while one expression is checked; it is built afresh for each call of
// the expression checker and owns nothing. The key stands for e under ctx, and both the memo and
// the violations use it, so a handler can get the context back from the key. The rules expect the
// caller to have looked the key up already.
struct TimedRule {
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  MarvoEnv_ptr env;
  node_ptr e;
  node_ptr ctx;
  node_ptr key;
  int domain;

  SymbType_ptr err() const { return SymbTablePkg_error_type(env); }
  SymbType_ptr type(node_ptr n, node_ptr context) const { return checker_base_type_operand(self, n, context); }
  // True means that the violation counts as an error and the expression must get the error type;
  // false means that checking goes on with a fallback type.
  bool violation(TypeViolationKind kind) const { return checker_base_manage_violation(self, kind, key); }
  // A rule returns through here so that a second check of the same key finds the type and does not
  // report the same violation again.
  SymbType_ptr memo(SymbType_ptr t) const { return tc_set_expression_type(tc, key, t); }
  // Violation 4 for an operand type of the old style, else 3; fallback when
  // the handler lets it pass.
  SymbType_ptr refuse(bool back_compatible, SymbType_ptr fallback) const {
    return violation(back_compatible ? TYPE_VIOL_OLD_STYLE_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS) ? err() : fallback;
  }

  // time_until, time_since, X~ and Y~: a boolean operand; the first two
  // give a clock, the others the operand's type.
  SymbType_ptr timed_unary(bool gives_clock) const {
    SymbType_ptr t = type(car(e), ctx);
    // The operand's error was raised when the operand was checked, so it is passed up without a
    // second violation.
    if (SymbType_is_error(t)) return memo(t);
    // Not memoised: the same expression may be checked again once the
    // model is timed.
    if (domain == kUntimed && violation(TYPE_VIOL_UNTIMED_EXPRESSION)) return err();
    // With a boolean p, time_until(p) gets the clock type, while X~(p) gets p's own type, boolean.
    // The same type is the fallback when a non-boolean operand is let pass.
    SymbType_ptr good = gives_clock ? SymbTablePkg_clock_type(env) : t;
    if (SymbType_is_boolean(t)) return memo(good);
    return memo(refuse(SymbType_is_back_comp(t), good));
  }

  // Types both operands before looking at either, so that errors in the left and the right one are
  // found in a single check.
  SymbType_ptr mod_rule() const {
    SymbType_ptr l = type(car(e), ctx), r = type(cdr(e), ctx);
    if (SymbType_is_error(l) || SymbType_is_error(r)) return memo(err());
    // This case holds in any domain: two integers give integer, and two words must have equal
    // types, whose common type is the result.
    if (SymbType_equals(l, r) && (SymbType_is_word(l) || SymbType_is_integer(l))) return memo(l);
    // In a discrete model an integer and a clock mix in either order: clock mod 3 is an integer.
    // In a continuous model the same expression goes on to the refusal below.
    if (domain == kDiscrete &&
        ((SymbType_is_integer(l) && SymbType_is_clock(r)) || (SymbType_is_clock(l) && SymbType_is_integer(r)))) {
      return memo(SymbTablePkg_integer_type(env));
    }
    // Both operands must be of the old style for the milder violation; one that is not makes it an
    // illegal operand. If the handler lets it pass, the left operand's type stands for the whole.
    return memo(refuse(SymbType_is_back_comp(l) && SymbType_is_back_comp(r), l));
  }

  // A bound of an interval: its type, +oo counting as an integer.
  SymbType_ptr bound_type(node_ptr bound) const {
    if (bound != Nil && node_get_type(bound) == PLUS_INFINITY) return SymbTablePkg_integer_type(env);
    // Bounds are typed under Nil, not under the operator's own context, and is_constant looks up
    // their dependencies under Nil too. The two must agree, or the names typed would not be the
    // names tested.
    return type(bound, Nil);
  }
  // Whether the bound is a constant of the model: no state or input
  // variable and no function call in it.
  bool is_constant(node_ptr bound) const {
    if (bound == Nil || node_get_type(bound) == PLUS_INFINITY) return true;
    // An empty result means constant. The filter decides what counts against a bound, so symbols
    // of kinds it does not name are accepted.
    Set_t deps = Formula_GetDependenciesByType(
        TypeChecker_get_symb_table(tc), bound, Nil,
        DEPENDENCY_FILTER_CURRENT | DEPENDENCY_FILTER_NEXT | DEPENDENCY_FILTER_INPUT | DEPENDENCY_FILTER_FUNCTION,
        false);
    // Emptiness has to be read before the set is released in the next line.
    const bool empty = Set_IsEmpty(deps);
    Set_ReleaseSet(deps);
    return empty;
  }
  // Accepts an interval when both ends have a number type that fits the domain and neither depends
  // on the state. Types are tested first, so dependencies are not computed for a bound that has
  // already failed.
  bool interval_is_good(node_ptr interval) const {
    node_ptr low = car(interval), high = cdr(interval);
    SymbType_ptr lt = bound_type(low), ht = bound_type(high);
    // A bound with an error type makes the interval bad, so the operator around it gets a range
    // violation as well.
    if (SymbType_is_error(lt) || SymbType_is_error(ht)) return false;
    // Time moves in whole steps in a discrete model, so bounds must be integers there. A bound of
    // real type, such as 2.5, passes in a continuous model and fails in a discrete one.
    auto number = [&](SymbType_ptr t) {
      return domain == kDiscrete ? SymbType_is_integer(t) : SymbType_is_integer(t) || SymbType_is_real(t);
    };
    return number(lt) && number(ht) && is_constant(low) && is_constant(high);
  }

  // Reached in timed models alone. The operand comes first: if it is in error, that type is
  // returned and the interval is not examined.
  SymbType_ptr interval_rule() const {
    SymbType_ptr t = type(car(e), ctx);
    if (SymbType_is_error(t)) return memo(t);
    node_ptr interval = cdr(e);
    // A missing interval is Nil and needs no check. For a bad one the violation is raised, and if
    // the handler does not make it an error, checking continues as though the interval were good.
    if (interval != Nil && !interval_is_good(interval) && violation(TYPE_VIOL_BAD_RANGE)) return memo(err());
    if (SymbType_is_boolean(t)) return memo(t);
    return memo(refuse(SymbType_is_back_comp(t), t));
  }
};

// Null means that the operator has no timed name, and the caller then turns to the extension
// layer's printer. The switch must cover the kinds for which the expression handler prints an
// operator.
const char* timed_operator_name(int kind) {
  switch (kind) {
    case CLOCK:
      return "(CLOCK)";
    case TIME:
      return "(TIME)";
    case TIME_UNTIL:
      return "time_until";
    case TIME_SINCE:
      return "time_since";
    case X_TILDE:
      return "X~";
    case Y_TILDE:
      return "Y~";
    default:
      return nullptr;
  }
}

// The head of an operand report: nothing while warnings are off (and the
// violation is not an error), else the type checker's head and "illegal "
// or "potentially incorrect ". Null when nothing is to be printed; the
// result says whether the violation is an error.
bool operand_report_head(CheckerBase_ptr self, TypeViolationKind violation, node_ptr e, bool* print) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  // An illegal operand is an error in any case, and an old-style one unless backward compatibility
  // is on. A suspect operand is at most a warning.
  bool error = violation == TYPE_VIOL_ILLEGAL_OPERANDS ||
               (violation == TYPE_VIOL_OLD_STYLE_OPERANDS && !tc_opt_backward_compatibility(env));
  *print = error || tc_opt_warning_on(env);
  // With warnings off, an old-style operand under backward compatibility gives print = false and
  // the result false: the caller stays silent and the expression keeps its fallback type.
  if (!*print) return false;
  type_checker_print_error_message(checker_base_type_checker(self), e, error);
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s", error ? "illegal " : "potentially incorrect ");
  return error;
}

bool is_operand_violation(TypeViolationKind v) {
  return v == TYPE_VIOL_ILLEGAL_OPERANDS || v == TYPE_VIOL_OLD_STYLE_OPERANDS || v == TYPE_VIOL_SUSPECT_OPERANDS;
}

void timed_checker_finalize(Object_ptr object, void*) {
  // The core's own data must be released while the block still exists; the block itself goes last.
  // The statement checker needs its own finalizer because it was set up by a different init.
  checker_core_deinit(CHECKER_BASE(object));
  MMfree(object);
}

void timed_checker_statement_finalize(Object_ptr object, void*) {
  checker_statement_deinit(CHECKER_BASE(object));
  MMfree(object);
}

SymbType_ptr timed_checker_statement_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  if (node_get_type(e) != URGENT) return checker_statement_check_expr(self, e, ctx);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  node_ptr key = type_checker_memo_key(tc, e, ctx);
  SymbType_ptr known = tc_lookup_expr_type(tc, key);
  // The lookup comes before the operand is checked, so that a constraint met twice is neither
  // checked nor reported twice.
  if (known != nullptr) return known;
  SymbType_ptr t = checker_base_type_operand(self, car(e), Nil);
  SymbType_ptr result = t;
  // URGENT takes on its operand's type. A boolean or statement type is accepted, an error type is
  // passed up silently, and another type raises a violation; if the handler lets that pass, the
  // operand's type is still the result.
  if (!SymbType_is_error(t) && !SymbType_is_boolean(t) && !SymbType_is_statement(t)) {
    const TypeViolationKind v = SymbType_is_back_comp(t) ? TYPE_VIOL_OLD_STYLE_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS;
    if (checker_base_manage_violation(self, v, e)) result = SymbTablePkg_error_type(env);
  }
  return tc_set_expression_type(tc, key, result);
}

bool timed_checker_statement_viol_handler(CheckerBase_ptr self, TypeViolationKind violation, node_ptr expr) {
  node_ptr ctx = Nil, e = expr;
  // The expression may arrive bare or wrapped as a CONTEXT node, with the context on the left and
  // the expression on the right. The context is kept for printing the operand's type.
  if (node_get_type(expr) == CONTEXT) {
    ctx = car(expr);
    e = cdr(expr);
  }
  if (node_get_type(e) != URGENT || !is_operand_violation(violation)) {
    // Passes on expr as it came, not the unwrapped e, so that the base handler still sees the
    // context.
    return checker_statement_viol_handler(self, violation, expr);
  }
  bool print = false;
  const bool error = operand_report_head(self, violation, e, &print);
  if (!print) return false;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* file = tc_error_file(env);
  StreamMgr_print_error(streams, "type of ");
  // The report switches between the stream manager and direct writes to file. What file has
  // buffered is pushed out before each direct write.
  std::fflush(file);
  self->print_operator(self, file, e);
  StreamMgr_print_error(streams, " expression : ");
  std::fflush(file);
  checker_base_print_type(self, file, car(e), ctx);
  StreamMgr_print_error(streams, "\n");
  return error;
}

void timed_checker_statement_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr e) {
  if (node_get_type(e) == URGENT) {
    std::fputs("URGENT", file);
    return;
  }
  checker_statement_print_operator(self, file, e);
}

// ---------------------------------------------------------------- typed sub-expressions

node_ptr timed_type_in_expr_find(TypeInExprBase_ptr base, node_ptr e, node_ptr context, SymbType_ptr wanted) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  if (kind != CLOCK && kind != TIME && kind != TIME_UNTIL && kind != TIME_SINCE) {
    return tavox_type_in_expr_find_type_in_expr(base, e, context, wanted);
  }
  TypeChecker_ptr tc = base->checker;
  node_ptr key = type_checker_memo_key(tc, e, context);
  node_ptr known = Nil;
  if (type_in_expr_core_memo_lookup(base, key, wanted, &known)) return known;
  node_ptr found = Nil;
  if (SymbType_equals(wanted, type_checker_check_expression(tc, e, context))) {
    found = e;
  } else if (kind == TIME_UNTIL || kind == TIME_SINCE) {
    node_ptr operand = car(e);
    // An operand in this walker's range is searched directly; another kind is handed to the type
    // checker, which picks a walker. The call goes through base->find so that a replaced find
    // function stays in force further down.
    found = NodeWalker_can_handle(NODE_WALKER(base), operand)
                ? base->find(base, operand, context, wanted)
                : TypeChecker_find_type_in_expr(tc, operand, context, wanted);
  }
  type_in_expr_core_memo_store(base, key, found);
  return found;
}

void timed_type_in_expr_finalize(Object_ptr object, void*) {
  type_in_expr_core_deinit(TYPE_IN_EXPR_BASE(object));
  MMfree(object);
}

Object_ptr timed_type_in_expr_copy(const Object_ptr object) { return type_in_expr_core_copy(object); }

// Removes the old walker first because the new one covers kinds that the old one handled. The old
// name must be that of the walker now installed, so the extension layer has to be registered
// before the timed layer.
void timed_replace(MasterNodeWalker_ptr master, const char* old_name, NodeWalker_ptr walker) {
  MasterNodeWalker_uninstall(master, old_name);
  MasterNodeWalker_install(master, walker);
}

// Null means that the environment has no symbol table yet; the package functions then do nothing.
TypeChecker_ptr timed_env_type_checker(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return nullptr;
  return SymbTable_get_type_checker(MarvoEnv_get_symb_table(env));
}

}  // namespace

// Both an absent value and a stored 0 give 1, untimed, so callers do not have to handle 0. Other
// values come back unchanged.
int Timed_time_domain(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_TIME_DOMAIN_TYPE)) return kUntimed;
  const auto value = MarvoEnv_get_time_domain_code(env);
  return value == 0 ? kUntimed : value;
}

// ---------------------------------------------------------------- expression checker

SymbType_ptr timed_checker_expr_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  TypeChecker_ptr tc = checker_base_type_checker(self);
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  TimedRule rule{self, tc, env, e, ctx, type_checker_memo_key(tc, e, ctx), Timed_time_domain(env)};
  const int kind = node_get_type(e);
  // Temporal operators with intervals get timed treatment in a timed model alone. The domain is
  // read at each call, so a later change of domain takes effect for expressions whose type is not
  // yet recorded.
  const bool timed_interval = is_interval_operator(kind) && rule.domain != kUntimed;
  if (kind != CLOCK && kind != TIME && kind != TIME_UNTIL && kind != TIME_SINCE && kind != X_TILDE && kind != Y_TILDE &&
      kind != MOD && !timed_interval) {
    return tavox_checker_expr_check_expr(self, e, ctx);
  }
  SymbType_ptr known = tc_lookup_expr_type(tc, rule.key);
  if (known != nullptr) return known;
  switch (kind) {
    case CLOCK:
    case TIME:
      return rule.memo(SymbTablePkg_clock_type(env));
    case TIME_UNTIL:
    case TIME_SINCE:
      return rule.timed_unary(true);
    case X_TILDE:
    case Y_TILDE:
      return rule.timed_unary(false);
    case MOD:
      return rule.mod_rule();
    // The filter above lets other kinds through only if they are interval operators in a timed
    // model, so the default needs no test of its own.
    default:
      return rule.interval_rule();
  }
}

bool timed_checker_expr_viol_handler(CheckerBase_ptr self, TypeViolationKind violation, node_ptr expr) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  node_ptr ctx = Nil, e = expr;
  if (node_get_type(expr) == CONTEXT) {
    ctx = car(expr);
    e = cdr(expr);
  }
  TypeChecker_ptr tc = checker_base_type_checker(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // These two are errors whatever the warning and compatibility options say, so they skip
  // operand_report_head and return true.
  if (violation == TYPE_VIOL_UNTIMED_EXPRESSION || violation == TYPE_VIOL_TIME_UNTIL_USE) {
    type_checker_print_error_message(tc, e, true);
    StreamMgr_nprint_error(streams, tc_wff_printer(env),
                           violation == TYPE_VIOL_UNTIMED_EXPRESSION
                               ? "illegal expression in untimed model: '%N'\n"
                               : "invalid usage of `time_until`, `time_since` in '%N'\n",
                           e);
    return true;
  }
  const int kind = node_get_type(e);
  const bool timed_kind =
      kind == CLOCK || kind == TIME || kind == TIME_UNTIL || kind == TIME_SINCE || kind == X_TILDE || kind == Y_TILDE;
  // A mod over bad operands and a bad interval range end up here too: they are raised by the timed
  // rules but worded by the extension layer's handler.
  if (!timed_kind || !is_operand_violation(violation)) return tavox_checker_expr_viol_handler(self, violation, expr);
  bool print = false;
  const bool error = operand_report_head(self, violation, e, &print);
  if (!print) return false;
  std::FILE* file = tc_error_file(env);
  // CLOCK and TIME have no operand whose type could be shown, so the report prints the node
  // itself.
  if (kind == CLOCK || kind == TIME) {
    StreamMgr_nprint_error(streams, MarvoEnv_get_sexp_printer(env), "%N\n", e);
    return error;
  }
  StreamMgr_print_error(streams,
                        kind == TIME_UNTIL || kind == TIME_SINCE ? "operand type of \"" : "operand types of \"");
  std::fflush(file);
  timed_checker_expr_print_operator(self, file, e);
  StreamMgr_print_error(streams, "\" : ");
  std::fflush(file);
  checker_base_print_type(self, file, car(e), ctx);
  StreamMgr_print_error(streams, "\n");
  return error;
}

void timed_checker_expr_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr e) {
  const char* name = timed_operator_name(node_get_type(e));
  if (name != nullptr) {
    std::fputs(name, file);
    return;
  }
  tavox_checker_expr_print_operator(self, file, e);
}

CheckerBase_ptr TimedCheckerExpr_create(MarvoEnv_ptr env) {
  CheckerBase_ptr self = static_cast<CheckerBase_ptr>(MMalloc(sizeof(CheckerBase_TAG)));
  checker_core_init(self, env, TIMED_CHECKER_EXPR_NAME, kTimedExprFirst, kTimedExprCount);
  // The function pointers are set after the core init, which might otherwise overwrite them. The
  // finalizer has to match the init: core init with core deinit here, statement init with
  // statement deinit below.
  OBJECT(self)->finalize = timed_checker_finalize;
  self->viol_handler = timed_checker_expr_viol_handler;
  self->check_expr = timed_checker_expr_check_expr;
  self->print_operator = timed_checker_expr_print_operator;
  return self;
}

CheckerBase_ptr TimedCheckerStatement_create(MarvoEnv_ptr env) {
  // Allocates the statement checker's own structure, not the base one, because
  // checker_statement_init treats the block as a statement checker.
  CheckerBase_ptr self = static_cast<CheckerBase_ptr>(MMalloc(sizeof(CheckerStatement_TAG)));
  checker_statement_init(self, env, TIMED_CHECKER_STATEMENT_NAME, kTimedStatementFirst, kTimedStatementCount);
  OBJECT(self)->finalize = timed_checker_statement_finalize;
  self->viol_handler = timed_checker_statement_viol_handler;
  self->check_expr = timed_checker_statement_check_expr;
  self->print_operator = timed_checker_statement_print_operator;
  return self;
}

TypeInExprBase_ptr TimedTypeInExpr_create(TypeChecker_ptr type_checker) {
  TypeInExprBase_ptr self = static_cast<TypeInExprBase_ptr>(MMalloc(sizeof(TypeInExprCore_TAG)));
  type_in_expr_core_init(self, type_checker, TIMED_TYPE_IN_EXPR_NAME, NODE_CORE_KIND_FIRST, kTimedAllCount, true);
  OBJECT(self)->finalize = timed_type_in_expr_finalize;
  OBJECT(self)->copy = timed_type_in_expr_copy;
  self->find = timed_type_in_expr_find;
  return self;
}

void TimedCheckerExpr_destroy(CheckerBase_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
void TimedCheckerStatement_destroy(CheckerBase_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
void TimedTypeInExpr_destroy(TypeInExprBase_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }

// ---------------------------------------------------------------- packages

void TimedCheckerPkg_register_walkers(TypeChecker_ptr type_checker) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(type_checker));
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(type_checker);
  timed_replace(master, TAVOX_CHECKER_EXPR_NAME, NODE_WALKER(TimedCheckerExpr_create(env)));
  timed_replace(master, TAVOX_CHECKER_STATEMENT_NAME, NODE_WALKER(TimedCheckerStatement_create(env)));
}

void TimedTypeInExprWalkerPkg_register_walkers(TypeChecker_ptr type_checker) {
  // The finders live in a master walker of their own, which the type checker hands out, not in the
  // type checker itself.
  timed_replace(type_checker_get_type_in_expr_walkers(type_checker), TAVOX_TYPE_IN_EXPR_NAME,
                NODE_WALKER(TimedTypeInExpr_create(type_checker)));
}

void TimedCheckerPkg_init(MarvoEnv_ptr env) {
  TypeChecker_ptr tc = timed_env_type_checker(env);
  if (tc != nullptr) TimedCheckerPkg_register_walkers(tc);
}

void TimedCheckerPkg_quit() {}

void TimedTypeInExprWalkerPkg_init(MarvoEnv_ptr env) {
  TypeChecker_ptr tc = timed_env_type_checker(env);
  if (tc != nullptr) TimedTypeInExprWalkerPkg_register_walkers(tc);
}

void TimedTypeInExprWalkerPkg_quit() {}

// Changes the type checker already in the environment. Without a symbol table neither step does
// anything; tables made by TimedSymbTable_create get their walkers from timed_symb_table_init.
void TimedTypeCheckingPkg_init(MarvoEnv_ptr env) {
  TimedCheckerPkg_init(env);
  TimedTypeInExprWalkerPkg_init(env);
}

void TimedTypeCheckingPkg_quit(MarvoEnv_ptr env) {
  TimedTypeInExprWalkerPkg_quit();
  // The environment's type checker gives the timed walkers back, so that a
  // restart of the extension layer registers its own without a clash.
  TypeChecker_ptr tc = timed_env_type_checker(env);
  if (tc == nullptr) return;
  // The walkers are removed by their timed names from the two masters they were put in: the
  // checkers from the type checker, the finder from its own master.
  MasterNodeWalker_uninstall(MASTER_NODE_WALKER(tc), TIMED_CHECKER_EXPR_NAME);
  MasterNodeWalker_uninstall(MASTER_NODE_WALKER(tc), TIMED_CHECKER_STATEMENT_NAME);
  MasterNodeWalker_uninstall(type_checker_get_type_in_expr_walkers(tc), TIMED_TYPE_IN_EXPR_NAME);
}

// ---------------------------------------------------------------- symbol table

void timed_symb_table_init(SymbTable_ptr self) {
  // Must come first: it installs the extension layer's walkers, which the two calls below look up
  // by name and replace.
  tavox_symb_table_init(self);
  TypeChecker_ptr tc = SymbTable_get_type_checker(self);
  TimedCheckerPkg_register_walkers(tc);
  TimedTypeInExprWalkerPkg_register_walkers(tc);
}

SymbTable_ptr TimedSymbTable_create(MarvoEnv_ptr env) {
  SymbTable_ptr self = SymbTable_create(env);
  timed_symb_table_init(self);
  return self;
}

void TimedSymbTable_destroy(SymbTable_ptr self) { SymbTable_destroy(self); }
