// The translation of a network of hybrid processes into an asynchronous
// network of discrete processes: the destination symbol table (real
// variables for the continuous ones, clocks, deltas, event-is-timed
// flags), one discrete process per hybrid one whose step is a jump of
// duration 0 or a timed step along the discretised flows, and the
// synchronisations that keep the timed steps of all processes together.
#include <cstdlib>
#include <memory>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/dynamics/BrelanDynHandler.h"
#include "hybrid/core/dynamics/brelan_dyn_utils.h"
#include "hybrid/core/translate/BrelanHyb2Disc_private.h"
#include "hybrid/core/translate/BrelanTranslateFlow.h"
#include "hybrid/core/translate/brelan_translate_utils.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

const char* const kModelLayer = "model";
const char* const kSyncState = "_sync_state_";
const char* const kEventIsTimed = "event_is_timed";

// What one run of translate works with; everything it holds that is not
// the destination's is released by its destructor, on every way out.
struct Run {
  BrelanHyb2Disc_ptr self;    // the translation being built
  MarvoEnv_ptr src;           // the environment of the hybrid network
  MarvoEnv_ptr dst;           // the translation's fresh environment
  BrelanHyb2DiscOpt_ptr opt;  // the translation's copy of the options
  // The source network.
  BrelanNetworkHybridAsync_ptr network;
  // The source symbols declared on their own (the continuous and event
  // variables, not ported): left out of the plain copy of the table.
  Set_t declared = Set_MakeEmpty();
  // The dynamics of every named process, checked before anything of the
  // destination is built (owned).
  std::map<node_ptr, BrelanDynHandler_ptr> handlers;
  // The destination network until it becomes the destination model.
  BrelanNetworkDiscAsync_ptr result = nullptr;
  // The ports of the run share what they built (names share prefixes).
  mutable E2EPorter porter{src, dst};

  Run(BrelanHyb2Disc_ptr t)
      : self(t),
        src(BRELAN_TRANSLATE_BASE(t)->src_env),
        dst(BRELAN_TRANSLATE_BASE(t)->dst_env),
        opt(BRELAN_HYB2DISC_OPT(BRELAN_TRANSLATE_BASE(t)->options)),
        network(static_cast<BrelanNetworkHybridAsync_ptr>(BRELAN_TRANSLATE_BASE(t)->src_model)) {}
  ~Run() {
    Set_ReleaseSet(declared);
    for (auto& h : handlers) BrelanDynHandler_destroy(h.second);
    if (result != nullptr) BrelanNetworkDiscAsync_destroy(result);
    self->process_new_vars.clear();
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  ExprMgr_ptr em() const { return MarvoEnv_get_expr_mgr(dst); }
  SymbTable_ptr st() const { return MarvoEnv_get_symb_table(dst); }
  SymbTable_ptr src_st() const { return MarvoEnv_get_symb_table(src); }
  node_ptr port(node_ptr e) const { return e == Nil ? Nil : porter.port(e); }
  node_ptr zero() const { return ExprMgr_number(em(), 0); }
  node_ptr eq(node_ptr a, node_ptr b) const { return ExprMgr_equal(em(), a, b, st()); }
  node_ptr next(node_ptr e) const { return ExprMgr_next(em(), e, st()); }
  node_ptr minus(node_ptr a, node_ptr b) const { return NodeMgr_find_node(MarvoEnv_get_node_mgr(dst), MINUS, a, b); }
  node_ptr conj(node_ptr a, node_ptr b) const { return ExprMgr_and(em(), a, b); }
  node_ptr implies(node_ptr a, node_ptr b) const { return ExprMgr_implies(em(), a, b); }

  int mode() const { return BrelanHyb2DiscOpt_get_untime_mode(opt); }
  bool merge() const { return BrelanHyb2DiscOpt_is_merge_time_vars(opt); }
  bool avoid() const { return BrelanHyb2DiscOpt_is_avoid_cons_timed(opt); }
  // Clocks exist: asked for, or needed by the local times.
  bool clocks() const { return BrelanHyb2DiscOpt_is_add_time_var(opt) || mode() == 2; }
  SymbLayer_ptr layer() const {
    return brelan_utils_get_or_create_layer(st(), kModelLayer, SYMB_LAYER_POS_DEFAULT, nullptr);
  }
  node_ptr timed_value() const { return brelan_utils_get_time_event_value(dst); }
  // (P's event = timed): the step of P is timed.
  node_ptr is_timed(node_ptr dst_name) const {
    return eq(brelan_utils_get_event_var_from_symbol(dst, dst_name, port(BrelanNetworkAsync_get_event_symbol(network))),
              timed_value());
  }
  node_ptr atom(const char* text) const {
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(dst), ATOM,
                             reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(dst), text)),
                             Nil);
  }
  // context.name, normalised, in the destination.
  node_ptr in_context(node_ptr context, node_ptr name) const {
    return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(dst),
                                           NodeMgr_find_node(MarvoEnv_get_node_mgr(dst), DOT, context, name));
  }

  void progress(const char* what) const {
    if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(src), 2)) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(src), "%s: %s\n", "BrelanHyb2Disc", what);
    }
  }
  void progress(const char* what, node_ptr n) const {
    if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(src), 2)) {
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(src), MarvoEnv_get_wff_printer(dst), "%s: %s %N\n",
                             "BrelanHyb2Disc", what, n);
    }
  }
};

