// Symbol layers: a named group of symbols of a table, with its own
// declaration order, counters, insert policy and encoding count.
#include "checker/core/compile/symb_table/SymbLayer.h"

#include <algorithm>

#include <string>
#include <utility>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"

namespace {

// The room a new layer starts with, and also the floor for shrinking: drop leaves an array of this
// capacity as it is, however many holes it has.
constexpr unsigned INITIAL_CAPACITY = 8;

// The first nine entries count one kind of symbol each. The three C_BOOL_ ones count again the
// boolean variables already counted under their own kind, so a boolean state variable raises both
// C_STATE and C_BOOL_STATE. SymbLayer_get_symbols_num sums the range from C_CONSTANTS to
// C_PARAMETERS, so a new kind belongs inside that range and a new sub-count after it.
enum Counter {
  C_CONSTANTS,
  C_STATE,
  C_INPUT,
  C_FROZEN,
  C_DEFINES,
  C_FUNCTIONS,
  C_ARRAY_DEFINES,
  C_VARIABLE_ARRAYS,
  C_PARAMETERS,
  C_BOOL_STATE,
  C_BOOL_INPUT,
  C_BOOL_FROZEN,
  C_COUNT
};

}  // namespace

// The layer holds names and positions, while kinds, types and bodies are asked of the cache. A
// declaration goes to the cache first and then through add, which fills order, slots, counters and
// kind_end together; a removal lowers the counter, tells the cache and ends in drop. These four
// must agree: for a name in the layer, order[slots[name]] is that name, and its position lies
// below the kind_end of its kind.
struct SymbLayer_TAG {
  std::string name;
  bool has_name = false;
  // Kept as given, SYMB_LAYER_POS_DEFAULT included; SymbLayer_get_insert_policy turns that value
  // into bottom when it is read.
  LayerInsertPolicy policy;
  int committed = 0;
  // Borrowed: destroying the layer takes its symbols out of the cache but does not free the cache.
  SymbCache_ptr cache;
  MarvoEnv_ptr env;
  node_ptr* order = nullptr;  // declaration order, null holes for removed names
  unsigned capacity = 0;
  // The next position to fill, so the used length of order with its holes. With 5 names declared
  // and 2 of them removed it is still 5, until drop compacts the array.
  unsigned index = 0;
  // Nil entries below index; drop compares this with capacity to decide when to compact, and sets
  // it back to 0 afterwards.
  unsigned holes = 0;
  NodeSlotMap<unsigned> slots;  // each name's position in order
  int counters[C_COUNT] = {0};
  // By kind (the bit of its STT_ value): a bound on the positions in order
  // of the names of that kind, one past the last. An iteration over some
  // kinds stops there: a circuit's layer declares its thousands of
  // variables before its hundreds of thousands of definitions, and the
  // encodings ask for the variables of the layer several times.
  unsigned kind_end[9] = {0};
};

namespace {

// The comparison is strict: level 3 asks for a verbosity of at least 4.
bool verbose_above(SymbLayer_ptr self, int level) { return node_env_verbose_level(self->env) > level; }

// `logged`: whether the verbosity asks for the line, when the caller knows
// it (-1: asked here).
void log_symbol(SymbLayer_ptr self, const char* fmt, node_ptr name, int logged = -1) {
  // With -1 the verbosity is looked up here, with 0 the line is skipped, and with 1 it is printed
  // without a look-up.
  if (logged < 0 ? !verbose_above(self, 3) : logged == 0) return;
  Logger_nlog(MarvoEnv_get_logger(self->env), MarvoEnv_get_wff_printer(self->env), fmt, SymbLayer_get_name(self), name);
}

// Two messages come out: the line naming the symbol goes to the error stream, where %N needs the
// wff printer, and then the internal error is raised. Callers rely on this not returning, as they
// go straight on to declare the name after their test.
[[noreturn]] void cannot_declare(SymbLayer_ptr self, const char* line, node_ptr name, const char* internal) {
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(self->env), MarvoEnv_get_wff_printer(self->env), line, name);
  // The text is passed as an argument of "%s", so a percent sign in it would not be read as a
  // format.
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(self->env), "%s", internal);
}

