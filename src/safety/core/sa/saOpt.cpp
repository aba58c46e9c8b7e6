// Registration of the safety layer's options and flags, the check of the
// probability digits, the two triggers, the accessors and the project hooks.
#include "safety/core/sa/saOpt.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinitOptions.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// The value of a text made of decimal digits only, or -1 when the text is
// anything else or its value passes the cap.
long digits_value(const char* value) {
  // Tested apart from the loop, since an empty text would otherwise run through no iteration and
  // come back as 0, a valid value.
  if (value == nullptr || *value == '\0') return -1;
  long n = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    // Signs, blanks and decimal points fail here too, so "+2", " 2" and "1.5" all give -1, while
    // leading zeros pass: "007" gives 7.
    if (*p < '0' || *p > '9') return -1;
    n = n * 10 + (*p - '0');
    // Testing the cap after each digit, not once at the end, keeps n from overflowing on a long
    // text: n is at most 30 before a step, so at most 309 after it. For "31", n goes 3, then 31,
    // and the result is -1.
    if (n > SA_PROBABILITY_DIGITS_MAX) return -1;
  }
  return n;
}

}  // namespace

// Goes through the same digits_value as the reader below, so the two cannot disagree on which
// texts are valid.
bool sa_opt_is_nonnegative_integer(OptsHandler_ptr, const char* value, void*) { return digits_value(value) >= 0; }

Option_ptr sa_opt_get_nonnegative_integer(OptsHandler_ptr, const char* value, void*) {
  const long n = digits_value(value);
  // The number itself travels in the pointer-sized Option_ptr and nothing is allocated: the text
  // "2" becomes the pointer value 2, which must never be dereferenced.
  return n < 0 ? OPTS_VALUE_ERROR : reinterpret_cast<Option_ptr>(static_cast<intptr_t>(n));
}

// Acts only when the option becomes true. Turning it off returns early and leaves the default
// trace plugin as it is; the earlier choice is not saved or put back.
bool sa_opt_vestrel_trigger(OptsHandler_ptr opts, const char*, const char* value, Trigger_Action action, void* arg) {
  if (action != ACTION_SET && action != ACTION_RESET) return true;
  if (value == nullptr || std::string(value) != OPTS_TRUE_VALUE) return true;
  MarvoEnv_ptr env = static_cast<MarvoEnv_ptr>(arg);
  // The trace manager keeps each plugin's number plus one; without a trace
  // package there is no plugin to select.
  if (!MarvoEnv_has_value(env, "env_trace_xml_dumper")) return true;
  // Undoes the offset of one: a stored 4 selects plugin 3.
  const int plugin = static_cast<int>(reinterpret_cast<intptr_t>(MarvoEnv_get_value(env, "env_trace_xml_dumper"))) - 1;
  // The outcome of this inner set is the trigger's own result, so a failure to select the plugin
  // is passed on to the caller.
  return OptsHandler_set_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN, std::to_string(plugin).c_str());
}

// Options of the model checker's own fault-tree commands, which this tool
// does not offer; its teld_compute_fault_tree reads none of them. A value is
// accepted and kept, and the user told that it changes nothing here.
bool sa_opt_not_available_trigger(OptsHandler_ptr, const char* name, const char* value, Trigger_Action action,
                                  void* arg) {
  // Only a set to a real value warns; a reset, an empty text or false stays silent. One function
  // can serve several options because the warning takes its text from name. Each path returns
  // true, so this trigger never refuses a value.
  if (action != ACTION_SET || value == nullptr || *value == '\0' || std::string(value) == OPTS_FALSE_VALUE) {
    return true;
  }
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(static_cast<MarvoEnv_ptr>(arg)),
                        "Warning: option %s has no effect: it belongs to the model checker's own fault-tree "
                        "commands, which this tool does not offer (teld_compute_fault_tree does not read it)\n",
                        name);
  return true;
}

bool sa_opt_vestrel_task_file_trigger(OptsHandler_ptr, const char*, const char*, Trigger_Action action, void* arg) {
  if (action != ACTION_SET) return true;
  // With no cmps, or with its read-model count still zero, no model has been read and the new file
  // name is let through.
  if (cmps == nullptr || cmp_struct_get_read_model(cmps) == 0) return true;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(static_cast<MarvoEnv_ptr>(arg));
  StreamMgr_print_output(streams, "***** Warning: a model is already loaded -- sa_vestrel_task_file not changed.\n");
  StreamMgr_print_output(streams, "***** The model should be reset (e.g., using command \"reset\")\n");
  StreamMgr_print_output(streams, "***** before the sa_vestrel_task_file can be changed.\n");
  // The false result is the refusal that goes with the "not changed" message above; the other
  // paths return true.
  return false;
}

void Sa_init_cmd_opt() {
  struct Flag {
    const char* name;
    const char* usage;
    const char* parameter;
    const char* option;
  };
  // A row with a null parameter is a plain switch, and "f" or "t" names the argument in the usage
  // text. The last row sets an option that Sa_init_opt does not register itself. A new flag needs
  // only a new row.
  static const Flag flags[] = {
      {"-sa_ft_layering", "enables use of layered fault tree computation (sa package)", nullptr, SA_OPT_FT_LAYERING},
      {"-sa_ft_dcoi", "enables use of DCOI fault tree computation (sa package)", nullptr, SA_OPT_FT_DCOI},
      {"-sa_fm_file", "sets failure mode file to \"f\" (sa package)", "f", SA_OPT_FM_FILE},
      {"-sa_vestrel", "enables VESTREL toolset compatibility (sa package)", nullptr, SA_OPT_VESTREL},
      {"-sa_vestrel_task", "reads VESTREL task information from file \"f\" (sa package)", "f",
       SA_OPT_VESTREL_TASK_FILE},
      {"-vars_order", "sets the default static variable order to type \"t\" (sa package only)", "t",
       OPT_VARS_ORDER_TYPE},
  };
  for (const Flag& f : flags) {
    MarvoCore_add_env_command_line_option(f.name, f.usage, f.parameter, f.option, true, false, nullptr, nullptr);
  }
}

