// The time domain the contract checks branch on and the tool's one routine
// for warnings and errors.
#include "tool/core/utils/TeldDomain.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "tool/core/utils/TeldNames.h"

namespace {

bool option(MarvoEnv_ptr env, const char* name) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  return OptsHandler_is_option_registered(opts, name) && OptsHandler_get_bool_option_value(opts, name);
}

}  // namespace

TeldTimeDomain TeldTimeDomain_get_time_domain(MarvoEnv_ptr env) {
  if (option(env, TELD_OPT_DISCRETE_TIME)) return TELD_TIME_DISCRETE;
  if (option(env, TELD_OPT_TIMED)) return TELD_TIME_TIMED;
  return TELD_TIME_HYBRID;
}

std::string Teld_located_format(MarvoEnv_ptr env, const char* fmt, int line) {
  const char* file = get_input_file(OptsHandler_get_instance(env));
  // An empty message only ends the operation after messages of its own.
  if (file == nullptr || *fmt == '\0' || std::strstr(fmt, "file %s") != nullptr) return fmt;
  std::string located;
  while (*fmt == '\n') located += *fmt++;
  located += "file ";
  // The name goes into a format: its per cents are doubled.
  for (const char* c = file; *c != '\0'; ++c) located += *c == '%' ? std::string("%%") : std::string(1, *c);
  located += ": ";
  if (line > 0) located += "line " + std::to_string(line) + ": ";
  return located + fmt;
}

void Teld_warning_or_error_message(MarvoEnv_ptr env, bool is_warning, const char* fmt, ...) {
  const bool make_errors = option(env, TELD_OPT_MAKE_WARNINGS_ERRORS);
  const bool ignore = option(env, TELD_OPT_IGNORE_WARNINGS);
  if (!(is_warning && ignore && !make_errors)) {
    auto* streams = MarvoEnv_get_stream_mgr(env);
    // What the output holds goes first: a message never lands inside a
    // report line printed before it.
    StreamMgr_flush_streams(streams);
    OStream_ptr err = StreamMgr_get_error_ostream(streams);
    OStream_reset_indent_size(err);
    va_list args;
    va_start(args, fmt);
    OStream_nvprintf(err, MarvoEnv_get_wff_printer(env), fmt, args);
    va_end(args);
    OStream_flush(err);
  }
  if (!is_warning || make_errors) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

void Teld_time_domain_refused(MarvoEnv_ptr env, const char* message) {
  Teld_warning_or_error_message(
      env, false, "%s(start teld with -teld-discrete-time to read specifications over discrete time)\n", message);
  // Not reached: an error always fails the command.
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}
