// The translation steps of the compiled hybrid model: each run under the
// compile status inside a protected region, its properties translated
// along, stored in the environment with its bit; the composites of the
// stored steps; and the SMT model of the monolithic machine.
#include "hybrid/core/translate/BrelanTranslatePkg.h"

#include <initializer_list>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/compile/brelan_cmd_utils.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// Hands an entry back as its concrete type T, null when the step has not been stored. The cast is
// unchecked: run_step stores the entry as a BrelanTranslateBase_ptr, so each key must be paired
// with its own type, and the base record must sit at the start of the concrete one.
template <typename T>
T stored(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? static_cast<T>(MarvoEnv_get_value(env, key)) : nullptr;
}

// The entry is taken out of the environment before it is destroyed, so no lookup can find a
// dangling pointer. A step that was not run is passed over.
void drop(MarvoEnv_ptr env, const char* key) {
  if (!MarvoEnv_has_value(env, key)) return;
  BrelanTranslateBase_destroy(static_cast<BrelanTranslateBase_ptr>(MarvoEnv_remove_value(env, key)));
}

// Whether the status allows the step: the previous bit set and, when own
// is not 0, the step's own bit clear (after the message otherwise).
bool step_allowed(MarvoEnv_ptr env, int required, int own) {
  BrelanCompileStruct_ptr status = BrelanCompile_get_status(env);
  // A missing status record counts as no bits set, so any required step is then reported as
  // missing.
  const int bits = status != nullptr ? BrelanCompileStruct_get_status(status) : 0;
  if ((bits & required) == 0) {
    brelan_cmd_utils_missing_step_error(env, required);
    return false;
  }
  if (own != 0 && (bits & own) != 0) {
    brelan_cmd_utils_already_performed_step_error(env, own);
    return false;
  }
  return true;
}

// Adds the bit to those already set. The record needs no null test: the steps get here only after
// step_allowed has found a required bit, which it cannot do without a record.
void set_bit(MarvoEnv_ptr env, int bit) {
  BrelanCompileStruct_ptr status = BrelanCompile_get_status(env);
  BrelanCompileStruct_set_status(status, BrelanCompileStruct_get_status(status) | bit);
}

PropDbAccessor_ptr brelan_db(MarvoEnv_ptr env) { return PROP_DB_ACCESSOR(BrelanProp_get_db_accessor(env)); }

// The discrete asynchronous network and its environment: the compiled one
// of a discrete model, the discretised one of a hybrid model.
BrelanNetworkDiscAsync_ptr disc_async_source(MarvoEnv_ptr env, MarvoEnv_ptr* source, PropDbAccessor_ptr* db) {
  switch (BrelanGetModelType(env)) {
    case BRELAN_MODEL_DISCRETE:
      *source = env;
      if (db != nullptr) *db = brelan_db(env);
      return static_cast<BrelanNetworkDiscAsync_ptr>(BrelanGetModel(env));
    case BRELAN_MODEL_HYBRID: {
      BrelanHyb2Disc_ptr h2d = BrelanTranslate_get_hyb2disc(env);
      // A hybrid model that has not been discretised has no discrete network yet. The source
      // becomes null and db is left as it was, so callers must test the result before using
      // either.
      if (h2d == nullptr) {
        *source = nullptr;
        return nullptr;
      }
      BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(h2d);
      *source = BrelanTranslateBase_get_dst_env(base);
      // The properties come from the discretised environment, where run_step put their
      // translations, and not from the hybrid model's own database.
      if (db != nullptr) *db = MarvoEnv_get_prop_db(*source);
      return static_cast<BrelanNetworkDiscAsync_ptr>(BrelanTranslateBase_get_dst_model(base));
    }
    default:
      // Nothing is returned after the switch, so this call must not come back.
      error_unreachable_code();
  }
}

