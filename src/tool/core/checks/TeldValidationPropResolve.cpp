// Resolution of the formulas of validation properties in the command
// state's specification.
#include "tool/core/checks/TeldValidationPropResolve.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/translate/TeldAsync.h"

namespace {

// Built by vp_where for each public operation and handed to the helpers below, which use spec and
// comp without a null check. Formulas are read from the point of view of comp unless a path leads
// to another component.
struct VpWhere {
  MarvoEnv_ptr env;
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;  // the declaring component
  // Where set, the formulas as written that the ids resolved name.
  std::vector<node_ptr>* sources = nullptr;
};

// A missing command state, a missing specification and an unknown component id all leave comp null
// and end in the same error.
VpWhere vp_where(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  TeldSpec_ptr spec = nullptr;
  if (MarvoEnv_has_value(env, TELD_CMD_STATE_KEY)) {
    spec = TeldCmdState_get_teld(MarvoEnv_get_as<TeldCmdState_ptr>(env, TELD_CMD_STATE_KEY));
  }
  TeldComponent_ptr comp =
      spec != nullptr ? TeldSpec_get_component(spec, TeldValidationProp_get_comp_id(self)) : nullptr;
  if (comp == nullptr) {
    // The return below would otherwise hand out null pointers, so this relies on ErrorMgr_rpterr
    // not coming back.
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "no specification declares the component of this validation property");
  }
  return VpWhere{env, spec, comp};
}

const char* vp_atom_text(node_ptr n) {
  // Nil and nodes other than atoms give the empty text, which matches none of the keywords
  // vp_resolve_fid compares with.
  if (n == Nil || node_get_type(n) != ATOM) return "";
  return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
}

// Splits a dotted name into its context (Nil for none) and last name.
void vp_split(node_ptr name, node_ptr* context, node_ptr* last) {
  // Names nest to the left, so the cut is at the last dot: a.b.C gives a.b and C. The name must
  // not be Nil, since its type is read at once.
  if (node_get_type(name) == DOT) {
    *context = car(name);
    *last = cdr(name);
  } else {
    *context = Nil;
    *last = name;
  }
}

// Whether a component along an instance path of more than one level is
// asynchronous (the path's last level excluded).
bool vp_path_is_async(const VpWhere& w, node_ptr context) {
  // For a.b.c the question is asked of a.b. A single name, or a dotted one with nothing on its
  // left, has no level in between and gives false.
  if (context == Nil || node_get_type(context) != DOT || car(context) == Nil) return false;
  return TeldAsync_subinst_arch_is_async(w.spec, w.comp, car(context));
}

