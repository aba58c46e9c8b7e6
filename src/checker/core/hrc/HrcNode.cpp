// The module-instance tree node: lists of declarations, the assignment map
// and the tree operations.
#include "checker/core/hrc/HrcNode.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/hrc/HrcNode_private.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"

namespace {

// Keeps a module instance as an array of lists, one per kind of declaration, plus a map from each
// assigned variable to the kinds of assignment it has. The public functions go through a few
// helpers: replace_list and the add helpers for ordinary lists, replace_assigns and add_assign for
// assignment lists, which keep the map in step. owns_entries decides which cells are freed and
// duplicated with the node. Parent pointers and children lists form the tree; plain copy and
// destroy concern one node, the recursive ones a subtree. Names are normalised or made atoms
// first, so comparing pointers is enough.
node_ptr normalize(const HrcNode_ptr self, node_ptr name) {
  auto* norm = MarvoEnv_get_normalizer(ENV_OBJ_GET_ENV(self));
  return MasterNormalizer_normalize_node(norm, name);
}

// Lists whose cells the node owns.
bool owns_entries(int list) {
  // An owned cell is freed with the node in release_contents and duplicated in hrc_node_copy_aux.
  // A new kind of list must be placed on the right side here: owned by mistake, its shared nodes
  // would be freed under other users.
  switch (list) {
    case HRC_FORMAL_PARAMS:
    case HRC_ACTUAL_PARAMS:
    case HRC_STATE_VARS:
    case HRC_INPUT_VARS:
    case HRC_FROZEN_VARS:
    case HRC_FUNCTIONS:
    case HRC_FROZEN_FUNCTIONS:
    case HRC_DEFINES:
    case HRC_ARRAY_DEFINES:
    case HRC_INIT_ASSIGNS:
    case HRC_INVAR_ASSIGNS:
    case HRC_NEXT_ASSIGNS:
    case HRC_URGENT_ASSIGNS:
    case HRC_COMPASSION:
    case HRC_PREDICATES:
    case HRC_MIRRORS:
      return true;
    // These lists hold expression and property nodes that the node only refers to; a copy shares
    // them.
    default:
      return false;
  }
}

// Frees the entry cells alone, not what their car and cdr refer to. The list still holds the dead
// pointers afterwards, so callers destroy it next.
void free_entries(const HrcNode_ptr self, Olist_ptr list) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self));
  for (node_ptr entry : Olist_range<node_ptr>(list)) NodeMgr_free_node(nodes, entry);
}

Olist_ptr list_of(const HrcNode_ptr self, HrcNodeList which) { return self->lists[which]; }

// Takes over the new list. The old one is destroyed before the new one is stored, so list must not
// be the list already in place, and with free_old it must not reuse any of the old cells.
void replace_list(HrcNode_ptr self, HrcNodeList which, Olist_ptr list, bool free_old) {
  if (free_old) free_entries(self, self->lists[which]);
  Olist_destroy(self->lists[which]);
  self->lists[which] = list;
}

// Appends without looking for duplicates. In a list whose cells the node owns, the same cell must
// not be added twice, since free_entries would then free it twice.
void add_plain(HrcNode_ptr self, HrcNodeList which, node_ptr entry) { Olist_append(self->lists[which], entry); }

// An entry already in the list is left out silently; the caller gets no sign that the node did not
// take it.
void add_unless_present(HrcNode_ptr self, HrcNodeList which, node_ptr entry) {
  if (!Olist_contains(self->lists[which], entry)) Olist_append(self->lists[which], entry);
}

// Takes out every occurrence and tells whether there was one. The entry itself is not freed, so
// after a removal it is the caller's again.
bool remove_all(HrcNode_ptr self, HrcNodeList which, node_ptr entry) {
  bool found = false;
  while (Olist_remove(self->lists[which], entry)) found = true;
  return found;
}

// The first entry of the list whose left part names `name` (normalised).
node_ptr find_by_name(const HrcNode_ptr self, HrcNodeList which, node_ptr name) {
  // Both sides are normalised, so names built separately but equal in structure compare equal as
  // pointers.
  node_ptr wanted = normalize(self, name);
  for (node_ptr entry : Olist_range<node_ptr>(self->lists[which])) {
    if (normalize(self, car(entry)) == wanted) return entry;
  }
  // Nil is the answer for an unknown name; an entry itself is never Nil here, because its car was
  // read.
  return Nil;
}

// ---- Assignment map -------------------------------------------------------------

int assign_list_kind(HrcNodeList which) {
  // Gives the kind under which a list's assignments are recorded in the map. INVAR stands for
  // plain assignments, and calling this with any other list is a fatal error.
  switch (which) {
    case HRC_INIT_ASSIGNS:
      return SMALLINIT;
    case HRC_INVAR_ASSIGNS:
      return INVAR;
    case HRC_NEXT_ASSIGNS:
      return NEXT;
    case HRC_URGENT_ASSIGNS:
      return URGENT;
    default:
      error_unreachable_code();
  }
}

HrcNodeList assign_list_of_kind(int kind) {
  // The inverse of assign_list_kind; both switches must be extended together.
  switch (kind) {
    case SMALLINIT:
      return HRC_INIT_ASSIGNS;
    case INVAR:
      return HRC_INVAR_ASSIGNS;
    case NEXT:
      return HRC_NEXT_ASSIGNS;
    case URGENT:
      return HRC_URGENT_ASSIGNS;
    default:
      error_unreachable_code();
  }
}

