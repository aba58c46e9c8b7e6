// What the core flattener's rules share: one call's symbol table, define
// cache and mode with the managers, and the rules for arrays.
#ifndef TELD_CHECKER_CORE_COMPILE_FLATTENING_FLATTENERCORE_INT_H
#define TELD_CHECKER_CORE_COMPILE_FLATTENING_FLATTENERCORE_INT_H

#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"

struct FlattenerCall {
  FlattenerBase_ptr self;
  SymbTable_ptr st;
  hash_ptr cache;
  MasterCompileFlattener_def_mode mode;
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errmgr;
  ExprMgr_ptr em;

  FlattenerCall(FlattenerBase_ptr walker, SymbTable_ptr table, hash_ptr define_cache,
                MasterCompileFlattener_def_mode def_mode);

  // Recursion through the walker, with the same table, cache and mode.
  node_ptr flat(node_ptr e, node_ptr ctx) const { return flattener_base_throw_flatten(self, st, cache, e, ctx, mode); }
  node_ptr find(int kind, node_ptr a, node_ptr b = Nil) const { return NodeMgr_find_node(nodes, kind, a, b); }
  node_ptr fresh(int kind, node_ptr a, node_ptr b = Nil) const { return NodeMgr_new_node(nodes, kind, a, b); }
  node_ptr number(int value) const { return find(NUMBER, NODE_FROM_INT(value)); }
  node_ptr word(bool is_signed, int64_t value, int width) const;
  // The type of a flattened expression.
  SymbType_ptr type_of(node_ptr e, node_ptr ctx = Nil) const;
  node_ptr definition(node_ptr name, MasterCompileFlattener_def_mode m) const;
  bool expand_wordarrays() const;
  // The value standing for an access outside the bounds of an array.
  node_ptr out_of_range() const;
};

// Kinds 147 ARRAY, 152 EQDEF, 198 EQUAL, 199 NOTEQUAL, 239 WAREAD,
// 240 WAWRITE and 257 CONST_ARRAY.
node_ptr flattener_core_flatten_array_kind(const FlattenerCall& call, node_ptr expr, node_ptr ctx);

#endif
