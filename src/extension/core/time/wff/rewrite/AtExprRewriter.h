// The at-time and next rewriters. The next rewriter replaces every next(e)
// by a monitor m and collects the definitions m = next(e); the at-time
// rewriter replaces every "f at next g" (@F~) and "f at last g" (@O~) by a
// monitor constrained by an LTL formula. WffAtExprRewriter is the formula
// rewriter that puts this step before the core rewriter's, and its package
// puts it in place of the core rewriter in every master formula rewriter.
#ifndef TELD_EXTENSION_CORE_TIME_WFF_REWRITE_ATEXPRREWRITER_H
#define TELD_EXTENSION_CORE_TIME_WFF_REWRITE_ATEXPRREWRITER_H

#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "extension/core/time/wff/rewrite/BaseRewriter.h"

typedef struct NextRewriter_TAG* NextRewriter_ptr;
typedef struct AtExprRewriter_TAG* AtExprRewriter_ptr;
#define NEXT_REWRITER(x) (reinterpret_cast<NextRewriter_ptr>(x))
#define AT_EXPR_REWRITER(x) (reinterpret_cast<AtExprRewriter_ptr>(x))

// Monitor names are the printed expression between this prefix and
// "__\"": a quoted name.
#define AT_EXPR_MONITOR_PREFIX "\"__"

NextRewriter_ptr NextRewriter_create(MarvoEnv_ptr env, const char* name);
void NextRewriter_destroy(NextRewriter_ptr self);
// CONS(rewritten expression, G(all definitions made so far) or null).
node_ptr NextRewriter_rewrite(NextRewriter_ptr self, node_ptr expr, FlatHierarchy_ptr hierarchy, SymbLayer_ptr layer);

AtExprRewriter_ptr AtExprRewriter_create(MarvoEnv_ptr env);
void AtExprRewriter_destroy(AtExprRewriter_ptr self);
// CONS(rewritten expression, constraint or null). Monitors are declared in
// layer and added to hierarchy; their type failing is a fatal report.
node_ptr AtExprRewriter_rewrite(AtExprRewriter_ptr self, node_ptr expr, FlatHierarchy_ptr hierarchy,
                                SymbLayer_ptr layer);
// Whether expr holds an at-time operator (or a node rewritten before into
// something else).
bool AtExprRewriter_is_rewriting_needed(AtExprRewriter_ptr self, node_ptr expr);

// "Wff At-expr rewriter".
WffRewriterBase_ptr WffAtExprRewriter_create(MarvoEnv_ptr env);
void WffAtExprRewriter_destroy(WffRewriterBase_ptr self);

#endif
