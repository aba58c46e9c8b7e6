// The evaluation cache of the BDD encoding.
#include "checker/core/enc/bdd/BddEncCache.h"

#include <cstdint>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "kit/Owned.h"

namespace {

struct ConstantCell {
  int count;
  add_handle leaf;
};

// Insertions over all caches of the process, for the log only.
unsigned int g_insertions = 0;

}  // namespace

struct BddEncCache_TAG {
  SymbTable_ptr symb_table;
  DDMgr_ptr dd;
  std::unordered_map<node_ptr, ConstantCell> constants;
  std::unordered_map<node_ptr, add_handle> vars;
  std::unordered_map<node_ptr, AddArray_ptr> evaluations;
};

namespace {

MarvoEnv_ptr env_of(BddEncCache_ptr self) { return SymbTable_get_environment(self->symb_table); }
unsigned int address_of(BddEncCache_ptr self) {
  return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(self));
}

void destroy_value(BddEncCache_ptr self, AddArray_ptr value) {
  if (value != nullptr && value != BDD_ENC_CACHE_EVALUATING) AddArray_destroy(self->dd, value);
}

void log_symbols(BddEncCache_ptr self, const char* fmt, NodeList_ptr symbols) {
  Logger_ptr logger = MarvoEnv_get_logger(env_of(self));
  Logger_log(logger, fmt, address_of(self), NodeList_get_length(symbols));
  NodeList_print_nodes(symbols, MarvoEnv_get_wff_printer(env_of(self)), Logger_get_stream(logger));
  Logger_log(logger, "\n");
}

}  // namespace

BddEncCache_ptr BddEncCache_create(SymbTable_ptr symb_table, DDMgr_ptr dd) {
  return new BddEncCache_TAG{symb_table, dd, {}, {}, {}};
}

void BddEncCache_destroy(BddEncCache_ptr self) {
  for (auto& [name, cell] : self->constants) add_free(self->dd, cell.leaf);
  for (auto& [name, var] : self->vars) add_free(self->dd, var);
  for (auto& [key, value] : self->evaluations) destroy_value(self, value);
  delete self;
}

void BddEncCache_new_constant(BddEncCache_ptr self, node_ptr name, add_handle leaf) {
  auto it = self->constants.find(name);
  if (it != self->constants.end()) {
    it->second.count += 1;
    return;
  }
  self->constants.emplace(name, ConstantCell{1, add_dup(leaf)});
}

void BddEncCache_remove_constant(BddEncCache_ptr self, node_ptr name) {
  auto it = self->constants.find(name);
  if (it == self->constants.end()) return;
  if (it->second.count > 1) {
    it->second.count -= 1;
    return;
  }
  add_free(self->dd, it->second.leaf);
  self->constants.erase(it);
}

bool BddEncCache_is_constant_encoded(BddEncCache_ptr self, node_ptr name) {
  auto it = self->constants.find(name);
  return it != self->constants.end() && it->second.count > 0;
}

add_handle BddEncCache_lookup_constant(BddEncCache_ptr self, node_ptr name) {
  auto it = self->constants.find(name);
  return it == self->constants.end() ? nullptr : add_dup(it->second.leaf);
}

void BddEncCache_new_boolean_var(BddEncCache_ptr self, node_ptr name, add_handle var) {
  node_ptr declared = node_get_type(name) == NEXT ? car(name) : name;
  if (!SymbTable_is_symbol_var(self->symb_table, declared)) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)),
                            "BddEncCache: trying to encode a new var not previously declared\n");
  }
  add_handle held = add_dup(var);
  auto [it, added] = self->vars.emplace(name, held);
  if (!added) {
    add_free(self->dd, it->second);
    it->second = held;
  }
}

void BddEncCache_remove_boolean_var(BddEncCache_ptr self, node_ptr name) {
  auto it = self->vars.find(name);
  if (it == self->vars.end()) return;
  add_free(self->dd, it->second);
  self->vars.erase(it);
}

bool BddEncCache_is_boolean_var_encoded(BddEncCache_ptr self, node_ptr name) { return self->vars.count(name) != 0; }

add_handle BddEncCache_lookup_boolean_var(BddEncCache_ptr self, node_ptr name) {
  auto it = self->vars.find(name);
  return it == self->vars.end() ? nullptr : add_dup(it->second);
}

void BddEncCache_set_evaluation(BddEncCache_ptr self, node_ptr key, AddArray_ptr value) {
  // A marker is no evaluation: it is what stops a symbol that reaches
  // itself, so it is kept whether evaluations are cached or not.
  if (value != BDD_ENC_CACHE_EVALUATING && !opt_enable_sexp2bdd_caching(MarvoEnv_get_opts_handler(env_of(self)))) {
    destroy_value(self, value);
    auto it = self->evaluations.find(key);
    if (it != self->evaluations.end() && it->second == BDD_ENC_CACHE_EVALUATING) self->evaluations.erase(it);
    return;
  }
  ++g_insertions;
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env_of(self)), 4)) {
    Logger_nlog(MarvoEnv_get_logger(env_of(self)), MarvoEnv_get_wff_printer(env_of(self)),
                "BddEncCache %x: (%u) inserting evaluation of expression: \n--->  '%N'\n", address_of(self),
                g_insertions, key);
  }
  auto [it, added] = self->evaluations.emplace(key, value);
  if (!added) {
    destroy_value(self, it->second);
    it->second = value;
  }
}

