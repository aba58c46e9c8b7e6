// Implementation checks of leaf components: the model of a leaf read and
// built for an engine, its compatibility with the component's interface,
// the check of one contract on it, and the implementation mapping file.
#include "kit/Owned.h"
#include "tool/core/checks/TeldImplementation.h"

#include "tool/core/TeldCmdState.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/checks/TeldHeldConstants.h"
#include "tool/core/checks/TeldNextAtoms.h"
#include "tool/core/checks/TeldPartialOps.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/opt/OptScope.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/zoltrix/TavoxTheory.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcBmcInc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "hybrid/core/hreltl/HreltlDiscretizer.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/reqan/BrelanReqan.h"
#include "tool/core/checks/TeldReqan.h"
#include "hybrid/core/translate/BrelanTranslatePkg.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/translate/TeldRefinement.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldOutputs.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/walkers/TeldWalkers.h"
#include "kit/InputFile.h"

namespace {

OptsHandler_ptr ti_opts(MarvoEnv_ptr env) { return OptsHandler_get_instance(env); }

node_ptr ti_atom(MarvoEnv_ptr env, const char* text) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
}

// A division or remainder whose divisor is a constant zero (a number or a
// word, or defines and arithmetic of them that come to 0) in an expression of
// the model: refused at its line, as the .pexa reader refuses it, before
// any check could take the value the model does not have (a warning
// during the flattening and a verdict over an undefined term). A divisor
// that is zero in some states only is the engines' to find. So is a
// fraction constant with a zero denominator (f'1/0), told at the line of
// the nearest expression around it that has one.
bool ti_zero_denominator(node_ptr fraction) {
  const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(fraction)));
  const char* slash = text != nullptr ? std::strchr(text, '/') : nullptr;
  if (slash == nullptr || slash[1] == '\0') return false;
  for (const char* c = slash + 1; *c != '\0'; ++c) {
    if (*c != '0') return false;
  }
  return true;
}

void ti_refuse_constant_division_by_zero(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr e, node_ptr context,
                                         int outer_line = 0) {
  // Each node with the line of the nearest node around it that has one.
  std::vector<std::pair<node_ptr, int>> stack{{e, outer_line}};
  std::unordered_set<node_ptr> seen;
  while (!stack.empty()) {
    auto [x, around] = stack.back();
    stack.pop_back();
    if (x == Nil || !seen.insert(x).second) continue;
    const int kind = node_get_type(x);
    const int line = node_get_lineno(x) > 0 ? node_get_lineno(x) : around;
    if (kind == CONTEXT) {
      ti_refuse_constant_division_by_zero(env, st, cdr(x), car(x), line);
      continue;
    }
    if (kind == DIVIDE || kind == MOD) {
      // A word constant (or word arithmetic of them) folds to one too.
      node_ptr divisor = CompileFlatten_resolve_number(st, cdr(x), context);
      const bool word = divisor != Nil && (node_get_type(divisor) == NUMBER_UNSIGNED_WORD ||
                                           node_get_type(divisor) == NUMBER_SIGNED_WORD);
      const bool zero = divisor != Nil && (word ? WordNumber_is_zero(reinterpret_cast<WordNumber_ptr>(car(divisor)))
                                                : node_get_type(divisor) == NUMBER && node_get_int(divisor) == 0);
      if (zero) {
        const MarvoLineScope at(line);
        ErrorMgr_error_div_by_zero(MarvoEnv_get_error_mgr(env), x);
      }
    }
    if (kind == NUMBER_FRAC && ti_zero_denominator(x)) {
      const MarvoLineScope at(line);
      ErrorMgr_error_div_by_zero(MarvoEnv_get_error_mgr(env), x);
    }
    // The children of a leaf, a name or a bit are no expressions.
    if (node_is_leaf(x) || kind == ATOM || kind == DOT || kind == BIT || kind == NUMBER) continue;
    stack.push_back({cdr(x), line});
    stack.push_back({car(x), line});
  }
}

void ti_refuse_divisions_by_zero(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY)) return;
  FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  for (node_ptr part :
       {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh),
        FlatHierarchy_get_assign(fh), FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)}) {
    ti_refuse_constant_division_by_zero(env, st, part, Nil);
  }
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_DEFINE); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr name = SymbTable_iter_get_symbol(st, &iter);
    ti_refuse_constant_division_by_zero(env, st, SymbTable_get_define_body(st, name),
                                        SymbTable_get_define_context(st, name));
  }
}

}  // namespace

// ---- Reading and building the model -----------------------------------------------

void TeldImplementation_refuse_reserved_name(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // A .pexa module takes any name the specification gives.
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) return;
  const std::string name = TeldNode_sprint(env, TeldComponent_get_name(comp));
  if (!Parser_is_keyword(name.c_str())) return;
  const char* file = TeldSpec_get_file_name(spec);
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  if (file == nullptr && state != nullptr) file = TeldCmdState_get_qct_model(state);
  Teld_warning_or_error_message(env, false,
                                "file %s: line %d: the component name '%s' is a reserved word of the model language, "
                                "and the .duz implementation of a component is a MODULE of its name: rename the "
                                "component\n",
                                file != nullptr ? file : "stdin", TeldComponent_get_line(comp), name.c_str());
}

int TeldImplementation_compile_flatten_input_model(MarvoEnv_ptr env, const char* file, TeldEngine engine,
                                                   TeldComponent_ptr comp) {
  (void)engine;
  // The messages of reading the implementation quote its model text.
  const TeldModelTextScope model_text(env);
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID)
    return TeldImplementation_compile_flatten_pexa_model(env, file, comp);
  // A timed model is read as any model file; it is untimed once its flat
  // model is built.
  return TeldImplementation_compile_flatten_duz_model(env, file);
}