// Runs the translation in a protected region of its source environment:
// translated, its properties carried from src_db, then finish. The stored
// translation under key on success; destroyed, with nothing stored, on
// any failure.
template <typename Finish>
int run_step(MarvoEnv_ptr env, BrelanTranslateBase_ptr t, const char* key, int bit, PropDbAccessor_ptr src_db,
             Finish finish) {
  // The source is not necessarily env. In a hybrid chain async2sync starts from the discretised
  // environment, so the error manager guarded here is that one's, while the result is stored in
  // env.
  MarvoEnv_ptr source = BrelanTranslateBase_get_src_env(t);
  int rc = 0;
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(source), [&] {
    BrelanTranslateBase_translate(t);
    // The returned model is not used. Asking for it here keeps a report made by the operation
    // inside the protected region.
    BrelanTranslateBase_get_dst_model(t);
    // Runs after the model is translated, since the properties are carried over by the same
    // translation. A null src_db leaves them out, as the stutter step does.
    if (src_db != nullptr)
      BrelanTranslate_trans_prop_db(t, src_db, MarvoEnv_get_prop_db(BrelanTranslateBase_get_dst_env(t)));
    // Runs last and still under protection, so a report from the SMT build of net2mono is handled
    // like one from the translation itself.
    rc = finish();
  });
  // Both tests are needed: when the region is left early rc is still 0, and when finish refuses
  // the step ok is still true. The bit is not set yet, so step_allowed would let the same step run
  // again.
  if (!ok || rc != 0) {
    BrelanTranslateBase_destroy(t);
    return 1;
  }
  // From here the environment holds the translation, and BrelanTranslate_quit destroys it. The
  // entry goes in before the bit, so a bit set here has its entry behind it.
  MarvoEnv_set_value(env, key, t);
  if (bit != 0) set_bit(env, bit);
  return 0;
}

int nothing_more() { return 0; }

// Makes the record the process-wide compile status while it lives.
class CompileStatusScope {
 public:
  // The old record is saved in the initialiser, before the body overwrites cmps. Nested scopes
  // therefore restore the records in reverse order.
  explicit CompileStatusScope(cmp_struct_ptr record) : held_(cmps) { cmps = record; }
  // Being a destructor, it also restores the record on the early returns of
  // BrelanTranslate_go_zolt.
  ~CompileStatusScope() { cmps = held_; }
  // A copy would put the old record back a second time, possibly after another scope had begun.
  CompileStatusScope(const CompileStatusScope&) = delete;
  CompileStatusScope& operator=(const CompileStatusScope&) = delete;

 private:
  cmp_struct_ptr held_;
};

}  // namespace

// Nothing is prepared: an absent key already means that the step has not been run.
void BrelanTranslate_init(MarvoEnv_ptr) {}

// A later step was created over the destination environment and model of an earlier one: net2mono
// over the result of async2sync, which for a hybrid model works on the result of hyb2disc.
// Destroying in the other order would leave a step pointing into a released environment.
void BrelanTranslate_quit(MarvoEnv_ptr env) {
  drop(env, ENV_BRELAN_TRANSLATE_NET2MONO);
  drop(env, ENV_BRELAN_TRANSLATE_ASYNC2STUTTER);
  drop(env, ENV_BRELAN_TRANSLATE_ASYNC2SYNC);
  drop(env, ENV_BRELAN_TRANSLATE_HYB2DISC);
}

BrelanHyb2Disc_ptr BrelanTranslate_get_hyb2disc(MarvoEnv_ptr env) {
  return stored<BrelanHyb2Disc_ptr>(env, ENV_BRELAN_TRANSLATE_HYB2DISC);
}
BrelanAsync2Sync_ptr BrelanTranslate_get_async2sync(MarvoEnv_ptr env) {
  return stored<BrelanAsync2Sync_ptr>(env, ENV_BRELAN_TRANSLATE_ASYNC2SYNC);
}
BrelanAsync2Stutter_ptr BrelanTranslate_get_async2stutter(MarvoEnv_ptr env) {
  return stored<BrelanAsync2Stutter_ptr>(env, ENV_BRELAN_TRANSLATE_ASYNC2STUTTER);
}
BrelanNet2Mono_ptr BrelanTranslate_get_net2mono(MarvoEnv_ptr env) {
  return stored<BrelanNet2Mono_ptr>(env, ENV_BRELAN_TRANSLATE_NET2MONO);
}
bool BrelanTranslate_has_hyb2disc(MarvoEnv_ptr env) { return MarvoEnv_has_value(env, ENV_BRELAN_TRANSLATE_HYB2DISC); }
bool BrelanTranslate_has_async2sync(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_BRELAN_TRANSLATE_ASYNC2SYNC);
}
// The stutter step sets no status bit, so this entry is the only record that it was run.
bool BrelanTranslate_has_async2stutter(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_BRELAN_TRANSLATE_ASYNC2STUTTER);
}
bool BrelanTranslate_has_net2mono(MarvoEnv_ptr env) { return MarvoEnv_has_value(env, ENV_BRELAN_TRANSLATE_NET2MONO); }

