// Traces: creation of the language and its sections, steps and their
// transition records, value storage, iteration, loopbacks and identity.
#include "checker/core/trace/Trace_private.h"

#include <cstring>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"

namespace {

// Stores a trace as a doubly linked list of steps whose values sit in arrays, one per section, at
// a (section, index) place fixed for each symbol when the trace is created. Defines that depend on
// a transition live in a record shared by the two steps it joins: the own_record of one step is
// the prev_record of the next. Creation fills the language and the places first, then makes the
// first step through the create_frame hook; Trace_append_step grows the list at its end. Reads,
// writes and iteration all reach the arrays through trace_section_array. Loopbacks are computed by
// comparison with the last step while the trace is thawed, and read from flags once it is frozen.
const char* const kArtifactsClass = "Artifacts Class";

MarvoEnv_ptr trace_env(Trace_ptr self) { return ENV_OBJ_GET_ENV(self); }
bool trace_verbose_ge(Trace_ptr self, int level) {
  return opt_verbose_level_ge(MarvoEnv_get_opts_handler(trace_env(self)), level);
}

// Copies the printed text and frees the printer's buffer, so callers can pass the result's c_str()
// straight into a logging call: the temporary lives until that call ends.
std::string trace_sprint(Trace_ptr self, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(trace_env(self)), n);
  std::string out = text != nullptr ? text : "";
  MMfree(text);
  return out;
}

void trace_var_frame_finalize(Object_ptr object, void*) {
  auto frame = reinterpret_cast<TraceVarFrame_ptr>(object);
  trace_var_frame_deinit(frame);
  MMfree(frame);
}

void trace_finalize(Object_ptr object, void*) {
  Trace_ptr self = TRACE(object);
  trace_deinit(self);
  MMfree(self);
}

// One pointer per section of defines, all null at first. The arrays themselves come with the first
// value put into them.
node_ptr** trace_new_record() {
  auto record = static_cast<node_ptr**>(MMalloc(sizeof(node_ptr*) * TRACE_TRANSITION_SLOTS));
  for (int i = 0; i < TRACE_TRANSITION_SLOTS; ++i) record[i] = nullptr;
  return record;
}

// Frees the arrays and the record, not the nodes in them, which the arrays only point to.
void trace_free_record(node_ptr** record) {
  if (record == nullptr) return;
  for (int i = 0; i < TRACE_TRANSITION_SLOTS; ++i) MMfree(record[i]);
  MMfree(record);
}

[[noreturn]] void trace_invalid_section(Trace_ptr self, int section) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(trace_env(self)), "%s:%d:%s: invalid section (%d)", __FILE__, __LINE__,
                          __func__, section);
}

// The slot of the record that holds a section of defines (4 to 10).
int trace_record_slot(int section) { return section - SECT_STATE_DEFINES; }

// Where the array of a section of a step lives; with create, a missing
// record array is allocated. Null when it does not exist (or cannot: the
// transition sections of the first step).
node_ptr* trace_section_array(Trace_ptr self, TraceIter step, int section, bool create) {
  switch (section) {
    case SECT_FROZEN_VARS:
      // Frozen values belong to the trace, not to a step: the same array is returned for every
      // step, so a value put at one step is seen at all.
      return self->frozen_values;
    case SECT_STATE_VARS:
      return step->state_values;
    case SECT_INPUT_VARS:
      return step->input_values;
    case SECT_STATE_DEFINES:
      // State defines need no transition and use slot 0 of the step's own record, so the first
      // step can hold them too.
      if (step->own_record[0] == nullptr && create) step->own_record[0] = trace_alloc_section_array(self, section);
      return step->own_record[0];
    case SECT_INPUT_DEFINES:
    case SECT_STATE_INPUT_DEFINES:
    case SECT_NEXT_DEFINES:
    case SECT_STATE_NEXT_DEFINES:
    case SECT_INPUT_NEXT_DEFINES:
    case SECT_STATE_INPUT_NEXT_DEFINES: {
      // The record of the transition entering this step belongs to the previous one. The first
      // step has none, and even create then yields null.
      if (step->prev_record == nullptr) return nullptr;
      // A reference, so that a new array lands in the shared record and not in a local copy of the
      // pointer. Sections 5 to 10 use slots 1 to 6.
      node_ptr*& slot = step->prev_record[trace_record_slot(section)];
      if (slot == nullptr && create) slot = trace_alloc_section_array(self, section);
      return slot;
    }
    default:
      trace_invalid_section(self, section);
  }
}

// Two value arrays of n slots are equal slot by slot: values are
// hash-consed, so one memory comparison decides it. A missing array counts
// as all unassigned.
bool trace_arrays_equal(const node_ptr* a, const node_ptr* b, int n) {
  // An empty section is equal whatever the pointers are, so neither of them is read.
  if (n == 0 || a == b) return true;
  if (a == nullptr || b == nullptr) {
    const node_ptr* present = a != nullptr ? a : b;
    for (int i = 0; i < n; ++i) {
      if (present[i] != nullptr) return false;
    }
    return true;
  }
  // An unassigned slot is null and matches only another unassigned slot. The end mark behind the n
  // slots is not compared.
  return std::memcmp(a, b, sizeof(node_ptr) * static_cast<std::size_t>(n)) == 0;
}

}  // namespace

// Compares state variables only: inputs, defines and frozen variables play no part. The last step
// matches itself trivially, which Trace_step_is_loopback rules out before it asks.
bool trace_step_test_loopback(Trace_ptr self, TraceIter step) {
  return trace_arrays_equal(step->state_values, self->last_frame->state_values, self->n_sect[SECT_STATE_VARS]);
}

