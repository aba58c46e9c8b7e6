// Start-up and shutdown of the timed-model package (its time domain) and
// of the at-time rewriter's package.
#include "extension/core/time/timePkg.h"

#include "checker/core/node/node.h"

void TimePkg_init(MarvoEnv_ptr env) { MarvoEnv_set_or_replace_value(env, ENV_TIME_DOMAIN_TYPE, NODE_FROM_INT(1)); }
void TimePkg_quit(MarvoEnv_ptr env) { MarvoEnv_remove_value(env, ENV_TIME_DOMAIN_TYPE); }

void WffAtExprRewriterPkg_init(MarvoEnv_ptr) {}
void WffAtExprRewriterPkg_quit(MarvoEnv_ptr) {}
