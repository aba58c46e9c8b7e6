// Bookkeeping variables of asynchronous components (none declared yet).
#include "tool/core/TeldAsync.h"

void TeldAsync_teld_declare_stutter_vars(TeldSpec_ptr) {}