namespace {

// Follows the symbol table's order, not that of the language list, and keeps the symbols found in
// the language set. That set and the trace's symbol table must therefore be in place before the
// call.
NodeList_ptr trace_language_vars(Trace_ptr self, unsigned int mask) {
  NodeList_ptr out = NodeList_create();
  SymbTableIter it;
  for (SymbTable_gen_iter(self->st, &it, mask); !SymbTable_iter_is_end(self->st, &it);
       SymbTable_iter_next(self->st, &it)) {
    node_ptr sym = SymbTable_iter_get_symbol(self->st, &it);
    if (self->language->count(sym) != 0) NodeList_append(out, sym);
  }
  return out;
}

// Indexed by section number, so the order must follow the sections. Entry 0 is null because
// sections start at 1, and each title takes exactly one integer, the section's size.
const char* const kSectionTitles[SECT_END] = {
    nullptr,
    "frozen variables [ %d ] : ",
    "state variables: [ %d ] : ",
    "input variables: [ %d ] : ",
    "state defines:  [ %d ] : ",
    "input defines: [ %d ] : ",
    "state-input defines: [ %d ] : ",
    "next defines: [ %d ] : ",
    "state-next defines: [ %d ] : ",
    "input-next defines: [ %d ] : ",
    "state-input-next defines: [ %d ] : ",
};

// Reads both the counts and the symbol arrays, so it can only run once trace_init has filled them.
void trace_log_allocation(Trace_ptr self) {
  Logger_ptr logger = MarvoEnv_get_logger(trace_env(self));
  Logger_log(logger, "\n\n=======================\n");
  Logger_log(logger, "Trace allocation stats:\n");
  Logger_log(logger, "=======================\n\n");
  for (int s = SECT_FROZEN_VARS; s < SECT_END; ++s) {
    Logger_log(logger, kSectionTitles[s], self->n_sect[s]);
    for (int i = 0; i < self->n_sect[s]; ++i)
      Logger_log(logger, "%s ", trace_sprint(self, self->sect_symbols[s][i]).c_str());
    Logger_log(logger, "\n");
  }
  Logger_log(logger, "\n");
}

// Sections 5 to 10 of the first step have nowhere to go.
bool trace_section_needs_predecessor(int section) {
  return section >= SECT_INPUT_DEFINES && section <= SECT_STATE_INPUT_NEXT_DEFINES;
}

}  // namespace

// ---- Sections and categories ----------------------------------------------------

TraceSection trace_category_to_section(int category) {
  switch (category) {
    case 1:
      // Constants are stored among the state defines. The way back is thus not exact for them:
      // category 1 goes to section 4, and trace_section_to_category turns that into 5.
      return SECT_STATE_DEFINES;
    case 2:
      return SECT_FROZEN_VARS;
    case 3:
      return SECT_STATE_VARS;
    case 4:
      return SECT_INPUT_VARS;
    case 5:
      return SECT_STATE_DEFINES;
    case 6:
      return SECT_INPUT_DEFINES;
    case 7:
      return SECT_STATE_INPUT_DEFINES;
    case 8:
      return SECT_NEXT_DEFINES;
    case 9:
      return SECT_STATE_NEXT_DEFINES;
    case 10:
      return SECT_INPUT_NEXT_DEFINES;
    case 11:
      return SECT_STATE_INPUT_NEXT_DEFINES;
    default:
      error_unreachable_code();
  }
}

// Undoes trace_category_to_section for categories 2 to 11; category 1 is never returned.
int trace_section_to_category(TraceSection section) {
  switch (section) {
    case SECT_FROZEN_VARS:
      return 2;
    case SECT_STATE_VARS:
      return 3;
    case SECT_INPUT_VARS:
      return 4;
    case SECT_STATE_DEFINES:
      return 5;
    case SECT_INPUT_DEFINES:
      return 6;
    case SECT_STATE_INPUT_DEFINES:
      return 7;
    case SECT_NEXT_DEFINES:
      return 8;
    case SECT_STATE_NEXT_DEFINES:
      return 9;
    case SECT_INPUT_NEXT_DEFINES:
      return 10;
    case SECT_STATE_INPUT_NEXT_DEFINES:
      return 11;
    default:
      error_unreachable_code();
  }
}

const char* trace_symb_category_to_string(int category) {
  switch (category) {
    case 1:
      return "constant";
    case 2:
      return "frozen variable";
    case 3:
      return "state variable";
    case 4:
      return "input variable";
    case 5:
      return "state define";
    case 6:
      return "input define";
    case 7:
      return "state-input define";
    case 8:
      return "next define";
    case 9:
      return "state-next define";
    case 10:
      return "input-next define";
    case 11:
      return "state-input-next define";
    default:
      error_unreachable_code();
  }
}

// ---- Initialisation and destruction ----------------------------------------------

