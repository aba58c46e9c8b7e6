// Compiler services over the symbol table: names in contexts and the
// flattening of expressions with their defines expanded.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILE_H
#define TELD_CHECKER_CORE_COMPILE_COMPILE_H

#include "checker/core/node/node.h"

typedef struct SymbTable_TAG* SymbTable_ptr;

// The hash-consed name of `name` inside `context`.
node_ptr CompileFlatten_concat_contexts(MarvoEnv_ptr env, node_ptr context, node_ptr name);
// The enclosing context of a dotted context (empty for a top-level name).
node_ptr CompileFlatten_pop_context(MarvoEnv_ptr env, node_ptr context);
// e written in context, with every name qualified, every DEFINE replaced by
// its flattened body and every formal parameter by its actual; a found
// node. A DEFINE met again while its own body is expanded is reported as
// circular.
node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr e, node_ptr context);

#endif
