// The component record: its life cycle, copies, normalisation, the
// declarations of ports, parameters, variables, defines, sub-components and
// operations, port directions and the symbol queries. Contracts and
// connections, behaviours and parametric features have files of their own.
#include "tool/core/model/TeldComponent.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/node_env.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "kit/Assert.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/model/TeldComponent_private.h"

namespace {

// Keeps the record of one component and the tables that describe it. Declarations fill two views:
// syntactic lists and maps, keyed by normalised names, and the symbol table, whose layers tell
// interface, internal, refinement and sub-component symbols apart. Most queries resolve a name
// first and then ask the table, its layers or the directions map. Contracts and operations stand
// both in a list and in a map, with the map as the owner, which copying and destruction have to
// respect. Nodes are hash-consed, so normalised names are compared by pointer.
NodeMgr_ptr comp_nodes(TeldComponent_ptr self) { return node_env_node_mgr(ENV_OBJ_GET_ENV(self)); }

node_ptr comp_normal(TeldComponent_ptr self, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(ENV_OBJ_GET_ENV(self)), n);
}

node_ptr comp_atom(MarvoEnv_ptr env, const char* text) { return sym_intern(env, text); }

node_ptr comp_number(NodeMgr_ptr nodes, int value) {
  return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(value), Nil);
}

// Resolution without a context: names are read as the component's own. The results are the keys of
// the directions map and of the symbol table, so a raw name must pass through here before either
// is asked.
node_ptr comp_resolve(TeldComponent_ptr self, node_ptr sym) {
  return TeldSymbTable_resolve_symbol(self->symb_table, sym, Nil);
}

SymbLayer_ptr comp_layer(TeldComponent_ptr self, const char* name) {
  return SymbTable_get_layer(self->symb_table, name);
}

// An undeclared symbol has no layer and gives false, also when the named layer is missing: the
// null check keeps two nulls from counting as equal.
bool comp_in_layer(TeldComponent_ptr self, node_ptr resolved, const char* layer) {
  SymbLayer_ptr l = SymbTable_symbol_get_layer(self->symb_table, resolved);
  return l != nullptr && l == comp_layer(self, layer);
}

// Callers go on without a return after this call, so they count on it not coming back:
// comp_declare_define would otherwise raise its port message right after the one for a repeated
// define.
void comp_teld_error(TeldComponent_ptr self, const char* fmt, int line, node_ptr name) {
  Teld_warning_or_error_message(ENV_OBJ_GET_ENV(self), false, fmt, line, name);
}

// For a map that owns its values: the object is destroyed and ASSOC_DELETE drops the entry with
// it, so the map keeps no dangling value until it is freed.
assoc_retval comp_destroy_contract(void*, void* value, void*) {
  TeldContract_destroy(static_cast<TeldContract_ptr>(value));
  return ASSOC_DELETE;
}

assoc_retval comp_destroy_operation(void*, void* value, void*) {
  TeldOperation_destroy(static_cast<TeldOperation_ptr>(value));
  return ASSOC_DELETE;
}

// The component's table owns its validation properties.
assoc_retval comp_destroy_validation_prop(void*, void* value, void*) {
  TeldValidationProp_destroy(static_cast<TeldValidationProp_ptr>(value));
  return ASSOC_DELETE;
}

assoc_retval comp_release_set(void*, void* value, void*) {
  Set_ReleaseSet(static_cast<Set_t>(value));
  return ASSOC_DELETE;
}

assoc_retval comp_destroy_hrc(void*, void* value, void*) {
  HrcNode_destroy(static_cast<HrcNode_ptr>(value));
  return ASSOC_DELETE;
}

// Lists go first and as containers only; the contracts and operations in them belong to
// contract_map and operation_map, whose entries are destroyed next. The behaviours precede the
// symbol table because they name it, and the environment part goes last, since the steps before it
// may still need the environment.
void teld_component_deinit(TeldComponent_ptr self) {
  for (Olist_ptr l :
       {self->ports, self->parameters, self->timers, self->delays, self->contracts, self->interface_assertions,
        self->refinement_assertions, self->operations, self->subs, self->connections}) {
    Olist_destroy(l);
  }
  clear_assoc_and_free_entries(self->contract_map, comp_destroy_contract);
  clear_assoc_and_free_entries(self->operation_map, comp_destroy_operation);
  clear_assoc_and_free_entries(self->refinements, comp_release_set);
  clear_assoc_and_free_entries(self->validation_props, comp_destroy_validation_prop);
  for (hash_ptr h : {self->contract_map, self->interface_assertion_map, self->refinement_assertion_map,
                     self->arch_params, self->operation_map, self->directions, self->sub_types, self->connection_map,
                     self->refinements, self->validation_props, self->simple_symb_table}) {
    if (h != nullptr) free_assoc(h);
  }
  Set_ReleaseSet(self->sub_operations);
  if (self->behaviour != nullptr) HrcNode_destroy(self->behaviour);
  if (self->tableau_behaviours != nullptr) {
    clear_assoc_and_free_entries(self->tableau_behaviours, comp_destroy_hrc);
    free_assoc(self->tableau_behaviours);
  }
  teld_component_param_deinit(self);
  if (self->symb_table != nullptr) TeldSymbTable_destroy(self->symb_table);
  env_object_deinit(ENV_OBJECT(self));
}

void teld_component_finalize(Object_ptr object, void*) {
  auto* self = TELD_COMPONENT_PTR(object);
  teld_component_deinit(self);
  delete self;
}

// Record fields but the symbol table, which the caller sets.
void teld_component_init_fields(TeldComponent_ptr self, MarvoEnv_ptr env) {
  // Shared by creation and copying. No list or map is made here, as a copy puts duplicates of the
  // source's containers in their place and would lose the empty ones.
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = teld_component_finalize;
  self->constraint = NodeMgr_find_node(node_env_node_mgr(env), TRUE, Nil, Nil);
  self->stutter_var = comp_atom(env, "stutter");
  self->state_var = comp_atom(env, "state");
  self->end_var = comp_atom(env, "end");
}

void teld_component_init(TeldComponent_ptr self, MarvoEnv_ptr env) {
  teld_component_init_fields(self, env);
  for (Olist_ptr* l :
       {&self->ports, &self->parameters, &self->timers, &self->delays, &self->contracts, &self->interface_assertions,
        &self->refinement_assertions, &self->operations, &self->subs, &self->connections}) {
    *l = Olist_create();
  }
  for (hash_ptr* h : {&self->contract_map, &self->interface_assertion_map, &self->refinement_assertion_map,
                      &self->arch_params, &self->operation_map, &self->directions, &self->sub_types,
                      &self->connection_map, &self->refinements, &self->validation_props, &self->simple_symb_table}) {
    *h = new_assoc();
  }
  self->sub_operations = Set_MakeEmpty();
  teld_component_param_init(self);
  // The declaration functions name their layer and comp_layer only looks it up, so all layers have
  // to exist before the first declaration.
  self->symb_table = TeldSymbTable_create(env);
  SymbTable_set_default_layers_class_name(self->symb_table, TELD_MODEL_CLASS);
  for (const char* layer : {TELD_INTERFACE_LAYER, TELD_REFINEMENT_LAYER, TELD_SUB_COMPONENTS_LAYER,
                            TELD_SUB_SUB_COMPONENTS_LAYER, TELD_INTERNAL_LAYER}) {
    SymbTable_create_layer(self->symb_table, layer, SYMB_LAYER_POS_DEFAULT);
    SymbTable_layer_add_to_class(self->symb_table, layer, TELD_MODEL_CLASS);
  }
}

node_ptr comp_map_get(hash_ptr map, node_ptr key) { return static_cast<node_ptr>(find_assoc(map, key)); }

// Where the declaration of a variable goes, by its kind.
struct VarDecl {
  node_ptr name;
  node_ptr type;
  int direction;
};

// Each declaration kind packs its parts differently. VAR has name and type in a pair below car, a
// parameter is itself the pair, and an I/O port has the direction in car and the port with name
// and type in cdr. So TELD_IO_PORT(dir, TELD_PORT(p, boolean)) gives p, boolean and dir.
VarDecl comp_var_decl(TeldComponent_ptr self, node_ptr decl) {
  switch (node_get_type(decl)) {
    case VAR:
      return {car(car(decl)), cdr(car(decl)), TELD_DIRECTION_INTERNAL};
    case TELD_PARAMETER:
      return {car(decl), cdr(decl), TELD_DIRECTION_INPUT};
    case TELD_IO_PORT:
      return {car(cdr(decl)), cdr(cdr(decl)), NODE_TO_INT(car(decl))};
    case TELD_TIMER:
    case TELD_DELAY:
      // Nothing can be declared for them: accepting the declaration would
      // leave a name that every later use fails to resolve.
      Teld_warning_or_error_message(ENV_OBJ_GET_ENV(self), false,
                                    "Error: support to 'timer' and 'delay' has been discontinued.\n");
      error_unreachable_code();
    default:
      error_unreachable_code();
  }
}