// The bit of the STT_ kind a counter counts.
int kind_bit(Counter counter) {
  switch (counter) {
    case C_CONSTANTS:
      return 0;
    case C_STATE:
      return 1;
    case C_INPUT:
      return 2;
    case C_FROZEN:
      return 3;
    case C_DEFINES:
      return 4;
    case C_ARRAY_DEFINES:
      return 5;
    case C_PARAMETERS:
      return 6;
    case C_FUNCTIONS:
      return 7;
    case C_VARIABLE_ARRAYS:
      return 8;
    default:
      error_unreachable_code();
  }
}

// Appends a name the layer does not hold yet; the caller has already declared it in the cache. The
// counter given is the one of the kind, since kind_bit has no answer for the C_BOOL_ ones, which
// declare_var raises by itself.
void add(SymbLayer_ptr self, node_ptr name, Counter counter, const char* log, int logged = -1) {
  self->slots[name] = self->index;
  // The array doubles when full: the ninth name of a new layer takes it from 8 to 16 entries. The
  // realloc may move it, so a pointer into order does not outlive a declaration.
  if (self->index == self->capacity) {
    self->capacity *= 2;
    self->order = static_cast<node_ptr*>(MMrealloc(self->order, sizeof(node_ptr) * self->capacity));
  }
  self->order[self->index++] = name;
  // The index has already moved on, so this is one past the new name. New names go to the end, so
  // the latest of a kind has the highest position and no maximum is needed here.
  self->kind_end[kind_bit(counter)] = self->index;
  self->counters[counter]++;
  log_symbol(self, log, name, logged);
}

// Takes the name out of order and slots; the counters are the caller's part. The name must be in
// the layer, as the result of find is used without a test. Positions may be renumbered here, so an
// iterator or index kept from before a removal may no longer point at the same symbol.
void drop(SymbLayer_ptr self, node_ptr name, const char* log) {
  // A hole keeps the other positions as they are, so most removals need no shifting and leave
  // slots of the other names valid.
  self->order[*self->slots.find(name)] = Nil;
  self->slots.erase(name);
  // The bounds in kind_end are not lowered for the removed name. They stay correct as upper
  // limits, and seek merely passes over some holes.
  self->holes++;
  // Halves the array when more than three quarters of it are holes.
  if (self->capacity > INITIAL_CAPACITY && (double)self->holes / self->capacity > 0.75) {
    // The live names fit in half the room, since more than three quarters are holes. With capacity
    // 16, the 12th hole gives exactly 0.75 and does nothing; the 13th gives 0.8125, and the at
    // most 3 names left move to an array of 8.
    const unsigned capacity = self->capacity / 2;
    node_ptr* order = static_cast<node_ptr*>(MMalloc(sizeof(node_ptr) * capacity));
    unsigned n = 0;
    for (unsigned i = 0; i < self->index; ++i) {
      if (self->order[i] == Nil) continue;
      // The slot has to follow the name to its new place, or a later drop would clear another
      // name's entry. Copying from the front keeps the declaration order.
      self->slots[self->order[i]] = n;
      order[n++] = self->order[i];
    }
    MMfree(self->order);
    self->order = order;
    self->capacity = capacity;
    self->index = n;
    self->holes = 0;
    // Names only moved down: the bounds hold, and stay within the array.
    for (unsigned& end : self->kind_end) end = std::min(end, n);
  }
  log_symbol(self, log, name);
}

// A missing type counts as not boolean.
bool is_boolean(SymbType_ptr type) { return type != nullptr && SymbType_is_boolean(type); }

// The common path of state, input and frozen variables, which differ in the cache function, the
// two counters and the messages. The check comes before any change, so a refused name leaves
// counters, order and cache untouched.
void declare_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type, const char* error_line,
                 void (*declare)(SymbCache_ptr, node_ptr, SymbType_ptr), Counter counter, Counter bool_counter,
                 const char* log) {
  if (!SymbLayer_can_declare_var(self, name)) {
    cannot_declare(self, error_line, name, "Symbol already declared");
  }
  declare(self->cache, name, type);
  if (is_boolean(type)) self->counters[bool_counter]++;
  add(self, name, counter, log);
}

}  // namespace

