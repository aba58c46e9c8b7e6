// The SBMC utilities over the SMT encoder: time indices, unique names and
// fresh variables, the loop-variable layer, the formula to check and its
// variables, printers and counterexample traces.
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/bmcCheck.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Owned.h"

namespace {

// Gives incremental SMT SBMC its helpers. Time indices, names, fresh variables, the loop variable
// and the printers go to the shared SBMC core, with kZoltSbmcKeys selecting the environment
// entries where state is kept between calls. The formula functions turn a property into the
// formula whose witness is a counterexample and collect the variables it depends on. The trace
// functions go the other way and read the solver's current model back, one time index after
// another, so they must run while that model is still available.
const char* const kUtilsFile = "core/zoltrix/bmc/sbmc/sbmcUtils";

bool utils_verbose(MarvoEnv_ptr env, int level) { return opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), level); }

// Finite scalar variables are read through the bits of the boolean
// encoding, except words the solver holds as bit-vectors.
bool utils_read_by_bits(ZoltEnc_ptr enc, SymbTable_ptr st, BoolEnc_ptr bool_enc, node_ptr var) {
  // Finiteness is tested first, since an infinite variable has no bits to read. A word variable is
  // read directly when native word support is on and through its bits when it is off.
  if (!SymbTable_is_var_finite(st, var) || !BoolEnc_is_var_scalar(bool_enc, var)) return false;
  return !(ZoltEnc_get_native_word_support(enc) && SymbType_is_word(SymbTable_get_var_type(st, var)));
}

// The term is tested before the model is asked, so zolt_get_model_value is not called with an
// error term. False means that the caller has to choose a value itself.
bool utils_has_model_value(ZoltEnc_ptr enc, node_ptr var, int t) {
  zolt_term term = ZoltEnc_term_from_timed_var(enc, var, t);
  return !ZOLT_ERROR_TERM(term) && !ZOLT_ERROR_TERM(zolt_get_model_value(ZoltEnc_get_environment(enc), term));
}

}  // namespace

// ---- Time indices ---------------------------------------------------------------------------

int zolt_sbmc_L_state() { return sbmc_L_state(); }
int zolt_sbmc_E_state() { return sbmc_E_state(); }
// This and zolt_sbmc_model_k undo each other: step 3 is time index 5, and index 5 goes back to
// step 3. Indices 0 and 1 are the L and E states and have no model step.
int zolt_sbmc_real_k(int i) { return sbmc_real_k(i); }
int zolt_sbmc_model_k(int t) { return sbmc_model_k(t); }
char* zolt_sbmc_real_k_string(unsigned t) { return sbmc_real_k_string(static_cast<int>(t)); }

// ---- Unique identifiers -------------------------------------------------------------------

int zolt_sbmc_get_unique_id(MarvoEnv_ptr env) { return sbmc_core_get_unique_id(env, kZoltSbmcKeys); }
void zolt_sbmc_increment_unique_id(MarvoEnv_ptr env) { sbmc_core_increment_unique_id(env, kZoltSbmcKeys); }
// After a reset, names of the form "<id>_<name>" can come up again, so the layers holding the
// earlier variables should be gone before new ones are declared.
void zolt_sbmc_reset_unique_id(MarvoEnv_ptr env) { sbmc_core_reset_unique_id(env, kZoltSbmcKeys); }

// ---- Fresh variables --------------------------------------------------------------------------

node_ptr zolt_sbmc_add_new_state_variable(MarvoEnv_ptr env, SymbLayer_ptr layer, const char* name) {
  return sbmc_core_new_state_variable(env, kZoltSbmcKeys, layer, name);
}

node_ptr zolt_sbmc_1_fresh_state_var(MarvoEnv_ptr env, SymbLayer_ptr layer, unsigned* counter) {
  return sbmc_core_fresh_state_var(env, kZoltSbmcKeys, layer, counter);
}

array_t* zolt_sbmc_n_fresh_state_vars(MarvoEnv_ptr env, SymbLayer_ptr layer, int n, unsigned* counter) {
  // The counter carries on between calls, which keeps the names apart within one check: starting
  // at 4 with n = 3 it ends at 7.
  return sbmc_core_n_fresh_state_vars(env, kZoltSbmcKeys, layer, n, counter);
}

void zolt_sbmc_allocate_trans_vars(MarvoEnv_ptr env, SbmcNodeInfo info, SymbLayer_ptr layer, NodeList_ptr pd0,
                                   NodeList_ptr pdx, unsigned* counter) {
  // With past depth 2 three variables are made: variable 0 goes to pd0, then 1 and 2 go to the
  // front of pdx, which therefore starts with 2, 1.
  sbmc_core_allocate_trans_vars(env, kZoltSbmcKeys, info, layer, pd0, pdx, counter);
}

// ---- The loop variable -------------------------------------------------------------------------

void zolt_sbmc_loop_var_name_set(MarvoEnv_ptr env, node_ptr var) {
  sbmc_core_loop_var_name_set(env, kZoltSbmcKeys, var);
}

