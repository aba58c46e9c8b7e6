// The extended language's type-checking walkers: the expression checker
// (reals, integers, floor, function calls, the at-operators and temporal
// bounds reaching +oo), the statement checker and the finder of typed
// sub-expressions, with their packages and the extension's symbol table.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/compile/TavoxCompile.h"
#include "extension/core/compile/TavoxSymbTable.h"

namespace {

// Types the expressions the extended language adds, and finds inside an expression the first part
// that has a wanted type. The expression checker looks in the type checker's memo, applies a
// TavoxRule to the kinds it knows and passes the rest to the core operation. A rule that meets a
// bad operand calls back into the checker's violation handler, which prints the message and
// decides whether it is an error. The walkers take effect once registered, after the core walker
// of the same role has been taken out of its master.
constexpr int kTavoxExprFirst = 132;
// Both ends count, hence the + 1: with kinds running up to 272, as the compile header has it, this
// is 272 - 132 + 1 = 141.
constexpr size_t kTavoxExprCount = PLUS_INFINITY - kTavoxExprFirst + 1;
constexpr int kTavoxStatementFirst = 100;
// 31 kinds from 100 cover 100 to 130, so the statement checker's range ends before the expression
// checker's begins at 132.
constexpr size_t kTavoxStatementCount = 31;
// Starts at the first core kind because the sub-expression finder takes the core kinds over as
// well.
constexpr size_t kTavoxAllCount = PLUS_INFINITY - NODE_CORE_KIND_FIRST + 1;

bool is_at_operator(int kind) { return kind == AT_NEXT || kind == AT_LAST; }

// A temporal operator whose bounds end in +oo: the core's rules know only
// bounds of two numbers.
bool has_open_bound(node_ptr e) {
  // These kinds keep their range in cdr(e). Filtering by kind first keeps the second child of
  // other nodes from being read as a range.
  switch (node_get_type(e)) {
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE:
    case BOUNDED_U:
    case BOUNDED_S:
      break;
    default:
      return false;
  }
  // An operator without a range, or with a number as its upper end, answers false and stays with
  // the core: [2, 5] gives false, [2, +oo] gives true.
  node_ptr range = cdr(e);
  return range != Nil && node_get_type(range) == TWODOTS && cdr(range) != Nil &&
         node_get_type(cdr(range)) == PLUS_INFINITY;
}

// One checking step: the node, its context and its memo key, bundled with the checker so that the
// rules need no arguments. The rules only return a type; tavox_checker_expr_check_expr stores it
// under the same key.
struct TavoxRule {
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  node_ptr e;
  node_ptr ctx;
  node_ptr key;

  SymbType_ptr err() const { return SymbTablePkg_error_type(env); }
  SymbType_ptr type(node_ptr n) const { return checker_base_type_operand(self, n, ctx); }
  SymbType_ptr type_in(node_ptr n, node_ptr context) const { return checker_base_type_operand(self, n, context); }
  // True when the handler calls the violation an error; on false the rule may go on with a usable
  // type.
  bool violation(TypeViolationKind kind) const { return checker_base_manage_violation(self, kind, key); }
  // Violation 4 when the offending type is one of the old style, else 3;
  // the fallback when the handler does not call it an error.
  SymbType_ptr old_style(SymbType_ptr offending, SymbType_ptr fallback) const {
    const bool back = SymbType_is_back_comp(offending);
    return violation(back ? TYPE_VIOL_OLD_STYLE_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS) ? err() : fallback;
  }

  // An operand already in error is passed on without a second message. An infinite-precision
  // operand gives integer; another one that the handler tolerates keeps its own type.
  SymbType_ptr floor_rule() const {
    SymbType_ptr t = type(car(e));
    if (SymbType_is_error(t)) return err();
    if (SymbType_is_infinite_precision(t)) return SymbTablePkg_integer_type(env);
    return old_style(t, t);
  }

