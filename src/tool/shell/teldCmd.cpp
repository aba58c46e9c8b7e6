// The contract tool's commands: registration, reading and building the
// specification, go_teld, teld_check_syntax, _teld_print_info and
// _teld_validate_xml.
#include "tool/shell/teldCmd.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/results/ParamCheckRefinementResult.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/parser/TeldParser.h"
#include "tool/shell/teldCmdImpl.h"
#include "tool/shell/teldCmdRecept.h"
#include "tool/core/recept/Recept.h"
#include "tool/shell/teldCmdPeriph.h"
#include "tool/shell/teldCmdParam.h"
#include "tool/shell/teldCmdFaultTree.h"
#include "tool/shell/teldCmdTighten.h"
#include "kit/Owned.h"

namespace {

struct CommandEntry {
  const char* name;
  PFI handler;
  const char* what;  // the first line of its help
};

// The commands in the order of the tool's table; the checks add theirs.
const CommandEntry kTeldCommands[] = {
    {"teld_check_refinement", Teld_Cmd_teld_check_refinement, "checks the contract refinements of the specification"},
    {"teld_print_proof_obligations", Teld_Cmd_teld_dump_proof_obligations,
     "writes every refinement proof obligation to a file"},
    {"teld_check_syntax", teld_cmd_teld_check_syntax,
     "parses a specification or an assertion and reports syntactic correctness"},
    {"_teld_print_info", teld_cmd_teld_print_info, "prints information on the specification"},
    {"teld_check_consistency", teld_cmd_teld_validate_contracts, "checks contract consistency"},
    {"_teld_validate_xml", teld_cmd_teld_validate_xml, "validates an XML result file against a schema"},
    {"go_teld", teld_cmd_go_teld, "reads and compiles the specification"},
    {"teld_check_implementation", teld_cmd_teld_check_implementation,
     "checks leaf implementations (model files) against their contracts"},
    {"teld_check_validation_prop", Teld_Cmd_teld_check_validation_prop, "checks validation properties"},
    {"teld_debug_property", teld_cmd_teld_debug_property, "debugs a property on its traces"},
    {"teld_show_property", teld_cmd_teld_show_property, "prints the tool's properties"},
    {"teld_check_ltlspec_on_trace", teld_cmd_teld_check_ltlspec_on_trace, "evaluates LTL properties on a trace"},
    {"teld_show_traces", teld_cmd_teld_show_traces, "prints stored traces"},
    {"teld_check_receptiveness", teld_cmd_teld_check_receptiveness, "checks receptiveness of implementations"},
    {"teld_write_anonymized_models", teld_cmd_teld_write_anononymized_models,
     "writes anonymised specification and models"},
    {"_teld_split_contracts", teld_cmd_teld_split_contracts, "splits contracts"},
    {"teld_print_implementation_template", teld_cmd_teld_print_implementation_template,
     "writes implementation templates"},
    {"teld_print_system_implementation", teld_cmd_teld_print_system_implementation,
     "writes the composed system implementation model"},
    {"teld_check_composite_impl", teld_cmd_teld_compositional_check,
     "compositional check of a composite implementation"},
    {"_teld_write_constraint_2_behaviour_model", teld_cmd_write_constraint2behaviour_model,
     "writes constraints as a behaviour model"},
    {"_teld_generate_miter", Teld_Cmd_teld_generate_miter, "generates miter models"},
    {"_teld_validate_async", teld_cmd_teld_validate_async_contract, "validates asynchronous contracts"},
    {"teld_instantiate_parametric_arch", teld_cmd_teld_instantiate_parametric_arch,
     "instantiates a parametric architecture with the values of an assignment text"},
    {"teld_get_required_arch_params", teld_cmd_teld_get_required_arch_params,
     "lists the architecture parameters that still need a value"},
    {"teld_instantiate_automatically_arch", teld_cmd_teld_instantiate_automatically_arch,
     "instantiates a parametric architecture once per admissible parameter assignment"},
    {"teld_check_param_refinement", teld_cmd_teld_check_param_refinement,
     "checks the contract refinements of a parametric specification for all its parameter values"},
    {"teld_compute_fault_tree", Teld_Cmd_teld_compute_fault_tree, "derives fault trees from the contract refinements"},
    {"teld_tighten_contract_refinement", teld_cmd_teld_tighten_contract_refinement,
     "tightens a contract refinement as far as it still holds"},
    {"_teld_generate_tighten_script", teld_cmd_teld_generate_tighten_script,
     "writes command scripts that tighten every contract refinement and check the results"},
};

// The receptiveness package's commands, registered by the package itself.
const CommandEntry kReceptCommands[] = {
    {"_recept_edit_uncontrollables", nullptr, "edits the list of uncontrollable variables"},
    {"_recept_check_receptiveness", nullptr, "checks receptiveness of the loaded model"},
};

// "help <command>": what the command does, then its usage as "-h" prints it.
void cmd_register_help(MarvoEnv_ptr env, const CommandEntry& c) {
  const std::string text = std::string(c.name) + ": " + c.what + "\n";
  cmd_help_add_with_usage(env, c.name, text.c_str());
}

const char* cmd_string(TeldCmdOpts_ptr opts, const char* name) {
  return OptsHandler_get_string_option_value(TeldCmdOpts_get_handler(opts), name);
}

[[noreturn]] void cmd_fail(MarvoEnv_ptr env) { ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1); }

