// Counterexample traces: a sequence of steps assigning values (hash-consed
// nodes) to a fixed language of symbols split into ten sections, with
// rigid-function values, loopbacks, a type, a description and an id.
#ifndef TELD_CHECKER_CORE_TRACE_TRACE_H
#define TELD_CHECKER_CORE_TRACE_TRACE_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/OStream.h"

typedef struct Trace_TAG* Trace_ptr;
typedef struct TraceVarFrame_TAG* TraceVarFrame_ptr;
// A step of a trace; null is the end iterator.
typedef TraceVarFrame_ptr TraceIter;

#define TRACE(x) (reinterpret_cast<Trace_ptr>(x))
#define TRACE_END_ITER (static_cast<TraceIter>(nullptr))

enum TraceSection {
  SECT_NONE = 0,
  SECT_FROZEN_VARS = 1,
  SECT_STATE_VARS = 2,
  SECT_INPUT_VARS = 3,
  SECT_STATE_DEFINES = 4,
  SECT_INPUT_DEFINES = 5,
  SECT_STATE_INPUT_DEFINES = 6,
  SECT_NEXT_DEFINES = 7,
  SECT_STATE_NEXT_DEFINES = 8,
  SECT_INPUT_NEXT_DEFINES = 9,
  SECT_STATE_INPUT_NEXT_DEFINES = 10,
  SECT_END = 11,
};

// The mask bit of one section; iterators take an OR of them.
#define TRACE_SECTION_MASK(s) (1u << (s))
#define SECTS_FROZEN_STATE 6u
#define SECTS_STATE_ALL 22u
#define SECTS_INPUT_ALL 40u
#define SECTS_COMBINATORIAL 1984u
#define SECTS_TRANSITION 2016u

enum TraceType : int {
  TRACE_TYPE_UNSPECIFIED = -1,
  TRACE_TYPE_CNTEXAMPLE = 0,
  TRACE_TYPE_SIMULATION = 1,
  TRACE_TYPE_EXECUTION = 2,
  TRACE_TYPE_INDUCTION_SEQUENCE = 3,
};

struct TraceStepIter {
  Trace_ptr trace;
  TraceIter step;
  unsigned int mask;
  int section;
  int position;
};

struct TraceSymbolsIter {
  Trace_ptr trace;
  unsigned int mask;
  int section;
  int position;
};

// ---- Creation, copy and destruction ------------------------------------------

Trace_ptr Trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols, bool is_volatile);
Trace_ptr Trace_create_allow_bits(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                                  bool is_volatile);
void Trace_destroy(Trace_ptr self);
// A new trace holding the steps from the first up to and including until
// (all of them for the end iterator).
Trace_ptr Trace_copy(Trace_ptr self, TraceIter until, bool is_volatile);
// Appends *other after self (its first step stands for self's last one),
// consumes it and sets *other to null; returns self.
Trace_ptr Trace_concat(Trace_ptr self, Trace_ptr* other);
bool Trace_equals(Trace_ptr self, Trace_ptr other);
// Whether every variable of vars has a value in every step; with report,
// what is missing is printed on the error stream.
bool Trace_is_complete(Trace_ptr self, NodeList_ptr vars, bool report);

// ---- Steps ---------------------------------------------------------------------

TraceIter Trace_first_iter(Trace_ptr self);
TraceIter Trace_last_iter(Trace_ptr self);
// Step i (1-based); length + 2 and anything outside 1..length+2 give the end
// iterator.
TraceIter Trace_ith_iter(Trace_ptr self, int i);
TraceIter TraceIter_get_next(TraceIter iter);
TraceIter TraceIter_get_prev(TraceIter iter);
bool TraceIter_is_end(TraceIter iter);
TraceIter Trace_append_step(Trace_ptr self);
int Trace_get_length(Trace_ptr self);
bool Trace_is_empty(Trace_ptr self);

// ---- Values --------------------------------------------------------------------