  // The left operand's type is the result, whatever it is; the right one must be boolean. An
  // integer on the left with a boolean on the right gives integer, and so does a non-boolean right
  // side that the handler tolerates.
  SymbType_ptr at_rule() const {
    SymbType_ptr l = type(car(e)), r = type(cdr(e));
    if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
    if (!SymbType_is_boolean(r)) {
      const bool back = SymbType_is_back_comp(r);
      if (violation(back ? TYPE_VIOL_OLD_STYLE_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS)) return err();
    }
    return l;
  }

  SymbType_ptr open_bound_rule() const {
    SymbType_ptr t = type(car(e));
    if (SymbType_is_error(t)) return err();
    node_ptr low = car(cdr(e));
    // Only a literal number will do, as nothing is evaluated here: 0 passes, -1 or a symbol fails.
    if (low == Nil || node_get_type(low) != NUMBER || node_get_int(low) < 0) {
      // The handler's answer is dropped: unlike in old_style, this branch gives the error type in
      // any case.
      violation(TYPE_VIOL_BAD_RANGE);
      return err();
    }
    if (SymbType_is_boolean(t)) return t;
    return old_style(t, t);
  }

  SymbType_ptr function_rule() const {
    // The name may stand for a function indirectly, so it is resolved first: a parameter is typed
    // through its flattened actual, a define through its body, anything else as it stands.
    node_ptr name = car(e);
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, name, ctx);
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    SymbType_ptr t = nullptr;
    if (ResolveSymbol_is_parameter(rs)) {
      t = type(SymbTable_get_flatten_actual_parameter(st, resolved));
    } else if (ResolveSymbol_is_define(rs)) {
      // The names in the body belong to the context of the define, not to the caller's, so ctx
      // would be the wrong place to resolve them.
      t = type_in(SymbTable_get_define_body(st, resolved), SymbTable_get_define_context(st, resolved));
    } else {
      t = type(name);
    }
    if (SymbType_is_error(t)) return err();
    if (!SymbType_is_function(t)) {
      violation(TYPE_VIOL_ILLEGAL_OPERANDS);
      return err();
    }
    NFunction_ptr signature = SymbType_get_nfunction_type(t);
    NodeList_ptr formals = NFunction_get_args(signature);
    ListIter it = NodeList_get_first_iter(formals);
    node_ptr actual = cdr(e);
    // Walks both lists in step and stops at the end of the shorter one, so a wrong argument type
    // is reported before a wrong count.
    for (; actual != Nil && !ListIter_is_end(it); actual = cdr(actual), it = ListIter_get_next(it)) {
      SymbType_ptr a = type(car(actual));
      if (SymbType_is_error(a)) return err();
      // The signature keeps private copies; conversions compare shared types.
      SymbType_ptr formal = SymbType_make_memory_shared(static_cast<SymbType_ptr>(NodeList_get_elem_at(formals, it)));
      // The direction matters: the argument has to convert to the formal's type, not the reverse.
      // Null means there is no such conversion.
      if (SymbType_convert_right_to_left(formal, a) == nullptr) {
        violation(TYPE_VIOL_ARGUMENT_TYPE);
        return err();
      }
    }
    // A rest on either side means the counts differ: with two formals, three actuals leave one
    // actual over and one actual leaves a formal over.
    if (actual != Nil || !ListIter_is_end(it)) {
      violation(TYPE_VIOL_ARGUMENT_COUNT);
      return err();
    }
    return SymbType_make_memory_shared(NFunction_get_return_type(signature));
  }
};

// Releases what checker_core_init set up before the memory itself goes.
void tavox_checker_finalize(Object_ptr object, void*) {
  checker_core_deinit(CHECKER_BASE(object));
  MMfree(object);
}

// ---------------------------------------------------------------- typed sub-expressions