// Compiles tree into a new specification, its large arrays folded when
// fold is set; its errors name source, or the specification's file.
// local: the tables leave out what lies below sub-components
// (TeldSpec_set_local_tables).
TeldSpec_ptr cmd_compile(MarvoEnv_ptr env, node_ptr tree, bool fold, const char* source_name = nullptr,
                         bool local = false) {
  TeldSpec_ptr spec = TeldSpec_create(env);
  if (fold) TeldSpec_set_fold_arrays(spec);
  if (local) TeldSpec_set_local_tables(spec);
  {
    if (source_name == nullptr) source_name = TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env));
    TeldSourceNameScope source(OptsHandler_get_instance(env), source_name);
    spec = TeldCompile_compile(spec, tree);
  }
  if (spec == nullptr) cmd_fail(env);
  TeldSpec_normalize(spec);
  return spec;
}

// The instantiated specification an instantiation command stored is only
// compiled partially, without the elements of its arrays: a check takes
// it compiled in full, as the file the command wrote would be (which
// names the parameters still without a value).
TeldSpec_ptr cmd_compile_instantiated(MarvoEnv_ptr env) {
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  // The parametric tree stays the one the parametric commands instantiate
  // again.
  const TeldParsedTreeKept kept_tree;
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  if (file == nullptr) cmd_fail(env);
  TeldSpec_print(TeldCmdState_get_teld(state), file);
  std::fclose(file);
  std::string text(buffer, size);
  std::free(buffer);
  // The lines are the instance's: its messages name the file it was
  // written to, or say that it is an instance of the file read.
  const char* written = TeldCmdState_get_instance_name(state);
  const char* family = TeldCmdState_get_qct_model(state);
  const std::string source =
      written != nullptr ? written : std::string(family != nullptr ? family : "stdin") + " (instance)";
  if (TeldParser_ReadQCTFromString(env, text.c_str(), 0) != 0) cmd_fail(env);
  TeldSpec_ptr full = cmd_compile(env, teld_parsed, false, source.c_str());
  // The checks name it too (a division by a port that may be 0).
  TeldSpec_set_file_name(full, source.c_str());
  teld_cmd_store_instantiated(env, full);
  TeldCmdState_set_is_teld_instantiated(state, false);
  // The implementation checks compile the text again in their own
  // environment.
  TeldCmdState_set_qct_text(state, std::move(text));
  return full;
}

// Whether text may name a symbol two instances down (s.t.p, s[1].t.p),
// which the static checks look up in the tables below sub-components: an
// identifier, then twice a dot and another one, with any indexes and
// spaces between. Comments are read as well, which only errs on the side
// of whole tables.
bool cmd_may_name_below_subs(const std::string& text) {
  const auto ident_start = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  const auto ident_char = [&](char c) {
    return ident_start(c) || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '$' || c == '#' || c == '-';
  };
  const std::size_t n = text.size();
  const auto skip_spaces = [&](std::size_t i) {
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    return i;
  };
  std::size_t i = 0;
  int dots = 0;  // the dots of the name being read
  while (i < n) {
    if (!ident_start(text[i]) || (i > 0 && ident_char(text[i - 1]))) {
      dots = 0;
      ++i;
      continue;
    }
    while (i < n && ident_char(text[i])) ++i;
    // Indexes after the identifier: [...], nested or not.
    std::size_t j = skip_spaces(i);
    while (j < n && text[j] == '[') {
      int depth = 0;
      for (; j < n; ++j) {
        if (text[j] == '[') ++depth;
        if (text[j] == ']' && --depth == 0) break;
      }
      j = skip_spaces(j + 1);
    }
    if (j < n && text[j] == '.') {
      const std::size_t next = skip_spaces(j + 1);
      if (next < n && ident_start(text[next])) {
        if (++dots == 2) return true;
        i = next;
        continue;
      }
    }
    dots = 0;
    i = j;
  }
  return false;
}

