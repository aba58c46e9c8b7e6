// Record and helpers of rewriters for derived rewriters.
#ifndef TELD_EXTENSION_CORE_TIME_WFF_REWRITE_BASEREWRITER_PRIVATE_H
#define TELD_EXTENSION_CORE_TIME_WFF_REWRITE_BASEREWRITER_PRIVATE_H

#include "checker/core/utils/assoc.h"
#include "extension/core/time/walker/BaseNodeWalker_private.h"
#include "extension/core/time/wff/rewrite/BaseRewriter.h"

struct BaseRewriter_TAG {
  BaseNodeWalker_TAG parent;
  FlatHierarchy_ptr hierarchy;  // the model rewritten; not owned
  SymbLayer_ptr layer;          // where monitors are declared; not owned
  hash_ptr ranges;              // variable -> its domain, of the hierarchy and the monitors; owned, may be null
};

void base_rewriter_init(BaseRewriter_ptr self, MarvoEnv_ptr env, const char* name);
void base_rewriter_deinit(BaseRewriter_ptr self);

#endif
