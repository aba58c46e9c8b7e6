// The evaluator of expressions to constants under the values of a step (and
// of the step after it, behind next), memoised per context. It never
// aborts: what cannot be computed comes back as a failure node.
#ifndef TELD_CHECKER_CORE_TRACE_BASEEVALUATOR_H
#define TELD_CHECKER_CORE_TRACE_BASEEVALUATOR_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object.h"

typedef struct BaseEvaluator_TAG* BaseEvaluator_ptr;
#define BASE_EVALUATOR(x) (reinterpret_cast<BaseEvaluator_ptr>(x))

BaseEvaluator_ptr BaseEvaluator_create();
void BaseEvaluator_destroy(BaseEvaluator_ptr self);
// Starts a new cache. The caller keeps the values table alive while it
// evaluates.
void BaseEvaluator_set_context(BaseEvaluator_ptr self, SymbTable_ptr st, hash_ptr values);
node_ptr BaseEvaluator_evaluate(BaseEvaluator_ptr self, node_ptr expr);

#endif
