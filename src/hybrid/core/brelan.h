// Start-up and shutdown of the hybrid layer. Until the hybrid-automata
// packages stand, the layer brings up only the hybrid temporal logic.
#ifndef TELD_HYBRID_CORE_BRELAN_H
#define TELD_HYBRID_CORE_BRELAN_H

#include "checker/core/cinit/MarvoEnv.h"

void Brelan_init(MarvoEnv_ptr env);
void Brelan_quit(MarvoEnv_ptr env);

#endif
