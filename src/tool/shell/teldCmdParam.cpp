// The commands of parametric architectures: teld_instantiate_parametric_arch,
// teld_instantiate_automatically_arch and teld_get_required_arch_params.
#include "tool/shell/teldCmdParam.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/ustring.h"
#include "kit/Owned.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/dumpers/CheckParamRefinementDumper.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/param/TeldGetRequiredArchParams.h"
#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/param/param_refinement/TeldAssignmentsCollector.h"
#include "tool/core/param/param_refinement/TeldParamRefinement.h"
#include "tool/core/param/param_refinement/TeldParamRefinementChecker.h"
#include "tool/core/param/param_refinement/TeldParamRefinementResult.h"
#include "tool/core/parser/TeldParser.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldOutputs.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdImpl.h"

namespace {

const char* param_cmd_string(TeldCmdOpts_ptr opts, const char* name) {
  return OptsHandler_get_string_option_value(TeldCmdOpts_get_handler(opts), name);
}

// A name assigned twice keeps its last value without a word otherwise:
// the user is told which value stands, once per name, in the order of the
// names' first assignments (one pass, so that a name assigned K times
// costs K).
void param_cmd_warn_repeated(MarvoEnv_ptr env, node_ptr tree, const char* source) {
  auto name_of = [](node_ptr assignment) { return car(car(car(assignment))); };
  std::vector<node_ptr> order;                  // each name, at its first assignment
  std::unordered_map<node_ptr, node_ptr> last;  // name -> its last assignment
  std::unordered_map<node_ptr, bool> repeated;  // name -> assigned more than once
  for (node_ptr a = tree; a != Nil; a = cdr(a)) {
    auto [it, fresh] = last.try_emplace(name_of(a), a);
    if (fresh) {
      order.push_back(name_of(a));
    } else {
      it->second = a;
      repeated[name_of(a)] = true;
    }
  }
  for (node_ptr name : order) {
    if (!repeated[name]) continue;
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "Warning: %N is assigned more than once in %s; the last value, %N, is used\n", name,
                           source != nullptr ? source : "", cdr(car(car(last[name]))));
  }
}

// The handler of the assignments the reader just left in the parse tree,
// or null after the error naming what was read.
TeldParamFileHandler_ptr param_cmd_handler(MarvoEnv_ptr env, int status, const char* source, bool text) {
  TeldParamFileHandler_ptr handler = nullptr;
  if (status == 0) {
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      node_ptr tree = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), teld_parsed);
      param_cmd_warn_repeated(env, tree, source);
      // The tree as read: its assignments carry their lines.
      handler = TeldParamFileHandler_create_from_cons(env, teld_parsed);
    });
  }
  if (handler == nullptr) {
    // The assignments of -p are read from its text, not from a file.
    StreamMgr_print_error(
        MarvoEnv_get_stream_mgr(env),
        text ? "Error: unable to read properly the assignments \"%s\".\n" : "Error: unable to read properly %s file.\n",
        source != nullptr ? source : "");
  }
  return handler;
}

// The handler of what the reader makes of the option's value (a file name
// or the text itself).
TeldParamFileHandler_ptr param_cmd_read(TeldCmdOpts_ptr opts, const char* option,
                                        int (*reader)(MarvoEnv_ptr, const char*)) {
  MarvoEnv_ptr env = TeldCmdOpts_get_env(opts);
  const char* value = param_cmd_string(opts, option);
  const bool text = std::strcmp(option, "p") == 0;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (text && (value == nullptr || value[std::strspn(value, " \t\r\n")] == '\0')) {
    StreamMgr_print_error(streams, "Error: the -p option was given no parameter assignment\n");
    return param_cmd_handler(env, 1, value, text);
  }
  const TeldParsedTreeKept kept_tree;
  int status = 1;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { status = reader(env, value); });
  TeldParamFileHandler_ptr handler = param_cmd_handler(env, status, value, text);
  if (handler != nullptr) TeldParamFileHandler_set_source(handler, value, !text);
  // The syntax error alone does not say what -p reads.
  if (handler == nullptr && text) {
    StreamMgr_print_error(
        streams,
        "The -p option takes assignments NAME = VALUE separated by commas, each VALUE a "
        "non-negative integer, TRUE, FALSE or a value of an enumeration by its name (as in -p \"N = 2, M = 3\")\n");
  }
  return handler;
}