// ---- What the discretisation refuses, before anything is built -------------------

// A section the discretisation cannot carry is the model's, so it is the
// user's error: reported with the process it is in.
[[noreturn]] void refuse_section(Run& run, node_ptr name, const char* what) {
  std::string where = "In the main process: ";
  if (name != Nil) {
    char* text = sprint_node(MarvoEnv_get_wff_printer(run.src), name);
    where = std::string("In process ") + text + ": ";
    std::free(text);
  }
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(run.src), "%s%s", where.c_str(), what);
}

void check_sections(Run& run, node_ptr name, BrelanSymbolicHA_ptr ha) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(run.src);
  if (name == Nil) {
    if (!ExprMgr_is_true(em, BrelanSymbolicHA_get_flow_expr(ha)) ||
        !ExprMgr_is_true(em, BrelanSymbolicHA_get_explicit_flow_expr(ha))) {
      refuse_section(run, name, "FLOW expression are not allowed in the main node!\n");
    }
    if (!ExprMgr_is_false(em, BrelanSymbolicHA_get_urgent_expr(ha))) {
      refuse_section(run, name, "URGENT expr are not allowed in main!\n");
    }
  }
  // The automaton keeps the conjunction of its justice constraints, which
  // is not what they mean together (G F a and G F b is not G F (a and b)):
  // they are refused rather than checked as a stronger fairness.
  if (!ExprMgr_is_true(em, BrelanSymbolicHA_get_justice_expr(ha))) {
    refuse_section(run, name, "Justice constraints are not handled in the discretization!\n");
  }
  if (!ExprMgr_is_true(em, BrelanSymbolicHA_get_compassion_expr(ha))) {
    refuse_section(run, name, "Compassion constraints are not handled in the discretization!\n");
  }
  if (!BrelanSymbolicHAPredIter_is_end(BrelanSymbolicHAPredIter_get_first(ha))) {
    refuse_section(run, name, "Predicates are not handled in the discretization!\n");
  }
  if (!BrelanSymbolicHAMirrorsIter_is_end(BrelanSymbolicHAMirrorsIter_get_first(ha))) {
    refuse_section(run, name, "Mirrors are not handled in the discretization!\n");
  }
}

// Refuses the dynamics of a process at the line of its first flow (the
// message alone would point at whatever line the reader stopped on).
[[noreturn]] void refuse_dynamics(Run& run, BrelanSymbolicHA_ptr ha, const char* text) {
  const int line = BrelanSymbolicHA_get_flow_line(ha);
  if (line > 0) marvo_yylineno = line;
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(run.src), "%s", text);
}

bool has_kind(Set_t kinds, int kind) {
  return Set_IsMember(kinds, reinterpret_cast<Set_Element_t>(static_cast<intptr_t>(kind)));
}

