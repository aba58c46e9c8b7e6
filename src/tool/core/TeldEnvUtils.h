// The second environment of the implementation checks: the specification
// of the first one read and compiled again there.
#ifndef TELD_TOOL_CORE_TELDENVUTILS_H
#define TELD_TOOL_CORE_TELDENVUTILS_H
#include "checker/core/cinit/MarvoEnv.h"
#include "tool/core/TeldSpec.h"

// The QCT file named in first's command state, read and compiled in
// second (with first_spec's time port carried over). A specification that
// did not come from a file, a failed read or a failed compilation aborts
// the running command with status 1.
TeldSpec_ptr TeldEnvUtils_create_and_setup_teld_for_impl(MarvoEnv_ptr first, MarvoEnv_ptr second,
                                                         TeldSpec_ptr first_spec);
#endif
