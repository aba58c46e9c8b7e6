// Helpers that every contract check shares: the time domain the checks
// branch on, the tool's one routine for warnings and errors, and the name
// under which a component's implementation is instantiated.
#ifndef TELD_TOOL_CORE_TELDUTILS_H
#define TELD_TOOL_CORE_TELDUTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/set/set.h"
#include "tool/core/model/TeldComponent.h"

enum TeldTimeDomain {
  TELD_TIME_DISCRETE = 0,
  TELD_TIME_HYBRID = 1,
  TELD_TIME_TIMED = 2,
};

// Discrete when "teld_discrete_time" is set, else timed when "teld_timed"
// is set, else hybrid.
TeldTimeDomain TeldTimeDomain_get_time_domain(MarvoEnv_ptr env);

// Prints the message on the error stream ("%N" prints nodes) unless it is a
// warning that "teld_ignore_warnings" silences; an error, or any message
// when "teld_make_warnings_errors" is set, then fails the running command.
void Teld_warning_or_error_message(MarvoEnv_ptr env, bool is_warning, const char* fmt, ...);

node_ptr TeldImplementation_get_module_instance_name(TeldSpec_ptr spec, TeldComponent_ptr component);

// Adds to set the name of component, then the name of the component type
// that the instance path reaches from it and of each type its shorter
// paths (the last name dropped, one at a time) reach; the updated set.
Set_t TeldUtils_get_traversed_comptypes(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr path, Set_t set);

#endif
