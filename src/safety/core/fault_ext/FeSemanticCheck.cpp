// The semantic check of a fault library against the nominal model it
// extends: extended modules, overridden symbols and their types, bound
// events, the symbols of guards and triggers, transitions, probabilities
// and common causes.
#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "kit/Owned.h"
#include "safety/core/fault_ext/FeCheck.h"
#include "safety/core/fault_ext/FeCommonCause.h"
#include "safety/core/fault_ext/FeUtils.h"

namespace {

// Checks a fault library against the nominal hierarchy and records what it finds as issues in one
// shared result, going on after most findings so that one run reports many. FeCheck_semantic_check
// makes the result if needed and runs a Checker, which takes probabilities first, then each
// extended module, then the common causes and their overlaps. For a module, names are resolved
// against its first instance, and the symbols gathered from events, inputs and outputs decide
// which triggers and guards are accepted. Overlaps come last because they skip over bad modules
// and slices that the cause check has already reported. Names are compared as node or string
// pointers in many places, so both sides must come from the same managers.
const char* text_of(string_ptr s) { return s != nullptr ? UStringMgr_get_string_text(s) : ""; }

std::vector<FeLibElem_ptr> semantic_check_query(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path) {
  return FeLibDoc_query_list(doc, elem, path);
}

// Both texts must end together: "Yes" equals "yes", while "yesterday" does not. The cast to
// unsigned char is needed because std::tolower is undefined for negative values other than EOF.
bool semantic_check_equals_ignoring_case(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// A probability is a whole number text in [0, 1]; a missing one passes.
bool valid_probability(const char* text) {
  if (text == nullptr) return true;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The whole text must be used up: "0.5" passes, "0.5x" and an empty text do not. A value out of
  // range for double, such as 1e999, is refused through errno, which is why errno is cleared
  // first. NaN fails both comparisons.
  return end != text && *end == '\0' && errno != ERANGE && v >= 0.0 && v <= 1.0;
}

// An integer constant of a type: a number, possibly negated.
std::optional<long> integer_of(node_ptr n) {
  // No value is returned for anything but a literal, so a bound such as N+1 is not evaluated;
  // callers treat it as not comparable or as a symbolic constant.
  if (n == Nil) return std::nullopt;
  if (node_get_type(n) == NUMBER) return NODE_TO_INT(car(n));
  if (node_get_type(n) == UMINUS && car(n) != Nil && node_get_type(car(n)) == NUMBER) return -NODE_TO_INT(car(car(n)));
  return std::nullopt;
}

// What the check works with.
class Checker {
 public:
  // The checker owns none of these pointers. The document is borrowed from the maps, so the maps
  // must outlive the run, and result must already exist because the checks add to it without a
  // test.
  Checker(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr maps, FeCheckResult_ptr result)
      : env(env), root(root), maps(maps), result(result), doc(FeMaps_get_doc(maps)) {}

  void run();

 private:
  MarvoEnv_ptr env;
  HrcNode_ptr root;
  FeMaps_ptr maps;
  FeCheckResult_ptr result;
  FeLibDoc_ptr doc;

  std::string attr(FeLibElem_ptr elem, const char* name) {
    return FeLibText(FeLibDoc_get_attr_value(doc, elem, name)).str();
  }
  std::string printed(node_ptr n) { return FeUtils_printed(env, n); }
  // Turns a text into an identifier node. The conversion runs protected, and n stays Nil when it
  // does not complete, so callers test for Nil instead of handling an error.
  node_ptr id(const std::string& text) {
    node_ptr n = Nil;
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { n = FeUtils_string_to_id_node(env, text.c_str()); });
    return n;
  }
  bool module_exists(const char* name) {
    return HrcNode_find_hrc_node_by_mod_type(root, sym_intern(env, name)) != nullptr;
  }
  // A "lineno" attribute takes precedence over the line of the element itself.
  int line_of(FeLibElem_ptr elem) {
    FeLibText lineno(FeLibDoc_get_attr_value(doc, elem, "lineno"));
    return lineno.get() != nullptr ? static_cast<int>(std::strtol(lineno.get(), nullptr, 10))
                                   : static_cast<int>(FeLibElem_get_line(elem));
  }

  void check_probabilities();
  void check_module(NCinfo* nc);
  void check_outputs(HrcNode_ptr n, FMinfo* fm, std::map<std::string, FMinfo*>& bound);
  bool compatible(HrcNode_ptr n, node_ptr nominal, node_ptr declared);
  node_ptr check_event(FeLibElem_ptr event, HrcNode_ptr n);
  void check_guards_and_triggers(FeLibElem_ptr transition, HrcNode_ptr n, const std::set<node_ptr>& valid);
  bool known_in(HrcNode_ptr n, node_ptr symbol);
  void check_causes();
  void check_overlaps();
};

// Walks the modes of each fault model in the document itself, not the parsed records, so that the
// message can quote the text as it was written. A missing attribute counts as valid, so prob is
// non-null when it is printed.
void Checker::check_probabilities() {
  for (string_ptr e : Olist_range<string_ptr>(FeMaps_get_ncs(maps))) {
    NCinfo* nc = FeMaps_get_nc_info(maps, text_of(e));
    if (nc == nullptr) continue;
    for (FMinfo* fm : nc->fault_models) {
      for (FeLibElem_ptr mode : semantic_check_query(doc, fm->elem, "./fault_modes/fault_mode")) {
        FeLibText prob(FeLibDoc_get_attr_value(doc, mode, "probability"));
        if (!valid_probability(prob.get())) {
          fe_check_create_issue(result, 15, mode, "In Fault Mode '%s' invalid probability value '%s'",
                                attr(mode, "name").c_str(), prob.get());
        }
      }
    }
  }
}

// Tells whether a declared type can be bound to a nominal one. Between ranges and enumerations the
// test is one-way: the declared values must all be nominal values. Other pairs are instantiated
// and compared by the symbol-type functions.
bool Checker::compatible(HrcNode_ptr n, node_ptr nominal, node_ptr declared) {
  const int nk = node_get_type(nominal);
  const int dk = node_get_type(declared);
  if ((nk == TWODOTS || nk == SCALAR) && (dk == TWODOTS || dk == SCALAR)) {
    // Ranges compare by their bounds, so that a wide range costs nothing.
    std::set<long> nominal_values;
    std::optional<long> nlo, nhi;
    if (nk == TWODOTS) {
      nlo = integer_of(car(nominal));
      nhi = integer_of(cdr(nominal));
      if (!nlo || !nhi) return false;
    } else {
      // Keeps just the integer members; symbolic ones are collected as nodes further down.
      for (node_ptr l = car(nominal); l != Nil; l = cdr(l)) {
        if (auto v = integer_of(car(l))) nominal_values.insert(*v);
      }
    }
    auto holds = [&](long v) { return nk == TWODOTS ? *nlo <= v && v <= *nhi : nominal_values.count(v) != 0; };
    if (dk == TWODOTS) {
      std::optional<long> lo = integer_of(car(declared)), hi = integer_of(cdr(declared));
      if (!lo || !hi) return false;
      // An empty range such as 3..1 has no value that could fall outside, so it is compatible.
      if (*lo > *hi) return true;
      // Nominal 0..7 takes a declared 1..3, but not 0..9, because 9 is above 7.
      if (nk == TWODOTS) return *nlo <= *lo && *hi <= *nhi;
      // More values than the enumeration has cannot all be in it.
      if (static_cast<unsigned long>(*hi - *lo) >= nominal_values.size()) return false;
      for (long v = *lo; v <= *hi; ++v) {
        if (!holds(v)) return false;
      }
      return true;
    }
    // Symbolic constants are compared by node, integers by value. With nominal {on, off, 1}, a
    // declared {on, 1} passes and {idle} fails. The set stays empty for a nominal range, so a
    // symbolic constant never fits one.
    std::set<node_ptr> nominal_constants;
    if (nk == SCALAR) {
      for (node_ptr l = car(nominal); l != Nil; l = cdr(l)) nominal_constants.insert(car(l));
    }
    for (node_ptr l = car(declared); l != Nil; l = cdr(l)) {
      node_ptr value = car(l);
      if (auto v = integer_of(value)) {
        if (!holds(*v)) return false;
      } else if (nominal_constants.count(value) == 0) {
        return false;
      }
    }
    return true;
  }
  // Instantiating a range declares each of its numbers: a wide range
  // against a type of another kind is not compatible anyway.
  for (node_ptr t : {nominal, declared}) {
    if (node_get_type(t) != TWODOTS) continue;
    std::optional<long> lo = integer_of(car(t)), hi = integer_of(cdr(t));
    // A range of up to 65537 values, such as 0..65536, is still instantiated; a wider one, or one
    // whose bounds are not literals, is refused.
    if (!lo || !hi || *hi - *lo > 65536) return false;
  }
  SymbTable_ptr st = HrcNode_get_symbol_table(n);
  if (st == nullptr) st = MarvoEnv_get_symb_table(env);
  // The types are instantiated in a temporary layer, and LayerGuard removes it on leaving, so the
  // trial symbols do not remain in the model's symbol table.
  SymbLayer_ptr layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_BOTTOM);
  struct LayerGuard {
    SymbTable_ptr st;
    SymbLayer_ptr layer;
    ~LayerGuard() { SymbTable_remove_layer(st, layer); }
  } guard{st, layer};
  bool ok = false;
  // Declared after the layer guard and therefore destroyed before it: the types are freed while
  // their layer still exists.
  struct Types {
    SymbType_ptr a = nullptr, b = nullptr;
    ~Types() {
      if (a != nullptr) SymbType_destroy(a);
      if (b != nullptr) SymbType_destroy(b);
    }
  } types;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    // The two names must differ because both types are instantiated in the same layer. If either
    // step fails, ok keeps its false and the types count as incompatible.
    types.a = Compile_InstantiateType(st, layer, sym_intern(env, "tmp1"), nominal, Nil);
    types.b = Compile_InstantiateType(st, layer, sym_intern(env, "tmp2"), declared, Nil);
    ok = types.a != nullptr && types.b != nullptr &&
         (SymbType_equals(types.a, types.b) || SymbType_get_minimal_common(types.a, types.b) != nullptr);
  });
  return ok;
}

