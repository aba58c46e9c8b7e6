// The symbol cache: one record per declared symbol, the declaration-order
// array the iterators walk, the counters per kind and type class, and the
// symbol triggers.
#include "checker/core/compile/symb_table/SymbCache.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAddressHash.h"
#include "kit/Assert.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "kit/HugePages.h"

namespace {

// Record blocks double from the first to the last size: most tables (one
// per component of a specification, and its copies) hold a few symbols.
constexpr int FIRST_BLOCK_RECORDS = 4;
constexpr int RECORDS_PER_BLOCK = 1024;
constexpr unsigned INITIAL_CAPACITY = 8;
// Blocks of a huge page once this many blocks are held (about 64,000 records).
constexpr std::size_t LARGE_BLOCKS_FROM = 72;

// What the maker of a define's body said of it (zero as declared).
struct DefineMarks {
  // 1: neither the body nor its flattened body holds a next operator
  // (SymbCache_mark_define_no_next).
  std::uint8_t no_next;
  std::uint8_t unused;
  // The flattened body was kept by its maker in this round of the
  // flattener's definitions (SymbCache_keep_define_flatten_body); 0: none.
  std::uint16_t kept_round;
};
static_assert(sizeof(DefineMarks) == sizeof(int), "the marks share the constants' count");

// 48 bytes: a table of a circuit holds one per gate.
struct Record {
  SymbType_ptr type;  // variables, variable arrays, functions
  node_ptr context;   // defines, array defines, parameters, functions
  node_ptr body;      // define bodies, actual parameters
  union {
    node_ptr flatten_body;  // in use: null until first requested
    Record* next_free;      // given back: the next record of the free list
  };
  SymbTableType kind;
  // Variable arrays declared folded: the kind each element stands for
  // (STT_NONE when the elements are declared one by one).
  SymbTableType folded;
  union {
    int refs;           // constants
    DefineMarks marks;  // defines
  };
  unsigned slot;
};
static_assert(sizeof(Record) == 48, "symbol records are 48 bytes");

// A removed name keeps this marker so that declaring it again is seen as a
// redeclaration.
Record* const REMOVED = reinterpret_cast<Record*>(1);

struct Trigger {
  SymbTableTriggerFun fun;
  void* arg;
  bool must_free;
};

int kind_index(SymbTableType kind) {
  switch (kind) {
    case STT_CONSTANT:
      return 0;
    case STT_STATE_VAR:
      return 1;
    case STT_INPUT_VAR:
      return 2;
    case STT_FROZEN_VAR:
      return 3;
    case STT_DEFINE:
      return 4;
    case STT_ARRAY_DEFINE:
      return 5;
    case STT_PARAMETER:
      return 6;
    case STT_FUNCTION:
      return 7;
    case STT_VARIABLE_ARRAY:
      return 8;
    default:
      error_unreachable_code();
  }
}

// The records by name, each beside its kind, as every question on a
// symbol starts with this look-up (several per gate of a circuit of a
// million). Names are never taken out (a removed one keeps REMOVED).
struct NameEntry {
  Record* record = nullptr;
  SymbTableType kind = STT_NONE;  // the record's, for the questions on kinds alone
};
using NameTable = NodeSlotMap<NameEntry>;

void check_action(SymbTableTriggerAction action) {
  if (action != ST_TRIGGER_SYMBOL_ADD && action != ST_TRIGGER_SYMBOL_REMOVE && action != ST_TRIGGER_SYMBOL_REDECLARE) {
    error_unreachable_code_msg("Invalid trigger action");
  }
}

}  // namespace

struct SymbCache_TAG {
  MarvoEnv_ptr env;
  SymbTable_ptr table;
  NameTable symbols;
  Record* free_list = nullptr;  // records given back
  std::vector<Record*> blocks;
  // The records of the newest block not handed out yet, in order: a block
  // is written only as far as it is used.
  Record* unused = nullptr;
  int unused_count = 0;
  node_ptr* order = nullptr;  // declaration order, null holes for removed names
  unsigned capacity = 0;
  unsigned index = 0;  // slots used, holes included
  unsigned holes = 0;
  int counters[9] = {0};
  // The round of the flattener's definitions: a flattened body kept by its
  // maker in an earlier round (before the flattener's cache was emptied)
  // is not the flattener's any more. Never 0.
  std::uint16_t kept_round = 1;
  int enum_vars = 0, infinite_precision_vars = 0, continuous_vars = 0;
  std::vector<Trigger>* triggers[3] = {nullptr, nullptr, nullptr};
  // The answer about an element of a folded array, rebuilt at each look-up.
  Record element{};
  // See SymbCache_is_self_resolved (the values are unused).
  NodeSlotMap<char> self_resolved;
};

