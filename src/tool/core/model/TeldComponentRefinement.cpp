// A component's contracts, named assertions and validation properties, the
// refinements of its contracts by sub-contracts, its connections, and the
// two specification-wide steps after compilation: the symbols of the
// sub-components declared in their parents, and connections between
// operations expanded into connections between their ports.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/model/TeldComponent_private.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// Stores contracts, assertions and connections twice: in a list, which gives the order for
// printing and substitution, and in a map, which answers lookups by name. Adding an item fills
// both. Lookups succeed only with the node the entry was stored under, so names mostly pass
// through teld_component_normal first. The declaration pass goes depth first through the
// sub-component tables, because a parent copies symbols out of its children's symbol tables. The
// operation pass rewrites each component's connections in place. Both passes walk a copy of what
// they read, so additions made on the way do not disturb them.
MarvoEnv_ptr refinement_env(TeldComponent_ptr self) { return ENV_OBJ_GET_ENV(self); }

// The tool's logger when the tool registered it, else the environment's.
Logger_ptr refinement_logger(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, "eteldlogger")) return MarvoEnv_get_as<Logger_ptr>(env, "eteldlogger");
  return MarvoEnv_get_logger(env);
}

// Callback for clearing a map that owns its sets; ASSOC_DELETE drops the entry whose set has just
// been released, so no dangling pointer stays in the map.
assoc_retval refinement_release_set(void*, void* value, void*) {
  Set_ReleaseSet(static_cast<Set_t>(value));
  return ASSOC_DELETE;
}

assoc_retval refinement_destroy_contract(void*, void* value, void*) {
  TeldContract_destroy(static_cast<TeldContract_ptr>(value));
  return ASSOC_DELETE;
}

// Maps key to set in a map that owns its sets: a set it replaces is
// released, unless it is the set given (updated in place by the caller).
void refinement_map_set(hash_ptr map, node_ptr key, Set_t set) {
  auto* old = static_cast<Set_t>(find_assoc(map, key));
  if (old != nullptr && old != set) Set_ReleaseSet(old);
  insert_assoc(map, key, set);
}

// sprint_node hands over a buffer the caller must free, so the text is copied into out before
// MMfree.
void refinement_append(std::string& out, MasterPrinter_ptr wff, node_ptr name, const char* suffix) {
  char* text = sprint_node(wff, name);
  out.append(text).append(suffix);
  MMfree(text);
}

// The buffer comes from MMalloc so that callers can release it with MMfree, as the combined id
// string below does. std::string::copy writes no terminator, hence the extra byte and the explicit
// zero; an empty text gives a valid one-byte string.
char* refinement_to_cstring(const std::string& text) {
  auto* out = static_cast<char*>(MMalloc(text.size() + 1));
  text.copy(out, text.size());
  out[text.size()] = '\0';
  return out;
}

// Tells a name from a compound expression before the operation lookups are asked about it. Nil is
// tested first because node_get_type reads the node.
bool refinement_is_symbol(node_ptr n) {
  if (n == Nil) return false;
  const int kind = node_get_type(n);
  return kind == ATOM || kind == DOT || kind == ARRAY;
}

// The instance part of a sub-component symbol x.p: x.
node_ptr refinement_context_of(node_ptr sym) { return node_get_type(sym) == DOT ? car(sym) : Nil; }

// Both format strings passed here take the line first and then the node, in the order of the
// arguments below. The call ends the program with status 1, and code after it relies on that: the
// expansion of operations uses op_f without another null test.
[[noreturn]] void refinement_connection_error(MarvoEnv_ptr env, const char* fmt, node_ptr connection) {
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), fmt, node_get_lineno(connection),
                         connection);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

}  // namespace

// ---- Contracts, assertions and validation properties --------------------------------------

void TeldComponent_add_contract(TeldComponent_ptr self, TeldContract_ptr contract) {
  // The normal id is written back into the contract, so that the contract map, the refinement map
  // and TeldContract_get_id all use the same node. get_contract_refinement looks up the contract's
  // id as it stands and depends on this.
  node_ptr id = teld_component_normal(self, TeldContract_get_id(contract));
  TeldContract_set_id(contract, id);
  Olist_append(self->contracts, contract);
  insert_assoc(self->contract_map, id, contract);
}

// The id is used as given, without normalising, so the caller must pass the normal form that
// add_contract stored. An unknown id gives null.
TeldContract_ptr TeldComponent_get_contract(TeldComponent_ptr self, node_ptr id) {
  return static_cast<TeldContract_ptr>(find_assoc(self->contract_map, id));
}