// Checks the symbols a fault model overrides. The caller passes the same bound map for all fault
// models of a module, so a symbol overridden by two of them is noticed as well as one overridden
// twice in the same model.
void Checker::check_outputs(HrcNode_ptr n, FMinfo* fm, std::map<std::string, FMinfo*>& bound) {
  for (OutputInfo* out : fm->outputs) {
    const std::string s = text_of(out->binds);
    auto earlier = bound.find(s);
    if (earlier != bound.end()) {
      fe_check_create_issue(result, 3, fm->elem,
                            "Affected symbol '%s' has already been used in Fault Model '%s' at line '%d'", s.c_str(),
                            text_of(fm->name), line_of(earlier->second->elem));
    }
    // Written even after a duplicate, so a third use is reported against the second one. A
    // duplicate does not end the checks of this output either.
    bound[s] = fm;
    node_ptr name = id(s);
    HrcNode_ptr target = n;
    node_ptr local = name;
    // A dotted name is split at its top: for sub.x the instance sub is looked up from n and x is
    // then searched inside it. If there is no such instance, target is null and the symbol is
    // reported as missing.
    if (name != Nil && node_get_type(name) == DOT) {
      target = HrcNode_find_hrc_node_by_instance_name(n, car(name));
      local = cdr(name);
    }
    node_ptr decl = Nil;
    if (name != Nil && target != nullptr) {
      // State variables are tried before defines. An input variable is not looked for, so it ends
      // in the issue below.
      decl = HrcNode_find_var(target, local, VAR);
      if (decl == Nil) decl = HrcNode_find_define(target, local);
    }
    if (decl == Nil) {
      fe_check_create_issue(result, 13, fm->elem,
                            "Affected symbol '%s' does not exists or is not declared as DEFINE or state VAR in the "
                            "Nominal Model",
                            s.c_str());
      continue;
    }
    const std::string type = text_of(out->type);
    // An output without a type has nothing to compare, so its existence is all that is checked.
    if (type.empty()) continue;
    node_ptr tree = Nil;
    int status = 1;
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                     [&] { status = Parser_ReadTypeFromString(env, type.c_str(), &tree); });
    if (status != 0 || tree == Nil || car(tree) == Nil) continue;  // the syntactic check reports it
    node_ptr nominal = cdr(decl);
    if (!compatible(target, nominal, car(tree))) {
      fe_check_create_issue(result, 15, out->elem,
                            "Incompatible binding between nominal model symbol '%s' with type '%s' and AS with type "
                            "'%s'",
                            s.c_str(), printed(nominal).c_str(), printed(car(tree)).c_str());
    }
  }
}

