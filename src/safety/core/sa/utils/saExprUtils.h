// Expression and decision-diagram utilities of the safety layer: bounded
// printing, identifiers from texts, values in conjunctions of assignments,
// the identifiers and variables of a formula, consistency of diagrams,
// formulas evaluated on a machine, and the minimal cut sets of a formula in
// disjunctive form.
//
// Every BDD or ADD returned carries a reference for the caller.
#ifndef TELD_SAFETY_CORE_SA_UTILS_SAEXPRUTILS_H
#define TELD_SAFETY_CORE_SA_UTILS_SAEXPRUTILS_H

#include <cstddef>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"

// The most satisfying assignments get_minimal_cutsets_dnf enumerates.
#define SA_MINTERMS_MAX (1 << 16)

// The expression as the environment's expression printer prints it.
std::string sa_printed(MarvoEnv_ptr env, node_ptr expr);

// Appends the printed expression to buffer, at most size minus the
// buffer's current length characters, and a terminator: the buffer holds
// size + 1 bytes.
void my_sprint_node(MarvoEnv_ptr env, char* buffer, std::size_t size, node_ptr expr);

// The identifier of a dotted name: "a.b.c" is DOT(DOT(DOT(null, a), b), c).
node_ptr get_var_from_string(MarvoEnv_ptr env, const char* text);

// The state or frozen variable of the model's layers whose printed name is
// the whole name; null (after "\nSymbol \"%s\" not found" on the error
// stream) when none is.
node_ptr string2node(BddEnc_ptr enc, const char* name);

// A new text (MMfree) with the printed body of the define whose printed
// name is the name; empty when there is none.
char* get_define_body_string(SymbTable_ptr st, const char* name);

// Searches a conjunction of equalities for one whose left side is the
// variable (the same node): 1 with its right side in *value, else 0.
int retrieve_var_value(node_ptr var, node_ptr assignment, node_ptr* value);

// Appends the identifiers of the formula to list (made when null and the
// formula holds one), left to right; with skip, a negated qualified
// identifier is left out. Constants add nothing.
Olist_ptr formula_get_leaves(MarvoEnv_ptr env, node_ptr formula, bool skip, Olist_ptr list);
// The same for the variables the formula depends on (its BDD's support).
Olist_ptr formula_get_variables(MarvoEnv_ptr env, node_ptr formula, Olist_ptr list);

bool is_consistent_bdd(BddEnc_ptr enc, bdd_handle a, bdd_handle b);
bool is_consistent_add(BddEnc_ptr enc, add_handle a, add_handle b);
// The conjunction of the valid encodings of the variables of a cons list.
bdd_handle get_mask_on_vars(BddEnc_ptr enc, node_ptr vars);

// The states of the expression (of the CTL formula) among the machine's
// reachable states, when it has them, and its state constraints.
void EvaluateSpecFsm(BddFsm_ptr fsm, node_ptr expr, bdd_handle* result);
void EvaluateCtlSpecFsm(BddFsm_ptr fsm, node_ptr ctl, bdd_handle* result);

// The satisfying assignments of a BDD over its support: the support's
// single-variable BDDs top to bottom and one minterm per assignment, all
// referenced and given back with the holder.
struct SaMinterms {
  DDMgr_ptr dd;
  std::vector<bdd_handle> vars;
  std::vector<bdd_handle> minterms;
  explicit SaMinterms(DDMgr_ptr manager) : dd(manager) {}
  ~SaMinterms();
  SaMinterms(const SaMinterms&) = delete;
  SaMinterms& operator=(const SaMinterms&) = delete;
};
// Fills out with the assignments of b. More than SA_MINTERMS_MAX of them
// are refused, before anything is sized by their count, with a fatal
// report that names who asked.
void sa_pick_minterms(MarvoEnv_ptr env, bdd_handle b, const char* who, SaMinterms* out);

// The disjunction of the minimal cut sets of a formula monotone in its
// variables: the sets of true variables of its satisfying assignments that
// hold no other such set (an assignment with no true variable is the empty
// set, TRUE). FALSE when it has none. A formula with more than
// SA_MINTERMS_MAX satisfying assignments over its variables is refused with
// a fatal report.
node_ptr get_minimal_cutsets_dnf(MarvoEnv_ptr env, node_ptr formula);

// count(list) <= n.
node_ptr gen_count_expr(MarvoEnv_ptr env, node_ptr list, int n);

#endif
