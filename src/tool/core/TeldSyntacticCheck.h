// Static checks of contract declarations: double declarations.
#ifndef TELD_TOOL_CORE_TELDSYNTACTICCHECK_H
#define TELD_TOOL_CORE_TELDSYNTACTICCHECK_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"

// Returns when the declared name (the first child of decl, normalised) is
// not a key of table; otherwise the error "Error at line %d: duplicated
// declaration of %N\n" ends the operation.
void TeldSyntacticCheck_check_for_double_definition(MarvoEnv_ptr env, hash_ptr table, node_ptr decl);

#endif
