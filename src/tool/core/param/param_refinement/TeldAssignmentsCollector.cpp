// The parameter assignments of a component and its subcomponents that
// satisfy their parameter assumptions.
#include "tool/core/param/param_refinement/TeldAssignmentsCollector.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "kit/Assert.h"
#include "kit/Owned.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldParamCompDefiner.h"
#include "tool/core/param/TeldParamUtilAssign.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// What one (component, fixed values) gave: no admissible assignment, or a
// set (possibly empty). Kept as a tag beside the set, never as a marker in
// its place.
struct CollectorOutcome {
  bool failed = false;
  Set_t set = nullptr;  // owned by the cache; null when failed
};

}  // namespace

struct TeldAssignmentsCollector_TAG {
  TeldAssignmentsGetter_ptr getter;   // enumerates one level's assignments; owned
  TeldInstantiator_ptr instantiator;  // its specification, parameters and definer cache; not owned
  MarvoEnv_ptr env;
  // (component type name, fixed partial assignment, whether its own
  // subcomponents were collected too) -> outcome: a type met twice with the
  // same values is enumerated once.
  std::map<std::tuple<node_ptr, node_ptr, bool>, CollectorOutcome> cache;
};

namespace {

// "name = value, ..." of an assignment (a list of EQDEF pairs, or a
// vector of them).

// The divisors in f (of a division or a remainder) that are no number and
// hold no division themselves.
void collector_divisors(node_ptr f, std::vector<std::pair<node_ptr, node_ptr>>* out) {
  if (f == Nil || node_is_leaf(f) || node_get_type(f) == ATOM) return;
  const int kind = node_get_type(f);
  if ((kind == DIVIDE || kind == MOD) && cdr(f) != Nil && node_get_type(cdr(f)) != NUMBER &&
      !TeldNode_contains_node_type(cdr(f), DIVIDE) && !TeldNode_contains_node_type(cdr(f), MOD)) {
    out->emplace_back(f, cdr(f));
  }
  collector_divisors(car(f), out);
  collector_divisors(cdr(f), out);
}

// Whether every variable of e is an architecture parameter of comp: a
// divisor that the parameters' values alone decide.
bool collector_reads_params_only(TeldAssignmentsCollector_ptr self, TeldComponent_ptr comp, node_ptr e) {
  TeldParamHeldSet vars(teld_utils_get_vars_on_expr(self->env, e, Set_MakeEmpty()));
  if (Set_IsEmpty(vars.set)) return false;
  for (Set_Iterator_t it = Set_GetFirstIter(vars.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* var = static_cast<node_ptr>(Set_GetMember(vars.set, it));
    if (!TeldArchParamHandler_is_an_arch_parameter(self->instantiator, comp, var)) return false;
  }
  return true;
}

// A division or a remainder in an assumption of comp, in a contract or in
// a connection of it, by a divisor that some values of the parameters make
// zero is an error at the formula's line naming those values, told before
// the solver or the checks meet it (whose own reports name neither). The
// getter's layer is the one of comp; it is cleared before the error.
void collector_check_divisors(TeldAssignmentsCollector_ptr self, TeldComponent_ptr comp, node_ptr partial) {
  MarvoEnv_ptr env = self->env;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TeldAssignmentsGetter_ptr g = self->getter;
  node_ptr zero = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(0), Nil);
  const int bound = TeldAssignmentsGetter_get_bound(g);
  std::vector<std::pair<node_ptr, int>> formulas;  // (formula, its line)
  auto add = [&](node_ptr f, int line) {
    if (f != Nil) formulas.emplace_back(f, line);
  };
  for (node_ptr a : Olist_range<node_ptr>(TeldComponent_get_parameter_assumptions(comp))) add(a, node_get_lineno(a));
  for (Olist_ptr contracts : {TeldComponent_get_contract_list(comp), TeldComponent_get_param_contracts(comp)}) {
    for (TeldContract_ptr k : Olist_range<TeldContract_ptr>(contracts)) {
      if (!TeldContract_is_assumption_assertion(k)) {
        add(TeldContract_get_assumption(k), node_get_lineno(TeldContract_get_assumption(k)));
      }
      if (!TeldContract_is_guarantee_assertion(k)) {
        add(TeldContract_get_guarantee(k), node_get_lineno(TeldContract_get_guarantee(k)));
      }
    }
  }
  // A connection's sides, indexes included, on the connection's line.
  for (node_ptr conn : Olist_range<node_ptr>(TeldComponent_get_connection_list(comp))) {
    add(conn, node_get_lineno(conn));
  }
  for (ParamTeldConnection_ptr pc : Olist_range<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(comp))) {
    node_ptr left = ParamTeldConnection_get_left_side(pc);
    add(left, node_get_lineno(left));
    add(ParamTeldConnection_get_right_side(pc), node_get_lineno(left));
  }
  for (const auto& [written, line] : formulas) {
    node_ptr a = teld_param_normal(env, written);
    for (node_ptr l = partial; l != Nil; l = cdr(l)) {
      node_ptr name = teld_param_normal(env, TeldNode_remove_nil_context_from_expr(env, car(car(l))));
      a = TeldNode_substitute(nodes, a, name, cdr(car(l)));
    }
    std::vector<std::pair<node_ptr, node_ptr>> divisions;
    collector_divisors(a, &divisions);
    for (const auto& [division, divisor] : divisions) {
      if (!collector_reads_params_only(self, comp, divisor)) continue;
      // One set of values is enough to name.
      TeldAssignmentsGetter_set_bound(g, 1);
      TeldAssignmentsGetter_set_bound_warning(g, false);
      TeldAssignmentsGetter_evaluate_expr(g, NodeMgr_find_node(nodes, EQUAL, divisor, zero));
      TeldAssignmentsGetter_set_bound(g, bound);
      TeldAssignmentsGetter_set_bound_warning(g, true);
      Set_t found = TeldAssignmentsGetter_get_assignments(g);
      const bool zero_met = TeldAssignmentsGetter_is_expression_sat(g) && found != nullptr && !Set_IsEmpty(found);
      std::vector<node_ptr> pairs;
      if (zero_met) {
        for (node_ptr l = static_cast<node_ptr>(Set_GetMember(found, Set_GetFirstIter(found))); l != Nil; l = cdr(l)) {
          pairs.push_back(car(l));
        }
      }
      if (found != nullptr) Set_ReleaseSet(found);
      TeldAssignmentsGetter_clear_assignments(g);
      if (!zero_met) continue;
      TeldAssignmentsGetter_clear_symb_layer(g);
      const char* file = get_input_file(OptsHandler_get_instance(env));
      Teld_warning_or_error_message(env, false, "file %s: line %d: Division by zero: %N, for the parameter values %s\n",
                                    file != nullptr ? file : "stdin", line, division,
                                    teld_param_values_text(env, pairs).c_str());
    }
  }
}