namespace {

Record* lookup(SymbCache_ptr self, node_ptr name) {
  NameEntry* slot = self->symbols.find(name);
  if (slot == nullptr || slot->record == REMOVED) return nullptr;
  return slot->record;
}

// The declared record of name or, for an element within the bounds of a
// folded array, a record that answers for it: such elements are never
// declared one by one, so that an array of a million elements costs one
// symbol. Only the queries see these records.
Record* find(SymbCache_ptr self, node_ptr name) {
  Record* r = lookup(self, name);
  if (r != nullptr || name == Nil || node_get_type(name) != ARRAY || cdr(name) == Nil ||
      node_get_type(cdr(name)) != NUMBER) {
    return r;
  }
  const Record* array = find(self, car(name));
  if (array == nullptr || array->kind != STT_VARIABLE_ARRAY || array->folded == STT_NONE) return nullptr;
  const int index = node_get_int(cdr(name));
  if (index < SymbType_get_array_lower_bound(array->type) || index > SymbType_get_array_upper_bound(array->type)) {
    return nullptr;
  }
  SymbType_ptr element = SymbType_get_array_subtype(array->type);
  const SymbTableType folded = array->folded;
  self->element = Record{};
  self->element.kind = SymbType_is_array(element) ? STT_VARIABLE_ARRAY : folded;
  self->element.type = element;
  self->element.folded = folded;
  return &self->element;
}

Record* take_record(SymbCache_ptr self) {
  if (self->free_list != nullptr) {
    Record* r = self->free_list;
    self->free_list = r->next_free;
    r->next_free = nullptr;
    return r;
  }
  if (self->unused_count == 0) {
    const std::size_t doublings = std::min<std::size_t>(self->blocks.size(), 8);
    int records = std::min(FIRST_BLOCK_RECORDS << doublings, RECORDS_PER_BLOCK);
    // A table of a large model (a circuit's gates) takes huge pages.
    if (self->blocks.size() >= LARGE_BLOCKS_FROM) records = int(teld::kHugePageBytes / sizeof(Record));
    self->unused = static_cast<Record*>(teld::alloc_large(sizeof(Record) * records));
    if (self->unused == nullptr) self->unused = static_cast<Record*>(MMalloc(sizeof(Record) * records));
    self->unused_count = records;
    self->blocks.push_back(self->unused);
  }
  Record* r = self->unused++;
  --self->unused_count;
  std::memset(static_cast<void*>(r), 0, sizeof(Record));
  return r;
}

void give_back(SymbCache_ptr self, Record* r) {
  std::memset(static_cast<void*>(r), 0, sizeof(Record));
  r->next_free = self->free_list;
  self->free_list = r;
}

// Whether a trigger ran.
bool run_triggers(SymbCache_ptr self, SymbTableTriggerAction action, node_ptr name, const char* what) {
  if (self->triggers[action] == nullptr) return false;
  if (node_env_verbose_level(self->env) > 4) {
    Logger_nlog(MarvoEnv_get_logger(self->env), MarvoEnv_get_wff_printer(self->env),
                "SymbCache: Calling %s symbol triggers for symbol '%N'\n", what, name);
  }
  bool ran = false;
  // By position in the live list: a trigger may add or remove triggers, and
  // an entry removed meanwhile (with its argument) is never called.
  for (size_t i = 0; self->triggers[action] != nullptr && i < self->triggers[action]->size(); ++i) {
    const Trigger t = (*self->triggers[action])[i];
    t.fun(self->table, name, action, t.arg);
    ran = true;
  }
  return ran;
}

// The type-class counters a variable's type moves.
void count_type(SymbCache_ptr self, SymbType_ptr type, int delta) {
  if (SymbType_is_enum(type)) {
    self->enum_vars += delta;
  } else if (SymbType_is_infinite_precision(type)) {
    self->infinite_precision_vars += delta;
    if (SymbType_is_continuous(type)) self->continuous_vars += delta;
  }
}

bool has_type_class(SymbTableType kind) { return (kind & (STT_VAR | STT_VARIABLE_ARRAY)) != 0; }

// Whether a trigger ran.
bool declare(SymbCache_ptr self, node_ptr name, SymbTableType kind, SymbType_ptr type, node_ptr context,
             node_ptr body) {
  // Everything that allocates comes first: running out of memory (which
  // ends the command) then leaves the cache as it was, and the tables can
  // still be taken down.
  if (self->index == self->capacity) {
    self->order = static_cast<node_ptr*>(MMrealloc(self->order, sizeof(node_ptr) * self->capacity * 2));
    self->capacity *= 2;
  }
  Record* r = take_record(self);
  NameEntry* slot = nullptr;
  try {
    slot = &self->symbols[name];
  } catch (...) {
    give_back(self, r);
    throw;
  }
  r->kind = kind;
  r->type = type;
  r->context = context;
  r->body = body;
  r->refs = kind == STT_CONSTANT ? 1 : 0;
  NameEntry& entry = *slot;
  const bool redeclared = entry.record == REMOVED;
  entry.record = r;
  entry.kind = kind;
  self->order[self->index] = name;
  r->slot = self->index++;
  self->counters[kind_index(kind)]++;
  if (has_type_class(kind)) count_type(self, type, 1);
  bool ran = run_triggers(self, ST_TRIGGER_SYMBOL_ADD, name, "add");
  if (redeclared) ran = run_triggers(self, ST_TRIGGER_SYMBOL_REDECLARE, name, "redeclare") || ran;
  return ran;
}

// Halves the order array when more than three quarters of it are holes,
// keeping the survivors in order.
void shrink(SymbCache_ptr self) {
  if (self->capacity <= INITIAL_CAPACITY || (double)self->holes / self->capacity <= 0.75) return;
  const unsigned capacity = self->capacity / 2;
  node_ptr* order = static_cast<node_ptr*>(MMalloc(sizeof(node_ptr) * capacity));
  unsigned n = 0;
  for (unsigned i = 0; i < self->index; ++i) {
    node_ptr name = self->order[i];
    if (name == Nil) continue;
    order[n] = name;
    self->symbols[name].record->slot = n++;
  }
  MMfree(self->order);
  self->order = order;
  self->capacity = capacity;
  self->index = n;
  self->holes = 0;
}

void remove_one(SymbCache_ptr self, node_ptr name) {
  if (lookup(self, name) == nullptr) return;
  run_triggers(self, ST_TRIGGER_SYMBOL_REMOVE, name, "remove");
  Record* r = lookup(self, name);  // looked up again: the triggers ran
  const SymbTableType kind = r->kind;
  if (kind == STT_CONSTANT && --r->refs > 0) return;
  self->counters[kind_index(kind)]--;
  if (has_type_class(kind)) count_type(self, r->type, -1);
  if (r->type != nullptr) SymbType_destroy(r->type);
  self->symbols[name].record = REMOVED;
  self->order[r->slot] = Nil;
  self->holes++;
  give_back(self, r);
}

}  // namespace

