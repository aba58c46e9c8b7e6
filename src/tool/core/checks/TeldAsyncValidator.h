// The self-test of the asynchronous machinery on witness traces: the runs
// it compares are a component's run with its stutter steps taken out and a
// synchronous run with stutter steps put in.
#ifndef TELD_TOOL_CORE_CHECKS_TELDASYNCVALIDATOR_H
#define TELD_TOOL_CORE_CHECKS_TELDASYNCVALIDATOR_H

#include <functional>

#include "checker/core/node/node.h"
#include "checker/core/trace/Trace.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"

// The stutter marker of the validation copies: an input port of event type.
#define TELD_ASYNC_VALIDATOR_MARKER "stutter__"

// A new trace of trace's symbols without the marker (the symbol whose last
// atom is marker's) in which every step whose next step is a stutter step
// (marker TRUE) is left out: each kept step has its own state and the
// inputs of the move that left the step kept before it. Loopbacks of
// left-out steps move to the next kept step; kept loopbacks that still
// are loopbacks by their states are forced on the frozen result. A marker
// value other than TRUE or FALSE stops the tool with status 4.
Trace_ptr filter_trace(TeldComponent_ptr component, Trace_ptr trace, node_ptr marker);

// A trace over shape's symbols (which hold the marker) made from the
// synchronous run: each of run's steps becomes a move (marker FALSE from
// the second step on) carrying the step's inputs, followed by stutters()
// stutter steps (marker TRUE); all of them carry the step's state, as the
// component stays frozen while it stutters. run's loopbacks become
// loopbacks of the last step made for them, forced on the frozen result.
Trace_ptr TeldAsyncValidator_stutter_trace(Trace_ptr shape, Trace_ptr run, node_ptr marker,
                                           const std::function<int()>& stutters);

// Validates every component of spec once, in the order the components
// have now: the first nonzero result, else 0.
int TeldAsyncValidator_validate_arch(TeldSpec_ptr spec);
// Validates every contract of component; true on the first failure.
bool TeldAsyncValidator_validate_component(TeldSpec_ptr spec, TeldComponent_ptr component);
// The contract check alone, on a copy of component with the marker.
int TeldAsyncValidator_validate_contract(TeldSpec_ptr spec, TeldComponent_ptr component, TeldContract_ptr contract);

#endif
