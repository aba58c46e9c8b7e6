// The model checking of hybrid LTL properties on a translated hybrid
// model: BrelanHreltlWrap translates each property to LTL over the end of
// the chain and hands it to the K-Zeno, SMT BMC or BDD wrapper; with the
// constructors of those wrappers over a property translation.
#ifndef TELD_HYBRID_CORE_HRELTL_BRELANHRELTLWRAP_H
#define TELD_HYBRID_CORE_HRELTL_BRELANHRELTLWRAP_H

#include <cstdint>

#include "hybrid/core/hreltl/BrelanHreltl2Ltl.h"
#include "hybrid/core/ltl/BrelanMcWrapper.h"

// Engines of the wrapper.
enum {
  BRELAN_HRELTL_WRAP_KZENO = 2,
  BRELAN_HRELTL_WRAP_BMC = 3,
  BRELAN_HRELTL_WRAP_BMC_ZIGZAG = 4,
  BRELAN_HRELTL_WRAP_BDD = 5,
};

struct BrelanHreltlWrapAlgOpts {
  int32_t factor;        // the K-Zeno bound kind
  int32_t bound;         // the BMC bound, the K-Zeno maximum frames
  int32_t second_bound;  // the K-Zeno k-liveness bound
};
void BrelanHreltlWrapAlgOpts_init(BrelanHreltlWrapAlgOpts* self);

typedef struct BrelanHreltlWrap_TAG* BrelanHreltlWrap_ptr;
#define BRELAN_HRELTL_WRAP(x) (reinterpret_cast<BrelanHreltlWrap_ptr>(x))

// translation: the composite chain (K-Zeno, BMC) or a
// BrelanHreltlNoContinuous2Ltl (BDD), whose destination has its SMT model;
// borrowed. options are copied (null: all zero).
BrelanHreltlWrap_ptr BrelanHreltlWrap_create(BrelanTranslateBase_ptr translation, int model_kind, int algorithm,
                                             const BrelanHreltlWrapAlgOpts* options);
void BrelanHreltlWrap_destroy(BrelanHreltlWrap_ptr self);

// The engine wrappers over a property translation, reaching the chain
// through it.
BrelanKZenoWrap_ptr BrelanKZenoWrap_create_from_hreltl(BrelanHreltl2Ltl_ptr translation, int model_kind, int bound_kind,
                                                       bool counterexample, bool klive_use_bmc, int max_frames,
                                                       int klive_max_k, int verbosity, int engine);
BrelanLtlBmcWrap_ptr BrelanLtlBmcWrap_create_from_hreltl(BrelanHreltl2Ltl_ptr translation, int model_kind, int bound,
                                                         int algorithm);
BrelanLtlBddWrap_ptr BrelanLtlBddWrap_create_from_hreltl(BrelanTranslateBase_ptr translation, int model_kind);

#endif
