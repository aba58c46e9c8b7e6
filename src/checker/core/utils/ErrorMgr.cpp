/*
 * Prints errors and warnings on the error stream and stops the work that a fatal report makes
 * pointless. A typical fatal report opens with ErrorMgr_start_parsing_err, which prints the
 * location, adds its text, and ends in ErrorMgr_finish_parsing_err or ErrorMgr_marvo_exit. That
 * exit throws ErrorMgrUnwind while a protected region is open and ends the process otherwise, so
 * code after a fatal report does not run. Warnings print and return. The out-of-memory hooks work
 * apart from the manager: they throw std::bad_alloc inside a command, and the command's owner then
 * has it reported here.
 */
#include "checker/core/utils/ErrorMgr.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/utils_opts.h"
#include "kit/StackRoom.h"

// The record comes from MMalloc, which runs no constructors, so the two containers are held by
// pointer and made with new in error_mgr_init.
struct ErrorMgr_TAG {
  EnvObject_TAG parent;
  // Number of protected regions now open, from 0 to ERROR_MGR_MAX_REGIONS. At 0 a fatal report
  // ends the process.
  int jump_depth;
  long unwinds;                     // the fatal reports that unwound to a region so far
  std::vector<node_ptr>* io_atoms;  // innermost definition last
  // These three are looked up once, in error_mgr_init, and are not freed with the manager. One put
  // into the environment later is not noticed here.
  OptsHandler_ptr options_handler;
  StreamMgr_ptr stream_manager;
  UStringMgr_ptr string_manager;
  node_ptr the_node;
  // A tag without an entry counts as enabled, so the map holds just the tags that were disabled at
  // some time.
  std::unordered_map<std::string, bool>* tags;  // false: disabled
};

namespace {

// The tool's bug-report text (empty when the identity record has none).
const char* bug_report_message() {
  // Turned into "" when null because ErrorMgr_internal_error passes the result to a %s directive.
  const char* text = MarvoCore_get_bug_report_message();
  return text != nullptr ? text : "";
}

void error_mgr_finalize(Object_ptr object, void* arg);

void error_mgr_init(ErrorMgr_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->jump_depth = 0;
  self->unwinds = 0;
  self->io_atoms = new std::vector<node_ptr>();
  self->options_handler = MarvoEnv_get_opts_handler(env);
  self->stream_manager = MarvoEnv_get_stream_mgr(env);
  self->string_manager = MarvoEnv_get_string_mgr(env);
  self->the_node = nullptr;
  self->tags = new std::unordered_map<std::string, bool>();
  // Must follow env_object_init, which sets finalize to env_object_finalize. Left at that,
  // destruction would free the record but leak the two containers.
  OBJECT(self)->finalize = error_mgr_finalize;
}

// Undoes error_mgr_init in reverse: the manager's own containers first, the base part last. The
// record itself stays allocated, for error_mgr_finalize to free.
void error_mgr_deinit(ErrorMgr_ptr self) {
  delete self->io_atoms;
  delete self->tags;
  self->io_atoms = nullptr;
  self->tags = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

void error_mgr_finalize(Object_ptr object, void*) {
  ErrorMgr_ptr self = ERROR_MGR(object);
  error_mgr_deinit(self);
  MMfree(self);
}

// ---- Output on the error stream ---------------------------------------------

OStream_ptr err_stream(ErrorMgr_ptr self) { return StreamMgr_get_error_ostream(self->stream_manager); }

// The attribute has the compiler check the arguments against the format. Parameters count from 1
// with self, so the format is number 2 and the values start at 3.
void eprint(ErrorMgr_ptr self, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void eprint(ErrorMgr_ptr self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(err_stream(self), fmt, ap);
  va_end(ap);
}

// For reports that are variadic themselves: they run va_start and va_end around this call and hand
// over the list.
void veprint(ErrorMgr_ptr self, const char* fmt, va_list ap) { OStream_vprintf(err_stream(self), fmt, ap); }

// A message with "%N" directives, printed with the formula printer.
void neprint(ErrorMgr_ptr self, const char* fmt, ...) {
  // No format attribute here, since %N is not a printf directive. The arguments have to be matched
  // to the format by hand: one node_ptr for each %N.
  va_list ap;
  va_start(ap, fmt);
  OStream_nvprintf(err_stream(self), MarvoEnv_get_wff_printer(ENV_OBJ_GET_ENV(self)), fmt, ap);
  va_end(ap);
}

void print_node(ErrorMgr_ptr self, node_ptr node) { neprint(self, "%N", node); }

// Reports call this before they print, so that normal output still in a buffer comes out ahead of
// the error text and not after it.
void flush_all(ErrorMgr_ptr self) { StreamMgr_flush_streams(self->stream_manager); }

// Both markers end in a newline. Text put between them has to end in one too, or the closing
// marker would be joined to its last line.
const char* const WARNING_HEADER = "\n********   WARNING   ********\n";
const char* const WARNING_END = "******** END WARNING ********\n";

void warning_block(ErrorMgr_ptr self, const char* lines) {
  flush_all(self);
  eprint(self, "%s%s%s", WARNING_HEADER, lines, WARNING_END);
}

// Fatal report of the form: prefix, text with the node after it, finish.
[[noreturn]] void fatal_with_node(ErrorMgr_ptr self, const char* before, node_ptr node, const char* after) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "%s", before);
  print_node(self, node);
  eprint(self, "%s", after);
  ErrorMgr_finish_parsing_err(self);
}

// Prefix, text with the node, "\n", exit without the definition stack.
[[noreturn]] void fatal_with_node_no_stack(ErrorMgr_ptr self, const char* before, node_ptr node) {
  // Calls ErrorMgr_marvo_exit directly, so the definition stack is neither printed nor popped, as
  // ErrorMgr_finish_parsing_err would do.
  ErrorMgr_start_parsing_err(self);
  eprint(self, "%s", before);
  print_node(self, node);
  eprint(self, "\n");
  ErrorMgr_marvo_exit(self, 1);
}

// Tests for the shape that ErrorMgr_failure_make builds, FAILURE(COLON(text, kind), line), so that
// the getters may follow car and cdr. The tests are ordered so that each pointer is checked before
// it is followed; null and nodes of another shape give false.
bool is_failure_node(node_ptr n) {
  return n != nullptr && node_get_type(n) == FAILURE && car(n) != nullptr && node_get_type(car(n)) == COLON;
}

}  // namespace

