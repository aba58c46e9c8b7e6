// The flattened model: the INIT, INVAR, TRANS and URGENT constraints, the
// assignments, the fairness constraints, the property lists and the set of
// variables, bound to one symbol table.
//
// Besides the sections it keeps, per variable, the assignment and the
// constraints that mention it (computed on first demand from INIT, INVAR,
// TRANS and URGENT), and the constant conjuncts of each section.
#ifndef TELD_CHECKER_CORE_COMPILE_FLATHIERARCHY_H
#define TELD_CHECKER_CORE_COMPILE_FLATHIERARCHY_H

#include <cstddef>
#include <cstdint>

#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;

FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st);
FlatHierarchy_ptr FlatHierarchy_create_from_members(SymbTable_ptr st, node_ptr init, node_ptr invar, node_ptr trans,
                                                    node_ptr input, node_ptr justice, node_ptr compassion);
FlatHierarchy_ptr FlatHierarchy_create_from_members_timed(SymbTable_ptr st, node_ptr init, node_ptr invar,
                                                          node_ptr trans, node_ptr urgent, node_ptr input,
                                                          node_ptr justice, node_ptr compassion);
// Same table and flag; expressions and lists shared, the variable set and
// every table copied (fresh cells for the variable table).
FlatHierarchy_ptr FlatHierarchy_copy(FlatHierarchy_ptr self);
void FlatHierarchy_destroy(FlatHierarchy_ptr self);
MarvoEnv_ptr FlatHierarchy_get_environment(FlatHierarchy_ptr self);
SymbTable_ptr FlatHierarchy_get_symb_table(FlatHierarchy_ptr self);
void FlatHierarchy_set_symb_table(FlatHierarchy_ptr self, SymbTable_ptr st);

