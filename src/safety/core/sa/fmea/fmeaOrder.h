// The ordering analysis of minimal cut sets: which orders of its failures
// lead to the top-level event. While one cut set is analysed, the model
// carries a monitor per pair of failures recording which came first, and
// free consistency variables whose comparisons describe every total
// preorder of the failures; the order assignments no preorder gives are
// told apart and serve as don't-cares. The prime implicants over the order
// variables become priority-AND subtrees of the fault tree.
//
// The registry of the analysis' variables is kept per environment and
// exists only between OrderPackage_Init and OrderPackage_Quit.
#ifndef TELD_SAFETY_CORE_SA_FMEA_FMEAORDER_H
#define TELD_SAFETY_CORE_SA_FMEA_FMEAORDER_H

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/list.h"
#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/vestrel/vestrel.h"

// The layer of the monitor's variables while one cut set is analysed.
#define SA_COMPARISON_LAYER "_COMPARISON_LAYER_"

// One failure of the cut set: its consistency variable.
struct ConsVarEntry {
  node_ptr var;
};

// One pair of failures, the first before the second in the cut set.
struct OrderVarEntry {
  node_ptr order;       // before, after or simult
  node_ptr order_aux;   // the record: indiff, before, after or simult
  node_ptr comparison;  // the consistency variables compared
  std::string first_name;
  std::string first_value;
  std::string second_name;
  std::string second_value;
};

void OrderPackage_Init(MarvoEnv_ptr env);
void OrderPackage_Quit(MarvoEnv_ptr env);
// Quits and forgets the environment's name counters (the safety layer's
// end).
void OrderPackage_release(MarvoEnv_ptr env);
// The entries of the running analysis (null outside one).
const std::vector<ConsVarEntry>* OrderPackage_cons_vars(MarvoEnv_ptr env);
const std::vector<OrderVarEntry>* OrderPackage_order_vars(MarvoEnv_ptr env);

// Name predicates over the analysis' variables (false outside one).
bool is_order_var(MarvoEnv_ptr env, const char* name);
bool is_comparison_var(MarvoEnv_ptr env, const char* name);
bool is_auxiliary_var(MarvoEnv_ptr env, const char* name);
bool is_failure_or_order_not_aux_var(MarvoEnv_ptr env, const char* name);
bool is_order_or_comp_var(MarvoEnv_ptr env, const char* name);

// "<first>_#_<value>_#_<second>_#_<value>_#_<N>_<kind>" with dots made
// "_", the next N of *counter that st does not declare.
node_ptr generate_fresh_order_variable_name(SymbTable_ptr st, const char* first, const char* first_value,
                                            const char* second, const char* second_value, int* counter,
                                            const char* kind);

// The module " COMPARISON_MODULE_<N> " over the failures of a cut set (a
// list of ImplicantLiterals, at least two): its variables enter the
// registry. The module's name.
node_ptr OrderPackage_make_monitor(MarvoEnv_ptr env, lsList cut);

// The order assignments some comparison assignment of cmp (a BDD over the
// comparison variables, cube their cube) gives, and the others.
int ConvertBddCmp(MarvoEnv_ptr env, bdd_handle cmp, node_ptr vars, bdd_handle cube, bdd_handle* consistent,
                  bdd_handle* inconsistent);

// The failures of the order variable printed as name; the outputs are
// left as they are when there is none.
void get_order_var_constituents(MarvoEnv_ptr env, const char* name, std::string* first, std::string* first_value,
                                std::string* second, std::string* second_value);

// For each cut set (its literal list, or null for one that needs no
// ordering), the subtree of the orders that lead to tle, in out[i]; the
// inputs of the tree's top gate stand for the cut sets. 0, or the
// printer's non-zero status.
int compute_orderings(MarvoEnv_ptr env, BddFsm_ptr fsm, node_ptr tle, lsList* cuts, int n, FaultTree_ptr tree,
                      FaultTree_ptr* out, int* cfg_counter, int* gate_counter);
// The ordering implicants as pairs "a = x  **before**  b = y".
void print_ordering_graph(MarvoEnv_ptr env, std::FILE* file, Set_t implicants);
// The priority-AND subtree of one cut set (child is its static input).
FaultTree_ptr PrimesSet2DynamicFT(VestrelTask_ptr task, Set_t implicants, lsList cut, FaultTree_ptr child,
                                  int* cfg_counter, int* gate_counter);

#endif
