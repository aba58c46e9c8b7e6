// The specification: its components, language flags, time-domain and
// engine predicates, the queries across component types and the iterator.
#include "tool/core/model/TeldSpec.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/node_env.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/fatal.h"
#include "kit/Assert.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

// The language flags lie together and are copied as one block.
struct TeldSpecFlags {
  // The one flag that starts as true: a specification is synchronous until told otherwise.
  bool synchronous = true;
  bool there_is_der = false;
  bool there_is_continuous = false;
  bool there_is_noncontinuous = false;
  bool there_is_event_clock_op = false;
  bool there_is_at_op = false;
  bool there_is_timed_op = false;
  bool there_is_within_op = false;
  bool there_is_clock_var = false;
  bool there_is_urgent = false;
  // Set through teld_spec_set_language_requires_zoltrix, which has no counterpart that clears it.
  bool language_requires_zoltrix = false;
  bool required_discrete_time = false;
  bool required_hybrid_time = false;
  bool required_timed = false;
  // The first declaration of a clock: its name, its kind (a port or
  // another variable), its line and its component's name.
  node_ptr clock_name = Nil;
  bool clock_is_port = false;
  int clock_line = 0;
  node_ptr clock_component = Nil;
  // The first construct met that discrete time cannot read, and its line
  // (0 when none was noted).
  std::string discrete_obstacle;
  int discrete_obstacle_line = 0;
};

// Components are reached in two ways: by name through the map, which owns them, and in order
// through the list, which borrows them. Both must be changed together, with the counts in listed,
// or spec_list drops the wrong entries.
struct TeldSpec_TAG {
  EnvObject_TAG parent;
  // Not freed on its own: teardown frees the components through the map and merely clears this
  // pointer.
  TeldComponent_ptr system;
  hash_ptr components;       // owns the components
  Olist_ptr component_list;  // read through spec_list
  // Component -> its entries in the list, and how many of them (the first
  // ones) belong to removals not yet made in the list: they go in one pass
  // when the list is next read, since the instantiator replaces thousands
  // of components one by one (a component may be added again, or a new
  // one come at a removed one's address).
  std::unordered_map<TeldComponent_ptr, int> listed;
  // A count here covers entries present at the removal. Entries added afterwards lie behind them
  // in the list and are kept.
  std::unordered_map<TeldComponent_ptr, int> dropped;
  hash_ptr simple_symb_table;
  hash_ptr trace_map;
  TeldSpecFlags flags;
  node_ptr time_port;
  // Indexes in the tool's property view of the properties this
  // specification added; a copy starts without any.
  std::vector<int> property_indexes;
  // Its components declare large array ports folded (a syntax check only).
  bool fold_arrays = false;
  // Its refined components' tables leave out the symbols below their
  // sub-components until TeldSpec_complete_hierarchy.
  bool local_tables = false;
  // The names of the components whose tables wait for those symbols, each
  // after the components below it.
  std::vector<node_ptr> hierarchy_pending;
  std::vector<TeldSpecPartialOp> partial_ops;     // the operations that may lack a value, as written
  // Guards partial_ops against duplicates, while the vector keeps the order in which the
  // operations were first noted.
  std::set<std::pair<node_ptr, node_ptr>> noted;  // (component, operation) of each of them
  std::string file_name;                          // the file read, empty when not set
  std::string implementation_file;                // the implementation an implementation check reads, or empty
  std::set<node_ptr> references;                  // the references its refinements write
  // Not carried over by TeldSpec_copy, so a copy has its directions checked anew.
  bool directions_checked = false;                // its connections' directions passed, warnings as errors
};

// A position in the component list of a specification it does not own.
struct TeldSpecIter_TAG {
  TeldSpec_ptr spec;
  Oiter position;
  int kind;
};

namespace {

// Normalised nodes of equal structure are one node, so names can serve as map keys and be compared
// by pointer.
node_ptr spec_normal(TeldSpec_ptr self, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(ENV_OBJ_GET_ENV(self)), n);
}

NodeMgr_ptr spec_nodes(TeldSpec_ptr self) { return node_env_node_mgr(ENV_OBJ_GET_ENV(self)); }

// The component list, without the entries of removed components.
Olist_ptr spec_list(TeldSpec_ptr self) {
  // The usual case costs nothing more than this test; the pass below runs after a removal. For a
  // component added, removed and added again the list has two entries, listed says 2 and dropped
  // says 1: the first entry goes, the second stays and listed ends at 1.
  if (self->dropped.empty()) return self->component_list;
  for (Oiter it = Olist_first(self->component_list); !Oiter_is_end(it);) {
    auto* comp = TELD_COMPONENT_PTR(Oiter_element(it));
    auto found = self->dropped.find(comp);
    if (found == self->dropped.end()) {
      it = Oiter_next(it);
      continue;
    }
    // Deleting yields the next position, so the iterator is not advanced again here.
    it = Olist_delete(self->component_list, it, nullptr);
    // Once the count reaches zero the component leaves dropped, and later entries with the same
    // address are taken as live.
    if (--found->second == 0) self->dropped.erase(found);
    if (--self->listed[comp] == 0) self->listed.erase(comp);
  }
  // A count left over would mean that listed promised more entries than the list held.
  TELD_ASSERT(self->dropped.empty());
  return self->component_list;
}

// Frees the component and tells the traversal to delete its map entry, so no entry is left
// pointing to it.
assoc_retval spec_destroy_component(void*, void* value, void*) {
  TeldComponent_destroy(TELD_COMPONENT_PTR(value));
  return ASSOC_DELETE;
}

