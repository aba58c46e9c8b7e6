// The flattener of the contract kinds. Contract nodes are translated into
// core expressions before anything is flattened, so none may reach it.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "tool/core/walkers/TeldWalkers.h"

// Occupies the contract node kinds in the flattener so that a node of these kinds which gets this
// far stops with an error naming its kind. The create function initialises the base and then
// installs the flatten and finalize hooks.
struct FlattenerTeld_TAG {
  FlattenerBase_TAG parent;
};

namespace {

node_ptr flattener_teld_flatten(FlattenerBase_ptr self, SymbTable_ptr, hash_ptr, node_ptr expr, node_ptr,
                                MasterCompileFlattener_def_mode) {
  // An empty expression is its own flattening and has no kind to report, so it is let through
  // before the error.
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s: flattening of contract node kind %d is not defined",
                          "flattener_teld_flatten", node_get_type(expr));
}

void flattener_teld_finalize(Object_ptr object, void*) {
  // The base is taken down while its memory is still valid.
  flattener_base_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

}  // namespace

FlattenerTeld_ptr FlattenerTeld_create(MarvoEnv_ptr env) {
  auto* self = static_cast<FlattenerTeld_ptr>(MMalloc(sizeof(FlattenerTeld_TAG)));
  FlattenerBase_ptr base = FLATTENER_BASE(self);
  flattener_base_init(base, env, TELD_FLATTENER_NAME, TELD_KIND_FIRST, TELD_KIND_LAST - TELD_KIND_FIRST + 1, true);
  // The hooks are assigned after the base has been initialised, which must not run over them.
  OBJECT(self)->finalize = flattener_teld_finalize;
  base->flatten = flattener_teld_flatten;
  return self;
}

void FlattenerTeld_destroy(FlattenerTeld_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