// Compiles the parse tree just read into a new specification and keeps it
// in the command state as built; local as cmd_compile, unless the text read
// may name a symbol below a sub-component.
TeldSpec_ptr cmd_compile_and_store(MarvoEnv_ptr env, bool local = false) {
  const std::string* text = TeldCmdState_get_qct_text(TeldEnv_get_cmd_state(env));
  if (text == nullptr || cmd_may_name_below_subs(*text)) local = false;
  TeldSpec_ptr spec = cmd_compile(env, teld_parsed, false, nullptr, local);
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  TeldCmdState_set_teld(state, spec);
  TeldCmdState_set_is_teld_built(state, true);
  return spec;
}

// The full compilation behind a folded syntax check, which repeats what
// that check has shown already: its reports are kept apart, and shown only
// when it fails.
TeldSpec_ptr cmd_compile_full_quietly(MarvoEnv_ptr env, node_ptr tree) {
  // The folded specification's properties, just removed, give their
  // indexes to the full one's, as they were the last ones added.
  if (MarvoEnv_has_value(env, TELD_PROP_DBA_KEY)) {
    auto* dba = TeldEnv_get_prop_dba(env);
    ProblemDb_forget_emptied_tail(ProblemDbAccessor_get_db(dba));
  }
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* kept = std::tmpfile();
  if (kept == nullptr) return cmd_compile(env, tree, false);
  struct Restore {
    StreamMgr_ptr streams;
    std::FILE* kept;
    std::optional<StreamRedirect> redirect{};
    bool failed = true;
    ~Restore() {
      StreamMgr_flush_streams(streams);
      redirect.reset();
      std::FILE* err = StreamMgr_get_error_stream(streams);
      if (failed && err != nullptr) {
        std::rewind(kept);
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, kept)) > 0) std::fwrite(chunk, 1, got, err);
        std::fflush(err);
      }
      std::fclose(kept);
    }
  } restore{streams, kept};
  restore.redirect.emplace(streams, kept, kept);
  TeldSpec_ptr spec = cmd_compile(env, tree, false);
  restore.failed = false;
  return spec;
}

// Whether a component of spec declared an array folded.
bool cmd_has_folded_arrays(TeldSpec_ptr spec) {
  for (TeldComponent_ptr element : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(spec))) {
    SymbTable_ptr st = TeldComponent_get_symb_table(element);
    SymbTableIter iter;
    for (SymbTable_gen_iter(st, &iter, STT_VARIABLE_ARRAY); !SymbTable_iter_is_end(st, &iter);
         SymbTable_iter_next(st, &iter)) {
      if (SymbTable_get_folded_element_kind(st, SymbTable_iter_get_symbol(st, &iter)) != STT_NONE) return true;
    }
  }
  return false;
}

// As cmd_compile_and_store for the syntax check, which needs no symbol per
// element of an array: large arrays are folded, and the first command that
// takes the specification further compiles it in full.
void cmd_check_and_store(MarvoEnv_ptr env) {
  node_ptr tree = teld_parsed;
  TeldSpec_ptr spec = cmd_compile(env, tree, true);
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  if (cmd_has_folded_arrays(spec)) {
    TeldCmdState_set_folded_teld(state, spec, [env, tree] { return cmd_compile_full_quietly(env, tree); });
  } else {
    TeldCmdState_set_teld(state, spec);
  }
  TeldCmdState_set_is_teld_built(state, true);
}

// Runs body in a protected region of the handler: 1 when an error ended it,
// else what body returned.
template <typename Body>
int cmd_run(MarvoEnv_ptr env, Body body) {
  int status = 0;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { status = body(); })) status = 1;
  return status;
}

}  // namespace

