// Asynchronous rewriting of module hierarchies: stutter variables, frame
// conditions, run variables of the truncated semantics and the behaviour
// rewriting of the modules of sub-components of asynchronous components.
#include "kit/Owned.h"
#include "tool/core/translate/TeldAsyncDUZ.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/wff.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

MarvoEnv_ptr ad_env(TeldSpec_ptr spec) { return TeldSpec_get_environment(spec); }
NodeMgr_ptr ad_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }
bool ad_option(MarvoEnv_ptr env, const char* name) {
  return OptsHandler_get_bool_option_value(MarvoEnv_get_opts_handler(env), name);
}
// Symbols are compared by pointer throughout, so names pass through here first: x read with an
// empty context and plain x must end up as one node.
node_ptr ad_clean(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), TeldNode_remove_nil_context_from_expr(env, n));
}
node_ptr ad_atom(MarvoEnv_ptr env, const char* text) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(ad_nodes(env), ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
}
node_ptr ad_bool(MarvoEnv_ptr env) { return NodeMgr_find_node(ad_nodes(env), BOOLEAN, Nil, Nil); }

// Returns a snapshot, so the caller may unlink or destroy the children while it walks the vector.
// The order is that of the module's own list.
std::vector<HrcNode_ptr> ad_children(HrcNode_ptr module) {
  std::vector<HrcNode_ptr> out;
  Slist_ptr children = HrcNode_get_child_hrc_nodes(module);
  for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
    out.push_back(static_cast<HrcNode_ptr>(Siter_element(it)));
  }
  return out;
}

// Copies the elements out before the walk starts, so that the loops below may add expressions and
// variables to the module they are reading.
std::vector<node_ptr> ad_list(Oiter it) {
  std::vector<node_ptr> out;
  for (; !Oiter_is_end(it); it = Oiter_next(it)) out.push_back(static_cast<node_ptr>(Oiter_element(it)));
  return out;
}

// These names follow the schedule and not the module's data, so freezing them during a stutter
// would contradict the equations that define them.
bool ad_is_bookkeeping(MarvoEnv_ptr env, node_ptr name) {
  node_ptr n = ad_clean(env, name);
  return n == ad_atom(env, "stutter") || n == ad_atom(env, "state") || n == ad_atom(env, "end");
}

// A fresh name of comp's symbol table from base.
node_ptr ad_fresh(TeldComponent_ptr comp, const char* base) {
  return SymbTable_get_fresh_symbol_name(TeldComponent_get_symb_table(comp), base);
}

// ---- Asynchrony below a component --------------------------------------------------

bool ad_is_async(TeldSpec_ptr spec, TeldComponent_ptr comp, std::map<node_ptr, int>& memo) {
  // Depth-first search for an asynchronous composite. In memo 1 stands for asynchronous and -1 for
  // a component whose whole subtree was searched without finding one, so a type used by many
  // instances is searched once. The component hierarchy must be acyclic, since a component gets
  // its -1 only after its subs are done.
  node_ptr name = TeldComponent_get_name(comp);
  if (TeldComponent_is_async(comp)) {
    memo[name] = 1;
    return true;
  }
  for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, TeldComponent_get_sub_type_name(comp, car(element)));
    if (type == nullptr) continue;
    auto hit = memo.find(TeldComponent_get_name(type));
    if (hit != memo.end()) {
      if (hit->second == 1) return true;
      continue;
    }
    // A hit ends the search at all levels at once, so the composites on the way up need no memo
    // entry.
    if (ad_is_async(spec, type, memo)) return true;
  }
  memo[name] = -1;
  return false;
}

// ---- Frame condition and run variables --------------------------------------------

