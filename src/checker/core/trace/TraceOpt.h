// Options of one printing of a trace (output stream, slice of states,
// defines, obfuscation, hiding prefix and filter), the test of which
// symbols are printed, and labels T.S naming a state of a registered trace.
#ifndef TELD_CHECKER_CORE_TRACE_TRACEOPT_H
#define TELD_CHECKER_CORE_TRACE_TRACEOPT_H

#include <regex.h>

#include <cstdint>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

struct TraceOpt_TAG {
  StreamMgr_ptr streams;
  bool obfuscate;
  bool show_defines;
  bool show_defines_with_next;
  std::int32_t from_here;
  std::int32_t to_here;
  OStream_ptr output_stream;
  char* hiding_prefix;  // owned copy, or null
  regex_t* regexp;      // owned, or null
};
typedef TraceOpt_TAG* TraceOpt_ptr;

TraceOpt_ptr TraceOpt_create(StreamMgr_ptr streams);
// Defaults, then the defines flags, the hiding prefix and the filter from
// the environment's options. A filter that does not compile is reported
// as the user's error (fatal, through the error manager).
TraceOpt_ptr TraceOpt_create_from_env(MarvoEnv_ptr env);
void TraceOpt_destroy(TraceOpt_ptr self);

bool TraceOpt_obfuscate(TraceOpt_ptr self);
void TraceOpt_set_obfuscate(TraceOpt_ptr self, bool obfuscate);
int TraceOpt_from_here(TraceOpt_ptr self);
void TraceOpt_set_from_here(TraceOpt_ptr self, int index);
int TraceOpt_to_here(TraceOpt_ptr self);
void TraceOpt_set_to_here(TraceOpt_ptr self, int index);
OStream_ptr TraceOpt_output_stream(TraceOpt_ptr self);
void TraceOpt_set_output_stream(TraceOpt_ptr self, std::FILE* out);
bool TraceOpt_show_defines(TraceOpt_ptr self);
void TraceOpt_set_show_defines(TraceOpt_ptr self, bool show);
bool TraceOpt_show_defines_with_next(TraceOpt_ptr self);
void TraceOpt_set_show_defines_with_next(TraceOpt_ptr self, bool show);
const char* TraceOpt_hiding_prefix(TraceOpt_ptr self);
void TraceOpt_set_hiding_prefix(TraceOpt_ptr self, const char* prefix);
regex_t* TraceOpt_regexp(TraceOpt_ptr self);

// Whether the symbol is printed: its last name component must not begin
// with the hiding prefix and must match the filter.
bool TracePkg_is_visible_symbol(MarvoEnv_ptr env, TraceOpt_ptr opt, node_ptr symbol);
// A new list of the visible symbols, in the given order.
NodeList_ptr TracePkg_get_filtered_symbols(MarvoEnv_ptr env, NodeList_ptr symbols);

// ---- Labels --------------------------------------------------------------------

// DOT(NUMBER trace, NUMBER state), both 0-based (state -1 is state 0,
// -2 the last state).
typedef node_ptr TraceLabel;
#define TRACE_LABEL_INVALID (static_cast<TraceLabel>(nullptr))

TraceLabel TraceLabel_create(NodeMgr_ptr nodes, int trace, int state);
// Parses "T.S" (blanks allowed around the numbers); null when the text is
// not a label.
TraceLabel TraceLabel_create_from_string(NodeMgr_ptr nodes, const char* text);
int TraceLabel_get_trace(TraceLabel self);
int TraceLabel_get_state(TraceLabel self);

#endif