// Resets the command state when the command fails on any way out.
struct ParamCmdReset {
  MarvoEnv_ptr env;
  bool done = false;
  ~ParamCmdReset() {
    if (!done) TeldPkg_state_env_reset(env);
  }
};

// The instantiator's specification stays in the command state.
void param_cmd_release(TeldInstantiator_ptr instantiator) {
  TeldInstantiator_set_teld_spec(instantiator, nullptr);
  TeldInstantiator_destroy(instantiator);
}

// The -o file of a command: the output stream for "-", else a file
// written beside it and moved in by commit, so that a failed write leaves
// what was there and is told before any success line.
struct ParamCmdOutput {
  MarvoEnv_ptr env;
  const char* name;
  teld::OutputBatch batch;
  std::FILE* file = nullptr;

  ParamCmdOutput(MarvoEnv_ptr e, const char* n) : env(e), name(n) {
    if (std::strcmp(name, "-") == 0) {
      file = StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(env));
      return;
    }
    teld::OutputOpen why;
    file = TeldOutputs_open_in(env, batch, name, teld::OutputMode::kReplace, &why);
    if (file == nullptr) {
      TeldOutputs_tell_refusal(env, name, why);
      Teld_warning_or_error_message(env, false, "Output file %s could not be opened\n", name);
    }
  }
  // The file in its place, or the error that fails the command.
  void commit() {
    if (std::strcmp(name, "-") == 0) {
      std::fflush(file);
      return;
    }
    if (!TeldOutputs_commit(env, batch, true)) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
};

// What the automatic instantiation writes: every configuration's files, or
// none once one is refused; then the names of the others are only
// checked, so that every file refused is named.
struct ParamCmdConfigFiles {
  teld::OutputBatch batch;
  std::vector<std::string> refusals;
};

// The parse tree just read, compiled as a parametric specification whose
// refinements name elements of SUB arrays; its errors name the
// specification's file.
TeldSpec_ptr param_cmd_compile_partial(MarvoEnv_ptr env) {
  TeldSourceNameScope source(OptsHandler_get_instance(env), TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env)));
  TeldSpec_ptr spec = TeldCompile_compile_partial(TeldSpec_create(env), teld_parsed);
  if (spec != nullptr && !ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
        TeldSyntacticCheck_check_refinedby_array_indexes(spec, teld_parsed);
      })) {
    TeldSpec_destroy(spec);
    return nullptr;
  }
  return spec;
}

// The -b bound on the assignments: 0 is the default, a negative one is
// refused.
int param_cmd_assignment_bound(TeldCmdOpts_ptr opts) {
  OptsHandler_ptr options = TeldCmdOpts_get_handler(opts);
  const int bound = OptsHandler_get_int_option_value(options, "b");
  if (bound < 0) {
    Teld_warning_or_error_message(TeldCmdOpts_get_env(opts), false,
                                  "Error: The bound specified with -b must not be negative\n");
  }
  return bound == 0 ? OptsHandler_get_int_option_default_value(options, "b") : bound;
}

// The assignments of the instantiator's handler, as one line.
std::string param_cmd_assignments_text(TeldInstantiator_ptr instantiator) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  if (file == nullptr) return std::string();
  TeldParamFileHandler_print_assignments(TeldInstantiator_get_param_file_handler(instantiator), file);
  std::fclose(file);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

