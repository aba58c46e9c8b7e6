// Component symbol tables, the merge of component layers and their export
// into hierarchy nodes.
#include "tool/core/utils/TeldSymbTable.h"

#include <unordered_map>
#include <unordered_set>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/node/node_env.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/time/TimedSymbTable.h"
#include "extension/core/walkers/Transcendental.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/walkers/TeldWalkers.h"

namespace {

// The type checker's master keeps a walker it accepts. One it refuses has no other owner, so it is
// destroyed here, and the caller must not touch the walker after the call in either case.
void teld_st_register(SymbTable_ptr st, NodeWalker_ptr walker) {
  if (!MasterNodeWalker_register_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)), walker)) {
    NodeWalker_destroy(walker);
  }
}

// Writes the symbol to the error stream and leaves through the error manager with status 1.
// Callers rely on it not returning: once teld_st_merge_symbol has passed its kind check, a
// variable that is neither state nor frozen can only be an input.
[[noreturn]] void teld_st_not_handled(MarvoEnv_ptr env, node_ptr symbol) {
  auto* streams = MarvoEnv_get_stream_mgr(env);
  OStream_nprintf(StreamMgr_get_error_ostream(streams), MarvoEnv_get_wff_printer(env), "%s: Symbol %N not handled.\n",
                  "Teld_merge_symb_tables", symbol);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// Enumeration values of a merged variable become constants of the target
// layer, once per destination table; those of a large range do not, as its
// declaration declares none.
void teld_st_declare_enum_values(SymbTable_ptr dst, SymbTable_ptr src, SymbLayer_ptr target, SymbType_ptr type) {
  // Returning before the walk leaves the values of a large range out of the constants.
  // TeldSymbTable_add_symbols_to_hrc makes up for it by asking the type for them.
  if (SymbType_is_large_range(type)) return;
  NodeMgr_ptr nodes = node_env_node_mgr(SymbTable_get_environment(src));
  for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
    node_ptr value = car(l);
    // A dotted value is resolved in the source table without a context, any other is looked up as
    // a node of the manager. Both give the node under which the constant is declared, so the tests
    // below compare the same name that a previous variable declared.
    value =
        node_get_type(value) == DOT ? TeldSymbTable_resolve_symbol(src, value, Nil) : NodeMgr_find_atom(nodes, value);
    // Two variables of type {red, green} bring the same values. The second time the destination
    // already knows red, and declaring it again is skipped. The values carry no instance context,
    // so this also holds across merges under different contexts.
    if (SymbLayer_can_declare_constant(target, value) && !SymbTable_is_symbol_declared(dst, value)) {
      SymbLayer_declare_constant(target, value);
    }
  }
}

// Names of one source put in one context, each prefix made once: the
// symbols of a deep hierarchy share their leading instances, and putting
// the context in front of the innermost one rebuilds the whole name.
class ContextNames {
 public:
  // The cached names are valid for this one context only, so a merge under another context needs
  // its own object.
  ContextNames(MarvoEnv_ptr env, node_ptr context) : nodes_(MarvoEnv_get_node_mgr(env)), context_(context) {}

  // The name in the context, as TeldNode_concat_contexts_without_normalization makes it.
  node_ptr of(node_ptr name) {
    // An empty name stands for the top of the source, which becomes the context itself. Defines,
    // parameters and functions declared at the top get their new context this way.
    if (name == Nil) return context_;
    auto known = made_.find(name);
    if (known != made_.end()) return known->second;
    const int kind = node_get_type(name);
    node_ptr result = Nil;
    // This is the innermost instance, where the empty context is replaced. With context c, the
    // name DOT(DOT(Nil, a), b) first recurses on DOT(Nil, a), which gives DOT(c, a), and the outer
    // level then gives DOT(DOT(c, a), b).
    if (kind == DOT && car(name) == Nil) {
      result = NodeMgr_find_node(nodes_, DOT, context_, cdr(name));
    } else if (kind == ATOM || kind == NUMBER) {
      // A bare name x has no context to replace, so it is wrapped and becomes DOT(c, x).
      result = NodeMgr_find_node(nodes_, DOT, context_, name);
    } else {
      // Only the left side is rewritten, and the kind and the right side are kept. An indexed name
      // therefore has its base put in the context while its index stays as it was. The recursion
      // goes as deep as the name is nested, less what the cache already holds.
      result = NodeMgr_find_node(nodes_, kind, of(car(name)), cdr(name));
    }
    // Stored after the recursive call, which may itself have grown the map. The iterator from the
    // lookup above is not used again, so a rehash does no harm.
    made_.emplace(name, result);
    return result;
  }