int TeldImplementation_compile_flatten_duz_model(MarvoEnv_ptr env, const char* file) {
  if (Parser_read_model(env, file) != 0) return 1;
  if (CompileFlatten_flatten_duz(env, true) != 0) return 1;
  // Its reports name the model's file.
  const ParserInputFileGuard named(ti_opts(env), file);
  bool refused = false;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { ti_refuse_divisions_by_zero(env); })) refused = true;
  return refused ? 1 : 0;
}

int TeldImplementation_compile_flatten_pexa_model(MarvoEnv_ptr env, const char* file, TeldComponent_ptr comp) {
  BrelanCompileStruct_ptr status = BrelanCompile_get_status(env);
  // As with a model-language file, the messages of the model name it.
  set_input_file(ti_opts(env), file);
  if (BrelanParseFile(env, status, file) != 0) return 1;
  if (comp == nullptr) return BrelanCompileModel(env, status, false);
  return BrelanCompileModel(env, status, false, [comp](BrelanHrcNode_ptr root) {
    TeldComponent_check_implementation_compatibility(comp, HRC_NODE(root));
  });
}

int TeldImplementation_build_input_model(MarvoEnv_ptr env, const char* file, TeldEngine engine) {
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID)
    return TeldImplementation_build_pexa_model(env, file, engine);
  const TeldModelTextScope model_text(env);
  return TeldImplementation_build_duz_model(env, file, engine);
}

int TeldImplementation_build_pexa_model(MarvoEnv_ptr env, const char* file, TeldEngine engine) {
  // Past the limit the SMT engines refuse the frame conditions, and only
  // after building the model (half a minute and 2 GB for 100,000).
  const int vars = BrelanCompile_count_variables(MarvoEnv_get_symb_table(env));
  if (vars > kBrelanMaxVariables) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "file %s: the hybrid model has %d variables (array elements and word bits one by one, with "
                          "the event and time variables of its processes), more than the limit of %d of the hybrid "
                          "engines\n",
                          file != nullptr ? file : "stdin", vars, kBrelanMaxVariables);
    return 1;
  }
  // Global time, one clock shared by all processes; the engine the hybrid
  // analysis runs for the row says whether it reads the clock (K-Zeno, and
  // the automatic choice, which settles on it in hybrid time).
  const ReqanProxyAlg analysis = TeldEngine_row(env, engine).hybrid_file;
  const bool kzeno = analysis != ReqanProxyAlg::None && ReqanProxyAlg_row(analysis).kzeno_clock;
  int status = BrelanTranslate_discretize(env, 1, false, kzeno, true, false, false, 0, 0, 0, true);
  if (status != 0) return status;
  status = BrelanTranslate_async2sync(env, false, true);
  if (status != 0) return status;
  return BrelanTranslate_net2mono(env, false);
}

TeldImplMainNode::TeldImplMainNode(MarvoEnv_ptr env) {
  if (TeldTimeDomain_get_time_domain(env) != TELD_TIME_HYBRID) {
    main_ = MarvoEnv_get_hrc_hierarchy(env);
    return;
  }
  compiler_ = BrelanCompiler_create(env, false, static_cast<node_ptr>(MarvoEnv_get_value(env, ENV_BRELAN_PARSE_TREE)));
  // A report while the hierarchy is built leaves the constructor: the
  // compiler goes with it.
  teld::Owned<BrelanCompiler_destroy> held(compiler_);
  BrelanCompiler_construct_hierarchy(compiler_);
  main_ = HRC_NODE(BrelanCompiler_get_hrc_node(compiler_));
  HrcNode_set_symbol_table(main_, MarvoEnv_get_symb_table(env));
  held.release();
}

TeldImplMainNode::~TeldImplMainNode() {
  if (compiler_ != nullptr) BrelanCompiler_destroy(compiler_);
}

int TeldImplementation_build_duz_model(MarvoEnv_ptr env, const char* file, TeldEngine engine) {
  (void)file;
  if (Compile_encode_variables(env, nullptr, false) != 0) return 1;
  int status = Compile_create_flat_model(env);
  if (status != 0) return status;
  // A timed model's contracts are checked on its untiming.
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_TIMED) {
    if (TimePkg_setup_time(env) == 0) return 0;
    Teld_warning_or_error_message(env, true, "Error: the timed implementation could not be untimed\n");
    return 1;
  }
  const int theory = Tavox_compile_check_theory_fsm_language(env, TeldImplementation_get_sexp_fsm(env), 17);
  // A finite model gets what the row's engine sets up (BDD for auto, which
  // settles on it there): K-Zeno and IC3 run on the SMT encodings whatever
  // the model's types.
  const ReqanProxyAlg alg = TeldEngine_row(env, engine).proxy;
  const int request = alg == ReqanProxyAlg::None ? REQAN_PROXY_BDD : ReqanProxyAlg_get_request(alg);
  if (theory == 0 && request == REQAN_PROXY_BDD) return Compile_build_model(env, -1);
  if (theory == 0 && request == REQAN_PROXY_BE) {
    status = Compile_create_boolean_model(env);
    if (status != 0) return status;
    return Bmc_Pkg_bmc_setup(env, false);
  }
  // Models with theories and the ic3 engine get the SMT encodings, with
  // their evaluator and trace executors.
  if (Zoltrix_compile_encode_variables(env) != 0) return 1;
  TraceMgr_register_evaluator(MarvoEnv_get_trace_mgr(env),
                              BASE_EVALUATOR(ZoltEvaluator_create(Zolt_get_zolt_encoding(env))));
  Zolt_register_trace_executors(env);
  return 0;
}

SexpFsm_ptr TeldImplementation_get_sexp_fsm(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_SEXP_FSM) ? MarvoEnv_get_sexp_fsm(env) : nullptr;
}

// ---- One contract --------------------------------------------------------------------