// Removes the properties this specification added; the rest of the view
// (the command state's specification, other copies) stays.
void spec_remove_own_properties(TeldSpec_ptr self) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  // The environment may have no property view, and then there is nothing to take back.
  if (self->property_indexes.empty() || !MarvoEnv_has_value(env, TELD_PROP_DBA_KEY)) return;
  auto* dba = TeldEnv_get_prop_dba(env);
  // The view's index is the database's (a search per property would be
  // quadratic in a large specification).
  for (int index : self->property_indexes) {
    // A property that has already gone from the view is passed over. The indexes are used as they
    // were recorded, so the loop relies on a removal leaving the other properties at their places.
    if (ProblemDbAccessor_get_problem_at_index(dba, index) != nullptr) {
      ProblemDb_remove_problem_at(ProblemDbAccessor_get_db(dba), index);
    }
  }
  // Emptied so that a second call does not remove properties that are not this specification's.
  self->property_indexes.clear();
}

// The components are destroyed through the map; the list merely borrows them and is dropped
// afterwards without touching its elements. The environment must still be attached when the
// properties are removed, so the base part is torn down last.
void teld_spec_deinit(TeldSpec_ptr self) {
  self->system = nullptr;
  clear_assoc_and_free_entries(self->components, spec_destroy_component);
  free_assoc(self->components);
  Olist_destroy(self->component_list);
  free_assoc(self->simple_symb_table);
  free_assoc(self->trace_map);
  spec_remove_own_properties(self);
  self->flags = TeldSpecFlags();
  env_object_deinit(ENV_OBJECT(self));
}

// Reached through the object's virtual finalize. The delete at the end also runs the destructors
// of the vectors, sets and strings in the record.
void teld_spec_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<TeldSpec_ptr>(object);
  teld_spec_deinit(self);
  delete self;
}

// Makes a record whose maps and list are still null. TeldSpec_create gives it empty ones and
// TeldSpec_copy filled ones, so none is allocated just to be thrown away.
TeldSpec_ptr spec_alloc(MarvoEnv_ptr env) {
  auto* self = new TeldSpec_TAG();
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = teld_spec_finalize;
  self->system = nullptr;
  self->time_port = Nil;
  return self;
}

// Puts a copy of the component under the same key into the map given as arg, so source and copy
// can be destroyed independently.
assoc_retval spec_copy_component(void* key, void* value, void* arg) {
  insert_assoc(static_cast<hash_ptr>(arg), key, TeldComponent_copy(TELD_COMPONENT_PTR(value)));
  return ASSOC_CONTINUE;
}

assoc_retval spec_normalize_component(void*, void* value, void*) {
  TeldComponent_normalize(TELD_COMPONENT_PTR(value));
  return ASSOC_CONTINUE;
}

// The last name of an instance path as an instance key: b of a.b, b[i] of
// a.b[i]; plain names stay.
node_ptr spec_last_instance(TeldSpec_ptr self, node_ptr path) {
  if (path == Nil) return Nil;
  if (node_get_type(path) == DOT) return cdr(path);
  // An indexed instance is stored with the index outside: a.b[i] is ARRAY(DOT(a, b), i), so the
  // dot lies one level down. The key is rebuilt as ARRAY(b, i) through find_node, which gives the
  // shared node that a pointer lookup needs.
  if (node_get_type(path) == ARRAY && car(path) != Nil && node_get_type(car(path)) == DOT) {
    return NodeMgr_find_node(spec_nodes(self), ARRAY, cdr(car(path)), cdr(path));
  }
  return path;
}

// The context of an instance path: a of a.b and of a.b[i]; null for a
// plain name.
node_ptr spec_path_context(node_ptr path) {
  // The counterpart of spec_last_instance: the two together split a path into where it leads and
  // what is named there.
  if (path == Nil) return Nil;
  if (node_get_type(path) == DOT) return car(path);
  if (node_get_type(path) == ARRAY && car(path) != Nil && node_get_type(car(path)) == DOT) return car(car(path));
  return Nil;
}

// The number of context levels of a symbol.
int spec_context_depth(node_ptr sym) {
  // Counts how often a context can be taken off: a.b.c leads to a.b, then to a, then to Nil, which
  // gives 2. A plain name gives 0, and an index on the last name adds nothing.
  int depth = 0;
  for (node_ptr c = spec_path_context(sym); c != Nil; c = spec_path_context(c)) ++depth;
  return depth;
}

// Finds the bare name without context or indexes. The dot is looked for both before and after the
// indexes are stripped, since it may lie outside them, as in DOT(a, ARRAY(b, i)), or inside, as in
// ARRAY(DOT(a, b), i). Both give b.
node_ptr spec_base_atom(node_ptr sym) {
  node_ptr last = sym;
  if (last != Nil && node_get_type(last) == DOT) last = cdr(last);
  while (last != Nil && node_get_type(last) == ARRAY) last = car(last);
  if (last != Nil && node_get_type(last) == DOT) last = cdr(last);
  return last;
}

// What one level of the instance search needs, bundled because the map traversal passes a single
// pointer to its callback.
struct InstanceWalk {
  TeldSpec_ptr spec;
  node_ptr wanted;
  node_ptr context;
  Olist_ptr result;
};

// Declared ahead because this function and the callback below call each other, one round per level
// of the hierarchy.
void spec_collect_instances(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr context, node_ptr wanted,
                            Olist_ptr result);

