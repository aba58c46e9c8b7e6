// The records, operation slots and init helpers of the model-checking
// wrappers, for the wrappers that derive from them.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANMCWRAPPER_PRIVATE_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANMCWRAPPER_PRIVATE_H

#include <string>

#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/EnvObject_private.h"
#include "hybrid/core/translate/BrelanAsync2Sync.h"
#include "hybrid/core/translate/BrelanHyb2Disc.h"
#include "hybrid/core/ltl/BrelanMcWrapper.h"

typedef int (*BrelanMcWrapper_call_mc_list_fun)(BrelanMcWrapper_ptr self, Olist_ptr props);
typedef int (*BrelanMcWrapper_call_mc_fun)(BrelanMcWrapper_ptr self, Prop_ptr prop);
// The engine on the destination property and model; *bound is the bound
// searched (0 when none). 0 when the engine ran.
typedef int (*BrelanMcWrapper_call_mc_dst_fun)(BrelanMcWrapper_ptr self, Prop_ptr prop, void* dst_model, int* bound);

struct BrelanMcWrapper_TAG {
  EnvObject_TAG parent;                 // in the translation's source environment
  bool initialized;                     // the options suit the wrapper's engine
  BrelanTranslateBase_ptr translation;  // the chain checked on (borrowed)
  int model_kind;                       // 1: the source model is hybrid
  std::string* refusal;                 // why the wrapper is not initialised (owned), or null
  BrelanMcWrapper_call_mc_list_fun call_mc_list;
  BrelanMcWrapper_call_mc_fun call_mc;
  BrelanMcWrapper_call_mc_dst_fun call_mc_dst;
};

struct BrelanMcWrapMono_TAG {
  BrelanMcWrapper_TAG parent;
};

struct BrelanKZenoWrap_TAG {
  BrelanMcWrapMono_TAG parent;
  BrelanKZeno_ptr checker;                 // the factor and the engine set-up, or null when not initialised
  bool flattener_started;                  // the wrapper started the destination's flattener and quits it
  bool counterexample;                     // the engine builds a counterexample
  bool klive_use_bmc;                      // k-liveness runs BMC alongside
  int max_frames;                          // IC3 frames at most (0: no limit)
  int klive_max_k;                         // k-liveness bound (negative: the engine's)
  int verbosity;                           // of the engine; above 1 the candidates are printed
  int engine;                              // the IC3 operating mode
  bool scaled;                             // the factor is read from the model's time scale (bound kind above 0)
  BrelanHyb2Disc_ptr hyb2disc;             // the first step of the chain
  BrelanHyb2DiscOpt_ptr hyb2disc_opt;      // its options (the step's)
  BrelanAsync2SyncOpt_ptr async2sync_opt;  // the second step's options
};

struct BrelanLtlBmcWrap_TAG {
  BrelanMcWrapMono_TAG parent;
  int bound;                    // the largest k searched
  int algorithm;                // BRELAN_LTL_BMC_SMT or BRELAN_LTL_BMC_SBMC_ZIGZAG
  SexpFsm_ptr product;          // the destination machine with time progress (owned), or null
  BrelanHyb2Disc_ptr hyb2disc;  // the first step of the chain
};

struct BrelanLtlBddWrap_TAG {
  BrelanMcWrapMono_TAG parent;
};

void brelan_mc_wrapper_init(BrelanMcWrapper_ptr self, BrelanTranslateBase_ptr translation, int model_kind);
void brelan_mc_wrapper_deinit(BrelanMcWrapper_ptr self);
// Leaves the wrapper uninitialised after printing why on the source's
// error stream; call_mc says it again.
void brelan_mc_wrapper_refuse(BrelanMcWrapper_ptr self, const char* message);
void brelan_mc_wrap_mono_init(BrelanMcWrapMono_ptr self, BrelanTranslateBase_ptr translation, int model_kind);
void brelan_mc_wrap_mono_deinit(BrelanMcWrapMono_ptr self);
// translation is the composite chain (for the hybrid-formula wrappers,
// the composite of their translation).
void brelan_kzeno_wrap_init(BrelanKZenoWrap_ptr self, BrelanTranslateBase_ptr wrapped, BrelanTranslateComp_ptr chain,
                            int model_kind, int bound_kind, bool counterexample, bool klive_use_bmc, int max_frames,
                            int klive_max_k, int verbosity, int engine);
void brelan_ltl_bmc_wrap_init(BrelanLtlBmcWrap_ptr self, BrelanTranslateBase_ptr wrapped, BrelanTranslateComp_ptr chain,
                              int model_kind, int bound, int algorithm);
void brelan_ltl_bdd_wrap_init(BrelanLtlBddWrap_ptr self, BrelanTranslateBase_ptr translation, int model_kind);

#endif