void Teld_Cmd_init(MarvoEnv_ptr env) {
  for (const CommandEntry& c : kTeldCommands) {
    Cmd_CommandAdd(env, c.name, c.handler, 0, false);
    cmd_register_help(env, c);
  }
  TeldPkg_state_env_init(env);
  TeldOpt_init_cmd_opt();
  Recept_init_cmd(env);
  for (const CommandEntry& c : kReceptCommands) cmd_register_help(env, c);
}

void Teld_Cmd_quit(MarvoEnv_ptr env) {
  for (const CommandEntry& c : kReceptCommands) cmd_help_remove(env, c.name);
  Recept_quit_cmd(env);
  TeldPkg_state_env_quit(env);
  for (const CommandEntry& c : kTeldCommands) {
    cmd_help_remove(env, c.name);
    Cmd_CommandRemove(env, c.name);
  }
}

void teld_cmd_parse_qct_model(TeldCmdOpts_ptr opts) {
  MarvoEnv_ptr env = TeldCmdOpts_get_env(opts);
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  const char* name = TeldCmdOpts_get_name(opts);
  if (TeldCmdOpts_has_option(opts, 'p') && name != nullptr && std::string_view(name) == "teld_check_syntax" &&
      TeldCmdOpts_is_option_given(opts, 'p')) {
    TeldCmdOpts_precondition_qct_string(opts);
    if (TeldParser_ReadQCTFromString(env, cmd_string(opts, "p"), 1) != 0) cmd_fail(env);
    // A notice on what the check covers, not a warning that fails the
    // command when warnings are made errors.
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "warning: the assertion is checked only for compliance to the language, no type or "
                          "identifiers checking is performed\n");
    TeldCmdState_set_qct_model(state, nullptr);
    TeldCmdState_clear_qct_text(state);
    return;
  }
  const char* file = nullptr;
  if (TeldCmdOpts_has_option(opts, 'i')) {
    TeldCmdOpts_precondition_qct(opts);
    file = cmd_string(opts, "i");
  }
  std::string text;
  TeldCmdState_clear_qct_text(state);
  if (TeldParser_ReadQCTFromFileKeepingText(env, file, &text) != 0) cmd_fail(env);
  TeldCmdState_set_qct_model(state, file);
  TeldCmdState_set_qct_text(state, std::move(text));
}

void teld_cmd_destroy_refinement_checker(MarvoEnv_ptr env, RefinementChecker_ptr checker,
                                         CheckRefinementDumper_ptr kept, CheckRefinementResult_ptr kept_result) {
  CheckRefinementDumper_ptr made = RefinementChecker_get_dumper(checker);
  if (made != nullptr && made != kept) CheckRefinementDumper_destroy(made);
  CheckRefinementResult_ptr result = RefinementChecker_get_result(checker);
  if (result != nullptr && result != kept_result && result != TeldCmdState_get_refinement(TeldEnv_get_cmd_state(env))) {
    CheckRefinementResult_destroy(result);
  }
  RefinementChecker_destroy(checker);
}

void teld_cmd_require_discrete_time(MarvoEnv_ptr env) {
  OptsHandler_ptr options = MarvoEnv_get_opts_handler(env);
  if (!OptsHandler_get_bool_option_value(options, TELD_OPT_DISCRETE_TIME) &&
      !OptsHandler_get_bool_option_value(options, TELD_OPT_TIMED)) {
    Teld_time_domain_refused(env, "ERROR: continuous time is not supported yet.\n");
  }
  if (OptsHandler_get_bool_option_value(options, TELD_OPT_TIMED)) {
    Teld_time_domain_refused(env, "ERROR: timed time is not supported yet.\n");
  }
}

node_ptr teld_cmd_name(MarvoEnv_ptr env, const char* text) {
  node_ptr atom =
      NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                        reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), text)), Nil);
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), atom);
}