void trace_init(Trace_ptr self, SymbTable_ptr st, short kind, const char* desc, TraceType type, NodeList_ptr symbols,
                bool is_volatile, bool allow_bits) {
  // The section counts, the symbol arrays and the step pointers rely on starting at zero: the
  // counting further down increments from here, and sections without symbols keep a null array.
  std::memset(static_cast<void*>(self), 0, sizeof(Trace_TAG));
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  env_object_init(ENV_OBJECT(self), env);
  self->kind = kind;
  self->is_volatile = is_volatile;
  self->allow_bits = allow_bits;
  // A volatile trace borrows the caller's symbol table, which must outlive it. Otherwise the trace
  // works on a copy of its own, which trace_deinit destroys.
  if (is_volatile) {
    self->st = st;
  } else {
    Set_t none = Set_MakeEmpty();
    self->st = SymbTable_copy(st, none);
    Set_ReleaseSet(none);
  }
  // The mark put behind the last slot of each section array, so it has to exist before the first
  // call of trace_alloc_section_array.
  self->eos = ErrorMgr_failure_make(MarvoEnv_get_error_mgr(trace_env(self)), "EOS", FAILURE_UNSPECIFIED, -1);
  self->symbols = NodeList_create();
  self->language = new std::unordered_set<node_ptr>();
  self->places = new std::unordered_map<node_ptr, TraceSymbolPlace>();
  self->rigid_values = new std::vector<node_ptr>();
  self->rigid_apps = new std::vector<node_ptr>();
  self->rigid_map = new std::unordered_map<node_ptr, node_ptr>();

  const bool chatty = trace_verbose_ge(self, 6);
  const bool has_artifacts = SymbTable_layer_class_exists(self->st, kArtifactsClass);
  TypeChecker_ptr checker = SymbTable_get_type_checker(self->st);
  if (symbols != nullptr) {
    ListIter it;
    NODE_LIST_FOREACH(symbols, it) {
      node_ptr sym = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
      if (chatty) {
        Logger_log(MarvoEnv_get_logger(trace_env(self)),
                   "%s:%d:%s: considering symbol '%s' for inclusion in language\n", __FILE__, __LINE__, __func__,
                   trace_sprint(self, sym).c_str());
      }
      // Tested before the category, so a bit that is not wanted is skipped without being checked
      // any further.
      if (node_get_type(sym) == BIT && !allow_bits) continue;
      // Category 0 means that the symbol table has no category for the symbol, and no section
      // could be chosen for it.
      if (SymbTable_get_symbol_category(self->st, sym) == 0) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(trace_env(self)), "%s:%d:%s: Invalid symbol detected (%s)",
                                __FILE__, __LINE__, __func__, trace_sprint(self, sym).c_str());
      }
      SymbType_ptr t = TypeChecker_get_expression_type(checker, sym, Nil);
      // Symbols of an array type are left out of the language. A symbol without a type is kept.
      if (t != nullptr && SymbType_is_array(t)) continue;
      if (has_artifacts) {
        SymbLayer_ptr layer = SymbTable_symbol_get_layer(self->st, sym);
        if (layer != nullptr && SymbTable_is_layer_in_class(self->st, SymbLayer_get_name(layer), kArtifactsClass)) {
          continue;
        }
      }
      if (chatty) {
        Logger_log(MarvoEnv_get_logger(trace_env(self)), "%s:%d:%s: adding symbol '%s' to language\n", __FILE__,
                   __LINE__, __func__, trace_sprint(self, sym).c_str());
      }
      // The list keeps the order, on which the indexes depend, and the set answers membership.
      // Each symbol is expected once: a repeated one would take two slots, with its place naming
      // the later.
      NodeList_append(self->symbols, sym);
      self->language->insert(sym);
    }
  }
  if (NodeList_get_length(self->symbols) == 0 && trace_verbose_ge(self, 4)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Warning: Trace has empty language.\n");
  }
  // These lists are drawn from the language set, hence only after the loop above has filled it.
  self->s_vars = trace_language_vars(self, STT_STATE_VAR);
  self->sf_vars = trace_language_vars(self, STT_STATE_VAR | STT_FROZEN_VAR);
  self->i_vars = trace_language_vars(self, STT_INPUT_VAR);

  self->frozen = false;
  self->type = type;
  self->desc = util_strsav(desc);
  self->id = -1;
  // The length counts transitions, not steps: a trace with only its first step has length 0.
  self->length = 0;

  // Counts first, then the arrays, filled in language order so that a
  // symbol's index is its rank within its section.
  std::vector<std::pair<node_ptr, int>> sectioned;
  ListIter it;
  NODE_LIST_FOREACH(self->symbols, it) {
    node_ptr sym = static_cast<node_ptr>(NodeList_get_elem_at(self->symbols, it));
    const int category = SymbTable_get_symbol_category(self->st, sym);
    // Functions stay in the language but get no place, so a lookup for one finds nothing. The
    // values of their applications are kept apart, by Trace_rigidfunctions_put_value.
    if (category == SYMBOL_CATEGORY_FUNCTION) continue;
    const int section = trace_category_to_section(category);
    sectioned.emplace_back(sym, section);
    ++self->n_sect[section];
  }
  for (int s = SECT_FROZEN_VARS; s < SECT_END; ++s) {
    if (self->n_sect[s] > 0) {
      self->sect_symbols[s] = trace_alloc_section_array(self, s);
      // The count has served as the array's size and is reused as the fill position. With 3 state
      // variables the array gets 3 slots and the end mark, the count drops to 0, hands out the
      // indexes 0, 1 and 2, and is 3 again after the next loop.
      self->n_sect[s] = 0;
    }
  }
  for (auto& [sym, section] : sectioned) {
    const int index = self->n_sect[section]++;
    self->sect_symbols[section][index] = sym;
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(self->st, sym);
    (*self->places)[sym] = TraceSymbolPlace{section, index, layer != nullptr ? SymbLayer_get_name(layer) : ""};
  }
  if (trace_verbose_ge(self, 4)) trace_log_allocation(self);

  // Defaults that a more special kind of trace can replace after this init. create_frame is used
  // right away by trace_create for the first step.
  self->equals = trace_equals;
  self->create_frame = trace_var_frame_create;
  self->is_complete = trace_is_complete_vars;
  OBJECT(self)->finalize = trace_finalize;
}

