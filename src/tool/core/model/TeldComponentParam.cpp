// A component's parametric features as the compiler records them:
// parametric sub-components, ports, connections, contracts and
// refinements, the bookkeeping of which of them the instantiation has
// made concrete, architecture parameters and parameter assumptions.
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/model/TeldComponent_private.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/utils/TeldNode.h"

namespace {

MarvoEnv_ptr param_env(TeldComponent_ptr self) { return ENV_OBJ_GET_ENV(self); }

// The key of a name: normalised, nil contexts removed.
node_ptr param_key(TeldComponent_ptr self, node_ptr name) {
  return teld_component_normal(self, TeldNode_remove_nil_context_from_expr(param_env(self), name));
}

// The parametric sub-component entry of inst, else of its base when inst
// is indexed; null when there is none.
node_ptr param_sub_entry(TeldComponent_ptr self, node_ptr inst) {
  if (inst == Nil) return Nil;
  node_ptr key = param_key(self, inst);
  auto* entry = static_cast<node_ptr>(find_assoc(self->param_sub_map, key));
  // An instance such as a[2] may have no entry of its own while the array a does. The key is then
  // an ARRAY node whose car is a, and the entry of a is used. Just one index is taken off: a[1][2]
  // falls back to a[1] and no further.
  if (entry == Nil && key != Nil && node_get_type(key) == ARRAY) {
    entry = static_cast<node_ptr>(find_assoc(self->param_sub_map, car(key)));
  }
  return entry;
}

// An array declaration keeps its range as the first element of its cdr. For a range lo..hi the
// result is the node hi, which may still be an expression and not a number. Nil stands for a plain
// sub-component or a declaration without such a range.
node_ptr param_sub_array_upper(node_ptr decl) {
  if (decl == Nil || node_get_type(decl) != TELD_SUB_ARRAY) return Nil;
  node_ptr range = cdr(decl) != Nil ? car(cdr(decl)) : Nil;
  return range != Nil && node_get_type(range) == TWODOTS ? cdr(range) : Nil;
}

// Gives the target map a set of its own for each key. Sharing the sets would have both components
// release the same one in teld_component_param_deinit.
assoc_retval param_copy_set(void* key, void* value, void* arg) {
  insert_assoc(static_cast<hash_ptr>(arg), key, Set_Copy(static_cast<Set_t>(value)));
  return ASSOC_CONTINUE;
}

assoc_retval param_release_set(void*, void* value, void*) {
  Set_ReleaseSet(static_cast<Set_t>(value));
  return ASSOC_DELETE;
}

// Goes through TeldComponent_add_arch_parameter and not straight into the map, so the keys are
// normalised for the receiving component.
assoc_retval param_add_entry(void* key, void* value, void* arg) {
  auto* self = static_cast<TeldComponent_ptr>(arg);
  TeldComponent_add_arch_parameter(self, static_cast<node_ptr>(key), static_cast<node_ptr>(value));
  return ASSOC_CONTINUE;
}

}  // namespace

// ---- Record -----------------------------------------------------------------------------------

void teld_component_param_init(TeldComponent_ptr self) {
  // The loops run over the addresses of the fields because each field is assigned here. A
  // container added to the component has to be handled in four places: here, in the deinit, in the
  // copy and, if it has them, in its accessors.
  for (Olist_ptr* l : {&self->param_subs, &self->param_ports, &self->param_connections, &self->parameter_assumptions,
                       &self->param_contracts}) {
    *l = Olist_create();
  }
  for (hash_ptr* h : {&self->param_directions, &self->param_sub_map, &self->param_port_map, &self->param_contract_map,
                      &self->param_refinements}) {
    *h = new_assoc();
  }
  for (Set_t* s : {&self->inst_param_connections, &self->inst_param_ports, &self->inst_param_contracts,
                   &self->inst_param_refinements}) {
    *s = Set_MakeEmpty();
  }
}