node_ptr tavox_type_in_expr_search(TypeInExprBase_ptr self, node_ptr child, node_ptr context, SymbType_ptr wanted) {
  // A child of a kind this walker covers is searched directly; for others the type checker picks
  // the walker.
  if (NodeWalker_can_handle(NODE_WALKER(self), child)) return self->find(self, child, context, wanted);
  return TypeChecker_find_type_in_expr(self->checker, child, context, wanted);
}

void tavox_type_in_expr_finalize(Object_ptr object, void*) {
  type_in_expr_core_deinit(TYPE_IN_EXPR_BASE(object));
  MMfree(object);
}

Object_ptr tavox_type_in_expr_copy(const Object_ptr object) { return type_in_expr_core_copy(object); }

// Null when the environment holds no symbol table; the package inits then install nothing.
TypeChecker_ptr tavox_env_type_checker(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return nullptr;
  return SymbTable_get_type_checker(MarvoEnv_get_symb_table(env));
}

// Takes the walker named core_name out of master and registers walker.
void tavox_replace(MasterNodeWalker_ptr master, const char* core_name, NodeWalker_ptr walker) {
  // The core walker leaves first so that the new one can claim its kinds. Once unregistered it
  // must be destroyed here; the new one belongs to master only if registration succeeds.
  NodeWalker_ptr core = MasterNodeWalker_unregister_walker(master, core_name);
  if (core != nullptr) NodeWalker_destroy(core);
  if (!MasterNodeWalker_register_walker(master, walker)) NodeWalker_destroy(walker);
}

}  // namespace

// ---------------------------------------------------------------- expression checker

SymbType_ptr tavox_checker_expr_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  TypeChecker_ptr tc = checker_base_type_checker(self);
  TavoxRule rule{self,
                 tc,
                 EnvObject_get_environment(ENV_OBJECT(self)),
                 TypeChecker_get_symb_table(tc),
                 e,
                 ctx,
                 type_checker_memo_key(tc, e, ctx)};
  // Error types are stored too, so a faulty expression met again returns here without repeating
  // its message.
  SymbType_ptr memo = tc_lookup_expr_type(tc, rule.key);
  if (memo != nullptr) return memo;
  SymbType_ptr result = nullptr;
  switch (node_get_type(e)) {
    case REAL:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      result = SymbTablePkg_real_type(rule.env);
      break;
    case INT:
      result = SymbTablePkg_integer_type(rule.env);
      break;
    case FLOOR:
      result = rule.floor_rule();
      break;
    case NFUNCTION:
      result = rule.function_rule();
      break;
    case AT_NEXT:
    case AT_LAST:
      result = rule.at_rule();
      break;
    default:
      if (has_open_bound(e)) {
        result = rule.open_bound_rule();
        break;
      }
      // The core's answer is returned as it is; the store below is for types worked out here.
      return checker_core_check_expr(self, e, ctx);
  }
  return tc_set_expression_type(tc, rule.key, result);
}