// Installs another map, which the component holds from then on. Only the replaced table is freed,
// not the contracts in it, unlike TeldComponent_set_refine_assoc, which also releases the sets.
// The test for the same map keeps the table being installed from being freed.
void TeldComponent_set_contract_assoc(TeldComponent_ptr self, hash_ptr map) {
  if (map != nullptr && self->contract_map != nullptr && self->contract_map != map) free_assoc(self->contract_map);
  self->contract_map = map;
}

// The list merely refers to the contracts, so it can be destroyed and made anew on its own; the
// contracts themselves are destroyed once, through the map. The refinements go too, since their
// keys are the ids of contracts that no longer exist.
void TeldComponent_clear_contracts(TeldComponent_ptr self) {
  Olist_destroy(self->contracts);
  self->contracts = Olist_create();
  clear_assoc_and_free_entries(self->contract_map, refinement_destroy_contract);
  clear_assoc_and_free_entries(self->refinements, refinement_release_set);
}

void TeldComponent_add_ltlspec(TeldComponent_ptr self, node_ptr assertion, bool in_refinement) {
  // An assertion node holds a pair in its car: the name on the left and the formula on the right.
  // Here car(car(assertion)) takes the name for the key, and get_assertion returns the formula
  // with cdr(car(assertion)).
  node_ptr name = teld_component_normal(self, car(car(assertion)));
  Olist_append(in_refinement ? self->refinement_assertions : self->interface_assertions, assertion);
  insert_assoc(in_refinement ? self->refinement_assertion_map : self->interface_assertion_map, name, assertion);
}

// Looks in the interface assertions first, so an interface assertion hides a refinement assertion
// of the same name. With interface_only set the second map is not consulted. Nil comes back both
// for a Nil name and for one not found.
node_ptr TeldComponent_get_assertion(TeldComponent_ptr self, node_ptr name, bool interface_only) {
  if (name == Nil) return Nil;
  node_ptr key = teld_component_normal(self, name);
  auto* assertion = static_cast<node_ptr>(find_assoc(self->interface_assertion_map, key));
  if (assertion == Nil && !interface_only) {
    assertion = static_cast<node_ptr>(find_assoc(self->refinement_assertion_map, key));
  }
  return assertion == Nil ? Nil : cdr(car(assertion));
}

// Changes the map alone. The ordered lists, which the id strings are built from, keep what they
// had, so this serves to redirect a lookup and not to add an assertion. The value must have the
// same layout as in add_ltlspec, because get_assertion takes it apart.
void TeldComponent_set_assertion(TeldComponent_ptr self, node_ptr name, node_ptr assertion, bool interface) {
  insert_assoc(interface ? self->interface_assertion_map : self->refinement_assertion_map,
               teld_component_normal(self, name), assertion);
}

Olist_ptr TeldComponent_get_ltlspec_list(TeldComponent_ptr self) { return self->interface_assertions; }
hash_ptr TeldComponent_get_ltlspec_assoc(TeldComponent_ptr self) { return self->interface_assertion_map; }
Olist_ptr TeldComponent_get_ltlspec_ref_list(TeldComponent_ptr self) { return self->refinement_assertions; }
hash_ptr TeldComponent_get_ltlspec_ref_assoc(TeldComponent_ptr self) { return self->refinement_assertion_map; }

void TeldComponent_add_validation_prop(TeldComponent_ptr self, TeldValidationProp_ptr prop) {
  insert_assoc(self->validation_props, teld_component_normal(self, TeldValidationProp_get_prop_id(prop)), prop);
}

// The key is the atom interned from the text, so a property is found when the normal form of its
// id is that same atom.
TeldValidationProp_ptr TeldComponent_get_validation_prop(TeldComponent_ptr self, const char* name) {
  return static_cast<TeldValidationProp_ptr>(
      find_assoc(self->validation_props, sym_intern(refinement_env(self), name)));
}

hash_ptr TeldComponent_get_validation_props_assoc(TeldComponent_ptr self) { return self->validation_props; }

bool TeldComponent_contain_validation_props(TeldComponent_ptr self) {
  return teld_component_map_has_entries(self->validation_props);
}

