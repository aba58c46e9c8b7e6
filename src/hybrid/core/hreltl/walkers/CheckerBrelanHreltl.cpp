// The type checker walker of the HRELTL kinds: der keeps its operand's
// type, the event clocks are continuous over a boolean operand, and a
// CONSTRAINT must be a boolean formula.
#include <cstdio>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"

// Computes the type of an HRELTL expression from the type of its single operand and stores it in
// the type checker's memo, so a repeated question is answered without walking the operand again. A
// wrong operand type is passed on as a violation together with the memo key, and the violation
// handler takes that key apart again to name the operator and print the operand's type. The create
// function installs both callbacks after the base is initialised.
struct CheckerBrelanHreltl_TAG {
  CheckerBase_TAG parent;
};

namespace {

SymbType_ptr checker_brelan_hreltl_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  TypeChecker_ptr tc = checker_base_type_checker(self);
  // The key binds the expression to its context, since one expression may have different types in
  // different contexts; the lookup here and the store at the end must use the same key.
  node_ptr key = type_checker_memo_key(tc, e, ctx);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;

  SymbType_ptr error = SymbTablePkg_error_type(env);
  SymbType_ptr result;
  switch (node_get_type(e)) {
    case HRELTL_DER:
      result = checker_base_type_operand(self, car(e), ctx);
      break;
    case HRELTL_CONSTRAINT: {
      SymbType_ptr t = checker_base_type_operand(self, car(e), ctx);
      // The operand's type stands unless checker_base_manage_violation answers true, so a
      // CONSTRAINT over a wrong type that does not count as an error keeps that type.
      result = t;
      if (!SymbType_is_error(t) && !SymbType_is_boolean(t) && !SymbType_is_statement(t)) {
        const TypeViolationKind kind =
            SymbType_is_back_comp(t) ? TYPE_VIOL_OLD_STYLE_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS;
        if (checker_base_manage_violation(self, kind, key)) result = error;
      }
      break;
    }
    case HRELTL_TIME_UNTIL:
    case HRELTL_TIME_SINCE: {
      SymbType_ptr t = checker_base_type_operand(self, car(e), ctx);
      // An operand already in error gives error at once, and the operator adds no violation of its
      // own.
      if (SymbType_is_error(t)) {
        result = error;
      } else if (!SymbType_is_boolean(t)) {
        // Unlike in the CONSTRAINT case, the answer is not used: the result is the error type
        // whatever the violation counts as.
        checker_base_manage_violation(self, TYPE_VIOL_ILLEGAL_OPERANDS, key);
        result = error;
      } else {
        result = SymbTablePkg_continuous_type(env);
      }
      break;
    }
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s: not supported type",
                              "checker_brelan_hreltl_check_expr");
  }
  return tc_set_expression_type(tc, key, result);
}

const char* operator_name(node_ptr e) {
  switch (node_get_type(e)) {
    case HRELTL_DER:
      return "der";
    case HRELTL_TIME_UNTIL:
      return "time_until";
    case HRELTL_TIME_SINCE:
      return "time_since";
    case HRELTL_CONSTRAINT:
      return "CONSTRAINT";
    default:
      error_unreachable_code();
  }
}

bool checker_brelan_hreltl_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr key) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  node_ptr ctx = Nil;
  node_ptr e = key;
  // A key is the bare expression or a CONTEXT node with the context on the left and the expression
  // on the right; the context is needed to print the operand's type.
  if (node_get_type(key) == CONTEXT) {
    ctx = car(key);
    e = cdr(key);
  }
  std::FILE* err = tc_error_file(env);
  const CheckerViolationHead head = checker_base_violation_head(self, kind, e);
  if (head == CHECKER_VIOLATION_SILENT) return false;
  const bool warning = head == CHECKER_VIOLATION_WARNING;
  // A CONSTRAINT reaches here with a user's formula that is not boolean: it
  // is reported like the operators' operands.
  const char* name = operator_name(e);
  std::fprintf(err, "operand type of: ");
  std::fprintf(err, "%s", name);
  std::fprintf(err, "\" : ");
  checker_base_print_type(self, err, car(e), ctx);
  std::fprintf(err, "\n");
  // True stands for an error; a silent or merely warned violation answers false.
  return !warning;
}

void checker_brelan_hreltl_finalize(Object_ptr object, void*) {
  checker_base_deinit(CHECKER_BASE(object));
  MMfree(object);
}

}  // namespace

CheckerBrelanHreltl_ptr CheckerBrelanHreltl_create(MarvoEnv_ptr env) {
  auto* self = static_cast<CheckerBrelanHreltl_ptr>(MMalloc(sizeof(CheckerBrelanHreltl_TAG)));
  CheckerBase_ptr base = CHECKER_BASE(self);
  checker_base_init(base, env, HRELTL_CHECKER_NAME, NODE_HRELTL_KIND_FIRST,
                    NODE_HRELTL_KIND_LAST - NODE_HRELTL_KIND_FIRST + 1);
  OBJECT(self)->finalize = checker_brelan_hreltl_finalize;
  base->check_expr = checker_brelan_hreltl_check_expr;
  base->viol_handler = checker_brelan_hreltl_viol_handler;
  return self;
}

void CheckerBrelanHreltl_destroy(CheckerBrelanHreltl_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
