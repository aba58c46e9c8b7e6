// The PSL translations' package functions; no memo tables exist yet.
#include "extension/core/sugar/SugarMarvo.h"

void SugarMarvo_Init(MarvoEnv_ptr env) { (void)env; }
void SugarMarvo_Quit(MarvoEnv_ptr env) { (void)env; }
