#include "checker/core/opt/opt.h"

#include <regex.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/bdd/bdd.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"

namespace {

MarvoEnv_ptr env_of(void* arg) { return static_cast<MarvoEnv_ptr>(arg); }

// The environment's error stream; the process's while there is none (an
// option copied into another registry runs its check without environment).
std::FILE* err_stream(MarvoEnv_ptr env) {
  if (env != nullptr) {
    auto streams = MarvoEnv_get_stream_mgr(env);
    if (streams != nullptr) return StreamMgr_get_error_stream(streams);
  }
  return stderr;
}

bool same_text(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// ---- Checks and get functions -----------------------------------------------

bool opt_check_word_format(OptsHandler_ptr opts, const char* value, void* arg) {
  const int format = opt_get_integer(opts, value);
  if (format == OPTS_ERROR_CODE) return false;
  if (format == 2 || format == 8 || format == 10 || format == 16) return true;
  std::fprintf(err_stream(env_of(arg)), "Valid values are 2, 8, 10 and 16.\n");
  return false;
}

bool opt_check_shown_states(OptsHandler_ptr opts, const char* value, void* arg) {
  const int states = opt_get_integer(opts, value);
  if (states == OPTS_ERROR_CODE) return false;
  if (states >= 1 && states <= OPT_MAX_SHOWN_STATES) return true;
  std::fprintf(err_stream(env_of(arg)), "Number must be 1 <= n <= %d\n", OPT_MAX_SHOWN_STATES);
  return false;
}

Option_ptr opt_get_integer_value(OptsHandler_ptr opts, const char* value, void*) {
  return reinterpret_cast<Option_ptr>(static_cast<intptr_t>(opt_get_integer(opts, value)));
}

bool opt_check_sat_solver(OptsHandler_ptr, const char* value, void* arg) {
  if (Sat_NormalizeSatSolverName(value) != nullptr) return true;
  Sat_PrintAvailableSolvers(err_stream(env_of(arg)));
  return false;
}

Option_ptr opt_get_sat_solver(OptsHandler_ptr, const char* value, void*) {
  const char* name = Sat_NormalizeSatSolverName(value);
  if (name == nullptr) return OPTS_VALUE_ERROR;
  return const_cast<char*>(name);
}

// ---- Triggers ---------------------------------------------------------------

bool opt_pp_path_trigger(OptsHandler_ptr opts, const char*, const char* value, Trigger_Action action, void* arg) {
  MarvoEnv_ptr env = env_of(arg);
  if (action == ACTION_SET && value != nullptr) {
    std::string dir(std::strlen(value) + 1, '\0');
    Utils_StripPathNoFilenameNoExtension(value, dir.data());
    dir.resize(std::strlen(dir.c_str()));
    // A bare file name lives in the current directory.
    if (dir.empty()) dir.assign(1, '.');
    if (!Utils_file_exists_in_directory(Utils_StripPath(value), dir.c_str())) {
      auto errmgr = MarvoEnv_get_error_mgr(env);
      if (errmgr != nullptr) {
        ErrorMgr_error_set_preprocessor(errmgr, value, true);
      } else {
        std::fprintf(err_stream(env), "Preprocessor file %s does not exist.\n", value);
      }
    }
  } else if (action == ACTION_RESET && value != nullptr && get_verbose_level(opts) > 0) {
    std::fprintf(err_stream(env), "User specified %s preprocessor removed.\n", value);
  }
  return true;
}

bool opt_script_file_trigger(OptsHandler_ptr opts, const char*, const char*, Trigger_Action, void*) {
  unset_batch(opts);
  return true;
}

// Affinity is on exactly while no cluster order file is named. A reset
// follows the value the option is about to take, its default.
bool opt_trans_order_file_trigger(OptsHandler_ptr opts, const char* name, const char* value, Trigger_Action action,
                                  void*) {
  const char* next = value;
  if (action == ACTION_RESET) {
    next = OptsHandler_get_string_option_default_value(opts, name);
  } else if (action != ACTION_SET) {
    return true;
  }
  OptsHandler_set_bool_option_value(opts, OPT_AFFINITY, next == nullptr);
  return true;
}

bool opt_trace_plugin_trigger(OptsHandler_ptr opts, const char*, const char* value, Trigger_Action action, void* arg) {
  if (action != ACTION_SET) return true;
  // Before the trace package is up there is no plugin to check against;
  // the manager takes the option's value when it is created.
  auto traces = MarvoEnv_get_trace_mgr(env_of(arg));
  if (traces == nullptr) return true;
  return TracePkg_set_default_trace_plugin(traces, opt_get_integer(opts, value));
}

bool opt_run_cpp_trigger(OptsHandler_ptr, const char*, const char*, Trigger_Action action, void* arg) {
  if (action == ACTION_GET) return true;
  std::FILE* err = err_stream(env_of(arg));
  std::fprintf(err, "Error: the \"%s\" option is no longer supported", OPT_RUN_CPP);
  std::fprintf(err, " - use \"%s cpp\" instead.\n", OPT_PP_LIST);
  return false;
}

bool opt_pp_list_trigger(OptsHandler_ptr opts, const char*, const char* value, Trigger_Action action, void* arg) {
  if (action == ACTION_GET || value == nullptr) return true;
  MarvoEnv_ptr env = env_of(arg);
  // Equal after normalising the blanks: nothing was left out.
  char* kept = remove_non_existant_pps(opts, value, env);
  std::string given;
  for (const char* p = value; *p != '\0';) {
    const std::size_t skip = std::strspn(p, " \t\n\r");
    p += skip;
    const std::size_t len = std::strcspn(p, " \t\n\r");
    if (len == 0) break;
    if (!given.empty()) given += ' ';
    given.append(p, len);
    p += len;
  }
  const bool ok = given == kept;
  MMfree(kept);
  if (!ok) std::fprintf(err_stream(env), "Some of the specified preprocessors does not exist\n");
  return ok;
}

bool opt_set_reachable_states_trigger(OptsHandler_ptr opts, const char* name, const char* value, Trigger_Action action,
                                      void*) {
  if (action == ACTION_GET) return true;
  const bool v = same_text(value, OPTS_TRUE_VALUE);
  OptsHandler_set_bool_option_value(opts, OPT_USE_REACHABLE_STATES, v);
  if (std::strcmp(name, OPT_PRINT_REACHABLE) == 0) {
    OptsHandler_set_bool_option_value(opts, OPT_FORWARD_SEARCH, v);
  }
  return true;
}

// Setting the option to 1 enables automatic reordering, setting it to 0 or
// resetting it disables it.
bool opt_dynamic_reorder_trigger(OptsHandler_ptr opts, const char*, const char* value, Trigger_Action action,
                                 void* arg) {
  if (action == ACTION_GET) return true;
  DDMgr_ptr dd = MarvoEnv_get_dd_mgr(env_of(arg));
  if (dd == nullptr) return true;
  if (action == ACTION_SET && same_text(value, OPTS_TRUE_VALUE)) {
    dd_autodyn_enable(dd, get_reorder_method(opts));
  } else {
    dd_autodyn_disable(dd);
  }
  return true;
}

bool opt_reorder_method_trigger(OptsHandler_ptr opts, const char*, const char* value, Trigger_Action action,
                                void* arg) {
  if (action != ACTION_SET) return true;
  DDMgr_ptr dd = MarvoEnv_get_dd_mgr(env_of(arg));
  if (dd == nullptr) return true;
  dd_autodyn_enable(dd, StringConvertToDynOrderType(value));
  if (!opt_dynamic_reorder(opts)) dd_autodyn_disable(dd);
  return true;
}

// Compiled exactly as the trace printer compiles it.
bool opt_traces_regexp_trigger(OptsHandler_ptr, const char*, const char* value, Trigger_Action action, void* arg) {
  if (action != ACTION_SET || value == nullptr) return true;
  regex_t re;
  const int status = regcomp(&re, value, REG_EXTENDED | REG_NOSUB);
  if (status == 0) {
    regfree(&re);
    return true;
  }
  char message[256];
  regerror(status, &re, message, sizeof message);
  std::fprintf(err_stream(env_of(arg)), "Error: could not parse '%s' (%s)\n", value, message);
  return false;
}

bool opt_rbc_inlining_lazy_trigger(OptsHandler_ptr, const char*, const char*, Trigger_Action action, void* arg) {
  if (action != ACTION_SET) return true;
  std::fprintf(err_stream(env_of(arg)), "Warning: setting of variable rbc_inlining_lazyis not currently allowed\n");
  return false;
}

// ---- Registration -------------------------------------------------------------

const Opts_EnumRec kReorderMethods[] = {{"random", 2},
                                        {"random_pivot", 3},
                                        {"sift", 4},
                                        {"group_sift", 14},
                                        {"sift_converge", 5},
                                        {"symmetry_sift", 6},
                                        {"symmetry_sift_converge", 7},
                                        {"window2", 8},
                                        {"window3", 9},
                                        {"window4", 10},
                                        {"window2_converge", 11},
                                        {"window3_converge", 12},
                                        {"window4_converge", 13},
                                        {"group_sift_converge", 15},
                                        {"annealing", 16},
                                        {"genetic", 17},
                                        {"exact", 21},
                                        {"linear", 18},
                                        {"linear_converge", 19},
                                        {"same", 0}};
const Opts_EnumRec kPartitionMethods[] = {{"Monolithic", 0}, {"Threshold", 1}, {"Iwls95CP", 2}};
const Opts_EnumRec kPropPrintMethods[] = {{"name", 3}, {"index", 2}, {"truncated", 1}, {"formula", 0}};
const Opts_EnumRec kVarsOrderTypes[] = {{"inputs_before", 0},    {"inputs_after", 1},    {"topological", 2},
                                        {"inputs_before_bi", 3}, {"inputs_after_bi", 4}, {"topological_bi", 5}};
const Opts_EnumRec kStaticOrderHeuristics[] = {{"basic", 1}, {"none", 0}};
const Opts_EnumRec kRbc2CnfAlgorithms[] = {{"sheridan", 2}, {"tseitin", 1}};
const Opts_EnumRec kInvarStrategies[] = {{"forward", 0}, {"backward", 1}, {"forward-backward", 2}, {"bdd-bmc", 3}};
const Opts_EnumRec kInvarFbHeuristics[] = {{"zigzag", 0}, {"smallest", 1}};
const Opts_EnumRec kInvarBddBmcHeuristics[] = {{"steps", 0}, {"size", 1}};
const Opts_EnumRec kJusticeEmptiness[] = {{"EL_bwd", 0}, {"EL_fwd", 1}};

template <std::size_t N>
void reg_enum(OptsHandler_ptr opts, const char* name, const char* def, const Opts_EnumRec (&v)[N], bool is_public) {
  OptsHandler_register_enum_option(opts, name, def, v, static_cast<int>(N), is_public);
}

void reg_bool(OptsHandler_ptr opts, const char* name, bool def, bool is_public) {
  OptsHandler_register_bool_option(opts, name, def, is_public);
}

void reg_text(OptsHandler_ptr opts, const char* name, const char* def, bool is_public) {
  OptsHandler_register_generic_option(opts, name, def, is_public);
}

void reg_int(OptsHandler_ptr opts, const char* name, int def, bool is_public) {
  OptsHandler_register_int_option(opts, name, def, is_public);
}

void trigger(OptsHandler_ptr opts, const char* name, Opts_TriggerFnType fn, MarvoEnv_ptr env) {
  OptsHandler_add_option_trigger(opts, name, fn, env);
}

const char* enum_name(const Opts_EnumRec* values, std::size_t count, int code) {
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i].e == code) return values[i].v;
  }
  error_unreachable_code();
}

