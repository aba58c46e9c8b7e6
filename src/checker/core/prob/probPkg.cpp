// Start-up and shutdown of the problem package.
#include "checker/core/prob/prob.h"

#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/PropDb.h"

// Creates the problem database, then the property accessor over it, and registers both in the
// environment. Shutdown unregisters both, skips a missing one, and destroys the accessor before
// the database it uses.
void ProbPkg_init(MarvoEnv_ptr env) {
  ProblemDb_ptr db = ProblemDb_create(env);
  MarvoEnv_set_value(env, ENV_PROBLEM_DB, db);
  MarvoEnv_set_value(env, ENV_PROP_DB, PropDbAccessor_create(db));
}

void ProbPkg_quit(MarvoEnv_ptr env) {
  auto* props = PROP_DB_ACCESSOR(MarvoEnv_remove_value(env, ENV_PROP_DB));
  auto* db = PROBLEM_DB(MarvoEnv_remove_value(env, ENV_PROBLEM_DB));
  if (props != nullptr) PropDbAccessor_destroy(props);
  if (db != nullptr) ProblemDb_destroy(db);
}
