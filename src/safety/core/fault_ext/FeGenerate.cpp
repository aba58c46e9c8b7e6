// Fault modules: declarations, the mode sub-modules with their effects, and
// the dynamics of the fault-mode variable.
#include "safety/core/fault_ext/FeGenerate.h"

#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileHrc.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"
#include "safety/core/fault_ext/FeUtils.h"

namespace {

std::string line_of(FeLibElem_ptr elem) { return std::to_string(FeLibElem_get_line(elem)); }

// "file F: line N: " for an element of the library being read (the
// reader of the library names it in the option "input_file").
std::string located(MarvoEnv_ptr env, FeLibElem_ptr elem) {
  const char* file = get_input_file(MarvoEnv_get_opts_handler(env));
  return std::string("file ") + (file != nullptr ? file : "stdin") + ": line " + line_of(elem) + ": ";
}

std::string printed(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string out = text != nullptr ? text : "";
  MMfree(text);
  return out;
}

[[noreturn]] void lib_error(FeLibElem_ptr elem, const std::string& what) {
  throw FeError("Fault library error: element \"" + std::string(FeLibElem_get_name(elem)) + "\" at line " +
                line_of(elem) + " " + what);
}

const char* text_of(string_ptr s) { return UStringMgr_get_string_text(s); }

// The elements of a kept query result.
std::vector<FeLibElem_ptr> elements(FeLibElemsSet_ptr set) {
  std::vector<FeLibElem_ptr> out;
  const int n = FeLibElemsSet_is_empty(set) ? 0 : FeLibElemsSet_get_len(set);
  for (int i = 0; i < n; ++i) out.push_back(FeLibElemsSet_get_ith_element(set, i));
  return out;
}

std::vector<FeLibElem_ptr> query(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path) {
  FeLibElemsSet_ptr set = FeLibDoc_query_elements(doc, elem, path);
  std::vector<FeLibElem_ptr> out = elements(set);
  FeLibElemsSet_destroy(set);
  return out;
}

// Puts an option back at the end of the scope.
class OptionGuard {
 public:
  OptionGuard(OptsHandler_ptr opts, const char* name, const char* value) : opts_(opts), name_(name) {
    if (const char* old = OptsHandler_get_string_option_value(opts, name)) saved_ = old;
    OptsHandler_set_option_value(opts, name, value);
  }
  // Where no memory is left to set it back with, the option stays as set.
  ~OptionGuard() {
    try {
      OptsHandler_set_option_value(opts_, name_, saved_ ? saved_->c_str() : "");
    } catch (const std::bad_alloc&) {
    }
  }
  OptionGuard(const OptionGuard&) = delete;
  OptionGuard& operator=(const OptionGuard&) = delete;

 private:
  OptsHandler_ptr opts_;
  const char* name_;
  std::optional<std::string> saved_;
};

// Puts the parser's last tree back at the end of the scope.
struct ParsedTreeGuard {
  node_ptr saved = Parser_get_parsed_tree();
  ~ParsedTreeGuard() { Parser_set_parsed_tree(saved); }
};

// The generator's context: what every step builds with, and the fixed
// identifiers of a fault module.
class Generator {
 public:
  Generator(MarvoEnv_ptr env, UStringMgr_ptr strings, FeLibDoc_ptr doc)
      : env(env),
        nodes(MarvoEnv_get_node_mgr(env)),
        strings(strings),
        exprs(MarvoEnv_get_expr_mgr(env)),
        st(MarvoEnv_get_symb_table(env)),
        doc(doc),
        is_nominal(atom("is_nominal")),
        is_fault(atom("is_fault")),
        nominal(atom("NOMINAL")),
        mode(atom("mode")),
        event(atom("event")),
        no_event(atom("NoEvent")),
        no_event_lit(atom("_#NoEvent")),
        ev_no_event(atom("ev_#NoEvent")),
        ev_event(atom("ev_#event")) {}