// TRANS s -> f: while the module stutters its state keeps its value, its
// boolean inputs and its event parameters are false.
void ad_frame(TeldComponent_ptr comp, HrcNode_ptr q, node_ptr s, node_ptr init, node_ptr yinit) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = ad_nodes(env);
  node_ptr f = Wff_make_truth(nodes);
  for (node_ptr decl : ad_list(HrcNode_get_state_variables_iter(q))) {
    node_ptr v = car(decl);
    // The first-move pair has its own equations. With s = 1, 0 the init variable must go from 0 to
    // 1; a frame next(init) = init at the first step would forbid the module's first move.
    if (init != Nil && (v == init || v == yinit)) continue;
    if (ad_is_bookkeeping(env, v)) continue;
    f = Wff_make_and(nodes, f, NodeMgr_find_node(nodes, EQUAL, Wff_make_next(nodes, v), v));
  }
  for (node_ptr decl : ad_list(HrcNode_get_input_variables_iter(q))) {
    node_ptr v = car(decl);
    // Inputs get no next(); a boolean one is forced to false instead, and an input of another type
    // stays free during a stutter. Without the bookkeeping test the stutter input itself would
    // give s -> !stutter, and the module could never stutter.
    if (cdr(decl) == Nil || node_get_type(cdr(decl)) != BOOLEAN || ad_is_bookkeeping(env, v)) continue;
    f = Wff_make_and(nodes, f, Wff_make_not(nodes, v));
  }
  for (node_ptr decl : ad_list(HrcNode_get_formal_parameters_iter(q))) {
    node_ptr v = car(decl);
    // Here stutter is the variable handed down by the parent module. Forcing it to false under s
    // would rule out stuttering, just as for the input above.
    if (ad_clean(env, v) == ad_atom(env, "stutter")) continue;
    if (!TeldComponent_is_symbol_declared(comp, v) || !TeldEvent_is_symbol_event(comp, v)) continue;
    f = Wff_make_and(nodes, f, Wff_make_not(nodes, v));
  }
  // With nothing to freeze f is still true, and the constraint is harmless.
  HrcNode_add_trans_expr(q, Wff_make_implies(nodes, s, f));
}

// The truncated semantics' run variables: end holds from the last move on,
// state while the run goes on.
void ad_run_vars(TeldComponent_ptr comp, HrcNode_ptr q, node_ptr s) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = ad_nodes(env);
  node_ptr end = ad_atom(env, "end");
  node_ptr state = ad_atom(env, "state");
  node_ptr z = ad_fresh(comp, "__zrun");
  // end requires a stutter now and end again in the next step, so once true it stays true and the
  // module never moves again. The equation alone also lets end stay false through an endless
  // stutter; the justice condition that ad_apply adds excludes that.
  HrcNode_add_trans_expr(q, Wff_make_iff(nodes, end, Wff_make_and(nodes, Wff_make_next(nodes, end), s)));
  // z marks the first step and the steps right after a move. Because it starts true, a run that
  // never moves still has state true in its first step.
  HrcNode_add_init_expr(q, z);
  HrcNode_add_trans_expr(q, Wff_make_iff(nodes, Wff_make_next(nodes, z), Wff_make_not(nodes, s)));
  // Example: for s = 0, 1, 1, 1, ... end is 0, 1, 1, 1, z is 1, 1, 0, 0 and state is 1, 1, 0, 0.
  // The run thus includes the step reached by the last move. A stutter that is followed by another
  // move has end false, and so state false.
  HrcNode_add_trans_expr(
      q, Wff_make_iff(nodes, state, Wff_make_or(nodes, Wff_make_not(nodes, s), Wff_make_and(nodes, end, z))));
  HrcNode_add_state_variable(q, NodeMgr_cons(nodes, z, ad_bool(env)));
}

// ---- Behaviours -----------------------------------------------------------------------

typedef std::set<node_ptr> AdKnown;

// An expression without symbols counts as known, so a constant INIT or INVAR is left as it is. The
// names in known must be in clean form.
bool ad_all_known(MarvoEnv_ptr env, node_ptr e, const AdKnown& known) {
  Set_t symbols = TeldNode_get_symbols_in_expr(e, Set_MakeEmpty());
  bool all = true;
  for (Set_Iterator_t it = Set_GetFirstIter(symbols); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    if (known.count(ad_clean(env, static_cast<node_ptr>(Set_GetMember(symbols, it)))) == 0) all = false;
  }
  Set_ReleaseSet(symbols);
  return all;
}

