// The translations of the compiled hybrid model kept in the environment,
// one per step (hybrid to discrete, asynchronous to synchronous or to
// stutter, network to monolithic), the operations that run each step
// under the compile status, and the composites of the stored steps.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANTRANSLATEPKG_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANTRANSLATEPKG_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/prob/prop/PropDb.h"
#include "hybrid/core/translate/BrelanAsync2Sync.h"
#include "hybrid/core/translate/BrelanHyb2Disc.h"
#include "hybrid/core/translate/BrelanNet2Mono.h"
#include "hybrid/core/translate/BrelanTranslate.h"

typedef struct SexpFsm_TAG* SexpFsm_ptr;

#define ENV_BRELAN_TRANSLATE_HYB2DISC "brelan_translate_hyb2_disc"
#define ENV_BRELAN_TRANSLATE_ASYNC2SYNC "brelan_translate_async2_sync"
#define ENV_BRELAN_TRANSLATE_ASYNC2STUTTER "brelan_translate_async2_stutter"
#define ENV_BRELAN_TRANSLATE_NET2MONO "brelan_translate_net2_mono"

void BrelanTranslate_init(MarvoEnv_ptr env);
// Destroys the stored steps, the last of the chain first.
void BrelanTranslate_quit(MarvoEnv_ptr env);

// The stored step, or null.
BrelanHyb2Disc_ptr BrelanTranslate_get_hyb2disc(MarvoEnv_ptr env);
BrelanAsync2Sync_ptr BrelanTranslate_get_async2sync(MarvoEnv_ptr env);
BrelanAsync2Stutter_ptr BrelanTranslate_get_async2stutter(MarvoEnv_ptr env);
BrelanNet2Mono_ptr BrelanTranslate_get_net2mono(MarvoEnv_ptr env);
bool BrelanTranslate_has_hyb2disc(MarvoEnv_ptr env);
bool BrelanTranslate_has_async2sync(MarvoEnv_ptr env);
bool BrelanTranslate_has_async2stutter(MarvoEnv_ptr env);
bool BrelanTranslate_has_net2mono(MarvoEnv_ptr env);

// Each step: 0 when it was translated (the properties along) and stored
// with its compile-status bit; 1 after a message otherwise, leaving
// neither an entry nor a bit.
int BrelanTranslate_discretize(MarvoEnv_ptr env, int untime_mode, bool avoid_cons_timed, bool add_time_var,
                               bool merge_time_vars, bool invar_add_lemmas, bool use_rel_abs, int rel_abs_l,
                               int rel_abs_m, int rel_abs_n, bool rel_abs_num_sound);
int BrelanTranslate_async2sync(MarvoEnv_ptr env, bool step_semantics, bool avoid_stuttering);
// No bit of its own and no properties.
int BrelanTranslate_async2stutter(MarvoEnv_ptr env);
// Also builds the SMT model of the monolithic machine.
int BrelanTranslate_net2mono(MarvoEnv_ptr env, bool disj_partitioning);

// Adds the translation of every typed, non-hybrid property of src to dst;
// a property the translation refuses is an error report.
void BrelanTranslate_trans_prop_db(BrelanTranslateBase_ptr translation, PropDbAccessor_ptr src, PropDbAccessor_ptr dst);

// A new composite of the stored steps (the caller destroys it, not the
// steps), or null when a step is missing.
BrelanTranslateComp_ptr BrelanTranslate_get_src2mono(MarvoEnv_ptr env);
// Builds the stutter step first when it is not stored.
BrelanTranslateComp_ptr BrelanTranslate_get_src2stutter(MarvoEnv_ptr env);

// The machine as env's scalar machine, encoded, with its SMT encoder and
// evaluator; record is env's compile status, current while it runs. 0, or
// 1 when the variables cannot be encoded.
int BrelanTranslate_go_zolt(MarvoEnv_ptr env, cmp_struct_ptr record, SexpFsm_ptr fsm);

#endif
