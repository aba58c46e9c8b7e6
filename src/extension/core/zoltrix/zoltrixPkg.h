// The SMT package of the extension layer: its options and accessors, its
// once-per-environment set-up, and the global SMT encoding of a model.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ZOLTRIXPKG_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ZOLTRIXPKG_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/opt/OptsHandler.h"

// Registers the SMT options once per environment, then the core's BMC
// options.
void Zoltrix_init_opt(MarvoEnv_ptr env);
void Zoltrix_init(MarvoEnv_ptr env);
void Zoltrix_quit(MarvoEnv_ptr env);
void zolt_enc_reset_det_layers_counter(MarvoEnv_ptr env);

// Creates the global SMT encoder when the environment holds none and marks
// the SMT encoding as built; returns 0.
int Zoltrix_compile_encode_variables(MarvoEnv_ptr env);
// 0 when the SMT encoding was built; otherwise 1 and, with a stream, the
// hint to build it.
int Zoltrix_check_if_model_was_built(MarvoEnv_ptr env, std::FILE* err);
void zoltrix_reset_model_built(MarvoEnv_ptr env);

void set_zolt_native_word_support(OptsHandler_ptr opts);
void unset_zolt_native_word_support(OptsHandler_ptr opts);
bool opt_zolt_native_word_support(OptsHandler_ptr opts);
void set_zolt_dump_frac_as_float(OptsHandler_ptr opts);
void unset_zolt_dump_frac_as_float(OptsHandler_ptr opts);
bool opt_zolt_dump_frac_as_float(OptsHandler_ptr opts);
// 1 for "smtlib1", 2 for "smtlib2".
int get_zolt_dump_format(OptsHandler_ptr opts);
void set_zolt_dump_format(OptsHandler_ptr opts, int format);
void reset_zolt_dump_format(OptsHandler_ptr opts);

#endif
