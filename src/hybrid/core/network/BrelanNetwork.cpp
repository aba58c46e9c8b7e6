// Networks of processes, their processes and iterators, and the disjoint
// events of a discrete asynchronous network.
#include "hybrid/core/network/BrelanNetwork.h"

#include <unordered_map>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "kit/Owned.h"

// Keeps a network as an owned, ordered list of processes with an index by name, and lets the kinds
// of network differ through function slots set at creation. An asynchronous network adds
// synchronisation constraints and a matrix computed from them and from the process names; its
// alphabet, neighbour and shared-event queries read that matrix without refreshing it, so
// BrelanNetworkAsync_update_matrix must run after additions and before them. A discrete process
// holds a state machine and caches its simplified transitions by condition.
// BrelanNetworkDiscAsync_get_disj_events joins alphabets and matrix into the list of separate
// moves of the network.
typedef BrelanNetworkProcess_ptr (*BrelanNetwork_find_fun)(BrelanNetwork_ptr self, node_ptr name);
typedef void (*BrelanNetwork_add_fun)(BrelanNetwork_ptr self, BrelanNetworkProcess_ptr process);
typedef bool (*BrelanNetwork_shared_fun)(BrelanNetwork_ptr self);

// The base record of all networks here. network_init fills the three slots with defaults, and
// async_new then replaces some of them, so the public functions must call through the slots and
// not the defaults directly.
struct BrelanNetwork_TAG {
  EnvObject_TAG parent;
  BrelanNetwork_find_fun find_process_by_name;
  BrelanNetwork_add_fun add_process;
  BrelanNetwork_shared_fun has_shared_behaviors;
  Olist_ptr processes;  // in insertion order, owned
  // Normalised name (the main key for the main process) to the process
  // last added under it.
  std::unordered_map<node_ptr, BrelanNetworkProcess_ptr>* by_name;
};

// The matrix is a derived value: it may lag behind the processes and syncs, and matrix_up_to_date
// tells whether the next update has work to do.
struct BrelanNetworkAsync_TAG {
  BrelanNetwork_TAG parent;
  node_ptr event_symbol;           // the name of every process's event variable
  BrelanNetworkMatrix_ptr matrix;  // owned
  bool matrix_up_to_date;          // false after an addition until the next update
  Olist_ptr syncs;                 // SYNC and WEAK nodes in insertion order (the list owned)
};

typedef Set_t (*BrelanNetworkProcess_used_vars_fun)(BrelanNetworkProcess_ptr self);

// The name is kept as it was given and is normalised just when a key is needed; the node is
// borrowed and is not freed with the process.
struct BrelanNetworkProcess_TAG {
  EnvObject_TAG parent;
  BrelanNetworkProcess_used_vars_fun get_used_vars;
  node_ptr name;    // the instance name; none for the main process
  Set_t proc_vars;  // frozen copy of the set given at creation
  Set_t used_vars;  // created empty; nothing fills it
};

struct BrelanNetworkProcHybrid_TAG {
  BrelanNetworkProcess_TAG parent;
  BrelanSymbolicHA_ptr ha;  // owned
};

// The cached transitions are built from fsm, so they hold for the present machine alone and must
// be dropped when it is replaced.
struct BrelanNetworkProcDisc_TAG {
  BrelanNetworkProcess_TAG parent;
  SexpFsm_ptr fsm;  // owned; none until create_fsm
  // Condition to the simplified transition under it.
  std::unordered_map<node_ptr, node_ptr>* simpl_trans;
};

namespace {

MarvoEnv_ptr network_env_of(const void* object) {
  return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(object)));
}

// Nil is passed through because it marks the main process and is not a name to normalise.
node_ptr network_normalize(MarvoEnv_ptr env, node_ptr n) {
  return n == Nil ? Nil : MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// The main process has no name to index it by, so this atom stands for it in by_name. The map
// compares keys by pointer, hence the find calls: repeated calls have to give the same node.
node_ptr main_key(MarvoEnv_ptr env) {
  return NodeMgr_find_node(
      MarvoEnv_get_node_mgr(env), ATOM,
      reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), "0_main_node_name")), Nil);
}

// Adding, finding and removing all form their keys here; a key made in another way could miss the
// entry.
node_ptr key_of(MarvoEnv_ptr env, node_ptr name) { return name == Nil ? main_key(env) : network_normalize(env, name); }

// ---- Processes ------------------------------------------------------------------------

Set_t process_used_vars(BrelanNetworkProcess_ptr) { error_unreachable_code(); }

// Sets up the base part of a process. It installs no finalizer of its own, so each constructor
// must set one afterwards that matches its record, or the derived fields would not be released.
void process_init(BrelanNetworkProcess_ptr self, MarvoEnv_ptr env, node_ptr name, Set_t variables) {
  env_object_init(ENV_OBJECT(self), env);
  self->get_used_vars = process_used_vars;
  self->name = name;
  self->proc_vars = Set_Freeze(Set_Copy(variables));
  self->used_vars = Set_MakeEmpty();
}