void param_cmd_refuse_dropped_claims(TeldInstantiator_ptr instantiator) {
  const std::vector<TeldInstantiatorClaim> dropped = TeldInstantiator_get_dropped_claims(instantiator);
  if (dropped.empty()) return;
  // No instance can state a refinement by no contract: written without
  // it, the instance would drop a claim the family makes (and that its
  // check decides for these values too).
  MarvoEnv_ptr env = TeldInstantiator_get_environment(instantiator);
  const char* file = get_input_file(OptsHandler_get_instance(env));
  std::string values = param_cmd_assignments_text(instantiator);
  if (values.empty()) values = "no values";
  for (size_t k = 0; k + 1 < dropped.size(); ++k) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "file %s: line %d: for %s the refinement of '%N' has no member left\n",
                           file != nullptr ? file : "stdin", dropped[k].line, values.c_str(), dropped[k].contract);
  }
  Teld_warning_or_error_message(env, false,
                                "file %s: line %d: for %s the refinement of '%N' has no member left: an instance "
                                "cannot state a refinement by no contract, and is not written (teld_check_param_"
                                "refinement checks the family for these values; PARAMETER ASSUMPTIONS can exclude "
                                "them)\n",
                                file != nullptr ? file : "stdin", dropped.back().line, values.c_str(),
                                dropped.back().contract);
}

void param_cmd_print_config(TeldInstantiator_ptr instantiator, const char* base, int index, void* files) {
  auto* f = static_cast<ParamCmdConfigFiles*>(files);
  if (f->refusals.empty()) {
    teld_cmd_print_instantiation_func(instantiator, base, index, f->batch, f->refusals);
    return;
  }
  // Nothing is written any more: the names of the configurations after
  // the refusal are checked in a batch that is dropped, so that each one
  // refused is named (the first configuration's are checked before any).
  param_cmd_refuse_dropped_claims(instantiator);
  if (index == 0) return;
  MarvoEnv_ptr env = TeldInstantiator_get_environment(instantiator);
  const std::string stem = std::string(base) + "_" + std::to_string(index);
  teld::OutputBatch probe;
  for (const std::string& name : {stem + ".qct", stem + ".csv"}) {
    teld::OutputOpen why;
    if (probe.stage(name.c_str(), teld::OutputMode::kNew, TeldOutputs_files(env), &why).empty()) {
      f->refusals.push_back(TeldOutputs_refusal(name.c_str(), why));
    }
  }
}

}  // namespace

TeldParamFileHandler_ptr teld_cmd_parse_param_assignment_file(TeldCmdOpts_ptr opts) {
  return param_cmd_read(opts, "I", TeldParser_ReadParamAssignmentFromFile);
}

TeldParamFileHandler_ptr teld_cmd_parse_param_assignment_from_string(TeldCmdOpts_ptr opts) {
  return param_cmd_read(opts, "p", TeldParser_ReadParamAssignmentsFromString);
}

int teld_cmd_teld_instantiate_parametric_arch(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdInstantiateParametricArch, argc, argv, [&](TeldCmdOpts_ptr opts) {
    ParamCmdReset reset{env};
    TeldCmdOpts_precondition_instantiation(opts);
    TeldInstantiator_ptr instantiator = teld_cmd_instantiate_teld(opts);
    teld::Owned<param_cmd_release> held(instantiator);
    TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(instantiator);
    if (spec == nullptr) Teld_warning_or_error_message(env, false, "Error: unable to instantiate teld specification\n");
    {
      TeldSourceNameScope source(OptsHandler_get_instance(env), TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env)));
      param_cmd_refuse_dropped_claims(instantiator);
    }
    const char* out_name = param_cmd_string(opts, "o");
    ParamCmdOutput out(env, out_name);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    if (std::strcmp(out_name, "-") == 0) {
      StreamMgr_print_output(streams, "Printing instantiated teld specification in stdout\n");
    }
    TeldSpec_print(spec, out.file);
    out.commit();
    if (std::strcmp(out_name, "-") != 0) TeldCmdState_set_instance_name(TeldEnv_get_cmd_state(env), out_name);
    StreamMgr_print_output(streams, "Success: teld specification successfull instantiated.\n");
    reset.done = true;
    return 0;
  });
}

