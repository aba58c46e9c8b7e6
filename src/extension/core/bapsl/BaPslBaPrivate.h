// The fields of one check by boolean abstraction, shared by the files of
// the package.
#ifndef TELD_EXTENSION_CORE_BAPSL_BAPSLBAPRIVATE_H
#define TELD_EXTENSION_CORE_BAPSL_BAPSLBAPRIVATE_H

#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "extension/core/bapsl/BaPslBa.h"

struct BaPsl_Ba_Stat {
  long count = -1;
  int min_lits = INT_MAX;
  float avg_lits = 0;
  int max_lits = -1;
  int min_weight = INT_MAX;
  float avg_weight = 0;
  int max_weight = -1;
};

struct BaPsl_Ba_TAG {
  MarvoEnv_ptr env = nullptr;
  NodeMgr_ptr nm = nullptr;
  Prop_ptr property = nullptr;
  int path_quantifier = 1;
  node_ptr formula = Nil;     // CONTEXT(context, body), the body negated when universal
  node_ptr ba_formula = Nil;  // CONTEXT(context, abstraction)
  lsList sat_atoms = nullptr;
  lsList theory_atoms = nullptr;
  std::map<node_ptr, node_ptr> atom_expr;
  std::map<node_ptr, node_ptr> expr_atom;
  std::vector<node_ptr> ba_pis;   // pairs lists of the implicants examined
  std::vector<node_ptr> psl_pis;  // their concrete formulas
  std::vector<std::pair<int, int>> searches;
  SymbLayer_ptr ba_layer = nullptr;
  BaPsl_Ba_Stat stat;
  SymbTable_ptr symb_table = nullptr;
  void* bool_enc = nullptr;
  BddEnc_ptr bdd_enc = nullptr;
  void* be_enc = nullptr;
  DDMgr_ptr dd = nullptr;
  unsigned atom_counter = 0;
  unsigned construction_timeout = 0;
  unsigned search_timeout = 0;
  double timer_start = 0;
  double deadline = -1;  // CPU seconds at which the active budget ends; -1 none
};

// The CPU seconds left of the active budget of a check; -1 without one.
double bapsl_budget_left(BaPsl_Ba_ptr ba);

// The items of a list of nodes, in order.
inline std::vector<node_ptr> bapsl_items(lsList list) {
  std::vector<node_ptr> out;
  if (list == nullptr) return out;
  lsGen gen = lsStart(list);
  lsGeneric data;
  while (lsNext(gen, &data, nullptr) == LS_OK) out.push_back(static_cast<node_ptr>(data));
  lsFinish(gen);
  return out;
}

#endif
