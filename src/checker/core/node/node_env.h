// What the node package needs of the environment's other managers: the
// verbose level, the logger, fatal reports and internal errors.
#ifndef TELD_CHECKER_CORE_NODE_NODE_ENV_H
#define TELD_CHECKER_CORE_NODE_NODE_ENV_H

#include <cstdio>

#include "checker/core/node/node.h"

// The option "verbose_level" (0 while no option registry is stored).
int node_env_verbose_level(MarvoEnv_ptr env);
// Unconditional line on the environment's logger.
void node_env_log(MarvoEnv_ptr env, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A fatal report of the error manager: prints the message on the error
// stream and leaves through the innermost protected region.
[[noreturn]] void node_env_fatal(MarvoEnv_ptr env, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// An internal error of the error manager (also leaves the operation).
[[noreturn]] void node_env_internal_error(MarvoEnv_ptr env, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The environment's node manager.
NodeMgr_ptr node_env_node_mgr(MarvoEnv_ptr env);

// The environment's stream manager and the files of its output and error
// streams.
void* node_env_stream_mgr(MarvoEnv_ptr env);
std::FILE* node_env_output_file(void* streams);
std::FILE* node_env_error_file(void* streams);

// The word-number manager's unique copy of a word constant (the constant
// itself while no word-number manager is stored).
node_ptr node_env_unique_word_number(MarvoEnv_ptr env, node_ptr word_number);
// The text of a word constant in the output word format; a new text the
// caller frees with MMfree, or null while word numbers are not available.
char* node_env_word_number_to_string(MarvoEnv_ptr env, node_ptr word_number, bool is_signed);

// Whether a signed word constant is negative (false while word numbers are
// not available).
bool node_env_word_number_is_negative(MarvoEnv_ptr env, node_ptr word_number);

// Prints an INTERNAL_ARRAY_STRUCT node through the compiler's array
// accessors (infix form, or the s-expression form when sexp is set).
typedef struct PrinterBase_TAG* PrinterBase_ptr;
int node_env_print_internal_array(PrinterBase_ptr printer, node_ptr node, bool sexp);

// Failure data of a FAILURE node (the error manager's accessors).
const char* node_env_failure_msg(MarvoEnv_ptr env, node_ptr failure);
int node_env_failure_line(MarvoEnv_ptr env, node_ptr failure);
int node_env_failure_kind(MarvoEnv_ptr env, node_ptr failure);

#endif