void teld_component_param_deinit(TeldComponent_ptr self) {
  // Connections and contracts are objects owned by the component, so they are destroyed one by one
  // before the lists that lead to them. The other lists hold nodes, of which only the list goes.
  for (ParamTeldConnection_ptr element : Olist_range<ParamTeldConnection_ptr>(self->param_connections)) {
    ParamTeldConnection_destroy(element);
  }
  for (ParamTeldContract_ptr element : Olist_range<ParamTeldContract_ptr>(self->param_contracts)) {
    // The contract map points to these same objects, so they are destroyed through the list alone
    // and the map is merely freed further down.
    ParamTeldContract_destroy(element);
  }
  // Every component holds sets of its own here (a copy copies them, and
  // removing an entry releases its set): they go with the component.
  if (self->param_refinements != nullptr) clear_assoc_and_free_entries(self->param_refinements, param_release_set);
  for (Olist_ptr l : {self->param_subs, self->param_ports, self->param_connections, self->parameter_assumptions,
                      self->param_contracts}) {
    Olist_destroy(l);
  }
  for (hash_ptr h : {self->param_directions, self->param_sub_map, self->param_port_map, self->param_contract_map,
                     self->param_refinements}) {
    // A map can be null at this point, because the setters for the sub-component and refinement
    // maps store whatever they are given.
    if (h != nullptr) free_assoc(h);
  }
  for (Set_t s : {self->inst_param_connections, self->inst_param_ports, self->inst_param_contracts,
                  self->inst_param_refinements}) {
    Set_ReleaseSet(s);
  }
}

// Assigns each field that teld_component_param_init makes. Nodes are shared between the two
// components, while lists, maps and sets are duplicated, and connections and contracts are copied
// as objects because each component destroys its own.
void teld_component_param_copy(TeldComponent_ptr self, TeldComponent_ptr copy) {
  copy->param_subs = Olist_copy(self->param_subs);
  copy->param_ports = Olist_copy(self->param_ports);
  copy->parameter_assumptions = Olist_copy(self->parameter_assumptions);
  copy->param_directions = copy_assoc(self->param_directions);
  copy->param_sub_map = copy_assoc(self->param_sub_map);
  copy->param_port_map = copy_assoc(self->param_port_map);
  // Copying the map alone would share the sets in it, so the entries are copied one at a time.
  copy->param_refinements = new_assoc();
  assoc_foreach(self->param_refinements, param_copy_set, copy->param_refinements);
  // These three sets hold nodes or normalised names, which mean the same in the copy. The set of
  // instantiated connections differs, as it holds object pointers, and is rebuilt below.
  copy->inst_param_ports = Set_Copy(self->inst_param_ports);
  copy->inst_param_contracts = Set_Copy(self->inst_param_contracts);
  copy->inst_param_refinements = Set_Copy(self->inst_param_refinements);
  copy->param_connections = Olist_create();
  copy->inst_param_connections = Set_MakeEmpty();
  for (ParamTeldConnection_ptr pc : Olist_range<ParamTeldConnection_ptr>(self->param_connections)) {
    ParamTeldConnection_ptr pc_copy = ParamTeldConnection_copy(pc);
    Olist_append(copy->param_connections, pc_copy);
    // The mark is moved from the old object to its duplicate. A plain copy of the set would point
    // to the connections of self, and each connection of the copy would count as not instantiated.
    if (Set_IsMember(self->inst_param_connections, pc)) {
      copy->inst_param_connections = Set_AddMember(copy->inst_param_connections, pc_copy);
    }
  }
  copy->param_contracts = Olist_create();
  copy->param_contract_map = new_assoc();
  for (ParamTeldContract_ptr element : Olist_range<ParamTeldContract_ptr>(self->param_contracts)) {
    // Adding through the normal function puts the same duplicate in both the list and the map, so
    // the two stay in step. Both must exist before this loop.
    TeldComponent_add_param_contract(copy, ParamTeldContract_copy(element));
  }
}

// ---- Parametric sub-components ---------------------------------------------------------------

Olist_ptr TeldComponent_get_param_sub_list(TeldComponent_ptr self) { return self->param_subs; }

// The component takes over the list and destroys the former one. Setting the list it already holds
// changes nothing.
void TeldComponent_set_param_sub_list(TeldComponent_ptr self, Olist_ptr list) {
  if (self->param_subs != list) Olist_destroy(self->param_subs);
  self->param_subs = list;
}