node_ptr zolt_sbmc_loop_var_name_get(MarvoEnv_ptr env) { return sbmc_core_loop_var_name_get(env, kZoltSbmcKeys); }

void zolt_sbmc_add_loop_variable(SexpFsm_ptr fsm, ZoltEnc_ptr enc) {
  // The boolean encoding is listed before enc, which is a client of it. The callback lets the core
  // take out a loop variable added earlier before it makes the new one.
  sbmc_core_add_loop_variable(ENV_OBJ_GET_ENV(enc), kZoltSbmcKeys, SexpFsm_get_symb_table(fsm),
                              ZOLT_SBMC_LOOP_VAR_LAYER, ZOLT_SBMC_ARTIFACTS_CLASS, ZOLT_SBMC_LOOP_VAR_BASE,
                              {BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), BASE_ENC(enc)},
                              [&] { zolt_sbmc_remove_loop_variable(fsm, enc); });
}

// The encodings are listed in the opposite order to adding: the clients enc and the BDD encoding
// first, the boolean encoding they build on last.
void zolt_sbmc_remove_loop_variable(SexpFsm_ptr fsm, ZoltEnc_ptr enc) {
  // The booleaniser commits the boolean encoding's layers to the BDD
  // encoding as it needs them: a layer left there would outlive its
  // symbols.
  sbmc_core_remove_loop_variable(
      ENV_OBJ_GET_ENV(enc), kZoltSbmcKeys, SexpFsm_get_symb_table(fsm), ZOLT_SBMC_LOOP_VAR_LAYER,
      {BASE_ENC(enc), BASE_ENC(ZoltEnc_get_bdd_enc(enc)), BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)))});
}

// ---- The formula and its variables ---------------------------------------------------------------

node_ptr zolt_sbmc_make_boolean_formula(MarvoEnv_ptr env, Prop_ptr prop) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  // A property without a scalar machine falls back to the symbol table of the environment, and
  // then no justice constraint is added either.
  SymbTable_ptr st = fsm != nullptr ? SexpFsm_get_symb_table(fsm) : MarvoEnv_get_symb_table(env);
  // The property is negated because the check looks for a path that violates it: a witness of the
  // negation is a counterexample.
  node_ptr f = Wff_make_not(nodes, Prop_get_flattened_expr(prop, st));
  if (fsm != nullptr) {
    // A compassion constraint needs more than one G F conjunct; nothing
    // here encodes it.
    if (SexpFsm_get_compassion(fsm) != Nil) {
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Compassion not handled", kUtilsFile, __LINE__);
    }
    // Added after the negation, so that the fairness conditions restrict the path and are not
    // negated themselves. For G p with justice constraint j the formula is NOT G p AND G F j.
    f = sbmc_core_with_justice(env, fsm, f);
  }
  // Comes last so that it also covers the negation and the justice part: NOT G p becomes F NOT p.
  // The tableau passes refuse connectives outside negation normal form.
  return zolt_bmc_make_nnf(st, f);
}

Set_t zolt_sbmc_find_formula_vars(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula) {
  if (utils_verbose(env, 5)) {
    Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "Finding vars occurring in %N\n", formula);
  }
  return Formula_GetDependencies(st, formula, Nil);
}

void zolt_sbmc_find_relevant_vars(MarvoEnv_ptr env, zolt_sbmc_state_vars vars, SexpFsm_ptr fsm, node_ptr formula) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  // Handed to the core as a way to visit the variables. The dependency set is computed anew on
  // each call.
  auto each_var = [&](auto f) {
    Set_t deps = zolt_sbmc_find_formula_vars(env, st, formula);
    // Frees the set on every way out of the lambda, also when f throws, and only after the loop
    // has finished with its iterator.
    struct Release {
      Set_t set;
      ~Release() { Set_ReleaseSet(set); }
    } release{deps};
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      f(static_cast<node_ptr>(Set_GetMember(deps, it)));
    }
  };
  sbmc_core_find_relevant_vars(*vars, st, each_var, kUtilsFile);
}

// ---- Printers ------------------------------------------------------------------------------------

void zolt_sbmc_print_node(MarvoEnv_ptr env, std::FILE* out, const char* prefix, node_ptr node, const char* suffix) {
  sbmc_core_print_node(env, out, prefix, node, suffix);
}

void zolt_sbmc_print_node_list(MarvoEnv_ptr env, std::FILE* out, NodeList_ptr list) {
  sbmc_core_print_node_list(env, out, list);
}

void zolt_sbmc_state_vars_print(zolt_sbmc_state_vars vars, std::FILE* out) { sbmc_core_state_vars_print(*vars, out); }

// ---- Counterexamples ----------------------------------------------------------------------------

