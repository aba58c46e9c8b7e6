// Parameter guards of the contract tightening and of the unsatisfiable
// cores: weakening, strengthening and plain guarding of formulas, and the
// removal of the guards once the parameters that stay true are chosen.
#include "tool/core/checks/TeldTightenParams.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/opt/opt.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/opt/OptScope.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/wff.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "kit/Assert.h"
#include "kit/Owned.h"
#include "safety/core/sa/utils/saPrimes.h"
#include "checker/core/node/kinds.h"

namespace {

// What the rewrites of one formula share: the node manager (every node is
// found, never simplified, so the removal meets the shapes built here), the
// table the parameters are fresh in, and the parameter list they join.
struct Guarder {
  NodeMgr_ptr nodes;           // the environment's node manager
  SymbTable_ptr st;            // the table parameter names are fresh in
  Olist_ptr params;            // the parameters made so far, in creation order
  bool capped;                 // whether the parameter cap applies
  Olist_ptr replay = nullptr;  // when set, the parameters to use again, in the order they were made
  Oiter next{};                // the next parameter of replay

  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) const { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr imp(node_ptr l, node_ptr r) const { return op(IMPLIES, l, r); }
  node_ptr neg(node_ptr n) const { return op(NOT, n); }
  // Whether a weakening or strengthening point may still get parameters.
  // A replay guards exactly where the first rewrite of the same shape did,
  // so that it runs out of parameters where that one stopped making them.
  bool room() const {
    if (replay != nullptr) return !Oiter_is_end(next);
    return !capped || Olist_get_size(params) <= TELD_TIGHTEN_PARAM_CAP;
  }
  node_ptr fresh() {
    if (replay == nullptr) return TeldParamUtil_create_parameter(st, params);
    TELD_ASSERT(!Oiter_is_end(next));
    node_ptr p = static_cast<node_ptr>(Oiter_element(next));
    next = Oiter_next(next);
    return p;
  }

  // A temporal operator over an interval of steps (G [l, h] a and its
  // kin): the rules of the unbounded operators would drop the interval, so
  // it is guarded whole, as a piece no rule names.
  static bool ranged(node_ptr f) {
    const int kind = node_get_type(f);
    if (kind == BOUNDED_U || kind == BOUNDED_S) return true;
    return (kind == OP_GLOBAL || kind == OP_FUTURE || kind == OP_ONCE || kind == OP_HISTORICAL) && cdr(f) != Nil;
  }
  // The kind the rules below read f as: none of theirs for a ranged one.
  static int rule_kind(node_ptr f) { return ranged(f) ? -1 : node_get_type(f); }

  // a -> b and a <-> b in the connectives the rules below guard.
  node_ptr unfold(node_ptr f) const {
    if (node_get_type(f) == IMPLIES) return op(OR, neg(car(f)), cdr(f));
    return op(AND, op(IMPLIES, car(f), cdr(f)), op(IMPLIES, cdr(f), car(f)));
  }

  // A chain of one connective (AND or OR) with the same operand more than
  // once, rebuilt with each operand once, in the order of their first
  // occurrence: each copy would get guards of its own, every solution that
  // keeps one copy would be found once per copy, and the region's cost
  // grows with the guards. Without repeated operands f is kept as it is.
  node_ptr merged(node_ptr f) const {
    const int kind = node_get_type(f);
    if (kind != AND && kind != OR) return f;
    std::vector<node_ptr> operands;
    std::vector<node_ptr> todo{f};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n != Nil && node_get_type(n) == kind) {
        todo.push_back(cdr(n));
        todo.push_back(car(n));
      } else {
        operands.push_back(n);
      }
    }
    std::vector<node_ptr> once;
    std::unordered_set<node_ptr> seen;
    for (node_ptr n : operands) {
      if (seen.insert(n).second) once.push_back(n);
    }
    if (once.size() == operands.size()) return f;
    node_ptr out = once[0];
    for (size_t i = 1; i < once.size(); ++i) out = op(kind, out, once[i]);
    return out;
  }

  node_ptr weaken(node_ptr f) {
    if (f == Nil) return f;
    f = merged(f);
    const int kind = rule_kind(f);
    switch (kind) {
      case IMPLIES:
      case IFF:
        return weaken(unfold(f));
      case OR: {
        node_ptr a = weaken(car(f));
        node_ptr b = weaken(cdr(f));
        return op(OR, a, b);
      }
      case NOT:
        return neg(strengthen(car(f)));
      case UNTIL: {
        node_ptr a = weaken(car(f));
        node_ptr b = weaken(cdr(f));
        return op(UNTIL, a, b);
      }
      default:
        break;
    }
    if (node_is_leaf(f)) return f;
    if (!room()) return f;
    switch (kind) {
      case AND: {
        node_ptr p = fresh();
        node_ptr q = fresh();
        node_ptr a = weaken(car(f));
        node_ptr b = weaken(cdr(f));
        return op(AND, imp(p, a), imp(q, b));
      }
      case RELEASES: {
        node_ptr p = fresh();
        node_ptr q = fresh();
        node_ptr a = weaken(car(f));
        node_ptr b = weaken(cdr(f));
        return op(AND, imp(p, op(AND, a, b)), imp(q, op(RELEASES, a, b)));
      }
      case OP_GLOBAL:
      case OP_FUTURE: {
        node_ptr p = fresh();
        return imp(p, op(kind, weaken(car(f))));
      }
      case LT:
      case GT: {
        node_ptr p = fresh();
        node_ptr q = fresh();
        return op(AND, imp(q, op(kind == LT ? LE : GE, car(f), cdr(f))), imp(p, f));
      }
      default:
        return imp(fresh(), f);
    }
  }

  node_ptr strengthen(node_ptr f) {
    if (f == Nil) return f;
    f = merged(f);
    const int kind = rule_kind(f);
    switch (kind) {
      case IMPLIES:
      case IFF:
        return strengthen(unfold(f));
      case AND: {
        node_ptr a = strengthen(car(f));
        node_ptr b = strengthen(cdr(f));
        return op(AND, a, b);
      }
      case NOT:
        return neg(weaken(car(f)));
      case RELEASES: {
        node_ptr a = strengthen(car(f));
        node_ptr b = strengthen(cdr(f));
        return op(RELEASES, a, b);
      }
      case OP_GLOBAL:
        // G a is strengthened as the not-eventually-not it means, so that
        // its guard lands where F puts one.
        return strengthen(neg(op(OP_FUTURE, neg(car(f)))));
      default:
        break;
    }
    if (node_is_leaf(f)) return f;
    if (!room()) return f;
    switch (kind) {
      case OR: {
        node_ptr p = fresh();
        node_ptr q = fresh();
        node_ptr a = strengthen(car(f));
        node_ptr b = strengthen(cdr(f));
        return op(AND, op(AND, imp(neg(p), a), imp(neg(q), b)), imp(op(AND, p, q), op(OR, a, b)));
      }
      case UNTIL: {
        node_ptr p = fresh();
        node_ptr a = strengthen(car(f));
        node_ptr b = strengthen(cdr(f));
        return op(AND, imp(neg(p), b), imp(p, op(UNTIL, a, b)));
      }
      case OP_FUTURE: {
        node_ptr p = fresh();
        node_ptr a = strengthen(car(f));
        return op(AND, imp(neg(p), a), imp(p, op(OP_FUTURE, a)));
      }
      case LE:
      case GE: {
        node_ptr p = fresh();
        node_ptr q = fresh();
        node_ptr strict = op(kind == LE ? LT : GT, car(f), cdr(f));
        return op(AND, op(AND, imp(neg(p), strict), imp(neg(q), op(EQUAL, car(f), cdr(f)))), imp(op(AND, p, q), f));
      }
      default: {
        // A true guard keeps f, a false one makes it FALSE, the strongest;
        // (!p -> f) alone would make a true guard weaken f to TRUE.
        node_ptr p = fresh();
        return op(AND, imp(p, f), imp(neg(p), op(FALSE, Nil)));
      }
    }
  }

  // The pieces the cores guard as a whole: constants, the temporal
  // operators that are no connective, and the comparisons.
  static bool plain_guarded(node_ptr f) {
    const int kind = node_get_type(f);
    return kind == TRUE || kind == FALSE || kind == UNTIL || kind == OP_GLOBAL || kind == OP_FUTURE ||
           Node_is_relation(f);
  }

  node_ptr guard(node_ptr f) {
    if (f == Nil) return f;
    const int kind = node_get_type(f);
    if (kind == IMPLIES || kind == IFF) return guard(unfold(f));
    if (plain_guarded(f)) return imp(fresh(), f);
    if (kind == AND || kind == OR) {
      node_ptr p = fresh();
      node_ptr q = fresh();
      node_ptr a = guard(car(f));
      node_ptr b = guard(cdr(f));
      return op(kind, imp(p, a), imp(q, b));
    }
    if (kind == NOT) {
      // A false guard must only weaken: the negation is pushed through the
      // boolean connectives, and what it then covers is kept whole. Pieces
      // guarded under it would strengthen the formula when dropped, and a
      // core could then hold a formula its source does not imply.
      node_ptr a = car(f);
      if (a == Nil) return imp(fresh(), f);
      const int inner = node_get_type(a);
      if (inner == IMPLIES || inner == IFF) return guard(neg(unfold(a)));
      if (inner == NOT) return guard(car(a));
      if (inner == AND || inner == OR) return guard(op(inner == AND ? OR : AND, neg(car(a)), neg(cdr(a))));
      return imp(fresh(), f);
    }
    if (node_is_leaf(f)) return f;
    return imp(fresh(), f);
  }

  node_ptr guard_neg(node_ptr f) {
    if (f == Nil) return f;
    const int kind = node_get_type(f);
    if (kind == IMPLIES || kind == IFF) return guard_neg(unfold(f));
    if (plain_guarded(f)) return imp(neg(fresh()), f);
    if (kind == AND || kind == OR) {
      node_ptr p = fresh();
      node_ptr q = fresh();
      node_ptr a = guard_neg(car(f));
      node_ptr b = guard_neg(cdr(f));
      return op(AND, op(AND, imp(neg(p), a), imp(neg(q), b)), imp(op(AND, p, q), op(kind, a, b)));
    }
    if (kind == NOT) return neg(guard(car(f)));
    if (node_is_leaf(f) || Node_is_symbol(f)) return f;
    return imp(neg(fresh()), f);
  }
};

