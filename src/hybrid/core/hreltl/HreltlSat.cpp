// The satisfiability check of HRELTL specifications: set-up of the
// encodings around a working copy, discretisation, the IC3, bounded and
// FAIR searches, the witness, and the tear-down that gives the caller its
// environment back on every path; with the linearisation of products of
// two variables in the transition relation.
#include "hybrid/core/hreltl/HreltlSat.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/reqan/reqan.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltFair.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "hybrid/core/hreltl/HreltlDiscretizer.h"
#include "hybrid/core/hreltl/Hreltl_private.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

int verbosity(MarvoEnv_ptr env) { return get_verbose_level(MarvoEnv_get_opts_handler(env)); }

void log_at(MarvoEnv_ptr env, int level, const char* text) {
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), level, "%s", text);
}

void print_out(MarvoEnv_ptr env, const std::string& text) {
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "%s", text.c_str());
}

std::FILE* error_stream(MarvoEnv_ptr env) { return StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)); }

// The encodings a layer goes to, in commit order, as the environment holds
// them now (absent ones left out).
std::vector<BaseEnc_ptr> env_encodings(MarvoEnv_ptr env) {
  std::vector<BaseEnc_ptr> out;
  for (const char* key : {ENV_BOOL_ENCODER, ENV_BDD_ENCODER, ENV_ZOLT_ENCODER}) {
    if (MarvoEnv_has_value(env, key) && MarvoEnv_get_value(env, key) != nullptr) {
      out.push_back(BASE_ENC(MarvoEnv_get_value(env, key)));
    }
  }
  return out;
}

// One run of the check: what set-up built or changed, so that the
// tear-down undoes exactly that, however the run ends.
class SatRun {
 public:
  explicit SatRun(MarvoEnv_ptr env) : env_(env), st_(MarvoEnv_get_symb_table(env)) {}
  ~SatRun() { tear_down(); }
  SatRun(const SatRun&) = delete;
  SatRun& operator=(const SatRun&) = delete;