 private:
  NodeMgr_ptr nodes_;
  node_ptr context_;                             // the context put in front
  std::unordered_map<node_ptr, node_ptr> made_;  // name -> the name in the context
};

// Tests the kind of sym in the source and declares its counterpart in target. The branches differ
// in what gets the context: constants keep their name, variables, arrays and defines take the
// prefixed name, and parameters and functions are named from their own prefixed context. With
// only_if_free a name that target cannot declare is passed over.
void teld_st_merge_symbol(SymbTable_ptr dst, SymbTable_ptr src, SymbLayer_ptr target, ContextNames& in_context,
                          node_ptr sym, bool only_if_free) {
  MarvoEnv_ptr env = SymbTable_get_environment(src);
  node_ptr name = in_context.of(sym);
  if (SymbTable_is_symbol_var(src, sym)) {
    SymbType_ptr type = SymbTable_get_var_type(src, sym);
    // The values are declared before the variable that uses them, and also when the variable
    // itself is then skipped as already taken.
    if (SymbType_is_enum(type)) teld_st_declare_enum_values(dst, src, target, type);
    const bool state = SymbTable_is_symbol_state_var(src, sym);
    const bool frozen = SymbTable_is_symbol_frozen_var(src, sym);
    const bool input = SymbTable_is_symbol_input_var(src, sym);
    if (!state && !frozen && !input) teld_st_not_handled(env, name);
    if (!only_if_free || SymbLayer_can_declare_var(target, name)) {
      // The source keeps its own type and the target gets a copy. The copy is made only once the
      // declaration is certain, so this branch has nothing to destroy when the name is taken.
      SymbType_ptr copied = SymbType_copy(type);
      if (state) {
        SymbLayer_declare_state_var(target, name, copied);
      } else if (frozen) {
        SymbLayer_declare_frozen_var(target, name, copied);
      } else {
        SymbLayer_declare_input_var(target, name, copied);
      }
    }
    // The mark follows the variable even when the name was already there.
    if (SymbTable_is_var_non_continuous(src, sym)) SymbTable_mark_var_as_non_continuous(dst, name);
  } else if (SymbTable_is_symbol_constant(src, sym)) {
    // A constant is never put in the context: red means the same value in each instance. A
    // repeated one is skipped whatever only_if_free says.
    if (SymbLayer_can_declare_constant(target, sym) && !SymbTable_is_symbol_declared(dst, sym)) {
      SymbLayer_declare_constant(target, sym);
    }
  } else if (SymbTable_is_symbol_variable_array(src, sym)) {
    SymbType_ptr copied = SymbType_copy(SymbTable_get_variable_array_type(src, sym));
    if (SymbTable_is_var_non_continuous(src, sym)) SymbTable_mark_var_as_non_continuous(dst, name);
    if (!only_if_free || SymbLayer_can_declare_variable_array(target, name)) {
      SymbLayer_declare_variable_array(target, name, copied);
      // The folded element kind is a property of the source array that the declaration does not
      // carry over. It is set on the destination under the new name, once that name exists there.
      const SymbTableType folded = SymbTable_get_folded_element_kind(src, sym);
      if (folded != STT_NONE) SymbTable_fold_variable_array(dst, name, folded);
    } else {
      // The type was copied before the test, so the copy still belongs to this function when
      // nothing is declared.
      SymbType_destroy(copied);
    }
  } else if (SymbTable_is_symbol_array_define(src, sym)) {
    // The body is fetched before the flattening information of the symbol is removed. The removal
    // happens even if the declaration is then skipped.
    node_ptr body = SymbTable_get_array_define_flatten_body(src, sym);
    Flatten_remove_symbol_info(env, sym);
    if (!only_if_free || SymbLayer_can_declare_array_define(target, name)) {
      SymbLayer_declare_array_define(target, name, Nil, body);
    }
  } else if (SymbTable_is_symbol_define(src, sym)) {
    node_ptr body = SymbTable_get_define_body(src, sym);
    // The body is handed over unchanged and only its context moves. For a define a.d with context
    // a, merged under c, the new name is c.a.d and the context c.a, against which the names in the
    // body are then read.
    node_ptr define_context = SymbTable_get_define_context(src, sym);
    Flatten_remove_symbol_info(env, sym);
    if (!only_if_free || SymbLayer_can_declare_define(target, name)) {
      SymbLayer_declare_define(target, name, in_context.of(define_context), body);
    }
  } else if (SymbTable_is_symbol_parameter(src, sym)) {
    node_ptr actual = SymbTable_get_actual_parameter(src, sym);
    // The actual parameter stays as written and is passed with its prefixed context. The formal
    // name is built from that same context, so the two cannot drift apart.
    node_ptr param_context = in_context.of(SymbTable_get_actual_parameter_context(src, sym));
    node_ptr param_name = TeldNode_concat_contexts_without_normalization(env, param_context, sym);
    if (!only_if_free || SymbLayer_can_declare_parameter(target, param_name)) {
      SymbLayer_declare_parameter(target, param_name, param_context, actual);
    }
  } else if (SymbTable_is_symbol_function(src, sym)) {
    node_ptr function_context = in_context.of(SymbTable_get_function_context(src, sym));
    node_ptr function_name = TeldNode_concat_contexts_without_normalization(env, function_context, sym);
    SymbType_ptr copied = SymbType_copy(SymbTable_get_function_type(src, sym));
    if (!only_if_free || SymbLayer_can_declare_function(target, function_name)) {
      SymbLayer_declare_function(target, function_name, function_context, copied);
    } else {
      // As with arrays, the copied type has no owner when the function is not declared.
      SymbType_destroy(copied);
    }
  } else {
    teld_st_not_handled(env, sym);
  }
}

}  // namespace