hash_ptr TeldComponent_get_param_sub_assoc(TeldComponent_ptr self) { return self->param_sub_map; }

// Handing in a different map frees the held one. Handing in null only detaches it and leaves it
// alive.
void TeldComponent_set_param_sub_assoc(TeldComponent_ptr self, hash_ptr map) {
  if (map != nullptr && self->param_sub_map != nullptr && self->param_sub_map != map) free_assoc(self->param_sub_map);
  self->param_sub_map = map;
}

// An entry pairs a declaration with its guard. A plain declaration is itself the pair of name and
// type, while an array declaration has that pair in its car with the range beside it, so the name
// of an array lies one level deeper.
node_ptr TeldComponent_get_param_sub_name(TeldComponent_ptr, node_ptr entry) {
  node_ptr decl = car(entry);
  return node_get_type(decl) == TELD_SUB_ARRAY ? car(car(decl)) : car(decl);
}

// Answers for an indexed instance too: the type of a[2] is read from the entry of a if a[2] has
// none. Nil means that there is no parametric entry, and a declaration of any other kind is a
// fatal error.
node_ptr TeldComponent_get_param_sub_type(TeldComponent_ptr self, node_ptr instance) {
  node_ptr entry = param_sub_entry(self, instance);
  if (entry == Nil) return Nil;
  node_ptr decl = car(entry);
  switch (node_get_type(decl)) {
    case TELD_SUB:
      return teld_component_normal(self, cdr(decl));
    case TELD_SUB_ARRAY:
      return teld_component_normal(self, cdr(car(decl)));
    default:
      error_unreachable_code();
  }
}

// An instance that already has an ordinary sub-component type is concrete, so it is not reported
// as parametric even though its entry may still be in the map.
node_ptr TeldComponent_get_param_subcomp(TeldComponent_ptr self, node_ptr instance) {
  if (TeldComponent_get_sub_type_name(self, instance) != Nil) return Nil;
  return param_sub_entry(self, instance);
}

bool TeldComponent_is_param_subcomponent(TeldComponent_ptr self, node_ptr instance) {
  return TeldComponent_get_param_subcomp(self, instance) != Nil;
}

// Nil has two meanings here: the instance is not parametric, or it is and has no guard.
// TeldComponent_is_param_subcomponent tells them apart.
node_ptr TeldComponent_get_param_subcomp_guard(TeldComponent_ptr self, node_ptr instance) {
  node_ptr entry = TeldComponent_get_param_subcomp(self, instance);
  return entry == Nil ? Nil : cdr(entry);
}

// Asks the entry directly, without the test for a concrete type in
// TeldComponent_get_param_subcomp, so the answer stays true once elements of the array have been
// made concrete.
bool TeldComponent_is_subcomponent_array(TeldComponent_ptr self, node_ptr instance) {
  node_ptr entry = param_sub_entry(self, instance);
  return entry != Nil && node_get_type(car(entry)) == TELD_SUB_ARRAY;
}

node_ptr TeldComponent_get_sub_array_type(TeldComponent_ptr self, node_ptr instance) {
  node_ptr entry = param_sub_entry(self, instance);
  if (entry == Nil || node_get_type(car(entry)) != TELD_SUB_ARRAY) return Nil;
  return teld_component_normal(self, TeldNode_remove_nil_context_from_expr(param_env(self), cdr(car(car(entry)))));
}

// The node may still be an expression over parameters; TeldComponent_get_sub_array_size gives it
// as an integer when it can.
node_ptr TeldComponent_get_sub_array_size_node(TeldComponent_ptr self, node_ptr name) {
  node_ptr entry = param_sub_entry(self, name);
  return entry == Nil ? Nil : param_sub_array_upper(car(entry));
}

// Returns -1 when there is no size to give: the name has no entry, it is not an array, or its
// bound is not yet a number. With a bound written as the number 4 the result is 4, with a bound n
// it is -1.
int TeldComponent_get_sub_array_size(TeldComponent_ptr self, node_ptr name) {
  node_ptr size = TeldComponent_get_sub_array_size_node(self, name);
  return size != Nil && node_get_type(size) == NUMBER ? node_get_int(size) : -1;
}

