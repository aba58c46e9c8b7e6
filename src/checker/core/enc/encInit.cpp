// The global encodings of an environment: made on demand over its symbol
// table and destroyed together at shutdown.
#include <cstring>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/enc/enc_utils.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// An encoding already stored is kept: storing over it would lose it and
// every layer committed to it.
bool already_initialized(MarvoEnv_ptr env, const char* key, const char* what) {
  // False means the slot is free and the caller may go on to store; with a value present the
  // caller returns without creating anything.
  if (!MarvoEnv_has_value(env, key)) return false;
  auto streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_output(streams, "Warning: %s encoding already initialized for this environment\n", what);
  return true;
}

}  // namespace

void Enc_init_encodings(MarvoEnv_ptr) {}

void Enc_init_bool_encoding(MarvoEnv_ptr env) {
  if (already_initialized(env, ENV_BOOL_ENCODER, "Boolean")) return;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "\nInitializing global boolean encoding...\n");
  // The environment's slot keeps the encoding until Enc_quit_encodings takes it out and destroys
  // it.
  MarvoEnv_set_value(env, ENV_BOOL_ENCODER, BoolEnc_create(MarvoEnv_get_symb_table(env)));
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Global boolean encoding initialized.\n");
}

void Enc_init_be_encoding(MarvoEnv_ptr env) {
  if (already_initialized(env, ENV_BE_ENCODER, "BE")) return;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "\nInitializing global BE encoding...\n");
  // This encoding is made over the environment's boolean one, so the boolean one has to outlive
  // it; Enc_quit_encodings keeps to that order.
  MarvoEnv_set_value(env, ENV_BE_ENCODER, BeEnc_create(MarvoEnv_get_symb_table(env), MarvoEnv_get_bool_enc(env)));
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Global BE encoding initialized.\n");
}

void Enc_init_bdd_encoding(MarvoEnv_ptr env, const char* input_order_file_name) {
  if (already_initialized(env, ENV_BDD_ENCODER, "BDD")) return;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  BoolEnc_ptr bool_enc = MarvoEnv_get_bool_enc(env);
  // An empty name counts as none: with "" passed and "a.ord" in the option, the file is a.ord and
  // given stays false.
  const bool given = input_order_file_name != nullptr && *input_order_file_name != '\0';
  const char* option_file = get_input_order_file(opts);
  const char* file =
      given ? input_order_file_name : (option_file != nullptr && *option_file != '\0' ? option_file : nullptr);

  OrdGroups_ptr groups = nullptr;
  // A file rules out the heuristic: the static order is tried only when neither the argument nor
  // the option names one.
  if (file != nullptr) {
    if (opt_verbose_level_gt(opts, 0)) {
      Logger_log(logger, "\nParsing the ordering file '%s'...\n", file);
    }
    groups = enc_utils_parse_ordering_file(env, file, bool_enc);
  } else {
    // These groups stay empty when the heuristic is "none", and BddEnc_create then receives them
    // empty.
    groups = OrdGroups_create();
    const int heuristics = get_bdd_static_order_heuristics(opts);
    if (heuristics != BDD_STATIC_ORDER_HEURISTICS_NONE) {
      if (opt_verbose_level_gt(opts, 0)) {
        Logger_log(logger, "\nHeuristics \"%s\" is going to be used to create varordering statically\n",
                   Enc_bdd_static_order_heuristics_to_string(heuristics));
      }
      // The heuristic reads the flat hierarchy, so without one there is only a warning: the groups
      // stay empty and the encoding is still made.
      if (MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY)) {
        enc_utils_static_order_groups(MarvoEnv_get_flat_hierarchy(env), bool_enc, groups);
      } else {
        auto streams = MarvoEnv_get_stream_mgr(env);
        StreamMgr_print_error(streams,
                              "Warning for addons writers: static BDD variables order heuristics is \n"
                              "   set up but flatten hierarchy has not been constructed. Switch off\n"
                              "   static order heuristics or provide the flatten hierarchy.\n"
                              "   See docs on bdd_static_order_heuristics variable.\n");
      }
    }
  }

  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "\nInitializing global BDD encoding...\n");
  // The "BDD." options the user set reach the package before the first
  // diagram of the model is built.
  if (DDMgr_ptr dd = MarvoEnv_get_dd_mgr(env)) Dd_set_bdd_parameters(env, dd, false);
  auto handler = MarvoEnv_get_dd_vars_handler(env);
  MarvoEnv_set_value(env, ENV_BDD_ENCODER, BddEnc_create(MarvoEnv_get_symb_table(env), bool_enc, handler, groups));
  // Recorded only for a name passed as argument, since one that came from the option is already
  // there. It is done after the parse, so a file that cannot be opened does not reach the option.
  if (given) set_input_order_file(opts, input_order_file_name);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Global BDD encoding initialized.\n");
}

void Enc_quit_encodings(MarvoEnv_ptr env) {
  // The BDD and BE encodings were created over the boolean one, so they go first and it goes last.
  // Each is taken out of the environment as it is destroyed, which frees its slot, and the tests
  // let this run when only some encodings, or none, were made.
  if (MarvoEnv_has_value(env, ENV_BDD_ENCODER)) BddEnc_destroy(BDD_ENC(MarvoEnv_remove_value(env, ENV_BDD_ENCODER)));
  if (MarvoEnv_has_value(env, ENV_BE_ENCODER)) BeEnc_destroy(BE_ENC(MarvoEnv_remove_value(env, ENV_BE_ENCODER)));
  if (MarvoEnv_has_value(env, ENV_BOOL_ENCODER)) {
    BoolEnc_destroy(BOOL_ENC(MarvoEnv_remove_value(env, ENV_BOOL_ENCODER)));
  }
}

// The environment is not used: only the cache of the encoding passed in is cleaned.
void Enc_clean_evaluation_cache(MarvoEnv_ptr, BddEnc_ptr enc) { BddEnc_clean_evaluation_cache(enc); }
