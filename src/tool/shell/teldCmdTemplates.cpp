// Models written from a specification and the check of a whole
// architecture: teld_print_implementation_template,
// teld_print_system_implementation, teld_check_composite_impl and
// _teld_write_constraint_2_behaviour_model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"
#include "extension/core/sugar/SugarMarvo.h"
#include "hybrid/core/brelan.h"
#include "kit/Owned.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/checks/RefinementChecker.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/shell/TeldCmdOpts.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdImpl.h"
#include "tool/shell/teldCmdRecept.h"
#include "tool/core/utils/TeldOutputs.h"
#include "kit/InputFile.h"

namespace {

// Writes models generated from a specification and checks a composite through its refinements and
// its leaves' implementations. A mapping from component names to files is read into a table,
// walked in specification order and copied into each Teld2Hrc translator, whose model goes to a
// staged file that is moved into place when whole. The composite check adds a refinement stage
// that uses and updates the result in TeldCmdState, then runs leaf checks with the PSL and hybrid
// layers taken down. Translation therefore has to be finished before those layers go.
[[noreturn]] void tpl_fail(MarvoEnv_ptr env) { ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1); }

// Turns command line text into the normalized atom used for component and contract lookups.
// Without the normalizer the node could differ from the specification's even though the text is
// the same.
node_ptr tpl_name(MarvoEnv_ptr env, const char* text) {
  auto nodes = MarvoEnv_get_node_mgr(env);
  auto strings = MarvoEnv_get_string_mgr(env);
  node_ptr atom =
      NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), atom);
}

// Lets a unique_ptr release the translator through its own destroy function, on early exits as
// well.
struct TranslatorDeleter {
  void operator()(Teld2Hrc_TAG* t) const { Teld2Hrc_destroy(t); }
};
using TranslatorHolder = std::unique_ptr<Teld2Hrc_TAG, TranslatorDeleter>;

// A mapping table freed on every way out.
struct MapHolder {
  hash_ptr map = nullptr;
  // Frees the table only; the names and strings in it belong to others. A command that never read
  // a mapping leaves the pointer null.
  ~MapHolder() {
    if (map != nullptr) free_assoc(map);
  }
};

const char* tpl_text(string_ptr s) { return UStringMgr_get_string_text(s); }

// The manager keeps the string, so the result stays valid after the temporary text passed in is
// gone.
string_ptr tpl_unique(MarvoEnv_ptr env, const std::string& text) {
  return UStringMgr_find_string(MarvoEnv_get_string_mgr(env), text.c_str());
}

// The generated models' extension for the time domain.
const char* tpl_extension(MarvoEnv_ptr env) {
  return TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID ? ".pexa" : ".duz";
}

// Every time domain has its writer now; kept as the one place a domain
// without one would be refused before any file is made.
void tpl_require_writer(MarvoEnv_ptr) {}

// Reads a mapping file; a file that cannot be opened is the error of fmt.
// With inputs the implementation files must be there to be read.
hash_ptr tpl_read_map(MarvoEnv_ptr env, TeldSpec_ptr spec, const char* name, bool warn_only, const char* fmt,
                      bool inputs) {
  std::FILE* file = teld::fopen_input_file(name);
  // This error must not return: held below would otherwise close a null stream, which fclose does
  // not allow.
  if (file == nullptr) Teld_warning_or_error_message(env, false, fmt, name);
  struct FileHeld {
    std::FILE* f;
    ~FileHeld() { std::fclose(f); }
  } held{file};
  // The stream stays open until the reader is done and is then closed by held, so the caller gets
  // just the table. The caller owns it and keeps it in a MapHolder.
  return Teld_read_component_impl_file(spec, file, warn_only, name, inputs);
}

// The map's entries in specification order (the table's own order is its
// hash order).
std::vector<std::pair<TeldComponent_ptr, string_ptr>> tpl_entries(TeldSpec_ptr spec, hash_ptr map) {
  std::vector<std::pair<TeldComponent_ptr, string_ptr>> out;
  Olist_ptr comps = TeldSpec_get_component_list(spec);
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(comps)) {
    // A component without an entry in the table is skipped, so the result may be shorter than the
    // component list. With components A, B and C and a map for C and A, the order is A, then C.
    auto file = static_cast<string_ptr>(find_assoc(map, TeldComponent_get_name(comp)));
    if (file != nullptr) out.emplace_back(comp, file);
  }
  return out;
}

