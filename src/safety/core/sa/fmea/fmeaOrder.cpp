// The registry of the ordering analysis, its name predicates and fresh
// names, the monitor module of a cut set and the consistent order
// assignments.
#include "safety/core/sa/fmea/fmeaOrder.h"

#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saFmea.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "safety/core/sa/utils/saUtils.h"

namespace {

// Both objects hang on the environment under these keys but live for different spans. The registry
// is replaced by OrderPackage_Init and deleted by OrderPackage_Quit, while the counters outlast
// every Quit and go only in OrderPackage_release. A second cut set therefore goes on numbering
// where the first one stopped.
constexpr const char* kRegistryKey = "sa_order_registry";
constexpr const char* kCountersKey = "sa_order_counters";

struct OrderRegistry {
  std::vector<ConsVarEntry> cons;
  std::vector<OrderVarEntry> orders;
};

// The name counters of an environment: never reset, each increased before
// use, so that names made by one analysis never meet those of another.
struct OrderCounters {
  // With none of the names taken, three failures use consistency numbers 1 to 3 and their three
  // pairs use 1 to 3 of each pair counter; the next cut set then starts at 4.
  int consistency = 0;
  int order_aux = 0;
  int order = 0;
  int comparison = 0;
  int module = 0;
};

// Null is an ordinary answer here: it means that no analysis is running, and the predicates below
// turn it into false or an empty search.
OrderRegistry* registry(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, kRegistryKey) ? static_cast<OrderRegistry*>(MarvoEnv_get_value(env, kRegistryKey))
                                               : nullptr;
}

// Made on first use, so callers need no null check, unlike with registry().
OrderCounters* counters(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, kCountersKey)) MarvoEnv_set_value(env, kCountersKey, new OrderCounters());
  return static_cast<OrderCounters*>(MarvoEnv_get_value(env, kCountersKey));
}

// string_replace_dot hands back memory to be released with MMfree, so the text is copied out
// before that.
std::string plain(const std::string& text) {
  char* p = string_replace_dot(text.c_str());
  std::string s = p;
  MMfree(p);
  return s;
}

bool printed_as(MarvoEnv_ptr env, node_ptr var, const char* name) { return sa_printed(env, var) == name; }

// The number is part of the name, so a name already declared costs one more increment: with the
// counter at 3 and number 4 declared, the result carries 5 and the counter stays at 5. The name is
// only chosen here; it gets declared later, when the monitor module is flattened into the layer.
node_ptr fresh(MarvoEnv_ptr env, SymbTable_ptr st, int* counter, const std::string& head, const std::string& kind) {
  for (;;) {
    const std::string text = head + std::to_string(++*counter) + "_" + kind;
    node_ptr name = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, Nil, sym_intern(env, text.c_str()));
    if (!SymbTable_is_symbol_declared(st, name)) return name;
  }
}

}  // namespace

void OrderPackage_Init(MarvoEnv_ptr env) {
  // A registry left from an earlier analysis must go first, or the new value would hide it and its
  // entries would never be released. Quit does nothing when there is none.
  OrderPackage_Quit(env);
  MarvoEnv_set_value(env, kRegistryKey, new OrderRegistry());
}

void OrderPackage_Quit(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, kRegistryKey)) return;
  delete static_cast<OrderRegistry*>(MarvoEnv_remove_value(env, kRegistryKey));
}

void OrderPackage_release(MarvoEnv_ptr env) {
  OrderPackage_Quit(env);
  if (MarvoEnv_has_value(env, kCountersKey))
    delete static_cast<OrderCounters*>(MarvoEnv_remove_value(env, kCountersKey));
}

// The pointer leads into the registry itself, not to a copy, so it must not be used after
// OrderPackage_Quit.
const std::vector<ConsVarEntry>* OrderPackage_cons_vars(MarvoEnv_ptr env) {
  OrderRegistry* r = registry(env);
  return r != nullptr ? &r->cons : nullptr;
}