// Builds a comma-separated list in contract order, each contract followed by the sub-contracts
// that refine it. A contract c refined by a.x gives
// "c.ASSUMPTION,c.GUARANTEE,a.x.ASSUMPTION,a.x.GUARANTEE". No contracts give an empty string, not
// null. The caller frees the result with MMfree.
char* TeldComponent_get_contract_ids_as_string(TeldComponent_ptr self) {
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(refinement_env(self));
  std::string out;
  out.reserve(1024);
  bool first = true;
  for (TeldContract_ptr contract : Olist_range<TeldContract_ptr>(self->contracts)) {
    if (!first) out.append(",");
    first = false;
    refinement_append(out, wff, TeldContract_get_id(contract), ".ASSUMPTION,");
    refinement_append(out, wff, TeldContract_get_id(contract), ".GUARANTEE");
    Set_t refining = TeldComponent_get_contract_refinement(self, contract);
    if (refining == nullptr) continue;
    for (Set_Iterator_t s = Set_GetFirstIter(refining); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
      auto* name = static_cast<node_ptr>(Set_GetMember(refining, s));
      // No test for a first element is needed here: the names of the refined contract already
      // stand before this one.
      out.append(",");
      refinement_append(out, wff, name, ".ASSUMPTION,");
      refinement_append(out, wff, name, ".GUARANTEE");
    }
  }
  return refinement_to_cstring(out);
}

char* TeldComponent_get_ltlspec_ids_as_string(TeldComponent_ptr self) {
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(refinement_env(self));
  std::string out;
  bool first = true;
  // One flag serves both lists, so the comma between the last interface assertion and the first
  // refinement assertion is right even when either list is empty.
  for (Olist_ptr list : {self->interface_assertions, self->refinement_assertions}) {
    for (node_ptr element : Olist_range<node_ptr>(list)) {
      if (!first) out.append(",");
      first = false;
      refinement_append(out, wff, car(car(element)), "");
    }
  }
  return refinement_to_cstring(out);
}

char* TeldComponent_get_contract_and_ltlspec_ids_as_string(TeldComponent_ptr self) {
  char* contracts = TeldComponent_get_contract_ids_as_string(self);
  char* assertions = TeldComponent_get_ltlspec_ids_as_string(self);
  std::string out(contracts);
  // The separator is added only when both parts have text: "c.ASSUMPTION,c.GUARANTEE" and "p" are
  // joined by a comma, while an empty part leaves the other unchanged, with no leading or trailing
  // comma.
  if (contracts[0] != '\0' && assertions[0] != '\0') out.append(",");
  out.append(assertions);
  MMfree(contracts);
  MMfree(assertions);
  return refinement_to_cstring(out);
}

// ---- Refinements -------------------------------------------------------------------------

void TeldComponent_add_refinedby(TeldComponent_ptr self, node_ptr name, Set_t set) {
  // The map takes ownership of set, so the caller must not release it afterwards. A set stored
  // earlier under the same name is released by the helper.
  refinement_map_set(self->refinements, teld_component_normal(self, name), set);
}

// The entry is taken out before the new one goes in. A caller may fetch the stored set, change it
// and pass it back; the comparison with old keeps that set from being released while it is still
// in use.
void TeldComponent_update_refinedby(TeldComponent_ptr self, node_ptr name, Set_t set) {
  node_ptr key = teld_component_normal(self, name);
  auto* old = static_cast<Set_t>(remove_assoc(self->refinements, key));
  if (old != nullptr && old != set) Set_ReleaseSet(old);
  insert_assoc(self->refinements, key, set);
}

// The returned set still belongs to the map; null means that the contract has no refinement.
Set_t TeldComponent_get_contract_refinement(TeldComponent_ptr self, TeldContract_ptr contract) {
  return static_cast<Set_t>(find_assoc(self->refinements, TeldContract_get_id(contract)));
}

bool TeldComponent_is_contract_refined(TeldComponent_ptr self, TeldContract_ptr contract) {
  return TeldComponent_get_contract_refinement(self, contract) != nullptr;
}

hash_ptr TeldComponent_get_refine_assoc(TeldComponent_ptr self) { return self->refinements; }

// Takes over map. The old sets are released before their table is freed, because nothing else here
// would reach them afterwards; passing the map already installed changes nothing.
void TeldComponent_set_refine_assoc(TeldComponent_ptr self, hash_ptr map) {
  if (self->refinements != nullptr && self->refinements != map) {
    clear_assoc_and_free_entries(self->refinements, refinement_release_set);
    free_assoc(self->refinements);
  }
  self->refinements = map;
}

