// Flattening a module-instance tree into a symbol-table layer and a flat
// hierarchy: a depth-first walk from the root, each instance in the
// context of its path.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/hrc/HrcFlattener.h"

#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/hrc/hrcPrefixUtils.h"
#include "checker/core/hrc/hrcSymbTableUtils.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Slist.h"
#include "kit/Owned.h"

// Walks the instance tree and at each node declares its symbols in the layer, merges its
// constraints, assignments and properties into the flat hierarchy, or does both, as the two
// populate flags say. The path of instance names is passed down as the context. A full flattening
// creates the hierarchy first, runs the walk, then adds the layer's variables and hands everything
// to Compile_ProcessHierarchy. The flattener never frees a finished hierarchy, so the caller must
// take it; HrcToFlatHierarchy and HrcToSexpFsm wrap the whole sequence.
struct HrcFlattener_TAG {
  MarvoEnv_ptr env;
  FlatHierarchy_ptr hierarchy = nullptr;
  SymbTable_ptr st;
  SymbLayer_ptr layer;
  HrcNode_ptr root;
  bool populate_model = true;
  bool populate_symbol_table = true;
  bool allow_update = false;
};

namespace {

NodeMgr_ptr hf_nodes(HrcFlattener_ptr self) { return node_env_node_mgr(self->env); }

node_ptr hf_find(HrcFlattener_ptr self, int kind, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(hf_nodes(self), kind, l, r);
}

// The expressions of one list folded into AND(e, s), in list order.
node_ptr fold_and(HrcFlattener_ptr self, Oiter it) {
  node_ptr s = Nil;
  // Each expression goes in front of the chain built so far: e1, e2 give AND(e2, AND(e1, Nil)). An
  // empty list gives Nil.
  for (; !Oiter_is_end(it); it = Oiter_next(it)) s = hf_find(self, AND, static_cast<node_ptr>(Oiter_element(it)), s);
  return s;
}

// The getter and setter select one property section of the hierarchy, so the same code serves LTL,
// CTL, PSL and compute properties. A property node holds its expression in car and its optional
// name in cdr; an unnamed one keeps Nil as its name.
void add_properties(HrcFlattener_ptr self, Oiter it, int kind, node_ptr context, node_ptr (*get)(FlatHierarchy_ptr),
                    void (*set)(FlatHierarchy_ptr, node_ptr)) {
  NodeMgr_ptr nodes = hf_nodes(self);
  node_ptr added = Nil;  // the node's properties, last first
  for (; !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr property = static_cast<node_ptr>(Oiter_element(it));
    node_ptr name = cdr(property);
    node_ptr resolved = Nil;
    if (name != Nil) {
      // The name is resolved in the instance's context, so two instances of one module can carry
      // the same property without a clash. A name the hierarchy refuses is reported as an internal
      // error.
      resolved = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(self->st, name, context));
      if (!FlatHierarchy_add_property_name(self->hierarchy, resolved)) {
        char* text = sprint_node(MarvoEnv_get_wff_printer(self->env), resolved);
        // The text moves into a string so that the C buffer can be freed before the report, which
        // may leave by unwinding.
        const std::string printed = text != nullptr ? text : "";
        MMfree(text);
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(self->env), "Property named %s already declared",
                                printed.c_str());
      }
    }
    node_ptr flat =
        hf_find(self, kind, hrc_prefix_utils_contextualize_expr(self->env, car(property), context), resolved);
    added = NodeMgr_cons(nodes, flat, added);
  }
  set(self->hierarchy, append_ns(nodes, added, get(self->hierarchy)));
  // Only the temporary cells go here; the list just stored in the hierarchy must have cells of its
  // own.
  free_list(nodes, added);
}

