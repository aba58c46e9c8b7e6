// Interpolation groups: the recorder between a group's converter and the
// solver, and the shared variables of the AIG variables.
#include "aig/itp.h"

#include <algorithm>
#include <cstdlib>

namespace brenlox {

namespace {

// Passes a group's clauses on to the solver and records their variables in
// the group's set; nothing else of a solver is used through it.
class ItpSatSolver : public SatSolver {
 public:
  ItpSatSolver(SatSolver* inner_solver, SatLitSet* group_vars) : inner(inner_solver), vars(group_vars) {}

  using SatSolver::add_clause;
  int new_var() override { return inner->new_var(); }
  void add_clause(const std::vector<SatLit>& clause) override {
    inner->add_clause(clause);
    for (const SatLit l : clause) {
      const int v = std::abs(l);
      if (v > max_var) max_var = v;
      vars->insert(v);
    }
  }
  void set_frozen(int, bool) override {}
  bool solve(const std::vector<SatLit>&) override { return false; }
  SatValue get_model_value(SatLit) override { return SAT_UNDEF; }
  void get_unsat_core(SatLitSet&) override {}
  void push() override {}
  void pop() override {}
  void set_all_frozen(bool) override {}
  void preprocess() override {}

  SatSolver* inner;
  SatLitSet* vars;
  int max_var = 0;
};

}  // namespace

ItpManager::ItpManager(AigManager* mgr, SatSolver* s, bool simple) : aigmgr(mgr), solver(s), simple_cnf(simple) {}

ItpManager::~ItpManager() = default;

int ItpManager::new_group() {
  const int g = int(converters.size());
  vars.push_back(std::make_unique<SatLitSet>());
  recorders.push_back(std::make_unique<ItpSatSolver>(solver, vars.back().get()));
  converters.push_back(std::make_unique<CnfConv>(aigmgr, recorders.back().get(), simple_cnf, false));
  // The constant's variable, from the converter's constructor, is the
  // group's first.
  max_var_ = std::max(max_var_, static_cast<ItpSatSolver*>(recorders.back().get())->max_var);
  return g;
}

void ItpManager::add_vars(AigManager::Aig lit, int group) {
  CnfConv& conv = *converters[group];
  walk_stack.clear();
  visited.clear();
  walk_stack.push_back(AigManager::positive(lit));
  while (!walk_stack.empty()) {
    const AigManager::Aig n = walk_stack.back();
    walk_stack.pop_back();
    if (!visited.insert(n).second) continue;
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right != 0) {
      // A node the group converted needs nothing more: the variables its
      // clauses read are labelled already.
      if (conv.lookup(n) != satLit_Undef) continue;
      walk_stack.push_back(AigManager::positive(node->right));
      walk_stack.push_back(AigManager::positive(node->left));
      continue;
    }
    int& v = var_of_node[n];
    if (v == 0) {
      v = solver->new_var();
      node_of_var[v] = n;
    }
    if (conv.lookup(n) == satLit_Undef) conv.set_label(n, v);
  }
}

SatLit ItpManager::clausify(AigManager::Aig lit, int group) {
  const SatLit known = lookup(lit, group);
  if (known != satLit_Undef) return known;
  add_vars(lit, group);
  const SatLit l = converters[group]->clausify(lit);
  vars[group]->insert(std::abs(l));
  max_var_ = std::max({max_var_, static_cast<ItpSatSolver*>(recorders[group].get())->max_var, std::abs(l)});
  return l;
}

void ItpManager::set_group(int var, int group) {
  vars[group]->insert(var);
  max_var_ = std::max(max_var_, var);
}

}  // namespace brenlox