SymbLayer_ptr SymbLayer_create(const char* name, LayerInsertPolicy policy, SymbCache_ptr cache) {
  SymbLayer_ptr self = new SymbLayer_TAG();
  SymbLayer_set_name(self, name);
  self->policy = policy;
  self->cache = cache;
  self->env = SymbCache_get_environment(cache);
  self->capacity = INITIAL_CAPACITY;
  self->order = static_cast<node_ptr*>(MMalloc(sizeof(node_ptr) * self->capacity));
  return self;
}

// The cache must go first, because it reads the names from order, which SymbLayer_destroy_raw
// frees. The range passed is the whole used length, so it can contain Nil where names were
// removed.
void SymbLayer_destroy(SymbLayer_ptr self) {
  SymbCache_remove_symbols(self->cache, self->order, self->index);
  SymbLayer_destroy_raw(self);
}

void SymbLayer_destroy_raw(SymbLayer_ptr self) {
  // The array comes from MMalloc and MMrealloc and so goes back through MMfree, while the struct
  // itself was made with new.
  MMfree(self->order);
  delete self;
}

MarvoEnv_ptr SymbLayer_get_environment(SymbLayer_ptr self) { return self->env; }

// The pointer belongs to the layer's own string, so it is good until the layer is renamed or
// destroyed.
const char* SymbLayer_get_name(SymbLayer_ptr self) { return self->has_name ? self->name.c_str() : nullptr; }

void SymbLayer_set_name(SymbLayer_ptr self, const char* name) {
  // Tells a layer without a name from one named "", since both store an empty string.
  self->has_name = name != nullptr;
  self->name = name != nullptr ? name : "";
}

LayerInsertPolicy SymbLayer_get_insert_policy(SymbLayer_ptr self) {
  return self->policy == SYMB_LAYER_POS_DEFAULT ? SYMB_LAYER_POS_BOTTOM : self->policy;
}

// On equal policies the newcomer wins at the top and waits at the bottom: a new top layer goes
// before an existing top one, while a new bottom layer does not go before an existing bottom one.
// Both policies are read through the getter, so a default one is compared as bottom.
bool SymbLayer_must_insert_before(SymbLayer_ptr self, SymbLayer_ptr other) {
  const LayerInsertPolicy theirs = SymbLayer_get_insert_policy(other);
  switch (SymbLayer_get_insert_policy(self)) {
    case SYMB_LAYER_POS_FORCE_TOP:
      return true;
    case SYMB_LAYER_POS_TOP:
      return theirs != SYMB_LAYER_POS_FORCE_TOP;
    case SYMB_LAYER_POS_BOTTOM:
      return theirs == SYMB_LAYER_POS_FORCE_BOTTOM;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(self->env), "Unexpected layer insertion policy");
  }
}

void SymbLayer_committed_to_enc(SymbLayer_ptr self) {
  self->committed++;
  if (verbose_above(self, 4)) {
    Logger_log(MarvoEnv_get_logger(self->env), "SymbLayer '%s': committed to %d encodings\n", SymbLayer_get_name(self),
               self->committed);
  }
}

void SymbLayer_removed_from_enc(SymbLayer_ptr self) {
  self->committed--;
  if (verbose_above(self, 4)) {
    Logger_log(MarvoEnv_get_logger(self->env), "SymbLayer '%s': removed from encoding (%d remaining)\n",
               SymbLayer_get_name(self), self->committed);
  }
}

int SymbLayer_get_committed_encodings_num(SymbLayer_ptr self) { return self->committed; }

// ---- Declarations ------------------------------------------------------------------