  HrcNode_ptr generate(HrcNode_ptr nominal_node, FMinfo* fm, CEinfo* ce, Olist_ptr preds);

  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  UStringMgr_ptr strings;
  ExprMgr_ptr exprs;
  SymbTable_ptr st;
  FeLibDoc_ptr doc;
  node_ptr is_nominal, is_fault, nominal, mode, event, no_event, no_event_lit, ev_no_event, ev_event;

  node_ptr atom(const std::string& text) { return sym_intern(env, text.c_str()); }
  node_ptr pair(node_ptr a, node_ptr b) { return Fe_node_hrc_pair(nodes, a, b); }
  node_ptr eq(node_ptr a, node_ptr b) { return ExprMgr_equal(exprs, a, b, st); }
  node_ptr conj(node_ptr a, node_ptr b) { return ExprMgr_and(exprs, a, b); }
  node_ptr next(node_ptr a) { return ExprMgr_next(exprs, a, st); }

  std::string attr(FeLibElem_ptr elem, const char* name) {
    return FeLibText(FeLibDoc_get_attr_value(doc, elem, name)).str();
  }
  std::string required(FeLibElem_ptr elem, const char* name) {
    FeLibText value(FeLibDoc_get_attr_value(doc, elem, name));
    if (value.get() == nullptr) lib_error(elem, std::string("has no attribute \"") + name + "\"");
    return value.get();
  }
  std::string text(FeLibElem_ptr elem) { return FeLibText(FeLibDoc_get_elem_text(doc, elem)).str(); }

  // A next-state expression of the library; a text that does not parse is
  // a library error.
  node_ptr next_expr(FeLibElem_ptr elem, const std::string& text) {
    node_ptr e = FeUtils_string_to_next_expr(env, text.c_str());
    if (e == Nil) lib_error(elem, "holds \"" + text + "\", which is not an expression");
    return FeUtils_lined_copy(env, e, static_cast<int>(FeLibElem_get_line(elem)));
  }
  node_ptr id(FeLibElem_ptr elem, const std::string& text) {
    node_ptr e = FeUtils_string_to_id_node(env, text.c_str());
    if (e == Nil) lib_error(elem, "names \"" + text + "\", which is not an identifier");
    return e;
  }

  node_ptr fault_lit(const FaultModeInfo& m) { return atom(std::string(text_of(m.name)) + "#FAULT"); }
  node_ptr event_lit(const char* mode_name, FeLibElem_ptr ev) {
    return atom(std::string(mode_name != nullptr ? mode_name : "_") + "#" +
                FeUtils_dots_to_hashes(required(ev, "name")));
  }
  node_ptr mode_is(const FaultModeInfo& m) { return atom("mode_is_" + std::string(text_of(m.name))); }
  node_ptr cando(const FaultModeInfo& m) { return atom("cando_" + std::string(text_of(m.name)) + "#FAULT"); }

  node_ptr keyword_lit(FeLibElem_ptr elem, const std::string& keyword, const FaultModeInfo& m) {
    if (keyword == "nominal") return nominal;
    if (keyword == "fault") return fault_lit(m);
    lib_error(elem, "has the state \"" + keyword + "\", neither \"nominal\" nor \"fault\"");
  }

  // The from and to literals, trigger and guard of a transition; local to
  // mode m when given, global otherwise (states written mode.keyword).
  struct Transition {
    node_ptr from, to, trigger, guard;
  };
  Transition transition(FMinfo* fm, const FaultModeInfo* m, FeLibElem_ptr elem) {
    auto state = [&](const char* which) {
      const std::string s = required(elem, which);
      if (m != nullptr) return keyword_lit(elem, s, *m);
      const std::size_t dot = s.find('.');
      if (dot == std::string::npos) lib_error(elem, "has the state \"" + s + "\", not written mode.keyword");
      const FaultModeInfo* named = FMinfo_get_fm_info(fm, UStringMgr_find_string(strings, s.substr(0, dot).c_str()));
      if (named == nullptr)
        lib_error(elem, "names the fault mode \"" + s.substr(0, dot) + "\", which its fault model lacks");
      return keyword_lit(elem, s.substr(dot + 1), *named);
    };
    Transition t{state("from"), state("to"), Nil, Nil};
    for (auto [path, slot] : {std::pair{"trigger", &t.trigger}, std::pair{"guard", &t.guard}}) {
      FeLibElem_ptr child = FeLibDoc_query_element(doc, elem, path);
      const std::string body = child != nullptr ? text(child) : "";
      if (!body.empty()) *slot = next_expr(child, body);
    }
    return t;
  }

