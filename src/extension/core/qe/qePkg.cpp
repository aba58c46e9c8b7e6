// Start-up and shutdown of the quantifier-elimination front end: nothing
// of it stands yet.
#include "extension/core/qe/qe.h"

void Qe_init(MarvoEnv_ptr) {}
void Qe_quit(MarvoEnv_ptr) {}
