// Reads an AIGER file as the flat model of a fresh environment (inputs and
// latches become variables, gates definitions), as the AIGER model reader
// of the commands does. Prints the numbers of gates and properties;
// bench/tool/linear_inputs/run.sh times the run beside bench_aig_load.
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/aig/aig.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "r");
  if (f == nullptr) {
    std::fprintf(stderr, "%s: cannot open\n", argv[1]);
    return 1;
  }
  MarvoEnv_ptr env = MarvoEnv_create();
  CInit_init(env);
  unset_batch(MarvoEnv_get_opts_handler(env));
  Aig_init(env);
  int status = -1;
  const bool ran =
      ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { status = Aig_read_aig(env, f, argv[1], false, false); });
  std::fclose(f);
  int props = 0;
  if (ran && status == 0) {
    while (PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), props) != nullptr) ++props;
    std::printf("read %s: %d properties\n", argv[1], props);
  }
  Aig_quit(env);
  CInit_end(env);
  MarvoEnv_destroy(env);
  return ran && status == 0 ? 0 : 1;
}
