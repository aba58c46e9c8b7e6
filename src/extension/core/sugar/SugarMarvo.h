// The package functions of the PSL and SERE translations to automata:
// their memo tables are made and freed here. There are no translations
// yet, so there are no tables and both do nothing.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARMARVO_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARMARVO_H

#include "checker/core/cinit/MarvoEnv.h"

void SugarMarvo_Init(MarvoEnv_ptr env);
void SugarMarvo_Quit(MarvoEnv_ptr env);

#endif
