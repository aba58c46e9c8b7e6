// The anonymised copy of a contract specification, component by component.
#include "tool/core/translate/TeldAnonymize.h"

#include <cstring>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable_anonymize.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/node_env.h"
#include "bdd/util.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldComponent_private.h"
#include "tool/core/model/TeldContract_private.h"
#include "tool/core/translate/TeldAsyncDUZ.h"
#include "tool/core/model/TeldOperation.h"
#include "checker/core/utils/ustring.h"

namespace {

// Renames a deep copy of a specification in place, one component at a time, through a single
// anonymizer. The helpers share an AnonContext: expressions go through anon_expr, while nodes that
// serve as table keys go through anon_key, which also normalises them. Because renaming changes
// the keys, a table cannot be patched in place. Each helper fills a fresh one, moves the values
// across, frees the old table and installs the new one. Finally the map from names to components
// is rebuilt from the renamed components.
struct AnonContext {
  NodeAnonymizerBase_ptr anonymizer;
  MasterNormalizer_ptr normalizer;
};

node_ptr anon_expr(const AnonContext& cx, node_ptr e) {
  // Nil stands for an absent expression and stays Nil, so the anonymizer is never called on it.
  return e == Nil ? Nil : NodeAnonymizerBase_map_expr(cx.anonymizer, e);
}

// Normalising gives equal names one shared node, so a key stored here is found again by a lookup
// that normalises its name too.
node_ptr anon_key(const AnonContext& cx, node_ptr e) {
  return MasterNormalizer_normalize_node(cx.normalizer, anon_expr(cx, e));
}

bool anon_is_system_name(MarvoEnv_ptr env, node_ptr name) {
  // The printed text is compared rather than the node, so the test does not depend on how the name
  // was built. The text belongs to this function and is freed once compared.
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), name);
  const bool system = std::strcmp(text, "system") == 0;
  MMfree(text);
  return system;
}

// Collects the entries of an assoc first: rebuilding it while walking it
// would visit the new entries.
std::vector<std::pair<node_ptr, void*>> anon_entries(hash_ptr map) {
  std::vector<std::pair<node_ptr, void*>> entries;
  // A table that was never made counts as an empty one.
  if (map == nullptr) return entries;
  assoc_foreach(
      map,
      [](void* key, void* value, void* arg) -> assoc_retval {
        // Only the two pointers are stored, so the pairs stay usable after the table itself is
        // freed, as long as its keys and values live on.
        static_cast<std::vector<std::pair<node_ptr, void*>>*>(arg)->emplace_back(static_cast<node_ptr>(key), value);
        return ASSOC_CONTINUE;
      },
      &entries);
  return entries;
}

// The contract objects are changed in place, so the list in comp->contracts stays as it is and
// only the map, keyed by the renamed ids, has to be replaced.
void anon_contracts(const AnonContext& cx, TeldComponent_ptr comp) {
  hash_ptr table = new_assoc();
  for (TeldContract_ptr contract : Olist_range<TeldContract_ptr>(comp->contracts)) {
    contract->id = anon_key(cx, contract->id);
    contract->assumption = anon_expr(cx, contract->assumption);
    contract->guarantee = anon_expr(cx, contract->guarantee);
    contract->assumption_assertion = anon_expr(cx, contract->assumption_assertion);
    contract->guarantee_assertion = anon_expr(cx, contract->guarantee_assertion);
    insert_assoc(table, contract->id, contract);
  }
  // The contracts themselves move to the new table.
  free_assoc(comp->contract_map);
  comp->contract_map = table;
}

void anon_directions(const AnonContext& cx, TeldComponent_ptr comp) {
  hash_ptr table = new_assoc();
  for (const auto& [port, direction] : anon_entries(comp->directions)) {
    // Only the port changes; its direction is carried over as the same opaque value.
    insert_assoc(table, anon_key(cx, port), direction);
  }
  free_assoc(comp->directions);
  comp->directions = table;
}

void anon_operations(const AnonContext& cx, TeldComponent_ptr comp) {
  hash_ptr table = new_assoc();
  Olist_ptr list = Olist_create();
  for (TeldOperation_ptr operation : Olist_range<TeldOperation_ptr>(comp->operations)) {
    TeldOperation_set_name(operation, anon_expr(cx, TeldOperation_get_name(operation)));
    TeldOperation_set_return_type(operation, anon_expr(cx, TeldOperation_get_return_type(operation)));
    Olist_append(list, operation);
    // The key is the normalised form of the new name, while the operation itself keeps the name as
    // the anonymizer gave it.
    insert_assoc(table, MasterNormalizer_normalize_node(cx.normalizer, TeldOperation_get_name(operation)), operation);
  }
  // By now the new list holds every operation, so the old list can go.
  Olist_destroy(comp->operations);
  comp->operations = list;
  free_assoc(comp->operation_map);
  comp->operation_map = table;
}

void anon_symbols(const AnonContext& cx, TeldComponent_ptr comp) {
  // The new table is built from comp->symb_table, so it has to be complete before the setter
  // replaces that table.
  SymbTable_ptr table = SymbTable_anonymize(comp->symb_table, nullptr, cx.anonymizer);
  TeldComponent_set_symb_table(comp, table);
  // The plain name-to-type table follows the symbol table.
  hash_ptr simple = new_assoc();
  for (const auto& [name, type] : anon_entries(comp->simple_symb_table)) {
    // The value is a type expression held as a plain pointer; it is renamed like any other
    // expression, and only the name is normalised as a key.
    insert_assoc(simple, anon_key(cx, name), anon_expr(cx, static_cast<node_ptr>(type)));
  }
  TeldComponent_set_simple_symb_table(comp, simple);
}

