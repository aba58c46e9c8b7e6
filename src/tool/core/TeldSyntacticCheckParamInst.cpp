// The check that instantiation left no architecture parameter without a
// value.
#include "tool/core/TeldSyntacticCheck.h"

#include "checker/core/set/set.h"
#include "tool/core/TeldUtils.h"
#include "tool/core/param/TeldArchParamHandler.h"

void TeldSyntacticCheck_check_param_instantiations(TeldInstantiator_ptr inst) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  Set_t missing = TeldArchParamHandler_get_non_instantiated_parameters(inst);
  if (Set_IsEmpty(missing)) {
    Set_ReleaseSet(missing);
    return;
  }
  try {
    Teld_warning_or_error_message(env, true, "Error: the following parameter were not instantiated:\n");
    for (Set_Iterator_t it = Set_GetFirstIter(missing); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto* entry = static_cast<node_ptr>(Set_GetMember(missing, it));
      Teld_warning_or_error_message(env, true, "parameter: '%N', comptype: '%N'", cdr(entry), car(entry));
    }
  } catch (...) {
    // Warnings made errors end the check at the first line.
    Set_ReleaseSet(missing);
    throw;
  }
  Set_ReleaseSet(missing);
  Teld_warning_or_error_message(env, false, "\n");
}