bool in_list(MarvoEnv_ptr env, Olist_ptr list, node_ptr name) {
  if (list == nullptr) return false;
  for (node_ptr p : Olist_range<node_ptr>(list)) {
    if (sym_names_are_equal(env, p, name)) return true;
  }
  return false;
}

bool is_param(MarvoEnv_ptr env, Olist_ptr all, node_ptr n) {
  return n != Nil && Node_is_symbol(n) && in_list(env, all, n);
}

struct Remover {
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  Olist_ptr kept;  // the parameters that stay true
  Olist_ptr all;   // every parameter

  node_ptr run(node_ptr f) {
    if (f == Nil) return Nil;
    if (node_is_leaf(f) || Node_is_symbol(f)) return f;
    const int kind = node_get_type(f);
    switch (kind) {
      // Their operands are never guarded by the rewrites: kept whole.
      case CASE:
      case IFTHENELSE:
      case OP_NEXT:
      case OP_PREC:
      case OP_HISTORICAL:
      case OP_ONCE:
      case UMINUS:
      case NEXT:
      case COUNT:
        return f;
      case IMPLIES: {
        node_ptr g = car(f);
        if (is_param(env, all, g)) return in_list(env, kept, g) ? run(cdr(f)) : Nil;
        if (g != Nil && node_get_type(g) == AND && is_param(env, all, car(g)) && is_param(env, all, cdr(g))) {
          return in_list(env, kept, car(g)) && in_list(env, kept, cdr(g)) ? run(cdr(f)) : Nil;
        }
        if (g != Nil && node_get_type(g) == NOT && is_param(env, all, car(g))) {
          return in_list(env, kept, car(g)) ? Nil : run(cdr(f));
        }
        return both_or_nothing(f);
      }
      case SINCE:
      case UNTIL:
        return both_or_nothing(f);
      case NOT:
      case OP_GLOBAL:
      case OP_FUTURE: {
        // The interval of a bounded G or F stays with it.
        node_ptr a = run(car(f));
        return a == Nil ? Nil : NodeMgr_find_node(nodes, kind, a, cdr(f));
      }
      default: {
        node_ptr a = run(car(f));
        if (cdr(f) == Nil) return a;
        node_ptr b = run(cdr(f));
        if (a != Nil && b != Nil) return NodeMgr_find_node(nodes, kind, a, b);
        return a != Nil ? a : b;
      }
    }
  }