// Puts one variable, parameter or function into a layer of the symbol table and records its
// direction. A name that is already a define is refused first with a message of its own; other
// clashes are not looked for here.
void comp_declare_var(TeldComponent_ptr self, node_ptr decl, const char* layer_name) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  NodeMgr_ptr nodes = comp_nodes(self);
  SymbTable_ptr st = self->symb_table;
  SymbLayer_ptr layer = comp_layer(self, layer_name);
  const VarDecl d = comp_var_decl(self, decl);
  node_ptr resolved = comp_resolve(self, d.name);
  if (SymbTable_is_symbol_declared(st, resolved) && SymbTable_is_symbol_define(st, resolved)) {
    comp_teld_error(self,
                    "Error: at line %d: symbol %N already declared as a DEFINE.\nDEFINE is no more a synonym for "
                    "CONNECTION, now it allows,\nas in the DUZ language, to assign a name to an expression.\n",
                    node_get_lineno(decl), resolved);
  }
  // The conversion replaces the event type by boolean, so the declared kind is taken from the type
  // as written: it decides below whether a parameter is refused and whether a port is an event.
  node_ptr type = TeldEvent_convert_event_to_boolean(env, nodes, d.type, nullptr);
  const int declared_kind = d.type == Nil ? 0 : node_get_type(d.type);
  int var_class = 0;  // state
  if (node_get_type(decl) == TELD_PARAMETER) {
    if (declared_kind == HRELTL_EVENT_TYPE) {
      comp_teld_error(self, "Error at line %d: parameter %N declared of type event\n", node_get_lineno(d.name), d.name);
    }
    if (declared_kind == CONTINUOUS) {
      comp_teld_error(self, "Error at line %d: parameter %N declared of type continuous\n", node_get_lineno(d.name),
                      d.name);
    }
    // Parameters get class 1 and event ports class 2; everything else stays at 0, also an internal
    // variable of event type.
    var_class = 1;
  } else if (node_get_type(decl) == TELD_IO_PORT && declared_kind == HRELTL_EVENT_TYPE) {
    var_class = 2;
  }
  SymbType_ptr symb_type = Compile_InstantiateType(st, layer, resolved, type, Nil);
  // A function type has a declaration call of its own, which is not given var_class.
  // TeldComponent_is_symbol_parameter later finds such a symbol by its function test instead of
  // the frozen variable test.
  if (type != Nil && node_get_type(type) == NFUNCTION_TYPE) {
    Compile_DeclareFunction(st, layer, resolved, symb_type, Nil, 1);
  } else if (self->fold_arrays) {
    // With fold_arrays set, an array may stay folded, and comp_direction_key later leads from an
    // element to its array. The flag has to be set before the declarations it should affect.
    Compile_DeclareVariableFolded(st, layer, resolved, symb_type, Nil, var_class);
    if (type != Nil && node_get_type(type) == NONCONTINUOUS) SymbTable_mark_var_as_non_continuous(st, resolved);
  } else {
    Compile_DeclareVariable(st, layer, resolved, symb_type, Nil, var_class);
    if (type != Nil && node_get_type(type) == NONCONTINUOUS) SymbTable_mark_var_as_non_continuous(st, resolved);
  }
  // Comes after the declaration, because the direction setter asks the symbol table whether the
  // name is an array.
  TeldComponent_set_var_direction(self, resolved, d.direction);
}

// def is a node over EQDEF(name, body). The name must be free in the whole table, not only in the
// given layer, and the body is stored in normal form.
void comp_declare_define(TeldComponent_ptr self, node_ptr def, const char* layer_name, int line) {
  SymbTable_ptr st = self->symb_table;
  node_ptr eqdef = car(def);
  node_ptr resolved = comp_resolve(self, car(eqdef));
  if (SymbTable_is_symbol_declared(st, resolved)) {
    if (SymbTable_is_symbol_define(st, resolved)) {
      comp_teld_error(self, "Error: at line %d: DEFINE %N already declared.\n", line, resolved);
    }
    comp_teld_error(self,
                    "Error: at line %d: DEFINE %N already declared as a port.\nDEFINE is no more a synonym for "
                    "CONNECTION, now it allows,\nas in the DUZ language, to assign a name to an expression.\n",
                    line, resolved);
  }
  // The nodes the normaliser makes carry the declaration's line: a type
  // error in the body is told there.
  ParserSharedLineGuard line_guard;
  marvo_yylineno = line;
  SymbLayer_declare_define(comp_layer(self, layer_name), resolved, Nil, comp_normal(self, cdr(eqdef)));
}

// Normalises every element of a list of nodes in place.
void comp_normalize_list(TeldComponent_ptr self, Olist_ptr list) {
  for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
    Oiter_set_element(it, comp_normal(self, static_cast<node_ptr>(Oiter_element(it))));
  }
}

assoc_retval comp_collect_entry(void* key, void* value, void* arg) {
  static_cast<std::vector<std::pair<void*, void*>>*>(arg)->emplace_back(key, value);
  return ASSOC_CONTINUE;
}

// The values of a map replaced by their normalised forms; the entries are
// taken first, as a look-up may reorder a bin under a running walk.
void comp_normalize_values(TeldComponent_ptr self, hash_ptr map) {
  std::vector<std::pair<void*, void*>> entries;
  assoc_foreach(map, comp_collect_entry, &entries);
  for (auto& [key, value] : entries) insert_assoc(map, key, comp_normal(self, static_cast<node_ptr>(value)));
}

// The key node is shared while the contract is duplicated, since both components destroy the
// contracts in their own map.
assoc_retval comp_copy_contract(void* key, void* value, void* arg) {
  insert_assoc(static_cast<hash_ptr>(arg), key, TeldContract_copy(static_cast<TeldContract_ptr>(value)));
  return ASSOC_CONTINUE;
}

assoc_retval comp_copy_operation(void* key, void* value, void* arg) {
  insert_assoc(static_cast<hash_ptr>(arg), key, TeldOperation_copy(static_cast<TeldOperation_ptr>(value)));
  return ASSOC_CONTINUE;
}

assoc_retval comp_copy_set(void* key, void* value, void* arg) {
  insert_assoc(static_cast<hash_ptr>(arg), key, Set_Copy(static_cast<Set_t>(value)));
  return ASSOC_CONTINUE;
}

assoc_retval comp_copy_hrc(void* key, void* value, void* arg) {
  insert_assoc(static_cast<hash_ptr>(arg), key, HrcNode_copy(static_cast<HrcNode_ptr>(value)));
  return ASSOC_CONTINUE;
}

// A copy has records of its own: destroying either component leaves the
// other's intact.
assoc_retval comp_copy_validation_prop(void* key, void* value, void* arg) {
  auto prop = static_cast<TeldValidationProp_ptr>(value);
  insert_assoc(
      static_cast<hash_ptr>(arg), key,
      TeldValidationProp_create(nullptr, TeldValidationProp_get_prop_id(prop), TeldValidationProp_get_comp_id(prop),
                                Olist_copy(TeldValidationProp_get_props(prop)), TeldValidationProp_get_assertion(prop),
                                TeldValidationProp_get_validation_type(prop)));
  return ASSOC_CONTINUE;
}

hash_ptr comp_deep_copy(hash_ptr map, assoc_foreach_fn copy_entry) {
  hash_ptr copy = new_assoc();
  assoc_foreach(map, copy_entry, copy);
  return copy;
}

struct DirectionCount {
  int direction;
  int count;
};

assoc_retval comp_count_direction(void*, void* value, void* arg) {
  auto* c = static_cast<DirectionCount*>(arg);
  if (NODE_TO_INT(static_cast<node_ptr>(value)) == c->direction) ++c->count;
  return ASSOC_CONTINUE;
}

// Counts entries of the directions map, not declarations: an unfolded input array with elements 0
// to 2 adds four, one for the array and three for its elements, while a folded one adds one.
// Parameters are recorded as inputs and so count among them.
int comp_count_directions(TeldComponent_ptr self, int direction) {
  DirectionCount c{direction, 0};
  assoc_foreach(self->directions, comp_count_direction, &c);
  return c.count;
}

struct IndexedKey {
  MarvoEnv_ptr env;
  node_ptr instance;
  node_ptr found;
};

// The first key (map order) that is an element of the same instance array;
// a number index must match, a symbolic one matches any element.
assoc_retval comp_find_indexed_key(void* key, void* value, void* arg) {
  auto* k = static_cast<IndexedKey*>(arg);
  auto* name = static_cast<node_ptr>(key);
  if (name == Nil || node_get_type(name) != ARRAY) return ASSOC_CONTINUE;
  if (!sym_names_are_equal(k->env, car(name), car(k->instance))) return ASSOC_CONTINUE;
  node_ptr index = cdr(k->instance);
  if (index != Nil && node_get_type(index) == NUMBER) {
    if (cdr(name) == Nil || node_get_type(cdr(name)) != NUMBER || node_get_int(cdr(name)) != node_get_int(index)) {
      return ASSOC_CONTINUE;
    }
  }
  k->found = static_cast<node_ptr>(value);
  return ASSOC_STOP;
}