// Null slots mean "unassigned". Two symbols give { null, null, eos }, and a section without
// symbols still gets an array holding just the mark, so null is left to mean that no array exists.
node_ptr* trace_alloc_section_array(Trace_ptr self, int section) {
  const int n = self->n_sect[section];
  auto array = static_cast<node_ptr*>(MMalloc(sizeof(node_ptr) * static_cast<std::size_t>(n + 1)));
  for (int i = 0; i < n; ++i) array[i] = nullptr;
  array[n] = self->eos;
  return array;
}

void trace_deinit(Trace_ptr self) {
  delete self->rigid_map;
  delete self->rigid_values;
  delete self->rigid_apps;
  TraceVarFrame_ptr frame = self->last_frame;
  // Goes from the last step backwards and reads prev before the step is destroyed. A trace that
  // never got a first step simply skips the loop.
  while (frame != nullptr) {
    TraceVarFrame_ptr prev = frame->prev;
    Object_destroy(OBJECT(frame), nullptr);
    --self->length;
    frame = prev;
  }
  MMfree(self->frozen_values);
  delete self->places;
  delete self->language;
  NodeList_destroy(self->symbols);
  NodeList_destroy(self->s_vars);
  NodeList_destroy(self->sf_vars);
  NodeList_destroy(self->i_vars);
  // Only the private copy of the symbol table is released; the table of a volatile trace still
  // belongs to its creator.
  if (!self->is_volatile && self->st != nullptr) SymbTable_destroy(self->st);
  MMfree(self->desc);
  for (int s = SECT_FROZEN_VARS; s < SECT_END; ++s) MMfree(self->sect_symbols[s]);
  env_object_deinit(ENV_OBJECT(self));
}

// Sizes its arrays by the trace's section counts, which must be final by then. The links and the
// records stay null here; Trace_append_step or trace_init_initial_frame sets them.
void trace_var_frame_init(TraceVarFrame_ptr frame, Trace_ptr trace) {
  object_init(OBJECT(frame));
  frame->state_values = trace_alloc_section_array(trace, SECT_STATE_VARS);
  frame->input_values = trace_alloc_section_array(trace, SECT_INPUT_VARS);
  frame->loopback = false;
  frame->own_record = nullptr;
  frame->prev_record = nullptr;
  frame->next = nullptr;
  frame->prev = nullptr;
  OBJECT(frame)->finalize = trace_var_frame_finalize;
}

void trace_var_frame_deinit(TraceVarFrame_ptr frame) {
  // Only the step's own record is freed. prev_record belongs to the previous step, and freeing it
  // here as well would release it twice.
  trace_free_record(frame->own_record);
  MMfree(frame->state_values);
  MMfree(frame->input_values);
  object_deinit(OBJECT(frame));
}

// The default create_frame hook. The step it returns is not yet linked into any trace.
TraceVarFrame_ptr trace_var_frame_create(Trace_ptr self) {
  auto frame = static_cast<TraceVarFrame_ptr>(MMalloc(sizeof(TraceVarFrame_TAG)));
  trace_var_frame_init(frame, self);
  return frame;
}

// Allocates the one array of frozen values for the whole trace and gives the first step a record
// for the transition that may leave it. The length stays 0.
void trace_init_initial_frame(Trace_ptr self, TraceVarFrame_ptr frame) {
  self->frozen_values = trace_alloc_section_array(self, SECT_FROZEN_VARS);
  frame->own_record = trace_new_record();
  frame->prev_record = nullptr;
  self->first_frame = frame;
  self->last_frame = frame;
}

Trace_ptr trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols, bool is_volatile,
                       bool allow_bits) {
  auto self = static_cast<Trace_ptr>(MMalloc(sizeof(Trace_TAG)));
  trace_init(self, st, 0, desc, type, symbols, is_volatile, allow_bits);
  // Must follow trace_init, which sets both the hook and the section counts that the new step
  // needs.
  trace_init_initial_frame(self, self->create_frame(self));
  return self;
}

// Bits in the list are dropped without a message; Trace_create_allow_bits keeps them.
Trace_ptr Trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols, bool is_volatile) {
  return trace_create(st, desc, type, symbols, is_volatile, false);
}

Trace_ptr Trace_create_allow_bits(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                                  bool is_volatile) {
  return trace_create(st, desc, type, symbols, is_volatile, true);
}

