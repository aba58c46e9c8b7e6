// The commands "reset" and "print_usage".
#include <cstdio>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

// The stream manager's stream comes first so that redirected output is honoured; stdout serves
// only an environment without a manager.
std::FILE* out_file(MarvoEnv_ptr env) {
  auto s = MarvoEnv_get_stream_mgr(env);
  return s != nullptr ? StreamMgr_get_output_stream(s) : stdout;
}

std::FILE* err_file(MarvoEnv_ptr env) {
  auto s = MarvoEnv_get_stream_mgr(env);
  return s != nullptr ? StreamMgr_get_error_stream(s) : stderr;
}

// Resets only on the bare word. An option or a leftover word, which leaves st.optind below argc,
// prints the usage and returns 1 before any package is touched.
int CommandCmdReset(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind < argc) {
    std::fprintf(err_file(env), "usage: reset [-h]\n");
    std::fprintf(err_file(env), "   -h \t\tPrints the command usage.\n");
    return 1;
  }
  MarvoCore_reset(env);
  return 0;
}

int CommandPrintUsage(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1) {
    std::fprintf(err_file(env), "usage: print_usage [-h]\n");
    std::fprintf(err_file(env), "   -h \t\tPrints the command usage.\n");
    return 1;
  }
  auto streams = MarvoEnv_get_stream_mgr(env);
  if (streams != nullptr) return Compile_print_usage(env, StreamMgr_get_output_ostream(streams));
  // There is no stream manager here, so out_file yields stdout. The wrapper made around it belongs
  // to this function, unlike the manager's stream above, and the status is held in a variable so
  // that the wrapper can be destroyed before returning.
  OStream_ptr out = OStream_create(out_file(env));
  const int status = Compile_print_usage(env, out);
  OStream_destroy_safe(out);
  return status;
}

}  // namespace

void cinit_AddCmd(MarvoEnv_ptr env) {
  Cmd_CommandAdd(env, "reset", CommandCmdReset, 0, false);
  Cmd_CommandAdd(env, "print_usage", CommandPrintUsage, 0, true);
}
