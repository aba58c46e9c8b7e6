// Helpers shared by the PSL package: the environment's managers and the
// error-stream reports that print a formula.
#ifndef TELD_CHECKER_CORE_PARSER_PSL_PSL_PRIVATE_H
#define TELD_CHECKER_CORE_PARSER_PSL_PSL_PRIVATE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

inline ErrorMgr_ptr psl_env_errmgr(MarvoEnv_ptr env) { return MarvoEnv_get_error_mgr(env); }
inline UStringMgr_ptr psl_env_strings(MarvoEnv_ptr env) { return MarvoEnv_get_string_mgr(env); }
inline MasterPrinter_ptr psl_env_wff_printer(MarvoEnv_ptr env) { return MarvoEnv_get_wff_printer(env); }

// Prints head, the formula and tail on the error stream.
void psl_print_error_with_node(MarvoEnv_ptr env, const char* head, node_ptr node, const char* tail);

// The most values a replicator ranges over, and the most steps an
// extended next operator is unfolded into: each is a copy of the property
// or a step of it, and a declaration takes no more values either. Nested
// ones make copies of copies: they may make no more in all (their product
// over the nesting, operands side by side adding up).
constexpr long long kPslMaxExpansion = 1LL << 20;
// A replicator's range {low:high} whose low bound is greater than its high
// bound: an error at the line of the property f.
[[noreturn]] void psl_refuse_reversed_range(MarvoEnv_ptr env, node_ptr f, node_ptr range, long long low,
                                            long long high);
// Refuses f at the line of its property (file and line first): what of f
// has count units and, with what is nested in it, total, more than
// kPslMaxExpansion (total is count when nothing nested in f counts).
[[noreturn]] void psl_refuse_expansion(MarvoEnv_ptr env, node_ptr f, const char* what, long long count,
                                       const char* unit, long long total);

// Prints "psl_...: operator type not supported \"%d\"" style messages on the
// error stream and stops with the invalid-code report (status 4).
[[noreturn]] void psl_unsupported_kind(MarvoEnv_ptr env, const char* function, int kind, const char* file, int line);
#define PSL_UNSUPPORTED_KIND(env, fn, kind) psl_unsupported_kind(env, fn, kind, __FILE__, __LINE__)

#endif