void Trace_destroy(Trace_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- Steps ------------------------------------------------------------------------

TraceIter trace_first_iter(Trace_ptr self) { return self->first_frame; }
TraceIter trace_last_iter(Trace_ptr self) { return self->last_frame; }
// Null gives null, so a walk may ask again after the end without a test of its own.
TraceIter trace_iter_get_next(TraceIter iter) { return iter != nullptr ? iter->next : nullptr; }
TraceIter trace_iter_get_prev(TraceIter iter) { return iter != nullptr ? iter->prev : nullptr; }
TraceIter Trace_first_iter(Trace_ptr self) { return trace_first_iter(self); }
TraceIter Trace_last_iter(Trace_ptr self) { return trace_last_iter(self); }
TraceIter TraceIter_get_next(TraceIter iter) { return trace_iter_get_next(iter); }
TraceIter TraceIter_get_prev(TraceIter iter) { return trace_iter_get_prev(iter); }
bool TraceIter_is_end(TraceIter iter) { return iter == nullptr; }

TraceIter trace_ith_iter(Trace_ptr self, int i) {
  // Outside 1..length+1 there is no step to walk to: length + 2 names the
  // end on purpose, anything else gets it too rather than a walk off the
  // list.
  if (i < 1 || i > self->length + 1) return nullptr;
  // Walks from the nearer end. With length 4 there are 5 steps: for i = 2 the test is 1 < 3 and
  // one move from the first step is enough, for i = 4 it is 3 < 1 and one move back from the last
  // step reaches it.
  if (static_cast<unsigned>(i - 1) < static_cast<unsigned>(self->length - i + 1)) {
    TraceIter it = self->first_frame;
    for (int k = 1; k < i; ++k) it = it->next;
    return it;
  }
  TraceIter it = self->last_frame;
  for (int k = self->length + 1; k > i; --k) it = it->prev;
  return it;
}

TraceIter Trace_ith_iter(Trace_ptr self, int i) { return trace_ith_iter(self, i); }

// Counts from 1. A null step, or one of another trace, gives length + 2, the number for which
// trace_ith_iter returns null: with length 4 that is 6.
int trace_iter_i(Trace_ptr self, TraceIter step) {
  int i = 1;
  for (TraceIter it = self->first_frame; it != nullptr && it != step; it = it->next) ++i;
  return i;
}

TraceIter Trace_append_step(Trace_ptr self) {
  TraceVarFrame_ptr frame = self->create_frame(self);
  TraceVarFrame_ptr last = self->last_frame;
  last->next = frame;
  frame->prev = last;
  // Both steps now share one record: defines over this transition are put and read at the new step
  // but are stored, and freed, with the old one. Without this line the new step would refuse such
  // values.
  frame->prev_record = last->own_record;
  frame->own_record = trace_new_record();
  // On a thawed trace this can change which steps are loopbacks, since all are compared with the
  // last one.
  self->last_frame = frame;
  ++self->length;
  return frame;
}

int Trace_get_length(Trace_ptr self) { return self->length; }

// A single step is not enough to be empty: a value assigned at it in one of the sections of
// SECTS_STATE_ALL makes the trace non-empty.
bool Trace_is_empty(Trace_ptr self) {
  if (self->length != 0) return false;
  TraceStepIter it;
  node_ptr sym, value;
  Trace_step_iter(&it, self, self->first_frame, SECTS_STATE_ALL);
  return !Trace_step_iter_fetch(&it, &sym, &value);
}

// ---- Values -------------------------------------------------------------------------

bool trace_symbol_fwd_lookup(Trace_ptr self, node_ptr symbol, int* section, int* index) {
  // On a miss the two outputs are left as they were, so callers must look at the result first.
  auto found = self->places->find(symbol);
  if (found == self->places->end()) return false;
  *section = found->second.section;
  *index = found->second.index;
  return true;
}

// An empty text means either an unknown symbol or one without a layer. The text belongs to the
// trace's table of places and must not be freed by the caller.
const char* trace_symbol_get_layer(Trace_ptr self, node_ptr symbol) {
  auto found = self->places->find(symbol);
  return found == self->places->end() ? "" : found->second.layer.c_str();
}

// For reading: no array is created, so null is a regular answer and means that nothing was
// assigned there.
node_ptr* trace_step_section_array(Trace_ptr self, TraceIter step, int section) {
  return trace_section_array(self, step, section, false);
}

namespace {

// The slot of a symbol's value at a step, created when missing; null when
// the symbol has none there.
node_ptr* trace_value_slot(Trace_ptr self, TraceIter step, node_ptr symbol) {
  int section, index;
  if (!trace_symbol_fwd_lookup(self, symbol, &section, &index)) return nullptr;
  if (section < SECT_FROZEN_VARS || section >= SECT_END) trace_invalid_section(self, section);
  // The first step has no transition entering it, hence no record for the
  // defines of one: such a value is refused rather than lost.
  if (trace_section_needs_predecessor(section) && step->prev_record == nullptr) return nullptr;
  // The array cannot be null here: own records exist for every step in the list, and a missing
  // previous record was refused above.
  return trace_section_array(self, step, section, true) + index;
}

}  // namespace

// Stores without a type check, for callers that vouch for the value. False means only that the
// symbol has no slot at this step.
bool trace_step_put_checked_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value) {
  node_ptr* slot = trace_value_slot(self, step, symbol);
  if (slot == nullptr) return false;
  *slot = value;
  return true;
}

// The value must not be Nil, as its type is read. False has two meanings: there is no slot and
// nothing was stored, or the value is stored but does not fit the symbol's type.
bool trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value) {
  node_ptr* slot = trace_value_slot(self, step, symbol);
  if (slot == nullptr) return false;
  MarvoEnv_ptr env = trace_env(self);
  auto exprs = MarvoEnv_get_expr_mgr(env);
  // A union stands for several possible values, so it is checked as "symbol in value" rather than
  // as an equation.
  node_ptr eq = node_get_type(value) == UNION ? ExprMgr_setin(exprs, symbol, value, self->st)
                                              : ExprMgr_equal(exprs, symbol, value, self->st);
  const bool typed = TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(self->st), eq, Nil);
  *slot = value;
  return typed;
}