namespace {

// The local-declaration check of the guarantee with warnings made errors;
// false (after its message) when the contract cannot be checked.
bool ti_check_unsupported_warnings(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  bool passed = false;
  {
    BoolOptionScope held(ti_opts(env), TELD_OPT_MAKE_WARNINGS_ERRORS, true);
    passed = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      TeldSyntacticCheck_check_local_var_decls(spec, comp, TeldContract_get_norm_guarantee(contract));
    });
  }
  if (!passed) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "the check of the implementation of the contract %N\ncannot be performed until the "
                           "warnings are resolved\n\n",
                           TeldContract_get_id(contract));
  }
  return passed;
}

// Whether the implementation of this environment lets time diverge along
// some run, as K-Zeno shows it: an OK of K-Zeno says that every such run
// meets the contract, which says nothing when there is none. The answer is
// asked once per implementation (the contracts share the model) and kept
// in the environment, which holds that one model.
const char* const kTiDivergenceKey = "eteldimpltimediverges";
enum TiDivergence : std::intptr_t { TI_DIVERGENCE_UNKNOWN = 1, TI_DIVERGENCE_NONE = 2, TI_DIVERGENCE_SOME = 3 };

// The answer of a K-Zeno check of FALSE, which a time-divergent run
// refutes: true, none exists. Its counterexample is no result of the
// command and is taken back.
TiDivergence ti_divergence_of(MarvoEnv_ptr env, Prop_ptr never) {
  switch (Prop_get_status(never)) {
    case Prop_True:
      return TI_DIVERGENCE_NONE;
    case Prop_False:
      if (Prop_get_trace(never) > 0) {
        TraceMgr_withdraw_last_trace(MarvoEnv_get_trace_mgr(env), Prop_get_trace(never) - 1);
        Prop_set_trace(never, 0);
      }
      return TI_DIVERGENCE_SOME;
    default:
      return TI_DIVERGENCE_UNKNOWN;
  }
}

// The error stream of the environment sent to a scratch file for a
// question whose failure is no failure of the command.
class ErrorsDetached {
 public:
  explicit ErrorsDetached(StreamMgr_ptr streams) : sink_(std::tmpfile()) {
    if (sink_ != nullptr) redirect_.emplace(streams, StreamSide::Error, sink_);
  }
  ~ErrorsDetached() {
    redirect_.reset();
    if (sink_ != nullptr) std::fclose(sink_);
  }
  ErrorsDetached(const ErrorsDetached&) = delete;
  ErrorsDetached& operator=(const ErrorsDetached&) = delete;

 private:
  std::FILE* sink_;
  std::optional<StreamRedirect> redirect_;
};

template <typename Ask>
TiDivergence ti_time_diverges(MarvoEnv_ptr env, Ask ask) {
  if (MarvoEnv_has_value(env, kTiDivergenceKey)) {
    return static_cast<TiDivergence>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, kTiDivergenceKey)));
  }
  // An engine that cannot answer the question leaves it unknown.
  TiDivergence answer = TI_DIVERGENCE_UNKNOWN;
  {
    ErrorsDetached quiet(MarvoEnv_get_stream_mgr(env));
    if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { answer = ask(); })) answer = TI_DIVERGENCE_UNKNOWN;
  }
  MarvoEnv_set_value(env, kTiDivergenceKey, reinterpret_cast<void*>(static_cast<std::intptr_t>(answer)));
  return answer;
}

// The verdict the report printed, kept as the obligation that the model
// implements the contract (its formula, the violation: the negated
// normalised guarantee), with the counterexample the report printed.
void ti_record_verdict(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract, Prop_ptr prop,
                       bool bounded) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const Prop_Status status = Prop_get_status(prop);
  const TeldPropStatus stored = status == Prop_True    ? TELD_PROP_STATUS_OK
                                : status == Prop_False ? TELD_PROP_STATUS_NOT_OK
                                : bounded              ? TELD_PROP_STATUS_BOUND_OK
                                                       : TELD_PROP_STATUS_UNKNOWN;
  node_ptr violation = ExprMgr_not(MarvoEnv_get_expr_mgr(env), car(TeldContract_get_named_norm_guarantee(contract)));
  node_ptr name = TeldRefinement_construct_proof_oblig_name_prop(spec, comp, contract, nullptr, TELD_PO_MODEL, Nil);
  const int index = TeldRefinement_add_proof_oblig_property(spec, violation, name, comp, contract, nullptr);
  if (index < 0) return;
  TeldRefinement_set_proof_oblig_verdict(spec, index, stored, status == Prop_False ? Prop_get_trace(prop) : 0);
}

// The line after a bound reached: how far the engine looked, what looks
// further.
void ti_bound_note(MarvoEnv_ptr env, CheckImplementationDumper_ptr report, bool kzeno, int bound,
                   bool continuous = false) {
  const std::string note =
      TeldSat_bound_note(env, CRR_VERDICT_BOUND_OK, kzeno, bound, "that violates the contract", "-k N", continuous);
  if (!note.empty()) CheckImplementationDumper_print_note(report, ("-- " + note).c_str());
}

// The lines after a K-Zeno verdict that is no violation: an OK or a bound
// reached over an implementation without any time-divergent run is no
// pass of its runs, and a bound reached says what it did not find.
// An undecided search (a refinement that found nothing) looked less far
// than the bound, and says so in place of the bound's line.
template <typename Ask>
void ti_kzeno_notes(MarvoEnv_ptr env, CheckImplementationDumper_ptr report, Prop_ptr result, int bound, bool undecided,
                    Ask ask) {
  if (report == nullptr || Prop_get_status(result) == Prop_False) return;
  if (ti_time_diverges(env, ask) == TI_DIVERGENCE_NONE) {
    CheckImplementationDumper_print_note(report,
                                         "-- no run of the implementation lets time diverge: K-Zeno counts only "
                                         "such runs, so the verdict covers none of its runs");
    return;
  }
  if (Prop_get_status(result) != Prop_Unchecked) return;
  if (undecided) {
    CheckImplementationDumper_print_note(
        report, ("-- " + TeldSat_undecided_note(env, true, "that violates the contract")).c_str());
    return;
  }
  ti_bound_note(env, report, true, bound);
}