// The tests run from the strongest evidence down. An ordinary sub-component type settles the
// matter, a missing entry means nothing is known of the instance, and only then do the guard and,
// for arrays, the size decide.
bool TeldComponent_is_param_subcomp_instantiated(TeldComponent_ptr self, node_ptr instance) {
  if (TeldComponent_get_sub_type_name(self, instance) != Nil) return true;
  node_ptr entry = param_sub_entry(self, instance);
  if (entry == Nil) return false;
  node_ptr guard = cdr(entry);
  // A guard that is settled decides: FALSE means the instance never comes
  // to be, so there is nothing left to instantiate.
  if (guard != Nil && node_get_type(guard) != TRUE) return node_get_type(guard) == FALSE;
  node_ptr decl = car(entry);
  if (node_get_type(decl) != TELD_SUB_ARRAY) return true;
  node_ptr size = param_sub_array_upper(decl);
  // An array counts as instantiated only when its bound is a number; an element count that depends
  // on a parameter is still open.
  return size != Nil && node_get_type(size) == NUMBER;
}

// ---- Parametric ports -------------------------------------------------------------------------

void TeldComponent_add_param_port(TeldComponent_ptr self, node_ptr decl) {
  // The check yields the port inside the declaration, which is used for the name and the
  // direction. The declaration as a whole is what gets stored.
  node_ptr port = ParamNodes_check_param_port_instance(decl);
  node_ptr name = Nil;
  int direction = TELD_DIRECTION_INTERNAL;
  // Nil is switched on as 0 so that the type of a null node is not read.
  switch (port == Nil ? 0 : node_get_type(port)) {
    // A parameter has its name in the car and counts as an input. An io port carries its direction
    // in the car, as an integer packed in a node, and its name in the next cell.
    case TELD_PARAMETER:
      name = car(port);
      direction = TELD_DIRECTION_INPUT;
      break;
    case TELD_IO_PORT:
      name = car(cdr(port));
      direction = NODE_TO_INT(car(port));
      break;
    // A VAR gives no name here, so it is kept in the list but gets no entry in the port map and no
    // direction.
    case VAR:
      break;
    default:
      error_unreachable_code();
  }
  Olist_append(self->param_ports, decl);
  if (name == Nil) return;
  // The map leads from the normalised name back to the declaration; TeldComponent_get_param_port
  // normalises its argument in the same way.
  insert_assoc(self->param_port_map, teld_component_normal(self, name), decl);
  TeldComponent_set_param_var_direction(self, name, direction);
}

node_ptr TeldComponent_get_param_port(TeldComponent_ptr self, node_ptr name) {
  return static_cast<node_ptr>(find_assoc(self->param_port_map, teld_component_normal(self, name)));
}

bool TeldComponent_is_param_port(TeldComponent_ptr self, node_ptr name) {
  return TeldComponent_get_param_port(self, name) != Nil;
}

Olist_ptr TeldComponent_get_param_ports(TeldComponent_ptr self) { return self->param_ports; }
hash_ptr TeldComponent_get_param_port_assoc(TeldComponent_ptr self) { return self->param_port_map; }

void TeldComponent_set_param_var_direction(TeldComponent_ptr self, node_ptr sym, int direction) {
  // The direction is an integer packed in a node pointer. It must be read back with NODE_TO_INT
  // and not followed as a node.
  insert_assoc(self->param_directions, param_key(self, sym), NODE_FROM_INT(direction));
}

int TeldComponent_get_param_var_direction(TeldComponent_ptr self, node_ptr sym) {
  return NODE_TO_INT(static_cast<node_ptr>(find_assoc(self->param_directions, param_key(self, sym))));
}

void TeldComponent_add_instantiated_param_port(TeldComponent_ptr self, node_ptr decl) {
  // Called for its check alone; the port it returns is not needed.
  ParamNodes_check_param_port_instance(decl);
  // Marks the declaration node and not the port's name, so
  // TeldComponent_is_param_port_instantiated has to be asked with that same node. Adding to a set
  // returns the set to keep, hence the assignment.
  self->inst_param_ports = Set_AddMember(self->inst_param_ports, decl);
}

