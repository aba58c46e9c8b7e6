// The model-checking wrappers of the hybrid layer: a property of a hybrid
// model checked on the end of a translation chain (K-Zeno through the SMT
// IC3 engine, SMT bounded model checking of LTL, BDD LTL checking), in the
// destination environment with its traces silenced, and the verdict and
// counterexample carried back to the property and printed.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANMCWRAPPER_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANMCWRAPPER_H

#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Olist.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/translate/BrelanTranslate.h"

typedef struct BrelanMcWrapper_TAG* BrelanMcWrapper_ptr;
typedef struct BrelanMcWrapMono_TAG* BrelanMcWrapMono_ptr;
typedef struct BrelanKZenoWrap_TAG* BrelanKZenoWrap_ptr;
typedef struct BrelanKZeno_TAG* BrelanKZeno_ptr;
typedef struct BrelanLtlBmcWrap_TAG* BrelanLtlBmcWrap_ptr;
typedef struct BrelanLtlBddWrap_TAG* BrelanLtlBddWrap_ptr;
#define BRELAN_MC_WRAPPER(x) (reinterpret_cast<BrelanMcWrapper_ptr>(x))

// Model kinds: 1 when the source model is hybrid (continuous).
enum { BRELAN_MC_MODEL_DISCRETE = 0, BRELAN_MC_MODEL_CONTINUOUS = 1 };
// Algorithms of the BMC wrapper.
enum { BRELAN_LTL_BMC_SMT = 1, BRELAN_LTL_BMC_SBMC_ZIGZAG = 2 };

// 0 when the property was checked (or already was), 1 when it could not be
// (a wrapper left uninitialised says why again, an engine failure leaves
// the property as it was).
int BrelanMcWrapper_call_mc(BrelanMcWrapper_ptr self, Prop_ptr prop);
// Each property of the list in order; the first non-zero result stops.
int BrelanMcWrapper_call_mc_list(BrelanMcWrapper_ptr self, Olist_ptr props);
bool BrelanMcWrapper_is_initialized(BrelanMcWrapper_ptr self);
// A wrapper with no engine: it refuses every property. The translation
// is borrowed and must outlive the wrapper.
BrelanMcWrapper_ptr BrelanMcWrapper_create(BrelanTranslateBase_ptr translation, int model_kind);
// Any wrapper.
void BrelanMcWrapper_destroy(BrelanMcWrapper_ptr self);

// Initialised when the destination has its SMT model.
BrelanMcWrapMono_ptr BrelanMcWrapMono_create(BrelanTranslateBase_ptr translation, int model_kind);
void BrelanMcWrapMono_destroy(BrelanMcWrapMono_ptr self);

// translation: the composite chain hybrid to discrete, asynchronous to
// synchronous, network to monolithic. bound_kind 0, 1 or 2 as
// BrelanLtlBounds_compute_bound's mode; engine: the IC3 operating mode.
BrelanKZenoWrap_ptr BrelanKZenoWrap_create(BrelanTranslateComp_ptr translation, int model_kind, int bound_kind,
                                           bool counterexample, bool klive_use_bmc, int max_frames, int klive_max_k,
                                           int verbosity, int engine);
// The IC3 problem of the property's translation, with the factor and its
// constraint, in the VMT format; 0, or the engine's failure.
int BrelanKZenoWrap_write_vmt(BrelanKZenoWrap_ptr self, Prop_ptr prop, OStream_ptr stream);
void BrelanKZenoWrap_destroy(BrelanKZenoWrap_ptr self);

// The checker declares a fresh real factor in "kzeno_layer" of the
// encoder's table (committed to its encodings) until destroyed; the
// candidates (of the encoder's environment) are copied.
BrelanKZeno_ptr BrelanKZeno_create(ZoltEnc_ptr encoder, node_ptr time_var, Olist_ptr candidates);
int BrelanKZeno_verify(BrelanKZeno_ptr self, Prop_ptr prop, bool counterexample, bool klive_use_bmc, int max_frames,
                       int klive_max_k, int verbosity, int engine);
int BrelanKZeno_write_vmt(BrelanKZeno_ptr self, Prop_ptr prop, OStream_ptr stream);
// factor = the largest candidate, as an untimed expression.
node_ptr BrelanKZeno_get_bound_constraint(BrelanKZeno_ptr self);
node_ptr BrelanKZeno_get_factor(BrelanKZeno_ptr self);
void BrelanKZeno_destroy(BrelanKZeno_ptr self);

// The processor time, in seconds, that each search of K-Zeno (for a lasso,
// for a finite run) may take over a model with polynomial flows, and the
// reason a check left undecided by it gives (see Ic3_smt_mark_undecided).
extern const double BrelanKZeno_polynomial_seconds;
extern const char* const BrelanKZeno_polynomial_limit_reason;
// The reason an SMT bounded search leaves its property undecided (see
// Ic3_smt_mark_undecided) when the solver could not decide one of its
// bounds and no violation was found otherwise.
extern const char* const BrelanLtlBmc_unsettled_products_reason;
// The reason K-Zeno and the SMT bounded search leave their property
// undecided when their search for a violating finite run ended on a step
// the solver could not decide.
extern const char* const BrelanLtl_unsettled_prefix_reason;

// bound: the largest k searched; algorithm BRELAN_LTL_BMC_SMT or
// BRELAN_LTL_BMC_SBMC_ZIGZAG. Runs are those where time progresses.
BrelanLtlBmcWrap_ptr BrelanLtlBmcWrap_create(BrelanTranslateComp_ptr translation, int model_kind, int bound,
                                             int algorithm);
void BrelanLtlBmcWrap_destroy(BrelanLtlBmcWrap_ptr self);

// BDD LTL checking of the destination's machine.
BrelanLtlBddWrap_ptr BrelanLtlBddWrap_create(BrelanTranslateBase_ptr translation, int model_kind);
void BrelanLtlBddWrap_destroy(BrelanLtlBddWrap_ptr self);

#endif
