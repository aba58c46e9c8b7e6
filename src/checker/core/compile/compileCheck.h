// Semantic checks of a flattened model: where NEXT may occur and never
// nested, input variables not read where their value is undefined, and the
// assignments (declared targets, no multiple or mixed assignments, no
// circular dependency within one step).
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILECHECK_H
#define TELD_CHECKER_CORE_COMPILE_COMPILECHECK_H

#include "checker/core/node/node.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;

// NEXT occurs in expr only when next_allowed, and never nested; DEFINEs
// are followed (and what they hold remembered in the table's cache
// "ccnh"). Fatal on a violation.
void Compile_check_next(SymbTable_ptr st, node_ptr expr, node_ptr context, bool next_allowed);
// The input checks of a flat hierarchy: INIT, INVAR and the current and
// initial assignments read no input variable; nothing under NEXT does.
void compileCheckForInputVars(SymbTable_ptr st, FlatHierarchy_ptr fh);
// No NEXT sub-expression of expr reads an input variable; the report is
// passed on to the caller's protected region.
void Compile_check_input_next(SymbTable_ptr st, node_ptr expr, node_ptr context);
// Records, without a walk, what the two checks above would find of a
// define whose body the caller built without any next (a circuit's gate):
// the define `name` holds no next, and its flattened body `flat` no next
// that reads an input. The checks of the properties then stop at it.
void Compile_check_note_next_free_define(SymbTable_ptr st, node_ptr name, node_ptr flat);
// Warns about case expressions whose conditions may not be exhaustive.
void Compile_check_case(SymbTable_ptr st, node_ptr expr);
// Both passes over the (process . assignments) pairs of an ASSIGN list,
// then the variables assigned both directly and by init or next.
void Compile_CheckAssigns(SymbTable_ptr st, node_ptr assign_list);

#endif
