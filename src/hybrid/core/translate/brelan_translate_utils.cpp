// Carrying assignments, symbols, events, synchronisations, hierarchies
// and machines from one environment into another.
#include "hybrid/core/translate/brelan_translate_utils.h"

#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// Nil passes straight through, so callers can port optional parts, such as an absent section or a
// synchronisation without a condition, without testing them first.
node_ptr port(MarvoEnv_ptr src, MarvoEnv_ptr dst, node_ptr n) { return n == Nil ? Nil : E2E_port_node(src, dst, n); }

// Nodes come from the node manager's find, so equal kind and children give the same shared node.
node_ptr find(MarvoEnv_ptr env, int kind, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
}

// TRUE stands for an empty section.
node_ptr or_empty(MarvoEnv_ptr env, node_ptr e) {
  // The test for TRUE is by pointer, so only the expression manager's own TRUE node counts. A
  // formula that is merely equivalent to TRUE is kept as a section.
  return e == Nil || e == ExprMgr_true(MarvoEnv_get_expr_mgr(env)) ? Nil : e;
}

// The opposite of or_empty: an absent section becomes TRUE, the neutral element of a conjunction,
// so the sections can be joined without a case for each missing one.
node_ptr section(MarvoEnv_ptr env, node_ptr e) { return e == Nil ? ExprMgr_true(MarvoEnv_get_expr_mgr(env)) : e; }

}  // namespace

node_ptr brelan_translate_utils_copy_assign(MarvoEnv_ptr env, node_ptr lhs, node_ptr rhs, void*) {
  return find(env, EQDEF, lhs, rhs);
}

// With guard g, next(x) := x + 1 becomes next(x) := g ? x + 1 : x. The guard goes in as it stands,
// unlike lhs and rhs, which the list copy ports beforehand, so it must already be an expression of
// env.
node_ptr brelan_translate_utils_copy_next_assign(MarvoEnv_ptr env, node_ptr lhs, node_ptr rhs, void* data) {
  auto* pair = static_cast<Pair_ptr>(data);
  // The first slot of the pair holds an integer in place of a pointer, so it is compared as a
  // number and not dereferenced.
  if (reinterpret_cast<intptr_t>(Pair_get_first(pair)) != 0) return find(env, EQDEF, lhs, rhs);
  node_ptr guard = static_cast<node_ptr>(Pair_get_second(pair));
  // NEXT is stripped so that the else branch reads the current value. With next(x) left there, the
  // assignment would define next(x) by itself and x would not be held.
  node_ptr var = node_get_type(lhs) == NEXT ? car(lhs) : lhs;
  node_ptr kept = ExprMgr_ite(MarvoEnv_get_expr_mgr(env), guard, rhs, var, MarvoEnv_get_symb_table(env));
  return find(env, EQDEF, lhs, kept);
}

node_ptr brelan_translate_utils_copy_assign_list(MarvoEnv_ptr src, MarvoEnv_ptr dst, node_ptr list,
                                                 BrelanTranslateAssignCopy copy, void* data) {
  node_ptr assigns = Nil;
  // The list holds pairs of a context and its assignments. Only the first pair is read: its cdr is
  // the conjunction the iterator walks.
  if (list != Nil && car(list) != Nil) {
    BrelanExprIter_ptr it = BrelanExprIter_create(cdr(car(list)));
    for (; !BrelanExprIter_is_empty(it); BrelanExprIter_next(it)) {
      node_ptr a = BrelanExprIter_get_expr(it);
      // Conjuncts that are empty or not an EQDEF are dropped, and the loop header still advances
      // the iterator.
      if (a == Nil || node_get_type(a) != EQDEF) continue;
      node_ptr made = copy(dst, port(src, dst, car(a)), port(src, dst, cdr(a)), data);
      // The conjunction grows to the left: a1, a2, a3 end up as AND(AND(a1, a2), a3), in the order
      // of the source.
      assigns = assigns == Nil ? made : find(dst, AND, assigns, made);
    }
    BrelanExprIter_destroy(it);
  }
  // The outer list has one element even when nothing was copied: its context and its assignments
  // are then both Nil. Readers of the result therefore have to accept an empty assignment part.
  return NodeMgr_cons(MarvoEnv_get_node_mgr(dst), NodeMgr_cons(MarvoEnv_get_node_mgr(dst), Nil, assigns), Nil);
}

