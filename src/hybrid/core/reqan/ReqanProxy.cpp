// The requirements-analysis proxy: set-up and reset of a discrete model in
// the environment, the dispatch of its checks to the engines, and its dump.
#include "hybrid/core/reqan/ReqanProxy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/be/be.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/reqan/reqan.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "hybrid/core/hrc/HrcDumperPexa.h"
#include "hybrid/core/hreltl/BrelanHreltlWrap.h"
#include "kit/OutputFile.h"
#include "kit/Owned.h"

struct ReqanProxy_TAG {
  EnvObject_TAG parent;
  BrelanReqan_ptr hybrid_analysis;  // the analysis of a hybrid model (owned), or null
  ReqanProblem problem;             // what the engines are handed
  int type;
  unsigned flags;
  SymbTable_ptr saved_symb_table;
  int language;

  // What set-up took out of the environment, in the order taken: reset
  // destroys the proxy's entries and puts these back. Empty when nothing
  // is installed, so that a second reset does nothing.
  std::vector<std::pair<const char*, void*>> saved;
  bool flattener_started;  // the flattener was off and set-up started it
  bool sbmc_started;
  // A hybrid model installed: the table of its symbols (owned) in place of
  // the environment's, and whether the flattener was on before.
  SymbTable_ptr hybrid_table;
  bool hybrid_flattener_was_on;
};

namespace {

// The node count below which the manager of a check in a placed order does
// not reorder: above what such a check of an array of 256 stages holds,
// far below what an order the placement leaves exponential reaches.
constexpr unsigned kPlacedFirstReordering = 1u << 18;

// The entries set-up replaces. The decision-diagram manager goes too: the
// proxy's diagrams live in a manager of their own, destroyed at reset, so
// that none of them outlives the proxy while diagrams the environment held
// before stay valid. The global SMT encoder of the environment's own model
// is kept aside as well: the proxy's replaces it and goes at reset.
const char* const kReqanProxySlots[] = {ENV_SYMB_TABLE, ENV_FLAT_HIERARCHY, ENV_SEXP_FSM,     ENV_BOOL_FSM,
                                        ENV_BDD_FSM,    ENV_BE_FSM,         ENV_BOOL_ENCODER, ENV_BDD_ENCODER,
                                        ENV_BE_ENCODER, ENV_ZOLT_ENCODER,   ENV_DD_MGR,       ENV_DD_VARS_HANDLER};

MarvoEnv_ptr proxy_env(ReqanProxy_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }
FlatHierarchy_ptr proxy_hierarchy(ReqanProxy_ptr self) { return static_cast<FlatHierarchy_ptr>(self->problem.model); }

void reqan_proxy_finalize(Object_ptr object, void*) {
  ReqanProxy_ptr self = REQAN_PROXY(object);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

const char* proxy_type_name(int type) {
  switch (type) {
    case REQAN_PROXY_DISCRETE:
      return "discrete";
    case REQAN_PROXY_HYBRID:
      return "hybrid";
    case REQAN_PROXY_TIMED:
      return "timed";
    default:
      error_unreachable_code();
  }
}

const char* proxy_language_name(int language) {
  switch (language) {
    case REQAN_PROXY_LANG_DEFAULT:
      return "default";
    case REQAN_PROXY_LANG_HRELTL:
      return "HRELTL";
    case REQAN_PROXY_LANG_SMT_LTL:
      return "SMT LTL";
    case REQAN_PROXY_LANG_LTL:
      return "LTL";
    default:
      error_unreachable_code();
  }
}

// Commits every layer of the model table's default class to the encoding
// (once).
void proxy_commit_layers(SymbTable_ptr st, BaseEnc_ptr enc) {
  const char* cls = SymbTable_get_default_layers_class_name(st);
  const std::vector<std::string>* layers = cls != nullptr ? SymbTable_get_class_layer_names(st, cls) : nullptr;
  if (layers == nullptr) return;
  for (const std::string& name : *layers) {
    if (!BaseEnc_layer_occurs(enc, name.c_str())) BaseEnc_commit_layer(enc, name.c_str());
  }
}

void proxy_install_model(ReqanProxy_ptr self) {
  MarvoEnv_ptr env = proxy_env(self);
  // Everything replaced is saved before anything is built: from here on a
  // failure leaves reset exactly what to undo.
  for (const char* key : kReqanProxySlots) self->saved.emplace_back(key, MarvoEnv_remove_value(env, key));
  self->saved_symb_table = static_cast<SymbTable_ptr>(self->saved[0].second);
  self->flags |= REQAN_PROXY_MODEL;
  Dd_init(env);
  // The checks ask for dynamic reordering through the option before the
  // manager exists: without it the tableau's variables stay after the
  // model's, and relations tying the two grow exponentially. A check that
  // places them itself (the flag) is built in its placed order as it
  // stands: its first reordering waits for a diagram that the placement
  // did not keep small.
  if (opt_dynamic_reorder(MarvoEnv_get_opts_handler(env))) {
    DDMgr_ptr dd = MarvoEnv_get_dd_mgr(env);
    dd_autodyn_enable(dd, get_reorder_method(MarvoEnv_get_opts_handler(env)));
    if (MarvoEnv_get_flag(env, LTL_PLACED_ORDER_FLAG)) {
      dd_set_next_reordering(dd, std::max(dd_get_next_reordering(dd), kPlacedFirstReordering));
    }
  }
  FlatHierarchy_ptr fh = proxy_hierarchy(self);
  MarvoEnv_set_value(env, ENV_SYMB_TABLE, FlatHierarchy_get_symb_table(fh));
  MarvoEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
  if (!self->problem.empty_fsm) {
    FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(env);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh)));
  }
  // The flattener of a model the environment read already stays as it is:
  // its module table holds that model's modules.
  if (!MarvoEnv_has_flag(env, ENV_FLATTENER_INITIALIZED) || !MarvoEnv_get_flag(env, ENV_FLATTENER_INITIALIZED)) {
    CompileFlatten_init_flattener(env);
    self->flattener_started = true;
  }
}

