/* The flat interface of the SMT-based IC3 engine: C functions over one
   opaque handle, made over an SMT solver instance (zolt_env) whose terms
   describe the model.

   Failures: a function keeps the engine's message in the handle for
   zolt_ic3_last_error_message and returns its error value: -1, a null
   pointer or a null term (0 for a property kind; zolt_ic3_prove returns
   the engine's code, one of zolt_ic3_result below). A null
   handle gives the error value and keeps no text; a null text or result
   pointer gives the error value with a text.

   Memory: arrays and texts handed back are malloc copies owned by the
   caller and released with zolt_free (an array of texts string by string,
   then as a whole). Terms belong to the solver's term manager.

   Stopping: a termination test set on the solver instance
   (zolt_set_termination_test) is polled by every solver of a running
   prove; when it asks to stop, zolt_ic3_prove returns -1 with the text
   "interrupted" and the handle stays usable. */
#ifndef ZOLT_IC3_ZOLTIC3_H
#define ZOLT_IC3_ZOLTIC3_H

#include "ic3/core/ic3result.h"
#include "smt/api/zoltrix.h"

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zolt_ic3_record* zolt_ic3;
typedef struct zolt_ic3_learnt_info_record* zolt_ic3_learnt_info;

/* Told each bound that a prover finished without an answer; the result is
   ignored. */
typedef int (*zolt_ic3_search_bound_callback)(int bound, void* user_data);
/* Told each parameter region, and each layer, that parameter synthesis
   finds; zero stops the search. */
typedef int (*zolt_ic3_param_region_callback)(zolt_term region, void* user_data);
typedef int (*zolt_ic3_param_layer_callback)(int layer, void* user_data);

zolt_ic3 zolt_create_ic3(zolt_env e);
void zolt_destroy_ic3(zolt_ic3 h);
const char* zolt_ic3_last_error_message(zolt_ic3 h);

int zolt_ic3_set_verbosity(zolt_ic3 h, int level);
/* name is a section, a dot and a key, for instance "bmc.max_k". */
int zolt_ic3_setopt(zolt_ic3 h, const char* name, const char* value);
int zolt_ic3_parse_opts(zolt_ic3 h, const char* text);
char* zolt_ic3_opthelp(zolt_ic3 h);

/* Building the model. Property kinds: 1 invariant, 2 live (0 is refused,
   any other value is an invariant); the result is the property's index. */
int zolt_ic3_add_state_var(zolt_ic3 h, zolt_term cur, zolt_term next);
int zolt_ic3_set_init(zolt_ic3 h, zolt_term f);
int zolt_ic3_set_trans(zolt_ic3 h, zolt_term f);
int zolt_ic3_add_invar_property(zolt_ic3 h, zolt_term f);
int zolt_ic3_add_property(zolt_ic3 h, zolt_term f, int kind);
int zolt_ic3_add_init_constraint(zolt_ic3 h, zolt_term f);
int zolt_ic3_add_step_constraint(zolt_ic3 h, zolt_term f, int step);
int zolt_ic3_add_trans_constraint(zolt_ic3 h, zolt_term f);
int zolt_ic3_add_param(zolt_ic3 h, zolt_term p);
int zolt_ic3_add_predicate(zolt_ic3 h, zolt_term p);
int zolt_ic3_set_kzeno_time_var(zolt_ic3 h, zolt_term v);
int zolt_ic3_set_kzeno_bound(zolt_ic3 h, int prop_idx, zolt_term bound);
int zolt_ic3_add_diverging_var(zolt_ic3 h, zolt_term var, unsigned n, const zolt_term* values);

/* Modes: 0 IC3, 1 IC3 with implicit abstraction, 2 parameter synthesis,
   3 parameter synthesis with implicit abstraction, 4 bounded model
   checking, 5 CTIGAR, 6 k-induction. */
int zolt_ic3_init(zolt_ic3 h, int mode);
int zolt_ic3_set_search_bound_callback(zolt_ic3 h, zolt_ic3_search_bound_callback cb, void* user_data);
int zolt_ic3_set_param_region_callbacks(zolt_ic3 h, zolt_ic3_param_region_callback region,
                                        zolt_ic3_param_layer_callback layer, void* user_data);
/* ZOLT_IC3_HOLDS, ZOLT_IC3_VIOLATED, or a failure code below 0. */
int zolt_ic3_prove(zolt_ic3 h, int prop_idx);

/* The witness of the last prove: groups of terms, each ended by a null
   term, and one more null after the last group. A holding property gives
   the clauses of an inductive invariant (each group a disjunction), a
   violated one the states of a counterexample from the initial state on
   (each group a conjunction of assignments). */
zolt_term* zolt_ic3_witness(zolt_ic3 h);
int zolt_ic3_witness_loopback(zolt_ic3 h);
int zolt_ic3_witness_klive_data(zolt_ic3 h, zolt_term* counter, zolt_term* time);
zolt_term* zolt_ic3_witness_diverging_vars(zolt_ic3 h);
/* name, value, name, value, ..., then a null. */
char** zolt_ic3_stats(zolt_ic3 h);

/* Reading the model back. */
int zolt_ic3_num_state_vars(zolt_ic3 h);
int zolt_ic3_get_state_var(zolt_ic3 h, int idx, zolt_term* cur, zolt_term* next);
zolt_term zolt_ic3_get_init(zolt_ic3 h);
zolt_term zolt_ic3_get_trans(zolt_ic3 h);
int zolt_ic3_num_properties(zolt_ic3 h);
zolt_term zolt_ic3_get_property(zolt_ic3 h, int idx);
int zolt_ic3_get_property_kind(zolt_ic3 h, int idx);
int zolt_ic3_num_params(zolt_ic3 h);
zolt_term zolt_ic3_get_param(zolt_ic3 h, int idx);
int zolt_ic3_num_predicates(zolt_ic3 h);
zolt_term zolt_ic3_get_predicate(zolt_ic3 h, int idx);

/* The model as VMT text (read and written) and as constrained Horn
   clauses. The stdio streams stay open and the caller's. */
int zolt_ic3_from_vmtlib_file(zolt_ic3 h, FILE* f);
int zolt_ic3_to_vmtlib_file(zolt_ic3 h, FILE* f);
int zolt_ic3_to_smtlib2_horn_file(zolt_ic3 h, FILE* f);
int zolt_ic3_from_vmtlib(zolt_ic3 h, const char* text);
char* zolt_ic3_to_vmtlib(zolt_ic3 h);
char* zolt_ic3_to_smtlib2_horn(zolt_ic3 h);

/* What a prover learnt, to start another handle's first prover from (set
   before zolt_ic3_init); the caller destroys what it gets. */
zolt_ic3_learnt_info zolt_ic3_get_learnt_info(zolt_ic3 h);
int zolt_ic3_set_learnt_info(zolt_ic3 h, zolt_ic3_learnt_info info);
void zolt_ic3_destroy_learnt_info(zolt_ic3_learnt_info info);

char* zolt_ic3_get_version(void);
const char* zolt_ic3_get_version_id(void);

#ifdef __cplusplus
}
#endif

#endif
