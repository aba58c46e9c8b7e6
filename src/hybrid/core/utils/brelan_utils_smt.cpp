// The hybrid layer's SMT encoders: made over new or the environment's
// boolean and BDD encodings with the layer's solver options, reset, torn
// down, and asked for unsat cores and asserted formulas; SMT-LIB dumps.
#include <cstdio>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/OrdGroups.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "kit/OutputFile.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"
#include "extension/core/zoltrix/zoltrixCompat.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "smt/api/zoltrix.h"

namespace {

// Setting up, releasing and resetting the encodings below consider this layer alone, while the
// functions named all_st_layers go through the layers of the table.
constexpr const char* kModelLayer = "model";

// Tests for the suffix "_bool": "model_bool" matches and "model" does not. The length is checked
// first because the unsigned subtraction would wrap around for shorter names.
bool is_bit_layer(const char* name) {
  const std::string n = name;
  return n.size() >= 5 && n.compare(n.size() - 5, 5, "_bool") == 0;
}

// The names are copied into strings, so callers loop over a snapshot and do not depend on the
// table's list while they commit or remove layers.
std::vector<std::string> layer_names(SymbTable_ptr table) {
  std::vector<std::string> names;
  NodeList_ptr layers = SymbTable_get_layers(table);
  ListIter iter;
  NODE_LIST_FOREACH(layers, iter) {
    names.emplace_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, iter))));
  }
  return names;
}

// TRUE and every term of the array, as timed expressions; the array is
// the solver's and freed here.
node_ptr conjoin_terms(ZoltEnc_ptr enc, zolt_term* terms, std::size_t n) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  node_ptr result = ExprMgr_true(exprs);
  for (std::size_t i = 0; i < n; ++i) {
    result = ExprMgr_and(exprs, result, ZoltEnc_term_to_timed_expr(enc, terms[i]));
  }
  zolt_free(terms);
  return result;
}

[[noreturn]] void core_failure(ZoltEnc_ptr enc) {
  const char* message = zolt_last_error_message(ZoltEnc_get_environment(enc));
  // The solver may have no message, and a null pointer must not reach %s. The error call has to
  // leave by a non-local jump or exit, since this function is declared as not returning.
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)), "An error occured while computing the unsat core: %s\n",
                  message != nullptr ? message : "");
}

}  // namespace

// Creates a solver encoder over an existing BDD encoding. The trace file name is set before the
// encoder is made, and a null name is passed when tracing is off, so that a name from an earlier
// call is not kept.
ZoltEnc_ptr brelan_utils_new_menc(BddEnc_ptr bdd_enc, bool unsat_cores, bool interpolation, bool trace_calls,
                                  const char* trace_file) {
  zolt_set_tracing_filename(trace_calls ? trace_file : nullptr);
  // Names and values alternate, and null pointers end the list. A new option must be added as a
  // pair before them, or the names and values that follow would change places.
  const char* const options[] = {
      "model_generation",
      "true",
      "shallow_incrementality",
      "false",
      "dpll.branching_random_frequency",
      "0",
      "dpll.branching_initial_phase",
      "2 ",
      "theory.la.pure_equality_filtering",
      "true",
      "theory.la.split_rat_eq",
      "false",
      "theory.la.enabled",
      "true",
      "theory.euf.enabled",
      "true",
      "theory.arr.enabled",
      "true",
      "theory.bv.enabled",
      "true",
      "unsat_core_generation",
      unsat_cores ? "1" : "0",
      "interpolation",
      interpolation ? "true" : "false",
      nullptr,
      nullptr,
  };
  return zolt_bmc_new_encoder_ext(bdd_enc, interpolation, options);
}

// Layers with the "_bool" suffix are left out: of "model" and "model_bool" just the first is
// committed. With only_absent, layers already in the encoding are skipped, so the call can be
// repeated.
void brelan_utils_commit_all_st_layers(BaseEnc_ptr enc, SymbTable_ptr table, bool only_absent) {
  for (const std::string& name : layer_names(table)) {
    if (is_bit_layer(name.c_str())) continue;
    if (only_absent && BaseEnc_layer_occurs(enc, name.c_str())) continue;
    BaseEnc_commit_layer(enc, name.c_str());
  }
}

// Unlike the commit above, this makes no exception for "_bool" layers. With only_present, layers
// the encoding does not hold are passed over.
void brelan_utils_remove_all_st_layers(BaseEnc_ptr enc, SymbTable_ptr table, bool only_present) {
  for (const std::string& name : layer_names(table)) {
    if (only_present && !BaseEnc_layer_occurs(enc, name.c_str())) continue;
    BaseEnc_remove_layer(enc, name.c_str());
  }
}

