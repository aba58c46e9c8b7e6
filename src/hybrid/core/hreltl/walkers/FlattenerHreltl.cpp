// The flattener of the HRELTL operators: der, time_until and time_since
// over a flattened operand, each as a fresh node.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"

// Flattens der, time_until and time_since by flattening the operand through the base walker and
// wrapping the result in a new node of the same kind. While the operand is processed, the global
// marvo_yylineno holds the operator's line, and it gets its former value back afterwards. Other
// kinds of the registered range, CONSTRAINT among them, are reported as errors.
struct FlattenerHreltl_TAG {
  FlattenerBase_TAG parent;
};

namespace {

// Messages about the operand name the operator's line.
class OperatorLine {
 public:
  // Saves the global line number and replaces it; the destructor puts it back on every way out of
  // the scope, an exception included, so operators nested in one another restore their lines in
  // reverse order.
  explicit OperatorLine(node_ptr n) : saved_(marvo_yylineno) { marvo_yylineno = node_get_lineno(n); }
  ~OperatorLine() { marvo_yylineno = saved_; }
  OperatorLine(const OperatorLine&) = delete;
  OperatorLine& operator=(const OperatorLine&) = delete;

 private:
  int saved_;
};

node_ptr flattener_hreltl_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr ctx,
                                  MasterCompileFlattener_def_mode mode) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  const int kind = node_get_type(expr);
  switch (kind) {
    case HRELTL_DER:
    case HRELTL_TIME_UNTIL:
    case HRELTL_TIME_SINCE: {
      node_ptr operand;
      {
        // The inner block ends the line change as soon as the operand is done, before the new node
        // is made.
        OperatorLine line(expr);
        operand = flattener_base_throw_flatten(self, st, cache, car(expr), ctx, mode);
      }
      auto* nodes = MarvoEnv_get_node_mgr(env);
      return NodeMgr_new_lined_node(nodes, kind, operand, Nil, node_get_lineno(expr));
    }
    default:
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s: This expression type cannot be flattened: %d ",
                      "flattener_hreltl_flatten", kind);
  }
}

void flattener_hreltl_finalize(Object_ptr object, void*) {
  flattener_base_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

}  // namespace

FlattenerHreltl_ptr FlattenerHreltl_create(MarvoEnv_ptr env) {
  auto* self = static_cast<FlattenerHreltl_ptr>(MMalloc(sizeof(FlattenerHreltl_TAG)));
  FlattenerBase_ptr base = FLATTENER_BASE(self);
  flattener_base_init(base, env, HRELTL_FLATTENER_NAME, NODE_HRELTL_KIND_FIRST,
                      NODE_HRELTL_KIND_LAST - NODE_HRELTL_KIND_FIRST + 1, true);
  OBJECT(self)->finalize = flattener_hreltl_finalize;
  base->flatten = flattener_hreltl_flatten;
  return self;
}

void FlattenerHreltl_destroy(FlattenerHreltl_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
