// The result of a refinement check, as the command state keeps it: whether
// every contract refinement of every component has been checked.
#ifndef TELD_TOOL_CORE_CHECKREFINEMENTRESULT_H
#define TELD_TOOL_CORE_CHECKREFINEMENTRESULT_H

typedef struct CheckRefinementResult_TAG* CheckRefinementResult_ptr;

// complete: every contract refinement of the specification was checked.
CheckRefinementResult_ptr CheckRefinementResult_create(bool complete);
void CheckRefinementResult_destroy(CheckRefinementResult_ptr self);
bool CheckRefinementResult_is_complete(CheckRefinementResult_ptr self);

#endif
