// Compiler utilities: merging of repeated and distributive temporal
// operators, expansion of bounded LTL operators, interning of symbol names
// and their structural comparison.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILEUTIL_H
#define TELD_CHECKER_CORE_COMPILE_COMPILEUTIL_H

#include "checker/core/node/node.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeList.h"

#include <functional>

typedef struct SymbTable_TAG* SymbTable_ptr;

// G G p -> G p, G p & G q -> G (p & q), G (G p & q) -> G (p & q), and the
// same for AG and H over AND, for F, EF and O over OR.
node_ptr Compile_pop_distrib_ops(MarvoEnv_ptr env, node_ptr formula);
// Bounded G, F, H, O, U and S rewritten into nested X, Y and Z operators.
// A conjunct of the formula that takes more than Compile_kMaxObligationSteps
// steps (Compile_discrete_steps) is an error, raised before any step is
// made.
node_ptr Compile_remove_ltl_bop(MarvoEnv_ptr env, node_ptr formula);
// What a formula costs the discrete engines, in steps: each X, Y and Z
// counts one and each bounded operator its bound (its upper end, or its
// lower one when the upper is not a number), summed over the formula's
// distinct sub-formulas (each step is a tableau variable); the sum doubles
// for each level of bounded operators nested in another, whose tableau
// variables tie every step of the inner operator to every step of the
// outer one. bound gives the steps of a bounded operator; the default
// takes its numbers. Saturates far above the limit.
long long Compile_discrete_steps(node_ptr formula);
long long Compile_discrete_steps(node_ptr formula, const std::function<long long(node_ptr)>& bound);
// The most steps a formula may take. Measured on the BDD check of the
// refinement of a two-stage pipeline (15-core machine under load): F [0,
// 512] 1 s, a chain of 512 X 10 s, G [0, 128] F [0, 128] under G 5 s,
// four bounds of 16 nested 1 s; the time grows with the square of the
// steps or faster (a chain of 1000 X: 57 s, G [0, 250] F [0, 250]: over
// 90 s, four bounds of 100 nested: out of memory).
constexpr long long Compile_kMaxDiscreteSteps = 512;
// The most steps of one conjunct of what an engine is handed: an
// obligation conjoins formulas that each passed the limit above (or a
// formula given on the command line, which nothing checked before), and
// beyond this no check ends in the hour.
constexpr long long Compile_kMaxObligationSteps = 1LL << 14;
// The steps of one bounded operator, taken from its numbers.
long long Compile_bounded_operator_steps(node_ptr op);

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
