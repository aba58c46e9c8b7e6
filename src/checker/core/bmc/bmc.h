// The bounded-model-checking package: its options, registered once per
// environment, and their accessors. The options outlive the package's
// model-dependent state: a reset keeps them with every value set.
#ifndef TELD_CHECKER_CORE_BMC_BMC_H
#define TELD_CHECKER_CORE_BMC_BMC_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/fwd.h"

// Registers the BMC options in the environment's option registry, unless
// "__bmc_opt_initialized__" says they are there already.
void Bmc_init_opt(MarvoEnv_ptr env);

// Accessors: "get"/"opt" read, "set" stores through the registry (so the
// option's check applies), "unset" stores false.
bool opt_bmc_mode(OptsHandler_ptr opts);
void set_bmc_mode(OptsHandler_ptr opts);
void unset_bmc_mode(OptsHandler_ptr opts);
const char* get_bmc_dimacs_filename(OptsHandler_ptr opts);
void set_bmc_dimacs_filename(OptsHandler_ptr opts, const char* name);
const char* get_bmc_invar_dimacs_filename(OptsHandler_ptr opts);
void set_bmc_invar_dimacs_filename(OptsHandler_ptr opts, const char* name);
int get_bmc_pb_length(OptsHandler_ptr opts);
void set_bmc_pb_length(OptsHandler_ptr opts, int k);
const char* get_bmc_pb_loop(OptsHandler_ptr opts);
void set_bmc_pb_loop(OptsHandler_ptr opts, const char* loop);
const char* get_bmc_invar_alg(OptsHandler_ptr opts);
void set_bmc_invar_alg(OptsHandler_ptr opts, const char* alg);
const char* get_bmc_inc_invar_alg(OptsHandler_ptr opts);
void set_bmc_inc_invar_alg(OptsHandler_ptr opts, const char* alg);
bool opt_bmc_optimized_tableau(OptsHandler_ptr opts);
void set_bmc_optimized_tableau(OptsHandler_ptr opts);
void unset_bmc_optimized_tableau(OptsHandler_ptr opts);
bool opt_bmc_force_pltl_tableau(OptsHandler_ptr opts);
void set_bmc_force_pltl_tableau(OptsHandler_ptr opts);
void unset_bmc_force_pltl_tableau(OptsHandler_ptr opts);
bool opt_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts);
void set_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts);
void unset_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts);
bool opt_bmc_sbmc_il_opt(OptsHandler_ptr opts);
void set_bmc_sbmc_il_opt(OptsHandler_ptr opts);
void unset_bmc_sbmc_il_opt(OptsHandler_ptr opts);
bool opt_bmc_sbmc_cache(OptsHandler_ptr opts);
void set_bmc_sbmc_cache(OptsHandler_ptr opts);
void unset_bmc_sbmc_cache(OptsHandler_ptr opts);

#endif
