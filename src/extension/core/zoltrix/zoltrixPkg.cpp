// The SMT package: option registration and accessors, set-up and shutdown
// per environment, and the flag of the global SMT encoding.
#include "extension/core/zoltrix/zoltrixPkg.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/zoltrix/bmc/zoltBmcDump.h"
#include "extension/core/zoltrix/bmc/zoltBmcItp.h"
#include "extension/core/zoltrix/bmc/zoltFair.h"
#include "extension/core/walkers/Transcendental.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/simulate/zoltSimulate.h"

namespace {

// Keeps the state of the SMT package in the environment rather than in globals: settings are
// options of the options handler, and the two flags below say whether the package is set up and
// whether the encoding is built. Zoltrix_init registers the options, restarts the layer counter
// and then brings up the packages it relies on, and Zoltrix_quit takes them down again. The built
// flag has a life of its own: Zoltrix_compile_encode_variables sets it, and quitting clears it
// together with the encoder.
constexpr const char* kNativeWords = "zolt_native_word_support";
constexpr const char* kDumpFormat = "zolt_dump_format";
constexpr const char* kFracAsFloat = "zolt_dump_frac_as_float";
// An option serves as the marker here, so it lives in the options handler. Zoltrix_quit does not
// unregister it, and the options of Zoltrix_init_opt keep their values over a quit and a new init.
constexpr const char* kOptionsDone = "__zolt_options_initialized__";
constexpr const char* kArrayExpand = "zolt_constant_array_expand_type";
constexpr const char* kInitialized = "zoltrix_initialized";
constexpr const char* kBuilt = "env_zolt_is_built";

// The logger indents the next line only after a format that ends the line,
// so the texts are passed as the formats themselves.
#define ZOLTRIX_VLOG(env, text) Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, text)

}  // namespace

void Zoltrix_init_opt(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // The registration test comes first, so the value is read only when the option exists.
  if (OptsHandler_is_option_registered(opts, kOptionsDone) && OptsHandler_get_bool_option_value(opts, kOptionsDone)) {
    return;
  }
  OptsHandler_register_bool_option(opts, kNativeWords, true, true);
  // The numbers are the ones that get_zolt_dump_format returns and set_zolt_dump_format accepts.
  // The 2 in the call below is the length of this table and has to grow with it.
  static const Opts_EnumRec formats[] = {{"smtlib1", 1}, {"smtlib2", 2}};
  OptsHandler_register_enum_option(opts, kDumpFormat, "smtlib2", formats, 2, true);
  OptsHandler_register_bool_option(opts, kFracAsFloat, false, true);
  // Caps of the searches that need not end on infinite-state models.
  OptsHandler_register_int_option(opts, ZOLT_ITP_MAX_ITERATIONS_OPTION, 1000, true);
  OptsHandler_register_int_option(opts, ZOLT_FAIR_MAX_ITERATIONS_OPTION, 1000, true);
  // The marker follows the options above, so a call that finds it set can rely on all of them
  // being registered.
  OptsHandler_register_bool_option(opts, kOptionsDone, true, false);
  Bmc_init_opt(env);
}

// Numbering restarts at 1 whether or not the environment already holds a counter; both init and
// quit call this.
void zolt_enc_reset_det_layers_counter(MarvoEnv_ptr env) {
  MarvoEnv_set_or_replace_value(env, "env_zolt_enc_det_layer_num", NODE_FROM_INT(1));
}

void Zoltrix_init(MarvoEnv_ptr env) {
  if (MarvoEnv_has_flag(env, kInitialized) && MarvoEnv_get_flag(env, kInitialized)) return;
  ZOLTRIX_VLOG(env, "Initializing the Zoltrix package...\n");
  Zoltrix_init_opt(env);
  zolt_enc_reset_det_layers_counter(env);
  zolt_bmc_init(env);
  zolt_simulate_init(env);
  // The flag is set before the steps below, so a call of Zoltrix_init from one of them would
  // return at once.
  MarvoEnv_set_flag(env, kInitialized, true);
  // This option is registered here and not in Zoltrix_init_opt because Zoltrix_quit unregisters
  // it: there, the early return would leave it missing after a second init.
  OptsHandler_register_bool_option(OptsHandler_get_instance(env), kArrayExpand, false, true);
  TranscendentalPrinterPkg_init(env);
  TranscendentalFlattenerPkg_init(env);
  TranscendentalCheckerPkg_init(env);
  TranscendentalDependencyPkg_init(env);
  TranscendentalNormalizerPkg_init(env);
  TranscendentalPredicateNormaliserPkg_init(env);
  TranscendentalPredicateExtractorPkg_init(env);
  TranscendentalWffRewriterPkg_init(env);
}

