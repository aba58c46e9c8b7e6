// The dependency master, the walker base, the per-table cache and the
// definition rule shared by every dependency walker; the package set-up.
#include "checker/core/compile/dependency/FormulaDependency.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/st.h"
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency_private.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/opt/opt.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

MarvoEnv_ptr env_of(const void* object) { return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(object))); }

bool is_marker(Set_t value) { return value == FORMULA_DEPENDENCY_EMPTY_SET || value == FORMULA_DEPENDENCY_IN_PROGRESS; }

// Gives up the share a cache entry holds of its value (none for a marker).
void release_stored(void* stored) {
  Set_t set = static_cast<Set_t>(stored);
  if (set != nullptr && !is_marker(set)) Set_ReleaseSet(set);
}

// The keys of a cache are carved from blocks of its own, so that the
// teardown of a large model's cache frees a block per few hundred keys,
// not every key. A key is a tuple followed by its block; a block counts
// its keys not yet released, plus one while new keys are carved from it,
// and goes when that count falls to zero, whichever cache released last.
struct KeyBlock;

struct PooledKey {
  Tuple5_TAG key;  // first, so that the table's key is the record
  KeyBlock* block;
};

struct KeyBlock {
  size_t live;      // keys handed out and not released, plus one while current
  size_t used;      // keys carved so far
  size_t capacity;  // room for keys after the header
};

PooledKey* keys_of(KeyBlock* block) { return reinterpret_cast<PooledKey*>(block + 1); }

constexpr size_t kFirstBlockKeys = 16;
constexpr size_t kMostBlockKeys = 512;

void drop_block(KeyBlock* block) {
  TELD_ASSERT(block->live > 0);
  if (--block->live == 0) MMfree(block);
}

void release_key(Tuple5_ptr key) { drop_block(reinterpret_cast<PooledKey*>(key)->block); }

// The cache's entry for its current block: a key no walk makes (its
// expression is no node), the block as its value.
const char kBlockTag = 0;
const Tuple5_TAG kBlockKey = {const_cast<char*>(&kBlockTag), nullptr, nullptr, nullptr, nullptr, true};

bool is_block_key(const void* key) { return key == &kBlockKey; }

// The slot of the cache's entry for its current block (made empty when
// missing); null when no memory is left.
void** block_slot(hash_ptr cache) {
  void** slot = nullptr;
  if (st_find_or_add(cache, const_cast<Tuple5_TAG*>(&kBlockKey), &slot) < 0) return nullptr;
  return slot;
}

// The same for a walk of MASTER: the query under way keeps the slot of its
// cache (entries never move and no walk removes symbols, so the slot
// stays the entry's while the query runs), sparing a probe per key.
void** block_slot(FormulaDependency_ptr master, hash_ptr cache) {
  if (master != nullptr && master->query_cache == cache && master->query_block != nullptr) return master->query_block;
  return block_slot(cache);
}

// A frozen copy of KEY from the block in BLOCK_SLOT (a new block when it
// is full); null when no memory is left.
Tuple5_ptr pooled_copy(void** slot, const Tuple5_TAG* key) {
  KeyBlock* block = static_cast<KeyBlock*>(*slot);
  if (block == nullptr || block->used == block->capacity) {
    const size_t capacity = block == nullptr ? kFirstBlockKeys : std::min(2 * block->capacity, kMostBlockKeys);
    auto* fresh = static_cast<KeyBlock*>(MMalloc(sizeof(KeyBlock) + capacity * sizeof(PooledKey)));
    if (fresh == nullptr) return nullptr;
    fresh->live = 1;
    fresh->used = 0;
    fresh->capacity = capacity;
    if (block != nullptr) drop_block(block);
    *slot = block = fresh;
  }
  PooledKey* copy = &keys_of(block)[block->used++];
  ++block->live;
  copy->block = block;
  copy->key = *key;
  copy->key.frozen = true;
  return &copy->key;
}

// Gives back the copy just carved (no key was carved after it), its room
// reused by the next.
void unwind_copy(Tuple5_ptr key) {
  PooledKey* copy = reinterpret_cast<PooledKey*>(key);
  KeyBlock* block = copy->block;
  if (block->used > 0 && &keys_of(block)[block->used - 1] == copy) --block->used;
  drop_block(block);
}

assoc_retval destroy_entry(void* key, void* value, void*) {
  if (is_block_key(key)) {
    // Null when the cache's first block could not be allocated (a report of
    // running out of memory leaves the entry made for it).
    if (value != nullptr) drop_block(static_cast<KeyBlock*>(value));
  } else {
    release_key(static_cast<Tuple5_ptr>(key));
    release_stored(value);
  }
  return ASSOC_DELETE;
}

