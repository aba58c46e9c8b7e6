// The flattener walker base, the master flattener with its definition rule
// over the define cache, and the package set-up.
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <unordered_map>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "kit/Assert.h"

namespace {

MarvoEnv_ptr env_of(const void* object) { return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(object))); }

}  // namespace

// A found case stands for every place it occurs: the cases the predicate
// normaliser lifts above an operator share their branches (those of a
// count's sum, lifted above the sum and the comparison, are a graph of a
// node per element and partial sum, and a tree of a path per assignment of
// the elements). Its flattening, made of new nodes, is made once per case
// and shared in the same way. Other nodes are flattened at each place, as
// those the parser made are: later passes tell apart the places of the
// same found condition or name (as the conjuncts of a relation), and their
// answers stay those they were. The flattening of a node depends only on
// the node (its line included), the context, the define cache and the
// mode, for as long as the outermost flattening lasts: between two, the
// symbol table may change.
struct FlattenerSharedResults {
  using Key = std::tuple<node_ptr, node_ptr, hash_ptr, int>;
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::size_t h = std::hash<node_ptr>()(std::get<0>(k));
      h = h * 1000003u ^ std::hash<node_ptr>()(std::get<1>(k));
      h = h * 1000003u ^ std::hash<hash_ptr>()(std::get<2>(k));
      return h * 1000003u ^ static_cast<std::size_t>(std::get<3>(k));
    }
  };
  std::unordered_map<Key, node_ptr, Hash> results;
};

namespace {

// One flattening under way: the outermost one empties the results when it
// ends, by a return or by a report.
class SharedScope {
 public:
  explicit SharedScope(MasterCompileFlattener_ptr master) : master_(master) { ++master_->depth; }
  SharedScope(const SharedScope&) = delete;
  SharedScope& operator=(const SharedScope&) = delete;
  ~SharedScope() {
    TELD_ASSERT(master_->depth > 0);
    if (--master_->depth == 0) master_->shared->results.clear();
  }

 private:
  MasterCompileFlattener_ptr master_;
};

// flatten() of expr, taken from the results when expr is a found node
// already flattened in the same context, cache and mode.
template <typename Flatten>
node_ptr flatten_shared(MasterCompileFlattener_ptr master, hash_ptr cache, node_ptr expr, node_ptr ctx,
                        MasterCompileFlattener_def_mode mode, Flatten flatten) {
  if (master == nullptr) return flatten();
  SharedScope scope(master);
  if (expr == Nil || !node_is_found(expr) || (node_get_type(expr) != CASE && node_get_type(expr) != IFTHENELSE)) {
    return flatten();
  }
  const FlattenerSharedResults::Key key{expr, ctx, cache, static_cast<int>(mode)};
  auto& results = master->shared->results;
  if (auto hit = results.find(key); hit != results.end()) return hit->second;
  node_ptr out = flatten();
  results.emplace(key, out);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- base

static void flattener_base_finalize(Object_ptr object, void*) {
  FlattenerBase_ptr self = FLATTENER_BASE(object);
  flattener_base_deinit(self);
  MMfree(self);
}

static node_ptr flattener_base_flatten(FlattenerBase_ptr self, SymbTable_ptr, hash_ptr, node_ptr, node_ptr,
                                       MasterCompileFlattener_def_mode) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)),
                          "FlattenerBase: Pure virtual method flatten not implemented\n");
}

FlattenerBase_ptr FlattenerBase_create(MarvoEnv_ptr env, const char* name, int first_kind, size_t number_of_kinds) {
  FlattenerBase_ptr self = (FlattenerBase_ptr)MMalloc(sizeof(FlattenerBase_TAG));
  flattener_base_init(self, env, name, first_kind, number_of_kinds, false);
  return self;
}

void flattener_base_init(FlattenerBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind,
                         size_t number_of_kinds, bool can_handle_null) {
  node_walker_init(NODE_WALKER(self), env, name, first_kind, number_of_kinds, can_handle_null);
  OBJECT(self)->finalize = flattener_base_finalize;
  self->flatten = flattener_base_flatten;
}