  // The trigger a transition waits for: no trigger, or TRUE, means that no
  // event happens.
  node_ptr trigger_used(const Transition& t) {
    if (t.trigger == Nil || t.trigger == ExprMgr_true(exprs) || node_get_type(t.trigger) == TRUE) return no_event;
    return t.trigger;
  }
  node_ptr enabled(const Transition& t) {
    node_ptr trig = trigger_used(t);
    return t.guard != Nil ? conj(trig, t.guard) : trig;
  }

  // An enumeration type of the values in their order; type lists are kept
  // last value first, as the parser makes them.
  node_ptr enumeration(const std::vector<node_ptr>& values) {
    node_ptr list = Nil;
    for (node_ptr v : values) list = NodeMgr_cons(nodes, v, list);
    return NodeMgr_find_node(nodes, SCALAR, list, Nil);
  }

  node_ptr output_type(HrcNode_ptr nominal_node, FMinfo* fm, OutputInfo* out);
  HrcNode_ptr mode_module(FMinfo* fm, const FaultModeInfo& m, const FaultModeEvents& events);

  // The module instance being extended (set by generate).
  HrcNode_ptr nominal_module = nullptr;

  // Whether a module of the nominal model declares the name as a value of
  // an enumeration or as a constant.
  bool model_constant(const std::string& name) {
    HrcNode_ptr root = nominal_module;
    while (root != nullptr && HrcNode_get_parent(root) != nullptr) root = HrcNode_get_parent(root);
    std::vector<HrcNode_ptr> stack{root};
    auto names = [&](node_ptr n) { return n != Nil && node_get_type(n) == ATOM && printed(env, n) == name; };
    while (!stack.empty()) {
      HrcNode_ptr n = stack.back();
      stack.pop_back();
      if (n == nullptr) continue;
      for (Oiter vars : {HrcNode_get_state_variables_iter(n), HrcNode_get_input_variables_iter(n),
                         HrcNode_get_frozen_variables_iter(n)}) {
        for (node_ptr decl : Olist_range<node_ptr>(vars)) {
          node_ptr type = cdr(decl);
          if (type == Nil || node_get_type(type) != SCALAR) continue;
          for (node_ptr v = car(type); v != Nil; v = cdr(v)) {
            if (names(car(v))) return true;
          }
        }
      }
      for (node_ptr k : Olist_range<node_ptr>(HrcNode_get_constants_iter(n))) {
        if (names(k)) return true;
      }
      Slist_ptr children = HrcNode_get_child_hrc_nodes(n);
      for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
        stack.push_back(static_cast<HrcNode_ptr>(Siter_element(it)));
      }
    }
    return false;
  }