// Takes the value under key out of the environment when it is not the one
// the environment held before set-up.
void* proxy_take(ReqanProxy_ptr self, const char* key) {
  MarvoEnv_ptr env = proxy_env(self);
  for (const auto& [k, previous] : self->saved) {
    if (k == key && MarvoEnv_get_value(env, key) == previous) return nullptr;
  }
  return MarvoEnv_remove_value(env, key);
}

void proxy_uninstall(ReqanProxy_ptr self) {
  MarvoEnv_ptr env = proxy_env(self);
  // Machines first, over encodings still alive; then the encodings, the
  // BE layer, the hierarchy and the manager of the proxy's diagrams.
  if (auto* fsm = static_cast<BddFsm_ptr>(proxy_take(self, ENV_BDD_FSM))) BddFsm_destroy(fsm);
  if (auto* fsm = static_cast<BeFsm_ptr>(proxy_take(self, ENV_BE_FSM))) BeFsm_destroy(fsm);
  if (auto* fsm = static_cast<BoolSexpFsm_ptr>(proxy_take(self, ENV_BOOL_FSM))) BoolSexpFsm_destroy(fsm);
  if (auto* fsm = static_cast<SexpFsm_ptr>(proxy_take(self, ENV_SEXP_FSM))) SexpFsm_destroy(fsm);
  if (self->sbmc_started) {
    SBmc_Quit(env);
    Be_Quit();
    self->sbmc_started = false;
  }
  // The SMT encoder is a client of the encodings below: it goes first, and
  // the evaluator over it with it. Set-up put the environment's own encoder
  // aside, so the one there now is the proxy's.
  if ((self->flags & REQAN_PROXY_SMT) != 0) {
    Zolt_quit_encodings(env);
    self->flags &= ~static_cast<unsigned>(REQAN_PROXY_SMT);
  }
  if (auto* enc = BE_ENC(proxy_take(self, ENV_BE_ENCODER))) BeEnc_destroy(enc);
  if (auto* enc = BDD_ENC(proxy_take(self, ENV_BDD_ENCODER))) BddEnc_destroy(enc);
  if (auto* enc = BOOL_ENC(proxy_take(self, ENV_BOOL_ENCODER))) BoolEnc_destroy(enc);
  if (auto* fh = static_cast<FlatHierarchy_ptr>(proxy_take(self, ENV_FLAT_HIERARCHY))) {
    FlatHierarchy_destroy(fh);
    self->problem.model = nullptr;
  }
  proxy_take(self, ENV_SYMB_TABLE);  // the hierarchy's table, the caller's
  if (self->flattener_started) {
    CompileFlatten_quit_flattener(env);
    self->flattener_started = false;
  }
  // The proxy's own manager, with every diagram of the proxy; Dd_quit
  // takes it and its handler from under their keys.
  Dd_quit(env);
  for (const auto& [key, previous] : self->saved) {
    if (previous != nullptr) MarvoEnv_set_value(env, key, previous);
  }
  self->saved.clear();
}

