// The type checker walker of the contract kinds: a CONNECTION has the type
// of its defined name; iterative formulas must have been expanded before
// type checking, so they end in an internal error after their diagnostics.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "tool/core/walkers/TeldWalkers.h"

// Gives the type checker its answers for the contract node kinds from TELD_KIND_FIRST to
// TELD_KIND_LAST. The create function prepares the base and then sets its hooks, through which the
// static functions are reached. Checking an expression looks for a stored type first, then types
// the operands through the base, and stores what it finds under a key made of expression and
// context.
struct CheckerTeld_TAG {
  // Must stay the first member, because the checker is cast to its base and back.
  CheckerBase_TAG parent;
};

namespace {

const char* iterative_name(int kind) {
  switch (kind) {
    case TELD_BIG_OR:
      return "BIG_OR";
    case TELD_BIG_AND:
      return "BIG_AND";
    default:
      // The only other kind passed in is TELD_COUNT, so the default stands for it.
      return "COUNT_ITERATOR";
  }
}

SymbType_ptr checker_teld_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  // The context is part of the key because the same expression can have different types in
  // different contexts.
  node_ptr key = type_checker_memo_key(tc, e, ctx);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;

  SymbType_ptr result = nullptr;
  switch (node_get_type(e)) {
    case TELD_CONNECTION:
      // The defined name gives the type; the source is not looked at here.
      result = checker_base_type_operand(self, car(e), ctx);
      break;
    case TELD_COUNT:
    case TELD_BIG_OR:
    case TELD_BIG_AND: {
      SymbType_ptr body = checker_base_type_operand(self, car(e), ctx);
      // An operand already in error gives its error type to the whole expression, and no further
      // message or internal error follows. The bound is not looked at if the body has failed.
      if (SymbType_is_error(body)) return tc_set_expression_type(tc, key, body);
      SymbType_ptr bound = checker_base_type_operand(self, cdr(e), ctx);
      if (SymbType_is_error(bound)) return tc_set_expression_type(tc, key, bound);
      const char* name = iterative_name(node_get_type(e));
      auto* streams = MarvoEnv_get_stream_mgr(env);
      OStream_ptr err = StreamMgr_get_error_ostream(streams);
      MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
      if (!SymbType_is_boolean(bound)) {
        OStream_nprintf(err, wff, "In %s expression\n'%N'\nright operand is not Boolean\n", name, e);
      }
      node_ptr b = cdr(e);
      // A bound made of two comparisons is a CONS of the lower and the upper one. Each half is
      // tested by itself so that the message can name the one at fault.
      if (b != Nil && node_get_type(b) == CONS) {
        if (!SymbType_is_boolean(checker_base_type_operand(self, car(b), ctx))) {
          OStream_nprintf(err, wff, "In %s expression\n'%N'\n lower bound is not Boolean\n", name, e);
        }
        if (!SymbType_is_boolean(checker_base_type_operand(self, cdr(b), ctx))) {
          OStream_nprintf(err, wff, "In %s expression\n'%N'\n upper bound is not Boolean\n", name, e);
        }
      }
      // Reached with well-typed operands too, as the messages above only add detail.
      ErrorMgr_internal_error(errmgr, "%s: not supported type", "checker_teld_check_expr");
    }
    default:
      ErrorMgr_internal_error(errmgr, "%s: not supported type", "checker_teld_check_expr");
  }
  return tc_set_expression_type(tc, key, result);
}

bool checker_teld_viol_handler(CheckerBase_ptr, TypeViolationKind, node_ptr) { return true; }

void checker_teld_finalize(Object_ptr object, void*) {
  // The base releases what it holds before the memory around it is freed.
  checker_base_deinit(CHECKER_BASE(object));
  MMfree(object);
}

}  // namespace

CheckerTeld_ptr CheckerTeld_create(MarvoEnv_ptr env) {
  auto* self = static_cast<CheckerTeld_ptr>(MMalloc(sizeof(CheckerTeld_TAG)));
  CheckerBase_ptr base = CHECKER_BASE(self);
  // MMalloc leaves the memory unset, so the base is initialised first and the hooks are assigned
  // after it. Both ends of the range count: kinds 10 to 12 would give 12 - 10 + 1 = 3.
  checker_base_init(base, env, TELD_CHECKER_NAME, TELD_KIND_FIRST, TELD_KIND_LAST - TELD_KIND_FIRST + 1);
  OBJECT(self)->finalize = checker_teld_finalize;
  base->check_expr = checker_teld_check_expr;
  base->viol_handler = checker_teld_viol_handler;
  return self;
}

void CheckerTeld_destroy(CheckerTeld_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