// The symbols that occur under next() in e and are not known; defines whose
// body has such an occurrence count as such symbols too.
void ad_next_symbols(MarvoEnv_ptr env, HrcNode_ptr n, node_ptr e, bool under_next, const AdKnown& known,
                     std::vector<node_ptr>* out) {
  if (e == Nil || node_is_leaf(e)) return;
  const int kind = node_get_type(e);
  // A dotted or indexed name is one symbol, so the walk stops here and does not look at its parts.
  // Example: with a.x known, next(a.x) = b.y & next(b.z) yields just b.z, because b.y is not under
  // next().
  if (kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT) {
    node_ptr c = ad_clean(env, e);
    if (under_next && known.count(c) == 0) {
      for (node_ptr x : *out) {
        if (x == c) return;
      }
      out->push_back(c);
    }
    return;
  }
  if (kind == NFUNCTION) {
    // The car of a function application is skipped and just the arguments are searched.
    ad_next_symbols(env, n, cdr(e), under_next, known, out);
    return;
  }
  ad_next_symbols(env, n, car(e), under_next || kind == NEXT, known, out);
  ad_next_symbols(env, n, cdr(e), under_next || kind == NEXT, known, out);
}

// e with every occurrence of the symbol u (compared in clean form) replaced
// by m.
node_ptr ad_substitute(MarvoEnv_ptr env, node_ptr e, node_ptr u, node_ptr m) {
  // u must already be in clean form. A subtree without u comes back as the same node, and as in
  // ad_next_symbols a dotted or indexed name is replaced as a whole or not at all.
  if (e == Nil || node_is_leaf(e)) return e;
  const int kind = node_get_type(e);
  if (kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT) return ad_clean(env, e) == u ? m : e;
  node_ptr l = ad_substitute(env, car(e), u, m);
  node_ptr r = ad_substitute(env, cdr(e), u, m);
  if (l == car(e) && r == cdr(e)) return e;
  return NodeMgr_find_node(ad_nodes(env), kind, l, r);
}

// Type for a monitor of r: the component's declaration comes first, then the module's own symbol
// table. A symbol that neither gives a type for, such as one that is no variable in the table,
// falls back to boolean.
node_ptr ad_var_type(TeldComponent_ptr comp, HrcNode_ptr n, node_ptr r) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  if (TeldComponent_is_symbol_declared(comp, r)) {
    node_ptr t = TeldComponent_get_symbol_node_type(comp, r);
    if (t != Nil) return t;
  }
  SymbTable_ptr own = HrcNode_get_symbol_table(n);
  if (own != nullptr) {
    node_ptr resolved = CompileFlatten_concat_contexts(env, Nil, r);
    if (SymbTable_is_symbol_var(own, resolved)) {
      return SymbType_to_node(SymbTable_get_var_type(own, resolved), ad_nodes(env));
    }
  }
  return ad_bool(env);
}

