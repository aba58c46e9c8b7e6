// SexpFsm: the scalar machine of a flat model: its INIT, INVAR and TRANS
// kept as expressions over the model's own variables, as whole sections
// and split per variable into (init, invar, trans) triples, with the input
// constraints, URGENT and the fairness lists of the hierarchy it was made
// from. Copies share the per-variable triples; the last one frees them.
#ifndef TELD_CHECKER_CORE_FSM_SEXPFSM_H
#define TELD_CHECKER_CORE_FSM_SEXPFSM_H

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/object.h"

typedef struct SexpFsm_TAG* SexpFsm_ptr;
typedef struct MasterCompilePredicateNormaliser_TAG* MasterCompilePredicateNormaliser_ptr;

#define SEXP_FSM(x) (reinterpret_cast<SexpFsm_ptr>(x))

// A new machine over a private copy of the hierarchy and of the set; the
// caller keeps both.
SexpFsm_ptr SexpFsm_create(FlatHierarchy_ptr hierarchy, Set_t vars);
// A boolean machine is copied as a boolean machine.
SexpFsm_ptr SexpFsm_copy(const SexpFsm_ptr self);
void SexpFsm_destroy(SexpFsm_ptr self);
// A copy whose sections (init, invar, trans, input, justice, compassion)
// are predicate-normalised; its triples are not.
SexpFsm_ptr SexpFsm_create_predicate_normalised_copy(const SexpFsm_ptr self,
                                                     MasterCompilePredicateNormaliser_ptr normaliser);

// self becomes the synchronous product of itself and other (left as it is).
void SexpFsm_apply_synchronous_product(SexpFsm_ptr self, const SexpFsm_ptr other);
// INIT, INVAR, TRANS and input each absent or TRUE, and no fairness.
bool SexpFsm_is_syntactically_universal(SexpFsm_ptr self);
// The hierarchy's own check, then an internal error when a variable of the
// hierarchy is missing from the machine's set.
void SexpFsm_self_check(const SexpFsm_ptr self);

// Accessors: nothing returned belongs to the caller.
bool SexpFsm_is_boolean(const SexpFsm_ptr self);
SymbTable_ptr SexpFsm_get_symb_table(const SexpFsm_ptr self);
FlatHierarchy_ptr SexpFsm_get_hierarchy(const SexpFsm_ptr self);
node_ptr SexpFsm_get_init(const SexpFsm_ptr self);
node_ptr SexpFsm_get_invar(const SexpFsm_ptr self);
node_ptr SexpFsm_get_trans(const SexpFsm_ptr self);
node_ptr SexpFsm_get_urgent(const SexpFsm_ptr self);
node_ptr SexpFsm_get_input(const SexpFsm_ptr self);
// A list of expressions; a list of (p . q) pairs.
node_ptr SexpFsm_get_justice(const SexpFsm_ptr self);
node_ptr SexpFsm_get_compassion(const SexpFsm_ptr self);
Set_t SexpFsm_get_vars(const SexpFsm_ptr self);
NodeList_ptr SexpFsm_get_vars_list(const SexpFsm_ptr self);
// The parts of a variable's triple; null for a variable the machine does
// not have.
node_ptr SexpFsm_get_var_init(const SexpFsm_ptr self, node_ptr var);
node_ptr SexpFsm_get_var_invar(const SexpFsm_ptr self, node_ptr var);
node_ptr SexpFsm_get_var_trans(const SexpFsm_ptr self, node_ptr var);
// TRUE for every variable: input constraints are not kept per variable.
node_ptr SexpFsm_get_var_input(const SexpFsm_ptr self, node_ptr var);
// The machine's variables in set order, then every define of the table;
// made on the first call and kept.
NodeList_ptr SexpFsm_get_symbols_list(const SexpFsm_ptr self);

#endif