// Reads two forms of id. With a contract keyword last, a.b.C.GUARANTEE splits into the path a.b,
// the contract C and the part, while C.GUARANTEE has no path and means a contract of comp itself.
// Anything else is the name of an assertion with an optional path. An id that names nothing is
// reported as an error rather than returned as Nil.
node_ptr vp_resolve_fid(const VpWhere& w, node_ptr fid) {
  node_ptr x = Nil;
  node_ptr last = Nil;
  vp_split(fid, &x, &last);
  const std::string part = vp_atom_text(last);
  // A bare keyword with no contract in front has x Nil and is looked up as a named assertion
  // instead.
  if (x != Nil && (part == "ASSUMPTION" || part == "GUARANTEE" || part == "NORM_GUARANTEE")) {
    node_ptr context = Nil;
    node_ptr cname = Nil;
    vp_split(x, &context, &cname);
    TeldComponent_ptr target =
        context != Nil ? TeldSpec_get_subsubcomponent_by_symbol(w.spec, w.comp, context) : w.comp;
    if (target == nullptr) ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(w.env), fid, "undefined formula id ");
    TeldContract_ptr contract = nullptr;
    for (auto i = Olist_first(TeldComponent_get_contract_list(target)); !Oiter_is_end(i); i = Oiter_next(i)) {
      auto* c = static_cast<TeldContract_ptr>(Oiter_element(i));
      // This compares node pointers, not texts: the id matches only where both names are the same
      // shared node.
      if (TeldContract_get_id(c) == cname) {
        contract = c;
        break;
      }
    }
    if (contract == nullptr) ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(w.env), fid, "undefined formula id ");
    // The condition above admits three keywords, so the last branch can only be NORM_GUARANTEE.
    node_ptr f = part == "ASSUMPTION"  ? TeldContract_get_assumption(contract)
                 : part == "GUARANTEE" ? TeldContract_get_guarantee(contract)
                                       : TeldContract_get_norm_guarantee(contract);
    // Recorded before f is rewritten below, so the sources stay as the target's contract holds
    // them, without stuttering, prefixes or connections.
    if (w.sources != nullptr) {
      // The normalised guarantee is made of the assumption and the guarantee.
      if (part != "GUARANTEE") w.sources->push_back(TeldContract_get_assumption(contract));
      if (part != "ASSUMPTION") w.sources->push_back(TeldContract_get_guarantee(contract));
    }
    const bool foreign = context != Nil && TeldComponent_get_name(target) != TeldComponent_get_name(w.comp);
    if (foreign) {
      // Read at the steps where the instance moves.
      if (TeldComponent_is_async(w.comp) || vp_path_is_async(w, context))
        f = TeldAsync_rewrite_with_stuttering(target, f);
      // Has to follow the stuttering rewrite, which is given the target and so needs f still in
      // the target's own names. From here on the variables are named through the path, as comp
      // sees them.
      f = TeldComponent_prefix_comp_vars(f, w.comp, context, TeldComponent_get_symb_table(w.comp));
    }
    return TeldComponent_apply_connection(w.comp, f);
  }
  // A named assertion, of the component or reached through a path.
  node_ptr path = Nil;
  node_ptr name = Nil;
  vp_split(fid, &path, &name);
  TeldComponent_ptr target = path != Nil ? TeldSpec_get_subsubcomponent_by_symbol(w.spec, w.comp, path) : w.comp;
  // A path that leads to no component becomes Nil here, so it shares the error below with an
  // unknown assertion name.
  node_ptr f = target != nullptr ? TeldComponent_get_assertion(target, name, false) : Nil;
  if (f == Nil) ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(w.env), fid, "undefined formula id ");
  if (w.sources != nullptr) w.sources->push_back(f);
  if (path == Nil) return TeldComponent_apply_connection(w.comp, f);
  if (TeldComponent_get_name(target) != TeldComponent_get_name(w.comp)) {
    if (TeldComponent_is_async(w.comp)) f = TeldAsync_rewrite_with_stuttering(target, f);
    f = TeldComponent_prefix_comp_vars(f, w.comp, path, TeldComponent_get_symb_table(w.comp));
  }
  return TeldComponent_apply_connection(target, f);
}

// Rebuilds the expression bottom up, replacing definitions by their bodies and formula ids by
// their formulas, and applying connections to the remaining names. The inner calls pass Nil as
// context, so flattening happens once, in the outermost call; st is read only there and may be
// null when context is Nil.
node_ptr vp_resolve_expr(const VpWhere& w, node_ptr e, node_ptr context, SymbTable_ptr st) {
  if (e == Nil) return Nil;
  TeldComponent_ptr c = w.comp;
  node_ptr r = Nil;
  if (node_get_type(e) == DOT) {
    // Only a definition of comp itself is expanded from its body. A dotted name that reaches into
    // a sub-component is taken as a port if it is declared, and as a formula id otherwise.
    if (!TeldComponent_is_symbol_define(c, e) || TeldComponent_is_subcomponent_symbol(c, e) ||
        TeldComponent_is_sub_subcomponent_symbol(c, e)) {
      if (TeldComponent_is_symbol_declared(c, e)) {
        r = TeldComponent_apply_connection(c, e);  // a port
      } else {
        r = vp_resolve_fid(w, e);
        if (context == Nil) r = TeldComponent_apply_connection(c, r);
      }
    } else {
      // The body may name further definitions or formula ids, hence the recursion. Definitions
      // must not be circular, as nothing here records which ones are being expanded.
      r = vp_resolve_expr(w, TeldComponent_get_define_body(c, e), Nil, nullptr);
    }
  } else if (node_get_type(e) == ATOM) {
    if (TeldComponent_is_symbol_define(c, e)) {
      r = vp_resolve_expr(w, TeldComponent_get_define_body(c, e), Nil, nullptr);
    } else if (TeldSyntacticCheck_is_prop_ltlspec(w.spec, c, e)) {
      // Tested after definitions and before plain variables: an atom that is both a definition and
      // an assertion name is read as the definition.
      r = vp_resolve_fid(w, e);
    } else {
      r = TeldComponent_apply_connection(c, e);
    }
  } else if (node_is_leaf(e)) {
    // A leaf may hold a raw value where other nodes hold children, so it has to be returned before
    // car and cdr are followed.
    r = e;
  } else if (car(e) == Nil && cdr(e) == Nil) {
    r = Nil;
  } else {
    r = NodeMgr_find_node(node_env_node_mgr(w.env), node_get_type(e), vp_resolve_expr(w, car(e), Nil, nullptr),
                          vp_resolve_expr(w, cdr(e), Nil, nullptr));
  }
  // Done last, on the whole result, because the lookups above need names as comp declares them,
  // not names with the instance context in front.
  if (context != Nil && r != Nil) r = Compile_FlattenSexp(st, r, context);
  return r;
}

