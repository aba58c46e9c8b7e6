// Extension of nominal hierarchies: renaming of the overridden variables,
// instantiation of the fault modules and the fault-mode predicates.
#include "safety/core/fault_ext/FeExtend.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"
#include "safety/core/fault_ext/FeCommonCause.h"
#include "safety/core/fault_ext/FeGenerate.h"
#include "safety/core/fault_ext/FeUtils.h"

namespace {

std::string extend_printed(MarvoEnv_ptr env, node_ptr n) { return FeUtils_printed(env, n); }

const char* extend_text_of(string_ptr s) { return UStringMgr_get_string_text(s); }

// Within Fe_extend_all_nominal_hrcs this unwinds to the catch of FeError, which drops the
// half-extended copy and prints the text, so every message must say by itself where the library
// and the model disagree.
[[noreturn]] void fit_error(const std::string& what) { throw FeError("Fault extension error: " + what); }

// Whether node declares name in any way a DEFINE or a new variable would
// clash with.
bool declares(MarvoEnv_ptr env, HrcNode_ptr node, node_ptr name) {
  for (int kind : {VAR, FROZENVAR, IVAR, FUN}) {
    if (HrcNode_find_var(node, name, kind) != Nil) return true;
  }
  if (HrcNode_find_define(node, name) != Nil || HrcNode_find_formal_parameter(node, name) != Nil) return true;
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_array_defines_iter(node))) {
    if (sym_names_are_equal(env, car(e), name)) return true;
  }
  // Sub-instances share the name scope of the variables. Because a linked fault module is a child
  // too, a second fault model of the same name on one node is also found here.
  Slist_ptr children = HrcNode_get_child_hrc_nodes(node);
  for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
    if (sym_names_are_equal(env, HrcNode_get_instance_name(static_cast<HrcNode_ptr>(Siter_element(it))), name)) {
      return true;
    }
  }
  return false;
}

// Rebuilds one declaration list with from renamed to to; the cells are
// new, as the node frees the old ones.
template <typename Iter, typename Replace>
void rename_in(MarvoEnv_ptr env, HrcNode_ptr node, Iter iter, Replace replace, node_ptr from, node_ptr to) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  Olist_ptr list = Olist_create();
  for (node_ptr cell : Olist_range<node_ptr>(iter(node))) {
    // Only the name in front of a declaration or assignment changes. The expression in cdr(cell)
    // is reused as it is and goes on using the old name, which for an output of the node itself
    // becomes the DEFINE of the value under faults.
    node_ptr name = sym_names_are_equal(env, car(cell), from) ? to : car(cell);
    Olist_append(list, NodeMgr_new_lined_node(nodes, node_get_type(cell), name, cdr(cell), node_get_lineno(cell)));
  }
  replace(node, list);
}

// Covers the lists whose cells begin with the declared or assigned name. Formal parameters are not
// among them, and Fe_extend_nominal_hrc checks for that afterwards.
void rename_everywhere(MarvoEnv_ptr env, HrcNode_ptr node, node_ptr from, node_ptr to) {
  rename_in(env, node, HrcNode_get_state_variables_iter, HrcNode_replace_state_variables, from, to);
  rename_in(env, node, HrcNode_get_input_variables_iter, HrcNode_replace_input_variables, from, to);
  rename_in(env, node, HrcNode_get_frozen_variables_iter, HrcNode_replace_frozen_variables, from, to);
  rename_in(env, node, HrcNode_get_defines_iter, HrcNode_replace_defines, from, to);
  rename_in(env, node, HrcNode_get_init_assign_exprs_iter, HrcNode_replace_init_assign_exprs, from, to);
  rename_in(env, node, HrcNode_get_invar_assign_exprs_iter, HrcNode_replace_invar_assign_exprs, from, to);
  rename_in(env, node, HrcNode_get_next_assign_exprs_iter, HrcNode_replace_next_assign_exprs, from, to);
}

// Frees the predicates as well as the list, so it is only for lists whose elements have not been
// handed on; after a hand-over Olist_destroy alone is right.
void destroy_preds(Olist_ptr preds) {
  for (FMPredicate_ptr e : Olist_range<FMPredicate_ptr>(preds)) {
    FMPredicate_destroy(e);
  }
  Olist_destroy(preds);
}

}  // namespace

