// The quantifier-elimination front end's package.
#ifndef TELD_EXTENSION_CORE_QE_QE_H
#define TELD_EXTENSION_CORE_QE_QE_H

#include "checker/core/cinit/MarvoEnv.h"

void Qe_init(MarvoEnv_ptr env);
void Qe_quit(MarvoEnv_ptr env);

#endif
