// The SMT package's command-level operations: building a model up to its
// global SMT encoding, and the wrappers of simulation, normalisation and
// native-format writing that parse the user's texts.
#include <cstdint>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/simulate/simulate.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "extension/core/zoltrix/simulate/zoltSimulate.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "extension/core/zoltrix/zoltrixWrite.h"
#include "kit/OutputFile.h"
#include "kit/Owned.h"

namespace {

// Name of the temporary symbol layer that Zoltrix_write_model_flat creates and removes within one
// call.
constexpr const char* kWriteLayer = "________ZOLTRIX_______LAYER_____";

bool verbose(MarvoEnv_ptr env) { return opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0); }

// The global encoder and scalar machine the wrappers work on; false after
// the hint when the model is not built.
bool smt_model(MarvoEnv_ptr env, ZoltEnc_ptr* enc, SexpFsm_ptr* fsm) {
  // Both values are required, and on false neither out parameter is set, so callers must return
  // before using them.
  if (!MarvoEnv_has_value(env, ENV_ZOLT_ENCODER) || !MarvoEnv_has_value(env, ENV_SEXP_FSM)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "SMT model not built. Use the 'go_zolt' command.\n");
    return false;
  }
  *enc = Zolt_get_zolt_encoding(env);
  *fsm = MarvoEnv_get_sexp_fsm(env);
  return true;
}

// The environment key shared by Zoltrix_set_go_step, which stores the step, and Zoltrix_go, which
// runs it.
constexpr const char* kGoStepKey = "zoltrix_go_step";

}  // namespace

// Keeps the pointer, not a copy, so the step must outlive its registration; null takes it out
// again. The const_cast is there for the environment's untyped slot, and Zoltrix_go reads the
// value back as const.
void Zoltrix_set_go_step(MarvoEnv_ptr env, const ZoltrixGoStep* step) {
  if (step == nullptr) {
    MarvoEnv_remove_value(env, kGoStepKey);
  } else {
    MarvoEnv_set_value(env, kGoStepKey, const_cast<ZoltrixGoStep*>(step));
  }
}

// Runs the build stages in order, and the flags in cmps let a repeated call skip those already
// done. A failing stage returns 1 and leaves the earlier ones in place, so the next call resumes
// there.
int Zoltrix_go(MarvoEnv_ptr env, bool force) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (!cmp_struct_get_read_model(cmps) && Parser_read_model(env, get_input_file(opts)) != 0) return 1;
  if (!cmp_struct_get_flatten_hrc(cmps) && CompileFlatten_flatten_duz(env, true) != 0) return 1;
  const auto* step = static_cast<const ZoltrixGoStep*>(MarvoEnv_get_value(env, kGoStepKey));
  // The registered step sits between flattening and the flat model, so it can still act before
  // that model is built. No flag guards it: it runs on each call that gets this far, even when the
  // later stages are already done.
  if (step != nullptr && step->run(env) != 0) return 1;
  if (!cmp_struct_get_build_flat_model(cmps) && Compile_create_flat_model(env) != 0) return 1;
  if (!cmp_struct_get_encode_variables(cmps) && Compile_encode_variables(env, get_input_order_file(opts), true) != 0) {
    return 1;
  }
  // A check may have removed the global encoder and left the flag set.
  if (Zoltrix_check_if_model_was_built(env, nullptr) == 1 || !MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) {
    Zoltrix_compile_encode_variables(env);
  }
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // The evaluator goes with the encoder it was made for; the executors take
  // the environment's encoder and machine of the moment they run.
  TraceMgr_register_evaluator(traces, BASE_EVALUATOR(ZoltEvaluator_create(Zolt_get_zolt_encoding(env))));
  // With cone of influence on and no force, the executors are not registered, yet the call still
  // returns 0: the encoding exists and the rest is merely put off.
  if (!opt_cone_of_influence(opts) || force) {
    Zolt_register_trace_executors(env);
  } else if (verbose(env)) {
    Logger_log(MarvoEnv_get_logger(env), "Construction of ZOLT model is delayed due to use of COI\n");
  }
  return 0;
}

