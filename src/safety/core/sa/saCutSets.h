// Cut sets of a top-level event: which sets of failure variables, true at
// the event, make it possible. Three roads: the complement of the region
// of fault-disabling parameters (parameter synthesis over a
// requirements-analysis proxy), BDD LTL checks that ask for a path
// avoiding every cut set found (each counterexample gives one more), and
// the two combined. The union is minimised over the BDDs and given back in
// disjunctive form.
//
// A cut-set formula is FALSE (no cut set: the event cannot happen), TRUE
// (the empty cut set: it happens with no failure) or a disjunction of
// conjunctions of failure variables. Inside the loops a literal is
// TRUE = v, wrapped in F in the blocking formula.
#ifndef TELD_SAFETY_CORE_SA_SACUTSETS_H
#define TELD_SAFETY_CORE_SA_SACUTSETS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/psynth/param.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "safety/core/sa/saFailureVars.h"

// The layer of the fault-disabling parameters, there for one analysis.
#define SA_PARAM_LAYER_NAME "_sa_param_layer_"

// ---- Minimisation -----------------------------------------------------------------

// The minimal cut sets of r (neither TRUE nor FALSE) over the failure
// variables of r, as a referenced BDD of the environment's encoding.
bdd_handle compute_minimal_cutsets(MarvoEnv_ptr env, node_ptr r, SaNamePredicate pred);
// The disjunction, over the satisfying assignments of b on its support, of
// the variables true in each; FALSE when b has none. More assignments than
// SA_MINTERMS_MAX are refused with a fatal report.
node_ptr construct_dnf(MarvoEnv_ptr env, bdd_handle b);
// The expression without its negated parts (null when nothing is left).
node_ptr remove_false(MarvoEnv_ptr env, node_ptr expr);

// ---- LTL enumeration ----------------------------------------------------------------

// The parametric road up to the bound, then the BDD loop from its result.
node_ptr ComputeFaultsDeps_DBMC_BDD(MarvoEnv_ptr env, node_ptr tle, int bound, SymbTable_ptr st, SaNamePredicate pred,
                                    ReqanProxy_ptr proxy);
// The BDD loop alone, from no cut set.
node_ptr ComputeFaultsDeps_DBDD(MarvoEnv_ptr env, node_ptr tle, SymbTable_ptr st, SaNamePredicate pred, bool rebuild);
// The loop from the blocking formula (literals under F). With rebuild,
// each check runs on a machine of the hierarchy's variables with no
// constraint of its own; else on the environment's machine.
node_ptr compute_faults_deps_DBDD_int(MarvoEnv_ptr env, node_ptr tle, SymbTable_ptr st, node_ptr blocking,
                                      SaNamePredicate pred, bool rebuild);
// The cut set of the trace's last state: TRUE, or the conjunction of
// TRUE = v over the failure variables true there (under F with wrap).
node_ptr get_cutset(MarvoEnv_ptr env, Trace_ptr trace, bool wrap, SaNamePredicate pred);
// Appends the identifiers of the formula that pred (every one when null)
// accepts, once per occurrence, left first; list is made when null.
Olist_ptr get_failure_variables(MarvoEnv_ptr env, node_ptr formula, Olist_ptr list, SaNamePredicate pred);
// Literals wrapped in F (strip false) or unwrapped (strip true).
node_ptr convert_cutsets(MarvoEnv_ptr env, node_ptr formula, bool strip);

// The cut sets by bounded model checking over the environment's SMT
// encoding, up to bound: each counterexample gives the failures true at
// its end, excluded at all times from then on. With rebuild each check
// runs on the environment's scalar machine. A negative bound checks
// nothing and gives null.
node_ptr ComputeFaultsDeps_DBMC(MarvoEnv_ptr env, node_ptr tle, int bound, SaNamePredicate pred, bool rebuild);

// ---- Parameter synthesis ------------------------------------------------------------

