// The commands "set" and "unset" over the option registry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmdInt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

// Replaces the output or error stream's file by the named one ("-" and the
// empty name mean standard output); fallback is used when it cannot be
// opened.
void replace_stream(MarvoEnv_ptr env, const std::string& value, bool error_stream) {
  const char* name = value.empty() ? "-" : value.c_str();
  std::FILE* file = Cmd_FileOpen(env, name, "w", nullptr, false);
  if (file == nullptr) file = error_stream ? stderr : stdout;
  setvbuf(file, nullptr, _IOLBF, BUFSIZ);
  if (error_stream) {
    StreamMgr_set_error_stream(MarvoEnv_get_stream_mgr(env), file);
  } else {
    StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), file);
  }
}

void set_history_file(MarvoEnv_ptr env, const std::string& value) {
  if (marvo_historyFile != nullptr) {
    if (marvo_historyFile != stdout && marvo_historyFile != stderr) std::fclose(marvo_historyFile);
    marvo_historyFile = nullptr;
  }
  if (!value.empty()) marvo_historyFile = Cmd_FileOpen(env, value.c_str(), "w", nullptr, false);
}

int usage_set(MarvoEnv_ptr env) {
  std::fprintf(cmd_out(env), "usage: set [-h] [name [value]]\n");
  std::fprintf(cmd_err(env), "   -h \t\tPrints the command usage.\n");
  return 1;
}

// Vetoes changes of input_file while a model is loaded.
bool opt_input_file_trigger(OptsHandler_ptr, const char*, const char*, Trigger_Action action, void* arg) {
  auto env = static_cast<MarvoEnv_ptr>(arg);
  if (action == ACTION_SET && cmps != nullptr && cmp_struct_get_read_model(cmps)) {
    std::FILE* out = cmd_out(env);
    std::fprintf(out, "***** Warning: a model is already loaded -- input_file not changed.\n");
    std::fprintf(out, "***** The model should be reset (e.g., using command \"reset\")\n");
    std::fprintf(out, "***** before the input_file can be changed.\n");
    return false;
  }
  return true;
}

int set_variable(MarvoEnv_ptr env, OptsHandler_ptr opts, const std::string& name, const std::string& value,
                 bool has_value) {
  std::FILE* out = cmd_out(env);
  std::FILE* err = cmd_err(env);
  if (name == "marvo_stdout") replace_stream(env, value, false);
  if (name == "marvo_stderr") replace_stream(env, value, true);
  if (name == "history") set_history_file(env, value);

  if (!OptsHandler_is_option_registered(opts, name.c_str())) {
    std::fprintf(cmd_out(env), "Defining new environment variable \"%s\"\n", name.c_str());
    const std::string stored = has_value ? value : "1";
    if (!OptsHandler_register_user_option(opts, name.c_str(), stored.c_str())) {
      std::fprintf(err, "Some error occurred while registering option \"%s\"\n", name.c_str());
      return 1;
    }
    return 0;
  }
  if (!OptsHandler_is_option_public(opts, name.c_str())) {
    std::fprintf(err, "Option \"%s\" is private. Cannot set value for \"%s\"\n", name.c_str(), name.c_str());
    return 1;
  }
  if (!has_value) {
    if (OptsHandler_is_bool_option(opts, name.c_str())) {
      OptsHandler_set_bool_option_value(opts, name.c_str(), true);
      return 0;
    }
    std::fprintf(err, "Please provide a value for option \"%s\"\n", name.c_str());
    return 1;
  }
  if (OptsHandler_set_option_value(opts, name.c_str(), value.c_str())) return 0;
  if (OptsHandler_is_enum_option(opts, name.c_str()) || OptsHandler_is_bool_option(opts, name.c_str())) {
    char** values = nullptr;
    int count = 0;
    OptsHandler_get_enum_option_values(opts, name.c_str(), &values, &count);
    std::fprintf(err, "Possible values are: \"");
    for (int i = 0; i < count; ++i) {
      std::fprintf(err, i == 0 ? "%s" : " %s", values[i]);
      MMfree(values[i]);
    }
    MMfree(values);
    std::fprintf(err, "\"\n");
  } else if (OptsHandler_is_int_option(opts, name.c_str()) && opt_get_integer(opts, value.c_str()) == OPTS_ERROR_CODE) {
    // An integer its check refused has said why.
    std::fprintf(err, "The option requires an integer argument\n");
  }
  std::fprintf(err, "Cannot assign value \"%s\" to option \"%s\"\n", value.c_str(), name.c_str());
  (void)out;
  return 1;
}

int CommandSetVariable(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1) return usage_set(env);
  const int args = argc - st.optind;
  if (args > 2) return usage_set(env);
  OptsHandler_ptr opts = cmd_opts(env);
  if (args == 0) {
    OptsHandler_print_all_options(opts, cmd_out(env), false);
    return 0;
  }
  const std::string name = argv[st.optind];
  const std::string value = args == 2 ? argv[st.optind + 1] : "";
  // The trigger is attached for this command only.
  OptsHandler_add_option_trigger(opts, OPT_INPUT_FILE, opt_input_file_trigger, env);
  struct Detach {
    OptsHandler_ptr opts;
    ~Detach() { OptsHandler_remove_option_trigger(opts, OPT_INPUT_FILE, opt_input_file_trigger); }
  } detach{opts};
  return set_variable(env, opts, name, value, args == 2);
}

int CommandUnsetVariable(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || argc - st.optind < 1) {
    std::fprintf(cmd_err(env), "usage: unset [-h] variables \n");
    std::fprintf(cmd_err(env), "   -h \t\tPrints the command usage.\n");
    return 1;
  }
  OptsHandler_ptr opts = cmd_opts(env);
  for (int i = st.optind; i < argc; ++i) {
    const char* name = argv[i];
    if (!OptsHandler_is_option_registered(opts, name)) {
      std::fprintf(cmd_err(env), "Warning: Option \"%s\" is not registered\n", name);
      continue;
    }
    if (OptsHandler_is_user_option(opts, name)) {
      OptsHandler_unregister_option(opts, name);
    } else if (OptsHandler_is_bool_option(opts, name)) {
      OptsHandler_set_bool_option_value(opts, name, false);
    } else {
      OptsHandler_reset_option_value(opts, name);
    }
  }
  return 0;
}

}  // namespace

void Opt_Cmd_init(MarvoEnv_ptr env) {
  Cmd_CommandAdd(env, "set", CommandSetVariable, 0, true);
  Cmd_CommandAdd(env, "unset", CommandUnsetVariable, 0, true);
}