// A map cell stores kinds as integers in pointer form, the first in car and the second in cdr,
// with Nil in cdr for none. They must be read back with NODE_TO_INT and not followed as nodes.
node_ptr kind_word(int kind) { return NODE_FROM_INT(kind); }

// Records one more assignment of `kind` to the entry's variable: init and
// next set the second kind of an existing cell; a plain or urgent
// assignment must be the variable's first.
void register_assign(HrcNode_ptr self, node_ptr entry, int kind) {
  // The variable is keyed by its normalised name, so different nodes for the same name reach the
  // same cell.
  node_ptr var = normalize(self, car(entry));
  node_ptr cell = static_cast<node_ptr>(find_assoc(self->assigns_map, var));
  if (kind == SMALLINIT || kind == NEXT) {
    if (cell != Nil) {
      // With init(x) recorded first, the cell is (SMALLINIT . Nil); a following next(x) makes it
      // (SMALLINIT . NEXT). In the other order it becomes (NEXT . SMALLINIT).
      setcdr(cell, kind_word(kind));
    } else {
      insert_assoc(self->assigns_map, var,
                   NodeMgr_cons(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)), kind_word(kind), Nil));
    }
    return;
  }
  // An existing cell is fatal for these kinds, which is why replace_assigns clears the old kinds
  // before it registers new ones.
  if (cell != Nil) error_unreachable_code();
  insert_assoc(self->assigns_map, var,
               NodeMgr_cons(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)), kind_word(kind), Nil));
}

void add_assign(HrcNode_ptr self, HrcNodeList which, node_ptr entry) {
  // The test must come before registering: recording the same init entry twice would fill the
  // second place of its cell, and a repeated plain entry would be fatal.
  if (Olist_contains(self->lists[which], entry)) return;
  register_assign(self, entry, assign_list_kind(which));
  Olist_append(self->lists[which], entry);
}

// Detaches the assignment list of `kind`, takes its kinds out of the map
// and releases its cells.
void free_list_and_clear_assign_map(HrcNode_ptr self, int kind) {
  // Leaves the node with an empty list of this kind and a map that describes just the three other
  // lists.
  const HrcNodeList which = assign_list_of_kind(kind);
  Olist_ptr old = self->lists[which];
  // The fresh list goes in before the walk, so the node no longer refers to the cells that are
  // freed below.
  self->lists[which] = Olist_create();
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self));
  for (node_ptr entry : Olist_range<node_ptr>(old)) {
    node_ptr var = normalize(self, car(entry));
    node_ptr cell = static_cast<node_ptr>(find_assoc(self->assigns_map, var));
    // A second assignment of the same kind to one variable has already
    // taken the cell away.
    if (cell != Nil) {
      // The first kind is another one, so this kind sits in second place: dropping NEXT from
      // (SMALLINIT . NEXT) leaves (SMALLINIT . Nil).
      if (NODE_TO_INT(car(cell)) != kind) {
        setcdr(cell, Nil);
      } else if (cdr(cell) != Nil) {
        // The second kind moves up, since a cell in the map must have its first place filled:
        // dropping SMALLINIT from (SMALLINIT . NEXT) leaves (NEXT . Nil).
        setcar(cell, cdr(cell));
        setcdr(cell, Nil);
      } else {
        // This was the variable's only kind. The map entry goes before its cell is freed, and the
        // variable counts as unassigned again.
        remove_assoc(self->assigns_map, var);
        NodeMgr_free_node(nodes, cell);
      }
    }
    // Freed last, because the variable's name was read from the entry's car.
    NodeMgr_free_node(nodes, entry);
  }
  Olist_destroy(old);
}

void replace_assigns(HrcNode_ptr self, int kind, Olist_ptr list) {
  // Clearing first makes the variables of the old list free again, so the new list may assign the
  // same ones. The new list must not contain the old cells, which are released here.
  free_list_and_clear_assign_map(self, kind);
  for (node_ptr assign : Olist_range<node_ptr>(list)) register_assign(self, assign, kind);
  // Destroys the empty list that the clearing step put in place, then takes over the caller's.
  Olist_destroy(self->lists[assign_list_of_kind(kind)]);
  self->lists[assign_list_of_kind(kind)] = list;
}

// Callback for clearing the map: it frees the value cell, and ASSOC_DELETE drops the entry that
// pointed to it. The key is a normalised name and is not freed.
assoc_retval free_map_cell(void*, void* value, void* arg) {
  NodeMgr_free_node(static_cast<NodeMgr_ptr>(arg), static_cast<node_ptr>(value));
  return ASSOC_DELETE;
}

// What copy_map_cell needs, bundled because the map's walk passes just one untyped argument.
struct MapCopy {
  NodeMgr_ptr nodes;
  hash_ptr target;
};

assoc_retval copy_map_cell(void* key, void* value, void* arg) {
  auto* copy = static_cast<MapCopy*>(arg);
  node_ptr cell = static_cast<node_ptr>(value);
  // The copy gets its own cell, since register_assign and free_list_and_clear_assign_map change
  // cells in place; a shared cell would let one node alter the other's record. The key can be
  // shared.
  insert_assoc(copy->target, key, NodeMgr_cons(copy->nodes, car(cell), cdr(cell)));
  return ASSOC_CONTINUE;
}

