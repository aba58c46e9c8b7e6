// Trace printing options, the visibility of symbols and trace labels.
#include "checker/core/trace/TraceOpt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"

// The memory comes uninitialised, so a field added to the struct must be set here as well. The
// stream manager is only borrowed; the output stream wrapper belongs to the options.
TraceOpt_ptr TraceOpt_create(StreamMgr_ptr streams) {
  auto self = static_cast<TraceOpt_ptr>(MMalloc(sizeof(TraceOpt_TAG)));
  self->streams = streams;
  self->obfuscate = false;
  self->show_defines = true;
  self->show_defines_with_next = true;
  self->from_here = 0;
  self->to_here = 0;
  self->output_stream = OStream_create(StreamMgr_get_output_stream(streams));
  self->hiding_prefix = nullptr;
  self->regexp = nullptr;
  return self;
}

TraceOpt_ptr TraceOpt_create_from_env(MarvoEnv_ptr env) {
  auto opts = MarvoEnv_get_opts_handler(env);
  auto streams = MarvoEnv_get_stream_mgr(env);
  TraceOpt_ptr self = TraceOpt_create(streams);
  self->show_defines = opt_show_defines_in_traces(opts);
  // Backward compatibility wins over the option that shows defines with next.
  self->show_defines_with_next = !opt_backward_comp(opts) && opt_show_defines_with_next(opts);
  TraceOpt_set_hiding_prefix(self, opt_traces_hiding_prefix(opts));
  const char* pattern = opt_traces_regexp(opts);
  if (pattern != nullptr) {
    // Compiled with the flags the option's check uses, so that a pattern
    // the option accepted always compiles here.
    auto re = static_cast<regex_t*>(MMalloc(sizeof(regex_t)));
    // REG_NOSUB fits the only use of the filter, a plain match or no match without positions.
    const int status = regcomp(re, pattern, REG_EXTENDED | REG_NOSUB);
    if (status != 0) {
      char message[256];
      // The message must be built while re still exists. After a failed regcomp there is nothing
      // for regfree to release, so only the struct is freed, and self->regexp is still null when
      // self is destroyed.
      regerror(status, re, message, sizeof message);
      MMfree(re);
      TraceOpt_destroy(self);
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "processing regular expression \"%s\": %s", pattern, message);
    }
    // Set only once compiled, so a non-null regexp can be given to regexec and regfree.
    self->regexp = re;
  }
  return self;
}

void TraceOpt_destroy(TraceOpt_ptr self) {
  OStream_destroy_safe(self->output_stream);
  MMfree(self->hiding_prefix);
  if (self->regexp != nullptr) {
    // regfree releases what regcomp allocated inside the struct, not the struct itself, so both
    // calls are needed, in this order.
    regfree(self->regexp);
    MMfree(self->regexp);
  }
  MMfree(self);
}

bool TraceOpt_obfuscate(TraceOpt_ptr self) { return self->obfuscate; }
void TraceOpt_set_obfuscate(TraceOpt_ptr self, bool obfuscate) { self->obfuscate = obfuscate; }
int TraceOpt_from_here(TraceOpt_ptr self) { return self->from_here; }
void TraceOpt_set_from_here(TraceOpt_ptr self, int index) { self->from_here = index; }
int TraceOpt_to_here(TraceOpt_ptr self) { return self->to_here; }
void TraceOpt_set_to_here(TraceOpt_ptr self, int index) { self->to_here = index; }
OStream_ptr TraceOpt_output_stream(TraceOpt_ptr self) { return self->output_stream; }
// The wrapper object is kept and only redirected, so a pointer obtained earlier from
// TraceOpt_output_stream still refers to the options' stream.
void TraceOpt_set_output_stream(TraceOpt_ptr self, std::FILE* out) {
  OStream_reset_stream(self->output_stream);
  OStream_set_stream(self->output_stream, out);
}
bool TraceOpt_show_defines(TraceOpt_ptr self) { return self->show_defines; }
void TraceOpt_set_show_defines(TraceOpt_ptr self, bool show) { self->show_defines = show; }
bool TraceOpt_show_defines_with_next(TraceOpt_ptr self) { return self->show_defines_with_next; }
void TraceOpt_set_show_defines_with_next(TraceOpt_ptr self, bool show) { self->show_defines_with_next = show; }
const char* TraceOpt_hiding_prefix(TraceOpt_ptr self) { return self->hiding_prefix; }
// The old copy is freed before the new one is made, so prefix must not be the pointer returned by
// TraceOpt_hiding_prefix. That pointer ends with this call.
void TraceOpt_set_hiding_prefix(TraceOpt_ptr self, const char* prefix) {
  MMfree(self->hiding_prefix);
  self->hiding_prefix = util_strsav(prefix);
}
regex_t* TraceOpt_regexp(TraceOpt_ptr self) { return self->regexp; }

