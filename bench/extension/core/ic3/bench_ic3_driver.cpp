// The IC3 invariant drivers on AIGER files: each file read as the current
// model in an environment of its own and its first invariant checked by
// the SMT IC3 driver over the SMT encoding (mode given, 1 by default) or,
// with -aig, by the AIG IC3 driver over the boolean machine.
// Prints one line per file: the verdict ("holds", "fails" or "unknown")
// and the CPU seconds of the whole file, reading included.
// bench/extension/core/ic3/run.sh runs it beside berkeley-abc's pdr.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/aig/aig.h"
#include "extension/core/ic3/Ic3Aiger.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zoltrixPkg.h"

namespace {

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

const char* check_file(const char* path, int mode, bool aig) {
  MarvoEnv_ptr env = MarvoEnv_create();
  CInit_init(env);
  Tavox_Init(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // The driver's messages are not part of the figure.
  std::FILE* sink = std::fopen("/dev/null", "w");
  StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), sink);
  const char* verdict = "error";
  ErrorMgr_protect(errors, [&] {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return;
    const int read = Aig_read_aig(env, in, path, false, false);
    std::fclose(in);
    if (read != 0) return;
    if (Compile_encode_variables(env, nullptr, false) != 0 || Compile_create_flat_model(env) != 0) return;
    if (aig ? Compile_create_boolean_model(env) != 0 : Zoltrix_compile_encode_variables(env) != 0) return;
    PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
    Prop_ptr prop = nullptr;
    for (int i = 0; prop == nullptr && PropDbAccessor_get_prop_at_index(db, i) != nullptr; ++i) {
      if (Prop_get_type(PropDbAccessor_get_prop_at_index(db, i)) == Prop_Invar) {
        prop = PropDbAccessor_get_prop_at_index(db, i);
      }
    }
    if (prop == nullptr) return;
    if (aig) {
      Ic3BrenloxOpts options;
      Ic3_brenlox_opts_init_invar(&options, env);
      Ic3_aiger_check_invar_property_lib(env, prop, &options, MarvoEnv_get_bdd_enc(env));
    } else {
      Ic3ZoltIc3Opts options;
      Ic3_zoltic3_opts_init_invar(&options, env);
      options.mode = static_cast<uint8_t>(mode);
      if (Ic3_smt_check_invar_property(env, prop, &options, nullptr, nullptr) != 0) return;
    }
    verdict = Prop_get_status(prop) == Prop_True ? "holds" : Prop_get_status(prop) == Prop_False ? "fails" : "unknown";
  });
  StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env));
  Tavox_Quit(env);
  CInit_end(env);
  MarvoEnv_destroy(env);
  std::fclose(sink);
  return verdict;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [-aig | -m MODE] FILE...\n", argv[0]);
    return 2;
  }
  int mode = 1;
  int first = 1;
  bool aig = false;
  if (std::string(argv[1]) == "-m" && argc > 3) {
    mode = std::atoi(argv[2]);
    first = 3;
  } else if (std::string(argv[1]) == "-aig") {
    aig = true;
    first = 2;
  }
  for (int i = first; i < argc; ++i) {
    const double start = cpu_seconds();
    const char* verdict = check_file(argv[i], mode, aig);
    std::printf("%s %s %.3f\n", argv[i], verdict, cpu_seconds() - start);
    std::fflush(stdout);
  }
  return 0;
}