template <std::size_t N>
const char* enum_name(const Opts_EnumRec (&values)[N], int code) {
  return enum_name(values, N, code);
}

}  // namespace

int opt_get_integer(OptsHandler_ptr, const char* text) {
  if (text == nullptr || text[0] == '\0') return OPTS_ERROR_CODE;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return OPTS_ERROR_CODE;
  return static_cast<int>(v);
}

char* remove_non_existant_pps(OptsHandler_ptr opts, const char* text, MarvoEnv_ptr env) {
  std::string kept;
  const char* open_path = OptsHandler_get_string_option_value(opts, OPT_OPEN_PATH);
  const char* path = std::getenv("PATH");
  for (const char* p = text != nullptr ? text : ""; *p != '\0';) {
    p += std::strspn(p, " \t\n\r");
    const std::size_t len = std::strcspn(p, " \t\n\r");
    if (len == 0) break;
    const std::string name(p, len);
    p += len;
    const char* file = get_preprocessor_filename(env, name.c_str());
    if (file == nullptr) continue;
    const bool found = Utils_file_exists(file) ||
                       (open_path != nullptr && Utils_file_exists_in_paths(file, open_path, ":;")) ||
                       (path != nullptr && Utils_file_exists_in_paths(file, path, ":;"));
    if (!found) continue;
    if (!kept.empty()) kept += ' ';
    kept += name;
  }
  return util_strsav(kept.c_str());
}

