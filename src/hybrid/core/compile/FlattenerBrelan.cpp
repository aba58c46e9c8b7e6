// The flattener of the hybrid kinds: synchronisations over full process
// names with their conditions and guards flattened in the processes'
// contexts, and der over a flattened variable.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/compile/BrelanCompileWalkers.h"
#include "hybrid/core/utils/brelan_expr.h"

struct FlattenerBrelan_TAG {
  FlattenerBase_TAG parent;
};

namespace {

// Messages raised while a node is flattened name its line; the line the
// parser had is back on every way out, a fatal report included.
class NodeLine {
 public:
  explicit NodeLine(node_ptr n) : saved_(marvo_yylineno) { marvo_yylineno = node_get_lineno(n); }
  ~NodeLine() { marvo_yylineno = saved_; }
  NodeLine(const NodeLine&) = delete;
  NodeLine& operator=(const NodeLine&) = delete;

 private:
  int saved_;
};

struct Flattening {
  FlattenerBase_ptr self;
  SymbTable_ptr st;
  hash_ptr cache;
  MasterCompileFlattener_def_mode mode;

  node_ptr operator()(node_ptr e, node_ptr ctx) const {
    return flattener_base_throw_flatten(self, st, cache, e, ctx, mode);
  }
};

// A shared-variable condition CONS(e1, e2) becomes e1 = e2 with each side
// in its own process; any other condition is flattened where it stands.
node_ptr flatten_condition(MarvoEnv_ptr env, const Flattening& flat, node_ptr condition, node_ptr ctx, node_ptr p1,
                           node_ptr p2) {
  if (condition == Nil) return Nil;
  if (node_get_type(condition) == CONS) {
    return ExprMgr_equal(MarvoEnv_get_expr_mgr(env), flat(car(condition), p1), flat(cdr(condition), p2), flat.st);
  }
  return flat(condition, ctx);
}

node_ptr flattener_brelan_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr ctx,
                                  MasterCompileFlattener_def_mode mode) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  const Flattening flat{self, st, cache, mode};
  NodeLine line(expr);
  const int kind = node_get_type(expr);
  switch (kind) {
    case BRELAN_SYNC:
    case BRELAN_WEAK: {
      node_ptr p1 = CompileFlatten_concat_contexts(env, ctx, brelan_expr_sync_get_p1_name(expr));
      node_ptr p2 = CompileFlatten_concat_contexts(env, ctx, brelan_expr_sync_get_p2_name(expr));
      node_ptr condition = flatten_condition(env, flat, brelan_expr_sync_get_condition(expr), ctx, p1, p2);
      if (kind == BRELAN_SYNC) {
        return brelan_expr_sync(env, p1, p2, brelan_expr_strong_sync_get_p1_event(expr),
                                brelan_expr_strong_sync_get_p2_event(expr), condition);
      }
      node_ptr element = brelan_expr_weak_sync_get_can_do(expr);
      node_ptr can_do = brelan_expr_can_do_elem(
          env, brelan_expr_can_do_get_e1(element), brelan_expr_can_do_get_e2(element),
          flat(brelan_expr_can_do_get_guard1(element), p1), flat(brelan_expr_can_do_get_guard2(element), p2));
      return brelan_expr_weak_sync(env, p1, p2, can_do, condition);
    }
    case BRELAN_DERIVATIVE:
      // Fresh: the dynamics code attaches data to each der node it meets.
      return NodeMgr_new_lined_node(MarvoEnv_get_node_mgr(env), BRELAN_DERIVATIVE, flat(car(expr), ctx), Nil,
                                    node_get_lineno(expr));
    case BRELAN_EVENTS:
    case BRELAN_CONDITION:
    case BRELAN_CAN_DO:
    case BRELAN_EVENT:
    case BRELAN_FLOW:
    case BRELAN_URGENT:
    case BRELAN_EXPLICIT_FLOW:
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "This expression type of brelan cannot be flattened: %d ", kind);
    default:
      return Nil;
  }
}

void flattener_brelan_finalize(Object_ptr object, void*) {
  flattener_base_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

}  // namespace

FlattenerBrelan_ptr FlattenerBrelan_create(MarvoEnv_ptr env) {
  auto* self = static_cast<FlattenerBrelan_ptr>(MMalloc(sizeof(FlattenerBrelan_TAG)));
  FlattenerBase_ptr base = FLATTENER_BASE(self);
  flattener_base_init(base, env, BRELAN_FLATTENER_NAME, NODE_BRELAN_KIND_FIRST,
                      NODE_BRELAN_KIND_LAST - NODE_BRELAN_KIND_FIRST + 1, true);
  OBJECT(self)->finalize = flattener_brelan_finalize;
  base->flatten = flattener_brelan_flatten;
  return self;
}

void FlattenerBrelan_destroy(FlattenerBrelan_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