// ---- Package and object --------------------------------------------------------

void Error_init(MarvoEnv_ptr env) { MarvoEnv_set_value(env, ENV_ERROR_MANAGER, ErrorMgr_create(env)); }

// Takes the manager out of the environment before destroying it, so the environment is not left
// pointing at freed memory. When there is no manager it does nothing.
void Error_quit(MarvoEnv_ptr env) {
  ErrorMgr_ptr self = ERROR_MGR(MarvoEnv_remove_value(env, ENV_ERROR_MANAGER));
  if (self != nullptr) ErrorMgr_destroy(self);
}

// An environment started during a command (an untimed model's) leaves the
// command's handler in place: its failure ends the command, not the process.
void init_memory() {
  if (MMoutOfMemory != error_out_of_memory_in_command) MMoutOfMemory = error_out_of_memory;
}

namespace {

// Nothing here allocates: the report is made where memory ran out.
void report_out_of_memory(std::size_t size, bool sized) {
  // Pushes out pending standard output first, so that it appears before the report on stderr.
  std::fflush(stdout);
  std::fprintf(stderr, "\n##################################################\n");
  if (sized) {
    std::fprintf(stderr, "### Out of memory allocating %lu bytes\n", (unsigned long)size);
  } else {
    std::fprintf(stderr, "### Out of memory\n");
  }
  std::fprintf(stderr, "##################################################\n");
}

}  // namespace

// The hook init_memory installs for use outside a command. It does not return: with no command to
// abandon, running out of memory ends the process with status 1.
void error_out_of_memory(std::size_t size) {
  report_out_of_memory(size, true);
  std::exit(1);
}

// For a failure whose size is not known: the 0 passed on is not printed, because sized is false.
void error_out_of_memory_unsized() {
  report_out_of_memory(0, false);
  std::exit(1);
}

namespace {

// The size of the last request the checked allocator failed in a command,
// reported when the command is abandoned; 0 when the last failure was of
// operator new, which tells none.
std::size_t failed_request = 0;

// The reserve's size: far more than unwinding a command asks (a few strings
// and work lists), far less than the checks themselves take.
constexpr std::size_t kMemoryReserve = std::size_t{1} << 20;
// Non-null just while the reserve is held. During that time saved_new_handler keeps the handler
// that was in place before, to be put back on release.
void* memory_reserve = nullptr;
std::new_handler saved_new_handler = nullptr;

// Operator new out of memory: the reserve goes back and the command ends,
// as the checked allocator's hook ends it.
void new_out_of_memory() {
  // The release comes first: it gives back 1048576 bytes for the unwinding and the report, and
  // puts back the earlier new-handler, so that a further failing new goes there and not here. The
  // throw is needed because operator new calls its handler again and again until memory is found
  // or the handler leaves.
  ErrorMgr_release_memory_reserve();
  failed_request = 0;
  throw std::bad_alloc();
}

}  // namespace

// Returns true when the reserve is held, whether from before or newly taken. When it can't be had
// the result is false and the new-handler is left as it was.
bool ErrorMgr_take_memory_reserve() {
  // A command starts with no failure to report.
  failed_request = 0;
  // Stops before the handler is installed a second time. Otherwise new_out_of_memory would be
  // saved as the earlier handler, and the release would put it back in place of the real one.
  if (memory_reserve != nullptr) return true;
  // Plain malloc, because a failure here should give null and a false result. Operator new or the
  // checked allocator would run an out-of-memory hook instead.
  memory_reserve = std::malloc(kMemoryReserve);
  if (memory_reserve == nullptr) return false;
  saved_new_handler = std::set_new_handler(new_out_of_memory);
  return true;
}

// Gives the memory back and restores the earlier new-handler. A second call does nothing, so a
// caller need not know whether an out-of-memory hook has already released the reserve.
void ErrorMgr_release_memory_reserve() {
  if (memory_reserve == nullptr) return;
  std::free(memory_reserve);
  memory_reserve = nullptr;
  std::set_new_handler(saved_new_handler);
  saved_new_handler = nullptr;
}

// The checked allocator's hook while a command runs: it abandons the command by an exception
// instead of ending the process. The reserve is released first because the throw and the unwinding
// may need memory. The size is kept in failed_request, as std::bad_alloc has no place for it, and
// ErrorMgr_error_command_out_of_memory prints it.
void error_out_of_memory_in_command(std::size_t size) {
  ErrorMgr_release_memory_reserve();
  failed_request = size;
  throw std::bad_alloc();
}

// Error_init stores the result in the environment, and Error_quit takes it out again and destroys
// it. The option handler, streams and strings are fetched during this call.
ErrorMgr_ptr ErrorMgr_create(MarvoEnv_ptr env) {
  ErrorMgr_ptr self = static_cast<ErrorMgr_ptr>(MMalloc(sizeof(ErrorMgr_TAG)));
  error_mgr_init(self, env);
  return self;
}

