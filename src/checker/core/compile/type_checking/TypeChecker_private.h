// The type checker's record and the operations its checker walkers use:
// dispatch, the memo, the report head and the checker's own violation
// handler, and the option and printer lookups the walkers share.
#ifndef TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_PRIVATE_H
#define TELD_CHECKER_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_PRIVATE_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/node/NodeWalker_private.h"
#include "checker/core/utils/StreamMgr.h"

struct TypeChecker_TAG {
  MasterNodeWalker_TAG parent;
  int memoizing_counter;  // the memo is in use exactly when it is 0
  SymbTable_ptr symbol_table;
  NodeSlotMap<SymbType_ptr>* expression2type;  // memo key -> shared type (not owned)
  bool memoizing_clean;                        // the memo is known to be empty
  MasterNodeWalker_ptr walkers_type_in_expr;
  // The defines whose bodies are being typed, innermost first (a list of
  // names): a define met again among them is defined through itself.
  node_ptr typing_defines;
  // The same names as a set: a chain of defines each typed through the
  // next (an LTL tableau of 10^5 operands) looks each up at once.
  hash_ptr typing_define_set;
  // The defines whose bodies were found ill typed (the error printed): a
  // later use is the error type again without a second message, though
  // the memo is forgotten on every error.
  hash_ptr ill_typed_defines;
};

// e, or CONTEXT(context, e) hash-consed when there is a context.
node_ptr type_checker_memo_key(TypeChecker_ptr self, node_ptr e, node_ptr context);

SymbType_ptr type_checker_check_timed_expression(TypeChecker_ptr self, node_ptr expr, node_ptr context, bool untimed);
SymbType_ptr type_checker_check_expression(TypeChecker_ptr self, node_ptr expr, node_ptr context);
bool type_checker_check_constraint_list(TypeChecker_ptr self, int kind, node_ptr list, bool left_untimed,
                                        bool right_untimed);

SymbType_ptr tc_set_expression_type(TypeChecker_ptr self, node_ptr key, SymbType_ptr type);
SymbType_ptr tc_lookup_expr_type(TypeChecker_ptr self, node_ptr key);
void type_checker_enable_memoizing(TypeChecker_ptr self, bool enable);
bool type_checker_is_memoizing_enabled(TypeChecker_ptr self);
// Empties the memo and turns it back on.
void type_checker_forget_memo(TypeChecker_ptr self);

void type_checker_print_error_message(TypeChecker_ptr self, node_ptr expr, bool is_error);
bool type_checker_viol_handler(TypeChecker_ptr self, TypeViolationKind kind, node_ptr expr);
MasterNodeWalker_ptr type_checker_get_type_in_expr_walkers(TypeChecker_ptr self);
void type_checker_remove_symbol_trigger(SymbTable_ptr table, node_ptr symbol, SymbTableTriggerAction action, void* arg);

// Lookups of the environment shared by the checkers; the options read
// their defaults while no option registry is stored.
bool tc_opt_backward_compatibility(MarvoEnv_ptr env);
bool tc_opt_warning_on(MarvoEnv_ptr env);
bool tc_opt_expand_wordarrays(MarvoEnv_ptr env);
int tc_verbose_level(MarvoEnv_ptr env);
std::FILE* tc_error_file(MarvoEnv_ptr env);
MasterPrinter_ptr tc_wff_printer(MarvoEnv_ptr env);
// Prints the expression on the error stream.
void tc_print_expr(MarvoEnv_ptr env, node_ptr e);

#endif
