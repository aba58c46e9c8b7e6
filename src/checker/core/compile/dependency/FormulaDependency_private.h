// Records and helpers of the dependency walkers, for derived walkers.
#ifndef TELD_CHECKER_CORE_COMPILE_DEPENDENCY_FORMULADEPENDENCY_PRIVATE_H
#define TELD_CHECKER_CORE_COMPILE_DEPENDENCY_FORMULADEPENDENCY_PRIVATE_H

#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/node/NodeWalker_private.h"

typedef Set_t (*DependencyBase_get_dependencies_fun)(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr,
                                                     node_ptr context, unsigned int filter, bool preserve_time,
                                                     int time, hash_ptr cache);

struct DependencyBase_TAG {
  NodeWalker_TAG parent;
  DependencyBase_get_dependencies_fun get_dependencies;
};

struct DependencyCore_TAG {
  DependencyBase_TAG parent;
};

struct DependencyPsl_TAG {
  DependencyBase_TAG parent;
};

struct FormulaDependency_TAG {
  MasterNodeWalker_TAG parent;
  hash_ptr query_cache;  // the cache of the query being answered (null between queries)
  void** query_block;    // the value slot of that cache's entry of its current key block
};

void dependency_base_init(DependencyBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind,
                          size_t number_of_kinds, bool can_handle_null);
void dependency_base_deinit(DependencyBase_ptr self);
// The recursion of every rule: self answers what it handles (through the
// cache), the master the rest.
Set_t dependency_base_throw_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                             unsigned int filter, bool preserve_time, int time, hash_ptr cache);

// What a unary operator depends on: the dependencies of its operand
// (car), computed through the walkers and kept in the cache under the
// operator itself (an empty result as the cache's empty marker).
Set_t dependency_base_operand_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                           unsigned int filter, bool preserve_time, int time, hash_ptr cache);

void dependency_core_init(DependencyCore_ptr self, MarvoEnv_ptr env, const char* name);
void dependency_core_deinit(DependencyCore_ptr self);
void dependency_psl_init(DependencyPsl_ptr self, MarvoEnv_ptr env, const char* name);
void dependency_psl_deinit(DependencyPsl_ptr self);

// The core walker's operation, for walkers that extend it.
Set_t dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                       unsigned int filter, bool preserve_time, int time, hash_ptr cache);

// Whether a node of the kind depends, for the core, on exactly what its
// left operand depends on (with the same context, filter and time).
bool dependency_core_reads_left_operand_only(int kind);
// Whether the core's rule of KIND reads both operands, each under the
// node's context, filter and time, the right one first.
bool dependency_core_reads_both_operands(int kind);

// What a DEFINE's body (no name, no null node, a filter) depends on, by
// the core's rule of its kind, neither looked up in the cache nor kept
// there: the DEFINE's own entry keeps the result.
Set_t dependency_core_body_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr body, node_ptr context,
                                        unsigned int filter, bool preserve, int time, hash_ptr cache);

// The dispatch by kind range; a node no walker handles depends on nothing.
Set_t formula_dependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                          unsigned int filter, bool preserve_time, int time, hash_ptr cache);
// What a qualified name stands for: a variable, function, DEFINE (cached,
// checked for circularity), array DEFINE, variable array or constant.
// With define_missed the caller has just missed the DEFINE's key (name,
// no context, ...) in the cache, which is then not asked again.
Set_t formula_dependency_get_definition_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr name,
                                                     unsigned int filter, bool preserve_time, int time, hash_ptr cache,
                                                     bool define_missed = false);

// formula_dependency_insert_hash for the walkers of SELF (which may be
// null): during a query the key block is the one the query keeps. The
// slot of the entry's value, null when there was no room for it.
void** formula_dependency_store(FormulaDependency_ptr self, hash_ptr cache, const Tuple5_TAG* key, Set_t value);
// Replaces the value in SLOT (a set is frozen, the cache keeping a
// reference of its own; a value it replaces is released).
void formula_dependency_fill_entry(void** slot, Set_t value);

// A ∪ B with B released.
Set_t formula_dependency_unite(Set_t a, Set_t b);

// A dependency set being built from several walks: released when a report
// unwinds through a later walk, so a failing query leaks none of the sets
// already built.
class PendingDependencies {
 public:
  explicit PendingDependencies(Set_t first = nullptr) : set_(first) {}
  ~PendingDependencies() { Set_ReleaseSet(set_); }
  PendingDependencies(const PendingDependencies&) = delete;
  PendingDependencies& operator=(const PendingDependencies&) = delete;
  void unite(Set_t more) { set_ = formula_dependency_unite(set_, more); }
  Set_t take() {
    Set_t s = set_;
    set_ = nullptr;
    return s;
  }

 private:
  Set_t set_;
};

#endif
