// The check that instantiation left no architecture parameter without a
// value.
#include "tool/core/compile/TeldSyntacticCheck.h"

#include "checker/core/set/set.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldParam_private.h"

void TeldSyntacticCheck_check_param_instantiations(TeldInstantiator_ptr inst) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  // Warnings made errors end the check at its first line: the set goes on
  // every way out.
  TeldParamHeldSet missing(TeldArchParamHandler_get_non_instantiated_parameters(inst));
  if (Set_IsEmpty(missing.set)) return;
  Teld_warning_or_error_message(env, true, "Error: the following parameter were not instantiated:\n");
  for (Set_Iterator_t it = Set_GetFirstIter(missing.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* entry = static_cast<node_ptr>(Set_GetMember(missing.set, it));
    Teld_warning_or_error_message(env, true, "parameter: '%N', comptype: '%N'", cdr(entry), car(entry));
  }
  Teld_warning_or_error_message(env, false, "\n");
}