  // An effect names only the values its mode reads and writes and the
  // model's constants: any other name is refused at the effect's line, as
  // the library writes it (the flattener would name it inside the
  // generated modules). A dotted or indexed name (Channel.o, v[i]) stands
  // on its first identifier, which must be one of those; its indexes are
  // expressions of their own.
  void check_effect_names(FeLibElem_ptr elem, node_ptr e, const std::vector<node_ptr>& allowed,
                          const std::string& mode) {
    if (e == Nil) return;
    auto refuse = [&](node_ptr name) {
      throw FeError(located(env, elem) + "\"" + printed(env, name) + "\" undefined in the effects of fault mode \"" +
                    mode + "\"");
    };
    auto known = [&](node_ptr name) {
      if (std::find(allowed.begin(), allowed.end(), name) != allowed.end()) return true;
      const std::string text = printed(env, name);
      for (node_ptr a : allowed) {
        if (printed(env, a) == text) return true;
      }
      return model_constant(text);
    };
    switch (node_get_type(e)) {
      case ATOM:
        if (!known(e)) refuse(e);
        return;
      case DOT:
      case ARRAY: {
        node_ptr head = e;
        for (; head != Nil && (node_get_type(head) == DOT || node_get_type(head) == ARRAY); head = car(head)) {
          if (node_get_type(head) == ARRAY) check_effect_names(elem, cdr(head), allowed, mode);
        }
        if (head != Nil && node_get_type(head) == ATOM && !known(head)) refuse(e);
        return;
      }
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case TRUE:
      case FALSE:
        return;
      default:
        check_effect_names(elem, car(e), allowed, mode);
        check_effect_names(elem, cdr(e), allowed, mode);
    }
  }
  void dynamics(HrcNode_ptr module, FMinfo* fm);
};

node_ptr Generator::output_type(HrcNode_ptr nominal_node, FMinfo* fm, OutputInfo* out) {
  const std::string binds = text_of(out->binds);
  const std::string type = text_of(out->type);
  if (!type.empty()) {
    node_ptr tree = Nil;
    int status = 1;
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                     [&] { status = Parser_ReadTypeFromString(env, type.c_str(), &tree); });
    if (status != 0 || tree == Nil || car(tree) == Nil) {
      lib_error(out->elem, "has the type \"" + type + "\", which is not a type");
    }
    return car(tree);
  }
  // The nominal variable was renamed before generation: the reports name
  // it as the library does.
  node_ptr name = atom(binds + "_#nominal");
  const std::string module = printed(env, HrcNode_get_name(nominal_node));
  auto stop = [&](const std::string& why) -> node_ptr {
    throw FeError(located(env, out->elem) + "output \"" + binds + "\" of fault model \"" + text_of(fm->name) +
                  "\": " + why);
  };
  for (int kind : {VAR, FROZENVAR, IVAR}) {
    node_ptr decl = HrcNode_find_var(nominal_node, name, kind);
    if (decl != Nil) return cdr(decl);
  }
  if (HrcNode_find_define(nominal_node, name) != Nil) {
    stop(binds + " is a DEFINE of module " + module + ": an output binds a variable or a parameter");
  }
  node_ptr formal = HrcNode_find_formal_parameter(nominal_node, name);
  if (formal != Nil) {
    if (cdr(formal) == Nil) {
      stop(binds + " is a parameter of module " + module + " without a type: give the output's type");
    }
    return cdr(formal);
  }
  return stop("module " + module + " has no variable or parameter " + binds);
}

