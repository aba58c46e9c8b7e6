// Start-up and shutdown of the safety layer.
#include "safety/core/sa/kesp.h"

void KESP_init(MarvoEnv_ptr) {}

void KESP_quit(MarvoEnv_ptr) {}