// Returns whether the violation counts as an error. Only the operand violations of the
// at-operators are worded here; a bad range or a wrong function argument goes to the core handler.
bool tavox_checker_expr_viol_handler(CheckerBase_ptr self, TypeViolationKind violation, node_ptr expr) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  node_ptr ctx = Nil, e = expr;
  if (node_get_type(expr) == CONTEXT) {
    ctx = car(expr);
    e = cdr(expr);
  }
  const bool handled_here = is_at_operator(node_get_type(e)) &&
                            (violation == TYPE_VIOL_ILLEGAL_OPERANDS || violation == TYPE_VIOL_OLD_STYLE_OPERANDS ||
                             violation == TYPE_VIOL_SUSPECT_OPERANDS);
  if (!handled_here) return checker_core_viol_handler(self, violation, expr);
  // Illegal operands are errors, old-style ones only without backward compatibility, suspect ones
  // not at all. With backward compatibility on, an old-style right side of @F~ yields at most a
  // warning and false, and at_rule carries on with the left type.
  bool error = violation == TYPE_VIOL_ILLEGAL_OPERANDS;
  if (violation == TYPE_VIOL_OLD_STYLE_OPERANDS) error = !tc_opt_backward_compatibility(env);
  // Turning warnings off silences only warnings; an error gets past this test and is printed.
  if (!error && !tc_opt_warning_on(env)) return false;
  type_checker_print_error_message(checker_base_type_checker(self), e, error);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* file = tc_error_file(env);
  StreamMgr_print_error(streams, "%s", error ? "illegal " : "potentially incorrect ");
  StreamMgr_print_error(streams, "operand types of \"");
  // The message goes out by two routes, the stream manager and direct writes to file. The flush
  // before each direct write keeps the parts in order.
  std::fflush(file);
  tavox_checker_expr_print_operator(self, file, e);
  StreamMgr_print_error(streams, "\" : ");
  std::fflush(file);
  checker_base_print_type(self, file, car(e), ctx);
  if (cdr(e) != Nil) {
    StreamMgr_print_error(streams, " and ");
    std::fflush(file);
    checker_base_print_type(self, file, cdr(e), ctx);
  }
  StreamMgr_print_error(streams, "\n");
  return error;
}

void tavox_checker_expr_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr e) {
  switch (node_get_type(e)) {
    case AT_NEXT:
      std::fputs("@F~", file);
      return;
    case AT_LAST:
      std::fputs("@O~", file);
      return;
    default:
      checker_core_print_operator(self, file, e);
  }
}

CheckerBase_ptr TavoxCheckerExpr_create(MarvoEnv_ptr env) {
  CheckerBase_ptr self = static_cast<CheckerBase_ptr>(MMalloc(sizeof(CheckerBase_TAG)));
  // The init comes first because it fills in the core's operations; the overrides below would be
  // lost if it ran after them.
  checker_core_init(self, env, TAVOX_CHECKER_EXPR_NAME, kTavoxExprFirst, kTavoxExprCount);
  OBJECT(self)->finalize = tavox_checker_finalize;
  self->check_expr = tavox_checker_expr_check_expr;
  self->viol_handler = tavox_checker_expr_viol_handler;
  self->print_operator = tavox_checker_expr_print_operator;
  return self;
}

CheckerBase_ptr TavoxCheckerStatement_create(MarvoEnv_ptr env) {
  CheckerBase_ptr self = static_cast<CheckerBase_ptr>(MMalloc(sizeof(CheckerStatement_TAG)));
  // No operation is replaced afterwards, so statements follow the core's rules under this
  // package's name and kind range.
  checker_statement_init(self, env, TAVOX_CHECKER_STATEMENT_NAME, kTavoxStatementFirst, kTavoxStatementCount);
  return self;
}

// ---------------------------------------------------------------- typed sub-expressions

node_ptr tavox_type_in_expr_find_type_in_expr(TypeInExprBase_ptr base, node_ptr e, node_ptr context,
                                              SymbType_ptr wanted) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  if (kind != NFUNCTION && kind != FLOOR && !is_at_operator(kind) && kind != PLUS_INFINITY) {
    return type_in_expr_core_find(base, e, context, wanted);
  }
  TypeChecker_ptr tc = base->checker;
  node_ptr key = type_checker_memo_key(tc, e, context);
  node_ptr known = Nil;
  // The lookup has its own yes or no because Nil is a valid stored answer: an earlier search that
  // found nothing.
  if (type_in_expr_core_memo_lookup(base, key, wanted, &known)) return known;
  node_ptr found = Nil;
  // The node itself is tried before its parts. For floor(x) with x real, wanting integer gives the
  // floor node, while wanting real fails here and goes on to x.
  if (SymbType_equals(wanted, type_checker_check_expression(tc, e, context))) {
    found = e;
  } else if (kind == NFUNCTION) {
    // Only the arguments are searched, not the function name in car(e); the first match ends the
    // loop.
    for (node_ptr l = cdr(e); l != Nil && found == Nil; l = cdr(l)) {
      found = tavox_type_in_expr_search(base, car(l), context, wanted);
    }
  } else if (kind == FLOOR) {
    found = tavox_type_in_expr_search(base, car(e), context, wanted);
  } else if (kind != PLUS_INFINITY) {
    found = tavox_type_in_expr_search(base, car(e), context, wanted);
    if (found == Nil) found = tavox_type_in_expr_search(base, cdr(e), context, wanted);
  }
  type_in_expr_core_memo_store(base, key, found);
  return found;
}

