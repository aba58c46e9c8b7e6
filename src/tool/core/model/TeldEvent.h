// Event ports: ports of the HRELTL event type, possibly inside arrays.
// Events are declared as input variables; these operations print event
// types, turn them into booleans for the discrete engines and recognise
// event symbols of a component.
#ifndef TELD_TOOL_CORE_MODEL_TELDEVENT_H
#define TELD_TOOL_CORE_MODEL_TELDEVENT_H

#include <cstdio>

#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/node.h"
#include "checker/core/trace/Trace.h"
#include "tool/core/model/TeldComponent.h"

// "array L..U of " per array level, then "event".
void TeldEvent_print_type(SymbType_ptr type, void* unused, std::FILE* file);
// type with the event type replaced by the boolean type (array and
// noncontinuous wrappers rebuilt around it); *replaced, when given, tells
// whether an event type was replaced.
node_ptr TeldEvent_convert_event_to_boolean(MarvoEnv_ptr env, NodeMgr_ptr nodes, node_ptr type, bool* replaced);
bool TeldEvent_is_symbol_event(TeldComponent_ptr component, node_ptr name);
// As TeldEvent_is_symbol_event, on the trace's symbol table.
bool TeldEvent_is_trace_symbol_event(Trace_ptr trace, node_ptr name);
bool TeldEvent_is_port_boolean(TeldComponent_ptr component, node_ptr name);
node_ptr TeldEvent_find_event_type(NodeMgr_ptr nodes);

#endif
