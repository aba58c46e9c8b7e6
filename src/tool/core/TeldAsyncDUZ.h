// Model behaviours of asynchronous components: the rewriting that makes
// the sub-instances of a problem hierarchy freeze while they stutter.
// Until that rewriting exists, every asynchronous problem stops here.
#ifndef TELD_TOOL_CORE_TELDASYNCDUZ_H
#define TELD_TOOL_CORE_TELDASYNCDUZ_H

#include "checker/core/hrc/HrcNode.h"
#include "tool/core/TeldSpec.h"

// Fails the command with "Error: asynchronous components is not available
// yet".
void TeldAsyncDUZ_refinement_problem(TeldSpec_ptr spec, TeldComponent_ptr component, HrcNode_ptr problem,
                                     bool process_contracts);

#endif