// A symbol without a place is an internal error, while a known symbol without a value gives Nil.
// That includes transition defines at the first step, where no array exists.
node_ptr trace_step_get_value(Trace_ptr self, TraceIter step, node_ptr symbol) {
  int section, index;
  if (!trace_symbol_fwd_lookup(self, symbol, &section, &index)) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(trace_env(self)), "%s:%d:%s:  symbol not in language (%s).",
                            __FILE__, __LINE__, __func__, trace_sprint(self, symbol).c_str());
  }
  if (section < SECT_FROZEN_VARS || section >= SECT_END) trace_invalid_section(self, section);
  node_ptr* array = trace_section_array(self, step, section, false);
  return array != nullptr ? array[index] : Nil;
}

bool Trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value) {
  if (step == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(trace_env(self)), "%s:%d:%s: invalid iterator.", __FILE__, __LINE__,
                            __func__);
  }
  return trace_step_put_value(self, step, symbol, value);
}

node_ptr Trace_step_get_value(Trace_ptr self, TraceIter step, node_ptr symbol) {
  if (step == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(trace_env(self)), "%s:%d:%s: invalid iterator.", __FILE__, __LINE__,
                            __func__);
  }
  return trace_step_get_value(self, step, symbol);
}

// The place is checked first so that the error names this function; the value is then read without
// the null test on the step that Trace_symbol_is_assigned includes.
bool trace_symbol_is_assigned(Trace_ptr self, TraceIter step, node_ptr symbol) {
  if (self->places->count(symbol) == 0) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(trace_env(self)), "%s:%d:%s: Symbol not found (%s)", __FILE__,
                            __LINE__, __func__, trace_sprint(self, symbol).c_str());
  }
  return trace_step_get_value(self, step, symbol) != Nil;
}

bool Trace_symbol_is_assigned(Trace_ptr self, TraceIter step, node_ptr symbol) {
  return Trace_step_get_value(self, step, symbol) != Nil;
}

// The category is derived from the section, not asked of the symbol table, so a constant is
// reported as a state define.
int trace_symbol_get_category(Trace_ptr self, node_ptr symbol) {
  auto found = self->places->find(symbol);
  if (found == self->places->end()) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(trace_env(self)), "%s:%d:%s: Symbol not found (%s)", __FILE__,
                            __LINE__, __func__, trace_sprint(self, symbol).c_str());
  }
  return trace_section_to_category(static_cast<TraceSection>(found->second.section));
}

// Values of applications hold for the whole trace, not for one step, and the first one stays.
// After f(2) = 5, putting 5 again returns true, and putting 6 returns false and changes nothing.
bool Trace_rigidfunctions_put_value(Trace_ptr self, node_ptr application, node_ptr value) {
  auto found = self->rigid_map->find(application);
  if (found != self->rigid_map->end()) return found->second == value;
  (*self->rigid_map)[application] = value;
  // Functions of the artifact layers are known but never shown or compared.
  SymbLayer_ptr layer = SymbTable_symbol_get_layer(self->st, car(application));
  // The value is already in the map at this point, so a conflicting one is still noticed later;
  // returning here just keeps it out of the two lists below.
  if (layer != nullptr && SymbTable_layer_class_exists(self->st, kArtifactsClass) &&
      SymbTable_is_layer_in_class(self->st, SymbLayer_get_name(layer), kArtifactsClass)) {
    return true;
  }
  // The two lists run in parallel: the same index holds an application and its value, which
  // Trace_rigidfunctions_get_values relies on.
  self->rigid_apps->push_back(application);
  self->rigid_values->push_back(value);
  return true;
}

// Builds a new list at each call, in the order in which the values were put. The trace keeps no
// hold on it.
NodeList_ptr Trace_rigidfunctions_get_values(Trace_ptr self) {
  auto exprs = MarvoEnv_get_expr_mgr(trace_env(self));
  NodeList_ptr out = NodeList_create();
  for (std::size_t i = 0; i < self->rigid_apps->size(); ++i) {
    NodeList_append(out, ExprMgr_equal(exprs, (*self->rigid_apps)[i], (*self->rigid_values)[i], self->st));
  }
  return out;
}

// ---- Iteration --------------------------------------------------------------------

namespace {

// The first section at or after `from` in the mask whose array exists for
// the step.
int trace_step_iter_next_section(TraceStepIter* iter, int from) {
  for (int s = from; s < SECT_END; ++s) {
    if ((iter->mask & TRACE_SECTION_MASK(s)) == 0) continue;
    // Nothing is allocated by looking. Sections without an array are passed over, which lets
    // Trace_step_iter_fetch index the array without a null test.
    if (trace_section_array(iter->trace, iter->step, s, false) != nullptr) return s;
  }
  return SECT_END;
}

}  // namespace

void Trace_step_iter(TraceStepIter* iter, Trace_ptr self, TraceIter step, unsigned int mask) {
  if (step == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(trace_env(self)), "%s:%d:%s: invalid iterator.", __FILE__, __LINE__,
                            __func__);
  }
  iter->trace = self;
  iter->step = step;
  iter->mask = mask;
  iter->position = 0;
  // Set last, because the search reads the trace, the step and the mask from the iterator.
  iter->section = trace_step_iter_next_section(iter, SECT_FROZEN_VARS);
}

