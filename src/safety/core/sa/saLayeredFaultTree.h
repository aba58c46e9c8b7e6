// The layered parametric fault tree: minimal cut sets found by the region
// search of fault-disabling parameters and reported as they come (under
// negative monotonicity a region cube is a minimal cut set, and a finished
// layer k means every minimal cut set of k faults is known), with an
// interval around the top-level event's probability, intermediate and
// final fault trees; and the prime implicants of the same region.
#ifndef TELD_SAFETY_CORE_SA_SALAYEREDFAULTTREE_H
#define TELD_SAFETY_CORE_SA_SALAYEREDFAULTTREE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "safety/core/sa/ft/ftLayered.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/saFmea.h"
#include "safety/core/sa/vestrel/vestrel.h"

// The most members with a latent parameter a cut set may have: each adds
// every variant with some of them replaced by their parameters, 2^m in all.
#define SA_LATENT_MEMBERS_MAX 16

// What the callbacks of one layered computation share.
struct SaLayeredFtContext {
  MarvoEnv_ptr env;
  VestrelTask_ptr task;
  Olist_ptr vars;             // the failure variables
  SaRegionCallbacks* search;  // the search's record: its parameter map, parameter -> failure literal
  std::int32_t printed;       // cut sets printed so far
  Prop_ptr prop;              // its machines serve the example traces
  node_ptr tle;               // the flattened top-level event
  bool trace;                 // an example trace per cut set
  bool gen_tree;              // the final fault tree
  bool intermediate;          // a fault tree after each layer
  bool order;                 // the trees ordered
  bool with_prob;             // probabilities
  bool top_only;              // the probability of the top event only
  bool symbolic;              // the probability as a formula too
  bool smt;                   // example traces by SMT bounded model checking
  std::string prefix;         // of every file written
  OStream_ptr out;
  SaOrderHistogram hist;             // cut sets by size
  std::vector<SaCutSet> cutsets;     // in the order found
  std::int32_t since_report;         // cut sets since the last probability report
  std::vector<std::int32_t> layers;  // cut sets found per cardinality
  bool layer_called;
  std::int32_t bmc_depth;  // of the search, or -1
  SaLayeredProbMgr* mgr;   // or null without probabilities
};

bool param_region_callback(Olist_ptr cube, void* context);
bool param_layer_callback(int layer, void* context);
// Prints cut set number n; with trace, checks the property whose
// counterexample reaches the event under exactly that configuration and
// writes the trace into the prefix's file of number n.
void print_cutset(MarvoEnv_ptr env, OStream_ptr out, const SaCutSet& cutset, int n, Prop_ptr prop, node_ptr tle,
                  Olist_ptr vars, bool trace, bool smt, const char* prefix, SaOrderHistogram hist);

// The minimal cut sets of prop by parameter synthesis, reported as found
// with layering or incremental, else all at the end; true when no region
// could be computed.
bool ComputeFaultTreeParam(MarvoEnv_ptr env, Prop_ptr prop, Olist_ptr vars, bool gen_tree, bool order, bool trace,
                           bool with_prob, bool top_only, bool symbolic, int atmost, std::FILE* file,
                           const char* prefix, bool smt, bool layering, bool incremental, bool bmc, bool intermediate,
                           FaultTree_ptr* out_tree);
// The prime implicants of the same region over the failure variables,
// printed; with tree, their fault tree written under tree_prefix. The
// printer's status.
int ComputePrimeImplicantsParam(MarvoEnv_ptr env, Prop_ptr prop, bool tree, bool order_print, bool ignored,
                                std::FILE* file, const char* prefix, bool smt, const char* tree_prefix);

#endif