// Works in one of two ways. With a label, the trace it names becomes the current simulation trace,
// and constraint, mode and show_all are ignored; no built model is asked for. Without one, a state
// is picked from the initial states that satisfy the constraint.
int Zoltrix_simulate_pick_state(MarvoEnv_ptr env, TraceMgr_ptr traces, const char* label, const char* constraint,
                                int mode, bool show_all, bool print) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (label != nullptr) {
    // Preset to -1 so that a lookup that stores nothing is seen as a failure below.
    int index = -1;
    Simulate_get_new_trace_no_from_label(env, traces, label, &index);
    if (index < 0) return 1;
    zolt_simulate_set_curr_sim_trace(env, TraceMgr_get_trace_at_index(traces, index));
  } else {
    ZoltEnc_ptr enc = nullptr;
    SexpFsm_ptr fsm = nullptr;
    if (!smt_model(env, &enc, &fsm)) return 1;
    node_ptr c = Compile_compile_simpwff_from_string(env, BaseEnc_get_symb_table(BASE_ENC(enc)), constraint);
    if (c == Nil) return 1;
    const int index = zolt_pick_state_from_constr(fsm, enc, c, mode, show_all);
    // -1 is the answer for no such state. If the constraint is plain TRUE it cannot be to blame,
    // so the message names the initial state alone. Other negative results return 1 without a
    // message here.
    if (index == -1) {
      if (ExprMgr_is_true(MarvoEnv_get_expr_mgr(env), c)) {
        StreamMgr_print_error(streams, "No trace: initial state is inconsistent\n");
      } else {
        StreamMgr_print_error(streams, "No trace: constraint and initial state are inconsistent\n");
      }
    }
    if (index < 0) return 1;
  }
  // A failed print makes the whole call return 1, although the state has been picked by then.
  if (print && TraceMgr_execute_plugin(traces, nullptr, -1, -1) != 0) return 1;
  return 0;
}

// Compiles the constraint and the formula, wraps the formula as a partial property and hands both
// to one of two simulators. The unnamed pointer parameter is not used.
int Zoltrix_simulate(MarvoEnv_ptr env, void*, const char* spec, const char* constraint, int mode, int steps,
                     bool no_prop, bool look_ahead, bool simple, bool show_all, bool print) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ZoltEnc_ptr enc = nullptr;
  SexpFsm_ptr fsm = nullptr;
  if (!smt_model(env, &enc, &fsm)) return 1;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  node_ptr c = simple ? Compile_compile_simpwff_from_string(env, st, constraint)
                      : Compile_compile_nextwff_from_string(env, st, constraint);
  if (c == Nil) {
    StreamMgr_print_error(streams, "Parsing error: expected a simple expression.\n");
    return 1;
  }
  // The formula is read as a temporal formula (property kind 103, LTL).
  node_ptr f = Compile_compile_spec_from_string(env, st, spec, COMPILE_PROP_LTL);
  // The formula is compiled even when no_prop is set, so a bad one still ends the call.
  if (f == Nil) return 1;
  // A formula other than TRUE is rebuilt as a PSL context node. CONTEXT(m, p) is split into its
  // context m and body p, while a bare p gets the context Nil.
  if (!ExprMgr_is_true(MarvoEnv_get_expr_mgr(env), f)) {
    const bool in_context = node_get_type(f) == CONTEXT;
    node_ptr context = in_context ? CompileFlatten_concat_contexts(env, Nil, car(f)) : Nil;
    f = PslNode_new_context(MarvoEnv_get_node_mgr(env), context, in_context ? cdr(f) : f);
  }
  // With no_prop the owner holds null and the simulators receive a null property; otherwise the
  // property is destroyed on return.
  teld::Owned<Prop_destroy> prop(no_prop ? nullptr : Prop_create_partial(env, f, Prop_Ltl));
  // The look-ahead simulator takes neither mode nor show_all, so both are without effect when
  // look_ahead is set.
  const int r = look_ahead ? zolt_simulate_look_ahead(fsm, enc, c, simple, prop.get(), steps)
                           : zolt_simulate(fsm, enc, c, simple, prop.get(), steps, mode, show_all);
  if (r != 0) return 1;
  if (print) TraceMgr_execute_plugin(MarvoEnv_get_trace_mgr(env), nullptr, -1, -1);
  return 0;
}

// Tests which constraints can hold from the point the current simulation trace has reached, and
// prints one truth value per constraint.
int Zoltrix_simulate_check_feasable_constraints(MarvoEnv_ptr env, Olist_ptr constraints, std::FILE* out, bool table) {
  ZoltEnc_ptr global = nullptr;
  SexpFsm_ptr fsm = nullptr;
  if (!smt_model(env, &global, &fsm)) return 1;
  Trace_ptr current = zolt_simulate_get_curr_sim_trace(env);
  if (current == nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "no current simulation trace\n");
    return 1;
  }
  // A separate encoder, freed on return, is used for the checks in place of the global one.
  teld::Owned<ZoltEnc_destroy> enc(zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(env)));
  // The starting point is the last step of the trace, turned into an expression over its state
  // variables.
  node_ptr from = TraceUtils_fetch_as_sexp(current, Trace_last_iter(current), SECTS_STATE_ALL);
  teld::Owned<Olist_destroy> answers(zolt_simulate_check_feasible_constraints(fsm, enc.get(), constraints, from));
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  std::fprintf(out, "\n");
  int number = 0;
  Oiter a = Olist_first(answers.get());
  Oiter c = Olist_first(constraints);
  // The answers are matched to the constraints by position, so both lists must keep the same
  // order; the walk ends with the shorter one.
  for (; !Oiter_is_end(a) && !Oiter_is_end(c); a = Oiter_next(a), c = Oiter_next(c), ++number) {
    // The list element is the number itself stored in a pointer, not an address, so it must not be
    // dereferenced.
    const int truth = static_cast<int>(reinterpret_cast<std::intptr_t>(Oiter_element(a)));
    if (table) {
      // Printed with the first row, so an empty list gives no heading. A row reads number, truth
      // value and constraint, counted from 0; without table the values run together, as in 101.
      if (number == 0) std::fprintf(out, "#num\ttruth\tconstraint\n");
      std::fprintf(out, "%d\t%d\t", number, truth);
      print_node(printer, out, static_cast<node_ptr>(Oiter_element(c)));
      std::fprintf(out, "\n");
    } else {
      std::fprintf(out, "%d", truth);
    }
  }
  std::fprintf(out, "\n");
  return 0;
}