// The engine's property, stripped of the machines it was checked on: they
// are the proxy's and die with it.
Prop_ptr proxy_result(Prop_ptr prop) {
  Prop_set_bdd_fsm(prop, nullptr);
  Prop_set_be_fsm(prop, nullptr);
  Prop_set_bool_sexp_fsm(prop, nullptr);
  Prop_set_scalar_sexp_fsm(prop, nullptr);
  return prop;
}

Prop_ptr proxy_run_bdd(MarvoEnv_ptr env, ReqanQuestion question, Set_t requirements, Prop_ptr other,
                       const ReqanProblem& problem, bool) {
  const bool empty = problem.empty_fsm;
  switch (question) {
    case ReqanQuestion::Consistency:
      return Reqan_check_consistency_bdd(env, requirements, empty);
    case ReqanQuestion::Possibility:
      return Reqan_check_possibility_bdd(env, requirements, other, empty);
    case ReqanQuestion::Assertion:
      return Reqan_check_assertion_bdd(env, requirements, other, empty);
  }
  error_unreachable_code();
}

Prop_ptr proxy_run_sat_bmc(MarvoEnv_ptr env, ReqanQuestion question, Set_t requirements, Prop_ptr other,
                           const ReqanProblem& problem, bool) {
  const bool empty = problem.empty_fsm;
  const int length = problem.bound;
  const int loopback = problem.loopback;
  const bool prefixes = problem.finite_prefixes;
  switch (question) {
    case ReqanQuestion::Consistency:
      return Reqan_check_consistency_sbmc(env, requirements, length, loopback, empty, prefixes);
    case ReqanQuestion::Possibility:
      return Reqan_check_possibility_sbmc(env, requirements, other, length, loopback, empty, prefixes);
    case ReqanQuestion::Assertion:
      return Reqan_check_assertion_sbmc(env, requirements, other, length, loopback, empty, prefixes);
  }
  error_unreachable_code();
}

// SMT bounded model checking, BMC and SBMC alike: incremental SBMC on the
// global SMT encoder that set-up made for the proxy's model.
Prop_ptr proxy_run_smt_bmc(MarvoEnv_ptr env, ReqanQuestion question, Set_t requirements, Prop_ptr other,
                           const ReqanProblem& problem, bool) {
  const bool empty = problem.empty_fsm;
  ReqanOptZolt options;
  ReqanOptZolt_init(&options, env);
  options.bound = problem.bound;
  options.loopback = problem.loopback;
  options.finite_prefixes = problem.finite_prefixes;
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env);
  switch (question) {
    case ReqanQuestion::Consistency:
      return Reqan_check_consistency_zolt(env, enc, requirements, &options, empty);
    case ReqanQuestion::Possibility:
      return Reqan_check_possibility_zolt(env, enc, requirements, other, &options, empty);
    case ReqanQuestion::Assertion:
      return Reqan_check_assertion_zolt(env, enc, requirements, other, &options, empty);
  }
  error_unreachable_code();
}

// SMT IC3 on the global SMT encoder that set-up made for the proxy's
// model, with the drivers' LTL defaults.
Prop_ptr proxy_run_ic3_smt(MarvoEnv_ptr env, ReqanQuestion question, Set_t requirements, Prop_ptr other,
                           const ReqanProblem& problem, bool safety_as_invar) {
  const bool empty = problem.empty_fsm;
  Ic3ZoltIc3Opts options;
  Ic3_zoltic3_opts_init_ltl(&options, env);
  options.finite_prefixes = problem.finite_prefixes;
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env);
  switch (question) {
    case ReqanQuestion::Consistency:
      return Reqan_check_consistency_ic3_smt(env, enc, requirements, empty, safety_as_invar, &options);
    case ReqanQuestion::Possibility:
      return Reqan_check_possibility_ic3_smt(env, enc, requirements, other, empty, &options);
    case ReqanQuestion::Assertion:
      return Reqan_check_assertion_ic3_smt(env, enc, requirements, other, empty, &options);
  }
  error_unreachable_code();
}

// K-Zeno on the global SMT encoder that set-up made for the proxy's model;
// its options (the time variable above all) come with the question.
Prop_ptr proxy_run_kzeno(MarvoEnv_ptr env, ReqanQuestion question, Set_t requirements, Prop_ptr other,
                         const ReqanProblem& problem, const KervilZenoOpts& options) {
  const bool empty = problem.empty_fsm;
  const bool prefixes = problem.finite_prefixes;
  switch (question) {
    case ReqanQuestion::Consistency:
      return Reqan_check_consistency_kzeno(env, requirements, empty, nullptr, options, prefixes);
    case ReqanQuestion::Possibility:
      return Reqan_check_possibility_kzeno(env, requirements, other, empty, nullptr, options, prefixes);
    case ReqanQuestion::Assertion:
      return Reqan_check_assertion_kzeno(env, requirements, other, empty, nullptr, options, prefixes);
  }
  error_unreachable_code();
}

