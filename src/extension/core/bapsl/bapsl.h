// The package that checks PSL properties by boolean abstraction.
#ifndef TELD_EXTENSION_CORE_BAPSL_BAPSL_H
#define TELD_EXTENSION_CORE_BAPSL_BAPSL_H

#include "checker/core/cinit/MarvoEnv.h"

#define ENV_FLAG_BA_PSL_INITIALIZED "ba_psl_initialized"

// Sets the flag "ba_psl_initialized".
void BaPsl_Init(MarvoEnv_ptr env);
void BaPsl_Quit(MarvoEnv_ptr env);

#endif