AddArray_ptr BddEncCache_get_evaluation(BddEncCache_ptr self, node_ptr key) {
  auto it = self->evaluations.find(key);
  if (it == self->evaluations.end()) return nullptr;
  if (it->second == BDD_ENC_CACHE_EVALUATING) return it->second;
  return AddArray_duplicate(it->second);
}

bool BddEncCache_is_evaluation_marked(BddEncCache_ptr self, node_ptr key) {
  auto it = self->evaluations.find(key);
  return it != self->evaluations.end() && it->second == BDD_ENC_CACHE_EVALUATING;
}

void BddEncCache_remove_evaluation(BddEncCache_ptr self, node_ptr key) {
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env_of(self)), 4)) {
    Logger_nlog(MarvoEnv_get_logger(env_of(self)), MarvoEnv_get_wff_printer(env_of(self)),
                "BddEncCache %x: removing evaluation of expression: \n--->  '%N'\n", address_of(self), key);
  }
  auto it = self->evaluations.find(key);
  if (it == self->evaluations.end()) return;
  destroy_value(self, it->second);
  self->evaluations.erase(it);
}

namespace {

void clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_of(self));

  std::vector<node_ptr> keys;
  keys.reserve(self->evaluations.size());
  for (auto& [key, value] : self->evaluations) keys.push_back(key);

  std::vector<node_ptr> doomed;
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env_of(self));
  // The names of the DEFINEs a key passes through are among its
  // dependencies only for the symbols that are DEFINEs: without such a
  // symbol they are left out, and the same keys are found. They make the
  // sets of a chain of definitions (a circuit's gates) as long as the chain
  // is deep, and every key's set would be read whole.
  bool defines_removed = false;
  std::unordered_set<node_ptr> removed;
  // A key without dependencies is doomed when it is one of the symbols, bare
  // or in the empty context: looked up in one set, so that the cost is the
  // keys plus the symbols (a layer of a range's many constants against an
  // evaluation of each of them would be their product).
  std::unordered_set<node_ptr> removed_names;
  ListIter sym;
  NODE_LIST_FOREACH(symbols, sym) {
    auto s = static_cast<node_ptr>(NodeList_get_elem_at(symbols, sym));
    removed.insert(s);
    removed_names.insert(s);
    removed_names.insert(NodeMgr_find_node(nodes, CONTEXT, Nil, s));
    // A symbol no longer declared might have been a DEFINE.
    const bool declared = SymbTable_is_symbol_declared(self->symb_table, s);
    const unsigned kind = declared ? static_cast<unsigned>(SymbTable_get_symbol_kind(self->symb_table, s)) : 0u;
    defines_removed = defines_removed || !declared || (kind & (STT_DEFINE | STT_ARRAY_DEFINE)) != 0;
  }
  unsigned filter = DEPENDENCY_FILTER_CONSTANT | DEPENDENCY_FILTER_ALL_VARS;
  if (defines_removed) filter |= DEPENDENCY_FILTER_DEFINE;
  // The keys' sets share their parts (a key's set is kept as the union of
  // those of its operands): one batch reads each part once for all keys,
  // where a set made into a list of its own would read its whole cone.
  teld::Owned<SetMemberBatch_destroy> batch(SetMemberBatch_create());
  struct Probe {
    const std::unordered_set<node_ptr>* removed;
    bool hit;
  };
  for (node_ptr key : keys) {
    // A key whose dependencies cannot be computed (a name no longer
    // declared, which a short-cut connective may have kept from being
    // looked at) is forgotten: dropping an evaluation is always safe.
    Set_t deps = nullptr;
    if (!ErrorMgr_protect(errmgr,
                          [&] { deps = Formula_GetDependenciesByType(self->symb_table, key, Nil, filter, false); })) {
      doomed.push_back(key);
      continue;
    }
    // Released also when reading its members runs out of memory.
    const teld::Owned<Set_ReleaseSet> held(deps);
    Probe probe{&removed, false};
    if (Set_IsEmpty(deps)) {
      probe.hit = removed_names.count(key) != 0;
    } else {
      SetMemberBatch_foreach(
          batch.get(), deps,
          [](Set_Element_t member, std::size_t, void* arg) {
            auto* p = static_cast<Probe*>(arg);
            p->hit = p->hit || p->removed->count(static_cast<node_ptr>(member)) != 0;
          },
          &probe);
    }
    if (probe.hit) doomed.push_back(key);
  }
  for (node_ptr key : doomed) BddEncCache_remove_evaluation(self, key);
}

}  // namespace

void BddEncCache_clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols) {
  const bool verbose = opt_verbose_level_gt(MarvoEnv_get_opts_handler(env_of(self)), 3);
  if (verbose) log_symbols(self, "BddEncCache %x: removing evaluation of symbols (%d):\n", symbols);
  // A layer leaves the encodings while its check is released, where running
  // out of memory can only end the process: without the memory to find the
  // evaluations that name the symbols, every evaluation is forgotten, which
  // takes none and is always safe.
  try {
    clean_evaluation_about(self, symbols);
  } catch (const std::bad_alloc&) {
    BddEncCache_clean_evaluation(self);
  }
  if (verbose) log_symbols(self, "BddEncCache %x: done removal of evaluation of symbols (%d)\n", symbols);
}

void BddEncCache_clean_evaluation(BddEncCache_ptr self) {
  for (auto& [key, value] : self->evaluations) destroy_value(self, value);
  self->evaluations.clear();
}
