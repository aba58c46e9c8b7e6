// The Vestrel monitors composed into a built model: history variables that
// rise with their fault and stay up, future variables that can only fall
// and fall where their fault holds, and frozen guesses per observable. Each
// is a small module flattened into a layer of its own and composed with the
// model's machines for the engine about to run. Their state is kept per
// environment, each monitor with progress of its own.
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trans/GenericTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Owned.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "safety/core/sa/utils/saUtils.h"
#include "safety/core/sa/vestrel/vestrel.h"

namespace {

constexpr const char* kMonitorsKey = "vestrel_monitors";
constexpr const char* kModelClass = "Model Class";

enum MonitorKind { kHistory = 0, kFuture = 1, kGuess = 2 };

// The names of one monitor's layers and module.
struct MonitorNames {
  const char* layer;
  const char* det_layer;
  const char* module;
};
const MonitorNames kNames[3] = {{"_HISTORY_LAYER_", "_DET_HISTORY_LAYER_", " HISTORY MODULE "},
                                {"_FUTURE_LAYER_", "_DET_FUTURE_LAYER_", " FUTURE MODULE "},
                                {"_GUESS_LAYER_", "_DET_GUESS_LAYER_", " GUESS MODULE "}};

// The progress of one monitor on the model: each step is done once.
struct MonitorSet {
  SymbLayer_ptr layer = nullptr;      // the monitor's variables
  SymbLayer_ptr det_layer = nullptr;  // the determinisation variables of its boolean machine
  SexpFsm_ptr sexp = nullptr;         // the monitor's own scalar machine
  bool hierarchy = false;             // declared, flattened and its machine made
  bool committed_bdd = false;         // layer in the boolean and BDD encodings
  bool committed_bmc = false;         // layers in the BE encoding
  bool committed_smt = false;         // layers in the SMT encoding
  bool sexp_merged = false;           // the environment's scalar machine holds the monitor
  bool bdd_merged = false;
  bool bmc_merged = false;
  bool smt_merged = false;
};

// The monitors of one environment.
struct VestrelMonitors {
  MonitorSet sets[3];
  int history_counter = 0;  // each counter is increased before use: the first name is 1
  int future_counter = 0;
  int future_define_counter = 0;
  int guess_counter = 0;
  bool added[3][3] = {};  // [monitor][engine]
};

VestrelMonitors* monitors_of(MarvoEnv_ptr env, bool create) {
  if (MarvoEnv_has_value(env, kMonitorsKey))
    return static_cast<VestrelMonitors*>(MarvoEnv_get_value(env, kMonitorsKey));
  if (!create) return nullptr;
  auto* m = new VestrelMonitors();
  MarvoEnv_set_value(env, kMonitorsKey, m);
  return m;
}

std::string plain(const char* text) {
  char* p = string_replace_dot(text);
  std::string s = p;
  MMfree(p);
  return s;
}

// The identifier of a name at the top of the model.
node_ptr top_name(MarvoEnv_ptr env, const std::string& text) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, Nil, sym_intern(env, text.c_str()));
}

// The next name of the pattern (a number in the middle) that the table
// does not declare.
template <typename Make>
node_ptr fresh_name(MarvoEnv_ptr env, SymbTable_ptr st, int* counter, Make&& make) {
  for (;;) {
    node_ptr name = top_name(env, make(++*counter));
    if (!SymbTable_is_symbol_declared(st, name)) return name;
  }
}

// The declared name of an identifier text, or null when the text does not
// parse as one.
node_ptr parse_identifier(MarvoEnv_ptr env, const char* text) {
  node_ptr tree = Nil;
  bool parsed = false;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                   [&] { parsed = Parser_ReadIdentifierExprFromString(env, text, &tree) == 0; });
  if (!parsed || tree == Nil || car(tree) == Nil) return Nil;
  return CompileFlatten_concat_contexts(env, Nil, car(tree));
}

struct Decls {
  MarvoEnv_ptr env;
  std::vector<node_ptr> sections;  // in source order