// False (nothing stored) for a symbol outside the language and for a value
// of the transition sections into the first step; otherwise stores the
// value and answers whether symbol = value is well typed.
bool Trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value);
node_ptr Trace_step_get_value(Trace_ptr self, TraceIter step, node_ptr symbol);
bool Trace_symbol_is_assigned(Trace_ptr self, TraceIter step, node_ptr symbol);
bool Trace_rigidfunctions_put_value(Trace_ptr self, node_ptr application, node_ptr value);
// A new list (the caller's) of the equalities application = value.
NodeList_ptr Trace_rigidfunctions_get_values(Trace_ptr self);
// One of those equalities split back into its application and value: the
// expression manager may have simplified a boolean one to the application
// (value TRUE) or its negation (value FALSE). False for anything else.
bool Trace_rigidfunction_split_value(NodeMgr_ptr nodes, node_ptr eq, node_ptr* application, node_ptr* value);

// ---- Iteration -----------------------------------------------------------------

void Trace_step_iter(TraceStepIter* iter, Trace_ptr self, TraceIter step, unsigned int mask);
bool Trace_step_iter_fetch(TraceStepIter* iter, node_ptr* symbol, node_ptr* value);
void Trace_symbols_iter(TraceSymbolsIter* iter, Trace_ptr self, unsigned int mask);
bool Trace_symbols_iter_fetch(TraceSymbolsIter* iter, node_ptr* symbol);

// ---- Language ------------------------------------------------------------------

SymbTable_ptr Trace_get_symb_table(Trace_ptr self);
NodeList_ptr Trace_get_symbols(Trace_ptr self);
NodeList_ptr Trace_get_s_vars(Trace_ptr self);
NodeList_ptr Trace_get_sf_vars(Trace_ptr self);
NodeList_ptr Trace_get_i_vars(Trace_ptr self);
bool Trace_symbol_in_language(Trace_ptr self, node_ptr symbol);
bool Trace_covers_language(Trace_ptr self, NodeList_ptr symbols);

// ---- Loopbacks -----------------------------------------------------------------

bool Trace_step_is_loopback(Trace_ptr self, TraceIter step);
void Trace_step_force_loopback(Trace_ptr self, TraceIter step);
// The same without comparing the step with the last: a copy keeps the
// loops of its source, whose states need not repeat (a loop along which
// time grows closes on every variable but time).
void Trace_step_copy_loopback(Trace_ptr self, TraceIter step);
// A frozen trace's loop made to start at the step alone: the other marks go.
void Trace_move_loopback(Trace_ptr self, TraceIter step);
bool Trace_has_loopback(Trace_ptr self);
int Trace_get_loopback_count(Trace_ptr self);
bool Trace_validate_loopback(Trace_ptr self, int index);
int Trace_get_first_loopback_from(Trace_ptr self, TraceIter* from);
void Trace_print_loopbacks(Trace_ptr self, OStream_ptr out);
void Trace_freeze(Trace_ptr self);
// Freezes a thawed trace on the first of the loops its repeated states
// close, the one loop it names: for a finite witness, whose prefix breaks
// the property whatever follows, each of them is as good.
void Trace_freeze_on_first_loopback(Trace_ptr self);
void Trace_thaw(Trace_ptr self);
bool Trace_is_frozen(Trace_ptr self);
bool Trace_is_thawed(Trace_ptr self);

// ---- Identity ------------------------------------------------------------------

int Trace_get_id(Trace_ptr self);
void Trace_register(Trace_ptr self, int id);
void Trace_unregister(Trace_ptr self);
bool Trace_is_registered(Trace_ptr self);
const char* Trace_get_desc(Trace_ptr self);
void Trace_set_desc(Trace_ptr self, const char* desc);
TraceType Trace_get_type(Trace_ptr self);
void Trace_set_type(Trace_ptr self, TraceType type);
const char* TraceType_to_string(MarvoEnv_ptr env, TraceType type);
bool Trace_is_volatile(Trace_ptr self);

// ---- Sections and categories ---------------------------------------------------

TraceSection trace_category_to_section(int category);
int trace_section_to_category(TraceSection section);
const char* trace_symb_category_to_string(int category);

#endif
