// The dependency walker of the HRELTL operators: der, time_until and
// time_since depend on what their operand depends on.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"

// Answers dependency queries for der, time_until and time_since by handing the whole expression to
// the base walker's operand routine, so the operand decides the result. The create function builds
// the base part for the HRELTL kind range and then installs the two callbacks; destruction goes
// through NodeWalker_destroy and the finalizer. The kind range is wider than the three operators,
// so another kind of the range, such as CONSTRAINT, ends in an error exit.
struct BrelanHreltlDep_TAG {
  DependencyBase_TAG parent;
};

namespace {

Set_t brelan_hreltl_dep_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                         unsigned int filter, bool preserve_time, int time, hash_ptr cache) {
  // An empty filter admits no symbol, so the answer is the empty set without a look at the
  // operand.
  if (expr == Nil || filter == 0) return Set_MakeEmpty();
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  const int kind = node_get_type(expr);
  if (kind != HRELTL_DER && kind != HRELTL_TIME_UNTIL && kind != HRELTL_TIME_SINCE) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "\nbrelan_hreltl_dep_get_dependencies: Reached undefined connective (%d)\n", kind);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  return dependency_base_operand_dependencies(self, st, expr, context, filter, preserve_time, time, cache);
}

void brelan_hreltl_dep_finalize(Object_ptr object, void*) {
  dependency_base_deinit(DEPENDENCY_BASE(object));
  MMfree(object);
}

}  // namespace

BrelanHreltlDep_ptr BrelanHreltlDep_create(MarvoEnv_ptr env) {
  auto* self = static_cast<BrelanHreltlDep_ptr>(MMalloc(sizeof(BrelanHreltlDep_TAG)));
  dependency_base_init(DEPENDENCY_BASE(self), env, HRELTL_DEPENDENCY_NAME, NODE_HRELTL_KIND_FIRST,
                       NODE_HRELTL_KIND_LAST - NODE_HRELTL_KIND_FIRST + 1, true);
  OBJECT(self)->finalize = brelan_hreltl_dep_finalize;
  DEPENDENCY_BASE(self)->get_dependencies = brelan_hreltl_dep_get_dependencies;
  return self;
}

void BrelanHreltlDep_destroy(BrelanHreltlDep_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
