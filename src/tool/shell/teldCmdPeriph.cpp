// teld_write_anonymized_models, _teld_split_contracts,
// _teld_generate_miter and _teld_validate_async. Files these commands create in the user's
// directories are created exclusively and never through a symbolic link:
// an existing file of that name is refused, not overwritten.
#include "kit/Owned.h"
#include "tool/shell/teldCmdPeriph.h"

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
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/compileWriteObfuscated.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAnonymizer.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/hrc/HrcDumperPexa.h"
#include "tool/core/translate/TeldAnonymize.h"
#include "tool/core/checks/TeldAsyncValidator.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/checks/TeldEnvUtils.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/checks/TeldMiter.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/parser/TeldParser.h"
#include "tool/shell/TeldCmdOpts.h"
#include "tool/shell/teldCmd.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldOutputs.h"
#include "tool/core/walkers/TeldWalkers.h"
#include "kit/InputFile.h"

namespace {

const char* periph_string(TeldCmdOpts_ptr opts, const char* name) {
  return OptsHandler_get_string_option_value(TeldCmdOpts_get_handler(opts), name);
}
[[noreturn]] void periph_fail(MarvoEnv_ptr env) { ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1); }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHolder = std::unique_ptr<std::FILE, FileCloser>;

struct AnonymizerDeleter {
  void operator()(NodeAnonymizerBase_TAG* a) const { NodeAnonymizerBase_destroy(a); }
};
using AnonymizerHolder = std::unique_ptr<NodeAnonymizerBase_TAG, AnonymizerDeleter>;

// The base name of a path without its directory and its extension.
std::string periph_base_name(const char* path) {
  std::string name = path != nullptr ? path : "";
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Fails the command for an output refused: the reason, then the message
// naming the file's role.
[[noreturn]] void periph_refused(MarvoEnv_ptr env, const char* path, const teld::OutputOpen& why, const char* fmt) {
  TeldOutputs_tell_refusal(env, path, why);
  Teld_warning_or_error_message(env, false, fmt, path);
  periph_fail(env);
}

// The environment of one implementation: its build-state record current
// while it lives; taken down and destroyed on every way out.
class ImplEnv {
 public:
  explicit ImplEnv(MarvoEnv_ptr first) : env_(TeldEnvUtils_create_and_setup_env_for_impl(first)) {
    held_ = TeldEnvUtils_enter_env_for_impl(env_);
  }
  ~ImplEnv() {
    TeldEnvUtils_leave_env_for_impl(held_);
    TeldEnvUtils_destroy_env_for_impl(env_);
  }
  ImplEnv(const ImplEnv&) = delete;
  ImplEnv& operator=(const ImplEnv&) = delete;
  MarvoEnv_ptr get() const { return env_; }

 private:
  MarvoEnv_ptr env_;
  void* held_ = nullptr;
};

// A hybrid model's parse tree with every identifier renamed by the
// anonymizer, but for the names the hybrid layer gives a meaning of its
// own: the top module, a process's clock and step length, and the values of
// its events.
node_ptr periph_anonymize_pexa_tree(MarvoEnv_ptr env, NodeAnonymizerBase_ptr anonymizer, node_ptr tree) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  std::vector<node_ptr> kept;
  for (const char* name : {"main", "time", "delta", "timed", "discrete"}) kept.push_back(sym_intern(env, name));
  auto name = [&](node_ptr n) {
    if (n == Nil || node_is_leaf(n) || node_get_type(n) != ATOM) return n;
    node_ptr atom = NodeMgr_find_atom(nodes, n);
    for (node_ptr k : kept) {
      if (atom == k) return n;
    }
    return NodeAnonymizerBase_map_expr(anonymizer, atom);
  };
  // The right spine (the lists of sections and declarations) is walked in
  // a loop, so that a long list takes no deep recursion; names are given in
  // the order of the text.
  auto rename = [&](auto& self, node_ptr n) -> node_ptr {
    std::vector<std::pair<node_ptr, node_ptr>> spine;  // (node, its renamed left child)
    for (; n != Nil && !node_is_leaf(n) && node_get_type(n) != ATOM; n = cdr(n)) {
      spine.emplace_back(n, self(self, car(n)));
    }
    node_ptr tail = name(n);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      tail = NodeMgr_find_node(nodes, node_get_type(it->first), it->second, tail);
    }
    return tail;
  };
  return rename(rename, tree);
}

