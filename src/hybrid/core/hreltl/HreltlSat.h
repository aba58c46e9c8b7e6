// HRELTL satisfiability: whether the properties of a specification can
// hold together on some behaviour of its model, decided on the discretised
// specification by SMT IC3, by SMT bounded search of a fair path of the
// product with the tableau of the properties, or by the SMT FAIR search;
// and the linearisation of products of a variable with the time step.
#ifndef TELD_HYBRID_CORE_HRELTL_HRELTLSAT_H
#define TELD_HYBRID_CORE_HRELTL_HRELTLSAT_H

#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/utils/NodeList.h"
#include "hybrid/core/hreltl/Hreltl.h"

// The working copy of the specification while a check runs.
#define ENV_HRELTL_DURING_CHECK_SAT "ehreltlduringchecksatisfiability"

// Decides the specification's properties together; the outcome is the
// status of the environment (Hreltl_get_status): 2 unknown, 3 satisfiable
// (the witness registered with the trace manager), 4 unsatisfiable, 5
// trivially true; it is 1 while the check runs, so a check that fails
// leaves 1. spec is copied, never changed. preferred_vars may be null.
// Returns 0.
int hreltl_check_satisfiability(MarvoEnv_ptr env, Hreltl_ptr spec, bool single_bound, bool quiet, int algorithm,
                                NodeList_ptr preferred_vars, bool force);

// A new scalar machine: the tableau of ltl, declared in layer over a flat
// hierarchy of spec_node's symbol table, in synchronous product with fsm.
SexpFsm_ptr Hreltl_Sat_build_product_sexp_fsm(HrcNode_ptr spec_node, SexpFsm_ptr fsm, SymbLayer_ptr layer,
                                              node_ptr ltl);

// A new problem over boolean variables only, made from problem (a
// discretised problem over integer or real variables whose environment
// has its boolean, BDD and SMT encodings), which is destroyed. Every
// relation over non-boolean terms is a predicate variable: an input when
// it reads an input, frozen when it reads only frozen variables, a state
// variable otherwise; an LTL property keeps the predicate variables, at
// every instant, to the combinations their relations can take together.
// The result's symbols are declared in the problem layer. When predicates
// is not null it receives each predicate variable with its relation.
HrcNode_ptr Hreltl_Sat_translate_ltl_smt_to_bool_ltl(HrcNode_ptr problem,
                                                     std::vector<std::pair<node_ptr, node_ptr>>* predicates = nullptr);

// Unless quiet, the heading; then the default plugin on trace trace_index
// (-1: the last registered one).
void Hreltl_Sat_print_trace(MarvoEnv_ptr env, int trace_index, bool quiet);

// expr with every relation between a product of two non-constant factors
// and a term replaced by its case split over the constants that the first
// factor and the term are compared with in expanded.
node_ptr hreltl_remove_quadratic_constraints(MarvoEnv_ptr env, node_ptr expr, node_ptr expanded);
// Appends to constants, once each (seen holds those met), the numbers that
// target (the same node) is compared with in expr.
void hreltl_compute_split_constants(node_ptr target, node_ptr expr, std::vector<node_ptr>* constants,
                                    std::unordered_set<node_ptr>* seen);

#endif