  node_ptr both_or_nothing(node_ptr f) {
    node_ptr a = run(car(f));
    node_ptr b = run(cdr(f));
    return a != Nil && b != Nil ? NodeMgr_find_node(nodes, node_get_type(f), a, b) : Nil;
  }
};

void collect_symbols(node_ptr f, Olist_ptr list) {
  if (f == Nil) return;
  if (Node_is_symbol(f)) {
    Olist_append(list, f);
    return;
  }
  if (node_is_leaf(f)) return;
  collect_symbols(car(f), list);
  collect_symbols(cdr(f), list);
}

NodeMgr_ptr nodes_of(MarvoEnv_ptr env) { return static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR)); }

}  // namespace

node_ptr TeldParamUtil_create_parameter(SymbTable_ptr st, Olist_ptr params) {
  node_ptr name = SymbTable_get_fresh_symbol_name(st, "__param_");
  Olist_append(params, name);
  return name;
}

node_ptr fweaken(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params) {
  Guarder g{nodes_of(env), st, params, true};
  return g.weaken(formula);
}

node_ptr fstrengthen(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params) {
  Guarder g{nodes_of(env), st, params, true};
  return g.strengthen(formula);
}

node_ptr fweaken_again(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params, Olist_ptr replay) {
  Guarder g{nodes_of(env), st, params, true, replay, Olist_first(replay)};
  return g.weaken(formula);
}

