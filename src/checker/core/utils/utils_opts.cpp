#include "checker/core/utils/utils_opts.h"

// The option registry is not part of the build yet: every read gives the
// option's default. The registry's accessors take over here once it is.

int Utils_opt_verbose_level(OptsHandler_ptr) { return 0; }

const char* Utils_opt_program_name(OptsHandler_ptr) { return "Marvo"; }

const char* Utils_opt_input_file(OptsHandler_ptr) { return nullptr; }
