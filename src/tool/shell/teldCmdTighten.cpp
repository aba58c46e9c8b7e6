// The commands teld_tighten_contract_refinement and
// _teld_generate_tighten_script: their options, the contract to tighten
// and the report's output.
#include "tool/shell/teldCmdTighten.h"

#include <string>
#include <string_view>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/checks/TeldTightenContractRefinem.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/core/dumpers/TightenContractRefinemDumper.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldOutputs.h"
#include "tool/shell/TeldCmdOpts.h"
#include "tool/shell/teldCmd.h"

namespace {

// Each failed check in the two commands prints its own message first and then ends here with exit
// code 1. Because the call does not return, the code after a null test can use the pointer without
// an else branch.
[[noreturn]] void tighten_cmd_fail(MarvoEnv_ptr env) { ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1); }

}  // namespace

// Everything that can be refused is checked first: the approach, the contract, its refinement and
// the first output file. Only then is the report opened and the tightening run. The result is 1
// when closing the report failed, otherwise the status that TeldCmd_run hands back.
int teld_cmd_teld_tighten_contract_refinement(MarvoEnv_ptr env, int argc, const char** argv) {
  // Declared outside the block because the destructor of parts writes it through a pointer when
  // the block closes.
  bool output_failed = false;
  int status = 0;
  {
    // The report's manager and writer, released on every way out.
    struct Parts {
      MarvoEnv_ptr env;
      bool* output_failed;
      TeldOutputMgr_ptr output = nullptr;
      TightenContractRefinemDumper_ptr dumper = nullptr;
      // The order matters: the output is ended while the dumper still exists, then the dumper
      // goes, and the output manager it was created with goes last. Both pointers are still null
      // when a check failed before the report was opened, hence the tests. The indentation is
      // reset in either case.
      ~Parts() {
        if (output != nullptr) *output_failed = !TeldOutputMgr_end(output);
        if (dumper != nullptr) TightenContractRefinemDumper_destroy(dumper);
        if (output != nullptr) TeldOutputMgr_destroy(output);
        StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
      }
    } parts{env, &output_failed};
    status = TeldCmd_run(env, kTeldCmdTightenContractRefinement, argc, argv, [&](TeldCmdOpts_ptr opts) {
      TeldCmdOpts_precondition_output_fileformat(opts);
      TeldCmdOpts_precondition_fileformat(opts);
      OptsHandler_ptr o = TeldCmdOpts_get_handler(opts);
      StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
      TeldSpec_ptr spec = teld_cmd_build_teld(opts);
      teld_cmd_require_discrete_time(env);
      const char* approach_text = OptsHandler_get_string_option_value(o, "g");
      // Top-down holds when -g is missing or is "w", "s" selects bottom-up, and any other text
      // such as "x" is an error.
      int approach = TELD_TIGHTEN_TOP_DOWN;
      if (approach_text != nullptr && std::string_view(approach_text) == "s") {
        approach = TELD_TIGHTEN_BOTTOM_UP;
      } else if (approach_text != nullptr && std::string_view(approach_text) != "w") {
        StreamMgr_print_error(streams, "Error: the specified tighen approach '%s' is not valid\n", approach_text);
        tighten_cmd_fail(env);
      }
      const char* contract_text = OptsHandler_get_string_option_value(o, "C");
      if (contract_text == nullptr) {
        StreamMgr_print_error(streams, "Error: no contract was given (-C)\n");
        tighten_cmd_fail(env);
      }
      const char* comp_text = OptsHandler_get_string_option_value(o, "c");
      TeldComponent_ptr component = nullptr;
      TeldContract_ptr contract = nullptr;
      // With -c the contract is looked up in the named component, without it in the system
      // component. Either way both component and contract are non-null after this branch.
      if (comp_text != nullptr) {
        node_ptr name = teld_cmd_name(env, comp_text);
        component = TeldSpec_get_component(spec, name);
        if (component == nullptr) {
          StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                                 "\nThe component name '%N' does not exist in the input spec. \n", name);
          tighten_cmd_fail(env);
        }
        contract = TeldComponent_get_contract(component, teld_cmd_name(env, contract_text));
        if (contract == nullptr) {
          StreamMgr_print_error(streams, "Error: the specified contract '%s' does not belong to component '%s'\n",
                                contract_text, comp_text);
          tighten_cmd_fail(env);
        }
      } else {
        component = TeldSpec_get_system_component(spec);
        // A missing system component leaves contract null, so the one test below covers both
        // cases.
        if (component != nullptr) contract = TeldComponent_get_contract(component, teld_cmd_name(env, contract_text));
        if (contract == nullptr) {
          StreamMgr_print_error(streams, "Error: the specified contract '%s' does not belong to the system component\n",
                                contract_text);
          tighten_cmd_fail(env);
        }
      }
      // Tightening works on an existing refinement, so a contract that belongs to the component
      // but has none is refused here.
      if (!TeldComponent_is_contract_refined(component, contract)) {
        StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                               "\nThe specified contract '%s' is not refined in component '%N'\n", contract_text,
                               TeldComponent_get_name(component));
        tighten_cmd_fail(env);
      }
      const char* out_file = OptsHandler_get_string_option_value(o, "o");
      // A missing -o and "-o -" mean the same: the report gets the name "-", and no file name is
      // passed on for the tightened specifications.
      const bool to_file = out_file != nullptr && std::string_view(out_file) != "-";
      // The tightened specifications are named after the report: a name
      // made from a device's is refused, and so is a file the command
      // reads, before anything is checked (the first one is always
      // written; the later ones are checked as they come).
      teld::OutputBatch specs;
      if (to_file) {
        // The number and extension are appended to the whole name, so "-o out.xml" gives
        // "out.xml1.qct".
        const std::string first = std::string(out_file) + "1.qct";
        if (teld::names_special_file(out_file)) {
          Teld_warning_or_error_message(env, false,
                                        "Error: output file %s cannot be written: it would stand beside the device "
                                        "%s\n",
                                        first.c_str(), out_file);
        }
        // This batch serves only to try the name. It is separate from specs, so the trial adds
        // nothing to what is committed at the end. An empty result from stage means refusal, with
        // the reason in why.
        teld::OutputBatch check;
        teld::OutputOpen why;
        if (check.stage(first.c_str(), teld::OutputMode::kReplace, TeldOutputs_files(env), &why).empty()) {
          Teld_warning_or_error_message(env, false, "%s", TeldOutputs_refusal(first.c_str(), why).c_str());
        }
      }
      // The manager is stored in parts as soon as it exists, so the destructor closes it even if a
      // later step fails. The file name has to be set before the output begins.
      parts.output = TeldOutputMgr_create(env, OptsHandler_get_enum_option_value(o, "f"));
      TeldOutputMgr_set_output_filename(parts.output, to_file ? out_file : "-");
      TeldOutputMgr_begin(parts.output);
      parts.dumper = TightenContractRefinemDumper_create(spec, parts.output);
      TightenContractRefinemDumper_begin(parts.dumper);
      // The tightened specifications go beside the report, numbered by
      // solution, so that the refinement can be checked on them again.
      const TeldTightenOutput written{to_file ? out_file : nullptr, &specs};
      // The tightening writes its results to the dumper between begin and end, and can collect the
      // specifications it produces in specs through written.
      TeldTightenContractRefinem_tighten_contract(spec, contract, component, approach,
                                                  OptsHandler_get_bool_option_value(o, "s"), parts.dumper, &written);
      TightenContractRefinemDumper_end(parts.dumper);
      // The specifications are committed only after the tightening has returned and the report is
      // complete. A failed commit makes the command fail although the report was written.
      if (!TeldOutputs_commit(env, specs, true)) tighten_cmd_fail(env);
      return 0;
    });
  }
  return output_failed ? 1 : status;
}

int teld_cmd_teld_generate_tighten_script(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdGenerateTightenScript, argc, argv, [&](TeldCmdOpts_ptr opts) {
    OptsHandler_ptr o = TeldCmdOpts_get_handler(opts);
    const char* file = OptsHandler_get_string_option_value(o, "i");
    // The scripts read the specification again by its name.
    if (file == nullptr || !TeldCmdOpts_is_option_given(opts, 'i')) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: the scripts need the file given with -i\n");
      tighten_cmd_fail(env);
    }
    TeldSpec_ptr spec = nullptr;
    // The build runs under protection so that an error in it comes back as false instead of
    // leaving the command at once. That leaves room to reset the package state before failing, and
    // spec is not used on that path.
    const bool read = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { spec = teld_cmd_build_teld(opts); });
    if (!read) {
      TeldPkg_state_env_reset(env);
      tighten_cmd_fail(env);
    }
    return TeldTightenContractRefinem_generate_script(spec, file, OptsHandler_get_bool_option_value(o, "s"));
  });
}