// The leftmost name of a dotted name.
node_ptr vp_first_name(node_ptr n) {
  while (n != Nil && node_get_type(n) == DOT) n = car(n) != Nil ? car(n) : cdr(n);
  // An empty left side is stepped over, so DOT(Nil, a) gives a, and a.b.c gives a.
  return n;
}

// Whether a formula id reaches into a sub-component of another type.
bool vp_is_foreign_id(const VpWhere& w, node_ptr fid) {
  // Needs a path before the contract: a.C.GUARANTEE has x = a.C and goes on to compare a, while
  // C.GUARANTEE has the single name C as x and belongs to the component itself.
  if (node_get_type(fid) != DOT) return false;
  node_ptr x = car(fid);
  if (x == Nil || node_get_type(x) != DOT || car(x) == Nil) return false;
  node_ptr first = vp_first_name(x);
  node_ptr own = TeldComponent_get_name(w.comp);
  // The component's own name may be dotted too, so the path's first name is compared with the
  // whole of it and with its first part.
  return first != own && first != vp_first_name(own);
}

// The instance paths, from the system down, that end in an instance of the
// component type named type (one per way of reaching it).
void vp_instance_paths(const VpWhere& w, node_ptr type, std::vector<node_ptr>& out, int depth) {
  // Works upwards: finds each parent that declares an instance of the type, takes the parent's own
  // paths and appends the instance name. If the system holds a and b of type A, and A holds c of
  // type C, then C yields a.c and b.c. The system type itself yields nothing unless it is used as
  // a sub-component.
  TeldComponent_ptr system = TeldSpec_get_system_component(w.spec);
  // A type refined through itself is refused by the static checks; the bound
  // keeps a broken tree from looping.
  if (system == nullptr || depth > 64) return;
  NodeMgr_ptr nodes = node_env_node_mgr(w.env);
  for (auto i = Olist_first(TeldSpec_get_component_list(w.spec)); !Oiter_is_end(i); i = Oiter_next(i)) {
    auto* parent = static_cast<TeldComponent_ptr>(Oiter_element(i));
    for (auto j = Olist_first(TeldComponent_get_sub_list(parent)); !Oiter_is_end(j); j = Oiter_next(j)) {
      auto sub = static_cast<node_ptr>(Oiter_element(j));
      // A sub-component entry is a pair of instance name (car) and type name (cdr).
      if (TeldSpec_get_component(w.spec, cdr(sub)) != TeldSpec_get_component(w.spec, type)) continue;
      std::vector<node_ptr> above;
      if (parent == system) {
        // Paths start at the system with an empty left side, so a direct child is DOT(Nil, a); the
        // caller puts the system's instance name in front.
        above.push_back(Nil);
      } else {
        vp_instance_paths(w, TeldComponent_get_name(parent), above, depth + 1);
      }
      // A parent that cannot be reached from the system leaves above empty and so adds no path.
      for (node_ptr q : above) out.push_back(NodeMgr_find_node(nodes, DOT, q, car(sub)));
    }
  }
}

