// Records of the type-in-expression walkers for derived walkers.
#ifndef TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPE_IN_EXPR_WALKERS_TYPEINEXPRBASE_PRIVATE_H
#define TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPE_IN_EXPR_WALKERS_TYPEINEXPRBASE_PRIVATE_H

#include <cstddef>

#include "checker/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase.h"
#include "checker/core/node/NodeWalker_private.h"

typedef node_ptr (*TypeInExprBase_find_fun)(TypeInExprBase_ptr self, node_ptr expression, node_ptr context,
                                            SymbType_ptr type);
typedef void (*TypeInExprBase_forget_fun)(TypeInExprBase_ptr self);

struct TypeInExprBase_TAG {
  NodeWalker_TAG parent;
  TypeChecker_ptr checker;  // not owned
  TypeInExprBase_find_fun find;
  TypeInExprBase_forget_fun forget;  // a no-op for walkers that remember nothing
};

struct TypeInExprCore_TAG {
  TypeInExprBase_TAG parent;
  hash_ptr memo;           // memo key -> the node found, or the marker
  SymbType_ptr memo_type;  // the type the memo's entries answer, null while none
  node_ptr not_found;      // the marker of a search that found nothing
};

void type_in_expr_base_init(TypeInExprBase_ptr self, TypeChecker_ptr checker, const char* name, int first_kind,
                            size_t count, bool handles_null);
void type_in_expr_base_deinit(TypeInExprBase_ptr self);
void type_in_expr_base_copy_aux(const TypeInExprBase_ptr self, TypeInExprBase_ptr copy);
TypeChecker_ptr type_in_expr_base_get_type_checker(TypeInExprBase_ptr self);

void type_in_expr_core_init(TypeInExprBase_ptr self, TypeChecker_ptr checker, const char* name, int first_kind,
                            size_t count, bool handles_null);
void type_in_expr_core_deinit(TypeInExprBase_ptr self);
bool type_in_expr_core_is_marker(TypeInExprBase_ptr self, node_ptr node);
// The memo of the searches for wanted: emptied first when it answered
// another type; true when it knows key, *found then the answer (null for
// nothing found).
bool type_in_expr_core_memo_lookup(TypeInExprBase_ptr self, node_ptr key, SymbType_ptr wanted, node_ptr* found);
// Records the answer for key (null: nothing found, kept as the marker).
void type_in_expr_core_memo_store(TypeInExprBase_ptr self, node_ptr key, node_ptr found);

// The core walker's operations, for walkers that extend it.
node_ptr type_in_expr_core_find(TypeInExprBase_ptr self, node_ptr expression, node_ptr context, SymbType_ptr type);
Object_ptr type_in_expr_core_copy(const Object_ptr self);

#endif