// ---- Visibility ----------------------------------------------------------------

namespace {

// The node whose printed text is tested: the last component of a dotted
// name, the array of an element, the function of an application.
node_ptr trace_opt_visibility_name(node_ptr symbol) {
  for (;;) {
    switch (node_get_type(symbol)) {
      case ATOM:
      case BIT:
        return symbol;
      case DOT:
        // A number alone says little as a name, so a dotted name ending in one is tested whole, as
        // in a.3.
        if (cdr(symbol) != Nil && node_get_type(cdr(symbol)) == NUMBER) return symbol;
        symbol = cdr(symbol);
        break;
      case ARRAY:
      case NFUNCTION:
        symbol = car(symbol);
        break;
      case CONTEXT:
        symbol = cdr(symbol);
        break;
      default:
        error_unreachable_code();
    }
  }
}

}  // namespace

bool TracePkg_is_visible_symbol(MarvoEnv_ptr env, TraceOpt_ptr opt, node_ptr symbol) {
  auto printer = MarvoEnv_get_wff_printer(env);
  char* name = sprint_node(printer, trace_opt_visibility_name(symbol));
  bool visible = true;
  const char* prefix = opt->hiding_prefix;
  // The prefix is tested first and wins: a name that begins with it is hidden even if the filter
  // would match. With prefix "h_", the symbol a.h_x is hidden because its last component is h_x.
  if (prefix != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
    visible = false;
  } else if (opt->regexp != nullptr) {
    // regexec searches within the name, so a pattern without anchors matches at any position: "ab"
    // keeps "cabd".
    visible = regexec(opt->regexp, name, 0, nullptr, 0) == 0;
  }
  MMfree(name);
  return visible;
}

NodeList_ptr TracePkg_get_filtered_symbols(MarvoEnv_ptr env, NodeList_ptr symbols) {
  // Made once for the whole list, so the filter is compiled once and not per symbol.
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  NodeList_ptr out = NodeList_create();
  ListIter_ptr iter;
  NODE_LIST_FOREACH(symbols, iter) {
    auto symbol = static_cast<node_ptr>(NodeList_get_elem_at(symbols, iter));
    if (TracePkg_is_visible_symbol(env, opt, symbol)) NodeList_append(out, symbol);
  }
  TraceOpt_destroy(opt);
  return out;
}

// ---- Labels ----------------------------------------------------------------------

TraceLabel TraceLabel_create(NodeMgr_ptr nodes, int trace, int state) {
  return NodeMgr_find_node(nodes, DOT, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(trace), Nil),
                           NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(state), Nil));
}

namespace {

// Reads a decimal number at *text (leading blanks and a sign allowed) into
// out; false on no digits or a value outside [low, high].
bool trace_label_read_number(const char** text, long low, long high, long* out) {
  char* end = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so a value left from
  // an earlier call would refuse a good number.
  errno = 0;
  const long value = std::strtol(*text, &end, 10);
  // The bounds matter where long is wider than int. On failure neither *text nor *out is changed.
  if (end == *text || errno != 0 || value < low || value > high) return false;
  *text = end;
  *out = value;
  return true;
}

// strtol skips blanks only before a number; this handles those after it.
const char* trace_label_skip_blanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

}  // namespace

// "3.-1" is stored as trace 2 and state -2, the last state of the third trace. Trace 0 parses too,
// but becomes index -1, which the validity test refuses.
TraceLabel TraceLabel_create_from_string(NodeMgr_ptr nodes, const char* text) {
  long trace = 0, state = 0;
  if (text == nullptr || !trace_label_read_number(&text, 0, INT_MAX, &trace)) return TRACE_LABEL_INVALID;
  text = trace_label_skip_blanks(text);
  if (*text != '.') return TRACE_LABEL_INVALID;
  ++text;
  if (!trace_label_read_number(&text, INT_MIN + 1L, INT_MAX, &state)) return TRACE_LABEL_INVALID;
  text = trace_label_skip_blanks(text);
  // The whole text must be used up, so "1.2.3" is no label.
  if (*text != '\0') return TRACE_LABEL_INVALID;
  // Both stored 0-based (state 0, stored -1, is refused by the validity
  // test); the lowest state is one above INT_MIN so that S - 1 fits.
  return TraceLabel_create(nodes, static_cast<int>(trace - 1), static_cast<int>(state - 1));
}

int TraceLabel_get_trace(TraceLabel self) { return node_get_int(car(self)); }
// Still unresolved: values below -1 count from the end until TraceMgr_get_abs_index_from_label
// converts them.
int TraceLabel_get_state(TraceLabel self) { return node_get_int(cdr(self)); }
