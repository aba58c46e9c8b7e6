// Refinement-check results.
#include "tool/core/CheckRefinementResult.h"

struct CheckRefinementResult_TAG {
  bool complete;
};

CheckRefinementResult_ptr CheckRefinementResult_create(bool complete) { return new CheckRefinementResult_TAG{complete}; }
void CheckRefinementResult_destroy(CheckRefinementResult_ptr self) { delete self; }
bool CheckRefinementResult_is_complete(CheckRefinementResult_ptr self) { return self->complete; }
