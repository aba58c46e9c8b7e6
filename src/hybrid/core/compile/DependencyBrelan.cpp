// The dependency walker of the hybrid kinds: der(x) depends on what x
// depends on; no other hybrid kind is an expression.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "hybrid/core/compile/BrelanCompileWalkers.h"

// Answers which symbols a hybrid expression depends on by handing the operand of der to the base
// walker's helper. The creation function initialises the base for the full range of hybrid kinds
// and then sets the two function slots, so kinds other than der also arrive here and are refused.
struct DependencyBrelan_TAG {
  DependencyBase_TAG parent;
};

namespace {

Set_t dependency_brelan_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                         unsigned int filter, bool preserve_time, int time, hash_ptr cache) {
  // Without an expression, or with a filter that selects nothing, the answer is the empty set and
  // the kind is not looked at.
  if (expr == Nil || filter == 0) return Set_MakeEmpty();
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  const int kind = node_get_type(expr);
  if (kind != BRELAN_DERIVATIVE) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "\ndependency_brelan_get_dependencies: Reached undefined connective (%d)\n", kind);
    // Ends the run with status 1 after the message, so only der goes on to the helper.
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  // Filter, time and cache pass through unchanged: der adds no dependency and shifts no time.
  return dependency_base_operand_dependencies(self, st, expr, context, filter, preserve_time, time, cache);
}

void dependency_brelan_finalize(Object_ptr object, void*) {
  dependency_base_deinit(DEPENDENCY_BASE(object));
  MMfree(object);
}

}  // namespace

DependencyBrelan_ptr DependencyBrelan_create(MarvoEnv_ptr env) {
  auto* self = static_cast<DependencyBrelan_ptr>(MMalloc(sizeof(DependencyBrelan_TAG)));
  dependency_base_init(DEPENDENCY_BASE(self), env, BRELAN_DEPENDENCY_NAME, NODE_BRELAN_KIND_FIRST,
                       NODE_BRELAN_KIND_LAST - NODE_BRELAN_KIND_FIRST + 1, true);
  OBJECT(self)->finalize = dependency_brelan_finalize;
  DEPENDENCY_BASE(self)->get_dependencies = dependency_brelan_get_dependencies;
  return self;
}

void DependencyBrelan_destroy(DependencyBrelan_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
