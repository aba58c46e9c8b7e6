// The hybrid-LTL model-checking wrapper: per property, a translation to
// LTL over the end of the chain, its SMT model, the engine wrapper over
// it, and the tear-down of all three on every path; and the engine
// wrappers' constructors over a property translation.
#include "hybrid/core/hreltl/BrelanHreltlWrap.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/ltl/BrelanMcWrapper_private.h"
#include "hybrid/core/translate/BrelanTranslatePkg.h"
#include "kit/Owned.h"

struct BrelanHreltlWrap_TAG {
  BrelanMcWrapMono_TAG parent;
  int algorithm;                     // one of BRELAN_HRELTL_WRAP_*
  BrelanHreltlWrapAlgOpts* options;  // the engine's numbers (owned)
};

namespace {

// The problem layer of a destination in its encodings while a check runs:
// it leaves them however the check ends.
class CommittedProblemLayer {
 public:
  explicit CommittedProblemLayer(MarvoEnv_ptr env)
      : env_(env), layer_(SymbTable_get_layer(MarvoEnv_get_symb_table(env), HRELTL_LAYER_PROBLEM)) {
    if (layer_ != nullptr) hreltl_commit_layer(env_, layer_);
  }
  ~CommittedProblemLayer() {
    if (layer_ != nullptr) hreltl_remove_layer(env_, layer_);
  }
  CommittedProblemLayer(const CommittedProblemLayer&) = delete;
  CommittedProblemLayer& operator=(const CommittedProblemLayer&) = delete;

 private:
  MarvoEnv_ptr env_;
  SymbLayer_ptr layer_;
};

using EngineGuard = teld::Owned<BrelanMcWrapper_destroy>;

// BDD: the wrapper's translation is the property's own translation to
// LTL (without continuous variables), whose destination has its SMT model
// and encodings.
int hw_check_bdd(BrelanHreltlWrap_ptr self, Prop_ptr prop) {
  BrelanMcWrapper_ptr base = BRELAN_MC_WRAPPER(self);
  BrelanTranslateBase_ptr t = base->translation;
  Prop_ptr translated = BrelanTranslateBase_trans_prop(t, prop);
  if (translated == nullptr) return 1;
  MarvoEnv_ptr dst = BrelanTranslateBase_get_dst_env(t);
  CommittedProblemLayer committed(dst);
  // The tableau of a negation that no behaviour can start (FALSE once
  // simplified) has no initial state: that proves the property, and the
  // warning about an empty initial set would only mislead.
  ErrorTagOffScope empty_init(MarvoEnv_get_error_mgr(dst), "fsm_init_empty");
  auto* model = static_cast<SexpFsm_ptr>(BrelanTranslateBase_get_dst_model(t));
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(dst);
  BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(MarvoEnv_get_fsm_builder(dst), MarvoEnv_get_bdd_enc(dst), model,
                                             static_cast<TransType>(get_partition_method(opts)));
  // The machine and an empty hierarchy stay in the destination, which
  // frees them with itself.
  if (MarvoEnv_has_value(dst, ENV_BDD_FSM))
    BddFsm_destroy(static_cast<BddFsm_ptr>(MarvoEnv_remove_value(dst, ENV_BDD_FSM)));
  MarvoEnv_set_value(dst, ENV_BDD_FSM, bdd);
  if (!MarvoEnv_has_value(dst, ENV_FLAT_HIERARCHY)) {
    MarvoEnv_set_value(dst, ENV_FLAT_HIERARCHY, FlatHierarchy_create(MarvoEnv_get_symb_table(dst)));
  }
  Prop_set_scalar_sexp_fsm(translated, model);
  Prop_set_bdd_fsm(translated, bdd);
  if (!MarvoEnv_has_flag(dst, ENV_FLATTENER_INITIALIZED) || !MarvoEnv_get_flag(dst, ENV_FLATTENER_INITIALIZED)) {
    CompileFlatten_init_flattener(dst);
  }
  EngineGuard engine(BRELAN_MC_WRAPPER(BrelanLtlBddWrap_create_from_hreltl(t, base->model_kind)));
  const int result = BrelanMcWrapper_call_mc(engine.get(), prop);
  // The witness is over the relation variables: the integer and real
  // variables get values that make them hold.
  if (result == 0) BrelanHreltlNoContinuous2Ltl_fill_witness(t, prop);
  return result;
}

int hw_check_translated(BrelanHreltlWrap_ptr self, Prop_ptr prop) {
  BrelanMcWrapper_ptr base = BRELAN_MC_WRAPPER(self);
  const BrelanHreltlWrapAlgOpts& o = *self->options;
  if (self->algorithm == BRELAN_HRELTL_WRAP_BDD) return hw_check_bdd(self, prop);
  if (self->algorithm != BRELAN_HRELTL_WRAP_KZENO && self->algorithm != BRELAN_HRELTL_WRAP_BMC &&
      self->algorithm != BRELAN_HRELTL_WRAP_BMC_ZIGZAG) {
    error_unreachable_code();
  }
  auto* chain = reinterpret_cast<BrelanTranslateComp_ptr>(base->translation);
  // Declared first, destroyed last: the translation's environment holds
  // the layer and the property the engine works on.
  teld::Owned<BrelanHreltl2Ltl_destroy> h2l(BrelanHreltl2Ltl_create(chain));
  BrelanTranslateBase_ptr t = BRELAN_TRANSLATE_BASE(h2l.get());
  if (BrelanTranslateBase_trans_prop(t, prop) == nullptr) return 1;
  MarvoEnv_ptr dst = BrelanTranslateBase_get_dst_env(t);
  if (BrelanTranslate_go_zolt(dst, BrelanTranslateBase_get_dst_cmps(t),
                              static_cast<SexpFsm_ptr>(BrelanTranslateBase_get_dst_model(t))) != 0) {
    return 1;
  }
  CommittedProblemLayer committed(dst);
  EngineGuard engine(nullptr);
  if (self->algorithm == BRELAN_HRELTL_WRAP_KZENO) {
    engine.reset(BRELAN_MC_WRAPPER(BrelanKZenoWrap_create_from_hreltl(h2l.get(), base->model_kind, o.factor, true, true,
                                                                      o.bound, o.second_bound, 0, 1)));
  } else {
    const int mode = self->algorithm == BRELAN_HRELTL_WRAP_BMC ? BRELAN_LTL_BMC_SMT : BRELAN_LTL_BMC_SBMC_ZIGZAG;
    engine.reset(BRELAN_MC_WRAPPER(BrelanLtlBmcWrap_create_from_hreltl(h2l.get(), base->model_kind, o.bound, mode)));
  }
  return BrelanMcWrapper_call_mc(engine.get(), prop);
}

int hw_call_mc(BrelanMcWrapper_ptr base, Prop_ptr prop) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (!base->initialized) {
    StreamMgr_print_error(
        MarvoEnv_get_stream_mgr(ENV_OBJ_GET_ENV(base)), "%s",
        base->refusal != nullptr ? base->refusal->c_str() : "The model-checking wrapper is not initialized.\n");
    return 1;
  }
  return hw_check_translated(BRELAN_HRELTL_WRAP(base), prop);
}