assoc_retval comp_collect_value(void*, void* value, void* arg) {
  // Set_AddMember returns the set to use from then on, so the caller's variable is updated through
  // arg.
  auto* set = static_cast<Set_t*>(arg);
  *set = Set_AddMember(*set, static_cast<Set_Element_t>(value));
  return ASSOC_CONTINUE;
}

}  // namespace

node_ptr teld_component_normal(TeldComponent_ptr self, node_ptr n) { return comp_normal(self, n); }
NodeMgr_ptr teld_component_nodes(TeldComponent_ptr self) { return comp_nodes(self); }

// Made on first use, so behaviour stays null until something asks for it here. The new one is
// bound to the component's symbol table; TeldComponent_set_symb_table and TeldComponent_copy keep
// that binding in step.
HrcNode_ptr teld_component_behaviour(TeldComponent_ptr self) {
  if (self->behaviour == nullptr) {
    self->behaviour = HrcNode_create(ENV_OBJ_GET_ENV(self));
    HrcNode_set_symbol_table(self->behaviour, self->symb_table);
  }
  return self->behaviour;
}

// Stops at the first entry, so the cost does not grow with the number of entries. A null map
// counts as empty.
bool teld_component_map_has_entries(hash_ptr map) {
  bool any = false;
  if (map == nullptr) return false;
  assoc_foreach(
      map,
      [](void*, void*, void* arg) -> assoc_retval {
        *static_cast<bool*>(arg) = true;
        return ASSOC_STOP;
      },
      &any);
  return any;
}

// ---- Life cycle ------------------------------------------------------------------------

TeldComponent_ptr TeldComponent_create(MarvoEnv_ptr env) {
  // The fields that teld_component_init does not set, such as behaviour and the flags, get their
  // start values from this value-initialisation.
  auto* self = new TeldComponent_TAG();
  teld_component_init(self, env);
  return self;
}

void TeldComponent_destroy(TeldComponent_ptr self) { Object_destroy(OBJECT(self), nullptr); }

MarvoEnv_ptr TeldComponent_get_environment(TeldComponent_ptr self) { return ENV_OBJ_GET_ENV(self); }

// Nodes are shared, while lists, maps, contracts, operations, behaviours and the symbol table
// become the copy's own. The order counts: contracts and operations are copied through their maps
// before the lists are rebuilt, and the symbol table is copied before the behaviour is bound to
// it.
TeldComponent_ptr TeldComponent_copy(TeldComponent_ptr self) {
  auto* copy = new TeldComponent_TAG();
  teld_component_init_fields(copy, ENV_OBJ_GET_ENV(self));
  copy->name = self->name;
  copy->constraint = self->constraint;
  copy->async = self->async;
  copy->stutter_var = self->stutter_var;
  copy->state_var = self->state_var;
  copy->end_var = self->end_var;
  copy->there_is_der = self->there_is_der;
  copy->there_is_event_clock_op = self->there_is_event_clock_op;
  copy->there_is_at_op = self->there_is_at_op;
  copy->fold_arrays = self->fold_arrays;
  // The copy remembers the name the source bears now, not the source's own original_name, so the
  // link back remains when the copy is renamed later.
  copy->original_name = self->name;
  copy->line = self->line;

  copy->ports = Olist_copy(self->ports);
  copy->parameters = Olist_copy(self->parameters);
  copy->timers = Olist_copy(self->timers);
  copy->delays = Olist_copy(self->delays);
  copy->subs = Olist_copy(self->subs);
  copy->connections = Olist_copy(self->connections);
  copy->interface_assertions = Olist_copy(self->interface_assertions);
  copy->refinement_assertions = Olist_copy(self->refinement_assertions);

  copy->connection_map = copy_assoc(self->connection_map);
  copy->sub_types = copy_assoc(self->sub_types);
  copy->directions = copy_assoc(self->directions);
  copy->simple_symb_table = copy_assoc(self->simple_symb_table);
  copy->validation_props = comp_deep_copy(self->validation_props, comp_copy_validation_prop);
  copy->interface_assertion_map = copy_assoc(self->interface_assertion_map);
  copy->refinement_assertion_map = copy_assoc(self->refinement_assertion_map);
  copy->arch_params = copy_assoc(self->arch_params);
  copy->refinements = comp_deep_copy(self->refinements, comp_copy_set);

  // List and map share the new contracts: the list is rebuilt through the
  // copied map, in the source's order.
  copy->contract_map = comp_deep_copy(self->contract_map, comp_copy_contract);
  copy->contracts = Olist_create();
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(self->contracts)) {
    node_ptr id = TeldContract_get_id(element);
    Olist_append(copy->contracts, find_assoc(copy->contract_map, id));
  }
  // The same for operations: a list of further copies would diverge from
  // the map's operations and never be freed.
  copy->operation_map = comp_deep_copy(self->operation_map, comp_copy_operation);
  copy->operations = Olist_create();
  for (TeldOperation_ptr element : Olist_range<TeldOperation_ptr>(self->operations)) {
    // The map is keyed by normalised names, while an operation may still bear the name node it was
    // read with, hence the normal form before the look-up.
    node_ptr name = comp_normal(self, TeldOperation_get_name(element));
    Olist_append(copy->operations, find_assoc(copy->operation_map, name));
  }
  copy->sub_operations = Set_Copy(self->sub_operations);
  teld_component_param_copy(self, copy);

  Set_t skip = Set_MakeEmpty();
  copy->symb_table = SymbTable_copy(self->symb_table, skip);
  Set_ReleaseSet(skip);
  copy->behaviour = self->behaviour != nullptr ? HrcNode_copy(self->behaviour) : nullptr;
  // The copied behaviour would still name the source's table, which dies
  // with the source: it takes the copy's own.
  if (copy->behaviour != nullptr && HrcNode_get_symbol_table(copy->behaviour) == self->symb_table) {
    HrcNode_set_symbol_table(copy->behaviour, copy->symb_table);
  }
  copy->tableau_behaviours =
      self->tableau_behaviours != nullptr ? comp_deep_copy(self->tableau_behaviours, comp_copy_hrc) : nullptr;
  return copy;
}

// Brings the component to normal form in place. Lists and maps have to change together: later
// look-ups use normalised keys, and a value left in its old form would no longer equal, by
// pointer, one that was normalised. The directions map is keyed by resolved names and is not
// touched.
void TeldComponent_normalize(TeldComponent_ptr self) {
  self->name = comp_normal(self, self->name);
  for (Olist_ptr l : {self->ports, self->parameters, self->timers, self->delays, self->subs}) {
    comp_normalize_list(self, l);
  }
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(self->contracts)) {
    TeldContract_normalize(element);
  }
  for (ParamTeldContract_ptr element : Olist_range<ParamTeldContract_ptr>(self->param_contracts)) {
    ParamTeldContract_normalize(element);
  }
  for (Oiter it = Olist_first(self->connections); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* conn = static_cast<node_ptr>(Oiter_element(it));
    // The map is keyed by the connection's left side as a node, so the old key is removed before
    // the new one goes in; otherwise a connection whose key changes would be filed under both.
    remove_assoc(self->connection_map, car(conn));
    // The normal form made here carries the connection's line, which the
    // messages of later steps (an instantiation for given values) tell.
    MarvoLineScope line(node_get_lineno(conn));
    node_ptr normal = comp_normal(self, conn);
    Oiter_set_element(it, normal);
    insert_assoc(self->connection_map, car(normal), cdr(normal));
  }
  comp_normalize_values(self, self->sub_types);
  comp_normalize_values(self, self->simple_symb_table);
  self->constraint = comp_normal(self, self->constraint);
}

void TeldComponent_set_name(TeldComponent_ptr self, node_ptr name) { self->name = comp_normal(self, name); }
node_ptr TeldComponent_get_name(TeldComponent_ptr self) { return self->name; }

// The string is made anew for each call and belongs to the caller, who frees it with MMfree, as
// TeldComponent_declare_operation_events does with its own.
char* TeldComponent_get_name_as_string(TeldComponent_ptr self) {
  return sprint_node(MarvoEnv_get_wff_printer(ENV_OBJ_GET_ENV(self)), self->name);
}

node_ptr TeldComponent_get_original_name(TeldComponent_ptr self) { return self->original_name; }
void TeldComponent_set_line(TeldComponent_ptr self, int line) { self->line = line; }
int TeldComponent_get_line(TeldComponent_ptr self) { return self->line; }