// The dynamics of a named process, classified in the source; kinds that
// no flow translator handles are refused here.
void check_dynamics(Run& run, node_ptr name, BrelanNetworkProcHybrid_ptr proc) {
  BrelanSymbolicHA_ptr ha = BrelanNetworkProcHybrid_get_symbolic_ha(proc);
  SymbTable_ptr st = run.src_st();
  Set_t cont = BrelanNetworkProcHybrid_get_cont_vars(proc);
  struct Release {
    Set_t set;
    ~Release() { Set_ReleaseSet(set); }
  } release{cont};
  node_ptr invariant = Compile_FlattenSexpExpandDefine(st, BrelanSymbolicHA_get_invar_expr(ha), Nil);
  BrelanDynHandler_ptr handler = BrelanDynHandler_create(
      run.src, BrelanHyb2Disc_get_menc(run.self), BrelanSymbolicHA_get_flow_expr(ha),
      BrelanSymbolicHA_get_explicit_flow_expr(ha), invariant, cont, brelan_utils_get_delta_var(run.src, name));
  run.handlers.emplace(name, handler);
  BrelanDynHandler_set_process(handler, name);
  // Every query guesses the kinds anew and replaces the handler's set.
  const bool lha = BrelanDynHandler_is_dynamic_lha(handler);
  Set_t kinds = BrelanDynHandler_get_dynamics(handler);
  BrelanSymbolicHA_set_dynamics(ha, kinds);
  if (lha) return;
  if (has_kind(kinds, BRELAN_DYN_TRANSCENDENTAL_SOLUTION) || has_kind(kinds, BRELAN_DYN_NON_LINEAR)) {
    refuse_dynamics(run, ha,
                    "The system dynamic is non-linear or the explicit solution contains transcendental functions.\n"
                    "We cannot handle this kind of dynamics.\n");
  }
  if (BrelanHyb2DiscOpt_is_use_rel_abs(run.opt) &&
      (has_kind(kinds, BRELAN_DYN_LINEAR_SYMBOLIC) || has_kind(kinds, BRELAN_DYN_POLYNOMIAL_SOLUTION))) {
    refuse_dynamics(run, ha,
                    "The system dynamic is linear with SYMBOLIC parameters or it has polynomial explicit-time "
                    "solutions.\nWe cannot handle this kind of dynamics with relational abstraction.\n");
  }
}

// ---- The destination symbol table ------------------------------------------------

bool is_continuous_var(SymbTable_ptr st, node_ptr v) {
  return SymbTable_is_symbol_var(st, v) && SymbType_is_continuous(SymbTable_get_var_type(st, v));
}

void declare_like(SymbLayer_ptr layer, SymbTable_ptr from, node_ptr src_var, node_ptr name, SymbType_ptr type) {
  if (SymbTable_is_symbol_input_var(from, src_var)) {
    SymbLayer_declare_input_var(layer, name, type);
  } else if (SymbTable_is_symbol_frozen_var(from, src_var)) {
    SymbLayer_declare_frozen_var(layer, name, type);
  } else {
    SymbLayer_declare_state_var(layer, name, type);
  }
}

// A new type: t with its continuous components real; null when t has
// none (arrays hold one type of element).
SymbType_ptr with_real_components(MarvoEnv_ptr dst, SymbType_ptr t) {
  if (SymbType_is_continuous(t)) return SymbTablePkg_real_type(dst);
  if (!SymbType_is_array(t)) return nullptr;
  SymbType_ptr element = with_real_components(dst, SymbType_get_array_subtype(t));
  if (element == nullptr) return nullptr;
  return SymbType_create_array(element, SymbType_get_array_lower_bound(t), SymbType_get_array_upper_bound(t));
}

// The layers of the source, each with its continuous variables (and the
// arrays of them) as real ones; the rest of the source comes with the
// plain copy below.
void declare_layers(Run& run) {
  SymbTable_ptr from = run.src_st();
  SymbTable_ptr to = run.st();
  const char* default_class = SymbTable_get_default_layers_class_name(from);
  if (default_class != nullptr) {
    if (!SymbTable_layer_class_exists(to, default_class)) SymbTable_create_layer_class(to, default_class);
    SymbTable_set_default_layers_class_name(to, default_class);
  }
  std::vector<SymbLayer_ptr> layers;
  NodeList_ptr all = SymbTable_get_layers(from);
  ListIter li;
  NODE_LIST_FOREACH(all, li) layers.push_back(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(all, li)));
  for (SymbLayer_ptr layer : layers) {
    const std::string name = SymbLayer_get_name(layer);
    if (name == E2E_PI_LAYER_NAME || name == "qe_layer") continue;
    const char* layer_class = SymbTable_get_class_of_layer(from, name.c_str());
    SymbLayer_ptr target =
        brelan_utils_get_or_create_layer(to, name.c_str(), SymbLayer_get_insert_policy(layer), layer_class);
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
      if (!is_continuous_var(from, v)) continue;
      node_ptr ported = run.port(v);
      declare_like(target, from, v, ported, SymbTablePkg_real_type(run.dst));
      run.declared = Set_AddMember(run.declared, v);
      BrelanTranslateMap_add_symb_bijection(run.self->parent.map, v, ported);
    }
    for (SymbLayer_gen_iter(layer, &it, STT_VARIABLE_ARRAY); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr a = SymbLayer_iter_get_symbol(layer, &it);
      SymbType_ptr type = with_real_components(run.dst, SymbTable_get_variable_array_type(from, a));
      if (type == nullptr) continue;
      node_ptr ported = run.port(a);
      SymbLayer_declare_variable_array(target, ported, type);
      run.declared = Set_AddMember(run.declared, a);
      BrelanTranslateMap_add_symb_bijection(run.self->parent.map, a, ported);
    }
  }
}