// Stages an output file in batch: an existing one is kept (the
// file-clobbering error) unless overwrite is given. A refusal because the
// file is one the command reads fails the command here; any other leaves
// null with the reason printed, for the caller's message.
std::FILE* tpl_open(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* name, teld::OutputMode mode) {
  // Receives the reason for a refusal, and is read only when no stream came back.
  teld::OutputOpen why;
  std::FILE* file = TeldOutputs_open_in(env, batch, name, mode, &why);
  if (file == nullptr) TeldOutputs_tell_refusal(env, name, why);
  return file;
}

std::FILE* tpl_create(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* name, bool overwrite) {
  // What is kept is a file (or a link or folder in its place); a device or
  // a pipe takes the text as the other commands' outputs do.
  if (!overwrite && !teld::names_special_file(name)) {
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as existing and is
    // kept. If lstat fails for another reason, such as a folder that cannot be searched, the open
    // below reports it.
    if (lstat(name, &st) == 0) ErrorMgr_error_file_clobbering(MarvoEnv_get_error_mgr(env), name);
  }
  return tpl_open(env, batch, name, overwrite ? teld::OutputMode::kReplace : teld::OutputMode::kNew);
}

// Builds the translator's hierarchy and writes it into file (the caller's
// to close or commit).
void tpl_build_and_dump(Teld2Hrc_ptr t, std::FILE* file) {
  HrcNode_ptr copy = Teld2Hrc_do(t);
  // The returned hierarchy is the caller's to free. It is not needed for writing, since the dump
  // takes the translator itself, but Teld2Hrc_do has to run first.
  HrcNode_destroy_recur(copy);
  Teld2Hrc_dump(t, file);
}

// Moves the batch's files into place, naming each one that replaced a
// file; a failed write fails the command with its reason.
void tpl_commit(MarvoEnv_ptr env, teld::OutputBatch& batch) {
  // Until this call the output is only staged, so a command that fails earlier leaves an existing
  // file of that name as it was.
  if (!TeldOutputs_commit(env, batch, true)) tpl_fail(env);
}

// The PSL memo tables and the hybrid layer are down while leaf checks run
// in environments of their own, and up again on every way out.
class LayersDown {
 public:
  // Create this only after all translation is done, and keep it in the narrowest scope that covers
  // the leaf checks.
  explicit LayersDown(MarvoEnv_ptr env) : env_(env) {
    SugarMarvo_Quit(env_);
    Brelan_quit(env_);
  }
  // Brings both layers back in the order in which they were taken down. The cmps record is
  // replaced too: leaf checks may mark it as having read a model, and the composite check refuses
  // to start on such a record.
  ~LayersDown() {
    SugarMarvo_Init(env_);
    Brelan_init(env_);
    cmp_struct_quit(cmps);
    cmps = cmp_struct_init();
  }
  // A copy would bring the layers up a second time when destroyed.
  LayersDown(const LayersDown&) = delete;
  LayersDown& operator=(const LayersDown&) = delete;

 private:
  MarvoEnv_ptr env_;
};

}  // namespace

