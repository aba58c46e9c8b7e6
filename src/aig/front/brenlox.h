/* The flat interface of the AIG engine collection: C functions over one
   opaque handle per verification task.

   A caller creates a handle, sets options by name and value text and the
   callbacks, loads one AIGER circuit, proves properties by index and reads
   the verdict, the witness and the statistics of the last run. Verdicts:
   0 the property holds, 1 it is violated, 2 unknown, -1 an error. A failure
   keeps its message in the handle (brenlox_last_error_message); no
   exception leaves these functions. Every block handed out (witness and
   statistics arrays, their strings, help and version texts) is allocated
   with the C allocator and released with brenlox_free.

   Literal arrays carry AIGER literals (twice the variable index, plus one
   when negated; 1 is the constant true): each list ends with 0 and the
   whole with one more 0; a list with no literal is written 1, 0. The
   witness of a violated liveness property starts with the index of the step
   at which its loop begins.

   Threads: nothing is locked; a handle is used by one thread. */
#ifndef BRENLOX_AIG_BRENLOX_H
#define BRENLOX_AIG_BRENLOX_H

#include "aig/graph/aiger_c.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct brenlox_prover brenlox_prover;

/* Progress: called with each new search bound; its result is not used. */
typedef int (*brenlox_search_bound_fn)(int bound, void* user_data);
/* A parameter region (a 0-ended array of AIGER literals) or a layer number
   of the parametric engines; nonzero lets the search go on. */
typedef int (*brenlox_region_fn)(const int* literals, void* user_data);
typedef int (*brenlox_layer_fn)(int layer, void* user_data);

brenlox_prover* brenlox_new(void);
/* Loads the circuit once: -1 for a second model or a circuit that fails
   the structural check. With "-verb" above 0 it says what it loaded. */
int brenlox_init(brenlox_prover* h, aiger* a);
int brenlox_setopt(brenlox_prover* h, const char* name, const char* value);
/* Valid until the next call of brenlox_getopt on the handle. */
const char* brenlox_getopt(brenlox_prover* h, const char* name);
char* brenlox_opthelp(brenlox_prover* h);
/* A null function removes the callback. */
int brenlox_set_search_bound_callback(brenlox_prover* h, brenlox_search_bound_fn fn, void* user_data);
/* Both null remove the callbacks; a null one of the two counts as "go on". */
int brenlox_set_param_region_callbacks(brenlox_prover* h, brenlox_region_fn region, brenlox_layer_fn layer,
                                       void* user_data);
/* Clauses over the inputs and latches of the model, handed to every
   engine that takes them; the array 0, 0 clears them. Refused (and none
   kept): an empty clause, a negative literal, a literal that names no
   input or latch of the loaded model. */
int brenlox_set_initial_clauses(brenlox_prover* h, const int* clauses);
/* -1 before brenlox_init or for an index not below the number of
   properties, with no message. */
int brenlox_prove(brenlox_prover* h, unsigned index);
/* The counterexample of a violated property, or the invariant (or
   parameter region) of the last run; null with "error computing witness".
   Only literals of the circuit's own variables are written: a trace leaves
   out those of variables the engines added, and an invariant clause that
   would lose one fails the request. */
int* brenlox_witness(brenlox_prover* h);
/* Name, value, name, value, ..., null; null with "no prover available". */
char** brenlox_stats(brenlox_prover* h);
/* The certificate checks of the last run: 1 valid, 0 invalid or written,
   -1 error. */
int brenlox_check_witness(brenlox_prover* h);
int brenlox_dump_check_witness(brenlox_prover* h, const char* filename);
int brenlox_do_check_dump_witness(brenlox_prover* h, const char* filename);
const char* brenlox_last_error_message(brenlox_prover* h);
char* brenlox_get_version(void);
const char* brenlox_get_version_id(void);
void brenlox_delete(brenlox_prover* h);
void brenlox_free(void* block);

#ifdef __cplusplus
}
#endif

#endif
