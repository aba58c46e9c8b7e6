// The timed-model package and the at-time formula rewriter's package.
#ifndef TELD_EXTENSION_CORE_TIME_TIMEPKG_H
#define TELD_EXTENSION_CORE_TIME_TIMEPKG_H

#include "checker/core/cinit/MarvoEnv.h"

// The time domain of the model: 1 untimed, 2 discrete, 3 continuous time.
#define ENV_TIME_DOMAIN_TYPE "env_time_domain_type"

// Sets the time domain to untimed; the quit removes it.
void TimePkg_init(MarvoEnv_ptr env);
void TimePkg_quit(MarvoEnv_ptr env);
void WffAtExprRewriterPkg_init(MarvoEnv_ptr env);
void WffAtExprRewriterPkg_quit(MarvoEnv_ptr env);

#endif
