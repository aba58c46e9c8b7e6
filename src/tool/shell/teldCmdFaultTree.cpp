// The command teld_compute_fault_tree: its options, the preconditions on
// the time domain and the fault-extension inputs, and the analysis run
// with a text report.
#include "tool/shell/teldCmdFaultTree.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/core/sa/TeldFTA.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/shell/TeldCmdOpts.h"
#include "tool/shell/teldCmd.h"
#include "kit/InputFile.h"

int Teld_Cmd_teld_compute_fault_tree(MarvoEnv_ptr env, int argc, const char** argv) {
  // The report's manager and the result, released on every way out.
  struct Parts {
    MarvoEnv_ptr env;
    TeldOutputMgr_ptr output = nullptr;
    CheckRefinementResult_ptr result = nullptr;
    ~Parts() {
      if (output != nullptr) {
        TeldOutputMgr_end(output);
        TeldOutputMgr_destroy(output);
      }
      if (result != nullptr) CheckRefinementResult_destroy(result);
      // An analysis stopped half-way leaves no indentation behind.
      StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
    }
  } parts{env};
  return TeldCmd_run(env, kTeldCmdComputeFaultTree, argc, argv, [&](TeldCmdOpts_ptr opts) {
    OptsHandler_ptr o = TeldCmdOpts_get_handler(opts);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    const int bound = OptsHandler_get_int_option_value(o, "k");
    if (bound <= 0) {
      Teld_warning_or_error_message(env, false, "Error: The bound specified with -k must be greater than 0\n");
    }
    const char* out_file = OptsHandler_get_string_option_value(o, "o");
    const char* map_file = OptsHandler_get_string_option_value(o, "m");
    const char* fault_library = OptsHandler_get_string_option_value(o, "x");
    if (map_file != nullptr) {
      std::FILE* test = teld::fopen_input_file(map_file);
      if (test == nullptr) Teld_warning_or_error_message(env, false, "Mapping file %s could not be opened\n", map_file);
      std::fclose(test);
    }
    // Both XML formats honour the file the user names; "-" is the output
    // stream, where the XML trees then go (and no file is written).
    const int format = OptsHandler_get_enum_option_value(o, "f");
    if (format != TELD_CMD_FORMAT_XML && format != TELD_CMD_FORMAT_XML_NO_TEXT && out_file != nullptr) {
      if (std::string_view(out_file) != "-") {
        StreamMgr_print_error(streams, "Warning: output file has impact only in case of xml format.\n");
      }
      out_file = nullptr;
    }
    if ((map_file == nullptr) != (fault_library == nullptr)) {
      StreamMgr_print_error(streams, "ERROR: mapfile or xml file not provided.\n");
      if (map_file == nullptr) {
        StreamMgr_print_error(streams,
                              "The fault library %s (-x) needs a mapping file (-m) too: both are needed, or "
                              "neither\n",
                              fault_library);
      } else {
        StreamMgr_print_error(streams,
                              "The mapping file %s (-m) needs a fault library (-x) too: both are needed, or "
                              "neither\n",
                              map_file);
      }
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    }
    teld_cmd_require_discrete_time(env);
    TeldSpec_ptr spec = teld_cmd_build_teld(opts);
    // The engine's row runs its region search; auto stays auto.
    const TeldEngineRow& algorithm = *TeldCmdOpts_decide_engine(opts, spec, false, true).row;
    // The files go beside the specification.
    const char* qct = TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env));
    std::string dir = ".";
    if (qct != nullptr) {
      const std::string path = qct;
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    parts.output = TeldOutputMgr_create(env, TELD_CMD_FORMAT_TEXT);
    TeldOutputMgr_begin(parts.output);
    // xml_no_text: the XML trees alone, on the output stream or in the file.
    parts.result = TeldFTA_generate_fault_tree(spec, OptsHandler_get_string_option_value(o, "C"), algorithm, bound,
                                               false, dir.c_str(), parts.output, map_file, fault_library, out_file,
                                               format != TELD_CMD_FORMAT_XML_NO_TEXT);
    return 0;
  });
}