HrcNode_ptr Generator::mode_module(FMinfo* fm, const FaultModeInfo& m, const FaultModeEvents& events) {
  const std::string name = text_of(m.name);
  teld::Owned<HrcNode_destroy_recur> node(HrcNode_create(env));
  HrcNode_set_symbol_table(node.get(), st);
  HrcNode_set_name(node.get(), atom(name + "_fm_Mod"));

  // The first parameters: the two states, the nominal values the mode
  // reads, and the outputs it writes.
  std::vector<node_ptr> first{is_nominal, is_fault};
  std::vector<node_ptr> input_actuals;
  for (InputInfo* in : fm->inputs) {
    std::vector<string_ptr> reads;
    for (const InputRecord& r : in->em_records) {
      if (r.fm.elem == m.elem) reads.push_back(r.reads);
    }
    if (reads.empty()) {
      for (const InputRecord& r : in->ldm_records) {
        if (r.fm.elem == m.elem) reads.push_back(r.reads);
      }
    }
    for (string_ptr r : reads) {
      first.push_back(atom(text_of(r)));
      input_actuals.push_back(atom(text_of(in->param)));
    }
  }
  std::vector<std::pair<OutputInfo*, const OutputRecord*>> written;
  for (OutputInfo* out : fm->outputs) {
    for (const OutputRecord& r : out->records) {
      if (r.fm.elem != m.elem) continue;
      written.emplace_back(out, &r);
      first.push_back(atom(text_of(r.reads)));
      first.push_back(atom(text_of(r.writes)));
      break;
    }
  }
  const std::vector<FeLibElem_ptr> mode_events = elements(events.events);
  std::vector<node_ptr> second;
  // Built by appending: GCC 12 warns wrongly about a literal plus a
  // temporary string here.
  auto underscored = [](const std::string& name) {
    std::string text("_");
    text += name;
    return text;
  };
  for (FeLibElem_ptr ev : mode_events) second.push_back(atom(underscored(required(ev, "name"))));
  second.push_back(ev_no_event);
  for (node_ptr p : first) HrcNode_add_formal_parameter(node.get(), pair(p, Nil));
  for (node_ptr p : second) HrcNode_add_formal_parameter(node.get(), pair(p, Nil));

  for (FeLibElem_ptr ev : mode_events) {
    const std::string ev_name = required(ev, "name");
    HrcNode_add_define(node.get(), pair(atom(ev_name), atom(underscored(ev_name))));
  }
  HrcNode_add_define(node.get(), pair(no_event, ev_no_event));

  int i = 0;
  for (FeLibElem_ptr elem : query(doc, m.elem, "./local_dynamics_model/transitions/transition")) {
    const Transition t = transition(fm, &m, elem);
    HrcNode_add_define(node.get(), pair(atom("trans_trig_guard_#" + std::to_string(i++)), enabled(t)));
  }
  if (FeLibElem_ptr raw = FeLibDoc_query_element(doc, m.elem, "./local_dynamics_model/raw")) {
    const std::string body = text(raw);
    if (!body.empty()) fe_hrc_add_raw_code(env, node.get(), body.c_str(), ("line " + line_of(raw)).c_str());
  }

  // The effects: constraints on the faulty values on entering the mode
  // and while it lasts; while nominal, the faulty values keep still.
  teld::Owned<HrcNode_destroy_recur> effects(HrcNode_create(env));
  HrcNode_set_symbol_table(effects.get(), st);
  HrcNode_set_name(effects.get(), atom(name + "_fm_EM_Mod"));
  for (node_ptr p : first) {
    HrcNode_add_formal_parameter(effects.get(), pair(p, Nil));
    HrcNode_add_actual_parameter(effects.get(), pair(p, Nil));
  }
  auto effect = [&](const char* path, const char* what) {
    FeLibElem_ptr elem = FeLibDoc_query_element(doc, m.elem, path);
    const std::string body = elem != nullptr ? text(elem) : "";
    if (body.empty()) lib_error(m.elem, std::string("has no \"") + what + "\" effect");
    node_ptr e = next_expr(elem, body);
    // Raw code of the effects may declare names of its own.
    if (FeLibDoc_query_element(doc, m.elem, "./effects_model/raw") == nullptr) check_effect_names(elem, e, first, name);
    return e;
  };
  node_ptr entering = effect("./effects_model/effect/entering", "entering");
  node_ptr during = effect("./effects_model/effect/during", "during");
  HrcNode_add_trans_expr(effects.get(),
                         ExprMgr_implies(exprs, conj(ExprMgr_not(exprs, is_fault), next(is_fault)), entering));
  HrcNode_add_trans_expr(effects.get(), ExprMgr_implies(exprs, conj(is_fault, next(is_fault)), during));
  for (auto [out, r] : written) {
    node_ptr w = atom(text_of(r->writes));
    HrcNode_add_trans_expr(effects.get(), ExprMgr_implies(exprs, conj(is_nominal, next(is_nominal)), eq(next(w), w)));
  }
  if (FeLibElem_ptr raw = FeLibDoc_query_element(doc, m.elem, "./effects_model/raw")) {
    const std::string body = text(raw);
    if (!body.empty()) fe_hrc_add_raw_code(env, effects.get(), body.c_str(), ("line " + line_of(raw)).c_str());
  }
  HrcNode_set_instance_name(effects.get(), atom(name + "EM"));
  HrcNode_link_nodes(node.get(), effects.release());

  // The actuals, one for one with the parameters above.
  HrcNode_add_actual_parameter(node.get(), pair(eq(mode, nominal), is_nominal));
  HrcNode_add_actual_parameter(node.get(), pair(mode_is(m), is_fault));
  for (node_ptr a : input_actuals) HrcNode_add_actual_parameter(node.get(), pair(a, Nil));
  for (auto [out, r] : written) {
    HrcNode_add_actual_parameter(node.get(), pair(atom(text_of(out->read)), Nil));
    HrcNode_add_actual_parameter(node.get(), pair(atom(text_of(out->write)), Nil));
  }
  for (FeLibElem_ptr ev : mode_events) {
    HrcNode_add_actual_parameter(node.get(), pair(eq(event, event_lit(text_of(m.name), ev)), ev_event));
  }
  HrcNode_add_actual_parameter(node.get(), pair(eq(event, no_event_lit), ev_event));
  HrcNode_set_instance_name(node.get(), m.name != nullptr ? atom(name) : Nil);
  return node.release();
}

