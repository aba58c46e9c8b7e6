// The untiming translation: a timed flat model turned into an
// infinite-state flat model of a discretised environment of its own, with
// the time variable `time`, the elapse input `__delta`, the define
// `__is_timed_trans` and the Boolean `__iota`, and the untiming of
// expressions and properties into that environment.
#ifndef TELD_EXTENSION_CORE_TIME_UNTIME_TRANSLATEUNTIME_H
#define TELD_EXTENSION_CORE_TIME_UNTIME_TRANSLATEUNTIME_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/node.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/NodeList.h"
#include "extension/core/time/walker/TranslateBase.h"

typedef struct TranslateUntime_TAG* TranslateUntime_ptr;
typedef struct Prop_TAG* Prop_ptr;
#define TRANSLATE_UNTIME(x) (reinterpret_cast<TranslateUntime_ptr>(x))

// Names of the untimed model.
#define TRANSLATE_UNTIME_TIME "time"
#define TRANSLATE_UNTIME_DELTA "__delta"
#define TRANSLATE_UNTIME_IS_TIMED "__is_timed_trans"
#define TRANSLATE_UNTIME_IOTA "__iota"

// The flattened name of the text in env.
node_ptr translate_untime_name(MarvoEnv_ptr env, const char* text);

// A translation of the flat model (of env); the discretised environment is
// made at once and empty, nothing is translated yet.
TranslateUntime_ptr TranslateUntime_create(MarvoEnv_ptr env, FlatHierarchy_ptr source_model);
void TranslateUntime_destroy(TranslateUntime_ptr self);

// The translate slot: builds the untimed model (through
// TranslateBase_get_dst_model). A refused model is a fatal report of the
// call; the discretised environment is then taken down again and the
// destination model stays null.
void tavox_translate_untime_model(TranslateBase_ptr self);

// The four names of the untimed model; null before a translation or after
// a failed one.
node_ptr tavox_translate_untime_get_time_var(TranslateUntime_ptr self);
node_ptr tavox_translate_untime_get_delta_var(TranslateUntime_ptr self);
node_ptr tavox_translate_untime_get_is_timed_var(TranslateUntime_ptr self);
node_ptr tavox_translate_untime_get_iota_var(TranslateUntime_ptr self);
MarvoEnv_ptr translate_untime_get_disc_env(TranslateUntime_ptr self);
// The conjunction of time > c collected from the model's own constraints;
// null when there is none.
node_ptr translate_untime_get_time_threshold(TranslateUntime_ptr self);
// What every step of the last LTL property untimed meets, over a state and
// (through X) its successor, on the runs of the untimed model that satisfy
// the property's assumptions: implied by them, so an engine may add it to
// the model's transitions without changing any verdict; null for none.
node_ptr tavox_translate_untime_get_step_lemmas(TranslateUntime_ptr self);
// The last LTL property untimed with the lemmas of its chains of bounded
// responses inside its G operators: equivalent to it on the runs that
// meet the clocks' definitions, for an engine to check in its place; null
// when it has no such lemma. The divergence of the clocks is read from the
// property itself, which compares no two clocks.
node_ptr tavox_translate_untime_get_strengthened(TranslateUntime_ptr self);
// The diverging-variable map of the last model translation (variable ->
// node list of its conditions); owned by the translation, null before.
hash_ptr translate_untime_get_diverging(TranslateUntime_ptr self);
// The clocks the model's next assignments move by an increment (neither a
// reset nor their own value), for the walker of a property (its field
// moved); owned by the translation, null before.
NodeList_ptr translate_untime_get_moved_clocks(TranslateUntime_ptr self);
// Whether the model's constraints took a clock out of the map: a loop that
// lets that clock grow is not looked for.
bool translate_untime_left_out_clock(TranslateUntime_ptr self);
// The simulator of the timed model over this untimed model, made on the
// first request and destroyed with the translation; null before a
// translation.
struct TimedTraceSimulate_TAG* TranslateUntime_get_trace_simulator(TranslateUntime_ptr self);
// Whether the translation itself declared the symbol (of the discretised
// environment).
bool translate_untime_is_untiming_symbol(TranslateUntime_ptr self, node_ptr symbol);

// The type that replaces a symbol type of the source: the clock
// replacement type for a clock, an array of the replaced element type for
// an array of clocks, null for any other type.
SymbType_ptr translate_untime_replace_clock_type(TranslateUntime_ptr self, SymbType_ptr type);

// Untimes one expression of the source (flattened) into the discretised
// environment; monitor variables go to layer (none without one). A time
// comparison, or with no layer a monitor variable, refuses the expression:
// the message goes to err (when given) and the result is null. Other
// faults (misplaced `time`, unsupported intervals) are fatal reports.
node_ptr TranslateUntime_trans_expression(TranslateUntime_ptr self, node_ptr expression, SymbLayer_ptr layer,
                                          std::FILE* err);
// The same for a list of property patterns.
node_ptr TranslateUntime_trans_prop_pattern(TranslateUntime_ptr self, node_ptr patterns, SymbLayer_ptr layer,
                                            std::FILE* err);
// The trans_property slot: a new property of the discretised environment
// (the caller owns it), of the same kind and name.
Prop_ptr tavox_translate_untime_property(TranslateUntime_ptr self, Prop_ptr property, SymbLayer_ptr layer);

// Untime a KLTL problem (its specification as an LTL property, the
// context, name, recall expression and agents by one walker) and a
// parameter-synthesis problem (its property as an LTL property, the
// context, name and expressions by one walker): the problem rebuilt in the
// discretised environment. A node of another shape is a fatal report.
node_ptr TranslateUntime_trans_kltlproblem(TranslateUntime_ptr self, node_ptr problem, SymbLayer_ptr layer);
node_ptr TranslateUntime_trans_psynth(TranslateUntime_ptr self, node_ptr problem, SymbLayer_ptr layer);

// A lasso-shaped trace of the untimed model as an infinite trace (over
// the trace's table, with every define in its language): along the loop
// each variable of diverging grows by `__delta`. diverging gets `time`
// when the trace has a loop.
Trace_ptr tavox_translate_untime_build_infinite_trace(TranslateUntime_ptr self, Trace_ptr trace,
                                                      NodeList_ptr diverging);
// The trans_trace slot: an infinite trace of the untimed model as a new
// timed trace of the source model (time, delta and iota per step; the
// untiming's own symbols left out; no inputs after a time elapse).
Trace_ptr tavox_translate_untime_trace(TranslateBase_ptr self, Trace_ptr infinite);
// A timed trace of the source model as a new infinite trace of the
// discretised environment over `time`, `__iota`, `__delta` and symbols
// (null: the trace's own); the inputs a time elapse leaves open get values
// the solver accepts.
Trace_ptr TranslateUntime_discretize_trace(TranslateUntime_ptr self, Trace_ptr timed, NodeList_ptr symbols);

#endif