// Releases what the base part holds but not the record's memory, which the finalizers free once
// their own fields are gone too.
void process_deinit(BrelanNetworkProcess_ptr self) {
  Set_ReleaseSet(self->proc_vars);
  Set_ReleaseSet(self->used_vars);
  env_object_deinit(ENV_OBJECT(self));
}

void process_finalize(Object_ptr object, void*) {
  process_deinit(BRELAN_NETWORK_PROCESS(object));
  MMfree(object);
}

// The automaton goes first, while the environment object it was created in is still attached to
// the process.
void proc_hybrid_finalize(Object_ptr object, void*) {
  auto* self = BRELAN_NETWORK_PROC_HYBRID(object);
  BrelanSymbolicHA_destroy(self->ha);
  process_deinit(BRELAN_NETWORK_PROCESS(self));
  MMfree(self);
}

void proc_disc_finalize(Object_ptr object, void*) {
  auto* self = BRELAN_NETWORK_PROC_DISC(object);
  // A process can be destroyed before BrelanNetworkProcDisc_create_fsm was ever called, and then
  // there is no machine to destroy.
  if (self->fsm != nullptr) SexpFsm_destroy(self->fsm);
  delete self->simpl_trans;
  process_deinit(BRELAN_NETWORK_PROCESS(self));
  MMfree(self);
}

// ---- Networks --------------------------------------------------------------------------

BrelanNetworkProcess_ptr network_find(BrelanNetwork_ptr self, node_ptr name) {
  // Nil finds the main process, and a name finds the process last added under its normalised form;
  // an unknown name gives null.
  auto it = self->by_name->find(key_of(network_env_of(self), name));
  return it == self->by_name->end() ? nullptr : it->second;
}

// Takes over the process. A second process with the same name replaces the first in the index but
// both stay in the list: after adding P and then Q under one name, a search gives Q while the
// count is 2.
void network_add(BrelanNetwork_ptr self, BrelanNetworkProcess_ptr process) {
  (*self->by_name)[key_of(network_env_of(self), process->name)] = process;
  Olist_append(self->processes, process);
}

// The default for networks that have no such test: asking them is an internal error. Hybrid and
// discrete asynchronous networks put their own function in this slot.
bool network_shared(BrelanNetwork_ptr self) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(network_env_of(self)),
                          "BrelanNetwork_has_shared_behaviors: Pure virtual method not implemented\n");
}

void network_init(BrelanNetwork_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->find_process_by_name = network_find;
  self->add_process = network_add;
  self->has_shared_behaviors = network_shared;
  self->processes = Olist_create();
  self->by_name = new std::unordered_map<node_ptr, BrelanNetworkProcess_ptr>();
}

// Destroys the processes before the list that names them, so pointers to processes obtained from
// the network are invalid from here on.
void network_deinit(BrelanNetwork_ptr self) {
  for (auto* p : Olist_range<BrelanNetworkProcess_ptr>(self->processes)) BrelanNetworkProcess_destroy(p);
  Olist_destroy(self->processes);
  delete self->by_name;
  env_object_deinit(ENV_OBJECT(self));
}

void network_finalize(Object_ptr object, void*) {
  network_deinit(BRELAN_NETWORK(object));
  MMfree(object);
}

// Plain, synchronous and discrete synchronous networks are all made here and share one record and
// one behaviour.
BrelanNetwork_ptr network_new(MarvoEnv_ptr env) {
  auto* self = static_cast<BrelanNetwork_ptr>(MMalloc(sizeof(BrelanNetwork_TAG)));
  network_init(self, env);
  OBJECT(self)->finalize = network_finalize;
  return self;
}

// Only marks the matrix as old. Computing it is left to the next update, so that adding many
// processes costs one computation.
void async_add(BrelanNetwork_ptr self, BrelanNetworkProcess_ptr process) {
  network_add(self, process);
  BRELAN_NETWORK_ASYNC(self)->matrix_up_to_date = false;
}

// The matrix is destroyed before the constraint list it was created with, and the base part last.
// The constraint nodes themselves are not freed.
void async_finalize(Object_ptr object, void*) {
  auto* self = BRELAN_NETWORK_ASYNC(object);
  BrelanNetworkMatrix_destroy(self->matrix);
  Olist_destroy(self->syncs);
  network_deinit(BRELAN_NETWORK(self));
  MMfree(self);
}

