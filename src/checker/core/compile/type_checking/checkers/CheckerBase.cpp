// The checker base: the walker part and the three operation slots, with
// abstract defaults that raise an internal error.
#include "bdd/util.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/fatal.h"

namespace {

// Stands in the slot until a concrete checker installs its own handler. The body has no return
// statement, so it depends on node_env_internal_error not coming back.
bool base_viol_handler(CheckerBase_ptr self, TypeViolationKind, node_ptr) {
  node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(self)),
                          "CheckerBase: Pure virtual method viol_handler not implemented\n");
}

SymbType_ptr base_check_expr(CheckerBase_ptr self, node_ptr, node_ptr) {
  node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(self)),
                          "CheckerBase: Pure virtual method check_expression not implemented\n");
}

void base_print_operator(CheckerBase_ptr self, std::FILE*, node_ptr) {
  node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(self)),
                          "CheckerBase: Pure virtual method print_operator not implemented\n");
}

}  // namespace

CheckerBase_ptr CheckerBase_create(MarvoEnv_ptr env, const char* name, int first_kind, size_t count) {
  CheckerBase_ptr self = (CheckerBase_ptr)MMalloc(sizeof(CheckerBase_TAG));
  checker_base_init(self, env, name, first_kind, count);
  return self;
}

// The walker part is initialised first, and finalize and copy are then pointed at the base
// versions. A derived checker has to install its own operations after this call, or they are
// overwritten by the defaults.
void checker_base_init(CheckerBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind, size_t count) {
  node_walker_init(NODE_WALKER(self), env, name, first_kind, count, false);
  OBJECT(self)->finalize = checker_base_finalize;
  OBJECT(self)->copy = checker_base_copy;
  self->viol_handler = base_viol_handler;
  self->check_expr = base_check_expr;
  self->print_operator = base_print_operator;
}

// Releases what the walker part holds but not the record itself, which the finalizer frees
// afterwards.
void checker_base_deinit(CheckerBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

void checker_base_finalize(Object_ptr object, void*) {
  CheckerBase_ptr self = CHECKER_BASE(object);
  checker_base_deinit(self);
  MMfree(self);
}

// The target is raw memory that never went through checker_base_init, so a slot added to the
// record must be copied here too or the copy would call through an unset pointer.
void checker_base_copy_aux(const CheckerBase_ptr self, CheckerBase_ptr copy) {
  node_walker_copy_aux(NODE_WALKER(self), NODE_WALKER(copy));
  copy->viol_handler = self->viol_handler;
  copy->check_expr = self->check_expr;
  copy->print_operator = self->print_operator;
}

// Allocates exactly a CheckerBase_TAG; a derived checker with a larger record needs a copy
// operation of its own.
Object_ptr checker_base_copy(const Object_ptr object) {
  CheckerBase_ptr copy = (CheckerBase_ptr)MMalloc(sizeof(CheckerBase_TAG));
  checker_base_copy_aux(CHECKER_BASE(object), copy);
  return OBJECT(copy);
}

SymbType_ptr CheckerBase_check_expr(CheckerBase_ptr self, node_ptr expression, node_ptr context) {
  return self->check_expr(self, expression, context);
}

bool checker_base_manage_violation(CheckerBase_ptr self, TypeViolationKind kind, node_ptr node) {
  return self->viol_handler(self, kind, node);
}

void checker_base_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr node) {
  self->print_operator(self, file, node);
}

// The cast is unchecked: the walker's master must be a type checker, whose record begins with its
// master walker part.
TypeChecker_ptr checker_base_type_checker(CheckerBase_ptr self) { return TYPE_CHECKER(NODE_WALKER(self)->master); }

// May type the expression on the spot if the memo has no entry. An ill-typed expression yields the
// error type, so null here is an internal error.
void checker_base_print_type(CheckerBase_ptr self, std::FILE* file, node_ptr expression, node_ptr context) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  SymbType_ptr type = TypeChecker_get_expression_type(checker_base_type_checker(self), expression, context);
  if (type == nullptr) {
    node_env_internal_error(env,
                            "check_base_print_type: the type checker was not able \n"
                            "to retrieve the given expression type");
  }
  SymbType_print(type, tc_wff_printer(env), file);
}

// Operands of this checker's own kinds go straight to its check_expr slot, without the master's
// dispatch; others go through the type checker, which picks the walker.
SymbType_ptr checker_base_type_operand(CheckerBase_ptr self, node_ptr operand, node_ptr context) {
  if (NodeWalker_can_handle(NODE_WALKER(self), operand)) {
    return self->check_expr(self, operand, context);
  }
  return type_checker_check_expression(checker_base_type_checker(self), operand, context);
}

// Decides severity and prints the start of the report. For example, old-style operands with
// backward compatibility on give a warning, or silence if warnings are off; with it off they give
// an error whatever the warning option says.
CheckerViolationHead checker_base_violation_head(CheckerBase_ptr self, TypeViolationKind kind, node_ptr expr) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  bool warning;
  switch (kind) {
    case TYPE_VIOL_SUSPECT_OPERANDS:
      warning = true;
      break;
    case TYPE_VIOL_OLD_STYLE_OPERANDS:
      warning = tc_opt_backward_compatibility(env);
      break;
    case TYPE_VIOL_ILLEGAL_OPERANDS:
      warning = false;
      break;
    // Only the three operand kinds may be passed in; a checker must handle its other violations
    // itself.
    default:
      error_unreachable_code();
  }
  // Tested before anything is printed, so a silenced warning leaves no partial message.
  if (warning && !tc_opt_warning_on(env)) return CHECKER_VIOLATION_SILENT;
  type_checker_print_error_message(checker_base_type_checker(self), expr, !warning);
  // Ends without a newline: the caller continues the sentence unless the result is silent.
  std::fprintf(tc_error_file(env), warning ? "potentially incorrect " : "illegal ");
  return warning ? CHECKER_VIOLATION_WARNING : CHECKER_VIOLATION_ERROR;
}