bool SymbLayer_can_declare_constant(SymbLayer_ptr self, node_ptr name) { return !self->slots.contains(name); }
// Asks the cache and not slots, so a name held by another layer of the same cache is refused too.
bool SymbLayer_can_declare_var(SymbLayer_ptr self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbLayer_can_declare_define(SymbLayer_ptr self, node_ptr name) { return SymbLayer_can_declare_var(self, name); }
bool SymbLayer_can_declare_array_define(SymbLayer_ptr self, node_ptr name) {
  return SymbLayer_can_declare_var(self, name);
}
bool SymbLayer_can_declare_parameter(SymbLayer_ptr self, node_ptr name) {
  return SymbLayer_can_declare_var(self, name);
}
bool SymbLayer_can_declare_variable_array(SymbLayer_ptr self, node_ptr name) {
  return SymbLayer_can_declare_var(self, name);
}
bool SymbLayer_can_declare_function(SymbLayer_ptr self, node_ptr name) { return SymbLayer_can_declare_var(self, name); }

void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  declare_var(self, name, type, "Error: Cannot declare state variable '%N'\n", SymbCache_new_state_var, C_STATE,
              C_BOOL_STATE, "SymbLayer '%s': declared new state variable '%N'\n");
}
void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  declare_var(self, name, type, "Error: Cannot declare input variable '%N'\n", SymbCache_new_input_var, C_INPUT,
              C_BOOL_INPUT, "SymbLayer '%s': declared new input variable '%N'\n");
}
void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  declare_var(self, name, type, "Error: Cannot declare frozen variable '%N'\n", SymbCache_new_frozen_var, C_FROZEN,
              C_BOOL_FROZEN, "SymbLayer '%s': declared new frozen variable '%N'\n");
}

void SymbLayer_declare_variable_array(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  if (!SymbLayer_can_declare_variable_array(self, name)) {
    cannot_declare(self, "Error: Cannot declare variable array '%N'\n", name, "Symbol already declared");
  }
  SymbCache_new_variable_array(self->cache, name, type);
  add(self, name, C_VARIABLE_ARRAYS, "SymbLayer '%s': declared new variable_array '%N'\n");
}

// The growth of order works on the address of both the array and its capacity, as the two have to
// change together. index and the names already present stay as they are.
void SymbLayer_reserve(SymbLayer_ptr self, unsigned count) {
  self->slots.reserve(self->slots.size() + count);
  SymbCache_reserve_order(&self->order, &self->capacity, self->index, count);
  SymbCache_reserve(self->cache, count);
}

void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr body) {
  if (!SymbLayer_can_declare_define(self, name)) {
    cannot_declare(self, "Error: Cannot declare DEFINE '%N'\n", name,
                   "SymbLayer_declare_define: name already declared\n");
  }
  SymbCache_new_define(self->cache, name, context, body);
  add(self, name, C_DEFINES, "SymbLayer '%s': declared new DEFINE '%N'\n");
}

void SymbLayer_declare_defines(SymbLayer_ptr self, const std::pair<node_ptr, node_ptr>* defines, std::size_t count) {
  // The verbosity is asked once, and again after a symbol trigger ran:
  // nothing else could change it on the way (a circuit declares a define
  // per gate, each a look-up of the option).
  int logged = verbose_above(self, 3) ? 1 : 0;
  // Names are checked one at a time, just before each is declared, so a name repeated within the
  // batch is caught as well. When one is refused, the defines before it are already in the cache
  // and the layer.
  for (std::size_t i = 0; i < count; ++i) {
    const auto [name, body] = defines[i];
    if (!SymbLayer_can_declare_define(self, name)) {
      cannot_declare(self, "Error: Cannot declare DEFINE '%N'\n", name,
                     "SymbLayer_declare_define: name already declared\n");
    }
    if (SymbCache_new_define_ran_triggers(self->cache, name, Nil, body)) logged = verbose_above(self, 3) ? 1 : 0;
    add(self, name, C_DEFINES, "SymbLayer '%s': declared new DEFINE '%N'\n", logged);
  }
}

void SymbLayer_declare_array_define(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr body) {
  if (!SymbLayer_can_declare_array_define(self, name)) {
    cannot_declare(self, "Error: Cannot declare define array '%N'\n", name,
                   "SymbLayer_declare_define: name already declared\n");
  }
  SymbCache_new_array_define(self->cache, name, context, body);
  add(self, name, C_ARRAY_DEFINES, "SymbLayer '%s': declared new define array '%N'\n");
}