SymbCache_ptr SymbCache_create(SymbTable_ptr table, MarvoEnv_ptr env) {
  SymbCache_ptr self = new SymbCache_TAG();
  self->env = env;
  self->table = table;
  self->capacity = INITIAL_CAPACITY;
  self->order = static_cast<node_ptr*>(MMalloc(sizeof(node_ptr) * self->capacity));
  return self;
}

void SymbCache_destroy(SymbCache_ptr self) {
  // Only variables, variable arrays and functions have a type: the kind
  // beside each name spares a read of the other records (a circuit's
  // defines).
  self->symbols.for_each([](node_ptr, NameEntry& entry) {
    if (entry.record == REMOVED || (entry.kind & (STT_VAR | STT_VARIABLE_ARRAY | STT_FUNCTION)) == 0) return;
    if (entry.record->type != nullptr) SymbType_destroy(entry.record->type);
  });
  for (Record* block : self->blocks) MMfree(block);
  MMfree(self->order);
  for (auto* list : self->triggers) {
    if (list == nullptr) continue;
    for (Trigger& t : *list) {
      if (t.must_free) MMfree(t.arg);
    }
    delete list;
  }
  delete self;
}

MarvoEnv_ptr SymbCache_get_environment(SymbCache_ptr self) { return self->env; }