const std::vector<OrderVarEntry>* OrderPackage_order_vars(MarvoEnv_ptr env) {
  OrderRegistry* r = registry(env);
  return r != nullptr ? &r->orders : nullptr;
}

// Both the order variable and its order_aux record answer true here. A caller that wants the order
// alone has to strike the record out, as is_failure_or_order_not_aux_var does.
bool is_order_var(MarvoEnv_ptr env, const char* name) {
  OrderRegistry* r = registry(env);
  if (r == nullptr) return false;
  for (const OrderVarEntry& e : r->orders) {
    if (printed_as(env, e.order, name) || printed_as(env, e.order_aux, name)) return true;
  }
  return false;
}

bool is_comparison_var(MarvoEnv_ptr env, const char* name) {
  OrderRegistry* r = registry(env);
  if (r == nullptr) return false;
  for (const OrderVarEntry& e : r->orders) {
    if (printed_as(env, e.comparison, name)) return true;
  }
  return false;
}

// Outside an analysis the registry part is skipped, but the future failure variables still count
// as auxiliary.
bool is_auxiliary_var(MarvoEnv_ptr env, const char* name) {
  OrderRegistry* r = registry(env);
  if (r != nullptr) {
    for (const ConsVarEntry& c : r->cons) {
      if (printed_as(env, c.var, name)) return true;
    }
    for (const OrderVarEntry& e : r->orders) {
      if (printed_as(env, e.order_aux, name) || printed_as(env, e.comparison, name)) return true;
    }
  }
  return is_future_failure_var(env, name);
}

// The second test is needed although the first looks sufficient: order_aux passes is_order_var,
// and only is_auxiliary_var takes it out again.
bool is_failure_or_order_not_aux_var(MarvoEnv_ptr env, const char* name) {
  return (is_failure_var(env, name) || is_order_var(env, name)) && !is_auxiliary_var(env, name);
}

bool is_order_or_comp_var(MarvoEnv_ptr env, const char* name) {
  return is_order_var(env, name) || is_comparison_var(env, name);
}

node_ptr generate_fresh_order_variable_name(SymbTable_ptr st, const char* first, const char* first_value,
                                            const char* second, const char* second_value, int* counter,
                                            const char* kind) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  // Dots are replaced in the two names only; the values go in as they are. With the counter at 0
  // and kind "order", the failures m.a = TRUE and m.b = TRUE give
  // "m_a_#_TRUE_#_m_b_#_TRUE_#_1_order".
  const std::string head = plain(first) + "_#_" + first_value + "_#_" + plain(second) + "_#_" + second_value + "_#_";
  return fresh(env, st, counter, head, kind);
}