int teld_cmd_teld_get_required_arch_params(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdGetRequiredArchParams, argc, argv, [&](TeldCmdOpts_ptr opts) {
    ParamCmdReset reset{env};
    const char* out_name = param_cmd_string(opts, "o");
    ParamCmdOutput out(env, out_name);
    TeldInstantiator_ptr instantiator = teld_cmd_instantiate_teld(opts);
    teld::Owned<param_cmd_release> held(instantiator);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    const bool to_stdout = std::strcmp(out_name, "-") == 0;
    if (to_stdout) StreamMgr_print_output(streams, "Printing parameters in stdout:\n");
    const bool compact = OptsHandler_get_bool_option_value(TeldCmdOpts_get_handler(opts), "X");
    TeldGetRequiredArchParams_print_not_found_parameters(instantiator, out.file, compact);
    std::fprintf(out.file, "\n");
    held.reset();
    out.commit();
    StreamMgr_print_output(streams, "Required architectural parameters were written to file '%s'\n",
                           to_stdout ? "stdout" : out_name);
    reset.done = true;
    return 0;
  });
}

void teld_cmd_print_instantiation_func(TeldInstantiator_ptr instantiator, const char* base, int index,
                                       teld::OutputBatch& batch, std::vector<std::string>& refusals) {
  // After a refusal nothing more is written: the files go all or none.
  if (!refusals.empty()) return;
  param_cmd_refuse_dropped_claims(instantiator);
  MarvoEnv_ptr env = TeldInstantiator_get_environment(instantiator);
  const std::string stem = std::string(base) + "_" + std::to_string(index);
  std::FILE* files[2] = {nullptr, nullptr};
  const std::string names[2] = {stem + ".qct", stem + ".csv"};
  for (int k = 0; k < 2; ++k) {
    teld::OutputOpen why;
    files[k] = TeldOutputs_open_in(env, batch, names[k].c_str(), teld::OutputMode::kNew, &why);
    if (files[k] == nullptr) {
      refusals.push_back(TeldOutputs_refusal(names[k].c_str(), why));
      return;
    }
  }
  TeldSpec_print(TeldInstantiator_get_teld_spec(instantiator), files[0]);
  TeldParamFileHandler_print_assignments(TeldInstantiator_get_param_file_handler(instantiator), files[1]);
  // The assignments are one line of text, ended as a line.
  std::fputc('\n', files[1]);
}

TeldInstantiator_ptr teld_cmd_automatic_instantiation(TeldCmdOpts_ptr opts) {
  MarvoEnv_ptr env = TeldCmdOpts_get_env(opts);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  const int bound = param_cmd_assignment_bound(opts);
  // Without a file, the stored specification's tree: standard input holds
  // the commands that follow.
  if (!teld_cmd_reuse_qct_tree(opts)) teld_cmd_parse_qct_model(opts);
  teld::Owned<TeldSpec_destroy> spec(param_cmd_compile_partial(env));
  if (spec.get() == nullptr) ErrorMgr_marvo_exit(errors, 1);
  // The assignments are read after the specification: both readers leave
  // their tree in the same place.
  TeldParamFileHandler_ptr handler = nullptr;
  if (TeldCmdOpts_is_option_given(opts, 'I')) {
    handler = teld_cmd_parse_param_assignment_file(opts);
  } else if (TeldCmdOpts_is_option_given(opts, 'p')) {
    handler = teld_cmd_parse_param_assignment_from_string(opts);
  } else {
    handler = TeldParamFileHandler_create(env, Olist_create());
  }
  if (handler == nullptr) ErrorMgr_marvo_exit(errors, 1);
  {
    teld::Owned<TeldParamFileHandler_destroy> held(handler);
    TeldSyntacticCheck_param_file_instantiation(spec.get(), handler);
    TeldSyntacticCheck_param_connection_direction(spec.get());
    held.release();
  }
  // The instantiator owns the specification and the handler until the
  // specification is stored.
  teld::Owned<TeldInstantiator_destroy> instantiator(TeldInstantiator_create(spec.release(), handler));
  ParamCmdConfigFiles files;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  auto refused = [&] {
    for (const std::string& r : files.refusals) StreamMgr_print_error(streams, "%s", r.c_str());
    instantiator.reset();
    Teld_warning_or_error_message(env, false,
                                  "Error: no instantiated specification was written: the files of an earlier run "
                                  "are kept (remove them to instantiate again)\n");
  };
  {
    // The files of the first configuration, which every run writes, are
    // checked before anything is instantiated: after a refusal here (a run
    // after another) nothing is written, and the instantiation only names
    // the other files refused. The others are checked as they come.
    teld::OutputBatch first;
    for (const char* name : {"instantiated_0.qct", "instantiated_0.csv"}) {
      teld::OutputOpen why;
      if (first.stage(name, teld::OutputMode::kNew, TeldOutputs_files(env), &why).empty()) {
        files.refusals.push_back(TeldOutputs_refusal(name, why));
      }
    }
  }
  // The errors of the instantiations name the specification's file.
  TeldSourceNameScope source(OptsHandler_get_instance(env), TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env)));
  const bool done = ErrorMgr_protect(errors, [&] {
    // A run that only names the files it refuses reports no instantiation:
    // what the output stream would show goes nowhere meanwhile.
    std::optional<StreamRedirect> muted;
    if (!files.refusals.empty()) muted.emplace(MarvoEnv_get_stream_mgr(env), StreamSide::Output, nullptr);
    TeldInstantiator_preprocess_arch_parameters(instantiator.get());
    TeldInstantiator_instantiate_all_configs(instantiator.get(), "instantiated", param_cmd_print_config, &files, bound);
  });
  if (!done) {
    for (const std::string& r : files.refusals) StreamMgr_print_error(streams, "%s", r.c_str());
    instantiator.reset();
    Teld_warning_or_error_message(env, false, "Error: Automatic instantiation failed!\n");
  }
  if (!files.refusals.empty()) refused();
  if (!TeldOutputs_commit(env, files.batch)) {
    instantiator.reset();
    Teld_warning_or_error_message(env, false, "Error: the instantiated specifications were not written\n");
  }
  TeldSpec_ptr built = TeldInstantiator_get_teld_spec(instantiator.get());
  TeldSpec_normalize(built);
  teld_cmd_store_instantiated(env, built);
  return instantiator.release();
}

