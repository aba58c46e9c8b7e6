// The hybrid layer's package pair: the HRELTL and scenario packages for now.
#include "hybrid/core/brelan.h"

#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/scenario/BrelanScenarioCompile.h"

void Brelan_init(MarvoEnv_ptr env) {
  Hreltl_Init(env);
  BrelanScenario_init(env);
}

void Brelan_quit(MarvoEnv_ptr env) {
  BrelanScenario_quit(env);
  Hreltl_Quit(env);
}