Olist_ptr TeldComponent_get_var_list(TeldComponent_ptr self) { return self->ports; }
Olist_ptr TeldComponent_get_frozenvar_list(TeldComponent_ptr self) { return self->parameters; }
Olist_ptr TeldComponent_get_timer_list(TeldComponent_ptr self) { return self->timers; }
Olist_ptr TeldComponent_get_delay_list(TeldComponent_ptr self) { return self->delays; }
Olist_ptr TeldComponent_get_operation_list(TeldComponent_ptr self) { return self->operations; }
hash_ptr TeldComponent_get_operation_assoc(TeldComponent_ptr self) { return self->operation_map; }
Set_t TeldComponent_get_sub_operations(TeldComponent_ptr self) { return self->sub_operations; }
Olist_ptr TeldComponent_get_sub_list(TeldComponent_ptr self) { return self->subs; }
hash_ptr TeldComponent_get_sub_type(TeldComponent_ptr self) { return self->sub_types; }
Olist_ptr TeldComponent_get_connection_list(TeldComponent_ptr self) { return self->connections; }
hash_ptr TeldComponent_get_connection_assoc(TeldComponent_ptr self) { return self->connection_map; }
hash_ptr TeldComponent_get_port_direction_hash(TeldComponent_ptr self) { return self->directions; }
hash_ptr TeldComponent_get_simple_symb_table(TeldComponent_ptr self) { return self->simple_symb_table; }
SymbTable_ptr TeldComponent_get_symb_table(TeldComponent_ptr self) { return self->symb_table; }
node_ptr TeldComponent_get_stutter_var(TeldComponent_ptr self) { return self->stutter_var; }
node_ptr TeldComponent_get_state_var(TeldComponent_ptr self) { return self->state_var; }
node_ptr TeldComponent_get_end_var(TeldComponent_ptr self) { return self->end_var; }
Olist_ptr TeldComponent_get_contract_list(TeldComponent_ptr self) { return self->contracts; }
hash_ptr TeldComponent_get_contract_assoc(TeldComponent_ptr self) { return self->contract_map; }
hash_ptr TeldComponent_get_refinement_assoc(TeldComponent_ptr self) { return self->refinements; }
hash_ptr TeldComponent_get_validation_prop_assoc(TeldComponent_ptr self) { return self->validation_props; }
hash_ptr TeldComponent_get_arch_param_assoc(TeldComponent_ptr self) { return self->arch_params; }
Olist_ptr TeldComponent_get_interface_assertion_list(TeldComponent_ptr self) { return self->interface_assertions; }
hash_ptr TeldComponent_get_interface_assertion_assoc(TeldComponent_ptr self) { return self->interface_assertion_map; }
Olist_ptr TeldComponent_get_refinement_assertion_list(TeldComponent_ptr self) { return self->refinement_assertions; }
hash_ptr TeldComponent_get_refinement_assertion_assoc(TeldComponent_ptr self) { return self->refinement_assertion_map; }
node_ptr TeldComponent_get_constraint(TeldComponent_ptr self) { return self->constraint; }
void TeldComponent_set_constraint(TeldComponent_ptr self, node_ptr constraint) { self->constraint = constraint; }
// Null until a behaviour has been made; unlike teld_component_behaviour, this getter does not
// create one.
HrcNode_ptr TeldComponent_get_behaviour(TeldComponent_ptr self) { return self->behaviour; }
hash_ptr TeldComponent_get_tableau_behaviours(TeldComponent_ptr self) { return self->tableau_behaviours; }

// Takes over list and destroys the old one first, so the current list must not be passed back in.
// Only the container goes, not its elements. The four list setters below do the same.
void TeldComponent_set_var_list(TeldComponent_ptr self, Olist_ptr list) {
  Olist_destroy(self->ports);
  self->ports = list;
}
void TeldComponent_set_frozenvar_list(TeldComponent_ptr self, Olist_ptr list) {
  Olist_destroy(self->parameters);
  self->parameters = list;
}
// sub_types is not adjusted here: a caller that replaces the instances also has to supply a
// matching map through TeldComponent_set_sub_type.
void TeldComponent_set_sub_list(TeldComponent_ptr self, Olist_ptr list) {
  Olist_destroy(self->subs);
  self->subs = list;
}
void TeldComponent_set_operation_list(TeldComponent_ptr self, Olist_ptr list) {
  Olist_destroy(self->operations);
  self->operations = list;
}
void TeldComponent_set_connection_list(TeldComponent_ptr self, Olist_ptr list) {
  Olist_destroy(self->connections);
  self->connections = list;
}
// Passing the current map again is allowed: the comparison keeps it from being freed. Otherwise
// the old map is freed and the component owns the new one.
void TeldComponent_set_simple_symb_table(TeldComponent_ptr self, hash_ptr map) {
  if (self->simple_symb_table != nullptr && self->simple_symb_table != map) free_assoc(self->simple_symb_table);
  self->simple_symb_table = map;
}
// Frees only the old map itself, not the operations in it, so their fate is the caller's to settle
// before the map is replaced.
void TeldComponent_set_operation_assoc(TeldComponent_ptr self, hash_ptr map) {
  if (self->operation_map != nullptr && self->operation_map != map) free_assoc(self->operation_map);
  self->operation_map = map;
}
void TeldComponent_set_sub_type(TeldComponent_ptr self, hash_ptr map) {
  if (map != nullptr && self->sub_types != nullptr && self->sub_types != map) free_assoc(self->sub_types);
  self->sub_types = map;
}
void TeldComponent_set_port_direction_hash(TeldComponent_ptr self, hash_ptr map) { self->directions = map; }
void TeldComponent_set_connection_assoc(TeldComponent_ptr self, hash_ptr map) { self->connection_map = map; }
void TeldComponent_set_state_var(TeldComponent_ptr self, node_ptr var) { self->state_var = var; }
void TeldComponent_set_end_var(TeldComponent_ptr self, node_ptr var) { self->end_var = var; }
// The behaviour is moved to the new table first, while the old one is still there to compare with;
// destroying the old table before that would leave the behaviour with a dead pointer. A behaviour
// bound to some other table is left alone. The component owns the new table from here on.
void TeldComponent_set_symb_table(TeldComponent_ptr self, SymbTable_ptr table) {
  if (self->behaviour != nullptr && HrcNode_get_symbol_table(self->behaviour) == self->symb_table) {
    HrcNode_set_symbol_table(self->behaviour, table);
  }
  if (self->symb_table != nullptr && self->symb_table != table) TeldSymbTable_destroy(self->symb_table);
  self->symb_table = table;
}

bool TeldComponent_is_there_der(TeldComponent_ptr self) { return self->there_is_der; }
void TeldComponent_set_is_there_der(TeldComponent_ptr self) { self->there_is_der = true; }
void TeldComponent_unset_is_there_der(TeldComponent_ptr self) { self->there_is_der = false; }
bool TeldComponent_is_there_event_clock_op(TeldComponent_ptr self) { return self->there_is_event_clock_op; }
void TeldComponent_set_is_there_event_clock_op(TeldComponent_ptr self) { self->there_is_event_clock_op = true; }
void TeldComponent_unset_is_there_event_clock_op(TeldComponent_ptr self) { self->there_is_event_clock_op = false; }
bool TeldComponent_is_there_at_op(TeldComponent_ptr self) { return self->there_is_at_op; }
void TeldComponent_set_is_there_at_op(TeldComponent_ptr self) { self->there_is_at_op = true; }
void TeldComponent_unset_is_there_at_op(TeldComponent_ptr self) { self->there_is_at_op = false; }
bool TeldComponent_is_async(TeldComponent_ptr self) { return self->async; }
void TeldComponent_set_fold_arrays(TeldComponent_ptr self) { self->fold_arrays = true; }

void TeldComponent_set_async(TeldComponent_ptr self) { self->async = true; }
void TeldComponent_unset_async(TeldComponent_ptr self) { self->async = false; }

// ---- Declarations --------------------------------------------------------------------------

void TeldComponent_declare_symbol(TeldComponent_ptr self, node_ptr decl) {
  switch (node_get_type(decl)) {
    case VAR: {
      HrcNode_add_state_variable(teld_component_behaviour(self), NodeMgr_cons(comp_nodes(self), car(decl), cdr(decl)));
      break;
    }
    case TELD_PORT:
      Olist_append(self->ports, decl);
      break;
    case TELD_PARAMETER:
      Olist_append(self->parameters, decl);
      break;
    case TELD_TIMER:
      Olist_append(self->timers, decl);
      break;
    case TELD_DELAY:
      Olist_append(self->delays, decl);
      break;
    case TELD_OPERATION_PORT:
      break;
    default:
      error_unreachable_code();
  }
  // Has to run before the insertion below, which would overwrite an earlier entry for the same
  // name and so hide the repetition.
  TeldSyntacticCheck_check_for_double_definition(ENV_OBJ_GET_ENV(self), self->simple_symb_table, decl);
  insert_assoc(self->simple_symb_table, comp_normal(self, car(decl)), cdr(decl));
}

