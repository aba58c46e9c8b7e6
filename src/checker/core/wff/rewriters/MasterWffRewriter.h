// Formula rewriters: replace the subformulas of a property that read input
// variables or next-state values under a temporal operator by fresh boolean
// monitor variables ("__WFF_MONITOR_" and a number), declared in a layer and
// constrained in a flat hierarchy; or turn an LTL property of an invariant
// shape (G p, antecedent -> G q) into an invariant property.
//
// A MasterWffRewriter holds one rewriter made by each constructor
// registered with the formula package (WffPkg_register_rewriter) and hands
// each formula to the first one whose kind range holds it.
#ifndef TELD_CHECKER_CORE_WFF_REWRITERS_MASTERWFFREWRITER_H
#define TELD_CHECKER_CORE_WFF_REWRITERS_MASTERWFFREWRITER_H

#include "checker/core/node/NodeWalker.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Pair.h"

typedef struct MasterWffRewriter_TAG* MasterWffRewriter_ptr;
typedef struct WffRewriterBase_TAG* WffRewriterBase_ptr;
typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct SymbLayer_TAG* SymbLayer_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;

#define MASTER_WFF_REWRITER(x) (reinterpret_cast<MasterWffRewriter_ptr>(x))
#define WFF_REWRITER_BASE(x) (reinterpret_cast<WffRewriterBase_ptr>(x))

// How a monitor m stands for its subformula s.
enum WffRewriteMethod {
  // TRANS m <-> s; s is replaced by m
  WFF_REWRITE_METHOD_DIRECT = 0,
  // INIT m (or !m) and TRANS next(m) <-> s; s is replaced by X m (by m in an
  // invariant property)
  WFF_REWRITE_METHOD_DELAYED = 1,
};

// What the rewrite is for.
enum WffRewriterExpectedProperty {
  // remove input and next-state dependencies under temporal operators
  WFF_REWRITER_REWRITE_INPUT_NEXT = 0,
  // turn an LTL property into an invariant where its shape allows
  WFF_REWRITER_LTL_2_INVAR = 1,
};

// Status bits of a rewritten subformula.
enum WffRewriterStatus {
  WFF_REWRITER_STATE = 1,     // reads only state and frozen variables and constants
  WFF_REWRITER_INPUT = 2,     // reads input variables outside temporal operators
  WFF_REWRITER_NEXT = 4,      // contains a next-state expression
  WFF_REWRITER_TEMPORAL = 8,  // temporal, its dependent parts already monitored
};

#define WFF_MONITOR_PREFIX "__WFF_MONITOR_"

MasterWffRewriter_ptr MasterWffRewriter_create(MarvoEnv_ptr env);
void MasterWffRewriter_destroy(MasterWffRewriter_ptr self);

// Rewrites property f of kind property_kind (SPEC, LTLSPEC, PSLSPEC,
// INVARSPEC or COMPUTE). Returns a new Pair (formula, property kind) that
// the caller destroys, or null for a null f. Monitors are declared in layer
// and added, with their constraints, to hierarchy (whose symbol table is
// used throughout). initialised gives the initial value of monitors in the
// delayed method; negate negates an extracted invariant.
Pair_ptr MasterWffRewriter_rewrite_formula(MasterWffRewriter_ptr self, WffRewriteMethod method,
                                           WffRewriterExpectedProperty expected, SymbLayer_ptr layer,
                                           FlatHierarchy_ptr hierarchy, node_ptr f, short property_kind,
                                           bool initialised, bool negate);
bool MasterWffRewriter_is_rewriting_needed(MasterWffRewriter_ptr self, SymbTable_ptr st,
                                           WffRewriterExpectedProperty expected, node_ptr f, node_ptr context);

int WffRewriterBase_rewrite_formula(WffRewriterBase_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                    FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                    NodeList_ptr monitors);
bool WffRewriterBase_is_rewriting_needed(WffRewriterBase_ptr self, SymbTable_ptr st,
                                         WffRewriterExpectedProperty expected, node_ptr f, node_ptr context);
void WffRewriterBase_destroy(WffRewriterBase_ptr self);

// "Wff rewriter core": kinds 100 to 267 and the null node.
WffRewriterBase_ptr WffRewriterCore_create(MarvoEnv_ptr env);
void WffRewriterCore_destroy(WffRewriterBase_ptr self);

#endif