// Whether a formula of the process reads a variable that is not its own
// (for the main process: any variable) and is not frozen.
bool reads_shared(SymbTable_ptr st, BrelanNetworkProcess_ptr p, node_ptr formula) {
  MarvoEnv_ptr env = network_env_of(p);
  // A missing formula or plain TRUE reads nothing, so the search for dependencies is spared.
  if (formula == Nil || formula == ExprMgr_true(MarvoEnv_get_expr_mgr(env))) return false;
  Set_t deps = Formula_GetDependenciesByType(
      st, formula, Nil, DEPENDENCY_FILTER_CURRENT | DEPENDENCY_FILTER_NEXT | DEPENDENCY_FILTER_INPUT, false);
  bool shared = false;
  // The loop ends through its condition at the first shared variable, not by a return, so the
  // dependency set is released on each path.
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !shared && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto v = static_cast<node_ptr>(Set_GetMember(deps, it));
    if (SymbTable_is_symbol_frozen_var(st, v)) continue;
    // For a process p that owns x, the formula x = y + 1 passes over x, a member of proc_vars, and
    // stops at y with true. In the main process x alone would already count.
    shared = p->name == Nil || !Set_IsMember(p->proc_vars, v);
  }
  Set_ReleaseSet(deps);
  return shared;
}

// Looks at the five formulas of each automaton and then at the right sides of its assignments;
// left sides are not examined. Each process in the network must be a hybrid one, since its
// automaton is read without a test of its kind.
bool hybrid_shared(BrelanNetwork_ptr self) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(network_env_of(self));
  for (auto* p : Olist_range<BrelanNetworkProcess_ptr>(self->processes)) {
    BrelanSymbolicHA_ptr ha = BRELAN_NETWORK_PROC_HYBRID(p)->ha;
    for (node_ptr f :
         {BrelanSymbolicHA_get_trans_expr(ha), BrelanSymbolicHA_get_invar_expr(ha), BrelanSymbolicHA_get_flow_expr(ha),
          BrelanSymbolicHA_get_justice_expr(ha), BrelanSymbolicHA_get_compassion_expr(ha)}) {
      if (reads_shared(st, p, f)) return true;
    }
    for (int kind : {BRELAN_SHA_INVAR_ASSIGN, BRELAN_SHA_NEXT_ASSIGN}) {
      for (Pair_ptr assign : Olist_range<Pair_ptr>(BrelanSymbolicHAAssignIter_get_first(ha, kind))) {
        if (reads_shared(st, p, static_cast<node_ptr>(Pair_get_second(assign)))) {
          return true;
        }
      }
    }
  }
  return false;
}

// Judges by the transition and invariant of each machine. A process whose machine has not been
// created yet is passed over, so the answer can change after BrelanNetworkProcDisc_create_fsm.
bool disc_shared(BrelanNetwork_ptr self) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(network_env_of(self));
  for (auto* p : Olist_range<BrelanNetworkProcess_ptr>(self->processes)) {
    SexpFsm_ptr fsm = BRELAN_NETWORK_PROC_DISC(p)->fsm;
    if (fsm == nullptr) continue;
    if (reads_shared(st, p, SexpFsm_get_trans(fsm)) || reads_shared(st, p, SexpFsm_get_invar(fsm))) return true;
  }
  return false;
}

// Builds each kind of asynchronous network. With a null shared function the default slot stays,
// and asking such a network for shared behaviours is an internal error.
BrelanNetworkAsync_ptr async_new(MarvoEnv_ptr env, node_ptr event_symbol, BrelanNetwork_shared_fun shared) {
  auto* self = static_cast<BrelanNetworkAsync_ptr>(MMalloc(sizeof(BrelanNetworkAsync_TAG)));
  BrelanNetwork_ptr base = BRELAN_NETWORK(self);
  network_init(base, env);
  // This must follow network_init and replace the base finalizer, or the matrix and the constraint
  // list would leak.
  OBJECT(self)->finalize = async_finalize;
  base->add_process = async_add;
  if (shared != nullptr) base->has_shared_behaviors = shared;
  self->event_symbol = event_symbol;
  self->syncs = Olist_create();
  // The matrix starts from no constraints and no names, which is exact for an empty network, so it
  // can be marked up to date below.
  Olist_ptr none = Olist_create();
  self->matrix = BrelanNetworkMatrix_create(env, self->syncs, none);
  Olist_destroy(none);
  self->matrix_up_to_date = true;
  return self;
}

bool iter_accepts(const BrelanNetworkIter& it) {
  auto* p = static_cast<BrelanNetworkProcess_ptr>(Oiter_element(it.position));
  // Bits outside the two process kinds are masked off; a filter with neither kind set is a
  // programming error and stops the program.
  switch (it.filter & BRELAN_NETWORK_ITER_ALL) {
    case BRELAN_NETWORK_ITER_NAMED:
      return p->name != Nil;
    case BRELAN_NETWORK_ITER_MAIN:
      return p->name == Nil;
    case BRELAN_NETWORK_ITER_ALL:
      return true;
    default:
      error_unreachable_code();
  }
}

// Goes to the first accepted position at or after the present one. An accepted position stays
// where it is, so applying this twice is harmless.
BrelanNetworkIter iter_skip(BrelanNetworkIter it) {
  while (!Oiter_is_end(it.position) && !iter_accepts(it)) it.position = Oiter_next(it.position);
  return it;
}

