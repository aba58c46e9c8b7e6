/*
 * Each reader falls back to a fixed value, 0, "Marvo" or null, when there is no registry to ask.
 */
#include "checker/core/utils/utils_opts.h"

#include "checker/core/opt/opt.h"

int Utils_opt_verbose_level(OptsHandler_ptr opts) { return opts != nullptr ? get_verbose_level(opts) : 0; }

const char* Utils_opt_program_name(OptsHandler_ptr opts) { return opts != nullptr ? get_pgm_name(opts) : "Marvo"; }

const char* Utils_opt_input_file(OptsHandler_ptr opts) { return opts != nullptr ? get_input_file(opts) : nullptr; }