TypeInExprBase_ptr TavoxTypeInExpr_create(TypeChecker_ptr type_checker) {
  TypeInExprBase_ptr self = static_cast<TypeInExprBase_ptr>(MMalloc(sizeof(TypeInExprCore_TAG)));
  type_in_expr_core_init(self, type_checker, TAVOX_TYPE_IN_EXPR_NAME, NODE_CORE_KIND_FIRST, kTavoxAllCount, true);
  OBJECT(self)->finalize = tavox_type_in_expr_finalize;
  OBJECT(self)->copy = tavox_type_in_expr_copy;
  self->find = tavox_type_in_expr_find_type_in_expr;
  return self;
}

// ---------------------------------------------------------------- packages

void TavoxCheckerPkg_register_walkers(TypeChecker_ptr type_checker) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(type_checker));
  // The type checker is itself the master of the checkers; the sub-expression finders sit in a
  // second master that it hands out.
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(type_checker);
  // The names must be exactly those the core walkers are registered under, or nothing is taken
  // out.
  tavox_replace(master, "Core DUZ Type Checker", NODE_WALKER(TavoxCheckerExpr_create(env)));
  tavox_replace(master, "Statements DUZ Type Checker", NODE_WALKER(TavoxCheckerStatement_create(env)));
}

void TavoxTypeInExprWalkerPkg_register_walkers(TypeChecker_ptr type_checker) {
  tavox_replace(type_checker_get_type_in_expr_walkers(type_checker), "Type In Expr Core",
                NODE_WALKER(TavoxTypeInExpr_create(type_checker)));
}

void TavoxCheckerPkg_init(MarvoEnv_ptr env) {
  TypeChecker_ptr tc = tavox_env_type_checker(env);
  if (tc != nullptr) TavoxCheckerPkg_register_walkers(tc);
}

void TavoxCheckerPkg_quit() {}

void TavoxTypeInExprWalkerPkg_init(MarvoEnv_ptr env) {
  TypeChecker_ptr tc = tavox_env_type_checker(env);
  if (tc != nullptr) TavoxTypeInExprWalkerPkg_register_walkers(tc);
}

void TavoxTypeInExprWalkerPkg_quit() {}

void TavoxTypeCheckingPkg_init(MarvoEnv_ptr env) {
  TavoxCheckerPkg_init(env);
  TavoxTypeInExprWalkerPkg_init(env);
}

void TavoxTypeCheckingPkg_quit() { TavoxTypeInExprWalkerPkg_quit(); }

// ---------------------------------------------------------------- symbol table

void tavox_symb_table_init(SymbTable_ptr self) {
  // Works on the type checker of this table, not the environment's, so a table that is not
  // registered there gets the extended walkers too.
  TypeChecker_ptr tc = SymbTable_get_type_checker(self);
  TavoxCheckerPkg_register_walkers(tc);
  TavoxTypeInExprWalkerPkg_register_walkers(tc);
}

SymbTable_ptr TavoxSymbTable_create(MarvoEnv_ptr env) {
  SymbTable_ptr self = SymbTable_create(env);
  tavox_symb_table_init(self);
  return self;
}

void TavoxSymbTable_destroy(SymbTable_ptr self) { SymbTable_destroy(self); }
