// Services of packages that are not built yet, which verifying a property
// calls: the BDD engine of invariants. It stands in its place, leaves
// the property unchecked and does nothing else.
//
// Each sits in namespace prop_pending and is called unqualified. A package
// that brings the real service includes its header where the call is made
// and deletes the stand-in here: while both are visible the call is
// ambiguous and the build stops.
#ifndef TELD_CHECKER_CORE_PROB_PROP_PROP_SERVICES_H
#define TELD_CHECKER_CORE_PROB_PROP_PROP_SERVICES_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"

namespace prop_pending {

void Mc_CheckInvar(MarvoEnv_ptr env, Prop_ptr prop);

}  // namespace prop_pending

#endif