// Releases the owned cells and every list; the map cells are released
// and the map emptied.
void release_contents(HrcNode_ptr self) {
  // Afterwards the list pointers are null, so the node must either be on its way to destruction or
  // get new lists at once, as HrcNode_cleanup does. The map stays usable, only empty.
  for (int i = 0; i < HRC_LIST_COUNT; ++i) {
    if (owns_entries(i)) free_entries(self, self->lists[i]);
    Olist_destroy(self->lists[i]);
    self->lists[i] = nullptr;
  }
  clear_assoc_and_free_entries_arg(self->assigns_map, free_map_cell, MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)));
}

void hrc_node_finalize(Object_ptr object, void*) {
  HrcNode_ptr self = HRC_NODE(object);
  // The contents go before the memory that holds them.
  hrc_node_deinit(self);
  MMfree(self);
}

Object_ptr hrc_node_copy(const Object_ptr object) {
  // The memory comes raw from MMalloc, so hrc_node_copy_aux has to fill every field.
  HrcNode_ptr copy = static_cast<HrcNode_ptr>(MMalloc(sizeof(HrcNode_TAG)));
  hrc_node_copy_aux(HRC_NODE(object), copy);
  return OBJECT(copy);
}

void destroy_recur(HrcNode_ptr self) {
  Siter it;
  // Children go first, because HrcNode_destroy drops the children list without touching the nodes
  // in it. The node is not taken out of its parent's list, so a caller that destroys a subtree
  // must unlink it beforehand.
  SLIST_FOREACH(self->children, it) destroy_recur(static_cast<HrcNode_ptr>(Siter_element(it)));
  HrcNode_destroy(self);
}

}  // namespace

// ---- Object ----------------------------------------------------------------------

void hrc_node_init(HrcNode_ptr self, MarvoEnv_ptr env) {
  // Comes first, since the environment stored here is what later calls use to reach the node
  // manager.
  env_object_init(ENV_OBJECT(self), env);
  self->symb_table = nullptr;
  self->lineno = 0;
  self->name = Nil;
  self->instance_name = Nil;
  self->parent_node = nullptr;
  // Every list exists from the start, possibly empty, so the other functions use them without a
  // null test.
  for (auto& list : self->lists) list = Olist_create();
  self->children = Slist_create();
  self->assigns_map = new_assoc();
  self->undef = nullptr;
  // These hooks tie the generic object calls to this type: HrcNode_destroy and HrcNode_copy go
  // through Object_destroy and Object_copy.
  OBJECT(self)->finalize = hrc_node_finalize;
  OBJECT(self)->copy = hrc_node_copy;
}

void hrc_node_deinit(HrcNode_ptr self) {
  // Needs the environment to reach the node manager, so env_object_deinit has to stay at the end.
  release_contents(self);
  free_assoc(self->assigns_map);
  self->assigns_map = nullptr;
  // Only the list goes; the child nodes live on unless destroy_recur has already destroyed them.
  Slist_destroy(self->children);
  self->children = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

void hrc_node_copy_aux(const HrcNode_ptr self, HrcNode_ptr copy) {
  // The copy does not pass through hrc_node_init, so a field added to the record must be copied
  // here as well.
  env_object_copy_aux(ENV_OBJECT(self), ENV_OBJECT(copy));
  copy->symb_table = self->symb_table;
  copy->lineno = self->lineno;
  copy->name = self->name;
  copy->instance_name = self->instance_name;
  // A copy stands alone: no parent, and no children either. HrcNode_recursive_copy adds the links.
  copy->parent_node = nullptr;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self));
  for (int i = 0; i < HRC_LIST_COUNT; ++i) {
    if (!owns_entries(i)) {
      // The list is new but its entries are shared, since neither node frees them.
      copy->lists[i] = Olist_copy(self->lists[i]);
      continue;
    }
    copy->lists[i] = Olist_create();
    for (node_ptr cell : Olist_range<node_ptr>(self->lists[i])) {
      // A fresh cell with the same type, children and line number, so that each node can free its
      // own. What car and cdr refer to is shared.
      Olist_append(copy->lists[i],
                   NodeMgr_new_lined_node(nodes, node_get_type(cell), car(cell), cdr(cell), node_get_lineno(cell)));
    }
  }
  copy->assigns_map = new_assoc();
  // The map is rebuilt with new cells under the same keys, so it matches the copied assignment
  // lists without registering them again.
  MapCopy arg{nodes, copy->assigns_map};
  assoc_foreach(self->assigns_map, copy_map_cell, &arg);
  copy->undef = self->undef;
  copy->children = Slist_create();
}

// ---- Construction and destruction ---------------------------------------------------

HrcNode_ptr HrcNode_create(MarvoEnv_ptr env) {
  HrcNode_ptr self = static_cast<HrcNode_ptr>(MMalloc(sizeof(HrcNode_TAG)));
  hrc_node_init(self, env);
  return self;
}