  void run(Hreltl_ptr spec, bool single_bound, bool quiet, int algorithm, NodeList_ptr preferred) {
    quiet_ = quiet;
    copy_ = Hreltl_copy(spec);
    discretizer_ = HreltlDiscretizer_create(copy_);
    MarvoEnv_set_value(env_, ENV_HRELTL_DURING_CHECK_SAT, copy_);
    stored_copy_ = true;

    layer_ = SymbTable_get_layer(st_, HRELTL_LAYER_PROBLEM);
    if (layer_ == nullptr) layer_ = SymbTable_create_layer(st_, HRELTL_LAYER_PROBLEM, SYMB_LAYER_POS_DEFAULT);
    hreltl_populate_layer(env_, HRC_NODE(copy_), layer_);
    if (verbosity(env_) > 3) {
      Logger_vlog(MarvoEnv_get_logger(env_), MarvoEnv_get_opts_handler(env_), 4, "\n%s\n",
                  "Input hreltl specification:");
      dump_spec();
    }
    if (algorithm != HRELTL_SAT_BMC && algorithm != HRELTL_SAT_FAIR_BMC && algorithm != HRELTL_SAT_UNDEFINED &&
        algorithm != HRELTL_SAT_IC3) {
      error_unreachable_code();
    }
    log_at(env_, 1, "\nRewriting the time_until operator...\n");
    hreltl_rewrite_event_clock_operators(copy_, true);
    if (verbosity(env_) > 3) {
      log_at(env_, 4, "Rewritten the time_until operator in the hreltl specification:");
      dump_spec();
    }
    log_at(env_, 1, "\nDiscretizing ...\n");
    prepare_environment();

    discretized_ = HreltlDiscretizer_discretize(discretizer_);
    log_at(env_, 1, "\nThe hreltl specification has been discretized.\n");
    if (verbosity(env_) > 3) {
      log_at(env_, 4, "Discretized Hreltl specification:");
      teld::Owned<HrcDumper_destroy> dumper(HRC_DUMPER(TavoxHrcDumperDuz_create(env_, error_stream(env_))));
      Hrc_DumpModel(discretized_, dumper.get());
    }
    {
      teld::Owned<HrcFlattener_destroy> flattener(HrcFlattener_create(env_, discretized_, st_, layer_));
      HrcFlattener_allow_symb_table_update(flattener.get());
      HrcFlattener_flatten_hierarchy(flattener.get());
      teld::Owned<FlatHierarchy_destroy> fh(HrcFlattener_get_flat_hierarchy(flattener.get()));
      model_ =
          FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(env_), fh.get(), FlatHierarchy_get_vars(fh.get()));
    }
    HrcNode_set_symbol_table(discretized_, st_);

    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_);
    node_ptr conj = ExprMgr_true(em);
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_ltl_properties_iter(discretized_))) {
      conj = ExprMgr_and(em, conj, car(e));
    }
    prop_ = Prop_create_partial(env_, conj, Prop_Ltl);
    Prop_set_scalar_sexp_fsm(prop_, model_);
    HrcNode_replace_ltl_properties(discretized_, Olist_create());

    if (algorithm == HRELTL_SAT_IC3) {
      run_ic3();
    } else {
      run_search(algorithm, single_bound, preferred);
    }
  }

  int status() const { return status_; }

 private:
  void dump_spec() {
    teld::Owned<HrcDumper_destroy> dumper(HRC_DUMPER(HrcDumperHreltl_create(env_, error_stream(env_))));
    HreltlHrc_DumpModel(copy_, dumper.get());
  }

  // The flattener and the encodings the check needs, built unless the
  // environment has them: the tear-down takes away only what was built
  // here, so a model the caller had encoded stays as it was.
  void prepare_environment() {
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env_);
    std::FILE* err = error_stream(env_);
    if (cmps != nullptr && cmp_struct_get_flatten_hrc(cmps)) {
      std::fprintf(err, "The hierarchy has already been flattened.\n");
    } else {
      CompileFlatten_init_flattener(env_);
      started_flattener_ = true;
    }
    const bool encoded =
        (cmps != nullptr && cmp_struct_get_encode_variables(cmps)) || (MarvoEnv_get_bdd_enc(env_) != nullptr);
    if (encoded) {
      std::fprintf(err, "The variables appear to be already built.\n");
    } else {
      Enc_init_bool_encoding(env_);
      built_bool_ = true;
      set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
      Enc_init_bdd_encoding(env_, get_input_order_file(opts));
      built_bdd_ = true;
    }
    if (Zolt_get_zolt_encoding(env_) == nullptr) {
      Zolt_init_zolt_encoding(env_);
      built_zolt_ = true;
      // Traces of the check are evaluated through the SMT encoder while it
      // lives; the tear-down puts a plain evaluator back.
      TraceMgr_register_evaluator(MarvoEnv_get_trace_mgr(env_),
                                  BASE_EVALUATOR(ZoltEvaluator_create(Zolt_get_zolt_encoding(env_))));
      registered_evaluator_ = true;
    }
  }

  // Every layer of the table in every encoding, remembering those this
  // check put there.
  void commit_all_layers() {
    const char* cls = SymbTable_get_default_layers_class_name(st_);
    std::vector<std::string> names;
    if (cls != nullptr) {
      if (const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st_, cls)) names = *layers;
    }
    if (std::find(names.begin(), names.end(), HRELTL_LAYER_PROBLEM) == names.end()) {
      names.push_back(HRELTL_LAYER_PROBLEM);
    }
    for (BaseEnc_ptr enc : env_encodings(env_)) {
      for (const std::string& name : names) {
        if (SymbTable_get_layer(st_, name.c_str()) == nullptr || BaseEnc_layer_occurs(enc, name.c_str())) continue;
        BaseEnc_commit_layer(enc, name.c_str());
        committed_.emplace_back(enc, name);
      }
    }
  }

  void run_ic3() {
    commit_all_layers();
    saved_fh_ =
        MarvoEnv_has_value(env_, ENV_FLAT_HIERARCHY) ? MarvoEnv_remove_value(env_, ENV_FLAT_HIERARCHY) : nullptr;
    saved_sexp_ = MarvoEnv_has_value(env_, ENV_SEXP_FSM) ? MarvoEnv_remove_value(env_, ENV_SEXP_FSM) : nullptr;
    swapped_entries_ = true;
    MarvoEnv_set_value(env_, ENV_FLAT_HIERARCHY, FlatHierarchy_copy(SexpFsm_get_hierarchy(model_)));
    MarvoEnv_set_value(env_, ENV_SEXP_FSM, model_);
    Ic3ZoltIc3Opts options;
    Ic3_zoltic3_opts_init_ltl(&options, env_);
    Set_t requirements = Set_MakeSingleton(prop_);
    struct Release {
      Set_t set;
      ~Release() { Set_ReleaseSet(set); }
    } release{requirements};
    teld::Owned<Prop_destroy> result(
        Reqan_check_consistency_ic3_smt(env_, nullptr, requirements, false, false, &options));
    // True: the negation of the conjunction holds on every path.
    switch (Prop_get_status(result.get())) {
      case Prop_True:
        status_ = HRELTL_STATUS_UNSAT;
        break;
      case Prop_False:
        status_ = HRELTL_STATUS_SAT;
        break;
      default:
        ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env_), "Error: the ic3 engine left the property undecided\n");
        ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
    }
  }

  void run_search(int algorithm, bool single_bound, NodeList_ptr preferred) {
    ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env_);
    ZoltPropRewriterGuard rewriter(
        ZoltPropRewriter_create(env_, prop_, WFF_REWRITE_METHOD_DELAYED, false, enc, nullptr));
    Prop_ptr rewritten = Prop_Rewriter_rewrite(PROP_REWRITER(rewriter.get()));
    SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(rewritten);
    if (fsm == nullptr) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_), "the property to check has no FSM");
    teld::Owned<SexpFsm_destroy> product(
        Hreltl_Sat_build_product_sexp_fsm(discretized_, fsm, layer_, Prop_get_expr_core(rewritten)));
    FlatHierarchy_ptr pfh = SexpFsm_get_hierarchy(product.get());
    node_ptr trans = FlatHierarchy_get_trans(pfh);
    node_ptr expanded = Compile_FlattenSexpExpandDefine(st_, trans, Nil);
    node_ptr linear = hreltl_remove_quadratic_constraints(env_, trans, expanded);
    // The case splits only bound the products: a path of the linear
    // product need not be one of the model, so its witnesses are replayed
    // on the exact product before they count.
    const bool changed = linear != MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env_), trans);
    teld::Owned<SexpFsm_destroy> exact(changed ? SexpFsm_copy(product.get()) : nullptr);
    exact_ = exact.get();
    FlatHierarchy_set_trans(pfh, linear);
    log_at(env_, 3, "\nThe hreltl specification has been compiled into a system.\n");
    commit_all_layers();
    const int bound = get_bmc_pb_length(MarvoEnv_get_opts_handler(env_));
    if (algorithm == HRELTL_SAT_FAIR_BMC) {
      const int r = ZoltFair_GenSolve(env_, product.get(), enc, 1, bound, 0, 0, 1);
      status_ = r == 1 ? HRELTL_STATUS_SAT : r == 0 ? HRELTL_STATUS_UNSAT : HRELTL_STATUS_ERROR;
      // The linear product holds every run of the model, and maybe more:
      // its lack of fair paths stands, a fair path of it proves nothing.
      if (r == 1 && exact_ != nullptr) {
        if (verbosity(env_) > 0) {
          StreamMgr_print_output(MarvoEnv_get_stream_mgr(env_), "-- the linearised model has a fair path\n");
        }
        status_ = HRELTL_STATUS_UNDECIDED;
      }
    } else {
      status_ = bmc_loop(product.get(), enc, bound, single_bound, preferred);
    }
    exact_ = nullptr;
    exact.reset();
    product.reset();
    Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter.get()));
  }

  bool loud() const { return !quiet_ || verbosity(env_) > 0; }

  // Fair paths of the product by length, shortest first (or at the bound
  // only); the first found is the witness.
  int bmc_loop(SexpFsm_ptr q, ZoltEnc_ptr enc, int bound, bool single_bound, NodeList_ptr preferred) {
    const int first = single_bound ? bound : 1;
    for (int k = first; k >= 1 && k <= bound; ++k) {
      TELD_ASSERT(!single_bound || k == bound);
      node_ptr problem = Nil;
      ZoltBmc_Gen_FP(q, enc, k, &problem);
      if (ExprMgr_is_true(MarvoEnv_get_expr_mgr(env_), problem)) {
        if (loud()) print_out(env_, "-- the model has a trivial fair path\n");
        ZoltEnc_reset_assertions(enc);
        return HRELTL_STATUS_UNDECIDED;
      }
      if (verbosity(env_) > 0)
        StreamMgr_print_output(MarvoEnv_get_stream_mgr(env_), "-- Considering path of length = %d (over %d)\n", k,
                               bound);
      ZoltEnc_reset_assertions(enc);
      ZoltEnc_assert_expr(enc, problem);
      if (preferred != nullptr) prefer(enc, preferred, k);
      const zolt_result r = ZoltEnc_solve(enc);
      if (r == ZOLT_SAT) {
        const bool real = witness(q, enc, k, bound);
        ZoltEnc_reset_assertions(enc);
        return real ? HRELTL_STATUS_SAT : HRELTL_STATUS_UNDECIDED;
      }
      if (r != ZOLT_UNSAT) {
        ZoltEnc_reset_assertions(enc);
        ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env_), "Error: the SMT solver gave no answer at length %d\n", k);
        ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
      }
      if (verbosity(env_) > 0)
        StreamMgr_print_output(MarvoEnv_get_stream_mgr(env_), "-- the model has no fair path up to %d (over %d)\n", k,
                               bound);
    }
    ZoltEnc_reset_assertions(enc);
    return HRELTL_STATUS_UNKNOWN;
  }

  // The preferred variables decided first, false first, at every step the
  // encoder has declared.
  void prefer(ZoltEnc_ptr enc, NodeList_ptr preferred, int k) {
    const int max_time = ZoltEnc_get_max_time(enc);
    if (max_time < 0) return;
    for (int i = 0; i <= k && i <= max_time; ++i) {
      ListIter it;
      NODE_LIST_FOREACH(preferred, it) {
        node_ptr flat = Compile_FlattenSexp(st_, static_cast<node_ptr>(NodeList_get_elem_at(preferred, it)), Nil);
        Logger_vnlog(MarvoEnv_get_logger(env_), MarvoEnv_get_wff_printer(env_), MarvoEnv_get_opts_handler(env_), 2,
                     "Adding preferred variable %N at k=%d\n", flat, i);
        zolt_term term = zolt_enc_expr_to_term_recur(enc, flat, i, false);
        zolt_add_preferred_for_branching(ZoltEnc_get_environment(enc), term, 0);
      }
    }
  }

  // Registers and prints the fair path the solver found; false, with
  // nothing registered, when it is a path of the linear product only.
  bool witness(SexpFsm_ptr q, ZoltEnc_ptr enc, int k, int bound) {
    TraceMgr_ptr tm = MarvoEnv_get_trace_mgr(env_);
    if (!TraceMgr_is_layer_registered(tm, "model")) TraceMgr_register_layer(tm, "model");
    // The machine keeps its list.
    NodeList_ptr symbols = SexpFsm_get_symbols_list(q);
    Trace_ptr trace = Zolt_create_trace_from_zolt_model(enc, symbols, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample",
                                                        std::min(k, ZoltEnc_get_max_time(enc)));
    if (trace == nullptr) {
      ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env_), "Error: the SMT solver gave no model for the fair path\n");
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
    }
    if (exact_ != nullptr && !replays(trace, enc)) {
      Trace_destroy(trace);
      if (verbosity(env_) > 0) {
        StreamMgr_print_output(MarvoEnv_get_stream_mgr(env_),
                               "-- the fair path of length %d is a path of the linearised model only\n", k);
      }
      return false;
    }
    TraceMgr_register_trace(tm, trace);
    if (loud())
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env_), "-- the model has a fair path of length %d (over %d)\n", k,
                             bound);
    Hreltl_Sat_print_trace(env_, -1, !loud());
    return true;
  }

  // Whether trace is a run of the exact product (the solver's assertions
  // are the executor's afterwards).
  bool replays(Trace_ptr trace, ZoltEnc_ptr enc) {
    teld::Owned<SMTCompleteTraceExecutor_destroy> exec(SMTCompleteTraceExecutor_create(exact_, enc));
    BaseTraceExecutor_set_verbosity(BASE_TRACE_EXECUTOR(exec.get()), 0);
    int steps = 0;
    return CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec.get()), trace, &steps);
  }

  void tear_down() {
    if (prop_ != nullptr) Prop_destroy(prop_);
    if (swapped_entries_) {
      // The flat hierarchy was a copy of the check's; the machine is the
      // check's own, destroyed below.
      if (auto* fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_remove_value(env_, ENV_FLAT_HIERARCHY))) {
        FlatHierarchy_destroy(fh);
      }
      MarvoEnv_remove_value(env_, ENV_SEXP_FSM);
      if (saved_fh_ != nullptr) MarvoEnv_set_value(env_, ENV_FLAT_HIERARCHY, saved_fh_);
      if (saved_sexp_ != nullptr) MarvoEnv_set_value(env_, ENV_SEXP_FSM, saved_sexp_);
    }
    if (model_ != nullptr) SexpFsm_destroy(model_);
    if (discretized_ != nullptr) {
      HrcNode_set_symbol_table(discretized_, nullptr);
      HrcNode_destroy(discretized_);
    }
    if (discretizer_ != nullptr) HreltlDiscretizer_destroy(discretizer_);
    TraceMgr_ptr tm = MarvoEnv_get_trace_mgr(env_);
    for (const auto& [enc, name] : committed_) {
      if (Zolt_get_zolt_encoding(env_) != nullptr && enc == BASE_ENC(Zolt_get_zolt_encoding(env_)) &&
          TraceMgr_is_layer_registered(tm, name.c_str()) && name != "model") {
        TraceMgr_unregister_layer(tm, name.c_str());
      }
    }
    if (MarvoEnv_get_bdd_enc(env_) != nullptr) {
      BddEnc_clean_evaluation_cache(MarvoEnv_get_bdd_enc(env_));
    }
    // The layers leave the SMT encoder first, then the BDD and the boolean
    // encodings: each is a client of the next.
    for (auto it = committed_.rbegin(); it != committed_.rend(); ++it) {
      if (BaseEnc_layer_occurs(it->first, it->second.c_str())) BaseEnc_remove_layer(it->first, it->second.c_str());
    }
    committed_.clear();
    if (built_zolt_) Zolt_quit_encodings(env_);
    if (registered_evaluator_) TraceMgr_register_evaluator(tm, BaseEvaluator_create());
    if (built_bdd_) BddEnc_destroy(BDD_ENC(MarvoEnv_remove_value(env_, ENV_BDD_ENCODER)));
    if (built_bool_) BoolEnc_destroy(BOOL_ENC(MarvoEnv_remove_value(env_, ENV_BOOL_ENCODER)));
    if (built_bdd_) {
      // The diagrams of the check go with a fresh manager.
      Dd_quit(env_);
      Dd_init(env_);
    }
    if (stored_copy_) MarvoEnv_remove_value(env_, ENV_HRELTL_DURING_CHECK_SAT);
    if (copy_ != nullptr) Hreltl_destroy(copy_);
    if (started_flattener_) CompileFlatten_quit_flattener(env_);
  }

  MarvoEnv_ptr env_;                             // the caller's environment
  SymbTable_ptr st_;                             // its symbol table, where the check declares
  bool quiet_ = false;                           // headings only above verbosity 0
  int status_ = HRELTL_STATUS_ERROR;             // the answer once a search ends
  Hreltl_ptr copy_ = nullptr;                    // the working copy of the specification
  bool stored_copy_ = false;                     // the copy is under ENV_HRELTL_DURING_CHECK_SAT
  HreltlDiscretizer_ptr discretizer_ = nullptr;  // over the copy
  SymbLayer_ptr layer_ = nullptr;                // the HRELTL layer of the environment's table
  HrcNode_ptr discretized_ = nullptr;            // the discretised copy
  SexpFsm_ptr model_ = nullptr;                  // the scalar machine of the discretised copy
  Prop_ptr prop_ = nullptr;                      // the conjunction of its LTL properties
  bool started_flattener_ = false;               // the flattener was started here
  bool built_bool_ = false;                      // the encodings built here
  bool built_bdd_ = false;
  bool built_zolt_ = false;
  bool registered_evaluator_ = false;                           // the SMT evaluator was registered here
  std::vector<std::pair<BaseEnc_ptr, std::string>> committed_;  // layers committed here, in order
  bool swapped_entries_ = false;                                // IC3 put its hierarchy and machine in the environment
  void* saved_fh_ = nullptr;                                    // what they replaced
  void* saved_sexp_ = nullptr;
  SexpFsm_ptr exact_ = nullptr;  // the product before linearisation, when that changed it
};

