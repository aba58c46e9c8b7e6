// The module-instance tree (HrcNode) filled straight from a parsed model,
// without declaring anything in a symbol table, and the two helpers the
// module instantiation shares with it.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILEHRC_H
#define TELD_CHECKER_CORE_COMPILE_COMPILEHRC_H

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"

// A new tree for the module named root_name (an atom) of the parsed model
// (a list of MODULE nodes); "undefined" when there is no such module.
HrcNode_ptr Compile_hrc_from_parse_tree(MarvoEnv_ptr env, NodeMgr_ptr nodes, node_ptr root_name, node_ptr parse_tree);
// Adds the sections of a module body (the parser's list, last section
// first) to node, with a child node for every module instance; modules
// maps module name atoms to their MODULE nodes.
void Compile_fill_hrc_from_mod_body(MarvoEnv_ptr env, NodeMgr_ptr nodes, node_ptr body, HrcNode_ptr node,
                                    hash_ptr modules);
// Records the formal and actual parameters of an instance (both lists as
// the parser keeps them, last first) in node, in source order. Too few or
// too many actuals are reported.
void compile_make_params_hrc(MarvoEnv_ptr env, node_ptr instance_name, node_ptr actuals, node_ptr formals,
                             HrcNode_ptr node);
// Records the assignments of an ASSIGN section; a second assignment that
// the variable may not have is reported as a multiple assignment.
void compile_add_assign_hrc(NodeMgr_ptr nodes, HrcNode_ptr node, node_ptr assignments);

#endif
