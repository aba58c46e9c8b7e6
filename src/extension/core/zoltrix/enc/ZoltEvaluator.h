// ZoltEvaluator: the evaluator of defines and expressions along a trace for
// models handled by the SMT back end. What the generic evaluator cannot fold
// to a constant is sent through the solver for its normal form.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTEVALUATOR_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTEVALUATOR_H

#include "checker/core/trace/BaseEvaluator.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

typedef struct ZoltEvaluator_TAG* ZoltEvaluator_ptr;
#define ZOLT_EVALUATOR(x) (reinterpret_cast<ZoltEvaluator_ptr>(x))

// The evaluator borrows the encoder. Destroying the encoder destroys the
// evaluator the trace manager holds over it and cuts any other loose (it
// then folds as the generic evaluator does).
ZoltEvaluator_ptr ZoltEvaluator_create(ZoltEnc_ptr enc);
void ZoltEvaluator_destroy(ZoltEvaluator_ptr self);
// The encoder, or null once it was destroyed.
ZoltEnc_ptr ZoltEvaluator_get_encoder(ZoltEvaluator_ptr self);

#endif
