// The safety layer's package pair, the fourth of the tool's start-up pairs
// and the third of an implementation check's second environment.
#ifndef TELD_SAFETY_CORE_SA_KESP_H
#define TELD_SAFETY_CORE_SA_KESP_H

#include "checker/core/cinit/MarvoEnv.h"

// No package of the safety layer stands yet: both do nothing.
void KESP_init(MarvoEnv_ptr env);
void KESP_quit(MarvoEnv_ptr env);

#endif