  node_ptr n(int kind, node_ptr a, node_ptr b = Nil) const {
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, a, b);
  }
  void section(int kind, node_ptr item) {
    sections.push_back(n(kind, NodeMgr_cons(MarvoEnv_get_node_mgr(env), item, Nil)));
  }
  void var(node_ptr name, node_ptr type) { section(VAR, n(COLON, name, type)); }
  void frozen(node_ptr name, node_ptr type) { section(FROZENVAR, n(COLON, name, type)); }
  void assign(node_ptr lhs, node_ptr rhs) { section(ASSIGN, n(EQDEF, lhs, rhs)); }
  void define(node_ptr name, node_ptr body) { section(DEFINE, n(EQDEF, name, body)); }
  void trans(node_ptr expr) { sections.push_back(n(TRANS, expr)); }
};

// The common frame of the three monitors for engine (0 BDD, 1 SAT BMC,
// 2 SMT): the layers, the module flattened once, the commits and the
// products each done once.
void run_monitor(MarvoEnv_ptr env, MonitorKind kind, int engine, const Decls& decls) {
  VestrelMonitors* m = monitors_of(env, true);
  MonitorSet& set = m->sets[kind];
  const MonitorNames& names = kNames[kind];
  const bool with_smt = kind != kGuess;
  if (set.bdd_merged && set.bmc_merged && (!with_smt || set.smt_merged)) return;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc)));
  auto commit = [](BaseEnc_ptr enc, const char* layer) {
    if (enc != nullptr && !BaseEnc_layer_occurs(enc, layer)) BaseEnc_commit_layer(enc, layer);
  };
  if (set.layer == nullptr) {
    set.layer = SymbTable_create_layer(st, names.layer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(st, names.layer, kModelClass);
    // Traces show the monitor's variables.
    TraceMgr_register_layer(MarvoEnv_get_trace_mgr(env), names.layer);
  }
  const bool needs_det = engine == 1 || (engine == 2 && with_smt);
  if (needs_det && set.det_layer == nullptr) {
    set.det_layer = SymbTable_create_layer(st, names.det_layer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(st, names.det_layer, kModelClass);
  }
  if (!set.hierarchy) {
    node_ptr body = Nil;
    for (auto it = decls.sections.rbegin(); it != decls.sections.rend(); ++it) body = NodeMgr_cons(nodes, *it, body);
    node_ptr module_name = NodeMgr_find_atom(nodes, sym_intern(env, names.module));
    insert_module_hash(env, module_name, NodeMgr_find_node(nodes, LAMBDA, Nil, body));
    teld::Owned<FlatHierarchy_destroy> fh(
        Compile_FlattenHierarchy(env, st, set.layer, module_name, Nil, Nil, false, true, nullptr));
    set.sexp =
        FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(env), fh.get(), FlatHierarchy_get_vars(fh.get()));
    set.hierarchy = true;
  }
  if (!set.committed_bdd) {
    commit(bool_enc, names.layer);
    commit(BASE_ENC(bdd_enc), names.layer);
    set.committed_bdd = true;
  }
  if (!set.sexp_merged) {
    SexpFsm_ptr merged = SexpFsm_copy(set.sexp);
    SexpFsm_ptr old = MarvoEnv_get_sexp_fsm(env);
    if (old != nullptr) SexpFsm_apply_synchronous_product(merged, old);
    MarvoEnv_set_or_replace_value(env, ENV_SEXP_FSM, merged);
    if (old != nullptr) SexpFsm_destroy(old);
    set.sexp_merged = true;
  }
  if (engine == 0 && !set.bdd_merged) {
    BddFsm_ptr old = MarvoEnv_get_bdd_fsm(env);
    const TransType type = old != nullptr
                               ? GenericTrans_get_type(GENERIC_TRANS(BddFsm_get_trans(old)))
                               : static_cast<TransType>(get_partition_method(MarvoEnv_get_opts_handler(env)));
    BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(MarvoEnv_get_fsm_builder(env), bdd_enc, set.sexp, type);
    if (old != nullptr) BddFsm_apply_synchronous_product(fsm, old);
    MarvoEnv_set_or_replace_value(env, ENV_BDD_FSM, fsm);
    if (old != nullptr) BddFsm_destroy(old);
    set.bdd_merged = true;
  }
  BaseEnc_ptr be_enc = MarvoEnv_has_value(env, ENV_BE_ENCODER) ? BASE_ENC(MarvoEnv_get_be_enc(env)) : nullptr;
  if (engine == 1 && !set.bmc_merged) {
    if (!set.committed_bmc) {
      commit(be_enc, names.layer);
      commit(bool_enc, names.det_layer);
      commit(BASE_ENC(bdd_enc), names.det_layer);
      commit(be_enc, names.det_layer);
      set.committed_bmc = true;
    }
    if (MarvoEnv_has_value(env, ENV_BOOL_FSM)) {
      BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
    }
    if (MarvoEnv_has_value(env, ENV_BE_FSM))
      BeFsm_destroy(static_cast<BeFsm_ptr>(MarvoEnv_remove_value(env, ENV_BE_FSM)));
    BoolSexpFsm_ptr bfsm = BoolSexpFsm_create_from_scalar_fsm(MarvoEnv_get_sexp_fsm(env), bdd_enc, set.det_layer);
    MarvoEnv_set_value(env, ENV_BOOL_FSM, bfsm);
    if (be_enc != nullptr) MarvoEnv_set_value(env, ENV_BE_FSM, BeFsm_create_from_sexp_fsm(BE_ENC(be_enc), bfsm));
    set.bmc_merged = true;
    if (with_smt) set.smt_merged = true;
  }
  if (engine == 2 && with_smt && !set.committed_smt) {
    BaseEnc_ptr zolt = MarvoEnv_has_value(env, ENV_ZOLT_ENCODER) ? BASE_ENC(Zolt_get_zolt_encoding(env)) : nullptr;
    if (kind == kHistory) {
      for (const char* layer : {names.layer, names.det_layer}) {
        commit(bool_enc, layer);
        commit(BASE_ENC(bdd_enc), layer);
        commit(be_enc, layer);
        commit(zolt, layer);
      }
    } else {
      commit(bool_enc, names.det_layer);
      commit(BASE_ENC(bdd_enc), names.det_layer);
    }
    set.committed_smt = true;
  }
  if (engine >= 0 && engine < 3) m->added[kind][engine] = true;
}

