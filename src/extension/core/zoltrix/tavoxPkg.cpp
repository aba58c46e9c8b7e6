// Start-up and shutdown of the extension layer's packages.
#include "extension/core/cores/cores.h"
#include "extension/core/reqan/reqan.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zoltrixPkg.h"

void Tavox_Init(MarvoEnv_ptr env) {
  Zoltrix_init(env);
  Cores_Init(env);
  Reqan_init(env);
}

void Tavox_Quit(MarvoEnv_ptr env) {
  Reqan_quit(env);
  Cores_Quit(env);
  Zoltrix_quit(env);
}
