// Scenario compilation: the definition list of a parsed scenario into one
// extended chart with its charts and message sequences, names resolved,
// abstraction lists attached and expressions flattened into the scope of
// the process each sequence describes. Then the ordered run of one chart:
// its events in one round-robin interleaving that respects the
// synchronisations of the network, steps grouped into partial-order
// groups, and an iterator over it group by group, synchronisation by
// synchronisation and event by event. And the scenario package's flag.
//
// Errors of the scenario (an undeclared name, no or two extended charts, a
// process without a sequence, a chart whose processes wait on each other)
// are printed on the error stream and stop through ErrorMgr_marvo_exit
// with status 1: inside a protected region the operation is abandoned,
// whatever it had built released.
#ifndef TELD_HYBRID_CORE_SCENARIO_BRELANSCENARIOCOMPILE_H
#define TELD_HYBRID_CORE_SCENARIO_BRELANSCENARIOCOMPILE_H

#include <cstdio>
#include <functional>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/Olist.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/scenario/BrelanScenario.h"

// Sets the flag "env_brelan_is_scen_init" of env when it holds none; quit
// removes it when it is set. Each environment has its own.
void BrelanScenario_init(MarvoEnv_ptr env);
void BrelanScenario_quit(MarvoEnv_ptr env);
bool BrelanScenario_is_init(MarvoEnv_ptr env);

// The extended chart of a parsed scenario (the caller owns it). model is
// any object of the environment in which the names are declared; with
// flatten, invariants, conditions and abstraction items are flattened in
// the context of their sequence. Every stored expression is normalised.
// The lists of the chart, extended chart and abstraction definitions are
// consumed: a parsed scenario is compiled once. Of two definitions of one
// name the first in the text is kept.
BrelanExtendedMSC_ptr brelan_scenario_compile(node_ptr definitions, EnvObject_ptr model, bool flatten);

// ---- The ordered run of a chart ----

typedef struct BrelanScenarioMSTuple_TAG* BrelanScenarioMSTuple_ptr;
typedef struct BrelanScenarioMSCHelper_TAG* BrelanScenarioMSCHelper_ptr;
typedef struct BrelanScenarioMSCIter_TAG* BrelanScenarioMSCIter_ptr;

// What the ordered run needs to know of an asynchronous network: its
// process names (the DOT(NULL, context) the charts bind) in the network's
// order, the names of the processes sharing events with one, in order, and
// the event of another process that synchronises with an event of one
// (null when none does).
struct BrelanScenarioNetworkView {
  std::vector<node_ptr> processes;
  std::function<std::vector<node_ptr>(node_ptr process)> neighbours;
  std::function<node_ptr(node_ptr process, node_ptr event, node_ptr other)> shared_event;
};

// The ordered run of msc over the network the view describes. Every
// process must have a sequence in the chart.
BrelanScenarioMSCHelper_ptr BrelanScenarioMSCHelper_create_from_view(const BrelanScenarioNetworkView& view,
                                                                     BrelanMSC_ptr msc);
// The ordered run of msc over an asynchronous network: its named
// processes in the network's order, their neighbours and shared events.
BrelanScenarioMSCHelper_ptr BrelanScenarioMSCHelper_create(BrelanNetworkDiscAsync_ptr network, BrelanMSC_ptr msc);
void BrelanScenarioMSCHelper_destroy(BrelanScenarioMSCHelper_ptr self);
// Every tuple once, in creation order; the list is the helper's.
Olist_ptr BrelanScenarioMSCHelper_get_ordered_list(BrelanScenarioMSCHelper_ptr self);
int BrelanScenarioMSCHelper_get_group_count(BrelanScenarioMSCHelper_ptr self);
// A list iterator at the first group; each element is a group (opaque),
// the list the helper's.
Oiter BrelanScenarioMSCHelper_get_po_groups_iter(BrelanScenarioMSCHelper_ptr self);

// One event occurrence of the run: the sequence and the index of the event
// (the sequence's length for the end marker of the final group).
BrelanMessageSequence_ptr BrelanScenarioMSTuple_get_ms(BrelanScenarioMSTuple_ptr self);
int BrelanScenarioMSTuple_get_event(BrelanScenarioMSTuple_ptr self);
// Per tuple of the ordered list: the sequence's name and " %d\n".
void BrelanScenarioMSTuple_print_event_list(BrelanScenarioMSCHelper_ptr helper, MasterPrinter_ptr printer,
                                            std::FILE* file);
// "PO GROUP: \n" per group, "EVENTS: \n" per synchronisation, then its
// tuples as above.
void BrelanScenarioMSTuple_print_po_groups(BrelanScenarioMSCHelper_ptr helper, MasterPrinter_ptr printer,
                                           std::FILE* file);

// A new iterator at the first event of the first synchronisation of the
// first group. Moving a group or a synchronisation puts the lower levels
// at their first element (or at their end when there is none).
BrelanScenarioMSCIter_ptr BrelanScenarioMSCHelper_get_iter(BrelanScenarioMSCHelper_ptr helper);
void BrelanScenarioMSCIter_destroy(BrelanScenarioMSCIter_ptr self);
void BrelanScenarioMSCIter_next_group(BrelanScenarioMSCIter_ptr self);
void BrelanScenarioMSCIter_next_sync(BrelanScenarioMSCIter_ptr self);
void BrelanScenarioMSCIter_next_event(BrelanScenarioMSCIter_ptr self);
void BrelanScenarioMSCIter_reset_sync(BrelanScenarioMSCIter_ptr self);
void BrelanScenarioMSCIter_reset_event(BrelanScenarioMSCIter_ptr self);
bool BrelanScenarioMSCIter_is_end_group(BrelanScenarioMSCIter_ptr self);
bool BrelanScenarioMSCIter_is_end_sync(BrelanScenarioMSCIter_ptr self);
bool BrelanScenarioMSCIter_is_end_event(BrelanScenarioMSCIter_ptr self);
BrelanScenarioMSTuple_ptr BrelanScenarioMSCIter_get_event(BrelanScenarioMSCIter_ptr self);
// True at the last synchronisation of the last group (the end markers),
// and past the last group.
bool BrelanScenarioMSCIter_is_last_local_path(BrelanScenarioMSCIter_ptr self);
// From the iterator's position to the end, advancing it: "Group:\n" per
// group, "Sync:\n" per synchronisation, per tuple "MS " and the sequence's
// name, then "\nLast local segment %d " for an end marker or "\nEvent %d "
// and the event's name, then "\n".
void BrelanScenarioMSCIter_print_msc(BrelanScenarioMSCIter_ptr self, MasterPrinter_ptr printer, std::FILE* file);

#endif