// Destroys this node alone: its children stay alive, and its parent's list still refers to it.
void HrcNode_destroy(HrcNode_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void HrcNode_destroy_recur(HrcNode_ptr self) { destroy_recur(self); }

void HrcNode_cleanup(HrcNode_ptr self) {
  self->symb_table = nullptr;
  self->lineno = 0;
  self->name = Nil;
  self->instance_name = Nil;
  // Only the upward link is cut; the parent's children list is not changed.
  self->parent_node = nullptr;
  release_contents(self);
  // release_contents left null pointers, so the lists are made again before the node can be used.
  for (auto& list : self->lists) list = Olist_create();
  self->undef = nullptr;
  Siter it;
  // Unlike HrcNode_destroy, a cleanup takes the whole subtree below the node with it.
  SLIST_FOREACH(self->children, it) destroy_recur(static_cast<HrcNode_ptr>(Siter_element(it)));
  // The pointers in the list are dead by now; the list object itself is kept for reuse.
  Slist_clear(self->children);
}

HrcNode_ptr HrcNode_copy(const HrcNode_ptr self) { return HRC_NODE(Object_copy(OBJECT(self))); }

HrcNode_ptr HrcNode_copy_rename(const HrcNode_ptr self, node_ptr new_name) {
  // Lists, instance name and the other fields come over unchanged, but like any single copy it has
  // no parent and no children.
  HrcNode_ptr copy = HrcNode_copy(self);
  copy->name = new_name;
  return copy;
}

HrcNode_ptr HrcNode_recursive_copy(const HrcNode_ptr self) {
  // The top copy keeps a null parent even when self has one, so the copied subtree is a tree of
  // its own.
  HrcNode_ptr copy = HrcNode_copy(self);
  // Copies are pushed oldest first so the copy's children list keeps the
  // source's last-added-first order.
  Slist_ptr added_order = Slist_copy_reversed(self->children);
  Siter it;
  // With children c1 and c2 added in that order, the source list is (c2, c1). The reversed list
  // gives c1 first, and pushing each copy in front restores (c2, c1).
  SLIST_FOREACH(added_order, it) {
    HrcNode_ptr child = HrcNode_recursive_copy(static_cast<HrcNode_ptr>(Siter_element(it)));
    child->parent_node = copy;
    HrcNode_add_child_hrc_node(copy, child);
  }
  Slist_destroy(added_order);
  return copy;
}

// ---- Scalar fields ----------------------------------------------------------------------

void HrcNode_set_symbol_table(HrcNode_ptr self, SymbTable_ptr st) { self->symb_table = st; }
SymbTable_ptr HrcNode_get_symbol_table(const HrcNode_ptr self) { return self->symb_table; }
void HrcNode_set_lineno(HrcNode_ptr self, int lineno) { self->lineno = lineno; }
int HrcNode_get_lineno(const HrcNode_ptr self) { return self->lineno; }
void HrcNode_set_name(HrcNode_ptr self, node_ptr name) { self->name = name; }
node_ptr HrcNode_get_name(const HrcNode_ptr self) {
  // Returns the name as an atom, which lets the searches by module type compare pointers.
  // HrcNode_get_crude_name gives the stored node itself.
  return NodeMgr_find_atom(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)), self->name);
}
node_ptr HrcNode_get_crude_name(const HrcNode_ptr self) { return self->name; }
void HrcNode_set_instance_name(HrcNode_ptr self, node_ptr name) { self->instance_name = name; }
node_ptr HrcNode_get_instance_name(const HrcNode_ptr self) { return self->instance_name; }
// Sets the upward link alone; HrcNode_link_nodes sets both directions.
void HrcNode_set_parent(HrcNode_ptr self, const HrcNode_ptr parent) { self->parent_node = parent; }
HrcNode_ptr HrcNode_get_parent(const HrcNode_ptr self) { return self->parent_node; }
// The node keeps this pointer without owning it: it is neither freed nor duplicated, and a copy of
// the node holds the same one.
void HrcNode_set_undef(HrcNode_ptr self, void* datum) { self->undef = datum; }
void* HrcNode_get_undef(const HrcNode_ptr self) { return self->undef; }

// ---- Declaration lists --------------------------------------------------------------------

void HrcNode_replace_formal_parameters(HrcNode_ptr self, Olist_ptr list) {
  // The node takes over the list and frees the old cells. The other replace functions that pass
  // true work the same way.
  replace_list(self, HRC_FORMAL_PARAMS, list, true);
}
Oiter HrcNode_get_formal_parameters_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_FORMAL_PARAMS));
}
void HrcNode_add_formal_parameter(HrcNode_ptr self, node_ptr param) { add_plain(self, HRC_FORMAL_PARAMS, param); }
int HrcNode_get_formal_parameters_length(const HrcNode_ptr self) {
  return Olist_get_size(list_of(self, HRC_FORMAL_PARAMS));
}
// Counts the formal parameters; the actual ones belong to the instantiation and have their own
// length function.
int HrcNode_get_parameters_num(const HrcNode_ptr self) { return HrcNode_get_formal_parameters_length(self); }
node_ptr HrcNode_find_formal_parameter(HrcNode_ptr self, node_ptr name) {
  return find_by_name(self, HRC_FORMAL_PARAMS, name);
}