OptsHandler_ptr OptsHandler_get_instance(MarvoEnv_ptr env) { return MarvoEnv_get_opts_handler(env); }

void Opt_Pkg_init(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_create();
  MarvoEnv_set_value(env, ENV_OPTS_HANDLER, opts);

  char* library = CInit_MarvoObtainLibrary();
  const std::string open_path = std::string(".:") + (library != nullptr ? library : "");
  MMfree(library);
  reg_text(opts, OPT_OPEN_PATH, open_path.c_str(), true);
  reg_text(opts, OPT_PROGRAM_NAME, "Marvo", false);
  reg_text(opts, OPT_PROGRAM_PATH, nullptr, false);
  reg_text(opts, OPT_INPUT_FILE, nullptr, true);
  reg_text(opts, OPT_PP_CPP_PATH, nullptr, true);
  trigger(opts, OPT_PP_CPP_PATH, opt_pp_path_trigger, env);
  reg_text(opts, OPT_PP_M4_PATH, nullptr, true);
  trigger(opts, OPT_PP_M4_PATH, opt_pp_path_trigger, env);
  init_preprocessors(env);

  reg_text(opts, OPT_SCRIPT_FILE, nullptr, false);
  trigger(opts, OPT_SCRIPT_FILE, opt_script_file_trigger, env);
  reg_bool(opts, OPT_QUIET_MODE, false, false);
  reg_text(opts, OPT_INPUT_ORDER_FILE, nullptr, true);
  reg_text(opts, OPT_OUTPUT_ORDER_FILE, OPT_DEFAULT_ORDER_FILE, true);
  reg_text(opts, OPT_TRANS_ORDER_FILE, nullptr, true);
  trigger(opts, OPT_TRANS_ORDER_FILE, opt_trans_order_file_trigger, env);
  reg_text(opts, OPT_OUTPUT_FLATTEN_MODEL_FILE, nullptr, true);
  reg_text(opts, OPT_OUTPUT_BOOLEAN_MODEL_FILE, nullptr, true);
  OptsHandler_register_option(opts, OPT_OUTPUT_WORD_FORMAT, "10", opt_check_word_format, opt_get_integer_value, true,
                              INTEGER_OPTION, env);
  reg_bool(opts, OPT_BACKWARD_COMPATIBILITY, false, true);
  reg_bool(opts, OPT_TYPE_CHECKING_WARNING_ON, true, true);
  reg_int(opts, OPT_VERBOSE_LEVEL, 0, true);
  reg_int(opts, OPT_DEFAULT_TRACE_PLUGIN, 0, true);
  trigger(opts, OPT_DEFAULT_TRACE_PLUGIN, opt_trace_plugin_trigger, env);
  reg_text(opts, OPT_RUN_CPP, "", false);
  trigger(opts, OPT_RUN_CPP, opt_run_cpp_trigger, env);
  reg_text(opts, OPT_PP_LIST, "", true);
  trigger(opts, OPT_PP_LIST, opt_pp_list_trigger, env);
  OptsHandler_register_option(opts, OPT_SHOWN_STATES, "25", opt_check_shown_states, opt_get_integer_value, true,
                              INTEGER_OPTION, env);
  reg_bool(opts, OPT_CHECK_FSM, false, true);
  reg_bool(opts, OPT_IGNORE_SPEC, false, false);
  reg_bool(opts, OPT_IGNORE_COMPUTE, false, false);
  reg_bool(opts, OPT_IGNORE_LTLSPEC, false, false);
  reg_bool(opts, OPT_IGNORE_PSLSPEC, false, false);
  reg_bool(opts, OPT_IGNORE_INVAR, false, false);
  reg_bool(opts, OPT_FORWARD_SEARCH, true, true);
  trigger(opts, OPT_FORWARD_SEARCH, opt_set_reachable_states_trigger, env);
  reg_bool(opts, OPT_LTL_TABLEAU_FORWARD_SEARCH, false, true);
  reg_bool(opts, OPT_USE_REACHABLE_STATES, true, false);
  reg_bool(opts, OPT_PRINT_REACHABLE, false, false);
  trigger(opts, OPT_PRINT_REACHABLE, opt_set_reachable_states_trigger, env);
  reg_bool(opts, OPT_ENABLE_REORDER, false, false);
  trigger(opts, OPT_ENABLE_REORDER, opt_dynamic_reorder_trigger, env);
  reg_enum(opts, OPT_REORDER_METHOD, "sift", kReorderMethods, true);
  trigger(opts, OPT_REORDER_METHOD, opt_reorder_method_trigger, env);
  reg_bool(opts, OPT_DYNAMIC_REORDER, false, true);
  trigger(opts, OPT_DYNAMIC_REORDER, opt_dynamic_reorder_trigger, env);
  reg_bool(opts, OPT_ENABLE_SEXP2BDD_CACHING, true, true);
  reg_bool(opts, OPT_BATCH, true, false);
  reg_enum(opts, OPT_PARTITION_METHOD, "Threshold", kPartitionMethods, true);
  reg_int(opts, OPT_CONJ_PART_THRESHOLD, 1000, true);
  reg_int(opts, OPT_IMAGE_CLUSTER_SIZE, 1000, true);
  reg_bool(opts, OPT_IWLS95_PREORDER, false, true);
  reg_bool(opts, OPT_AFFINITY, true, true);
  reg_bool(opts, OPT_APPEND_CLUSTERS, true, false);
  reg_bool(opts, OPT_IGNORE_INIT_FILE, false, true);
  reg_bool(opts, OPT_AG_ONLY_SEARCH, false, true);
  reg_bool(opts, OPT_CONE_OF_INFLUENCE, false, true);
  reg_bool(opts, OPT_LIST_PROPERTIES, false, false);
  reg_enum(opts, OPT_PROP_PRINT_METHOD, "formula", kPropPrintMethods, true);
  reg_int(opts, OPT_PROP_NO, -1, false);
  reg_bool(opts, OPT_USE_FAIR_STATES, true, false);
  reg_bool(opts, OPT_COUNTER_EXAMPLES, true, true);
  reg_text(opts, OPT_TRACES_HIDING_PREFIX, "__", true);
  reg_bool(opts, OPT_BDD_ENCODE_WORD_BITS, true, false);
  reg_text(opts, OPT_TRACES_REGEXP, nullptr, true);
  trigger(opts, OPT_TRACES_REGEXP, opt_traces_regexp_trigger, env);
  reg_bool(opts, OPT_ON_FAILURE_SCRIPT_QUITS, false, true);
  reg_bool(opts, OPT_WRITE_ORDER_DUMPS_BITS, true, true);
  reg_bool(opts, OPT_USE_ANSI_C_DIV_OP, true, false);
  reg_enum(opts, OPT_VARS_ORDER_TYPE, "inputs_before_bi", kVarsOrderTypes, true);
  reg_enum(opts, OPT_BDD_STATIC_ORDER_HEURISTICS, "basic", kStaticOrderHeuristics, true);
  reg_bool(opts, OPT_SYMB_INLINING, false, true);
  reg_enum(opts, OPT_RBC_RBC2CNF_ALGORITHM, "sheridan", kRbc2CnfAlgorithms, true);
  reg_bool(opts, OPT_RBC_INLINING, true, true);
  reg_bool(opts, OPT_RBC_INLINING_LAZY, false, false);
  trigger(opts, OPT_RBC_INLINING_LAZY, opt_rbc_inlining_lazy_trigger, env);
  OptsHandler_register_option(opts, OPT_SAT_SOLVER, "TinSat", opt_check_sat_solver, opt_get_sat_solver, true,
                              GENERIC_OPTION, env);
  reg_bool(opts, OPT_SHOW_DEFINES_IN_TRACES, true, true);
  reg_bool(opts, OPT_SHOW_DEFINES_WITH_NEXT, true, true);
  reg_enum(opts, OPT_CHECK_INVAR_STRATEGY, "forward", kInvarStrategies, true);
  reg_enum(opts, OPT_CHECK_INVAR_FB_HEURISTIC, "zigzag", kInvarFbHeuristics, true);
  reg_enum(opts, OPT_CHECK_INVAR_BDDBMC_HEURISTIC, "steps", kInvarBddBmcHeuristics, true);
  reg_int(opts, OPT_CHECK_INVAR_BDDBMC_THRESHOLD, 10, true);
  reg_bool(opts, OPT_DAGGIFIER_ENABLED, true, true);
  reg_int(opts, OPT_DAGGIFIER_COUNTER_THRESHOLD, 3, true);
  reg_int(opts, OPT_DAGGIFIER_DEPTH_THRESHOLD, 2, true);
  reg_bool(opts, OPT_DAGGIFIER_STATISTICS, false, true);
  reg_enum(opts, OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM, "EL_bwd", kJusticeEmptiness, true);
  reg_bool(opts, OPT_USE_COI_SIZE_SORTING, true, true);
  reg_bool(opts, OPT_DISABLE_SYNTACTIC_CHECKS, false, true);
  reg_bool(opts, OPT_KEEP_SINGLE_VALUE_VARS, false, true);
  reg_int(opts, OPT_DEFAULT_SIMULATION_STEPS, 10, true);
  reg_bool(opts, OPT_LTL2DUZ_SINGLE_JUSTICE, false, true);
  reg_bool(opts, OPT_BOOLCONV_USES_PREDNORM, false, true);
  reg_bool(opts, OPT_EXPAND_WORDARRAYS, false, true);
}