// Justice is not tested here, because brelan_translate_utils_copy_hierarchy carries it over. The
// name only goes into the message.
void brelan_translate_utils_has_unsup_section(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, const char* name) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  if (FlatHierarchy_get_compassion(hierarchy) != Nil) {
    ErrorMgr_internal_error(errors, "Compassion constraints are not handled in the %s translation!\n", name);
  }
  if (FlatHierarchy_get_preds(hierarchy) != Nil) {
    ErrorMgr_internal_error(errors, "Pred constraints are not handled in the %s translation!\n", name);
  }
  if (FlatHierarchy_get_mirrors(hierarchy) != Nil) {
    ErrorMgr_internal_error(errors, "Mirror constraints are not handled in the %s translation!\n", name);
  }
}

void brelan_translate_utils_map_events(MarvoEnv_ptr src, MarvoEnv_ptr dst, BrelanNetworkAsync_ptr network,
                                       BrelanTranslateMap_ptr map, node_ptr dst_event_symbol) {
  node_ptr event = BrelanNetworkAsync_get_event_symbol(network);
  BrelanNetwork_ptr net = BRELAN_NETWORK(network);
  // Only named processes are visited. The event symbol for the destination is used as given and
  // must belong to dst, while the process name is ported here.
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    node_ptr name = BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(it));
    BrelanTranslateMap_add_symb_bijection(
        map, brelan_utils_get_event_var_from_symbol(src, name, event),
        brelan_utils_get_event_var_from_symbol(dst, port(src, dst, name), dst_event_symbol));
  }
}