// Writes one file for each chosen component: the leaf named with -c, else the entries of the -m
// file, else every leaf. All three ways fill entries, and a single loop then does the writing.
int teld_cmd_teld_print_implementation_template(MarvoEnv_ptr env, int argc, const char** argv) {
  const int status = TeldCmd_run(env, kTeldCmdPrintImplementationTemplate, argc, argv, [&](TeldCmdOpts_ptr opts) {
    TeldCmdOpts_precondition_component2impl_file(opts);
    OptsHandler_ptr h = TeldCmdOpts_get_handler(opts);
    const char* comp_text = OptsHandler_get_string_option_value(h, "c");
    const char* map_file = OptsHandler_get_string_option_value(h, "m");
    const bool overwrite = OptsHandler_get_bool_option_value(h, "F");
    const bool guarantees = OptsHandler_get_bool_option_value(h, "L");
    TeldSpec_ptr spec = teld_cmd_build_teld(opts);
    const char* ext = tpl_extension(env);

    MapHolder map;
    std::vector<std::pair<TeldComponent_ptr, string_ptr>> entries;
    if (comp_text != nullptr) {
      TeldComponent_ptr comp = TeldSpec_get_component(spec, tpl_name(env, comp_text));
      if (comp == nullptr) {
        Teld_warning_or_error_message(env, false, "Error: component %s does not belong to the qct model\n", comp_text);
      }
      // Only this branch insists on a leaf by an error. Without -c and -m the other components are
      // passed over silently.
      if (!TeldComponent_is_leaf(comp)) {
        Teld_warning_or_error_message(env, false, "Error: component %s is not a leaf as it should be\n", comp_text);
      }
      map.map = new_assoc();
      // In discrete time a component Ctrl is written to Ctrl.duz, in hybrid time to Ctrl.pexa,
      // both relative to the current folder.
      string_ptr file = tpl_unique(env, std::string(comp_text).append(ext));
      insert_assoc(map.map, TeldComponent_get_name(comp), file);
      entries.emplace_back(comp, file);
    } else if (map_file != nullptr) {
      // The implementation files need not exist yet, hence the final false: they are what this
      // command is about to write.
      map.map = tpl_read_map(env, spec, map_file, true, "Mapping file %s could not be opened\n", false);
      entries = tpl_entries(spec, map.map);
    } else {
      Olist_ptr comps = TeldSpec_get_component_list(spec);
      for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(comps)) {
        if (!TeldComponent_is_leaf(comp)) continue;
        char* name = TeldComponent_get_name_as_string(comp);
        // No table is made in this branch, so map stays null and the translators below get no
        // mapping.
        entries.emplace_back(comp, tpl_unique(env, std::string(name).append(ext)));
        MMfree(name);
      }
    }
    // All names are tested before the first file is written, so a reserved name late in the list
    // does not leave half of the templates behind.
    for (const auto& entry : entries) TeldImplementation_refuse_reserved_name(spec, entry.first);
    tpl_require_writer(env);
    for (const auto& [comp, file_name] : entries) {
      TranslatorHolder t(Teld2Hrc_create(spec, TeldComponent_get_name(comp)));
      // Each translator gets a table of its own. The original is needed for the next entry and is
      // freed by map.
      if (map.map != nullptr) Teld2Hrc_set_component2impl_file(t.get(), copy_assoc(map.map));
      if (guarantees) Teld2Hrc_set_process_norm_guarantee(t.get());
      const char* name = tpl_text(file_name);
      // One batch per component: if the third file fails, the first two are already in place and
      // stay there.
      teld::OutputBatch batch;
      std::FILE* file = tpl_create(env, batch, name, overwrite);
      if (file == nullptr) {
        // A table exists for -c as well, so comp_text has to be tested too before the message may
        // blame the map file.
        Teld_warning_or_error_message(env, false,
                                      map.map != nullptr && comp_text == nullptr
                                          ? "Output DUZ file %s specified in the map file could not be opened\n"
                                          : "Output file %s could not be opened\n",
                                      name);
      }
      tpl_build_and_dump(t.get(), file);
      tpl_commit(env, batch);
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Written file %s\n", name);
    }
    return 0;
  });
  return status;
}

