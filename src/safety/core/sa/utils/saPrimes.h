// Prime implicants and minimal cut sets over the decision diagrams of a
// BDD encoding: prime cubes of a function, their expansion into implicant
// expressions over chosen variables, the removal of redundant implicants
// (by containment, and by containment under case splits with a mask),
// minimal cut sets of a BDD over a variable list, and two widenings of
// cut-set BDDs.
//
// An implicant expression is TRUE (the empty implicant) or a conjunction
// whose leaves are literals `variable = value` and TRUE. Implicant sets are
// insertion-ordered Sets. Every diagram returned carries a reference for
// the caller.
#ifndef TELD_SAFETY_CORE_SA_UTILS_SAPRIMES_H
#define TELD_SAFETY_CORE_SA_UTILS_SAPRIMES_H

#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/EnvObject.h"

// The most values a variable's type may have for the expansions to go
// through them one by one; a variable of a wider type is refused with a
// fatal report.
#define SA_TYPE_VALUES_MAX 4096

// The prime cubes bdd_compute_primes gives for the ADD's function (a cover
// of it by prime implicants), as referenced ADDs in its order.
Set_t compute_primes(BddEnc_ptr enc, add_handle f);
// A prime cube as the conjunction of its literals, in the order of the
// variables' indices (TRUE for the empty cube).
node_ptr Sa_prime_to_conjunction(MarvoEnv_ptr env, BddEnc_ptr enc, add_handle prime);
// The implicant expressions over vars (a cons list) of the primes that meet
// the ADD mask, each expanded with generate_tree under the BDD mask. Every
// ADD of primes is released; the set itself stays the caller's.
Set_t build_primes_set(BddEnc_ptr enc, Set_t primes, node_ptr vars, add_handle add_mask, bdd_handle bdd_mask);
// The disjunction of the implicants of q over the variables of vars it
// depends on, one per combination of their values consistent with mask,
// each with the assignments in front of it; FALSE when none.
node_ptr generate_tree(BddEnc_ptr enc, bdd_handle q, node_ptr assignments, node_ptr vars, bdd_handle mask);
// Adds the implicants of a disjunction to *set; TRUE makes it {TRUE}.
void insert_tree_set(EnvObject_ptr owner, node_ptr implicants, Set_t* set);
add_handle ImplicantTree2Add(BddEnc_ptr enc, node_ptr implicant);

// Whether every literal of b occurs in a: a holds b and is redundant.
bool subsumed_elem(node_ptr a, node_ptr b);
// Whether every extension of e over vars consistent with mask is covered
// by a member of set.
bool is_subsumed_order(BddEnc_ptr enc, node_ptr e, Set_t set, node_ptr vars, add_handle mask);
// New sets without the implicants that hold another one, or that the
// others cover under case splits.
Set_t simplify_implicant_set(Set_t set, void* unused1, void* unused2);
Set_t simplify_implicant_set_order(BddEnc_ptr enc, Set_t set, node_ptr vars, add_handle mask);

// *out: the minimal cut sets of F over the state variables of vars (cube
// their current-state cube).
void ComputeMinimalCutSets(BddEnc_ptr enc, bdd_handle F, node_ptr vars, bdd_handle cube, bdd_handle* out);
// P closed upwards variable by variable: a cut set without r is also one
// with r.
bdd_handle WidenedCutSets(BddEnc_ptr enc, node_ptr vars, bdd_handle P);
bdd_handle WidenedCutSetsNM(BddEnc_ptr enc, node_ptr vars, bdd_handle P);
add_handle compute_add_positive_primes(BddEnc_ptr enc, node_ptr vars, add_handle f);

#endif