void ErrorMgr_destroy(ErrorMgr_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr ErrorMgr_get_the_node(ErrorMgr_ptr self) { return self->the_node; }
void ErrorMgr_set_the_node(ErrorMgr_ptr self, node_ptr node) { self->the_node = node; }
StreamMgr_ptr ErrorMgr_get_stream_manager(ErrorMgr_ptr self) { return self->stream_manager; }
UStringMgr_ptr ErrorMgr_get_string_manager(ErrorMgr_ptr self) { return self->string_manager; }
OptsHandler_ptr ErrorMgr_get_options_handler(ErrorMgr_ptr self) { return self->options_handler; }

// ---- Protected regions ---------------------------------------------------------

int ErrorMgr_get_jump_depth(ErrorMgr_ptr self) { return self->jump_depth; }

// Grows by one with each throw from ErrorMgr_long_jmp and is not set back. Comparing it before and
// after a call shows whether a fatal report unwound in between, even if it was caught further
// down.
long ErrorMgr_get_unwind_count(ErrorMgr_ptr self) { return self->unwinds; }

// Opens a protected region. On false, with ERROR_MGR_MAX_REGIONS already open, the depth is
// unchanged, so the caller must not cancel: that would close a region belonging to someone else.
bool ErrorMgr_new_long_jmp(ErrorMgr_ptr self) {
  if (self->jump_depth >= ERROR_MGR_MAX_REGIONS) {
    flush_all(self);
    eprint(self, "Too many nested protected regions (at most %d): operation refused\n", ERROR_MGR_MAX_REGIONS);
    return false;
  }
  ++self->jump_depth;
  return true;
}

// Closes the innermost region when its work ended normally. After an ErrorMgrUnwind it must not be
// called for the region that was unwound to, since ErrorMgr_long_jmp has already closed that one.
// At depth 0 it does nothing.
void ErrorMgr_cancel_long_jmp(ErrorMgr_ptr self) {
  if (self->jump_depth > 0) --self->jump_depth;
}

// Closes the regions opened since the depth was read, for work left by another exception. It only
// lowers the count: with 1 saved, a depth of 3 becomes 1, while a depth of 0 stays 0.
void error_mgr_restore_depth(ErrorMgr_ptr self, int depth) {
  if (self->jump_depth > depth) self->jump_depth = depth;
}

// Returns only when no region is open, and ErrorMgr_marvo_exit relies on that to go on to the real
// exit. Otherwise it closes the innermost region and throws the depth that was in force before
// that region was opened: with two regions open the depth goes from 2 to 1, and the exception
// carries 1. The manager travels with it, as the depth means something for that manager alone.
void ErrorMgr_long_jmp(ErrorMgr_ptr self) {
  if (self->jump_depth <= 0) return;
  --self->jump_depth;
  ++self->unwinds;
  throw ErrorMgrUnwind{self, self->jump_depth};
}

// Closes every region at once without unwinding, so the next fatal report ends the process.
void ErrorMgr_reset_long_jmp(ErrorMgr_ptr self) { self->jump_depth = 0; }

// Written by signal handlers such as on_budget_alarm while other code reads it, hence volatile and
// sig_atomic_t. CpuBudgetAlarm's destructor clears it again when its own alarm was what raised it.
volatile std::sig_atomic_t error_mgr_interrupt_flag = 0;

// Leaves jump_depth and the unwind count alone, unlike ErrorMgr_long_jmp. A catcher that saved the
// depth can put it back with error_mgr_restore_depth.
void error_mgr_throw_interrupt() { throw ErrorMgrInterrupt{}; }

// Does not return in either case. With a region open the first call throws, and the status and
// everything below it go unused.
void ErrorMgr_marvo_exit(ErrorMgr_ptr self, int status) {
  ErrorMgr_long_jmp(self);
  if (Utils_opt_verbose_level(self->options_handler) > 0) {
    eprint(self, "%s: exit(%d)\n", Utils_opt_program_name(self->options_handler), status);
  }
  // The manager's streams are flushed before the stdio buffers, so that text they pass on to stdio
  // is written out too; fflush with a null argument flushes all open output streams.
  flush_all(self);
  std::fflush(nullptr);
  std::exit(status);
}

// ---- Reports ----------------------------------------------------------------------

void ErrorMgr_start_parsing_err(ErrorMgr_ptr self) {
  flush_all(self);
  eprint(self, "\n");
  const char* file = Utils_opt_input_file(self->options_handler);
  eprint(self, "file %s: ", file != nullptr ? file : "stdin");
  if (marvo_yylineno > 0) eprint(self, "line %d: ", marvo_yylineno);
}

// The common end of located reports. It ends the message line itself, so most callers pass text
// without a newline. The stack is printed before the exit because ErrorMgr_marvo_exit does not
// come back.
void ErrorMgr_finish_parsing_err(ErrorMgr_ptr self) {
  eprint(self, "\n");
  ErrorMgr_print_io_atom_stack(self);
  ErrorMgr_marvo_exit(self, 1);
}

// A null or empty format skips both the location and the message, and what remains is the
// definition stack and the exit.
void ErrorMgr_rpterr(ErrorMgr_ptr self, const char* fmt, ...) {
  if (fmt != nullptr && *fmt != '\0') {
    ErrorMgr_start_parsing_err(self);
    va_list ap;
    va_start(ap, fmt);
    veprint(self, fmt, ap);
    // Has to come before ErrorMgr_finish_parsing_err, which leaves by a throw or an exit and would
    // skip a va_end placed after it.
    va_end(ap);
  }
  ErrorMgr_finish_parsing_err(self);
}

// The node is printed right after the text, so the format should end with its own separator. With
// a null or empty format the node is left out as well.
void ErrorMgr_rpterr_node(ErrorMgr_ptr self, node_ptr node, const char* fmt, ...) {
  if (fmt != nullptr && *fmt != '\0') {
    ErrorMgr_start_parsing_err(self);
    va_list ap;
    va_start(ap, fmt);
    veprint(self, fmt, ap);
    va_end(ap);
    print_node(self, node);
  }
  ErrorMgr_finish_parsing_err(self);
}

// Reports a broken assumption in the program, so it names no input line. The definition stack is
// left out too: printing it goes through ErrorMgr_io_atom_pop, which itself reports here when the
// stack is empty.
void ErrorMgr_internal_error(ErrorMgr_ptr self, const char* fmt, ...) {
  flush_all(self);
  eprint(self, "\n\n*** internal error *** \n");
  va_list ap;
  va_start(ap, fmt);
  veprint(self, fmt, ap);
  va_end(ap);
  eprint(self, "\n%s\n", bug_report_message());
  eprint(self, "Send a copy of this output and your input.\n");
  ErrorMgr_marvo_exit(self, 1);
}

// Prints and returns, so a caller can add further lines, as ErrorMgr_time_model_not_available
// does, before it exits.
void ErrorMgr_print_not_available(ErrorMgr_ptr self, const char* what) {
  OStream_ptr err = err_stream(self);
  // A message of its own line, whatever indentation a printer left.
  OStream_reset_indent_size(err);
  OStream_printf(err, "Error: %s is not available yet\n", what);
  OStream_flush(err);
}

void ErrorMgr_not_available(ErrorMgr_ptr self, const char* what) {
  ErrorMgr_print_not_available(self, what);
  ErrorMgr_marvo_exit(self, 1);
}

void ErrorMgr_time_model_not_available(ErrorMgr_ptr self, const char* what) {
  ErrorMgr_print_not_available(self, what);
  // The hint has to be written before ErrorMgr_marvo_exit. That is why this function calls the
  // printing half and not ErrorMgr_not_available, which would already have left.
  OStream_ptr err = err_stream(self);
  OStream_printf(err, "(start teld with -teld-discrete-time to read specifications over discrete time)\n");
  OStream_flush(err);
  ErrorMgr_marvo_exit(self, 1);
}

// Prints just the formatted text and returns: no location, no heading and no newline, all of which
// are up to the caller. A null or empty format prints nothing.
void ErrorMgr_error_msg(ErrorMgr_ptr self, const char* fmt, ...) {
  if (fmt == nullptr || *fmt == '\0') return;
  va_list ap;
  va_start(ap, fmt);
  veprint(self, fmt, ap);
  va_end(ap);
}

// Frames the text between two marker lines and returns. The newline after the text is added here,
// so the format needs none.
void ErrorMgr_warning_msg(ErrorMgr_ptr self, const char* fmt, ...) {
  eprint(self, "\n\n*** Warning *** \n");
  va_list ap;
  va_start(ap, fmt);
  veprint(self, fmt, ap);
  va_end(ap);
  eprint(self, "\n*** Warning *** \n\n");
}

// ---- Definition context ------------------------------------------------------------

void ErrorMgr_io_atom_push(ErrorMgr_ptr self, node_ptr node) { self->io_atoms->push_back(node); }

node_ptr ErrorMgr_io_atom_pop(ErrorMgr_ptr self) {
  // ErrorMgr_internal_error does not return, so back() below is not reached on an empty vector,
  // where it would be undefined.
  if (self->io_atoms->empty()) ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  node_ptr n = self->io_atoms->back();
  self->io_atoms->pop_back();
  return n;
}

node_ptr ErrorMgr_io_atom_head(ErrorMgr_ptr self) {
  if (self->io_atoms->empty()) ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  return self->io_atoms->back();
}

bool ErrorMgr_io_atom_is_empty(ErrorMgr_ptr self) { return self->io_atoms->empty(); }

// Prints from the innermost definition outwards and empties the stack on the way: after pushes of
// a and then b it prints b, then a. Each entry is popped before it is printed, so a fatal report
// raised while printing it would carry on with the remaining entries and not meet the same one
// again.
void ErrorMgr_print_io_atom_stack(ErrorMgr_ptr self) {
  while (!self->io_atoms->empty()) {
    node_ptr n = ErrorMgr_io_atom_pop(self);
    eprint(self, "in definition of ");
    print_node(self, n);
    // A line number of 0 means the node has none, and the place is then left out.
    if (node_get_lineno(n) != 0) eprint(self, " at line %d", node_get_lineno(n));
    eprint(self, "\n");
  }
}

// ---- Warning tags ----------------------------------------------------------------------

void ErrorMgr_enable_tag(ErrorMgr_ptr self, const char* tag) {
  // An unknown tag is already enabled by default, so there is nothing to record for it.
  auto it = self->tags->find(tag);
  if (it != self->tags->end()) it->second = true;
}

// The subscript adds the tag when it is new, so a tag can be disabled before anything has asked
// about it.
void ErrorMgr_disable_tag(ErrorMgr_ptr self, const char* tag) { (*self->tags)[tag] = false; }

bool ErrorMgr_is_tag_enabled(ErrorMgr_ptr self, const char* tag) {
  auto it = self->tags->find(tag);
  // The order matters: the end position is ruled out before the entry is read.
  return it == self->tags->end() || it->second;
}

// ---- Failure nodes ------------------------------------------------------------------------

node_ptr ErrorMgr_failure_make(ErrorMgr_ptr self, const char* msg, FailureKind kind, int line) {
  // Builds FAILURE(COLON(text, kind), line). The text is a string_ptr cast to fit a node's slot,
  // and kind and line are integers stored as node pointers. These three slots must therefore not
  // be followed as nodes; the getters below convert them back.
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self));
  string_ptr text = UStringMgr_find_string(self->string_manager, msg);
  node_ptr data = NodeMgr_find_node(nodes, COLON, reinterpret_cast<node_ptr>(text), NODE_FROM_INT(kind));
  return NodeMgr_find_node(nodes, FAILURE, data, NODE_FROM_INT(line));
}