// ---- Declarations ------------------------------------------------------------------

void SymbCache_new_state_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  declare(self, name, STT_STATE_VAR, type, Nil, Nil);
}
void SymbCache_new_input_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  declare(self, name, STT_INPUT_VAR, type, Nil, Nil);
}
void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  declare(self, name, STT_FROZEN_VAR, type, Nil, Nil);
}
void SymbCache_new_variable_array(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  declare(self, name, STT_VARIABLE_ARRAY, type, Nil, Nil);
}
void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body) {
  declare(self, name, STT_DEFINE, nullptr, context, body);
}
bool SymbCache_new_define_ran_triggers(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body) {
  return declare(self, name, STT_DEFINE, nullptr, context, body);
}
void SymbCache_new_array_define(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body) {
  declare(self, name, STT_ARRAY_DEFINE, nullptr, context, body);
}
void SymbCache_new_parameter(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr actual) {
  // The names below a parameter resolve through its actual from now on.
  if (self->self_resolved.contains(name)) self->self_resolved = NodeSlotMap<char>();
  declare(self, name, STT_PARAMETER, nullptr, context, actual);
}

bool SymbCache_is_self_resolved(SymbCache_ptr self, node_ptr name) {
  return name != Nil && self->self_resolved.contains(name);
}

void SymbCache_note_self_resolved(SymbCache_ptr self, node_ptr name) {
  TELD_ASSERT(name != Nil && node_get_type(name) == DOT && node_is_found(name));
  TELD_ASSERT(car(name) == Nil || self->self_resolved.contains(car(name)));
  self->self_resolved[name] = 1;
}
void SymbCache_new_function(SymbCache_ptr self, node_ptr name, node_ptr context, SymbType_ptr type) {
  declare(self, name, STT_FUNCTION, type, context, Nil);
}
void SymbCache_new_constant(SymbCache_ptr self, node_ptr name) {
  Record* r = lookup(self, name);
  if (r != nullptr) {
    r->refs++;
    return;
  }
  declare(self, name, STT_CONSTANT, nullptr, Nil, Nil);
}

void SymbCache_fold_variable_array(SymbCache_ptr self, node_ptr name, SymbTableType element_kind) {
  lookup(self, name)->folded = element_kind;
}

SymbTableType SymbCache_get_folded_element_kind(SymbCache_ptr self, node_ptr name) {
  const Record* r = find(self, name);
  return r == nullptr || r->kind != STT_VARIABLE_ARRAY ? STT_NONE : r->folded;
}

void SymbCache_redeclare_state_as_frozen_var(SymbCache_ptr self, node_ptr name) {
  Record* r = lookup(self, name);
  r->kind = STT_FROZEN_VAR;
  self->symbols.find(name)->kind = STT_FROZEN_VAR;
  self->counters[kind_index(STT_FROZEN_VAR)]++;
  self->counters[kind_index(STT_STATE_VAR)]--;
}

// ---- Removals ---------------------------------------------------------------------------

void SymbCache_remove_var(SymbCache_ptr self, node_ptr name) {
  remove_one(self, name);
  shrink(self);
}
void SymbCache_remove_define(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }
void SymbCache_remove_function(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }
void SymbCache_remove_parameter(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }
void SymbCache_remove_variable_array(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }
void SymbCache_remove_constant(SymbCache_ptr self, node_ptr name) { SymbCache_remove_var(self, name); }

void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr* names, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    if (names[i] != Nil) remove_one(self, names[i]);
  }
  shrink(self);
}

// ---- Getters -------------------------------------------------------------------------------

