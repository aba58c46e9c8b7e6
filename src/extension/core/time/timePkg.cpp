// Start-up and shutdown of the timed-model package (its time domain) and
// of the at-time rewriter's package.
#include "extension/core/time/timePkg.h"

#include "checker/core/node/node.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "checker/core/wff/wff.h"
#include "extension/core/time/wff/rewrite/AtExprRewriter.h"

void TimePkg_init(MarvoEnv_ptr env) { MarvoEnv_set_or_replace_value(env, ENV_TIME_DOMAIN_TYPE, NODE_FROM_INT(1)); }
void TimePkg_quit(MarvoEnv_ptr env) { MarvoEnv_remove_value(env, ENV_TIME_DOMAIN_TYPE); }

// Every master formula rewriter made afterwards holds the at-time rewriter
// in place of the core one. A second start (a reset, another environment
// of the same list) leaves one of it.
void WffAtExprRewriterPkg_init(MarvoEnv_ptr env) {
  WffPkg_unregister_rewriter(env, WffRewriterCore_create);
  WffPkg_unregister_rewriter(env, WffAtExprRewriter_create);
  WffPkg_register_rewriter(env, WffAtExprRewriter_create);
}
void WffAtExprRewriterPkg_quit(MarvoEnv_ptr) {}
