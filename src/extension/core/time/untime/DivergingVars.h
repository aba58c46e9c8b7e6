// The analysis of diverging variables: which variables of the untimed
// model may grow without bound along a loop, and under which conditions.
// The map goes from a variable to the node list of its conditions; a
// variable that leaves the map is not diverging.
#ifndef TELD_EXTENSION_CORE_TIME_UNTIME_DIVERGINGVARS_H
#define TELD_EXTENSION_CORE_TIME_UNTIME_DIVERGINGVARS_H

#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/time/walker/BaseNodeWalker_private.h"

// "diverging vars walker": a local object, set up and torn down by its
// user.
struct DivergingVarsWalker {
  BaseNodeWalker_TAG parent;
  hash_ptr map;          // the map of one collection; null outside it
  NodeList_ptr handled;  // the nodes already examined; owned
  // The clocks a next assignment moves other than by a reset to a
  // constant or their own value, appended by the collections; not owned,
  // null for none. Such a clock grows apart from the elapses, so a loop
  // along which it and a clock it is compared with grow is not decided by
  // their common growth.
  NodeList_ptr moved;
  node_ptr elapse;  // the increment of an elapse (`__delta`), no move; null for none
  // The clocks the collections decided in a comparison with another clock
  // through coefficients of opposite signs; owned. One of them moved makes
  // the collection leave loops out (see left_out).
  NodeList_ptr opposed;
  // Whether a collection took a variable out of the map: the loops that let
  // it grow are no longer looked for.
  bool left_out;
};

void diverging_vars_walker_init(DivergingVarsWalker* self, MarvoEnv_ptr env);
void diverging_vars_walker_deinit(DivergingVarsWalker* self);

// Prunes and extends map with what expression says about the next values
// of its variables and the comparisons it makes with them.
void collect_diverging_vars(DivergingVarsWalker* self, hash_ptr map, node_ptr expression);
// The examination of next assignments under their polarity: an equality
// with next(x) in a negative place takes x out of the map.
void check_next_assignment_polarity(DivergingVarsWalker* self, hash_ptr map, node_ptr expression, bool positive);
int visit_collect_diverging_vars(BaseNodeWalker_ptr walker, node_ptr node, int phase);
// Logs the map at verbosity level or more.
void log_diverging_vars_map(MarvoEnv_ptr env, hash_ptr map, int level);

#endif