SymbType_ptr SymbCache_get_var_type(SymbCache_ptr self, node_ptr name) { return find(self, name)->type; }
SymbType_ptr SymbCache_get_variable_array_type(SymbCache_ptr self, node_ptr name) { return find(self, name)->type; }
SymbType_ptr SymbCache_get_function_type(SymbCache_ptr self, node_ptr name) { return find(self, name)->type; }
node_ptr SymbCache_get_define_body(SymbCache_ptr self, node_ptr name) { return find(self, name)->body; }
node_ptr SymbCache_get_array_define_body(SymbCache_ptr self, node_ptr name) { return find(self, name)->body; }
node_ptr SymbCache_get_define_context(SymbCache_ptr self, node_ptr name) { return find(self, name)->context; }
node_ptr SymbCache_get_array_define_context(SymbCache_ptr self, node_ptr name) { return find(self, name)->context; }
node_ptr SymbCache_get_function_context(SymbCache_ptr self, node_ptr name) { return find(self, name)->context; }
node_ptr SymbCache_get_actual_parameter(SymbCache_ptr self, node_ptr name) { return find(self, name)->body; }
node_ptr SymbCache_get_actual_parameter_context(SymbCache_ptr self, node_ptr name) { return find(self, name)->context; }

node_ptr SymbCache_get_define_flatten_body(SymbCache_ptr self, node_ptr name) {
  Record* r = lookup(self, name);
  if (r->flatten_body == Nil) {
    node_ptr flat = Compile_FlattenDefineBody(self->table, name, r->body, r->context);
    r = lookup(self, name);  // flattening may have declared or removed symbols
    if (r != nullptr) r->flatten_body = flat;
    return flat;
  }
  return r->flatten_body;
}

void SymbCache_reserve(SymbCache_ptr self, unsigned count) {
  self->symbols.reserve(self->symbols.size() + count);
  SymbCache_reserve_order(&self->order, &self->capacity, self->index, count);
  // The records of a large model in one block of huge pages from the first:
  // the doubling blocks would take their first 64,000 in 4 KB pages, a
  // page fault each 85 records.
  const std::size_t wanted = count;
  if (wanted * sizeof(Record) < teld::kHugePageBytes || wanted > INT_MAX || std::size_t(self->unused_count) >= wanted) {
    return;
  }
  auto* block = static_cast<Record*>(teld::alloc_large(sizeof(Record) * wanted));
  if (block == nullptr) return;  // the blocks come one by one as before
  self->blocks.push_back(block);
  self->unused = block;
  self->unused_count = int(wanted);
}

void SymbCache_reserve_order(node_ptr** order, unsigned* capacity, unsigned used, unsigned count) {
  unsigned room = std::max(*capacity, 1u);
  while (room < used + count) room *= 2;
  if (room == *capacity) return;
  *capacity = room;
  *order = static_cast<node_ptr*>(MMrealloc(*order, sizeof(node_ptr) * room));
}

void SymbCache_set_define_flatten_body(SymbCache_ptr self, node_ptr name, node_ptr flat) {
  if (Record* r = lookup(self, name)) r->flatten_body = flat;
}

void SymbCache_mark_define_no_next(SymbCache_ptr self, node_ptr name) {
  Record* r = lookup(self, name);
  if (r != nullptr && r->kind == STT_DEFINE) r->marks.no_next = 1;
}

bool SymbCache_define_holds_no_next(SymbCache_ptr self, node_ptr name) {
  const NameEntry* slot = self->symbols.find(name);
  return slot != nullptr && slot->kind == STT_DEFINE && slot->record != REMOVED && slot->record->marks.no_next != 0;
}

void SymbCache_keep_define_flatten_body(SymbCache_ptr self, node_ptr name, node_ptr flat) {
  Record* r = lookup(self, name);
  if (r == nullptr || r->kind != STT_DEFINE) return;
  r->flatten_body = flat;
  r->marks.kept_round = self->kept_round;
}

node_ptr SymbCache_get_kept_define_flatten_body(SymbCache_ptr self, node_ptr name) {
  const NameEntry* slot = self->symbols.find(name);
  if (slot == nullptr || slot->kind != STT_DEFINE || slot->record == REMOVED) return Nil;
  const Record* r = slot->record;
  return r->marks.kept_round == self->kept_round ? r->flatten_body : Nil;
}

