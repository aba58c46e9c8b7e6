// The model-simplification and symbolic-to-explicit packages.
#ifndef TELD_EXTENSION_CORE_SIMP_SIMP_H
#define TELD_EXTENSION_CORE_SIMP_SIMP_H

#include "checker/core/cinit/MarvoEnv.h"

void Simp_init(MarvoEnv_ptr env);
void Simp_quit(MarvoEnv_ptr env);
void Sym2ex_init(MarvoEnv_ptr env);
void Sym2ex_quit(MarvoEnv_ptr env);

#endif