// The least work the question of a note after a verdict may take, in polls
// of the engine's termination test: the check itself may have taken less
// (a proof found at once), and the question is asked once per command.
constexpr long long kTiLeastEffort = 100000;
// The processor time the question may take beyond the check's: a question
// as hard as the check, in a slower build or on a slower machine, still
// has its answer.
constexpr double kTiMoreSeconds = 1.0;

// The work of a check, from its start to its verdict, which bounds the
// question asked after it: the polls the check spent (at least the least
// effort) and its processor time (and a second more). Both bound it, since
// a poll of the question may cost far more than one of the check (a pivot
// over large fractions against a step of the SAT search).
class TiEffort {
 public:
  explicit TiEffort(MarvoEnv_ptr env) : env_(env) { Ic3_smt_effort_start(env, 0); }
  ~TiEffort() { Ic3_smt_effort_stop(env_); }
  TiEffort(const TiEffort&) = delete;
  TiEffort& operator=(const TiEffort&) = delete;
  // Records the work spent so far as the check's.
  void verdict() {
    polls_ = Ic3_smt_effort_spent(env_);
    seconds_ = Ic3_smt_effort_seconds(env_);
  }
  // Runs the question within the limits of the check's work: true when a
  // limit stopped it, its answer then unknown.
  template <typename Run>
  bool question(Run run) const {
    Ic3_smt_effort_start(env_, std::max(polls_, kTiLeastEffort));
    const Ic3SmtDeadline deadline(env_, seconds_ + kTiMoreSeconds);
    run();
    return Ic3_smt_effort_exhausted(env_) || deadline.stopped();
  }

 private:
  MarvoEnv_ptr env_;
  long long polls_ = 0;  // the polls of the check
  double seconds_ = 0;   // the processor time of the check
};

// The guarantee as an assertion of the hybrid analysis on the chain of
// translations the implementation was discretised with: it holds when the
// analysis proves it, fails with the analysis's witness.
void ti_check_contract_hybrid(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract,
                              CheckImplementationDumper_ptr report, const TeldEngineRow& engine, int bound) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // The row's engine of the hybrid analysis on a model read from a file:
  // K-Zeno by default (the clock of the discretised model is built for
  // it), SMT bounded model checking for bmc; the others have none.
  if (engine.hybrid_file == ReqanProxyAlg::None) {
    ErrorMgr_time_model_not_available(MarvoEnv_get_error_mgr(env), "the implementation check in hybrid time");
  }
  const ReqanProxyRow& analysis_engine = ReqanProxyAlg_row(engine.hybrid_file);
  // The analysis bounds its searches by the problem handed to it: the
  // command's bound, else the option's.
  ReqanProblem problem{};
  problem.bound = bound > 0 ? bound : get_bmc_pb_length(ti_opts(env));
  if (!ti_check_unsupported_warnings(spec, comp, contract)) return;
  node_ptr named = TeldContract_get_named_norm_guarantee(contract);
  // The model file declares the component's ports in its module
  // instance, not in main: the guarantee is read there.
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr instance =
      TeldNode_remove_nil_context_from_expr(env, TeldImplementation_get_module_instance_name(spec, comp));
  node_ptr guarantee =
      TeldNode_remove_nil_context_from_expr(env, TeldComponent_expand_formula_defines(comp, car(named)));
  node_ptr formula = NodeMgr_find_node(nodes, CONTEXT, NodeMgr_find_node(nodes, DOT, Nil, instance), guarantee);
  teld::Owned<BrelanProp_destroy> assertion(BrelanProp_create_partial(env, formula, Prop_HybridLtl));
  if (report != nullptr) CheckImplementationDumper_print_checking(report, contract, comp);
  teld::Owned<BrelanReqan_destroy> analysis(BrelanReqan_create(env, nullptr, TeldReqan_get_language_fragment(spec)));
  teld::Owned<Set_ReleaseSet> none(Set_MakeEmpty());
  Prop_ptr result = nullptr;
  // The work of the check, which bounds what runs after its verdict.
  TiEffort effort(env);
  {
    StreamRedirect detached(MarvoEnv_get_stream_mgr(env), StreamSide::Output, nullptr);
    Ic3_smt_clear_undecided(env);
    result = BrelanReqan_check_assertion(analysis.get(), none.get(), PROP(assertion.get()), analysis_engine, problem);
  }
  effort.verdict();
  teld::Owned<BrelanProp_destroy> held(BRELAN_PROP(result));
  // Over a model whose rates were kept constant while time passes, a run
  // not found is no proof.
  if (Prop_get_status(result) == Prop_True && Ic3_smt_undecided_reason(env) == HreltlDiscretizer_kept_rates_reason) {
    Prop_set_status(result, Prop_Unchecked);
  }
  // K-Zeno and the bounded search leave a search they could not finish
  // unchecked, as one that reached its bound: only the latter is a
  // bounded verdict.
  const bool undecided = Prop_get_status(result) == Prop_Unchecked && Ic3_smt_was_undecided(env);
  if (cdr(named) != Nil) Prop_set_name(result, cdr(named));
  if (report != nullptr) CheckImplementationDumper_print_counterexample(report, result);
  if (opt_counter_examples(ti_opts(env)) && Prop_get_status(result) == Prop_False && Prop_get_trace(result) > 0) {
    TeldSpec_add_rel_trace_comp(spec, Prop_get_trace(result) - 1, comp, TELD_TRACE_CHECK_IMPLEMENTATION);
  }
  if (report != nullptr) CheckImplementationDumper_print_prop_status(report, result, !undecided);
  ti_record_verdict(spec, comp, contract, result, !undecided);
  if (analysis_engine.alg != ReqanProxyAlg::Kzeno) {
    if (report == nullptr || Prop_get_status(result) != Prop_Unchecked) return;
    if (undecided) {
      CheckImplementationDumper_print_note(
          report, ("-- " + TeldSat_undecided_note(env, false, "that violates the contract")).c_str());
    } else {
      ti_bound_note(env, report, false, problem.bound, TeldSat_may_grow_for_ever(spec));
    }
    return;
  }
  ti_kzeno_notes(env, report, result, problem.bound, undecided, [&] {
    teld::Owned<BrelanProp_destroy> never(
        BrelanProp_create_partial(env, ExprMgr_false(MarvoEnv_get_expr_mgr(env)), Prop_HybridLtl));
    Prop_ptr answer = nullptr;
    const bool cut = effort.question([&] {
      StreamRedirect detached(MarvoEnv_get_stream_mgr(env), StreamSide::Output, nullptr);
      answer = BrelanReqan_check_assertion(analysis.get(), none.get(), PROP(never.get()), analysis_engine, problem);
    });
    teld::Owned<BrelanProp_destroy> held_answer(BRELAN_PROP(answer));
    if (cut) return TI_DIVERGENCE_UNKNOWN;
    return ti_divergence_of(env, answer);
  });
}

