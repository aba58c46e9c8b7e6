// Carrying traces and verdicts back along a chain of translated models:
// a trace re-expressed over the symbols of another model (and moved into
// its environment), registered there, and a property's status and trace
// taken over from its translation; and the copy of trace steps.
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_TRACE_UTILS_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_TRACE_UTILS_H

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/utils/NodeList.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/translate/BrelanTranslate.h"

// A new unregistered trace over to_env's state, input and frozen
// variables and defines (less the time variables and the defines with a
// derivative) with the values of trace (of from_env). With
// source_to_destination the trace is over the map's source symbols and
// the result over its destination symbols; otherwise the other way round.
// A null map takes every symbol as itself.
Trace_ptr brelan_trace_utils_map(MarvoEnv_ptr from_env, MarvoEnv_ptr to_env, Trace_ptr trace,
                                 BrelanTranslateMap_ptr map, bool source_to_destination);
// The trace at index of from_env mapped and registered with to_env's
// trace manager: its index there, -1 without a trace at index.
int brelan_trace_utils_map_and_register(MarvoEnv_ptr from_env, MarvoEnv_ptr to_env, int index,
                                        BrelanTranslateMap_ptr map, bool source_to_destination);
// The verdict of dst_prop (of dst_env) for src_prop, with its trace mapped
// back; a False verdict of an abstraction is no verdict (Unchecked), the
// trace still attached. A missing trace leaves trace number 0.
void brelan_trace_utils_env_copy_trace(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, BrelanTranslateMap_ptr map,
                                       Prop_ptr src_prop, Prop_ptr dst_prop, bool abstract);
// Puts at destination's step (appended when the iterator is at the end)
// the values source has at its step for the symbols of the list both
// traces know, ported when the environments differ.
void brelan_trace_utils_copy_trace_single_step(MarvoEnv_ptr from_env, MarvoEnv_ptr to_env, Trace_ptr source,
                                               Trace_ptr destination, TraceIter* source_iter,
                                               TraceIter* destination_iter, NodeList_ptr symbols);
// count steps, both iterators advanced after each.
void brelan_trace_utils_copy_trace(MarvoEnv_ptr env, Trace_ptr source, Trace_ptr destination, TraceIter* source_iter,
                                   TraceIter* destination_iter, int count, NodeList_ptr symbols);
// Registers with the trace manager the named layers it lacks; the names
// registered here, which brelan_trace_utils_unregister_layers takes away
// again: layers others registered stay.
std::vector<std::string> brelan_trace_utils_register_missing_layers(TraceMgr_ptr traces,
                                                                    const std::vector<std::string>& names);
void brelan_trace_utils_unregister_layers(TraceMgr_ptr traces, const std::vector<std::string>& registered);
// The counterexample of the SMT model of enc over the state, frozen and
// input variables of the named layers (the committed ones), up to bound
// (at most the encoding's time): registered, announced and printed with
// the default plugin.
void brelan_trace_utils_print_trace_from_layers(ZoltEnc_ptr enc, int bound, const std::vector<std::string>& names);
void brelan_trace_utils_print_trace(ZoltEnc_ptr enc, int bound);
// A new unregistered trace of the SMT model over the committed layers.
Trace_ptr brelan_trace_utils_extract_trace(MarvoEnv_ptr env, ZoltEnc_ptr enc, SymbTable_ptr table,
                                           const char* description);
// The plugin of that index (the default one when negative) on trace;
// options from the environment when none are given.
int brelan_trace_utils_print_unregistered_trace(MarvoEnv_ptr env, Trace_ptr trace, TraceOpt_ptr options, int plugin);
// One trace of the network merged from the traces of its named processes
// (trace_numbers: process name to the number, index plus one, of its
// trace in the trace manager of enc's environment), over the state,
// frozen and input variables of enc's committed layers: at each step the
// processes that can move do (a local event alone, a shared one with all
// its partners), the others stutter. Registered; its index.
int brelan_trace_utils_construct_global_trace(ZoltEnc_ptr enc, BrelanNetworkAsync_ptr network, hash_ptr trace_numbers);
// The same over the given language, in env.
int brelan_trace_utils_construct_global_trace_over(MarvoEnv_ptr env, NodeList_ptr language,
                                                   BrelanNetworkAsync_ptr network, hash_ptr trace_numbers);
// False for a define whose body holds der, true for any other symbol.
bool brelan_trace_utils_filter_der(SymbTable_ptr table, node_ptr symbol);

#endif