void anon_subs(const AnonContext& cx, TeldComponent_ptr comp, NodeMgr_ptr nodes) {
  Olist_ptr list = Olist_create();
  hash_ptr types = new_assoc();
  for (node_ptr sub : Olist_range<node_ptr>(comp->subs)) {
    node_ptr instance = anon_expr(cx, car(sub));
    node_ptr type = anon_expr(cx, cdr(sub));
    // The kind of the old node is kept; the instance is its left child and the component type its
    // right one.
    Olist_append(list, NodeMgr_new_node(nodes, node_get_type(sub), instance, type));
    // The type is normalised as well as the instance, which matches the form anon_component gives
    // to component names.
    insert_assoc(types, MasterNormalizer_normalize_node(cx.normalizer, instance),
                 MasterNormalizer_normalize_node(cx.normalizer, type));
  }
  TeldComponent_set_sub_list(comp, list);
  free_assoc(comp->sub_types);
  comp->sub_types = types;
}

void anon_connections(const AnonContext& cx, TeldComponent_ptr comp, NodeMgr_ptr nodes) {
  Olist_ptr list = Olist_create();
  hash_ptr table = new_assoc();
  for (node_ptr connection : Olist_range<node_ptr>(comp->connections)) {
    node_ptr target = anon_expr(cx, car(connection));
    node_ptr source = anon_expr(cx, cdr(connection));
    Olist_append(list, NodeMgr_new_node(nodes, node_get_type(connection), target, source));
    // The map leads from the target to the source that feeds it, both being the nodes just put in
    // the list.
    insert_assoc(table, target, source);
  }
  TeldComponent_set_connection_list(comp, list);
  free_assoc(comp->connection_map);
  comp->connection_map = table;
}

void anon_refinements(const AnonContext& cx, TeldComponent_ptr comp) {
  hash_ptr table = new_assoc();
  for (const auto& [id, value] : anon_entries(comp->refinements)) {
    auto members = static_cast<Set_t>(value);
    Set_t renamed = Set_MakeEmpty();
    for (Set_Iterator_t s = Set_GetFirstIter(members); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
      // Adding a member may yield a different set, so the result has to be assigned back each
      // time.
      renamed = Set_AddMember(renamed, anon_key(cx, static_cast<node_ptr>(Set_GetMember(members, s))));
    }
    // The old table still points to this set until it is freed after the loop, so nothing may read
    // comp->refinements in between.
    Set_ReleaseSet(members);
    insert_assoc(table, anon_key(cx, id), renamed);
  }
  free_assoc(comp->refinements);
  comp->refinements = table;
}

// Adapts anon_expr to the callback form of the behaviour functions: the component is ignored and
// the context comes in through arg.
node_ptr anon_behaviour_expr(TeldComponent_ptr, node_ptr e, void* arg) {
  return anon_expr(*static_cast<const AnonContext*>(arg), e);
}

void anon_component(const AnonContext& cx, MarvoEnv_ptr env, TeldComponent_ptr comp) {
  NodeMgr_ptr nodes = teld_component_nodes(comp);
  // Sub-component types elsewhere refer to this name and are mapped by the same anonymizer, so the
  // references still agree after renaming.
  if (!anon_is_system_name(env, comp->name)) comp->name = anon_key(cx, comp->name);
  anon_contracts(cx, comp);
  anon_directions(cx, comp);
  anon_operations(cx, comp);
  anon_symbols(cx, comp);
  anon_subs(cx, comp, nodes);
  anon_connections(cx, comp, nodes);
  anon_refinements(cx, comp);
  comp->constraint = anon_expr(cx, comp->constraint);
  if (comp->behaviour != nullptr) {
    // The apply functions take an untyped, non-const argument; the callback casts it back to const
    // and only reads it.
    auto* arg = const_cast<AnonContext*>(&cx);
    TeldComponent_apply_to_init(comp, anon_behaviour_expr, arg);
    TeldComponent_apply_to_trans(comp, anon_behaviour_expr, arg);
    TeldComponent_apply_to_invar(comp, anon_behaviour_expr, arg);
    TeldComponent_apply_to_fairness(comp, anon_behaviour_expr, arg);
  }
}

}  // namespace

TeldSpec_ptr Teld_Anonymize_spec(TeldSpec_ptr spec, NodeAnonymizerBase_ptr anonymizer) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const AnonContext cx{anonymizer, MarvoEnv_get_normalizer(env)};
  // The bookkeeping ports of asynchronous composition are the tool's own
  // names, known by them: anonymised, they would turn into ports of the
  // user's. They keep their names.
  if (TeldAsyncDUZ_is_spec_async(spec)) {
    auto* strings = MarvoEnv_get_string_mgr(env);
    NodeMgr_ptr nodes = node_env_node_mgr(env);
    for (const char* name : {"stutter", "state", "end"}) {
      node_ptr atom =
          NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name)), Nil);
      // The identity mapping has to be in place before a component is visited, since the first
      // visit would give the atom a generated name. An atom the anonymizer already maps is left
      // alone.
      if (!NodeAnonymizerBase_is_id_original(anonymizer, atom)) NodeAnonymizerBase_force_map(anonymizer, atom, atom);
    }
  }
  TeldSpec_ptr copy = TeldSpec_copy(spec);
  hash_ptr components = new_assoc();
  Olist_ptr list = TeldSpec_get_component_list(copy);
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(list)) {
    anon_component(cx, env, comp);
    // The name is read after anon_component, so the key is the new one.
    insert_assoc(components, TeldComponent_get_name(comp), comp);
  }
  // The old map is fetched before the setter replaces it and freed afterwards; the components
  // themselves live on in the new map.
  hash_ptr old = TeldSpec_get_component_assoc(copy);
  TeldSpec_set_component_assoc(copy, components);
  free_assoc(old);
  return copy;
}
