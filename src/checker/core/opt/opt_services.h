// Services of packages that are not built yet, which the option registry
// and the core options call: symbol interning of the compiler.
//
// Each sits in namespace opt_pending and is called unqualified. A package
// that brings the real service includes its header where the call is made
// and deletes the stand-in here: while both are visible the call is
// ambiguous and the build stops.
#ifndef TELD_CHECKER_CORE_OPT_OPT_SERVICES_H
#define TELD_CHECKER_CORE_OPT_OPT_SERVICES_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/fwd.h"

namespace opt_pending {

// The ATOM node of text (inner double quotes escaped), hash-consed in the
// environment's node manager.
node_ptr sym_intern(MarvoEnv_ptr env, const char* text);

}  // namespace opt_pending

#endif