int teld_cmd_teld_instantiate_automatically_arch(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdInstantiateAutomaticallyArch, argc, argv, [&](TeldCmdOpts_ptr opts) {
    ParamCmdReset reset{env};
    TeldCmdOpts_precondition_instantiation(opts);
    TeldInstantiator_ptr instantiator = teld_cmd_automatic_instantiation(opts);
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Specifications were successfully instantiated.\n");
    param_cmd_release(instantiator);
    reset.done = true;
    return 0;
  });
}

namespace {

// What the parametric check makes, released on every way out: the output
// manager is ended before the report writer goes and destroyed after it;
// the specification stays in the command state.
struct ParamCheckParts {
  MarvoEnv_ptr env;
  bool* output_failed;
  TeldOutputMgr_ptr output = nullptr;
  CheckParamRefinementDumper_ptr dumper = nullptr;
  TeldInstantiator_ptr instantiator = nullptr;
  ParamRefinementChecker_ptr checker = nullptr;
  ParamCheckRefinementResult_ptr own_result = nullptr;  // made here and not stored
  ~ParamCheckParts() {
    if (output != nullptr) *output_failed = !TeldOutputMgr_end(output);
    if (dumper != nullptr) CheckParamRefinementDumper_destroy(dumper);
    if (checker != nullptr) ParamRefinementChecker_destroy(checker);
    if (own_result != nullptr) ParamCheckRefinementResult_destroy(own_result);
    if (instantiator != nullptr) param_cmd_release(instantiator);
    if (output != nullptr) TeldOutputMgr_destroy(output);
    StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
  }
};

// The specification of the check: the stored one, or the file's compiled
// partially and stored as not built.
TeldSpec_ptr param_cmd_check_spec(TeldCmdOpts_ptr opts) {
  MarvoEnv_ptr env = TeldCmdOpts_get_env(opts);
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  if (TeldCmdState_get_teld(state) != nullptr && TeldCmdState_is_teld_built(state)) {
    TeldCmdOpts_precondition_qct(opts);
    if (!TeldCmdState_is_teld_of_family(state) || teld_parsed == Nil) return TeldCmdState_get_teld(state);
    // An instantiation leaves the specification it made (which a contract
    // check may since have compiled in full), whose declarations a check of
    // the family would make again: the family is the tree it read, compiled
    // partially in its place.
    TeldSpec_ptr spec = param_cmd_compile_partial(env);
    if (spec == nullptr) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    TeldSpec_normalize(spec);
    teld_cmd_store_instantiated(env, spec);
    TeldCmdState_set_is_teld_built(state, false);
    TeldCmdState_set_is_teld_instantiated(state, false);
    TeldCmdState_set_is_teld_of_family(state, false);
    return spec;
  }
  const char* file = TeldCmdOpts_is_option_given(opts, 'i') ? param_cmd_string(opts, "i") : nullptr;
  if (TeldCmdState_get_teld(state) != nullptr) {
    // The specification an earlier check read, unless another file is named.
    if (file == nullptr || TeldCmdState_is_qct_model_file(state, file)) return TeldCmdState_get_teld(state);
    const char* read = TeldCmdState_get_qct_model(state);
    Teld_warning_or_error_message(env, false,
                                  "Error: %s is not the qct model already read (%s): issue reset to read a new model\n",
                                  file, read != nullptr ? read : "standard input");
  }
  teld_cmd_parse_qct_model(opts);
  TeldSpec_ptr spec = param_cmd_compile_partial(env);
  if (spec == nullptr) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  TeldSpec_normalize(spec);
  TeldCmdState_set_teld(state, spec);
  TeldCmdState_set_is_teld_built(state, false);
  if (file != nullptr) TeldCmdState_set_qct_model(state, file);
  return spec;
}

}  // namespace