int Zoltrix_normalize_expression(MarvoEnv_ptr env, SymbTable_ptr st, const char* text) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  node_ptr e = Compile_compile_nextwff_from_string(env, st, text);
  if (e == Nil) return 1;
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
  // Word expressions are accepted only with native word support on; without it they end in the
  // "Cannot normalize" message.
  const bool words = opt_zolt_native_word_support(MarvoEnv_get_opts_handler(env));
  teld::Owned<ZoltEnc_destroy> enc(zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(env)));
  if (type != nullptr &&
      (SymbType_is_boolean(type) || SymbType_is_infinite_precision(type) || (words && SymbType_is_word(type)))) {
    node_ptr normal = Nil;
    // A fatal report inside the encoder is caught here and becomes a return of 1, so one bad
    // expression does not end the session.
    if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { normal = ZoltEnc_normalize_expr(enc.get(), e); })) {
      return 1;
    }
    StreamMgr_print_error(streams, "Normalized expression:");
    StreamMgr_print_error(streams, "\n");
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N", normal);
    StreamMgr_print_error(streams, "\n\n");
    return 0;
  }
  StreamMgr_print_error(streams, "Cannot normalize expression '");
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N", e);
  StreamMgr_print_error(streams, "'\n");
  return 1;
}

// Unlike Zoltrix_normalize_expression, this has no protection and no type test, so a fatal report
// goes on to the caller. The node is returned after the temporary encoder has been destroyed.
node_ptr Zoltrix_normalize_expr(BddEnc_ptr bdd_enc, node_ptr expr) {
  teld::Owned<ZoltEnc_destroy> enc(ZoltEnc_create(bdd_enc, true));
  return ZoltEnc_normalize_expr(enc.get(), expr);
}

int Zoltrix_write_model_flat(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, const char* file_name) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  // Writing needs the encoder but not the scalar machine, so this tests one value and does not go
  // through smt_model.
  if (!MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) {
    StreamMgr_print_error(streams, "SMT model not built. Use the 'go_zolt' command.\n");
    return 1;
  }
  if (verbose(env))
    Logger_log(logger, "Writing SMT model into file \"%s\"..", file_name != nullptr ? file_name : "stdout");
  std::FILE* out = StreamMgr_get_output_stream(streams);
  // The model is moved into place only when whole: a failed write keeps
  // what was there.
  teld::OutputBatch batch;
  if (file_name != nullptr) {
    teld::OutputOpen why;
    out = batch.open(file_name, teld::OutputMode::kReplace, {}, &why);
    if (out == nullptr) {
      StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", file_name, why.error.c_str());
      StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", file_name);
      return 1;
    }
  }
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  std::vector<const char*> names;
  const char* model_class = SymbTable_get_default_layers_class_name(st);
  const std::vector<std::string>* layers =
      model_class != nullptr ? SymbTable_get_class_layer_names(st, model_class) : nullptr;
  if (layers != nullptr) {
    // The reference matters: the stored pointers borrow the strings of the table's own list, and a
    // copied n would leave them dangling after each turn.
    for (const std::string& n : *layers) names.push_back(n.c_str());
  }
  // The array is passed without a length, so this null marks its end. With no default class it is
  // the sole entry.
  names.push_back(nullptr);
  // Booleanisation's determinisation variables go into a layer of the
  // write's own, taken out again whichever way the write ends.
  struct Layer {
    SymbTable_ptr st;
    SymbLayer_ptr layer;
    // Being a destructor, this runs on the early returns below as well, so the layer does not stay
    // in the user's symbol table.
    ~Layer() { SymbTable_remove_layer(st, layer); }
  } layer{st, SymbTable_create_layer(st, kWriteLayer, SYMB_LAYER_POS_BOTTOM)};
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env);
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    Zoltrix_write_hierarchy(out, out, enc, layer.layer, names.data(), nullptr, Nil, hierarchy, 0, 2);
  });
  // Leaving before commit means the new text is not moved over the named file.
  if (!ok) return 1;
  if (file_name == nullptr) {
    // The shared output stream stays open and is just flushed, whereas a named file becomes
    // visible through commit.
    std::fflush(out);
  } else if (!batch.commit()) {
    StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", file_name, batch.failure().c_str());
    return 1;
  }
  if (verbose(env)) Logger_log(logger, ".. done.\n");
  return 0;
}