// A cached value as a result: the empty marker gives the empty set, a set a
// shared reference.
Set_t from_cache(Set_t value) { return value == FORMULA_DEPENDENCY_EMPTY_SET ? Set_MakeEmpty() : Set_Copy(value); }

// The look-up shared by the master and the recursion entry: true with the
// result when the cache answers; a DEFINE being expanded is a circularity.
bool cached(MarvoEnv_ptr env, hash_ptr cache, node_ptr expr, node_ptr context, unsigned int filter, bool preserve,
            int time, Set_t* result) {
  Tuple5_TAG key;
  formula_dependency_mk_hash_key(expr, context, filter, preserve, time, &key);
  Set_t value = formula_dependency_lookup_hash(cache, &key);
  if (value == nullptr) return false;
  if (value == FORMULA_DEPENDENCY_IN_PROGRESS) ErrorMgr_error_circular(MarvoEnv_get_error_mgr(env), expr);
  *result = from_cache(value);
  return true;
}

FormulaDependency_ptr master_of(MarvoEnv_ptr env) {
  return FORMULA_DEPENDENCY(MarvoEnv_get_value(env, ENV_DEPENDENCY));
}

// Starts loading the operands of a node whose operands are nodes, while
// its own look-up runs: a walk meets most nodes once, so each is a miss of
// the cache and its operands are what it reads next.
void prefetch_operands(node_ptr expr) {
  if (expr == Nil || expr == NODE_NO_VALUE || node_is_leaf(expr) || node_get_type(expr) == ATOM) return;
  __builtin_prefetch(car(expr));
  __builtin_prefetch(cdr(expr));
}

bool is_plain_core(DependencyBase_ptr walker) { return walker->get_dependencies == dependency_core_get_dependencies; }

// The core walker that answers BODY in the master's dispatch, when it is
// the plain core and BODY is no name (whose key could be a DEFINE's, in
// progress) nor the null node: null otherwise.
DependencyBase_ptr plain_core_for(FormulaDependency_ptr master, node_ptr body, unsigned int filter) {
  if (body == Nil || body == NODE_NO_VALUE || filter == 0) return nullptr;
  const int kind = node_get_type(body);
  if (kind == ATOM || kind == DOT || kind == ARRAY) return nullptr;
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(master))) {
    if (!NodeWalker_can_handle(w, body)) continue;
    DependencyBase_ptr walker = DEPENDENCY_BASE(w);
    return is_plain_core(walker) ? walker : nullptr;
  }
  return nullptr;
}

// EXPR without the unary operators of the plain core SELF around it: such
// an operator depends on exactly what its operand does, so the walk asks
// the operand at once, and the operator gets no entry of its own (its
// look-up would cost what the operand's costs, and its entry would only
// hold a second reference to the operand's set).
node_ptr past_operators(DependencyBase_ptr self, node_ptr expr, unsigned int filter) {
  if (filter == 0 || !is_plain_core(self)) return expr;
  while (expr != Nil && expr != NODE_NO_VALUE && NodeWalker_can_handle(NODE_WALKER(self), expr) &&
         dependency_core_reads_left_operand_only(node_get_type(expr))) {
    expr = car(expr);
  }
  return expr;
}

// The environment's master, or a private one for this query when the
// environment was set up without the compiler package.
class MasterOf {
 public:
  explicit MasterOf(MarvoEnv_ptr env) : master_(master_of(env)) {
    if (master_ == nullptr) {
      own_.reset(FormulaDependency_create_with_walkers(env));
      master_ = own_.get();
    }
  }
  MasterOf(const MasterOf&) = delete;
  MasterOf& operator=(const MasterOf&) = delete;
  FormulaDependency_ptr get() const { return master_; }

 private:
  FormulaDependency_ptr master_;
  teld::Owned<FormulaDependency_destroy> own_;
};

}  // namespace

Set_t formula_dependency_unite(Set_t a, Set_t b) {
  a = Set_Union(a, b);
  Set_ReleaseSet(b);
  return a;
}

// ---------------------------------------------------------------- cache

hash_ptr formula_dependency_get_hash(FormulaDependency_ptr, SymbTable_ptr st) {
  // Made at the first query, when the model is declared: a walk of all its
  // definitions keeps two or three entries for each, and growing to that
  // size would move every entry a dozen times, each move a read of its key.
  const long long symbols = SymbTable_get_symbols_num(st);
  const int bins = static_cast<int>(std::min<long long>(3 * symbols, 1 << 21));
  return SymbTable_get_handled_hash_ptr(st, "fdh", Tuple5_compare, Tuple5_hash, destroy_entry, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr, bins);
}