node_ptr FlatHierarchy_get_init(FlatHierarchy_ptr self);
void FlatHierarchy_set_init(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_invar(FlatHierarchy_ptr self);
void FlatHierarchy_set_invar(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_trans(FlatHierarchy_ptr self);
void FlatHierarchy_set_trans(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_input(FlatHierarchy_ptr self);
void FlatHierarchy_set_input(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_urgent(FlatHierarchy_ptr self);
void FlatHierarchy_set_urgent(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_assign(FlatHierarchy_ptr self);
void FlatHierarchy_set_assign(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_justice(FlatHierarchy_ptr self);
void FlatHierarchy_set_justice(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_compassion(FlatHierarchy_ptr self);
void FlatHierarchy_set_compassion(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_spec(FlatHierarchy_ptr self);
void FlatHierarchy_set_spec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_ltlspec(FlatHierarchy_ptr self);
void FlatHierarchy_set_ltlspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_invarspec(FlatHierarchy_ptr self);
void FlatHierarchy_set_invarspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_pslspec(FlatHierarchy_ptr self);
void FlatHierarchy_set_pslspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_compute(FlatHierarchy_ptr self);
void FlatHierarchy_set_compute(FlatHierarchy_ptr self, node_ptr n);

node_ptr FlatHierarchy_get_preds(FlatHierarchy_ptr self);
void FlatHierarchy_set_pred(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_mirrors(FlatHierarchy_ptr self);
void FlatHierarchy_set_mirror(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_property_patterns(FlatHierarchy_ptr self);
void FlatHierarchy_set_property_patterns(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_psynth_problems(FlatHierarchy_ptr self);
void FlatHierarchy_set_psynth_problems(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_kltl_problems(FlatHierarchy_ptr self);
void FlatHierarchy_set_kltl_problems(FlatHierarchy_ptr self, node_ptr n);
// Prepend one element (a fresh cell).
void FlatHierarchy_add_pred(FlatHierarchy_ptr self, node_ptr n);
void FlatHierarchy_add_mirror(FlatHierarchy_ptr self, node_ptr n);
void FlatHierarchy_add_property_pattern(FlatHierarchy_ptr self, node_ptr n);
void FlatHierarchy_add_psynth_problem(FlatHierarchy_ptr self, node_ptr n);
void FlatHierarchy_add_kltl_problem(FlatHierarchy_ptr self, node_ptr n);

// Conjoin expr to the section with ExprMgr_and_nil (an empty section is
// null).
void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr expr);
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr expr);
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr expr);

// The variable set, in insertion order (owned by the hierarchy).
void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr var);
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr var);
Set_t FlatHierarchy_get_vars(FlatHierarchy_ptr self);

// The variable table: key v, init(v) or next(v), value a cons cell
// (assignment . constraints) owned by the hierarchy. A table set here is
// owned by the hierarchy from then on (the previous one is freed).
hash_ptr FlatHierarchy_get_var_expr_associations(FlatHierarchy_ptr self);
void FlatHierarchy_set_var_expr_associations(FlatHierarchy_ptr self, hash_ptr table);
void FlatHierarchy_clear_var_expr_associations(FlatHierarchy_ptr self);
// The constant conjuncts per section kind (TRANS, INIT, INVAR, URGENT).
hash_ptr FlatHierarchy_get_constants_associations(FlatHierarchy_ptr self);
void FlatHierarchy_set_constants_associations(FlatHierarchy_ptr self, hash_ptr table);
void FlatHierarchy_clear_constants_associations(FlatHierarchy_ptr self);

// The assignment of key (null when none); a bit selection is refused.
node_ptr FlatHierarchy_lookup_assign(FlatHierarchy_ptr self, node_ptr key);
void FlatHierarchy_insert_assign(FlatHierarchy_ptr self, node_ptr key, node_ptr expr);
// Conjoins expr to key's constraints (AND nodes, no simplification); the
// typed form disjoins under URGENT.
void FlatHierarchy_add_constraints(FlatHierarchy_ptr self, node_ptr key, node_ptr expr);
void FlatHierarchy_add_constraints_type(FlatHierarchy_ptr self, node_ptr key, node_ptr expr, int section);
// The constraints of key, computed first when out of date.
node_ptr FlatHierarchy_lookup_constraints(FlatHierarchy_ptr self, node_ptr key);
// A conjunct filed under a key and not yet conjoined to its constraints,
// with the parser's line it was filed under.
struct FlatHierarchyPendingConjunct {
  node_ptr conjunct;
  int line;
};
// The constraints of a key as FlatHierarchy_lookup_constraints gives them,
// in parts: first AND c1 AND ... AND cn (left-nested, n = count), the ci
// the conjuncts filed[base + i] for the bits i set in places[0 .. words)
// at or past bit `from`, in increasing i. The arrays stay valid until the
// hierarchy changes, and first is null only when the key has no
// constraints. A caller that reads the conjuncts one by one is spared the
// n conjunction nodes (and one that keeps what it knew of each place,
// the look at each).
struct FlatHierarchyParts {
  node_ptr first = nullptr;
  const FlatHierarchyPendingConjunct* filed = nullptr;
  const std::uint64_t* places = nullptr;
  std::size_t words = 0;
  std::uint32_t base = 0;
  std::uint32_t from = 0;
  std::size_t count = 0;
};
void FlatHierarchy_lookup_constraints_parts(FlatHierarchy_ptr self, node_ptr key, FlatHierarchyParts* parts);
void FlatHierarchy_add_constant_constraints(FlatHierarchy_ptr self, node_ptr expr, int section);
node_ptr FlatHierarchy_lookup_constant_constraints(FlatHierarchy_ptr self, int section);
// Splits INIT, INVAR, TRANS and URGENT into conjuncts and files each under
// the variables it depends on, or as a constant constraint of its section.
// The tables are computed afresh: a second run gives the same tables.
void FlatHierarchy_calculate_vars_constraints(FlatHierarchy_ptr self);

// False when the name was recorded already.
bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name);

// Conjoins other's INIT, INVAR, TRANS and input to self's (URGENT by
// disjunction), appends its lists, unites the variable sets and records its
// property names; other is left unchanged.
void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, FlatHierarchy_ptr other);

// The mark of a hierarchy whose maker vouches that its INIT, INVAR, TRANS,
// URGENT, input and fairness members and its assignments, through every
// definition they name, read only boolean constants and variables under
// boolean connectives, boolean comparisons and next (a circuit's model):
// such a model has no predicate over values. Every setter (but one giving
// a section the node it holds), a merge into the hierarchy, handing out or
// replacing its variable table, another symbol table, and a symbol removed
// from its table (a name may come back as another) lose it; a copy keeps
// it while the original would.
void FlatHierarchy_mark_boolean_only(FlatHierarchy_ptr self);
bool FlatHierarchy_is_boolean_only(FlatHierarchy_ptr self);

// Every variable that a member (but PSLSPEC) depends on must be in the
// variable set; an internal error otherwise.
void FlatHierarchy_self_check(FlatHierarchy_ptr self);
// Type-checks the layers of the table, then the constraints; true, or a
// type-system-violation report.
bool FlatHierarchy_type_check(FlatHierarchy_ptr self);
// The assigned variables (and next(v) of assigned ones) ordered so that a
// variable comes before those whose assignment reads it; a new list. When
// map is non-null it receives a new table node -> successor set (the
// caller releases the sets and the table).
NodeList_ptr FlatHierarchy_get_ordered_vars(FlatHierarchy_ptr self, hash_ptr* map);

#endif