// Runs an engine's check, which returns non-zero when it failed; the
// check then fails with the message, unless the engine ended on an error
// it reported itself (a value out of its variable's range met while the
// model was encoded): that report is the answer, and a second message
// would read as a second fault.
template <typename Run>
void ti_run_engine(MarvoEnv_ptr env, const char* failure, Run&& run) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  const long reported = ErrorMgr_get_unwind_count(errors);
  if (run() == 0) return;
  if (ErrorMgr_get_unwind_count(errors) != reported) ErrorMgr_marvo_exit(errors, 1);
  Teld_warning_or_error_message(env, false, failure);
}

// The property decided by the reachability of a finite counterexample
// when its shape allows (Ic3_smt_check_ltl_safety); false when the engine's
// own road is to run. A check that did not run fails with the message.
bool ti_decided_by_reachability(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts& options, node_ptr diverging,
                                const char* failure) {
  bool decided = false;
  ti_run_engine(env, failure, [&] { return Ic3_smt_check_ltl_safety(env, prop, &options, diverging, &decided); });
  return decided;
}

}  // namespace

// ---- The rows' runs on an implementation's model ----------------------------------------

// Each run answers with the property's status; an undecided answer is one
// up to the bound (the BDD engine always decides).
bool TeldImplementation_run_bdd(MarvoEnv_ptr env, const TeldEngineImpl& impl) {
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  const int index = impl.index;
  // The machine the check builds is the model's product with the tableau
  // of the negated contract: its initial states are empty where no run
  // starts to violate the contract, which is the contract holding, not a
  // model that cannot start (that one is told when the model is built).
  ErrorTagOffScope init_empty(MarvoEnv_get_error_mgr(env), "fsm_init_empty");
  PropDbAccessor_verify_prop_at_index(db, index);
  return true;
}

// SAT SBMC with its prefix pass on a finite model, incremental SMT SBMC on
// one with theories.
bool TeldImplementation_run_bmc(MarvoEnv_ptr env, const TeldEngineImpl& impl) {
  Prop_ptr prop = impl.prop;
  const int bound = impl.bound;
  const bool finite = impl.finite;
  const int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(ti_opts(env)), nullptr);
  ti_run_engine(env, "Error: something went wrong during teld_check_implementation with bmc algorithm\n", [&] {
    return finite ? Bmc_SBMCGenSolveLtl_prefixes(env, prop, bound, loop)
                  : Zoltrix_sbmc_check_zigzag_inc(env, prop, bound, true, false, true);
  });
  return true;
}

// SMT IC3 with k-liveness, up to the bound's frames and the loop bound's k.
bool TeldImplementation_run_ic3(MarvoEnv_ptr env, const TeldEngineImpl& impl) {
  Prop_ptr prop = impl.prop;
  const int bound = impl.bound;
  const int loop_bound = impl.loop_bound;
  Ic3ZoltIc3Opts options;
  Ic3_zoltic3_opts_init_ltl(&options, env);
  options.max_frames = bound;
  options.klive_max_k = loop_bound;
  const char* const failure = "\nError: something went wrong during the kliveness check\n";
  if (ti_decided_by_reachability(env, prop, options, Nil, failure)) return true;
  ti_run_engine(env, failure, [&] { return Ic3_smt_check_ltl_property(env, prop, &options, nullptr, nullptr); });
  return true;
}

bool TeldImplementation_run_kzeno(MarvoEnv_ptr env, const TeldEngineImpl& impl) {
  TeldSpec_ptr spec = impl.spec;
  Prop_ptr prop = impl.prop;
  const int bound = impl.bound;
  // Only the runs along which the time port diverges count; the
  // search ends at the command's bound, and its counterexamples are
  // the time-divergent lassos of its bounded lockstep, as the
  // contract checks' are.
  KervilZenoOpts options;
  KervilZenoOpts_init(&options);
  options.compute_cex = true;
  options.param.bmc_lockstep = true;
  // An implementation names its ports by defines of its main module;
  // the engine wants the state variable behind the port.
  if (TeldSpec_get_time_port(spec) == Nil) {
    // Reached without the command's option check (a composite
    // implementation's leaves): the same user error.
    Teld_warning_or_error_message(env, false, "Error: option -t is mandatory with kzeno algorithm in discrete time\n");
  }
  SymbTable_ptr model_st = MarvoEnv_get_symb_table(env);
  node_ptr port =
      Compile_FlattenSexp(model_st, TeldNode_remove_nil_context_from_expr(env, TeldSpec_get_time_port(spec)), Nil);
  if (SymbTable_is_symbol_define(model_st, port)) port = Compile_FlattenSexpExpandDefine(model_st, port, Nil);
  options.param.time_var = port;
  options.param.k_zeno_max_k = bound;
  // A violation that a finite prefix shows is decided by reachability
  // as with ic3 when every step moves time on.
  Ic3ZoltIc3Opts reach;
  Ic3_zoltic3_opts_init_ltl(&reach, env);
  reach.cex = options.compute_cex;
  reach.max_frames = bound;
  const char* const failure = "\nError: something went wrong during the kzeno check\n";
  // The options go back to the caller on either road: a verdict of the
  // reachability search is K-Zeno's as well, and is followed by the same
  // question whether any run lets time diverge.
  *impl.kzeno = options;
  if (ti_decided_by_reachability(env, prop, reach, port, failure)) return true;
  ti_run_engine(env, failure, [&] { return kervil_check_ltl_property_kzeno(env, prop, nullptr, options); });
  return true;
}

