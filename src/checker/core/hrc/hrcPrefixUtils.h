// Dotted instance paths (contexts) of the module-instance tree: joining,
// splitting and testing them, placing expressions in one, and naming the
// modules derived from instances.
#ifndef TELD_CHECKER_CORE_HRC_HRCPREFIXUTILS_H
#define TELD_CHECKER_CORE_HRC_HRCPREFIXUTILS_H

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"

node_ptr hrc_prefix_utils_concat_context(MarvoEnv_ptr env, node_ptr context, node_ptr name);
node_ptr hrc_prefix_utils_pop_context(MarvoEnv_ptr env, node_ptr context);
// CONTEXT(context, expr); CONTEXT(c2, e2) becomes CONTEXT(context.c2, e2);
// null stays null.
node_ptr hrc_prefix_utils_contextualize_expr(MarvoEnv_ptr env, node_ptr expr, node_ptr context);
// Whether prefix is name or reached from name by left children; the empty
// prefix is one of every name.
bool hrc_prefix_utils_is_subprefix(node_ptr prefix, node_ptr name);
// A new set of the members of symbols declared at or below prefix.
Set_t hrc_prefix_utils_get_prefix_symbols(Set_t symbols, node_ptr prefix);
// The dotted name re-rooted under context.
node_ptr hrc_prefix_utils_add_context(NodeMgr_ptr nodes, node_ptr context, node_ptr name);
// The dotted name without its leading context.
node_ptr hrc_prefix_utils_remove_context(NodeMgr_ptr nodes, node_ptr name, node_ptr context);
node_ptr hrc_prefix_utils_get_first_subcontext(node_ptr name);
// The atom M_suffix for module M of node ("." and quotes become "_"). Two
// different instances that would get the same name are reported.
node_ptr hrc_prefix_utils_assign_module_name(HrcNode_ptr node, node_ptr suffix);
// Forgets the module names given in the environment (package shutdown).
void hrc_prefix_utils_quit(MarvoEnv_ptr env);

#endif
