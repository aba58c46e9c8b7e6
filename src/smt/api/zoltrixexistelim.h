/* Quantifier elimination in the flat interface: constants eliminated from a
   formula over linear arithmetic and Booleans. */
#ifndef ZOLT_API_ZOLTRIXEXISTELIM_H
#define ZOLT_API_ZOLTRIXEXISTELIM_H

#include "smt/api/zoltrix.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Over int in C++ as in C, so that any value a C caller passes is one the
   function may read and refuse. */
#ifdef __cplusplus
typedef enum : int { ZOLT_EXIST_ELIM_ALLSAT_FM = 0, ZOLT_EXIST_ELIM_VTS = 1 } zolt_exist_elim_algorithm;
#else
typedef enum { ZOLT_EXIST_ELIM_ALLSAT_FM = 0, ZOLT_EXIST_ELIM_VTS = 1 } zolt_exist_elim_algorithm;
#endif

/* Nonzero means on. */
typedef struct {
  int toplevel_propagation;
  int bool_simplification;
  int remove_redundant_constraints;
} zolt_exist_elim_options;

zolt_term zolt_exist_elim(zolt_env e, zolt_term formula, const zolt_term* vars, size_t num_vars,
                          zolt_exist_elim_algorithm algo, zolt_exist_elim_options options);
zolt_term zolt_exist_elim_model(zolt_env e, zolt_term formula, const zolt_term* vars, size_t num_vars,
                                const zolt_term* model_terms, const zolt_term* model_values, size_t model_size);

#ifdef __cplusplus
}
#endif

#endif
