// The error manager of an environment, kept under "+&_error_manager".
//
// Every failure of the structure-based layers is reported here. A fatal
// report prints its message on the error stream (prefixed with the model's
// file and line where known, followed by the definitions being expanded)
// and then abandons the current operation: it unwinds to the innermost
// protected region of the manager, or, with no region open, exits the
// process with status 1. Warnings print and return.
//
// Protected regions
// -----------------
// A region is a call of ErrorMgr_protect around the risky work:
//
//   ErrorMgr_ptr errmgr = ...;
//   int status = 0;
//   if (!ErrorMgr_protect(errmgr, [&] { status = run_command(...); })) {
//     status = 1;   // a fatal report ended the body
//   }
//
// ErrorMgr_protect returns true when the body ran to its end and false
// when a fatal report of this manager ended it (the report has been
// printed, the streams flushed and the definition stack emptied). Fatal
// reports travel as a C++ exception (ErrorMgrUnwind), so destructors of
// the frames in between run: hold what a region swaps in or allocates in
// guards (RAII) and it is restored or released on every path.
//
// Rules: do not let the exception cross a noexcept function or a
// destructor; a catch (...) must rethrow. At most ERROR_MGR_MAX_REGIONS
// regions of one manager may be open at once: opening one more prints
// "Too many nested protected regions (at most 20): operation refused" on
// the error stream, skips the body and returns false, and the open regions
// are left as they were. Regions of different managers nest freely; each
// report unwinds to the innermost region of its own manager.
//
// Failure nodes (FAILURE nodes for deferred errors) are made and read by
// the ErrorMgr_failure_* operations.
#ifndef TELD_CHECKER_CORE_UTILS_ERRORMGR_H
#define TELD_CHECKER_CORE_UTILS_ERRORMGR_H

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <new>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fwd.h"
#include "checker/core/utils/ustring.h"

typedef struct ErrorMgr_TAG* ErrorMgr_ptr;
#define ERROR_MGR(x) (reinterpret_cast<ErrorMgr_ptr>(x))

#define ERROR_MGR_MAX_REGIONS 20

// Kinds of failure nodes.
enum FailureKind {
  FAILURE_DIV_BY_ZERO = 0,
  FAILURE_CASE_NOT_EXHAUSTIVE = 1,
  FAILURE_ARRAY_OUT_OF_BOUNDS = 2,
  FAILURE_UNSPECIFIED = 3,
};

// Package start-up and shutdown (after the streams, strings and options).
void Error_init(MarvoEnv_ptr env);
void Error_quit(MarvoEnv_ptr env);
// Installs error_out_of_memory as the checked allocator's out-of-memory
// handler.
void init_memory();
// The out-of-memory report on the process's standard error; exits with
// status 1 at once, whatever regions are open.
[[noreturn]] void error_out_of_memory(std::size_t size);

// The same report where the size of the request is not known (a
// std::bad_alloc outside any command, at start-up or shutdown): "### Out of
// memory"; exits with status 1.
[[noreturn]] void error_out_of_memory_unsized();

// The hook a command runs under: std::bad_alloc, so that the command ends
// and the shell goes on, with the size kept for the report made when the
// command is abandoned (a frame that catches the failure and goes on
// without what it asked for, as a cache does, leaves no report behind).
// The command's reserve (below) is given back first.
[[noreturn]] void error_out_of_memory_in_command(std::size_t size);

// A block of memory held while a command runs and given back where memory
// runs out (by the hook above, or by operator new through the new-handler
// that taking installs): what the command's frames do on their way out
// (restore the options a check swapped in, free its sets and tables) then
// still finds memory. Taking when held, or releasing when not, does nothing;
// taking is false when the reserve cannot be had.
bool ErrorMgr_take_memory_reserve();
void ErrorMgr_release_memory_reserve();

ErrorMgr_ptr ErrorMgr_create(MarvoEnv_ptr env);
void ErrorMgr_destroy(ErrorMgr_ptr self);

node_ptr ErrorMgr_get_the_node(ErrorMgr_ptr self);
void ErrorMgr_set_the_node(ErrorMgr_ptr self, node_ptr node);
StreamMgr_ptr ErrorMgr_get_stream_manager(ErrorMgr_ptr self);
UStringMgr_ptr ErrorMgr_get_string_manager(ErrorMgr_ptr self);
OptsHandler_ptr ErrorMgr_get_options_handler(ErrorMgr_ptr self);

