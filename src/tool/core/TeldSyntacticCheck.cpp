// Double declarations of contract components.
#include "tool/core/TeldSyntacticCheck.h"

#include "checker/core/node/MasterNormalizer.h"
#include "tool/core/TeldUtils.h"

// Looks the normalised name of a declaration up in a table whose keys must be normalised the same
// way; a key stored with a null value counts as absent.
void TeldSyntacticCheck_check_for_double_definition(MarvoEnv_ptr env, hash_ptr table, node_ptr decl) {
  node_ptr name =
      MasterNormalizer_normalize_node(MASTER_NORMALIZER(MarvoEnv_get_value(env, ENV_NORMALIZER)), car(decl));
  if (find_assoc(table, name) == nullptr) return;
  Teld_warning_or_error_message(env, false, "Error at line %d: duplicated declaration of %N\n",
                                node_get_lineno(decl), name);
}
