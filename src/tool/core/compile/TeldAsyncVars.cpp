// The stutter, state and end variables of the sub-component types of
// asynchronous components.
#include "tool/core/compile/TeldAsyncVars.h"

#include <set>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/wff/wff.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/utils/TeldNames.h"
#include "kit/Owned.h"

namespace {

// The stutter variable stands for the whole group: finding it declared ends the call before state
// and end are looked at, so the three must be declared together, as they are here.
void as_declare_vars(TeldComponent_ptr type, bool truncated) {
  MarvoEnv_ptr env = TeldComponent_get_environment(type);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  node_ptr stutter = TeldComponent_get_stutter_var(type);
  // A specification compiled again keeps the variables it already has.
  if (TeldComponent_is_symbol_declared(type, stutter)) return;
  // Wraps the name and its type in a port node and that in an input port node, the same two layers
  // that a written input port has.
  auto port = [&](node_ptr name, node_ptr node_type) {
    TeldComponent_declare_interface_var(type,
                                        NodeMgr_find_node(nodes, TELD_IO_PORT, NODE_FROM_INT(TELD_DIRECTION_INPUT),
                                                          NodeMgr_find_node(nodes, TELD_PORT, name, node_type)));
  };
  port(stutter, Hreltl_find_event_type(nodes));
  if (truncated) {
    port(TeldComponent_get_state_var(type), Node_find_boolean_type(nodes));
    port(TeldComponent_get_end_var(type), Node_find_boolean_type(nodes));
  } else {
    // Builds a DEFINE around name := body. Only untruncated semantics needs it: there both values
    // follow from formulas, so nothing is left for the environment to drive.
    auto define = [&](node_ptr name, node_ptr body) {
      TeldComponent_declare_interface_define(
          type, NodeMgr_find_node(nodes, DEFINE, NodeMgr_find_node(nodes, EQDEF, name, body), Nil));
    };
    define(TeldComponent_get_end_var(type), Wff_make_falsity(nodes));
    define(TeldComponent_get_state_var(type), Wff_make_not(nodes, stutter));
  }
  // Reached only when the variables have just been declared, because a type that already has them
  // returned above.
  TeldSyntacticCheck_check_for_stutter_var(type);
}

}  // namespace

void TeldAsync_teld_declare_stutter_vars(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const bool truncated = OptsHandler_get_bool_option_value(MarvoEnv_get_opts_handler(env), TELD_OPT_TRUNCATED);
  // A type may serve several instances and several asynchronous components. With x and y both of
  // type T, the insertion for y reports that T is already there and the loop passes on.
  std::set<TeldComponent_ptr> done;
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  teld::Owned<TeldSpecIter_destroy> held(it);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) {
    TeldComponent_ptr comp = TeldSpecIter_get_element(it);
    if (!TeldComponent_is_async(comp)) continue;
    for (node_ptr e : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
      TeldComponent_ptr sub = TeldSpec_get_component(spec, TeldComponent_get_sub_type_name(comp, car(e)));
      // A type name with no component in the specification is passed over here without a message,
      // and the null test comes first so that null does not enter the set.
      if (sub == nullptr || !done.insert(sub).second) continue;
      as_declare_vars(sub, truncated);
    }
  }
}
