// The safety layer's package pair, the fourth of the tool's start-up pairs
// and the third of an implementation check's second environment, with the
// safety layer's own package functions and the preconditions of its
// analyses.
#ifndef TELD_SAFETY_CORE_SA_KESP_H
#define TELD_SAFETY_CORE_SA_KESP_H

#include "checker/core/cinit/MarvoEnv.h"

void KESP_init(MarvoEnv_ptr env);
void KESP_quit(MarvoEnv_ptr env);
void KESP_reset(MarvoEnv_ptr env);

// Registers the options; false when one could not be registered.
bool Sa_Init(MarvoEnv_ptr env);
// Forgets the environment's task file and its record.
void Sa_End(MarvoEnv_ptr env);

int CheckRuntimeOptions(MarvoEnv_ptr env);

// Engines of CheckModelBuilt.
enum { SA_ENGINE_BDD = 0, SA_ENGINE_BMC = 1, SA_ENGINE_SMT = 2 };
// 0 when an analysis on the engine may run: the model is built for it and
// the task file reads. 1 otherwise, after the check's own message. With
// the history flag the task's history variables are entered in its history
// map (a fault mode that needs a history variable made is a fatal report);
// the future and guess monitors are not built: asking for them is refused
// with a message.
int CheckModelBuilt(MarvoEnv_ptr env, int engine, bool forced, bool with_history, bool with_future, bool with_guess);

#endif
