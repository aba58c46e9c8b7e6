// The check-report base.
#include "tool/core/dumpers/TeldCheckDumper.h"

#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/dumpers/TraceTeldXml.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Gives check reports their common frame: a TeldResult element around the XML, and a trace plugin
// suited to the output format for as long as the report is open. A derived report calls the init,
// may then replace the hooks, and brackets its printing with begin and end. The index of the
// previous default plugin is kept in the record, where -1 means that nothing has to be restored.
// The deinit uses that index to clean up after a report that was begun but not ended.
void teld_check_dumper_no_begin_action(TeldCheckDumper_ptr, void*) {}
void teld_check_dumper_no_action(TeldCheckDumper_ptr) {}

// The index of a plugin the contract package registered.
int dumper_plugin(TeldCheckDumper_ptr self, const char* key) {
  const int index = TraceTeld_get_plugin_index(self->env, key);
  // A negative index means the key is unknown, which is told as an internal error naming the key.
  if (index < 0) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(self->env), "the trace plugin \"%s\" is not registered", key);
  }
  return index;
}

void dumper_check_format(TeldCheckDumper_ptr self) {
  const int format = TeldOutputMgr_get_format(self->output);
  if (format != TELD_OUTPUT_TEXT && format != TELD_OUTPUT_XML && format != TELD_OUTPUT_XML_NO_TEXT) {
    error_unreachable_code();
  }
}

}  // namespace

// Sets each hook to a callable function, so begin and end call them without null tests. The
// restore hook is taken by reference, which obliges each report to supply one. Replacements for
// the other hooks must be stored after this call.
void teld_check_dumper_init(TeldCheckDumper_ptr self, MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                            void (&restore_default_trace_plugin)(TeldCheckDumper_ptr)) {
  self->trace_plugin_index = -1;
  self->open_elements = 0;
  self->env = env;
  self->output = output;
  self->begin_action = teld_check_dumper_no_begin_action;
  self->end_action = teld_check_dumper_no_action;
  self->set_default_trace_plugin = teld_check_dumper_set_default_trace_plugin;
  self->restore_default_trace_plugin = restore_default_trace_plugin;
}

void teld_check_dumper_deinit(TeldCheckDumper_ptr self) {
  if (self->trace_plugin_index != -1) self->restore_default_trace_plugin(self);
}

void teld_check_dumper_remember_default_plugin(TeldCheckDumper_ptr self) {
  // Only the first call records anything. If the default was 2 and the report installed 5, a later
  // call finds 2 remembered and keeps it, rather than taking the report's own plugin for the
  // original.
  if (self->trace_plugin_index == -1)
    self->trace_plugin_index = TraceMgr_get_default_plugin(MarvoEnv_get_trace_mgr(self->env));
}

void teld_check_dumper_set_default_trace_plugin(TeldCheckDumper_ptr self) {
  teld_check_dumper_remember_default_plugin(self);
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(self->env);
  if (TeldOutputMgr_is_xml(self->output)) {
    const int index = dumper_plugin(self, TELD_TRACE_XML_PLUGIN_KEY);
    // The plugin is shared through the trace manager, so it is given this report's writer before
    // it becomes the default and can be asked to print.
    TraceTeldXml_set_writer(TRACE_TELD_XML(TraceMgr_get_plugin_at_index(mgr, index)),
                            TeldOutputMgr_get_xml_writer(self->output));
    TraceMgr_set_default_plugin(mgr, index);
  } else {
    TraceMgr_set_default_plugin(mgr, dumper_plugin(self, TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY));
  }
}

void teld_check_dumper_restore_remembered_plugin(TeldCheckDumper_ptr self) {
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(self->env);
  const int xml = TraceTeld_get_plugin_index(self->env, TELD_TRACE_XML_PLUGIN_KEY);
  // A missing XML plugin is passed over here rather than told as an error, so the default plugin
  // is still restored.
  if (xml >= 0 && xml < TraceMgr_get_plugin_size(mgr)) {
    auto plugin = TRACE_TELD_XML(TraceMgr_get_plugin_at_index(mgr, xml));
    // The writer is detached only if it is this report's own; one that another report has attached
    // since stays in place.
    if (TraceTeldXml_get_writer(plugin) == TeldOutputMgr_get_xml_writer(self->output)) {
      TraceTeldXml_set_writer(plugin, nullptr);
    }
  }
  if (self->trace_plugin_index != -1) TraceMgr_set_default_plugin(mgr, self->trace_plugin_index);
  // Marks the restore as done, so that a deinit after end does not repeat it and the next begin
  // remembers afresh.
  self->trace_plugin_index = -1;
}