void hw_finalize(Object_ptr object, void*) {
  BrelanHreltlWrap_ptr self = BRELAN_HRELTL_WRAP(object);
  delete self->options;
  brelan_mc_wrap_mono_deinit(reinterpret_cast<BrelanMcWrapMono_ptr>(self));
  delete self;
}

}  // namespace

void BrelanHreltlWrapAlgOpts_init(BrelanHreltlWrapAlgOpts* self) {
  self->factor = 0;
  self->bound = 0;
  self->second_bound = 0;
}

BrelanHreltlWrap_ptr BrelanHreltlWrap_create(BrelanTranslateBase_ptr translation, int model_kind, int algorithm,
                                             const BrelanHreltlWrapAlgOpts* options) {
  auto* self = new BrelanHreltlWrap_TAG();
  self->options = new BrelanHreltlWrapAlgOpts();
  if (options != nullptr) {
    *self->options = *options;
  } else {
    BrelanHreltlWrapAlgOpts_init(self->options);
  }
  self->algorithm = algorithm;
  brelan_mc_wrap_mono_init(reinterpret_cast<BrelanMcWrapMono_ptr>(self), translation, model_kind);
  OBJECT(self)->finalize = hw_finalize;
  BRELAN_MC_WRAPPER(self)->call_mc = hw_call_mc;
  return self;
}

void BrelanHreltlWrap_destroy(BrelanHreltlWrap_ptr self) { BrelanMcWrapper_destroy(BRELAN_MC_WRAPPER(self)); }

BrelanKZenoWrap_ptr BrelanKZenoWrap_create_from_hreltl(BrelanHreltl2Ltl_ptr translation, int model_kind, int bound_kind,
                                                       bool counterexample, bool klive_use_bmc, int max_frames,
                                                       int klive_max_k, int verbosity, int engine) {
  auto* self = new BrelanKZenoWrap_TAG();
  brelan_kzeno_wrap_init(self, BRELAN_TRANSLATE_BASE(translation), BrelanHreltl2Ltl_get_trans_comp(translation),
                         model_kind, bound_kind, counterexample, klive_use_bmc, max_frames, klive_max_k, verbosity,
                         engine);
  return self;
}

BrelanLtlBmcWrap_ptr BrelanLtlBmcWrap_create_from_hreltl(BrelanHreltl2Ltl_ptr translation, int model_kind, int bound,
                                                         int algorithm) {
  auto* self = new BrelanLtlBmcWrap_TAG();
  brelan_ltl_bmc_wrap_init(self, BRELAN_TRANSLATE_BASE(translation), BrelanHreltl2Ltl_get_trans_comp(translation),
                           model_kind, bound, algorithm);
  return self;
}

BrelanLtlBddWrap_ptr BrelanLtlBddWrap_create_from_hreltl(BrelanTranslateBase_ptr translation, int model_kind) {
  auto* self = new BrelanLtlBddWrap_TAG();
  brelan_ltl_bdd_wrap_init(self, translation, model_kind);
  return self;
}
