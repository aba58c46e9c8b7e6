// The expression inliner: simplifies a flattened expression by inlining the
// equalities variable = expression that it asserts at the top of a
// conjunction (or under a negation that asserts them), repeated until
// nothing changes or a pass limit is reached. Times are moved to the leaves
// first, so next(x) and x at time 3 are atoms distinct from x. The
// equalities used and the definitions learnt come back beside the result.
//
// Callers may also force equivalences and invariants, and blacklist
// variables that must never be learnt.
#ifndef TELD_CHECKER_CORE_WFF_SEXPINLINER_H
#define TELD_CHECKER_CORE_WFF_SEXPINLINER_H

#include <cstdint>

#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/assoc.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct SexpInliner_TAG* SexpInliner_ptr;
typedef struct InlineRes_TAG* InlineRes_ptr;

// fixpoint_limit: the most passes beyond the first; 0 for no limit.
SexpInliner_ptr SexpInliner_create(SymbTable_ptr st, uint64_t fixpoint_limit);
// Same table and limit, copies of the forced data and the blacklist, empty
// caches.
SexpInliner_ptr SexpInliner_copy(const SexpInliner_ptr self);
void SexpInliner_destroy(SexpInliner_ptr self);
SymbTable_ptr SexpInliner_get_symb_table(const SexpInliner_ptr self);
hash_ptr SexpInliner_get_var2expr_hash(const SexpInliner_ptr self);
hash_ptr SexpInliner_get_var2invar_hash(const SexpInliner_ptr self);

// Refused (false) for an expression with a range or a set union in it, or
// one that mentions the variable.
bool SexpInliner_force_equivalence(SexpInliner_ptr self, node_ptr var, node_ptr expr);
// Each member holds the variable on the left and the expression on the
// right; true when one at least was accepted.
bool SexpInliner_force_equivalences(SexpInliner_ptr self, Set_t equivs);
bool SexpInliner_force_invariant(SexpInliner_ptr self, node_ptr var, node_ptr expr);
bool SexpInliner_force_invariants(SexpInliner_ptr self, Set_t invars);
void SexpInliner_clear_equivalences(SexpInliner_ptr self);
void SexpInliner_clear_invariants(SexpInliner_ptr self);
void SexpInliner_blacklist_name(SexpInliner_ptr self, node_ptr var);
void SexpInliner_clear_blacklist(SexpInliner_ptr self);

// A new result; *changed (when given) becomes true when a pass changed the
// expression (it is never set to false).
InlineRes_ptr SexpInliner_inline(SexpInliner_ptr self, node_ptr expr, bool* changed);
// Only the forced equivalences and invariants substituted; *changed is set
// to false first.
node_ptr SexpInliner_inline_no_learning(SexpInliner_ptr self, node_ptr expr, bool* changed);

void InlineRes_destroy(InlineRes_ptr self);
// TRUE for a null expression.
node_ptr InlineRes_get_original_expr(const InlineRes_ptr self);
node_ptr InlineRes_get_inlined_expr(const InlineRes_ptr self);
// The sets themselves (owned by the result).
Set_t InlineRes_get_equivalences(const InlineRes_ptr self);
Set_t InlineRes_get_invariants(const InlineRes_ptr self);
node_ptr InlineRes_get_equivalences_expr(const InlineRes_ptr self);
node_ptr InlineRes_get_invariant_expr(const InlineRes_ptr self);
// inlined & (equivalences & invariants).
node_ptr InlineRes_get_result(const InlineRes_ptr self);
// The same with the conjuncts in a canonical order.
node_ptr InlineRes_get_result_unique(const InlineRes_ptr self);

#endif