assoc_retval spec_instance_entry(void* key, void* value, void* arg) {
  auto* w = static_cast<InstanceWalk*>(arg);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(w->spec);
  // The key is the instance name within its parent, so the parent's path goes in front: b found
  // under a becomes a.b.
  node_ptr path = CompileFlatten_concat_contexts(env, w->context, static_cast<node_ptr>(key));
  auto* type = static_cast<node_ptr>(value);
  // A match is recorded and not searched further. Other types are entered, so with an instance a
  // of type A and b of type B inside A, a search for B passes through a and records a.b.
  if (type == w->wanted) {
    Olist_append(w->result, path);
  } else {
    TeldComponent_ptr sub = TeldSpec_get_component(w->spec, type);
    // A type with no component in the specification is skipped silently.
    if (sub != nullptr) spec_collect_instances(w->spec, sub, path, w->wanted, w->result);
  }
  return ASSOC_CONTINUE;
}

void spec_collect_instances(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr context, node_ptr wanted,
                            Olist_ptr result) {
  // Each level has a record of its own with its own context, while all levels append to the same
  // result list.
  InstanceWalk w{self, wanted, context, result};
  assoc_foreach(TeldComponent_get_sub_type(comp), spec_instance_entry, &w);
}

}  // namespace

// ---- Life cycle ---------------------------------------------------------------------------

TeldSpec_ptr TeldSpec_create(MarvoEnv_ptr env) {
  TeldSpec_ptr self = spec_alloc(env);
  self->components = new_assoc();
  self->component_list = Olist_create();
  self->simple_symb_table = new_assoc();
  self->trace_map = new_assoc();
  return self;
}

void TeldSpec_destroy(TeldSpec_ptr self) {
  if (self != nullptr) Object_destroy(OBJECT(self), nullptr);
}

// The components are copied deeply, and pointers to them are then looked up again by name so that
// the copy refers to its own. Properties added by the source stay the source's: the copy starts
// with no recorded indexes and removes none of them when destroyed.
TeldSpec_ptr TeldSpec_copy(TeldSpec_ptr self) {
  TeldSpec_ptr copy = spec_alloc(ENV_OBJ_GET_ENV(self));
  copy->components = new_assoc();
  assoc_foreach(self->components, spec_copy_component, copy->components);
  if (self->system != nullptr) {
    // The source's pointer would belong to the other specification, so the copy's system is found
    // under the same name. Without a system in the source the field stays null.
    copy->system = TELD_COMPONENT_PTR(find_assoc(copy->components, TeldComponent_get_name(self->system)));
  }
  // The map is copied in hash order; the list keeps the source's order.
  copy->component_list = Olist_create();
  // Reading through spec_list first drops the source's pending removals, so the copy needs no
  // dropped counts.
  for (Oiter it = Olist_first(spec_list(self)); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr name = TeldComponent_get_name(TELD_COMPONENT_PTR(Oiter_element(it)));
    void* c = find_assoc(copy->components, name);
    if (c == nullptr) continue;
    Olist_append(copy->component_list, c);
    // The counts are built up along with the list, as TeldSpec_add_component does, so that a later
    // removal in the copy finds its entries.
    ++copy->listed[TELD_COMPONENT_PTR(c)];
  }
  copy->simple_symb_table = copy_assoc(self->simple_symb_table);
  copy->trace_map = copy_assoc(self->trace_map);
  // The block also carries the first clock declaration and the discrete-time obstacle, so messages
  // from the copy can still name them.
  copy->flags = self->flags;
  copy->time_port = self->time_port;
  copy->partial_ops = self->partial_ops;
  copy->noted = self->noted;
  copy->file_name = self->file_name;
  copy->implementation_file = self->implementation_file;
  copy->references = self->references;
  copy->local_tables = self->local_tables;
  // These are names, not pointers, so they lead to the copy's own components when the hierarchy is
  // completed there.
  copy->hierarchy_pending = self->hierarchy_pending;
  return copy;
}

void TeldSpec_normalize(TeldSpec_ptr self) { assoc_foreach(self->components, spec_normalize_component, nullptr); }

MarvoEnv_ptr TeldSpec_get_environment(TeldSpec_ptr self) { return ENV_OBJ_GET_ENV(self); }

// Called for a property this specification has added, so that its teardown can remove exactly
// those.
void TeldSpec_record_property_index(TeldSpec_ptr self, int index) { self->property_indexes.push_back(index); }

// ---- Components ---------------------------------------------------------------------------

void TeldSpec_add_component(TeldSpec_ptr self, TeldComponent_ptr comp) {
  // The key is the name at this moment: renaming the component afterwards would leave it under the
  // old key. From here on the map owns it.
  insert_assoc(self->components, TeldComponent_get_name(comp), comp);
  Olist_append(self->component_list, comp);
  ++self->listed[comp];
}

// Takes the component out without destroying it, so the caller has it back and must free it or add
// it again. Lookups by name miss it at once; the list follows at the next read.
void TeldSpec_remove_component(TeldSpec_ptr self, TeldComponent_ptr comp) {
  remove_assoc(self->components, TeldComponent_get_name(comp));
  // Every entry it has now goes, none added later.
  auto found = self->listed.find(comp);
  // Assigned, not added to: listed still counts entries from earlier removals that are waiting.
  // Add, remove, add and remove again gives 2 here, which is right for the two entries in the
  // list.
  if (found != self->listed.end()) self->dropped[comp] = found->second;
}

TeldComponent_ptr TeldSpec_get_component(TeldSpec_ptr self, node_ptr name) {
  node_ptr n = spec_normal(self, name);
  // The name system is answered by the system component whatever that component is really called.
  // Before a system is set, the name is looked up like any other.
  if (self->system != nullptr && n == sym_intern(ENV_OBJ_GET_ENV(self), "system")) return self->system;
  // Null when no component has this name, which callers use as the test for existence.
  return TELD_COMPONENT_PTR(find_assoc(self->components, n));
}