bool TeldComponent_has_contract_refinement(TeldComponent_ptr self) {
  return teld_component_map_has_entries(self->refinements) || teld_component_map_has_entries(self->param_refinements);
}

// True when the component has anything inside it beyond its interface: parts, a behaviour,
// connections, refinements, validation properties or a constraint. The constraint must be a real
// node, since its type is read, and a TRUE node counts as having none. The declaration pass skips
// components for which this is false.
bool TeldComponent_is_refined(TeldComponent_ptr self) {
  return !Olist_is_empty(self->subs) || TeldComponent_contain_validation_props(self) || self->behaviour != nullptr ||
         node_get_type(self->constraint) != TRUE || teld_component_map_has_entries(self->connection_map) ||
         TeldComponent_has_contract_refinement(self) || !Olist_is_empty(self->param_subs);
}

// ---- Connections ---------------------------------------------------------------------------

void TeldComponent_add_connection(TeldComponent_ptr self, node_ptr connection) {
  // The list keeps the whole connection node and its place in the order, while the map leads from
  // target, the car, to source, the cdr. With two connections for one target the list holds both
  // and the map the later source.
  Olist_append(self->connections, connection);
  insert_assoc(self->connection_map, car(connection), cdr(connection));
}

void TeldComponent_remove_connection(TeldComponent_ptr self, node_ptr connection) {
  remove_assoc(self->connection_map, car(connection));
  Olist_remove(self->connections, connection);
}

// Replaces the source of the first connection whose target has the given name, keeping its place
// in the list, which matters to apply_connection. When no connection matches, nothing changes and
// none is added.
void TeldComponent_update_connection(TeldComponent_ptr self, node_ptr target, node_ptr source) {
  MarvoEnv_ptr env = refinement_env(self);
  NodeMgr_ptr nodes = teld_component_nodes(self);
  for (Oiter it = Olist_first(self->connections); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* old = static_cast<node_ptr>(Oiter_element(it));
    if (!sym_names_are_equal(env, car(old), target)) continue;
    // Fresh nodes: the lines of the old connection go to them, never to
    // nodes that other expressions share.
    node_ptr new_target = NodeMgr_new_node(nodes, node_get_type(target), car(target), cdr(target));
    node_ptr new_source = NodeMgr_new_node(nodes, node_get_type(source), car(source), cdr(source));
    node_set_lineno(new_target, node_get_lineno(car(old)));
    node_set_lineno(new_source, node_get_lineno(cdr(old)));
    node_ptr connection = NodeMgr_new_node(nodes, TELD_CONNECTION, new_target, new_source);
    node_set_lineno(connection, node_get_lineno(old));
    remove_assoc(self->connection_map, car(old));
    Oiter_set_element(it, connection);
    // The map gets the caller's own nodes, not the fresh copies made for their lines, so that a
    // lookup with the target node passed in finds the entry.
    insert_assoc(self->connection_map, target, source);
    return;
  }
}

// Substitutes one connection after another, each working on the result of the one before, so list
// order counts. With x := y followed by y := z, the formula x becomes y and then z; with the two
// in the opposite order it stops at y.
node_ptr TeldComponent_apply_connection(TeldComponent_ptr self, node_ptr f) {
  NodeMgr_ptr nodes = teld_component_nodes(self);
  for (node_ptr connection : Olist_range<node_ptr>(self->connections)) {
    f = TeldNode_substitute(nodes, f, car(connection), cdr(connection));
  }
  return f;
}

node_ptr TeldComponent_prefix_comp_vars(node_ptr f, TeldComponent_ptr self, node_ptr instance, SymbTable_ptr st) {
  MarvoEnv_ptr env = refinement_env(self);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (get_verbose_level(opts) >= 3) {
    Logger_ptr logger = refinement_logger(env);
    Logger_log(logger, "%s: ", "TeldComponent_prefix_comp_vars");
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "Contextualizing child assertion\n%N\n", f);
  }
  // Flattening under the instance as context moves names from the child's scope into the parent's:
  // for instance a, a child's p is read as a.p. The table st therefore has to be one that knows
  // the prefixed names.
  node_ptr context = CompileFlatten_concat_contexts(env, Nil, instance);
  return TeldNode_remove_nil_context_from_expr(env, Compile_FlattenSexp(st, f, context));
}

// ---- Refinement variables -----------------------------------------------------------------

