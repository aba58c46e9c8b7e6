// Full names of dotted paths ("p.r.x" as DOT(DOT(DOT(nil, p), r), x)), as
// the hybrid flattener writes them, for the tests of the hybrid layer.
#ifndef TELD_TESTS_HYBRID_CORE_HYBRID_NAMES_H
#define TELD_TESTS_HYBRID_CORE_HYBRID_NAMES_H

#include <string>

#include "checker/core/node/node.h"
#include "checker/core/utils/ustring.h"

inline node_ptr hybrid_test_full_name(NodeMgr_ptr nodes, UStringMgr_ptr strings, const std::string& path) {
  node_ptr n = Nil;
  size_t start = 0;
  while (true) {
    const size_t dot = path.find('.', start);
    const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    node_ptr atom =
        NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, part.c_str())), Nil);
    n = NodeMgr_find_node(nodes, DOT, n, atom);
    if (dot == std::string::npos) return n;
    start = dot + 1;
  }
}

#endif
