// Counterexamples that a finite prefix shows: the step constraints a
// formula puts on every state or step of a run (they go to the machine),
// the syntactic test that what is left of the formula is witnessed by a
// finite prefix of a run, and the monitor tableau whose reachable states
// tell that such a prefix has been read.
#ifndef TELD_CHECKER_CORE_LTL_LTLSAFETY_H
#define TELD_CHECKER_CORE_LTL_LTLSAFETY_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"

// f is what a counterexample satisfies (the negated property). Its
// conjuncts G q whose q is a step constraint leave it for the machine: q
// over one state is conjoined to *invar, q over a step (X turned into next)
// to *trans; a conjunct F p with p reading a bounded number of steps ahead
// is rewritten to read them behind. The paths of the machine so restricted
// are those of the original that satisfy every G q taken, so the rest of
// the formula, returned, decides the same on them. Negations of or,
// implies and G are pushed in first, so that the conjunctions show.
// Constraints that read input variables stay in the formula.
// With watch_globals, a conjunct G p with p reading a bounded number of
// steps ahead that is no step constraint, and at most twice as many as the
// deepest such F, is rewritten to read them behind too, and all are read
// at the deepest depth among them, which only infinite runs make
// equivalent. *window (when not null) is the deepest depth any conjunct is
// read behind at, 0 for none: a lasso of the result runs that many steps
// before its window of the past can repeat.
node_ptr LtlSafety_take_step_constraints(SymbTable_ptr st, node_ptr f, node_ptr* invar, node_ptr* trans,
                                         bool watch_globals = false, int* window = nullptr);

// The same, taking only the step constraints that keep the machine total
// given the model's own constraints: a one-state constraint over variables
// nothing else constrains, and step constraints whose every conjunct sets a
// numeric state variable of its own to an expression over the current state
// (next(x) = e) or bounds it by one (next(x) > x, next(x) - x >= 1, any
// comparison but an equality through a sum), or reads under next() boolean
// state variables of their own only, with some choice of their next values
// satisfying all of them in every state. A finite prefix of the restricted machine then goes on as
// far as one of the model does. The others stay in the formula.
node_ptr LtlSafety_take_total_step_constraints(SymbTable_ptr st, node_ptr f, node_ptr model_invar, node_ptr model_trans,
                                               node_ptr* invar, node_ptr* trans);

// True for the boolean, relational and arithmetic operators and the
// conditionals of the model language: the nodes over which an expression
// of one state or one step is built, both children expressions.
bool LtlSafety_is_state_operator(int kind);

// True when every run that satisfies f has a finite prefix every
// continuation of which satisfies it, by the syntax alone: in negation
// normal form f has no G, V or T (past operators, X, F and U are allowed),
// and no operator the tableau rejects. Anything below the boolean and
// temporal connectives is a proposition.
bool LtlSafety_is_finitely_witnessed(node_ptr f);

// The part of f that a finite prefix witnesses: f with each subformula
// that needs an infinite run (LtlSafety_is_finitely_witnessed) replaced by
// FALSE where it is met positively and TRUE where negatively, simplified.
// Every run that satisfies the result satisfies f, so a finite prefix that
// witnesses it shows a run of f; the converse fails (G p | q gives q). f
// itself when it is finitely witnessed; FALSE when no part of it is.
node_ptr LtlSafety_finitely_witnessed_part(MarvoEnv_ptr env, node_ptr f);

// The translator (for Ltl_spec_to_hierarchy_safety) of the monitor of a
// finitely witnessed formula f, numbered n: a tableau whose future
// obligations are tied by implications (a claim that X a holds now forces
// a at the next step, a claim left false forces nothing) and whose past
// variables follow the run exactly. *done gets the predicate over the
// monitor's variables that holds at step k of a run of the product exactly
// when the states 0..k already witness f: no future obligation is pending.
node_ptr LtlSafety_monitor(SymbTable_ptr st, unsigned n, node_ptr f, node_ptr* done);

#endif