// Writes the anonymous model of the implementation compiled in the
// implementation environment second to out: a model-language leaf
// flattened into one MODULE main, a hybrid one as its modules.
void periph_write_anonymous_model(MarvoEnv_ptr second, std::FILE* out, NodeAnonymizerBase_ptr anonymizer, bool duz) {
  if (duz) {
    auto st = MarvoEnv_get_symb_table(second);
    auto fh = MarvoEnv_get_flat_hierarchy(second);
    const std::vector<std::string>* names = SymbTable_get_class_layer_names(st, nullptr);
    std::vector<const char*> layers;
    if (names != nullptr) {
      for (const std::string& name : *names) layers.push_back(name.c_str());
    }
    layers.push_back(nullptr);
    const TeldModelTextScope model_text(second);
    Compile_WriteObfuscatedFlattenModel(second, out, st, layers.data(), "MODULE main", fh, nullptr, false, anonymizer);
    return;
  }
  // The .pexa layout is kept (a module per automaton, main placing the
  // leaf under the component's anonymous name), so that the implementation
  // checks read the file as they read the original.
  node_ptr tree = periph_anonymize_pexa_tree(second, anonymizer,
                                             static_cast<node_ptr>(MarvoEnv_get_value(second, ENV_BRELAN_PARSE_TREE)));
  teld::Owned<BrelanCompiler_destroy> compiler(BrelanCompiler_create(second, false, tree));
  BrelanCompiler_construct_hierarchy(compiler.get());
  teld::Owned<HrcDumper_destroy> dumper(HRC_DUMPER(HrcDumperPexa_create(second, out)));
  // The batch closes the stream.
  HrcDumper_leave_file_open(dumper.get());
  HrcDumper_enable_indentation(dumper.get(), true);
  BrelanHrc_DumpModel(BrelanCompiler_get_hrc_node(compiler.get()), dumper.get());
}

// Writes the implementation in file, read in an environment of its own,
// with every identifier renamed: names already in the map file keep their
// anonymous names, new ones get names with prefix "y"; the whole map goes
// back to the map file.
void periph_anonymize_impl(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* impl_file,
                           const std::string& out_name, std::FILE* map_file, bool duz) {
  bool done = false;
  {
    ImplEnv impl(env);
    MarvoEnv_ptr second = impl.get();
    done = ErrorMgr_protect(MarvoEnv_get_error_mgr(second), [&] {
      if (duz ? TeldImplementation_compile_flatten_duz_model(second, impl_file) != 0 ||
                    TeldImplementation_build_duz_model(second, impl_file, TeldEngine::Auto) != 0
              : TeldImplementation_compile_flatten_pexa_model(second, impl_file, nullptr) != 0) {
        ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(second), 1);
      }
      // The files of the command are those of the first environment; the
      // batch closes the stream.
      teld::OutputOpen why;
      std::FILE* out = TeldOutputs_open_in(env, batch, out_name.c_str(), teld::OutputMode::kNew, &why);
      if (out == nullptr) {
        periph_refused(second, out_name.c_str(), why, "DUZ file %s could not be opened\n");
      }
      AnonymizerHolder anonymizer(NodeAnonymizerAtom_create(second, "y", 1000));
      std::rewind(map_file);
      if (NodeAnonymizerBase_read_map_from_stream(anonymizer.get(), map_file) != 0) {
        Teld_warning_or_error_message(second, false, "The anonymization map could not be read back\n");
      }
      periph_write_anonymous_model(second, out, anonymizer.get(), duz);
      // The map only grows: written from the start, it covers the old text.
      std::rewind(map_file);
      if (ftruncate(fileno(map_file), 0) != 0 || !NodeAnonymizerBase_print_map(anonymizer.get(), map_file) ||
          std::fflush(map_file) != 0 || std::ferror(map_file) != 0) {
        Teld_warning_or_error_message(second, false, "The anonymization map could not be written\n");
      }
    });
  }
  if (!done) periph_fail(env);
}

}  // namespace

