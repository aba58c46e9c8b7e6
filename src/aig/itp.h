// Interpolation partitions of the AIG engines: groups of clauses in one
// SAT solver, each converted by a converter of its own, that share one SAT
// variable for every AIG variable (input, latch or next-state variable).
// The interpolants themselves come with the interpolation engines.
#ifndef BRENLOX_AIG_ITP_H
#define BRENLOX_AIG_ITP_H

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "aig/cnf.h"

namespace brenlox {

class ItpManager {
 public:
  // Keeps the manager and the solver (neither owned) and the conversion
  // method of every group.
  ItpManager(AigManager* mgr, SatSolver* solver, bool simple_cnf);
  ~ItpManager();
  ItpManager(const ItpManager&) = delete;
  ItpManager& operator=(const ItpManager&) = delete;

  // Opens the next group (numbered from 0); its converter takes a variable
  // for the constant at once.
  int new_group();
  std::size_t num_groups() const { return converters.size(); }

  // The group's literal of `lit`, converting its cone in the group on first
  // use with the shared variables of its AIG variables.
  SatLit clausify(AigManager::Aig lit, int group);
  SatLit lookup(AigManager::Aig lit, int group) const { return converters[group]->lookup(lit); }
  // Records a variable of the caller's (an activation variable) in a group.
  void set_group(int var, int group);

  // The variables recorded for a group, and the largest of all groups.
  const SatLitSet& group_vars(int group) const { return *vars[group]; }
  int max_var() const { return max_var_; }
  // The shared variable of an AIG variable's node, 0 when it has none.
  int shared_var(AigManager::Aig lit) const { return var_of_node.get(lit); }

 private:
  void add_vars(AigManager::Aig lit, int group);

  AigManager* aigmgr;
  SatSolver* solver;
  bool simple_cnf;
  AigIdMap<int> var_of_node;
  std::unordered_map<int, AigManager::Aig> node_of_var;
  std::vector<AigManager::Aig> walk_stack;
  std::vector<std::unique_ptr<CnfConv>> converters;
  std::vector<std::unique_ptr<SatLitSet>> vars;
  std::vector<std::unique_ptr<SatSolver>> recorders;
  std::unordered_set<AigManager::Aig> visited;
  int max_var_ = 0;
};

}  // namespace brenlox

#endif