node_ptr fstrengthen_again(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params, Olist_ptr replay) {
  Guarder g{nodes_of(env), st, params, true, replay, Olist_first(replay)};
  return g.strengthen(formula);
}

node_ptr get_parameterized_formula(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params) {
  Guarder g{nodes_of(env), st, params, false};
  return g.guard(formula);
}

node_ptr get_neg_parameterized_formula(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params) {
  Guarder g{nodes_of(env), st, params, false};
  return g.guard_neg(formula);
}

void TeldParamUtil_min_params_formula_to_list(MarvoEnv_ptr, node_ptr formula, Olist_ptr* list) {
  collect_symbols(formula, *list);
}

node_ptr TeldParamUtil_remove_parameters(MarvoEnv_ptr env, node_ptr formula, Olist_ptr kept, Olist_ptr all,
                                         SymbTable_ptr) {
  Remover r{env, nodes_of(env), kept, all};
  return r.run(formula);
}

bool nodes_are_equal_rec(MarvoEnv_ptr env, node_ptr a, node_ptr b) {
  if (a == b) return true;
  if (a == Nil || b == Nil) return false;
  if (Node_is_symbol(a) && Node_is_symbol(b)) return sym_names_are_equal(env, a, b);
  if (node_is_leaf(a) || node_is_leaf(b) || Node_is_symbol(a) || Node_is_symbol(b)) return false;
  return node_get_type(a) == node_get_type(b) && nodes_are_equal_rec(env, car(a), car(b)) &&
         nodes_are_equal_rec(env, cdr(a), cdr(b));
}

node_ptr remove_prefix_comp_vars(MarvoEnv_ptr env, node_ptr formula, node_ptr instance) {
  if (formula == Nil) return Nil;
  const int kind = node_get_type(formula);
  if (kind == DOT) return cdr(formula);
  if (node_is_leaf(formula) || Node_is_symbol(formula)) return formula;
  return NodeMgr_find_node(nodes_of(env), kind, remove_prefix_comp_vars(env, car(formula), instance),
                           remove_prefix_comp_vars(env, cdr(formula), instance));
}

