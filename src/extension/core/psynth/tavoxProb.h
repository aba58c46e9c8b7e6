// The package of the extension's problem sections: the databases of
// parameter-synthesis and KLTL problems.
#ifndef TELD_EXTENSION_CORE_PSYNTH_TAVOXPROB_H
#define TELD_EXTENSION_CORE_PSYNTH_TAVOXPROB_H

#include "checker/core/cinit/MarvoEnv.h"

void TavoxProbPkg_init(MarvoEnv_ptr env);
void TavoxProbPkg_quit(MarvoEnv_ptr env);
// Whether the databases were filled from the model since the last init.
bool TavoxProbPkg_has_populated_databases(MarvoEnv_ptr env);
// Fills the databases from the model; 0 on success.
int TavoxProbPkg_populate_databases(MarvoEnv_ptr env);

#endif
