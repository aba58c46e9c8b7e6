// The Zeno and pattern-check package of requirements analysis.
#ifndef TELD_EXTENSION_CORE_KERVIL_KERVIL_H
#define TELD_EXTENSION_CORE_KERVIL_KERVIL_H

#include "checker/core/cinit/MarvoEnv.h"

void Kervil_init(MarvoEnv_ptr env);
void Kervil_quit(MarvoEnv_ptr env);

#endif