void Opt_Pkg_deinit(MarvoEnv_ptr env) {
  quit_preprocessors(env);
  auto opts = static_cast<OptsHandler_ptr>(MarvoEnv_remove_value(env, ENV_OPTS_HANDLER));
  OptsHandler_destroy(opts);
}

// ---- Accessors ----------------------------------------------------------------

#define OPT_DEFINE_BOOL(set, unset, get, option)                                               \
  void set(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, option, true); }    \
  void unset(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, option, false); } \
  bool get(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, option); }

#define OPT_DEFINE_TEXT(set, reset, get, option)                                                           \
  void set(OptsHandler_ptr opts, const char* value) { OptsHandler_set_option_value(opts, option, value); } \
  void reset(OptsHandler_ptr opts) { OptsHandler_reset_option_value(opts, option); }                       \
  const char* get(OptsHandler_ptr opts) { return OptsHandler_get_string_option_value(opts, option); }

#define OPT_DEFINE_INT_SET_GET(set, get, option)                                                       \
  void set(OptsHandler_ptr opts, int value) { OptsHandler_set_int_option_value(opts, option, value); } \
  int get(OptsHandler_ptr opts) { return OptsHandler_get_int_option_value(opts, option); }

#define OPT_DEFINE_RESET(reset, option) \
  void reset(OptsHandler_ptr opts) { OptsHandler_reset_option_value(opts, option); }