void populate_model(HrcFlattener_ptr self, HrcNode_ptr node, node_ptr context) {
  MarvoEnv_ptr env = self->env;
  NodeMgr_ptr nodes = hf_nodes(self);
  FlatHierarchy_ptr fh = self->hierarchy;
  auto in_context = [&](node_ptr e) { return hrc_prefix_utils_contextualize_expr(env, e, context); };

  // The node's chain becomes the left side of a new AND over what earlier nodes gave: after the
  // root and a child a, the section is AND(a's part, AND(root's part, initial value)). A node
  // without expressions still adds a level.
  FlatHierarchy_set_init(fh, hf_find(self, AND, in_context(fold_and(self, HrcNode_get_init_exprs_iter(node))),
                                     FlatHierarchy_get_init(fh)));
  FlatHierarchy_set_invar(fh, hf_find(self, AND, in_context(fold_and(self, HrcNode_get_invar_exprs_iter(node))),
                                      FlatHierarchy_get_invar(fh)));
  FlatHierarchy_set_trans(fh, hf_find(self, AND, in_context(fold_and(self, HrcNode_get_trans_exprs_iter(node))),
                                      FlatHierarchy_get_trans(fh)));
  // Conditions of one instance are conjoined, instances disjoined.
  FlatHierarchy_set_urgent(fh, hf_find(self, OR, in_context(fold_and(self, HrcNode_get_urgent_exprs_iter(node))),
                                       FlatHierarchy_get_urgent(fh)));

  // A compassion entry is wrapped whole in a CONTEXT node, while the justice expressions below are
  // contextualised at once.
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_compassion_exprs_iter(node))) {
    FlatHierarchy_set_compassion(
        fh, NodeMgr_cons(nodes, hf_find(self, CONTEXT, context, e), FlatHierarchy_get_compassion(fh)));
  }
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_justice_exprs_iter(node))) {
    FlatHierarchy_set_justice(fh, NodeMgr_cons(nodes, in_context(e), FlatHierarchy_get_justice(fh)));
  }

  node_ptr assigns = Nil;
  auto fold_assigns = [&](Oiter it, int target_kind) {
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr a = static_cast<node_ptr>(Oiter_element(it));
      // Kind 0 marks a plain assignment, whose target stays the bare variable. Otherwise the
      // target is wrapped, so a next assignment of e to x becomes EQDEF(NEXT(x), e).
      node_ptr target = target_kind == 0 ? car(a) : hf_find(self, target_kind, car(a), Nil);
      assigns = hf_find(self, AND, hf_find(self, EQDEF, target, cdr(a)), assigns);
    }
  };
  fold_assigns(HrcNode_get_init_assign_exprs_iter(node), SMALLINIT);
  fold_assigns(HrcNode_get_next_assign_exprs_iter(node), NEXT);
  fold_assigns(HrcNode_get_invar_assign_exprs_iter(node), 0);
  fold_assigns(HrcNode_get_urgent_assign_exprs_iter(node), URGENT);
  if (assigns != Nil) {
    // The hierarchy has a single process, whose cdr holds the assignments. The cell is changed in
    // place, with this node's assignments in front of those from earlier nodes.
    node_ptr process = car(FlatHierarchy_get_assign(fh));
    setcdr(process, hf_find(self, AND, in_context(assigns), cdr(process)));
  }

  add_properties(self, HrcNode_get_ltl_properties_iter(node), LTLSPEC, context, FlatHierarchy_get_ltlspec,
                 FlatHierarchy_set_ltlspec);
  add_properties(self, HrcNode_get_ctl_properties_iter(node), SPEC, context, FlatHierarchy_get_spec,
                 FlatHierarchy_set_spec);
  add_properties(self, HrcNode_get_psl_properties_iter(node), PSLSPEC, context, FlatHierarchy_get_pslspec,
                 FlatHierarchy_set_pslspec);
  add_properties(self, HrcNode_get_compute_properties_iter(node), COMPUTE, context, FlatHierarchy_get_compute,
                 FlatHierarchy_set_compute);
}

void flatten_recur(HrcFlattener_ptr self, HrcNode_ptr node, node_ptr context) {
  // Symbols come first because add_properties resolves names against the table during the same
  // visit.
  if (self->populate_symbol_table) {
    hrc_symb_table_utils_populate_symb_table(self->st, self->layer, node, context, self->allow_update);
  }
  if (self->populate_model) populate_model(self, node, context);
  Slist_ptr children = HrcNode_get_child_hrc_nodes(node);
  for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
    HrcNode_ptr child = static_cast<HrcNode_ptr>(Siter_element(it));
    // A child b met in context a is walked in context a.b; the root starts from Nil.
    flatten_recur(self, child, hrc_prefix_utils_concat_context(self->env, context, HrcNode_get_instance_name(child)));
  }
}

}  // namespace

HrcFlattener_ptr HrcFlattener_create(MarvoEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st, SymbLayer_ptr layer) {
  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SymbTable_layer_add_to_class(st, "model", "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
  }
  HrcFlattener_ptr self = new HrcFlattener_TAG{};
  self->env = env;
  self->st = st;
  self->layer = layer;
  self->root = root;
  return self;
}

