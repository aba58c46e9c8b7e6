// The type checker of a symbol table: the types of expressions, memoised
// per (context, expression). Types are the shared instances of the
// symbol-table package.
//
// What stands today: the typing of the propositional, next-state,
// temporal, comparison, arithmetic and conditional operators over
// identifiers, numbers, word constants and constants, variable arrays and
// their elements. An expression outside these rules has the error type.
// Layers and constraints are checked for well-formedness only.
#ifndef TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H
#define TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H

#include "checker/core/compile/symb_table/SymbTable.h"

typedef struct TypeChecker_TAG* TypeChecker_ptr;

TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr table);
void TypeChecker_destroy(TypeChecker_ptr self);
SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self);

// The type of e in context (null for flattened expressions): the memoised
// one when (context, e) was typed before, else the type found now (the
// error type when e is ill typed).
SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr e, node_ptr context);
// Whether the type of (context, e) is memoised; types nothing.
bool TypeChecker_is_expression_type_checked(TypeChecker_ptr self, node_ptr e, node_ptr context);
// True for a null or well-typed e; false on a type error, after which the
// memo is emptied.
bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr e, node_ptr context);

// Every DEFINE of the layer has a well-typed body.
bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer);
// Every expression given (lists: every element; compassion: both halves)
// is well typed.
bool TypeChecker_check_constraints(TypeChecker_ptr self, node_ptr init, node_ptr trans,
                                   node_ptr invar, node_ptr assign, node_ptr urgent,
                                   node_ptr justice, node_ptr compassion);

#endif