// Writes the whole system as one model, using the mapped implementations where they are given.
// With a single component that has an implementation there is nothing to compose, and the file is
// just copied.
int teld_cmd_teld_print_system_implementation(MarvoEnv_ptr env, int argc, const char** argv) {
  const int status = TeldCmd_run(env, kTeldCmdPrintSystemImplementation, argc, argv, [&](TeldCmdOpts_ptr opts) {
    OptsHandler_ptr h = TeldCmdOpts_get_handler(opts);
    const char* map_file = OptsHandler_get_string_option_value(h, "m");
    const char* out_text = OptsHandler_get_string_option_value(h, "o");
    const std::string out_name = out_text != nullptr ? out_text : "-";
    const bool guarantees = OptsHandler_get_bool_option_value(h, "L");
    TeldSpec_ptr spec = teld_cmd_build_teld(opts);

    MapHolder map;
    if (map_file != nullptr) {
      // The final true asks for the implementation files to exist, since their contents go into
      // the model.
      map.map = tpl_read_map(env, spec, map_file, true, "Mapping file %s could not be opened\n", true);
    }
    const auto entries =
        map.map != nullptr ? tpl_entries(spec, map.map) : std::vector<std::pair<TeldComponent_ptr, string_ptr>>{};
    // Both counts must be 1. One component without a mapping gives no entries and is translated,
    // and so are three components of which one is mapped.
    const bool copy_only = entries.size() == 1 && Olist_get_size(TeldSpec_get_component_list(spec)) == 1;
    // The written model holds a MODULE per component.
    if (!copy_only) {
      for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(spec))) {
        TeldImplementation_refuse_reserved_name(spec, comp);
      }
    }
    // A model that cannot be written leaves no empty file behind.
    if (!copy_only) tpl_require_writer(env);
    const bool to_stdout = out_name == "-";
    std::FILE* out = nullptr;
    teld::OutputBatch batch;
    if (to_stdout) {
      // The stream belongs to the stream manager and is not part of the batch. It is therefore
      // neither committed nor closed here.
      out = StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(env));
    } else {
      // The system implementation never overwrites a file.
      out = tpl_create(env, batch, out_name.c_str(), false);
      if (out == nullptr) {
        Teld_warning_or_error_message(env, false, "Output file %s could not be opened\n", out_name.c_str());
      }
    }

    if (copy_only) {
      const char* impl = tpl_text(entries.front().second);
      // Only a warning: the copy goes ahead after it.
      Teld_warning_or_error_message(env, true,
                                    "No need to compute the system implementation:\nThe qct model has only one "
                                    "component and you provided its implementation:\njust copying %s to %s",
                                    impl, out_name.c_str());
      std::FILE* in = teld::fopen_input_file(impl);
      if (in == nullptr)
        Teld_warning_or_error_message(env, false, "Implementation file %s could not be opened\n", impl);
      // The result is kept until the input has been closed, so a failed copy does not leave that
      // stream open.
      const bool copied = Utils_fcopy(in, out);
      std::fclose(in);
      if (!copied) {
        Teld_warning_or_error_message(env, false, "An error occurred while copying %s to %s\n", impl, out_name.c_str());
      }
      // A failed copy never gets here, so no partly copied file is moved into place.
      if (!to_stdout) tpl_commit(env, batch);
      return 0;
    }
    // Nil in place of a component name asks for the whole system, where the template command names
    // one component.
    TranslatorHolder t(Teld2Hrc_create(spec, Nil));
    if (map.map != nullptr) Teld2Hrc_set_component2impl_file(t.get(), copy_assoc(map.map));
    if (guarantees) Teld2Hrc_set_process_norm_guarantee(t.get());
    tpl_build_and_dump(t.get(), out);
    if (!to_stdout) tpl_commit(env, batch);
    return 0;
  });
  return status;
}