SymbTable_ptr TeldSymbTable_create(MarvoEnv_ptr env) {
  SymbTable_ptr st = TimedSymbTable_create(env);
  // Each table gets walkers of its own, since teld_st_register hands them over to the type checker
  // of this table.
  teld_st_register(st, NODE_WALKER(CheckerTeld_create(env)));
  teld_st_register(st, NODE_WALKER(CheckerBrelanHreltl_create(env)));
  teld_st_register(st, NODE_WALKER(TranscendentalChecker_create(env)));
  return st;
}

void TeldSymbTable_destroy(SymbTable_ptr self) { SymbTable_destroy(self); }

node_ptr TeldSymbTable_resolve_symbol(SymbTable_ptr self, node_ptr name, node_ptr context) {
  return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(self, name, context));
}

void TeldSymbTable_add_symbols_to_hrc(SymbTable_ptr self, const char* layer_name, HrcNode_ptr node) {
  MarvoEnv_ptr env = SymbTable_get_environment(self);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  SymbLayer_ptr layer = SymbTable_get_layer(self, layer_name);
  // The hierarchy lists the values of every range among its constants; a
  // large range declared none in the table: they are asked of its type
  // here, each constant listed once.
  std::unordered_set<node_ptr> constants;
  // Constants arrive both as symbols of the layer and as values of large ranges, in any order. The
  // set lets the first one through: if two ranges both hold 3, the node gets 3 once.
  auto add_constant = [&](node_ptr atom) {
    if (constants.insert(atom).second) HrcNode_add_constants(node, NodeMgr_cons(nodes, atom, Nil));
  };
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_ALL); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    node_ptr sym = SymbLayer_iter_get_symbol(layer, &iter);
    node_ptr atom = Teld_get_atom_from_symbol(sym);
    // Numbers, constants of ranges, have no atom: they are their own name.
    if (atom == Nil) atom = sym;
    // Done before the kind is sorted out below, so it covers state, input and frozen variables
    // alike. The type may be asked for only after the first test has shown that the symbol is a
    // variable.
    if (SymbTable_is_symbol_var(self, sym) && SymbType_is_large_range(SymbTable_get_var_type(self, sym))) {
      for (node_ptr l = SymbType_get_enum_type_values(SymbTable_get_var_type(self, sym)); l != Nil; l = cdr(l)) {
        add_constant(car(l));
      }
    }
    if (SymbTable_is_symbol_state_var(self, sym)) {
      // A variable enters the node as a pair of its atom and its type turned into a node. The
      // input and frozen branches build the same pair and differ only in the list they add it to.
      HrcNode_add_state_variable(node,
                                 NodeMgr_cons(nodes, atom, SymbType_to_node(SymbTable_get_var_type(self, sym), nodes)));
    } else if (SymbTable_is_symbol_input_var(self, sym)) {
      HrcNode_add_input_variable(node,
                                 NodeMgr_cons(nodes, atom, SymbType_to_node(SymbTable_get_var_type(self, sym), nodes)));
    } else if (SymbTable_is_symbol_frozen_var(self, sym)) {
      HrcNode_add_frozen_variable(
          node, NodeMgr_cons(nodes, atom, SymbType_to_node(SymbTable_get_var_type(self, sym), nodes)));
    } else if (SymbTable_is_symbol_define(self, sym)) {
      // The body loses its empty contexts so that its names match the bare atoms under which the
      // symbols are listed.
      HrcNode_add_define(
          node,
          NodeMgr_cons(nodes, atom, TeldNode_remove_nil_context_from_expr(env, SymbTable_get_define_body(self, sym))));
    } else if (SymbTable_is_symbol_constant(self, sym)) {
      add_constant(atom);
    } else {
      // Arrays, parameters, functions and array defines end here, so a layer holding any of them
      // must not be exported.
      error_unreachable_code();
    }
  }
}