// The filter is a bit set: 1 accepts SYNC, 2 accepts WEAK, 3 both. Unlike the process filter, 0 is
// no error and simply accepts nothing.
bool sync_accepts(node_ptr constraint, int filter) {
  const int kind = node_get_type(constraint);
  return ((filter & 1) != 0 && kind == BRELAN_SYNC) || ((filter & 2) != 0 && kind == BRELAN_WEAK);
}

BrelanSyncIter sync_skip(BrelanSyncIter it) {
  while (!Oiter_is_end(it.position) && !sync_accepts(static_cast<node_ptr>(Oiter_element(it.position)), it.filter)) {
    it.position = Oiter_next(it.position);
  }
  return it;
}

}  // namespace

// ---- Networks -----------------------------------------------------------------------------

BrelanNetwork_ptr BrelanNetwork_create(MarvoEnv_ptr env) { return network_new(env); }
void BrelanNetwork_destroy(BrelanNetwork_ptr self) { Object_destroy(OBJECT(self), nullptr); }
// The network owns the process after this call, so the caller must not destroy it as well.
void BrelanNetwork_add_process(BrelanNetwork_ptr self, BrelanNetworkProcess_ptr process) {
  self->add_process(self, process);
}
void BrelanNetwork_remove_process(BrelanNetwork_ptr self, BrelanNetworkProcess_ptr process) {
  // A process that is not in this network is left alone and stays with its owner.
  if (!Olist_remove(self->processes, process)) return;
  auto found = self->by_name->find(key_of(network_env_of(self), process->name));
  // The index may point to a later process of the same name. With P and then Q added under one
  // name, removing P must keep the entry, which leads to Q.
  if (found != self->by_name->end() && found->second == process) self->by_name->erase(found);
  // Destroyed last, because the key above is computed from the name stored in the process.
  BrelanNetworkProcess_destroy(process);
}
BrelanNetworkProcess_ptr BrelanNetwork_find_process_by_name(BrelanNetwork_ptr self, node_ptr name) {
  return self->find_process_by_name(self, name);
}
bool BrelanNetwork_has_shared_behaviors(BrelanNetwork_ptr self) { return self->has_shared_behaviors(self); }
int BrelanNetwork_get_proc_count(BrelanNetwork_ptr self) { return Olist_get_size(self->processes); }
// Asks the list through an iterator and not the index, so the cost grows with the number of
// processes before the main one.
bool BrelanNetwork_has_main(BrelanNetwork_ptr self) {
  return !BrelanNetworkIter_is_end(BrelanNetworkIter_get_first(self, BRELAN_NETWORK_ITER_MAIN));
}
// The children are the processes without the main one: a main process and two named ones give 3 -
// 1 = 2.
int BrelanNetwork_get_children_count(BrelanNetwork_ptr self) {
  return BrelanNetwork_get_proc_count(self) - (BrelanNetwork_has_main(self) ? 1 : 0);
}

BrelanNetworkSync_ptr BrelanNetworkSync_create(MarvoEnv_ptr env) { return network_new(env); }
void BrelanNetworkSync_destroy(BrelanNetworkSync_ptr self) { BrelanNetwork_destroy(self); }
BrelanNetworkDiscSync_ptr BrelanNetworkDiscSync_create(MarvoEnv_ptr env) { return network_new(env); }
void BrelanNetworkDiscSync_destroy(BrelanNetworkDiscSync_ptr self) { BrelanNetwork_destroy(self); }

BrelanNetworkIter BrelanNetworkIter_get_first(BrelanNetwork_ptr self, int filter) {
  return iter_skip(BrelanNetworkIter{self, filter, Olist_first(self->processes)});
}
// Steps off the present element first; the skip alone would stay on it, because it is already
// accepted.
BrelanNetworkIter BrelanNetworkIter_get_next(BrelanNetworkIter iter) {
  iter.position = Oiter_next(iter.position);
  return iter_skip(iter);
}
// Skips again before testing, so an iterator standing on an element its filter rejects is at its
// end just when no accepted element follows.
bool BrelanNetworkIter_is_end(BrelanNetworkIter iter) { return Oiter_is_end(iter_skip(iter).position); }
// The iterator must not be at its end, since the element is read without a test.
BrelanNetworkProcess_ptr BrelanNetworkIter_get_proc(BrelanNetworkIter iter) {
  return static_cast<BrelanNetworkProcess_ptr>(Oiter_element(iter_skip(iter).position));
}
// The process is taken as a hybrid one on the caller's word; use it on networks filled with hybrid
// processes.
BrelanNetworkProcHybrid_ptr BrelanNetworkHybridAsyncIter_get_proc(BrelanNetworkIter iter) {
  return BRELAN_NETWORK_PROC_HYBRID(BrelanNetworkIter_get_proc(iter));
}
BrelanNetworkProcDisc_ptr BrelanNetworkDiscAsyncIter_get_proc(BrelanNetworkIter iter) {
  return BRELAN_NETWORK_PROC_DISC(BrelanNetworkIter_get_proc(iter));
}

