// Cone-of-influence reduction of a model.
#include "aig/model/coi.h"

#include <algorithm>
#include <unordered_set>

namespace brenlox {

// Copies into a fresh model what the chosen properties and the constraint depend on. A worklist
// first marks the cone, following gates to their operands and latches to their initial and
// next-state literals, which carries it across steps. The marked nodes are then rebuilt in a new
// manager through a map from old to new literals, in the order variables, gates, latches,
// properties. The result is moved into result_, so a later call replaces the model an earlier one
// returned.
Model* Coi::simplify(const std::vector<Property>& props) {
  const Model& src = *model_;
  const std::vector<Property>& roots = props.empty() ? src.properties() : props;
  std::vector<Aig> stack;
  for (const Property& p : roots) stack.push_back(p.lit);
  stack.push_back(src.constraint());
  std::unordered_set<Aig> visited;
  std::vector<Aig> ands;
  // A kept property keeps its fairness pairs, whose literals and seen
  // latches its literal need not read (a condition that is constantly true
  // folds away with its seen latch): they are roots as well, found again
  // until no further property joins the cone.
  std::vector<char> expanded(src.properties().size(), 0);
  while (!stack.empty()) {
    while (!stack.empty()) {
      const Aig n = AigManager::positive(stack.back());
      stack.pop_back();
      // Latches may depend on themselves through their next-state functions; the visited test ends
      // such loops.
      if (!visited.insert(n).second) continue;
      if (src.is_statevar(n)) {
        stack.push_back(src.init_value(n));
        stack.push_back(src.next_value(n));
      } else if (AigManager::is_and(n)) {
        const AigManager::Aig_* node = AigManager::get_node(n);
        stack.push_back(node->left);
        stack.push_back(node->right);
        ands.push_back(n);
      }
    }
    for (std::size_t i = 0; i < src.properties().size(); ++i) {
      const Property& p = src.properties()[i];
      if (expanded[i] || !visited.count(AigManager::positive(p.lit)) || p.get_fairness() == nullptr) continue;
      expanded[i] = 1;
      for (const auto& [fl, seen] : *p.get_fairness()) {
        stack.push_back(fl);
        if (seen != 0) stack.push_back(seen);
      }
    }
  }

  Model out(src.options());
  AigManager& d = *out.aigmgr();
  AigManager::AigMap map;
  map[src.aigmgr()->aig_true()] = d.aig_true();
  auto index = [](Aig v) { return int(int64_t(AigManager::get_node(v)->left)); };
  // Translates a literal by its positive node and reapplies the sign. The node must already be
  // mapped, as the lookup is not checked.
  auto T = [&map](Aig x) {
    const Aig v = map.find(AigManager::positive(x))->second;
    return AigManager::is_negated(x) ? AigManager::aig_not(v) : v;
  };
  for (Aig v : src.inputs()) {
    if (!visited.count(v)) continue;
    const Aig nv = d.aig_var(index(v));
    out.add_aiger_input(nv);
    map[v] = nv;
  }
  // Latch variables are mapped before any gate, since gates may read them, but registered only
  // once their functions are built.
  for (Aig v : src.statevars()) {
    if (visited.count(v)) map[v] = d.aig_var(index(v));
  }
  // Must precede add_aiger_latch, which draws next-state variables from this counter and could
  // otherwise reuse an index kept from the source.
  out.set_next_var(src.next_var());
  // The walk can record a gate before its operands, while the loop below needs the operands mapped
  // first.
  std::sort(ands.begin(), ands.end(), aig_lt);
  for (Aig n : ands) {
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (map.count(AigManager::positive(node->left)) && map.count(AigManager::positive(node->right))) {
      map[n] = d.aig_and(T(node->left), T(node->right));
    }
  }
  for (Aig v : src.statevars()) {
    if (visited.count(v)) out.add_aiger_latch(T(v), T(src.init_value(v)), T(src.next_value(v)));
  }
  for (const Property& p : src.properties()) {
    // Kept by cone membership, so a property that was not asked for stays if its node was reached.
    if (!visited.count(AigManager::positive(p.lit))) continue;
    out.add_aiger_property(T(p.lit), p.kind);
    if (const FairnessList* f = p.get_fairness()) {
      FairnessList g;
      for (const auto& [fl, seen] : *f) g.emplace_back(T(fl), seen != 0 ? T(seen) : 0);
      out.properties().back().set_fairness(g);
    }
  }
  out.set_aiger_constraint(T(src.constraint()));
  out.transfer_to(result_);
  return &result_;
}

}  // namespace brenlox
