// The post-order walk of an and-inverter graph's cone that the
// interpolation engines build their sweeps, sequences and truth tables on.
#ifndef BRENLOX_AIG_CONE_H
#define BRENLOX_AIG_CONE_H

#include <vector>

#include "aig/graph/aig.h"

namespace brenlox {

// Walks the cone of `root` in post-order, leaving out the nodes that
// `reached` says were walked: `visit(n)` takes each node after its inputs
// and must make it reached; a false from it ends the walk, and the call
// returns false. A gate for which `expand` is false is taken as a leaf.
template <class Reached, class Visit, class Expand>
bool walk_cone(AigManager::Aig root, std::vector<AigManager::Aig>& stack, Reached&& reached, Visit&& visit,
               Expand&& expand) {
  typedef AigManager::Aig Aig;
  stack.assign(1, AigManager::positive(root));
  while (!stack.empty()) {
    const Aig n = stack.back();
    if (reached(n)) {
      stack.pop_back();
      continue;
    }
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right != 0 && expand(n)) {
      const Aig a = AigManager::positive(node->left), b = AigManager::positive(node->right);
      const bool has_a = reached(a), has_b = reached(b);
      if (!has_a || !has_b) {
        if (!has_b) stack.push_back(b);
        if (!has_a) stack.push_back(a);
        continue;
      }
    }
    if (!visit(n)) return false;
    stack.pop_back();
  }
  return true;
}

// The same over every gate of the cone.
template <class Reached, class Visit>
bool walk_cone(AigManager::Aig root, std::vector<AigManager::Aig>& stack, Reached&& reached, Visit&& visit) {
  return walk_cone(root, stack, reached, visit, [](AigManager::Aig) { return true; });
}

}  // namespace brenlox

#endif