namespace {

struct StutterCleaner {
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;

  bool is_stutter(node_ptr n) const {
    if (n == Nil) return false;
    if (node_get_type(n) == DOT) n = cdr(n);
    return n != Nil && node_get_type(n) == ATOM &&
           std::strcmp(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))), "stutter") == 0;
  }
  bool is_not_stutter(node_ptr n) const { return n != Nil && node_get_type(n) == NOT && is_stutter(car(n)); }
  node_ptr negate(node_ptr n) const {
    return n != Nil && node_get_type(n) == NOT ? car(n) : NodeMgr_find_node(nodes, NOT, n, Nil);
  }
  // The piece a next-moving-step reading (!stutter & f) is about.
  node_ptr strip(node_ptr y) const {
    if (y != Nil && node_get_type(y) == AND) {
      if (is_not_stutter(car(y))) return cdr(y);
      if (is_not_stutter(cdr(y))) return car(y);
    }
    return y;
  }

  node_ptr run(node_ptr f) const {
    if (f == Nil || node_is_leaf(f) || Node_is_symbol(f)) return f;
    const int kind = node_get_type(f);
    switch (kind) {
      case NOT: {
        node_ptr a = car(f);
        // !(stutter U (!stutter & !f)): f at the next moving step.
        if (a != Nil && node_get_type(a) == UNTIL && is_stutter(car(a))) return run(negate(strip(cdr(a))));
        return NodeMgr_find_node(nodes, NOT, run(a), Nil);
      }
      case UNTIL:
        // stutter U (!stutter & f): the same without fairness.
        if (is_stutter(car(f))) return run(strip(cdr(f)));
        break;
      case AND:
        if (is_not_stutter(car(f))) return run(cdr(f));
        if (is_not_stutter(cdr(f))) return run(car(f));
        break;
      case OR:
        if (is_stutter(car(f))) return run(cdr(f));
        if (is_stutter(cdr(f))) return run(car(f));
        break;
      default:
        break;
    }
    return NodeMgr_find_node(nodes, kind, run(car(f)), run(cdr(f)));
  }
};

}  // namespace

node_ptr remove_internal_symbols(MarvoEnv_ptr env, node_ptr formula) {
  StutterCleaner cleaner{env, nodes_of(env)};
  return cleaner.run(formula);
}