namespace {

int refinement_visit(TeldSpec_ptr spec, TeldComponent_ptr comp, hash_ptr visited, bool check_declared);

// Carries the arguments of the recursion through the untyped callback pointer, and brings the
// result code back out.
struct RefinementVisit {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  hash_ptr visited;
  bool check_declared;
  int result;
};

// Visits the component type behind one instance. An instance for which the specification gives no
// component is passed over without an error, while a non-zero result ends the walk and is kept in
// the struct for the caller.
assoc_retval refinement_visit_instance(void* key, void*, void* arg) {
  auto* v = static_cast<RefinementVisit*>(arg);
  TeldComponent_ptr sub = TeldSpec_get_subcomponent(v->spec, v->comp, static_cast<node_ptr>(key));
  if (sub == nullptr) return ASSOC_CONTINUE;
  v->result = refinement_visit(v->spec, sub, v->visited, v->check_declared);
  return v->result != 0 ? ASSOC_STOP : ASSOC_CONTINUE;
}

// A total order on instance names that does not depend on where their nodes
// lie in memory, so that the symbols of the sub-components are declared in
// the same order in every run and every build.
int refinement_compare_names(node_ptr a, node_ptr b) {
  if (a == b) return 0;
  if (a == Nil || b == Nil) return a == Nil ? -1 : 1;
  const int ka = node_get_type(a);
  const int kb = node_get_type(b);
  if (ka != kb) return ka < kb ? -1 : 1;
  switch (ka) {
    case ATOM:
      return std::strcmp(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(a))),
                         UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(b))));
    case NUMBER:
      return NODE_TO_INT(car(a)) < NODE_TO_INT(car(b)) ? -1 : (NODE_TO_INT(car(a)) > NODE_TO_INT(car(b)) ? 1 : 0);
    case DOT:
    case ARRAY:
    case CONTEXT: {
      // The left part decides first, then the right. For x[2] and x[10] the left parts are equal,
      // and the indices compare as numbers, 2 before 10, where a comparison of text would put 10
      // first.
      const int first = refinement_compare_names(car(a), car(b));
      return first != 0 ? first : refinement_compare_names(cdr(a), cdr(b));
    }
    default:
      return a < b ? -1 : 1;
  }
}

using InstanceEntries = std::vector<std::pair<void*, void*>>;

// The entries of the sub-component table in the order of their instance
// names: sorted once for the walks over one component (a SUB array has a
// hundred thousand of them).
InstanceEntries refinement_sorted_instances(TeldComponent_ptr comp) {
  InstanceEntries entries;
  // assoc_foreach takes a plain function, so the lambda captures nothing and reaches the vector
  // through the last argument.
  assoc_foreach(
      comp->sub_types,
      [](void* key, void* value, void* out) -> assoc_retval {
        static_cast<std::vector<std::pair<void*, void*>>*>(out)->emplace_back(key, value);
        return ASSOC_CONTINUE;
      },
      &entries);
  std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) {
    return refinement_compare_names(static_cast<node_ptr>(x.first), static_cast<node_ptr>(y.first)) < 0;
  });
  return entries;
}

// Calls fn on the entries in their order.
void refinement_foreach_instance(const InstanceEntries& entries, assoc_foreach_fn fn, void* arg) {
  for (const auto& [key, value] : entries) {
    // Only ASSOC_STOP has an effect here. The walk is over a copied vector, so a callback cannot
    // remove an entry from the component's table by returning ASSOC_DELETE.
    if (fn(key, value, arg) == ASSOC_STOP) return;
  }
}

int refinement_visit_subs(TeldSpec_ptr spec, TeldComponent_ptr comp, const InstanceEntries& entries, hash_ptr visited,
                          bool check_declared) {
  RefinementVisit v{spec, comp, visited, check_declared, 0};
  refinement_foreach_instance(entries, refinement_visit_instance, &v);
  return v.result;
}

int refinement_declare_vars(TeldSpec_ptr spec, TeldComponent_ptr comp, const InstanceEntries& entries,
                            bool check_declared);

// Each component type is declared once, after every type below it.
int refinement_visit(TeldSpec_ptr spec, TeldComponent_ptr comp, hash_ptr visited, bool check_declared) {
  // The visited test makes a type used by several instances cost one declaration. Take a system S
  // with a and b of type A, where A contains c of type C, and all of them refined: C is declared,
  // then A; the visit for b ends here; S comes last.
  if (!TeldComponent_is_refined(comp) || find_assoc(visited, comp->name) != nullptr) return 0;
  // The walk below does not change comp's table: one order serves both.
  const InstanceEntries entries = refinement_sorted_instances(comp);
  // The children come first because declaring comp copies symbols out of their tables; in the
  // reverse order the deeper symbols would not be there yet to copy.
  int result = refinement_visit_subs(spec, comp, entries, visited, check_declared);
  if (result != 0) return result;
  result = refinement_declare_vars(spec, comp, entries, check_declared);
  insert_assoc(visited, comp->name, comp);
  return result;
}