node_ptr Fe_get_FM_instance_name(MarvoEnv_ptr env, FMinfo* fm, FeLibDoc_ptr) {
  const std::string name = extend_text_of(fm->name);
  return name.empty() ? Nil : sym_intern(env, name.c_str());
}

// The steps for one fault model build on each other: rename the outputs, put a DEFINE under each
// old name, generate the fault module, bind its parameters, link it, and give its predicates their
// full path. The module name of the node changes once at the end, however many fault models
// applied.
Olist_ptr Fe_extend_nominal_hrc(MarvoEnv_ptr env, HrcNode_ptr node, UStringMgr_ptr strings, NCinfo* nc, CEinfo* ce,
                                FeLibDoc_ptr doc, Olist_ptr extended) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  Olist_ptr result = Olist_create();
  // Frees the predicates gathered so far when a later fault model throws. It holds the address of
  // result, so setting result to null just before the return turns it off.
  struct ResultGuard {
    Olist_ptr* list;
    ~ResultGuard() {
      if (*list != nullptr) destroy_preds(*list);
    }
  } guard{&result};
  const std::string path = extend_printed(env, HrcNode_get_flattened_instance_name(node));
  bool applied = false;
  for (FMinfo* fm : nc->fault_models) {
    node_ptr k = Fe_get_FM_instance_name(env, fm, doc);
    // A model without patterns applies to every instance. One with patterns needs at least one
    // match on the full instance path, so an empty pattern list with has_patterns set selects
    // nothing.
    if (fm->has_patterns) {
      bool selected = false;
      for (const std::string& p : fm->patterns)
        selected = selected || Fe_portable_fnmatch(p.c_str(), path.c_str(), 0) == 0;
      if (!selected) continue;
    }
    const std::string where = "instance \"" + path + "\", fault model \"" + extend_text_of(fm->name) + "\"";
    // k becomes the name of a sub-instance of this node, and the DEFINEs below reach into it by
    // that name, so it has to exist and be free before anything is renamed for this fault model.
    if (k == Nil || declares(env, node, k)) fit_error(where + ": the instance name is already declared");

    for (OutputInfo* out : fm->outputs) {
      const std::string binds = extend_text_of(out->binds);
      node_ptr r = FeUtils_ustring_to_id_node(env, out->binds);
      if (r == Nil) fit_error(where + ": the output \"" + binds + "\" is not an identifier");
      HrcNode_ptr target = node;
      node_ptr from = r;
      // A dotted output belongs to a sub-instance. For "sub.o" the variable o is renamed inside
      // sub, while the DEFINE "sub.o" is added to this node, where the fault module is
      // instantiated as well.
      if (node_get_type(r) == DOT) {
        target = HrcNode_find_hrc_node_by_instance_name(node, car(r));
        if (target == nullptr) fit_error(where + ": the output \"" + binds + "\" names no sub-instance");
        from = cdr(r);
      }
      node_ptr to = sym_intern(env, (extend_printed(env, from) + "_#nominal").c_str());
      // "#" is allowed in names: the model may already use the new one.
      if (declares(env, target, to)) {
        fit_error(where + ": the name \"" + extend_printed(env, to) + "\" for the nominal " + binds +
                  " is already declared");
      }
      rename_everywhere(env, target, from, to);
      // After the renaming the old name must be free for the new DEFINE. An output that names a
      // formal parameter of the node still finds it here and is refused.
      if (HrcNode_find_define(node, r) != Nil || HrcNode_find_formal_parameter(node, r) != Nil) {
        fit_error(where + ": the output \"" + binds + "\" is declared in a way that cannot be renamed");
      }
      // With fault model FM and output o this gives "FM.o_#fault", the DEFINE that the generated
      // module makes for the output. The prefix must therefore equal the instance name k set
      // further down.
      node_ptr faulty =
          FeUtils_string_to_id_node(env, (std::string(extend_text_of(fm->name)) + "." + binds + "_#fault").c_str());
      HrcNode_add_define(node, Fe_node_hrc_pair(nodes, r, faulty));
    }

    Olist_ptr local = Olist_create();
    HrcNode_ptr module = nullptr;
    try {
      // Generation has to follow the renaming: for an output without a type of its own, the
      // generator looks up the type under the "_#nominal" name.
      module = Fe_generate_FM(env, strings, node, fm, ce, doc, local);
    } catch (...) {
      destroy_preds(local);
      throw;
    }
    // Actual parameters match the formal ones by position. Fe_generate_FM declares outputs, then
    // inputs, then the connected events of this fault model in the order of ce->binds and their
    // entries, so these three loops must keep that same order.
    for (OutputInfo* out : fm->outputs) {
      node_ptr actual = FeUtils_string_to_id_node(env, (std::string(extend_text_of(out->binds)) + "_#nominal").c_str());
      HrcNode_add_actual_parameter(module, Fe_node_hrc_pair(nodes, actual, Nil));
    }
    for (InputInfo* in : fm->inputs) {
      node_ptr value = FeUtils_ustring_to_simp_expr(env, in->value);
      if (value == Nil) {
        // The module is not linked to the node yet, so nothing else would free it or the
        // predicates in local.
        HrcNode_destroy_recur(module);
        destroy_preds(local);
        fit_error(where + ": the input \"" + extend_text_of(in->value) + "\" is not an expression");
      }
      HrcNode_add_actual_parameter(module, Fe_node_hrc_pair(nodes, value, Nil));
    }
    if (ce != nullptr) {
      for (CEbind* b : ce->binds) {
        for (CEentry* e : b->entries) {
          if (e->fault_model != fm->elem) continue;
          HrcNode_add_actual_parameter(module, Fe_node_hrc_pair(nodes, FeUtils_ustring_to_id_node(env, b->binds), Nil));
        }
      }
    }
    HrcNode_set_instance_name(module, k);
    HrcNode_link_nodes(node, module);
    // The generator names predicates relative to its own module. For instance s1, fault model FM
    // and mode stuck, "mode_is_stuck" becomes "s1.FM.mode_is_stuck".
    node_ptr prefix = CompileFlatten_concat_contexts(env, HrcNode_get_flattened_instance_name(node), k);
    for (FMPredicate_ptr p : Olist_range<FMPredicate_ptr>(local)) {
      FMPredicate_set_pred(p, CompileFlatten_concat_contexts(env, prefix, FMPredicate_get_pred(p)));
      Olist_append(result, p);
    }
    // The predicates now belong to result, so only the list itself goes.
    Olist_destroy(local);
    applied = true;
  }
  // A node that no pattern selected keeps its module name and is not reported in extended. For the
  // others Valve becomes "Valve_#Extended", so a later search by module type has to use the new
  // name.
  if (applied) {
    node_ptr name = HrcNode_get_name(node);
    const std::string old_name = name != Nil ? extend_printed(env, name) : "";
    const std::string new_name = old_name + "_#Extended";
    HrcNode_set_name(node, sym_intern(env, new_name.c_str()));
    if (get_verbose_level(MarvoEnv_get_opts_handler(env)) > 1) {
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "FE: Extended Model '%s' renamed to '%s'\n",
                             old_name.c_str(), new_name.c_str());
    }
    if (extended != nullptr) Olist_append(extended, node);
  }
  Olist_ptr done = result;
  result = nullptr;
  return done;
}