void brelan_translate_utils_declare_events(MarvoEnv_ptr src, MarvoEnv_ptr dst, BrelanTranslateMap_ptr map,
                                           Set_t event_vars, node_ptr extra_value) {
  SymbTable_ptr from = MarvoEnv_get_symb_table(src);
  SymbTable_ptr to = MarvoEnv_get_symb_table(dst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dst);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(src);
  SymbLayer_ptr previous = nullptr;
  // Each variable needs its entry in the map before this loop, for instance from
  // brelan_translate_utils_map_events, since its destination name is looked up there and not
  // computed.
  for (Set_Iterator_t it = Set_GetFirstIter(event_vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto var = static_cast<node_ptr>(Set_GetMember(event_vars, it));
    node_ptr target = BrelanTranslateMap_get_dst_symbol(map, var);
    SymbLayer_ptr source_layer = SymbTable_symbol_get_layer(from, var);
    SymbLayer_ptr layer;
    // A symbol without a layer in the source goes to the layer "model". For the others, a run of
    // variables from one layer reuses the layer found for the previous one, which saves the lookup
    // by name.
    if (source_layer == nullptr) {
      layer = brelan_utils_get_or_create_layer(to, "model", SYMB_LAYER_POS_DEFAULT, nullptr);
    } else if (previous != nullptr && std::string(SymbLayer_get_name(previous)) == SymbLayer_get_name(source_layer)) {
      layer = previous;
    } else {
      const char* name = SymbLayer_get_name(source_layer);
      layer = brelan_utils_get_or_create_layer(to, name, SymbLayer_get_insert_policy(source_layer),
                                               SymbTable_get_class_of_layer(from, name));
    }
    previous = layer;
    // A variable gives its enumeration values, and a define gives its body as a list of one. A
    // symbol the source table does not declare leaves the list Nil, so its copy ranges over
    // extra_value alone.
    node_ptr values = Nil;
    if (SymbTable_is_symbol_var(from, var)) {
      values = SymbType_get_enum_type_values(SymbTable_get_var_type(from, var));
    } else if (SymbTable_is_symbol_define(from, var)) {
      values = NodeMgr_find_node(MarvoEnv_get_node_mgr(src), CONS, SymbTable_get_define_body(from, var), Nil);
    } else if (SymbTable_is_symbol_declared(from, var)) {
      error_unreachable_code();
    }
    std::vector<node_ptr> ported;
    for (node_ptr v = values; v != Nil; v = cdr(v)) {
      // Values are normalized in the source environment before they are ported.
      ported.push_back(port(src, dst, MasterNormalizer_normalize_node(normalizer, car(v))));
    }
    // Several event variables share extra_value, so it is declared as a constant for the first one
    // only, in that variable's layer.
    if (!SymbTable_is_symbol_constant(to, extra_value)) SymbLayer_declare_constant(layer, extra_value);
    node_ptr list = Nil;
    // The list is built from its tail, so walking the values backwards keeps their order. With
    // source values a, b and extra value s the domain becomes s, a, b.
    for (auto v = ported.rbegin(); v != ported.rend(); ++v) list = NodeMgr_find_node(nodes, CONS, *v, list);
    list = NodeMgr_find_node(nodes, CONS, extra_value, list);
    SymbLayer_declare_input_var(layer, target, SymbType_create(dst, TAG_ENUM, list));
  }
}

void brelan_translate_utils_copy_symbols(MarvoEnv_ptr src, MarvoEnv_ptr dst, BrelanTranslateMap_ptr map,
                                         Set_t left_out) {
  SymbTable_ptr from = MarvoEnv_get_symb_table(src);
  SymbTable_ptr to = MarvoEnv_get_symb_table(dst);
  // With a shared table there is nothing to copy, but the loop below still runs, so the map is
  // filled in both cases.
  if (from != to) {
    Set_t none = Set_MakeEmpty();
    Set_t copied = E2E_copy_table(from, to, none, left_out);
    Set_ReleaseSet(copied);
    Set_ReleaseSet(none);
  }
  // One porter for the table: the names share their prefixes.
  E2EPorter porter(src, dst);
  SymbTableIter it;
  for (SymbTable_gen_iter(from, &it, STT_ALL); !SymbTable_iter_is_end(from, &it); SymbTable_iter_next(from, &it)) {
    node_ptr s = SymbTable_iter_get_symbol(from, &it);
    // Symbols left out get no entry here. A caller that needs them mapped has to add the pair
    // itself, as brelan_translate_utils_map_events does for event variables.
    if (!Set_IsMember(left_out, s)) BrelanTranslateMap_add_symb_bijection(map, s, porter.port(s));
  }
}

void brelan_translate_utils_copy_sync(MarvoEnv_ptr src, MarvoEnv_ptr dst, BrelanNetworkAsync_ptr source,
                                      BrelanNetworkAsync_ptr destination, bool local_time) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  for (BrelanSyncIter it = BrelanSyncIter_get_first(source, 3); !BrelanSyncIter_is_end(it);
       it = BrelanSyncIter_get_next(it)) {
    node_ptr s = BrelanSyncIter_get_sync(it);
    node_ptr p1 = port(src, dst, brelan_expr_sync_get_p1_name(s));
    node_ptr p2 = port(src, dst, brelan_expr_sync_get_p2_name(s));
    node_ptr condition = port(src, dst, brelan_expr_sync_get_condition(s));
    // A condition may come as a bare pair of expressions. It is turned into their equality, so
    // that it can be conjoined with the clocks below.
    if (condition != Nil && node_get_type(condition) == CONS) {
      condition = ExprMgr_equal(em, car(condition), cdr(condition), nullptr);
    }
    // When each process has its own clock, two of them may meet only at the same local time: with
    // clocks at 5 and 3 the synchronisation is blocked until they agree. The clock names are built
    // from the ported process names, so they belong to dst.
    if (local_time) {
      node_ptr clocks =
          ExprMgr_equal(em, brelan_utils_get_time_var(dst, p1), brelan_utils_get_time_var(dst, p2), nullptr);
      condition = condition == Nil ? clocks : ExprMgr_and(em, condition, clocks);
    }
    node_ptr copy;
    switch (node_get_type(s)) {
      case BRELAN_SYNC:
        copy = brelan_expr_sync(dst, p1, p2, port(src, dst, brelan_expr_strong_sync_get_p1_event(s)),
                                port(src, dst, brelan_expr_strong_sync_get_p2_event(s)), condition);
        break;
      // A weak synchronisation keeps its events and guards in a can-do element, which is taken
      // apart, ported piece by piece and rebuilt in dst. An absent guard stays Nil.
      case BRELAN_WEAK: {
        node_ptr e = brelan_expr_weak_sync_get_can_do(s);
        node_ptr can_do = brelan_expr_can_do_elem(
            dst, port(src, dst, brelan_expr_can_do_get_e1(e)), port(src, dst, brelan_expr_can_do_get_e2(e)),
            port(src, dst, brelan_expr_can_do_get_guard1(e)), port(src, dst, brelan_expr_can_do_get_guard2(e)));
        copy = brelan_expr_weak_sync(dst, p1, p2, can_do, condition);
        break;
      }
      default:
        error_unreachable_code();
    }
    BrelanNetworkAsync_add_sync(destination, copy, false);
  }
}