void declare_events(Run& run) {
  node_ptr event = run.port(BrelanNetworkAsync_get_event_symbol(run.network));
  BrelanTranslateMap_ptr map = BRELAN_TRANSLATE_BASE(run.self)->map;
  brelan_translate_utils_map_events(run.src, run.dst, run.network, map, event);
  Set_t events = BrelanNetworkAsync_get_event_vars(run.network);
  struct Release {
    Set_t set;
    ~Release() { Set_ReleaseSet(set); }
  } release{events};
  brelan_translate_utils_declare_events(run.src, run.dst, map, events, run.timed_value());
  run.declared = Set_Union(run.declared, events);
}

// Everything else of the source, less the continuous variables, the
// event variables and the defines over derivatives (a flow has no
// discrete counterpart).
void copy_rest(Run& run) {
  SymbTable_ptr from = run.src_st();
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(run.src);
  Set_t left_out = Set_Copy(run.declared);
  Set_t layers = Set_MakeSingleton(UStringMgr_find_string(strings, "brelan_reserved_symbols_layer"));
  struct Release {
    Set_t* a;
    Set_t* b;
    ~Release() {
      Set_ReleaseSet(*a);
      Set_ReleaseSet(*b);
    }
  } release{&left_out, &layers};
  SymbTableIter it;
  for (SymbTable_gen_iter(from, &it, STT_DEFINE); !SymbTable_iter_is_end(from, &it); SymbTable_iter_next(from, &it)) {
    node_ptr d = SymbTable_iter_get_symbol(from, &it);
    if (brelan_compile_utils_has_der_operator(from, SymbTable_get_define_flatten_body(from, d), Nil)) {
      left_out = Set_AddMember(left_out, d);
    }
  }
  E2E_copy_table(from, run.st(), layers, left_out);
  BrelanTranslateMap_ptr map = BRELAN_TRANSLATE_BASE(run.self)->map;
  for (SymbTable_gen_iter(from, &it, STT_ALL); !SymbTable_iter_is_end(from, &it); SymbTable_iter_next(from, &it)) {
    node_ptr s = SymbTable_iter_get_symbol(from, &it);
    if (Set_IsMember(left_out, s)) continue;
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(from, s);
    if (layer != nullptr && Set_IsMember(layers, UStringMgr_find_string(strings, SymbLayer_get_name(layer)))) continue;
    BrelanTranslateMap_add_symb_bijection(map, s, run.port(s));
  }
}

std::vector<node_ptr> named_processes(Run& run) {
  std::vector<node_ptr> names;
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(run.network), BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    names.push_back(run.port(BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(it))));
  }
  return names;
}

void declare_clocks(Run& run, const std::vector<node_ptr>& names) {
  SymbLayer_ptr layer = run.layer();
  SymbType_ptr real = SymbTablePkg_real_type(run.dst);
  node_ptr global = brelan_utils_get_time_var(run.dst, Nil);
  if (run.merge()) {
    run.progress("declaring global time var ", global);
    SymbLayer_declare_state_var(layer, global, real);
  }
  for (node_ptr p : names) {
    node_ptr clock = brelan_utils_get_time_var(run.dst, p);
    if (run.merge()) {
      run.progress("declaring local time define ", clock);
      SymbLayer_declare_define(layer, clock, Nil, global);
    } else {
      run.progress("declaring local time var ", clock);
      SymbLayer_declare_state_var(layer, clock, real);
      run.self->process_new_vars[p].push_back(clock);
    }
  }
  if (run.mode() == 2) {
    node_ptr agree = ExprMgr_true(run.em());
    for (std::size_t i = 1; i < names.size(); ++i) {
      agree = run.conj(agree, run.eq(brelan_utils_get_time_var(run.dst, names[i]),
                                     brelan_utils_get_time_var(run.dst, names[i - 1])));
    }
    node_ptr sync_state = run.in_context(Nil, run.atom(kSyncState));
    run.progress("declaring define", sync_state);
    SymbLayer_declare_define(layer, sync_state, Nil, agree);
  }
}