Set_t vp_props_of(MarvoEnv_ptr env, const std::vector<node_ptr>& formulas, node_ptr context, SymbTable_ptr st) {
  // Flattened first: a failure leaves no property behind.
  std::vector<node_ptr> flat;
  for (node_ptr f : formulas) flat.push_back(context != Nil ? Compile_FlattenSexp(st, f, context) : f);
  Set_t set = Set_MakeEmpty();
  // One property is created per formula, duplicates included and in the given order, which the ids
  // of an architecture entry rely on. Set_AddMember returns the set to go on with, so its result
  // must be kept.
  for (node_ptr f : flat) set = Set_AddMember(set, Prop_create_partial(env, f, Prop_Ltl));
  return set;
}

}  // namespace

Olist_ptr TeldValidationProp_get_resolved_fid(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  const VpWhere w = vp_where(env, self);
  // Resolved before the list is made: a failed id leaves nothing behind.
  std::vector<node_ptr> pairs;
  for (auto i = Olist_first(TeldValidationProp_get_props(self)); !Oiter_is_end(i); i = Oiter_next(i)) {
    auto fid = static_cast<node_ptr>(Oiter_element(i));
    // The id stays in car as written and the formula goes in cdr, so a caller can report results
    // under the id.
    pairs.push_back(NodeMgr_find_node(node_env_node_mgr(env), CONS, fid, vp_resolve_fid(w, fid)));
  }
  Olist_ptr out = Olist_create();
  for (node_ptr p : pairs) Olist_append(out, p);
  return out;
}

Olist_ptr TeldValidationProp_get_props_resolved(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  const VpWhere w = vp_where(env, self);
  std::vector<node_ptr> formulas;
  for (auto i = Olist_first(TeldValidationProp_get_props(self)); !Oiter_is_end(i); i = Oiter_next(i)) {
    formulas.push_back(vp_resolve_fid(w, static_cast<node_ptr>(Oiter_element(i))));
  }
  // Made only after every id has resolved, since a plain list would not be released if an error
  // left the function earlier.
  Olist_ptr out = Olist_create();
  for (node_ptr f : formulas) Olist_append(out, f);
  return out;
}

Set_t TeldValidationProp_get_props_as_prop(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  Olist_ptr resolved = TeldValidationProp_get_props_resolved(env, self);
  Set_t out = Set_MakeEmpty();
  for (auto i = Olist_first(resolved); !Oiter_is_end(i); i = Oiter_next(i)) {
    out = Set_AddMember(out, Prop_create_partial(env, static_cast<node_ptr>(Oiter_element(i)), Prop_Ltl));
  }
  // Releases only the list; its elements are nodes, which the list does not own.
  Olist_destroy(resolved);
  return out;
}

node_ptr TeldValidationProp_get_assertion_resolved(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  // Tested before vp_where, so a property without an assertion gives Nil even where no
  // specification is loaded.
  if (TeldValidationProp_get_assertion(self) == Nil) return Nil;
  return vp_resolve_expr(vp_where(env, self), TeldValidationProp_get_assertion(self), Nil, nullptr);
}

Prop_ptr TeldValidationProp_get_assertion_prop(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  if (TeldValidationProp_get_assertion(self) == Nil) return nullptr;
  return Prop_create_partial(env, TeldValidationProp_get_assertion_resolved(env, self), Prop_Ltl);
}

std::vector<node_ptr> TeldValidationProp_get_sources(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  std::vector<node_ptr> out;
  VpWhere w = vp_where(env, self);
  // Switches on the recording in vp_resolve_fid. The pointer refers to a local vector, so w must
  // not outlive this call.
  w.sources = &out;
  for (auto i = Olist_first(TeldValidationProp_get_props(self)); !Oiter_is_end(i); i = Oiter_next(i)) {
    (void)vp_resolve_fid(w, static_cast<node_ptr>(Oiter_element(i)));
  }
  if (node_ptr assertion = TeldValidationProp_get_assertion(self); assertion != Nil) {
    // The assertion goes in as written; the walk after it is run only to record the formulas its
    // names lead to. Nothing removes duplicates, so a contract named by two ids appears twice.
    out.push_back(assertion);
    (void)vp_resolve_expr(w, assertion, Nil, nullptr);
  }
  return out;
}

