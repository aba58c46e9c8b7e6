// The options of the registry that the streams, the logger and the error
// manager read. A null registry reads as the defaults.
#ifndef TELD_CHECKER_CORE_UTILS_UTILS_OPTS_H
#define TELD_CHECKER_CORE_UTILS_UTILS_OPTS_H

#include "checker/core/utils/fwd.h"

// "verbose_level".
int Utils_opt_verbose_level(OptsHandler_ptr opts);
// "program_name".
const char* Utils_opt_program_name(OptsHandler_ptr opts);
// "input_file"; null when not set.
const char* Utils_opt_input_file(OptsHandler_ptr opts);

#endif