// Checks that an event's "binds" symbol leads to a boolean input variable. The event's own name is
// returned, not the bound symbol, and also after an issue, so callers can add it to their accepted
// symbols and avoid follow-up reports on its uses.
node_ptr Checker::check_event(FeLibElem_ptr event, HrcNode_ptr n) {
  const std::string name = attr(event, "name");
  FeLibText binds(FeLibDoc_get_attr_value(doc, event, "binds"));
  if (binds.get() != nullptr) {
    node_ptr b = id(binds.get());
    // Follow defines and actual parameters to the variable they stand for.
    HrcNode_ptr where = n;
    node_ptr sym = b;
    node_ptr var = Nil;
    bool found = false;
    // Each round either ends the walk or replaces sym, and for a parameter also moves where to the
    // parent. The limit of 64 steps ends a chain of defines that refers back to itself; it is then
    // reported as not leading to an input variable.
    for (int depth = 0; sym != Nil && where != nullptr && depth < 64; ++depth) {
      // Inputs must be tried first: the next lookup accepts other variables too, and a hit there
      // ends the walk with var still Nil.
      if (node_ptr v = HrcNode_find_var(where, sym, IVAR); v != Nil) {
        found = true;
        var = v;
        break;
      }
      if (HrcNode_find_var_all(where, sym) != Nil) {
        found = true;
        break;
      }
      if (node_ptr d = HrcNode_find_define(where, sym); d != Nil) {
        found = true;
        // A define is followed just when its body is a plain symbol. With d := x the walk goes on
        // with x in the same instance; with d := !x it stops and the binding is reported.
        sym = Node_is_symbol(cdr(d)) ? cdr(d) : Nil;
        continue;
      }
      if (HrcNode_find_formal_parameter(where, sym) == Nil) break;
      found = true;
      // The actual at the formal's position, read in the parent.
      const Olist_range<node_ptr> actuals(HrcNode_get_actual_parameters_iter(where));
      // Formals and actuals are walked in step. For formals (p, q) and actuals (x, y), looking for
      // q advances once and yields y, which has meaning in the parent's scope, so where must move
      // up along with sym.
      auto a = actuals.begin();
      node_ptr actual = Nil;
      for (node_ptr formal : Olist_range<node_ptr>(HrcNode_get_formal_parameters_iter(where))) {
        if (!(a != actuals.end())) break;
        if (car(formal) == sym) {
          actual = car(*a);
          break;
        }
        ++a;
      }
      // An actual that is an expression or a constant cannot stand for an input, so Nil ends the
      // walk.
      sym = actual != Nil && Node_is_symbol(actual) ? actual : Nil;
      where = HrcNode_get_parent(where);
    }
    if (!found) {
      fe_check_create_issue(result, 13, event, "Binding symbol '%s' not found in Nominal Module '%s'", binds.get(),
                            printed(HrcNode_get_name(n)).c_str());
    } else if (var == Nil) {
      fe_check_create_issue(result, 13, event, "Binded symbol '%s' is not riconducible to an input variable",
                            binds.get());
    } else if (cdr(var) == Nil || node_get_type(cdr(var)) != BOOLEAN) {
      fe_check_create_issue(result, 13, event, "Binded symbol '%s' is not boolean", binds.get());
    }
  }
  return sym_intern(env, name.c_str());
}

