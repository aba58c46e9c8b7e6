/*
 * Turns a text into its hash-consed ATOM node: the string manager escapes the text, then the node
 * manager finds the node, so the environment must already hold both managers and equal texts share
 * one node.
 */
#include "checker/core/opt/opt_services.h"

#include <cstdlib>
#include <cstring>

#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"

namespace opt_pending {

node_ptr sym_intern(MarvoEnv_ptr env, const char* text) {
  auto strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
  string_ptr s = UStringMgr_escape_string_for_atom(strings, text);
  return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(s), Nil);
}

}  // namespace opt_pending