void Zoltrix_quit(MarvoEnv_ptr env) {
  // Quitting twice, or without an init, does nothing.
  if (!(MarvoEnv_has_flag(env, kInitialized) && MarvoEnv_get_flag(env, kInitialized))) return;
  ZOLTRIX_VLOG(env, "Quitting the Zoltrix package...\n");
  // Each Transcendental package set up in Zoltrix_init has its quit here, three before the encoder
  // goes and five after it. One added there needs a line here as well.
  TranscendentalWffRewriterPkg_quit(env);
  TranscendentalPredicateExtractorPkg_quit(env);
  TranscendentalPredicateNormaliserPkg_quit(env);
  zolt_enc_reset_det_layers_counter(env);
  MarvoEnv_remove_flag(env, kInitialized);
  // Once the encoder is gone, Zoltrix_check_if_model_was_built has to report the model as not
  // built.
  zoltrix_reset_model_built(env);
  // The simulation's formula layer is committed to the global encoder: it
  // leaves before the encoder goes.
  zolt_simulate_quit(env);
  Zolt_quit_encodings(env);
  // The memo of SERE ranges holds nodes of the node manager a reset frees.
  zolt_bmc_quit(env);
  OptsHandler_unregister_option(OptsHandler_get_instance(env), kArrayExpand);
  TranscendentalPrinterPkg_quit(env);
  TranscendentalFlattenerPkg_quit(env);
  TranscendentalDependencyPkg_quit(env);
  TranscendentalCheckerPkg_quit(env);
  TranscendentalNormalizerPkg_quit(env);
}

int Zoltrix_compile_encode_variables(MarvoEnv_ptr env) {
  // An encoder already present is kept. After zoltrix_reset_model_built alone, a call therefore
  // only sets the flag again.
  if (!MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) Zolt_init_zolt_encoding(env);
  MarvoEnv_set_flag(env, kBuilt, true);
  return 0;
}

int Zoltrix_check_if_model_was_built(MarvoEnv_ptr env, std::FILE* err) {
  // An environment that never built the encoding has no flag at all, hence the test for presence
  // before the read.
  if (MarvoEnv_has_flag(env, kBuilt) && MarvoEnv_get_flag(env, kBuilt)) return 0;
  if (err != nullptr) std::fprintf(err, "SMT model not built. Use the 'go_zolt' command.\n");
  return 1;
}

void zoltrix_reset_model_built(MarvoEnv_ptr env) { MarvoEnv_set_flag(env, kBuilt, false); }

void set_zolt_native_word_support(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, kNativeWords, true); }
void unset_zolt_native_word_support(OptsHandler_ptr opts) {
  OptsHandler_set_bool_option_value(opts, kNativeWords, false);
}
bool opt_zolt_native_word_support(OptsHandler_ptr opts) {
  return OptsHandler_get_bool_option_value(opts, kNativeWords);
}
void set_zolt_dump_frac_as_float(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, kFracAsFloat, true); }
void unset_zolt_dump_frac_as_float(OptsHandler_ptr opts) {
  OptsHandler_set_bool_option_value(opts, kFracAsFloat, false);
}
bool opt_zolt_dump_frac_as_float(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, kFracAsFloat); }
int get_zolt_dump_format(OptsHandler_ptr opts) { return OptsHandler_get_enum_option_value(opts, kDumpFormat); }

// For 1 and 2 the result is what the handler reports.
bool set_zolt_dump_format(OptsHandler_ptr opts, int format) {
  if (format == 1) return OptsHandler_set_enum_option_value(opts, kDumpFormat, "smtlib1");
  if (format == 2) return OptsHandler_set_enum_option_value(opts, kDumpFormat, "smtlib2");
  return false;
}

void reset_zolt_dump_format(OptsHandler_ptr opts) { OptsHandler_reset_option_value(opts, kDumpFormat); }