void brelan_translate_utils_calc_var_cons(FlatHierarchy_ptr hierarchy) {
  // The old associations are cleared before the constraints are computed again, so the sections
  // and assignments must be set on the hierarchy before this call.
  FlatHierarchy_clear_var_expr_associations(hierarchy);
  FlatHierarchy_calculate_vars_constraints(hierarchy);
  // The copied assignments are known to the hierarchy only as a list; the
  // encoders read them through the variable table. A left side already
  // assigned keeps its first assignment.
  node_ptr list = FlatHierarchy_get_assign(hierarchy);
  if (list == Nil || car(list) == Nil) return;
  BrelanExprIter_ptr it = BrelanExprIter_create(cdr(car(list)));
  for (; !BrelanExprIter_is_empty(it); BrelanExprIter_next(it)) {
    node_ptr a = BrelanExprIter_get_expr(it);
    if (a == Nil || node_get_type(a) != EQDEF) continue;
    // The key is the whole left side, so x, init(x) and next(x) count as different assignments.
    if (FlatHierarchy_lookup_assign(hierarchy, car(a)) == Nil) FlatHierarchy_insert_assign(hierarchy, car(a), cdr(a));
  }
  BrelanExprIter_destroy(it);
}

void brelan_translate_utils_copy_justice(MarvoEnv_ptr src, MarvoEnv_ptr dst, FlatHierarchy_ptr source,
                                         FlatHierarchy_ptr destination) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dst);
  node_ptr copied = Nil;
  for (node_ptr l = FlatHierarchy_get_justice(source); l != Nil; l = cdr(l)) {
    // Consing at the front turns j1, j2 into j2, j1, and the final reverse restores the source
    // order.
    copied = NodeMgr_cons(nodes, port(src, dst, car(l)), copied);
  }
  FlatHierarchy_set_justice(destination, reverse(copied));
}