void TeldImplementation_refuse_unavailable(TeldSpec_ptr spec, const TeldEngineRow& engine) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  if (TeldTimeDomain_get_time_domain(env) != TELD_TIME_DISCRETE) return;
  SexpFsm_ptr model = TeldImplementation_get_sexp_fsm(env);
  const bool finite = Tavox_compile_check_theory_fsm_language(env, model, 17) == 0;
  const TeldEngineRow& row = engine.engine == TeldEngine::Auto ? *TeldEngine_decide(env, spec, model, {}).row : engine;
  if (!finite && !row.impl_theories) {
    ErrorMgr_not_available(MarvoEnv_get_error_mgr(env), "the SMT-based implementation check");
  }
  // A row without a run here is an engine not built for implementations.
  if (row.impl == nullptr) ErrorMgr_not_available(MarvoEnv_get_error_mgr(env), row.missing);
}

namespace {

// In the timed domain an event happens at an instant, with a discrete step,
// as the contract checks read it: runs of the leaf in which its environment
// gives an input event while time passes are no runs of the contract.
node_ptr ti_timed_input_events_premise(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr formula) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr premise = Nil;
  teld::Owned<TeldCompSymbIter_destroy> it(TeldCompSymbIter_create(comp, TELD_ITER_INTERFACE, TELD_ITER_INPUTS));
  for (; !TeldCompSymbIter_is_end(it.get()); TeldCompSymbIter_next(it.get())) {
    node_ptr sym = TeldCompSymbIter_element(it.get());
    if (!TeldEvent_is_symbol_event(comp, sym)) continue;
    node_ptr name = TeldNode_remove_nil_context_from_expr(env, sym);
    node_ptr instant = NodeMgr_find_node(nodes, OP_NEXT, ExprMgr_true(em), Nil);
    node_ptr each = NodeMgr_find_node(nodes, OP_GLOBAL, ExprMgr_implies(em, name, instant), Nil);
    premise = premise == Nil ? each : ExprMgr_and(em, premise, each);
  }
  return premise == Nil ? formula : ExprMgr_implies(em, premise, formula);
}

}  // namespace

