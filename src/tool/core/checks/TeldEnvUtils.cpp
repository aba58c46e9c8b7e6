// The implementation checks' second environment: its making and tearing
// down, its specification, its encoders and the porting of its traces.
#include "tool/core/checks/TeldEnvUtils.h"

#include <cstdio>
#include <cstdint>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/enc/enc.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "kit/Assert.h"
#include "safety/core/sa/kesp.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/translate/TeldRefinement.h"
#include "tool/core/parser/TeldParser.h"

namespace {

// Where the second environment keeps its own build-state record.
constexpr const char* kImplCmpsKey = "teld_impl_cmps";

[[noreturn]] void teld_env_abort(MarvoEnv_ptr env, const char* message) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s", message);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// Makes the second environment's build-state record the current one (when
// it has one) and puts the caller's back on every way out, a fatal report
// included.
class ImplCmpsScope {
 public:
  explicit ImplCmpsScope(MarvoEnv_ptr env) : held_(cmps) {
    if (MarvoEnv_has_value(env, kImplCmpsKey)) cmps = MarvoEnv_get_as<cmp_struct_ptr>(env, kImplCmpsKey);
  }
  ~ImplCmpsScope() { cmps = held_; }
  ImplCmpsScope(const ImplCmpsScope&) = delete;
  ImplCmpsScope& operator=(const ImplCmpsScope&) = delete;

 private:
  cmp_struct_ptr held_;
};

}  // namespace

MarvoEnv_ptr TeldEnvUtils_create_and_setup_env_for_impl(MarvoEnv_ptr env) {
  MarvoEnv_ptr second = MarvoEnv_create();
  const MarvoPkgPair pairs[] = {
      {Tavox_Init, Tavox_Quit},
      {Brelan_init, Brelan_quit},
      {KESP_init, KESP_quit},
      {TeldPkg_Init, TeldPkg_Quit},
  };
  MarvoEnv_set_value(second, kImplCmpsKey, MarvoCore_init_beside(second, pairs, 4));

  OptsHandler_copy(OptsHandler_get_instance(env), OptsHandler_get_instance(second));
  kervil_kzeno_inherit_observer(env, second);
  auto* first_traces = MarvoEnv_get_trace_mgr(env);
  auto* second_traces = MarvoEnv_get_trace_mgr(second);
  TraceMgr_set_default_plugin(second_traces, TraceMgr_get_default_plugin(first_traces));
  // Its traces join the first environment's (TeldEnvUtils_port_result).
  TraceMgr_continue_numbering(second_traces, TraceMgr_get_size(first_traces));
  return second;
}

void TeldEnvUtils_destroy_env_for_impl(MarvoEnv_ptr env) {
  // Never the caller's record: that one is not env's to free.
  cmp_struct_ptr record =
      MarvoEnv_has_value(env, kImplCmpsKey) ? MarvoEnv_get_as<cmp_struct_ptr>(env, kImplCmpsKey) : nullptr;
  MarvoEnv_remove_value(env, kImplCmpsKey);
  MarvoCore_quit_beside(env, record);
}

void* TeldEnvUtils_enter_env_for_impl(MarvoEnv_ptr env) {
  cmp_struct_ptr held = cmps;
  if (MarvoEnv_has_value(env, kImplCmpsKey)) cmps = MarvoEnv_get_as<cmp_struct_ptr>(env, kImplCmpsKey);
  return held;
}

void TeldEnvUtils_leave_env_for_impl(void* held) { cmps = static_cast<cmp_struct_ptr>(held); }

TeldSpec_ptr TeldEnvUtils_create_and_setup_teld_for_impl(MarvoEnv_ptr first, MarvoEnv_ptr second,
                                                         TeldSpec_ptr first_spec) {
  auto* state = TeldEnv_get_cmd_state(first);
  const std::string* text = state != nullptr ? TeldCmdState_get_qct_text(state) : nullptr;
  const char* file = state != nullptr ? TeldCmdState_get_qct_model(state) : nullptr;
  // The text the first environment read is compiled again: standard input
  // cannot be read a second time, and the file may have changed since.
  if (text == nullptr && file == nullptr) {
    teld_env_abort(first, "The contract specification must be read from a file\n");
  }
  ImplCmpsScope scope(second);
  // The second environment's reading replaces the tree the shell keeps for
  // the commands that compile again without a file; that tree is the first
  // environment's and outlives the second, so it comes back on every way out.
  struct ParsedTreeKept {
    node_ptr held = teld_parsed;
    ~ParsedTreeKept() { teld_parsed = held; }
  } kept_tree;
  TeldSpec_ptr spec = TeldSpec_create(second);
  const int read =
      text != nullptr ? TeldParser_ReadQCTFromText(second, *text) : TeldParser_ReadQCTFromFile(second, file, 0);
  if (read != 0) {
    TeldSpec_destroy(spec);
    teld_env_abort(first, "Error in reading the contract specification for the implementation checks\n");
  }
  spec = TeldCompile_compile(spec, teld_parsed);
  if (spec == nullptr) {
    teld_env_abort(first, "Error in compiling the contract specification for the implementation checks\n");
  }
  TeldSpec_normalize(spec);
  TeldSpec_set_file_name(spec, file);
  if (first_spec != nullptr && TeldSpec_get_time_port(first_spec) != Nil) {
    TeldSpec_set_time_port(spec, E2E_port_node(first, second, TeldSpec_get_time_port(first_spec)));
  }
  return spec;
}

