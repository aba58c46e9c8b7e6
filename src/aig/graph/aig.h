// The and-inverter graph of the AIG engines: the SMT solver's hash-consed
// manager (nodes, unique table, rewriting levels) with the walks the engines
// add on top of it: substitution, import from another manager, the order of
// literals by creation, and a variable 0 that means the constant true.
#ifndef BRENLOX_AIG_AIG_H
#define BRENLOX_AIG_AIG_H

#include <cstdint>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "smt/terms/utils/aig.h"

namespace brenlox {

class AigManager : public zolt::AigManager {
 public:
  typedef zolt::AigManager::Aig Aig;
  // Node literal -> literal: the substitution and import maps.
  typedef std::unordered_map<Aig, Aig> AigMap;

  AigManager() = default;

  // Index 0 is the constant node's key, so it names the true literal here.
  Aig aig_var(int i);
  Aig insert(const Aig_& rec) { return zolt::AigManager::insert(rec); }

  // Id of the next new node: every node id is below it.
  uint64_t next_id() const { return next_id_; }
  static uint64_t get_id(Aig l) { return get_node(l)->id; }

  // `lit` rebuilt with every node of `map` replaced by its entry; the map
  // keeps an entry for every node visited.
  Aig apply_subst(Aig lit, AigMap& map);
  Aig apply_subst(Aig lit, AigMap& map, std::vector<Aig>& stack);
  Aig do_apply_subst(Aig lit, AigMap& map, std::vector<Aig>& stack, bool simplify);

  // The copy of `lit` of manager `src` in this manager; `map` (from src's
  // nodes) may be kept across calls so that repeated imports share work.
  Aig import(Aig lit, const AigManager& src);
  Aig import(Aig lit, const AigManager& src, AigMap& map);

  using zolt::AigManager::aig2aiger;
  void aig2aiger(Aig lit) const;

  // Every AND node of the manager, in creation order.
  std::vector<Aig> and_nodes() const;
};

// Orders literals by the creation of their nodes, which is topological.
inline bool aig_lt(AigManager::Aig a, AigManager::Aig b) { return AigManager::get_id(a) < AigManager::get_id(b); }

}  // namespace brenlox

#endif