bool is_number(node_ptr n) { return n != Nil && hreltl_is_number_kind(node_get_type(n)); }

bool is_constant(node_ptr n) {
  if (is_number(n)) return true;
  return n != Nil && node_get_type(n) == UMINUS && is_constant(car(n));
}

bool is_quadratic(node_ptr n) {
  return n != Nil && node_get_type(n) == TIMES && !is_constant(car(n)) && !is_constant(cdr(n));
}

bool is_product(node_ptr n) { return n != Nil && node_get_type(n) == TIMES; }

struct Linearizer {
  MarvoEnv_ptr env;
  node_ptr expanded;
  NodeMgr_ptr nodes;
  ExprMgr_ptr em;

  node_ptr op(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, kind, l, r); }

  // (e * f) op a, given as e, f, op and a: the conjunction of the cases
  // of e against the split constants, scaled by f.
  node_ptr split(node_ptr e, node_ptr f, int kind, node_ptr a) {
    std::vector<node_ptr> constants;
    std::unordered_set<node_ptr> seen;
    node_ptr target = node_get_type(e) == NEXT ? car(e) : e;
    hreltl_compute_split_constants(target, expanded, &constants, &seen);
    hreltl_compute_split_constants(a, expanded, &constants, &seen);
    node_ptr result = ExprMgr_true(em);
    for (node_ptr t : constants) {
      node_ptr tf = op(TIMES, t, f);
      node_ptr below = op(IMPLIES, op(LT, e, t), op(LT, a, tf));
      node_ptr part;
      switch (kind) {
        case EQUAL:
          part = op(AND, below,
                    op(AND, op(IMPLIES, op(EQUAL, e, t), op(EQUAL, a, tf)), op(IMPLIES, op(GT, e, t), op(GT, a, tf))));
          break;
        case GT:
        case LT:
          part = op(AND, below, op(IMPLIES, op(EQUAL, e, t), op(LT, a, tf)));
          break;
        default:
          part = op(AND, below, op(IMPLIES, op(EQUAL, e, t), op(LE, a, tf)));
          break;
      }
      result = ExprMgr_and(em, part, result);
    }
    return result;
  }

  node_ptr linearize(node_ptr n) {
    if (n == Nil) return Nil;
    const int kind = node_get_type(n);
    switch (kind) {
      case FAILURE:
      case ARRAY:
      case FALSE:
      case TRUE:
      case ATOM:
      case NUMBER:
      case DOT:
      case BIT:
      case NUMBER_REAL:
        return n;
      default:
        break;
    }
    if ((kind == EQUAL || kind == GT || kind == GE) && is_quadratic(car(n)) && !is_product(cdr(n))) {
      return split(car(car(n)), cdr(car(n)), kind, cdr(n));
    }
    if ((kind == EQUAL || kind == LT || kind == LE) && is_quadratic(cdr(n)) && !is_product(car(n))) {
      return split(car(cdr(n)), cdr(cdr(n)), kind, car(n));
    }
    // Leaves of other kinds hold no children to rebuild from.
    if (node_is_leaf(n) || kind == ATOM) return n;
    node_ptr left = linearize(car(n));
    return op(kind, left, linearize(cdr(n)));
  }
};