// Works in two passes over the cut set: first one consistency variable per failure, then three
// variables and their assignments per pair. The declarations are gathered as parse-tree sections
// and stored as a module under a fresh name; nothing is compiled here, which is left to analyse.
// The registry is filled on the way, so the name predicates know the variables at once.
node_ptr OrderPackage_make_monitor(MarvoEnv_ptr env, lsList cut) {
  OrderRegistry* r = registry(env);
  if (r == nullptr) {
    OrderPackage_Init(env);
    r = registry(env);
  }
  OrderCounters* c = counters(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  auto n = [&](int kind, node_ptr a, node_ptr b = Nil) { return NodeMgr_find_node(nodes, kind, a, b); };
  auto atom = [&](const char* text) { return sym_intern(env, text); };
  std::vector<std::pair<std::string, std::string>> failures;
  lsGen gen = fmea_lsStart(cut);
  lsGeneric item = nullptr;
  while (fmea_lsNext(gen, &item, nullptr) == LS_OK) {
    const auto* l = static_cast<const ImplicantLiteral*>(item);
    // Copied into strings, so that the failures can be addressed by index in the pair loops.
    failures.emplace_back(l->name, l->value);
  }
  fmea_lsFinish(gen);
  const int count = static_cast<int>(failures.size());
  std::vector<node_ptr> sections;  // source order
  auto section = [&](int kind, node_ptr item_node) {
    // Each declaration becomes a section of its own, holding a list of one item.
    sections.push_back(n(kind, NodeMgr_cons(nodes, item_node, Nil)));
  };
  // The consistency variables: any values in 1..n, every total preorder.
  std::vector<node_ptr> cvars;
  // One value per failure is enough, since n failures fall into at most n successive groups. For
  // three failures the values 1, 1, 2 mean that the first two come together and the third later.
  // No assignment constrains these variables, so every combination occurs.
  for (const auto& [name, value] : failures) {
    node_ptr v = fresh(env, st, &c->consistency, plain(name) + "_#_" + value + "_#_", "consistency_aux");
    r->cons.push_back({v});
    cvars.push_back(v);
    section(VAR, n(COLON, v, n(TWODOTS, ExprMgr_number(exprs, 1), ExprMgr_number(exprs, count))));
  }
  node_ptr indiff = atom("indiff"), before = atom("before"), after = atom("after"), simult = atom("simult");
  auto list = [&](std::initializer_list<node_ptr> items) {
    node_ptr l = Nil;
    // Cons puts its item in front, so the walk runs backwards to keep the written order.
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) l = NodeMgr_cons(nodes, *it, l);
    return l;
  };
  auto ite = [&](node_ptr cond, node_ptr then_value, node_ptr else_value) {
    return n(IFTHENELSE, n(COLON, cond, then_value), else_value);
  };
  node_ptr t = ExprMgr_true(exprs), f = ExprMgr_false(exprs);
  // j starts after i, so each pair is met once and in cut set order: three failures give the pairs
  // (0,1), (0,2) and (1,2). "before" always speaks of the failure at i.
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      const auto& [a_name, a_value] = failures[static_cast<std::size_t>(i)];
      const auto& [b_name, b_value] = failures[static_cast<std::size_t>(j)];
      OrderVarEntry e;
      e.order_aux = generate_fresh_order_variable_name(st, a_name.c_str(), a_value.c_str(), b_name.c_str(),
                                                       b_value.c_str(), &c->order_aux, "order_aux");
      e.order = generate_fresh_order_variable_name(st, a_name.c_str(), a_value.c_str(), b_name.c_str(), b_value.c_str(),
                                                   &c->order, "order");
      e.comparison = generate_fresh_order_variable_name(st, a_name.c_str(), a_value.c_str(), b_name.c_str(),
                                                        b_value.c_str(), &c->comparison, "comparison_aux");
      // The original names are kept because replacing dots cannot be undone from the variable's
      // name; get_order_var_constituents returns these.
      e.first_name = a_name;
      e.first_value = a_value;
      e.second_name = b_name;
      e.second_value = b_value;
      node_ptr fi = get_var_from_string(env, a_name.c_str());
      node_ptr fj = get_var_from_string(env, b_name.c_str());
      node_ptr a = e.order_aux;
      section(VAR, n(COLON, a, n(SCALAR, list({indiff, before, after, simult}))));
      section(VAR, n(COLON, e.order, n(SCALAR, list({before, after, simult}))));
      section(VAR, n(COLON, e.comparison, n(SCALAR, list({before, after, simult}))));
      // The record is taken once, at the first step either failure holds.
      node_ptr waiting = n(EQUAL, a, indiff);
      node_ptr fi_t = n(EQUAL, fi, t), fi_f = n(EQUAL, fi, f), fj_t = n(EQUAL, fj, t), fj_f = n(EQUAL, fj, f);
      // The tests read the current step and the result holds from the next one. If only the first
      // failure holds at step 3, the record is "before" from step 4 on. Once it has left indiff,
      // the last branch keeps it for good, so a failure that comes later cannot change it.
      node_ptr next_a = ite(n(AND, waiting, n(AND, fi_t, fj_f)), before,
                            ite(n(AND, waiting, n(AND, fi_f, fj_t)), after,
                                ite(n(AND, waiting, n(AND, fi_t, fj_t)), simult, ite(waiting, indiff, a))));
      section(ASSIGN, n(EQDEF, n(SMALLINIT, a), indiff));
      section(ASSIGN, n(EQDEF, n(NEXT, a), next_a));
      // A record still waiting reads as simult. In a state where both failures hold, that means
      // both appeared in this very step and the record has not caught up yet.
      section(ASSIGN, n(EQDEF, e.order, ite(waiting, simult, a)));
      node_ptr ci = cvars[static_cast<std::size_t>(i)], cj = cvars[static_cast<std::size_t>(j)];
      // Gives the order that the consistency values imply, in the same three words as the order
      // variable, so that ConvertBddCmp can equate the two.
      section(ASSIGN, n(EQDEF, e.comparison, ite(n(LT, ci, cj), before, ite(n(EQUAL, ci, cj), simult, after))));
      r->orders.push_back(e);
    }
  }
  node_ptr body = Nil;
  // Built from the back for the same reason as the lists above, so the body keeps the order of the
  // sections.
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) body = NodeMgr_cons(nodes, *it, body);
  const std::string module = " COMPARISON_MODULE_" + std::to_string(++c->module) + " ";
  node_ptr name = NodeMgr_find_atom(nodes, sym_intern(env, module.c_str()));
  // The module takes no parameters, hence the Nil in the LAMBDA node. Flattening finds the body
  // through this hash, under the name returned.
  insert_module_hash(env, name, n(LAMBDA, Nil, body));
  return name;
}

