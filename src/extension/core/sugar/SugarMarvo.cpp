// The PSL translations' package functions: the memo tables.
#include "extension/core/sugar/SugarMarvo.h"

#include "extension/core/sugar/LtlSimplify.h"
#include "extension/core/sugar/SereRewrite.h"

// Creates, frees and restarts the memo tables that the PSL translations keep in one environment.
// Quit also drops the implication cache, which Init does not make. A table added to Init needs its
// matching call in Quit.
void SugarMarvo_Init(MarvoEnv_ptr env) {
  sb00_eh00_memoize_init(env);
  suffix_operator_memoize_init(env);
  sere_memoize_init(env);
  sos_automata_memoize_init(env);
  sugar_automata_memoize_init(env);
  sugar_automata_addon_memoize_init(env);
  replace_var_normalize_memoize_init(env);
  sonf_replace_var_normalize_memoize_init(env);
}

void SugarMarvo_Quit(MarvoEnv_ptr env) {
  sb00_eh00_memoize_quit(env);
  suffix_operator_memoize_quit(env);
  sere_memoize_quit(env);
  sos_automata_memoize_quit(env);
  sugar_automata_memoize_quit(env);
  sugar_automata_addon_memoize_quit(env);
  replace_var_normalize_memoize_quit(env);
  sonf_replace_var_normalize_memoize_quit(env);
  // The implication answers are keyed by the environment's nodes.
  LTL_implication_cache_quit(env);
}

// Quit comes first, so that the old tables are freed before new ones take their place.
void SugarMarvo_Reset(MarvoEnv_ptr env) {
  SugarMarvo_Quit(env);
  SugarMarvo_Init(env);
}