bool TeldValidationProp_prop_requires_check_whole_arch(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  const VpWhere w = vp_where(env, self);
  // The resolved forms are examined, because a definition or a formula id can bring in deeper
  // symbols that the written text does not show. The first hit ends the search, so later ids are
  // then not resolved and their errors not reported.
  if (TeldValidationProp_get_assertion(self) != Nil &&
      TeldSyntacticCheck_contains_subsubcomponent_symbols(
          w.comp, vp_resolve_expr(w, TeldValidationProp_get_assertion(self), Nil, nullptr))) {
    return true;
  }
  for (auto i = Olist_first(TeldValidationProp_get_props(self)); !Oiter_is_end(i); i = Oiter_next(i)) {
    if (TeldSyntacticCheck_contains_subsubcomponent_symbols(
            w.comp, vp_resolve_fid(w, static_cast<node_ptr>(Oiter_element(i))))) {
      return true;
    }
  }
  return false;
}

Prop_ptr TeldValidationProp_resolve_formula(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  // The formulas are resolved first, so that a bad id is reported as such.
  Olist_ptr formulas = TeldValidationProp_get_props_resolved(env, self);
  node_ptr assertion = TeldValidationProp_get_assertion_resolved(env, self);
  auto exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr conj = Nil;
  for (auto i = Olist_first(formulas); !Oiter_is_end(i); i = Oiter_next(i)) {
    auto f = static_cast<node_ptr>(Oiter_element(i));
    // Nil stands for no formula yet, so the first one is taken as it is: f1, f2, f3 become (f1 &
    // f2) & f3.
    conj = conj == Nil ? f : ExprMgr_and(exprs, conj, f);
  }
  Olist_destroy(formulas);
  // With no formulas the conjunction is true, so an entailment then asks for the assertion alone.
  if (conj == Nil) conj = ExprMgr_true(exprs);
  // The question's own formula: a witness of a consistency satisfies the
  // conjunction, one of a possibility the conjunction with the scenario,
  // and a counterexample of an entailment violates the implication.
  node_ptr f = conj;
  // With formulas f1, f2 and assertion s, a possibility gives s & (f1 & f2) and an entailment (f1
  // & f2) -> s. Without an assertion f stays the conjunction.
  if (TeldValidationProp_get_validation_type(self) == VALIDATION_POSSIBILITY && assertion != Nil)
    f = ExprMgr_and(exprs, assertion, conj);
  if (TeldValidationProp_get_validation_type(self) == VALIDATION_ENTAILMENT && assertion != Nil)
    f = ExprMgr_implies(exprs, conj, assertion);
  return Prop_create_partial(env, f, Prop_Ltl);
}