// The cut sets as the complement of the region of fault-disabling
// parameters under which the event cannot happen, in prime implicants:
// engines SmtBmc and SatBmc (SMT and SAT BMC), SmtIc3 and SatKlive
// (k-liveness over SMT and SAT, layer by layer), each up to the bound of
// the proxy's problem, the proxy set up as its table of region searches
// says. Null, with a warning, when the answer is unknown: the search gave
// no region (a check inside it answered unknown). The bound argument is
// not used (the proxy's problem holds the bound). The proxy is reset and
// the parameter layer removed on every way out.
node_ptr ComputeFaultsDeps_DPARAM(MarvoEnv_ptr env, node_ptr tle, int bound, SaNamePredicate pred, ReqanProxy_ptr proxy,
                                  ReqanProxyAlg engine);
// The layer SA_PARAM_LAYER_NAME in st with one frozen boolean d per
// variable (and h after it with happened); *params their list (d1, h1,
// d2, ...), *map d to !v and h to v. The list, the map and the layer are
// the caller's.
SymbLayer_ptr create_param_list(MarvoEnv_ptr env, SymbTable_ptr st, Olist_ptr vars, bool happened, Olist_ptr* params,
                                hash_ptr* map);
// (constraints of the parameters) -> !formula of prop, of prop's type and
// on its machines.
Prop_ptr create_tle_property(MarvoEnv_ptr env, Prop_ptr prop, bool globally, bool happened, Olist_ptr vars,
                             Olist_ptr params);
// The region over the model's variables; TRUE and FALSE swap.
node_ptr param_region_to_hvar(MarvoEnv_ptr env, node_ptr region, hash_ptr map);

// ---- Fault trees as regions ---------------------------------------------------------

// What a layered fault-tree computation hands the region search: its
// callbacks, and what they read while it runs.
struct SaRegionCallbacks {
  ParamRegionCallback region_cb;  // each cube of the region found, or none
  ParamLayerCallback layer_cb;    // each layer finished, or none
  void* user_data;                // handed to both callbacks
  hash_ptr param_map;             // parameter -> its failure literal while the search runs
  int layer_count;                // entries of the per-layer counts
  bool final_layer;               // set while the last layer is handed on
  bool intermediate_tree;         // whether trees of the layers before the last are wanted
  bool layer_called;              // the engine called the layer callback itself
};

// The combinations of failure variables under which prop (on the
// environment's machines and encodings) can be violated: the complement of
// the region of fault-disabling parameters in "_sa_param_layer_" under
// which it holds, found by the SMT searches with MONONEG (k-liveness for
// LTL, IC3 for an invariant). Null when the answer is unknown: the search
// gave no region (a check inside it answered unknown), or, asked for every
// combination (no layering, no atmost), could not prove its region for
// every path; a warning says so. The searches start from bound (the
// option "bmc_length" is left as it is). The layer is gone from every
// encoding and the table afterwards.
node_ptr ComputeFaultTreeAsRegion(MarvoEnv_ptr env, Prop_ptr prop, Olist_ptr vars, bool layering, bool happened,
                                  int atmost, int bound);
// The same with the SAT searches when smt is false; with replay the LTL
// engine runs whatever the property, and the layer callback of ctx is
// called for every layer when the engine called it for none. Null when the
// search gave no region; complete, when given, tells whether the region
// was proved for every path. A negative bound is the option "bmc_length",
// which the BMC searches leave at the bound they reached.
node_ptr compute_param_region(MarvoEnv_ptr env, Prop_ptr prop, Olist_ptr vars, bool happened, int atmost, bool smt,
                              bool replay, bool layering, SaRegionCallbacks* ctx, bool* complete = nullptr,
                              int bound = -1);
// A region over the parameters of map (any Boolean connective) rewritten
// over the failure variables: its negation with each disabled fault read
// as not enabled.
node_ptr translate_param_to_hvar_region(MarvoEnv_ptr env, node_ptr region, hash_ptr map);

#endif
