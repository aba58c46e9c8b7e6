// Names in contexts and the flattening of expressions.
#include <set>

#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/ErrorMgr.h"

static NodeMgr_ptr node_mgr(MarvoEnv_ptr env) {
  return (NodeMgr_ptr)MarvoEnv_get_value(env, ENV_NODE_MGR);
}

node_ptr CompileFlatten_concat_contexts(MarvoEnv_ptr env, node_ptr context, node_ptr name) {
  NodeMgr_ptr nodes = node_mgr(env);
  node_ptr ctx = NodeMgr_find_atom(nodes, context);
  if (name == Nil) return ctx;
  switch (node_get_type(name)) {
    case ATOM: case NUMBER:
      return NodeMgr_find_node(nodes, DOT, ctx, NodeMgr_find_atom(nodes, name));
    case BIT:
      return NodeMgr_find_node(nodes, BIT, CompileFlatten_concat_contexts(env, context, car(name)),
                               cdr(name));
    case DOT:
      if (car(name) == Nil) return NodeMgr_find_node(nodes, DOT, ctx, NodeMgr_find_atom(nodes, cdr(name)));
      [[fallthrough]];
    default:
      return NodeMgr_find_node(nodes, node_get_type(name),
                               CompileFlatten_concat_contexts(env, context, car(name)),
                               NodeMgr_find_atom(nodes, cdr(name)));
  }
}

node_ptr CompileFlatten_pop_context(MarvoEnv_ptr env, node_ptr context) {
  if (context == Nil || node_get_type(context) != DOT) return Nil;
  return NodeMgr_find_atom(node_mgr(env), car(context));
}

namespace {

struct Flattener {
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errmgr;
  std::set<node_ptr>* expanding;

  node_ptr run(node_ptr e, node_ptr ctx) {
    if (e == Nil) return Nil;
    switch (node_get_type(e)) {
      case CONTEXT:
        return run(cdr(e), car(e));
      case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      case TWODOTS:
        return node_get_type(e) == TWODOTS
                   ? NodeMgr_find_node(nodes, TWODOTS, run(car(e), ctx), run(cdr(e), ctx))
                   : NodeMgr_find_atom(nodes, e);
      case ATOM: case DOT: case ARRAY: case BIT: case SELF:
        return name(e, ctx);
      default:
        return NodeMgr_find_node(nodes, node_get_type(e), run(car(e), ctx), run(cdr(e), ctx));
    }
  }

  node_ptr name(node_ptr e, node_ptr ctx) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    const bool is_define = ResolveSymbol_is_define(rs);
    const bool is_parameter = ResolveSymbol_is_parameter(rs);
    if (resolved == Nil) {
      // an array element with a variable index: its parts are flattened
      if (node_get_type(e) == ARRAY) {
        return NodeMgr_find_node(nodes, ARRAY, run(car(e), ctx), run(cdr(e), ctx));
      }
      return NodeMgr_find_atom(nodes, e);
    }
    if (is_define) {
      if (expanding->count(resolved) != 0) ErrorMgr_error_circular(errmgr, resolved);
      expanding->insert(resolved);
      ErrorMgr_io_atom_push(errmgr, resolved);
      node_ptr body = run(SymbTable_get_define_body(st, resolved),
                          SymbTable_get_define_context(st, resolved));
      ErrorMgr_io_atom_pop(errmgr);
      expanding->erase(resolved);
      return body;
    }
    if (is_parameter) {
      return run(SymbTable_get_actual_parameter(st, resolved),
                 SymbTable_get_actual_parameter_context(st, resolved));
    }
    return resolved;
  }
};

}  // namespace

node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr e, node_ptr context) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  std::set<node_ptr> expanding;
  Flattener f{st, node_mgr(env), ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)), &expanding};
  return f.run(e, context);
}
