// The SMT evaluator: the generic evaluator whose resolution of a node hands
// any result that is not a value of the model language to the solver.
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"

#include <algorithm>

#include "bdd/util.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/BaseEvaluator_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc_private.h"

struct ZoltEvaluator_TAG {
  BaseEvaluator_TAG parent;
  ZoltEnc_ptr enc;  // not owned; null once the encoder is gone
};

namespace {

bool is_value_form(node_ptr n) {
  if (n == Nil) return true;
  switch (node_get_type(n)) {
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
    case UNION:
    case UMINUS:
    case DOT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return true;
    default:
      return false;
  }
}

node_ptr zolt_evaluator_resolve_expr(BaseEvaluator_ptr base, node_ptr expr) {
  ZoltEvaluator_ptr self = ZOLT_EVALUATOR(base);
  node_ptr folded = base_evaluator_resolve_expr(base, expr);
  if (is_value_form(folded) || self->enc == nullptr || node_get_type(folded) == FAILURE) return folded;
  // Evaluation never aborts: what the solver cannot take stays as the
  // generic evaluator left it.
  node_ptr normal = folded;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self->enc)),
                   [&] { normal = ZoltEnc_normalize_expr(self->enc, folded); });
  return normal;
}

void zolt_evaluator_deinit(ZoltEvaluator_ptr self) {
  if (self->enc != nullptr) {
    auto& list = self->enc->evaluators;
    list.erase(std::remove(list.begin(), list.end(), BASE_EVALUATOR(self)), list.end());
  }
  self->enc = nullptr;
  base_evaluator_deinit(BASE_EVALUATOR(self));
}

void zolt_evaluator_finalize(Object_ptr object, void*) {
  ZoltEvaluator_ptr self = ZOLT_EVALUATOR(object);
  zolt_evaluator_deinit(self);
  MMfree(self);
}

}  // namespace

ZoltEvaluator_ptr ZoltEvaluator_create(ZoltEnc_ptr enc) {
  auto self = static_cast<ZoltEvaluator_ptr>(MMalloc(sizeof(ZoltEvaluator_TAG)));
  base_evaluator_init(BASE_EVALUATOR(self));
  self->enc = enc;
  enc->evaluators.push_back(BASE_EVALUATOR(self));
  OBJECT(self)->finalize = zolt_evaluator_finalize;
  BASE_EVALUATOR(self)->resolve = zolt_evaluator_resolve_expr;
  return self;
}

void ZoltEvaluator_destroy(ZoltEvaluator_ptr self) { Object_destroy(OBJECT(self), nullptr); }

ZoltEnc_ptr ZoltEvaluator_get_encoder(ZoltEvaluator_ptr self) { return self->enc; }

void zolt_evaluator_detach(BaseEvaluator_ptr evaluator) { ZOLT_EVALUATOR(evaluator)->enc = nullptr; }
