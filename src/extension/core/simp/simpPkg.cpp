// Start-up and shutdown of model simplification and of the
// symbolic-to-explicit package: nothing of them stands yet.
#include "extension/core/simp/simp.h"

void Simp_init(MarvoEnv_ptr) {}
void Simp_quit(MarvoEnv_ptr) {}
void Sym2ex_init(MarvoEnv_ptr) {}
void Sym2ex_quit(MarvoEnv_ptr) {}
