// Compiler utilities: merging of repeated and distributive temporal
// operators, expansion of bounded LTL operators, interning of symbol names
// and their structural comparison.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILEUTIL_H
#define TELD_CHECKER_CORE_COMPILE_COMPILEUTIL_H

#include "checker/core/node/node.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeList.h"

typedef struct SymbTable_TAG* SymbTable_ptr;

// G G p -> G p, G p & G q -> G (p & q), G (G p & q) -> G (p & q), and the
// same for AG and H over AND, for F, EF and O over OR.
node_ptr Compile_pop_distrib_ops(MarvoEnv_ptr env, node_ptr formula);
// Bounded G, F, H, O, U and S rewritten into nested X, Y and Z operators.
// A bounded operator that would take more than Compile_kMaxBoundedSteps
// steps is an error naming it, raised before any step is made.
node_ptr Compile_remove_ltl_bop(MarvoEnv_ptr env, node_ptr formula);
// The most X, Y or Z steps the expansion of one bounded operator makes:
// each step is a tableau variable of the discrete engines (measured: 16384
// steps take about 20 s and 450 MB in the BDD check of a refinement, and
// the cost grows with them).
constexpr long long Compile_kMaxBoundedSteps = 1LL << 14;
// The most steps the expansion of one bounded operator of the formula
// makes (its upper bound, or its lower one when the upper is not a
// number); *widest is that operator (Nil when there is none).
long long Compile_bounded_steps(node_ptr formula, node_ptr* widest);

// The assignments of expr (EQDEF to an enumeration or range variable) made
// under case branches, and those whose value is a case, written with their
// case lifted above them and each value that may leave the variable's
// range kept only where its branch is the one taken: case s1 : k; ... c :
// v; TRUE : k esac, with k the filler below. Within the lifted case the
// meaning is the same, and an encoder that checks the values of one lifted
// assignment on its own sees no value that no taken branch gives. The walk
// descends through conjunctions, cases and at-time operators only, and
// leaves a case chain that may fail (no condition holds) as it is.
node_ptr Compile_guard_assignment_branches(SymbTable_ptr st, node_ptr expr);
// The value that fills the branches not taken of an assignment's kept
// value: the first value of the assigned variable's type; Nil when the
// left side assigns no enumeration or range variable.
node_ptr Compile_assignment_filler(SymbTable_ptr st, node_ptr lhs);
// Whether value is such a kept value, filled with filler: a case chain
// ending in a value, whose values are all filler but one, itself a kept
// value or no case.
bool Compile_is_taken_branch_value(node_ptr value, node_ptr filler);

// The ATOM of a text, escaped for use as an atom.
node_ptr sym_intern(MarvoEnv_ptr env, const char* text);
node_ptr sym_intern_from_ustring(MarvoEnv_ptr env, string_ptr text);
// The ATOM named by prefix, the printed expression and suffix. A quoted
// expression, or a prefix or suffix with a double quote or a backslash,
// gives a name quoted as a whole, with the prefix and suffix escaped.
node_ptr Compile_Util_symbol_from_expr(MarvoEnv_ptr env, node_ptr expr, const char* prefix, const char* suffix);
// Structural equality of symbol names (ATOM, NUMBER, DOT, ARRAY, BIT).
bool sym_names_are_equal(MarvoEnv_ptr env, node_ptr a, node_ptr b);
// The ordered set of the variables of vars: those the ordering list names
// first, in its order, then the rest in list order. The caller releases it.
Set_t Compile_make_sorted_vars_list_from_order(SymbTable_ptr symb_table, NodeList_ptr vars, NodeList_ptr order);

#endif