void HrcNode_replace_actual_parameters(HrcNode_ptr self, Olist_ptr list) {
  // Owned like the formal parameters; HrcNode_unlink_nodes frees them when the instance leaves its
  // parent.
  replace_list(self, HRC_ACTUAL_PARAMS, list, true);
}
Oiter HrcNode_get_actual_parameters_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_ACTUAL_PARAMS));
}
void HrcNode_add_actual_parameter(HrcNode_ptr self, node_ptr param) { add_plain(self, HRC_ACTUAL_PARAMS, param); }
int HrcNode_get_actual_parameters_length(const HrcNode_ptr self) {
  return Olist_get_size(list_of(self, HRC_ACTUAL_PARAMS));
}

void HrcNode_replace_state_variables(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_STATE_VARS, list, true);
}
Oiter HrcNode_get_state_variables_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_STATE_VARS)); }
void HrcNode_add_state_variable(HrcNode_ptr self, node_ptr var) { add_plain(self, HRC_STATE_VARS, var); }
// The removed cell is not freed, so the caller has to keep it or release it. The same holds for
// the other remove functions.
bool HrcNode_remove_state_variable(HrcNode_ptr self, node_ptr var) { return remove_all(self, HRC_STATE_VARS, var); }
int HrcNode_get_state_vars_num(const HrcNode_ptr self) { return Olist_get_size(list_of(self, HRC_STATE_VARS)); }

void HrcNode_replace_input_variables(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_INPUT_VARS, list, true);
}
Oiter HrcNode_get_input_variables_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_INPUT_VARS)); }
void HrcNode_add_input_variable(HrcNode_ptr self, node_ptr var) { add_plain(self, HRC_INPUT_VARS, var); }
bool HrcNode_remove_input_variable(HrcNode_ptr self, node_ptr var) { return remove_all(self, HRC_INPUT_VARS, var); }
int HrcNode_get_input_vars_num(const HrcNode_ptr self) { return Olist_get_size(list_of(self, HRC_INPUT_VARS)); }

void HrcNode_replace_frozen_variables(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_FROZEN_VARS, list, true);
}
Oiter HrcNode_get_frozen_variables_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_FROZEN_VARS)); }
void HrcNode_add_frozen_variable(HrcNode_ptr self, node_ptr var) { add_plain(self, HRC_FROZEN_VARS, var); }
bool HrcNode_remove_frozen_variable(HrcNode_ptr self, node_ptr var) { return remove_all(self, HRC_FROZEN_VARS, var); }
int HrcNode_get_frozen_vars_num(const HrcNode_ptr self) { return Olist_get_size(list_of(self, HRC_FROZEN_VARS)); }

void HrcNode_replace_frozen_functions(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_FROZEN_FUNCTIONS, list, true);
}
Oiter HrcNode_get_frozen_functions_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_FROZEN_FUNCTIONS));
}
void HrcNode_add_frozen_function(HrcNode_ptr self, node_ptr fun) { add_plain(self, HRC_FROZEN_FUNCTIONS, fun); }
bool HrcNode_remove_frozen_function(HrcNode_ptr self, node_ptr fun) {
  return remove_all(self, HRC_FROZEN_FUNCTIONS, fun);
}

void HrcNode_replace_defines(HrcNode_ptr self, Olist_ptr list) { replace_list(self, HRC_DEFINES, list, true); }
Oiter HrcNode_get_defines_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_DEFINES)); }
void HrcNode_add_define(HrcNode_ptr self, node_ptr define) { add_plain(self, HRC_DEFINES, define); }
int HrcNode_get_defines_num(const HrcNode_ptr self) { return Olist_get_size(list_of(self, HRC_DEFINES)); }
// Looks among the plain defines only; array defines are in a separate list.
node_ptr HrcNode_find_define(HrcNode_ptr self, node_ptr name) { return find_by_name(self, HRC_DEFINES, name); }

void HrcNode_replace_array_defines(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_ARRAY_DEFINES, list, true);
}
Oiter HrcNode_get_array_defines_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_ARRAY_DEFINES)); }
void HrcNode_add_array_define(HrcNode_ptr self, node_ptr define) { add_plain(self, HRC_ARRAY_DEFINES, define); }
int HrcNode_get_array_defines_num(const HrcNode_ptr self) { return Olist_get_size(list_of(self, HRC_ARRAY_DEFINES)); }

// The old expressions are not freed, because the node does not own them; just the list object is
// replaced.
void HrcNode_replace_init_exprs(HrcNode_ptr self, Olist_ptr list) { replace_list(self, HRC_INIT_EXPRS, list, false); }
Oiter HrcNode_get_init_exprs_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_INIT_EXPRS)); }
void HrcNode_add_init_expr(HrcNode_ptr self, node_ptr expr) { add_unless_present(self, HRC_INIT_EXPRS, expr); }

void HrcNode_replace_invar_exprs(HrcNode_ptr self, Olist_ptr list) { replace_list(self, HRC_INVAR_EXPRS, list, false); }
Oiter HrcNode_get_invar_exprs_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_INVAR_EXPRS)); }
void HrcNode_add_invar_expr(HrcNode_ptr self, node_ptr expr) { add_unless_present(self, HRC_INVAR_EXPRS, expr); }

void HrcNode_replace_trans_exprs(HrcNode_ptr self, Olist_ptr list) { replace_list(self, HRC_TRANS_EXPRS, list, false); }
Oiter HrcNode_get_trans_exprs_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_TRANS_EXPRS)); }
void HrcNode_add_trans_expr(HrcNode_ptr self, node_ptr expr) { add_unless_present(self, HRC_TRANS_EXPRS, expr); }