// The own assignments of comp with partial's values put in: nullopt when
// its assumptions are unsatisfiable; else a new set.
std::optional<Set_t> collector_own(TeldAssignmentsCollector_ptr self, TeldComponent_ptr comp, node_ptr partial) {
  MarvoEnv_ptr env = self->env;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr f = teld_param_normal(env, TeldComponent_get_joined_parameter_assumptions(comp));
  TeldParamHeldSet names(Set_Copy(TeldArchParamHandler_get_component_arch_parameters(self->instantiator, comp)));
  for (node_ptr l = partial; l != Nil; l = cdr(l)) {
    node_ptr name = teld_param_normal(env, TeldNode_remove_nil_context_from_expr(env, car(car(l))));
    f = TeldNode_substitute(nodes, f, name, cdr(car(l)));
    names.set = Set_RemoveMember(names.set, name);
  }
  TeldAssignmentsGetter_ptr g = self->getter;
  TeldAssignmentsGetter_set_layer_from_component(g, comp, names.set);
  collector_check_divisors(self, comp, partial);
  TeldAssignmentsGetter_evaluate_expr(g, f);
  const bool error = TeldAssignmentsGetter_is_expression_error(g);
  const bool unsat = TeldAssignmentsGetter_is_expression_unsat(g);
  Set_t found = TeldAssignmentsGetter_get_assignments(g);
  TeldAssignmentsGetter_clear_assignments(g);
  TeldAssignmentsGetter_clear_symb_layer(g);
  // The getter has reported what went wrong.
  if (error) Teld_warning_or_error_message(env, false, "%s", "");
  if (unsat) {
    if (found != nullptr) Set_ReleaseSet(found);
    return std::nullopt;
  }
  return found != nullptr ? found : Set_MakeEmpty();
}

std::optional<Set_t> collector_rec(TeldAssignmentsCollector_ptr self, TeldComponent_ptr comp, node_ptr partial,
                                   bool one_level);