void Generator::dynamics(HrcNode_ptr module, FMinfo* fm) {
  node_ptr n = next(mode);
  // When no transition is taken the mode stays and no event happens. Each
  // transition wraps the chain, so the one processed last is tested first.
  // A fault that waits for no event may happen whenever it is enabled, and
  // need not: taken in the first step with no event, it would be no fault
  // but the nominal behaviour, and a fault tree could not tell the runs
  // without it. Such a transition is a choice beside the rest of the chain.
  auto wrap = [&](const Transition& t, node_ptr cond, node_ptr chain) {
    if (t.to != nominal && trigger_used(t) == no_event) return ExprMgr_or(exprs, conj(cond, eq(n, t.to)), chain);
    return ExprMgr_ite(exprs, cond, eq(n, t.to), chain, st);
  };
  node_ptr chain = conj(eq(n, mode), no_event);
  std::map<node_ptr, node_ptr> conditions;            // target literal -> when a transition into it is enabled
  std::vector<std::pair<node_ptr, node_ptr>> candos;  // fault literal -> its "cando_" name, first seen first
  for (FeLibElem_ptr elem : query(doc, fm->elem, "./global_dynamics_model/transitions/transition")) {
    const Transition t = transition(fm, nullptr, elem);
    node_ptr cond = conj(eq(mode, t.from), enabled(t));
    chain = wrap(t, cond, chain);
    auto it = conditions.find(t.to);
    conditions[t.to] = it == conditions.end() ? cond : conj(it->second, cond);
  }
  for (const FaultModeInfo& m : fm->fault_modes) {
    int i = 0;
    for (FeLibElem_ptr elem : query(doc, m.elem, "./local_dynamics_model/transitions/transition")) {
      const Transition t = transition(fm, &m, elem);
      node_ptr guard = FeUtils_string_to_id_node(
          env, (std::string(text_of(m.name)) + ".trans_trig_guard_#" + std::to_string(i++)).c_str());
      if (guard == Nil) lib_error(m.elem, "has a name that cannot prefix an identifier");
      node_ptr cond = conj(eq(mode, t.from), guard);
      chain = wrap(t, cond, chain);
      auto it = conditions.find(t.to);
      conditions[t.to] = it == conditions.end() ? cond : ExprMgr_or(exprs, it->second, cond);
      if (t.to != nominal) {
        bool known = false;
        for (auto& c : candos) known = known || c.first == t.to;
        if (!known) candos.emplace_back(t.to, cando(m));
      }
    }
  }
  HrcNode_add_trans_expr(module, chain);
  for (auto [lit, name] : candos) HrcNode_add_define(module, pair(name, conditions.at(lit)));
}