FlatHierarchy_ptr brelan_translate_utils_copy_hierarchy(MarvoEnv_ptr src, MarvoEnv_ptr dst, FlatHierarchy_ptr hierarchy,
                                                        node_ptr name, Set_t process_vars, node_ptr event_symbol,
                                                        node_ptr extra_trans) {
  // The check comes first, before any part of the copy is built.
  brelan_translate_utils_has_unsup_section(src, hierarchy, "ASYNC2SYNC");
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  SymbTable_ptr st = MarvoEnv_get_symb_table(dst);
  node_ptr init = section(dst, port(src, dst, FlatHierarchy_get_init(hierarchy)));
  node_ptr invar = section(dst, port(src, dst, FlatHierarchy_get_invar(hierarchy)));
  node_ptr trans = section(dst, port(src, dst, FlatHierarchy_get_trans(hierarchy)));
  FlatHierarchy_ptr copy = FlatHierarchy_create(st);
  if (name != Nil) {
    node_ptr pname = port(src, dst, name);
    // The event variable is looked up under the ported process name. A step is a stutter exactly
    // when that variable has the stutter value.
    node_ptr stutter = ExprMgr_equal(em, brelan_utils_get_event_var_from_symbol(dst, pname, event_symbol),
                                     brelan_utils_get_stutter_event_value(dst), nullptr);
    // A stutter keeps every variable of the process that has a frame.
    node_ptr frame = ExprMgr_true(em);
    Set_t ported = E2E_port_node_set(src, dst, process_vars);
    for (Set_Iterator_t it = Set_GetFirstIter(ported); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto v = static_cast<node_ptr>(Set_GetMember(ported, it));
      // Variables that need no frame condition are skipped and stay unconstrained by the frame.
      if (brelan_utils_var_needs_fc(st, v)) frame = ExprMgr_and(em, frame, brelan_utils_create_fc(v, Nil, false, st));
    }
    Set_ReleaseSet(ported);
    // The invariant holds from the start and across every move of the
    // process; a stutter step needs none.
    FlatHierarchy_set_init(copy, or_empty(dst, ExprMgr_and(em, init, invar)));
    // With invariant x <= 5 and next(x) = x + 1, a move from x = 5 is impossible, since the
    // invariant would fail on the next value 6. The process can then only stutter, which leaves x
    // at 5. No INVAR section is set on this copy.
    node_ptr moving = ExprMgr_and(em, trans, ExprMgr_and(em, invar, ExprMgr_next(em, invar, st)));
    // The two implications split each step: either the event is a stutter and the frame applies,
    // or it is not and the move constraints apply.
    node_ptr t =
        ExprMgr_and(em, ExprMgr_implies(em, ExprMgr_not(em, stutter), moving), ExprMgr_implies(em, stutter, frame));
    FlatHierarchy_set_trans(copy, or_empty(dst, t));
  } else {
    FlatHierarchy_set_init(copy, or_empty(dst, init));
    FlatHierarchy_set_invar(copy, or_empty(dst, invar));
    // extra_trans is read in this branch only and is not ported, so it must already be an
    // expression of dst.
    node_ptr extra = extra_trans != Nil ? extra_trans : ExprMgr_true(em);
    FlatHierarchy_set_trans(copy, or_empty(dst, ExprMgr_and(em, trans, extra)));
  }
  FlatHierarchy_set_assign(copy, brelan_translate_utils_copy_assign_list(src, dst, FlatHierarchy_get_assign(hierarchy),
                                                                         brelan_translate_utils_copy_assign, nullptr));
  if (FlatHierarchy_get_justice(hierarchy) != Nil) brelan_translate_utils_copy_justice(src, dst, hierarchy, copy);
  Set_t ported = E2E_port_node_set(src, dst, process_vars);
  // process_vars are declared besides what the sections mention, so a variable that no section
  // reads still belongs to the copy.
  brelan_utils_declare_hierarchy_vars(dst, copy, ported);
  Set_ReleaseSet(ported);
  // This comes last because it reads the sections and the assignment list set above. The caller
  // owns the hierarchy returned.
  brelan_translate_utils_calc_var_cons(copy);
  return copy;
}

SexpFsm_ptr brelan_translate_utils_copy_fsm(MarvoEnv_ptr src, MarvoEnv_ptr dst, SexpFsm_ptr fsm, node_ptr name,
                                            Set_t process_vars, node_ptr event_symbol, node_ptr extra_trans) {
  FlatHierarchy_ptr copy = brelan_translate_utils_copy_hierarchy(src, dst, SexpFsm_get_hierarchy(fsm), name,
                                                                 process_vars, event_symbol, extra_trans);
  SexpFsm_ptr result = SexpFsm_create(copy, FlatHierarchy_get_vars(copy));
  // The variable set passed above is obtained from the copy, so the copy has to live until the
  // machine has been created.
  FlatHierarchy_destroy(copy);
  return result;
}