void TeldImplementation_check_contract(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract,
                                       CheckImplementationDumper_ptr report, const TeldEngineRow& engine, int bound,
                                       int loop_bound) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) {
    ti_check_contract_hybrid(spec, comp, contract, report, engine, bound);
    return;
  }
  TeldImplementation_refuse_unavailable(spec, engine);
  // A model with theories goes to SMT IC3 when its constraints fit the
  // engine, to incremental SMT SBMC otherwise (and with the bmc
  // algorithm).
  SexpFsm_ptr model = TeldImplementation_get_sexp_fsm(env);
  const bool finite = Tavox_compile_check_theory_fsm_language(env, model, 17) == 0;
  const TeldEngineRow& row = engine.engine == TeldEngine::Auto ? *TeldEngine_decide(env, spec, model, {}).row : engine;
  const bool timed = TeldTimeDomain_get_time_domain(env) == TELD_TIME_TIMED;
  if (!ti_check_unsupported_warnings(spec, comp, contract)) return;
  TeldEngine_check_steps(spec, row, {TELD_STEPS_CONTRACTS, comp, false, contract});

  node_ptr named = TeldContract_get_named_norm_guarantee(contract);
  // The interface's defines over time are the contract's, which no model
  // defines: the formula reads their bodies.
  node_ptr formula = TeldNode_remove_nil_context_from_expr(env, TeldComponent_expand_formula_defines(comp, car(named)));
  if (timed) formula = ti_timed_input_events_premise(env, comp, formula);
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  // An operation that may lack a value (a division whose divisor may be 0,
  // a shift, an array access) has none there: the contract is
  // checked on what surely holds, and a run that violates that, on what
  // possibly holds.
  TeldPartialReadings zero;
  node_ptr flat = Compile_FlattenSexp(st, formula, Nil);
  // The formula as written names the operations of the definitions it reads.
  node_ptr written = flat;
  // Variables the model holds at one value are read as that value, atoms
  // over the next step as X of the atom.
  if (!timed) {
    node_ptr read = TeldNextAtoms_as_next_steps(st, TeldHeldConstants_read_in_model(env, st, flat));
    if (read != flat) flat = formula = read;
  }
  const bool three_valued = !timed && TeldPartialOps_readings(st, flat, &zero);
  auto add = [&](node_ptr f) {
    const int at = PropDbAccessor_prop_create_and_add(db, st, f, Prop_Ltl);
    if (at == -1) {
      Teld_warning_or_error_message(env, false,
                                    "Error: the guarantee of contract %N cannot be checked on the implementation\n",
                                    TeldContract_get_id(contract));
    }
    if (cdr(named) != Nil) Prop_set_name(PropDbAccessor_get_prop_at_index(db, at), cdr(named));
    return at;
  };
  int index = add(three_valued ? zero.surely : formula);
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(db, index);
  if (report != nullptr) CheckImplementationDumper_print_checking(report, contract, comp);
  // The K-Zeno check's options when it ran (its time variable set).
  KervilZenoOpts kzeno_options;
  KervilZenoOpts_init(&kzeno_options);
  // Whether an undecided answer is one up to the bound.
  bool bounded = true;

  Ic3_smt_clear_undecided(env);
  // The work of the check, which bounds what runs after its verdict.
  TiEffort effort(env);
  if (timed) {
    // K-Zeno on the untiming, or its bounded search with bmc.
    StreamRedirect detached(MarvoEnv_get_stream_mgr(env), StreamSide::Output, nullptr);
    teld::Owned<NodeList_destroy> list(NodeList_create());
    NodeList_append(list.get(), prop);
    ti_run_engine(env, "\nError: something went wrong during the timed check\n",
                  [&] { return TimePkg_check_ltl_properties(env, list.get(), bound, row.engine == TeldEngine::Bmc); });
  } else {
    StreamRedirect detached(MarvoEnv_get_stream_mgr(env), StreamSide::Output, nullptr);
    bounded = row.impl(env, {spec, prop, index, bound, loop_bound, finite, &kzeno_options});
    if (three_valued && Prop_get_status(prop) == Prop_False) {
      // The run found may need a value of such an operation: it goes, and a
      // run that violates the contract whatever those values are decides.
      if (Prop_get_trace(prop) > 0) TraceMgr_withdraw_last_trace(MarvoEnv_get_trace_mgr(env), Prop_get_trace(prop) - 1);
      index = add(zero.possibly);
      prop = PropDbAccessor_get_prop_at_index(db, index);
      bounded = row.impl(env, {spec, prop, index, bound, loop_bound, finite, &kzeno_options});
      // No such run (up to the bound, for a bounded search): the verdict
      // depends on those values.
      const bool undecided_here = Prop_get_status(prop) == Prop_Unchecked && Ic3_smt_was_undecided(env);
      if (Prop_get_status(prop) != Prop_False && !undecided_here) {
        TeldPartialOpsSource source;
        source.formulas = {TeldContract_get_assumption(contract), TeldContract_get_guarantee(contract)};
        source.model = st;
        source.formula = written;
        TeldPartialOps_refuse(spec, comp, false, zero.operation, source);
      }
    }
  }
  // A search the engine could not finish is no bounded verdict.
  const bool undecided = Prop_get_status(prop) == Prop_Unchecked && Ic3_smt_was_undecided(env);
  if (undecided) bounded = false;
  if (report != nullptr) CheckImplementationDumper_print_counterexample(report, prop);
  if (opt_counter_examples(ti_opts(env)) && Prop_get_status(prop) == Prop_False && Prop_get_trace(prop) > 0) {
    TeldSpec_add_rel_trace_comp(spec, Prop_get_trace(prop) - 1, comp, TELD_TRACE_CHECK_IMPLEMENTATION);
  }
  if (report != nullptr) CheckImplementationDumper_print_prop_status(report, prop, bounded);
  ti_record_verdict(spec, comp, contract, prop, bounded);
  // Bmc searches the untiming directly; the other engines of the timed
  // domain go through K-Zeno.
  const bool kzeno = timed ? row.engine != TeldEngine::Bmc : row.engine == TeldEngine::Kzeno;
  // A bound reached says how far the search looked, and an undecided
  // search why; K-Zeno's own notes say either after asking whether time
  // diverges at all.
  if (kzeno_options.param.time_var == Nil) {
    if (undecided && report != nullptr) {
      CheckImplementationDumper_print_note(
          report, ("-- " + TeldSat_undecided_note(env, kzeno, "that violates the contract")).c_str());
    }
    if (report != nullptr && bounded && Prop_get_status(prop) == Prop_Unchecked)
      ti_bound_note(env, report, kzeno, bound);
    return;
  }
  effort.verdict();
  ti_kzeno_notes(env, report, prop, bound, undecided, [&] {
    teld::Owned<Prop_destroy> never(Prop_create_partial(env, ExprMgr_false(MarvoEnv_get_expr_mgr(env)), Prop_Ltl));
    Prop_set_scalar_sexp_fsm(never.get(), model);
    bool failed = false;
    const bool cut = effort.question([&] {
      StreamRedirect detached(MarvoEnv_get_stream_mgr(env), StreamSide::Output, nullptr);
      failed = kervil_check_ltl_property_kzeno(env, never.get(), nullptr, kzeno_options) != 0;
    });
    if (failed || cut) return TI_DIVERGENCE_UNKNOWN;
    return ti_divergence_of(env, never.get());
  });
}

void TeldImplementation_check(TeldSpec_ptr spec, TeldComponent_ptr comp, CheckImplementationDumper_ptr report,
                              const TeldEngineRow& engine, int bound, int loop_bound) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  CheckImplementationDumper_begin(report, TeldComponent_get_name(comp));
  // Whether an error ended the check of some contract.
  bool contract_failed = false;
  const bool done = ErrorMgr_protect(errors, [&] {
    const TeldImplMainNode main(env);
    TeldComponent_check_implementation_compatibility(comp, main.get());
    Olist_ptr contracts = TeldComponent_get_contract_list(comp);
    for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(contracts)) {
      // An error (told where it happened) ends this contract's check only:
      // its line is closed without a verdict, the contracts after it are
      // still checked, and the command fails at the report's end.
      if (!ErrorMgr_protect(errors, [&] {
            TeldImplementation_check_contract(spec, comp, element, report, engine, bound, loop_bound);
          })) {
        contract_failed = true;
        if (report != nullptr) CheckImplementationDumper_print_no_value(report);
      }
    }
  });
  CheckImplementationDumper_end(report);
  if (!done || contract_failed) ErrorMgr_marvo_exit(errors, 1);
}

// ---- Mapping file ----------------------------------------------------------------------