void TeldComponent_declare_interface_var(TeldComponent_ptr self, node_ptr decl) {
  comp_declare_var(self, decl, TELD_INTERFACE_LAYER);
}
void TeldComponent_declare_internal_var(TeldComponent_ptr self, node_ptr decl) {
  comp_declare_var(self, decl, TELD_INTERNAL_LAYER);
}
void TeldComponent_declare_refinement_var(TeldComponent_ptr self, node_ptr decl) {
  comp_declare_var(self, decl, TELD_REFINEMENT_LAYER);
}
void TeldComponent_declare_interface_define(TeldComponent_ptr self, node_ptr def) {
  comp_declare_define(self, def, TELD_INTERFACE_LAYER, node_get_lineno(def));
}
void TeldComponent_declare_refinement_define(TeldComponent_ptr self, node_ptr def) {
  comp_declare_define(self, def, TELD_REFINEMENT_LAYER, node_get_lineno(def));
}

// Replaces the body by removing the define and declaring it again in the same layer. The removal
// must come first, since comp_declare_define refuses a name that is already declared. name has to
// be a define; a symbol without a define layer ends in error_unreachable_code.
void TeldComponent_set_define_body(TeldComponent_ptr self, node_ptr name, node_ptr body) {
  node_ptr resolved = comp_resolve(self, name);
  SymbLayer_ptr layer = SymbTable_define_get_layer(self->symb_table, resolved);
  if (layer == nullptr) error_unreachable_code();
  SymbLayer_remove_define(layer, resolved);
  NodeMgr_ptr nodes = comp_nodes(self);
  node_ptr def = NodeMgr_find_node(nodes, DEFINE, NodeMgr_find_node(nodes, EQDEF, name, body), Nil);
  comp_declare_define(self, def, SymbLayer_get_name(layer), node_get_lineno(name));
}

// An unfolded array passes its direction to each element and, through the recursion, to the
// elements of nested arrays: for p with range 0..2 the entries are p, p[0], p[1] and p[2]. An
// earlier direction of the same symbol is overwritten.
void TeldComponent_set_var_direction(TeldComponent_ptr self, node_ptr sym, int direction) {
  node_ptr resolved = comp_resolve(self, sym);
  insert_assoc(self->directions, resolved, NODE_FROM_INT(direction));
  if (!SymbTable_is_symbol_variable_array(self->symb_table, resolved)) return;
  // The elements of a folded array take the array's direction on look-up.
  if (SymbTable_get_folded_element_kind(self->symb_table, resolved) != STT_NONE) return;
  SymbType_ptr type = SymbTable_get_variable_array_type(self->symb_table, resolved);
  NodeMgr_ptr nodes = comp_nodes(self);
  for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
    TeldComponent_set_var_direction(self, NodeMgr_find_node(nodes, ARRAY, resolved, comp_number(nodes, i)), direction);
  }
}

namespace {

// The name whose direction sym has: the array itself for an element of a
// folded array.
node_ptr comp_direction_key(TeldComponent_ptr self, node_ptr sym) {
  node_ptr resolved = comp_resolve(self, sym);
  // An entry of the symbol itself wins. Only without one is an element of a folded array mapped to
  // its array, so that p[1] reads the direction of p. Other symbols come back merely resolved, and
  // the look-up then finds nothing.
  if (find_assoc(self->directions, resolved) != nullptr ||
      !SymbTable_is_symbol_array_var_element(self->symb_table, resolved)) {
    return resolved;
  }
  node_ptr array = SymbTable_get_var_array_from_element(self->symb_table, resolved);
  return SymbTable_get_folded_element_kind(self->symb_table, array) != STT_NONE ? array : resolved;
}

}  // namespace

// A symbol with no entry is read as a null node turned into an int, so ask
// TeldComponent_does_var_have_direction where absence has to be told apart.
int TeldComponent_get_var_direction(TeldComponent_ptr self, node_ptr sym) {
  return NODE_TO_INT(comp_map_get(self->directions, comp_direction_key(self, sym)));
}

bool TeldComponent_does_var_have_direction(TeldComponent_ptr self, node_ptr sym) {
  return find_assoc(self->directions, comp_direction_key(self, sym)) != nullptr;
}

const char* TeldComponent_port_direction_to_str(int direction) {
  switch (direction) {
    case TELD_DIRECTION_INPUT:
      return "input";
    case TELD_DIRECTION_OUTPUT:
      return "output";
    case TELD_DIRECTION_INTERNAL:
      return "";
    default:
      error_unreachable_code();
  }
}

void TeldComponent_port_direction_print(int direction, std::FILE* file) {
  switch (direction) {
    case TELD_DIRECTION_INPUT:
      std::fprintf(file, "INPUT");
      break;
    case TELD_DIRECTION_OUTPUT:
      std::fprintf(file, "OUTPUT");
      break;
    case TELD_DIRECTION_INTERNAL:
      break;
    default:
      error_unreachable_code();
  }
}

const char* TeldComponent_get_var_direction_as_string(TeldComponent_ptr self, node_ptr sym) {
  return TeldComponent_port_direction_to_str(TeldComponent_get_var_direction(self, sym));
}

void TeldComponent_print_direction(TeldComponent_ptr self, node_ptr sym, std::FILE* file) {
  TeldComponent_port_direction_print(TeldComponent_get_var_direction(self, sym), file);
}

int TeldComponent_get_input_symbols_num(TeldComponent_ptr self) {
  return comp_count_directions(self, TELD_DIRECTION_INPUT);
}
int TeldComponent_get_output_symbols_num(TeldComponent_ptr self) {
  return comp_count_directions(self, TELD_DIRECTION_OUTPUT);
}

// The name is read by the shape of the declaration: in an I/O port, car is the direction and the
// port itself lies in cdr. A VAR yields Nil rather than an error, here and for the type below, so
// callers must be ready for it.
node_ptr TeldComponent_get_port_name(TeldComponent_ptr, node_ptr decl) {
  switch (node_get_type(decl)) {
    case VAR:
      return Nil;
    case TELD_PORT:
    case TELD_PARAMETER:
      return car(decl);
    case TELD_IO_PORT:
      return car(cdr(decl));
    default:
      std::printf("Node with type %d is not a port or variable", node_get_type(decl));
      error_unreachable_code();
  }
}

node_ptr TeldComponent_get_port_type(TeldComponent_ptr, node_ptr decl) {
  switch (node_get_type(decl)) {
    case VAR:
      return Nil;
    case TELD_PORT:
    case TELD_PARAMETER:
      return cdr(decl);
    case TELD_IO_PORT:
      return cdr(cdr(decl));
    default:
      std::printf("Node with type %d is not a port or variable", node_get_type(decl));
      error_unreachable_code();
  }
}

// sub pairs the instance name with its type. The list keeps the node as written, the map holds
// normal forms. Declaring a name again replaces its type in the map but adds a second entry to the
// list.
void TeldComponent_declare_sub(TeldComponent_ptr self, node_ptr sub) {
  Olist_append(self->subs, sub);
  insert_assoc(self->sub_types, comp_normal(self, car(sub)), comp_normal(self, cdr(sub)));
}

// Comparing by pointer works since both sides are normalised. At most one list entry goes, the
// first that matches; an unknown instance leaves the list as it was.
void TeldComponent_remove_sub(TeldComponent_ptr self, node_ptr instance) {
  node_ptr key = comp_normal(self, instance);
  remove_assoc(self->sub_types, key);
  for (Oiter it = Olist_first(self->subs); !Oiter_is_end(it); it = Oiter_next(it)) {
    if (comp_normal(self, car(static_cast<node_ptr>(Oiter_element(it)))) == key) {
      Olist_delete(self->subs, it, nullptr);
      return;
    }
  }
}

// List and map change together. The list entry takes the instance as the caller wrote it, the map
// takes normal forms, and an instance that is not in the list changes nothing.
void TeldComponent_update_sub_instance_comptype(TeldComponent_ptr self, node_ptr instance, node_ptr type) {
  node_ptr key = comp_normal(self, instance);
  for (Oiter it = Olist_first(self->subs); !Oiter_is_end(it); it = Oiter_next(it)) {
    if (comp_normal(self, car(static_cast<node_ptr>(Oiter_element(it)))) == key) {
      Oiter_set_element(it, NodeMgr_find_node(comp_nodes(self), TELD_SUB, instance, type));
      insert_assoc(self->sub_types, key, comp_normal(self, type));
      return;
    }
  }
}

