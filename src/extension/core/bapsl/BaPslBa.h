// One PSL check by boolean abstraction: the formula (the property's body,
// negated for a universal check), its abstraction over fresh boolean
// atoms (one per maximal boolean subformula and per temporal subformula,
// declared in a layer of their own), the CPU-time budgets of the check,
// the conversions between prime implicants and PSL formulas, and the
// search over the prime implicants with BDD or incremental SAT fair-path
// checks.
#ifndef TELD_EXTENSION_CORE_BAPSL_BAPSLBA_H
#define TELD_EXTENSION_CORE_BAPSL_BAPSLBA_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/list.h"

#include <string>
#include <vector>

#define BAPSL_BA_LAYER "__BAPSL_BA_BA_LAYER"
#define BAPSL_TABLEAU_LAYER "__BAPSL_BA_TABLEAU_LAYER"
#define BAPSL_TABLEAU_DET_LAYER "__BAPSL_BA_TABLEAU_DET_LAYER"

typedef struct BaPsl_Ba_TAG* BaPsl_Ba_ptr;

BaPsl_Ba_ptr BaPsl_Ba_create(MarvoEnv_ptr env);
// Removes the atom layer from the encodings and the symbol table.
void BaPsl_Ba_destroy(BaPsl_Ba_ptr self);

void BaPsl_Ba_set_psl_prop(BaPsl_Ba_ptr self, Prop_ptr property);
// 1 universal (the negated body is searched), 0 existential.
void BaPsl_Ba_set_path_quantifier(BaPsl_Ba_ptr self, int quantifier);
int BaPsl_Ba_get_path_quantifier(BaPsl_Ba_ptr self);
node_ptr BaPsl_Ba_get_formula(BaPsl_Ba_ptr self);

// Builds the abstraction and declares and commits its atoms (once).
void BaPsl_Ba_generate_ba(BaPsl_Ba_ptr self);
node_ptr BaPsl_Ba_get_ba_formula(BaPsl_Ba_ptr self);
lsList BaPsl_Ba_get_ba_sat_atoms(BaPsl_Ba_ptr self);
lsList BaPsl_Ba_get_ba_theory_atoms(BaPsl_Ba_ptr self);
// The subformula an atom stands for, and the atom of a subformula (null
// when none).
node_ptr BaPsl_Ba_atom_expr(BaPsl_Ba_ptr self, node_ptr atom);
node_ptr BaPsl_Ba_expr_atom(BaPsl_Ba_ptr self, node_ptr expr);

// ---- CPU-time budgets ---------------------------------------------------------
// Seconds, stored one percent larger and rounded up. The budgets are never
// process limits: the check polls the time it has used and ends a step
// past its budget as undecided.
void BaPsl_Ba_set_construction_timeout(BaPsl_Ba_ptr self, int seconds);
void BaPsl_Ba_set_search_timeout(BaPsl_Ba_ptr self, int seconds);
void BaPsl_Ba_set_timeouts(BaPsl_Ba_ptr self, int construction, int search);
unsigned BaPsl_Ba_get_construction_timeout(BaPsl_Ba_ptr self);
unsigned BaPsl_Ba_get_search_timeout(BaPsl_Ba_ptr self);
// Start the budget of the construction, of the search; end both.
void BaPsl_Ba_activate_construction_timeout(BaPsl_Ba_ptr self);
void BaPsl_Ba_activate_search_timeout(BaPsl_Ba_ptr self);
void BaPsl_Ba_reset_timeout(BaPsl_Ba_ptr self);
// Whether the active budget is used up.
bool BaPsl_Ba_timed_out(BaPsl_Ba_ptr self);
void BaPsl_Ba_reset_timer(BaPsl_Ba_ptr self);
double BaPsl_Ba_get_elapsed_time(BaPsl_Ba_ptr self);

// ---- Prime implicants ------------------------------------------------------------
// The (atom . value) pairs of a cube over the atoms' variables, a cons
// list; value is a NUMBER 0 or 1.
node_ptr bapsl_ba_convert_pi_bdd_to_listpairs(BaPsl_Ba_ptr self, bdd_handle cube);
// CONTEXT(context, conjunction of the literals), TRUE for no pair; with
// implication each literal is atom -> subformula.
node_ptr bapsl_ba_convert_pi_listpairs_to_pslnode(BaPsl_Ba_ptr self, node_ptr pairs, bool implication);
// The model variables a formula reads (the caller releases the set).
Set_t bapsl_ba_get_vars_pi(BaPsl_Ba_ptr self, node_ptr formula);
// Nodes of a graph: mode 1 a node met again counts 1, mode 0 nothing, mode
// 2 its whole count again.
int bapsl_node_count(MarvoEnv_ptr env, node_ptr node, int mode);
// Prime implicants found by the last check, as pairs lists and formulas.
const std::vector<node_ptr>& BaPsl_Ba_get_ba_prime_implicants(BaPsl_Ba_ptr self);
const std::vector<node_ptr>& BaPsl_Ba_get_psl_prime_implicants(BaPsl_Ba_ptr self);
void BaPsl_Ba_print_stat(BaPsl_Ba_ptr self);

// ---- Module converters -----------------------------------------------------------
// The module ltl_spec_<number> written for formula by a SONF writer and
// read back; null when the writer refused the formula or the text did not
// parse. kind: 0 monolithic, 1 not_l, 2 not_nol, 3 t_nol; addon the core
// automata variants.
node_ptr bapsl_sugar_psl2duz(MarvoEnv_ptr env, int kind, bool addon, unsigned number, node_ptr formula);

// ---- The check ---------------------------------------------------------------------
// 1 satisfiable, 0 unsatisfiable, -1 undecided (a budget ran out with no
// larger bound left to try).
int BaPsl_Ba_check(BaPsl_Ba_ptr self, bool use_bdd, bool implication_pis, bool date_translation, bool negated_variant,
                   bool ltl_in_sonf, bool automata_addon);
// The same for the whole formula without the abstraction.
int BaPsl_Ba_check_noba(BaPsl_Ba_ptr self, bool use_bdd, bool date_translation, bool negated_variant, bool ltl_in_sonf,
                        bool automata_addon);
// Fair states of the product with the tableau of formula (BDD), 0, or 1
// when the construction ran out of time (*fair then null).
int bapsl_ba_compute_fair_states_pi_bdds(BaPsl_Ba_ptr self, node_ptr formula, bdd_handle* fair, bool date_translation,
                                         bool negated_variant, bool ltl_in_sonf, bool automata_addon);
// 0 decided (*fair TRUE, FALSE, or under assumptions the negated
// conflict), 1 undecided, 2 the bounded checker failed.
int bapsl_ba_compute_fair_states_pi_sat(BaPsl_Ba_ptr self, node_ptr formula, bdd_handle* fair, bool add_atoms,
                                        node_ptr pairs, bool use_assumptions, bool date_translation,
                                        bool negated_variant, bool ltl_in_sonf, bool automata_addon, int k);

// Rounds and bounds of the last check, for tests: the bound of every
// fair-state computation of an implicant in order (round, k).
const std::vector<std::pair<int, int>>& BaPsl_Ba_get_searches(BaPsl_Ba_ptr self);

#endif