bool Sa_init_opt(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // The registry survives a reset, which runs this again.
  if (OptsHandler_is_option_registered(opts, SA_OPT_INITIALIZED) &&
      OptsHandler_get_bool_option_value(opts, SA_OPT_INITIALIZED)) {
    return true;
  }
  bool ok = OptsHandler_register_bool_option(opts, SA_OPT_FT_LAYERING, false, true);
  // The call stands to the left of && so that it runs even when an earlier one failed. Written as
  // ok && call, the first failure would skip all later registrations.
  ok = OptsHandler_register_bool_option(opts, SA_OPT_FT_DCOI, false, true) && ok;
  ok = OptsHandler_register_generic_option(opts, SA_OPT_FM_FILE, "", true) && ok;
  // Triggers are attached only after the three options are registered, as they are looked up by
  // name.
  for (const char* name : {SA_OPT_FT_LAYERING, SA_OPT_FT_DCOI, SA_OPT_FM_FILE}) {
    ok = OptsHandler_add_option_trigger(opts, name, sa_opt_not_available_trigger, env) && ok;
  }
  ok = OptsHandler_register_bool_option(opts, SA_OPT_VESTREL, false, true) && ok;
  ok = OptsHandler_add_option_trigger(opts, SA_OPT_VESTREL, sa_opt_vestrel_trigger, env) && ok;
  ok = OptsHandler_register_generic_option(opts, SA_OPT_VESTREL_TASK_FILE, nullptr, true) && ok;
  ok = OptsHandler_add_option_trigger(opts, SA_OPT_VESTREL_TASK_FILE, sa_opt_vestrel_task_file_trigger, env) && ok;
  // The default is given as text and is subject to the same rule as user input: 0 to 30 are valid,
  // "31" is not.
  ok = OptsHandler_register_option(opts, SA_OPT_PRINT_PROBABILITY_DIGITS, "2", sa_opt_is_nonnegative_integer,
                                   sa_opt_get_nonnegative_integer, true, INTEGER_OPTION, nullptr) &&
       ok;
  Sa_init_cmd_opt();
  // The marker's default is true, so registering it is enough to make the test at the top succeed
  // on the next run.
  ok = OptsHandler_register_bool_option(opts, SA_OPT_INITIALIZED, true, false) && ok;
  return ok;
}

void set_sa_ft_layering(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, SA_OPT_FT_LAYERING, true); }
void unset_sa_ft_layering(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, SA_OPT_FT_LAYERING, false); }
bool opt_sa_ft_layering(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, SA_OPT_FT_LAYERING); }
void set_sa_ft_dcoi(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, SA_OPT_FT_DCOI, true); }
void unset_sa_ft_dcoi(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, SA_OPT_FT_DCOI, false); }
bool opt_sa_ft_dcoi(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, SA_OPT_FT_DCOI); }
// The handler's result is dropped here; the trigger attached to this option never refuses a value.
void set_sa_fm_file(OptsHandler_ptr opts, const char* file) {
  OptsHandler_set_option_value(opts, SA_OPT_FM_FILE, file);
}
void reset_sa_fm_file(OptsHandler_ptr opts) { OptsHandler_reset_option_value(opts, SA_OPT_FM_FILE); }
const char* get_sa_fm_file(OptsHandler_ptr opts) { return OptsHandler_get_string_option_value(opts, SA_OPT_FM_FILE); }
void set_sa_vestrel(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, SA_OPT_VESTREL, true); }
void unset_sa_vestrel(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, SA_OPT_VESTREL, false); }
bool opt_sa_vestrel(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, SA_OPT_VESTREL); }
// Unlike the setters above, this one returns the handler's result, because the option's trigger
// can refuse the change and the caller needs to know.
bool set_sa_vestrel_task_file(OptsHandler_ptr opts, const char* file) {
  return OptsHandler_set_option_value(opts, SA_OPT_VESTREL_TASK_FILE, file);
}
void reset_sa_vestrel_task_file(OptsHandler_ptr opts) {
  OptsHandler_reset_option_value(opts, SA_OPT_VESTREL_TASK_FILE);
}
const char* get_sa_vestrel_task_file(OptsHandler_ptr opts) {
  return OptsHandler_get_string_option_value(opts, SA_OPT_VESTREL_TASK_FILE);
}

void Peldrin_init() {}

// Only reports: when the flag is set it prints the notice on the error stream, and in neither case
// does it release or reset anything itself.
void Peldrin_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_get_flag(env, "PELDRIN_KEEP_SPEC")) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "PELDRIN_KEEP_SPEC: Resetting but keeping the PELDRIN Specification.\n");
  }
}

void Jorv_init() {}

// Same pattern as Peldrin_quit under its own flag, so each project's notice appears independently
// of the other's.
void Jorv_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_get_flag(env, "JORV_KEEP_SPEC")) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "JORV_KEEP_SPEC: Resetting but keeping the JORV Specification.\n");
  }
}