bool added(MarvoEnv_ptr env, MonitorKind kind, int engine) {
  VestrelMonitors* m = monitors_of(env, false);
  return m != nullptr && engine >= 0 && engine < 3 && m->added[kind][engine];
}

}  // namespace

node_ptr generate_fresh_history_name(SymbTable_ptr st, const char* fm_name, const char* suffix) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  VestrelMonitors* m = monitors_of(env, true);
  const std::string fm = plain(fm_name);
  return fresh_name(env, st, &m->history_counter, [&](int n) {
    return std::string("_hist_var_").append(std::to_string(n)).append("_").append(fm).append("_").append(suffix);
  });
}

void VESTREL_add_history_vars(MarvoEnv_ptr env, int engine) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  VestrelTask_ptr task = VESTREL_get_task_info(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (task == nullptr) return;
  if (added(env, kHistory, engine)) return;
  if (task->history_entered) {
    // The variables are made once per model; another engine only gets
    // the monitor composed into its machines.
    VestrelMonitors* m = monitors_of(env, true);
    if (m->sets[kHistory].hierarchy) {
      run_monitor(env, kHistory, engine, Decls{env, {}});
    } else if (engine >= 0 && engine < 3) {
      m->added[kHistory][engine] = true;
    }
    return;
  }
  bool failed = false;
  auto fail = [&](const char* format, const char* what) {
    StreamMgr_print_error(streams, format, what);
    failed = true;
  };
  Decls decls{env, {}};
  const std::string true_text = sa_printed(env, ExprMgr_true(exprs));
  for (VestrelFaultMode* fm : task->fault_modes) {
    const char* fm_name = UStringMgr_get_string_text(fm->name);
    if (fm->nominal_value != "FALSE") {
      fail("\nError: fault variable \"%s\" must have a FALSE default value\n", fm_name);
      continue;
    }
    node_ptr fault = Nil;
    bool input_dependent = false;
    // A fault mode the task names by its history variable alone stands for
    // that variable.
    const bool named_by_history = !fm->history.empty() && fm->name == fm->history.front().name;
    if (fm_name[0] != '\0' && !named_by_history) {
      fault = parse_identifier(env, fm_name);
      if (fault == Nil) {
        fail("\nError: Parsing of fault variable failed: \"%s\"\n", fm_name);
        continue;
      }
      if (!SymbTable_is_symbol_declared(st, fault)) {
        fail("\nError: Fault variable not found: \"%s\"\n", fm_name);
        continue;
      }
      if (!SymbTable_is_symbol_bool_var(st, fault)) {
        fail("Error: Fault variable is not boolean: %s\n", fm_name);
        continue;
      }
      Set_t deps = Formula_GetDependencies(st, fault, Nil);
      Set_Iterator_t it;
      SET_FOREACH(deps, it) {
        if (SymbTable_is_symbol_input_var(st, static_cast<node_ptr>(Set_GetMember(deps, it)))) input_dependent = true;
      }
      Set_ReleaseSet(deps);
    } else if (fm_name[0] == '\0' && fm->history.size() != 1) {
      fail("\nError: If the fault variable is empty a history variable must be specified\n", fm_name);
      continue;
    }
    if (!fm->history.empty()) {
      const char* history_text = UStringMgr_get_string_text(fm->history.front().name);
      node_ptr history = parse_identifier(env, history_text);
      if (history == Nil || !SymbTable_is_symbol_declared(st, history)) {
        fail("History variable not found: %s\n", history_text);
        continue;
      }
      if (!SymbTable_is_symbol_state_var(st, history) || !SymbTable_is_symbol_bool_var(st, history)) {
        fail("History variable not a state boolean var: %s\n", history_text);
        continue;
      }
      task->history_map[fm->history.front().name] = fm->name;
      continue;
    }
    // The monitor makes the history variable: it rises in the step the
    // fault does (a step later when the fault reads inputs) and stays up.
    node_ptr h = generate_fresh_history_name(st, fm_name, true_text.c_str());
    string_ptr h_name = UStringMgr_find_string(MarvoEnv_get_string_mgr(env), sa_printed(env, h).c_str());
    fm->history.push_back({"TRUE", h_name});
    task->history_map[h_name] = fm->name;
    decls.var(h, decls.n(BOOLEAN, Nil));
    node_ptr t = ExprMgr_true(exprs);
    if (!input_dependent) {
      decls.assign(decls.n(SMALLINIT, h), fault);
      decls.assign(decls.n(NEXT, h), decls.n(IFTHENELSE, decls.n(COLON, h, t), decls.n(NEXT, fault)));
    } else {
      decls.assign(decls.n(SMALLINIT, h), ExprMgr_false(exprs));
      decls.assign(decls.n(NEXT, h), decls.n(IFTHENELSE, decls.n(COLON, h, t), fault));
    }
  }
  if (failed) {
    StreamMgr_print_error(streams, "%s: an error occured, aborting the processing\n", "VESTREL_add_history_vars");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  task->history_entered = true;
  // Nothing to add when every fault mode names its history variable.
  if (!decls.sections.empty()) {
    run_monitor(env, kHistory, engine, decls);
  } else if (engine >= 0 && engine < 3) {
    monitors_of(env, true)->added[kHistory][engine] = true;
  }
}

bool VESTREL_history_vars_added(MarvoEnv_ptr env, int engine) {
  // Outside the three engines only the history map counts.
  if (engine < 0 || engine >= 3) {
    VestrelTask_ptr task = VESTREL_get_task_info(env);
    return task != nullptr && task->history_entered;
  }
  return added(env, kHistory, engine);
}

void VESTREL_add_future_vars(MarvoEnv_ptr env, int engine) {
  VestrelTask_ptr task = VESTREL_get_task_info(env);
  if (task == nullptr || added(env, kFuture, engine)) return;
  VestrelMonitors* m = monitors_of(env, true);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  Decls decls{env, {}};
  if (!m->sets[kFuture].hierarchy) {
    const std::string true_text = sa_printed(env, ExprMgr_true(exprs));
    for (VestrelFaultMode* fm : task->fault_modes) {
      const char* fm_name = UStringMgr_get_string_text(fm->name);
      node_ptr fault = parse_identifier(env, fm_name);
      if (fault == Nil || !(SymbTable_is_symbol_define(st, fault) || SymbTable_is_symbol_var(st, fault))) {
        StreamMgr_print_error(streams, "WARNING (fault variable not found): %s\n", fm_name);
        fault = ExprMgr_false(exprs);
      }
      const std::string fm_plain = plain(fm_name);
      auto future_text = [&](const char* head, int n) {
        return std::string(head)
            .append("_")
            .append(std::to_string(n))
            .append("_")
            .append(fm_plain)
            .append("_")
            .append(true_text)
            .append("_Future_FM");
      };
      node_ptr s = fresh_name(env, st, &m->future_counter, [&](int n) { return future_text("_hist_var", n); });
      string_ptr s_name = UStringMgr_find_string(strings, sa_printed(env, s).c_str());
      fm->history.push_back({"TRUE", s_name});
      task->history_map[s_name] = fm->name;
      decls.var(s, decls.n(BOOLEAN, Nil));
      // The future variable can only fall, and falls where the fault holds.
      // Only the variable made here is constrained: a history variable of
      // the fault mode rises, and the same constraint would stop it.
      node_ptr t = ExprMgr_true(exprs);
      node_ptr f = ExprMgr_false(exprs);
      node_ptr next_s = decls.n(NEXT, s);
      node_ptr holds = decls.n(EQUAL, s, fault);
      decls.trans(decls.n(AND, decls.n(IMPLIES, decls.n(EQUAL, next_s, t), decls.n(EQUAL, s, t)),
                          decls.n(IMPLIES, decls.n(EQUAL, next_s, f), holds)));
      // The define of each future variable gets a number of its own.
      decls.define(fresh_name(env, st, &m->future_define_counter, [&](int n) { return future_text("_def_future", n); }),
                   holds);
      node_ptr failure = top_name(env, std::string("_def_failure_").append(fm_plain));
      if (!SymbTable_is_symbol_declared(st, failure)) decls.define(failure, fault);
    }
  }
  run_monitor(env, kFuture, engine, decls);
}

bool VESTREL_future_vars_added(MarvoEnv_ptr env, int engine) { return added(env, kFuture, engine); }

void VESTREL_add_guess_vars(MarvoEnv_ptr env, int engine) {
  VestrelTask_ptr task = VESTREL_get_task_info(env);
  if (task == nullptr || added(env, kGuess, engine)) return;
  VestrelMonitors* m = monitors_of(env, true);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  Decls decls{env, {}};
  if (!m->sets[kGuess].hierarchy) {
    for (VestrelObservable* o : task->observables) {
      const std::string name = plain(o->name.c_str());
      node_ptr g = fresh_name(env, st, &m->guess_counter, [&](int n) {
        return std::string("_guess_var_").append(std::to_string(n)).append("_").append(name);
      });
      o->has_guess = true;
      o->guess = sa_printed(env, g);
      decls.frozen(g, decls.n(BOOLEAN, Nil));
    }
  }
  run_monitor(env, kGuess, engine, decls);
}

bool VESTREL_guess_vars_added(MarvoEnv_ptr env, int engine) { return added(env, kGuess, engine); }

void VESTREL_monitors_quit(MarvoEnv_ptr env) {
  VestrelMonitors* m = monitors_of(env, false);
  if (m == nullptr) return;
  MarvoEnv_remove_value(env, kMonitorsKey);
  for (MonitorSet& set : m->sets) {
    if (set.sexp != nullptr) SexpFsm_destroy(set.sexp);
  }
  delete m;
}
