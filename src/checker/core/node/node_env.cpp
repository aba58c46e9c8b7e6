// The node package's access to the environment's other managers.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node_env.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils_opts.h"

namespace {

// Connects the node package to the environment's options, logger, error manager, streams and word
// numbers through plain functions. Log lines and reports are formatted into one string first and
// then handed to the manager found in the environment. Where the environment or that manager is
// null, they go to the standard error stream, and the stream accessors give the standard files.
// The fatal and internal-error paths end the operation either way, so callers need no code after
// them.
std::string vformat(const char* fmt, va_list args) {
  va_list copy;
  // The measuring pass uses up the list it reads, so it runs on a copy and leaves args intact for
  // the writing pass.
  va_copy(copy, args);
  const int len = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  // Covers both an empty text and a negative result from a formatting error.
  if (len <= 0) return std::string();
  std::string text((size_t)len, '\0');
  // The size counts the terminator, which lands on the string's own closing zero. For "%d" with
  // 42, len is 2 and the limit 3.
  std::vsnprintf(text.data(), (size_t)len + 1, fmt, args);
  return text;
}

ErrorMgr_ptr error_mgr(MarvoEnv_ptr env) { return env != nullptr ? MarvoEnv_get_error_mgr(env) : nullptr; }

// Without an error manager (a bare manager in a test or a tool) a report
// still ends the operation: on the standard error stream, status 1.
[[noreturn]] void report_without_manager(const std::string& text) {
  // The text is already formatted, so it goes through "%s": a percent sign in it must not be read
  // as a conversion.
  std::fprintf(stderr, "%s", text.c_str());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace

int node_env_verbose_level(MarvoEnv_ptr env) {
  if (env == nullptr) return 0;
  return Utils_opt_verbose_level(MarvoEnv_get_opts_handler(env));
}

// Tests no verbose level itself; a caller that wants a threshold checks it first, as
// node_log_reallocating does.
void node_env_log(MarvoEnv_ptr env, const char* fmt, ...) {
  Logger_ptr logger = env != nullptr ? MarvoEnv_get_logger(env) : nullptr;
  va_list args;
  va_start(args, fmt);
  const std::string text = vformat(fmt, args);
  va_end(args);
  if (logger != nullptr) {
    Logger_log_text(logger, text.c_str());
  } else {
    std::fprintf(stderr, "%s", text.c_str());
  }
}

void node_env_fatal(MarvoEnv_ptr env, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string text = vformat(fmt, args);
  va_end(args);
  ErrorMgr_ptr errmgr = error_mgr(env);
  if (errmgr == nullptr) report_without_manager(text);
  ErrorMgr_rpterr(errmgr, "%s", text.c_str());
}

void node_env_internal_error(MarvoEnv_ptr env, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string text = vformat(fmt, args);
  va_end(args);
  ErrorMgr_ptr errmgr = error_mgr(env);
  // The heading is put in front here so that the bare text can still be told from a plain fatal
  // report.
  if (errmgr == nullptr) report_without_manager("\n\n*** internal error *** \n" + text);
  ErrorMgr_internal_error(errmgr, "%s", text.c_str());
}

NodeMgr_ptr node_env_node_mgr(MarvoEnv_ptr env) { return MarvoEnv_get_node_mgr(env); }

void* node_env_stream_mgr(MarvoEnv_ptr env) { return env != nullptr ? MarvoEnv_get_stream_mgr(env) : nullptr; }

// Takes the untyped pointer from node_env_stream_mgr and casts it back, so nothing but a stream
// manager or null may be passed.
std::FILE* node_env_output_file(void* streams) {
  return streams != nullptr ? StreamMgr_get_output_stream((StreamMgr_ptr)streams) : stdout;
}

std::FILE* node_env_error_file(void* streams) {
  return streams != nullptr ? StreamMgr_get_error_stream((StreamMgr_ptr)streams) : stderr;
}

// Word constants are made unique and printed by the word-number package.
// The output word format option is not registered yet: words print in
// base 10 until it is.
node_ptr node_env_unique_word_number(MarvoEnv_ptr env, node_ptr word_number) {
  WordNumberMgr_ptr words = env != nullptr ? MarvoEnv_get_word_number_mgr(env) : nullptr;
  // Without a word-number manager the constant comes back as it is, so equal constants may then
  // stay distinct pointers.
  if (words == nullptr) return word_number;
  return (node_ptr)WordNumberMgr_normalize_word_number(words, WORD_NUMBER(word_number));
}

char* node_env_word_number_to_string(MarvoEnv_ptr, node_ptr word_number, bool is_signed) {
  if (word_number == nullptr) return nullptr;
  const char* text = WordNumber_to_based_string(WORD_NUMBER(word_number), 10, is_signed);
  // The caller gets a block of its own to free, one byte longer than the text for the terminator.
  char* copy = (char*)MMalloc(std::strlen(text) + 1);
  std::strcpy(copy, text);
  return copy;
}

bool node_env_word_number_is_negative(MarvoEnv_ptr, node_ptr word_number) {
  return word_number != nullptr && WordNumber_get_sign(WORD_NUMBER(word_number));
}

int node_env_print_internal_array(PrinterBase_ptr printer, node_ptr, bool) {
  node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(printer)),
                          "INTERNAL_ARRAY_STRUCT nodes cannot be printed without the compiler's "
                          "array accessors\n");
}

// This and the next two accessors read a failure through the error manager; without one they
// answer "Unknown", 0 and 3.
const char* node_env_failure_msg(MarvoEnv_ptr env, node_ptr failure) {
  ErrorMgr_ptr errmgr = error_mgr(env);
  return errmgr != nullptr ? ErrorMgr_failure_get_msg(errmgr, failure) : "Unknown";
}

int node_env_failure_line(MarvoEnv_ptr env, node_ptr failure) {
  ErrorMgr_ptr errmgr = error_mgr(env);
  return errmgr != nullptr ? ErrorMgr_failure_get_lineno(errmgr, failure) : 0;
}

int node_env_failure_kind(MarvoEnv_ptr env, node_ptr failure) {
  ErrorMgr_ptr errmgr = error_mgr(env);
  return errmgr != nullptr ? (int)ErrorMgr_failure_get_kind(errmgr, failure) : 3;
}

// ---------------------------------------------------------------- node manager reports

void node_report_out_of_chunks(MarvoEnv_ptr env, long memory) {
  void* streams = node_env_stream_mgr(env);
  std::FILE* err = node_env_error_file(streams);
  std::fprintf(err, "node_alloc: out of memory\n");
  node_env_internal_error(env, "Memory in use for nodes = %ld\n", memory);
}

void node_report_no_hash(MarvoEnv_ptr env, std::size_t bytes) {
  // Out of memory, as for any other allocation: the checked allocator's
  // hook ends the process or the command. Only without a hook is it the
  // manager's own report.
  MMreport_failure(bytes);
  node_env_internal_error(env, "node_init: Out of Memory in allocating the node hash\n");
}

// Silent below level 4. The call with before set leaves its line open and the later call completes
// it, so the two belong in a pair around the growth.
void node_log_reallocating(MarvoEnv_ptr env, bool before, uint32_t size) {
  if (node_env_verbose_level(env) < 4) return;
  if (before) {
    node_env_log(env, "Node: Reallocating buckets... ");
  } else {
    node_env_log(env, "Done. Size is now %d\n", (int)size);
  }
}