void flattener_base_deinit(FlattenerBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

node_ptr FlattenerBase_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr ctx,
                               MasterCompileFlattener_def_mode mode) {
  return self->flatten(self, st, cache, expr, ctx, mode);
}

node_ptr flattener_base_throw_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr,
                                      node_ptr ctx, MasterCompileFlattener_def_mode mode) {
  MasterNodeWalker_ptr master = NODE_WALKER(self)->master;
  if (NodeWalker_can_handle(NODE_WALKER(self), expr)) {
    return flatten_shared(master != nullptr ? MASTER_COMPILE_FLATTENER(master) : nullptr, cache, expr, ctx, mode,
                          [&] { return FlattenerBase_flatten(self, st, cache, expr, ctx, mode); });
  }
  if (master == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)),
                            "Flattener '%s' meets a node of kind %d outside its range and has no "
                            "master\n",
                            NodeWalker_get_name(NODE_WALKER(self)), expr != Nil ? node_get_type(expr) : 0);
  }
  return master_compile_flattener_flatten(MASTER_COMPILE_FLATTENER(master), st, cache, expr, ctx, mode);
}

// ---------------------------------------------------------------- master

static void master_compile_flattener_finalize(Object_ptr object, void*) {
  MasterCompileFlattener_ptr self = MASTER_COMPILE_FLATTENER(object);
  master_compile_flattener_deinit(self);
  MMfree(self);
}

MasterCompileFlattener_ptr MasterCompileFlattener_create(MarvoEnv_ptr env) {
  MasterCompileFlattener_ptr self = (MasterCompileFlattener_ptr)MMalloc(sizeof(MasterCompileFlattener_TAG));
  master_compile_flattener_init(self, env);
  return self;
}

void MasterCompileFlattener_destroy(MasterCompileFlattener_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void master_compile_flattener_init(MasterCompileFlattener_ptr self, MarvoEnv_ptr env) {
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  OBJECT(self)->finalize = master_compile_flattener_finalize;
  self->shared = new FlattenerSharedResults();
  self->depth = 0;
}

void master_compile_flattener_deinit(MasterCompileFlattener_ptr self) {
  delete self->shared;
  self->shared = nullptr;
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
}

hash_ptr MasterCompileFlattener_get_define_cache(SymbTable_ptr st) {
  return SymbTable_get_handled_hash_ptr(st, "compile_flatten_def_hash", nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_flatten_cache_remove_action, nullptr);
}

node_ptr master_compile_flattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st, hash_ptr cache,
                                          node_ptr expr, node_ptr ctx, MasterCompileFlattener_def_mode mode) {
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
    if (NodeWalker_can_handle(w, expr)) {
      return flatten_shared(self, cache, expr, ctx, mode,
                            [&] { return FlattenerBase_flatten(FLATTENER_BASE(w), st, cache, expr, ctx, mode); });
    }
  }
  MarvoEnv_ptr env = env_of(self);
  std::FILE* err = node_env_error_file(node_env_stream_mgr(env));
  std::fprintf(err, "Error: no compatible flattener found for expression:\n");
  print_node(MarvoEnv_get_wff_printer(env), err, expr);
  std::fprintf(err, "\n");
  print_node(MarvoEnv_get_sexp_printer(env), err, expr);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

node_ptr MasterCompileFlattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st, node_ptr expr,
                                        node_ptr ctx) {
  return master_compile_flattener_flatten(self, st, MasterCompileFlattener_get_define_cache(st), expr, ctx,
                                          Flattener_Get_Def_Mode);
}

node_ptr MasterCompileFlattener_flatten_expand_define(MasterCompileFlattener_ptr self, SymbTable_ptr st, node_ptr expr,
                                                      node_ptr ctx) {
  return master_compile_flattener_flatten(self, st, MasterCompileFlattener_get_define_cache(st), expr, ctx,
                                          Flattener_Expand_Def_Mode);
}

node_ptr MasterCompileFlattener_get_definition(MasterCompileFlattener_ptr self, SymbTable_ptr st, node_ptr name,
                                               MasterCompileFlattener_def_mode mode) {
  return master_compile_flattener_get_definition(self, st, MasterCompileFlattener_get_define_cache(st), name, mode);
}