// Variables, defines and formal parameters are looked up by name; constants are scanned one by one
// and matched by node pointer.
bool Checker::known_in(HrcNode_ptr n, node_ptr symbol) {
  if (HrcNode_find_var_all(n, symbol) != Nil || HrcNode_find_define(n, symbol) != Nil ||
      HrcNode_find_formal_parameter(n, symbol) != Nil) {
    return true;
  }
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_constants_iter(n))) {
    if (e == symbol) return true;
  }
  return false;
}

void Checker::check_guards_and_triggers(FeLibElem_ptr transition, HrcNode_ptr n, const std::set<node_ptr>& valid) {
  if (FeLibElem_ptr trigger = FeLibDoc_query_element(doc, transition, "trigger")) {
    const std::string text = FeLibText(FeLibDoc_get_elem_text(doc, trigger)).str();
    // An empty trigger and the literal TRUE name no event and are accepted. The comparison is
    // exact, so "true" is looked up like any other symbol.
    if (!text.empty() && text != "TRUE") {
      node_ptr t = id(text);
      if (t == Nil || valid.count(t) == 0) {
        fe_check_create_issue(result, 13, trigger, "Trigger symbol '%s' not in the bounded events list", text.c_str());
      }
    }
  }
  // A guard may use the fault model's own symbols and also whatever the nominal module knows,
  // whereas a trigger must be in the given set. A guard that does not parse leaves g as Nil and
  // yields no symbols here.
  if (FeLibElem_ptr guard = FeLibDoc_query_element(doc, transition, "guard")) {
    const std::string text = FeLibText(FeLibDoc_get_elem_text(doc, guard)).str();
    if (text.empty()) return;
    node_ptr g = Nil;
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { g = FeUtils_string_to_next_expr(env, text.c_str()); });
    for (node_ptr s : fe_check_get_formula_symbols(g)) {
      if (valid.count(s) == 0 && !known_in(n, s)) {
        fe_check_create_issue(result, 13, guard, "Guard symbol '%s' not in fault mode's valid symbols",
                              printed(s).c_str());
      }
    }
  }
}

