// The package functions of the PSL and SERE translations to automata:
// they make and free the eight memo tables of the translations, in one
// fixed order. A quit without tables and a second init are harmless (a
// second init starts the tables afresh).
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARMARVO_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARMARVO_H

#include "checker/core/cinit/MarvoEnv.h"

void SugarMarvo_Init(MarvoEnv_ptr env);
void SugarMarvo_Quit(MarvoEnv_ptr env);
// SugarMarvo_Quit, then SugarMarvo_Init.
void SugarMarvo_Reset(MarvoEnv_ptr env);

#endif
