// The evaluator record, for evaluators that refine how an operator with
// constant operands is resolved.
#ifndef TELD_CHECKER_CORE_TRACE_BASEEVALUATOR_PRIVATE_H
#define TELD_CHECKER_CORE_TRACE_BASEEVALUATOR_PRIVATE_H

#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/utils/object_private.h"

typedef node_ptr (*BaseEvaluatorResolveFun)(BaseEvaluator_ptr self, node_ptr expr);

struct BaseEvaluator_TAG {
  Object_TAG parent;
  SymbTable_ptr st;
  hash_ptr values;
  hash_ptr cache;  // null before the first context
  BaseEvaluatorResolveFun resolve;
};

void base_evaluator_init(BaseEvaluator_ptr self);
void base_evaluator_deinit(BaseEvaluator_ptr self);
node_ptr base_evaluator_resolve(BaseEvaluator_ptr self, node_ptr expr);
// The expression manager's folding of the node over its constant children.
node_ptr base_evaluator_resolve_expr(BaseEvaluator_ptr self, node_ptr expr);
node_ptr base_evaluator_eval_recur(BaseEvaluator_ptr self, node_ptr expr, bool in_next);
// The failure (unspecified kind, no line) of format with expr printed in
// place of its one "%s".
node_ptr base_evaluator_make_failure(MarvoEnv_ptr env, const char* format, node_ptr expr);

#endif
