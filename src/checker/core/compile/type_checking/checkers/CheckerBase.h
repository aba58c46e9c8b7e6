// Checker walkers: each types the node kinds of one range for the type
// checker it is registered with, handles the violations it finds and names
// the operators in its reports. The core, statement and PSL checkers of the
// model language, and the checkers of upper layers, derive from the base.
#ifndef TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERBASE_H
#define TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERBASE_H

#include <cstddef>

#include "checker/core/compile/type_checking/TypeChecker.h"

typedef struct CheckerBase_TAG* CheckerBase_ptr;
#define CHECKER_BASE(x) (reinterpret_cast<CheckerBase_ptr>(x))

// A checker of kinds first_kind .. first_kind + count - 1 whose operations
// are abstract (they raise an internal error).
CheckerBase_ptr CheckerBase_create(MarvoEnv_ptr env, const char* name, int first_kind, size_t count);
// The type of expression in context.
SymbType_ptr CheckerBase_check_expr(CheckerBase_ptr self, node_ptr expression, node_ptr context);

// The core checker of expressions (kinds 132 to 266).
CheckerBase_ptr CheckerCore_create(MarvoEnv_ptr env);
// The checker of statements and property wrappers (kinds 100 to 130).
CheckerBase_ptr CheckerStatement_create(MarvoEnv_ptr env);
// The checker of PSL operators (kinds 1000 to 1061).
CheckerBase_ptr CheckerPsl_create(MarvoEnv_ptr env);

#endif