void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr actual) {
  if (!SymbLayer_can_declare_parameter(self, name)) {
    cannot_declare(self, "Error: Cannot declare parameter '%N'\n", name,
                   "SymbLayer_declare_parameter: formal param already declared\n");
  }
  SymbCache_new_parameter(self->cache, name, context, actual);
  add(self, name, C_PARAMETERS, "SymbLayer '%s': declared new parameter '%N'\n");
}

void SymbLayer_declare_function(SymbLayer_ptr self, node_ptr name, node_ptr context, SymbType_ptr type) {
  SymbCache_new_function(self->cache, name, context, type);
  add(self, name, C_FUNCTIONS, "SymbLayer '%s': declared new function '%N'\n");
}

// The caller can ask SymbLayer_can_declare_constant first, which looks at this layer alone: a
// constant may be present in several layers.
void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name) {
  SymbCache_new_constant(self->cache, name);
  add(self, name, C_CONSTANTS, "SymbLayer '%s': declared new constant '%N'\n");
}

// The variable keeps its position, so add is not called and the bookkeeping is moved over by hand.
// The state bound is left alone, as it may be higher than needed but not lower.
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer_ptr self, node_ptr name) {
  SymbCache_redeclare_state_as_frozen_var(self->cache, name);
  unsigned& frozen_end = self->kind_end[kind_bit(C_FROZEN)];
  // The variable may lie past the last frozen one. At position 5 with a frozen bound of 2, the
  // bound rises to 6; without this, a walk over frozen variables would stop before reaching it.
  // The maximum keeps a bound that is already higher.
  frozen_end = std::max(frozen_end, *self->slots.find(name) + 1);
  self->counters[C_STATE]--;
  self->counters[C_FROZEN]++;
  if (is_boolean(SymbCache_get_var_type(self->cache, name))) {
    self->counters[C_BOOL_STATE]--;
    self->counters[C_BOOL_FROZEN]++;
  }
  log_symbol(self, "SymbLayer '%s': redeclared state var '%N' as frozen var\n", name);
}

// ---- Removals -------------------------------------------------------------------------

void SymbLayer_remove_var(SymbLayer_ptr self, node_ptr name) {
  Counter counter, bool_counter;
  // The kind has to be read while the cache still knows the name, as it selects the counters to
  // lower.
  switch (SymbCache_get_symbol_type(self->cache, name)) {
    case STT_STATE_VAR:
      counter = C_STATE;
      bool_counter = C_BOOL_STATE;
      break;
    case STT_INPUT_VAR:
      counter = C_INPUT;
      bool_counter = C_BOOL_INPUT;
      break;
    case STT_FROZEN_VAR:
      counter = C_FROZEN;
      bool_counter = C_BOOL_FROZEN;
      break;
    default:
      error_unreachable_code();
  }
  self->counters[counter]--;
  // read before the cache destroys the type
  if (is_boolean(SymbCache_get_var_type(self->cache, name))) self->counters[bool_counter]--;
  SymbCache_remove_var(self->cache, name);
  drop(self, name, "SymbLayer '%s': removed variable '%N'\n");
}

void SymbLayer_remove_define(SymbLayer_ptr self, node_ptr name) {
  self->counters[C_DEFINES]--;
  SymbCache_remove_define(self->cache, name);
  drop(self, name, "SymbLayer '%s': removed define '%N'\n");
}

void SymbLayer_remove_function(SymbLayer_ptr self, node_ptr name) {
  self->counters[C_FUNCTIONS]--;
  SymbCache_remove_function(self->cache, name);
  drop(self, name, "SymbLayer '%s': removed function '%N'\n");
}

void SymbLayer_remove_variable_array(SymbLayer_ptr self, node_ptr name) {
  self->counters[C_VARIABLE_ARRAYS]--;
  SymbCache_remove_variable_array(self->cache, name);
  drop(self, name, "SymbLayer '%s': removed array '%N'\n");
}

