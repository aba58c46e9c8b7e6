// Which theories the language of a model needs beyond what decision
// diagrams handle: the finite types (booleans, enumerations, words and
// arrays of them) need none.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_TAVOXTHEORY_H
#define TELD_EXTENSION_CORE_ZOLTRIX_TAVOXTHEORY_H

#include "checker/core/cinit/MarvoEnv.h"

typedef struct SexpFsm_TAG* SexpFsm_ptr;

// 0 when every variable of the FSM has a type inside the mask (17: the
// finite-state types), else the type tag of the first variable outside
// it. A null FSM needs nothing.
int Tavox_compile_check_theory_fsm_language(MarvoEnv_ptr env, SexpFsm_ptr fsm, int mask);

#endif