// Gives "Unknown" for null, for a node of another shape and for a failure without text, so the
// result can go straight to a %s directive.
const char* ErrorMgr_failure_get_msg(ErrorMgr_ptr, node_ptr failure) {
  if (!is_failure_node(failure) || car(car(failure)) == nullptr) return "Unknown";
  return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(car(failure))));
}

// A node that isn't a well-formed failure counts as FAILURE_UNSPECIFIED, so callers can switch on
// the kind without testing the node first.
FailureKind ErrorMgr_failure_get_kind(ErrorMgr_ptr, node_ptr failure) {
  if (!is_failure_node(failure)) return FAILURE_UNSPECIFIED;
  return static_cast<FailureKind>(NODE_TO_INT(cdr(car(failure))));
}

// The line sits in the failure's own cdr, so the type test is enough and the COLON part is not
// looked at. The 0 for other nodes agrees with the report prefix, which prints no line for 0.
int ErrorMgr_failure_get_lineno(ErrorMgr_ptr, node_ptr failure) {
  if (failure == nullptr || node_get_type(failure) != FAILURE) return 0;
  return NODE_TO_INT(cdr(failure));
}

void ErrorMgr_report_failure_node(ErrorMgr_ptr self, node_ptr failure) {
  marvo_yylineno = ErrorMgr_failure_get_lineno(self, failure);
  ErrorMgr_start_parsing_err(self);
  eprint(self, "%s\n", ErrorMgr_failure_get_msg(self, failure));
  ErrorMgr_finish_parsing_err(self);
}

