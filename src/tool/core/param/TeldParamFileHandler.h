// The handler of a parameter-assignment text: a table from concrete
// parameter names to value expressions, the instance path the instantiator
// is in, and the names looked up, missing or not required.
#ifndef TELD_TOOL_CORE_PARAM_TELDPARAMFILEHANDLER_H
#define TELD_TOOL_CORE_PARAM_TELDPARAMFILEHANDLER_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"

typedef struct TeldParamFileHandler_TAG* TeldParamFileHandler_ptr;

// The list of parsed assignment nodes is the handler's from now on (an
// empty list gives no assignment).
TeldParamFileHandler_ptr TeldParamFileHandler_create(MarvoEnv_ptr env, Olist_ptr assignments);
void TeldParamFileHandler_destroy(TeldParamFileHandler_ptr self);
// The parsed assignment nodes, in text order.
Olist_ptr TeldParamFileHandler_get_assignments(TeldParamFileHandler_ptr self);

#endif