SymbTable_ptr TeldParamUtil_declare_params(MarvoEnv_ptr env, SymbTable_ptr st, Olist_ptr params) {
  SymbTable_ptr copy = SymbTable_copy(st, nullptr);
  SymbLayer_ptr layer = SymbTable_create_layer(copy, "_tighten_param_layer_", SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(copy, "_tighten_param_layer_", "Model Class");
  for (node_ptr p : Olist_range<node_ptr>(params)) {
    SymbLayer_declare_frozen_var(layer, p, SymbTablePkg_boolean_type(env));
  }
  return copy;
}

namespace {

// A machine over the variables of a copy of a table, in a proxy
// environment of its own: without constraints, or with those of model
// (a flat hierarchy over the table less the parameters, which join it as
// free frozen variables). The encodings commit the copy's layers and the
// proxy's diagrams die with it, so that nothing of the caller's table,
// encodings or diagrams is touched.
struct TableMachine {
  teld::Owned<SymbTable_destroy> copy;    // the table the machine is over
  teld::Owned<ReqanProxy_destroy> proxy;  // the environment the work runs in

  TableMachine(MarvoEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr model = nullptr, Olist_ptr params = nullptr)
      : copy(SymbTable_copy(st, nullptr)) {
    FlatHierarchy_ptr fh = nullptr;
    if (model != nullptr) {
      fh = FlatHierarchy_copy(model);
      FlatHierarchy_set_symb_table(fh, copy.get());
      if (params != nullptr) {
        for (node_ptr p : Olist_range<node_ptr>(params)) FlatHierarchy_add_var(fh, p);
      }
    } else {
      fh = FlatHierarchy_create(copy.get());
      const char* cls = SymbTable_get_default_layers_class_name(copy.get());
      const std::vector<std::string>* layers =
          cls != nullptr ? SymbTable_get_class_layer_names(copy.get(), cls) : nullptr;
      if (layers != nullptr) {
        teld::Owned<NodeList_destroy> vars(SymbTable_get_layers_sf_i_vars(copy.get(), *layers));
        for (ListIter it = NodeList_get_first_iter(vars.get()); !ListIter_is_end(it); it = ListIter_get_next(it)) {
          FlatHierarchy_add_var(fh, static_cast<node_ptr>(NodeList_get_elem_at(vars.get(), it)));
        }
      }
    }
    proxy.reset(ReqanProxy_create(env, fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT, model == nullptr, false));
  }
};

struct SetHeld {
  Set_t set;
  ~SetHeld() { Set_ReleaseSet(set); }
};

}  // namespace

namespace {

node_ptr region_on(MarvoEnv_ptr env, TableMachine& machine, node_ptr formula, Olist_ptr params, bool* complete) {
  node_ptr region = Nil;
  {
    ReqanProxySetUp set_up(machine.proxy.get(), REQAN_PROXY_SMT);
    node_ptr flat = Compile_FlattenSexp(machine.copy.get(), formula, Nil);
    teld::Owned<Prop_destroy> prop(Prop_create_partial(env, flat, Prop_Ltl));
    SetHeld requirements{Set_MakeSingleton(prop.get())};
    SetHeld parameters{Set_MakeEmpty()};
    for (node_ptr p : Olist_range<node_ptr>(params)) parameters.set = Set_AddMember(parameters.set, p);
    region = ReqanProxy_get_param_region(machine.proxy.get(), requirements.set, parameters.set, ReqanProxyAlg::SmtIc3,
                                         nullptr, complete);
  }
  if (region == Nil) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "the parameter-region search found no region");
  }
  return Wff2Nnf(env, region);
}

}  // namespace

node_ptr TeldParamUtil_compute_param_region(MarvoEnv_ptr env, node_ptr formula, Olist_ptr params, SymbTable_ptr st,
                                            bool* complete) {
  // The search asks for dynamic reordering; the caller's choice comes back.
  DynamicReorderScope reorder(MarvoEnv_get_opts_handler(env));
  set_dynamic_reorder(MarvoEnv_get_opts_handler(env));
  TableMachine machine(env, st);
  return region_on(env, machine, formula, params, complete);
}

node_ptr TeldParamUtil_compute_param_region_over(MarvoEnv_ptr env, node_ptr formula, Olist_ptr params, SymbTable_ptr st,
                                                 FlatHierarchy_ptr model, bool* complete) {
  DynamicReorderScope reorder(MarvoEnv_get_opts_handler(env));
  set_dynamic_reorder(MarvoEnv_get_opts_handler(env));
  TableMachine machine(env, st, model, params);
  return region_on(env, machine, formula, params, complete);
}

Set_t TeldParamUtil_generate_minimal_params_set(MarvoEnv_ptr env, node_ptr region, SymbTable_ptr st) {
  Set_t result = Set_MakeEmpty();
  if (region == Nil) return result;
  TableMachine machine(env, st);
  ReqanProxySetUp set_up(machine.proxy.get(), REQAN_PROXY_BDD);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // The conjunctions are made before the proxy and its diagrams go.
  struct Primes {
    DDMgr_ptr dd;
    add_handle add;
    Set_t set = nullptr;
    ~Primes() {
      if (set != nullptr) {
        for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
          add_free(dd, static_cast<add_handle>(Set_GetMember(set, it)));
        }
        Set_ReleaseSet(set);
      }
      add_free(dd, add);
    }
  } primes{dd, BddEnc_expr_to_add(enc, region, Nil)};
  primes.set = compute_primes(enc, primes.add);
  for (Set_Iterator_t it = Set_GetFirstIter(primes.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    result = Set_AddMember(result,
                           Sa_prime_to_conjunction(env, enc, static_cast<add_handle>(Set_GetMember(primes.set, it))));
  }
  return result;
}
