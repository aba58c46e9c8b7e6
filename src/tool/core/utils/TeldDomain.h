// The time domain the contract checks branch on and the tool's one routine
// for warnings and errors: they need the environment only.
#ifndef TELD_TOOL_CORE_UTILS_TELDDOMAIN_H
#define TELD_TOOL_CORE_UTILS_TELDDOMAIN_H

#include <string>

#include "checker/core/cinit/MarvoEnv.h"

enum TeldTimeDomain {
  TELD_TIME_DISCRETE = 0,
  TELD_TIME_HYBRID = 1,
  TELD_TIME_TIMED = 2,
};

// Discrete when "teld_discrete_time" is set, else timed when "teld_timed"
// is set, else hybrid.
TeldTimeDomain TeldTimeDomain_get_time_domain(MarvoEnv_ptr env);

// The format of a reader's error with the file being read named in front
// of it ("file NAME: ", then "line N: " for a line above 0), after its
// leading line ends; a format that names a file itself ("file %s"), or one
// given while no file is read, is kept.
std::string Teld_located_format(MarvoEnv_ptr env, const char* fmt, int line);

// Prints the message on the error stream ("%N" prints nodes) unless it is a
// warning that "teld_ignore_warnings" silences; an error, or any message
// when "teld_make_warnings_errors" is set, then fails the running command.
void Teld_warning_or_error_message(MarvoEnv_ptr env, bool is_warning, const char* fmt, ...);

// A command refused in the time domain of the environment: the error
// message, then the flag that reads specifications over discrete time;
// fails the running command.
[[noreturn]] void Teld_time_domain_refused(MarvoEnv_ptr env, const char* message);

#endif