bool TeldComponent_is_param_port_instantiated(TeldComponent_ptr self, node_ptr decl) {
  return Set_IsMember(self->inst_param_ports, decl);
}

// ---- Parametric connections and contracts -------------------------------------------------------

void TeldComponent_add_param_connection(TeldComponent_ptr self, ParamTeldConnection_ptr pc) {
  Olist_append(self->param_connections, pc);
}
Olist_ptr TeldComponent_get_param_connections(TeldComponent_ptr self) { return self->param_connections; }
// Only swaps the pointer; the former list and its connections are not destroyed. The new list and
// what it holds are destroyed with the component.
void TeldComponent_set_param_connections(TeldComponent_ptr self, Olist_ptr list) { self->param_connections = list; }

// Membership goes by the object's address, so an equal connection built separately does not count
// as instantiated.
void TeldComponent_add_instantiated_param_connection(TeldComponent_ptr self, ParamTeldConnection_ptr pc) {
  self->inst_param_connections = Set_AddMember(self->inst_param_connections, pc);
}
bool TeldComponent_is_param_connection_instantiated(TeldComponent_ptr self, ParamTeldConnection_ptr pc) {
  return Set_IsMember(self->inst_param_connections, pc);
}
Set_t TeldComponent_get_inst_pconnection_set(TeldComponent_ptr self) { return self->inst_param_connections; }
void TeldComponent_set_inst_pconnection_set(TeldComponent_ptr self, Set_t set) { self->inst_param_connections = set; }

// The list keeps the order and serves for destruction, the map serves lookup by name. If two
// contracts have the same id, both stay in the list and the map leads to the later one.
void TeldComponent_add_param_contract(TeldComponent_ptr self, ParamTeldContract_ptr pc) {
  insert_assoc(self->param_contract_map, teld_component_normal(self, ParamTeldContract_get_id(pc)), pc);
  Olist_append(self->param_contracts, pc);
}

Olist_ptr TeldComponent_get_param_contracts(TeldComponent_ptr self) { return self->param_contracts; }
hash_ptr TeldComponent_get_param_contract_assoc(TeldComponent_ptr self) { return self->param_contract_map; }

ParamTeldContract_ptr TeldComponent_get_param_contract(TeldComponent_ptr self, node_ptr name) {
  node_ptr key = teld_component_normal(self, name);
  auto* pc = static_cast<ParamTeldContract_ptr>(find_assoc(self->param_contract_map, key));
  // An indexed name such as c[3] falls back to the contract array c, as param_sub_entry does for
  // instances.
  if (pc == nullptr && key != Nil && node_get_type(key) == ARRAY) {
    pc = static_cast<ParamTeldContract_ptr>(find_assoc(self->param_contract_map, car(key)));
  }
  return pc;
}

// Contracts are marked by normalised name and not by object, so the mark holds for a copied
// component as well.
void TeldComponent_add_instantiated_param_contract(TeldComponent_ptr self, node_ptr name) {
  self->inst_param_contracts = Set_AddMember(self->inst_param_contracts, teld_component_normal(self, name));
}
bool TeldComponent_is_param_contract_instantiated(TeldComponent_ptr self, node_ptr name) {
  return Set_IsMember(self->inst_param_contracts, teld_component_normal(self, name));
}
Set_t TeldComponent_get_inst_pcontract_set(TeldComponent_ptr self) { return self->inst_param_contracts; }
void TeldComponent_set_inst_pcontract_set(TeldComponent_ptr self, Set_t set) { self->inst_param_contracts = set; }

// ---- Parametric refinements --------------------------------------------------------------------

void TeldComponent_add_param_refinedby(TeldComponent_ptr self, node_ptr name, Set_t set) {
  insert_assoc(self->param_refinements, teld_component_normal(self, name), set);
}

void TeldComponent_update_param_refinedby(TeldComponent_ptr self, node_ptr name, Set_t set) {
  insert_assoc(self->param_refinements, teld_component_normal(self, name), set);
}

