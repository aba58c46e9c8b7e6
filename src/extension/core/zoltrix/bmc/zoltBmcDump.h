// SMT-LIB dumps of SMT bounded model checking problems: the format names
// and codes, file names from the @-macro templates of the core's DIMACS
// dumps, one problem written to one file; and the package's state per
// environment.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCDUMP_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCDUMP_H

#include <cstddef>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

#define ZOLT_BMC_DUMP_NONE 0
#define ZOLT_BMC_DUMP_SMTLIB1 1
#define ZOLT_BMC_DUMP_SMTLIB2 2

// Null gives 0, "smtlib1" 1 and "smtlib2" 2, case ignored; any other name
// is the internal error "Wrong dump format specified.".
int zolt_bmc_string_to_dump_format(MarvoEnv_ptr env, const char* name);
// "(no format)", "smtlib1" or "smtlib2"; any other code is the internal
// error "Wrong dump format specified.".
const char* zolt_bmc_dump_format_to_string(MarvoEnv_ptr env, int format);

// The template with its macros replaced (k the bound, loop a loop value,
// index the property's or -1), then the suffix and ".extension" when
// given; any length.
std::string zolt_bmc_dump_expand_filename(MarvoEnv_ptr env, int k, int loop, int index, const char* templ,
                                          const char* suffix, const char* extension);
// The same into out (size bytes, terminator included): a name that does
// not fit is refused, out left empty and false returned, never cut.
bool zolt_bmc_dump_expand_filename(MarvoEnv_ptr env, int k, int loop, int index, const char* templ, const char* suffix,
                                   const char* extension, char* out, std::size_t size);

// Writes the problem expr (encoded by enc, untimed variables at time 0) as
// SMT-LIB of the format to path, created without following a symbolic
// link. 0 when written; otherwise a framed warning on the output stream
// and the system's error number, or -1 when the solver gave no text. The
// check that dumps goes on either way.
int zolt_bmc_dump_to_file(ZoltEnc_ptr enc, node_ptr expr, const char* path, int format);

// Sets the package flag "env_zolt_bmc_init".
void zolt_bmc_init(MarvoEnv_ptr env);
// With the flag set: frees the memos of the tableaux and of SERE ranges and
// clears the flag; otherwise nothing.
void zolt_bmc_quit(MarvoEnv_ptr env);

#endif