int teld_cmd_teld_compositional_check(MarvoEnv_ptr env, int argc, const char** argv) {
  // What the command makes, released on every way out: the output manager
  // is ended (closing an XML document) first and destroyed last.
  struct Parts {
    MarvoEnv_ptr env;
    // Set to true on failure and otherwise not touched, so the command must start it as false.
    bool* failed;
    TeldOutputMgr_ptr output = nullptr;
    CheckRefinementDumper_ptr dumper = nullptr;
    RefinementChecker_ptr checker = nullptr;
    // Runs after TeldCmd_run has returned, so it also cleans up after a failed check. No result is
    // passed to the checker's clean-up, because the results this command makes are stored in the
    // command state.
    ~Parts() {
      if (output != nullptr && !TeldOutputMgr_end(output)) *failed = true;
      if (checker != nullptr) teld_cmd_destroy_refinement_checker(env, checker, dumper, nullptr);
      if (dumper != nullptr) CheckRefinementDumper_destroy(dumper);
      if (output != nullptr) TeldOutputMgr_destroy(output);
      // A report that stopped half-way leaves no indentation to the next
      // command's messages.
      StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
    }
  };
  bool output_failed = false;
  int status = 0;
  {
    // Lives in a block of its own, so that the output is ended before output_failed is read below.
    Parts parts{env, &output_failed};
    status = TeldCmd_run(env, kTeldCmdCheckCompositeImpl, argc, argv, [&](TeldCmdOpts_ptr opts) {
      if (cmp_struct_get_read_model(cmps)) {
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                              "Error: an DUZ model has been read.\nIssue reset in order to use the teld features\n");
        tpl_fail(env);
      }
      TeldCmdOpts_precondition_output_fileformat(opts);
      TeldCmdOpts_precondition_bound(opts);
      TeldSpec_ptr spec = teld_cmd_build_teld(opts);
      TeldCmdOpts_precondition_system_file(opts);
      TeldCmdOpts_precondition_fileformat(opts);
      TeldCmdOpts_precondition_S_opt(opts);
      TeldCmdOpts_precondition_map_file(opts);

      OptsHandler_ptr h = TeldCmdOpts_get_handler(opts);
      const char* contract_text = OptsHandler_get_string_option_value(h, "C");
      const char* map_file = OptsHandler_get_string_option_value(h, "m");
      const char* system_file = OptsHandler_get_string_option_value(h, "s");
      const char* out_file = OptsHandler_get_string_option_value(h, "o");
      const bool monolithic = OptsHandler_get_bool_option_value(h, "M");
      const bool skip_refinement = OptsHandler_get_bool_option_value(h, "R");
      const bool guarantees = OptsHandler_get_bool_option_value(h, "L");
      const int check_type = OptsHandler_get_enum_option_value(h, "S");
      const int bound = OptsHandler_get_int_option_value(h, "k");
      const int loop_bound = OptsHandler_get_int_option_value(h, "l");

      TeldComponent_ptr system = TeldSpec_get_system_component(spec);
      TeldContract_ptr contract = nullptr;
      if (contract_text != nullptr) {
        // -C is looked up in the system component only; a contract of a subcomponent is refused.
        contract = TeldComponent_get_contract(system, tpl_name(env, contract_text));
        if (contract == nullptr) {
          StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                                "Error: the specified contract %s does not belong to the system component\n",
                                contract_text);
          tpl_fail(env);
        }
      }
      // Refinement takes the full engine choice, while the leaf checks and the stored settings use
      // only the engine that was asked for.
      const TeldEngineChoice engine = TeldCmdOpts_decide_engine(opts, spec);
      const TeldEngine algorithm = engine.asked;
      if (teld_cmd_parse_and_set_time_port(env, spec, h) != 0) tpl_fail(env);
      // The mapping file is read before any check starts, so that its
      // errors come before the verdicts, not inside them.
      {
        std::FILE* probe = teld::fopen_input_file(map_file);
        if (probe == nullptr) Teld_warning_or_error_message(env, false, "Map file %s could not be opened\n", map_file);
        std::fclose(probe);
      }
      MapHolder map;
      // The -M flag is passed as warn_only, where the two print commands always pass true.
      map.map = tpl_read_map(env, spec, map_file, monolithic, "Map file %s could not be opened\n", true);
      parts.output = TeldOutputMgr_create(env, OptsHandler_get_enum_option_value(h, "f"));
      TeldOutputMgr_set_output_filename(parts.output, out_file != nullptr ? out_file : "-");
      TeldOutputMgr_begin(parts.output);
      // One closing summary covers the refinement and the leaves' checks.
      TeldOutputMgr_hold_summary(parts.output);
      // Prints the summary that the manager has gathered over all the stages, and only for text
      // output. It must run while parts.output still exists, which is why it is called inside the
      // lambda.
      auto summarize = [&] {
        StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
        if (TeldOutputMgr_is_text(parts.output)) {
          CheckRefinementDumper_print_summary(env, TeldOutputMgr_get_summary(parts.output));
        }
        return 0;
      };

      TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
      // The state lets go of the result before it is destroyed, so no later command finds a freed
      // pointer. With nothing stored this does nothing.
      auto clear_stored = [&] {
        CheckRefinementResult_ptr held = TeldCmdState_get_refinement(state);
        TeldCmdState_set_refinement(state, nullptr);
        if (held != nullptr) CheckRefinementResult_destroy(held);
      };
      TeldCmdRefinementSettings checked;
      checked.algorithm = algorithm;
      checked.bound = bound;
      checked.component = TeldComponent_get_name(system);
      // The stored verdicts answer this command only when they were checked
      // with the engine and bound it asks for (a bound matters to every
      // engine but bdd).
      const TeldCmdRefinementSettings& stored = TeldCmdState_get_refinement_settings(state);
      // Worked out once, before the branches below overwrite the stored settings. With verdicts
      // stored at bound 10, leaving out -k fits, and -k 20 does not unless the stored engine
      // ignores bounds.
      const bool stored_fits = stored.component == checked.component &&
                               (!TeldCmdOpts_is_option_given(opts, 'a') || stored.algorithm == algorithm) &&
                               (!TeldCmdOpts_is_option_given(opts, 'k') ||
                                !TeldEngine_bound_matters(env, stored.algorithm) || stored.bound == bound);
      // -R goes straight to the leaves and leaves the stored result as it is.
      if (!skip_refinement) {
        // Printing the stored verdicts is enough for a single contract when the result is complete
        // and fits. Without -C the tree is checked anew, whatever is stored.
        if (contract != nullptr && stored_fits && TeldCmdState_is_refinement_checked(state)) {
          parts.dumper = CheckRefinementDumper_create(env, parts.output, TeldCmdState_get_refinement(state));
          parts.checker = RefinementChecker_create(spec);
          RefinementChecker_set_dumper(parts.checker, parts.dumper);
          CheckRefinementDumper_begin(parts.dumper);
          RefinementChecker_dump_refinement_result(parts.checker);
          CheckRefinementDumper_end(parts.dumper);
        } else if (contract == nullptr) {
          if (TeldSpec_any_component_has_contract_refinement(spec)) {
            parts.checker = RefinementChecker_create(spec);
            RefinementChecker_set_engine(parts.checker, engine);
            RefinementChecker_set_bound(parts.checker, bound);
            RefinementChecker_set_manager(parts.checker, parts.output);
            RefinementChecker_check_steps(parts.checker, TeldComponent_get_name(system), Nil, true);
            RefinementChecker_check_component_tree(parts.checker, TeldComponent_get_name(system));
            // The previous result is read before the state is changed and freed afterwards, unless
            // the checker returned that same result.
            CheckRefinementResult_ptr previous = TeldCmdState_get_refinement(state);
            CheckRefinementResult_ptr result = RefinementChecker_get_result(parts.checker);
            TeldCmdState_set_refinement(state, result);
            TeldCmdState_set_refinement_settings(state, checked);
            if (previous != nullptr && previous != result) CheckRefinementResult_destroy(previous);
            // The checker was given no dumper here. If it has one of its own, parts takes it over
            // and destroys it after the checker.
            CheckRefinementDumper_ptr made = RefinementChecker_get_dumper(parts.checker);
            if (made != nullptr) parts.dumper = made;
          } else {
            Teld_warning_or_error_message(env, true, "The input model does not contain any contract refinement \n");
            // A model without refinements has no verdicts, so an older result must not stay behind
            // as if it belonged to this run.
            clear_stored();
          }
        } else if (TeldComponent_is_contract_refined(system, contract)) {
          // The first verdict of an obligation stays in a result: verdicts
          // checked otherwise start a result of their own, which replaces
          // the stored one.
          parts.checker = RefinementChecker_create(spec);
          RefinementChecker_set_engine(parts.checker, engine);
          RefinementChecker_check_steps(parts.checker, TeldComponent_get_name(system), TeldContract_get_id(contract),
                                        true);
          // The order matters: clearing makes the lookup below return null, so a new result is
          // created with the settings asked for now. A fitting but incomplete result stays and
          // gains this contract's verdicts.
          if (!stored_fits) clear_stored();
          CheckRefinementResult_ptr result = TeldCmdState_get_refinement(state);
          if (result == nullptr) {
            result = CheckRefinementResult_create(spec);
            TeldCmdState_set_refinement(state, result);
            TeldCmdState_set_refinement_settings(state, checked);
          }
          parts.dumper = CheckRefinementDumper_create(env, parts.output, result);
          CheckRefinementDumper_begin(parts.dumper);
          // Begins the summary for this run, since the result may already hold verdicts of earlier
          // ones.
          CheckRefinementResult_begin_summary(result);
          RefinementChecker_set_bound(parts.checker, bound);
          RefinementChecker_set_manager(parts.checker, parts.output);
          RefinementChecker_set_dumper(parts.checker, parts.dumper);
          RefinementChecker_check_contract(parts.checker, TeldContract_get_id(contract),
                                           TeldComponent_get_name(system));
          CheckRefinementDumper_end(parts.dumper);
        } else {
          // An unrefined contract is only warned about, and the leaf checks still follow.
          Teld_warning_or_error_message(env, true, "The specified contract '%s' is not refined \n", contract_text);
          clear_stored();
        }
      }

      // The leaves' reports start at the margin, not inside the refinement's.
      StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
      char* system_name = TeldComponent_get_name_as_string(system);
      // Copied so that the allocated name can be freed at once, while the text stays available to
      // the lambdas below.
      const std::string system_text(system_name);
      MMfree(system_name);
      // An error ends the check of one leaf: the other leaves are still
      // checked, the summary closes the report, and the command fails.
      bool leaf_failed = false;
      auto leaf_check = [&](auto&& check) {
        // ErrorMgr_protect returns true when the check ran to its end. On an error the failure is
        // remembered, noted in the shared summary, and the indentation left by the broken report
        // is reset.
        if (ErrorMgr_protect(MarvoEnv_get_error_mgr(env), check)) return;
        leaf_failed = true;
        TeldOutputMgr_note_summary(parts.output, 5);
        StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
      };
      auto finish = [&] {
        summarize();
        // Fails the command only after the summary has been printed, so that the verdicts of the
        // other leaves are still reported.
        if (leaf_failed) tpl_fail(env);
        return 0;
      };
      if (monolithic) {
        tpl_require_writer(env);
        TranslatorHolder t(Teld2Hrc_create(spec, Nil));
        Teld2Hrc_set_component2impl_file(t.get(), copy_assoc(map.map));
        if (guarantees) Teld2Hrc_set_process_norm_guarantee(t.get());
        // The system model is in place, whole, before its check reads it.
        teld::OutputBatch batch;
        // Unlike the other models, the system file is replaced without asking, because this
        // command makes it for its own check.
        std::FILE* file = tpl_open(env, batch, system_file, teld::OutputMode::kReplace);
        if (file == nullptr)
          Teld_warning_or_error_message(env, false, "System file %s could not be opened\n", system_file);
        tpl_build_and_dump(t.get(), file);
        tpl_commit(env, batch);
        // Placed after the dump and the commit, since the translator works with the layers up.
        // They come back when this branch returns.
        LayersDown down(env);
        leaf_check([&] {
          node_ptr time_port = Nil;
          // An error from here is caught by leaf_check, so the summary is still printed before the
          // command fails.
          if (!teld_cmd_leaf_time_port(spec, system, TeldCmdOpts_get_handler(opts), &time_port)) tpl_fail(env);
          // The time port is set for the length of this lambda, which covers the check and nothing
          // after it.
          const TeldTimePortScope time_scope(spec, time_port);
          teld_cmd_check_leaf(spec, system_text.c_str(), nullptr, algorithm, bound, loop_bound, check_type,
                              parts.output, opts, system_file);
        });
        // Runs only when the check of the system model broke off.
        if (leaf_failed) teld_cmd_note_connection_loop(spec, system_file);
        return finish();
      }
      LayersDown down(env);
      if (contract != nullptr) {
        // All leaves of the contract run under one protected call, unlike the loop below, where
        // each leaf has its own.
        leaf_check([&] {
          teld_cmd_check_contract_leaves(spec, system, contract, map.map, algorithm, bound, loop_bound, check_type,
                                         parts.output, opts, state);
        });
        return finish();
      }
      // Only components with an entry in the map are checked, in specification order.
      for (const auto& [comp, file] : tpl_entries(spec, map.map)) {
        char* name = TeldComponent_get_name_as_string(comp);
        const std::string text(name);
        MMfree(name);
        const char* leaf_file = tpl_text(file);
        // A plain copy, because before C++20 a lambda cannot capture a structured binding by
        // reference.
        TeldComponent_ptr leaf = comp;
        leaf_check([&] {
          // Each leaf measures time by its own port tied to the time port.
          node_ptr time_port = Nil;
          if (!teld_cmd_leaf_time_port(spec, leaf, TeldCmdOpts_get_handler(opts), &time_port)) tpl_fail(env);
          const TeldTimePortScope time_scope(spec, time_port);
          teld_cmd_check_leaf(spec, text.c_str(), nullptr, algorithm, bound, loop_bound, check_type, parts.output, opts,
                              leaf_file);
        });
      }
      return finish();
    });
  }
  // A report that could not be finished turns a successful check into 1; otherwise the run's own
  // status is returned.
  return output_failed ? 1 : status;
}