// Rewrites the behaviour of node n so that it constrains only the steps in
// which st is false; returns the init variables through init and yinit.
// end is the run's end variable of the moving instance.
void ad_process_behaviours(TeldComponent_ptr comp, HrcNode_ptr n, node_ptr st, node_ptr end, const AdKnown& known,
                           node_ptr* init, node_ptr* yinit) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = ad_nodes(env);
  *init = Nil;
  *yinit = Nil;
  // Assignments become constraints.
  for (node_ptr a : ad_list(HrcNode_get_init_assign_exprs_iter(n))) {
    // Turning assignments into INIT, TRANS and INVAR before those lists are processed lets the
    // loops below relax them for stuttering together with the constraints written as such.
    HrcNode_add_init_expr(n, NodeMgr_find_node(nodes, EQUAL, car(a), cdr(a)));
  }
  for (node_ptr a : ad_list(HrcNode_get_next_assign_exprs_iter(n))) {
    HrcNode_add_trans_expr(n, NodeMgr_find_node(nodes, EQUAL, Wff_make_next(nodes, car(a)), cdr(a)));
  }
  for (node_ptr a : ad_list(HrcNode_get_invar_assign_exprs_iter(n))) {
    HrcNode_add_invar_expr(n, NodeMgr_find_node(nodes, EQUAL, car(a), cdr(a)));
  }
  // The old assignments have to go, since left in place they would still bind the stuttering
  // steps.
  HrcNode_replace_init_assign_exprs(n, Olist_create());
  HrcNode_replace_next_assign_exprs(n, Olist_create());
  HrcNode_replace_invar_assign_exprs(n, Olist_create());

  // TRANS: a symbol read in the next state that the module does not
  // control is read through a monitor that keeps its value while the
  // module stutters.
  Olist_ptr trans = Olist_create();
  // Shared by all TRANS expressions of the module, so that a symbol read in several of them gets
  // one monitor and one defining equation.
  std::map<node_ptr, node_ptr> monitors;
  for (node_ptr t : ad_list(HrcNode_get_trans_exprs_iter(n))) {
    std::vector<node_ptr> unknown;
    ad_next_symbols(env, n, t, false, known, &unknown);
    for (node_ptr u : unknown) {
      auto hit = monitors.find(u);
      node_ptr m;
      if (hit == monitors.end()) {
        m = ad_fresh(comp, "__ASYNC_MONITOR__");
        monitors[u] = m;
        HrcNode_add_state_variable(n, NodeMgr_cons(nodes, m, ad_var_type(comp, n, u)));
        // At a move m equals u, during a stutter it equals its own next value, so m carries the
        // value u will have at the module's next move. With st = 0, 1, 1, 0 and u = 3, 4, 5, 6, m
        // is 3, 6, 6, 6. The equation goes into the list without "st or", because it has to hold
        // during the stutter as well.
        Olist_append(trans, NodeMgr_find_node(
                                nodes, EQUAL, m,
                                NodeMgr_find_node(nodes, IFTHENELSE,
                                                  NodeMgr_find_node(nodes, COLON, st, Wff_make_next(nodes, m)), u)));
      } else {
        m = hit->second;
      }
      // Occurrences outside next() are replaced too. That changes nothing, as t binds the moving
      // steps alone and there m = u. next(u) becomes next(m), the value at the next move instead
      // of at the next step.
      t = ad_substitute(env, t, u, m);
    }
    Olist_append(trans, Wff_make_or(nodes, st, t));
  }
  // Must come before the additions for INIT and INVAR below, which this replacement would
  // otherwise throw away.
  HrcNode_replace_trans_exprs(n, trans);

  // INIT over symbols the module does not own must hold at its first move.
  Olist_ptr inits = Olist_create();
  node_ptr pending = Nil;
  // A known INIT stays on the first step of the run. The others are joined into one formula,
  // pending, that waits for the first move; one pair of variables serves them all.
  for (node_ptr i : ad_list(HrcNode_get_init_exprs_iter(n))) {
    if (ad_all_known(env, i, known)) {
      Olist_append(inits, i);
      continue;
    }
    pending = pending == Nil ? i : Wff_make_and(nodes, pending, i);
    if (*init == Nil) {
      *init = ad_fresh(comp, "__ASYNC_INIT__");
      *yinit = ad_fresh(comp, "__Y_ASYNC_INIT__");
      HrcNode_add_state_variable(n, NodeMgr_cons(nodes, *init, ad_bool(env)));
      HrcNode_add_state_variable(n, NodeMgr_cons(nodes, *yinit, ad_bool(env)));
      Olist_append(inits, Wff_make_not(nodes, *yinit));
      // Together the two equations find the first move. For st = 1, 1, 0, 1, 0 init is 0, 0, 1, 1,
      // 1 and yinit is 0, 0, 0, 1, 1, so init & !yinit holds in the third step alone.
      HrcNode_add_trans_expr(n, Wff_make_iff(nodes, *init, Wff_make_next(nodes, *yinit)));
      HrcNode_add_trans_expr(n, Wff_make_iff(nodes, *init, Wff_make_or(nodes, Wff_make_not(nodes, st), *yinit)));
    }
  }
  HrcNode_replace_init_exprs(n, inits);
  if (pending != Nil) {
    // Stated as a transition constraint because the step it applies to depends on the schedule. If
    // the module never moves, pending is never required.
    HrcNode_add_trans_expr(n,
                           Wff_make_implies(nodes, Wff_make_and(nodes, Wff_make_not(nodes, *yinit), *init), pending));
  }

  Olist_ptr invars = Olist_create();
  for (node_ptr v : ad_list(HrcNode_get_invar_exprs_iter(n))) {
    if (ad_all_known(env, v, known)) {
      Olist_append(invars, v);
    } else {
      // An invariant over foreign symbols cannot be demanded while others move and change them. It
      // is required at both ends of a move instead: in the step that moves and in the one after
      // it.
      HrcNode_add_trans_expr(n, Wff_make_or(nodes, st, Wff_make_and(nodes, v, Wff_make_next(nodes, v))));
    }
  }
  HrcNode_replace_invar_exprs(n, invars);

  const bool truncated_unfair = ad_option(env, TELD_OPT_TRUNCATED) && !ad_option(env, TELD_OPT_ASYNC_FAIRNESS);
  Olist_ptr justice = Olist_create();
  for (node_ptr j : ad_list(HrcNode_get_justice_exprs_iter(n))) {
    node_ptr moved = Wff_make_and(nodes, Wff_make_not(nodes, st), j);
    // A justice condition counts only when met at a moving step. Where the module may stop for
    // good, end satisfies it, since otherwise each finite run would be unfair.
    Olist_append(justice, truncated_unfair ? Wff_make_or(nodes, end, moved) : moved);
  }
  HrcNode_replace_justice_exprs(n, justice);
  Olist_ptr compassion = Olist_create();
  for (node_ptr c : ad_list(HrcNode_get_compassion_exprs_iter(n))) {
    // Both halves are tied to moves. After the last move the first half no longer occurs, which
    // fulfils the pair, so end is not needed here as it is for justice.
    Olist_append(compassion, NodeMgr_cons(nodes, Wff_make_and(nodes, Wff_make_not(nodes, st), car(c)),
                                          Wff_make_and(nodes, Wff_make_not(nodes, st), cdr(c))));
  }
  HrcNode_replace_compassion_exprs(n, compassion);
  Olist_ptr urgent = Olist_create();
  for (node_ptr u : ad_list(HrcNode_get_urgent_exprs_iter(n))) {
    Olist_append(urgent, Wff_make_and(nodes, Wff_make_not(nodes, st), u));
  }
  HrcNode_replace_urgent_exprs(n, urgent);
}