int teld_cmd_teld_write_anononymized_models(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdWriteAnonymizedModels, argc, argv, [&](TeldCmdOpts_ptr opts) {
    if (cmp_struct_get_read_model(cmps)) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "Error: an DUZ model has been read.\nIssue reset in order to use the teld features\n");
      return 1;
    }
    TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
    const char* spec_file =
        TeldCmdState_is_teld_built(state) ? TeldCmdState_get_qct_model(state) : periph_string(opts, "i");
    TeldSpec_ptr spec = teld_cmd_build_teld(opts);
    if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_TIMED) {
      Teld_time_domain_refused(env, "ERROR: timed time is not supported yet.\n");
    }
    const char* map_name = periph_string(opts, "d");
    const char* impl_map = periph_string(opts, "m");
    // Every argument is read before anything is written.
    teld::Owned<free_assoc> free_impls;
    std::vector<std::pair<node_ptr, const char*>> entries;
    if (impl_map != nullptr) {
      FileHolder mapping(teld::fopen_input_file(impl_map));
      if (mapping == nullptr) Teld_warning_or_error_message(env, false, "Map file %s could not be opened\n", impl_map);
      free_impls.reset(Teld_read_component_impl_file(spec, mapping.get(), true, impl_map));
      assoc_foreach(
          free_impls.get(),
          [](void* key, void* value, void* arg) -> assoc_retval {
            static_cast<std::vector<std::pair<node_ptr, const char*>>*>(arg)->emplace_back(
                static_cast<node_ptr>(key), UStringMgr_get_string_text(static_cast<string_ptr>(value)));
            return ASSOC_CONTINUE;
          },
          &entries);
    }
    // Every file of the command is written beside its place and moved in
    // only when all are whole: a refused or failed output leaves the user's
    // files (an old map, an earlier run's models) as they were. Without -d
    // the map lives in a private temporary file that is gone once closed.
    teld::OutputBatch batch;
    teld::OutputOpen why;
    std::FILE* map_file = nullptr;
    FileHolder scratch_map;
    if (map_name != nullptr) {
      map_file = TeldOutputs_open_in(env, batch, map_name, teld::OutputMode::kReplace, &why, true);
      if (map_file == nullptr) periph_refused(env, map_name, why, "Map file %s could not be opened\n");
    } else {
      scratch_map.reset(std::tmpfile());
      map_file = scratch_map.get();
      if (map_file == nullptr) {
        Teld_warning_or_error_message(env, false, "Map file %s could not be opened\n", "(temporary)");
      }
    }
    const std::string out_name = periph_base_name(spec_file).append("_anonymous.qct");
    std::FILE* out = TeldOutputs_open_in(env, batch, out_name.c_str(), teld::OutputMode::kNew, &why);
    if (out == nullptr) periph_refused(env, out_name.c_str(), why, "Anonymization QCT file %s could not be opened\n");
    AnonymizerHolder anonymizer(NodeAnonymizerAtom_create(env, "x", 1000));
    TeldSpec_ptr anonymous = Teld_Anonymize_spec(spec, anonymizer.get());
    TeldSpec_print(anonymous, out);
    TeldSpec_destroy(anonymous);
    if (!NodeAnonymizerBase_print_map(anonymizer.get(), map_file) || std::fflush(map_file) != 0 ||
        std::ferror(map_file) != 0) {
      Teld_warning_or_error_message(env, false, "The anonymization map could not be written\n");
    }

    std::vector<std::pair<std::string, std::string>> written;
    OptsHandler_ptr options = OptsHandler_get_instance(env);
    const bool duz = OptsHandler_get_bool_option_value(options, TELD_OPT_DISCRETE_TIME) ||
                     OptsHandler_get_bool_option_value(options, TELD_OPT_TIMED);
    for (const auto& [component, impl_file] : entries) {
      std::string name = TeldNode_sprint(env, NodeAnonymizerBase_map_expr(anonymizer.get(), component));
      name.append(duz ? ".duz" : ".pexa");
      periph_anonymize_impl(env, batch, impl_file, name, map_file, duz);
      written.emplace_back(impl_file, name);
    }
    // A replaced map is named; a failure names its file and keeps the rest.
    if (!TeldOutputs_commit(env, batch, true)) periph_fail(env);

    if (opt_verbose_level_ge(OptsHandler_get_instance(env), 0)) {
      StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
      StreamMgr_print_output(streams, "As requested, the following files have been printed:\n");
      StreamMgr_print_output(streams, "The anonymized qct model has been printed to: %s\n", out_name.c_str());
      if (impl_map != nullptr) {
        StreamMgr_print_output(streams, "The anonymized duz model(s) has (have) been printed to:\n");
        for (const auto& [original, anonymous] : written) {
          StreamMgr_print_output(streams, "Original model: %s\n", original.c_str());
          StreamMgr_print_output(streams, "Anonymous model: %s\n", anonymous.c_str());
        }
      }
      if (map_name != nullptr) {
        StreamMgr_print_output(streams, "The anonymization map has been printed to: %s\n", map_name);
      }
    }
    return 0;
  });
}