// Makes one pass over the instances for all updates, where calling the single form for each would
// walk the list again every time. Among updates for the same instance the last one wins. The walk
// ends as soon as all updates are used up, and those that match no instance are dropped.
void TeldComponent_update_sub_instance_comptypes(TeldComponent_ptr self, Olist_ptr updates) {
  std::unordered_map<node_ptr, node_ptr> types;
  for (node_ptr u : Olist_range<node_ptr>(updates)) types[comp_normal(self, car(u))] = cdr(u);
  for (Oiter it = Olist_first(self->subs); !Oiter_is_end(it) && !types.empty(); it = Oiter_next(it)) {
    node_ptr instance = car(static_cast<node_ptr>(Oiter_element(it)));
    node_ptr key = comp_normal(self, instance);
    auto found = types.find(key);
    if (found == types.end()) continue;
    Oiter_set_element(it, NodeMgr_find_node(comp_nodes(self), TELD_SUB, instance, found->second));
    insert_assoc(self->sub_types, key, comp_normal(self, found->second));
    types.erase(found);  // the first instance of a name only, as one update at a time
  }
}

// Looks in three ways: as given, then normalised without the nil context, and last, for an array
// element, by a scan of the keys. For s[i] with a symbolic i the scan returns the type of the
// first element of s it meets; for s[7] only a key with the number 7 will do. Nil means that
// nothing matched.
node_ptr TeldComponent_get_sub_type_name(TeldComponent_ptr self, node_ptr instance) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  // A key of the table (a name or an array element, already in normal
  // form) is its own normal form: the walks over the instances look each
  // one up, a hundred thousand in a SUB array.
  if (instance != Nil &&
      (node_get_type(instance) == ATOM ||
       (node_get_type(instance) == ARRAY && car(instance) != Nil && node_get_type(car(instance)) == ATOM &&
        cdr(instance) != Nil && node_get_type(cdr(instance)) == NUMBER))) {
    if (node_ptr type = comp_map_get(self->sub_types, instance); type != Nil) return type;
  }
  node_ptr key = comp_normal(self, TeldNode_remove_nil_context_from_expr(env, instance));
  node_ptr type = comp_map_get(self->sub_types, key);
  if (type != Nil || key == Nil || node_get_type(key) != ARRAY) return type;
  IndexedKey k{env, key, Nil};
  assoc_foreach(self->sub_types, comp_find_indexed_key, &k);
  return k.found;
}

// Each distinct type appears once, with those of parametric sub-components included where they are
// known. The caller releases the set.
Set_t TeldComponent_get_sub_component_types(TeldComponent_ptr self) {
  Set_t types = Set_MakeEmpty();
  assoc_foreach(self->sub_types, comp_collect_value, &types);
  for (node_ptr entry : Olist_range<node_ptr>(self->param_subs)) {
    node_ptr type = TeldComponent_get_param_sub_type(self, TeldComponent_get_param_sub_name(self, entry));
    if (type != Nil) types = Set_AddMember(types, type);
  }
  return types;
}

// Declares the instances base[0] to base[n-1] with one type; n of zero or less declares none. The
// fast branch must do just what TeldComponent_declare_sub does, a list entry plus a map entry in
// normal form, only without normalising each element.
void TeldComponent_define_array_var(TeldComponent_ptr self, node_ptr base, node_ptr type, int n) {
  NodeMgr_ptr nodes = comp_nodes(self);
  // Over a base in normal form every element is in normal form, as the
  // first one shows: the elements are declared without normalising each.
  const bool normal = n > 0 && comp_normal(self, NodeMgr_find_node(nodes, ARRAY, base, comp_number(nodes, 0))) ==
                                   NodeMgr_find_node(nodes, ARRAY, base, comp_number(nodes, 0));
  node_ptr normal_type = normal ? comp_normal(self, type) : Nil;
  for (int i = 0; i < n; ++i) {
    node_ptr element = NodeMgr_find_node(nodes, ARRAY, base, comp_number(nodes, i));
    node_ptr sub = NodeMgr_find_node(nodes, TELD_SUB, element, type);
    if (!normal) {
      TeldComponent_declare_sub(self, sub);
      continue;
    }
    Olist_append(self->subs, sub);
    insert_assoc(self->sub_types, element, normal_type);
  }
}

bool TeldComponent_is_leaf(TeldComponent_ptr self) { return Olist_is_empty(self->subs); }

// List and map share the operation, and the component destroys it through the map. The map keeps
// one operation for each normalised name, so a name should be added only once.
void TeldComponent_add_operation(TeldComponent_ptr self, TeldOperation_ptr op) {
  Olist_append(self->operations, op);
  insert_assoc(self->operation_map, comp_normal(self, TeldOperation_get_name(op)), op);
}

TeldOperation_ptr TeldComponent_get_operation(TeldComponent_ptr self, node_ptr name) {
  // Only a plain atom can name an operation; any other expression gives null.
  if (name == Nil || node_get_type(name) != ATOM) return nullptr;
  // Names are compared normalised: before the specification is normalised
  // an operation keeps the name node it was read with.
  node_ptr key = comp_normal(self, name);
  for (TeldOperation_ptr op : Olist_range<TeldOperation_ptr>(self->operations)) {
    if (comp_normal(self, TeldOperation_get_name(op)) == key) return op;
  }
  return nullptr;
}

// Turns an operation into interface ports: an event for the call and one for the return, a port
// for each parameter and one for a return value that is not void. The caller's side drives the
// call and the parameters, the callee's side the return and its value. For a required operation
// with parameter x, the ports with suffix _call and _x_param are outputs, those with _ret and
// _ret_value inputs; for a provided one it is the reverse.
void TeldComponent_declare_operation_events(TeldComponent_ptr self, TeldOperation_ptr op) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  NodeMgr_ptr nodes = comp_nodes(self);
  node_ptr op_name = TeldOperation_get_name(op);
  // Both start as input, which remains for an operation that is neither required nor provided.
  int caller_dir = TELD_DIRECTION_INPUT;
  int callee_dir = TELD_DIRECTION_INPUT;
  if (TeldOperation_get_type(op) == TELD_REQUIRED) {
    caller_dir = TELD_DIRECTION_OUTPUT;
  } else if (TeldOperation_get_type(op) == TELD_PROVIDED) {
    callee_dir = TELD_DIRECTION_OUTPUT;
  }
  // The generated names are also noted on the operation, and those driven by the callee are marked
  // there in addition.
  auto declare = [&](const std::string& suffix, node_ptr type, bool callee) {
    node_ptr name = Compile_Util_symbol_from_expr(env, op_name, "", suffix.c_str());
    TeldOperation_add_generated_symbol(op, name);
    if (callee) TeldOperation_add_callee_controlled(op, name);
    node_ptr port = NodeMgr_find_node(nodes, TELD_PORT, name, type);
    TeldComponent_declare_interface_var(
        self, NodeMgr_find_node(nodes, TELD_IO_PORT, NODE_FROM_INT(callee ? callee_dir : caller_dir), port));
  };
  declare("_call", Hreltl_find_event_type(nodes), false);
  declare("_ret", Hreltl_find_event_type(nodes), true);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  Olist_ptr params = TeldOperation_get_parameters(op);
  for (node_ptr param : Olist_range<node_ptr>(params)) {
    // A parameter may come wrapped with a direction, and then its port lies in cdr. That direction
    // is not used: parameters are declared as driven by the caller.
    node_ptr port = node_get_type(param) == TELD_IO_PORT ? cdr(param) : param;
    char* p = sprint_node(wff, car(port));
    declare(std::string("_").append(p).append("_param"), cdr(port), false);
    MMfree(p);
  }
  node_ptr ret = TeldOperation_get_return_type(op);
  if (ret != Nil && node_get_type(ret) != TELD_VOID) declare("_ret_value", ret, true);
}

// Stores only the name, normalised, as the symbol queries below test membership with normalised
// names. They turn to this set for names that the symbol table does not hold.
void TeldComponent_add_sub_operation(TeldComponent_ptr self, node_ptr name) {
  self->sub_operations = Set_AddMember(self->sub_operations, comp_normal(self, name));
}

// ---- Asynchronous bookkeeping ----------------------------------------------------------

node_ptr TeldComponent_get_stutter_var_with_type(TeldComponent_ptr self) {
  NodeMgr_ptr nodes = comp_nodes(self);
  return NodeMgr_cons(nodes, self->stutter_var, Node_find_boolean_type(nodes));
}
node_ptr TeldComponent_get_state_var_with_type(TeldComponent_ptr self) {
  NodeMgr_ptr nodes = comp_nodes(self);
  return NodeMgr_cons(nodes, self->state_var, Node_find_boolean_type(nodes));
}
node_ptr TeldComponent_get_end_var_with_type(TeldComponent_ptr self) {
  NodeMgr_ptr nodes = comp_nodes(self);
  return NodeMgr_cons(nodes, self->end_var, Node_find_boolean_type(nodes));
}
// Builds the qualified name directly with a Nil context instead of resolving it, so the
// component's symbol table is not consulted.
node_ptr TeldComponent_get_stutter_var_resolved(TeldComponent_ptr self) {
  return CompileFlatten_concat_contexts(ENV_OBJ_GET_ENV(self), Nil, self->stutter_var);
}
bool TeldComponent_is_stutter_var(TeldComponent_ptr self, node_ptr sym) {
  return Teld_get_atom_from_symbol(comp_resolve(self, sym)) == comp_atom(ENV_OBJ_GET_ENV(self), "stutter");
}
bool TeldComponent_is_async_symbol(TeldComponent_ptr self, node_ptr sym) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  node_ptr base = Teld_get_atom_from_symbol(comp_resolve(self, sym));
  return base == comp_atom(env, "stutter") || base == comp_atom(env, "state") || base == comp_atom(env, "end");
}