TeldComponent_ptr TeldSpec_get_system(TeldSpec_ptr self) { return self->system; }
TeldComponent_ptr TeldSpec_get_system_component(TeldSpec_ptr self) { return self->system; }
void TeldSpec_set_system(TeldSpec_ptr self, TeldComponent_ptr comp) { self->system = comp; }

// Compared by name rather than by address, so the system's counterpart in a copied specification
// is recognised too.
bool TeldSpec_is_component_system(TeldSpec_ptr self, TeldComponent_ptr comp) {
  return self->system != nullptr && comp != nullptr &&
         TeldComponent_get_name(comp) == TeldComponent_get_name(self->system);
}

hash_ptr TeldSpec_get_component_assoc(TeldSpec_ptr self) { return self->components; }
void TeldSpec_set_component_assoc(TeldSpec_ptr self, hash_ptr map) { self->components = map; }
// The list remains the specification's own. It is brought up to date by this call, not by later
// removals.
Olist_ptr TeldSpec_get_component_list(TeldSpec_ptr self) { return spec_list(self); }

// Counts the map's entries, so a removed component is out of the count even while its list entry
// still waits to be dropped.
int TeldSpec_get_size(TeldSpec_ptr self) {
  int n = 0;
  assoc_foreach(
      self->components,
      [](void*, void*, void* arg) -> assoc_retval {
        ++*static_cast<int*>(arg);
        return ASSOC_CONTINUE;
      },
      &n);
  return n;
}

// A single component stands alone; any other count, zero included, answers true.
bool TeldSpec_is_refined(TeldSpec_ptr self) { return TeldSpec_get_size(self) != 1; }

bool TeldSpec_any_component_has_contract_refinement(TeldSpec_ptr self) {
  for (Oiter it = Olist_first(spec_list(self)); !Oiter_is_end(it); it = Oiter_next(it)) {
    hash_ptr refinements = TeldComponent_get_refinement_assoc(TELD_COMPONENT_PTR(Oiter_element(it)));
    bool any = false;
    assoc_foreach(
        refinements,
        [](void*, void*, void* arg) -> assoc_retval {
          *static_cast<bool*>(arg) = true;
          // One entry is enough to answer, so the traversal stops at the first.
          return ASSOC_STOP;
        },
        &any);
    if (any) return true;
  }
  return false;
}

hash_ptr TeldSpec_get_simple_symb_table(TeldSpec_ptr self) { return self->simple_symb_table; }

// The specification takes over the given map and frees the old one. Passing the map it already has
// is allowed, which is why the two are compared before freeing.
void TeldSpec_set_simple_symb_table(TeldSpec_ptr self, hash_ptr map) {
  if (self->simple_symb_table != nullptr && self->simple_symb_table != map) free_assoc(self->simple_symb_table);
  self->simple_symb_table = map;
}

hash_ptr TeldSpec_get_trace_map(TeldSpec_ptr self) { return self->trace_map; }
node_ptr TeldSpec_get_time_port(TeldSpec_ptr self) { return self->time_port; }
void TeldSpec_note_partial_op(TeldSpec_ptr self, node_ptr component, node_ptr operation, node_ptr formula) {
  // The insertion tells whether the pair is new. When the same operation of a component is noted
  // again, the formula from the first time stays.
  if (self->noted.emplace(component, operation).second) self->partial_ops.push_back({component, operation, formula});
}
const std::vector<TeldSpecPartialOp>& TeldSpec_get_partial_ops(TeldSpec_ptr self) { return self->partial_ops; }
void TeldSpec_set_implementation_file(TeldSpec_ptr self, const char* file) {
  // Null and the empty string both mean that no file is set, and both read back as null.
  self->implementation_file = file != nullptr ? file : "";
}
const char* TeldSpec_get_implementation_file(TeldSpec_ptr self) {
  // The characters belong to the specification and last until the file is set again or the
  // specification is destroyed.
  return self->implementation_file.empty() ? nullptr : self->implementation_file.c_str();
}
// Asking also records: the first call for a reference answers true, and further calls for the same
// node answer false.
bool TeldSpec_is_first_reference(TeldSpec_ptr self, node_ptr reference) {
  return self->references.insert(reference).second;
}
void TeldSpec_set_file_name(TeldSpec_ptr self, const char* file) { self->file_name = file != nullptr ? file : ""; }
const char* TeldSpec_get_file_name(TeldSpec_ptr self) {
  return self->file_name.empty() ? nullptr : self->file_name.c_str();
}
void TeldSpec_set_time_port(TeldSpec_ptr self, node_ptr port) { self->time_port = port; }
// Once set, the mark is not cleared by later changes to the connections.
bool TeldSpec_are_directions_checked(TeldSpec_ptr self) { return self->directions_checked; }
void TeldSpec_set_directions_checked(TeldSpec_ptr self) { self->directions_checked = true; }

// ---- Flags ----------------------------------------------------------------------------------

#define TELD_SPEC_FLAG(query, setter, unsetter, field)         \
  bool query(TeldSpec_ptr self) { return self->flags.field; }  \
  void setter(TeldSpec_ptr self) { self->flags.field = true; } \
  void unsetter(TeldSpec_ptr self) { self->flags.field = false; }