void TeldCheckDumper_begin(TeldCheckDumper_ptr self, const char* check_type, void* extra) {
  dumper_check_format(self);
  if (TeldOutputMgr_is_xml(self->output)) {
    TeldOutputMgr_xml_start_element(self->output, "TeldResult");
    ++self->open_elements;
    TeldOutputMgr_xml_write_attribute(self->output, "checkType", check_type);
    TeldOutputMgr_xml_write_attribute(self->output, "timestamp", "");
    // Runs while TeldResult is the open element, so what the hook writes lands inside it. It is
    // not called for plain text, whereas end_action is.
    self->begin_action(self, extra);
  }
  // The plugin that was the default before the report is the one the
  // report's end brings back.
  teld_check_dumper_remember_default_plugin(self);
  // Runs before the hook even though the hook may choose another plugin: in XML it also attaches
  // the writer, which a hook that only changes the default would not do.
  teld_check_dumper_set_default_trace_plugin(self);
  self->set_default_trace_plugin(self);
}

void TeldCheckDumper_end(TeldCheckDumper_ptr self) {
  dumper_check_format(self);
  // The destructor restores the plugin on both ways out of the function, after the elements are
  // closed and the end action has run.
  struct Restore {
    TeldCheckDumper_ptr self;
    ~Restore() { self->restore_default_trace_plugin(self); }
  } restore{self};
  const int format = TeldOutputMgr_get_format(self->output);
  if (format == TELD_OUTPUT_TEXT) {
    self->end_action(self);
    return;
  }
  // Closes only the elements counted in open_elements. A report that opens others without counting
  // them must close them before calling end, or these end tags would fall on the wrong elements.
  while (self->open_elements > 0) {
    --self->open_elements;
    TeldOutputMgr_xml_end_element(self->output);
  }
  // The end action is for the formats with text, so the XML-only format skips it. Here it runs
  // after the XML elements are closed.
  if (format == TELD_OUTPUT_XML) self->end_action(self);
}

MarvoEnv_ptr TeldCheckDumper_get_env(TeldCheckDumper_ptr self) { return self->env; }
TeldOutputMgr_ptr TeldCheckDumper_get_output_mgr(TeldCheckDumper_ptr self) { return self->output; }

// Starts one contract check. In XML it leaves Contract and CheckResult open and uncounted, so the
// caller has to close both after writing the verdict.
void teld_check_dumper_print_checking(TeldCheckDumper_ptr self, const char* what, node_ptr contract_id,
                                      node_ptr component_name) {
  MarvoEnv_ptr env = self->env;
  if (TeldOutputMgr_is_xml(self->output)) {
    const std::string id = TeldNode_sprint(env, contract_id);
    TeldOutputMgr_xml_start_element(self->output, "Contract");
    TeldOutputMgr_xml_write_attribute(self->output, "name", id.c_str());
    TeldOutputMgr_xml_start_element(self->output, "CheckResult");
    TeldOutputMgr_xml_write_raw(self->output, "");
    TeldOutputMgr_xml_flush(self->output);
  }
  if (TeldOutputMgr_is_text(self->output)) {
    auto streams = MarvoEnv_get_stream_mgr(env);
    // The text of what becomes part of the format string, so it must not contain a percent sign.
    // With "the implementation", component A and contract B, the line reads "Checking the
    // implementation of contract A.B ... ".
    const std::string format = std::string("\nChecking ").append(what).append(" of contract %N.%N ... ");
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), format.c_str(), component_name, contract_id);
    // The line has no newline yet because the verdict is to follow on it; the flush makes it
    // visible while the check is still running.
    StreamMgr_flush_streams(streams);
  }
}
