// Record and helpers of Prop_Rewriter for the rewriters of upper layers
// (see object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_PROB_PROP_PROPREWRITER_PRIVATE_H
#define TELD_CHECKER_CORE_PROB_PROP_PROPREWRITER_PRIVATE_H

#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/utils/EnvObject_private.h"

typedef Prop_ptr (*Prop_Rewriter_rewrite_fun)(Prop_Rewriter_ptr self);

struct Prop_Rewriter_TAG {
  EnvObject_TAG parent;

  Prop_ptr prop;  // the original, not owned
  WffRewriteMethod method;
  WffRewriterExpectedProperty kind;
  SymbTable_ptr st;
  bool updated;
  SymbLayer_ptr layer;  // null until the first rewrite that needs one
  bool layer_given;
  BoolEncClient_ptr enc;
  int fsm_kinds;
  bool monitors_visible;
  bool monitors_start_true;
  bool negate_for_invariant;
  Prop_ptr rewritten;           // owned
  FlatHierarchy_ptr hierarchy;  // owned

  Prop_Rewriter_rewrite_fun rewrite;
};

// The creation steps (machines of the property, fields) and the base
// rewrite operation.
void prop_rewriter_init(Prop_Rewriter_ptr self, MarvoEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                        WffRewriterExpectedProperty kind, int fsm_kinds, BoolEncClient_ptr enc, SymbLayer_ptr layer);
// The update demand, the monitor layer out of the encodings, the rewritten
// property and the hierarchy freed; then the EnvObject part.
void prop_rewriter_deinit(Prop_Rewriter_ptr self);

Prop_ptr prop_rewriter_rewrite(Prop_Rewriter_ptr self);

#endif