// Unlike ErrorMgr_report_failure_node, this returns and leaves marvo_yylineno alone; the line is
// printed as part of the text, even when it is 0.
void ErrorMgr_warning_failure_node(ErrorMgr_ptr self, node_ptr failure) {
  eprint(self, "WARNING: line: %d: %s\n", ErrorMgr_failure_get_lineno(self, failure),
         ErrorMgr_failure_get_msg(self, failure));
}

// Takes just the line number from the failure node. The wording is fixed here, and the node's own
// message is not printed. The two warnings after this one work the same way.
void ErrorMgr_warning_case_not_exhaustive(ErrorMgr_ptr self, node_ptr failure) {
  eprint(self,
         "Warning: at line %d CASE expression might contain not exhaustive conditions.\n"
         "Use the BDD-based engine to check all CASEs as current version cannot check\n"
         "exhaustivity of boolean CASEs by using Bounded Model Checking.\n\n",
         ErrorMgr_failure_get_lineno(self, failure));
}

void ErrorMgr_warning_possible_div_by_zero(ErrorMgr_ptr self, node_ptr failure) {
  eprint(self, "Warning: at line %d expression might contain a division by zero.\n\n",
         ErrorMgr_failure_get_lineno(self, failure));
}

void ErrorMgr_warning_possible_array_out_of_bounds(ErrorMgr_ptr self, node_ptr failure) {
  eprint(self, "Warning: at line %d expression might result in array subscripting out of bounds.\n\n",
         ErrorMgr_failure_get_lineno(self, failure));
}

// ---- Typed reports ---------------------------------------------------------------------------

void ErrorMgr_error_array_out_of_bounds(ErrorMgr_ptr self, int index, int low, int high) {
  // The range is printed as inclusive bounds. Index 5 with bounds 0 and 3 reads: array index has
  // value 5 which is outside of allowed range [0, 3]. The comparison itself is the caller's; this
  // function does not test the values.
  ErrorMgr_start_parsing_err(self);
  eprint(self, "array index has value %d which is outside of allowed range [%d, %d]\n", index, low, high);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_lhs_of_index_is_not_array(ErrorMgr_ptr self) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "left hand side of index sub-scripting is not an array");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_div_by_zero(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "Division by zero: ", expr, "");
}

void ErrorMgr_error_mod_by_nonword(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "Division by non word expression: ", expr, "");
}

// Names two nodes, so it uses neprint with two %N directives; fatal_with_node has room for one.
void ErrorMgr_range_error(ErrorMgr_ptr self, node_ptr value, node_ptr var) {
  ErrorMgr_start_parsing_err(self);
  neprint(self, "cannot assign value %N to variable %N", value, var);
  ErrorMgr_finish_parsing_err(self);
}

// The same message as ErrorMgr_range_error, but without a location, and it returns, so the caller
// goes on after it.
void ErrorMgr_range_warning(ErrorMgr_ptr self, node_ptr value, node_ptr var) {
  eprint(self, "Warning: ");
  neprint(self, "cannot assign value %N to variable %N", value, var);
  eprint(self, "\n");
}

void ErrorMgr_error_multiple_assignment(ErrorMgr_ptr self, node_ptr var) {
  fatal_with_node(self, "multiply assigned: ", var, "");
}

// For a range whose lower bound is above its upper one: 5 and 3 for x print as "empty range type
// 5..3 for x".
void ErrorMgr_error_empty_range(ErrorMgr_ptr self, node_ptr var, int low, int high) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "empty range type %d..%d for ", low, high);
  print_node(self, var);
  ErrorMgr_finish_parsing_err(self);
}

// This report and the next three end without the definition stack, so the expression and the line
// in the prefix are the only clues to the place.
void ErrorMgr_error_not_word_wsizeof(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node_no_stack(self, "sizeof operator applied to a non-word operand: ", expr);
}

void ErrorMgr_error_not_constant_extend_width(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node_no_stack(self, "extend expression with non constant size specifier: ", expr);
}

void ErrorMgr_error_not_constant_resize_width(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node_no_stack(self, "resize expression with non constant size specifier: ", expr);
}

void ErrorMgr_error_not_constant_wtoint(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node_no_stack(self, "toint expression with non constant argument: ", expr);
}

void ErrorMgr_error_not_constant_width_of_word_type(ErrorMgr_ptr self, node_ptr var) {
  fatal_with_node(self, "the width of a word variable ", var, " is not a constant");
}

void ErrorMgr_error_not_constant_width_of_word_array_type(ErrorMgr_ptr self, node_ptr var) {
  fatal_with_node(self, "at least one of the width of the Word Array variable ", var, " is not a constant");
}

void ErrorMgr_error_not_constant_width_of_array_type(ErrorMgr_ptr self, node_ptr var) {
  fatal_with_node(self, "at least one of the width of the Array variable ", var, " is not a constant");
}

void ErrorMgr_error_not_constant_number_expression(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "the expression ", expr, " is not a constant number expression");
}

// The text fills the first line and the expression stands alone on the second, which keeps a long
// expression readable.
void ErrorMgr_error_wrong_word_operand(ErrorMgr_ptr self, const char* text, node_ptr expr) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "Error: %s\n", text);
  print_node(self, expr);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_assign_both(ErrorMgr_ptr self, node_ptr first, node_ptr second, int first_line, int second_line) {
  marvo_yylineno = first_line;
  ErrorMgr_start_parsing_err(self);
  eprint(self, "assigned ");
  print_node(self, first);
  eprint(self, ", line %d: assigned ", second_line);
  print_node(self, second);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_not_proper_number(ErrorMgr_ptr self, const char* op, node_ptr expr) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "not suitable constant for operator '%s' : ", op);
  print_node(self, expr);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_not_proper_numbers(ErrorMgr_ptr self, const char* op, node_ptr left, node_ptr right) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "not suitable constants for operator '%s' : ", op);
  print_node(self, left);
  eprint(self, " and ");
  print_node(self, right);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_ambiguous(ErrorMgr_ptr self, node_ptr name) { fatal_with_node(self, "\"", name, "\" ambiguous"); }