void declare_deltas(Run& run, const std::vector<node_ptr>& names) {
  SymbLayer_ptr layer = run.layer();
  SymbType_ptr real = SymbTablePkg_real_type(run.dst);
  node_ptr global = brelan_utils_get_delta_var(run.dst, Nil);
  if (run.clocks()) {
    if (run.merge()) {
      node_ptr clock = brelan_utils_get_time_var(run.dst, Nil);
      run.progress("declaring global delta define");
      SymbLayer_declare_define(layer, global, Nil, run.minus(run.next(clock), clock));
    }
    for (node_ptr p : names) {
      node_ptr clock = brelan_utils_get_time_var(run.dst, p);
      run.progress("declaring local delta define ", brelan_utils_get_delta_var(run.dst, p));
      SymbLayer_declare_define(layer, brelan_utils_get_delta_var(run.dst, p), Nil, run.minus(run.next(clock), clock));
    }
  } else if (run.merge()) {
    run.progress("declaring global delta variable");
    SymbLayer_declare_input_var(layer, global, real);
    for (node_ptr p : names) {
      run.progress("declaring local delta define from the global var");
      SymbLayer_declare_define(layer, brelan_utils_get_delta_var(run.dst, p), Nil, global);
    }
  } else {
    for (node_ptr p : names) {
      node_ptr delta = brelan_utils_get_delta_var(run.dst, p);
      run.progress("declaring delta var", delta);
      SymbLayer_declare_input_var(layer, delta, real);
      run.self->process_new_vars[p].push_back(delta);
    }
  }
}

void declare_event_is_timed(Run& run, const std::vector<node_ptr>& names) {
  SymbLayer_ptr layer = run.layer();
  SymbType_ptr boolean = SymbTablePkg_boolean_type(run.dst);
  if (run.mode() == 1) {
    run.progress("declaring global evt_is_timed var");
    SymbLayer_declare_state_var(layer, run.in_context(Nil, run.atom(kEventIsTimed)), boolean);
    return;
  }
  for (node_ptr p : names) {
    node_ptr flag = run.in_context(p, run.atom(kEventIsTimed));
    run.progress("declaring local evt_is_timed var");
    SymbLayer_declare_state_var(layer, flag, boolean);
    run.self->process_new_vars[p].push_back(flag);
  }
}

void populate(Run& run) {
  run.progress("Populate symbol table\n");
  declare_layers(run);
  declare_events(run);
  copy_rest(run);
  const std::vector<node_ptr> names = named_processes(run);
  if (run.clocks()) declare_clocks(run, names);
  declare_deltas(run, names);
  if (run.avoid()) declare_event_is_timed(run, names);
}

// ---- The processes -----------------------------------------------------------------

// A section's expression, empty for TRUE.
node_ptr section(Run& run, node_ptr e) { return e == Nil || ExprMgr_is_true(run.em(), e) ? Nil : e; }

node_ptr add_assign(Run& run, node_ptr list, node_ptr lhs, node_ptr rhs) {
  node_ptr a = NodeMgr_find_node(MarvoEnv_get_node_mgr(run.dst), EQDEF, lhs, rhs);
  return list == Nil ? a : NodeMgr_find_node(MarvoEnv_get_node_mgr(run.dst), AND, list, a);
}

node_ptr as_assign_list(Run& run, node_ptr assigns) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(run.dst);
  return NodeMgr_cons(nodes, NodeMgr_cons(nodes, Nil, assigns), Nil);
}

// The init and invariant assignments as assignments of the hierarchy;
// the next ones too when keep_next, else as the conjunction they return.
node_ptr copy_assigns(Run& run, BrelanSymbolicHA_ptr ha, FlatHierarchy_ptr fh, bool keep_next) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(run.dst);
  node_ptr assigns = Nil;
  node_ptr next_conj = ExprMgr_true(run.em());
  const struct {
    int kind;
    int wrap;
  } kinds[] = {{BRELAN_SHA_INIT_ASSIGN, SMALLINIT}, {BRELAN_SHA_INVAR_ASSIGN, 0}, {BRELAN_SHA_NEXT_ASSIGN, NEXT}};
  for (const auto& k : kinds) {
    for (Pair_ptr pair : Olist_range<Pair_ptr>(BrelanSymbolicHAAssignIter_get_first(ha, k.kind))) {
      node_ptr lhs = run.port(static_cast<node_ptr>(Pair_get_first(pair)));
      node_ptr rhs = run.port(static_cast<node_ptr>(Pair_get_second(pair)));
      if (k.kind == BRELAN_SHA_NEXT_ASSIGN && !keep_next) {
        next_conj = run.conj(next_conj, run.eq(run.next(lhs), rhs));
        continue;
      }
      assigns = add_assign(run, assigns, k.wrap == 0 ? lhs : NodeMgr_find_node(nodes, k.wrap, lhs, Nil), rhs);
    }
  }
  FlatHierarchy_set_assign(fh, as_assign_list(run, assigns));
  return next_conj;
}