// ---- Protected regions ----------------------------------------------------

// What a fatal report throws: it returns to the region of `mgr` that was
// opened when `depth` regions were open.
struct ErrorMgrUnwind {
  ErrorMgr_ptr mgr;
  int depth;
};

// Number of open regions (0 to ERROR_MGR_MAX_REGIONS).
int ErrorMgr_get_jump_depth(ErrorMgr_ptr self);
// The number of fatal reports that have unwound to a region of this
// manager so far: a caller that sees it grow across a call that failed
// knows the failure was reported (its message printed) on the way.
long ErrorMgr_get_unwind_count(ErrorMgr_ptr self);
// Opens a region and returns true; refuses (message, false) when
// ERROR_MGR_MAX_REGIONS are open. Used by ErrorMgr_protect.
bool ErrorMgr_new_long_jmp(ErrorMgr_ptr self);
// Ends the innermost region normally. Used by ErrorMgr_protect.
void ErrorMgr_cancel_long_jmp(ErrorMgr_ptr self);
// With a region open: closes it and unwinds to it (does not return).
// Otherwise returns.
void ErrorMgr_long_jmp(ErrorMgr_ptr self);
// Forgets every open region; for code that takes over the process.
void ErrorMgr_reset_long_jmp(ErrorMgr_ptr self);
// The end of every fatal report: unwinds to the innermost region; with
// none open prints "<program>: exit(<status>)" at verbose level above 0,
// flushes the streams and exits with status.
[[noreturn]] void ErrorMgr_marvo_exit(ErrorMgr_ptr self, int status);

void error_mgr_restore_depth(ErrorMgr_ptr self, int depth);

template <typename Body>
bool ErrorMgr_protect(ErrorMgr_ptr mgr, Body&& body) {
  const int outer = ErrorMgr_get_jump_depth(mgr);
  if (!ErrorMgr_new_long_jmp(mgr)) return false;
  // Whatever leaves the body (an end, a report of another manager, any
  // other exception), this region is closed exactly once.
  struct Close {
    ErrorMgr_ptr mgr;
    int outer;
    ~Close() { error_mgr_restore_depth(mgr, outer); }
  } close{mgr, outer};
  try {
    body();
  } catch (const ErrorMgrUnwind& u) {
    if (u.mgr != mgr || u.depth != outer) throw;
    return false;
  }
  return true;
}

// ---- Interrupts ---------------------------------------------------------------
//
// The interpreter's SIGINT handler only raises the interrupt flag. Long work
// (image loops, fixpoints, solver searches, bound loops) polls it with
// ErrorMgr_poll_interrupt, which throws ErrorMgrInterrupt: unlike a fatal
// report it passes every protected region and ends the running command,
// whose dispatch prints the interrupt and fails it. The flag is the one
// piece of process-wide state here, since a handler cannot know which
// environment is running.

struct ErrorMgrInterrupt {};

extern volatile std::sig_atomic_t error_mgr_interrupt_flag;

[[noreturn]] void error_mgr_throw_interrupt();

inline bool ErrorMgr_interrupt_pending() { return error_mgr_interrupt_flag != 0; }
inline void ErrorMgr_poll_interrupt() {
  if (error_mgr_interrupt_flag != 0) error_mgr_throw_interrupt();
}

// ---- Reports ------------------------------------------------------------------

