// Links of the start-up code to the packages it drives. Each function is
// the single place where its package plugs in; in an environment that lacks
// the package (a bare one in a test) options read as their defaults and
// messages go to the process's streams.
#include <cstdio>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinitInt.h"
#include "checker/core/dd/dd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace {
OptsHandler_ptr options(MarvoEnv_ptr env) { return OptsHandler_get_instance(env); }
}  // namespace

// A missing option registry reads as level 0, so messages guarded by a test such as "> 0" stay
// silent there.
int cinit_verbose_level(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = options(env);
  return opts != nullptr ? get_verbose_level(opts) : 0;
}
bool cinit_opt_batch(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = options(env);
  return opts != nullptr && opt_batch(opts);
}
bool cinit_opt_quiet_mode(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = options(env);
  return opts != nullptr && opt_get_quiet_mode(opts);
}
bool cinit_opt_ignore_init_file(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = options(env);
  return opts != nullptr && opt_ignore_init_file(opts);
}
const char* cinit_opt_script_file(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = options(env);
  return opts != nullptr ? get_script_file(opts) : nullptr;
}

// After reset the new manager reorders as the options say.
void cinit_restore_dynamic_reordering(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = options(env);
  DDMgr_ptr dd = MarvoEnv_get_dd_mgr(env);
  // The null tests stand first because the option can be read only from an existing registry.
  // Leaving early keeps the manager's reordering as it was created.
  if (opts == nullptr || dd == nullptr || !opt_dynamic_reorder(opts)) return;
  dd_autodyn_enable(dd, get_reorder_method(opts));
}

const char* cinit_preprocessor_path_option(MarvoEnv_ptr env, const char* option) {
  OptsHandler_ptr opts = options(env);
  // Registration is tested before the value is fetched, so an unknown option name gives null just
  // like a missing registry.
  if (opts == nullptr || !OptsHandler_is_option_registered(opts, option)) return nullptr;
  return OptsHandler_get_string_option_value(opts, option);
}

// The two branches end differently: the error manager's report is fatal, whereas the plain message
// on stderr returns to the caller, who must be ready to go on without the file.
void cinit_error_preprocessor(MarvoEnv_ptr env, const char* path) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  if (errmgr != nullptr) {
    ErrorMgr_error_set_preprocessor(errmgr, path, false);
  } else {
    std::fprintf(stderr, "Preprocessor file %s does not exist.\n", path);
  }
}

namespace {}  // namespace

std::FILE* cinit_output_stream(MarvoEnv_ptr env) {
  StreamMgr_ptr s = MarvoEnv_get_stream_mgr(env);
  return s != nullptr ? StreamMgr_get_output_stream(s) : stdout;
}

std::FILE* cinit_error_stream(MarvoEnv_ptr env) {
  StreamMgr_ptr s = MarvoEnv_get_stream_mgr(env);
  return s != nullptr ? StreamMgr_get_error_stream(s) : stderr;
}

void cinit_log(MarvoEnv_ptr env, const char* text) {
  if (Logger_ptr l = MarvoEnv_get_logger(env)) {
    Logger_log_text(l, text);
  } else {
    // The text is written as it is, not as a format, so a "%" in it is harmless. No newline is
    // added; callers put their own.
    std::fputs(text, cinit_error_stream(env));
  }
}

// Only the sign of delta counts: 3 raises the indentation by one step, -3 lowers it by one, and 0
// leaves it alone. Without a logger there is no indentation to keep.
void cinit_log_indent(MarvoEnv_ptr env, int delta) {
  Logger_ptr l = MarvoEnv_get_logger(env);
  if (l == nullptr) return;
  if (delta > 0) Logger_inc_indent_size(l);
  if (delta < 0) Logger_dec_indent_size(l);
}

void cinit_cmd_init(MarvoEnv_ptr env) { Cmd_Init(env); }
void cinit_cmd_end(MarvoEnv_ptr env) { Cmd_End(env); }

// The words point into argv's own strings and are valid only while argv is unchanged, which covers
// the call. For {"source", "my file"} the command gets a count of 2 and "my file" as one argument.
// No null pointer is appended, so the count alone marks the end.
int cinit_execute(MarvoEnv_ptr env, const std::vector<std::string>& argv) {
  std::vector<const char*> words;
  words.reserve(argv.size());
  for (const std::string& a : argv) words.push_back(a.c_str());
  return Cmd_CommandExecuteArgv(env, static_cast<int>(words.size()), words.data());
}