int Teld_merge_symb_tables(SymbTable_ptr destination, SymbTable_ptr source, Olist_ptr layers,
                           SymbLayer_ptr destination_layer, node_ptr context, Set_t excluded, bool only_if_free) {
  // One object serves all the layers, so a prefix built for one layer is reused in the next.
  ContextNames in_context(SymbTable_get_environment(source), context);
  for (SymbLayer_ptr layer : Olist_range<SymbLayer_ptr>(layers)) {
    // Chosen anew for each layer. With a given destination_layer all symbols gather in it,
    // otherwise each source layer gets its own counterpart.
    SymbLayer_ptr target = destination_layer;
    if (target == nullptr) {
      const char* name = SymbLayer_get_name(layer);
      // The new layer takes over the insert policy, and below also the class if the source layer
      // belongs to one. A layer without a class is left without one.
      target = SymbTable_create_layer(destination, name, SymbLayer_get_insert_policy(layer));
      const char* class_name = SymbTable_get_class_of_layer(source, name);
      if (class_name != nullptr) {
        SymbTable_layer_add_to_class(destination, name, class_name);
      }
    }
    // The symbols are taken first: declaring into the target must not
    // disturb the walk when source and destination are one table.
    SymbLayerIter iter;
    SymbLayer_gen_iter(layer, &iter, STT_ALL);
    NodeList_ptr symbols = SymbLayer_iter_to_list(layer, iter);
    for (ListIter l = NodeList_get_first_iter(symbols); !ListIter_is_end(l); l = ListIter_get_next(l)) {
      node_ptr sym = static_cast<node_ptr>(NodeList_get_elem_at(symbols, l));
      // Membership is tested on the source name, before the context is added, so excluded must
      // hold names as the source table has them.
      if (excluded != nullptr && Set_IsMember(excluded, sym)) continue;
      teld_st_merge_symbol(destination, source, target, in_context, sym, only_if_free);
    }
    NodeList_destroy(symbols);
  }
  // Zero is the only result. An unsupported symbol does not return here but ends in
  // teld_st_not_handled.
  return 0;
}

FlatHierarchy_ptr qct_create_flat_hierarchy_with_language(MarvoEnv_ptr, SymbTable_ptr table) {
  FlatHierarchy_ptr fh = FlatHierarchy_create(table);
  SymbTableIter iter;
  for (SymbTable_gen_iter(table, &iter, STT_VAR); !SymbTable_iter_is_end(table, &iter);
       SymbTable_iter_next(table, &iter)) {
    // Only variables are entered. Constraints and specifications are not filled in here, and a
    // table without variables gives a hierarchy to which nothing was added.
    FlatHierarchy_add_var(fh, SymbTable_iter_get_symbol(table, &iter));
  }
  return fh;
}