// The discretised flows of a named process: for every mode, its
// condition implies the discrete relation of its dynamics.
node_ptr discretize_flows(Run& run, BrelanSymbolicHA_ptr ha, node_ptr src_name, node_ptr delta) {
  BrelanDynHandler_ptr handler = run.handlers.at(src_name);
  BrelanDynHandler_build_flow_expr(handler);
  const bool rel_abs = BrelanHyb2DiscOpt_is_use_rel_abs(run.opt);
  const bool lha = BrelanDynHandler_is_dynamic_lha(handler);
  node_ptr flows = ExprMgr_true(run.em());
  for (BrelanDynHandlerIter it = BrelanDynHandlerIter_get_first(handler); !BrelanDynHandlerIter_is_end(it);
       BrelanDynHandlerIter_get_next(&it)) {
    BrelanDynSys_ptr sys = BrelanDynHandlerIter_get_dyn_sys(it);
    BrelanTranslateFlowBase_ptr flow;
    if (lha || BrelanDynSys_is_lha(sys)) {
      flow = BRELAN_TRANSLATE_FLOW_BASE(BrelanTranslateLHAFlow_create(run.src, run.dst, delta));
    } else if (!rel_abs && BrelanDynSys_is_polynomial(sys)) {
      flow = BRELAN_TRANSLATE_FLOW_BASE(BrelanTranslatePolyFlow_create(run.src, run.dst, delta, 0));
      run.self->polynomial = true;
    } else if (rel_abs && BrelanDynSys_is_lhs_with_const(sys)) {
      BrelanHyb2DiscOpt_ptr o = run.opt;
      flow = BRELAN_TRANSLATE_FLOW_BASE(BrelanRelAbs_create(
          run.src, run.dst, run.layer(), delta, BrelanHyb2DiscOpt_get_rel_abs_l(o), BrelanHyb2DiscOpt_get_rel_abs_m(o),
          BrelanHyb2DiscOpt_get_rel_abs_n(o), BrelanHyb2DiscOpt_is_rel_abs_num_sound(o)));
    } else {
      refuse_dynamics(run, ha, "teld cannot handle precisely the system dynamic.\n");
    }
    std::unique_ptr<BrelanTranslateFlowBase_TAG, void (*)(BrelanTranslateFlowBase_ptr)> held(
        flow, BrelanTranslateFlowBase_destroy);
    node_ptr relation = BrelanTranslateFlowBase_discretize_sys(flow, sys);
    flows = run.conj(flows, run.implies(run.port(BrelanDynHandlerIter_get_disc_expr(it)), relation));
  }
  return flows;
}

// A step of duration 0 changes no continuous variable, whichever modes
// hold: the zero flow of the modes' systems says it only while some mode
// condition holds, this says it always.
node_ptr zero_flow(Run& run, BrelanNetworkProcHybrid_ptr proc, node_ptr delta) {
  Set_t cont = BrelanNetworkProcHybrid_get_cont_vars(proc);
  node_ptr still = ExprMgr_true(run.em());
  Set_Iterator_t it;
  SET_FOREACH(cont, it) {
    node_ptr x = run.port(static_cast<node_ptr>(Set_GetMember(cont, it)));
    still = run.conj(still, run.eq(run.next(x), x));
  }
  Set_ReleaseSet(cont);
  return run.implies(run.eq(delta, run.zero()), still);
}

// next(x) = x for every discrete state variable (and array) of P.
node_ptr discrete_frame(Run& run, BrelanNetworkProcess_ptr proc) {
  SymbTable_ptr st = run.st();
  node_ptr frame = ExprMgr_true(run.em());
  Set_t vars = BrelanNetworkProcess_get_proc_vars(proc);
  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    auto source = static_cast<node_ptr>(Set_GetMember(vars, it));
    node_ptr v = run.port(source);
    // The continuous variables (real in the destination) follow the flows.
    if (is_continuous_var(run.src_st(), source)) continue;
    if (!SymbTable_is_symbol_declared(st, v) || !brelan_utils_var_needs_fc(st, v)) continue;
    frame = run.conj(frame, brelan_utils_create_fc(v, Nil, false, st));
  }
  return frame;
}