void formula_dependency_mk_hash_key(node_ptr expr, node_ptr context, unsigned int filter, bool preserve_time, int time,
                                    Tuple5_ptr key) {
  // The record filled in place, as Tuple5_init and Tuple5_freeze would (a
  // key is made for every node a walk meets).
  key->first = expr;
  key->second = context;
  key->third = reinterpret_cast<void*>(static_cast<uint64_t>(filter));
  key->forth = reinterpret_cast<void*>(static_cast<uintptr_t>(preserve_time ? 1 : 0));
  key->fifth = reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<int64_t>(time)));
  key->frozen = true;
}

Set_t formula_dependency_lookup_hash(hash_ptr cache, Tuple5_ptr key) {
  return static_cast<Set_t>(find_assoc(cache, key));
}

namespace {

void* stored_value(Set_t value) {
  if (value == nullptr || is_marker(value)) return value;
  return Set_Copy(Set_Freeze(value));
}

}  // namespace

void formula_dependency_insert_hash(hash_ptr cache, Tuple5_ptr key, Set_t value) {
  formula_dependency_store(nullptr, cache, key, value);
}

void** formula_dependency_store(FormulaDependency_ptr self, hash_ptr cache, const Tuple5_TAG* key, Set_t value) {
  void** block = block_slot(self, cache);
  Tuple5_ptr copy = block == nullptr ? nullptr : pooled_copy(block, key);
  if (copy == nullptr) return nullptr;  // no room: the walk goes on without the entry
  // One probe finds the entry or makes it (most keys are new).
  void** slot = nullptr;
  int found = 0;
  try {
    found = st_find_or_add(cache, copy, &slot);
  } catch (...) {
    // Out of memory in a command: the copy goes, or its block would never.
    release_key(copy);
    throw;
  }
  if (found != 0) unwind_copy(copy);
  if (found < 0) return nullptr;  // no room: the walk goes on without the entry
  if (found == 1) {
    // A walker answering a key twice: the old value goes, the key stays.
    release_stored(*slot);
  }
  *slot = stored_value(value);
  return slot;
}

void formula_dependency_close_define_hash(hash_ptr cache, Tuple5_ptr key, Set_t value) {
  // One probe finds the entry of the marker; the key stays the table's
  // copy. Without one (the table had no room for the marker) the entry is
  // made under a copy of the key, which may be the caller's record.
  void** slot = nullptr;
  if (st_find(cache, key, &slot) == 0) {
    formula_dependency_insert_hash(cache, key, value);
    return;
  }
  release_stored(*slot);
  *slot = stored_value(value);
}

void formula_dependency_fill_entry(void** slot, Set_t value) {
  // A walker answering a key twice: the old value goes, the key stays.
  release_stored(*slot);
  *slot = stored_value(value);
}

// ---------------------------------------------------------------- base

static void dependency_base_finalize(Object_ptr object, void*) {
  DependencyBase_ptr self = DEPENDENCY_BASE(object);
  dependency_base_deinit(self);
  MMfree(self);
}

static Set_t dependency_base_get_dependencies(DependencyBase_ptr self, SymbTable_ptr, node_ptr, node_ptr, unsigned int,
                                              bool, int, hash_ptr) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)),
                          "DependencyBase: Pure virtual method get_dependencies not implemented\n");
}

DependencyBase_ptr DependencyBase_create(MarvoEnv_ptr env, const char* name, int first_kind, size_t number_of_kinds) {
  DependencyBase_ptr self = static_cast<DependencyBase_ptr>(MMalloc(sizeof(DependencyBase_TAG)));
  dependency_base_init(self, env, name, first_kind, number_of_kinds, false);
  return self;
}

void dependency_base_init(DependencyBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind,
                          size_t number_of_kinds, bool can_handle_null) {
  node_walker_init(NODE_WALKER(self), env, name, first_kind, number_of_kinds, can_handle_null);
  OBJECT(self)->finalize = dependency_base_finalize;
  self->get_dependencies = dependency_base_get_dependencies;
}

void dependency_base_deinit(DependencyBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

Set_t DependencyBase_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                      unsigned int filter, bool preserve_time, int time, hash_ptr cache) {
  return self->get_dependencies(self, st, expr, context, filter, preserve_time, time, cache);
}