int teld_cmd_teld_check_param_refinement(MarvoEnv_ptr env, int argc, const char** argv) {
  bool output_failed = false;
  int status = 0;
  {
    ParamCheckParts parts{env, &output_failed};
    status = TeldCmd_run(env, kTeldCmdCheckParamRefinement, argc, argv, [&](TeldCmdOpts_ptr opts) {
      TeldCmdOpts_precondition_output_fileformat(opts);
      TeldCmdOpts_precondition_bound(opts);
      TeldCmdOpts_precondition_fileformat(opts);
      OptsHandler_ptr o = TeldCmdOpts_get_handler(opts);
      const int format = OptsHandler_get_enum_option_value(o, "f");
      const char* out_file = OptsHandler_get_string_option_value(o, "o");
      const char* comp_text = OptsHandler_get_string_option_value(o, "c");
      const char* contract_text = OptsHandler_get_string_option_value(o, "C");
      const bool local = OptsHandler_get_bool_option_value(o, "O");
      const int alg_bound = OptsHandler_get_int_option_value(o, "k");
      const int assign_bound = param_cmd_assignment_bound(opts);

      TeldSpec_ptr spec = param_cmd_check_spec(opts);
      // The errors of the check name the specification's file.
      TeldSourceNameScope source(OptsHandler_get_instance(env), TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env)));
      StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
      TeldComponent_ptr component = TeldSpec_get_system_component(spec);
      if (comp_text != nullptr) {
        component = TeldSpec_get_component(spec, teld_cmd_name(env, comp_text));
        if (component == nullptr) {
          StreamMgr_print_error(
              streams, "Error: the specified component %s does not belong to the teld specification.\n", comp_text);
          ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
        }
      }
      if (component == nullptr) {
        Teld_warning_or_error_message(env, false, "Error: the input model does not contain any contract refinement\n");
      }
      node_ptr comp_name = TeldComponent_get_name(component);
      TeldContract_ptr contract = nullptr;
      ParamTeldContract_ptr param_contract = nullptr;
      if (contract_text != nullptr) {
        node_ptr id = teld_cmd_name(env, contract_text);
        contract = TeldComponent_get_contract(component, id);
        if (contract == nullptr) param_contract = TeldComponent_get_param_contract(component, id);
        if (contract == nullptr && param_contract == nullptr) {
          StreamMgr_print_error(streams, "Error: the specified contract %s does not belong to component '%s'\n",
                                contract_text, comp_text != nullptr ? comp_text : "system");
          ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
        }
      }
      if (contract != nullptr && !TeldComponent_is_contract_refined(component, contract)) {
        Teld_warning_or_error_message(env, false, "Error: the specified contract '%s' is not refined \n",
                                      contract_text);
      }
      // A family is refined under its header (or, once instantiated, its name).
      if (param_contract != nullptr && TeldParamRefinement_get_refinement(component, param_contract, true) == nullptr) {
        Teld_warning_or_error_message(env, false, "Error: the specified parametrized contract '%s' is not refined \n",
                                      contract_text);
      }
      const TeldEngineChoice engine = TeldCmdOpts_decide_engine(opts, spec);
      if (teld_cmd_parse_and_set_time_port(env, spec, o) != 0) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
      TeldEngine_check_steps(spec, *engine.row, {TELD_STEPS_REFINEMENTS});

      parts.instantiator = TeldInstantiator_create(spec, TeldParamFileHandler_create(env, Olist_create()));
      TeldAssignmentsCollector_ptr collector = TeldAssignmentsCollector_create(parts.instantiator, env);
      parts.checker = ParamRefinementChecker_create(parts.instantiator, collector);
      ParamRefinementChecker_set_algorithm(parts.checker, engine.row->engine);
      ParamRefinementChecker_set_alg_bound(parts.checker, alg_bound);
      ParamRefinementChecker_set_assign_bound(parts.checker, assign_bound);
      ParamRefinementChecker_set_manager(parts.checker, nullptr);
      if (OptsHandler_get_bool_option_value(o, "s")) ParamRefinementChecker_set_summarize(parts.checker);
      TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
      ParamCheckRefinementResult_ptr stored = ParamCheckRefinementResult_of(TeldCmdState_get_param_refinement(state));
      const bool reprint = contract == nullptr && param_contract == nullptr && !local && stored != nullptr &&
                           TeldCmdState_is_param_refinement_checked(state);
      ParamCheckRefinementResult_ptr result = nullptr;
      if (reprint) {
        result = stored;
      } else {
        result = parts.own_result = ParamCheckRefinementResult_create(parts.instantiator);
      }
      ParamRefinementChecker_set_result(parts.checker, result);
      parts.output = TeldOutputMgr_create(env, format);
      TeldOutputMgr_set_output_filename(parts.output, out_file != nullptr ? out_file : "-");
      parts.dumper = CheckParamRefinementDumper_create(env, parts.output, result);
      CheckRefinementDumper_ptr report = CheckParamRefinementDumper_get_self_as_refinement_dumper(parts.dumper);
      ParamRefinementChecker_set_dumper(parts.checker, report);
      ParamRefinementChecker_set_manager(parts.checker, parts.output);
      TeldOutputMgr_begin(parts.output);
      if (!reprint) {
        TeldInstantiator_preprocess_arch_parameters(parts.instantiator);
        ParamRefinementChecker_prepare(parts.checker);
        CheckRefinementResult_ptr base = ParamCheckRefinementResult_get_base(result);
        if (local) {
          CheckRefinementResult_begin_summary(base);
          ParamRefinementChecker_check_component_single(parts.checker, comp_name);
        } else if (contract != nullptr) {
          CheckRefinementResult_begin_summary(base);
          ParamRefinementChecker_check_contract(parts.checker, TeldContract_get_id(contract), comp_name);
        } else if (param_contract != nullptr) {
          CheckRefinementResult_begin_summary(base);
          ParamRefinementChecker_check_param_contract(parts.checker, ParamTeldContract_get_id(param_contract),
                                                      comp_name);
        } else {
          if (!TeldSpec_any_component_has_contract_refinement(spec)) {
            Teld_warning_or_error_message(env, false,
                                          "Error: the input model does not contain any contract refinement\n");
          }
          CheckRefinementResult_begin_summary(base);
          ParamRefinementChecker_check_component_tree(parts.checker, comp_name);
        }
      }
      CheckParamRefinementDumper_begin(parts.dumper);
      ParamRefinementChecker_dump_result(parts.checker, report);
      CheckParamRefinementDumper_end(parts.dumper);
      if (!reprint) {
        // The result outlives the instantiator it was made over.
        ParamCheckRefinementResult_set_instantiator(result, nullptr);
        if (stored != nullptr) ParamCheckRefinementResult_destroy(stored);
        TeldCmdState_set_param_refinement(state, ParamCheckRefinementResult_get_base(result));
        parts.own_result = nullptr;
      }
      return 0;
    });
  }
  return output_failed ? 1 : status;
}