// The assignments of the subcomponent type sub under the values its
// parent's connections fix (none: null): its own alone, or with those of
// everything below it (recursive); a new set, or nullopt.
std::optional<Set_t> collector_sub(TeldAssignmentsCollector_ptr self, TeldComponent_ptr sub, node_ptr fixed,
                                   bool recursive) {
  const auto key = std::make_tuple(TeldComponent_get_name(sub), fixed, recursive);
  auto it = self->cache.find(key);
  if (it == self->cache.end()) {
    std::optional<Set_t> got = recursive ? collector_rec(self, sub, fixed, false) : collector_own(self, sub, fixed);
    it = self->cache.emplace(key, CollectorOutcome{!got.has_value(), got.value_or(nullptr)}).first;
  }
  if (it->second.failed) return std::nullopt;
  return Set_Copy(it->second.set);
}

// The sub-instances' values that comp's connections fix, released on
// every way out.
struct CollectorFixed {
  hash_ptr table;
  ~CollectorFixed() {
    if (table != nullptr) free_assoc(table);
  }
};

// Hands f the assignments of every subcomponent of defined, in its
// instance's context; false at the first that has none.
template <typename F>
bool collector_each_sub(TeldAssignmentsCollector_ptr self, TeldComponent_ptr defined, bool one_level, F f) {
  MarvoEnv_ptr env = self->env;
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(self->instantiator);
  CollectorFixed fixed{TeldInstantiator_get_params_value_from_connections(self->instantiator, defined)};
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(defined))) {
    node_ptr instance = teld_param_normal(env, car(sub));
    TeldComponent_ptr type = TeldSpec_get_component(spec, teld_param_normal(env, cdr(sub)));
    if (type == nullptr) continue;
    std::optional<Set_t> got =
        collector_sub(self, type, static_cast<node_ptr>(find_assoc(fixed.table, instance)), !one_level);
    if (!got.has_value()) return false;
    TeldParamHeldSet sub_set(*got);
    Set_t named = TeldUtils_contextualize_set(env, sub_set.set, instance);
    f(named);
    if (named != sub_set.set) Set_ReleaseSet(named);
  }
  return true;
}

std::optional<Set_t> collector_rec(TeldAssignmentsCollector_ptr self, TeldComponent_ptr comp, node_ptr partial,
                                   bool one_level) {
  MarvoEnv_ptr env = self->env;
  std::optional<Set_t> own = collector_own(self, comp, partial);
  if (!own.has_value()) return std::nullopt;
  TeldParamHeldSet own_set(*own);
  // A component with no parameter of its own left to choose has one own
  // assignment, the empty one: its subcomponents' parameters still vary,
  // and are combined as they are under any other own assignment.
  std::vector<node_ptr> owns;
  for (Set_Iterator_t it = Set_GetFirstIter(own_set.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    owns.push_back(static_cast<node_ptr>(Set_GetMember(own_set.set, it)));
  }
  if (owns.empty()) owns.push_back(Nil);
  TeldParamHeldSet result;
  bool kept = false;
  for (node_ptr m : owns) {
    // Defined for the values its parent fixed as well as for its own, so
    // that every SUB those values size or place is there to be read.
    TeldComponent_ptr defined = TeldParamCompDefiner_define_component(
        self->instantiator, comp, TeldNode_merge_cons(MarvoEnv_get_node_mgr(env), m, partial));
    // The empty set stands for the empty assignment alone until some
    // subcomponent has a parameter.
    TeldParamHeldSet combined(m != Nil ? Set_MakeSingleton(m) : Set_MakeEmpty());
    const bool ok = collector_each_sub(self, defined, one_level, [&](Set_t named) {
      if (Set_IsEmpty(named)) return;
      if (Set_IsEmpty(combined.set)) {
        Set_ReleaseSet(combined.set);
        combined.set = Set_Copy(named);
        return;
      }
      bool product = false;
      Set_t next = TeldParamUtil_unify_assignment_sets(env, combined.set, named, &product);
      TELD_ASSERT(product);
      Set_ReleaseSet(combined.set);
      combined.set = next;
    });
    // Its subcomponents cannot be satisfied: m is not admissible.
    if (!ok) continue;
    kept = true;
    result.set = Set_Union(result.set, combined.set);
  }
  if (!kept) return std::nullopt;
  return result.release();
}

bool collector_out(std::optional<Set_t> got, Set_t* out) {
  *out = got.value_or(nullptr);
  return !got.has_value();
}

}  // namespace

