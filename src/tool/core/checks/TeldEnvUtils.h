// The second environment of the implementation checks: made beside the
// first with the same options, the specification of the first one read
// and compiled again there, its encoders, and its traces ported back.
#ifndef TELD_TOOL_CORE_CHECKS_TELDENVUTILS_H
#define TELD_TOOL_CORE_CHECKS_TELDENVUTILS_H
#include "checker/core/cinit/MarvoEnv.h"
#include "tool/core/model/TeldSpec.h"

// A new environment with the extension, hybrid, safety and contract
// packages up, env's options copied into it and env's default trace
// plugin. The compiler's build-state record is one per process: the new
// environment's is kept in it and env's stays the current one.
MarvoEnv_ptr TeldEnvUtils_create_and_setup_env_for_impl(MarvoEnv_ptr env);
// Takes an environment made by TeldEnvUtils_create_and_setup_env_for_impl
// down and destroys it; the current build-state record, the history file
// and the tool's identity stay the caller's.
void TeldEnvUtils_destroy_env_for_impl(MarvoEnv_ptr env);

// Makes the build-state record of an environment made by
// TeldEnvUtils_create_and_setup_env_for_impl the current one while work
// runs in it; the record it replaced is returned, to be put back with
// TeldEnvUtils_leave_env_for_impl on every way out.
void* TeldEnvUtils_enter_env_for_impl(MarvoEnv_ptr env);
void TeldEnvUtils_leave_env_for_impl(void* held);

// The specification text kept in first's command state (else the file it
// names), read and compiled in second (with first_spec's time port carried
// over). Neither kept, a failed read or a failed compilation aborts the
// running command with status 1.
TeldSpec_ptr TeldEnvUtils_create_and_setup_teld_for_impl(MarvoEnv_ptr first, MarvoEnv_ptr second,
                                                         TeldSpec_ptr first_spec);

// Every trace of second's trace manager that second_spec records as a
// component's, last first, ported into first's trace manager and recorded
// in first_spec with the component of the same name and the same check.
void TeldEnvUtils_port_result(MarvoEnv_ptr second, MarvoEnv_ptr first, TeldSpec_ptr second_spec,
                              TeldSpec_ptr first_spec);
// The verdicts of the implementation checks second's property view keeps (each with
// its trace's number, which first's manager gives that trace once
// ported), kept in first_spec for the component and contract of the same
// names: the last check of an obligation replaces the one before.
void TeldEnvUtils_port_verdicts(MarvoEnv_ptr second, MarvoEnv_ptr first, TeldSpec_ptr first_spec);

// The boolean and BDD encodings of env's model (no ordering file), and
// their removal. The SMT encoder joins them once the extension layer has
// one.
void TeldEnvUtils_add_zolt_and_encoders_to_env(MarvoEnv_ptr env);
void TeldEnvUtils_remove_zolt_and_encoders_from_env(MarvoEnv_ptr env);
#endif