OPT_DEFINE_TEXT(set_pgm_name, reset_pgm_name, get_pgm_name, OPT_PROGRAM_NAME)
OPT_DEFINE_TEXT(set_script_file, reset_script_file, get_script_file, OPT_SCRIPT_FILE)
OPT_DEFINE_TEXT(set_pgm_path, reset_pgm_path, get_pgm_path, OPT_PROGRAM_PATH)
OPT_DEFINE_TEXT(set_input_file, reset_input_file, get_input_file, OPT_INPUT_FILE)
OPT_DEFINE_TEXT(set_input_order_file, reset_input_order_file, get_input_order_file, OPT_INPUT_ORDER_FILE)
OPT_DEFINE_TEXT(set_output_order_file, reset_output_order_file, get_output_order_file, OPT_OUTPUT_ORDER_FILE)
OPT_DEFINE_TEXT(set_trans_order_file, reset_trans_order_file, get_trans_order_file, OPT_TRANS_ORDER_FILE)
OPT_DEFINE_TEXT(set_output_flatten_model_file, reset_output_flatten_model_file, get_output_flatten_model_file,
                OPT_OUTPUT_FLATTEN_MODEL_FILE)
OPT_DEFINE_TEXT(set_output_boolean_model_file, reset_output_boolean_model_file, get_output_boolean_model_file,
                OPT_OUTPUT_BOOLEAN_MODEL_FILE)
OPT_DEFINE_TEXT(set_pp_cpp_path, reset_pp_cpp_path, get_pp_cpp_path, OPT_PP_CPP_PATH)
OPT_DEFINE_TEXT(set_pp_m4_path, reset_pp_m4_path, get_pp_m4_path, OPT_PP_M4_PATH)

bool is_default_order_file(OptsHandler_ptr opts) {
  return same_text(get_output_order_file(opts), OPT_DEFAULT_ORDER_FILE);
}

bool opt_trans_order_file(OptsHandler_ptr opts) { return get_trans_order_file(opts) != nullptr; }

OPT_DEFINE_INT_SET_GET(set_output_word_format, get_output_word_format, OPT_OUTPUT_WORD_FORMAT)

OPT_DEFINE_BOOL(set_backward_comp, unset_backward_comp, opt_backward_comp, OPT_BACKWARD_COMPATIBILITY)
OPT_DEFINE_BOOL(set_type_checking_warning_on, unset_type_checking_warning_on, opt_type_checking_warning_on,
                OPT_TYPE_CHECKING_WARNING_ON)

OPT_DEFINE_INT_SET_GET(set_verbose_level, get_verbose_level, OPT_VERBOSE_LEVEL)
bool opt_verbose_level_eq(OptsHandler_ptr opts, int level) { return get_verbose_level(opts) == level; }
bool opt_verbose_level_gt(OptsHandler_ptr opts, int level) { return get_verbose_level(opts) > level; }
bool opt_verbose_level_ge(OptsHandler_ptr opts, int level) { return get_verbose_level(opts) >= level; }
bool opt_verbose_level_lt(OptsHandler_ptr opts, int level) { return get_verbose_level(opts) < level; }
bool opt_verbose_level_le(OptsHandler_ptr opts, int level) { return get_verbose_level(opts) <= level; }