// Shared by the walks that merge symbols and the one that records operations; deep_left is the
// single field a callback writes.
struct InstanceMerge {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  bool check_declared;
  bool deep_left = false;  // a sub-component's deeper symbols were left for TeldSpec_complete_hierarchy
};

// The symbols below the sub-component at instance, under its name: those it
// took from its own sub-components, at every level.
void refinement_merge_deeper(TeldComponent_ptr comp, TeldComponent_ptr sub, node_ptr instance, bool only_if_free) {
  // Both the direct and the deeper layer of the child go into the one deeper layer of the parent.
  // If P has a of type A, and A has b with port p, then A's direct layer holds b.p and P receives
  // a.b.p. One level further up, that symbol is taken from P's deeper layer, so two layers are
  // enough for a hierarchy of any depth.
  SymbTable_ptr st = comp->symb_table;
  SymbTable_ptr sub_st = sub->symb_table;
  node_ptr context = CompileFlatten_concat_contexts(refinement_env(comp), Nil, instance);
  Set_t skip = Set_MakeEmpty();
  Olist_ptr deeper = Olist_create();
  Olist_append(deeper, SymbTable_get_layer(sub_st, TELD_SUB_COMPONENTS_LAYER));
  Olist_append(deeper, SymbTable_get_layer(sub_st, TELD_SUB_SUB_COMPONENTS_LAYER));
  Teld_merge_symb_tables(st, sub_st, deeper, SymbTable_get_layer(st, TELD_SUB_SUB_COMPONENTS_LAYER), context, skip,
                         only_if_free);
  Olist_destroy(deeper);
  Set_ReleaseSet(skip);
}

// Copies the child's interface symbols into the parent's layer for direct sub-components, prefixed
// with the instance name. Symbols from further down are copied at once, or, when the specification
// uses local tables, left for later and reported through deep_left.
assoc_retval refinement_merge_instance(void* key, void*, void* arg) {
  auto* m = static_cast<InstanceMerge*>(arg);
  auto* instance = static_cast<node_ptr>(key);
  TeldComponent_ptr sub = TeldSpec_get_subcomponent(m->spec, m->comp, instance);
  if (sub == nullptr) return ASSOC_CONTINUE;
  MarvoEnv_ptr env = refinement_env(m->comp);
  SymbTable_ptr st = m->comp->symb_table;
  SymbTable_ptr sub_st = sub->symb_table;
  node_ptr context = CompileFlatten_concat_contexts(env, Nil, instance);
  Set_t skip = Set_MakeEmpty();
  Olist_ptr interface = Olist_create();
  Olist_append(interface, SymbTable_get_layer(sub_st, TELD_INTERFACE_LAYER));
  Teld_merge_symb_tables(st, sub_st, interface, SymbTable_get_layer(st, TELD_SUB_COMPONENTS_LAYER), context, skip,
                         m->check_declared);
  Olist_destroy(interface);
  Set_ReleaseSet(skip);
  if (TeldSpec_has_local_tables(m->spec)) {
    m->deep_left = true;
  } else {
    refinement_merge_deeper(m->comp, sub, instance, m->check_declared);
  }
  return ASSOC_CONTINUE;
}

// Second half of the merge above, for components whose deeper symbols were put off.
assoc_retval refinement_merge_instance_deeper(void* key, void*, void* arg) {
  auto* m = static_cast<InstanceMerge*>(arg);
  auto* instance = static_cast<node_ptr>(key);
  TeldComponent_ptr sub = TeldSpec_get_subcomponent(m->spec, m->comp, instance);
  // Free names only: the component may have been declared whole since.
  if (sub != nullptr) refinement_merge_deeper(m->comp, sub, instance, true);
  return ASSOC_CONTINUE;
}