HrcNode_ptr Fe_extend_all_nominal_hrcs(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr maps, hash_ptr per_module,
                                       Olist_ptr preds) {
  // A library that does not fit stops half way: the extension works on a
  // copy that is kept only when every instance is extended.
  teld::Owned<HrcNode_destroy_recur> copy(HrcNode_recursive_copy(root));
  Olist_ptr found_preds = Olist_create();
  std::vector<std::pair<string_ptr, Olist_ptr>> found_nodes;
  try {
    for (string_ptr module : Olist_range<string_ptr>(FeMaps_get_ncs(maps))) {
      NCinfo* nc = FeMaps_get_nc_info(maps, extend_text_of(module));
      CEinfo* ce = FeMaps_get_ce_info(maps, extend_text_of(module));
      // The list is recorded before any instance is extended, so the catch below can free it. A
      // module without instances still gets an entry, with an empty list.
      found_nodes.emplace_back(module, Olist_create());
      // The instances are collected before the loop, since extending one changes the module name
      // this search goes by.
      teld::Owned<Olist_destroy> instances(
          HrcNode_find_hrc_nodes_by_mod_type(copy.get(), sym_intern(env, extend_text_of(module))));
      for (HrcNode_ptr e : Olist_range<HrcNode_ptr>(instances.get())) {
        Olist_ptr got = Fe_extend_nominal_hrc(env, e, FeMaps_get_ustring_mgr(maps), nc, ce, FeMaps_get_doc(maps),
                                              found_nodes.back().second);
        Olist_concat(found_preds, got);
        Olist_destroy(got);
      }
    }
  } catch (const FeError& e) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s\n", e.what());
    destroy_preds(found_preds);
    for (auto& [m, l] : found_nodes) Olist_destroy(l);
    return nullptr;
  }
  // From here on no FeError can come, so the caller's lists are touched only now.
  Olist_concat(preds, found_preds);
  Olist_destroy(found_preds);
  for (auto& [module, list] : found_nodes) {
    // Each list ends in one of two ways: the map takes it over when it has no entry for the
    // module, or its nodes are added to the kept list, if there is one, and the list is freed.
    auto* kept = per_module != nullptr ? static_cast<Olist_ptr>(find_assoc(per_module, module)) : nullptr;
    if (per_module != nullptr && kept == nullptr) {
      insert_assoc(per_module, module, list);
      continue;
    }
    if (kept != nullptr) Olist_concat(kept, list);
    Olist_destroy(list);
  }
  return copy.release();
}

