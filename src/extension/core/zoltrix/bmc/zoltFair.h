// The FAIR search for fair paths: an SMT query finds a skeleton (one
// state per justice constraint, the centre of a short window of steps
// that satisfies it), and reachability checks, by BDDs or by McMillan's
// interpolation, link the centres into a lasso: the first reachable from
// the initial states, each reaching the next, the last the first. A
// failed link strengthens the query (a learned separating set, or the
// blocked pair) and the search goes on until a skeleton links or none is
// left. The same search decides whether some fair path satisfies an LTL
// formula, on the product with the formula's tableau.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTFAIR_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTFAIR_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// The reachability methods: BDD invariant checking, or the SMT
// interpolation engine (any other value answers unknown).
#define ZOLT_FAIR_REACH_SMT 1
#define ZOLT_FAIR_REACH_BDD 2

// The option capping the iterations of one search (default 1000): past it
// the search is undecided, with a warning.
#define ZOLT_FAIR_MAX_ITERATIONS_OPTION "zolt_fair_max_iterations"

// Whether fsm has a fair path, the skeleton windows of radius d (the
// query in enc, reset first and left holding it; the caller owns enc), the
// SMT reachability checks up to bound: 1 a fair path exists or fsm has no
// justice constraint, 0 none exists or the initial states are FALSE, 2
// undecided, -1 the SMT reachability engine failed. The choice variables
// and their layers are gone again on every way out.
int ZoltFair_GenSolve(MarvoEnv_ptr env, SexpFsm_ptr fsm, ZoltEnc_ptr enc, int d, int bound, int unused1, int unused2,
                      int method);
// Whether some fair path of the property's model satisfies the LTL
// property: ZoltFair_GenSolve on the product with the formula's tableau
// (given the justice TRUE when it has none, so that the search asks for an
// infinite path); the status becomes True (1), False (0) or stays
// Unchecked. A property that is not Unchecked gives 0. The tableau's layer
// "___LTLSPEC_LAYER___" is gone again on every way out.
int ZoltFair_GenSolveLtl(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int method, int d, int bound, int unused1,
                         int unused2);

// Whether target is reachable in fsm from init (fsm's initial states when
// null), in at least one step when init is target: 1 reachable, 0 not
// (*reached then holds, or is null, an inductive set holding init and not
// target: the reachable states of the BDD method, the invariant of the
// interpolation engine), 2 unknown, -1 failure. fsm's initial states are
// replaced by init.
int fair_reach(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr init, node_ptr target, node_ptr* reached, int bound,
               int method);
// The SMT method of fair_reach.
int fair_reach_bmc(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr init, node_ptr target, node_ptr* reached, int bound,
                   int method);
// TRUE when start >= stop; otherwise the states at the steps start .. stop
// pairwise distinct.
node_ptr fair_get_expr_no_loop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int start, int stop);

#endif
