// Whether step constraints (an invariant and a transition constraint, as
// the finite-prefix road takes them from a formula) leave every state that
// meets them a successor that meets them too.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTSTEPTOTAL_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTSTEPTOTAL_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/node.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// True when a finite prefix of the machine the constraints restrict goes
// on for ever: they read state variables only, numbers and booleans that
// the model fsm leaves free, and in every state some choice among a few
// next values for each variable they read (TRUE and FALSE; a number's
// value, one more, one less, and each expression over the current state
// that trans compares next(v), or invar v, with, one more and one less)
// meets them, solved over enc's terms in a solver of its own. False when
// that is not shown.
bool ZoltBmc_step_constraints_go_on(MarvoEnv_ptr env, ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr invar, node_ptr trans);

// True when the expression, at its times already (as ZoltBmc_untimed_expr_to_time
// makes them), is shown unsatisfiable in a solver of its own over enc's terms;
// false when it is satisfiable, undecided or not encoded.
bool ZoltBmc_unsatisfiable_alone(ZoltEnc_ptr enc, node_ptr timed);

#endif
