// The life of the bounded-model-checking package inside an environment:
// the BE layer and encoding, the master BE machine, the SAT trace
// executors and the check that a BMC run may start.
#ifndef TELD_CHECKER_CORE_BMC_BMCPKG_H
#define TELD_CHECKER_CORE_BMC_BMCPKG_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"

// Once per environment (the "bmc_init" build flag): the BE layer, the BE
// encoding with every layer of the default class committed.
void Bmc_Init(MarvoEnv_ptr env);
// Drops the master BE machine and shuts the BE layer down; the options and
// the "bmc_setup" flag stay.
void Bmc_Quit(MarvoEnv_ptr env);
void Bmc_QuitData();
// (Re)builds "+8_be_fsm" from the boolean machine.
void Bmc_Pkg_build_master_be_fsm(MarvoEnv_ptr env);
// Initialises and, unless cone of influence delays it (and forced is
// false), builds the BE model and registers the "sat" and "sat_r"
// executors. Always 0.
int Bmc_Pkg_bmc_setup(MarvoEnv_ptr env, bool forced);
// 0 when a BMC check may proceed; 1 otherwise, with a hint on err.
int Bmc_check_if_model_was_built(MarvoEnv_ptr env, std::FILE* err, bool forced);

#endif
