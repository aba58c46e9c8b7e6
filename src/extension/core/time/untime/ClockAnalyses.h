// What the untiming of timed models shares: the children codes of its
// walkers, the tests whether an expression holds a clock and whether it is
// convex, the split of a timed model's INVAR into pure and timed
// invariants and their checks, and symbols named after expressions.
#ifndef TELD_EXTENSION_CORE_TIME_UNTIME_CLOCKANALYSES_H
#define TELD_EXTENSION_CORE_TIME_UNTIME_CLOCKANALYSES_H

#include <functional>
#include <string>
#include <vector>

#include "checker/core/node/MasterPrinter.h"
#include "extension/core/time/walker/BaseNodeWalker.h"
#include "extension/core/time/walker/TranslateBase.h"

typedef struct SymbTable_TAG* SymbTable_ptr;

// The walker base's table, with the parameter-synthesis, epistemic and
// pattern kinds and ATTIME besides.
int get_children_code(node_ptr node);

// The visits of the walkers "has_clock_subexpr" and "is_convex".
int visit_check_subexpr_type(BaseNodeWalker_ptr walker, node_ptr node, int phase);
int translate_untime_convex_walker_visit_node(BaseNodeWalker_ptr walker, node_ptr node, int phase);

// Whether expr holds a sub-expression of the clock type (time_until and
// time_since count as clocks).
bool tavox_has_clock_subexpr(SymbTable_ptr st, node_ptr expr);
// Whether expr reads a clock variable of st, itself or in the body of a
// define it names (through chains of defines).
bool tavox_reads_clock(SymbTable_ptr st, node_ptr expr);
// Whether expr is a convex constraint: conjunctions of (in)equalities of
// sums and differences, clocks multiplied by constants only.
bool tavox_is_convex(TranslateBase_ptr translation, node_ptr expr);

// The conjuncts of e, its nested ANDs taken apart left first (Nil has none).
std::vector<node_ptr> tavox_conjuncts(node_ptr e);
// Splits invar at its conjunctions: implications that hold a clock go to
// the front of *timed_out, every other conjunct to the front of *pure_out.
void extract_pure_and_timed_invar(TranslateBase_ptr translation, SymbTable_ptr st, node_ptr invar, node_ptr* pure_out,
                                  node_ptr* timed_out);
// The conjunction of a checked list, null for an empty one; a member that
// breaks the rules is a fatal report of the call followed by the member.
node_ptr tavox_check_pureinvar(TranslateBase_ptr translation, node_ptr list);
node_ptr tavox_check_timedinvar(TranslateBase_ptr translation, node_ptr list);

// Whether a comparison reads two members of a set through their
// difference alone: its left side less its right side is a * (first -
// second) + r, a a non-zero integer and r reading no member, defines read
// through their bodies. first is the member of the positive coefficient.
bool tavox_difference_of(SymbTable_ptr st, node_ptr comparison, const std::function<bool(node_ptr)>& member,
                         node_ptr* first, node_ptr* second);
// The boolean monitor of an LTL check that says that clock keeps its value
// at every discrete transition from the current state on (a name of env).
node_ptr tavox_kept_clock_monitor(MarvoEnv_ptr env, node_ptr clock);

// The text of an expression as a symbol name may hold it: the characters
// the SMT solvers cannot take in a name ('|' and '\\'), and '%', become
// %7C, %5C and %25, so that two expressions keep two names.
std::string translate_util_symbol_text(const std::string& text);
// The atom prefix + the printed expression (its enclosing quotes dropped)
// + "__\"", of env.
node_ptr translate_util_symbol_from_expr(MarvoEnv_ptr env, node_ptr expr, const char* prefix,
                                         MasterPrinter_ptr printer);

#endif