int teld_cmd_teld_split_contracts(MarvoEnv_ptr env, int argc, const char** argv) {
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  return TeldCmd_run(env, kTeldCmdSplitContracts, argc, argv, [&](TeldCmdOpts_ptr opts) {
    if (TeldCmdState_is_teld_built(state)) {
      TeldCmdOpts_precondition_same_qct(opts);
      if (opt_verbose_level_ge(OptsHandler_get_instance(env), 1)) {
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "warning: the teld model has already been built\n");
      }
      return 0;
    }
    TeldCmdOpts_precondition_qct(opts);
    const char* file = periph_string(opts, "i");
    std::string text;
    TeldCmdState_clear_qct_text(state);
    const int read = TeldParser_ReadQCTFromFileKeepingText(env, file, &text);
    if (read != 0) return read;
    TeldCmdState_set_qct_model(state, file);
    TeldCmdState_set_qct_text(state, std::move(text));
    TeldSpec_ptr spec = TeldCompile_compile(TeldSpec_create(env), teld_parsed);
    if (spec == nullptr) periph_fail(env);
    TeldSpec_normalize(spec);
    TeldCmdState_set_teld(state, spec);
    TeldCmdState_set_is_teld_built(state, true);
    // The name is claimed first: the writer then replaces only the file
    // made here, never one that was there before.
    static const char kSplitFile[] = "tmp.qct";
    teld::OutputOpen why;
    std::FILE* claim = TeldOutputs_open(env, kSplitFile, teld::OutputMode::kNew, &why);
    if (claim == nullptr) {
      Teld_warning_or_error_message(env, false, "Unable to write the file \"%s\": %s\n", kSplitFile, why.error.c_str());
    }
    std::fclose(claim);
    if (TeldSpec_print_model_tl_contracts_guarantee_conjucts_splitted(spec, kSplitFile) != 0) {
      unlink(kSplitFile);
      return 1;
    }
    return 0;
  });
}