namespace {

// The specification a command checks: the stored one, or one compiled now
// and stored; local as cmd_compile (a stored one is then handed over with
// only the tables a local check reads).
TeldSpec_ptr cmd_build(TeldCmdOpts_ptr opts, bool local) {
  MarvoEnv_ptr env = TeldCmdOpts_get_env(opts);
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  if (TeldCmdState_is_teld_built(state)) {
    TeldCmdOpts_precondition_qct(opts);
    if (TeldCmdState_is_teld_instantiated(state)) return cmd_compile_instantiated(env);
    return local ? TeldCmdState_get_teld_local(state) : TeldCmdState_get_teld(state);
  }
  teld_cmd_parse_qct_model(opts);
  return cmd_compile_and_store(env, local);
}

}  // namespace

TeldSpec_ptr teld_cmd_build_teld(TeldCmdOpts_ptr opts) { return cmd_build(opts, false); }

TeldSpec_ptr teld_cmd_build_teld_local(TeldCmdOpts_ptr opts) { return cmd_build(opts, true); }

bool teld_cmd_reuse_qct_tree(TeldCmdOpts_ptr opts) {
  const bool from_file = TeldCmdOpts_has_option(opts, 'i') && cmd_string(opts, "i") != nullptr;
  if (from_file || teld_parsed == Nil) return false;
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(TeldCmdOpts_get_env(opts));
  return state != nullptr && TeldCmdState_has_teld(state);
}

TeldInstantiator_ptr teld_cmd_instantiate_teld(TeldCmdOpts_ptr opts) {
  MarvoEnv_ptr env = TeldCmdOpts_get_env(opts);
  // A file is read again; standard input cannot be, and the tree of the
  // specification stored (compilation only reads it) is taken.
  if (!teld_cmd_reuse_qct_tree(opts)) teld_cmd_parse_qct_model(opts);
  // The specification is the command's until it is stored: a failure on
  // the way releases it and leaves the stored one as it was.
  teld::Owned<TeldSpec_destroy> spec(nullptr);
  {
    // Errors of the compilation name the specification's file.
    TeldSourceNameScope source(OptsHandler_get_instance(env), TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env)));
    spec.reset(TeldCompile_compile_partial(TeldSpec_create(env), teld_parsed));
    if (spec.get() != nullptr && !ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
          TeldSyntacticCheck_check_refinedby_array_indexes(spec.get(), teld_parsed);
        })) {
      spec.reset();
    }
  }
  if (spec.get() == nullptr) cmd_fail(env);
  // The assignments are read after the specification: both readers leave
  // their tree in the same place.
  const char* name = TeldCmdOpts_get_name(opts);
  const bool with_values = name != nullptr && std::string_view(name) == "teld_instantiate_parametric_arch";
  const char* source = nullptr;
  TeldParamFileHandler_ptr handler = nullptr;
  if (with_values && TeldCmdOpts_is_option_given(opts, 'I')) {
    source = cmd_string(opts, "I");
    handler = teld_cmd_parse_param_assignment_file(opts);
  } else if (with_values && TeldCmdOpts_is_option_given(opts, 'p')) {
    source = cmd_string(opts, "p");
    handler = teld_cmd_parse_param_assignment_from_string(opts);
  } else {
    handler = TeldParamFileHandler_create(env, Olist_create());
  }
  if (handler == nullptr) cmd_fail(env);
  {
    teld::Owned<TeldParamFileHandler_destroy> held(handler);
    TeldSyntacticCheck_param_file_instantiation(spec.get(), handler);
    TeldSyntacticCheck_param_connection_direction(spec.get());
    held.release();
  }
  // From here the handler is the instantiator's, also when it fails. The
  // errors of the instantiation name the specification's file.
  TeldInstantiator_ptr instantiator = nullptr;
  {
    TeldSourceNameScope source_name(OptsHandler_get_instance(env),
                                    TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env)));
    instantiator = Teld_Instantiate(spec.get(), handler);
  }
  struct Detach {
    TeldInstantiator_ptr inst;
    bool kept = false;
    ~Detach() {
      if (kept) return;
      TeldInstantiator_set_teld_spec(inst, nullptr);
      TeldInstantiator_destroy(inst);
    }
  } detach{instantiator};
  TeldSpec_normalize(spec.get());
  if (source != nullptr) {
    TeldParamFileHandler_ptr used = TeldInstantiator_get_param_file_handler(instantiator);
    teld::Owned<Set_ReleaseSet> unused(TeldParamFileHandler_get_unused_params(used));
    if (!Set_IsEmpty(unused.get())) {
      // The text of -p is no file: it is named as the option.
      if (TeldCmdOpts_is_option_given(opts, 'I')) {
        Teld_warning_or_error_message(env, true, "Warning: some parameters in file %s were not used:\n", source);
      } else {
        Teld_warning_or_error_message(env, true, "Warning: some parameters of -p \"%s\" were not used:\n", source);
      }
      for (Set_Iterator_t it = Set_GetFirstIter(unused.get()); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        Teld_warning_or_error_message(env, true,
                                      "parameter '%N' was not used: the instance needs no value for it (an "
                                      "ordinary parameter stays a parameter of the instance)\n",
                                      static_cast<node_ptr>(Set_GetMember(unused.get(), it)));
      }
    }
  }
  teld_cmd_store_instantiated(env, spec.release());
  detach.kept = true;
  return instantiator;
}

