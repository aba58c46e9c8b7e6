// The propositional test of formulas.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/wff/lr/MasterLogicRecognizer.h"
#include "checker/core/wff/wff.h"

// Decides whether expr is a boolean formula free of temporal operators, with next accepted only
// when allow_next is set. Well-formedness is tested first, then the type if it is already known,
// and the logic recognizer is asked last.
bool Wff_is_propositional(SymbTable_ptr st, node_ptr expr, node_ptr context, bool allow_next) {
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  if (!TypeChecker_is_expression_wellformed(tc, expr, context)) return false;
  const bool checked = TypeChecker_is_expression_type_checked(tc, expr, context);
  if (checked && !SymbType_is_boolean(TypeChecker_get_expression_type(tc, expr, context))) {
    return false;
  }
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  MasterLogicRecognizer_ptr lr = MarvoEnv_get_logic_recognizer(env);
  switch (MasterLogicRecognizer_recognize(lr, expr, context)) {
    case EXP_NEXT:
      if (!allow_next) return false;
      [[fallthrough]];
    case EXP_SIMPLE:
      // An expression that was already type checked has passed the boolean test above, so the type
      // is asked for here only otherwise.
      return checked || SymbType_is_boolean(TypeChecker_get_expression_type(tc, expr, context));
    default:
      // LTL, CTL, and expressions no recognizer knows (the warning has been
      // printed) are not propositional.
      return false;
  }
}