bool is_split_constant(node_ptr n) {
  if (is_number(n)) return true;
  return n != Nil && node_get_type(n) == UMINUS &&
         (is_number(car(n)) || (node_get_type(car(n)) == UMINUS && is_constant(car(car(n)))));
}

}  // namespace

int hreltl_check_satisfiability(MarvoEnv_ptr env, Hreltl_ptr spec, bool single_bound, bool quiet, int algorithm,
                                NodeList_ptr preferred_vars, bool force) {
  // A check that ends early leaves the error status, never the answer of
  // the check before.
  Hreltl_set_status(spec, HRELTL_STATUS_ERROR);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr conj = ExprMgr_true(em);
  for (node_ptr e : Olist_range<node_ptr>(Hreltl_get_hreltl_properties_iter(spec))) {
    conj = ExprMgr_and(em, conj, car(e));
  }
  conj = ExprMgr_simplify(em, MarvoEnv_get_symb_table(env), conj);
  if (!force && ExprMgr_is_true(em, conj)) {
    Hreltl_set_status(spec, HRELTL_STATUS_TRIVIALLY_TRUE);
    return 0;
  }
  if (!force && ExprMgr_is_false(em, conj)) {
    Hreltl_set_status(spec, HRELTL_STATUS_UNSAT);
    return 0;
  }
  int status = HRELTL_STATUS_ERROR;
  {
    SatRun run(env);
    run.run(spec, single_bound, quiet, algorithm, preferred_vars);
    status = run.status();
  }
  Hreltl_set_status(spec, status);
  return 0;
}