void set_pp_list(OptsHandler_ptr opts, const char* text, MarvoEnv_ptr env) {
  char* kept = remove_non_existant_pps(opts, text, env);
  OptsHandler_set_option_value(opts, OPT_PP_LIST, kept);
  MMfree(kept);
}
const char* get_pp_list(OptsHandler_ptr opts) { return OptsHandler_get_string_option_value(opts, OPT_PP_LIST); }

OPT_DEFINE_INT_SET_GET(set_shown_states_level, opt_shown_states_level, OPT_SHOWN_STATES)

OPT_DEFINE_BOOL(set_ignore_spec, unset_ignore_spec, opt_ignore_spec, OPT_IGNORE_SPEC)
OPT_DEFINE_BOOL(set_ignore_compute, unset_ignore_compute, opt_ignore_compute, OPT_IGNORE_COMPUTE)
OPT_DEFINE_BOOL(set_ignore_ltlspec, unset_ignore_ltlspec, opt_ignore_ltlspec, OPT_IGNORE_LTLSPEC)
OPT_DEFINE_BOOL(set_ignore_pslspec, unset_ignore_pslspec, opt_ignore_pslspec, OPT_IGNORE_PSLSPEC)
OPT_DEFINE_BOOL(set_ignore_invar, unset_ignore_invar, opt_ignore_invar, OPT_IGNORE_INVAR)
OPT_DEFINE_BOOL(set_check_fsm, unset_check_fsm, opt_check_fsm, OPT_CHECK_FSM)
OPT_DEFINE_BOOL(set_forward_search, unset_forward_search, opt_forward_search, OPT_FORWARD_SEARCH)
OPT_DEFINE_BOOL(set_ltl_tableau_forward_search, unset_ltl_tableau_forward_search, opt_ltl_tableau_forward_search,
                OPT_LTL_TABLEAU_FORWARD_SEARCH)
OPT_DEFINE_BOOL(set_print_reachable, unset_print_reachable, opt_print_reachable, OPT_PRINT_REACHABLE)
OPT_DEFINE_BOOL(set_enable_sexp2bdd_caching, unset_enable_sexp2bdd_caching, opt_enable_sexp2bdd_caching,
                OPT_ENABLE_SEXP2BDD_CACHING)
OPT_DEFINE_BOOL(set_batch, unset_batch, opt_batch, OPT_BATCH)
OPT_DEFINE_BOOL(set_ignore_init_file, unset_ignore_init_file, opt_ignore_init_file, OPT_IGNORE_INIT_FILE)
OPT_DEFINE_BOOL(set_list_properties, unset_list_properties, opt_list_properties, OPT_LIST_PROPERTIES)
OPT_DEFINE_BOOL(set_counter_examples, unset_counter_examples, opt_counter_examples, OPT_COUNTER_EXAMPLES)
OPT_DEFINE_BOOL(set_on_failure_script_quits, unset_on_failure_script_quits, opt_on_failure_script_quits,
                OPT_ON_FAILURE_SCRIPT_QUITS)
OPT_DEFINE_BOOL(set_write_order_dumps_bits, unset_write_order_dumps_bits, opt_write_order_dumps_bits,
                OPT_WRITE_ORDER_DUMPS_BITS)
OPT_DEFINE_BOOL(set_use_fair_states, unset_use_fair_states, opt_use_fair_states, OPT_USE_FAIR_STATES)
OPT_DEFINE_BOOL(set_use_reachable_states, unset_use_reachable_states, opt_use_reachable_states,
                OPT_USE_REACHABLE_STATES)
OPT_DEFINE_BOOL(set_rbc_inlining, unset_rbc_inlining, opt_rbc_inlining, OPT_RBC_INLINING)
OPT_DEFINE_BOOL(set_rbc_inlining_lazy, unset_rbc_inlining_lazy, opt_rbc_inlining_lazy, OPT_RBC_INLINING_LAZY)
OPT_DEFINE_BOOL(set_use_coi_size_sorting, unset_use_coi_size_sorting, opt_use_coi_size_sorting,
                OPT_USE_COI_SIZE_SORTING)
OPT_DEFINE_BOOL(set_keep_single_value_vars, unset_keep_single_value_vars, opt_keep_single_value_vars,
                OPT_KEEP_SINGLE_VALUE_VARS)
OPT_DEFINE_BOOL(set_reorder, unset_reorder, opt_reorder, OPT_ENABLE_REORDER)
OPT_DEFINE_BOOL(set_dynamic_reorder, unset_dynamic_reorder, opt_dynamic_reorder, OPT_DYNAMIC_REORDER)

void set_reorder_method(OptsHandler_ptr opts, int method) {
  OptsHandler_set_enum_option_value(opts, OPT_REORDER_METHOD, DynOrderTypeConvertToString(method));
}
int get_reorder_method(OptsHandler_ptr opts) { return OptsHandler_get_int_option_value(opts, OPT_REORDER_METHOD); }