void ErrorMgr_error_undefined(ErrorMgr_ptr self, node_ptr name) { fatal_with_node(self, "\"", name, "\" undefined"); }

void ErrorMgr_error_shadowing(ErrorMgr_ptr self, node_ptr name) {
  fatal_with_node(self, "multiple declaration of identifier (previously declared as parameter): ", name, "");
}

void ErrorMgr_error_redefining(ErrorMgr_ptr self, node_ptr name) {
  fatal_with_node(self, "multiple declaration of identifier: ", name, "");
}

void ErrorMgr_error_redefining_operational_symbol(ErrorMgr_ptr self, node_ptr name) {
  fatal_with_node(self, "operational symbol \"", name, "\" is redefined by a user");
}

void ErrorMgr_error_redefining_input_var(ErrorMgr_ptr self, node_ptr var) {
  fatal_with_node(self, "redefining or assigning input variable \"", var, "\"");
}

void ErrorMgr_error_reassigning(ErrorMgr_ptr self, node_ptr var) {
  fatal_with_node(self, "variable is assigned more than once: ", var, "");
}

void ErrorMgr_error_assign_input_var(ErrorMgr_ptr self, node_ptr assigned) {
  // Chooses the wording by the kind of left-hand side. SMALLINIT and NEXT nodes hold the variable
  // in their car, so that is printed; any other node is taken to be the variable itself. The cases
  // need no break because fatal_with_node does not return.
  switch (node_get_type(assigned)) {
    case SMALLINIT:
      fatal_with_node(self, "illegal assignment of initial value to input variable \"", car(assigned), "\"");
    case NEXT:
      fatal_with_node(self, "illegal assignment of next value to input variable \"", car(assigned), "\"");
    default:
      fatal_with_node(self, "illegal assignment of value to input variable \"", assigned, "\"");
  }
}

void ErrorMgr_error_assign_frozen_var(ErrorMgr_ptr self, node_ptr assigned) {
  // Only NEXT is unwrapped to reach the variable; any other left-hand side is printed whole.
  node_ptr var = node_get_type(assigned) == NEXT ? car(assigned) : assigned;
  fatal_with_node(self, "illegal assignment to frozen variable \"", var,
                  "\". Assignment of an initial value only is allowed.");
}

void ErrorMgr_error_assign_expected_var(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "A variable is expected in left-hand-side of assignment:\n", expr, "");
}

void ErrorMgr_error_circular(ErrorMgr_ptr self, node_ptr definition) {
  fatal_with_node(self, "recursively defined: ", definition, "");
}

void ErrorMgr_error_too_many_vars(ErrorMgr_ptr self) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "too many variables");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_invalid_subrange(ErrorMgr_ptr self, node_ptr range) {
  fatal_with_node(self, "Invalid subrange: ", range, "");
}

void ErrorMgr_error_invalid_bool_cast(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "Invalid boolean cast (Expected word1, boolean or integer expression): ", expr, "");
}

// The two limits in the text follow from a 32-bit signed integer. An unsigned word of 31 bits
// reaches at most 2147483647, the largest such integer, and one more bit would go past it; a
// signed word can use the 32nd bit for its sign.
void ErrorMgr_error_out_of_bounds_word_toint_cast(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self,
                  "Invalid word to int cast. (Max word width is 32 for signed words, 31 for "
                  "unsigned words): ",
                  expr, "");
}

void ErrorMgr_error_invalid_toint_cast(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "Invalid integer cast (Expected word, boolean or integer expression): ", expr, "");
}

void ErrorMgr_error_invalid_count_operator(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "Expected boolean expressions in count operator: ", expr, "");
}

void ErrorMgr_error_invalid_enum_value(ErrorMgr_ptr self, node_ptr value) {
  fatal_with_node(self, "Invalid enumerative value: ", value, "");
}

void ErrorMgr_error_assign_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr var) {
  fatal_with_node(self, "Assignment of ", var, " contains input variables, which is not allowed.");
}

void ErrorMgr_error_next_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "\"next\" expression contains input variables:\n", expr, "");
}

void ErrorMgr_error_invar_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "INVAR expression contains input variables:\n", expr, "");
}

void ErrorMgr_error_init_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "INIT expression contains input variables:\n", expr, "");
}

// Concerns an option and not a place in the input, so it has no file and line prefix and no
// definition stack, and goes straight to ErrorMgr_marvo_exit.
void ErrorMgr_error_unknown_preprocessor(ErrorMgr_ptr self, const char* name) {
  eprint(self, "Unknown preprocessor: %s\n", name);
  ErrorMgr_marvo_exit(self, 1);
}

// With is_warning set it prints and returns, and the caller has to cope without the file;
// otherwise it does not return.
void ErrorMgr_error_set_preprocessor(ErrorMgr_ptr self, const char* path, bool is_warning) {
  eprint(self, "Preprocessor file %s does not exist.\n", path);
  if (!is_warning) ErrorMgr_marvo_exit(self, 1);
}

void ErrorMgr_error_type_system_violation(ErrorMgr_ptr self) {
  // Clears the line so that the prefix names just the file, as no single line is known for this
  // error. The global stays 0 for later reports, until something sets it again.
  marvo_yylineno = 0;
  ErrorMgr_start_parsing_err(self);
  eprint(self, "Type System Violation detected\n");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_psl_not_supported_feature(ErrorMgr_ptr self) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "The specified PSL property requires features that are not implemented yet.\n");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_psl_not_supported_feature_next_number(ErrorMgr_ptr self) {
  // Printed ahead of the location, because the general report that follows writes the prefix
  // itself and does not return.
  eprint(self, "expr in next*[expr] must be a constant positive integer number.\n");
  ErrorMgr_error_psl_not_supported_feature(self);
}