// Releases the set along with the entry, so a pointer got earlier from
// TeldComponent_get_param_contract_refinement is no longer valid.
void TeldComponent_remove_param_refinedby(TeldComponent_ptr self, node_ptr name) {
  auto* set = static_cast<Set_t>(remove_assoc(self->param_refinements, teld_component_normal(self, name)));
  if (set != nullptr) Set_ReleaseSet(set);
}

// The set is lent and stays with the component; null means that the contract has no parametric
// refinement.
Set_t TeldComponent_get_param_contract_refinement(TeldComponent_ptr self, node_ptr name) {
  return static_cast<Set_t>(find_assoc(self->param_refinements, teld_component_normal(self, name)));
}

bool TeldComponent_is_param_contract_refined(TeldComponent_ptr self, node_ptr name) {
  return TeldComponent_get_param_contract_refinement(self, name) != nullptr;
}

hash_ptr TeldComponent_get_param_refine_assoc(TeldComponent_ptr self) { return self->param_refinements; }

void TeldComponent_set_param_refine_assoc(TeldComponent_ptr self, hash_ptr map) {
  if (self->param_refinements != nullptr && self->param_refinements != map) free_assoc(self->param_refinements);
  self->param_refinements = map;
}

void TeldComponent_add_instantiated_param_refinedby(TeldComponent_ptr self, node_ptr name) {
  self->inst_param_refinements = Set_AddMember(self->inst_param_refinements, teld_component_normal(self, name));
}

bool TeldComponent_is_param_refinedby_instantiated(TeldComponent_ptr self, node_ptr name) {
  // A caller may pass a cons cell whose car is the contract's name; the rest of the cell plays no
  // part in the lookup.
  if (name != Nil && node_get_type(name) == CONS) name = car(name);
  return Set_IsMember(self->inst_param_refinements, teld_component_normal(self, name));
}

Set_t TeldComponent_get_inst_prefinedy_set(TeldComponent_ptr self) { return self->inst_param_refinements; }

// ---- Architecture parameters and assumptions -------------------------------------------------

void TeldComponent_add_arch_parameter(TeldComponent_ptr self, node_ptr name, node_ptr value) {
  // Keys go through param_key here and in TeldComponent_get_arch_parameter_value, so a name with
  // an empty context and the bare name reach one entry. Adding the name again replaces its value.
  insert_assoc(self->arch_params, param_key(self, name), value);
}

void TeldComponent_add_arch_parameters(TeldComponent_ptr self, hash_ptr map) {
  assoc_foreach(map, param_add_entry, self);
}

// The list holds pairs with the name in the car and the value in the cdr.
void TeldComponent_add_arch_parameters_from_cons(TeldComponent_ptr self, node_ptr list) {
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr pair = car(l);
    node_ptr name = car(pair);
    // Takes off an empty context: a DOT with Nil on the left and n on the right becomes n.
    if (name != Nil && node_get_type(name) == DOT && car(name) == Nil) name = cdr(name);
    TeldComponent_add_arch_parameter(self, name, cdr(pair));
  }
}

hash_ptr TeldComponent_get_arch_parameter_assoc(TeldComponent_ptr self) { return self->arch_params; }

node_ptr TeldComponent_get_arch_parameter_value(TeldComponent_ptr self, node_ptr name) {
  // A resolved symbol carries the empty context: it names the same entry.
  return static_cast<node_ptr>(find_assoc(self->arch_params, param_key(self, name)));
}

bool TeldComponent_contains_used_parameters(TeldComponent_ptr self) {
  return teld_component_map_has_entries(self->arch_params);
}

void TeldComponent_add_parameter_assumption(TeldComponent_ptr self, node_ptr f) {
  Olist_append(self->parameter_assumptions, f);
}

Olist_ptr TeldComponent_get_parameter_assumptions(TeldComponent_ptr self) { return self->parameter_assumptions; }