// ---- Processes ------------------------------------------------------------------------------

BrelanNetworkProcess_ptr BrelanNetworkProcess_create(MarvoEnv_ptr env, node_ptr name, Set_t variables) {
  auto* self = static_cast<BrelanNetworkProcess_ptr>(MMalloc(sizeof(BrelanNetworkProcess_TAG)));
  process_init(self, env, name, variables);
  OBJECT(self)->finalize = process_finalize;
  return self;
}
void BrelanNetworkProcess_destroy(BrelanNetworkProcess_ptr self) { Object_destroy(OBJECT(self), nullptr); }
node_ptr BrelanNetworkProcess_get_name(BrelanNetworkProcess_ptr self) { return self->name; }
Set_t BrelanNetworkProcess_get_proc_vars(BrelanNetworkProcess_ptr self) { return self->proc_vars; }
Set_t BrelanNetworkProcess_get_used_vars(BrelanNetworkProcess_ptr self) { return self->used_vars; }

BrelanNetworkProcHybrid_ptr BrelanNetworkProcHybrid_create(MarvoEnv_ptr env, node_ptr name, Set_t variables) {
  auto* self = static_cast<BrelanNetworkProcHybrid_ptr>(MMalloc(sizeof(BrelanNetworkProcHybrid_TAG)));
  process_init(BRELAN_NETWORK_PROCESS(self), env, name, variables);
  OBJECT(self)->finalize = proc_hybrid_finalize;
  // The automaton is created here and filled later through
  // BrelanNetworkProcHybrid_get_symbolic_ha; the process keeps owning it.
  self->ha = BrelanSymbolicHA_create(env);
  return self;
}
void BrelanNetworkProcHybrid_destroy(BrelanNetworkProcHybrid_ptr self) { Object_destroy(OBJECT(self), nullptr); }
BrelanSymbolicHA_ptr BrelanNetworkProcHybrid_get_symbolic_ha(BrelanNetworkProcHybrid_ptr self) { return self->ha; }

// Picks the continuous variables out of proc_vars anew on each call. The result is a new set that
// the caller releases.
Set_t BrelanNetworkProcHybrid_get_cont_vars(BrelanNetworkProcHybrid_ptr self) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(network_env_of(self));
  Set_t vars = BRELAN_NETWORK_PROCESS(self)->proc_vars;
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto v = static_cast<node_ptr>(Set_GetMember(vars, it));
    // The type is asked for after the symbol is known to be a variable, because the set may hold
    // symbols of another kind.
    if (SymbTable_is_symbol_var(st, v) && SymbType_is_continuous(SymbTable_get_var_type(st, v))) {
      result = Set_AddMember(result, v);
    }
  }
  return result;
}

BrelanNetworkProcDisc_ptr BrelanNetworkProcDisc_create(MarvoEnv_ptr env, node_ptr name, Set_t variables) {
  auto* self = static_cast<BrelanNetworkProcDisc_ptr>(MMalloc(sizeof(BrelanNetworkProcDisc_TAG)));
  process_init(BRELAN_NETWORK_PROCESS(self), env, name, variables);
  OBJECT(self)->finalize = proc_disc_finalize;
  // Until BrelanNetworkProcDisc_create_fsm runs, the getter gives null and simplified transitions
  // cannot be asked for.
  self->fsm = nullptr;
  self->simpl_trans = new std::unordered_map<node_ptr, node_ptr>();
  return self;
}
void BrelanNetworkProcDisc_destroy(BrelanNetworkProcDisc_ptr self) { Object_destroy(OBJECT(self), nullptr); }
SexpFsm_ptr BrelanNetworkProcDisc_get_fsm(BrelanNetworkProcDisc_ptr self) { return self->fsm; }

void BrelanNetworkProcDisc_create_fsm(BrelanNetworkProcDisc_ptr self, FlatHierarchy_ptr hierarchy, Set_t variables) {
  // Calling this again replaces the machine and destroys the old one, so a pointer from
  // BrelanNetworkProcDisc_get_fsm does not survive it.
  if (self->fsm != nullptr) SexpFsm_destroy(self->fsm);
  self->fsm = SexpFsm_create(hierarchy, variables);
  // Without this, a condition asked for earlier would still return a transition of the destroyed
  // machine.
  self->simpl_trans->clear();
}