void TeldEnvUtils_port_result(MarvoEnv_ptr second, MarvoEnv_ptr first, TeldSpec_ptr second_spec,
                              TeldSpec_ptr first_spec) {
  auto* from = MarvoEnv_get_trace_mgr(second);
  auto* to = MarvoEnv_get_trace_mgr(first);
  // The second environment numbered its traces after the first's: carried
  // over in order, each keeps the number its report printed.
  TELD_ASSERT(TraceMgr_get_first_own_index(from) == TraceMgr_get_size(to));
  for (int i = TraceMgr_get_first_own_index(from); i < TraceMgr_get_size(from); ++i) {
    Trace_ptr trace = TraceMgr_get_trace_at_index(from, i);
    TeldComponent_ptr comp = TeldSpec_get_comp_info_from_trace(second_spec, i);
    TeldComponent_ptr target = nullptr;
    if (comp != nullptr) {
      target = TeldSpec_get_component(first_spec, E2E_port_node(second, first, TeldComponent_get_name(comp)));
    }
    // The ported trace takes its own copy of this table.
    SymbTable_ptr table = TavoxSymbTable_create(first);
    Set_ReleaseSet(E2E_copy_table(Trace_get_symb_table(trace), table, Set_MakeEmpty(), Set_MakeEmpty()));
    // A timed trace stays timed: its elapses are what its steps mean.
    Trace_ptr ported = TimedTrace_is_timed(trace) ? TimedTrace_port(second, first, table, trace)
                                                  : E2E_port_trace(second, first, table, trace);
    // A frozen counterexample names the loops its property fails on, which
    // equal states alone do not tell: the copy keeps exactly those.
    if (Trace_is_frozen(trace)) {
      Trace_freeze(ported);
      TraceIter step = Trace_first_iter(ported);
      for (TraceIter s = Trace_first_iter(trace); s != TRACE_END_ITER && step != TRACE_END_ITER;
           s = TraceIter_get_next(s), step = TraceIter_get_next(step)) {
        if (Trace_step_is_loopback(trace, s)) Trace_step_copy_loopback(ported, step);
      }
    }
    // A trace no check claimed is carried too: the numbers after it stay
    // those its report printed.
    const int index = TraceMgr_register_trace(to, ported);
    TELD_ASSERT(index == i);
    if (target != nullptr) {
      TeldSpec_add_rel_trace_comp(first_spec, index, target,
                                  static_cast<TeldTraceCheck>(TeldSpec_get_categ_check_from_trace(second_spec, i)));
    }
    TavoxSymbTable_destroy(table);
  }
}

void TeldEnvUtils_port_verdicts(MarvoEnv_ptr second, MarvoEnv_ptr first, TeldSpec_ptr first_spec) {
  TeldPropDbAccessor_ptr from = TeldPropPkg_get_accessor(second);
  if (from == nullptr || TeldPropPkg_get_accessor(first) == nullptr) return;
  const int slots = ProblemDb_get_size(ProblemDbAccessor_get_db(PROBLEM_DB_ACCESSOR(from)));
  for (int i = 0; i < slots; ++i) {
    TeldProp_ptr entry = TeldPropDbAccessor_get_prop_at_index(from, i);
    if (entry == nullptr || TeldProp_get_category_prop(entry) != TELD_PROP_PROOF_OBLIG || !TeldProp_is_checked(entry)) {
      continue;
    }
    TeldComponent_ptr comp = TeldProp_get_component(entry);
    TeldContract_ptr contract = TeldProp_get_contract(entry);
    if (comp == nullptr || contract == nullptr) continue;
    TeldComponent_ptr target =
        TeldSpec_get_component(first_spec, E2E_port_node(second, first, TeldComponent_get_name(comp)));
    TeldContract_ptr kept = target != nullptr ? TeldComponent_get_contract(
                                                    target, E2E_port_node(second, first, TeldContract_get_id(contract)))
                                              : nullptr;
    if (kept == nullptr) continue;
    Prop_ptr core = TeldProp_get_prop(entry);
    const int index = TeldRefinement_add_proof_oblig_property(
        first_spec, E2E_port_node(second, first, Prop_get_expr(core)),
        E2E_port_node(second, first, Prop_get_name(core)), target, kept, nullptr);
    if (index >= 0)
      TeldRefinement_set_proof_oblig_verdict(first_spec, index, TeldProp_get_status(entry), Prop_get_trace(core));
  }
}

void TeldEnvUtils_add_zolt_and_encoders_to_env(MarvoEnv_ptr env) {
  Enc_init_bool_encoding(env);
  {
    // Without a flattened hierarchy the static order has nothing to work
    // on and would only warn: it is off while this encoding is made (the
    // order is the same), and the user's choice is back after it.
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
    struct Heuristics {
      OptsHandler_ptr opts;
      int held;
      ~Heuristics() { set_bdd_static_order_heuristics(opts, held); }
    } heuristics{opts, get_bdd_static_order_heuristics(opts)};
    if (!MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY)) {
      set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
    }
    Enc_init_bdd_encoding(env, nullptr);
  }
  auto bdd_enc = MarvoEnv_get_bdd_enc(env);
  MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, ZoltEnc_create(bdd_enc, true));
}

void TeldEnvUtils_remove_zolt_and_encoders_from_env(MarvoEnv_ptr env) {
  Zolt_quit_encodings(env);
  Enc_quit_encodings(env);
}