void SymbLayer_remove_symbol(SymbLayer_ptr self, node_ptr name) {
  const SymbTableType kind = SymbCache_get_symbol_type(self->cache, name);
  // STT_VAR is tested as a mask covering the variable kinds, the others by equality. A kind that
  // matches no branch is left in place without an error.
  if ((kind & STT_VAR) != 0) {
    SymbLayer_remove_var(self, name);
  } else if (kind == STT_DEFINE) {
    SymbLayer_remove_define(self, name);
  } else if (kind == STT_FUNCTION) {
    SymbLayer_remove_function(self, name);
  } else if (kind == STT_VARIABLE_ARRAY) {
    SymbLayer_remove_variable_array(self, name);
  }
}

// ---- Counters and membership ------------------------------------------------------------

int SymbLayer_get_constants_num(SymbLayer_ptr self) { return self->counters[C_CONSTANTS]; }
int SymbLayer_get_state_vars_num(SymbLayer_ptr self) { return self->counters[C_STATE]; }
int SymbLayer_get_input_vars_num(SymbLayer_ptr self) { return self->counters[C_INPUT]; }
int SymbLayer_get_frozen_vars_num(SymbLayer_ptr self) { return self->counters[C_FROZEN]; }
int SymbLayer_get_bool_state_vars_num(SymbLayer_ptr self) { return self->counters[C_BOOL_STATE]; }
int SymbLayer_get_bool_input_vars_num(SymbLayer_ptr self) { return self->counters[C_BOOL_INPUT]; }
int SymbLayer_get_bool_frozen_vars_num(SymbLayer_ptr self) { return self->counters[C_BOOL_FROZEN]; }
int SymbLayer_get_defines_num(SymbLayer_ptr self) { return self->counters[C_DEFINES]; }
int SymbLayer_get_functions_num(SymbLayer_ptr self) { return self->counters[C_FUNCTIONS]; }
int SymbLayer_get_array_defines_num(SymbLayer_ptr self) { return self->counters[C_ARRAY_DEFINES]; }
int SymbLayer_get_variable_arrays_num(SymbLayer_ptr self) { return self->counters[C_VARIABLE_ARRAYS]; }
int SymbLayer_get_parameters_num(SymbLayer_ptr self) { return self->counters[C_PARAMETERS]; }
// Variable arrays and parameters are not included; they have counters of their own.
int SymbLayer_get_vars_num(SymbLayer_ptr self) {
  return self->counters[C_STATE] + self->counters[C_INPUT] + self->counters[C_FROZEN];
}
int SymbLayer_get_symbols_num(SymbLayer_ptr self) {
  int n = 0;
  // Stops before the C_BOOL_ counters, which would count boolean variables twice: two state
  // variables, one of them boolean, give 2 and not 3.
  for (int c = C_CONSTANTS; c <= C_PARAMETERS; ++c) n += self->counters[c];
  return n;
}

bool SymbLayer_is_symbol_in_layer(SymbLayer_ptr self, node_ptr name) { return self->slots.contains(name); }
bool SymbLayer_is_variable_in_layer(SymbLayer_ptr self, node_ptr name) {
  // Membership comes first, so the cache is asked just for names this layer holds.
  return SymbLayer_is_symbol_in_layer(self, name) && SymbCache_is_symbol_var(self->cache, name);
}

// ---- Iteration -------------------------------------------------------------------------------

static void seek(SymbLayer_ptr self, SymbLayerIter* iter, unsigned from) {
  // No name of the asked kinds lies past `end`: the walk stops there, at
  // the end of the order as a full walk would.
  unsigned end = 0;
  // The furthest bound among the asked kinds wins. With state variables ending at 4 and inputs at
  // 7, a mask of both walks up to 7. An empty mask gives 0, so the iterator is at its end at once.
  for (int bit = 0; bit < 9; ++bit) {
    if ((iter->mask >> bit & 1u) != 0) end = std::max(end, self->kind_end[bit]);
  }
  // Bits past the nine kinds have no bound recorded, so the whole order is walked.
  if ((iter->mask >> 9) != 0) end = self->index;
  end = std::min(end, self->index);
  for (iter->index = from; iter->index < end; ++iter->index) {
    node_ptr name = self->order[iter->index];
    if (name == Nil) continue;
    // The filter runs before the kind test, so it can be called with symbols of kinds outside the
    // mask and must cope with them.
    if (iter->filter != nullptr && !iter->filter(self, name, iter->arg)) continue;
    if ((SymbCache_get_symbol_type(self->cache, name) & iter->mask) != 0) return;
  }
  // The end is recognised by comparing with the layer's index and not with the bound. If the walk
  // stops at 4 in a layer of 10 positions, the iterator is set to 10; left at 4 it would seem to
  // stand on a valid symbol.
  iter->index = std::max(iter->index, self->index);
}

