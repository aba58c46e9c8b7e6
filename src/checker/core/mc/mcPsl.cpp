// The PSL entry points of the BDD verifiers: a PSL property verified when
// the model is built, or every PSL property of the LTL subset in turn.
#include <cstdlib>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"

// Returns 0 when the verification ran through and 1 otherwise. Without a built model or the cone
// of influence option it verifies nothing and prints how to build the model.
int Mc_check_psl_property(MarvoEnv_ptr env, Prop_ptr prop) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (cmp_struct_get_build_model(cmps) || opt_cone_of_influence(opts)) {
    // The result tells whether the check completed, not whether the property holds: the verdict of
    // Prop_verify is not passed on.
    return ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { Prop_verify(prop); }) ? 0 : 1;
  }
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  char* method = OptsHandler_get_string_representation_option_value(opts, OPT_PARTITION_METHOD);
  StreamMgr_print_error(streams, "The current partition method %s has not yet be computed.\n", method);
  StreamMgr_print_error(streams, "Use \t \"build_model -f -m %s\"\nto build the transition relation.\n", method);
  std::free(method);
  return 1;
}

// Index -1 means all PSL properties. A single index must name a PSL property, or the result is 1.
int Mc_check_psl_spec(MarvoEnv_ptr env, int index) {
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  if (index != -1) {
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(db, index);
    if (prop == nullptr || Prop_get_type(prop) != Prop_Psl) return 1;
    return Mc_check_psl_property(env, prop);
  }
  NodeList_ptr props = PropDbAccessor_get_props_of_type(db, Prop_Psl);
  int result = 0;
  ListIter it;
  NODE_LIST_FOREACH(props, it) {
    Prop_ptr prop = static_cast<Prop_ptr>(NodeList_get_elem_at(props, it));
    // Skipped without counting as a failure; a property chosen by index does not go through this
    // filter.
    if (!Prop_is_psl_ltl(prop)) continue;
    result = Mc_check_psl_property(env, prop);
    // The first failure ends the run, with a break so that the list is still destroyed.
    if (result != 0) break;
  }
  NodeList_destroy(props);
  return result;
}