// Each use below makes a query, a setter and an unsetter for one field. The setters and unsetters
// do not touch related flags, so keeping combinations consistent is up to the caller.
TELD_SPEC_FLAG(TeldSpec_is_synchronous, TeldSpec_set_synchronous, TeldSpec_unset_synchronous, synchronous)
TELD_SPEC_FLAG(TeldSpec_is_there_der, TeldSpec_set_is_there_der, TeldSpec_unset_is_there_der, there_is_der)
TELD_SPEC_FLAG(TeldSpec_is_there_continuous, TeldSpec_set_is_there_continuous, TeldSpec_unset_is_there_continuous,
               there_is_continuous)
TELD_SPEC_FLAG(TeldSpec_is_there_noncontinuous, TeldSpec_set_is_there_noncontinuous,
               TeldSpec_unset_is_there_noncontinuous, there_is_noncontinuous)
TELD_SPEC_FLAG(TeldSpec_is_there_event_clock_op, TeldSpec_set_is_there_event_clock_op,
               TeldSpec_unset_is_there_event_clock_op, there_is_event_clock_op)
TELD_SPEC_FLAG(TeldSpec_is_there_at_op, TeldSpec_set_is_there_at_op, TeldSpec_unset_is_there_at_op, there_is_at_op)
TELD_SPEC_FLAG(TeldSpec_is_there_timed_op, TeldSpec_set_is_there_timed_op, TeldSpec_unset_is_there_timed_op,
               there_is_timed_op)
TELD_SPEC_FLAG(TeldSpec_is_there_within_op, TeldSpec_set_is_there_within_op, TeldSpec_unset_is_there_within_op,
               there_is_within_op)
TELD_SPEC_FLAG(TeldSpec_is_there_clock_var, TeldSpec_set_is_there_clock_var, TeldSpec_unset_is_there_clock_var,
               there_is_clock_var)
TELD_SPEC_FLAG(TeldSpec_is_there_urgent, TeldSpec_set_is_there_urgent, TeldSpec_unset_is_there_urgent, there_is_urgent)
TELD_SPEC_FLAG(TeldSpec_is_required_discrete_time, TeldSpec_set_required_discrete_time,
               TeldSpec_unset_required_discrete_time, required_discrete_time)
TELD_SPEC_FLAG(TeldSpec_is_required_hybrid_time, TeldSpec_set_required_hybrid_time, TeldSpec_unset_required_hybrid_time,
               required_hybrid_time)
TELD_SPEC_FLAG(TeldSpec_is_required_timed, TeldSpec_set_required_timed, TeldSpec_unset_required_timed, required_timed)

#undef TELD_SPEC_FLAG

void teld_spec_set_language_requires_zoltrix(TeldSpec_ptr self) { self->flags.language_requires_zoltrix = true; }

void TeldSpec_note_clock_decl(TeldSpec_ptr self, node_ptr component, node_ptr name, bool is_port, int line) {
  // Set on each call, before the early return, so the flag holds again even if it was cleared
  // after the first declaration was recorded.
  self->flags.there_is_clock_var = true;
  // The name doubles as the mark that a declaration is recorded; kind, line and component stay
  // those of the first call.
  if (self->flags.clock_name != Nil) return;
  self->flags.clock_name = name;
  self->flags.clock_is_port = is_port;
  self->flags.clock_line = line;
  self->flags.clock_component = component;
}

void TeldSpec_note_discrete_obstacle(TeldSpec_ptr self, int line, const std::string& what) {
  if (self->flags.discrete_obstacle_line > 0 || line <= 0) return;
  self->flags.discrete_obstacle = what;
  self->flags.discrete_obstacle_line = line;
}

const char* TeldSpec_get_discrete_obstacle(TeldSpec_ptr self, int* line) {
  *line = self->flags.discrete_obstacle_line;
  // Null goes with a line of 0. Otherwise the text belongs to the specification.
  return *line > 0 ? self->flags.discrete_obstacle.c_str() : nullptr;
}

node_ptr TeldSpec_get_clock_decl(TeldSpec_ptr self, node_ptr* component, bool* is_port, int* line) {
  *component = self->flags.clock_component;
  *is_port = self->flags.clock_is_port;
  *line = self->flags.clock_line;
  return self->flags.clock_name;
}

void TeldSpec_set_fold_arrays(TeldSpec_ptr self) { self->fold_arrays = true; }
bool TeldSpec_folds_arrays(TeldSpec_ptr self) { return self->fold_arrays; }
void TeldSpec_set_local_tables(TeldSpec_ptr self) { self->local_tables = true; }
bool TeldSpec_has_local_tables(TeldSpec_ptr self) { return self->local_tables; }

void TeldSpec_note_hierarchy_pending(TeldSpec_ptr self, TeldComponent_ptr comp) {
  // Kept by name, since the component may be replaced before the hierarchy is completed; the
  // lookup then finds its successor.
  self->hierarchy_pending.push_back(TeldComponent_get_name(comp));
}

void TeldSpec_complete_hierarchy(TeldSpec_ptr self) {
  // Makes repeated calls harmless: after the first completion the tables are whole and there is
  // nothing left to merge.
  if (!self->local_tables) return;
  // Cleared first: the declarations below, and any later one, merge whole.
  self->local_tables = false;
  // The names are moved out before the loop, so a declaration that notes another component does
  // not disturb the iteration. The clear gives the moved-from vector a definite empty state.
  const std::vector<node_ptr> pending = std::move(self->hierarchy_pending);
  self->hierarchy_pending.clear();
  // Used as a filter alone. The loop follows the vector, because the set would order the names by
  // address and lose the order from the lower components up.
  std::set<node_ptr> done;
  for (node_ptr name : pending) {
    // One noted twice (declared again) gets them once.
    if (!done.insert(name).second) continue;
    TeldComponent_ptr comp = TeldSpec_get_component(self, name);
    // A component removed in the meantime is no longer found by name and needs no symbols.
    if (comp != nullptr) TeldSpec_declare_component_deep_symbols(self, comp);
  }
}