// Checks one extended module. Without an instance there is nothing to resolve names in, so the
// check stops after that one issue.
void Checker::check_module(NCinfo* nc) {
  const char* M = text_of(nc->module);
  teld::Owned<Olist_destroy> instances(HrcNode_find_hrc_nodes_by_mod_type(root, sym_intern(env, M)));
  if (Olist_is_empty(instances.get())) {
    fe_check_create_issue(result, 13, nc->elem, "Nominal Component '%s' does not exists in the Nominal Model", M);
    return;
  }
  // The first instance stands for the module in all name lookups below; the full list is used just
  // for the slices.
  auto* n = static_cast<HrcNode_ptr>(Oiter_element(Olist_first(instances.get())));
  std::map<std::string, FMinfo*> bound;
  CEinfo* ce = FeMaps_get_ce_info(maps, M);
  for (FMinfo* fm : nc->fault_models) {
    const char* F = text_of(fm->name);
    if (module_exists(F)) {
      fe_check_create_issue(result, 9, fm->elem, "Fault Model '%s' clashes with Nominal Model module '%s'", F, F);
    }
    teld::Owned<Olist_destroy> selected(FeUtils_get_slice_instances(env, fm, instances.get()));
    if (Olist_is_empty(selected.get())) {
      fe_check_create_issue(result, 17, fm->elem, "Slice '%s' has empty instances (wrong wildcards?)", F);
    }
    check_outputs(n, fm, bound);

    // The symbols guards and triggers of the fault model may use.
    std::set<node_ptr> valid;
    // Symbols that belong to a mode are entered as mode.name: event fail of mode stuck becomes
    // stuck.fail. Text that gives no identifier is left out.
    auto mode_dot = [&](string_ptr mode, const std::string& name) {
      if (node_ptr s = id(std::string(text_of(mode)) + "." + name); s != Nil) valid.insert(s);
    };
    for (const FaultModeEvents& set : fm->event_sets) {
      for (FeLibElem_ptr ev : semantic_check_query(doc, set.fm.elem, "./local_dynamics_model/events/event")) {
        mode_dot(set.fm.name, attr(ev, "name"));
      }
    }
    for (FeLibElem_ptr ev : semantic_check_query(doc, fm->elem, "./global_dynamics_model/events/event")) {
      // Global events are entered under their bare name, without a mode in front, and their
      // bindings are checked on the way.
      valid.insert(check_event(ev, n));
    }
    for (InputInfo* in : fm->inputs) {
      for (const InputRecord& r : in->em_records) mode_dot(r.fm.name, text_of(r.reads));
      for (const InputRecord& r : in->ldm_records) mode_dot(r.fm.name, text_of(r.reads));
    }
    for (OutputInfo* out : fm->outputs) {
      for (const OutputRecord& r : out->records) mode_dot(r.fm.name, text_of(r.reads));
    }

    // This must come after the set is filled, since a symbol added later would be reported as
    // unknown.
    for (FeLibElem_ptr t : semantic_check_query(doc, fm->elem, "./global_dynamics_model/transitions/transition")) {
      check_guards_and_triggers(t, n, valid);
      for (const char* which : {"from", "to"}) {
        const std::string value = attr(t, which);
        // Global endpoints have the form mode.state, split at the first dot. "stuck.fault" gives
        // mode stuck and state fault, and passes if the fault model has that mode. "stuck" alone
        // is reported as malformed, and "stuck.broken" as having an invalid state.
        const std::size_t dot = value.find('.');
        if (dot == std::string::npos) {
          fe_check_create_issue(result, 1, t, "Invalid transition identificator");
          continue;
        }
        const std::string mode = value.substr(0, dot), state = value.substr(dot + 1);
        if (FMinfo_get_fm_info(fm, UStringMgr_find_string(FeMaps_get_ustring_mgr(maps), mode.c_str())) == nullptr) {
          fe_check_create_issue(result, 7, t, "Unable to find transition identificator '%s'", value.c_str());
        } else if (state != "nominal" && state != "fault") {
          fe_check_create_issue(result, 7, t, "Invalid transition identificator '%s'", value.c_str());
        }
      }
    }

    // Local transitions: their triggers are the mode's connected events
    // and the local events that are not connected.
    for (const FaultModeEvents& set : fm->event_sets) {
      // Built anew for each mode, so a local transition cannot be triggered by an event of another
      // mode. The names carry no mode prefix here, unlike in the set for global transitions.
      std::set<node_ptr> triggers;
      if (ce != nullptr) {
        for (CEbind* b : ce->binds) {
          for (CEentry* e : b->entries) {
            // A connection may serve several fault models; entries are matched by document
            // element, first to this fault model and then to this mode.
            if (e->fault_model != fm->elem) continue;
            for (const CEmodeEvent& me : e->mode_events) {
              if (me.fm.elem == set.fm.elem) triggers.insert(check_event(me.event, n));
            }
          }
        }
      }
      for (FeLibElem_ptr ev : semantic_check_query(doc, set.fm.elem, "./local_dynamics_model/events/event")) {
        // A connected event is skipped because its trigger name comes from the connection above.
        // If no connection lists it for this mode, a transition that uses its local name is
        // reported.
        if (!semantic_check_equals_ignoring_case(attr(ev, "connected"), "yes"))
          triggers.insert(sym_intern(env, attr(ev, "name").c_str()));
      }
      for (FeLibElem_ptr t : semantic_check_query(doc, set.fm.elem, "./local_dynamics_model/transitions/transition")) {
        check_guards_and_triggers(t, n, triggers);
        for (const char* which : {"from", "to"}) {
          const std::string value = attr(t, which);
          // Within one mode the endpoint is the bare state, so "stuck.fault" is invalid here
          // although it is accepted globally.
          if (value != "nominal" && value != "fault") {
            fe_check_create_issue(result, 7, t, "Invalid transition identificator '%s'", value.c_str());
          }
        }
      }
    }
  }
}