Olist_ptr TeldValidationProp_get_formulas_arch_ctx(MarvoEnv_ptr env, TeldValidationProp_ptr self, SymbTable_ptr st) {
  const VpWhere w = vp_where(env, self);
  // Each formula with the id it comes from, which its unsat cores name.
  std::vector<node_ptr> own, own_ids;
  std::vector<node_ptr> foreign, foreign_ids;
  for (auto i = Olist_first(TeldValidationProp_get_props(self)); !Oiter_is_end(i); i = Oiter_next(i)) {
    auto fid = static_cast<node_ptr>(Oiter_element(i));
    // Formulas and ids are sorted into parallel vectors by the same flag; element k of one must
    // keep belonging to element k of the other.
    const bool is_foreign = vp_is_foreign_id(w, fid);
    (is_foreign ? foreign : own).push_back(vp_resolve_fid(w, fid));
    (is_foreign ? foreign_ids : own_ids).push_back(fid);
  }
  TeldComponent_ptr system = TeldSpec_get_system_component(w.spec);
  node_ptr base = CompileFlatten_concat_contexts(env, Nil, TeldImplementation_get_module_instance_name(w.spec, system));
  std::vector<node_ptr> contexts;
  vp_instance_paths(w, TeldComponent_get_name(w.comp), contexts, 0);
  // The paths are relative to the system, so each gets the system's module instance in front to
  // become a full context.
  for (node_ptr& r : contexts) r = CompileFlatten_concat_contexts(env, base, r);

  const bool consistency = TeldValidationProp_get_validation_type(self) == VALIDATION_CONSISTENCY;
  Olist_ptr entries = Olist_create();
  auto assertion_in = [&](node_ptr context) -> Prop_ptr {
    // A consistency has no assertion in its entries, even if the property carries one.
    if (consistency || TeldValidationProp_get_assertion(self) == Nil) return nullptr;
    return Prop_create_partial(env, vp_resolve_expr(w, TeldValidationProp_get_assertion(self), context, st), Prop_Ltl);
  };
  // One entry: formulas flattened in props_ctx (none for Nil), the
  // assertion in assertion_ctx (none for Nil), named by ctx.
  auto add = [&](const std::vector<node_ptr>& formulas, const std::vector<node_ptr>& ids, node_ptr props_ctx,
                 node_ptr assertion_ctx, node_ptr ctx) {
    // Created before the properties, so the handler below has to destroy it if flattening a
    // formula fails.
    Prop_ptr assertion = assertion_ctx != Nil ? assertion_in(assertion_ctx) : nullptr;
    Set_t props = nullptr;
    try {
      props = vp_props_of(env, formulas, props_ctx, st);
    } catch (...) {
      if (assertion != nullptr) Prop_destroy(assertion);
      throw;
    }
    Olist_append(entries, new TeldValidationArchEntry{props, assertion, ctx, ids});
  };
  // Takes its first argument by value, so own and foreign themselves stay unchanged.
  auto joined = [](std::vector<node_ptr> first, const std::vector<node_ptr>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  // A failure while resolving an assertion leaves no entry behind.
  try {
    // Also taken when the property has no ids at all; the entries then have an empty set of
    // properties.
    if (own.empty()) {
      // Ids that reach below are resolved in the declaring component's
      // names: they are read in the system's instance like the others.
      if (consistency) {
        add(foreign, foreign_ids, base, Nil, base);
      } else if (!contexts.empty()) {
        for (node_ptr r : contexts) add(foreign, foreign_ids, r, r, r);
      } else {
        add(foreign, foreign_ids, base, base, base);
      }
    } else if (contexts.empty()) {
      // No path was found, as when the declaring component is the system itself, so the system's
      // instance serves as the only context.
      add(joined(own, foreign), joined(own_ids, foreign_ids), base, base, base);
    } else {
      // Formulas and ids must be joined in the same order, or an unsat core would name the wrong
      // id. Three ids and two instances give two entries of three properties each.
      const std::vector<node_ptr> all = joined(foreign, own), all_ids = joined(foreign_ids, own_ids);
      for (node_ptr r : contexts) add(all, all_ids, r, r, r);
    }
  } catch (...) {
    for (auto i = Olist_first(entries); !Oiter_is_end(i); i = Oiter_next(i)) {
      // The list does not own its entries, so each is destroyed before the list is.
      TeldValidationArchEntry_destroy(static_cast<TeldValidationArchEntry*>(Oiter_element(i)));
    }
    Olist_destroy(entries);
    throw;
  }
  return entries;
}

void TeldValidationArchEntry_destroy(TeldValidationArchEntry* entry) {
  if (entry == nullptr) return;
  for (Set_Iterator_t it = Set_GetFirstIter(entry->props); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    // The set holds bare pointers, so the properties are destroyed while it can still be walked,
    // and the set is released afterwards.
    Prop_destroy(static_cast<Prop_ptr>(Set_GetMember(entry->props, it)));
  }
  Set_ReleaseSet(entry->props);
  if (entry->assertion != nullptr) Prop_destroy(entry->assertion);
  // Frees the vector of ids as well, but not the nodes in it or the context, which the entry does
  // not own.
  delete entry;
}