void SymbCache_forget_kept_define_flatten_body(SymbCache_ptr self, node_ptr name) {
  Record* r = lookup(self, name);
  if (r != nullptr && r->kind == STT_DEFINE) r->marks.kept_round = 0;
}

void SymbCache_forget_kept_flatten_bodies(SymbCache_ptr self) {
  if (self->kept_round < UINT16_MAX) {
    ++self->kept_round;
    return;
  }
  // Rounds are counted in the records' 16 bits: before one comes again,
  // every mark goes.
  self->symbols.for_each([](node_ptr, NameEntry& entry) {
    if (entry.record != REMOVED && entry.kind == STT_DEFINE) entry.record->marks.kept_round = 0;
  });
  self->kept_round = 1;
}

node_ptr SymbCache_get_flatten_actual_parameter(SymbCache_ptr self, node_ptr name) {
  Record* r = lookup(self, name);
  if (r->flatten_body == Nil) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
    r->flatten_body = NodeMgr_find_node(nodes, CONTEXT, r->context, r->body);
  }
  return r->flatten_body;
}

SymbTableType SymbCache_get_symbol_type(SymbCache_ptr self, node_ptr name) {
  // The slot answers for a declared name without a visit to its record.
  const NameEntry* slot = self->symbols.find(name);
  if (slot != nullptr && slot->record != REMOVED) return slot->kind;
  const Record* r = find(self, name);
  return r == nullptr ? STT_NONE : r->kind;
}

// ---- Predicates ------------------------------------------------------------------------------

static bool is_kind(SymbCache_ptr self, node_ptr name, unsigned mask) {
  return (SymbCache_get_symbol_type(self, name) & mask) != 0;
}

bool SymbCache_is_symbol_state_var(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_STATE_VAR); }
bool SymbCache_is_symbol_frozen_var(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_FROZEN_VAR); }
bool SymbCache_is_symbol_state_frozen_var(SymbCache_ptr self, node_ptr n) {
  return is_kind(self, n, STT_STATE_FROZEN_VAR);
}
bool SymbCache_is_symbol_input_var(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_INPUT_VAR); }
bool SymbCache_is_symbol_var(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_VAR); }
// Asked of every name resolved: a table without constants answers at once.
bool SymbCache_is_symbol_constant(SymbCache_ptr self, node_ptr n) {
  return self->counters[kind_index(STT_CONSTANT)] != 0 && is_kind(self, n, STT_CONSTANT);
}
bool SymbCache_is_symbol_define(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_DEFINE); }
bool SymbCache_is_symbol_array_define(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_ARRAY_DEFINE); }
bool SymbCache_is_symbol_parameter(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_PARAMETER); }
bool SymbCache_is_symbol_function(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_FUNCTION); }
bool SymbCache_is_symbol_variable_array(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_VARIABLE_ARRAY); }
bool SymbCache_is_symbol_declared(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_ALL); }

static bool list_has(SymbCache_ptr self, NodeList_ptr names, bool (*pred)(SymbCache_ptr, node_ptr)) {
  for (ListIter it = NodeList_get_first_iter(names); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    if (pred(self, static_cast<node_ptr>(NodeList_get_elem_at(names, it)))) return true;
  }
  return false;
}
bool SymbCache_list_contains_input_var(SymbCache_ptr self, NodeList_ptr names) {
  return list_has(self, names, SymbCache_is_symbol_input_var);
}
bool SymbCache_list_contains_state_frozen_var(SymbCache_ptr self, NodeList_ptr names) {
  return list_has(self, names, SymbCache_is_symbol_state_frozen_var);
}
bool SymbCache_list_contains_undef_var(SymbCache_ptr self, NodeList_ptr names) {
  return list_has(self, names, [](SymbCache_ptr c, node_ptr n) { return !SymbCache_is_symbol_declared(c, n); });
}

bool SymbCache_is_symbol_array_var_element(SymbCache_ptr self, node_ptr name) {
  while (name != Nil && node_get_type(name) == ARRAY && cdr(name) != Nil && node_get_type(cdr(name)) == NUMBER) {
    node_ptr array = car(name);
    if (SymbCache_is_symbol_variable_array(self, array)) {
      SymbType_ptr type = SymbCache_get_variable_array_type(self, array);
      const int index = node_get_int(cdr(name));
      return index >= SymbType_get_array_lower_bound(type) && index <= SymbType_get_array_upper_bound(type);
    }
    name = array;
  }
  return false;
}