// The interface and refinement symbols of comp as module names, each
// prefixed with prefix when there is one.
void ad_known_of(TeldComponent_ptr comp, node_ptr prefix, AdKnown* known) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(
      comp, TELD_ITER_INTERFACE | TELD_ITER_REFINEMENT,
      TELD_ITER_INPUTS | TELD_ITER_OUTPUTS | TELD_ITER_PARAMETERS | TELD_ITER_DEFINES | TELD_ITER_STATE_VARS);
  teld::Owned<TeldCompSymbIter_destroy> held(it);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    node_ptr sym = ad_clean(env, TeldCompSymbIter_element(it));
    if (prefix != Nil) sym = ad_clean(env, NodeMgr_find_node(ad_nodes(env), DOT, prefix, sym));
    known->insert(sym);
  }
}

// ---- One module ---------------------------------------------------------------------

void ad_apply(TeldSpec_ptr spec, TeldComponent_ptr comp, HrcNode_ptr q, bool ancestor, bool parent_async,
              bool process_contracts, bool process_behaviours, bool problem_mode) {
  MarvoEnv_ptr env = ad_env(spec);
  NodeMgr_ptr nodes = ad_nodes(env);
  const bool truncated = ad_option(env, TELD_OPT_TRUNCATED);
  std::vector<node_ptr> v{ad_atom(env, "stutter")};
  if (truncated) {
    v.push_back(ad_atom(env, "end"));
    v.push_back(ad_atom(env, "state"));
  }
  node_ptr s = Nil;
  node_ptr init = Nil;
  node_ptr yinit = Nil;
  if (ancestor || parent_async) {
    if (parent_async) {
      HrcNode_add_input_variable(q, NodeMgr_cons(nodes, v[0], ad_bool(env)));
      for (size_t k = 1; k < v.size(); ++k) HrcNode_add_state_variable(q, NodeMgr_cons(nodes, v[k], ad_bool(env)));
    } else {
      // Under a synchronous component inside an asynchronous one: the
      // bookkeeping variables are the parent module's.
      for (node_ptr name : v) {
        HrcNode_add_formal_parameter(q, NodeMgr_cons(nodes, name, Nil));
        // Formal and actual parameter carry the same name, so the parent module has to have these
        // names in scope; it is processed before its children and has received them by then.
        HrcNode_add_actual_parameter(q, NodeMgr_cons(nodes, name, Nil));
      }
    }
    s = v[0];
    if (!truncated) {
      // The interface module leaves the bookkeeping defines out until the
      // stutter variable they read is there.
      HrcNode_add_define(q, NodeMgr_cons(nodes, ad_atom(env, "end"), Wff_make_falsity(nodes)));
      HrcNode_add_define(q, NodeMgr_cons(nodes, ad_atom(env, "state"), Wff_make_not(nodes, s)));
    }
    if (process_contracts) {
      Olist_ptr props = Olist_create();
      for (node_ptr p : ad_list(HrcNode_get_ltl_properties_iter(q))) {
        Olist_append(props, NodeMgr_find_node(nodes, LTLSPEC, TeldAsync_rewrite_with_stuttering(comp, car(p)), cdr(p)));
      }
      HrcNode_replace_ltl_properties(q, props);
    }
    // This is added before ad_process_behaviours runs and so is rewritten with the other justice
    // conditions. It keeps its meaning: !s & !s is !s, and end | (!s & (!s | end)) is again !s |
    // end.
    if (TeldAsync_is_stutter_fairness(env)) {
      HrcNode_add_justice_expr(q, Wff_make_not(nodes, s));
    } else if (truncated) {
      HrcNode_add_justice_expr(q, Wff_make_or(nodes, Wff_make_not(nodes, s), ad_atom(env, "end")));
    }
    if (problem_mode) {
      // Behaviours are not rewritten in this mode, so there is no first-move pair to exempt from
      // the frame.
      ad_frame(comp, q, s, Nil, Nil);
      if (truncated) ad_run_vars(comp, q, s);
      return;
    }
    if (process_behaviours) {
      AdKnown known;
      ad_known_of(comp, Nil, &known);
      ad_process_behaviours(comp, q, s, ad_atom(env, "end"), known, &init, &yinit);
    }
  } else if (problem_mode) {
    return;
  }

  std::vector<HrcNode_ptr> children = ad_children(q);
  // The children list keeps the last added first: rebuild in link order.
  std::vector<HrcNode_ptr> rewritten;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    HrcNode_ptr x = *it;
    node_ptr type_name = TeldComponent_get_sub_type_name(comp, ad_clean(env, HrcNode_get_instance_name(x)));
    // A child that is not a sub-component of comp has no type here and is carried over as a plain
    // copy.
    TeldComponent_ptr type = type_name == Nil ? nullptr : TeldSpec_get_component(spec, type_name);
    // The recursion works on copies while the originals stay linked. If it throws, q still has its
    // old children, and the copies, which nothing else owns yet, are destroyed in the handler.
    HrcNode_ptr copy = HrcNode_recursive_copy(x);
    if (type != nullptr) {
      try {
        ad_apply(spec, type, copy, ancestor || parent_async, TeldComponent_is_async(comp), process_contracts,
                 process_behaviours, false);
      } catch (...) {
        HrcNode_destroy_recur(copy);
        for (HrcNode_ptr r : rewritten) HrcNode_destroy_recur(r);
        throw;
      }
    }
    rewritten.push_back(copy);
  }
  for (HrcNode_ptr x : children) {
    HrcNode_unlink_nodes(q, x);
    HrcNode_destroy_recur(x);
  }
  // Linking puts a node at the front. Children linked as a, b are listed as b, a; the reversed
  // walk relinks a and then b, which restores the list b, a.
  for (HrcNode_ptr r : rewritten) HrcNode_link_nodes(q, r);

  if (TeldComponent_is_async(comp) && !ad_option(env, TELD_OPT_DISABLE_STUTTER_CONSTRAINTS)) {
    node_ptr all = Nil;
    for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
      node_ptr instance = ad_clean(env, car(element));
      node_ptr st = ad_clean(env, NodeMgr_find_node(nodes, DOT, instance, ad_atom(env, "stutter")));
      all = all == Nil ? st : Wff_make_and(nodes, all, st);
    }
    if (all != Nil) {
      // An asynchronous composite that can stutter does so exactly when all its sub-instances do.
      // One without a stutter of its own has to move at least one of them in each step.
      HrcNode_add_trans_expr(q, s != Nil ? Wff_make_iff(nodes, s, all) : Wff_make_not(nodes, all));
    }
  }
  if (s != Nil) {
    // Has to follow ad_process_behaviours, which would turn s -> f into s | (s -> f), a formula
    // that is always true. It also has to precede ad_run_vars: z drops from 1 to 0 when the first
    // step stutters, which a frame on z would forbid.
    ad_frame(comp, q, s, init, yinit);
    if (truncated) ad_run_vars(comp, q, s);
  }
}

}  // namespace