Set_t dependency_base_throw_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                             unsigned int filter, bool preserve_time, int time, hash_ptr cache) {
  expr = past_operators(self, expr, filter);
  if (NodeWalker_can_handle(NODE_WALKER(self), expr)) {
    prefetch_operands(expr);
    Set_t result = nullptr;
    if (cached(env_of(self), cache, expr, context, filter, preserve_time, time, &result)) return result;
    return DependencyBase_get_dependencies(self, st, expr, context, filter, preserve_time, time, cache);
  }
  MasterNodeWalker_ptr master = NODE_WALKER(self)->master;
  if (master == nullptr) return Set_MakeEmpty();
  return formula_dependency_get_dependencies(FORMULA_DEPENDENCY(master), st, expr, context, filter, preserve_time, time,
                                             cache);
}

Set_t dependency_base_operand_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                           unsigned int filter, bool preserve_time, int time, hash_ptr cache) {
  Set_t result =
      dependency_base_throw_get_dependencies(self, st, car(expr), context, filter, preserve_time, time, cache);
  Tuple5_TAG key;
  formula_dependency_mk_hash_key(expr, context, filter, preserve_time, time, &key);
  formula_dependency_insert_hash(cache, &key, Set_IsEmpty(result) ? FORMULA_DEPENDENCY_EMPTY_SET : result);
  return result;
}

// ---------------------------------------------------------------- master

static void formula_dependency_finalize(Object_ptr object, void*) {
  FormulaDependency_ptr self = FORMULA_DEPENDENCY(object);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  MMfree(self);
}

FormulaDependency_ptr FormulaDependency_create(MarvoEnv_ptr env) {
  FormulaDependency_ptr self = static_cast<FormulaDependency_ptr>(MMalloc(sizeof(FormulaDependency_TAG)));
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  self->query_cache = nullptr;
  self->query_block = nullptr;
  OBJECT(self)->finalize = formula_dependency_finalize;
  return self;
}

FormulaDependency_ptr FormulaDependency_create_with_walkers(MarvoEnv_ptr env) {
  FormulaDependency_ptr master = FormulaDependency_create(env);
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master),
                                   NODE_WALKER(DependencyCore_create(env, "Dependency core")));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master),
                                   NODE_WALKER(DependencyPsl_create(env, "Dependency psl")));
  return master;
}

void FormulaDependency_destroy(FormulaDependency_ptr self) { MasterNodeWalker_destroy(MASTER_NODE_WALKER(self)); }

Set_t formula_dependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                          unsigned int filter, bool preserve_time, int time, hash_ptr cache) {
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
    if (NodeWalker_can_handle(w, expr)) {
      node_ptr operand = past_operators(DEPENDENCY_BASE(w), expr, filter);
      if (operand != expr) {
        return dependency_base_throw_get_dependencies(DEPENDENCY_BASE(w), st, operand, context, filter, preserve_time,
                                                      time, cache);
      }
      prefetch_operands(expr);
      Set_t result = nullptr;
      if (cached(env_of(self), cache, expr, context, filter, preserve_time, time, &result)) return result;
      return DependencyBase_get_dependencies(DEPENDENCY_BASE(w), st, expr, context, filter, preserve_time, time, cache);
    }
  }
  return Set_MakeEmpty();
}

namespace {

// A collected variable, timed as the query asks.
node_ptr timed(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr name, bool preserve, int time, bool untimed_in_next) {
  if (!preserve) return name;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  if (time == -1) return untimed_in_next ? name : ExprMgr_next(em, name, st);
  if (time >= 0) return ExprMgr_attime(em, name, time, st);
  return name;
}

// Undoes what the expansion of one DEFINE set up when a report unwinds
// through it: its definition on the error manager's stack (unless the
// report printed the stack already) and its own in-progress mark. Each
// frame drops only its own mark, so that unwinding a chain of n nested
// definitions costs n lookups, not n sweeps of the cache.
class ExpansionGuard {
 public:
  ExpansionGuard(ErrorMgr_ptr errmgr, hash_ptr cache, Tuple5_ptr key, node_ptr name)
      : errmgr_(errmgr), cache_(cache), key_(key), name_(name) {
    ErrorMgr_io_atom_push(errmgr_, name_);
  }
  ~ExpansionGuard() {
    if (done_) return;
    if (!ErrorMgr_io_atom_is_empty(errmgr_) && ErrorMgr_io_atom_head(errmgr_) == name_) {
      ErrorMgr_io_atom_pop(errmgr_);
    }
    void* stored = key_;
    void* value = nullptr;
    if (find_assoc(cache_, key_) == FORMULA_DEPENDENCY_IN_PROGRESS && st_delete(cache_, &stored, &value)) {
      release_key(static_cast<Tuple5_ptr>(stored));
    }
  }
  void finish() {
    ErrorMgr_io_atom_pop(errmgr_);
    done_ = true;
  }
  ExpansionGuard(const ExpansionGuard&) = delete;
  ExpansionGuard& operator=(const ExpansionGuard&) = delete;