// Checks each common cause down through its modules, slices and modes. A module that is absent or
// not extended is reported once and its modes are skipped, since they could not be resolved.
void Checker::check_causes() {
  for (string_ptr e : Olist_range<string_ptr>(FeMaps_get_ccs(maps))) {
    const char* C = text_of(e);
    CCinfo* cc = FeMaps_get_cc_info(maps, C);
    if (cc == nullptr) continue;
    if (!valid_probability(FeLibText(FeLibDoc_get_attr_value(doc, cc->elem, "probability")).get())) {
      fe_check_create_issue(result, 15, cc->elem, "In Common Cause '%s' invalid probability value '%s'", C,
                            cc->prob.c_str());
    }
    for (const CCmodule& k : cc->modules) {
      const char* K = text_of(k.name);
      NCinfo* nc = FeMaps_get_nc_info(maps, K);
      if (!module_exists(K) || nc == nullptr) {
        fe_check_create_issue(result, 19, k.elem, "In Common Cause '%s' module name '%s' is invalid (%s)", C, K,
                              module_exists(K) ? "was not extended" : "module not existing");
        continue;
      }
      // Pairs of slice and mode within one module entry. The same mode name under two slices is
      // allowed; the same pair twice is not.
      std::set<std::pair<string_ptr, string_ptr>> seen;
      for (const CCmode& m : k.modes) {
        FMinfo* fm = FeMaps_get_FM_info(maps, nc, text_of(m.slice));
        if (fm == nullptr) {
          fe_check_create_issue(result, 17, m.elem, "In Common Cause '%s', module name '%s', slice '%s' does not exist",
                                C, K, text_of(m.slice));
        } else if (FMinfo_get_fm_info(fm, m.mode) == nullptr) {
          fe_check_create_issue(result, 17, m.elem,
                                "In Common Cause '%s', module name '%s', slice '%s', mode '%s' does not exist", C, K,
                                text_of(m.slice), text_of(m.mode));
        } else if (!seen.insert({m.slice, m.mode}).second) {
          fe_check_create_issue(result, 17, m.elem,
                                "In Common Cause '%s', module name '%s', slice '%s', mode '%s' occurs more than once",
                                C, K, text_of(m.slice), text_of(m.mode));
        }
      }
      // Without patterns no instance can be excluded by a wildcard, so the selection is tested
      // just for entries that have them.
      if (k.has_patterns) {
        teld::Owned<Olist_destroy> all(HrcNode_find_hrc_nodes_by_mod_type(root, sym_intern(env, K)));
        for (const CCmode& m : k.modes) {
          FMinfo* fm = FeMaps_get_FM_info(maps, nc, text_of(m.slice));
          if (fm == nullptr) continue;
          teld::Owned<Olist_destroy> slice(FeUtils_get_slice_instances(env, fm, all.get()));
          teld::Owned<Olist_destroy> selected(Fe_cc_get_module_instances(env, &k, slice.get()));
          if (Olist_is_empty(selected.get())) {
            fe_check_create_issue(result, 17, k.elem,
                                  "In Common Cause '%s' module '%s' has empty instances (wrong wildcards?)", C, K);
            // One empty slice is enough: the message names the module and not the slice, so going
            // on would repeat it.
            break;
          }
        }
      }
      for (const CCmode& m : k.modes) {
        // Bounds may be equal: [0,0] is valid, while [2,1] and [-1,3] are reported. This loop also
        // covers modes whose slice or name was not found.
        if (m.low < 0 || m.high < m.low) {
          fe_check_create_issue(result, 17, m.elem,
                                "In Common Cause '%s', module name '%s', slice '%s', mode '%s', interval is invalid "
                                "([%d,%d])",
                                C, K, text_of(m.slice), text_of(m.mode), static_cast<int>(m.low),
                                static_cast<int>(m.high));
        }
      }
    }
  }
}