// Returns assigned symbols only. The position is moved past a slot before the slot is tested, so
// the next call resumes behind it: in { null, v, null } the first call gives the second symbol and
// leaves position 2, and the next call passes the last slot and goes on to the next section. The
// outputs are untouched when it returns false.
bool Trace_step_iter_fetch(TraceStepIter* iter, node_ptr* symbol, node_ptr* value) {
  if (iter == nullptr) return false;
  while (iter->section != SECT_END) {
    node_ptr* array = trace_section_array(iter->trace, iter->step, iter->section, false);
    const int n = iter->trace->n_sect[iter->section];
    while (iter->position < n) {
      const int i = iter->position++;
      if (array[i] != nullptr) {
        *symbol = iter->trace->sect_symbols[iter->section][i];
        *value = array[i];
        return true;
      }
    }
    iter->position = 0;
    iter->section = trace_step_iter_next_section(iter, iter->section + 1);
  }
  return false;
}

// Needs no step and so ignores whether symbols are assigned. A section without symbols may be
// chosen here; the fetch passes over it.
void Trace_symbols_iter(TraceSymbolsIter* iter, Trace_ptr self, unsigned int mask) {
  iter->trace = self;
  iter->mask = mask;
  iter->position = 0;
  iter->section = SECT_END;
  for (int s = SECT_FROZEN_VARS; s < SECT_END; ++s) {
    if ((mask & TRACE_SECTION_MASK(s)) != 0) {
      iter->section = s;
      break;
    }
  }
}

bool Trace_symbols_iter_fetch(TraceSymbolsIter* iter, node_ptr* symbol) {
  while (iter->section != SECT_END) {
    // Fails at once for an empty section, which sends the loop on to the next one in the mask.
    if (iter->position < iter->trace->n_sect[iter->section]) {
      *symbol = iter->trace->sect_symbols[iter->section][iter->position++];
      return true;
    }
    iter->position = 0;
    int s = iter->section + 1;
    while (s < SECT_END && (iter->mask & TRACE_SECTION_MASK(s)) == 0) ++s;
    iter->section = s;
  }
  return false;
}

// ---- Language ----------------------------------------------------------------------

SymbTable_ptr trace_get_symb_table(Trace_ptr self) { return self->st; }
SymbTable_ptr Trace_get_symb_table(Trace_ptr self) { return self->st; }
NodeList_ptr Trace_get_symbols(Trace_ptr self) { return self->symbols; }
NodeList_ptr Trace_get_s_vars(Trace_ptr self) { return self->s_vars; }
NodeList_ptr Trace_get_sf_vars(Trace_ptr self) { return self->sf_vars; }
NodeList_ptr Trace_get_i_vars(Trace_ptr self) { return self->i_vars; }
bool Trace_symbol_in_language(Trace_ptr self, node_ptr symbol) { return self->language->count(symbol) != 0; }

// Stops at the first symbol outside the language; an empty list is covered.
bool Trace_covers_language(Trace_ptr self, NodeList_ptr symbols) {
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    if (!Trace_symbol_in_language(self, static_cast<node_ptr>(NodeList_get_elem_at(symbols, it)))) return false;
  }
  return true;
}

// ---- Loopbacks ----------------------------------------------------------------------

bool Trace_step_is_loopback(Trace_ptr self, TraceIter step) {
  // The last step would always equal itself, so it is excluded. With the states A, B, C, B a
  // thawed trace has one loopback, the second step.
  if (step == nullptr || self->type == TRACE_TYPE_SIMULATION || step == self->last_frame) return false;
  return self->frozen ? step->loopback : trace_step_test_loopback(self, step);
}

// Warns but sets the flag all the same. The flag counts only on a frozen trace, and Trace_freeze
// clears the flags of a thawed one, so freezing has to come first.
void Trace_step_force_loopback(Trace_ptr self, TraceIter step) {
  if (!trace_step_test_loopback(self, step)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(trace_env(self)), "WARNING: state not a loopback state\n");
  }
  step->loopback = true;
}

// Sets the flag without comparing states or warning; as with the forced form, the trace must be
// frozen before the flag has an effect.
void Trace_step_copy_loopback(Trace_ptr self, TraceIter step) {
  if (step == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(trace_env(self)), "%s:%d:%s: invalid iterator.", __FILE__, __LINE__,
                            __func__);
  }
  step->loopback = true;
}

// Leaves exactly one step marked. It needs a frozen trace because on a thawed one the marks are
// not read.
void Trace_move_loopback(Trace_ptr self, TraceIter step) {
  TELD_ASSERT(self->frozen && step != nullptr);
  for (TraceIter it = self->first_frame; it != nullptr; it = it->next) it->loopback = false;
  step->loopback = true;
}

bool Trace_has_loopback(Trace_ptr self) { return Trace_get_first_loopback_from(self, nullptr) != -1; }

int Trace_get_loopback_count(Trace_ptr self) {
  int count = 0;
  // On a thawed trace each step costs a comparison of its whole state with the last one.
  for (TraceIter it = self->first_frame; it != nullptr; it = it->next) count += Trace_step_is_loopback(self, it);
  return count;
}

// Here the index counts from 0 while trace_ith_iter counts from 1, so index 0 is the first step.
// An index outside the trace leads to a null step and thus to false.
bool Trace_validate_loopback(Trace_ptr self, int index) {
  return Trace_step_is_loopback(self, trace_ith_iter(self, index + 1));
}

// The search includes the starting step and returns an index counted from 0: the states A, B, C, B
// give 1. *from is moved to the step found and is left alone when the result is -1; to look for a
// further loopback, the caller has to advance it first.
int Trace_get_first_loopback_from(Trace_ptr self, TraceIter* from) {
  TraceIter it = from != nullptr && *from != nullptr ? *from : self->first_frame;
  for (int index = trace_iter_i(self, it) - 1; it != nullptr; it = it->next, ++index) {
    if (Trace_step_is_loopback(self, it)) {
      if (from != nullptr) *from = it;
      return index;
    }
  }
  return -1;
}

