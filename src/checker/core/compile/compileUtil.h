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
#include <string>
#include <utility>
#include <vector>

typedef struct SymbTable_TAG* SymbTable_ptr;

// G G p -> G p, G p & G q -> G (p & q), G (G p & q) -> G (p & q), and the
// same for AG and H over AND, for F, EF and O over OR; F G F p -> G F p and
// G F G p -> F G p.
node_ptr Compile_pop_distrib_ops(MarvoEnv_ptr env, node_ptr formula);
// Bounded G, F, H, O, U and S rewritten into nested X, Y and Z operators.
// A conjunct of the formula that takes more than Compile_kMaxConjunctSteps
// steps (Compile_discrete_steps) is an error, raised before any step is
// made.
node_ptr Compile_remove_ltl_bop(MarvoEnv_ptr env, node_ptr formula);

// What a bounded operator costs the discrete engines: its steps (its upper
// end, or its lower one when the upper is not a number) and the copies of
// its operand its expansion makes (one per step of its window, from its
// lower end to its upper one; 1 when the upper end is not a number).
struct Compile_BoundedSteps {
  long long steps;
  long long copies;
};
// Read from the operator's numbers.
Compile_BoundedSteps Compile_bounded_operator_steps(node_ptr op);

// How a count reads a formula: the steps of a bounded operator, and the
// formula a name stands for (a DEFINE, counted where it is used), Nil for
// any other name. The defaults read numbers and no names.
struct Compile_StepsReader {
  std::function<Compile_BoundedSteps(node_ptr)> bound = Compile_bounded_operator_steps;
  std::function<node_ptr(node_ptr)> body = [](node_ptr) -> node_ptr { return Nil; };
};

// What a formula costs the discrete engines, in steps. Its parts are the
// X, Y and Z operators and the bounded operators of at least one step that
// no other such operator holds. A part takes the steps of its distinct
// sub-formulas: one per X, Y and Z, and each bounded operator its steps
// once, and twice more for each bounded operator of a window of two steps
// or more around it, which ties every step below it to each of its own. A
// part of two such levels or more takes one step more per
// Compile_kExpansionPerStep nodes of it written out, which the discrete
// engines walk copy by copy (each level of G [0, 1] doubles it). A formula
// takes its parts' steps added up. Counts stop at Compile_kStepsCap.
long long Compile_discrete_steps(node_ptr formula);
long long Compile_discrete_steps(node_ptr formula, const Compile_StepsReader& reader);
// The nodes of a formula written out as the engines read it: each DEFINE
// where it is read, each operand where it is read (abs reads its own three
// times, min and max twice), a bounded operator's operand once per copy
// the reader's bound gives. Counts stop at Compile_kStepsCap.
long long Compile_written_nodes(node_ptr formula, const Compile_StepsReader& reader);
// The deepest nesting of at next and at last in a formula, DEFINEs read
// where they are used.
int Compile_at_time_depth(node_ptr formula, const Compile_StepsReader& reader);
// A formula of one check, how it is read, and the instance it is read in:
// the same names read in two instances (two sub-components of one type)
// are different names.
struct Compile_CheckFormula {
  node_ptr formula;
  Compile_StepsReader reader;
  node_ptr instance = Nil;
};
// What one check hands an engine that expands a tableau, the conjunction
// of formulas: the steps of all their parts, and for every two parts of p
// and q steps (p - 1/2) (q - 1/2) over Compile_kStepsPerPair, since the
// engine's time grows with each pair of steps of two parts it ties
// together, and a part of one step (G (i -> X o)) ties half a step: many
// members of one step each cost far less than one long formula.
long long Compile_check_steps(const std::vector<Compile_CheckFormula>& formulas);

// The most steps a formula may take. Measured on the BDD check of the
// refinement of the two-stage pipeline of the examples (release build,
// 15-core machine under load): F [0, 512] under G 1.2 s, a chain of 512 X
// 16 to 30 s, F [3, 256] (refuted by a run of 256 steps) 20 s; beyond,
// F [0, 1000] 3.9 s but a chain of 700 X and F [3, 512] over 100 s.
constexpr long long Compile_kMaxDiscreteSteps = 512;
// The most steps one check may take on an engine that expands a tableau
// (Compile_check_steps), measured on the same refinement under BDD: two
// chains of 100 X steps, one assumed and one guaranteed (818 steps), 25 to
// 30 s, five of 32 F steps (780) 2.9 s, three of 64 (948) 3.1 s; a chain
// of 128 stages of one step each under one of 128 X (893) 20 to 43 s, the
// composite consistency of 256 such stages (766) 37 s; refused, two chains
// of 128 X steps (1272) over 120 s (324 s of CPU), the chain of 192 stages
// (1819) 315 s, of 512 F steps 68 s, five of 64 F steps 37 s, but also
// two of 128 F steps, 2.7 s.
constexpr long long Compile_kMaxObligationSteps = 1024;
// The pairs of steps (one of each of two parts of a check) that cost one
// step: two chains of 128 X, one assumed and one guaranteed, check more
// slowly than one chain of 700 (both over 100 s).
constexpr long long Compile_kStepsPerPair = 16;
// The nodes of a part written out that cost one step: G [0, 1] nested 21
// deep (2^21 nodes) checks in 3 s, 24 deep in 26 s.
constexpr long long Compile_kExpansionPerStep = 1LL << 16;
// The most steps of one conjunct of what an engine is handed, checked as
// it is expanded: a formula given on the command line, which nothing
// checked before, and beyond this no check ends in the hour.
constexpr long long Compile_kMaxConjunctSteps = 1LL << 14;
// The most nodes a formula may take written out (Compile_written_nodes):
// the engines flatten, type, normalise and encode it copy by copy. On a
// refinement of one sub-component, 1.9 million (abs nested 12 deep) took
// 2.5 to 3.3 s under the discrete engines and 10 to 12 s in the timed
// domain and hybrid time; a chain of 20 DEFINEs, each reading the one
// before twice (3.1 million), up to 6 s in discrete time and 23 s in
// hybrid time; refused, 13 of abs (5.6 million) 8 to 9 s in discrete time
// and 24 of the chain (50 million) over 40 s.
constexpr long long Compile_kMaxWrittenNodes = 1LL << 22;
// The deepest nesting of at next and at last a check may hand an engine
// that expands a tableau: each level is a monitor whose search doubles the
// cost of the level below it. On a contract's consistency, 17 levels took
// 3.3 s, 18 4.4 s, 20 8.4 s and 25 55 s; a refinement refuted at 20, 5.5 s.
constexpr int Compile_kMaxAtTimeDepth = 18;
// Counts stop here: a count this large is at least this much.
constexpr long long Compile_kStepsCap = 1LL << 40;
// A count as a message says it: "at least N" once it reached the cap.
std::string Compile_steps_text(long long steps);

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