// ---- Predicates -----------------------------------------------------------------------------

bool TeldSpec_is_interpretable_over_discrete_time(TeldSpec_ptr self) {
  // The at and within operators are not among the obstacles here. With the at flag alone, discrete
  // and timed time are possible and hybrid time is not.
  const TeldSpecFlags& f = self->flags;
  return !(f.there_is_der || f.there_is_continuous || f.there_is_noncontinuous || f.there_is_event_clock_op ||
           f.there_is_timed_op || f.there_is_clock_var || f.there_is_urgent);
}

bool TeldSpec_is_interpretable_over_timed(TeldSpec_ptr self) {
  // Clocks, urgent and the timed operators are accepted in this domain; what excludes it is
  // continuous behaviour. With the der flag alone, hybrid time is the one domain of the three that
  // remains.
  return !(self->flags.there_is_continuous || self->flags.there_is_der);
}

bool TeldSpec_is_interpretable_over_hybrid_time(TeldSpec_ptr self) {
  // Derivatives, continuous variables and event clock operators do not count against hybrid time.
  // A specification with both a clock variable and a derivative fits none of the three domains.
  const TeldSpecFlags& f = self->flags;
  return !(f.there_is_at_op || f.there_is_noncontinuous || f.there_is_timed_op || f.there_is_within_op ||
           f.there_is_urgent || f.there_is_clock_var);
}

// Wider than TeldSpec_does_language_require_zoltrix: derivatives and event clock operators count
// here as well. With the der flag alone this answers true and the other false.
bool TeldSpec_is_zoltrix_required(TeldSpec_ptr self) {
  const TeldSpecFlags& f = self->flags;
  return f.language_requires_zoltrix || f.there_is_der || f.there_is_continuous || f.there_is_event_clock_op;
}

bool TeldSpec_does_language_require_zoltrix(TeldSpec_ptr self) {
  return self->flags.language_requires_zoltrix || self->flags.there_is_continuous;
}

bool TeldSpec_is_language_supported_by_ic3_smt(TeldSpec_ptr self) {
  // One unsupported component decides the answer; a specification without components passes.
  for (Oiter it = Olist_first(spec_list(self)); !Oiter_is_end(it); it = Oiter_next(it)) {
    if (!TeldComponent_is_language_supported_by_ic3_smt(TELD_COMPONENT_PTR(Oiter_element(it)))) return false;
  }
  return true;
}

// The time domain comes from the environment and not from the flags, so the same specification can
// get another engine when the domain changes. In discrete time Bdd is chosen exactly when
// TeldSpec_is_bdd_algo_supported agrees, since both ask the same question.
TeldEngine TeldSpec_get_default_algorithm(TeldSpec_ptr self) {
  switch (TeldTimeDomain_get_time_domain(ENV_OBJ_GET_ENV(self))) {
    case TELD_TIME_DISCRETE:
      return TeldSpec_is_zoltrix_required(self) ? TeldEngine::Ic3 : TeldEngine::Bdd;
    case TELD_TIME_HYBRID:
      return TeldEngine::Kzeno;
    case TELD_TIME_TIMED:
      return TeldEngine::Ic3;
    default:
      error_unreachable_code();
  }
}

bool TeldSpec_is_bdd_algo_supported(TeldSpec_ptr self) {
  switch (TeldTimeDomain_get_time_domain(ENV_OBJ_GET_ENV(self))) {
    case TELD_TIME_DISCRETE:
      return !TeldSpec_is_zoltrix_required(self);
    case TELD_TIME_HYBRID:
      // In hybrid time the three constructs are tested directly; language_requires_zoltrix has no
      // say here, unlike in the discrete case.
      return !(self->flags.there_is_event_clock_op || self->flags.there_is_der || self->flags.there_is_continuous);
    case TELD_TIME_TIMED:
      return false;
    default:
      error_unreachable_code();
  }
}

// ---- Queries across component types ----------------------------------------------------------

TeldComponent_ptr TeldSpec_get_subcomponent(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr instance) {
  // Two lookups: the component gives the name of the instance's type, and the specification gives
  // the component of that name. Null means that either the instance or its type was not found.
  node_ptr type = TeldComponent_get_sub_type_name(comp, instance);
  return type == Nil ? nullptr : TeldSpec_get_component(self, type);
}

TeldComponent_ptr TeldSpec_get_param_subcomponent(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr instance) {
  // The same two steps through the parametric sub-components, which a component keeps apart from
  // its plain ones.
  node_ptr type = TeldComponent_get_param_sub_type(comp, instance);
  return type == Nil ? nullptr : TeldSpec_get_component(self, type);
}

// Follows an instance path of any depth by resolving its context first and then taking one more
// step. For a.b.c the recursion goes back to a, looks it up in comp, then b in the type of a, and
// c in the type of b.
TeldComponent_ptr TeldSpec_get_subsubcomponent_by_symbol(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr path) {
  node_ptr p = spec_normal(self, TeldNode_remove_nil_context_from_expr(ENV_OBJ_GET_ENV(self), path));
  node_ptr context = spec_path_context(p);
  // Each step takes a plain sub-component first, else a parametric one.
  auto step = [self](TeldComponent_ptr from, node_ptr instance) {
    TeldComponent_ptr sub = TeldSpec_get_subcomponent(self, from, instance);
    return sub != nullptr ? sub : TeldSpec_get_param_subcomponent(self, from, instance);
  };
  if (context == Nil) {
    // The component's own name stands for itself and is tried before an instance of the same name.
    if (p == TeldComponent_get_name(comp)) return comp;
    return step(comp, p);
  }
  TeldComponent_ptr reached = TeldSpec_get_subsubcomponent_by_symbol(self, comp, context);
  // A path broken at any level gives null for the whole.
  return reached == nullptr ? nullptr : step(reached, spec_last_instance(self, p));
}