SexpFsm_ptr Hreltl_Sat_build_product_sexp_fsm(HrcNode_ptr spec_node, SexpFsm_ptr fsm, SymbLayer_ptr layer,
                                              node_ptr ltl) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(spec_node);
  SymbTable_ptr st = HrcNode_get_symbol_table(spec_node);
  teld::Owned<FlatHierarchy_destroy> fh(FlatHierarchy_create(st));
  node_ptr context = Nil;
  if (ltl != Nil && node_get_type(ltl) == CONTEXT) {
    context = car(ltl);
    ltl = cdr(ltl);
  }
  Ltl_spec_to_hierarchy(env, ltl, context, ltl2duz, layer, fh.get());
  // The tableau speaks of the model's variables too: its machine is built
  // over both, or their constraints would be dropped.
  Set_t model_vars = FlatHierarchy_get_vars(SexpFsm_get_hierarchy(fsm));
  for (Set_Iterator_t it = Set_GetFirstIter(model_vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(fh.get(), static_cast<node_ptr>(Set_GetMember(model_vars, it)));
  }
  teld::Owned<SexpFsm_destroy> tableau(
      FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(env), fh.get(), FlatHierarchy_get_vars(fh.get())));
  SexpFsm_ptr product = SexpFsm_copy(fsm);
  FlatHierarchy_ptr pfh = SexpFsm_get_hierarchy(product);
  FlatHierarchy_set_spec(pfh, Nil);
  FlatHierarchy_set_ltlspec(pfh, Nil);
  FlatHierarchy_set_invarspec(pfh, Nil);
  FlatHierarchy_set_pslspec(pfh, Nil);
  FlatHierarchy_set_compute(pfh, Nil);
  SexpFsm_apply_synchronous_product(product, tableau.get());
  return product;
}

