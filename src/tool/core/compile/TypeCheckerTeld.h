// TypeCheckerTeld: the type check of a compiled contract specification:
// every component's symbol table, behaviour, contracts, constraint,
// connections, assertions and parameter assumptions, and before
// instantiation the guards of its parametric architecture. Expressions go
// to each component's own type checker; connections have rules of their
// own here. With "teld_type_checking_keep_going" every type error is
// reported before the check fails; without it the first one ends it.
#ifndef TELD_TOOL_CORE_COMPILE_TYPECHECKERTELD_H
#define TELD_TOOL_CORE_COMPILE_TYPECHECKERTELD_H

#include "checker/core/node/node.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"

typedef struct TypeCheckerTeld_TAG* TypeCheckerTeld_ptr;

TypeCheckerTeld_ptr TypeCheckerTeld_create(TeldSpec_ptr spec);
void TypeCheckerTeld_destroy(TypeCheckerTeld_ptr self);
// Both return only when no type error was found; otherwise the running
// operation fails through the error manager.
void TypeCheckerTeld_check_teld(TypeCheckerTeld_ptr self);
void TypeCheckerTeld_check_parametrized_architecture(TypeCheckerTeld_ptr self);
void TypeCheckerTeld_check_contract(TypeCheckerTeld_ptr self, TeldComponent_ptr comp, TeldContract_ptr contract);
void TypeCheckerTeld_check_connection(TypeCheckerTeld_ptr self, TeldComponent_ptr comp, node_ptr connection);
// 1 compatible, 0 mismatch (reported), -1 when the rule does not apply
// (not two symbols, or a type missing or memory-shared).
int TypeCheckerTeld_try_precise_check(TypeCheckerTeld_ptr self, TeldComponent_ptr comp, node_ptr left, node_ptr right,
                                      node_ptr connection);

#endif
