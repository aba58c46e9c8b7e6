// The records of the checker walkers and the operations derived checkers
// use and override.
#ifndef TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERBASE_PRIVATE_H
#define TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERBASE_PRIVATE_H

#include <cstdio>

#include "checker/core/compile/type_checking/TypeChecker_private.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/node/NodeWalker_private.h"

typedef bool (*CheckerBase_viol_handler_fun)(CheckerBase_ptr self, TypeViolationKind kind, node_ptr node);
typedef SymbType_ptr (*CheckerBase_check_fun)(CheckerBase_ptr self, node_ptr expression, node_ptr context);
typedef void (*CheckerBase_print_operator_fun)(CheckerBase_ptr self, std::FILE* file, node_ptr node);

struct CheckerBase_TAG {
  NodeWalker_TAG parent;
  CheckerBase_viol_handler_fun viol_handler;
  CheckerBase_check_fun check_expr;
  CheckerBase_print_operator_fun print_operator;
};

struct CheckerStatement_TAG {
  CheckerBase_TAG parent;  // a core checker with statement rules
  bool inside_attime;
};

void checker_base_init(CheckerBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind, size_t count);
void checker_base_deinit(CheckerBase_ptr self);
void checker_base_finalize(Object_ptr self, void* arg);
Object_ptr checker_base_copy(const Object_ptr self);
void checker_base_copy_aux(const CheckerBase_ptr self, CheckerBase_ptr copy);

bool checker_base_manage_violation(CheckerBase_ptr self, TypeViolationKind kind, node_ptr node);
void checker_base_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr node);
// The type of expression in context as the master computes it, printed.
void checker_base_print_type(CheckerBase_ptr self, std::FILE* file, node_ptr expression, node_ptr context);
// The type checker the walker is registered with (null before).
TypeChecker_ptr checker_base_type_checker(CheckerBase_ptr self);
// An operand typed by the checker's own operation when its kind is in the
// checker's range, otherwise by the master.
SymbType_ptr checker_base_type_operand(CheckerBase_ptr self, node_ptr operand, node_ptr context);

// The head of the report of an operand violation of kind 3 (illegal), 4
// (old-style: a warning with backward compatibility on) or 5 (suspect):
// the type checker's message head and "illegal " or "potentially
// incorrect "; nothing for a warning while warnings are off. Any other
// kind is a fault of the program.
enum CheckerViolationHead { CHECKER_VIOLATION_SILENT, CHECKER_VIOLATION_WARNING, CHECKER_VIOLATION_ERROR };
CheckerViolationHead checker_base_violation_head(CheckerBase_ptr self, TypeViolationKind kind, node_ptr expr);
void checker_core_init(CheckerBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind, size_t count);
void checker_core_deinit(CheckerBase_ptr self);
SymbType_ptr checker_core_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr context);
bool checker_core_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr e);
void checker_core_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr e);

void checker_statement_init(CheckerBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind, size_t count);
void checker_statement_deinit(CheckerBase_ptr self);
// The statement checker's operations, for checkers that extend it.
SymbType_ptr checker_statement_check_expr(CheckerBase_ptr self, node_ptr s, node_ptr context);
bool checker_statement_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr s);
void checker_statement_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr s);

void checker_psl_init(CheckerBase_ptr self, MarvoEnv_ptr env);
void checker_psl_deinit(CheckerBase_ptr self);

#endif