 private:
  ErrorMgr_ptr errmgr_;
  hash_ptr cache_;
  Tuple5_ptr key_;
  node_ptr name_;
  bool done_ = false;
};

// The range of indices of a variable array; empty when it does not fit.
void array_range(SymbType_ptr type, int64_t* low, int64_t* high) {
  *low = 0;
  *high = -1;
  if (type == nullptr) return;
  if (SymbType_is_array(type)) {
    *low = SymbType_get_array_lower_bound(type);
    *high = SymbType_get_array_upper_bound(type);
  } else if (SymbType_is_wordarray(type)) {
    const int width = SymbType_get_wordarray_awidth(type);
    // Bounds are 32-bit signed integers: 2^31 - 1 does not fit.
    if (width >= 0 && width < 31) *high = (int64_t{1} << width) - 1;
  }
}

}  // namespace

Set_t formula_dependency_get_definition_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr name,
                                                     unsigned int filter, bool preserve_time, int time, hash_ptr cache,
                                                     bool define_missed) {
  MarvoEnv_ptr env = env_of(self);
  // The kind questions below are all answered by the one kind of the name.
  const unsigned kind = SymbTable_get_symbol_kind(st, name);
  if ((kind & (STT_VAR | STT_PARAMETER)) != 0) {
    const bool input = (kind & STT_INPUT_VAR) != 0;
    const bool parameter = (kind & STT_PARAMETER) != 0;
    const bool taken = (input && (filter & DEPENDENCY_FILTER_INPUT)) ||
                       ((kind & STT_STATE_VAR) != 0 && (filter & DEPENDENCY_FILTER_CURRENT)) ||
                       ((kind & STT_FROZEN_VAR) != 0 && (filter & DEPENDENCY_FILTER_FROZEN)) || parameter;
    if (!taken) return Set_MakeEmpty();
    return Set_MakeSingleton(timed(env, st, name, preserve_time, time, input || parameter));
  }
  if ((kind & STT_FUNCTION) != 0) {
    return (filter & DEPENDENCY_FILTER_FUNCTION) ? Set_MakeSingleton(name) : Set_MakeEmpty();
  }
  if ((kind & STT_DEFINE) != 0) {
    Tuple5_TAG key;
    formula_dependency_mk_hash_key(name, Nil, filter, preserve_time, time, &key);
    // A caller that has just looked this key up and missed need not ask
    // again.
    Set_t value = define_missed ? nullptr : formula_dependency_lookup_hash(cache, &key);
    if (value == FORMULA_DEPENDENCY_IN_PROGRESS) ErrorMgr_error_circular(MarvoEnv_get_error_mgr(env), name);
    if (value != nullptr) return from_cache(value);
    Set_t result;
    // The slot of the marker's entry, which the result replaces (entries
    // never move: the walk of the body leaves it where it is).
    void** entry = nullptr;
    {
      node_ptr body = SymbTable_get_define_body(st, name);
      node_ptr body_context = SymbTable_get_define_context(st, name);
      // The body's node loads while the marker is stored.
      if (body != Nil) __builtin_prefetch(body);
      ExpansionGuard guard(MarvoEnv_get_error_mgr(env), cache, &key, name);
      entry = formula_dependency_store(self, cache, &key, FORMULA_DEPENDENCY_IN_PROGRESS);
      // A body the plain core answers is walked without an entry of its
      // own: it is met through its DEFINE, whose entry keeps the same set,
      // so its look-up would nearly always miss and its entry never serve.
      DependencyBase_ptr core = plain_core_for(self, body, filter);
      if (core != nullptr) prefetch_operands(body);
      result =
          core != nullptr
              ? dependency_core_body_dependencies(core, st, body, body_context, filter, preserve_time, time, cache)
              : formula_dependency_get_dependencies(self, st, body, body_context, filter, preserve_time, time, cache);
      guard.finish();
    }
    if (filter & DEPENDENCY_FILTER_DEFINE) result = Set_AddMember(result, name);
    value = Set_IsEmpty(result) ? FORMULA_DEPENDENCY_EMPTY_SET : result;
    if (entry != nullptr) {
      formula_dependency_fill_entry(entry, value);
    } else {
      formula_dependency_close_define_hash(cache, &key, value);
    }
    return result;
  }
  if ((kind & STT_ARRAY_DEFINE) != 0) {
    Set_t result = formula_dependency_get_dependencies(self, st, SymbTable_get_array_define_body(st, name),
                                                       SymbTable_get_array_define_context(st, name), filter,
                                                       preserve_time, time, cache);
    if (filter & DEPENDENCY_FILTER_DEFINE) result = Set_AddMember(result, name);
    return result;
  }
  if ((kind & STT_VARIABLE_ARRAY) != 0) {
    SymbType_ptr type = SymbTable_get_variable_array_type(st, name);
    int64_t low = 0;
    int64_t high = -1;
    array_range(type, &low, &high);
    NodeMgr_ptr nodes = node_env_node_mgr(env);
    PendingDependencies result;
    for (int64_t i = low; i <= high; ++i) {
      node_ptr index;
      if (SymbType_is_wordarray(type)) {
        WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
        index = NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                                  reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(
                                      words, static_cast<uint64_t>(i), SymbType_get_wordarray_awidth(type))),
                                  Nil);
      } else {
        index = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(static_cast<int>(i)), Nil);
      }
      node_ptr element = NodeMgr_find_node(nodes, ARRAY, name, index);
      result.unite(
          formula_dependency_get_definition_dependencies(self, st, element, filter, preserve_time, time, cache));
    }
    return result.take();
  }
  if ((kind & STT_CONSTANT) != 0) {
    const int node_kind = node_get_type(name);
    if ((node_kind == ATOM || node_kind == DOT || node_kind == CONTEXT) && (filter & DEPENDENCY_FILTER_CONSTANT)) {
      return Set_MakeSingleton(name);
    }
    return Set_MakeEmpty();
  }
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "Undefined symbol \"%N\"\n",
                         name);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// ---------------------------------------------------------------- queries