TeldAssignmentsCollector_ptr TeldAssignmentsCollector_create(TeldInstantiator_ptr instantiator, MarvoEnv_ptr env) {
  auto* self = new TeldAssignmentsCollector_TAG();
  self->getter = TeldAssignmentsGetter_create(env);
  self->instantiator = instantiator;
  self->env = env;
  return self;
}

void TeldAssignmentsCollector_destroy(TeldAssignmentsCollector_ptr self) {
  if (self == nullptr) return;
  for (auto& [key, outcome] : self->cache) {
    if (outcome.set != nullptr) Set_ReleaseSet(outcome.set);
  }
  TeldAssignmentsGetter_destroy(self->getter);
  delete self;
}

TeldInstantiator_ptr TeldAssignmentsCollector_get_instantiator(TeldAssignmentsCollector_ptr self) {
  return self->instantiator;
}
void TeldAssignmentsCollector_set_instantiator(TeldAssignmentsCollector_ptr self, TeldInstantiator_ptr instantiator) {
  self->instantiator = instantiator;
}
TeldAssignmentsGetter_ptr TeldAssignmentsCollector_get_getter(TeldAssignmentsCollector_ptr self) {
  return self->getter;
}

bool TeldAssignmentsCollector_collect(TeldAssignmentsCollector_ptr self, TeldComponent_ptr component, node_ptr partial,
                                      Set_t* out) {
  return collector_out(collector_rec(self, component, partial, false), out);
}

bool TeldAssignmentsCollector_collect_for_check_refinement(TeldAssignmentsCollector_ptr self,
                                                           TeldComponent_ptr component, node_ptr partial, Set_t* out) {
  return collector_out(collector_rec(self, component, partial, true), out);
}

