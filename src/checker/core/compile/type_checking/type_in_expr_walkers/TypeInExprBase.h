// Type-in-expression walkers: each answers, for the node kinds of its
// range, which is the first sub-expression of an expression whose type
// equals a given type. They live in the type checker's type-in-expression
// master; upper layers register walkers of their own for their kinds.
#ifndef TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPE_IN_EXPR_WALKERS_TYPEINEXPRBASE_H
#define TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPE_IN_EXPR_WALKERS_TYPEINEXPRBASE_H

#include "checker/core/compile/type_checking/TypeChecker.h"

typedef struct TypeInExprBase_TAG* TypeInExprBase_ptr;
#define TYPE_IN_EXPR_BASE(x) (reinterpret_cast<TypeInExprBase_ptr>(x))

node_ptr TypeInExprBase_find_type_in_expr(TypeInExprBase_ptr self, node_ptr expression, node_ptr context,
                                          SymbType_ptr type);
// Drops whatever the walker remembers of earlier searches.
void TypeInExprBase_forget(TypeInExprBase_ptr self);
void TypeInExprBase_destroy(TypeInExprBase_ptr self);

// The walker of the model language's kinds (100 to 267, and null).
TypeInExprBase_ptr TypeInExprCore_create(TypeChecker_ptr checker);
void TypeInExprCore_destroy(TypeInExprBase_ptr self);

#endif