// The row's run, reached only by a question without K-Zeno options: no
// time variable, no check.
Prop_ptr proxy_run_kzeno_without_options(MarvoEnv_ptr env, ReqanQuestion, Set_t, Prop_ptr, const ReqanProblem&, bool) {
  ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env), "Error: the kzeno engine needs the time variable of the check\n");
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// The engines: name, what set-up prepares for each, the run (null while
// the engine is not built), and the columns of the hybrid analysis: it
// runs the default engine and K-Zeno on the model discretised with the
// K-Zeno clock, the SMT bounded engines without it, and BDD on the model
// without continuous variables. Wiring an engine is its run in its row.
constexpr ReqanProxyRow kProxyEngines[] = {
    {ReqanProxyAlg::Default, "default", REQAN_PROXY_SMT, proxy_run_ic3_smt, true, true, BRELAN_HRELTL_WRAP_KZENO,
     false},
    {ReqanProxyAlg::SmtBmc, "SMT BMC", REQAN_PROXY_SMT, proxy_run_smt_bmc, true, false, BRELAN_HRELTL_WRAP_BMC, false},
    {ReqanProxyAlg::SmtSbmc, "SMT SBMC", REQAN_PROXY_SMT, proxy_run_smt_bmc, true, false, BRELAN_HRELTL_WRAP_BMC_ZIGZAG,
     false},
    {ReqanProxyAlg::SmtIc3, "SMT IC3", REQAN_PROXY_SMT, proxy_run_ic3_smt, false, false, 0, false},
    {ReqanProxyAlg::Kzeno, "KZeno", REQAN_PROXY_SMT, proxy_run_kzeno_without_options, true, true,
     BRELAN_HRELTL_WRAP_KZENO, false},
    {ReqanProxyAlg::SatBmc, "SAT BMC", REQAN_PROXY_BE, proxy_run_sat_bmc, false, false, 0, false},
    {ReqanProxyAlg::Bdd, "BDD", REQAN_PROXY_BDD, proxy_run_bdd, true, false, BRELAN_HRELTL_WRAP_BDD, true},
};

// The region searches: what set-up prepares for each, whether it proves
// its region by k-liveness, and whether it runs over SMT.
struct ProxyRegion {
  ReqanProxyAlg alg;
  int request;
  bool klive;
  bool smt;
};
constexpr ProxyRegion kProxyRegions[] = {
    {ReqanProxyAlg::SatBmc, REQAN_PROXY_BE, false, false},
    {ReqanProxyAlg::SmtBmc, REQAN_PROXY_SMT, false, true},
    {ReqanProxyAlg::SmtIc3, REQAN_PROXY_SMT, true, true},
    {ReqanProxyAlg::SatKlive, REQAN_PROXY_BE, true, false},
};

const ProxyRegion* proxy_find_region(ReqanProxyAlg alg) {
  for (const ProxyRegion& r : kProxyRegions) {
    if (r.alg == alg) return &r;
  }
  return nullptr;
}

// A timed model is checked on its untiming, installed over the proxy's
// model for the span of the question: IC3 and K-Zeno (with implicit
// abstraction) for the complete engines, SMT BMC up to the problem's bound
// for the bounded ones.
Prop_ptr proxy_run_timed(ReqanProxy_ptr self, ReqanProxyAlg alg, ReqanQuestion question, Set_t requirements,
                         Prop_ptr other) {
  MarvoEnv_ptr env = proxy_env(self);
  if ((self->flags & REQAN_PROXY_MODEL) == 0) proxy_install_model(self);
  struct Untiming {
    MarvoEnv_ptr env;
    ~Untiming() { TimePkg_drop_time(env); }
  } untiming{env};
  if (TimePkg_setup_time(env) != 0) {
    ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env), "Error: the timed model could not be untimed\n");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  const bool bmc = alg == ReqanProxyAlg::SmtBmc || alg == ReqanProxyAlg::SmtSbmc || alg == ReqanProxyAlg::SatBmc;
  const bool empty = self->problem.empty_fsm;
  const int bound = self->problem.bound;
  switch (question) {
    case ReqanQuestion::Consistency:
      return TimedReqan_check_consistency(env, requirements, empty, !bmc, bmc, bound);
    case ReqanQuestion::Possibility:
      return TimedReqan_check_possibility(env, requirements, other, empty, !bmc, bmc, bound);
    case ReqanQuestion::Assertion:
      return TimedReqan_check_assertion(env, requirements, other, empty, !bmc, bmc, bound);
  }
  error_unreachable_code();
}

