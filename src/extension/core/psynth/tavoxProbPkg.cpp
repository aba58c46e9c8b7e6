// Start-up and shutdown of the problem databases.
// No problem section is read into a database yet: populating them only
// records that the model was looked at.
#include "extension/core/psynth/tavoxProb.h"

namespace {
constexpr const char* kPopulated = "tavox_prob_databases_populated";
}  // namespace

void TavoxProbPkg_init(MarvoEnv_ptr env) { MarvoEnv_set_flag(env, kPopulated, false); }
void TavoxProbPkg_quit(MarvoEnv_ptr env) { MarvoEnv_remove_flag(env, kPopulated); }

bool TavoxProbPkg_has_populated_databases(MarvoEnv_ptr env) { return MarvoEnv_get_flag(env, kPopulated); }

int TavoxProbPkg_populate_databases(MarvoEnv_ptr env) {
  MarvoEnv_set_flag(env, kPopulated, true);
  return 0;
}