void HrcNode_replace_urgent_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_URGENT_EXPRS, list, false);
}
Oiter HrcNode_get_urgent_exprs_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_URGENT_EXPRS)); }
void HrcNode_add_urgent_expr(HrcNode_ptr self, node_ptr expr) { add_unless_present(self, HRC_URGENT_EXPRS, expr); }

// The assignment lists go through replace_assigns instead of replace_list, since the map has to
// change with them.
void HrcNode_replace_init_assign_exprs(HrcNode_ptr self, Olist_ptr list) { replace_assigns(self, SMALLINIT, list); }
Oiter HrcNode_get_init_assign_exprs_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_INIT_ASSIGNS));
}
void HrcNode_add_init_assign_expr(HrcNode_ptr self, node_ptr assign) { add_assign(self, HRC_INIT_ASSIGNS, assign); }

void HrcNode_replace_invar_assign_exprs(HrcNode_ptr self, Olist_ptr list) { replace_assigns(self, INVAR, list); }
Oiter HrcNode_get_invar_assign_exprs_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_INVAR_ASSIGNS));
}
// Fatal if the variable already has an assignment of another entry, as register_assign requires a
// plain one to be the first.
void HrcNode_add_invar_assign_expr(HrcNode_ptr self, node_ptr assign) { add_assign(self, HRC_INVAR_ASSIGNS, assign); }

void HrcNode_replace_next_assign_exprs(HrcNode_ptr self, Olist_ptr list) { replace_assigns(self, NEXT, list); }
Oiter HrcNode_get_next_assign_exprs_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_NEXT_ASSIGNS));
}
void HrcNode_add_next_assign_expr(HrcNode_ptr self, node_ptr assign) { add_assign(self, HRC_NEXT_ASSIGNS, assign); }

void HrcNode_replace_urgent_assign_exprs(HrcNode_ptr self, Olist_ptr list) { replace_assigns(self, URGENT, list); }
Oiter HrcNode_get_urgent_assign_exprs_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_URGENT_ASSIGNS));
}
void HrcNode_add_urgent_assign_expr(HrcNode_ptr self, node_ptr assign) { add_assign(self, HRC_URGENT_ASSIGNS, assign); }

bool HrcNode_can_declare_assign(HrcNode_ptr self, node_ptr variable, int kind) {
  // Answers from the map alone, without searching the four assignment lists.
  node_ptr cell = static_cast<node_ptr>(find_assoc(self->assigns_map, normalize(self, variable)));
  if (cell == Nil) return true;
  // Two kinds are already recorded, which is the most a cell can hold.
  if (cdr(cell) != Nil) return false;
  // A plain assignment fixes the variable in every state, so it cannot join an assignment that is
  // already there; the test on first below covers the opposite order.
  if (kind == INVAR) return false;
  const int first = NODE_TO_INT(car(cell));
  if (first == INVAR) return false;
  // A second assignment must differ in kind: after next(x), asking for SMALLINIT gives true and
  // asking for NEXT gives false.
  return kind != first;
}

void HrcNode_replace_justice_exprs(HrcNode_ptr self, Olist_ptr list) { replace_list(self, HRC_JUSTICE, list, false); }
Oiter HrcNode_get_justice_exprs_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_JUSTICE)); }
void HrcNode_add_justice_expr(HrcNode_ptr self, node_ptr expr) { add_unless_present(self, HRC_JUSTICE, expr); }

void HrcNode_replace_compassion_exprs(HrcNode_ptr self, Olist_ptr list) {
  // The pair cells are the node's own, unlike the justice expressions above, so they are freed
  // with the old list.
  replace_list(self, HRC_COMPASSION, list, true);
}
Oiter HrcNode_get_compassion_exprs_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_COMPASSION)); }
void HrcNode_add_compassion_expr(HrcNode_ptr self, node_ptr pair) { add_unless_present(self, HRC_COMPASSION, pair); }

void HrcNode_replace_constants(HrcNode_ptr self, Olist_ptr list) { replace_list(self, HRC_CONSTANTS, list, false); }
Oiter HrcNode_get_constants_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_CONSTANTS)); }
void HrcNode_add_constants(HrcNode_ptr self, node_ptr constants) {
  // Takes the elements out of a cons list; the list's own cells are not kept and stay with the
  // caller. Nil adds nothing, and a constant already present is skipped.
  for (node_ptr l = constants; l != Nil; l = cdr(l)) add_unless_present(self, HRC_CONSTANTS, car(l));
}
int HrcNode_get_constants_num(const HrcNode_ptr self) { return Olist_get_size(list_of(self, HRC_CONSTANTS)); }

void HrcNode_replace_predicates(HrcNode_ptr self, Olist_ptr list) { replace_list(self, HRC_PREDICATES, list, false); }
Oiter HrcNode_get_predicate_exprs_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_PREDICATES)); }
void HrcNode_add_predicate(HrcNode_ptr self, node_ptr pred) { add_unless_present(self, HRC_PREDICATES, pred); }

void HrcNode_replace_mirrors(HrcNode_ptr self, Olist_ptr list) { replace_list(self, HRC_MIRRORS, list, false); }
Oiter HrcNode_get_mirror_exprs_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_MIRRORS)); }
void HrcNode_add_mirror(HrcNode_ptr self, node_ptr mirror) { add_unless_present(self, HRC_MIRRORS, mirror); }