namespace {

// While a DEFINE's body is flattened its cache entry holds the in-progress
// marker and its name is on the error manager's definition stack. A report
// that leaves the expansion must not leave the marker behind: the next
// request would then take the DEFINE for a recursive one.
class Expansion {
 public:
  Expansion(ErrorMgr_ptr errmgr, hash_ptr cache, node_ptr name) : errmgr_(errmgr), cache_(cache), name_(name) {
    insert_assoc(cache_, name_, FLATTENER_DEFINE_IN_PROGRESS);
    ErrorMgr_io_atom_push(errmgr_, name_);
  }
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;
  void finish(node_ptr body) {
    ErrorMgr_io_atom_pop(errmgr_);
    insert_assoc(cache_, name_, body);
    finished_ = true;
  }
  ~Expansion() {
    if (finished_) return;
    remove_assoc(cache_, name_);
    // The report itself prints and empties the definition stack; whatever
    // left without a report leaves this name on top.
    if (!ErrorMgr_io_atom_is_empty(errmgr_) && ErrorMgr_io_atom_head(errmgr_) == name_) {
      ErrorMgr_io_atom_pop(errmgr_);
    }
  }

 private:
  ErrorMgr_ptr errmgr_;
  hash_ptr cache_;
  node_ptr name_;
  bool finished_ = false;
};

}  // namespace

node_ptr master_compile_flattener_get_definition(MasterCompileFlattener_ptr self, SymbTable_ptr st, hash_ptr cache,
                                                 node_ptr name, MasterCompileFlattener_def_mode mode) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env_of(self));
  // One look-up answers every question on the name's kind.
  const SymbTableType kind = SymbTable_get_symbol_kind(st, name);
  if ((kind & (STT_VAR | STT_CONSTANT)) != 0) return name;
  if ((kind & STT_DEFINE) != 0) {
    node_ptr body = static_cast<node_ptr>(find_assoc(cache, name));
    if (body == FLATTENER_DEFINE_IN_PROGRESS) ErrorMgr_error_circular(errmgr, name);
    // A body its maker kept (a circuit's gate) stands for an entry.
    if (body == Nil) body = SymbTable_get_kept_define_flatten_body(st, name);
    if (body == Nil) {
      Expansion expansion(errmgr, cache, name);
      body = master_compile_flattener_flatten(self, st, cache, SymbTable_get_define_body(st, name),
                                              SymbTable_get_define_context(st, name), Flattener_Expand_Def_Mode);
      expansion.finish(body);
    }
    if (mode == Flattener_Expand_Def_Mode || (body != Nil && node_get_type(body) == INTERNAL_ARRAY_STRUCT)) {
      return body;
    }
    return name;
  }
  if ((kind & (STT_ARRAY_DEFINE | STT_VARIABLE_ARRAY | STT_FUNCTION)) != 0) return name;
  ErrorMgr_error_undefined(errmgr, name);
}

void MasterCompileFlattener_remove_define_info(MasterCompileFlattener_ptr, SymbTable_ptr st, node_ptr name) {
  hash_ptr cache = MasterCompileFlattener_get_define_cache(st);
  if (find_assoc(cache, name) != nullptr) insert_assoc(cache, name, Nil);
  SymbTable_forget_kept_define_flatten_body(st, name);
}

// ---------------------------------------------------------------- package

void FlatteningPkg_init(MarvoEnv_ptr env) {
  if (node_env_verbose_level(env) > 4) {
    node_env_log(env, "Instantiating the Flattener instance within the given environment...\n");
  }
  MasterCompileFlattener_ptr master = MasterCompileFlattener_create(env);
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master),
                                   NODE_WALKER(FlattenerCore_create(env, "Flattener core")));
  MarvoEnv_set_value(env, ENV_FLATTENER, master);
}

void FlatteningPkg_quit(MarvoEnv_ptr env) {
  MasterCompileFlattener_ptr master = MASTER_COMPILE_FLATTENER(MarvoEnv_remove_value(env, ENV_FLATTENER));
  if (node_env_verbose_level(env) > 4) {
    node_env_log(env, "Clearing the Flattener instance in the given environment...\n");
  }
  if (master != nullptr) MasterCompileFlattener_destroy(master);
}