// The hybrid analysis runs the rows that say so.
Prop_ptr proxy_check_hybrid(ReqanProxy_ptr self, ReqanQuestion question, Set_t requirements, Prop_ptr other,
                            ReqanProxyAlg algorithm) {
  const ReqanProxyRow* row = ReqanProxyAlg_find_row(algorithm);
  if (row == nullptr || !row->hybrid) error_unreachable_code();
  switch (question) {
    case ReqanQuestion::Consistency:
      return BrelanReqan_check_consistency(self->hybrid_analysis, requirements, *row, self->problem);
    case ReqanQuestion::Possibility:
      return BrelanReqan_check_possibility(self->hybrid_analysis, requirements, other, *row, self->problem);
    case ReqanQuestion::Assertion:
      return BrelanReqan_check_assertion(self->hybrid_analysis, requirements, other, *row, self->problem);
  }
  error_unreachable_code();
}

// The hybrid model in the Pexa language, appended to "teld.log" of the
// current directory. The log is opened without following a symbolic link
// (a link planted there cannot redirect the write); when it cannot be
// opened the model goes to the error stream, so that it is not lost.
void proxy_log_hybrid_model(ReqanProxy_ptr self) {
  MarvoEnv_ptr env = proxy_env(self);
  std::FILE* log = teld::fopen_output_file("teld.log", teld::OutputMode::kAppend);
  std::FILE* out = log != nullptr ? log : StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env));
  if (self->problem.model == nullptr) {
    if (log != nullptr) std::fclose(log);
    return;
  }
  // The dumper closes a file of its own (the log), never the error stream.
  teld::Owned<HrcDumper_destroy> dumper(HRC_DUMPER(HrcDumperPexa_create(env, out)));
  BrelanHrc_DumpModel(static_cast<BrelanHrcNode_ptr>(self->problem.model), dumper.get());
  std::fflush(out);
}

Prop_ptr proxy_check(ReqanProxy_ptr self, ReqanQuestion question, Set_t requirements, Prop_ptr other,
                     ReqanProxyAlg algorithm, const KervilZenoOpts* kzeno = nullptr) {
  MarvoEnv_ptr env = proxy_env(self);
  if (self->type == REQAN_PROXY_HYBRID) return proxy_check_hybrid(self, question, requirements, other, algorithm);
  // The default engine is the IC3 one: its row runs it.
  const ReqanProxyRow* engine = ReqanProxyAlg_find_row(algorithm);
  if (engine == nullptr) {
    // A code that names no engine: the caller's choice, not an inner fault.
    ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env), "Error: algorithm %d is not a requirements-analysis engine\n",
                       static_cast<int>(algorithm));
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  if (engine->run == nullptr) {
    const std::string name = std::string("the ").append(engine->name).append(" engine");
    ErrorMgr_not_available(MarvoEnv_get_error_mgr(env), name.c_str());
  }
  if (self->type == REQAN_PROXY_TIMED)
    return proxy_result(proxy_run_timed(self, engine->alg, question, requirements, other));
  if (engine->alg == ReqanProxyAlg::Kzeno && kzeno != nullptr) {
    return proxy_result(proxy_run_kzeno(env, question, requirements, other, self->problem, *kzeno));
  }
  const bool safety_as_invar = question == ReqanQuestion::Consistency && self->problem.safety_as_invar;
  return proxy_result(engine->run(env, question, requirements, other, self->problem, safety_as_invar));
}

}  // namespace

const ReqanProxyRow* ReqanProxyAlg_find_row(ReqanProxyAlg alg) {
  for (const ReqanProxyRow& e : kProxyEngines) {
    if (e.alg == alg) return &e;
  }
  return nullptr;
}

const ReqanProxyRow& ReqanProxyAlg_row(ReqanProxyAlg alg) {
  const ReqanProxyRow* engine = ReqanProxyAlg_find_row(alg);
  if (engine == nullptr) error_unreachable_code();
  return *engine;
}

const char* ReqanProxyAlg_to_string(ReqanProxyAlg alg) { return ReqanProxyAlg_row(alg).name; }

int ReqanProxyAlg_get_request(ReqanProxyAlg alg) { return ReqanProxyAlg_row(alg).request; }