HrcNode_ptr Generator::generate(HrcNode_ptr nominal_node, FMinfo* fm, CEinfo* ce, Olist_ptr preds) {
  nominal_module = nominal_node;
  teld::Owned<HrcNode_destroy_recur> module(HrcNode_create(env));
  HrcNode_set_symbol_table(module.get(), st);
  const std::string fm_name = text_of(fm->name);
  if (!fm_name.empty()) HrcNode_set_name(module.get(), atom(fm_name + "_FM_Mod"));

  std::vector<CEentry*> entries;
  if (ce != nullptr) {
    for (CEbind* b : ce->binds) {
      for (CEentry* e : b->entries) {
        if (e->fault_model == fm->elem) entries.push_back(e);
      }
    }
  }
  for (OutputInfo* out : fm->outputs) HrcNode_add_formal_parameter(module.get(), pair(atom(text_of(out->read)), Nil));
  for (InputInfo* in : fm->inputs) HrcNode_add_formal_parameter(module.get(), pair(atom(text_of(in->param)), Nil));
  for (CEentry* e : entries) HrcNode_add_formal_parameter(module.get(), pair(atom(text_of(e->param)), Nil));

  std::vector<node_ptr> modes;
  for (auto it = fm->fault_modes.rbegin(); it != fm->fault_modes.rend(); ++it) modes.push_back(fault_lit(*it));
  modes.push_back(nominal);
  HrcNode_add_state_variable(module.get(), pair(mode, enumeration(modes)));
  HrcNode_add_init_expr(module.get(), eq(mode, nominal));

  std::vector<node_ptr> lits;
  auto add_lit = [&](node_ptr lit) {
    for (node_ptr l : lits) {
      if (l == lit) return;
    }
    lits.push_back(lit);
  };
  for (const FaultModeEvents& set : fm->event_sets) {
    for (FeLibElem_ptr ev : elements(set.events)) add_lit(event_lit(text_of(set.fm.name), ev));
  }
  const std::vector<FeLibElem_ptr> global_events = elements(fm->global_events);
  for (FeLibElem_ptr ev : global_events) add_lit(event_lit(nullptr, ev));
  std::vector<node_ptr> event_values(lits.rbegin(), lits.rend());
  event_values.push_back(no_event_lit);
  HrcNode_add_input_variable(module.get(), pair(event, enumeration(event_values)));

  // A connected identifier of the nominal model is true exactly in the
  // steps in which one of its events happens.
  for (CEentry* e : entries) {
    node_ptr values = Nil;
    auto add = [&](node_ptr lit) { values = values == Nil ? lit : ExprMgr_union(exprs, values, lit); };
    for (const CEmodeEvent& r : e->mode_events) add(event_lit(text_of(r.fm.name), r.event));
    for (FeLibElem_ptr g : e->global_events) add(event_lit(nullptr, g));
    HrcNode_add_trans_expr(module.get(),
                           ExprMgr_iff(exprs, ExprMgr_setin(exprs, event, values, st), atom(text_of(e->param))));
  }

  for (OutputInfo* out : fm->outputs) {
    HrcNode_add_state_variable(module.get(), pair(atom(text_of(out->write)), output_type(nominal_node, fm, out)));
  }

  for (std::size_t k = 0; k < fm->fault_modes.size(); ++k) {
    HrcNode_link_nodes(module.get(), mode_module(fm, fm->fault_modes[k], fm->event_sets[k]));
  }

  for (FeLibElem_ptr ev : global_events) {
    HrcNode_add_define(module.get(), pair(atom(required(ev, "name")), eq(event, event_lit(nullptr, ev))));
  }
  HrcNode_add_define(module.get(), pair(no_event, eq(event, no_event_lit)));

  dynamics(module.get(), fm);

  // The value of each output under faults: the faulty one in every mode
  // that writes it, the nominal one otherwise.
  for (OutputInfo* out : fm->outputs) {
    node_ptr r = atom(text_of(out->read));
    node_ptr w = atom(text_of(out->write));
    node_ptr value = r;
    for (const OutputRecord& rec : out->records) value = ExprMgr_ite(exprs, mode_is(rec.fm), w, value, st);
    value = ExprMgr_ite(exprs, eq(mode, nominal), r, value, st);
    HrcNode_add_define(module.get(), pair(id(out->elem, std::string(text_of(out->binds)) + "_#fault"), value));
  }

  std::vector<FMPredicate_ptr> made;
  for (const FaultModeInfo& m : fm->fault_modes) {
    HrcNode_add_define(module.get(), pair(mode_is(m), eq(mode, fault_lit(m))));
    made.push_back(FMPredicate_create(mode_is(m), m.prob, Nil, &m.latent));
  }
  if (preds != nullptr) {
    for (FMPredicate_ptr p : made) Olist_append(preds, p);
  } else {
    for (FMPredicate_ptr p : made) FMPredicate_destroy(p);
  }
  return module.release();
}

}  // namespace

