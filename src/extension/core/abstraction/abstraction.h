// The abstraction packages: the abstraction manager's, bounded model
// checking over abstractions, and counterexample-guided refinement.
#ifndef TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTION_H
#define TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTION_H

#include "checker/core/cinit/MarvoEnv.h"

void Abstraction_init(MarvoEnv_ptr env);
void Abstraction_quit(MarvoEnv_ptr env);
void AbsBmc_init(MarvoEnv_ptr env);
void AbsBmc_quit(MarvoEnv_ptr env);
void Cegar_init(MarvoEnv_ptr env);
void Cegar_quit(MarvoEnv_ptr env);

#endif
