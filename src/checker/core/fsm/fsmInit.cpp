// The FSM package's start-up and shutdown: the package keeps no state of
// its own, so both do nothing.
#include "checker/core/fsm/fsm.h"

void Fsm_init(MarvoEnv_ptr) {}
void Fsm_quit(MarvoEnv_ptr) {}