void HrcFlattener_destroy(HrcFlattener_ptr self) { delete self; }

void HrcFlattener_populate_symbol_table(HrcFlattener_ptr self) {
  // No hierarchy is needed with this flag off; it stays off until HrcFlattener_flatten_hierarchy
  // turns it on again.
  self->populate_model = false;
  self->populate_symbol_table = true;
  flatten_recur(self, self->root, Nil);
}

void HrcFlattener_flatten_hierarchy(HrcFlattener_ptr self) {
  // This walk declares the symbols as well, so after HrcFlattener_populate_symbol_table it meets
  // them a second time; HrcFlattener_allow_symb_table_update makes it skip them. Flattening again
  // replaces the stored pointer without freeing the earlier hierarchy, which belongs to the
  // caller.
  self->populate_model = true;
  self->hierarchy = FlatHierarchy_create(self->st);
  // A report that leaves the walk takes the new, partial hierarchy along:
  // no caller has taken it yet, so nobody else could free it.
  struct Partial {
    HrcFlattener_ptr f;
    bool done = false;
    ~Partial() {
      if (done) return;
      FlatHierarchy_destroy(f->hierarchy);
      f->hierarchy = nullptr;
    }
  } partial{self};
  NodeMgr_ptr nodes = hf_nodes(self);
  // One process, without a name, with no assignments yet.
  FlatHierarchy_set_assign(self->hierarchy, NodeMgr_cons(nodes, NodeMgr_cons(nodes, Nil, Nil), Nil));
  flatten_recur(self, self->root, Nil);
  SymbLayerIter it;
  // The variables are read back from the layer, not from the tree, so those a caller's layer held
  // before the walk are added too.
  for (SymbLayer_gen_iter(self->layer, &it, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR);
       !SymbLayer_iter_is_end(self->layer, &it); SymbLayer_iter_next(self->layer, &it)) {
    FlatHierarchy_add_var(self->hierarchy, SymbLayer_iter_get_symbol(self->layer, &it));
  }
  Compile_ProcessHierarchy(self->env, self->st, self->layer, self->hierarchy, Nil, true, true);
  // Set last, so that a report from Compile_ProcessHierarchy also frees the hierarchy.
  partial.done = true;
}

FlatHierarchy_ptr HrcFlattener_get_flat_hierarchy(HrcFlattener_ptr self) { return self->hierarchy; }
SymbTable_ptr HrcFlattener_get_symbol_table(HrcFlattener_ptr self) { return self->st; }
SymbLayer_ptr HrcFlattener_get_symbol_layer(HrcFlattener_ptr self) { return self->layer; }
void HrcFlattener_allow_symb_table_update(HrcFlattener_ptr self) { self->allow_update = true; }

void HrcFlattener_write_flatten_model(HrcFlattener_ptr self, std::FILE* out) {
  const std::vector<std::string>* names = SymbTable_get_class_layer_names(self->st, nullptr);
  // The entries point into the strings of names, so they hold only while that vector is unchanged.
  // A null pointer closes the array.
  std::vector<const char*> layers;
  if (names != nullptr) {
    for (const std::string& name : *names) layers.push_back(name.c_str());
  }
  layers.push_back(nullptr);
  Compile_WriteFlattenModel(self->env, out, self->st, layers.data(), "MODULE main", self->hierarchy, true);
}

FlatHierarchy_ptr HrcToFlatHierarchy(MarvoEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st, SymbLayer_ptr layer) {
  HrcFlattener_ptr flattener = HrcFlattener_create(env, root, st, layer);
  // Frees the flattener on return and on a report alike; the finished hierarchy survives it.
  teld::Owned<HrcFlattener_destroy> release(flattener);
  HrcFlattener_flatten_hierarchy(flattener);
  return HrcFlattener_get_flat_hierarchy(flattener);
}

SexpFsm_ptr HrcToSexpFsm(MarvoEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st, SymbLayer_ptr layer) {
  teld::Owned<FlatHierarchy_destroy> flat(HrcToFlatHierarchy(env, root, st, layer));
  // The machine copies the hierarchy and the set, so the flat hierarchy goes.
  return SexpFsm_create(flat.get(), FlatHierarchy_get_vars(flat.get()));
}