int ReqanProxyAlg_get_region_request(ReqanProxyAlg alg) {
  const ProxyRegion* region = proxy_find_region(alg);
  if (region == nullptr) error_unreachable_code();
  return region->request;
}

bool ReqanProxyAlg_is_built(ReqanProxyAlg alg) {
  const ReqanProxyRow* engine = ReqanProxyAlg_find_row(alg);
  return engine != nullptr && engine->run != nullptr;
}

ReqanProxy_ptr ReqanProxy_create(MarvoEnv_ptr env, void* model, int type, int language, bool empty_fsm,
                                 bool safety_as_invar) {
  if (type < REQAN_PROXY_DISCRETE || type > REQAN_PROXY_TIMED) error_unreachable_code();
  auto self = new ReqanProxy_TAG{};
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = reqan_proxy_finalize;
  self->hybrid_analysis = nullptr;
  self->hybrid_table = nullptr;
  self->hybrid_flattener_was_on = false;
  self->problem.model = model;
  if (type == REQAN_PROXY_HYBRID) {
    if (model != nullptr && empty_fsm) {
      // The analysis sees the requirements alone.
      HrcNode_ptr node = HRC_NODE(model);
      HrcNode_replace_init_exprs(node, Olist_create());
      HrcNode_replace_trans_exprs(node, Olist_create());
      HrcNode_replace_invar_exprs(node, Olist_create());
    }
    self->hybrid_analysis = BrelanReqan_create(env, static_cast<BrelanHrcNode_ptr>(model), language);
  }
  self->type = type;
  self->flags = REQAN_PROXY_CREATED;
  self->saved_symb_table = nullptr;
  self->language = language;
  self->problem.empty_fsm = empty_fsm;
  self->problem.safety_as_invar = safety_as_invar;
  self->problem.finite_prefixes = false;
  self->flattener_started = false;
  self->sbmc_started = false;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  self->problem.bound = get_bmc_pb_length(opts);
  self->problem.loopback = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  return self;
}

const ReqanProblem& ReqanProxy_get_problem(ReqanProxy_ptr self) { return self->problem; }

void ReqanProxy_set_bound(ReqanProxy_ptr self, int bound) {
  if (bound <= 0) error_unreachable_code();
  self->problem.bound = bound;
}

void ReqanProxy_set_finite_prefixes(ReqanProxy_ptr self, bool on) { self->problem.finite_prefixes = on; }

void ReqanProxy_destroy(ReqanProxy_ptr self) {
  if (self->type == REQAN_PROXY_HYBRID) {
    MarvoEnv_ptr env = proxy_env(self);
    BrelanReqan_destroy(self->hybrid_analysis);
    self->hybrid_analysis = nullptr;
    if ((self->flags & REQAN_PROXY_MODEL) != 0) {
      if (MarvoEnv_get_value(env, ENV_SYMB_TABLE) == self->hybrid_table) MarvoEnv_remove_value(env, ENV_SYMB_TABLE);
      SymbTable_destroy(self->hybrid_table);
      if (!self->hybrid_flattener_was_on && MarvoEnv_has_flag(env, ENV_FLATTENER_INITIALIZED) &&
          MarvoEnv_get_flag(env, ENV_FLATTENER_INITIALIZED)) {
        CompileFlatten_quit_flattener(env);
      }
      if (self->saved_symb_table != nullptr) MarvoEnv_set_value(env, ENV_SYMB_TABLE, self->saved_symb_table);
      // No diagram of the analysis outlives it.
      Dd_quit(env);
      Dd_init(env);
    }
    Object_destroy(OBJECT(self), nullptr);
    return;
  }
  ReqanProxy_reset(self);
  // A hierarchy never installed is still the proxy's.
  if ((self->flags & REQAN_PROXY_MODEL) == 0 && self->problem.model != nullptr) {
    FlatHierarchy_destroy(proxy_hierarchy(self));
  }
  Object_destroy(OBJECT(self), nullptr);
}