// Builds the encodings from the bottom up, and the boolean one receives its layers before the BDD
// encoding is made over it. The caller releases the three together with
// brelan_utils_destroy_all_enc.
ZoltEnc_ptr brelan_utils_create_all_enc(SymbTable_ptr table, bool unsat_cores, bool interpolation, bool trace_calls,
                                        const char* trace_file) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  BoolEnc_ptr bool_enc = BoolEnc_create(table);
  brelan_utils_commit_all_st_layers(BASE_ENC(bool_enc), table, true);
  BddEnc_ptr bdd_enc = BddEnc_create(table, bool_enc, MarvoEnv_get_dd_vars_handler(env), OrdGroups_create());
  brelan_utils_commit_all_st_layers(BASE_ENC(bdd_enc), table, true);
  return brelan_utils_new_menc(bdd_enc, unsat_cores, interpolation, trace_calls, trace_file);
}

void brelan_utils_destroy_all_enc(ZoltEnc_ptr enc) {
  // The lower encodings and the table are reached through enc, so they are fetched before it is
  // destroyed.
  BddEnc_ptr bdd_enc = ZoltEnc_get_bdd_enc(enc);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc));
  SymbTable_ptr table = BaseEnc_get_symb_table(BASE_ENC(enc));
  // Each encoding goes after the ones built over it, its layers first so
  // that the table's count of encodings per layer stays right.
  brelan_utils_remove_all_st_layers(BASE_ENC(enc), table, true);
  ZoltEnc_destroy(enc);
  brelan_utils_remove_all_st_layers(BASE_ENC(bdd_enc), table, true);
  BddEnc_destroy(bdd_enc);
  brelan_utils_remove_all_st_layers(BASE_ENC(bool_enc), table, true);
  BoolEnc_destroy(bool_enc);
}

// Creates whichever encodings the environment lacks, in the order boolean, BDD, solver, since each
// rests on the one before. Existing ones are kept and receive the model layer if they do not have
// it yet.
void brelan_utils_init_encodings(MarvoEnv_ptr env) {
  SymbTable_ptr table = MarvoEnv_get_symb_table(env);
  const bool has_model = SymbTable_has_layer(table, kModelLayer);
  auto commit_model = [&](BaseEnc_ptr enc) {
    if (has_model && !BaseEnc_layer_occurs(enc, kModelLayer)) BaseEnc_commit_layer(enc, kModelLayer);
  };
  if (!MarvoEnv_has_value(env, ENV_BOOL_ENCODER)) Enc_init_bool_encoding(env);
  commit_model(BASE_ENC(MarvoEnv_get_bool_enc(env)));
  if (!MarvoEnv_has_value(env, ENV_BDD_ENCODER)) {
    Enc_init_bdd_encoding(env, get_input_order_file(OptsHandler_get_instance(env)));
  }
  commit_model(BASE_ENC(MarvoEnv_get_bdd_enc(env)));
  if (!MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) Zolt_init_zolt_encoding(env);
  ZoltEnc_ptr zenc = Zolt_get_zolt_encoding(env);
  commit_model(BASE_ENC(zenc));
  // Lets the trace manager evaluate expressions through the solver encoding; this is done on each
  // call, also when the encoder existed before.
  TraceMgr_register_evaluator(MarvoEnv_get_trace_mgr(env), BASE_EVALUATOR(ZoltEvaluator_create(zenc)));
}

void brelan_utils_deinit_encodings(MarvoEnv_ptr env) {
  // Goes through the encodings in the reverse order of their creation. They stay registered in the
  // environment and lose just the model layer, so brelan_utils_init_encodings can commit it again.
  for (const char* key : {ENV_ZOLT_ENCODER, ENV_BDD_ENCODER, ENV_BOOL_ENCODER}) {
    if (!MarvoEnv_has_value(env, key)) continue;
    BaseEnc_ptr enc = BASE_ENC(MarvoEnv_get_value(env, key));
    if (BaseEnc_layer_occurs(enc, kModelLayer)) BaseEnc_remove_layer(enc, kModelLayer);
  }
}

