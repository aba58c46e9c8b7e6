// Records of the next and at-time rewriters for derived rewriters.
#ifndef TELD_EXTENSION_CORE_TIME_WFF_REWRITE_ATEXPRREWRITER_PRIVATE_H
#define TELD_EXTENSION_CORE_TIME_WFF_REWRITE_ATEXPRREWRITER_PRIVATE_H

#include <unordered_map>

#include "checker/core/wff/rewriters/MasterWffRewriter_private.h"
#include "extension/core/time/wff/rewrite/AtExprRewriter.h"
#include "extension/core/time/wff/rewrite/BaseRewriter_private.h"

typedef std::unordered_map<node_ptr, node_ptr> RewriteMemo;

struct NextRewriter_TAG {
  BaseRewriter_TAG parent;
  RewriteMemo* memo;     // node -> its rewriting, of the current rewrite; owned, made on first use
  node_ptr definitions;  // conjunction of every m = next(e) made so far, newest first; never cleared
};

struct AtExprRewriter_TAG {
  NextRewriter_TAG parent;
  RewriteMemo* memo;  // node -> CONS(rewritten node, constraint or null), of the current rewrite; owned
  bool check_only;    // set while is_rewriting_needed walks
  bool found;         // what that walk found
};

struct WffAtExprRewriter_TAG {
  WffRewriterBase_TAG parent;
  AtExprRewriter_ptr at;  // owned
};

void next_rewriter_init(NextRewriter_ptr self, MarvoEnv_ptr env, const char* name);
void next_rewriter_deinit(NextRewriter_ptr self);
void next_rewriter_set_virtual_methods(NextRewriter_ptr self);
void at_expr_rewriter_init(AtExprRewriter_ptr self, MarvoEnv_ptr env, const char* name);
void at_expr_rewriter_deinit(AtExprRewriter_ptr self);
void at_expr_rewriter_set_virtual_methods(AtExprRewriter_ptr self);
void wff_at_expr_rewriter_init(WffAtExprRewriter_TAG* self, MarvoEnv_ptr env);
void wff_at_expr_rewriter_deinit(WffAtExprRewriter_TAG* self);

#endif