FlatHierarchy_ptr hybrid_process(Run& run, BrelanNetworkProcHybrid_ptr proc, node_ptr src_name, node_ptr name) {
  BrelanSymbolicHA_ptr ha = BrelanNetworkProcHybrid_get_symbolic_ha(proc);
  FlatHierarchy_ptr fh = FlatHierarchy_create(run.st());
  struct Held {
    FlatHierarchy_ptr fh;
    ~Held() {
      if (fh != nullptr) FlatHierarchy_destroy(fh);
    }
  } held{fh};
  node_ptr delta = brelan_utils_get_delta_var(run.dst, name);
  node_ptr init = run.port(BrelanSymbolicHA_get_init_expr(ha));
  if (run.clocks()) init = run.conj(init, run.eq(brelan_utils_get_time_var(run.dst, name), run.zero()));
  FlatHierarchy_set_init(fh, section(run, init));
  FlatHierarchy_set_invar(fh, section(run, run.port(BrelanSymbolicHA_get_invar_expr(ha))));
  node_ptr next_assigns = copy_assigns(run, ha, fh, false);
  // A jump takes no time.
  node_ptr jump =
      run.conj(run.conj(run.port(BrelanSymbolicHA_get_trans_expr(ha)), next_assigns), run.eq(delta, run.zero()));
  // A timed step follows the flows for delta, never backwards, and only
  // where no urgent condition holds unless it takes no time.
  node_ptr timed = discretize_flows(run, ha, src_name, delta);
  timed = run.conj(timed, run.implies(run.port(BrelanSymbolicHA_get_urgent_expr(ha)), run.eq(delta, run.zero())));
  timed = run.conj(timed, ExprMgr_ge(run.em(), delta, run.zero(), run.st()));
  timed = run.conj(timed, zero_flow(run, proc, delta));
  timed = run.conj(timed, discrete_frame(run, BRELAN_NETWORK_PROCESS(proc)));
  node_ptr e = run.is_timed(name);
  node_ptr alternate = ExprMgr_true(run.em());
  if (run.avoid() && run.mode() == 2) {
    node_ptr flag = run.in_context(name, run.atom(kEventIsTimed));
    alternate =
        run.conj(ExprMgr_iff(run.em(), flag, e), ExprMgr_iff(run.em(), run.next(flag), ExprMgr_not(run.em(), flag)));
  }
  node_ptr trans = run.conj(alternate, run.conj(run.implies(ExprMgr_not(run.em(), e), jump), run.implies(e, timed)));
  // Both kinds of step take delta >= 0 (a jump takes 0): said outside the
  // choice too, it lets a solver sum the steps of a loop without splitting
  // on the kind of each one, which a loop-back refuted by time progress
  // would otherwise pay for with a case split per step.
  trans = run.conj(trans, ExprMgr_ge(run.em(), delta, run.zero(), run.st()));
  FlatHierarchy_set_trans(fh, section(run, trans));
  held.fh = nullptr;
  return fh;
}

FlatHierarchy_ptr main_process(Run& run, BrelanNetworkProcHybrid_ptr proc, const std::vector<node_ptr>& names) {
  BrelanSymbolicHA_ptr ha = BrelanNetworkProcHybrid_get_symbolic_ha(proc);
  FlatHierarchy_ptr fh = FlatHierarchy_create(run.st());
  FlatHierarchy_set_init(fh, section(run, run.port(BrelanSymbolicHA_get_init_expr(ha))));
  FlatHierarchy_set_invar(fh, section(run, run.port(BrelanSymbolicHA_get_invar_expr(ha))));
  node_ptr trans = run.port(BrelanSymbolicHA_get_trans_expr(ha));
  Set_t events = BrelanNetworkAsync_get_event_vars(run.network);
  const bool has_events = !Set_IsEmpty(events);
  Set_ReleaseSet(events);
  if (run.avoid() && run.mode() == 1 && has_events && !names.empty()) {
    node_ptr flag = run.in_context(Nil, run.atom(kEventIsTimed));
    node_ptr first = run.is_timed(names.front());
    trans = run.conj(trans, run.conj(ExprMgr_iff(run.em(), flag, first),
                                     ExprMgr_iff(run.em(), run.next(flag), ExprMgr_not(run.em(), flag))));
  }
  if (run.merge() && BrelanHyb2DiscOpt_is_add_time_var(run.opt) && !names.empty()) {
    // The global clock moves forward on timed steps and stays on the others.
    node_ptr clock = brelan_utils_get_time_var(run.dst, Nil);
    node_ptr last = run.is_timed(names.back());
    node_ptr forward = ExprMgr_ge(run.em(), run.minus(run.next(clock), clock), run.zero(), run.st());
    trans = run.conj(trans, run.conj(ExprMgr_or(run.em(), forward, ExprMgr_not(run.em(), last)),
                                     ExprMgr_or(run.em(), run.eq(run.next(clock), clock), last)));
  }
  FlatHierarchy_set_trans(fh, section(run, trans));
  copy_assigns(run, ha, fh, true);
  return fh;
}