int BrelanTranslate_discretize(MarvoEnv_ptr env, int untime_mode, bool avoid_cons_timed, bool add_time_var,
                               bool merge_time_vars, bool invar_add_lemmas, bool use_rel_abs, int rel_abs_l,
                               int rel_abs_m, int rel_abs_n, bool rel_abs_num_sound) {
  // The bit set on success is the one that async2sync and async2stutter require, so this step
  // opens the rest of the chain for a hybrid model.
  if (!step_allowed(env, BRELAN_STATUS_HYBRID_NETWORK, BRELAN_STATUS_DISC_ASYNC_NETWORK)) return 1;
  auto* network = static_cast<BrelanNetworkHybridAsync_ptr>(BrelanGetModel(env));
  // Tested before the options and the translation exist, so the early return has nothing to
  // release.
  if (untime_mode == 2 && BrelanNetwork_has_shared_behaviors(BRELAN_NETWORK(network))) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Cannot use local-time semantic when the model contains shared constraints!\n");
    return 1;
  }
  BrelanHyb2DiscOpt_ptr options =
      BrelanHyb2DiscOpt_create(untime_mode, avoid_cons_timed, add_time_var, merge_time_vars, invar_add_lemmas,
                               use_rel_abs, rel_abs_l, rel_abs_m, rel_abs_n, rel_abs_num_sound);
  BrelanHyb2Disc_ptr t = BrelanHyb2Disc_create(env, network, options);
  // The translation keeps a private copy of its options, so the caller's record can go at once.
  BrelanHyb2DiscOpt_destroy(options);
  return run_step(env, BRELAN_TRANSLATE_BASE(t), ENV_BRELAN_TRANSLATE_HYB2DISC, BRELAN_STATUS_DISC_ASYNC_NETWORK,
                  brelan_db(env), nothing_more);
}

int BrelanTranslate_async2sync(MarvoEnv_ptr env, bool step_semantics, bool avoid_stuttering) {
  if (!step_allowed(env, BRELAN_STATUS_DISC_ASYNC_NETWORK, BRELAN_STATUS_DISC_SYNC_NETWORK)) return 1;
  MarvoEnv_ptr source = nullptr;
  PropDbAccessor_ptr db = nullptr;
  BrelanNetworkDiscAsync_ptr network = disc_async_source(env, &source, &db);
  // The bit may be set while the discretisation is not stored; that is reported as a missing step
  // too.
  if (network == nullptr) {
    brelan_cmd_utils_missing_step_error(env, BRELAN_STATUS_DISC_ASYNC_NETWORK);
    return 1;
  }
  BrelanAsync2SyncOpt_ptr options = BrelanAsync2SyncOpt_create(step_semantics, avoid_stuttering);
  // Created over source rather than env. For a hybrid model the chain is then hybrid to
  // discretised to synchronous, and db holds properties that have already been translated once.
  BrelanAsync2Sync_ptr t = BrelanAsync2Sync_create(source, network, options);
  BrelanAsync2SyncOpt_destroy(options);
  return run_step(env, BRELAN_TRANSLATE_BASE(t), ENV_BRELAN_TRANSLATE_ASYNC2SYNC, BRELAN_STATUS_DISC_SYNC_NETWORK, db,
                  nothing_more);
}

int BrelanTranslate_async2stutter(MarvoEnv_ptr env) {
  // The second argument is 0 because there is no bit of its own to test; only the asynchronous
  // network is required.
  if (!step_allowed(env, BRELAN_STATUS_DISC_ASYNC_NETWORK, 0)) return 1;
  MarvoEnv_ptr source = nullptr;
  BrelanNetworkDiscAsync_ptr network = disc_async_source(env, &source, nullptr);
  if (network == nullptr) {
    brelan_cmd_utils_missing_step_error(env, BRELAN_STATUS_DISC_ASYNC_NETWORK);
    return 1;
  }
  // Neither the step semantics nor the exclusion of stuttering is asked for.
  BrelanAsync2SyncOpt_ptr options = BrelanAsync2SyncOpt_create(false, false);
  BrelanAsync2Stutter_ptr t = BrelanAsync2Stutter_create(source, network, options);
  BrelanAsync2SyncOpt_destroy(options);
  // Guarded like the other steps: a report midway leaves no half-built
  // translation behind.
  return run_step(env, BRELAN_TRANSLATE_BASE(t), ENV_BRELAN_TRANSLATE_ASYNC2STUTTER, 0, nullptr, nothing_more);
}