void set_partition_method(OptsHandler_ptr opts, int method) {
  OptsHandler_set_enum_option_value(opts, OPT_PARTITION_METHOD, enum_name(kPartitionMethods, method));
}
int get_partition_method(OptsHandler_ptr opts) { return OptsHandler_get_enum_option_value(opts, OPT_PARTITION_METHOD); }
void set_monolithic(OptsHandler_ptr opts) { set_partition_method(opts, 0); }
void set_conj_partitioning(OptsHandler_ptr opts) { set_partition_method(opts, 1); }
void set_iwls95cp_partitioning(OptsHandler_ptr opts) { set_partition_method(opts, 2); }
OPT_DEFINE_RESET(reset_partitioning_method, OPT_PARTITION_METHOD)
bool opt_monolithic(OptsHandler_ptr opts) { return get_partition_method(opts) == 0; }
bool opt_conj_partitioning(OptsHandler_ptr opts) { return get_partition_method(opts) == 1; }
bool opt_iwls95cp_partitioning(OptsHandler_ptr opts) { return get_partition_method(opts) == 2; }
void print_partition_method(std::FILE* file) { std::fprintf(file, "Monolithic, Threshold, Iwls95CP"); }

OPT_DEFINE_INT_SET_GET(set_conj_part_threshold, get_conj_part_threshold, OPT_CONJ_PART_THRESHOLD)
OPT_DEFINE_RESET(reset_conj_part_threshold, OPT_CONJ_PART_THRESHOLD)
OPT_DEFINE_INT_SET_GET(set_image_cluster_size, get_image_cluster_size, OPT_IMAGE_CLUSTER_SIZE)
OPT_DEFINE_RESET(reset_image_cluster_size, OPT_IMAGE_CLUSTER_SIZE)

OPT_DEFINE_BOOL(set_ag_only, unset_ag_only, opt_ag_only, OPT_AG_ONLY_SEARCH)
OPT_DEFINE_BOOL(set_cone_of_influence, unset_cone_of_influence, opt_cone_of_influence, OPT_CONE_OF_INFLUENCE)

void set_prop_print_method(OptsHandler_ptr opts, const char* name) {
  OptsHandler_set_enum_option_value(opts, OPT_PROP_PRINT_METHOD, name);
}
OPT_DEFINE_RESET(reset_prop_print_method, OPT_PROP_PRINT_METHOD)
int get_prop_print_method(OptsHandler_ptr opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_PROP_PRINT_METHOD);
}

OPT_DEFINE_INT_SET_GET(set_prop_no, get_prop_no, OPT_PROP_NO)

void set_sat_solver(OptsHandler_ptr opts, const char* name) {
  OptsHandler_set_option_value(opts, OPT_SAT_SOLVER, name);
}
const char* get_sat_solver(OptsHandler_ptr opts) { return OptsHandler_get_string_option_value(opts, OPT_SAT_SOLVER); }

OPT_DEFINE_INT_SET_GET(set_default_trace_plugin, get_default_trace_plugin, OPT_DEFAULT_TRACE_PLUGIN)

OPT_DEFINE_BOOL(set_iwls95_preorder, unset_iwls95_preorder, opt_iwls95_preorder, OPT_IWLS95_PREORDER)
OPT_DEFINE_BOOL(set_affinity, unset_affinity, opt_affinity, OPT_AFFINITY)
OPT_DEFINE_BOOL(set_append_clusters, unset_append_clusters, opt_append_clusters, OPT_APPEND_CLUSTERS)

void set_traces_hiding_prefix(OptsHandler_ptr opts, const char* prefix) {
  OptsHandler_set_option_value(opts, OPT_TRACES_HIDING_PREFIX, prefix);
}
const char* opt_traces_hiding_prefix(OptsHandler_ptr opts) {
  return OptsHandler_get_string_option_value(opts, OPT_TRACES_HIDING_PREFIX);
}

OPT_DEFINE_BOOL(set_bdd_encoding_word_bits, unset_bdd_encoding_word_bits, opt_bdd_encoding_word_bits,
                OPT_BDD_ENCODE_WORD_BITS)
OPT_DEFINE_RESET(reset_bdd_encoding_word_bits, OPT_BDD_ENCODE_WORD_BITS)

void set_traces_regexp(OptsHandler_ptr opts, const char* regexp) {
  OptsHandler_set_option_value(opts, OPT_TRACES_REGEXP, regexp);
}
const char* opt_traces_regexp(OptsHandler_ptr opts) {
  return OptsHandler_get_string_option_value(opts, OPT_TRACES_REGEXP);
}

void unset_use_ansi_c_div_op(OptsHandler_ptr opts) {
  OptsHandler_set_bool_option_value(opts, OPT_USE_ANSI_C_DIV_OP, false);
}
bool opt_use_ansi_c_div_op(OptsHandler_ptr opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_USE_ANSI_C_DIV_OP);
}

void set_vars_order_type(OptsHandler_ptr opts, int type) {
  OptsHandler_set_enum_option_value(opts, OPT_VARS_ORDER_TYPE, Enc_vars_ord_to_string(type));
}
int get_vars_order_type(OptsHandler_ptr opts) { return OptsHandler_get_enum_option_value(opts, OPT_VARS_ORDER_TYPE); }
void set_bdd_static_order_heuristics(OptsHandler_ptr opts, int value) {
  OptsHandler_set_enum_option_value(opts, OPT_BDD_STATIC_ORDER_HEURISTICS,
                                    Enc_bdd_static_order_heuristics_to_string(value));
}
int get_bdd_static_order_heuristics(OptsHandler_ptr opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_BDD_STATIC_ORDER_HEURISTICS);
}