// The conjunction starts from TRUE, so a component without assumptions yields TRUE and not Nil.
node_ptr TeldComponent_get_joined_parameter_assumptions(TeldComponent_ptr self) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(param_env(self));
  node_ptr joined = ExprMgr_true(exprs);
  for (node_ptr element : Olist_range<node_ptr>(self->parameter_assumptions)) {
    joined = ExprMgr_and(exprs, joined, element);
  }
  return joined;
}

// Puts the known parameter values into the assumptions, in place. With n set to 5, the n in an
// assumption n > 2 is replaced by 5. A parameter without a value stays as a symbol, so the
// function can be run again when more values are known.
void TeldComponent_update_parameter_assumptions(TeldComponent_ptr self) {
  NodeMgr_ptr nodes = teld_component_nodes(self);
  for (Oiter it = Olist_first(self->parameter_assumptions); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* f = static_cast<node_ptr>(Oiter_element(it));
    Set_t vars = Teld_get_vars_in_formula(self, f);
    // Names are replaced by identity: the formula is taken in its shared
    // form, as the parameter names are.
    node_ptr rewritten = teld_component_normal(self, f);
    const node_ptr unchanged = rewritten;
    // The names come from the formula as it was, but each substitution works on the result of the
    // one before. A value that mentions another parameter can thus have that one replaced too, if
    // its turn comes later.
    for (Set_Iterator_t s = Set_GetFirstIter(vars); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
      node_ptr name = Teld_get_atom_from_symbol(static_cast<node_ptr>(Set_GetMember(vars, s)));
      node_ptr value = TeldComponent_get_arch_parameter_value(self, name);
      if (value != Nil) rewritten = TeldNode_substitute(nodes, rewritten, name, value);
    }
    Set_ReleaseSet(vars);
    // The comparison is with the normalised form and not with f, since normalising alone may
    // already give a different node. An assumption in which nothing was replaced keeps its old
    // node in the list.
    if (rewritten == unchanged || rewritten == Nil) continue;
    // A fresh top node carries the old line: the shared one may stand in
    // other formulas with lines of their own.
    node_ptr on_line = NodeMgr_new_node(nodes, node_get_type(rewritten), car(rewritten), cdr(rewritten));
    node_set_lineno(on_line, node_get_lineno(f));
    // Overwrites the element under the iterator, so the assumptions keep their number and order.
    Oiter_set_element(it, on_line);
  }
}

// Rebuilds an expression with its defines replaced by their bodies. A body is put in as it stands:
// defines named inside it are not expanded by this call.
node_ptr TeldComponent_replace_define_in_expr(TeldComponent_ptr self, node_ptr e) {
  if (e == Nil) return Nil;
  switch (node_get_type(e)) {
    case ATOM:
      return TeldComponent_is_symbol_define(self, e) ? TeldComponent_get_define_body(self, e) : e;
    case DOT:
      return TeldComponent_replace_define_in_expr(self, cdr(e));
    case ARRAY:
      return TeldComponent_replace_define_in_expr(self, cdr(e));
    default:
      break;
  }
  // Leaves are returned before the recursion, because what they hold in place of children are not
  // nodes to descend into.
  if (node_is_leaf(e)) return e;
  // Composite nodes are rebuilt through NodeMgr_find_node, so the result is in shared form and e
  // itself is not modified.
  return NodeMgr_find_node(teld_component_nodes(self), node_get_type(e),
                           TeldComponent_replace_define_in_expr(self, car(e)),
                           TeldComponent_replace_define_in_expr(self, cdr(e)));
}

bool TeldComponent_expr_contains_symbol_param(TeldComponent_ptr self, node_ptr e) {
  if (e == Nil || node_is_leaf(e)) return false;
  // The set returned by the walk belongs to this function and is released below, after the loop
  // has ended either way.
  Set_t symbols = TeldNode_get_symbols_in_expr(e, Set_MakeEmpty());
  bool found = false;
  // The search stops at the first parameter, as one is enough for the answer.
  for (Set_Iterator_t s = Set_GetFirstIter(symbols); !found && !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
    found = TeldComponent_is_symbol_parameter(self, static_cast<node_ptr>(Set_GetMember(symbols, s)));
  }
  Set_ReleaseSet(symbols);
  return found;
}
