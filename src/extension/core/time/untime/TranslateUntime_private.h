// Record of the untiming translation and the untiming walker that the
// model translation and the untiming of properties share.
#ifndef TELD_EXTENSION_CORE_TIME_UNTIME_TRANSLATEUNTIME_PRIVATE_H
#define TELD_EXTENSION_CORE_TIME_UNTIME_TRANSLATEUNTIME_PRIVATE_H

#include "checker/core/set/set.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/time/untime/TranslateUntime.h"
#include "extension/core/time/untime/UntimeVectors.h"
#include "extension/core/time/walker/BaseNodeWalker_private.h"
#include "extension/core/time/walker/TranslateBase_private.h"

struct cmp_struct;

struct TranslateUntime_TAG {
  TranslateBase_TAG parent;
  MarvoEnv_ptr disc_env;                     // the discretised environment; owned
  SymbType_ptr clock_type;                   // the clock replacement type, shared in disc_env
  node_ptr time_var;                         // `time` of the untimed model; null until translated
  node_ptr delta_var;                        // `__delta`
  node_ptr is_timed_var;                     // `__is_timed_trans`
  node_ptr iota_var;                         // `__iota`
  hash_ptr diverging;                        // variable -> node list of its divergence conditions; owned
  NodeList_ptr moved_clocks;                 // the clocks the model moves by increments; owned; null before
  bool diverging_left_out;                   // whether the model's constraints took a clock out of diverging
  node_ptr time_threshold;                   // conjunction of time > c of the model's constraints; null for none
  node_ptr step_lemmas;                      // of the last LTL property untimed: see the accessor; null for none
  node_ptr strengthened;                     // of the last LTL property untimed: see the accessor; null for none
  Set_t untiming_symbols;                    // the symbols the translation declared
  struct cmp_struct* disc_cmps;              // disc_env's compile status; null while its packages are down
  node_ptr saved_parse_tree;                 // the parser's tree when the model translation started
  bool parse_tree_saved;                     // whether saved_parse_tree holds it
  struct TimedTraceSimulate_TAG* simulator;  // made on first request; owned; null before
};

void tavox_translate_untime_init(TranslateUntime_ptr self, MarvoEnv_ptr env, FlatHierarchy_ptr source_model);
void tavox_translate_untime_deinit(TranslateUntime_ptr self);
// Declare `time` (of type), `__delta` and `__is_timed_trans` in the layer
// "model" of st and keep them.
void tavox_translate_untime_create_time_var(TranslateUntime_ptr self, SymbTable_ptr st, SymbType_ptr type);
void tavox_translate_untime_create_delta_var(TranslateUntime_ptr self, SymbTable_ptr st);
void tavox_translate_untime_create_is_timed_var(TranslateUntime_ptr self, SymbTable_ptr st);

// The untiming walker ("untime expression walker"); a clone shares
// translation, layer, lists and memo with the walker it was made for.
struct UntimeWalker {
  BaseNodeWalker_TAG parent;
  TranslateUntime_ptr translation;  // whose variables and discretised environment are used
  SymbLayer_ptr layer;              // where monitor variables are declared; may be null
  node_ptr threshold;               // conjunction of time > c (disc_env); null at start
  PairVector_ptr comparisons;       // pairs (x, c): a time-like x compared with a time constant c
  PairVector_ptr time_at;           // pairs (monitor variable, its defining constraint)
  PairVector_ptr lemmas;            // pairs (monitor variable, a step constraint its definition implies)
  PairVector_ptr responses;         // pairs (untimed F [0, c] p, CONS(p, CONS(time until p, c))), all untimed
  hash_ptr memo;                    // source node -> its untimed form
  bool owner;                       // whether this walker owns the lists and the memo
};

void untime_expression_walker_init(UntimeWalker* self, TranslateUntime_ptr translation, SymbLayer_ptr layer);
void untime_expression_walker_deinit(UntimeWalker* self);
// The untimed form of a source expression (null for null).
node_ptr untime_expression_walker_untime(UntimeWalker* self, node_ptr expr);

int visit_untime_expression(BaseNodeWalker_ptr walker, node_ptr node, int phase);
node_ptr visit_untime_time_at(UntimeWalker* self, node_ptr node);

// Sets the compile status record current for a scope and puts the one
// before back on every way out.
struct UntimeCmpsScope {
  explicit UntimeCmpsScope(struct cmp_struct* record);
  ~UntimeCmpsScope();
  UntimeCmpsScope(const UntimeCmpsScope&) = delete;
  UntimeCmpsScope& operator=(const UntimeCmpsScope&) = delete;
  struct cmp_struct* held;
};

#endif
