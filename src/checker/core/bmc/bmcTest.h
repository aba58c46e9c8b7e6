// The self-test of the BMC tableaux: LTL properties in the model language
// that hold exactly when the tableau of a (given or random) formula is
// right, for an independent engine to verify.
#ifndef TELD_CHECKER_CORE_BMC_BMCTEST_H
#define TELD_CHECKER_CORE_BMC_BMCTEST_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/node/node.h"

// Writes the properties of one test into files of the directory dir (the
// files are never opened through a symbolic link); 0 when written, 1 when
// dir is null or a file cannot be written.
int Bmc_Test_test_tableau(MarvoEnv_ptr env, node_ptr wff, int kind, int max_depth, int max_conns, bool use_past,
                          bool cross_comparison, int k, int l, const char* dir);
node_ptr bmc_test_gen_wff(BeEnc_ptr enc, int max_depth, int max_conns, bool use_past);
node_ptr bmc_test_mk_loopback_ltl(BeEnc_ptr enc, int k, int l);
void bmc_test_bexpr_output(BeEnc_ptr enc, std::FILE* out, node_ptr wff);
// Numbers properties from 0 again and restarts the formula generator.
void Bmc_TestReset();

#endif
