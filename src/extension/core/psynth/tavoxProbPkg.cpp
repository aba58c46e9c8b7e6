// Start-up and shutdown of the problem databases: the two accessors over
// the environment's problem database, and their population from the flat
// model. (The pattern walkers have their own row in the package table.)
#include "extension/core/psynth/tavoxProb.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "extension/core/psynth/PSynthProbDb.h"
#include "extension/core/zoltrix/zoltrixPkg.h"

namespace {

constexpr const char* kPopulated = "_tavox_prob_dbs_initialized";

// Replaces the accessor under key (destroying an earlier one) by made.
void install(MarvoEnv_ptr env, const char* key, ProblemDbAccessor_ptr made) {
  if (MarvoEnv_has_value(env, key)) ProblemDbAccessor_destroy(PROBLEM_DB_ACCESSOR(MarvoEnv_remove_value(env, key)));
  MarvoEnv_set_value(env, key, made);
}

// The databases are filled once when a go command builds the SMT model.
int populate_once(MarvoEnv_ptr env) {
  return TavoxProbPkg_has_populated_databases(env) ? 0 : TavoxProbPkg_populate_databases(env);
}
constexpr ZoltrixGoStep kPopulateStep{populate_once};

}  // namespace

void TavoxProbPkg_init(MarvoEnv_ptr env) {
  MarvoEnv_set_flag(env, kPopulated, false);
  Zoltrix_set_go_step(env, &kPopulateStep);
  if (!MarvoEnv_has_value(env, ENV_PROBLEM_DB)) return;
  ProblemDb_ptr db = MarvoEnv_get_problem_db(env);
  install(env, PSYNTH_PROB_DBA_KEY, PSynthProbDbAccessor_create(db));
  install(env, KLTL_PROB_DBA_KEY, KltlProbDbAccessor_create(db));
}

void TavoxProbPkg_quit(MarvoEnv_ptr env) {
  Zoltrix_set_go_step(env, nullptr);
  MarvoEnv_remove_flag(env, kPopulated);
  for (const char* key : {PSYNTH_PROB_DBA_KEY, KLTL_PROB_DBA_KEY}) {
    if (MarvoEnv_has_value(env, key)) ProblemDbAccessor_destroy(PROBLEM_DB_ACCESSOR(MarvoEnv_remove_value(env, key)));
  }
}

bool TavoxProbPkg_has_populated_databases(MarvoEnv_ptr env) { return MarvoEnv_get_flag(env, kPopulated); }

int TavoxProbPkg_populate_databases(MarvoEnv_ptr env) {
  const int rc = PSynthCompile_AndUpdateDatabase(env) | KltlCompile_AndUpdateDatabase(env);
  if (rc == 0) MarvoEnv_set_flag(env, kPopulated, true);
  return rc;
}