void teld_cmd_store_instantiated(MarvoEnv_ptr env, TeldSpec_ptr spec) {
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  TeldSpec_ptr old = TeldCmdState_exchange_teld(state, spec);
  TeldCmdState_set_is_teld_built(state, true);
  TeldCmdState_set_is_teld_instantiated(state, true);
  TeldCmdState_set_is_teld_of_family(state, true);
  if (old == nullptr || old == spec) return;
  // The results of the specification replaced go with it.
  if (CheckRefinementResult_ptr result = TeldCmdState_get_refinement(state); result != nullptr) {
    TeldCmdState_set_refinement(state, nullptr);
    CheckRefinementResult_destroy(result);
  }
  if (CheckRefinementResult_ptr param = TeldCmdState_get_param_refinement(state); param != nullptr) {
    TeldCmdState_set_param_refinement(state, nullptr);
    ParamCheckRefinementResult_ptr of = ParamCheckRefinementResult_of(param);
    if (of != nullptr) {
      ParamCheckRefinementResult_destroy(of);
    } else {
      CheckRefinementResult_destroy(param);
    }
  }
  TeldSpec_destroy(old);
}

int teld_cmd_go_teld(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdGoTeld, argc, argv, [&](TeldCmdOpts_ptr opts) {
    if (TeldCmdState_is_teld_built(TeldEnv_get_cmd_state(env))) {
      // Another file is refused; the one already read is kept.
      TeldCmdOpts_precondition_same_qct(opts);
      if (opt_verbose_level_ge(OptsHandler_get_instance(env), 1)) {
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "warning: the teld model has already been built\n");
      }
      return 0;
    }
    TeldCmdOpts_precondition_qct(opts);
    const char* file = cmd_string(opts, "i");
    std::string text;
    TeldCmdState_clear_qct_text(TeldEnv_get_cmd_state(env));
    const int read = TeldParser_ReadQCTFromFileKeepingText(env, file, &text);
    if (read != 0) return read;
    TeldCmdState_set_qct_model(TeldEnv_get_cmd_state(env), file);
    TeldCmdState_set_qct_text(TeldEnv_get_cmd_state(env), std::move(text));
    cmd_compile_and_store(env);
    return 0;
  });
}

int teld_cmd_teld_check_syntax(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdCheckSyntax, argc, argv, [&](TeldCmdOpts_ptr opts) {
    const bool skip_instantiation = OptsHandler_get_bool_option_value(TeldCmdOpts_get_handler(opts), "Q");
    const bool assertion = TeldCmdOpts_is_option_given(opts, 'p');
    teld_cmd_parse_qct_model(opts);
    if (!assertion) {
      if (skip_instantiation) {
        TeldInstantiator_ptr instantiator = teld_cmd_instantiate_teld(opts);
        // The specification stays in the command state.
        TeldInstantiator_set_teld_spec(instantiator, nullptr);
        TeldInstantiator_destroy(instantiator);
      } else {
        cmd_check_and_store(env);
      }
    }
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Success: the qct specification is syntactically correct\n");
    return 0;
  });
}

int teld_cmd_teld_print_info(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdPrintInfo, argc, argv, [&](TeldCmdOpts_ptr opts) {
    TeldSpec_print_info(teld_cmd_build_teld(opts));
    return 0;
  });
}

int teld_cmd_teld_validate_xml(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdValidateXml, argc, argv, [&](TeldCmdOpts_ptr opts) {
    CheckRefinementResult_validate_xml(env, cmd_string(opts, "x"), cmd_string(opts, "s"));
    return 0;
  });
}