// Prints a changed copy of the specification already in the command state. Unlike the other
// commands here it does not build one itself, so a specification has to be read first.
int teld_cmd_write_constraint2behaviour_model(MarvoEnv_ptr env, int argc, const char** argv) {
  const int status = TeldCmd_run(env, kTeldCmdWriteConstraint2BehaviourModel, argc, argv, [&](TeldCmdOpts_ptr opts) {
    TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
    if (state == nullptr || !TeldCmdState_is_teld_built(state)) {
      Teld_warning_or_error_message(env, false, "teld model must be read before\n");
    }
    const char* out_text = OptsHandler_get_string_option_value(TeldCmdOpts_get_handler(opts), "o");
    // Both a missing -o and "-" lead to tmp.qct, so this command does not write to standard
    // output.
    const bool default_name = out_text == nullptr || std::strcmp(out_text, "-") == 0;
    const char* name = default_name ? "tmp.qct" : out_text;
    // The default name is never overwritten. The file is moved into place
    // only when whole: a failure on the way leaves what was there.
    teld::OutputBatch batch;
    teld::OutputOpen why;
    struct stat st {};
    // Applies to the default name only; a name given with -o may replace an existing file.
    if (default_name && lstat(name, &st) == 0) ErrorMgr_error_file_clobbering(MarvoEnv_get_error_mgr(env), name);
    std::FILE* file =
        TeldOutputs_open_in(env, batch, name, default_name ? teld::OutputMode::kNew : teld::OutputMode::kReplace, &why);
    // A clash with a file the command reads has its own explanation and is reported first. The
    // case below covers the remaining failures.
    if (file == nullptr && !why.clashing_input.empty()) {
      Teld_warning_or_error_message(env, false, "%s", TeldOutputs_refusal(name, why).c_str());
    }
    // The reason recorded by the open is preferred, and errno serves only when there is none. No
    // call that could change errno should be put in between.
    if (file == nullptr) {
      Teld_warning_or_error_message(env, false, "%s: %s\n", name,
                                    why.error.empty() ? std::strerror(errno) : why.error.c_str());
    }
    TeldSpec_ptr copy = TeldSpec_constraint2behaviour(TeldCmdState_get_teld(state));
    // The copy belongs to this function and is destroyed when the lambda returns; the state keeps
    // its own specification.
    teld::Owned<TeldSpec_destroy> spec_held(copy);
    TeldSpec_print(copy, file);
    // Must follow the print, as the text is only staged until then. If it fails, the command ends
    // with an error.
    if (!TeldOutputs_commit(env, batch, true)) {
      Teld_warning_or_error_message(env, false, "Output file %s could not be written\n", name);
    }
    return 0;
  });
  return status;
}