// A null component counts as not asynchronous. The answer covers component itself and the types of
// its sub-components at any depth.
bool TeldAsyncDUZ_is_component_arch_async(TeldSpec_ptr spec, TeldComponent_ptr component) {
  if (component == nullptr) return false;
  std::map<node_ptr, int> memo;
  return ad_is_async(spec, component, memo);
}

bool TeldAsyncDUZ_is_spec_async(TeldSpec_ptr spec) {
  return TeldAsyncDUZ_is_component_arch_async(spec, TeldSpec_get_system(spec));
}

// Starts at the system component, which has no stutter of its own. The child nodes of hierarchy
// are destroyed and replaced by rewritten copies, so pointers to them must not be kept across this
// call.
void TeldAsyncDUZ_apply(TeldSpec_ptr spec, HrcNode_ptr hierarchy, bool process_contracts, bool process_behaviours) {
  TeldComponent_ptr system = TeldSpec_get_system(spec);
  if (system == nullptr) return;
  ad_apply(spec, system, hierarchy, false, false, process_contracts, process_behaviours, false);
}

void TeldAsyncDUZ_refinement_problem(TeldSpec_ptr spec, TeldComponent_ptr component, HrcNode_ptr problem,
                                     bool process_contracts) {
  MarvoEnv_ptr env = ad_env(spec);
  NodeMgr_ptr nodes = ad_nodes(env);
  const bool async = TeldComponent_is_async(component);
  std::vector<HrcNode_ptr> children = ad_children(problem);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, ad_clean(env, HrcNode_get_name(*it)));
    if (type == nullptr) continue;
    // The children are changed in place. If component is synchronous both flags are false and
    // ad_apply returns without touching the module.
    ad_apply(spec, type, *it, false, async, process_contracts, false, true);
  }
  if (!async) return;
  node_ptr all = Nil;
  for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_sub_list(component))) {
    node_ptr instance = ad_clean(env, car(element));
    node_ptr st = ad_clean(env, NodeMgr_find_node(nodes, DOT, instance, ad_atom(env, "stutter")));
    all = all == Nil ? st : Wff_make_and(nodes, all, st);
  }
  // In every step some sub-instance moves.
  if (all != Nil) HrcNode_add_trans_expr(problem, Wff_make_not(nodes, all));
}