namespace {

assoc_retval collector_entry_to_list(void* key, void* value, void* arg) {
  auto* acc = static_cast<std::vector<std::pair<node_ptr, node_ptr>>*>(arg);
  acc->emplace_back(reinterpret_cast<node_ptr>(key), reinterpret_cast<node_ptr>(value));
  return ASSOC_CONTINUE;
}

std::string collector_text(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

// Two values of a parameter in the order of the instances: numbers by their
// value, FALSE before TRUE, any other value by its text; a number comes
// before a truth value, and both before any other value.
int collector_compare_values(MarvoEnv_ptr env, node_ptr a, node_ptr b) {
  auto rank = [](node_ptr v) {
    if (v != Nil && node_get_type(v) == NUMBER) return 0;
    if (v != Nil && (node_get_type(v) == FALSE || node_get_type(v) == TRUE)) return 1;
    return 2;
  };
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return node_get_int(a) == node_get_int(b) ? 0 : (node_get_int(a) < node_get_int(b) ? -1 : 1);
  if (ra == 1) return node_get_type(a) == node_get_type(b) ? 0 : (node_get_type(a) == FALSE ? -1 : 1);
  return collector_text(env, a).compare(collector_text(env, b));
}

// Whether assignment a comes before b: their pairs are compared in list
// order, which is the order the parameters are declared in (the component's
// own, then those of its subcomponents, one instance after the other), so
// the first declared parameter varies slowest. Where two pairs name other
// parameters their names decide; a shorter list that is a prefix comes
// first. Nothing here depends on the order the solver gave the models in.
bool collector_config_before(MarvoEnv_ptr env, node_ptr a, node_ptr b) {
  for (; a != Nil && b != Nil; a = cdr(a), b = cdr(b)) {
    node_ptr pa = car(a);
    node_ptr pb = car(b);
    if (car(pa) != car(pb)) {
      const int names = collector_text(env, car(pa)).compare(collector_text(env, car(pb)));
      if (names != 0) return names < 0;
    }
    const int values = collector_compare_values(env, cdr(pa), cdr(pb));
    if (values != 0) return values < 0;
  }
  return a == Nil && b != Nil;
}

}  // namespace

int TeldInstantiator_instantiate_all_configs(TeldInstantiator_ptr inst, const char* prefix,
                                             TeldInstantiatorConfigFn callback, void* arg, int bound) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(inst);
  TeldComponent_ptr system = TeldSpec_get_system(spec);
  if (system == nullptr) return 0;
  // The text's values of the system's own parameters.
  std::vector<std::pair<node_ptr, node_ptr>> text;
  assoc_foreach(TeldParamFileHandler_get_param_assoc(TeldInstantiator_get_param_file_handler(inst)),
                collector_entry_to_list, &text);
  node_ptr partial = Nil;
  Set_t params = TeldArchParamHandler_get_component_arch_parameters(inst, system);
  for (const auto& [name, value] : text) {
    if (Set_IsMember(params, teld_param_normal(env, name))) {
      partial = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, EQDEF, name, value), partial);
    }
  }
  // The bound holds before anything is enumerated or built.
  TeldAssignmentsCollector_ptr collector = TeldAssignmentsCollector_create(inst, env);
  Set_t admissible = nullptr;
  bool failed = true;
  {
    teld::Owned<TeldAssignmentsCollector_destroy> owner(collector);
    TeldAssignmentsGetter_set_bound(TeldAssignmentsCollector_get_getter(collector), bound);
    failed = TeldAssignmentsCollector_collect(collector, system, partial, &admissible);
  }
  if (failed) {
    Teld_warning_or_error_message(
        env, false,
        "Error: cannot find any assignment that satisfy the parameter assumptions for the specification.\n");
  }
  TeldParamHeldSet held(admissible);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_output(streams, "Starting instantiation of the specifications\n");
  // When the text fixes every parameter there is nothing left to choose:
  // one configuration, with the text's values only.
  std::vector<node_ptr> configs;
  for (Set_Iterator_t it = Set_GetFirstIter(held.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    configs.push_back(static_cast<node_ptr>(Set_GetMember(held.set, it)));
  }
  // The instances are numbered in the order of their parameters' values,
  // not in the order the models were enumerated: the same specification
  // gives the same instantiated_N files from every build.
  std::stable_sort(configs.begin(), configs.end(),
                   [env](node_ptr a, node_ptr b) { return collector_config_before(env, a, b); });
  if (configs.empty()) configs.push_back(Nil);
  int count = 0;
  for (auto config = configs.begin(); config != configs.end() && count < bound; ++config) {
    // The configuration's values, then the text's (a later entry wins).
    std::vector<node_ptr> entries;
    for (node_ptr l = *config; l != Nil; l = cdr(l)) {
      node_ptr name = teld_param_normal(env, TeldNode_remove_nil_context_from_expr(env, car(car(l))));
      entries.push_back(NodeMgr_find_node(nodes, EQDEF, name, cdr(car(l))));
    }
    for (const auto& [name, value] : text) entries.push_back(NodeMgr_find_node(nodes, EQDEF, name, value));
    node_ptr list = Nil;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      list = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, TELD_PARAM_ASSIGNMENT, *e, Nil), list);
    }
    TeldParamFileHandler_ptr handler = TeldParamFileHandler_create_from_cons(env, list);
    TeldSpec_ptr copy = TeldSpec_copy(spec);
    TeldInstantiator_ptr one = nullptr;
    try {
      one = Teld_Instantiate(copy, handler);
    } catch (...) {
      TeldSpec_destroy(copy);
      // The error said what failed and where; the values it failed for
      // are the enumeration's, which the user did not write.
      const std::string values = teld_param_values_text(env, entries);
      const char* file = get_input_file(OptsHandler_get_instance(env));
      StreamMgr_print_error(streams,
                            "Error: file %s: the specification cannot be instantiated for the parameter values %s\n",
                            file != nullptr ? file : "stdin", values.c_str());
      throw;
    }
    teld::Owned<TeldInstantiator_destroy> owner(one);
    // An instance that still declares an architecture parameter is no
    // instance of these values: it is not handed on to be written.
    TeldParamHeldSet missing(TeldArchParamHandler_get_non_instantiated_parameters(one));
    if (!Set_IsEmpty(missing.set)) {
      auto* first = static_cast<node_ptr>(Set_GetMember(missing.set, Set_GetFirstIter(missing.set)));
      const char* file = get_input_file(OptsHandler_get_instance(env));
      Teld_warning_or_error_message(
          env, false, "Error: file %s: the instance for the parameter values %s leaves parameter '%N' of '%N' open\n",
          file != nullptr ? file : "stdin", teld_param_values_text(env, entries).c_str(), cdr(first), car(first));
    }
    callback(one, prefix, count, arg);
    ++count;
  }
  StreamMgr_print_output(streams, "%d specifications were instantiated.\n", count);
  return count;
}
