// The stand-ins of the BDD engines (see prop_services.h).
#include "checker/core/prob/prop/prop_services.h"

namespace prop_pending {

void Mc_CheckInvar(MarvoEnv_ptr, Prop_ptr) {}

}  // namespace prop_pending