node_ptr BrelanNetworkProcDisc_get_simpl_trans(BrelanNetworkProcDisc_ptr self, node_ptr condition) {
  // Conditions are compared by pointer, so callers benefit from the cache when they build the same
  // condition into the same node.
  auto it = self->simpl_trans->find(condition);
  if (it != self->simpl_trans->end()) return it->second;
  MarvoEnv_ptr env = network_env_of(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  // The machine must exist by now; it is read without a null test.
  node_ptr invar = SexpFsm_get_invar(self->fsm);
  // The invariant is required both before and after the step. With invariant x <= 5 and transition
  // next(x) = x + 1, the step also carries x <= 5 and next(x) <= 5, which rules out leaving from x
  // = 5.
  node_ptr trans = ExprMgr_and(em, SexpFsm_get_trans(self->fsm), ExprMgr_and(em, invar, ExprMgr_next(em, invar, st)));
  // The condition is joined before inlining, so the cached result already contains it and callers
  // need not add it again.
  node_ptr result = brelan_utils_inline_expr(st, ExprMgr_and(em, condition, trans));
  (*self->simpl_trans)[condition] = result;
  return result;
}

// ---- Asynchronous networks -------------------------------------------------------------------

BrelanNetworkAsync_ptr BrelanNetworkAsync_create(MarvoEnv_ptr env, node_ptr event_symbol) {
  return async_new(env, event_symbol, nullptr);
}
void BrelanNetworkAsync_destroy(BrelanNetworkAsync_ptr self) { BrelanNetwork_destroy(BRELAN_NETWORK(self)); }
BrelanNetworkHybridAsync_ptr BrelanNetworkHybridAsync_create(MarvoEnv_ptr env, node_ptr event_symbol) {
  return async_new(env, event_symbol, hybrid_shared);
}
void BrelanNetworkHybridAsync_destroy(BrelanNetworkHybridAsync_ptr self) { BrelanNetworkAsync_destroy(self); }
BrelanNetworkDiscAsync_ptr BrelanNetworkDiscAsync_create(MarvoEnv_ptr env, node_ptr event_symbol) {
  return async_new(env, event_symbol, disc_shared);
}
void BrelanNetworkDiscAsync_destroy(BrelanNetworkDiscAsync_ptr self) { BrelanNetworkAsync_destroy(self); }

node_ptr BrelanNetworkAsync_get_event_symbol(BrelanNetworkAsync_ptr self) { return self->event_symbol; }
BrelanNetworkMatrix_ptr BrelanNetworkAsync_get_matrix(BrelanNetworkAsync_ptr self) { return self->matrix; }

// With update_now false several constraints can be added for the price of one later update; until
// then matrix queries answer from the old state. The same constraint given twice is stored twice.
void BrelanNetworkAsync_add_sync(BrelanNetworkAsync_ptr self, node_ptr constraint, bool update_now) {
  Olist_append(self->syncs, constraint);
  self->matrix_up_to_date = false;
  if (update_now) BrelanNetworkAsync_update_matrix(self);
}

void BrelanNetworkAsync_remove_sync(BrelanNetworkAsync_ptr self, node_ptr constraint) {
  // A constraint that is not in the list changes nothing and leaves the matrix valid. A successful
  // removal waits for the next update to take effect.
  if (Olist_remove(self->syncs, constraint)) self->matrix_up_to_date = false;
}

// Does nothing when the matrix is current, so callers may call it freely before a group of
// queries.
void BrelanNetworkAsync_update_matrix(BrelanNetworkAsync_ptr self) {
  if (self->matrix_up_to_date) return;
  Olist_ptr names = Olist_create();
  BrelanNetwork_ptr net = BRELAN_NETWORK(self);
  // The main process has no name and therefore takes no part in synchronisation.
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    Olist_append(names, BrelanNetworkIter_get_proc(it)->name);
  }
  // The guard frees the list of names when the function ends, however it is left; the process
  // names in it are borrowed.
  teld::Owned<Olist_destroy> release(names);
  BrelanNetworkMatrix_update(self->matrix, self->syncs, names);
  // Set after the computation, so that an update left early is not taken for a finished one.
  self->matrix_up_to_date = true;
}

node_ptr BrelanNetworkAsync_get_proc_event_var(BrelanNetworkAsync_ptr self, BrelanNetworkProcess_ptr process) {
  return BrelanNetworkAsync_get_proc_event_var_by_name(self, process->name);
}

node_ptr BrelanNetworkAsync_get_proc_event_var_by_name(BrelanNetworkAsync_ptr self, node_ptr name) {
  return brelan_utils_get_event_var_from_symbol(network_env_of(self), name, self->event_symbol);
}

// Collects the event variables of the named processes alone. The caller releases the set.
Set_t BrelanNetworkAsync_get_event_vars(BrelanNetworkAsync_ptr self) {
  Set_t result = Set_MakeEmpty();
  BrelanNetwork_ptr net = BRELAN_NETWORK(self);
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    result = Set_AddMember(result, BrelanNetworkAsync_get_proc_event_var(self, BrelanNetworkIter_get_proc(it)));
  }
  return result;
}

// The values come from wherever the event symbol is declared: the enumeration type of a variable,
// or the union in the body of a define, so {a, b} gives a and b. A name that is neither gives an
// empty set. The caller releases the result.
Set_t BrelanNetworkAsync_get_proc_alphabet(BrelanNetworkAsync_ptr self, BrelanNetworkProcess_ptr process) {
  MarvoEnv_ptr env = network_env_of(self);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  node_ptr var = BrelanNetworkAsync_get_proc_event_var(self, process);
  if (SymbTable_is_symbol_var(st, var)) return Set_Make(SymbType_get_enum_type_values(SymbTable_get_var_type(st, var)));
  if (SymbTable_is_symbol_define(st, var)) {
    return Set_MakeFromUnion(MarvoEnv_get_node_mgr(env), SymbTable_get_define_flatten_body(st, var));
  }
  return Set_MakeEmpty();
}