int Teld_Cmd_teld_generate_miter(MarvoEnv_ptr env, int argc, const char** argv) {
  // The specification is written into memory and reaches its file only
  // once the miter is complete: a failure leaves no file behind.
  struct Buffer {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = nullptr;
    ~Buffer() {
      if (file != nullptr) std::fclose(file);
      std::free(text);
    }
  } buffer;
  TeldOutputMgr_ptr output = nullptr;
  const int status = TeldCmd_run(env, kTeldCmdGenerateMiter, argc, argv, [&](TeldCmdOpts_ptr opts) {
    const char* map_file = periph_string(opts, "m");
    const char* out_name = periph_string(opts, "o");
    if (map_file != nullptr) {
      FileHolder test(teld::fopen_input_file(map_file));
      if (test == nullptr) Teld_warning_or_error_message(env, false, "Mapping file %s could not be opened\n", map_file);
    }
    // The -o file is staged with the miter's own files, before any of
    // them: a name the miter would give one of its files is refused, and
    // all are written together. The standard output gets the text after.
    teld::OutputBatch files;
    std::FILE* out_file = nullptr;
    if (out_name != nullptr && std::strcmp(out_name, "-") == 0) {
      buffer.file = open_memstream(&buffer.text, &buffer.size);
      if (buffer.file == nullptr) {
        Teld_warning_or_error_message(env, false, "Output file %s could not be opened\n", out_name);
      }
      out_file = buffer.file;
    } else if (out_name != nullptr) {
      teld::OutputOpen why;
      out_file = TeldOutputs_open_in(env, files, out_name, teld::OutputMode::kReplace, &why);
      if (out_file == nullptr) {
        TeldOutputs_tell_refusal(env, out_name, why);
        Teld_warning_or_error_message(env, false, "Output file %s could not be opened\n", out_name);
      }
    }
    OptsHandler_ptr options = OptsHandler_get_instance(env);
    if (!OptsHandler_get_bool_option_value(options, TELD_OPT_DISCRETE_TIME) &&
        !OptsHandler_get_bool_option_value(options, TELD_OPT_TIMED)) {
      Teld_time_domain_refused(env, "ERROR: continuous time is not supported yet.\n");
    }
    if (OptsHandler_get_bool_option_value(options, TELD_OPT_TIMED)) {
      Teld_time_domain_refused(env, "ERROR: timed time is not supported yet.\n");
    }
    if (map_file == nullptr) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "ERROR: map file not provided.\n");
      periph_fail(env);
    }
    TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
    const char* spec_file = periph_string(opts, "i");
    TeldSpec_ptr spec = teld_cmd_build_teld(opts);
    if (spec_file == nullptr) spec_file = TeldCmdState_get_qct_model(state);
    std::string directory = ".";
    if (spec_file != nullptr && std::strchr(spec_file, '/') != nullptr) {
      directory.assign(spec_file, std::strrchr(spec_file, '/') - spec_file).append("/");
    }
    output = TeldOutputMgr_create(env, TELD_CMD_FORMAT_TEXT);
    TeldOutputMgr_begin(output);
    const bool abstract = OptsHandler_get_enum_option_value(TeldCmdOpts_get_handler(opts), "a") == 0;
    TeldMiter_generate_miter(spec, directory.c_str(), output, abstract, out_file, map_file, &files);
    if (buffer.file == nullptr) return 0;
    std::fclose(buffer.file);
    buffer.file = nullptr;
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    std::FILE* stream = StreamMgr_get_output_stream(streams);
    if (buffer.size > 0 && std::fwrite(buffer.text, 1, buffer.size, stream) != buffer.size) {
      Teld_warning_or_error_message(env, false, "Output file %s could not be written\n", out_name);
    }
    std::fflush(stream);
    return 0;
  });
  if (output != nullptr) {
    TeldOutputMgr_end(output);
    TeldOutputMgr_destroy(output);
  }
  return status;
}

int teld_cmd_teld_validate_async_contract(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdValidateAsync, argc, argv, [&](TeldCmdOpts_ptr opts) {
    TeldSpec_ptr spec = teld_cmd_build_teld(opts);
    if (TeldAsyncValidator_validate_arch(spec) != 0) {
      Teld_warning_or_error_message(env, false, "ERROR: teld async module is broken!\n");
    }
    Teld_warning_or_error_message(env, true, "OK: no error detected in teld async module...\n");
    return 0;
  });
}
