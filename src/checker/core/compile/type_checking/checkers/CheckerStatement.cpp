// The statement checker: the wrappers INIT(e), SPEC(e), DEFINE(name) and
// the like that the type checker builds around an expression, with the
// nesting and time tests of ATTIME.
#include <cstdio>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/fatal.h"

// Types the statement wrappers by typing the operand first and then judging its type by the
// wrapper's kind. The check function looks in the type checker's memo, sends refused operands and
// misused ATTIMEs to the violation handler, and records the resulting type under the same key. The
// handler's answer steers the result: true turns it into the error type, false lets the operand's
// own type through. While an ATTIME's operand is being typed, a flag in the checker record is up,
// which is how an ATTIME met further down is recognised. The init function puts these functions
// into the slots of the checker record, so callers reach them through the base.
#define STATEMENT_SOURCE "checker/core/compile/type_checking/checkers/CheckerStatement"
#define statement_unreachable() fatal_unreachable_code(STATEMENT_SOURCE, __LINE__, __func__)

namespace {

typedef CheckerStatement_TAG* CheckerStatement_ptr;
#define CHECKER_STATEMENT(x) (reinterpret_cast<CheckerStatement_ptr>(x))

// Clears the inside-ATTIME flag on every way out of an ATTIME's operand.
class AttimeGuard {
 public:
  // The flag goes up on construction, so the guard must be built after the nesting test; built
  // earlier, it would make each ATTIME look nested in itself.
  explicit AttimeGuard(CheckerStatement_ptr checker) : checker_(checker) { checker_->inside_attime = true; }
  ~AttimeGuard() { checker_->inside_attime = false; }
  // A copied guard would lower the flag when the copy died, while the operand was still being
  // typed.
  AttimeGuard(const AttimeGuard&) = delete;
  AttimeGuard& operator=(const AttimeGuard&) = delete;

 private:
  CheckerStatement_ptr checker_;
};

void checker_statement_finalize(Object_ptr object, void*) {
  CheckerBase_ptr self = CHECKER_BASE(object);
  // The parts held by the core checker must be released before the record that points to them is
  // freed.
  checker_statement_deinit(self);
  MMfree(self);
}

Object_ptr checker_statement_copy(const Object_ptr object) {
  CheckerStatement_ptr copy = (CheckerStatement_ptr)MMalloc(sizeof(CheckerStatement_TAG));
  checker_base_copy_aux(CHECKER_BASE(object), CHECKER_BASE(copy));
  // The base copy works on the CheckerBase part of the record, so the field added by this checker
  // is carried over here.
  copy->inside_attime = CHECKER_STATEMENT(object)->inside_attime;
  return OBJECT(copy);
}

}  // namespace