// The alphabet without the events the matrix reports as shared: from {a, b, c} with a shared, b
// and c remain. An outdated matrix would let a shared event pass as local.
Set_t BrelanNetworkAsync_get_local_alphabet(BrelanNetworkAsync_ptr self, BrelanNetworkProcess_ptr process) {
  Set_t all = BrelanNetworkAsync_get_proc_alphabet(self, process);
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(all); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto e = static_cast<node_ptr>(Set_GetMember(all, it));
    if (!BrelanNetworkMatrix_is_event_shared(self->matrix, process->name, e)) result = Set_AddMember(result, e);
  }
  Set_ReleaseSet(all);
  return result;
}

node_ptr BrelanNetworkAsync_lookup_shared_event(BrelanNetworkAsync_ptr self, node_ptr p1, node_ptr event, node_ptr p2) {
  return BrelanNetworkMatrix_lookup_shared_event(self->matrix, p1, event, p2);
}

node_ptr BrelanNetworkAsync_get_shared_vars_eq(BrelanNetworkAsync_ptr self, node_ptr p1, node_ptr event, int time1,
                                               node_ptr p2, node_ptr ignored, int time2) {
  return BrelanNetworkMatrix_get_shared_vars_eq(self->matrix, p1, event, time1, p2, ignored, time2);
}

Set_t BrelanNetworkAsync_get_neighbor_processes_name(BrelanNetworkAsync_ptr self, node_ptr name) {
  return BrelanNetworkMatrix_lookup_connected_process(self->matrix, name);
}

// Turns the matrix's neighbour names into processes, in network order. The set belongs to the
// caller, the processes in it to the network.
Set_t BrelanNetworkAsync_get_neighbor_processes(BrelanNetworkAsync_ptr self, node_ptr name) {
  Set_t names = BrelanNetworkAsync_get_neighbor_processes_name(self, name);
  Set_t result = Set_MakeEmpty();
  MarvoEnv_ptr env = network_env_of(self);
  BrelanNetwork_ptr net = BRELAN_NETWORK(self);
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    BrelanNetworkProcess_ptr p = BrelanNetworkIter_get_proc(it);
    // Names are normalised before the comparison because set membership goes by node, and a
    // process keeps its name as it was given.
    if (Set_IsMember(names, network_normalize(env, p->name))) result = Set_AddMember(result, p);
  }
  Set_ReleaseSet(names);
  return result;
}

BrelanSyncIter BrelanSyncIter_get_first(BrelanNetworkAsync_ptr self, int filter) {
  return sync_skip(BrelanSyncIter{Olist_first(self->syncs), filter});
}
BrelanSyncIter BrelanSyncIter_get_next(BrelanSyncIter iter) {
  iter.position = Oiter_next(iter.position);
  return sync_skip(iter);
}
// No skip is needed here, unlike in the process iterator, but the iterator must come from
// BrelanSyncIter_get_first or BrelanSyncIter_get_next.
bool BrelanSyncIter_is_end(BrelanSyncIter iter) { return Oiter_is_end(iter.position); }
node_ptr BrelanSyncIter_get_sync(BrelanSyncIter iter) { return static_cast<node_ptr>(Oiter_element(iter.position)); }

// ---- Discrete asynchronous network ------------------------------------------------------------

node_ptr BrelanNetworkDiscAsync_get_simpl_trans(BrelanNetworkDiscAsync_ptr self, BrelanNetworkProcDisc_ptr process,
                                                node_ptr event) {
  node_ptr var = BrelanNetworkAsync_get_proc_event_var(self, BRELAN_NETWORK_PROCESS(process));
  // Built without the symbol table, so that an event variable with a single value is not reduced
  // to TRUE and the condition still names the event.
  node_ptr condition = ExprMgr_equal(MarvoEnv_get_expr_mgr(network_env_of(self)), var, event, nullptr);
  return BrelanNetworkProcDisc_get_simpl_trans(process, condition);
}

node_ptr BrelanNetworkDiscAsync_get_simpl_trans_set(BrelanNetworkDiscAsync_ptr self, BrelanNetworkProcDisc_ptr process,
                                                    Set_t events) {
  // One condition covers the whole set, so the result is cached as a single transition apart from
  // those of the single events.
  node_ptr var = BrelanNetworkAsync_get_proc_event_var(self, BRELAN_NETWORK_PROCESS(process));
  return BrelanNetworkProcDisc_get_simpl_trans(process,
                                               brelan_utils_gen_disj_eq_var(network_env_of(self), var, events));
}

