// The trace record and its step frames, and the functions through which
// derived trace types build on them.
#ifndef TELD_CHECKER_CORE_TRACE_TRACE_PRIVATE_H
#define TELD_CHECKER_CORE_TRACE_TRACE_PRIVATE_H

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/trace/Trace.h"
#include "checker/core/utils/EnvObject_private.h"

// Slot 0 holds the step's own state defines, slots 1 to 6 the defines of
// sections 5 to 10 of the transition leaving the step.
constexpr int TRACE_TRANSITION_SLOTS = 7;

typedef bool (*TraceEqualsFun)(Trace_ptr self, Trace_ptr other);
typedef TraceVarFrame_ptr (*TraceCreateFrameFun)(Trace_ptr self);
typedef bool (*TraceIsCompleteFun)(Trace_ptr self, NodeList_ptr vars, std::FILE* report);

struct TraceVarFrame_TAG {
  Object_TAG parent;
  node_ptr* state_values;  // section 2
  node_ptr* input_values;  // section 3
  bool loopback;           // meaningful while the trace is frozen
  node_ptr** own_record;   // TRACE_TRANSITION_SLOTS arrays, each null until first stored
  node_ptr** prev_record;  // the predecessor's record; null in the first step
  TraceVarFrame_ptr next;
  TraceVarFrame_ptr prev;
};

// Where a language symbol lives.
struct TraceSymbolPlace {
  int section;
  int index;
  std::string layer;
};

struct Trace_TAG {
  EnvObject_TAG parent;
  TraceType type;
  char* desc;
  short kind;
  int id;
  int length;
  bool frozen;
  bool is_volatile;
  bool allow_bits;
  SymbTable_ptr st;
  NodeList_ptr symbols;
  NodeList_ptr s_vars;
  NodeList_ptr sf_vars;
  NodeList_ptr i_vars;
  TraceVarFrame_ptr first_frame;
  TraceVarFrame_ptr last_frame;
  node_ptr* frozen_values;
  int n_sect[SECT_END];
  node_ptr* sect_symbols[SECT_END];
  node_ptr eos;  // end marker of every array
  std::vector<node_ptr>* rigid_values;
  std::vector<node_ptr>* rigid_apps;
  std::unordered_map<node_ptr, node_ptr>* rigid_map;
  std::unordered_map<node_ptr, TraceSymbolPlace>* places;
  std::unordered_set<node_ptr>* language;  // functions included
  TraceEqualsFun equals;
  TraceCreateFrameFun create_frame;
  TraceIsCompleteFun is_complete;
};

void trace_init(Trace_ptr self, SymbTable_ptr st, short kind, const char* desc, TraceType type, NodeList_ptr symbols,
                bool is_volatile, bool allow_bits);
void trace_deinit(Trace_ptr self);
Trace_ptr trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols, bool is_volatile,
                       bool allow_bits);
void trace_init_initial_frame(Trace_ptr self, TraceVarFrame_ptr frame);
void trace_var_frame_init(TraceVarFrame_ptr frame, Trace_ptr trace);
void trace_var_frame_deinit(TraceVarFrame_ptr frame);
TraceVarFrame_ptr trace_var_frame_create(Trace_ptr self);
// A value array of the section's size plus the end marker, all unassigned.
node_ptr* trace_alloc_section_array(Trace_ptr self, int section);
void trace_copy(Trace_ptr src, Trace_ptr dst, TraceIter until, bool is_volatile);
Trace_ptr trace_concat(Trace_ptr self, Trace_ptr* other);
bool trace_equals(Trace_ptr self, Trace_ptr other);
bool trace_is_complete_vars(Trace_ptr self, NodeList_ptr vars, std::FILE* report);
short trace_get_kind(Trace_ptr self);
bool trace_symbol_fwd_lookup(Trace_ptr self, node_ptr symbol, int* section, int* index);
bool trace_symbol_is_assigned(Trace_ptr self, TraceIter step, node_ptr symbol);
int trace_symbol_get_category(Trace_ptr self, node_ptr symbol);
bool trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value);
// As trace_step_put_value, for a symbol and value that the caller already
// stored in this trace once with success: the type check is not repeated.
bool trace_step_put_checked_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value);
node_ptr trace_step_get_value(Trace_ptr self, TraceIter step, node_ptr symbol);
int trace_iter_i(Trace_ptr self, TraceIter step);
TraceIter trace_ith_iter(Trace_ptr self, int i);
TraceIter trace_first_iter(Trace_ptr self);
TraceIter trace_last_iter(Trace_ptr self);
TraceIter trace_iter_get_next(TraceIter iter);
TraceIter trace_iter_get_prev(TraceIter iter);
SymbTable_ptr trace_get_symb_table(Trace_ptr self);
// The layer that declares a language symbol (empty when unknown).
const char* trace_symbol_get_layer(Trace_ptr self, node_ptr symbol);
// The array of the section at the step (null when it does not exist yet).
node_ptr* trace_step_section_array(Trace_ptr self, TraceIter step, int section);

// Whether the step's state variables equal those of the trace's last step.
bool trace_step_test_loopback(Trace_ptr self, TraceIter step);

#endif