// The prefix: flush, "\n", "file %s: " (or "file stdin: "), "line %d: "
// when the parser's line is above 0.
void ErrorMgr_start_parsing_err(ErrorMgr_ptr self);
// The finish: "\n", the definition stack, then ErrorMgr_marvo_exit(1).
[[noreturn]] void ErrorMgr_finish_parsing_err(ErrorMgr_ptr self);
// Fatal: prefix and message (both skipped for an empty format), finish.
[[noreturn]] void ErrorMgr_rpterr(ErrorMgr_ptr self, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Fatal: as ErrorMgr_rpterr with node printed after the message.
[[noreturn]] void ErrorMgr_rpterr_node(ErrorMgr_ptr self, node_ptr node, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void ErrorMgr_internal_error(ErrorMgr_ptr self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// Non-fatal: the message alone (nothing for null or empty).
void ErrorMgr_error_msg(ErrorMgr_ptr self, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void ErrorMgr_warning_msg(ErrorMgr_ptr self, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- Definition context -------------------------------------------------------
void ErrorMgr_io_atom_push(ErrorMgr_ptr self, node_ptr node);
node_ptr ErrorMgr_io_atom_pop(ErrorMgr_ptr self);
node_ptr ErrorMgr_io_atom_head(ErrorMgr_ptr self);
bool ErrorMgr_io_atom_is_empty(ErrorMgr_ptr self);
// Pops and prints every definition, innermost first.
void ErrorMgr_print_io_atom_stack(ErrorMgr_ptr self);

// ---- Warning tags (unknown tags count as enabled) ------------------------------
void ErrorMgr_enable_tag(ErrorMgr_ptr self, const char* tag);
void ErrorMgr_disable_tag(ErrorMgr_ptr self, const char* tag);
bool ErrorMgr_is_tag_enabled(ErrorMgr_ptr self, const char* tag);

// A warning tag off for the scope; it comes back at the end when it was on.
class ErrorTagOffScope {
 public:
  ErrorTagOffScope(ErrorMgr_ptr errors, const char* tag)
      : errors_(errors), tag_(tag), was_enabled_(ErrorMgr_is_tag_enabled(errors, tag)) {
    ErrorMgr_disable_tag(errors_, tag_);
  }
  ~ErrorTagOffScope() {
    if (was_enabled_) ErrorMgr_enable_tag(errors_, tag_);
  }
  ErrorTagOffScope(const ErrorTagOffScope&) = delete;
  ErrorTagOffScope& operator=(const ErrorTagOffScope&) = delete;

 private:
  ErrorMgr_ptr errors_;
  const char* tag_;
  bool was_enabled_;
};

// ---- Failure nodes -------------------------------------------------------------
node_ptr ErrorMgr_failure_make(ErrorMgr_ptr self, const char* msg, FailureKind kind, int line);
// "Unknown" / FAILURE_UNSPECIFIED for anything that is not a well-formed
// failure node.
const char* ErrorMgr_failure_get_msg(ErrorMgr_ptr self, node_ptr failure);
FailureKind ErrorMgr_failure_get_kind(ErrorMgr_ptr self, node_ptr failure);
int ErrorMgr_failure_get_lineno(ErrorMgr_ptr self, node_ptr failure);
[[noreturn]] void ErrorMgr_report_failure_node(ErrorMgr_ptr self, node_ptr failure);
void ErrorMgr_warning_failure_node(ErrorMgr_ptr self, node_ptr failure);
void ErrorMgr_warning_case_not_exhaustive(ErrorMgr_ptr self, node_ptr failure);
void ErrorMgr_warning_possible_div_by_zero(ErrorMgr_ptr self, node_ptr failure);
void ErrorMgr_warning_possible_array_out_of_bounds(ErrorMgr_ptr self, node_ptr failure);

// ---- Typed reports ---------------------------------------------------------------
// Fatal (prefix, message, finish with the definition stack):
[[noreturn]] void ErrorMgr_error_array_out_of_bounds(ErrorMgr_ptr self, int index, int low, int high);
[[noreturn]] void ErrorMgr_error_lhs_of_index_is_not_array(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_div_by_zero(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_mod_by_nonword(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_range_error(ErrorMgr_ptr self, node_ptr value, node_ptr var);
void ErrorMgr_range_warning(ErrorMgr_ptr self, node_ptr value, node_ptr var);
[[noreturn]] void ErrorMgr_error_multiple_assignment(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_empty_range(ErrorMgr_ptr self, node_ptr var, int low, int high);
[[noreturn]] void ErrorMgr_error_not_word_wsizeof(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_constant_extend_width(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_constant_resize_width(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_constant_wtoint(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_constant_width_of_word_type(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_not_constant_width_of_word_array_type(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_not_constant_width_of_array_type(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_not_constant_number_expression(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_wrong_word_operand(ErrorMgr_ptr self, const char* text, node_ptr expr);
[[noreturn]] void ErrorMgr_error_assign_both(ErrorMgr_ptr self, node_ptr first, node_ptr second, int first_line,
                                             int second_line);
[[noreturn]] void ErrorMgr_error_not_proper_number(ErrorMgr_ptr self, const char* op, node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_proper_numbers(ErrorMgr_ptr self, const char* op, node_ptr left, node_ptr right);
[[noreturn]] void ErrorMgr_error_ambiguous(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_undefined(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_shadowing(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_redefining(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_redefining_operational_symbol(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_redefining_input_var(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_reassigning(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_assign_input_var(ErrorMgr_ptr self, node_ptr assigned);
[[noreturn]] void ErrorMgr_error_assign_frozen_var(ErrorMgr_ptr self, node_ptr assigned);
[[noreturn]] void ErrorMgr_error_assign_expected_var(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_circular(ErrorMgr_ptr self, node_ptr definition);
[[noreturn]] void ErrorMgr_error_too_many_vars(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_invalid_subrange(ErrorMgr_ptr self, node_ptr range);
[[noreturn]] void ErrorMgr_error_invalid_bool_cast(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_out_of_bounds_word_toint_cast(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_invalid_toint_cast(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_invalid_count_operator(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_invalid_enum_value(ErrorMgr_ptr self, node_ptr value);
[[noreturn]] void ErrorMgr_error_assign_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_next_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_invar_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_init_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_unknown_preprocessor(ErrorMgr_ptr self, const char* name);
void ErrorMgr_error_set_preprocessor(ErrorMgr_ptr self, const char* path, bool is_warning);
[[noreturn]] void ErrorMgr_error_type_system_violation(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_psl_not_supported_feature(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_psl_not_supported_feature_next_number(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_not_supported_feature(ErrorMgr_ptr self, const char* description);
[[noreturn]] void ErrorMgr_error_expected_number(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_psl_repeated_replicator_id(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_invalid_numeric_value(ErrorMgr_ptr self, int value, const char* explanation);
void ErrorMgr_error_invalid_number(ErrorMgr_ptr self, const char* text);
[[noreturn]] void ErrorMgr_error_file_not_found(ErrorMgr_ptr self, const char* path);
// An input file that could not be opened (kit/InputFile.h): "not found" for
// a missing one, otherwise "Error: file '%s' cannot be read: %s.\n" with the
// reason; fails with status 1 either way.
[[noreturn]] void ErrorMgr_error_input_file(ErrorMgr_ptr self, const char* path, int code, const char* why);
[[noreturn]] void ErrorMgr_error_file_clobbering(ErrorMgr_ptr self, const char* path);
[[noreturn]] void ErrorMgr_error_multiple_substitution(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_div_by_nonconst(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_type_error(ErrorMgr_ptr self, node_ptr value);
[[noreturn]] void ErrorMgr_error_unknown_var_in_order_file(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_var_appear_twice_in_order_file(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_var_not_in_order_file(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_game_definition_contains_input_vars(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_second_player_var(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_second_player_next_var(ErrorMgr_ptr self, node_ptr expr);
void ErrorMgr_error_property_already_specified(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_out_of_memory(ErrorMgr_ptr self, std::size_t size);
// The report of a command abandoned for lack of memory (a std::bad_alloc):
// the failed request's size where the checked allocator kept one, then
// "### Out of memory: command abandoned"; the command ends, the shell goes
// on.
[[noreturn]] void ErrorMgr_error_command_out_of_memory(ErrorMgr_ptr self);
// The report for the std::bad_alloc a command ended with: for a walk that
// ran the stack low (teld::StackExhausted), "### Out of stack: command
// abandoned" with the size of the stack; otherwise as above.
[[noreturn]] void ErrorMgr_error_command_abandoned(ErrorMgr_ptr self, const std::bad_alloc& why);

// Warnings:
void ErrorMgr_warning_processes_deprecated(ErrorMgr_ptr self);
void ErrorMgr_warning_variable_not_declared(ErrorMgr_ptr self, node_ptr var);
void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_init_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_invar_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_fairness_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_init_and_fairness_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_var_appear_twice_in_order_file(ErrorMgr_ptr self, node_ptr var);
void ErrorMgr_warning_id_appears_twice_in_idlist_file(ErrorMgr_ptr self, node_ptr id);
void ErrorMgr_warning_psl_not_supported_feature(ErrorMgr_ptr self, node_ptr property, int index);
void ErrorMgr_warning_missing_variable(ErrorMgr_ptr self, node_ptr var);
void ErrorMgr_warning_missing_variables(ErrorMgr_ptr self, NodeList_ptr vars);

#endif