// Turns a set over the comparison variables into the same set over the order variables, by
// equating them pair by pair and quantifying the comparisons away. For three failures the values
// 1, 2, 3 give before for all three pairs, while before, before, after would need the first value
// both below and above the third and ends up inconsistent. The caller owns both results; the
// return is always 0.
int ConvertBddCmp(MarvoEnv_ptr env, bdd_handle cmp, node_ptr, bdd_handle cube, bdd_handle* consistent,
                  bdd_handle* inconsistent) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr same = ExprMgr_true(exprs);
  OrderRegistry* r = registry(env);
  if (r != nullptr) {
    for (const OrderVarEntry& e : r->orders) {
      // With no pairs registered this stays true and links nothing.
      same = ExprMgr_and(exprs, same, NodeMgr_find_node(nodes, EQUAL, e.comparison, e.order));
    }
  }
  bdd_handle link = BddEnc_expr_to_bdd(enc, same, Nil);
  node_ptr vars = Nil;
  bdd_handle vars_cube = nullptr;
  bdd_handle rest = nullptr;
  ComputeVariableListBdd(enc, is_order_or_comp_var, &vars, &vars_cube, &rest, true);
  // rest is the cube of the variables the predicate rejects; quantifying over it leaves only order
  // and comparison variables in the link.
  bdd_handle kept = bdd_forsome(dd, link, rest);
  // An order assignment is consistent when some comparison assignment the
  // given set allows equals it.
  *consistent = bdd_and_abstract(dd, cmp, kept, cube);
  *inconsistent = bdd_not(dd, *consistent);
  bdd_free(dd, kept);
  bdd_free(dd, rest);
  bdd_free(dd, vars_cube);
  bdd_free(dd, link);
  return 0;
}

void get_order_var_constituents(MarvoEnv_ptr env, const char* name, std::string* first, std::string* first_value,
                                std::string* second, std::string* second_value) {
  OrderRegistry* r = registry(env);
  if (r == nullptr) return;
  for (const OrderVarEntry& e : r->orders) {
    // Only the order variable itself is matched. The names come back in cut set order whatever its
    // value, so callers swap them for "after".
    if (!printed_as(env, e.order, name)) continue;
    *first = e.first_name;
    *first_value = e.first_value;
    *second = e.second_name;
    *second_value = e.second_value;
    return;
  }
}