void Hreltl_Sat_print_trace(MarvoEnv_ptr env, int trace_index, bool quiet) {
  if (!quiet) print_out(env, "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr tm = MarvoEnv_get_trace_mgr(env);
  const int index = trace_index < 0 ? TraceMgr_get_size(tm) - 1 : trace_index;
  TraceMgr_execute_plugin(tm, nullptr, -1, index);
}

node_ptr hreltl_remove_quadratic_constraints(MarvoEnv_ptr env, node_ptr expr, node_ptr expanded) {
  if (expr == Nil) return Nil;
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  Linearizer l{env, MasterNormalizer_normalize_node(normalizer, expanded), MarvoEnv_get_node_mgr(env),
               MarvoEnv_get_expr_mgr(env)};
  return l.linearize(MasterNormalizer_normalize_node(normalizer, expr));
}

void hreltl_compute_split_constants(node_ptr target, node_ptr expr, std::vector<node_ptr>* constants,
                                    std::unordered_set<node_ptr>* seen) {
  // Down the first children by recursion, along the second by the loop:
  // conjunctions and lists grow to the right.
  while (expr != Nil && !node_is_leaf(expr) && node_get_type(expr) != ATOM && node_get_type(expr) != BIT) {
    const int kind = node_get_type(expr);
    if (hreltl_is_relation_kind(kind)) {
      node_ptr other = car(expr) == target ? cdr(expr) : cdr(expr) == target ? car(expr) : Nil;
      if (other != Nil && is_split_constant(other) && seen->insert(other).second) constants->push_back(other);
    }
    hreltl_compute_split_constants(target, car(expr), constants, seen);
    expr = cdr(expr);
  }
}