namespace {

// The walker of the master that answers EXPR when it is the plain core,
// null otherwise.
DependencyBase_ptr core_walker_of(FormulaDependency_ptr master, node_ptr expr) {
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(master))) {
    if (!NodeWalker_can_handle(w, expr)) continue;
    DependencyBase_ptr walker = DEPENDENCY_BASE(w);
    return is_plain_core(walker) ? walker : nullptr;
  }
  return nullptr;
}

// A query's expression is often one long chain (a circuit's gates, each a
// DEFINE over the one before), which the walkers' recursion would go down
// a call per link. This walk goes down the binary nodes, the contexts and
// the DEFINEs the plain core answers on a stack of its own, and asks the
// walk proper for each of them after their operands, in the core's order,
// so that each of those questions finds its operands in the cache and goes
// one step deep; any other operand it asks at once, where the core's rule
// would. While a DEFINE's body is walked it stands as the recursion would
// have it, marked in progress in the cache and on the error manager's
// stack, so that a circular definition met on the way is reported as the
// recursion reports it. The walk keeps nothing the walk proper would not:
// a DEFINE's body, walked without an entry of its own, is passed through to
// its operands.
class ChainWarmer {
 public:
  ChainWarmer(FormulaDependency_ptr master, SymbTable_ptr st, unsigned int filter, bool preserve, int time,
              hash_ptr cache)
      : master_(master),
        st_(st),
        filter_(filter),
        preserve_(preserve),
        time_(time),
        cache_(cache),
        errmgr_(MarvoEnv_get_error_mgr(env_of(master))) {}
  ChainWarmer(const ChainWarmer&) = delete;
  ChainWarmer& operator=(const ChainWarmer&) = delete;
  // A report unwinding through the walk: each DEFINE still under way
  // leaves as the recursion's frame of it would.
  ~ChainWarmer() {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (it->define != Nil) unmark(it->define);
    }
  }

  void warm(node_ptr expr, node_ptr context) {
    // The master's own walker answers the expression: the walk starts only
    // when that is the plain core, whose rules it follows.
    if (filter_ == 0 || expr == Nil || expr == NODE_NO_VALUE) return;
    core_ = core_walker_of(master_, expr);
    if (core_ == nullptr) return;
    enter(expr, context);
    while (!stack_.empty()) {
      Step& step = stack_.back();
      if (step.next < step.operands.size()) {
        const std::pair<node_ptr, node_ptr> operand = step.operands[step.next++];
        enter(operand.first, operand.second);
        continue;
      }
      const Step done = std::move(step);
      stack_.pop_back();
      // The walk proper marks the DEFINE again as it expands it.
      if (done.define != Nil) unmark(done.define);
      ask(done.node, done.context);
    }
  }

 private:
  struct Step {
    node_ptr node;
    node_ptr context;
    node_ptr define;                                      // the DEFINE node names, or Nil
    std::vector<std::pair<node_ptr, node_ptr>> operands;  // (expression, context), in the core's order
    std::size_t next = 0;                                 // the operands entered so far
  };

  void key_of(node_ptr expr, node_ptr context, Tuple5_ptr key) const {
    formula_dependency_mk_hash_key(expr, context, filter_, preserve_, time_, key);
  }
  bool known(node_ptr expr, node_ptr context) const {
    Tuple5_TAG key;
    key_of(expr, context, &key);
    return formula_dependency_lookup_hash(cache_, &key) != nullptr;
  }

  // What the recursion sets up before it walks a DEFINE's body, and what
  // its frame undoes when the body is done or a report unwinds through it.
  void mark(node_ptr define) {
    Tuple5_TAG key;
    key_of(define, Nil, &key);
    ErrorMgr_io_atom_push(errmgr_, define);
    formula_dependency_store(master_, cache_, &key, FORMULA_DEPENDENCY_IN_PROGRESS);
  }
  void unmark(node_ptr define) {
    if (!ErrorMgr_io_atom_is_empty(errmgr_) && ErrorMgr_io_atom_head(errmgr_) == define) {
      ErrorMgr_io_atom_pop(errmgr_);
    }
    Tuple5_TAG key;
    key_of(define, Nil, &key);
    void* stored = &key;
    void* value = nullptr;
    if (find_assoc(cache_, &key) == FORMULA_DEPENDENCY_IN_PROGRESS && st_delete(cache_, &stored, &value)) {
      release_key(static_cast<Tuple5_ptr>(stored));
    }
  }

  // The walk proper of an operand of the core, as its rules ask it.
  void ask(node_ptr expr, node_ptr context) {
    Set_ReleaseSet(
        dependency_base_throw_get_dependencies(core_, st_, expr, context, filter_, preserve_, time_, cache_));
  }

  // The operands the core's rule reads for a node it answers, in its
  // order; false for a kind the walk does not follow.
  static bool operands_of(node_ptr expr, node_ptr context, Step* step) {
    const int kind = node_get_type(expr);
    if (dependency_core_reads_both_operands(kind)) {
      step->operands.emplace_back(cdr(expr), context);
      step->operands.emplace_back(car(expr), context);
      return true;
    }
    if (kind == CONTEXT) {
      step->operands.emplace_back(cdr(expr), car(expr));
      return true;
    }
    if (dependency_core_reads_left_operand_only(kind)) {
      step->operands.emplace_back(car(expr), context);
      return true;
    }
    return false;
  }

  void enter(node_ptr expr, node_ptr context) {
    if (!follow(expr, context)) ask(expr, context);
  }

  // Pushes the step of an operand the walk follows (true also when the
  // cache answers it already).
  bool follow(node_ptr expr, node_ptr context) {
    expr = past_operators(core_, expr, filter_);
    if (expr == Nil || expr == NODE_NO_VALUE || !NodeWalker_can_handle(NODE_WALKER(core_), expr)) return false;
    if (known(expr, context)) return true;
    Step step{expr, context, Nil, {}, 0};
    const int kind = node_get_type(expr);
    if (kind == DOT || kind == ATOM) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, expr, context);
      if (ResolveSymbol_is_error(rs) || !ResolveSymbol_is_define(rs)) return false;
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      // A DEFINE in progress is a circularity, which the walk proper
      // reports.
      if (known(name, Nil)) return false;
      node_ptr body = SymbTable_get_define_body(st_, name);
      node_ptr body_context = SymbTable_get_define_context(st_, name);
      // A body the plain core answers is read through its operands; any
      // other is asked as the definition rule asks it, the walk proper.
      if (plain_core_for(master_, body, filter_) != nullptr) {
        if (!operands_of(body, body_context, &step)) return false;
      } else {
        step.operands.emplace_back(body, body_context);
      }
      step.define = name;
      mark(name);
    } else if (!operands_of(expr, context, &step)) {
      return false;
    }
    stack_.push_back(std::move(step));
    return true;
  }

  FormulaDependency_ptr master_;
  DependencyBase_ptr core_ = nullptr;  // the plain core of the master
  SymbTable_ptr st_;
  unsigned int filter_;
  bool preserve_;
  int time_;
  hash_ptr cache_;
  ErrorMgr_ptr errmgr_;
  std::vector<Step> stack_;
};

