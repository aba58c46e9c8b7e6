// The SMT package of the extension layer: its options and accessors, its
// once-per-environment set-up, and the global SMT encoding of a model.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ZOLTRIXPKG_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ZOLTRIXPKG_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/Olist.h"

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
// 1 sets "smtlib1", 2 "smtlib2"; any other number changes nothing and
// gives false.
bool set_zolt_dump_format(OptsHandler_ptr opts, int format);
void reset_zolt_dump_format(OptsHandler_ptr opts);

// ---- The model and the command-level operations ----
// Reads, flattens and builds the model as far as not done yet, then the
// global SMT encoding; registers the SMT evaluator over the global encoder
// and, unless the cone of influence is on (force overrides it), the "smt"
// and "smt_r" trace executors. 0, or 1 when a step fails.
int Zoltrix_go(MarvoEnv_ptr env, bool force);
// A step that a package above this one adds to Zoltrix_go, run after the
// flattening and before the flat model is built (the problem sections'
// databases are filled there): 0, or 1 when it fails.
struct ZoltrixGoStep {
  int (*run)(MarvoEnv_ptr env);
};
// Installs the step of the environment (a constant the caller keeps);
// null removes it.
void Zoltrix_set_go_step(MarvoEnv_ptr env, const ZoltrixGoStep* step);

// Picks the initial state of a simulation: the trace at label (copied up
// to it), or a state under the constraint text. 0, or 1 after a message.
int Zoltrix_simulate_pick_state(MarvoEnv_ptr env, TraceMgr_ptr traces, const char* label, const char* constraint,
                                int mode, bool show_all, bool print);
// Extends the simulation by steps under the constraint text (simple: a
// current-state expression read in the next state) and, unless no_prop,
// the formula text; step by step (mode, show_all) or by look-ahead. 0, or
// 1 after a message.
int Zoltrix_simulate(MarvoEnv_ptr env, void* unused, const char* spec, const char* constraint, int mode, int steps,
                     bool no_prop, bool look_ahead, bool simple, bool show_all, bool print);
// For each constraint (next-state expressions), whether it is feasible from
// the last state of the simulation: a table or a row of digits on out.
int Zoltrix_simulate_check_feasable_constraints(MarvoEnv_ptr env, Olist_ptr constraints, std::FILE* out, bool table);
// Prints the normal form of the next-state expression text. 0, or 1.
int Zoltrix_normalize_expression(MarvoEnv_ptr env, SymbTable_ptr st, const char* text);
node_ptr Zoltrix_normalize_expr(BddEnc_ptr bdd_enc, node_ptr expr);
// Writes the flat model in the solver's native format, to file_name or the
// output stream. 0, or 1 after a message.
int Zoltrix_write_model_flat(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, const char* file_name);

#endif
