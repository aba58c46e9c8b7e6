// The implementation checks' commands and the leaf check they share.
#ifndef TELD_TOOL_SHELL_TELDCMDIMPL_H
#define TELD_TOOL_SHELL_TELDCMDIMPL_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/shell/TeldCmdOpts.h"

// Checks the contracts of a leaf (or the named one) with the check type
// (TELD_CMD_LEAVES_*) in an environment made for the leaf and destroyed
// after it: the specification is compiled again there, the implementation
// file read and built, its compatibility with the component checked, and
// only the traces, ported back and recorded for spec's components, stay.
// A failure fails the running command once the leaf's environment is gone.
// output may be null (no report); so may opts (no correction of the
// engine against the model).
void teld_cmd_check_leaf(TeldSpec_ptr spec, const char* component_name, const char* contract_name, TeldEngine algorithm,
                         int bound, int loop_bound, int check_type, TeldOutputMgr_ptr output, TeldCmdOpts_ptr opts,
                         const char* impl_file);
// The leaves refining contract of component, down the contract
// refinements, each checked as above with its file from map (component
// name -> unique string); leaves without a file are passed by.
void teld_cmd_check_contract_leaves(TeldSpec_ptr spec, TeldComponent_ptr component, TeldContract_ptr contract,
                                    hash_ptr map, TeldEngine algorithm, int bound, int loop_bound, int check_type,
                                    TeldOutputMgr_ptr output, TeldCmdOpts_ptr opts, TeldCmdState_ptr state);

// With -a kzeno in discrete time, the -t name, which every component must
// declare as a numeric state variable, becomes the specification's time
// port; 1 after the message of the first failure. 0 otherwise.
int teld_cmd_parse_and_set_time_port(MarvoEnv_ptr env, TeldSpec_ptr spec, OptsHandler_ptr handler);
// The time port a composite check of a whole architecture (-a kzeno -t
// PORT, PORT named in the system component) checks leaf with: the port of
// leaf that the connections tie to PORT, or, for the system checked as one
// implementation, PORT under the instance of the system's module. *port is
// null where each component names the time port itself (another engine or
// time model, a name the system does not declare, a port of the system
// itself); false after the message when leaf has no such port, or more
// than one.
bool teld_cmd_leaf_time_port(TeldSpec_ptr spec, TeldComponent_ptr leaf, OptsHandler_ptr handler, node_ptr* port);

// After a failed check of the system implementation written to
// system_file: when the connections close a loop through the
// sub-components (a leaf's outputs taken to follow its inputs), a note on
// the error stream names them and their lines, since the model's own
// message names the line of system_file.
void teld_cmd_note_connection_loop(TeldSpec_ptr spec, const char* system_file);

// The specification's time port is port (when not null) while it lives,
// and what it was afterwards, on every way out.
class TeldTimePortScope {
 public:
  TeldTimePortScope(TeldSpec_ptr spec, node_ptr port) : spec_(spec), held_(TeldSpec_get_time_port(spec)) {
    if (port != Nil) TeldSpec_set_time_port(spec, port);
  }
  ~TeldTimePortScope() { TeldSpec_set_time_port(spec_, held_); }
  TeldTimePortScope(const TeldTimePortScope&) = delete;
  TeldTimePortScope& operator=(const TeldTimePortScope&) = delete;

 private:
  TeldSpec_ptr spec_;
  node_ptr held_;
};

// The component a leaf command checks: the one named by -c; without -c
// the one named after the implementation file, else the system component
// when it is the only component. Null after the message saying which
// component was looked for (named: -c was given by the user). *name is
// set to the chosen component's name.
TeldComponent_ptr teld_cmd_leaf_component(TeldCmdOpts_ptr opts, TeldSpec_ptr spec, bool named, const char** name);

int teld_cmd_teld_check_implementation(MarvoEnv_ptr env, int argc, const char** argv);

#endif
