// Start-up and shutdown of the extension layer's packages.
#include "extension/core/cores/cores.h"
#include "extension/core/reqan/reqan.h"
#include "extension/core/zoltrix/tavox.h"

void Tavox_Init(MarvoEnv_ptr env) {
  Cores_Init(env);
  Reqan_init(env);
}

void Tavox_Quit(MarvoEnv_ptr env) {
  Reqan_quit(env);
  Cores_Quit(env);
}