// Returns the type of statement s and records it in the type checker. The key joins s with its
// context, so one node met in two contexts gets two entries. A memo hit returns at once, so a
// violation already reported for a key is not reported again.
SymbType_ptr checker_statement_check_expr(CheckerBase_ptr self, node_ptr s, node_ptr context) {
  TypeChecker_ptr tc = checker_base_type_checker(self);
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  node_ptr key = type_checker_memo_key(tc, s, context);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  SymbType_ptr error = SymbTablePkg_error_type(env);

  SymbType_ptr result = nullptr;
  const int kind = node_get_type(s);
  // An operand that is not accepted: old style or illegal, the error type
  // unless the handler lets it pass.
  auto refuse = [&](SymbType_ptr t) {
    // An old-style operand gets its own violation kind because the handler can downgrade that one
    // to a warning. With backward compatibility on, the handler returns false and t stays the
    // result; with it off, the same operand yields the error type.
    const TypeViolationKind v = SymbType_is_back_comp(t) ? TYPE_VIOL_OLD_STYLE_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS;
    return checker_base_manage_violation(self, v, key) ? error : t;
  };
  switch (kind) {
    case ASSIGN:
    case DEFINE:
      // Any operand type is accepted here and becomes the type of the wrapper, so these two kinds
      // raise no operand violation.
      result = checker_base_type_operand(self, car(s), Nil);
      break;
    case TRANS:
    case INIT:
    case INVAR:
    case FAIRNESS:
    case JUSTICE:
    case COMPASSION:
    case SPEC:
    case LTLSPEC:
    case PSLSPEC:
    case INVARSPEC:
    case ISA:
    case CONSTRAINT:
    case MODULE:
    case PROCESS:
    case MODTYPE:
    case LAMBDA: {
      // The operand is typed with a Nil context, not with the caller's; COMPUTE and ATTIME below
      // hand the caller's context on instead.
      SymbType_ptr t = checker_base_type_operand(self, car(s), Nil);
      // An error type passes through without a second report, since the operand's own typing has
      // produced it. Statement types are let in so that wrappers can be nested.
      if (SymbType_is_error(t) || SymbType_is_boolean(t) || SymbType_is_statement(t)) {
        result = t;
      } else {
        result = refuse(t);
      }
      break;
    }
    case COMPUTE: {
      SymbType_ptr t = checker_base_type_operand(self, car(s), context);
      // Unlike the group above, a statement type is refused here: only a boolean operand, or one
      // already in error, passes without a report.
      result = SymbType_is_error(t) || SymbType_is_boolean(t) ? t : refuse(t);
      break;
    }
    case ATTIME: {
      CheckerStatement_ptr checker = CHECKER_STATEMENT(self);
      if (checker->inside_attime && checker_base_manage_violation(self, TYPE_VIOL_NESTED_ATTIME, key)) {
        result = error;
        break;
      }
      // The Nil test comes first because a missing time has no node kind to read. Only a plain
      // NUMBER passes, so a time given as NUMBER_REAL or as an expression is a violation.
      if ((cdr(s) == Nil || node_get_type(cdr(s)) != NUMBER) &&
          checker_base_manage_violation(self, TYPE_VIOL_ATTIME_TIME, key)) {
        result = error;
        break;
      }
      // The guard lives until the end of this case block, so the flag covers the typing of the
      // operand and is down again before the result is stored.
      AttimeGuard guard(checker);
      result = checker_base_type_operand(self, car(s), context);
      break;
    }
    default:
      statement_unreachable();
  }
  return tc_set_expression_type(tc, key, result);
}

// Reports a violation and tells whether it counts as an error: true for an error, false for a
// warning, whether printed or suppressed.
bool checker_statement_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr s) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  TypeChecker_ptr tc = checker_base_type_checker(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* file = tc_error_file(env);
  node_ptr ctx = Nil;
  // The check function passes the memo key, which may be a CONTEXT node around the statement. It
  // is opened here so that the messages see the bare statement, and the context is kept for
  // printing the operand's type.
  if (node_get_type(s) == CONTEXT) {
    ctx = car(s);
    s = cdr(s);
  }
  auto statement_form = [&]() {
    switch (node_get_type(s)) {
      case TRANS:
      case INIT:
      case INVAR:
      case FAIRNESS:
      case JUSTICE:
      case COMPASSION:
      case SPEC:
      case LTLSPEC:
      case PSLSPEC:
      case INVARSPEC:
      case COMPUTE:
      case CONSTRAINT:
      case PROCESS:
        StreamMgr_print_error(streams, "type of ");
        std::fflush(file);
        checker_base_print_operator(self, file, s);
        StreamMgr_print_error(streams, " expression : ");
        std::fflush(file);
        checker_base_print_type(self, file, car(s), ctx);
        StreamMgr_print_error(streams, "\n");
        break;
      // For these kinds there is no message text, and reaching them here stops the program.
      case DEFINE:
      case ISA:
      case MODULE:
      case MODTYPE:
      case LAMBDA:
        statement_unreachable();
      default:
        StreamMgr_print_error(streams, "\nchecker_statement_viol_handler: expression ");
        print_node(MarvoEnv_get_sexp_printer(env), file, s);
        node_env_internal_error(env, "\nUnknown kind of expression");
    }
  };
  const bool warning = kind == TYPE_VIOL_SUSPECT_OPERANDS ||
                       (kind == TYPE_VIOL_OLD_STYLE_OPERANDS && tc_opt_backward_compatibility(env));
  // Suspect operands are a warning in every case, old-style ones only with backward compatibility
  // on. With warnings switched off the violation is dropped silently, yet still answers false, so
  // the operand's type is kept.
  if (warning) {
    if (!tc_opt_warning_on(env)) return false;
    type_checker_print_error_message(tc, s, false);
    StreamMgr_print_error(streams, "potentially incorrect ");
    statement_form();
    return false;
  }
  switch (kind) {
    case TYPE_VIOL_NESTED_ATTIME:
      type_checker_print_error_message(tc, s, true);
      StreamMgr_print_error(streams, "Nested ATTIME are not allowed\n");
      break;
    case TYPE_VIOL_ATTIME_TIME:
      type_checker_print_error_message(tc, s, true);
      StreamMgr_print_error(streams, "ATTIME requires time is a constant integer number\n");
      break;
    case TYPE_VIOL_ILLEGAL_OPERANDS:
    case TYPE_VIOL_OLD_STYLE_OPERANDS:
      type_checker_print_error_message(tc, s, true);
      StreamMgr_print_error(streams, "illegal ");
      statement_form();
      break;
    default:
      statement_unreachable();
  }
  return true;
}

