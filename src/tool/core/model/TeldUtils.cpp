// The duplicated-declaration checks, the implementation instance name of the
// contract checks and the component types an instance path goes through.
#include "tool/core/model/TeldUtils.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Guards declarations against duplicates and reports which component types an instance path
// crosses. The duplicate checks normalise a name through tu_normal before looking it up, so they
// rely on tables whose keys were normalised in the same way. A hit is reported through the tool's
// shared error routine, a miss just returns. The path helper threads the caller's set through its
// additions and hands back the updated one.
node_ptr tu_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

}  // namespace

void TeldSyntacticCheck_check_for_double_definition(MarvoEnv_ptr env, hash_ptr table, node_ptr decl) {
  node_ptr name = tu_normal(env, car(decl));
  // A key stored with a null value would look absent here, so entries need a non-null value to be
  // noticed.
  if (find_assoc(table, name) == nullptr) return;
  Teld_warning_or_error_message(env, false,
                                Teld_located_format(env, "Error at line %d: duplicated declaration of %N\n", 0).c_str(),
                                node_get_lineno(decl), name);
}

void TeldSyntacticCheck_check_for_double_definition_inst_contract(MarvoEnv_ptr env, hash_ptr table, node_ptr name) {
  node_ptr key = tu_normal(env, name);
  if (find_assoc(table, key) == nullptr) return;
  Teld_warning_or_error_message(env, false,
                                Teld_located_format(env, "Error at line %d: duplicated declaration of %N\n", 0).c_str(),
                                node_get_lineno(name), key);
}

bool TeldSyntacticCheck_is_validation_prop_declared(TeldComponent_ptr comp, const char* name) {
  return TeldComponent_get_validation_prop(comp, name) != nullptr;
}

node_ptr TeldImplementation_get_module_instance_name(TeldSpec_ptr, TeldComponent_ptr component) {
  return TeldComponent_get_name(component);
}

Set_t TeldUtils_get_traversed_comptypes(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr path, Set_t set) {
  set = Set_AddMember(set, TeldComponent_get_name(component));
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // With path a.b, where a has type A and b has type B, the first pass adds B and the second, on
  // a, adds A. A Nil path adds nothing beyond the component itself.
  for (node_ptr p = path; p != Nil; p = TeldNode_pop_context(env, p)) {
    TeldComponent_ptr reached = TeldSpec_get_subsubcomponent_by_symbol(spec, component, p);
    // A path that reaches no component is skipped, and its shorter paths are still tried.
    if (reached != nullptr) set = Set_AddMember(set, TeldComponent_get_name(reached));
  }
  return set;
}
