// The hybrid layer's package pair: the HRELTL package for now.
#include "hybrid/core/brelan.h"

#include "hybrid/core/hreltl/Hreltl.h"

void Brelan_init(MarvoEnv_ptr env) { Hreltl_Init(env); }

void Brelan_quit(MarvoEnv_ptr env) { Hreltl_Quit(env); }