void HrcNode_replace_invar_properties(HrcNode_ptr self, Olist_ptr list) {
  // Properties of every kind are referred to, not owned, so replacing them frees just the old
  // list.
  replace_list(self, HRC_INVAR_PROPS, list, false);
}
Oiter HrcNode_get_invar_properties_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_INVAR_PROPS)); }
void HrcNode_add_invar_property_expr(HrcNode_ptr self, node_ptr prop) {
  add_unless_present(self, HRC_INVAR_PROPS, prop);
}

void HrcNode_replace_ctl_properties(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_CTL_PROPS, list, false);
}
Oiter HrcNode_get_ctl_properties_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_CTL_PROPS)); }
void HrcNode_add_ctl_property_expr(HrcNode_ptr self, node_ptr prop) { add_unless_present(self, HRC_CTL_PROPS, prop); }

void HrcNode_replace_ltl_properties(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_LTL_PROPS, list, false);
}
Oiter HrcNode_get_ltl_properties_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_LTL_PROPS)); }
void HrcNode_add_ltl_property_expr(HrcNode_ptr self, node_ptr prop) { add_unless_present(self, HRC_LTL_PROPS, prop); }

void HrcNode_replace_psl_properties(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_PSL_PROPS, list, false);
}
Oiter HrcNode_get_psl_properties_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_PSL_PROPS)); }
void HrcNode_add_psl_property_expr(HrcNode_ptr self, node_ptr prop) { add_unless_present(self, HRC_PSL_PROPS, prop); }

void HrcNode_replace_compute_properties(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_COMPUTE_PROPS, list, false);
}
Oiter HrcNode_get_compute_properties_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_COMPUTE_PROPS));
}
void HrcNode_add_compute_property_expr(HrcNode_ptr self, node_ptr prop) {
  add_unless_present(self, HRC_COMPUTE_PROPS, prop);
}

void HrcNode_replace_psynth_problems(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_PSYNTH_PROBLEMS, list, false);
}
Oiter HrcNode_get_psynth_problems_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_PSYNTH_PROBLEMS));
}
void HrcNode_add_psynth_problem(HrcNode_ptr self, node_ptr problem) {
  // Problems follow the same rule as properties: shared nodes, each kept once in the order of
  // adding.
  add_unless_present(self, HRC_PSYNTH_PROBLEMS, problem);
}

void HrcNode_replace_kltl_problems(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_KLTL_PROBLEMS, list, false);
}
Oiter HrcNode_get_kltl_problems_iter(const HrcNode_ptr self) { return Olist_first(list_of(self, HRC_KLTL_PROBLEMS)); }
void HrcNode_add_kltl_problem(HrcNode_ptr self, node_ptr problem) {
  add_unless_present(self, HRC_KLTL_PROBLEMS, problem);
}

void HrcNode_replace_property_pattern_expr(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HRC_PROPERTY_PATTERNS, list, false);
}
Oiter HrcNode_get_property_pattern_exprs_iter(const HrcNode_ptr self) {
  return Olist_first(list_of(self, HRC_PROPERTY_PATTERNS));
}
void HrcNode_add_property_pattern_expr(HrcNode_ptr self, node_ptr pattern) {
  add_unless_present(self, HRC_PROPERTY_PATTERNS, pattern);
}

// ---- Counts ------------------------------------------------------------------------------------

int HrcNode_get_vars_num(const HrcNode_ptr self) {
  // State, input and frozen variables are in separate lists, so the sum counts each declaration
  // once.
  return HrcNode_get_state_vars_num(self) + HrcNode_get_input_vars_num(self) + HrcNode_get_frozen_vars_num(self);
}

int HrcNode_get_functions_num(const HrcNode_ptr self) {
  return Olist_get_size(list_of(self, HRC_FUNCTIONS)) + Olist_get_size(list_of(self, HRC_FROZEN_FUNCTIONS));
}

int HrcNode_get_symbols_num(const HrcNode_ptr self) {
  // Formal parameters count as symbols, actual ones do not. The lists are simply added up, so a
  // name that occurs in two of them counts twice.
  return HrcNode_get_vars_num(self) + HrcNode_get_constants_num(self) + HrcNode_get_defines_num(self) +
         HrcNode_get_array_defines_num(self) + HrcNode_get_parameters_num(self) + HrcNode_get_functions_num(self);
}

// ---- Tree ---------------------------------------------------------------------------------------

void HrcNode_add_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child) { Slist_push(self->children, child); }

void HrcNode_link_nodes(HrcNode_ptr parent, HrcNode_ptr child) {
  // Both directions are set together, because HrcNode_add_child_hrc_node leaves the parent pointer
  // alone. The child goes to the front of the list and must not be linked twice, or destroying the
  // tree would reach it twice.
  child->parent_node = parent;
  HrcNode_add_child_hrc_node(parent, child);
}