void ErrorMgr_error_not_supported_feature(ErrorMgr_ptr self, const char* description) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "Error: unsupported feature.\n");
  eprint(self, "The requested feature has not been implemented yet:\n ");
  eprint(self, "%s\n", description);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_expected_number(ErrorMgr_ptr self) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "A number was expected but not found.\n");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_psl_repeated_replicator_id(ErrorMgr_ptr self) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "Nested forall contains an ID that is already used by an outer forall.\n");
  ErrorMgr_finish_parsing_err(self);
}

// The explanation is optional: when it is null, just the value is reported.
void ErrorMgr_error_invalid_numeric_value(ErrorMgr_ptr self, int value, const char* explanation) {
  ErrorMgr_start_parsing_err(self);
  eprint(self, "Error: invalid numeric value: %d\n", value);
  if (explanation != nullptr) eprint(self, "%s\n", explanation);
  ErrorMgr_finish_parsing_err(self);
}

// Prints and returns, so the caller decides how its command fails. Null selects the message about
// an empty string; any other text is quoted, so 12a is reported as: string "12a" is not valid.
void ErrorMgr_error_invalid_number(ErrorMgr_ptr self, const char* text) {
  if (text != nullptr) {
    eprint(self, "Error: string \"%s\" is not valid. An integer was expected.\n", text);
  } else {
    eprint(self, "Error: you have given an empty string when integer was expected.\n");
  }
}

void ErrorMgr_error_file_not_found(ErrorMgr_ptr self, const char* path) {
  eprint(self, "Error: file '%s' not found.\n", path);
  ErrorMgr_marvo_exit(self, 1);
}

// Expects an errno value. ENOENT goes to the shorter message, and that call does not return, so
// the lines below serve the other codes. A text in why takes the place of the system's own
// description from strerror.
void ErrorMgr_error_input_file(ErrorMgr_ptr self, const char* path, int code, const char* why) {
  if (code == ENOENT) ErrorMgr_error_file_not_found(self, path);
  eprint(self, "Error: file '%s' cannot be read: %s.\n", path, why != nullptr ? why : std::strerror(code));
  ErrorMgr_marvo_exit(self, 1);
}

void ErrorMgr_error_file_clobbering(ErrorMgr_ptr self, const char* path) {
  eprint(self, "Error: will not overwrite file '%s'.\n", path);
  ErrorMgr_marvo_exit(self, 1);
}

void ErrorMgr_error_multiple_substitution(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "Multiple substitution for ", expr, "");
}

void ErrorMgr_error_div_by_nonconst(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "Division by non constant expression: ", expr, "");
}

void ErrorMgr_type_error(ErrorMgr_ptr self, node_ptr value) {
  ErrorMgr_start_parsing_err(self);
  neprint(self, "type error: value = %N", value);
  ErrorMgr_finish_parsing_err(self);
}

// This and the next two reports take their line from marvo_yylineno like the others, while the
// file named in the prefix is the input file from the options.
void ErrorMgr_error_unknown_var_in_order_file(ErrorMgr_ptr self, node_ptr var) {
  ErrorMgr_start_parsing_err(self);
  neprint(self, "unknown variable in order file :%N", var);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_var_appear_twice_in_order_file(ErrorMgr_ptr self, node_ptr var) {
  ErrorMgr_start_parsing_err(self);
  neprint(self, "variable appears twice in order file:%N", var);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_var_not_in_order_file(ErrorMgr_ptr self, node_ptr var) {
  ErrorMgr_start_parsing_err(self);
  neprint(self, "not in order file: %N", var);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_game_definition_contains_input_vars(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self, "The game difinition contains an input variable: ", expr, "");
}

void ErrorMgr_error_second_player_var(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self,
                  "Prohibited use of a variable of the second player in the expressions of the "
                  "first player : ",
                  expr, "");
}

void ErrorMgr_error_second_player_next_var(ErrorMgr_ptr self, node_ptr expr) {
  fatal_with_node(self,
                  "Prohibited use of a (next-state) variable of the second player in the "
                  "expressions of the first player : ",
                  expr, "");
}

// Prints the message and returns, unlike most reports named error here, so the caller has to stop
// the command itself.
void ErrorMgr_error_property_already_specified(ErrorMgr_ptr self) {
  eprint(self, "Error: It is not possible to specify multiple properties to be checked \n");
  eprint(self, "      using \"-p <formula>\" and/or \"-n <property_idx>\" options\n\n");
}

// Unlike the error_out_of_memory hook, this writes through the manager's error stream and leaves
// by ErrorMgr_marvo_exit, so an open protected region can catch it and the process goes on.
void ErrorMgr_error_out_of_memory(ErrorMgr_ptr self, std::size_t size) {
  flush_all(self);
  eprint(self, "\n##################################################\n");
  eprint(self, "### Out of memory allocating %lu bytes\n", (unsigned long)size);
  eprint(self, "##################################################\n");
  ErrorMgr_marvo_exit(self, 1);
}

// Meant for the place that caught the std::bad_alloc, once the unwinding has given memory back. A
// failed MMalloc of 4096 bytes prints two blocks, one with the size and one saying that the
// command is abandoned; a failed operator new prints just the second.
void ErrorMgr_error_command_out_of_memory(ErrorMgr_ptr self) {
  flush_all(self);
  if (failed_request != 0) {
    eprint(self, "\n##################################################\n");
    eprint(self, "### Out of memory allocating %lu bytes\n", (unsigned long)failed_request);
    eprint(self, "##################################################\n");
    // Cleared before the exit, which does not come back, so that this size is not reported again
    // with a later failure.
    failed_request = 0;
  }
  eprint(self, "\n##################################################\n");
  eprint(self, "### Out of memory: command abandoned\n");
  eprint(self, "##################################################\n");
  ErrorMgr_marvo_exit(self, 1);
}

// Tells the two causes apart by the exception's dynamic type, since running out of stack also
// arrives as a std::bad_alloc. For any other type the cast gives null and the memory report ends
// the function, so the lines below are for the stack case alone. A handler must pass the caught
// object by reference, as a copy made as std::bad_alloc would lose its type.
void ErrorMgr_error_command_abandoned(ErrorMgr_ptr self, const std::bad_alloc& why) {
  if (dynamic_cast<const teld::StackExhausted*>(&why) == nullptr) ErrorMgr_error_command_out_of_memory(self);
  flush_all(self);
  eprint(self, "\n##################################################\n");
  eprint(self, "### Out of stack: command abandoned\n");
  // Shifting right by 10 divides by 1024, turning bytes into KiB: a size of 8388608 is shown as
  // 8192.
  eprint(self, "### (the input nests deeper than a stack of %lu KiB holds)\n",
         (unsigned long)(teld::StackRoom::size() >> 10));
  eprint(self, "##################################################\n");
  ErrorMgr_marvo_exit(self, 1);
}

// ---- Warnings ----------------------------------------------------------------------------------

void ErrorMgr_warning_processes_deprecated(ErrorMgr_ptr self) {
  eprint(self, "WARNING *** Processes are still supported, but deprecated.      ***\n");
  eprint(self, "WARNING *** In the future processes may be no longer supported. ***\n\n");
}

void ErrorMgr_warning_variable_not_declared(ErrorMgr_ptr self, node_ptr var) {
  // Written out step by step and not through warning_block, which takes one finished text and has
  // no place for a node in the middle.
  flush_all(self);
  eprint(self, "%sThe variable: ", WARNING_HEADER);
  print_node(self, var);
  eprint(self, "\nhas not been declared in the source file,\n");
  eprint(self, "but it appear in the input ordering file.\n");
  eprint(self, "Ignoring it.\n");
  eprint(self, "%s", WARNING_END);
}

void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr_ptr self) {
  warning_block(self,
                "AG-only requires the calculation of reachable states to be effective.\n"
                "Since reeachable states have not been computed, the standard algorithm\n"
                "will be used instead. \n");
}

