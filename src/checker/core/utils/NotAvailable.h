// The one report of an engine, a model or a feature that is not built yet:
// "Error: <what> is not available yet" on the error manager's error stream.
#ifndef TELD_CHECKER_CORE_UTILS_NOTAVAILABLE_H
#define TELD_CHECKER_CORE_UTILS_NOTAVAILABLE_H

#include "checker/core/utils/ErrorMgr.h"

// Prints the report, then fails the running command (ErrorMgr_marvo_exit
// with status 1).
[[noreturn]] void ErrorMgr_not_available(ErrorMgr_ptr self, const char* what);
// The report of a time model that is not built yet, followed by the hint
// that names the one that is: a user who started teld without a time flag
// gets hybrid time and must learn how to ask for discrete time.
[[noreturn]] void ErrorMgr_time_model_not_available(ErrorMgr_ptr self, const char* what);
// Prints the report only, for a check that answers "could not check" and
// goes on.
void ErrorMgr_print_not_available(ErrorMgr_ptr self, const char* what);

#endif