// Keeps, while a query runs, its cache's entry of the current key block in
// the master (that of an enclosing query on another cache comes back at the
// end).
class QueryScope {
 public:
  QueryScope(FormulaDependency_ptr master, hash_ptr cache)
      : master_(master), cache_(master->query_cache), block_(master->query_block) {
    if (cache_ == cache && block_ != nullptr) return;
    master_->query_cache = cache;
    master_->query_block = block_slot(cache);
  }
  ~QueryScope() {
    master_->query_cache = cache_;
    master_->query_block = block_;
  }
  QueryScope(const QueryScope&) = delete;
  QueryScope& operator=(const QueryScope&) = delete;

 private:
  FormulaDependency_ptr master_;
  hash_ptr cache_;
  void** block_;
};

}  // namespace

Set_t FormulaDependency_get_dependencies_by_type(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr expr,
                                                 node_ptr context, unsigned int filter, bool preserve_time) {
  if (expr == Nil) return Set_MakeEmpty();
  struct LineGuard {
    int saved;
    ~LineGuard() { marvo_yylineno = saved; }
  } line{marvo_yylineno};
  marvo_yylineno = node_get_lineno(expr);
  hash_ptr cache = formula_dependency_get_hash(self, st);
  QueryScope query(self, cache);
  ChainWarmer(self, st, filter, preserve_time, -2, cache).warm(expr, context);
  return formula_dependency_get_dependencies(self, st, expr, context, filter, preserve_time, -2, cache);
}

