// The contract tool's shell commands: their registration and removal, the
// routines every handler uses to obtain the compiled specification through
// the command state, and the commands that read, check and describe a
// specification. Each check command joins the table here together with
// its handler.
#ifndef TELD_TOOL_SHELL_TELDCMD_H
#define TELD_TOOL_SHELL_TELDCMD_H

#include "checker/core/cinit/MarvoEnv.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/checks/RefinementChecker.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/param/TeldInstantiator.h"
#include "tool/shell/TeldCmdOpts.h"

// Registers the commands, creates the command state and adds the tool's
// command-line options; Teld_Cmd_quit undoes it.
void Teld_Cmd_init(MarvoEnv_ptr env);
void Teld_Cmd_quit(MarvoEnv_ptr env);

// ---- Handlers: (environment, argument count, arguments), argv[0] the command.
int teld_cmd_go_teld(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_check_syntax(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_print_info(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_validate_xml(MarvoEnv_ptr env, int argc, const char** argv);
int Teld_Cmd_teld_check_refinement(MarvoEnv_ptr env, int argc, const char** argv);
int Teld_Cmd_teld_dump_proof_obligations(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_validate_contracts(MarvoEnv_ptr env, int argc, const char** argv);
int Teld_Cmd_teld_check_validation_prop(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_debug_property(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_show_property(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_check_ltlspec_on_trace(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_show_traces(MarvoEnv_ptr env, int argc, const char** argv);

// ---- Shared routines (they fail the running command on an error) --------------
// Reads the command's specification into the parse tree: the -p string as
// an assertion for teld_check_syntax, else the -i file (standard input
// without one); records the file read in the command state.
void teld_cmd_parse_qct_model(TeldCmdOpts_ptr opts);
// Fails the command unless time is discrete: "ERROR: continuous time is
// not supported yet.\n" or "ERROR: timed time is not supported yet.\n".
void teld_cmd_require_discrete_time(MarvoEnv_ptr env);
// A name given on the command line as the (normalised) atom the
// specification uses.
node_ptr teld_cmd_name(MarvoEnv_ptr env, const char* text);
// The command state's built specification, or one read, compiled,
// normalised and stored in the state now.
TeldSpec_ptr teld_cmd_build_teld(TeldCmdOpts_ptr opts);
// As teld_cmd_build_teld for the checks that read no table below a
// component's sub-components (the contracts' consistency, a refinement by
// the sub-components): a specification read now is compiled with local
// tables (TeldSpec_set_local_tables), a stored one is handed as it is.
TeldSpec_ptr teld_cmd_build_teld_local(TeldCmdOpts_ptr opts);
// Whether a command given no -i file compiles the tree of the stored
// specification again instead of reading one.
bool teld_cmd_reuse_qct_tree(TeldCmdOpts_ptr opts);
// Reads the specification, compiles it partially, instantiates its
// parametric architecture and stores it in the command state as built;
// the instantiator holds it (detach before destroying). The command
// teld_instantiate_parametric_arch reads its values from -I or -p (and
// warns about the ones no parameter takes); the others instantiate without
// values. Nothing is stored when it fails.
TeldInstantiator_ptr teld_cmd_instantiate_teld(TeldCmdOpts_ptr opts);
// Stores spec in the command state as built; a different specification
// stored before is released with the results that name it.
void teld_cmd_store_instantiated(MarvoEnv_ptr env, TeldSpec_ptr spec);
// Destroys a command's refinement checker together with the dumper and the
// result a tree check made and nobody took: a check that stopped half-way
// leaves them with the checker. `kept` and `kept_result` (either may be
// null) and the command state's stored result stay.
void teld_cmd_destroy_refinement_checker(MarvoEnv_ptr env, RefinementChecker_ptr checker,
                                         CheckRefinementDumper_ptr kept, CheckRefinementResult_ptr kept_result);

#endif