int BrelanTranslate_net2mono(MarvoEnv_ptr env, bool disj_partitioning) {
  if (!step_allowed(env, BRELAN_STATUS_DISC_SYNC_NETWORK, BRELAN_STATUS_MONOLITHIC)) return 1;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Fetched first because the partitioning needs it to translate its vectors. The unpartitioned
  // path tests it further down.
  BrelanAsync2Sync_ptr a2s = BrelanTranslate_get_async2sync(env);
  Olist_ptr vectors = nullptr;
  if (disj_partitioning) {
    MarvoEnv_ptr async_env = nullptr;
    BrelanNetworkDiscAsync_ptr async_net = disc_async_source(env, &async_env, nullptr);
    if (async_env == nullptr || async_net == nullptr) {
      StreamMgr_print_error(streams, "Cannot apply the disjunctive partitioning without an asynchronous network!\n");
      return 1;
    }
    if (a2s == nullptr) {
      StreamMgr_print_error(streams,
                            "Cannot apply the disjunctive partitioning without the async2sync transformation!\n");
      return 1;
    }
    // The vectors are the moves of the interleaving discipline: under the
    // step semantics the moves of independent processes together have no
    // vector, and the partitioned machine would lose them.
    auto* opts = BRELAN_ASYNC2SYNC_OPT(BrelanTranslateBase_get_opt(BRELAN_TRANSLATE_BASE(a2s)));
    if (BrelanAsync2SyncOpt_is_step_semantics(opts)) {
      StreamMgr_print_error(streams,
                            "Cannot apply the disjunctive partitioning to the step semantics of the async2sync "
                            "transformation!\n");
      return 1;
    }
    Olist_ptr raw = BrelanNetworkDiscAsync_get_disj_events(async_net);
    // A step in which every process stutters is a move too unless it was
    // excluded: the empty vector, completed, is that step.
    if (!BrelanAsync2SyncOpt_is_avoid_stuttering(opts)) Olist_append(raw, Olist_create());
    // The raw vectors speak of the asynchronous network, so the stored async2sync step rewrites
    // them for the synchronous one. Both lists belong to this function, and the raw one is
    // released at once.
    vectors = BrelanAsync2Sync_translate_sync_vec(a2s, raw);
    brelan_utils_destroy_sync_vector(raw);
  }
  // With partitioning a null step has already returned above, so no vectors are held when this
  // path leaves.
  if (a2s == nullptr) {
    brelan_cmd_utils_missing_step_error(env, BRELAN_STATUS_DISC_SYNC_NETWORK);
    return 1;
  }
  BrelanTranslateBase_ptr sync = BRELAN_TRANSLATE_BASE(a2s);
  // The monolithic step continues from the synchronous result, so its environment and properties
  // are those of the previous destination.
  MarvoEnv_ptr source = BrelanTranslateBase_get_dst_env(sync);
  BrelanNet2MonoOpt_ptr options = BrelanNet2MonoOpt_create(disj_partitioning);
  BrelanNet2Mono_ptr t = BrelanNet2Mono_create(
      source, static_cast<BrelanNetwork_ptr>(BrelanTranslateBase_get_dst_model(sync)), options, vectors);
  BrelanNet2MonoOpt_destroy(options);
  // Released before run_step translates, so the translation cannot read this list later. It is
  // null without partitioning.
  if (vectors != nullptr) brelan_utils_destroy_sync_vector(vectors);
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(t);
  return run_step(
      env, base, ENV_BRELAN_TRANSLATE_NET2MONO, BRELAN_STATUS_MONOLITHIC, MarvoEnv_get_prop_db(source), [&] {
        // Evaluated only when run_step calls it, after the translation: the destination model is
        // null until then.
        return BrelanTranslate_go_zolt(BrelanTranslateBase_get_dst_env(base), BrelanTranslateBase_get_dst_cmps(base),
                                       static_cast<SexpFsm_ptr>(BrelanTranslateBase_get_dst_model(base)));
      });
}

void BrelanTranslate_trans_prop_db(BrelanTranslateBase_ptr translation, PropDbAccessor_ptr src,
                                   PropDbAccessor_ptr dst) {
  ProblemDbAccessor_ptr view = PROBLEM_DB_ACCESSOR(src);
  ProblemDb_ptr db = ProblemDbAccessor_get_db(view);
  ProblemDbIter it;
  // The iteration covers the whole problem database, narrowed by the tag mask of the accessor src.
  for (ProblemDb_iter_begin(db, ProblemDbAccessor_get_tags_mask(view), &it); !ProblemDb_iter_is_end(db, &it);
       ProblemDb_iter_next(db, &it)) {
    Prop_ptr p = PropDbAccessor_get_prop_at_iter(src, &it);
    // A null result is a position that gives no property through this accessor.
    if (p == nullptr) continue;
    const PropType type = Prop_get_type(p);
    if (type == Prop_NoType || type == Prop_HybridLtl) continue;
    Prop_ptr translated = BrelanTranslateBase_trans_prop(translation, p);
    // The translation may hand back a property that dst already holds, and it must not be entered
    // twice.
    if (!PropDbAccessor_is_prop_registered(dst, translated)) PropDbAccessor_add(dst, translated);
  }
}

