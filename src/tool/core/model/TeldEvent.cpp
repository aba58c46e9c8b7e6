// Event types and event symbols of contract components.
#include "tool/core/model/TeldEvent.h"

#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "hybrid/core/hreltl/Hreltl.h"

namespace {

// Walks down the type recursively and swaps an event type at the bottom for the boolean type. The
// flag replaced is set to true but not reset here, so the caller must start it at false. An array
// of events with bounds 0..3 becomes an array of booleans with the same bounds.
node_ptr convert(NodeMgr_ptr nodes, node_ptr type, bool& replaced) {
  if (type == Nil) return type;
  switch (node_get_type(type)) {
    case HRELTL_EVENT_TYPE:
      replaced = true;
      return Node_find_boolean_type(nodes);
    case ARRAY_TYPE:
      // The bounds in the car are kept as they are; the element type in the cdr is converted. The
      // wrapper is rebuilt even when nothing below it changed, so a change is told by replaced,
      // not by comparing nodes.
      return NodeMgr_new_lined_node(nodes, ARRAY_TYPE, car(type), convert(nodes, cdr(type), replaced),
                                    node_get_lineno(type));
    case NONCONTINUOUS:
      return NodeMgr_new_lined_node(nodes, NONCONTINUOUS, convert(nodes, car(type), replaced), Nil,
                                    node_get_lineno(type));
    default:
      return type;
  }
}

// The resolved name of name in a table, null when it names nothing.
node_ptr resolved_in(SymbTable_ptr st, node_ptr name) {
  ResolveSymbol_ptr rs = ResolveSymbol_create();
  node_ptr result = ResolveSymbol_resolve(rs, st, name, Nil);
  // Undefined and erroneous names both end as Nil, so callers have one failure value to test.
  if (ResolveSymbol_is_undefined(rs) || ResolveSymbol_is_error(rs)) result = Nil;
  ResolveSymbol_destroy(rs);
  return result;
}

node_ptr resolved(TeldComponent_ptr component, node_ptr name) {
  return resolved_in(TeldComponent_get_symb_table(component), name);
}

// The test is on the kind of symbol, not on its type: an input variable or input variable array
// counts as an event.
bool is_input(SymbTable_ptr st, node_ptr name) {
  node_ptr symbol = resolved_in(st, name);
  return symbol != Nil &&
         (SymbTable_is_symbol_input_var(st, symbol) || SymbTable_is_symbol_input_var_array(st, symbol));
}

}  // namespace

void TeldEvent_print_type(SymbType_ptr type, void*, std::FILE* file) {
  // One level is printed and peeled per turn, outermost first: two levels print as "array 0..1 of
  // array 0..2 of event".
  for (; SymbType_is_array(type); type = SymbType_get_array_subtype(type)) {
    std::fprintf(file, "array %d..%d of ", SymbType_get_array_lower_bound(type), SymbType_get_array_upper_bound(type));
  }
  std::fprintf(file, "event");
}

node_ptr TeldEvent_convert_event_to_boolean(MarvoEnv_ptr, NodeMgr_ptr nodes, node_ptr type, bool* replaced) {
  // A local flag lets the caller pass null for replaced, and makes sure a given one is written as
  // false too.
  bool any = false;
  node_ptr result = convert(nodes, type, any);
  if (replaced != nullptr) *replaced = any;
  return result;
}

bool TeldEvent_is_symbol_event(TeldComponent_ptr component, node_ptr name) {
  return is_input(TeldComponent_get_symb_table(component), name);
}

bool TeldEvent_is_trace_symbol_event(Trace_ptr trace, node_ptr name) {
  return is_input(Trace_get_symb_table(trace), name);
}

// Events are input variables and this looks at state variables, so an event port answers false
// even though its converted type is boolean.
bool TeldEvent_is_port_boolean(TeldComponent_ptr component, node_ptr name) {
  node_ptr symbol = resolved(component, name);
  if (symbol == Nil) return false;
  SymbTable_ptr st = TeldComponent_get_symb_table(component);
  if (SymbTable_is_symbol_state_var(st, symbol)) return SymbType_is_boolean(SymbTable_get_var_type(st, symbol));
  if (!SymbTable_is_symbol_state_var_array(st, symbol)) return false;
  // For a variable array the element type below all the array levels decides.
  SymbType_ptr type = SymbTable_get_variable_array_type(st, symbol);
  while (SymbType_is_array(type)) type = SymbType_get_array_subtype(type);
  return SymbType_is_boolean(type);
}

node_ptr TeldEvent_find_event_type(NodeMgr_ptr nodes) { return Hreltl_find_event_type(nodes); }
