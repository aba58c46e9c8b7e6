// The base of the check reports: it writes the result element common to
// every report of the tool's XML document and, for the duration of a
// report, makes the tool's trace plugin of the output format the trace
// manager's default plugin.
#ifndef TELD_TOOL_CORE_DUMPERS_TELDCHECKDUMPER_H
#define TELD_TOOL_CORE_DUMPERS_TELDCHECKDUMPER_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "tool/core/dumpers/TeldOutputMgr.h"

typedef struct TeldCheckDumper_TAG* TeldCheckDumper_ptr;
#define TELD_CHECK_DUMPER(x) (reinterpret_cast<TeldCheckDumper_ptr>(x))

typedef void (*TeldCheckDumperBeginActionFun)(TeldCheckDumper_ptr self, void* extra);
typedef void (*TeldCheckDumperActionFun)(TeldCheckDumper_ptr self);

// A subclass embeds the base first and sets its operations after
// teld_check_dumper_init.
struct TeldCheckDumper_TAG {
  int trace_plugin_index;  // the default plugin to restore; -1 when none is recorded
  int open_elements;       // XML elements the base opened and ends
  MarvoEnv_ptr env;
  TeldOutputMgr_ptr output;  // not owned
  TeldCheckDumperBeginActionFun begin_action;
  TeldCheckDumperActionFun end_action;
  TeldCheckDumperActionFun set_default_trace_plugin;
  TeldCheckDumperActionFun restore_default_trace_plugin;
};

// In XML formats opens "TeldResult" (checkType name, an empty timestamp)
// and calls the begin action with extra; then installs the tool's trace
// plugin of the format, remembering the default plugin of before, and
// calls the set-default-trace-plugin operation.
void TeldCheckDumper_begin(TeldCheckDumper_ptr self, const char* check_type, void* extra);
// Ends the elements the base opened, calls the end action (text formats)
// and the restore operation, the latter also when ending the elements
// fails.
void TeldCheckDumper_end(TeldCheckDumper_ptr self);
MarvoEnv_ptr TeldCheckDumper_get_env(TeldCheckDumper_ptr self);
TeldOutputMgr_ptr TeldCheckDumper_get_output_mgr(TeldCheckDumper_ptr self);

// Every report brings its own restore operation: the base has none.
void teld_check_dumper_init(TeldCheckDumper_ptr self, MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                            void (&restore_default_trace_plugin)(TeldCheckDumper_ptr));
// A report begun and never ended (a check failed between begin and end)
// gets its default trace plugin back here.
void teld_check_dumper_deinit(TeldCheckDumper_ptr self);

// The base's set-default-trace-plugin operation: the tool's plugin of the
// format (the changes-only text plugin, or the XML plugin given the
// output manager's writer) becomes the default; the default of before is
// remembered unless one is already.
void teld_check_dumper_set_default_trace_plugin(TeldCheckDumper_ptr self);
// For restore operations: takes the writer away from the XML plugin, makes
// the remembered plugin the default again and forgets it.
void teld_check_dumper_restore_remembered_plugin(TeldCheckDumper_ptr self);
// Remembers the trace manager's default plugin unless one is remembered.
void teld_check_dumper_remember_default_plugin(TeldCheckDumper_ptr self);
// The opening of one contract's check shared by the reports: in XML a
// Contract element named by the contract's id around an open CheckResult,
// its start tag flushed (the core's XML dumper writes a counterexample
// straight into the output stream); in text "\nChecking <what> of contract
// <component>.<contract> ... ".
void teld_check_dumper_print_checking(TeldCheckDumper_ptr self, const char* what, node_ptr contract_id,
                                      node_ptr component_name);

#endif
