// The type checker of a symbol table: a master walker that hands every
// expression, statement and property to the checker walker registered for
// its node kind, memoises the types found per (context, expression), checks
// declared types and the declarations of layers, and finds sub-expressions
// of a given type through its type-in-expression walkers.
#ifndef TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H
#define TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H

#include <cstddef>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodeWalker.h"

typedef struct TypeChecker_TAG* TypeChecker_ptr;
typedef struct Prop_TAG* Prop_ptr;
#define TYPE_CHECKER(x) (reinterpret_cast<TypeChecker_ptr>(x))

// The kinds of type-system violation, shared by the checkers of every
// layer.
enum TypeViolationKind {
  TYPE_VIOL_UNDEFINED_NAME = 1,
  TYPE_VIOL_AMBIGUOUS_NAME = 2,
  TYPE_VIOL_ILLEGAL_OPERANDS = 3,
  TYPE_VIOL_OLD_STYLE_OPERANDS = 4,  // all operands boolean, enumeration or integer
  TYPE_VIOL_SUSPECT_OPERANDS = 5,    // accepted, warned about
  TYPE_VIOL_WORD_INDEX_RANGE = 6,
  TYPE_VIOL_DECLARED_WORD_WIDTH = 7,
  TYPE_VIOL_ARRAY_ACCESS_WIDTH = 8,
  TYPE_VIOL_DECLARED_ARRAY_WIDTH = 9,
  TYPE_VIOL_DUPLICATE_ENUM_VALUE = 10,
  TYPE_VIOL_NESTED_ATTIME = 11,
  TYPE_VIOL_ATTIME_TIME = 12,
  TYPE_VIOL_ARGUMENT_COUNT = 13,
  TYPE_VIOL_ARGUMENT_TYPE = 14,
  TYPE_VIOL_NOT_CONSTANT = 15,
  TYPE_VIOL_BAD_RANGE = 16,
  TYPE_VIOL_CLOCK_USE = 17,
  // The timed layer's: a timed expression in an untimed model, and
  // time_until or time_since where they cannot stand.
  TYPE_VIOL_UNTIMED_EXPRESSION = 19,
  TYPE_VIOL_TIME_UNTIL_USE = 20,
};

// A checker without checkers, registered on the table's redeclare trigger.
TypeChecker_ptr TypeChecker_create(SymbTable_ptr table);
// With the core, statement and PSL checkers and the core type-in-expression
// walker.
TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr table);
// Destroys the checker with every walker registered on it.
void TypeChecker_destroy(TypeChecker_ptr self);
// A checker for another table with copies of the walkers and an empty memo.
TypeChecker_ptr TypeChecker_copy(TypeChecker_ptr self, SymbTable_ptr table);
SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self);

// True for a null or well-typed e; after a type error the memo is emptied.
bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr e, node_ptr context);
// The memoised type of e in context, or the one computed now (the error
// type when e is ill typed).
SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr e, node_ptr context);
// Whether the memo holds a type for e in context; types nothing.
bool TypeChecker_is_expression_type_checked(TypeChecker_ptr self, node_ptr e, node_ptr context);
// Records the type of e in context as the check would find it, without the
// check: for a caller that built e itself of operands whose types it knows
// (a circuit's gate, the conjunction of two booleans). Nothing when the
// memo is off.
void TypeChecker_note_expression_type(TypeChecker_ptr self, node_ptr e, node_ptr context, SymbType_ptr type);
// Makes room in the memo for about this many types at once, for a caller
// about to walk a whole model: the memo then does not grow step by step.
void TypeChecker_reserve_memo(TypeChecker_ptr self, std::size_t types);
// The number of types the memo holds.
std::size_t TypeChecker_memo_size(TypeChecker_ptr self);
// A statement or property node (kinds 101 to 124) checked without context.
bool TypeChecker_is_specification_wellformed(TypeChecker_ptr self, node_ptr spec);
// The property's formula as the statement of its type (SPEC, LTLSPEC,
// PSLSPEC, INVARSPEC, COMPUTE); other types are invalid code.
bool TypeChecker_check_property(TypeChecker_ptr self, Prop_ptr prop);
// The seven constraint lists of a flat hierarchy, each checked in full, so
// that every list's errors are reported.
bool TypeChecker_check_constraints(TypeChecker_ptr self, node_ptr init, node_ptr trans, node_ptr invar, node_ptr assign,
                                   node_ptr urgent, node_ptr justice, node_ptr compassion);
// A declared type of the symbol name.
bool TypeChecker_is_type_wellformed(TypeChecker_ptr self, SymbType_ptr type, node_ptr name);
// The declared types of the layer's variables and, when they are all well
// formed, its DEFINEs and array DEFINEs.
bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer);
// Every layer in table order, up to the first that fails.
bool TypeChecker_check_symb_table(TypeChecker_ptr self);
// The first sub-expression of expr whose type equals type, or null.
node_ptr TypeChecker_find_type_in_expr(TypeChecker_ptr self, node_ptr expr, node_ptr context, SymbType_ptr type);

#endif