Olist_ptr Fe_construct_fault_mode_preds(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr, Olist_ptr preds,
                                        hash_ptr cc_components, hash_ptr cc_modes) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  Olist_ptr result = Olist_create();
  std::vector<std::pair<string_ptr, FeCcComponent*>> involved;
  for (FMPredicate_ptr pred : Olist_range<FMPredicate_ptr>(preds)) {
    // The keys of cc_modes and the predicate of each FeCcInstance are nodes that were printed and
    // read back. The same round trip here makes the lookup and the pointer comparison below meet
    // the same node.
    node_ptr id = FeUtils_string_to_id_node(env, extend_printed(env, FMPredicate_get_pred(pred)).c_str());
    auto* causes = cc_modes != nullptr && id != Nil ? static_cast<Set_t>(find_assoc(cc_modes, id)) : nullptr;
    if (causes == nullptr) {
      Olist_append(result, FMPredicate_copy(pred));
      continue;
    }
    // The mode counts as a fault of its own only when no cause forces it.
    node_ptr forced = ExprMgr_false(exprs);
    Set_Iterator_t si;
    SET_FOREACH(causes, si) {
      auto* c = static_cast<string_ptr>(Set_GetMember(causes, si));
      auto* component = static_cast<FeCcComponent*>(find_assoc(cc_components, c));
      if (component == nullptr) continue;
      bool known = false;
      // Several modes can share a cause. Keeping each cause once, in the order first met, gives it
      // a single predicate at the end.
      for (auto& [name, comp] : involved) known = known || name == c;
      if (!known) involved.emplace_back(c, component);
      for (FeCcInstance* inst : Olist_range<FeCcInstance*>(component->instances)) {
        if (inst->predicate != id) continue;
        forced = ExprMgr_or(exprs, ExprMgr_and(exprs, component->cc, inst->variable), forced);
        break;
      }
    }
    // One atom: with the dots of the path kept it would read back as a
    // dotted name once the model is dumped.
    // Built by appending: GCC 12 warns wrongly about a literal plus a
    // temporary string.
    std::string own_name("_");
    own_name += FeUtils_dots_to_hashes(extend_printed(env, id));
    node_ptr own = sym_intern(env, own_name.c_str());
    // The DEFINE goes into root because the predicate is a full path from there. If the mode is
    // active while a cause forces it, this is false and the cause's own predicate stands for the
    // fault.
    HrcNode_add_define(root,
                       Fe_node_hrc_pair(MarvoEnv_get_node_mgr(env), own,
                                        ExprMgr_and(exprs, FMPredicate_get_pred(pred), ExprMgr_not(exprs, forced))));
    // The new name is set on a copy, so the caller's preds keep the plain mode predicates.
    FMPredicate_ptr copy = FMPredicate_copy(pred);
    FMPredicate_set_pred(copy, own);
    Olist_append(result, copy);
  }
  // Cause predicates follow all mode predicates. A cause that forces none of the modes in preds
  // adds nothing.
  for (auto& [name, component] : involved) {
    Olist_append(result, FMPredicate_create(component->cc, component->info->prob.c_str(), component->cc, nullptr));
  }
  return result;
}