TeldContract_ptr TeldSpec_get_component_subcontract(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr name) {
  node_ptr n = spec_normal(self, TeldNode_remove_nil_context_from_expr(ENV_OBJ_GET_ENV(self), name));
  node_ptr context = spec_path_context(n);
  // A name without context would be a contract of the component itself, which is not looked up
  // here.
  if (context == Nil) return nullptr;
  // The whole context is taken as one instance of comp. Deeper paths are followed by
  // TeldSpec_get_refinement_member.
  TeldComponent_ptr sub = TeldSpec_get_subcomponent(self, comp, context);
  if (sub == nullptr) return nullptr;
  return TeldComponent_get_contract(sub, spec_last_instance(self, n));
}

// For a.b.c the path is a.b and the name c; a plain c has the path Nil. The member must not be
// Nil, since its kind is read.
void TeldSpec_split_refinement_member(TeldSpec_ptr self, node_ptr member, node_ptr* path, node_ptr* name) {
  node_ptr m = spec_normal(self, TeldNode_remove_nil_context_from_expr(ENV_OBJ_GET_ENV(self), member));
  if (node_get_type(m) == DOT) {
    *path = car(m);
    *name = cdr(m);
  } else {
    *path = Nil;
    *name = m;
  }
}

TeldContract_ptr TeldSpec_get_refinement_member(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr member,
                                                TeldComponent_ptr* sub) {
  node_ptr path;
  node_ptr name;
  TeldSpec_split_refinement_member(self, member, &path, &name);
  *sub = path == Nil ? nullptr : TeldSpec_get_subsubcomponent_by_symbol(self, comp, path);
  // The results tell the cases apart: sub null means that the member has no path or that the path
  // leads nowhere, while sub set with a null contract means that the component was reached but has
  // no such contract.
  return *sub == nullptr ? nullptr : TeldComponent_get_contract(*sub, name);
}

TeldOperation_ptr TeldSpec_get_operation(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr name) {
  node_ptr n = TeldNode_remove_nil_context_from_expr(ENV_OBJ_GET_ENV(self), name);
  node_ptr context = spec_path_context(n);
  // Without a context the operation is the component's own; with one it is sought in the type of
  // that direct sub-component.
  if (context == Nil) return TeldComponent_get_operation(comp, n);
  TeldComponent_ptr sub = TeldSpec_get_subcomponent(self, comp, context);
  return sub == nullptr ? nullptr : TeldComponent_get_operation(sub, spec_last_instance(self, n));
}

TeldOperation_ptr TeldSpec_get_component_operation(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym) {
  // Here the component decides whether the symbol belongs to a sub-component, not the mere shape
  // of the name as in TeldSpec_get_operation.
  if (!TeldComponent_is_subcomponent_symbol(comp, sym)) {
    return TeldComponent_get_operation(comp, TeldNode_remove_nil_context_from_expr(ENV_OBJ_GET_ENV(self), sym));
  }
  node_ptr n = spec_normal(self, TeldNode_remove_nil_context_from_expr(ENV_OBJ_GET_ENV(self), sym));
  node_ptr instance = spec_path_context(n);
  TeldComponent_ptr sub = instance == Nil ? nullptr : TeldSpec_get_subcomponent(self, comp, instance);
  return sub == nullptr ? nullptr : TeldComponent_get_operation(sub, spec_last_instance(self, n));
}

// Follows paths of any depth, while TeldSpec_get_operation goes one level down.
bool TeldSpec_is_symbol_operation(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym) {
  node_ptr n = TeldNode_remove_nil_context_from_expr(ENV_OBJ_GET_ENV(self), sym);
  if (spec_path_context(n) == Nil) return TeldComponent_is_symbol_operation(comp, n);
  TeldComponent_ptr reached = TeldSpec_get_subsubcomponent_by_symbol(self, comp, spec_path_context(n));
  return reached != nullptr && TeldComponent_is_symbol_operation(reached, spec_last_instance(self, n));
}

namespace {

// The component and the symbol in it that answer for sym, a symbol of
// comp: a sub-component symbol instance.p goes to the instance's type.
std::pair<TeldComponent_ptr, node_ptr> spec_direction_owner(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  node_ptr r = TeldNode_remove_nil_context_from_expr(
      env, TeldSymbTable_resolve_symbol(TeldComponent_get_symb_table(comp), sym, Nil));
  // The component's own symbols are answered by the component, under the resolved name.
  if (!TeldComponent_is_subcomponent_symbol(comp, sym)) return {comp, r};
  node_ptr instance = TeldComponent_get_symbol_comp_instance(comp, sym);
  TeldComponent_ptr sub = instance == Nil ? nullptr : TeldSpec_get_subcomponent(self, comp, instance);
  // A pair with a null component tells the callers that nobody can answer; they must test it
  // before using the symbol.
  if (sub == nullptr) return {nullptr, Nil};
  // The instance's type knows its ports without a prefix, so a.p of comp is asked for as p.
  return {sub, TeldNode_get_uncontextualized_expr(spec_nodes(self), r)};
}

}  // namespace

