// Type checking of the transcendental kinds without the extension layer:
// a "TYPE ERROR" naming the function and the missing layer, never an
// internal error.
#include "extension/core/walkers/TranscendentalChecker.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker_private.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Turns down every transcendental expression it is handed. The create function builds a walker for
// the kinds from MATH_SIN to MATH_PI and points it at this routine. It prints the usual error
// heading, then the function's name, and returns the error type without typing the operands.
SymbType_ptr transcendental_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr) {
  static const char* const names[] = {"sin", "cos", "tan", "ln", "exp", "pow", "asin", "acos", "atan", "sqrt", "pi"};
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  type_checker_print_error_message(checker_base_type_checker(self), e, true);
  auto* streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "%s needs the extension layer's type checker, which this build lacks\n",
                        names[node_get_type(e) - MATH_SIN]);
  return SymbTablePkg_error_type(env);
}

// Answers true, meaning an error, whatever the violation, and prints nothing itself.
bool transcendental_viol_handler(CheckerBase_ptr, TypeViolationKind, node_ptr) { return true; }

}  // namespace

CheckerBase_ptr TranscendentalChecker_create(MarvoEnv_ptr env) {
  // Both ends of the range are included, hence the + 1; the name table relies on the same bounds.
  CheckerBase_ptr self = CheckerBase_create(env, TRANSCENDENTAL_CHECKER_NAME, MATH_SIN, MATH_PI - MATH_SIN + 1);
  self->check_expr = transcendental_check_expr;
  self->viol_handler = transcendental_viol_handler;
  return self;
}