// Finds instances that one cause selects through more than one entry for the same module. Each
// cause starts with an empty record, so different causes may share instances.
void Checker::check_overlaps() {
  for (string_ptr e : Olist_range<string_ptr>(FeMaps_get_ccs(maps))) {
    const char* C = text_of(e);
    CCinfo* cc = FeMaps_get_cc_info(maps, C);
    if (cc == nullptr) continue;
    std::map<string_ptr, std::set<HrcNode_ptr>> taken;
    for (const CCmodule& k : cc->modules) {
      const char* K = text_of(k.name);
      NCinfo* nc = FeMaps_get_nc_info(maps, K);
      // The module has already been reported by check_causes; the remaining entries of this cause
      // are not compared.
      if (!module_exists(K) || nc == nullptr) break;
      teld::Owned<Olist_destroy> all(HrcNode_find_hrc_nodes_by_mod_type(root, sym_intern(env, K)));
      // A set, so an instance reached through several modes of the same entry counts once and is
      // no overlap with itself.
      std::set<HrcNode_ptr> mine;
      for (const CCmode& m : k.modes) {
        FMinfo* fm = FeMaps_get_FM_info(maps, nc, text_of(m.slice));
        if (fm == nullptr) break;
        teld::Owned<Olist_destroy> slice(FeUtils_get_slice_instances(env, fm, all.get()));
        teld::Owned<Olist_destroy> selected(Fe_cc_get_module_instances(env, &k, slice.get()));
        for (HrcNode_ptr e : Olist_range<HrcNode_ptr>(selected.get())) {
          mine.insert(e);
        }
      }
      std::set<HrcNode_ptr>& before = taken[k.name];
      int common = 0;
      for (HrcNode_ptr n : mine) common += before.count(n) != 0 ? 1 : 0;
      if (common > 0) {
        fe_check_create_issue(result, 17, k.elem, "In Common Cause '%s' module '%s' has %d overlapping instances", C, K,
                              common);
      } else {
        // Instances are recorded just for an entry without overlap. After {a, b}, an entry {b, c}
        // reports 1 and leaves c out, so a later {c} is not reported.
        before.insert(mine.begin(), mine.end());
      }
    }
  }
}