HrcNode_ptr Fe_generate_FM(MarvoEnv_ptr env, UStringMgr_ptr strings, HrcNode_ptr nominal, FMinfo* fm, CEinfo* ce,
                           FeLibDoc_ptr doc, Olist_ptr preds) {
  return Generator(env, strings, doc).generate(nominal, fm, ce, preds);
}

node_ptr Fe_get_fm_mode_predicate(const FaultModeInfo* mode, MarvoEnv_ptr env, UStringMgr_ptr) {
  return sym_intern(env, ("mode_is_" + std::string(UStringMgr_get_string_text(mode->name))).c_str());
}

node_ptr Fe_get_fm_fault_cando_predicate(const FaultModeInfo* mode, MarvoEnv_ptr env, UStringMgr_ptr) {
  return sym_intern(env, ("cando_" + std::string(UStringMgr_get_string_text(mode->name)) + "#FAULT").c_str());
}

bool fe_read_model_text(MarvoEnv_ptr env, const char* first_line, const char* text,
                        const std::function<void(int status, node_ptr parsed)>& use) {
  // The text goes to a private file of ours (made exclusively, removed on
  // every path), read without the preprocessors, which would act on its
  // directives (#include of any file).
  UtilsTempFile file(nullptr, "fe_raw_XXXXXX");
  if (!file.ok()) return false;
  std::fputs(first_line, file.file());
  std::fputs(text, file.file());
  std::fputs("\n", file.file());
  file.flush();
  ParsedTreeGuard tree_guard;
  OptionGuard no_preprocessors(MarvoEnv_get_opts_handler(env), OPT_PP_LIST, "");
  int status = 1;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { status = Parser_ReadDUZFromFile(env, file.name()); });
  use(status, Parser_get_parsed_tree());
  return true;
}

int fe_hrc_add_raw_code(MarvoEnv_ptr env, HrcNode_ptr node, const char* text, const char* where) {
  int result = 0;
  auto add = [&](int status, node_ptr parsed) {
    if (status != 0 || parsed == Nil) {
      StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
      StreamMgr_print_error(streams, "In the raw code at %s:\n", where);
      for (node_ptr e = Parser_get_syntax_errors_list(env); e != Nil; e = cdr(e)) {
        Parser_print_syntax_error(car(e), StreamMgr_get_error_stream(streams));
      }
      result = 1;
      return;
    }
    // A model text is a list of modules: the raw code is the body of one.
    if (cdr(parsed) != Nil) {
      throw FeError(std::string("Fault library error: the raw code at ") + where + " declares a module of its own");
    }
    hash_ptr modules = new_assoc();
    bool filled = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      Compile_fill_hrc_from_mod_body(env, MarvoEnv_get_node_mgr(env), cdr(car(parsed)), node, modules);
    });
    free_assoc(modules);
    if (!filled) {
      throw FeError(std::string("Fault library error: the raw code at ") + where + " cannot be added to its module");
    }
  };
  if (!fe_read_model_text(env, "MODULE Fe_RawCode\n", text, add)) {
    throw FeError(std::string("Fault extension error: cannot write the raw code at ") + where);
  }
  return result;
}