// ---- Symbol queries --------------------------------------------------------------------

bool TeldComponent_is_symbol_declared(TeldComponent_ptr self, node_ptr sym) {
  return SymbTable_is_symbol_declared(self->symb_table, comp_resolve(self, sym));
}
bool TeldComponent_is_symbol_define(TeldComponent_ptr self, node_ptr sym) {
  return SymbTable_is_symbol_define(self->symb_table, comp_resolve(self, sym));
}
bool TeldComponent_is_symbol_constant(TeldComponent_ptr self, node_ptr sym) {
  return SymbTable_is_symbol_constant(self->symb_table, comp_resolve(self, sym));
}
bool TeldComponent_is_symbol_array_var_element(TeldComponent_ptr self, node_ptr sym) {
  return SymbTable_is_symbol_array_var_element(self->symb_table, comp_resolve(self, sym));
}
bool TeldComponent_is_symbol_noncontinuous(TeldComponent_ptr self, node_ptr sym) {
  return SymbTable_is_var_non_continuous(self->symb_table, comp_resolve(self, sym));
}

bool TeldComponent_is_symbol_function(TeldComponent_ptr self, node_ptr sym) {
  return ResolveSymbol_is_function(SymbTable_resolve_symbol(self->symb_table, sym, Nil));
}

// Ports are state or input variables, or arrays of them, in any layer but the refinement one.
// Frozen variables are missing from the list, as they count as parameters. Direction is not looked
// at, so an internal variable passes too.
bool TeldComponent_is_symbol_port(TeldComponent_ptr self, node_ptr sym) {
  SymbTable_ptr st = self->symb_table;
  node_ptr r = comp_resolve(self, sym);
  if (comp_in_layer(self, r, TELD_REFINEMENT_LAYER)) return false;
  return SymbTable_is_symbol_state_var(st, r) || SymbTable_is_symbol_input_var(st, r) ||
         SymbTable_is_symbol_state_var_array(st, r) || SymbTable_is_symbol_input_var_array(st, r);
}

bool TeldComponent_is_symbol_port_array(TeldComponent_ptr self, node_ptr sym) {
  SymbTable_ptr st = self->symb_table;
  node_ptr r = comp_resolve(self, sym);
  if (!comp_in_layer(self, r, TELD_REFINEMENT_LAYER) && SymbTable_is_symbol_input_var_array(st, r)) return true;
  return SymbTable_is_symbol_variable_array(st, r);
}

// Frozen variables, their arrays and functions, with the refinement layer left out as for ports. A
// function counts by its kind alone, whatever declaration it came from.
bool TeldComponent_is_symbol_parameter(TeldComponent_ptr self, node_ptr sym) {
  SymbTable_ptr st = self->symb_table;
  node_ptr r = comp_resolve(self, sym);
  if (comp_in_layer(self, r, TELD_REFINEMENT_LAYER)) return false;
  return SymbTable_is_symbol_frozen_var(st, r) || SymbTable_is_symbol_frozen_var_array(st, r) ||
         SymbTable_is_symbol_function(st, r);
}

// Parameters answer true as well, since comp_var_decl gives them the input direction. Combine this
// with the parameter test where only ports are meant.
bool TeldComponent_is_input_symbol(TeldComponent_ptr self, node_ptr sym) {
  return TeldComponent_get_var_direction(self, sym) == TELD_DIRECTION_INPUT;
}
bool TeldComponent_is_output_symbol(TeldComponent_ptr self, node_ptr sym) {
  return TeldComponent_get_var_direction(self, sym) == TELD_DIRECTION_OUTPUT;
}

// A declared symbol is judged by its layer alone. An undeclared name is looked up in
// sub_operations instead, because an operation's own name is not a symbol of the table; only the
// ports generated from it are.
bool TeldComponent_is_subcomponent_symbol(TeldComponent_ptr self, node_ptr sym) {
  node_ptr r = comp_resolve(self, sym);
  if (SymbTable_is_symbol_declared(self->symb_table, r)) return comp_in_layer(self, r, TELD_SUB_COMPONENTS_LAYER);
  return Set_IsMember(self->sub_operations, comp_normal(self, sym));
}

// Has the same fallback as the sub-component test, so an undeclared name in sub_operations answers
// true to both.
bool TeldComponent_is_refinement_symbol(TeldComponent_ptr self, node_ptr sym) {
  node_ptr r = comp_resolve(self, sym);
  if (SymbTable_is_symbol_declared(self->symb_table, r)) return comp_in_layer(self, r, TELD_REFINEMENT_LAYER);
  return Set_IsMember(self->sub_operations, comp_normal(self, sym));
}

bool TeldComponent_is_sub_subcomponent_symbol(TeldComponent_ptr self, node_ptr sym) {
  node_ptr r = comp_resolve(self, sym);
  return SymbTable_is_symbol_declared(self->symb_table, r) && comp_in_layer(self, r, TELD_SUB_SUB_COMPONENTS_LAYER);
}

// Internal symbols count as interface here. For an undeclared name the answer is true unless
// sub_operations holds it, so the component's own operations pass, and so does a name that is
// unknown to the component.
bool TeldComponent_is_interface_symbol(TeldComponent_ptr self, node_ptr sym) {
  node_ptr r = comp_resolve(self, sym);
  if (SymbTable_is_symbol_declared(self->symb_table, r)) {
    return comp_in_layer(self, r, TELD_INTERFACE_LAYER) || comp_in_layer(self, r, TELD_INTERNAL_LAYER);
  }
  return !Set_IsMember(self->sub_operations, comp_normal(self, sym));
}

bool TeldComponent_is_symbol_refinement_state_var(TeldComponent_ptr self, node_ptr sym) {
  node_ptr r = comp_resolve(self, sym);
  return SymbTable_is_symbol_state_var(self->symb_table, r) && comp_in_layer(self, r, TELD_REFINEMENT_LAYER);
}

// A declared symbol hides an operation of the same name. Both the component's own operations and
// the names in sub_operations count.
bool TeldComponent_is_symbol_operation(TeldComponent_ptr self, node_ptr sym) {
  if (TeldComponent_is_symbol_declared(self, sym)) return false;
  node_ptr n = comp_normal(self, sym);
  return find_assoc(self->operation_map, n) != nullptr || Set_IsMember(self->sub_operations, n);
}

node_ptr TeldComponent_get_define_body(TeldComponent_ptr self, node_ptr sym) {
  return SymbTable_get_define_body(self->symb_table, comp_resolve(self, sym));
}

namespace {

// A define's body as the component's table reads it: a define merged from
// a sub-component names what it reads in the sub-component's context.
node_ptr comp_define_body_here(TeldComponent_ptr self, node_ptr resolved) {
  node_ptr body = SymbTable_get_define_body(self->symb_table, resolved);
  node_ptr context = SymbTable_get_define_context(self->symb_table, resolved);
  // Without a context the body can be used as stored. Otherwise its names get the context in
  // front: a body that reads x in the context s becomes one that reads s.x.
  if (context == Nil) return body;
  return TeldNode_contextualize_expr(TeldComponent_get_environment(self), body, context, nullptr);
}

// Whether the body of the define resolved has a temporal operator of its
// own; the defines it reads go to reads (each body is walked as a graph).
bool comp_body_scan(TeldComponent_ptr self, node_ptr resolved, std::vector<node_ptr>* reads) {
  // seen keeps a node shared by several parents from being walked twice. Once an operator is found
  // the walk stops and reads may be incomplete; comp_define_reads_temporal then throws the list
  // away.
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{comp_define_body_here(self, resolved)};
  bool temporal = false;
  while (!todo.empty() && !temporal) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil || node_is_leaf(e) || !seen.insert(e).second) continue;
    const int kind = node_get_type(e);
    if (TeldNode_reads_other_steps_kind(kind)) {
      temporal = true;
    } else if (kind == ATOM || kind == DOT) {
      // The walk does not enter the define behind a name: that one is decided on its own by
      // comp_define_reads_temporal.
      if (TeldComponent_is_symbol_define(self, e)) reads->push_back(comp_resolve(self, e));
    } else {
      todo.push_back(car(e));
      todo.push_back(cdr(e));
    }
  }
  return temporal;
}

