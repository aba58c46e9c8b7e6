// The FSM package's start-up and shutdown, called in the core's package
// order. The machines themselves are made by the FSM builder, which the
// compiler's package keeps in the environment.
#ifndef TELD_CHECKER_CORE_FSM_FSM_H
#define TELD_CHECKER_CORE_FSM_FSM_H

#include "checker/core/cinit/MarvoEnv.h"

void Fsm_init(MarvoEnv_ptr env);
void Fsm_quit(MarvoEnv_ptr env);

#endif