Set_t FormulaDependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr expr,
                                         node_ptr context) {
  return FormulaDependency_get_dependencies_by_type(self, st, expr, context, DEPENDENCY_FILTER_ALL_VARS, false);
}

Set_t FormulaDependency_formulae_get_dependencies_by_type(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr e1,
                                                          node_ptr e2, node_ptr e3, unsigned int filter,
                                                          bool preserve_time) {
  PendingDependencies result(FormulaDependency_get_dependencies_by_type(self, st, e1, Nil, filter, preserve_time));
  result.unite(FormulaDependency_get_dependencies_by_type(self, st, e2, Nil, filter, preserve_time));
  result.unite(FormulaDependency_get_dependencies_by_type(self, st, e3, Nil, filter, preserve_time));
  return result.take();
}

Set_t FormulaDependency_formulae_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr e1,
                                                  node_ptr e2, node_ptr e3) {
  return FormulaDependency_formulae_get_dependencies_by_type(self, st, e1, e2, e3, DEPENDENCY_FILTER_ALL_VARS, false);
}

Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr expr, node_ptr context, unsigned int filter,
                                    bool preserve_time) {
  MasterOf master(SymbTable_get_environment(st));
  return FormulaDependency_get_dependencies_by_type(master.get(), st, expr, context, filter, preserve_time);
}

Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return Formula_GetDependenciesByType(st, expr, context, DEPENDENCY_FILTER_ALL_VARS, false);
}

Set_t Formulae_GetDependenciesByType(SymbTable_ptr st, node_ptr e1, node_ptr e2, node_ptr e3, unsigned int filter,
                                     bool preserve_time) {
  MasterOf master(SymbTable_get_environment(st));
  return FormulaDependency_formulae_get_dependencies_by_type(master.get(), st, e1, e2, e3, filter, preserve_time);
}

Set_t Formulae_GetDependencies(SymbTable_ptr st, node_ptr e1, node_ptr e2, node_ptr e3) {
  return Formulae_GetDependenciesByType(st, e1, e2, e3, DEPENDENCY_FILTER_ALL_VARS, false);
}

// ---------------------------------------------------------------- package

void DependencyPkg_init(MarvoEnv_ptr env) {
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 4)) {
    Logger_log(MarvoEnv_get_logger(env),
               "Instantiating the FormulaDependency instance within the given environment...\n");
  }
  MarvoEnv_set_value(env, ENV_DEPENDENCY, FormulaDependency_create_with_walkers(env));
}

void DependencyPkg_quit(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_DEPENDENCY)) return;
  FormulaDependency_ptr master = FORMULA_DEPENDENCY(MarvoEnv_remove_value(env, ENV_DEPENDENCY));
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 4)) {
    Logger_log(MarvoEnv_get_logger(env), "Clearing the formula dependency instance in the given environment...\n");
  }
  if (master != nullptr) FormulaDependency_destroy(master);
}
