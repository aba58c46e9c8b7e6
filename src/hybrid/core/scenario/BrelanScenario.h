// The values a scenario is made of once it is read: message sequences
// (what one process does: events with the conditions of the step that
// fires them and of the step after, and an invariant for every stretch
// between two events), charts (one sequence per process, bound by the
// process name, with optional abstraction lists) and the extended chart
// (a chain of charts separated by global conditions).
//
// Ownership: an extended chart owns its charts and a chart the sequences
// it holds. A sequence or a chart may be named by several charts or twice
// by one extended chart; each holder takes a share and the value goes
// with the last share, so it is released exactly once.
#ifndef TELD_HYBRID_CORE_SCENARIO_BRELANSCENARIO_H
#define TELD_HYBRID_CORE_SCENARIO_BRELANSCENARIO_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"

typedef struct BrelanMessageSequence_TAG* BrelanMessageSequence_ptr;
typedef struct BrelanMSC_TAG* BrelanMSC_ptr;
typedef struct BrelanExtendedMSC_TAG* BrelanExtendedMSC_ptr;

#define BRELAN_MESSAGE_SEQUENCE(x) (reinterpret_cast<BrelanMessageSequence_ptr>(x))

// ---- Message sequences ----

// A new sequence of no events; name and context are normalised.
BrelanMessageSequence_ptr BrelanMessageSequence_create(MarvoEnv_ptr env, node_ptr name, node_ptr context);
// Gives up the caller's share: the sequence goes now unless a chart holds
// it, else with the last chart that does.
void BrelanMessageSequence_destroy(BrelanMessageSequence_ptr self);
// Stores the four values at index length, then increments length.
void BrelanMessageSequence_append_event(BrelanMessageSequence_ptr self, node_ptr invariant, node_ptr event,
                                        node_ptr event_condition, node_ptr next_event_condition);
// The invariant of the stretch after the last event (index length).
void BrelanMessageSequence_append_last_invariant(BrelanMessageSequence_ptr self, node_ptr invariant);
// Store at index i (the array grows when needed); length is unchanged.
void BrelanMessageSequence_set_invariant(BrelanMessageSequence_ptr self, node_ptr invariant, int i);
void BrelanMessageSequence_set_evt_cond(BrelanMessageSequence_ptr self, node_ptr condition, int i);
void BrelanMessageSequence_set_evt_next_cond(BrelanMessageSequence_ptr self, node_ptr condition, int i);
int BrelanMessageSequence_get_length(const BrelanMessageSequence_ptr self);
node_ptr BrelanMessageSequence_get_name(const BrelanMessageSequence_ptr self);
node_ptr BrelanMessageSequence_get_context(const BrelanMessageSequence_ptr self);
// Element i; an index outside what was stored ends the program through
// the array package's abort.
node_ptr BrelanMessageSequence_get_event_i(const BrelanMessageSequence_ptr self, int i);
node_ptr BrelanMessageSequence_get_invariant_i(const BrelanMessageSequence_ptr self, int i);
node_ptr BrelanMessageSequence_get_event_condition_i(const BrelanMessageSequence_ptr self, int i);
node_ptr BrelanMessageSequence_get_event_next_condition_i(const BrelanMessageSequence_ptr self, int i);
// "MS NAME " name "{\n", per event "\tINVAR " inv ";\n\t{EVENT := " e
// ";\n\tEVENT_CONDITION := " c "};\n\tNEXT_EVENT_CONDITION " n ";\n", then
// "\tINVAR " last "\n} IN " context ";\n"; nodes through printer.
void BrelanMessageSequence_print(const BrelanMessageSequence_ptr self, MasterPrinter_ptr printer, std::FILE* file);

// ---- Charts ----

BrelanMSC_ptr BrelanMSC_create(NodeMgr_ptr node_mgr, node_ptr name);
NodeMgr_ptr BrelanMSC_get_node_mgr(const BrelanMSC_ptr self);
// Releases the chart's share of each of its sequences, then the chart.
void BrelanMSC_destroy(BrelanMSC_ptr self);
// Binds the sequence to the process DOT(NULL, context): a later sequence
// of the same process replaces the earlier one for get_ms, while
// get_proc_name_for_ms answers for both.
void BrelanMSC_add_ms(BrelanMSC_ptr self, BrelanMessageSequence_ptr ms, node_ptr context);
BrelanMessageSequence_ptr BrelanMSC_get_ms(const BrelanMSC_ptr self, node_ptr process_name);
node_ptr BrelanMSC_get_proc_name_for_ms(const BrelanMSC_ptr self, BrelanMessageSequence_ptr ms);
// The same answer found among the current bindings only; null if none.
node_ptr BrelanMSC_lookup_name_for_ms(const BrelanMSC_ptr self, BrelanMessageSequence_ptr ms);
void BrelanMSC_add_abs(BrelanMSC_ptr self, BrelanMessageSequence_ptr ms, node_ptr abstraction_list);
node_ptr BrelanMSC_get_abs(const BrelanMSC_ptr self, BrelanMessageSequence_ptr ms);
node_ptr BrelanMSC_get_name(const BrelanMSC_ptr self);
// The largest length among the sequences; 0 without sequences.
int BrelanMSC_get_max_length(const BrelanMSC_ptr self);
// A new list of the bound sequences in the order their processes were
// first bound; the caller destroys the list.
Olist_ptr BrelanMSC_get_ms_list(const BrelanMSC_ptr self);
// "MSC NAME " name " { " the sequence names joined by "&& " " };\n", then
// every sequence; both in the order of get_ms_list.
void BrelanMSC_print(const BrelanMSC_ptr self, MasterPrinter_ptr printer, std::FILE* file);

// ---- Extended charts ----

BrelanExtendedMSC_ptr BrelanExtendedMSC_create(node_ptr name);
// Releases each chart (a chart appended twice goes once), then the record.
void BrelanExtendedMSC_destroy(BrelanExtendedMSC_ptr self);
// Condition and chart at index length, then length grows by one.
void BrelanExtendedMSC_append_msc(BrelanExtendedMSC_ptr self, node_ptr condition, BrelanMSC_ptr msc);
// The condition after the last chart (index length).
void BrelanExtendedMSC_append_final_condition(BrelanExtendedMSC_ptr self, node_ptr condition);
BrelanMSC_ptr BrelanExtendedMSC_get_msc_i(const BrelanExtendedMSC_ptr self, int i);
node_ptr BrelanExtendedMSC_get_global_condition_i(const BrelanExtendedMSC_ptr self, int i);
int BrelanExtendedMSC_get_length(const BrelanExtendedMSC_ptr self);
node_ptr BrelanExtendedMSC_get_name(const BrelanExtendedMSC_ptr self);
// "ESMC NAME " name "{" then per chart its condition ";" its name ";",
// the final condition "};\n", then each chart in order.
void BrelanExtendedMSC_print(const BrelanExtendedMSC_ptr self, MasterPrinter_ptr printer, std::FILE* file);

#endif