int ReqanProxy_set_up(ReqanProxy_ptr self, int request, void*) {
  MarvoEnv_ptr env = proxy_env(self);
  if (request != REQAN_PROXY_SMT && request != REQAN_PROXY_BE && request != REQAN_PROXY_BDD) {
    error_unreachable_code();
  }
  if (self->type == REQAN_PROXY_HYBRID) {
    // The hybrid analysis builds its own encodings: set-up gives it a
    // table of its own for the model's symbols, once.
    if ((self->flags & REQAN_PROXY_MODEL) == 0) {
      self->hybrid_flattener_was_on =
          MarvoEnv_has_flag(env, ENV_FLATTENER_INITIALIZED) && MarvoEnv_get_flag(env, ENV_FLATTENER_INITIALIZED);
      self->saved_symb_table = static_cast<SymbTable_ptr>(MarvoEnv_remove_value(env, ENV_SYMB_TABLE));
      self->hybrid_table = TavoxSymbTable_create(env);
      MarvoEnv_set_value(env, ENV_SYMB_TABLE, self->hybrid_table);
      self->flags |= REQAN_PROXY_MODEL;
    }
    return 0;
  }
  if ((self->flags & REQAN_PROXY_MODEL) == 0) proxy_install_model(self);
  // A timed model is encoded only once untimed, in the untiming's own
  // environment (each check untimes it): its clocks have no encoding here.
  if (self->type == REQAN_PROXY_TIMED) return 0;
  if ((self->flags & static_cast<unsigned>(request)) != 0) return 0;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  FlatHierarchy_ptr fh = proxy_hierarchy(self);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(env);
  if ((self->flags & REQAN_PROXY_BDD) == 0) {
    self->flags |= REQAN_PROXY_BDD;
    Enc_init_bool_encoding(env);
    TraceMgr_register_evaluator(MarvoEnv_get_trace_mgr(env), BaseEvaluator_create());
    set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
    Enc_init_bdd_encoding(env, get_input_order_file(opts));
  }
  BaseEnc_ptr bool_enc = BASE_ENC(MarvoEnv_get_bool_enc(env));
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  if (request == REQAN_PROXY_SMT) {
    // The SMT encoder is a client of the boolean and BDD encodings just
    // made; traces of the model are evaluated through it.
    Zolt_init_zolt_encoding(env);
    ZoltEnc_ptr zolt_enc = Zolt_get_zolt_encoding(env);
    TraceMgr_register_evaluator(MarvoEnv_get_trace_mgr(env), BASE_EVALUATOR(ZoltEvaluator_create(zolt_enc)));
    self->flags |= REQAN_PROXY_SMT;
    proxy_commit_layers(st, bool_enc);
    proxy_commit_layers(st, BASE_ENC(bdd_enc));
    proxy_commit_layers(st, BASE_ENC(zolt_enc));
  } else if (request == REQAN_PROXY_BE) {
    self->flags |= REQAN_PROXY_BE;
    Be_Init();
    Enc_init_be_encoding(env);
    SBmc_Init(env);
    self->sbmc_started = true;
    proxy_commit_layers(st, bool_enc);
    proxy_commit_layers(st, BASE_ENC(bdd_enc));
    proxy_commit_layers(st, BASE_ENC(MarvoEnv_get_be_enc(env)));
    if (!self->problem.empty_fsm) {
      BoolSexpFsm_ptr bool_fsm =
          FsmBuilder_create_boolean_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh), bdd_enc, nullptr);
      MarvoEnv_set_value(env, ENV_BOOL_FSM, bool_fsm);
      MarvoEnv_set_value(env, ENV_BE_FSM, BeFsm_create_from_sexp_fsm(MarvoEnv_get_be_enc(env), bool_fsm));
    }
  } else {
    proxy_commit_layers(st, bool_enc);
    proxy_commit_layers(st, BASE_ENC(bdd_enc));
    if (!self->problem.empty_fsm) {
      SexpFsm_ptr sexp = MarvoEnv_get_sexp_fsm(env);
      MarvoEnv_set_value(
          env, ENV_BDD_FSM,
          FsmBuilder_create_bdd_fsm(builder, bdd_enc, sexp, static_cast<TransType>(get_partition_method(opts))));
    }
  }
  return 0;
}

int ReqanProxy_reset(ReqanProxy_ptr self) {
  // A hybrid model is restored by destroy.
  if (self->type == REQAN_PROXY_HYBRID) return 0;
  if (!self->saved.empty()) proxy_uninstall(self);
  return 0;
}

Prop_ptr ReqanProxy_check_consistency(ReqanProxy_ptr self, Set_t requirements, ReqanProxyAlg algorithm,
                                      const KervilZenoOpts* kzeno) {
  return proxy_check(self, ReqanQuestion::Consistency, requirements, nullptr, algorithm, kzeno);
}

Prop_ptr ReqanProxy_check_possibility(ReqanProxy_ptr self, Set_t requirements, Prop_ptr scenario,
                                      ReqanProxyAlg algorithm, const KervilZenoOpts* kzeno) {
  return proxy_check(self, ReqanQuestion::Possibility, requirements, scenario, algorithm, kzeno);
}