// Whether the define resolved reads a temporal operator, in its body or in
// the defines it reads. Kept per component (a declared define's body does
// not change), so that a chain of defines is walked once; the walk keeps a
// stack of its own, as a chain may be as long as the file allows.
bool comp_define_reads_temporal(TeldComponent_ptr self, node_ptr resolved) {
  // known holds decided defines only; one still being decided is on the stack and in open. If a
  // reads b, b reads c and c has an operator of its own, then a and b go on the stack, c is
  // recorded as true at once without being stacked, and b and then a take true from the entry
  // before them.
  auto& known = self->formula_defines;
  auto found = known.find(resolved);
  if (found != known.end()) return found->second;
  struct Frame {
    node_ptr define;              // the define being decided
    std::vector<node_ptr> reads;  // the defines its body reads
    std::size_t next;             // the first of reads not yet decided
  };
  std::vector<Frame> stack;
  std::unordered_set<node_ptr> open;  // the defines on the stack
  auto push = [&](node_ptr d) {
    Frame f{d, {}, 0};
    if (comp_body_scan(self, d, &f.reads)) {
      known.emplace(d, true);
    } else {
      open.insert(d);
      stack.push_back(std::move(f));
    }
  };
  push(resolved);
  while (!stack.empty()) {
    Frame& top = stack.back();
    bool temporal = false;
    bool descended = false;
    // On a descent next stays at the undecided define. Once that one has been decided, the same
    // entry is looked at again and is then found in known.
    while (top.next < top.reads.size() && !temporal && !descended) {
      node_ptr r = top.reads[top.next];
      auto k = known.find(r);
      if (k != known.end()) {
        temporal = k->second;
        ++top.next;
      } else if (open.count(r) != 0) {
        // A definition through itself, which the syntax check refuses.
        ++top.next;
      } else {
        descended = true;
      }
    }
    if (descended) {
      // The node is copied into the argument before the stack grows. The reference top may be
      // invalid after the push, so the loop starts over and fetches it anew.
      push(top.reads[top.next]);
      continue;
    }
    // Reached only with a decision: an operator was found, or all the defines read have been
    // passed without one.
    TELD_ASSERT(temporal || top.next == top.reads.size());
    known.emplace(top.define, temporal);
    open.erase(top.define);
    stack.pop_back();
  }
  return known.at(resolved);
}

}  // namespace

// The define test has to come first, since comp_define_reads_temporal asks the table for a
// define's body.
bool TeldComponent_is_formula_define(TeldComponent_ptr self, node_ptr sym) {
  return TeldComponent_is_symbol_define(self, sym) && comp_define_reads_temporal(self, comp_resolve(self, sym));
}

// Only defines that read a temporal operator are replaced by their bodies, and those bodies are
// expanded in turn; other names stay. A node is rebuilt only if a child changed, so an expression
// without such defines comes back as the same pointer.
node_ptr TeldComponent_expand_formula_defines(TeldComponent_ptr self, node_ptr e) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(TeldComponent_get_environment(self));
  // The expansion is made as a graph: a define read twice is one node.
  std::unordered_map<node_ptr, node_ptr> done;
  auto expand = [&](auto&& rec, node_ptr n) -> node_ptr {
    if (n == Nil || node_is_leaf(n)) return n;
    auto found = done.find(n);
    if (found != done.end()) return found->second;
    const int kind = node_get_type(n);
    node_ptr out = n;
    if (kind == ATOM || kind == DOT) {
      if (TeldComponent_is_formula_define(self, n)) out = rec(rec, comp_define_body_here(self, comp_resolve(self, n)));
    } else {
      node_ptr l = rec(rec, car(n));
      node_ptr r = rec(rec, cdr(n));
      if (l != car(n) || r != cdr(n)) out = NodeMgr_find_node(nodes, kind, l, r);
    }
    done.emplace(n, out);
    return out;
  };
  return expand(expand, e);
}

// noncontinuous may be null when the caller has no use for it. The flag travels beside the type,
// as the symbol table keeps it as a mark on the variable; TeldComponent_get_symbol_node_type wraps
// it around the type node again.
SymbType_ptr TeldComponent_get_symbol_type(TeldComponent_ptr self, node_ptr sym, bool* noncontinuous) {
  node_ptr r = comp_resolve(self, sym);
  if (noncontinuous != nullptr) *noncontinuous = SymbTable_is_var_non_continuous(self->symb_table, r);
  return SymbTable_get_symbol_type(self->symb_table, r);
}

node_ptr TeldComponent_get_symbol_node_type(TeldComponent_ptr self, node_ptr sym) {
  bool noncontinuous = false;
  SymbType_ptr type = TeldComponent_get_symbol_type(self, sym, &noncontinuous);
  if (type == nullptr) return Nil;
  node_ptr n = SymbType_to_node(type, comp_nodes(self));
  return noncontinuous ? TeldNode_noncontinuous(comp_nodes(self), n) : n;
}

// Gives the type node from simple_symb_table, before the conversion made for the symbol table, so
// an event type still shows as an event here. Nil if the name is not in that map.
node_ptr TeldComponent_get_var_type(TeldComponent_ptr self, node_ptr sym) {
  return comp_map_get(self->simple_symb_table, comp_normal(self, sym));
}

node_ptr TeldComponent_get_symbol_comp_instance(TeldComponent_ptr self, node_ptr sym) {
  SymbTable_ptr st = self->symb_table;
  node_ptr r = comp_resolve(self, sym);
  // Indices of the symbol itself are stripped before its context is read, so s.p[3] is treated
  // like s.p.
  if (SymbTable_is_symbol_array_var_element(st, r)) r = SymbTable_get_var_array_from_element(st, r);
  while (r != Nil && node_get_type(r) == ARRAY) r = car(r);
  if (r == Nil || node_get_type(r) != DOT) return Nil;
  node_ptr context = car(r);
  if (context == Nil) return Nil;
  if (node_get_type(context) == DOT) return cdr(context);
  if (node_get_type(context) == ARRAY) {
    // The context a.s[2] is an array node over a.s; the outer part is dropped from the base and
    // the index put back, which gives s[2].
    node_ptr base = car(context);
    if (base != Nil && node_get_type(base) == DOT) base = cdr(base);
    return NodeMgr_find_node(comp_nodes(self), ARRAY, base, cdr(context));
  }
  return context;
}

int TeldComponent_get_array_var_upper_bound(TeldComponent_ptr self, node_ptr sym) {
  return SymbType_get_array_upper_bound(SymbTable_get_variable_array_type(self->symb_table, comp_resolve(self, sym)));
}
int TeldComponent_get_array_var_lower_bound(TeldComponent_ptr self, node_ptr sym) {
  return SymbType_get_array_lower_bound(SymbTable_get_variable_array_type(self->symb_table, comp_resolve(self, sym)));
}

// Returns the right end of the index range as a node, not evaluated: for a range 0..n-1 it is the
// node for n-1. Nil comes back when the type is missing, is no array or has no such range.
node_ptr TeldComponent_get_array_port_size_node(TeldComponent_ptr self, node_ptr decl) {
  node_ptr type = TeldComponent_get_port_type(self, decl);
  if (type == Nil || node_get_type(type) != ARRAY_TYPE) return Nil;
  node_ptr range = car(type);
  return range != Nil && node_get_type(range) == TWODOTS ? cdr(range) : Nil;
}

// Declared symbols go in resolved, undeclared ones as they were written, and constants are
// dropped. The caller releases the result; the intermediate set is released here.
Set_t Teld_get_vars_in_formula(TeldComponent_ptr self, node_ptr formula) {
  Set_t symbols = TeldNode_get_symbols_in_expr(formula, Set_MakeEmpty());
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(symbols); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* sym = static_cast<node_ptr>(Set_GetMember(symbols, it));
    node_ptr r = comp_resolve(self, sym);
    if (!SymbTable_is_symbol_declared(self->symb_table, r)) {
      result = Set_AddMember(result, sym);
    } else if (!SymbTable_is_symbol_constant(self->symb_table, r)) {
      result = Set_AddMember(result, r);
    }
  }
  Set_ReleaseSet(symbols);
  return result;
}

// One function, or a single variable of infinite-precision or array type, is enough, so the walk
// returns at the first. What counts is that the symbol is declared, not that a formula uses it.
bool TeldComponent_does_language_require_zoltrix(TeldComponent_ptr self) {
  SymbTable_ptr st = self->symb_table;
  if (SymbTable_contains_functions(st)) return true;
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_VAR); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    SymbType_ptr type = SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &iter));
    if (SymbType_is_infinite_precision(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type)) return true;
  }
  return false;
}

bool TeldComponent_is_language_supported_by_ic3_smt(TeldComponent_ptr self) {
  return Ic3_smt_check_theory_language(ENV_OBJ_GET_ENV(self), self->symb_table, true);
}