void Trace_print_loopbacks(Trace_ptr self, OStream_ptr out) {
  bool first = true;
  int index = 0;
  for (TraceIter it = self->first_frame; it != nullptr; it = it->next, ++index) {
    if (!Trace_step_is_loopback(self, it)) continue;
    if (first) OStream_printf(out, "The available loopbacks are:");
    // The indexes count from 0, as Trace_validate_loopback expects them. Two loopbacks at 0 and 2
    // are printed as " 0, 2".
    OStream_printf(out, first ? " %d" : ", %d", index);
    first = false;
  }
  // first is still true only if no step was printed, so it also selects the message for a trace
  // without loopbacks.
  if (first) OStream_printf(out, "The trace does not contain any loopback");
  OStream_printf(out, ". \n");
}

void Trace_freeze(Trace_ptr self) {
  if (!self->frozen) {
    // From here on the flags alone decide, so marks left from an earlier time are wiped. Freezing
    // a frozen trace again skips this and keeps its marks.
    for (TraceIter it = self->first_frame; it != nullptr; it = it->next) it->loopback = false;
    self->frozen = true;
  }
  if (trace_verbose_ge(self, 4))
    Logger_log(MarvoEnv_get_logger(trace_env(self)), "trace (id = %d) is now frozen\n", self->id);
}

void Trace_freeze_on_first_loopback(Trace_ptr self) {
  if (self->frozen) return;
  TraceIter first = nullptr;
  // Searched before the freeze, while states are still compared. Afterwards the flags would be
  // consulted, and the freeze has just cleared them. Without a loopback the trace is frozen with
  // no step marked.
  for (TraceIter it = self->first_frame; it != nullptr && first == nullptr; it = it->next) {
    if (Trace_step_is_loopback(self, it)) first = it;
  }
  Trace_freeze(self);
  if (first != nullptr) first->loopback = true;
}

void Trace_thaw(Trace_ptr self) {
  // The marks stay in the steps but are no longer read, and the next freeze clears them.
  self->frozen = false;
  if (trace_verbose_ge(self, 4))
    Logger_log(MarvoEnv_get_logger(trace_env(self)), "trace (id = %d) is now thawed\n", self->id);
}

bool Trace_is_frozen(Trace_ptr self) { return self->frozen; }
bool Trace_is_thawed(Trace_ptr self) { return !self->frozen; }

// ---- Identity -------------------------------------------------------------------------

int Trace_get_id(Trace_ptr self) { return self->id; }

// -1 is the mark of an unregistered trace, so it is not usable as an id.
void Trace_register(Trace_ptr self, int id) {
  self->id = id;
  if (trace_verbose_ge(self, 4))
    Logger_log(MarvoEnv_get_logger(trace_env(self)), "trace is now registered (id = %d)\n", id);
}

void Trace_unregister(Trace_ptr self) {
  self->id = -1;
  if (trace_verbose_ge(self, 4)) Logger_log(MarvoEnv_get_logger(trace_env(self)), "trace is now unregistered\n");
}

bool Trace_is_registered(Trace_ptr self) { return self->id != -1; }
const char* Trace_get_desc(Trace_ptr self) { return self->desc != nullptr ? self->desc : "<generic trace>"; }

// The trace keeps its own copy, which trace_deinit frees.
void Trace_set_desc(Trace_ptr self, const char* desc) {
  MMfree(self->desc);
  self->desc = util_strsav(desc);
}

TraceType Trace_get_type(Trace_ptr self) { return self->type; }
void Trace_set_type(Trace_ptr self, TraceType type) { self->type = type; }
bool Trace_is_volatile(Trace_ptr self) { return self->is_volatile; }
short trace_get_kind(Trace_ptr self) { return self->kind; }

// A value outside the listed types leaves the switch and ends in an internal error.
const char* TraceType_to_string(MarvoEnv_ptr env, TraceType type) {
  switch (type) {
    case TRACE_TYPE_CNTEXAMPLE:
      return "Counterexample";
    case TRACE_TYPE_SIMULATION:
      return "Simulation";
    case TRACE_TYPE_EXECUTION:
      return "Execution";
    case TRACE_TYPE_INDUCTION_SEQUENCE:
      return "Induction Sequence";
    case TRACE_TYPE_UNSPECIFIED:
      return "Unspecified";
  }
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d:%s: unexpected trace type. (%d)", __FILE__, __LINE__,
                          __func__, static_cast<int>(type));
}

// Reads an equation back into application and value: f(2) = 5 gives f(2) and 5, a bare f(2) gives
// TRUE, and its negation gives FALSE. The application must be on the left: for 5 = f(2) the result
// is false. Except for Nil, the outputs are written even when the result is false, so they count
// only when it is true.
bool Trace_rigidfunction_split_value(NodeMgr_ptr nodes, node_ptr eq, node_ptr* application, node_ptr* value) {
  if (eq == Nil) return false;
  *application = eq;
  *value = NodeMgr_find_node(nodes, TRUE, Nil, Nil);
  if (node_get_type(eq) == EQUAL) {
    *application = car(eq);
    *value = cdr(eq);
  } else if (node_get_type(eq) == NOT) {
    *application = car(eq);
    *value = NodeMgr_find_node(nodes, FALSE, Nil, Nil);
  }
  return *application != Nil && node_get_type(*application) == NFUNCTION;
}
