// Records and helpers of formula rewriters for derived rewriters.
#ifndef TELD_CHECKER_CORE_WFF_REWRITERS_MASTERWFFREWRITER_PRIVATE_H
#define TELD_CHECKER_CORE_WFF_REWRITERS_MASTERWFFREWRITER_PRIVATE_H

#include "checker/core/node/NodeWalker_private.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"

struct MasterWffRewriter_TAG {
  MasterNodeWalker_TAG parent;
};

typedef int (*WffRewriterBase_rewrite_fun)(WffRewriterBase_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                           FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                           NodeList_ptr monitors);
typedef bool (*WffRewriterBase_needed_fun)(WffRewriterBase_ptr self, SymbTable_ptr st,
                                           WffRewriterExpectedProperty expected, node_ptr f, node_ptr context);

struct WffRewriterBase_TAG {
  NodeWalker_TAG parent;
  WffRewriterBase_rewrite_fun rewrite_formula;
  WffRewriterBase_needed_fun is_rewriting_needed;
};

void wff_rewriter_base_init(WffRewriterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                            bool can_handle_null);
void wff_rewriter_base_deinit(WffRewriterBase_ptr self);
void wff_rewriter_base_copy_aux(const WffRewriterBase_ptr self, WffRewriterBase_ptr copy);

// Hand a child on: to self when it handles the child's kind, else to the
// master's dispatch.
int wff_rewriter_base_throw_rewrite_formula(WffRewriterBase_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                            FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                            NodeList_ptr monitors);

// The core rewriter's record set up over another name and kind range, and
// its two operations, for rewriters that add a step before the core's.
void wff_rewriter_core_init(WffRewriterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                            bool can_handle_null);
int wff_rewriter_core_rewrite_formula(WffRewriterBase_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                      FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                      NodeList_ptr monitors);
bool wff_rewriter_core_is_rewriting_needed(WffRewriterBase_ptr self, SymbTable_ptr st,
                                           WffRewriterExpectedProperty expected, node_ptr f, node_ptr context);

int master_wff_rewriter_rewrite_formula(MasterWffRewriter_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                        FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                        NodeList_ptr monitors);

// Replaces s by a new monitor (appending (monitor, s) to monitors) and
// returns what stands for s in the property.
node_ptr wff_rewriter_substitute(MarvoEnv_ptr env, WffRewriteMethod method, FlatHierarchy_ptr hierarchy, node_ptr s,
                                 short property_kind, NodeList_ptr monitors);

#endif
