// The AIGER package: its option and the key of the translator of a model
// read from AIGER.
#ifndef TELD_EXTENSION_CORE_AIG_AIG_H
#define TELD_EXTENSION_CORE_AIG_AIG_H

#include "checker/core/cinit/MarvoEnv.h"

// Latch inlining in the circuits written (boolean, false by default).
#define AIG_NEW_ENCODING_OPTION "duz2aig_new_encoding"
// The translator of a model read from AIGER.
#define ENV_AIG2DUZ "_aig2duz_"

// Registers the option; the quit unregisters it.
void Aig_init(MarvoEnv_ptr env);
void Aig_quit(MarvoEnv_ptr env);

#endif
