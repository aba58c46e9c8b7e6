// The type checker of the transcendental functions (sin, cos, ..., pi).
// The extension layer that types them is not part of this build: every
// such expression is reported as a type error that says so.
#ifndef TELD_EXTENSION_CORE_WALKERS_TRANSCENDENTALCHECKER_H
#define TELD_EXTENSION_CORE_WALKERS_TRANSCENDENTALCHECKER_H

#include "checker/core/compile/type_checking/checkers/CheckerBase.h"

#define TRANSCENDENTAL_CHECKER_NAME "Transcendental Type Checker"

// Destroyed with NodeWalker_destroy.
CheckerBase_ptr TranscendentalChecker_create(MarvoEnv_ptr env);

#endif