Prop_ptr ReqanProxy_check_assertion(ReqanProxy_ptr self, Set_t requirements, Prop_ptr assertion,
                                    ReqanProxyAlg algorithm, const KervilZenoOpts* kzeno) {
  return proxy_check(self, ReqanQuestion::Assertion, requirements, assertion, algorithm, kzeno);
}

node_ptr ReqanProxy_get_param_region(ReqanProxy_ptr self, Set_t requirements, Set_t parameters, ReqanProxyAlg algorithm,
                                     void*, bool* complete) {
  MarvoEnv_ptr env = proxy_env(self);
  const ProxyRegion* region = proxy_find_region(algorithm);
  if (region == nullptr) {
    std::FILE* err = StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env));
    std::fprintf(err, "Algorithm %d not supported yet\n", static_cast<int>(algorithm));
    error_unreachable_code();
  }
  // The search runs up to the problem's bound.
  const ReqanProblem& problem = self->problem;
  return region->klive ? Reqan_get_param_region_klive(env, requirements, parameters, problem.empty_fsm, region->smt,
                                                      problem.bound, complete)
                       : Reqan_get_param_region_bmc(env, requirements, parameters, problem.empty_fsm, region->smt,
                                                    problem.bound, complete);
}

SymbTable_ptr ReqanProxy_get_symb_table(ReqanProxy_ptr self) {
  if (self->type == REQAN_PROXY_HYBRID) {
    return self->problem.model != nullptr ? HrcNode_get_symbol_table(HRC_NODE(self->problem.model)) : nullptr;
  }
  return self->problem.model != nullptr ? FlatHierarchy_get_symb_table(proxy_hierarchy(self)) : nullptr;
}
void* ReqanProxy_get_language(ReqanProxy_ptr self) { return self->problem.model; }
int ReqanProxy_get_type(ReqanProxy_ptr self) { return self->type; }
unsigned ReqanProxy_get_flags(ReqanProxy_ptr self) { return self->flags; }
bool ReqanProxy_is_empty_fsm(ReqanProxy_ptr self) { return self->problem.empty_fsm; }
bool ReqanProxy_is_safety_as_invar(ReqanProxy_ptr self) { return self->problem.safety_as_invar; }

void ReqanProxy_print(ReqanProxy_ptr self, std::FILE* file) {
  MarvoEnv_ptr env = proxy_env(self);
  std::fprintf(file, "\nBegin printing ReqanProxy instance %p\n", static_cast<void*>(self));
  std::fprintf(file, "Type             : %s\n", proxy_type_name(self->type));
  std::fprintf(file, "Language fragment: %s\n", proxy_language_name(self->language));
  std::fprintf(file, "Empty FSM        : %s\n", self->problem.empty_fsm ? "true" : "false");
  std::fprintf(file, "Begin printing FSM:\n\n");
  FlatHierarchy_ptr fh = self->type == REQAN_PROXY_HYBRID ? nullptr : proxy_hierarchy(self);
  if (self->type == REQAN_PROXY_HYBRID) {
    std::fflush(file);
    proxy_log_hybrid_model(self);
    std::fseek(file, 0, SEEK_END);
  }
  if (fh != nullptr) {
    SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
    const char* cls = SymbTable_get_default_layers_class_name(st);
    const std::vector<std::string>* layers = cls != nullptr ? SymbTable_get_class_layer_names(st, cls) : nullptr;
    std::vector<const char*> names;
    if (layers != nullptr) {
      for (const std::string& name : *layers) names.push_back(name.c_str());
    }
    names.push_back(nullptr);
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
    // Shared subexpressions would print as defines of their own: the flat
    // model is written without them, and the option comes back after.
    const bool dag = opt_is_daggifier_enabled(opts);
    if (dag) opt_disable_daggifier(opts);
    struct Dag {
      OptsHandler_ptr opts;
      bool on;
      ~Dag() {
        if (on) opt_enable_daggifier(opts);
      }
    } dag_guard{opts, dag};
    Compile_WriteFlattenModel(env, file, st, names.data(), "MODULE main", fh, false);
  }
  std::fprintf(file, "End printing FSM\n");
  std::fprintf(file, "End printing ReqanProxy\n\n");
}

ReqanProxySetUp::ReqanProxySetUp(ReqanProxy_ptr proxy, int request) : proxy_(proxy) {
  try {
    ReqanProxy_set_up(proxy, request, nullptr);
  } catch (...) {
    // A set-up that failed half-way is undone before the report goes on.
    ReqanProxy_reset(proxy);
    throw;
  }
}

ReqanProxySetUp::~ReqanProxySetUp() { ReqanProxy_reset(proxy_); }