void Checker::run() {
  check_probabilities();
  for (string_ptr e : Olist_range<string_ptr>(FeMaps_get_ncs(maps))) {
    NCinfo* nc = FeMaps_get_nc_info(maps, text_of(e));
    if (nc != nullptr) check_module(nc);
  }
  check_causes();
  check_overlaps();
}

}  // namespace

// Collects the distinct symbols of an expression with an explicit stack, so a deeply nested
// formula does not use up the call stack. A symbol is taken whole and not descended into, other
// leaves such as numbers are dropped, and a Nil expression gives an empty set.
std::set<node_ptr> fe_check_get_formula_symbols(node_ptr expression) {
  std::set<node_ptr> out;
  std::vector<node_ptr> stack{expression};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    if (Node_is_symbol(n)) {
      out.insert(n);
      continue;
    }
    if (node_is_leaf(n)) continue;
    stack.push_back(car(n));
    stack.push_back(cdr(n));
  }
  return out;
}

// Adds to the given result, which lets the findings of an earlier check stay in it, or creates one
// that the caller then has to destroy. Without a hierarchy the checker is not run, because its
// lookups start from root; a single issue without an element is recorded instead.
FeCheckResult_ptr FeCheck_semantic_check(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr maps,
                                         FeCheckResult_ptr result) {
  if (result == nullptr) result = FeCheck_create_result(FeMaps_get_doc(maps));
  if (root == nullptr) {
    fe_check_create_issue(result, 13, nullptr, "No nominal model to check the library against");
    return result;
  }
  Checker(env, root, maps, result).run();
  return result;
}
