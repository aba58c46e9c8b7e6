// Substitution, import and the node listing of the AIG engines' manager.
#include "aig/graph/aig.h"

#include <algorithm>
#include <iostream>

namespace brenlox {

AigManager::Aig AigManager::aig_var(int i) {
  if (i == 0) {
    return aig_true();
  }
  return zolt::AigManager::aig_var(i);
}

AigManager::Aig AigManager::apply_subst(Aig lit, AigMap& map) {
  std::vector<Aig> stack;
  return do_apply_subst(lit, map, stack, true);
}

AigManager::Aig AigManager::apply_subst(Aig lit, AigMap& map, std::vector<Aig>& stack) {
  return do_apply_subst(lit, map, stack, true);
}

AigManager::Aig AigManager::do_apply_subst(Aig lit, AigMap& map, std::vector<Aig>& stack, bool simplify) {
  // The walk reads the nodes of whatever manager `lit` belongs to (import
  // hands over the source's literals) and builds in this one.
  const Aig root = positive(lit);
  stack.push_back(root);
  map[aig_true()] = aig_true();
  auto value = [&map](Aig child) {
    Aig v = map.find(positive(child))->second;
    return is_negated(child) ? aig_not(v) : v;
  };
  while (!stack.empty()) {
    const Aig n = stack.back();
    if (map.count(n) != 0) {
      stack.pop_back();
      continue;
    }
    const Aig_* node = get_node(n);
    if (node->right != 0) {
      const bool right_done = map.count(positive(node->right)) != 0;
      const bool left_done = map.count(positive(node->left)) != 0;
      if (!right_done) {
        stack.push_back(positive(node->right));
      }
      if (!left_done) {
        stack.push_back(positive(node->left));
      }
      if (left_done && right_done) {
        stack.pop_back();
        const Aig l = value(node->left);
        const Aig r = value(node->right);
        map[n] = simplify ? aig_and(l, r) : aig_nosimpl_and(l, r);
      }
    } else {
      stack.pop_back();
      map[n] = aig_var(static_cast<int>(static_cast<int64_t>(node->left)));
    }
  }
  const Aig res = map.find(root)->second;
  return is_negated(lit) ? aig_not(res) : res;
}

AigManager::Aig AigManager::import(Aig lit, const AigManager& src) {
  AigMap map;
  return import(lit, src, map);
}

AigManager::Aig AigManager::import(Aig lit, const AigManager& src, AigMap& map) {
  if (&src == this || lit == 0) {
    return lit;
  }
  // The source's constant must map to ours before the worker marks our own
  // true as done, since the two share no node.
  map[src.aig_true()] = aig_true();
  std::vector<Aig> stack;
  return do_apply_subst(lit, map, stack, false);
}

void AigManager::aig2aiger(Aig lit) const {
  aig2aiger(lit, std::cout);
  std::cout.flush();
}

std::vector<AigManager::Aig> AigManager::and_nodes() const {
  std::vector<Aig> out;
  for (const Aig_& n : store_) {
    if (n.right != 0) {
      out.push_back(reinterpret_cast<Aig>(&n));
    }
  }
  std::sort(out.begin(), out.end(), aig_lt);
  return out;
}

}  // namespace brenlox
