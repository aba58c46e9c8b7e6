// The extension layer's package pair, the second of the tool's start-up
// pairs and the first of an implementation check's second environment.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_TAVOX_H
#define TELD_EXTENSION_CORE_ZOLTRIX_TAVOX_H

#include "checker/core/cinit/MarvoEnv.h"

// Brings up the packages of the extension layer that stand (the SMT
// package, core extraction and requirements analysis so far); Tavox_Quit takes them
// down in reverse.
void Tavox_Init(MarvoEnv_ptr env);
void Tavox_Quit(MarvoEnv_ptr env);

#endif