// Records each operation of the child in the parent under its qualified name, so op of instance a
// becomes a.op. NodeMgr_find_node gives the shared node for that name, so later lookups by node
// meet the same one.
assoc_retval refinement_record_sub_operations(void* key, void*, void* arg) {
  auto* m = static_cast<InstanceMerge*>(arg);
  auto* instance = static_cast<node_ptr>(key);
  TeldComponent_ptr sub = TeldSpec_get_subcomponent(m->spec, m->comp, instance);
  if (sub == nullptr) return ASSOC_CONTINUE;
  for (TeldOperation_ptr element : Olist_range<TeldOperation_ptr>(sub->operations)) {
    node_ptr name = TeldOperation_get_name(element);
    TeldComponent_add_sub_operation(m->comp, NodeMgr_find_node(teld_component_nodes(m->comp), DOT, instance, name));
  }
  return ASSOC_CONTINUE;
}

}  // namespace

// Starts the walk at the system component and declares it last. A specification with no system, or
// with one that is not refined, has nothing to declare and gives 0. The visited map refers to
// components without owning them, so freeing the table is enough on both the good and the failing
// path.
int TeldSpec_declare_refinement_vars(TeldSpec_ptr spec, bool check_declared) {
  TeldComponent_ptr system = TeldSpec_get_system(spec);
  if (system == nullptr || !TeldComponent_is_refined(system)) return 0;
  hash_ptr visited = new_assoc();
  const InstanceEntries entries = refinement_sorted_instances(system);
  int result = refinement_visit_subs(spec, system, entries, visited, check_declared);
  // The system is skipped if the walk below it already met a component of its name, and it is not
  // declared when a sub-component failed.
  if (result == 0 && find_assoc(visited, system->name) == nullptr) {
    result = refinement_declare_vars(spec, system, entries, check_declared);
    insert_assoc(visited, system->name, system);
  }
  free_assoc(visited);
  return result;
}

// Declares this one component without descending. The tables of its sub-components must already
// hold their own symbols, since the deeper ones are copied from there.
int TeldSpec_declare_component_refinement_vars(TeldSpec_ptr spec, TeldComponent_ptr comp, bool check_declared) {
  return refinement_declare_vars(spec, comp, refinement_sorted_instances(comp), check_declared);
}

// Completes a component that refinement_declare_vars reported as pending. The tables of its
// children must be complete by then, because their deeper layers are the source of the copy.
void TeldSpec_declare_component_deep_symbols(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  InstanceMerge m{spec, comp, true};
  refinement_foreach_instance(refinement_sorted_instances(comp), refinement_merge_instance_deeper, &m);
}

namespace {

// Works in three steps: the behaviour's state variables, the symbols of the sub-components, then
// their operations.
int refinement_declare_vars(TeldSpec_ptr spec, TeldComponent_ptr comp, const InstanceEntries& entries,
                            bool check_declared) {
  MarvoEnv_ptr env = refinement_env(comp);
  if (get_verbose_level(MarvoEnv_get_opts_handler(env)) >= 3) {
    Logger_ptr logger = refinement_logger(env);
    Logger_log(logger, "%s: ", "TeldSpec_declare_component_refinement_vars");
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "Declaring refinement symbols for component %N\n", comp->name);
  }
  if (comp->behaviour != nullptr) {
    NodeMgr_ptr nodes = teld_component_nodes(comp);
    // Taken first: declaring may not touch the behaviour, but the walk
    // should not depend on it.
    std::vector<node_ptr> vars;
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_state_variables_iter(comp->behaviour))) {
      vars.push_back(e);
    }
    for (node_ptr var : vars) {
      // Each entry is a pair whose car is the variable's name. With check_declared, names already
      // present are left alone, which lets this run again on a component that was partly declared
      // before.
      if (check_declared && TeldComponent_is_symbol_declared(comp, car(var))) continue;
      TeldComponent_declare_refinement_var(comp, NodeMgr_find_node(nodes, VAR, var, Nil));
    }
  }
  InstanceMerge m{spec, comp, check_declared};
  refinement_foreach_instance(entries, refinement_merge_instance, &m);
  // Reported once after the walk, however many instances left symbols behind.
  if (m.deep_left) TeldSpec_note_hierarchy_pending(spec, comp);
  refinement_foreach_instance(entries, refinement_record_sub_operations, &m);
  return 0;
}

}  // namespace

// ---- Operation connections ---------------------------------------------------------------

