// The symbols an expression depends on: DEFINEs expanded into their bodies,
// parameters followed to their actuals, variable arrays to their elements,
// filtered by kind. A master kept in the environment under "+>_dependency"
// hands every node to the walker of its kind range (core and PSL);
// results are memoised per symbol table in the cache "fdh".
#ifndef TELD_CHECKER_CORE_COMPILE_DEPENDENCY_FORMULADEPENDENCY_H
#define TELD_CHECKER_CORE_COMPILE_DEPENDENCY_FORMULADEPENDENCY_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "checker/core/node/NodeWalker.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Tuple5.h"
#include "checker/core/utils/assoc.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct FormulaDependency_TAG* FormulaDependency_ptr;
typedef struct DependencyBase_TAG* DependencyBase_ptr;
typedef struct DependencyCore_TAG* DependencyCore_ptr;
typedef struct DependencyPsl_TAG* DependencyPsl_ptr;

#define FORMULA_DEPENDENCY(x) (reinterpret_cast<FormulaDependency_ptr>(x))
#define DEPENDENCY_BASE(x) (reinterpret_cast<DependencyBase_ptr>(x))

// Dependency filter bits.
enum {
  DEPENDENCY_FILTER_CURRENT = 1,  // state variables read in the current state
  DEPENDENCY_FILTER_NEXT = 2,     // state variables read under NEXT
  DEPENDENCY_FILTER_INPUT = 4,
  DEPENDENCY_FILTER_FROZEN = 8,
  DEPENDENCY_FILTER_DEFINE = 16,  // names of the DEFINEs passed through
  DEPENDENCY_FILTER_FUNCTION = 32,
  DEPENDENCY_FILTER_CONSTANT = 64,
  DEPENDENCY_FILTER_ALL_VARS = 15,
};

// ---- Package ----------------------------------------------------------------------
// The master with the core and PSL walkers, under "+>_dependency".
void DependencyPkg_init(MarvoEnv_ptr env);
void DependencyPkg_quit(MarvoEnv_ptr env);

FormulaDependency_ptr FormulaDependency_create(MarvoEnv_ptr env);
// A master with the core and PSL walkers, as the package makes it (not
// kept in the environment).
FormulaDependency_ptr FormulaDependency_create_with_walkers(MarvoEnv_ptr env);
void FormulaDependency_destroy(FormulaDependency_ptr self);

// ---- Queries ------------------------------------------------------------------------
// Results are sets the caller releases (Set_ReleaseSet); they may be frozen
// sets shared with the cache. The empty set (null) for a null expression.
// With preserve_time, state variables under NEXT come back as next(v)
// (inputs and parameters as they are) and variables at a time as v at
// that time.
Set_t FormulaDependency_get_dependencies_by_type(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr expr,
                                                 node_ptr context, unsigned int filter, bool preserve_time);
Set_t FormulaDependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context);
// The dependencies of e1, e2 and e3 (null contexts), united in that order.
Set_t FormulaDependency_formulae_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr e1,
                                                  node_ptr e2, node_ptr e3);
Set_t FormulaDependency_formulae_get_dependencies_by_type(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr e1,
                                                          node_ptr e2, node_ptr e3, unsigned int filter,
                                                          bool preserve_time);

// The same through the master of the table's environment.
Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr expr, node_ptr context, unsigned int filter,
                                    bool preserve_time);
Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr expr, node_ptr context);
Set_t Formulae_GetDependencies(SymbTable_ptr st, node_ptr e1, node_ptr e2, node_ptr e3);
Set_t Formulae_GetDependenciesByType(SymbTable_ptr st, node_ptr e1, node_ptr e2, node_ptr e3, unsigned int filter,
                                     bool preserve_time);

// ---- The variables of a circuit, as bits ------------------------------------------------
// The variables of a sequence of expressions of one table, each as
// Formula_GetDependencies(st, expr, Nil) gives them, numbered from 0 in the
// order they first occur along the expressions (a left operand before the
// right one, a DEFINE's body where its name is met): the numbers a
// SetMemberBatch gives the members of the master's sets of the same
// expressions, asked in the same order. A circuit files a thousand latches
// under the variables of cones of tens of thousands of gates: this walk
// unites bits where the master makes, keeps and later frees a set and an
// entry of its cache per gate.
//
// It follows only what the plain core answers by the rules of its kind:
// the boolean connectives, TRUE and FALSE, NEXT of a variable and the
// names of the top level (found DOT nodes, their own resolutions) of
// variables and of DEFINEs without context. Anything else, a DEFINE met
// inside its own body, or an expression whose set the master keeps as a
// list already (which the batch reads in its own order) make it give up
// for good; the caller then asks the master.
typedef struct DependencyBits_TAG* DependencyBits_ptr;
// Null when the master of the table's environment hands those kinds to
// another walker than the plain core.
DependencyBits_ptr DependencyBits_create(SymbTable_ptr st);
void DependencyBits_destroy(DependencyBits_ptr self);
// The variables of expr as bits by number in *bits (bit n % 64 of word
// n / 64; no words after the last member's); false when the walk gave up.
bool DependencyBits_add(DependencyBits_ptr self, node_ptr expr, std::vector<std::uint64_t>* bits);
// The variables numbered so far, and the one of a number.
std::size_t DependencyBits_count(DependencyBits_ptr self);
node_ptr DependencyBits_member(DependencyBits_ptr self, std::size_t number);
// A bound of the sets the master's walk of the same expressions would
// make (the parts a member batch would read).
std::size_t DependencyBits_sets_bound(DependencyBits_ptr self);

// ---- Cache (for the dependency walkers of other layers) ------------------------------
// Reserved values of the cache: an empty result, a DEFINE being expanded.
#define FORMULA_DEPENDENCY_EMPTY_SET reinterpret_cast<Set_t>(static_cast<intptr_t>(-11))
#define FORMULA_DEPENDENCY_IN_PROGRESS reinterpret_cast<Set_t>(static_cast<intptr_t>(-10))

hash_ptr formula_dependency_get_hash(FormulaDependency_ptr self, SymbTable_ptr st);
// Fills the caller's record with the key and freezes it.
void formula_dependency_mk_hash_key(node_ptr expr, node_ptr context, unsigned int filter, bool preserve_time, int time,
                                    Tuple5_ptr key);
// The stored value, null without an entry.
Set_t formula_dependency_lookup_hash(hash_ptr cache, Tuple5_ptr key);
// Stores under a fresh frozen copy of key; a set is frozen and the cache
// keeps a reference of its own.
void formula_dependency_insert_hash(hash_ptr cache, Tuple5_ptr key, Set_t value);
// The same under the key already in the table (replacing its marker).
void formula_dependency_close_define_hash(hash_ptr cache, Tuple5_ptr key, Set_t value);

// ---- Walkers ---------------------------------------------------------------------------
DependencyBase_ptr DependencyBase_create(MarvoEnv_ptr env, const char* name, int first_kind, size_t number_of_kinds);
Set_t DependencyBase_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                      unsigned int filter, bool preserve_time, int time, hash_ptr cache);
DependencyCore_ptr DependencyCore_create(MarvoEnv_ptr env, const char* name);
DependencyPsl_ptr DependencyPsl_create(MarvoEnv_ptr env, const char* name);

#endif