// Writes only the opening text of the operator. Where that text opens a parenthesis, as for DEFINE
// or LAMBDA, nothing here closes it.
void checker_statement_print_operator(CheckerBase_ptr, std::FILE* file, node_ptr s) {
  const char* text = nullptr;
  switch (node_get_type(s)) {
    case TRANS:
      text = "TRANS";
      break;
    case INIT:
      text = "INIT";
      break;
    case INVAR:
      text = "INVAR";
      break;
    case ASSIGN:
      text = "ASSIGN";
      break;
    case FAIRNESS:
      text = "FAIRNESS";
      break;
    case JUSTICE:
      text = "JUSTICE";
      break;
    case COMPASSION:
      text = "COMPASSION";
      break;
    case SPEC:
      text = "SPEC";
      break;
    case LTLSPEC:
      text = "LTLSPEC";
      break;
    case PSLSPEC:
      text = "PSLSPEC";
      break;
    case INVARSPEC:
      text = "INVARSPEC";
      break;
    case COMPUTE:
      text = "COMPUTE";
      break;
    case DEFINE:
      text = "\n(DEFINE ";
      break;
    case ISA:
      text = "\n(ISA ";
      break;
    case CONSTRAINT:
      text = "\nCONSTRAINT ";
      break;
    case MODULE:
      text = "\n(MODULE ";
      break;
    case PROCESS:
      text = "'running'";
      break;
    case MODTYPE:
      text = "\n(MODTYPE ";
      break;
    case LAMBDA:
      text = "\n(LAMBDA ";
      break;
    case ATTIME:
      text = "\nATTIME ";
      break;
    default:
      // The number of an unknown kind goes to stdout, not to the given file, just before the fatal
      // stop.
      std::fprintf(stdout, "\n%d\n", node_get_type(s));
      statement_unreachable();
  }
  std::fputs(text, file);
}

CheckerBase_ptr CheckerStatement_create(MarvoEnv_ptr env) {
  CheckerBase_ptr self = (CheckerBase_ptr)MMalloc(sizeof(CheckerStatement_TAG));
  // The range starts at kind 100 and holds 31 kinds, so it ends at 100 + 31 - 1 = 130. A kind
  // inside the range but without a case in the check function ends in the fatal default.
  checker_statement_init(self, env, "Statements DUZ Type Checker", 100, 31);
  return self;
}

// The core init runs first so that the slots set below are the ones that stay. The record behind
// self must be a full CheckerStatement_TAG, as the flag lies outside the base part.
void checker_statement_init(CheckerBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind, size_t count) {
  checker_core_init(self, env, name, first_kind, count);
  CHECKER_STATEMENT(self)->inside_attime = false;
  OBJECT(self)->finalize = checker_statement_finalize;
  OBJECT(self)->copy = checker_statement_copy;
  self->check_expr = checker_statement_check_expr;
  self->viol_handler = checker_statement_viol_handler;
  self->print_operator = checker_statement_print_operator;
}

void checker_statement_deinit(CheckerBase_ptr self) { checker_core_deinit(self); }