Trace_ptr Zolt_Sbmc_Utils_fill_cntexample(ZoltEnc_ptr enc, node_ptr l_var, int k, Trace_ptr trace) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  zolt_env solver = ZoltEnc_get_environment(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  std::vector<node_ptr> vars;
  NodeList_ptr symbols = Trace_get_symbols(trace);
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    auto s = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
    // Symbols of the trace that are not variables are left out here, so no value is read from the
    // solver for them.
    if (SymbTable_is_symbol_var(st, s)) vars.push_back(s);
  }
  k = std::min(k, ZoltEnc_get_max_time(enc));
  // An empty trace already has its first step, so k more are appended and steps[i] is model step
  // i: k = 3 gives four entries, 0 to 3.
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int i = 1; i <= k; ++i) steps.push_back(Trace_append_step(trace));

  // Runs parallel to vars. A null entry marks a variable whose value is read directly from the
  // solver instead of through bits.
  std::vector<BitValues_ptr> bits(vars.size(), nullptr);
  // Declared before the loop that creates the bit values, so that those already made are freed if
  // a later creation or the reading of the model fails.
  struct ReleaseBits {
    std::vector<BitValues_ptr>& bits;
    ~ReleaseBits() {
      for (BitValues_ptr b : bits) {
        if (b != nullptr) BitValues_destroy(b);
      }
    }
  } release{bits};
  for (std::size_t n = 0; n < vars.size(); ++n) {
    if (utils_read_by_bits(enc, st, bool_enc, vars[n])) bits[n] = BitValues_create(bool_enc, vars[n]);
  }

  int loop = -1;
  // Walks time indices, not steps: for k = 3 it visits 2 to 5. The L and E states at 0 and 1 are
  // not steps of the path and do not appear in the trace.
  for (int t = zolt_sbmc_real_k(0); t <= zolt_sbmc_real_k(k); ++t) {
    // Without a loop variable loop stays -1 and the trace gets no loop-back.
    if (l_var != Nil) {
      zolt_term l_term = ZoltEnc_term_from_timed_var(enc, l_var, t);
      // The last step whose selector holds wins; the driver lets at most
      // one hold.
      if (!ZOLT_ERROR_TERM(l_term) && zolt_term_is_true(solver, zolt_get_model_value(solver, l_term))) {
        // For t = 5 loop becomes 3, and the loop-back is later set on the third trace step, which
        // is model step 2. A selector that holds at model step 0 gives 0, which adds no loop-back,
        // just like -1.
        loop = zolt_sbmc_model_k(t);
      }
    }
    for (std::size_t n = 0; n < vars.size(); ++n) {
      node_ptr v = vars[n];
      node_ptr value = Nil;
      if (bits[n] != nullptr) {
        NodeList_ptr var_bits = BitValues_get_bits(bits[n]);
        ListIter b;
        NODE_LIST_FOREACH(var_bits, b) {
          auto bit = static_cast<node_ptr>(NodeList_get_elem_at(var_bits, b));
          // The same BitValues object serves all steps, so every bit must be written each time. A
          // bit without a model value is set to false; skipping it would leave the value of the
          // previous step in place.
          node_ptr bit_value = utils_has_model_value(enc, bit, t) ? Zolt_get_timed_var_value(enc, bit, t) : Nil;
          BitValues_set_from_expr(bits[n], BoolEnc_get_index_from_bit(bool_enc, bit),
                                  bit_value != Nil ? bit_value : ExprMgr_false(em));
        }
        value = BoolEnc_get_value_from_var_bits(bool_enc, bits[n]);
      } else {
        // A bit of the boolean encoding is not shown on its own, since its value already appears
        // through the scalar variable it belongs to.
        if (BoolEnc_is_var_bit(bool_enc, v)) continue;
        value = Zolt_get_timed_var_value(enc, v, t);
        if (value == Nil) value = ExprMgr_false(em);
      }
      // An input read at a step leads into the next one: it is shown there.
      const int step = SymbTable_is_symbol_input_var(st, v) ? t - 1 : zolt_sbmc_model_k(t);
      // Drops the inputs read at the last time index: for k = 3 and t = 5 they would belong to
      // step 4, which the trace does not have.
      if (step <= k) Trace_step_put_value(trace, steps[static_cast<std::size_t>(step)], v, value);
    }
  }

  // The values have to be complete before Trace_freeze closes the trace; the loop-back is then
  // marked on the frozen trace.
  Zolt_models_put_rigid_functions(enc, trace);
  Trace_freeze(trace);
  // Trace steps count from 1 here: step number loop is model step loop - 1,
  // the step the selector made a copy of the last one.
  if (loop >= 1) Trace_step_force_loopback(trace, Trace_ith_iter(trace, loop));
  return trace;
}

Trace_ptr Zolt_Sbmc_Utils_generate_and_print_cntexample(ZoltEnc_ptr enc, NodeList_ptr symbols, node_ptr l_var, int k,
                                                        const char* /*description*/) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(BASE_ENC(enc)), "ZOLT SBMC Counterexample",
                                 TRACE_TYPE_CNTEXAMPLE, symbols, false);
  // Fills the trace in place and returns the same pointer, so the result can be ignored.
  Zolt_Sbmc_Utils_fill_cntexample(enc, l_var, k, trace);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // Registration comes before printing because the plugin call does not name the trace: it finds
  // it through the manager. The pointer returned below is the same trace the manager now holds.
  TraceMgr_register_trace(traces, trace);
  TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  return trace;
}