void translate_processes(Run& run) {
  const std::vector<node_ptr> names = named_processes(run);
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(run.network), BRELAN_NETWORK_ITER_ALL);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    BrelanNetworkProcHybrid_ptr proc = BrelanNetworkHybridAsyncIter_get_proc(it);
    node_ptr src_name = BrelanNetworkProcess_get_name(BRELAN_NETWORK_PROCESS(proc));
    node_ptr name = run.port(src_name);
    run.progress("translate process", name);
    Set_t vars = E2E_port_node_set(run.src, run.dst, BrelanNetworkProcess_get_proc_vars(BRELAN_NETWORK_PROCESS(proc)));
    auto listed = run.self->process_new_vars.find(name);
    if (listed != run.self->process_new_vars.end()) {
      for (node_ptr v : listed->second) vars = Set_AddMember(vars, v);
      run.self->process_new_vars.erase(listed);
    }
    struct Release {
      Set_t set;
      ~Release() { Set_ReleaseSet(set); }
    } release{vars};
    BrelanNetworkProcDisc_ptr disc = BrelanNetworkProcDisc_create(run.dst, name, vars);
    BrelanNetwork_add_process(BRELAN_NETWORK(run.result), BRELAN_NETWORK_PROCESS(disc));
    run.progress("added process", name);
    FlatHierarchy_ptr fh = src_name == Nil ? main_process(run, proc, names) : hybrid_process(run, proc, src_name, name);
    teld::Owned<FlatHierarchy_destroy> held(fh);
    brelan_utils_declare_hierarchy_vars(run.dst, fh, vars);
    brelan_translate_utils_calc_var_cons(fh);
    BrelanNetworkProcDisc_create_fsm(disc, fh, FlatHierarchy_get_vars(fh));
  }
  // Every variable declared for a process went to that process.
  TELD_ASSERT(run.self->process_new_vars.empty());
}

// With global time every timed step is taken by all processes at once and
// lasts as long in each: consecutive processes synchronise their timed
// events, with equal deltas unless there is only one delta.
void chain_timed_events(Run& run) {
  const std::vector<node_ptr> names = named_processes(run);
  node_ptr timed = run.timed_value();
  for (std::size_t i = 1; i < names.size(); ++i) {
    node_ptr v = names[i];
    node_ptr w = names[i - 1];
    node_ptr condition = run.merge()
                             ? Nil
                             : NodeMgr_cons(MarvoEnv_get_node_mgr(run.dst), brelan_utils_get_delta_var(run.dst, v),
                                            brelan_utils_get_delta_var(run.dst, w));
    BrelanNetworkAsync_add_sync(run.result, brelan_expr_sync(run.dst, v, w, timed, timed, condition), false);
  }
}

}  // namespace

void brelan_hyb2disc_translate(BrelanTranslateBase_ptr base) {
  BrelanHyb2Disc_ptr self = BRELAN_HYB2DISC(base);
  Run run(self);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(run.src);
  // Every relational abstraction ends in the eigen-system solver, which is
  // not linked: refused here, before anything of the destination is built.
  if (BrelanHyb2DiscOpt_is_use_rel_abs(run.opt)) {
    ErrorMgr_rpterr(errors,
                    "The relational abstraction needs an eigen-system solver, which is not available.\n"
                    "Discretise without the relational abstraction.\n");
  }
  TELD_ASSERT(base->dst_model == nullptr);  // translating twice is not supported
  // What fails in the destination (a declaration, a port) is reported by
  // the destination's error manager, which has no region of its own: the
  // failure is carried to the caller's region in the source.
  ErrorMgr_ptr dst_errors = MarvoEnv_get_error_mgr(run.dst);
  const bool built = ErrorMgr_protect(dst_errors, [&] {
    run.progress("starting translation\n");
    // Whatever the discretisation refuses is refused before the
    // destination holds anything.
    for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(run.network), BRELAN_NETWORK_ITER_ALL);
         !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
      BrelanNetworkProcHybrid_ptr proc = BrelanNetworkHybridAsyncIter_get_proc(it);
      node_ptr name = BrelanNetworkProcess_get_name(BRELAN_NETWORK_PROCESS(proc));
      check_sections(run, name, BrelanNetworkProcHybrid_get_symbolic_ha(proc));
      if (name != Nil) check_dynamics(run, name, proc);
    }
    populate(run);
    run.result = BrelanNetworkDiscAsync_create(run.dst, run.port(BrelanNetworkAsync_get_event_symbol(run.network)));
    run.progress("Translate processes\n");
    translate_processes(run);
    brelan_translate_utils_copy_sync(run.src, run.dst, run.network, run.result, run.mode() == 2);
    if (run.mode() == 1) chain_timed_events(run);
    BrelanNetworkAsync_update_matrix(run.result);
  });
  if (!built) ErrorMgr_rpterr(errors, "The discretisation failed in its destination environment.\n");
  base->dst_model = run.result;
  run.result = nullptr;
}