// Sets each field of the iterator, so it needs no preparation, and places it on the first match.
// The filter is cleared, so SymbLayer_iter_set_filter has to come after this call.
void SymbLayer_gen_iter(SymbLayer_ptr self, SymbLayerIter* iter, unsigned int mask) {
  iter->mask = mask;
  iter->filter = nullptr;
  iter->arg = nullptr;
  seek(self, iter, 0);
}

void SymbLayer_iter_next(SymbLayer_ptr self, SymbLayerIter* iter) {
  // At the end a further step changes nothing.
  if (iter->index >= self->index) return;
  seek(self, iter, iter->index + 1);
}

// Compares with the current length of the layer, so an iterator is meant for a layer that does not
// change during the walk.
bool SymbLayer_iter_is_end(SymbLayer_ptr self, const SymbLayerIter* iter) { return iter->index >= self->index; }

// To be called when SymbLayer_iter_is_end is false; the index is not tested here, and at the end
// it lies past the used part of order.
node_ptr SymbLayer_iter_get_symbol(SymbLayer_ptr self, const SymbLayerIter* iter) { return self->order[iter->index]; }

void SymbLayer_iter_set_filter(SymbLayer_ptr self, SymbLayerIter* iter, SymbLayerIterFilterFun filter, void* arg) {
  iter->filter = filter;
  iter->arg = arg;
  // Searches again from the current position, not the one after it: the symbol the iterator stands
  // on stays if the filter accepts it, and is otherwise skipped. Symbols already passed are not
  // visited again.
  if (iter->index < self->index) seek(self, iter, iter->index);
}

NodeList_ptr SymbLayer_iter_to_list(SymbLayer_ptr self, SymbLayerIter iter) {
  NodeList_ptr list = NodeList_create();
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter)) {
    NodeList_append(list, SymbLayer_iter_get_symbol(self, &iter));
  }
  return list;
}

Set_t SymbLayer_iter_to_set(SymbLayer_ptr self, SymbLayerIter iter) {
  Set_t set = Set_MakeEmpty();
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter)) {
    // The set comes back as the result, so it has to be assigned again on each step.
    set = Set_AddMember(set, SymbLayer_iter_get_symbol(self, &iter));
  }
  return set;
}

// Walks the symbols one by one and so respects mask and filter, unlike the counters, which answer
// at once for a whole kind.
unsigned int SymbLayer_iter_count(SymbLayer_ptr self, SymbLayerIter iter) {
  unsigned int n = 0;
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter)) ++n;
  return n;
}

// Works from the layer's cache and ignores the filter argument, unlike the two filters below,
// which need the table there.
bool SymbLayer_iter_filter_out_var_array_elems(SymbLayer_ptr self, node_ptr symbol, void*) {
  return !SymbCache_is_symbol_array_var_element(self->cache, symbol);
}

bool SymbLayerIterFilterFun_skip_var_array_elems(SymbLayer_ptr, node_ptr symbol, void* table) {
  // The layer filter's argument is used up by the table, so the table's filter gets a null
  // argument of its own.
  return SymbTableIterFilterFun_skip_var_array_elems(static_cast<SymbTable_ptr>(table), symbol, nullptr);
}

bool SymbLayerIterFilterFun_take_bool_vars(SymbLayer_ptr, node_ptr symbol, void* table) {
  return SymbTableIterFilterFun_take_bool_vars(static_cast<SymbTable_ptr>(table), symbol, nullptr);
}
