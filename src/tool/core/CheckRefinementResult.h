// The result of a refinement check, as the command state keeps it: whether
// every contract refinement of every component has been checked; and the
// validation of the tool's XML result files against their schema.
#ifndef TELD_TOOL_CORE_CHECKREFINEMENTRESULT_H
#define TELD_TOOL_CORE_CHECKREFINEMENTRESULT_H

typedef struct CheckRefinementResult_TAG* CheckRefinementResult_ptr;

// complete: every contract refinement of the specification was checked.
CheckRefinementResult_ptr CheckRefinementResult_create(bool complete);
void CheckRefinementResult_destroy(CheckRefinementResult_ptr self);
bool CheckRefinementResult_is_complete(CheckRefinementResult_ptr self);

#include "checker/core/cinit/MarvoEnv.h"

// Returns when the XML file is valid against the schema; otherwise prints
// why on the error stream and aborts the running command with status 1.
// Neither document may reach the network or load external entities.
void CheckRefinementResult_validate_xml(MarvoEnv_ptr env, const char* xml_file, const char* schema_file);

#endif