int TeldSpec_get_var_direction(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym) {
  auto [owner, s] = spec_direction_owner(self, comp, sym);
  // 0 stands for a symbol whose owner was not found.
  return owner == nullptr ? 0 : TeldComponent_get_var_direction(owner, s);
}

bool TeldSpec_is_input_port(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym) {
  return TeldSpec_get_var_direction(self, comp, sym) == TELD_DIRECTION_INPUT;
}

bool TeldSpec_is_output_port(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym) {
  return TeldSpec_get_var_direction(self, comp, sym) == TELD_DIRECTION_OUTPUT;
}

bool TeldSpec_does_var_have_direction(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym) {
  auto [owner, s] = spec_direction_owner(self, comp, sym);
  return owner != nullptr && TeldComponent_does_var_have_direction(owner, s);
}

bool TeldSpec_is_subcomponent_symbol_no_st(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym) {
  node_ptr n = spec_normal(self, TeldNode_remove_nil_context_from_expr(ENV_OBJ_GET_ENV(self), sym));
  // Exactly one level: a.p passes, while p and a.b.p do not.
  if (spec_context_depth(n) != 1) return false;
  TeldComponent_ptr sub = TeldSpec_get_subcomponent(self, comp, spec_path_context(n));
  // Asks the simple table of the instance's type, so the full symbol table is not needed. The
  // lookup is by bare name: a.p[2] is found through p.
  return sub != nullptr && find_assoc(TeldComponent_get_simple_symb_table(sub), spec_base_atom(n)) != nullptr;
}

bool TeldSpec_is_sub_subcomponent_symbol_no_st(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym) {
  node_ptr n = spec_normal(self, TeldNode_remove_nil_context_from_expr(ENV_OBJ_GET_ENV(self), sym));
  // Takes over where TeldSpec_is_subcomponent_symbol_no_st ends: a.b.p has depth 2 and is looked
  // up as p in the type of b.
  if (spec_context_depth(n) < 2) return false;
  TeldComponent_ptr reached = TeldSpec_get_subsubcomponent_by_symbol(self, comp, spec_path_context(n));
  return reached != nullptr && find_assoc(TeldComponent_get_simple_symb_table(reached), spec_base_atom(n)) != nullptr;
}

bool TeldSpec_is_subcomponent_symbol(TeldSpec_ptr, TeldComponent_ptr comp, node_ptr sym) {
  return TeldComponent_is_subcomponent_symbol(comp, sym);
}
bool TeldSpec_is_sub_subcomponent_symbol(TeldSpec_ptr, TeldComponent_ptr comp, node_ptr sym) {
  return TeldComponent_is_sub_subcomponent_symbol(comp, sym);
}
bool TeldSpec_is_refinement_symbol(TeldSpec_ptr, TeldComponent_ptr comp, node_ptr sym) {
  return TeldComponent_is_refinement_symbol(comp, sym);
}
bool TeldSpec_is_stutter_var(TeldSpec_ptr, TeldComponent_ptr comp, node_ptr sym) {
  // The component is asked about the symbol's atom, not about the symbol itself.
  return TeldComponent_is_stutter_var(comp, Teld_get_atom_from_symbol(sym));
}

// Puts the context before the variables of an expression of comp, so that it can be read from the
// enclosing component. With the context a and a constant N, the expression x + N becomes a.x + N.
node_ptr TeldSpec_prefix_comp_vars(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr context, node_ptr expr) {
  if (expr == Nil) return Nil;
  Set_t symbols = TeldNode_get_symbols_in_expr(expr, Set_MakeEmpty());
  Set_t constants = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(symbols); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* s = static_cast<node_ptr>(Set_GetMember(symbols, it));
    // Constants are gathered to be left without the prefix.
    if (TeldComponent_is_symbol_constant(comp, s)) constants = Set_AddMember(constants, s);
  }
  node_ptr result = TeldNode_contextualize_expr(ENV_OBJ_GET_ENV(self), expr, context, constants);
  // Both sets are local to this call and are released once the new expression has been built.
  Set_ReleaseSet(symbols);
  Set_ReleaseSet(constants);
  return result;
}

// The caller owns the list, which is empty when no system is set. The search starts below the
// system, so asking for the system's own component does not list the system itself.
Olist_ptr TeldSpec_get_all_component_instances(TeldSpec_ptr self, TeldComponent_ptr comp) {
  Olist_ptr result = Olist_create();
  if (self->system != nullptr) spec_collect_instances(self, self->system, Nil, TeldComponent_get_name(comp), result);
  return result;
}

// ---- Iterator ---------------------------------------------------------------------------------

TeldSpecIter_ptr TeldSpecIter_create(TeldSpec_ptr spec, int kind) {
  // 1 is the one kind accepted; another value ends in the fatal error.
  if (kind != 1) error_unreachable_code();
  // Pending removals are made here, before the first position is taken. A component removed during
  // the walk stays in the list until the list is next read through spec_list.
  return new TeldSpecIter_TAG{spec, Olist_first(spec_list(spec)), kind};
}

bool TeldSpecIter_is_end(TeldSpecIter_ptr self) { return Oiter_is_end(self->position); }
TeldComponent_ptr TeldSpecIter_get_element(TeldSpecIter_ptr self) {
  // Valid while TeldSpecIter_is_end is false; the component stays with the specification.
  return TELD_COMPONENT_PTR(Oiter_element(self->position));
}
void TeldSpecIter_next(TeldSpecIter_ptr self) { self->position = Oiter_next(self->position); }
// Frees the iterator alone, leaving the specification and its list as they are.
void TeldSpecIter_destroy(TeldSpecIter_ptr self) { delete self; }