node_ptr BrelanNetworkDiscAsync_get_local_trans(BrelanNetworkDiscAsync_ptr self, BrelanNetworkProcDisc_ptr process) {
  // The local alphabet is read off the matrix, so the matrix must be current here as well. The set
  // is temporary; the transition built from it stays in the process's cache.
  Set_t local = BrelanNetworkAsync_get_local_alphabet(self, BRELAN_NETWORK_PROCESS(process));
  node_ptr result = BrelanNetworkDiscAsync_get_simpl_trans_set(self, process, local);
  Set_ReleaseSet(local);
  return result;
}

// Lists the moves of the network, each as a vector of pairs of a process name and an event
// equality. A local event gives a vector of one pair, a shared one joins its partners. The caller
// owns the result and what it holds, and the matrix must be up to date.
Olist_ptr BrelanNetworkDiscAsync_get_disj_events(BrelanNetworkDiscAsync_ptr self) {
  MarvoEnv_ptr env = network_env_of(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  node_ptr stutter = brelan_utils_get_stutter_event_value(env);
  BrelanNetwork_ptr net = BRELAN_NETWORK(self);
  Olist_ptr result = Olist_create();
  // Holds the equalities of partner events already included in a vector. If a of p synchronises
  // with b of q, handling p records q's variable = b, and the turn of q then skips b, so the joint
  // move is listed once.
  Set_t covered = Set_MakeEmpty();
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    BrelanNetworkProcess_ptr p = BrelanNetworkIter_get_proc(it);
    node_ptr ep = BrelanNetworkAsync_get_proc_event_var(self, p);
    Set_t alphabet = BrelanNetworkAsync_get_proc_alphabet(self, p);
    Set_t local = BrelanNetworkAsync_get_local_alphabet(self, p);
    for (Set_Iterator_t ei = Set_GetFirstIter(alphabet); !Set_IsEndIter(ei); ei = Set_GetNextIter(ei)) {
      // Hidden behind this test is the stutter value as well: a process that stands still makes no
      // move of its own.
      auto e = static_cast<node_ptr>(Set_GetMember(alphabet, ei));
      // Moves met from a partner's side were produced there.
      if (e == stutter || Set_IsMember(covered, ExprMgr_equal(em, ep, e, nullptr))) continue;
      Olist_ptr participants = Olist_create();
      // The process that starts the move comes first, with its own event; partners follow in
      // network order with the event they share with it.
      Olist_append(participants, Pair_create(p->name, e));
      bool weak = false;
      // A local event has no partners, so the search through the other processes is spared.
      if (!Set_IsMember(local, e)) {
        for (BrelanNetworkIter qi = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_NAMED);
             !BrelanNetworkIter_is_end(qi); qi = BrelanNetworkIter_get_next(qi)) {
          BrelanNetworkProcess_ptr q = BrelanNetworkIter_get_proc(qi);
          node_ptr s = BrelanNetworkAsync_lookup_shared_event(self, p->name, e, q->name);
          if (s == Nil) continue;
          // One weak constraint is enough to make the whole move weak, so the matrix is not asked
          // again once it is found.
          if (!weak) weak = BrelanNetworkMatrix_sync_involves_weak(self->matrix, p->name, e, q->name);
          // Built as the test above builds it: with the table an event
          // variable of one value would simplify to TRUE and never match.
          covered =
              Set_AddMember(covered, ExprMgr_equal(em, BrelanNetworkAsync_get_proc_event_var(self, q), s, nullptr));
          Olist_append(participants, Pair_create(q->name, s));
        }
      }
      // With a weak constraint the participants may not form one fixed vector, so the matrix is
      // asked for the vectors they give. They move into the result, and just the list that carried
      // them is destroyed.
      if (weak) {
        Olist_ptr vectors = BrelanNetworkMatrix_get_sync_vectors(self->matrix, participants);
        Olist_concat(result, vectors);
        Olist_destroy(vectors);
      } else {
        Olist_ptr vector = Olist_create();
        for (auto* pair : Olist_range<Pair_ptr>(participants)) {
          auto n = static_cast<node_ptr>(Pair_get_first(pair));
          auto v = static_cast<node_ptr>(Pair_get_second(pair));
          node_ptr var = BrelanNetworkAsync_get_proc_event_var(self, BrelanNetwork_find_process_by_name(net, n));
          // The symbol table may simplify this equality, which does no harm here: it is output and
          // is not compared with the covered set.
          Olist_append(vector, Pair_create(n, ExprMgr_equal(em, var, v, st)));
        }
        Olist_append(result, vector);
      }
      // These pairs are working data that both branches read, so they are freed after them; the
      // vectors built above have pairs of their own.
      for (auto* pair : Olist_range<Pair_ptr>(participants)) Pair_destroy(pair);
      Olist_destroy(participants);
    }
    Set_ReleaseSet(alphabet);
    Set_ReleaseSet(local);
  }
  Set_ReleaseSet(covered);
  return result;
}