// Resets the solver environment and then adds theories to match the variable types of the model
// layer. The reset comes first so that the additions apply to the fresh state.
void brelan_utils_reset_menc(ZoltEnc_ptr enc) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(MarvoEnv_get_logger(env), "WARNING: resetting menc explicitly adding WORD and LRA theories.\n");
  }
  zolt_env solver = ZoltEnc_get_environment(enc);
  zolt_reset_env(solver);
  SymbTable_ptr table = BaseEnc_get_symb_table(BASE_ENC(enc));
  // Without a model layer there are no variables to inspect; the solver has been reset by then,
  // and no theory is added.
  if (!SymbTable_has_layer(table, kModelLayer)) return;
  bool has_int = false, has_real = false;
  NodeList_ptr vars = SymbTable_get_layers_sf_i_vars(table, {kModelLayer});
  ListIter iter;
  NODE_LIST_FOREACH(vars, iter) {
    SymbType_ptr type = SymbTable_get_var_type(table, static_cast<node_ptr>(NodeList_get_elem_at(vars, iter)));
    has_int = has_int || SymbType_is_integer(type);
    // Continuous variables count as real, so one of either kind is enough to request the theory
    // for reals.
    has_real = has_real || SymbType_is_real(type) || SymbType_is_continuous(type);
  }
  NodeList_destroy(vars);
  if (has_int) zolt_add_theory(solver, 3);
  if (has_real) zolt_add_theory(solver, 4);
}

node_ptr brelan_utils_get_unsat_core(ZoltEnc_ptr enc) {
  zolt_env solver = ZoltEnc_get_environment(enc);
  std::size_t n = 0;
  zolt_term* core = zolt_get_unsat_core(solver, &n);
  // A null array signals failure and ends in an error. An empty core with a valid pointer is not
  // an error and yields TRUE.
  if (core == nullptr) core_failure(enc);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  // Logging has to come before conjoin_terms, which frees the array. Just the first term is
  // printed, and n > 0 guards the access to core[0].
  if (n > 0 && opt_verbose_level_ge(OptsHandler_get_instance(env), 5)) {
    char* text = zolt_term_repr(core[0]);
    Logger_log(MarvoEnv_get_logger(env), "Unsat core: %s\n", text != nullptr ? text : "");
    zolt_free(text);
  }
  return conjoin_terms(enc, core, n);
}

node_ptr brelan_utils_get_asserted_formulas(ZoltEnc_ptr enc) {
  std::size_t n = 0;
  zolt_term* formulas = zolt_get_asserted_formulas(ZoltEnc_get_environment(enc), &n);
  // Here a null array is reported as an error; brelan_utils_get_asserted_expr reads the same
  // result as having no assertions.
  if (formulas == nullptr) core_failure(enc);
  return conjoin_terms(enc, formulas, n);
}

node_ptr brelan_utils_get_asserted_expr(ZoltEnc_ptr enc) {
  std::size_t n = 0;
  zolt_term* formulas = zolt_get_asserted_formulas(ZoltEnc_get_environment(enc), &n);
  // TRUE is the neutral element of a conjunction, so callers can combine the result with other
  // formulas without a special case.
  if (formulas == nullptr) return ExprMgr_true(MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc)));
  return conjoin_terms(enc, formulas, n);
}

// Writes prefix, the problem and suffix in that order and returns a new copy of the file name,
// which the caller must free. Null means the file could not be opened or written, and a message
// has then been printed.
char* brelan_utils_dump_smt_problem(ZoltEnc_ptr enc, node_ptr expr, const char* file_name, bool smtlib1,
                                    const char* prefix, const char* suffix) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  zolt_term term = ZoltEnc_expr_to_term(enc, expr);
  // Moved into place only when whole: a failed write keeps what was there.
  teld::OutputBatch batch;
  teld::OutputOpen why;
  std::FILE* file = batch.open(file_name, teld::OutputMode::kReplace, {}, &why);
  if (file == nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n", file_name,
                          why.error.c_str());
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Unable to open file \"%s\" for writing\n", file_name);
    return nullptr;
  }
  if (prefix != nullptr) std::fputs(prefix, file);
  const zolt_env solver = ZoltEnc_get_environment(enc);
  const int written = smtlib1 ? zolt_to_smtlib1_file(solver, term, file) : zolt_to_smtlib2_file(solver, term, file);
  if (suffix != nullptr) std::fputs(suffix, file);
  // The commit is attempted just when the solver reported success with 0, so a partly written
  // problem does not replace the existing file.
  if (written != 0 || !batch.commit()) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Unable to write the SMT problem to \"%s\"\n", file_name);
    return nullptr;
  }
  return util_strsav(file_name);
}