void ErrorMgr_warning_fsm_init_empty(ErrorMgr_ptr self) {
  // Silent once ErrorMgr_disable_tag was called with this same string; callers need not test the
  // tag. The spelling is the key, so a change here has to be made wherever the tag is switched.
  if (!ErrorMgr_is_tag_enabled(self, "fsm_init_empty")) return;
  warning_block(self,
                "The initial states set of the finite state machine is empty.\n"
                "This might make results of model checking not trustable.\n");
}

// Consults no tag, so unlike the warning about the initial states it can't be switched off.
void ErrorMgr_warning_fsm_invar_empty(ErrorMgr_ptr self) {
  warning_block(self,
                "The states set of the finite state machine is empty.\n"
                "This might make results of model checking not trustable.\n");
}

void ErrorMgr_warning_fsm_fairness_empty(ErrorMgr_ptr self) {
  warning_block(self,
                "Fair states set of the finite state machine is empty.\n"
                "This might make results of model checking not trustable.\n");
}

void ErrorMgr_warning_fsm_init_and_fairness_empty(ErrorMgr_ptr self) {
  warning_block(self,
                "The intersection of initial set of states and the set of fair states"
                " of the finite state machine is empty.\n"
                "This might make results of model checking not trustable.\n");
}

void ErrorMgr_warning_var_appear_twice_in_order_file(ErrorMgr_ptr self, node_ptr var) {
  flush_all(self);
  eprint(self, "%s", WARNING_HEADER);
  neprint(self, "variable appears twice in order file:%N", var);
}

void ErrorMgr_warning_id_appears_twice_in_idlist_file(ErrorMgr_ptr self, node_ptr id) {
  flush_all(self);
  eprint(self, "%s", WARNING_HEADER);
  neprint(self, "ID appears twice in id list file :%N\n", id);
}

// Only tells the user what will happen to the property. Adding it to the database at the given
// index, and leaving it unchecked, is up to the caller.
void ErrorMgr_warning_psl_not_supported_feature(ErrorMgr_ptr self, node_ptr property, int index) {
  flush_all(self);
  eprint(self, "%sThe following PSL property:\n", WARNING_HEADER);
  print_node(self, property);
  eprint(self, "\nrequires features that are not yet available.\n");
  eprint(self, "The property will be inserted in the properties database at index %d,\n", index);
  eprint(self, "but the user will be not allowed to perform any model checking on it.\n");
  eprint(self,
         "Furthermore, no type nor definitions checking will be performed\n"
         "on this property.\n");
  eprint(self, "%s", WARNING_END);
}

void ErrorMgr_warning_missing_variable(ErrorMgr_ptr self, node_ptr var) {
  flush_all(self);
  eprint(self, "%sThe variable: ", WARNING_HEADER);
  print_node(self, var);
  eprint(self, "\nhas not been specified in the ordering file.\n");
  eprint(self, "It has been positioned at the end of the ordering.\n");
  eprint(self, "%s", WARNING_END);
}

void ErrorMgr_warning_missing_variables(ErrorMgr_ptr self, NodeList_ptr vars) {
  // A single variable is handed to the singular form, which prints its own header and end, hence
  // the return before the plural block is begun. An empty list takes the plural path and prints
  // the block with no names in it.
  if (NodeList_get_length(vars) == 1) {
    ErrorMgr_warning_missing_variable(self,
                                      static_cast<node_ptr>(NodeList_get_elem_at(vars, NodeList_get_first_iter(vars))));
    return;
  }
  flush_all(self);
  eprint(self, "%sThe variables: ", WARNING_HEADER);
  // The list stores untyped pointers, so the casts rely on the caller having filled it with
  // node_ptr elements. The names follow the list's order, each with a space after it.
  for (ListIter it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    print_node(self, static_cast<node_ptr>(NodeList_get_elem_at(vars, it)));
    eprint(self, " ");
  }
  eprint(self, "\nhave not been specified in the ordering file.\n");
  eprint(self, "They have been positioned at the end of the ordering.\n");
  eprint(self, "%s", WARNING_END);
}
