// BrelanSymbolicHA: the flat, symbolic form of one hybrid automaton (the
// behaviour of one hybrid process of a network) as a handful of
// expressions over the process's variables: init, invar and trans
// conjunctions, the flow and explicit-flow conjunctions, the urgency
// disjunction, justice and compassion, assignment lists, predicates,
// mirrors and the dynamics kinds found in its flows.
//
// Expressions are hash-consed nodes combined through the environment's
// ExprMgr (TRUE and FALSE absorbed, duplicates folded); the automaton
// never frees them. It owns its assignment pairs, its lists (not their
// elements) and its dynamics set.
//
// The same source holds the empty Mv package.
#ifndef TELD_HYBRID_CORE_BRELANSYMBOLICHA_H
#define TELD_HYBRID_CORE_BRELANSYMBOLICHA_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Pair.h"

typedef struct BrelanSymbolicHA_TAG* BrelanSymbolicHA_ptr;

#define BRELAN_SYMBOLIC_HA(x) (reinterpret_cast<BrelanSymbolicHA_ptr>(x))

// Kinds of the assignment lists.
enum {
  BRELAN_SHA_INIT_ASSIGN = 1,
  BRELAN_SHA_INVAR_ASSIGN = 2,
  BRELAN_SHA_NEXT_ASSIGN = 4,
};

// ---- Construction and destruction ---------------------------------------------
BrelanSymbolicHA_ptr BrelanSymbolicHA_create(MarvoEnv_ptr env);
void BrelanSymbolicHA_destroy(BrelanSymbolicHA_ptr self);

// ---- Expressions: add conjoins (urgent: disjoins), get reads ---------------------
void BrelanSymbolicHA_add_init_expr(BrelanSymbolicHA_ptr self, node_ptr expr);
node_ptr BrelanSymbolicHA_get_init_expr(const BrelanSymbolicHA_ptr self);
void BrelanSymbolicHA_add_invar_expr(BrelanSymbolicHA_ptr self, node_ptr expr);
node_ptr BrelanSymbolicHA_get_invar_expr(const BrelanSymbolicHA_ptr self);
void BrelanSymbolicHA_add_trans_expr(BrelanSymbolicHA_ptr self, node_ptr expr);
node_ptr BrelanSymbolicHA_get_trans_expr(const BrelanSymbolicHA_ptr self);
void BrelanSymbolicHA_add_flow_expr(BrelanSymbolicHA_ptr self, node_ptr expr);
node_ptr BrelanSymbolicHA_get_flow_expr(const BrelanSymbolicHA_ptr self);
// The model line of the first flow noted (a positive line; later ones are
// ignored), 0 when none was.
void BrelanSymbolicHA_note_flow_line(BrelanSymbolicHA_ptr self, int line);
int BrelanSymbolicHA_get_flow_line(const BrelanSymbolicHA_ptr self);
void BrelanSymbolicHA_add_explicit_flow_expr(BrelanSymbolicHA_ptr self, node_ptr expr);
node_ptr BrelanSymbolicHA_get_explicit_flow_expr(const BrelanSymbolicHA_ptr self);
void BrelanSymbolicHA_add_urgent_expr(BrelanSymbolicHA_ptr self, node_ptr expr);
node_ptr BrelanSymbolicHA_get_urgent_expr(const BrelanSymbolicHA_ptr self);
void BrelanSymbolicHA_add_justice_expr(BrelanSymbolicHA_ptr self, node_ptr expr);
node_ptr BrelanSymbolicHA_get_justice_expr(const BrelanSymbolicHA_ptr self);
void BrelanSymbolicHA_add_compassion_expr(BrelanSymbolicHA_ptr self, node_ptr expr);
node_ptr BrelanSymbolicHA_get_compassion_expr(const BrelanSymbolicHA_ptr self);

// ---- Assignments: frozen pairs (left-hand side, right-hand side) ------------------
void BrelanSymbolicHA_add_init_assign(BrelanSymbolicHA_ptr self, node_ptr lhs, node_ptr rhs);
void BrelanSymbolicHA_add_invar_assign(BrelanSymbolicHA_ptr self, node_ptr lhs, node_ptr rhs);
void BrelanSymbolicHA_add_next_assign(BrelanSymbolicHA_ptr self, node_ptr lhs, node_ptr rhs);
// The list of kind BRELAN_SHA_INIT_ASSIGN, _INVAR_ASSIGN or _NEXT_ASSIGN;
// any other kind is a fault of the program ("reached invalid code",
// status 4).
Oiter BrelanSymbolicHAAssignIter_get_first(const BrelanSymbolicHA_ptr self, int kind);
Oiter BrelanSymbolicHAAssignIter_get_next(Oiter iter);
bool BrelanSymbolicHAAssignIter_is_end(Oiter iter);
Pair_ptr BrelanSymbolicHAAssignIter_elem(Oiter iter);

// ---- Predicates, mirrors, properties -------------------------------------------------
void BrelanSymbolicHA_add_pred(BrelanSymbolicHA_ptr self, node_ptr pred);
void BrelanSymbolicHA_add_mirror(BrelanSymbolicHA_ptr self, node_ptr mirror);
Oiter BrelanSymbolicHAPredIter_get_first(const BrelanSymbolicHA_ptr self);
Oiter BrelanSymbolicHAPredIter_get_next(Oiter iter);
bool BrelanSymbolicHAPredIter_is_end(Oiter iter);
node_ptr BrelanSymbolicHAPredIter_get_elem(Oiter iter);
Oiter BrelanSymbolicHAMirrorsIter_get_first(const BrelanSymbolicHA_ptr self);
Oiter BrelanSymbolicHAMirrorsIter_get_next(Oiter iter);
bool BrelanSymbolicHAMirrorsIter_is_end(Oiter iter);
node_ptr BrelanSymbolicHAMirrorsIter_get_elem(Oiter iter);
// The property list of kind 1, 2, 4, 8 or 16 (always empty: nothing adds
// to it); any other kind is a fault of the program.
Oiter BrelanSymbolicHAPropIter_get_first(const BrelanSymbolicHA_ptr self, int kind);
Oiter BrelanSymbolicHAPropIter_get_next(Oiter iter);
bool BrelanSymbolicHAPropIter_is_end(Oiter iter);
void* BrelanSymbolicHAPropIter_elem(Oiter iter);

// ---- Dynamics kinds ----------------------------------------------------------------------
// Keeps a copy of set, releasing the one kept before; the caller's set
// stays the caller's.
void BrelanSymbolicHA_set_dynamics(BrelanSymbolicHA_ptr self, Set_t set);
// The kept set itself, not a copy.
Set_t BrelanSymbolicHA_get_dynamics(const BrelanSymbolicHA_ptr self);

// ---- The Mv package: logs its start and end at verbosity above 0 -------------------------
void Mv_init(MarvoEnv_ptr env);
void Mv_quit(MarvoEnv_ptr env);
void Mv_reset(MarvoEnv_ptr env);

#endif