namespace {

// Replaces each connection between two operations by one connection for each pair of their ports.
// Connections with no operation on either side stay as they are; a mix of an operation and
// something else is an error that ends the program.
void refinement_expand_operation_connections(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = refinement_env(comp);
  NodeMgr_ptr nodes = teld_component_nodes(comp);
  // The connections added below join the list: the walk is over the
  // connections as they were.
  std::vector<node_ptr> connections;
  for (node_ptr element : Olist_range<node_ptr>(comp->connections)) {
    connections.push_back(element);
  }
  std::vector<node_ptr> marked;
  for (node_ptr connection : connections) {
    node_ptr e = car(connection);
    node_ptr f = cdr(connection);
    TeldOperation_ptr op_e =
        TeldComponent_is_symbol_operation(comp, e) ? TeldSpec_get_component_operation(spec, comp, e) : nullptr;
    // The source may be any expression, so its form is checked before it is looked up as an
    // operation; the target is a name already.
    const bool f_is_operation = refinement_is_symbol(f) && TeldSpec_is_symbol_operation(spec, comp, f);
    if (op_e == nullptr) {
      if (f_is_operation) {
        refinement_connection_error(env, "Error: definition over a non-operation an operation at line %d:\n%N\n",
                                    connection);
      }
      continue;
    }
    TeldOperation_ptr op_f = f_is_operation ? TeldSpec_get_component_operation(spec, comp, f) : nullptr;
    if (op_f == nullptr) {
      refinement_connection_error(env, "Error: definition over an operation and another symbol at line %d:\n%N\n",
                                  connection);
    }
    // Generated symbols are named inside the component that owns the operation. For a
    // sub-component's operation such as a.op, the instance a must be put in front of them; an
    // operation of comp itself keeps Nil and takes no prefix.
    node_ptr context_e = TeldComponent_is_subcomponent_symbol(comp, e) ? refinement_context_of(e) : Nil;
    node_ptr context_f = TeldComponent_is_subcomponent_symbol(comp, f) ? refinement_context_of(f) : Nil;
    Oiter it_f = Olist_first(TeldOperation_get_generated_symbols(op_f));
    // Ports are paired by position, not by name, so both operations must list their generated
    // symbols in the same order. The walk ends with the shorter list.
    for (Oiter it_e = Olist_first(TeldOperation_get_generated_symbols(op_e));
         !Oiter_is_end(it_e) && !Oiter_is_end(it_f); it_e = Oiter_next(it_e), it_f = Oiter_next(it_f)) {
      // Kept without the instance prefix, because the operation is asked below about its own
      // symbol. For a.op := b.op with ports p and r, where r is callee controlled, the results are
      // b.p := a.p and a.r := b.r.
      auto* generated_e = static_cast<node_ptr>(Oiter_element(it_e));
      node_ptr s_e = generated_e;
      auto* s_f = static_cast<node_ptr>(Oiter_element(it_f));
      if (context_e != Nil) s_e = NodeMgr_find_node(nodes, DOT, context_e, s_e);
      if (context_f != Nil) s_f = NodeMgr_find_node(nodes, DOT, context_f, s_f);
      // The callee's side drives its return ports, the caller's the rest.
      node_ptr added = TeldOperation_is_callee_controlled(op_e, generated_e)
                           ? NodeMgr_find_node(nodes, TELD_CONNECTION, s_e, s_f)
                           : NodeMgr_find_node(nodes, TELD_CONNECTION, s_f, s_e);
      TeldComponent_add_connection(comp, added);
      if (get_verbose_level(MarvoEnv_get_opts_handler(env)) >= 1) {
        StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "%s Added define \n%N\n",
                               "TeldSpec_declare_operation_connections", added);
      }
    }
    // Removal waits until every connection has been expanded; the original is needed until then
    // only as a marker.
    marked.push_back(connection);
  }
  for (node_ptr connection : marked) {
    Olist_remove(comp->connections, connection);
    // The map may hold the entry under the normal form of the target or under the node in the
    // connection itself; update_connection, for one, puts a fresh copy in the list and the given
    // target in the map. Both keys are therefore removed.
    remove_assoc(comp->connection_map, teld_component_normal(comp, car(connection)));
    remove_assoc(comp->connection_map, car(connection));
  }
}

}  // namespace

// Runs over every component in the specification's list. Once a component is done, its list and
// map have port connections in place of operation ones, so a second run finds no operations left
// to expand there.
void TeldSpec_declare_operation_connections(TeldSpec_ptr spec) {
  for (Oiter it = Olist_first(TeldSpec_get_component_list(spec)); !Oiter_is_end(it); it = Oiter_next(it)) {
    refinement_expand_operation_connections(spec, TELD_COMPONENT_PTR(Oiter_element(it)));
  }
}