void set_rbc2cnf_algorithm(OptsHandler_ptr opts, int algorithm) {
  OptsHandler_set_enum_option_value(opts, OPT_RBC_RBC2CNF_ALGORITHM, enum_name(kRbc2CnfAlgorithms, algorithm));
}
OPT_DEFINE_RESET(unset_rbc2cnf_algorithm, OPT_RBC_RBC2CNF_ALGORITHM)
int get_rbc2cnf_algorithm(OptsHandler_ptr opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_RBC_RBC2CNF_ALGORITHM);
}

OPT_DEFINE_BOOL(set_symb_inlining, unset_symb_inlining, opt_symb_inlining, OPT_SYMB_INLINING)
OPT_DEFINE_BOOL(set_show_defines_in_traces, unset_show_defines_in_traces, opt_show_defines_in_traces,
                OPT_SHOW_DEFINES_IN_TRACES)
OPT_DEFINE_BOOL(set_show_defines_with_next, unset_show_defines_with_next, opt_show_defines_with_next,
                OPT_SHOW_DEFINES_WITH_NEXT)

#define OPT_DEFINE_NAMED_ENUM(set, get, as_string, to_string, option, table)                                     \
  const char* to_string(int code) { return enum_name(table, code); }                                             \
  void set(OptsHandler_ptr opts, int code) { OptsHandler_set_enum_option_value(opts, option, to_string(code)); } \
  int get(OptsHandler_ptr opts) { return OptsHandler_get_enum_option_value(opts, option); }                      \
  const char* as_string(OptsHandler_ptr opts) { return to_string(get(opts)); }

OPT_DEFINE_NAMED_ENUM(set_check_invar_strategy, opt_check_invar_strategy, opt_check_invar_strategy_as_string,
                      opt_check_invar_strategy_to_string, OPT_CHECK_INVAR_STRATEGY, kInvarStrategies)
OPT_DEFINE_NAMED_ENUM(set_check_invar_fb_heuristic, opt_check_invar_fb_heuristic,
                      opt_check_invar_fb_heuristic_as_string, opt_check_invar_fb_heuristic_to_string,
                      OPT_CHECK_INVAR_FB_HEURISTIC, kInvarFbHeuristics)
OPT_DEFINE_NAMED_ENUM(set_check_invar_bddbmc_heuristic, opt_check_invar_bddbmc_heuristic,
                      opt_check_invar_bddbmc_heuristic_as_string, opt_check_invar_bddbmc_heuristic_to_string,
                      OPT_CHECK_INVAR_BDDBMC_HEURISTIC, kInvarBddBmcHeuristics)
OPT_DEFINE_INT_SET_GET(set_check_invar_bddbmc_heuristic_threshold, opt_check_invar_bddbmc_heuristic_threshold,
                       OPT_CHECK_INVAR_BDDBMC_THRESHOLD)

OPT_DEFINE_BOOL(opt_enable_daggifier, opt_disable_daggifier, opt_is_daggifier_enabled, OPT_DAGGIFIER_ENABLED)
OPT_DEFINE_INT_SET_GET(opt_set_daggifier_counter_threshold, opt_get_daggifier_counter_threshold,
                       OPT_DAGGIFIER_COUNTER_THRESHOLD)
OPT_DEFINE_INT_SET_GET(opt_set_daggifier_depth_threshold, opt_get_daggifier_depth_threshold,
                       OPT_DAGGIFIER_DEPTH_THRESHOLD)
OPT_DEFINE_BOOL(set_daggifier_statistics, unset_daggifier_statistics, opt_get_daggifier_statistics,
                OPT_DAGGIFIER_STATISTICS)

void set_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts, int algorithm) {
  OptsHandler_set_enum_option_value(opts, OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM,
                                    Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(algorithm));
}
OPT_DEFINE_RESET(reset_oreg_justice_emptiness_bdd_algorithm, OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM)
int get_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM);
}

OPT_DEFINE_BOOL(opt_disable_syntactic_checks, opt_enable_syntactic_checks, opt_syntactic_checks_disabled,
                OPT_DISABLE_SYNTACTIC_CHECKS)
OPT_DEFINE_BOOL(set_quiet_mode, unset_quiet_mode, opt_get_quiet_mode, OPT_QUIET_MODE)

OPT_DEFINE_INT_SET_GET(set_default_simulation_steps, get_default_simulation_steps, OPT_DEFAULT_SIMULATION_STEPS)
OPT_DEFINE_RESET(reset_default_simulation_steps, OPT_DEFAULT_SIMULATION_STEPS)

#define OPT_DEFINE_BOOL_RESET(set, unset, get, option)                                      \
  void set(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, option, true); } \
  OPT_DEFINE_RESET(unset, option)                                                           \
  bool get(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, option); }

OPT_DEFINE_BOOL_RESET(set_ltl2duz_single_justice, unset_ltl2duz_single_justice, opt_ltl2duz_single_justice,
                      OPT_LTL2DUZ_SINGLE_JUSTICE)
OPT_DEFINE_BOOL_RESET(set_boolconv_uses_prednorm, unset_boolconv_uses_prednorm, opt_boolconv_uses_prednorm,
                      OPT_BOOLCONV_USES_PREDNORM)
OPT_DEFINE_BOOL_RESET(set_expand_wordarrays, unset_expand_wordarrays, opt_expand_wordarrays, OPT_EXPAND_WORDARRAYS)
