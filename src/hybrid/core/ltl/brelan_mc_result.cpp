// The verdict of a hybrid model-checking run on the output stream, with
// its trace.
#include "hybrid/core/ltl/brelan_mc_result.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/prop/BrelanProp.h"

// Prints a verdict line for a property and, for an undecided or false one, the trace that goes
// with it. brelan_utils_print_mc_result looks up the trace by the number stored in the property,
// words the line by the property's type and then by its status, and passes a trace it found to
// brelan_utils_print_res_trace. Both work on the managers of one environment. Layers registered
// for printing stay registered in the trace manager after the call.
void brelan_utils_print_res_trace(MarvoEnv_ptr env, StreamMgr_ptr streams, Trace_ptr trace, const char* header) {
  // This test comes before the header is printed, so with the option off the verdict line stands
  // alone and no layer is registered.
  if (!opt_counter_examples(OptsHandler_get_instance(env))) return;
  StreamMgr_print_output(streams, "%s", header);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // A layer the trace manager does not know would be left out of the
  // printed states.
  NodeList_ptr layers = SymbTable_get_layers(MarvoEnv_get_symb_table(env));
  ListIter iter;
  NODE_LIST_FOREACH(layers, iter) {
    const char* name = SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, iter)));
    if (!TraceMgr_is_layer_registered(traces, name)) TraceMgr_register_layer(traces, name);
  }
  // The plugin takes an index counted from zero while trace ids count from one: the trace with id
  // 3 is executed as index 2.
  TraceMgr_execute_plugin(traces, nullptr, -1, Trace_get_id(trace) - 1);
}

void brelan_utils_print_mc_result(MarvoEnv_ptr env, Prop_ptr prop, int bound) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  const int method = get_prop_print_method(OptsHandler_get_instance(env));
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // Numbers in the property count from one, so with two traces held, 2 is read at index 1, while 0
  // and 3 both give no trace.
  const int number = Prop_get_trace(prop);
  // A trace number the manager no longer holds counts as no trace.
  Trace_ptr trace =
      number > 0 && number <= TraceMgr_get_size(traces) ? TraceMgr_get_trace_at_index(traces, number - 1) : nullptr;
  OStream_printf(out, "-- ");
  // Properties without a type and COMPID properties are printed as LTL ones; a type outside those
  // handled here stops the program.
  switch (Prop_get_type(prop)) {
    case Prop_Ltl:
    case Prop_NoType:
    case Prop_CompId:
      print_ltlspec(out, prop, method);
      break;
    case Prop_Invar:
      print_invar(out, prop, method);
      break;
    default:
      if (Prop_get_type(prop) != Prop_HybridLtl) error_unreachable_code();
      OStream_printf(out, "HRELTL specification ");
      Prop_print(prop, out, method);
      break;
  }
  switch (Prop_get_status(prop)) {
    case Prop_Unchecked:
      // The bound is printed just in this case; with a candidate trace its length is given
      // instead.
      if (trace == nullptr) {
        OStream_printf(out, " is unknown\n--  no proof or counter-example found with bound %d\n", bound);
      } else {
        OStream_printf(out, " is unknown, but a CANDIDATE counter-example of size %d exists \n",
                       Trace_get_length(trace));
        brelan_utils_print_res_trace(env, streams, trace, "CANDIDATE counter-example (it may be spurious!)\n");
      }
      break;
    case Prop_True:
      OStream_printf(out, " is true\n");
      break;
    case Prop_False:
      if (trace == nullptr) {
        OStream_printf(out, " is false.\nThere are no available counter-examples\n");
      } else {
        OStream_printf(out, " is false, a counter-example of size %d exists\n", Trace_get_length(trace));
        brelan_utils_print_res_trace(env, streams, trace, "-- as demonstrated by the following execution sequence\n");
      }
      break;
    default:
      error_unreachable_code();
  }
}