// For sub-instances whose refinement has a behaviour module, relaxes that module to the moves of
// the instance. Its constraints are read in the context of component, hence the dotted forms such
// as g.stutter. table maps an instance name to a list of further symbols that count as the
// module's own; it may be null.
void TeldAsyncDUZ_apply_refinement_behaviours(TeldSpec_ptr spec, TeldComponent_ptr component, hash_ptr table) {
  MarvoEnv_ptr env = ad_env(spec);
  NodeMgr_ptr nodes = ad_nodes(env);
  for (node_ptr entry : Olist_range<node_ptr>(TeldComponent_get_sub_list(component))) {
    node_ptr g = ad_clean(env, car(entry));
    HrcNode_ptr b = TeldComponent_get_ltl2duz_ref_behaviors(component, car(entry));
    if (b == nullptr) continue;
    TeldComponent_ptr type = TeldSpec_get_component(spec, TeldComponent_get_sub_type_name(component, car(entry)));
    if (type == nullptr) continue;
    node_ptr st = ad_clean(env, NodeMgr_find_node(nodes, DOT, g, ad_atom(env, "stutter")));
    node_ptr end = ad_clean(env, NodeMgr_find_node(nodes, DOT, g, ad_atom(env, "end")));
    AdKnown known;
    ad_known_of(type, g, &known);
    node_ptr symbols = table == nullptr ? Nil : static_cast<node_ptr>(find_assoc(table, g));
    node_ptr init;
    node_ptr yinit;
    if (symbols != Nil) {
      SymbTable_ptr st_table = TeldComponent_get_symb_table(component);
      for (node_ptr l = symbols; l != Nil; l = cdr(l)) {
        node_ptr x = TeldSymbTable_resolve_symbol(st_table, car(l), Nil);
        // Defines are not added here, so unless the interface already provides the name, an INIT
        // that reads one waits for the first move.
        if (!SymbTable_is_symbol_define(st_table, x)) known.insert(ad_clean(env, x));
      }
      ad_process_behaviours(component, b, st, end, known, &init, &yinit);
      // Freezes the listed variables during a stutter, inputs by making them false and the others
      // by keeping their value. Run before ad_process_behaviours, these constraints would become
      // st | !st | ..., which demands nothing.
      for (node_ptr l = symbols; l != Nil; l = cdr(l)) {
        node_ptr x = TeldSymbTable_resolve_symbol(st_table, car(l), Nil);
        if (!SymbTable_is_symbol_var(st_table, x)) continue;
        node_ptr a = Teld_get_atom_from_symbol(x);
        if (SymbTable_is_symbol_input_var(st_table, x)) {
          HrcNode_add_trans_expr(b, Wff_make_or(nodes, Wff_make_not(nodes, st), Wff_make_not(nodes, a)));
        } else {
          HrcNode_add_trans_expr(b, Wff_make_or(nodes, Wff_make_not(nodes, st),
                                                NodeMgr_find_node(nodes, EQUAL, a, Wff_make_next(nodes, a))));
        }
      }
    } else {
      ad_process_behaviours(component, b, st, end, known, &init, &yinit);
    }
  }
}

// Entry point for callers that hold their known symbols as a cons list; the names are cleaned
// here. end is the plain name, so it must be visible in node's module. init and yinit come back
// Nil when no INIT had to wait for the first move.
void teld_async_duz_process_behaviours(TeldSpec_ptr spec, TeldComponent_ptr component, HrcNode_ptr node, node_ptr st,
                                       node_ptr known, node_ptr* init, node_ptr* yinit) {
  MarvoEnv_ptr env = ad_env(spec);
  AdKnown symbols;
  for (node_ptr l = known; l != Nil; l = cdr(l)) symbols.insert(ad_clean(env, car(l)));
  ad_process_behaviours(component, node, st, ad_atom(env, "end"), symbols, init, yinit);
}

// init and yinit are the pair that the behaviour rewriting returned, or Nil. Call it after that
// rewriting, for otherwise the frame is itself relaxed and lost.
void teld_async_duz_compute_frame_condition(TeldComponent_ptr component, HrcNode_ptr module, node_ptr s, node_ptr init,
                                            node_ptr yinit) {
  ad_frame(component, module, s, init, yinit);
}