namespace {

// Where the mapping line being read stands: the messages about it start
// with "file %s: line %d: " when the map file's name is known (without the
// line for the whole file, line 0).
struct TiMapPlace {
  const char* file = nullptr;
  int line = 0;
  // fmt behind the place, the file name's '%' kept literal.
  std::string format(const char* fmt) const {
    if (file == nullptr) return fmt;
    std::string out = "file ";
    for (const char* c = file; *c != '\0'; ++c) {
      out += *c;
      if (*c == '%') out += '%';
    }
    if (line > 0) out += ": line " + std::to_string(line);
    return out + ": " + fmt;
  }
};

[[noreturn]] void ti_mapping_format_error(MarvoEnv_ptr env, const TiMapPlace& place) {
  Teld_warning_or_error_message(
      env, false,
      place
          .format("Error: the format of the mapping file is wrong.\nThe correct format is:\n(<QCT "
                  "component name> +<DUZ filename>\\n)+\n")
          .c_str());
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

bool ti_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The longest line of a mapping file: a component name and a file name.
constexpr std::size_t kMaxMappingLine = 65536;

// One whole line without its newline; false at the end of the file. A NUL
// byte or a line past kMaxMappingLine is not a mapping (an endless device
// given as the file stops here).
bool ti_read_line(MarvoEnv_ptr env, std::FILE* file, std::string& line, const TiMapPlace& place) {
  line.clear();
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') return true;
    if (c == '\0' || line.size() == kMaxMappingLine) ti_mapping_format_error(env, place);
    line.push_back(static_cast<char>(c));
  }
  return any;
}

}  // namespace

hash_ptr Teld_read_component_impl_file(TeldSpec_ptr spec, std::FILE* file, bool warn_only, const char* map_name,
                                       bool inputs) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  auto* strings = MarvoEnv_get_string_mgr(env);
  struct Held {
    hash_ptr map = new_assoc();
    ~Held() {
      if (map != nullptr) free_assoc(map);
    }
  } held;
  std::vector<string_ptr> used;
  std::string line;
  TiMapPlace place;
  place.file = map_name;
  place.line = 1;
  // A relative implementation file stands beside the map, wherever teld
  // is started from.
  const std::filesystem::path map_dir =
      map_name != nullptr ? std::filesystem::path(map_name).parent_path() : std::filesystem::path();
  for (; ti_read_line(env, file, line, place); ++place.line) {
    if (line.empty()) continue;
    std::size_t i = 0;
    while (i < line.size() && ti_blank(line[i])) ++i;
    const std::size_t name_start = i;
    while (i < line.size() && !ti_blank(line[i])) ++i;
    const std::string name = line.substr(name_start, i - name_start);
    while (i < line.size() && ti_blank(line[i])) ++i;
    std::string impl;
    if (i < line.size() && (line[i] == '\'' || line[i] == '"')) {
      const char quote = line[i++];
      const std::size_t close = line.find(quote, i);
      if (close == std::string::npos) ti_mapping_format_error(env, place);
      impl = line.substr(i, close - i);
      i = close + 1;
    } else {
      const std::size_t start = i;
      while (i < line.size() && !ti_blank(line[i])) ++i;
      impl = line.substr(start, i - start);
    }
    while (i < line.size() && ti_blank(line[i])) ++i;
    if (name.empty() || impl.empty() || i != line.size()) ti_mapping_format_error(env, place);
    if (!map_dir.empty() && std::filesystem::path(impl).is_relative()) impl = (map_dir / impl).string();

    node_ptr comp_name = ti_atom(env, name.c_str());
    TeldComponent_ptr comp = TeldSpec_get_component(spec, comp_name);
    if (comp == nullptr) {
      Teld_warning_or_error_message(
          env, false, place.format("Error: component %N does not belong to the qct model\n").c_str(), comp_name);
    }
    string_ptr impl_name = UStringMgr_find_string(strings, impl.c_str());
    void* previous = find_assoc(held.map, comp_name);
    if (previous != nullptr && previous != impl_name) {
      Teld_warning_or_error_message(env, false, place.format("Error: component %N mapped twice\n").c_str(), comp_name);
    }
    if (previous == nullptr) {
      for (string_ptr u : used) {
        if (u == impl_name) {
          Teld_warning_or_error_message(
              env, true, place.format("Warning: multiple components are mapped to the same file %s\n").c_str(),
              impl.c_str());
          break;
        }
      }
    }
    if (!TeldComponent_is_leaf(comp)) {
      Teld_warning_or_error_message(
          env, false, place.format("Error: component %N is not a leaf as it should be\n").c_str(), comp_name);
    }
    if (inputs) {
      // A missing implementation is told here, with the map's line, and
      // not later as a model that cannot be read.
      // A folder or a named pipe is no implementation either.
      if (const std::string why = teld::input_file_problem(impl.c_str()); !why.empty()) {
        Teld_warning_or_error_message(
            env, false, place.format("Error: cannot open the implementation file %s of component %N: %s\n").c_str(),
            impl.c_str(), comp_name, why.c_str());
      }
    }
    insert_assoc(held.map, comp_name, impl_name);
    used.push_back(impl_name);
    TeldOutputs_note_file(env, UStringMgr_get_string_text(impl_name));
  }
  place.line = 0;
  Olist_ptr comps = TeldSpec_get_component_list(spec);
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(comps)) {
    if (!TeldComponent_is_leaf(comp) || find_assoc(held.map, TeldComponent_get_name(comp)) != nullptr) continue;
    if (warn_only) {
      Teld_warning_or_error_message(env, true, place.format("Warning: the mapping file misses component %N\n").c_str(),
                                    TeldComponent_get_name(comp));
    } else {
      Teld_warning_or_error_message(env, false, place.format("Error: the mapping file misses component %N\n").c_str(),
                                    TeldComponent_get_name(comp));
    }
  }
  return std::exchange(held.map, nullptr);
}