// ---- Counters ----------------------------------------------------------------------------------

int SymbCache_get_constants_num(SymbCache_ptr self) { return self->counters[kind_index(STT_CONSTANT)]; }
int SymbCache_get_state_vars_num(SymbCache_ptr self) { return self->counters[1]; }
int SymbCache_get_input_vars_num(SymbCache_ptr self) { return self->counters[2]; }
int SymbCache_get_frozen_vars_num(SymbCache_ptr self) { return self->counters[3]; }
int SymbCache_get_defines_num(SymbCache_ptr self) { return self->counters[4]; }
int SymbCache_get_array_defines_num(SymbCache_ptr self) { return self->counters[5]; }
int SymbCache_get_parameters_num(SymbCache_ptr self) { return self->counters[6]; }
int SymbCache_get_functions_num(SymbCache_ptr self) { return self->counters[7]; }
int SymbCache_get_variable_arrays_num(SymbCache_ptr self) { return self->counters[8]; }
int SymbCache_get_symbols_num(SymbCache_ptr self) {
  int n = 0;
  for (int c : self->counters) n += c;
  return n;
}
int SymbCache_get_enum_vars_num(SymbCache_ptr self) { return self->enum_vars; }
int SymbCache_get_infinite_precision_vars_num(SymbCache_ptr self) { return self->infinite_precision_vars; }
int SymbCache_get_continuous_vars_num(SymbCache_ptr self) { return self->continuous_vars; }

// ---- Iteration ------------------------------------------------------------------------------------

static bool in_mask(SymbCache_ptr self, const SymbTableIter* iter, node_ptr name) {
  return (SymbCache_get_symbol_type(self, name) & iter->mask) != 0;
}

// From slot `from` on, the first name the filter (if any) and the mask take.
static void seek(SymbCache_ptr self, SymbTableIter* iter, unsigned from) {
  for (iter->index = from; iter->index < self->index; ++iter->index) {
    node_ptr name = self->order[iter->index];
    if (name == Nil) continue;
    if (iter->filter != nullptr && !iter->filter(iter->st, name, iter->arg)) continue;
    if (in_mask(self, iter, name)) return;
  }
}

void SymbCache_gen_iter(SymbCache_ptr self, SymbTableIter* iter, unsigned int mask) {
  iter->mask = mask;
  iter->filter = nullptr;
  iter->st = nullptr;
  iter->arg = nullptr;
  seek(self, iter, 0);
}

void SymbCache_next_iter(SymbCache_ptr self, SymbTableIter* iter) {
  if (iter->index >= self->index) return;  // stays at the end
  seek(self, iter, iter->index + 1);
}

bool SymbCache_is_iter_end(SymbCache_ptr self, const SymbTableIter* iter) { return iter->index >= self->index; }

node_ptr SymbCache_iter_get_symbol(SymbCache_ptr self, const SymbTableIter* iter) { return self->order[iter->index]; }

void SymbCache_iter_set_filter(SymbCache_ptr self, SymbTableIter* iter, SymbTableIterFilterFun filter, void* arg) {
  iter->filter = filter;
  iter->arg = arg;
  if (iter->index < self->index) seek(self, iter, iter->index);
}

// ---- Triggers ------------------------------------------------------------------------------------------

void SymbCache_add_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger, SymbTableTriggerAction action, void* arg,
                           bool must_free_arg) {
  check_action(action);
  if (self->triggers[action] == nullptr) self->triggers[action] = new std::vector<Trigger>();
  self->triggers[action]->push_back(Trigger{trigger, arg, must_free_arg});
}

void SymbCache_remove_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger, SymbTableTriggerAction action) {
  check_action(action);
  std::vector<Trigger>* list = self->triggers[action];
  if (list == nullptr) return;
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->fun == trigger) {
      if (it->must_free) MMfree(it->arg);
      list->erase(it);
      break;
    }
  }
  if (list->empty()) {
    delete list;
    self->triggers[action] = nullptr;
  }
}