namespace {

// A composite over the hybrid-to-discrete step (for a hybrid model) and
// the given steps, in chain order.
BrelanTranslateComp_ptr composite(MarvoEnv_ptr env, std::initializer_list<void*> steps) {
  Olist_ptr list = Olist_create();
  // Must come first, since the list is in chain order. A hybrid model gives hyb2disc, async2sync,
  // net2mono for the monolithic chain; a discrete one gives only the last two.
  if (BrelanGetModelType(env) == BRELAN_MODEL_HYBRID) Olist_append(list, BrelanTranslate_get_hyb2disc(env));
  for (void* step : steps) Olist_append(list, step);
  BrelanTranslateComp_ptr comp = BrelanTranslateComp_create(list);
  // Only the temporary list goes; the step translations remain the environment's.
  Olist_destroy(list);
  return comp;
}

// The composites test this first, because composite would otherwise append a null step for a
// hybrid model.
bool hybrid_without_discretisation(MarvoEnv_ptr env) {
  return BrelanGetModelType(env) == BRELAN_MODEL_HYBRID && !BrelanTranslate_has_hyb2disc(env);
}

}  // namespace

BrelanTranslateComp_ptr BrelanTranslate_get_src2mono(MarvoEnv_ptr env) {
  if (hybrid_without_discretisation(env)) return nullptr;
  // Unlike the stutter composite, this one builds nothing: both steps must have been run before.
  if (!BrelanTranslate_has_async2sync(env) || !BrelanTranslate_has_net2mono(env)) return nullptr;
  return composite(env, {BrelanTranslate_get_async2sync(env), BrelanTranslate_get_net2mono(env)});
}

BrelanTranslateComp_ptr BrelanTranslate_get_src2stutter(MarvoEnv_ptr env) {
  if (hybrid_without_discretisation(env)) return nullptr;
  // Runs the step on first use and reuses the stored entry later. If it fails, its message is
  // already out and the caller gets null.
  if (!BrelanTranslate_has_async2stutter(env) && BrelanTranslate_async2stutter(env) != 0) return nullptr;
  return composite(env, {BrelanTranslate_get_async2stutter(env)});
}

int BrelanTranslate_go_zolt(MarvoEnv_ptr env, cmp_struct_ptr record, SexpFsm_ptr fsm) {
  // Must precede the calls below, which read and mark the status through the global cmps.
  const CompileStatusScope current(record);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  cmp_struct_set_read_model(cmps);
  TraceMgr_register_layer(traces, "model");
  cmp_struct_set_flatten_hrc(cmps);
  // A flattened model has a module table: the engines that add modules of
  // their own (the LTL tableau) put them there. Nothing was read here, so
  // the table starts empty; the flattener's quit releases it.
  if (!MarvoEnv_has_value(env, ENV_COMPILE_MODULE_HASH)) {
    MarvoEnv_set_value(env, ENV_COMPILE_MODULE_HASH, new_assoc());
    MarvoEnv_set_flag(env, ENV_FLATTENER_INITIALIZED, true);
  }
  if (MarvoEnv_has_value(env, ENV_SEXP_FSM)) {
    auto* held = static_cast<SexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_SEXP_FSM));
    // The machine may already be the stored one; it is put back just below, so destroying it here
    // would leave the environment with a dangling pointer.
    if (held != fsm && held != nullptr) SexpFsm_destroy(held);
  }
  MarvoEnv_set_value(env, ENV_SEXP_FSM, fsm);
  cmp_struct_set_build_flat_model(cmps);
  if (!cmp_struct_get_encode_variables(cmps)) {
    set_bdd_static_order_heuristics(opts, 0);
    // A failure returned here makes run_step destroy the translation instead of storing it.
    if (Compile_encode_variables(env, get_input_order_file(opts), false) != 0) return 1;
  }
  if (Zoltrix_check_if_model_was_built(env, nullptr) != 0) {
    // The SMT encoding is built on the encoded variables, so without them there is nothing to
    // start from.
    if (!cmp_struct_get_encode_variables(cmps)) return 1;
    Zolt_init_zolt_encoding(env);
  }
  // The evaluator is created from the encoding, so it can be registered only once that exists.
  TraceMgr_register_evaluator(traces, BASE_EVALUATOR(ZoltEvaluator_create(Zolt_get_zolt_encoding(env))));
  // Set last, so the early failures above leave the flag untouched.
  MarvoEnv_set_flag(env, "env_zolt_is_built", true);
  return 0;
}