void HrcNode_unlink_nodes(HrcNode_ptr parent, HrcNode_ptr child) {
  // The instance name and the actual parameters describe the child's place under this parent, so
  // both are dropped. The child survives, and its formal parameters and declarations are kept.
  child->parent_node = nullptr;
  child->instance_name = Nil;
  // The empty loop repeats until no occurrence is left, so no pointer to the child remains in the
  // list.
  while (Slist_remove(parent->children, child)) {
  }
  if (!Olist_is_empty(child->lists[HRC_ACTUAL_PARAMS])) {
    replace_list(child, HRC_ACTUAL_PARAMS, Olist_create(), true);
  }
}

Slist_ptr HrcNode_get_child_hrc_nodes(const HrcNode_ptr self) { return self->children; }

void HrcNode_set_child_hrc_nodes(HrcNode_ptr self, Slist_ptr list) {
  // Destroys the old list but not its nodes, and does not set the parent of the new ones. The list
  // must not be the one HrcNode_get_child_hrc_nodes returned for this node, as that is the list
  // destroyed here.
  Slist_destroy(self->children);
  self->children = list;
}

bool HrcNode_is_root(const HrcNode_ptr self) { return self->parent_node == nullptr; }

HrcNode_ptr HrcNode_get_root(const HrcNode_ptr self) {
  // Climbs the parent pointers; a node without a parent is its own root.
  HrcNode_ptr node = self;
  while (node->parent_node != nullptr) node = node->parent_node;
  return node;
}

bool HrcNode_is_leaf(const HrcNode_ptr self) { return Slist_is_empty(self->children); }

HrcNode_ptr HrcNode_find_hrc_node_by_mod_type(const HrcNode_ptr self, const node_ptr name) {
  // Compares pointers, so name must be an atom like those HrcNode_get_name returns. The node
  // itself is tried before its children, and the first match ends the search.
  if (HrcNode_get_name(self) == name) return self;
  Siter it;
  SLIST_FOREACH(self->children, it) {
    HrcNode_ptr found = HrcNode_find_hrc_node_by_mod_type(static_cast<HrcNode_ptr>(Siter_element(it)), name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

namespace {
void collect_by_mod_type(HrcNode_ptr node, node_ptr name, Olist_ptr out) {
  if (HrcNode_get_name(node) == name) {
    Olist_append(out, node);
    // The search stops at a match, so an instance nested below another of the same type is not
    // collected.
    return;
  }
  Siter it;
  SLIST_FOREACH(node->children, it) collect_by_mod_type(static_cast<HrcNode_ptr>(Siter_element(it)), name, out);
}
}  // namespace

Olist_ptr HrcNode_find_hrc_nodes_by_mod_type(const HrcNode_ptr self, const node_ptr name) {
  // The caller has to destroy this list; the nodes in it still belong to the tree.
  Olist_ptr out = Olist_create();
  collect_by_mod_type(self, name, out);
  return out;
}

HrcNode_ptr HrcNode_find_hrc_node_by_instance_name(const HrcNode_ptr self, node_ptr name) {
  // Both names are normalised here, so unlike the search by module type the caller may pass any
  // node for the name.
  if (normalize(self, self->instance_name) == normalize(self, name)) return self;
  Siter it;
  SLIST_FOREACH(self->children, it) {
    HrcNode_ptr found = HrcNode_find_hrc_node_by_instance_name(static_cast<HrcNode_ptr>(Siter_element(it)), name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

node_ptr HrcNode_get_flattened_instance_name(const HrcNode_ptr self) {
  Slist_ptr names = Slist_create();  // the root's name ends on top
  // Climbing pushes each instance name in front: for main, a, b with self at b, the list reads
  // main's name, a, b from the top, which is the order the path needs.
  for (HrcNode_ptr node = self; node != nullptr; node = node->parent_node) Slist_push(names, node->instance_name);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self));
  node_ptr path = Nil;
  Siter it;
  SLIST_FOREACH(names, it) {
    node_ptr name = static_cast<node_ptr>(Siter_element(it));
    // Nodes without an instance name, as a root usually is, add nothing. For a then b the path
    // grows from Nil to a and then to a.b; for an unnamed root alone it stays Nil.
    if (name != Nil) path = CompileFlatten_concat_contexts(env, path, NodeMgr_find_atom(nodes, name));
  }
  Slist_destroy(names);
  return path;
}

// ---- Lookups --------------------------------------------------------------------------------------

node_ptr HrcNode_find_var(HrcNode_ptr self, node_ptr name, int kind) {
  // The kind picks the one list that is searched. Nil means the name is not in it, while an
  // unsupported kind is reported as an internal error.
  switch (kind) {
    case VAR:
      return find_by_name(self, HRC_STATE_VARS, name);
    case FROZENVAR:
      return find_by_name(self, HRC_FROZEN_VARS, name);
    case IVAR:
      return find_by_name(self, HRC_INPUT_VARS, name);
    case FUN:
      return find_by_name(self, HRC_FROZEN_FUNCTIONS, name);
    default: {
      auto* errmgr = MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self));
      ErrorMgr_internal_error(errmgr, "HrcNode: %d is not a valid variable type!", kind);
    }
  }
}

node_ptr HrcNode_find_var_all(HrcNode_ptr self, node_ptr name) {
  // The order decides when a name occurs in several lists: state variables win over frozen ones,
  // then inputs, then functions.
  for (int kind : {VAR, FROZENVAR, IVAR, FUN}) {
    node_ptr found = HrcNode_find_var(self, name, kind);
    if (found != Nil) return found;
  }
  return Nil;
}
